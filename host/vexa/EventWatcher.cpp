/*
 * Gives the events empty bodies, so a watcher overrides just those it needs, and keeps
 * registration and destruction in step.
 */
#include "host/vexa/EventWatcher.h"

#include "host/vexa/App.h"

CVexaEventWatcher::~CVexaEventWatcher()
{
    UnRegister();
}

void CVexaEventWatcher::OnDocumentPropertiesChanged(CVexaDoc&) {}

void CVexaEventWatcher::OnDeleteObject(CVexaDoc&, const CVexaObject&) {}

void CVexaEventWatcher::OnModifyObjectAttributes(CVexaDoc&, const CVexaObject&,
                                                 const QX_ObjectAttributes&)
{
}

void CVexaEventWatcher::OnObjectChanged(CVexaDoc&, const CVexaObject&, int) {}

void CVexaEventWatcher::Register()
{
    // A repeated call changes nothing, so the serial number of the first registration stays.
    if (!IsRegistered())
        VexaApp().RegisterWatcher(*this);
}

void CVexaEventWatcher::UnRegister()
{
    if (IsRegistered())
        VexaApp().UnregisterWatcher(*this);
}
