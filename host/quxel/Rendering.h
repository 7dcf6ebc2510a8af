#pragma once
// Rendering values of the geometry library: how surfaces are tessellated into render meshes,
// which texture mappings an object uses per rendering application, and the materials,
// textures and texture mappings themselves.
#include "host/quxel/Array.h"
#include "host/quxel/Point.h"
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"

#include <cstdint>

// Tessellation controls for making render meshes from surfaces. Lengths are in model units;
// 0 turns a length limit off.
struct QX_MeshParameters
{
    double tolerance = 0.0;         // largest distance from mesh to surface
    double relativeTolerance = 0.0; // the same, relative to the object's size (0 to 1)
    double minimumEdgeLength = 0.0001;
    double maximumEdgeLength = 0.0;
    double gridAngle = 20.0 * 3.14159265358979323846 / 180.0; // radians between normals
    double gridAspectRatio = 6.0;
    int gridMinCount = 16;
    int gridMaxCount = 0;
    bool refine = true;
    bool jaggedSeams = false;
    bool simplePlanes = false;

    friend bool operator==(const QX_MeshParameters&, const QX_MeshParameters&) = default;
};

// One texture channel of an object: the channel number that textures refer to and the
// identifier of the texture mapping that serves it.
struct QX_MappingChannel
{
    int channel = 0;
    QX_UUID mappingId = QX_nil_uuid;

    friend bool operator==(const QX_MappingChannel&, const QX_MappingChannel&) = default;
};

// The mapping channels an object uses for one rendering application (plug-in).
class QX_MappingRef
{
public:
    QX_MappingRef() = default;
    explicit QX_MappingRef(const QX_UUID& plugInId) : m_plugInId(plugInId) {}

    const QX_UUID& PlugInId() const { return m_plugInId; }
    void SetPlugInId(const QX_UUID& id) { m_plugInId = id; }

    const QX_SimpleArray<QX_MappingChannel>& MappingChannels() const { return m_channels; }
    int MappingChannelCount() const { return m_channels.Count(); }
    void AddMappingChannel(int channel, const QX_UUID& mappingId);
    // Replaces the mapping of every entry with that channel number; false when there is none.
    bool ChangeMappingChannel(int channel, const QX_UUID& mappingId);
    // The first entry with that channel number, or null.
    const QX_MappingChannel* MappingChannel(int channel) const;
    void RemoveMappingChannels() { m_channels.Empty(); }

    // 0 when the plug-in identifiers and the channel lists (in order) are equal; otherwise
    // a consistent order (< 0 or > 0).
    int Compare(const QX_MappingRef& other) const;

private:
    QX_UUID m_plugInId = QX_nil_uuid;
    QX_SimpleArray<QX_MappingChannel> m_channels;
};

// Rendering attributes of an object: its mapping references, at most one per plug-in.
class QX_ObjectRenderingAttributes
{
public:
    // The reference for the plug-in, or null.
    const QX_MappingRef* MappingRef(const QX_UUID& plugInId) const;
    QX_MappingRef* MappingRef(const QX_UUID& plugInId);
    // The existing reference for the plug-in, or a new empty one.
    QX_MappingRef& AddMappingRef(const QX_UUID& plugInId);
    bool DeleteMappingRef(const QX_UUID& plugInId);
    const QX_ClassArray<QX_MappingRef>& MappingRefs() const { return m_mappingRefs; }

private:
    QX_ClassArray<QX_MappingRef> m_mappingRefs;
};

// One texture of a material. Texture coordinates come from the object's mapping channel with
// the texture's channel number; 0 means the default channel, 1.
struct QX_Texture
{
    enum class Type
    {
        Bitmap,
        Bump,
        Transparency,
        Environment
    };

    QX_wString fileName;
    Type type = Type::Bitmap;
    int mappingChannel = 0;
    bool on = true;
};

struct QX_Material
{
    QX_wString name;
    QX_Color diffuse = QX_Color(0x00808080u); // mid grey
    QX_ClassArray<QX_Texture> textures;

    // The index of the new texture.
    int AddTexture(const QX_Texture& texture);
};

// A texture mapping: how texture coordinates are made for an object. The three transforms
// take points to mapping space, normals to mapping space, and mapping space to texture
// coordinates.
class QX_TextureMapping
{
public:
    enum class Type
    {
        None,
        SurfaceParameters,
        Plane,
        Cylinder,
        Sphere,
        Box
    };
    enum class Projection
    {
        ClosestPoint,
        Ray
    };

    QX_TextureMapping();

    // A CRC-32 of everything that shapes the texture coordinates: type, projection, capping
    // and the three transforms. Identifier and name are not part of it; -0 counts as 0.
    uint32_t MappingCRC() const;

    QX_UUID id = QX_nil_uuid;
    QX_wString name;
    Type type = Type::None;
    Projection projection = Projection::ClosestPoint;
    bool capped = false;
    QX_Xform pointTransform;  // identity by default
    QX_Xform normalTransform; // identity by default
    QX_Xform uvwTransform;    // identity by default
};
