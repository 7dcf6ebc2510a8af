#pragma once
// Identifiers of selected objects, remembered across the replacements that writing settings
// makes, and looked up again in the active document when needed.
#include "host/quxel/Array.h"
#include "host/quxel/Uuid.h"

class CSelectedObjectIterator;
class CVexaObject;

class CObjectIdArray : public QX_SimpleArray<QX_UUID>
{
public:
    // The active document's object with the identifier at index; null when index is outside
    // [0, Count()), there is no active document, or the object is gone.
    const CVexaObject* Object(int index) const;
    // Appends the identifier of every object the iterator yields, from First on while it
    // yields one. Defined with the iterator (page/), the only layer that has one.
    void Fill(CSelectedObjectIterator& iterator);
};
