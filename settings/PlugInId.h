#pragma once
// The plug-in's identifier. The plug-in object reports it as its PlugInID, and every
// settings record carries it as its application identifier; stored documents hold it, so it
// never changes.
#include "host/quxel/Uuid.h"

// C547669F-E950-4C78-8680-B2813BAF651F
inline constexpr QX_UUID CalvoraPlugInId = {
    0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}};
