#pragma once
// The page's selected objects that pass a type mask, remembered by identifier in the host's
// selection order and looked up again in the active document as the walk reaches them, so
// that objects replaced while the walk goes on are found in their new form.
#include "host/quxel/Array.h"
#include "host/quxel/Uuid.h"

class CVexaObject;
class CVexaObjectPropertiesDialogPage;

class CSelectedObjectIterator
{
public:
    // Takes the identifiers of the page's selected objects whose type code has a bit in
    // common with typeMask; null entries are passed over.
    CSelectedObjectIterator(const CVexaObjectPropertiesDialogPage* page, int typeMask);

    // The first object, or null when there is none.
    const CVexaObject* First();
    // The next object; null past the last identifier, with no active document, or when the
    // active document has no object with the identifier.
    const CVexaObject* Next();

    int Count() const { return m_ids.Count(); }

private:
    int m_position = -1;
    QX_SimpleArray<QX_UUID> m_ids;
};
