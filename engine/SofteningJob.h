#pragma once
// One softening run: a source mesh plus options in, one new mesh out. The source is never
// modified: the job softens a private copy, welded first when auto-align is on.
#include "engine/SoftenMesh.h"

class QX_Mesh;
class CVexaObject;

// The option values one run softens with.
struct CSofteningOptions
{
    double softening = 0.0;          // model units
    bool chamfer = false;            // flat strips instead of smooth ones
    bool autoAlign = false;          // weld near-coincident vertices first
    double autoAlignThreshold = 0.0; // absolute weld distance, model units
};

class CSofteningJob
{
public:
    CSofteningJob() = default;
    // A job owns its result; one that is dropped while holding a result frees it.
    virtual ~CSofteningJob() { FreeResult(); }
    CSofteningJob(const CSofteningJob&) = delete;
    CSofteningJob& operator=(const CSofteningJob&) = delete;

    // Stores the values and clears the result (freeing one still held); computes nothing.
    // source is borrowed and must outlive every run. object, when not null, binds the job to a
    // document object: Run then softens with BoundOptions() in place of the four values
    // given here. The object is borrowed and must outlive every run.
    void Init(const CVexaObject* object, const QX_Mesh* source, double softening, bool chamfer,
              bool autoAlign, double autoAlignThreshold);

    // Builds the result (replacing one already held): a copy of the source, welded when
    // auto-align is on, then softened. A bound job takes its options at this moment, so a
    // change of the object's settings after Init is seen by the next run. True when the softening
    // succeeded; false when the result is an unchanged copy of the source, or null because no
    // source was given or no copy could be allocated.
    bool Run();

    // Runs the job unless it holds a result, and answers the result; the job keeps it.
    QX_Mesh* GetResult();
    // Runs the job unless it holds a result, and hands the result over: the caller deletes
    // it, the job holds none afterwards.
    QX_Mesh* TakeResult();
    void FreeResult();

    QX_Mesh* m_result = nullptr;           // owned
    const QX_Mesh* m_source = nullptr;     // borrowed
    const CVexaObject* m_object = nullptr; // borrowed, may be null
    double m_softening = 0.0;              // model units
    bool m_chamfer = false;                // flat strips instead of smooth ones
    bool m_autoAlign = false;              // weld near-coincident vertices first
    double m_autoAlignThreshold = 0.0;     // absolute weld distance, model units

    // Beyond the plug-in's settings, for meshes from other programs: how lenient Run's
    // softening is (all off unless the caller sets them), and what the last Run's
    // softening did (all zero when the result is the unchanged source).
    CSoftenLeniency m_leniency;
    CSoftenReport m_report;

protected:
    // The options of a bound job's run. The engine knows no documents and softens without
    // one: a job class above it that knows where an object keeps its settings reads them
    // here. This base answers the values given to Init.
    virtual CSofteningOptions BoundOptions();
};
