/*
 * Looks up, edits and compares the texture mapping references of an object, and computes a
 * checksum over a texture mapping's settings. References are found by plug-in identifier and their
 * entries by channel number, both by linear search in stored order. The checksum first gathers the
 * fields as bytes in a fixed order and then runs the CRC once over the whole buffer.
 */
#include "host/quxel/Rendering.h"

#include "host/quxel/CRC32.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{

void SetIdentity(QX_Xform& xform)
{
    // Clears the elements off the diagonal, which the loop does not touch.
    xform = QX_Xform();
    for (int i = 0; i < 4; ++i)
        xform.m[i][i] = 1.0;
}

int CompareUuid(const QX_UUID& a, const QX_UUID& b)
{
    // Reduces the result to -1, 0 or 1, the same values Compare gives for its other fields.
    const int c = win::UuidCompare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Bytes for the mapping CRC, little-endian whatever the machine.
class CrcInput
{
public:
    void Add(uint32_t value)
    {
        // Low byte first: 0x01020304 is added as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Add(double value)
    {
        // Equal values must give equal CRCs: -0 == 0, but their bits differ.
        if (value == 0.0)
            value = 0.0;
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // Low half first, so the eight bytes are little-endian too: 1.0 ends in F0 3F.
        Add(static_cast<uint32_t>(bits));
        Add(static_cast<uint32_t>(bits >> 32));
    }
    void Add(const QX_Xform& xform)
    {
        for (const auto& row : xform.m)
            for (double value : row)
                Add(value);
    }
    uint32_t CRC() const { return QX_CRC32(0, m_bytes.size(), m_bytes.data()); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace

void QX_MappingRef::AddMappingChannel(int channel, const QX_UUID& mappingId)
{
    // Channel numbers are not checked for duplicates: MappingChannel then answers the first entry,
    // while ChangeMappingChannel updates all of them.
    m_channels.Append(QX_MappingChannel{channel, mappingId});
}

bool QX_MappingRef::ChangeMappingChannel(int channel, const QX_UUID& mappingId)
{
    bool changed = false;
    for (QX_MappingChannel& entry : m_channels)
    {
        if (entry.channel == channel)
        {
            entry.mappingId = mappingId;
            changed = true;
        }
    }
    return changed;
}

const QX_MappingChannel* QX_MappingRef::MappingChannel(int channel) const
{
    for (const QX_MappingChannel& entry : m_channels)
        if (entry.channel == channel)
            return &entry;
    return nullptr;
}

int QX_MappingRef::Compare(const QX_MappingRef& other) const
{
    if (const int c = CompareUuid(m_plugInId, other.m_plugInId))
        return c;
    // The count decides before any entry does: channels {1, 2} sort after {3}.
    if (m_channels.Count() != other.m_channels.Count())
        return m_channels.Count() < other.m_channels.Count() ? -1 : 1;
    for (int i = 0; i < m_channels.Count(); ++i)
    {
        const QX_MappingChannel& a = m_channels[i];
        const QX_MappingChannel& b = other.m_channels[i];
        if (a.channel != b.channel)
            return a.channel < b.channel ? -1 : 1;
        if (const int c = CompareUuid(a.mappingId, b.mappingId))
            return c;
    }
    return 0;
}

const QX_MappingRef* QX_ObjectRenderingAttributes::MappingRef(const QX_UUID& plugInId) const
{
    for (const QX_MappingRef& ref : m_mappingRefs)
        if (ref.PlugInId() == plugInId)
            return &ref;
    return nullptr;
}

QX_MappingRef* QX_ObjectRenderingAttributes::MappingRef(const QX_UUID& plugInId)
{
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting const away is valid because this object is not const here.
    return const_cast<QX_MappingRef*>(std::as_const(*this).MappingRef(plugInId));
}

QX_MappingRef& QX_ObjectRenderingAttributes::AddMappingRef(const QX_UUID& plugInId)
{
    // An existing reference is answered with its channels intact, so no second one is added for
    // the plug-in.
    if (QX_MappingRef* existing = MappingRef(plugInId))
        return *existing;
    m_mappingRefs.Append(QX_MappingRef(plugInId));
    return m_mappingRefs.Last();
}

bool QX_ObjectRenderingAttributes::DeleteMappingRef(const QX_UUID& plugInId)
{
    for (int i = 0; i < m_mappingRefs.Count(); ++i)
    {
        if (m_mappingRefs[i].PlugInId() == plugInId)
        {
            m_mappingRefs.Remove(i);
            return true;
        }
    }
    return false;
}

int QX_Material::AddTexture(const QX_Texture& texture)
{
    textures.Append(texture);
    return textures.Count() - 1;
}

QX_TextureMapping::QX_TextureMapping()
{
    // A default QX_Xform is all zeros and would send every point to the origin.
    SetIdentity(pointTransform);
    SetIdentity(normalTransform);
    SetIdentity(uvwTransform);
}

uint32_t QX_TextureMapping::MappingCRC() const
{
    CrcInput input;
    // The casts select the four-byte overload. With three such values and three matrices of 16
    // doubles, the input is 12 + 384 = 396 bytes; changing the order or width of a field changes
    // the CRC.
    input.Add(static_cast<uint32_t>(type));
    input.Add(static_cast<uint32_t>(projection));
    input.Add(static_cast<uint32_t>(capped ? 1 : 0));
    input.Add(pointTransform);
    input.Add(normalTransform);
    input.Add(uvwTransform);
    return input.CRC();
}
