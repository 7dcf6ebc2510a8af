/*
 * Copies the identifiers of the matching objects once, in the constructor, and finds each object
 * only when the walk reaches it, so a later change of the selection does not alter the walk.
 * CObjectIdArray::Fill drives it through First and Next.
 */
#include "page/SelectedObjectIterator.h"

#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "host/vexa/ObjectPropertiesDialogPage.h"
#include "settings/ObjectIdArray.h"

CSelectedObjectIterator::CSelectedObjectIterator(const CVexaObjectPropertiesDialogPage* page,
                                                 int typeMask)
{
    if (page == nullptr)
        return;
    for (int i = 0; i < page->SelectedObjectCount(); ++i)
    {
        const CVexaObject* object = page->GetSelectedObject(i);
        if (object == nullptr || (object->ObjectType() & typeMask) == 0)
            continue;
        m_ids.Append(object->Attributes().id);
    }
}

const CVexaObject* CSelectedObjectIterator::First()
{
    m_position = -1;
    return Next();
}

const CVexaObject* CSelectedObjectIterator::Next()
{
    // The position stops at the count: with two identifiers it goes from -1 to 0, 1 and 2 and
    // stays there, so further calls keep returning null.
    if (m_position < m_ids.Count())
        ++m_position;
    if (m_position >= m_ids.Count())
        return nullptr;
    const CVexaDoc* doc = VexaApp().ActiveDoc();
    return doc != nullptr ? doc->LookupObject(m_ids[m_position]) : nullptr;
}

// An identifier the document no longer knows ends the list there, as the iterator does.
void CObjectIdArray::Fill(CSelectedObjectIterator& iterator)
{
    for (const CVexaObject* object = iterator.First(); object != nullptr; object = iterator.Next())
        Append(object->Attributes().id);
}
