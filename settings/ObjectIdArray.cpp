/*
 * Looks a stored identifier up in the active document on each call, keeping no object pointer.
 */
#include "settings/ObjectIdArray.h"

#include "host/vexa/App.h"
#include "host/vexa/Doc.h"

const CVexaObject* CObjectIdArray::Object(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    const CVexaDoc* doc = VexaApp().ActiveDoc();
    return doc != nullptr ? doc->LookupObject((*this)[index]) : nullptr;
}
