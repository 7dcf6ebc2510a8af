/*
 * Turns an object's softening settings and texture mappings into one number, so that an outdated
 * cached mesh can be told from a current one without comparing the inputs themselves. ObjectStamp
 * gathers the values as bytes in a CStampBytes and returns their CRC-32; StampUnits first makes
 * the softening amount a whole number. The object cache asks for the stamp both when it stores
 * meshes and when it looks them up, so equal inputs must give equal bytes in the same order.
 */
#include "render/CalvoraCache.h"

#include "host/quxel/CRC32.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "settings/CalvoraWrapper.h"

#include <climits>
#include <cmath>
#include <vector>

namespace
{

class CStampBytes
{
public:
    void Append(uint32_t value)
    {
        // Shifting fixes the byte order whatever the machine: 0x0102 is added as 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
    void Append(bool value) { Append(static_cast<uint32_t>(value ? 1 : 0)); }
    void Append(int value) { Append(static_cast<uint32_t>(value)); }
    uint32_t CRC() const { return QX_CRC32(0, m_bytes.size(), m_bytes.data()); }

private:
    std::vector<unsigned char> m_bytes;
};

// The softening in stamp units (1/10000), truncated toward zero. Amounts beyond the range of
// int (the page accepts up to 1e300) saturate, and a stored text that is no number counts as
// 0, instead of a conversion whose result the language leaves undefined.
int StampUnits(double softening)
{
    const double units = std::trunc(softening * 10000.0);
    // NaN fails both comparisons below, so it has to be caught before them or it would reach the
    // cast.
    if (std::isnan(units))
        return 0;
    if (units >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (units <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(units);
}

} // namespace

uint32_t CCalvoraCache::ObjectStamp(const CVexaObject* object) const
{
    CStampBytes stamp;
    {
        const CCalvoraSettings settings = CCalvoraWrapper(object).Settings();
        stamp.Append(settings.on);
        stamp.Append(StampUnits(settings.softening));
        stamp.Append(settings.chamfer);
        stamp.Append(settings.unweld);
        stamp.Append(settings.autoAlignOn);
        stamp.Append(settings.autoAlignThresholdDecimals);
    }
    if (object == nullptr)
        return stamp.CRC();

    const QX_MappingRef* mappings =
        object->Attributes().renderingAttributes.MappingRef(VexaApp().GetDefaultRenderApp());
    const CVexaDoc* doc = VexaApp().ActiveDoc();
    if (mappings == nullptr || doc == nullptr)
        return stamp.CRC();
    const QX_Material material = object->ObjectMaterial();
    const QX_SimpleArray<QX_MappingChannel>& channels = mappings->MappingChannels();
    for (int t = 0; t < material.textures.Count(); ++t)
    {
        const int channel =
            material.textures[t].mappingChannel != 0 ? material.textures[t].mappingChannel : 1;
        for (int c = 0; c < channels.Count(); ++c)
        {
            // A mapping reached by two textures is added twice, and one that cannot be fetched
            // adds nothing.
            QX_TextureMapping mapping;
            if (channels[c].channel == channel &&
                doc->TextureMappingTable().GetTextureMapping(channels[c].mappingId, mapping))
                stamp.Append(mapping.MappingCRC());
        }
    }
    return stamp.CRC();
}
