#pragma once
// An object that hears the render kit's events. A sink is known to the kit from its
// construction to its destruction (a copy is a sink of its own); the kit tells live sinks
// in the order they were made. A sink may make or destroy sinks, itself included, inside
// an event: a sink destroyed there hears nothing more, one made there hears the next event.
class CVxMoxEventSink
{
public:
    CVxMoxEventSink();
    CVxMoxEventSink(const CVxMoxEventSink&);
    CVxMoxEventSink& operator=(const CVxMoxEventSink&) { return *this; }
    virtual ~CVxMoxEventSink();

    // The custom render mesh manager's Changed() was called; changeCount is its new count.
    // Nothing by default.
    virtual void OnCustomRenderMeshesChanged(unsigned int changeCount);

    // Sinks alive now.
    static int LiveSinkCount();
};
