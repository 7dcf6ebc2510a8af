/*
 * Converts identifiers to and from text through the win functions.
 */
#include "host/quxel/Uuid.h"

std::u16string QX_UuidToString(const QX_UUID& id)
{
    return win::UuidToString(id);
}

bool QX_UuidFromString(const char16_t* text, QX_UUID& id)
{
    return win::UuidFromString(text, id);
}
