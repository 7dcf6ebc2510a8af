#pragma once
// Watchers of document changes. A registered and enabled watcher hears every document's
// events, in this order for one change:
//   deleting an object:      OnDeleteObject(doc, object), while the object is still whole;
//   replacing an object:     OnDeleteObject(doc, old object), the new object already in its
//                            place (same identifier); the old object goes after the events;
//   changing attributes:     OnModifyObjectAttributes(doc, object, previous attributes), the
//                            object carrying its new attributes;
//   changing in place:       OnObjectChanged(doc, object, reason) when the object's geometry
//                            or its render meshes changed without a replacement;
//   document properties:     OnDocumentPropertiesChanged(doc), after render meshes that the
//                            change made stale were rebuilt.
// Undo and redo raise the same events for what they change. A watcher may unregister itself,
// or another watcher, inside an event (and may be destroyed there): a watcher unregistered
// during an event hears nothing more of it. A watcher registered during an event first hears
// the next one.
#include "host/quxel/ObjectAttributes.h"

#include <cstdint>

class CVexaDoc;
class CVexaObject;

class CVexaEventWatcher
{
public:
    // Reasons given to OnObjectChanged.
    enum ChangeReason : int
    {
        render_meshes_changed = 1, // made anew with other parameters, or dropped
        geometry_changed = 2,      // the geometry itself was edited in place
    };

    CVexaEventWatcher() = default;
    CVexaEventWatcher(const CVexaEventWatcher&) = delete;
    CVexaEventWatcher& operator=(const CVexaEventWatcher&) = delete;

    // Virtual operations in slot order. The base's events do nothing.
    // Unregisters the watcher.
    virtual ~CVexaEventWatcher();
    virtual void OnDocumentPropertiesChanged(CVexaDoc& doc);
    virtual void OnDeleteObject(CVexaDoc& doc, const CVexaObject& object);
    virtual void OnModifyObjectAttributes(CVexaDoc& doc, const CVexaObject& object,
                                          const QX_ObjectAttributes& previous);
    virtual void OnObjectChanged(CVexaDoc& doc, const CVexaObject& object, int reason);

    // Registering does not enable: a watcher hears events only while both hold.
    void Register();
    void UnRegister();
    void Enable(bool enable = true) { m_enabled = enable; }
    bool IsRegistered() const { return m_serial != 0; }
    bool IsEnabled() const { return m_enabled; }

private:
    friend class CVexaApp;

    bool m_enabled = false;
    // Non-zero while registered; a new number for each registration, so that an event in
    // progress can tell a watcher that went and came back (or a new one at the same address).
    uint64_t m_serial = 0;
};
