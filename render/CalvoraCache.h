#pragma once
// The cache of softened meshes, stamped with what softening depends on besides the geometry:
// the object's six settings and the texture mappings its material's textures use.
#include "render/ObjectMeshesCache.h"

class CCalvoraCache : public CObjectMeshesCache
{
public:
    // The CRC-32 of, as 32-bit little-endian values in this order: "on", "softening" times
    // 10000 truncated toward zero (so 0.10001 and 0.100014 give one stamp), "chamfer",
    // "unweld", "auto-align-on", "auto-align-threshold-decimals", then, when the object has
    // mapping channels for the host's default renderer and a document is active, the
    // MappingCRC of each mapping that a texture of the object's material reaches through
    // its channel (channel 0 meaning 1), in texture and then channel order.
    uint32_t ObjectStamp(const CVexaObject* object) const override;
};
