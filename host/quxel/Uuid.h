#pragma once
// Identifiers of the geometry library: the RPC run time's 16-byte UUID.
#include "host/win/Uuid.h"

using QX_UUID = win::UUID;

inline constexpr QX_UUID QX_nil_uuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Text form: 36 upper-case characters with hyphens.
#include <string>
std::u16string QX_UuidToString(const QX_UUID& id);
// False (and id unchanged) for anything but the 36-character form.
bool QX_UuidFromString(const char16_t* text, QX_UUID& id);
inline bool QX_UuidIsNil(const QX_UUID& id)
{
    return id == QX_nil_uuid;
}
