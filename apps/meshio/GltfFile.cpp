// glTF 2 (.gltf text with its buffers, .glb binary) through tinygltf, which parses the JSON
// and loads the buffers; everything it hands over is checked here before use: accessor
// ranges against their views, views against their buffers, indices against the vertex
// counts, the node graph for cycles, and the transformed coordinates for finiteness. Nodes
// place their meshes once per path from the scene roots, so a small file can describe a huge
// scene: its size is worked out from the graph and held to the caller's limit before the
// mesh is built.
#include "apps/meshio/MeshFormats.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>
#include <streambuf>

namespace meshio
{
namespace
{

// Images are never needed for a mesh; refusing to decode them keeps the reader from
// running an image decoder on untrusted bytes.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*)
{
    // Reporting success without decoding keeps tinygltf going: a false here would count as a
    // failed image and end the parse of a file whose geometry is readable.
    return true;
}

// The GLB container's header and chunk lengths, checked with byte offsets for the message.
bool CheckGlbContainer(const CSource& source)
{
    const std::string_view bytes = source.bytes;
    // Copies the four bytes out, since a field need not be aligned in the view. It does not check
    // the offset itself: each caller first makes sure that four bytes are there.
    auto u32 = [&](size_t offset)
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    if (bytes.size() < 12)
        return source.MalformedAtOffset(bytes.size(), "GLB file ends inside its 12-byte header");
    if (bytes.compare(0, 4, "glTF") != 0)
        return source.MalformedAtOffset(0, "not a GLB file (no 'glTF' magic)");
    if (u32(4) != 2)
        return source.MalformedAtOffset(4, "GLB version " + std::to_string(u32(4)) +
                                               " is not supported (only 2)");
    // Only a declared length beyond the bytes at hand is refused. When the source is longer than
    // the header says, the chunk walk below stops at the declared length and does not look at the
    // rest.
    if (u32(8) > bytes.size())
        return source.MalformedAtOffset(bytes.size(), "GLB file is truncated: the header "
                                                      "declares " +
                                                          std::to_string(u32(8)) + " bytes");
    // Kept in 64 bits so that adding a 32-bit chunk length cannot wrap. With a total of 132, a
    // first chunk of 100 bytes moves `at` from 12 to 120, and a second of 4 bytes ends it at
    // exactly 132.
    const uint64_t total = u32(8);
    uint64_t at = 12;
    while (at < total)
    {
        if (total - at < 8)
            return source.MalformedAtOffset(at, "GLB chunk header is truncated");
        const uint64_t length = u32(size_t(at));
        // The subtraction cannot go below zero, because the test above leaves at least 8 bytes for
        // the chunk header. Passing it also keeps `at` from stepping beyond `total`, so the loop
        // condition stays meaningful.
        if (length > total - at - 8)
            return source.MalformedAtOffset(at, "GLB chunk of " + std::to_string(length) +
                                                    " bytes runs past the end of the file");
        at += 8 + length;
    }
    return true;
}

// A decoded, tightly packed copy of an attribute: component c of element i is values[i *
// components + c], whatever stride and component type the file used. An attribute that the
// primitive lacks leaves `values` empty, which is how AppendPrimitive tells.
struct CAccessorData
{
    std::vector<float> values; // count x components
    int components = 0;
};

// Matrix types and unknown values give 0, which LocateAccessor refuses because its callers ask for
// at least one component.
int ComponentCount(int type)
{
    switch (type)
    {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    default:
        return 0;
    }
}

// Gives 0 for a type that Component cannot decode. LocateAccessor turns that into an error before
// it divides by the size, so a located accessor has one of the six types listed here.
size_t ComponentSize(int componentType)
{
    switch (componentType)
    {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Decodes one component at p, which must have ComponentSize(componentType) readable bytes. Double
// is the common result because it holds each 32-bit unsigned integer exactly, which the index
// reader depends on. Normalized integers are scaled to 0..1 or -1..1; the flag has no effect on
// unsigned ints and floats.
double Component(const unsigned char* p, int componentType, bool normalized)
{
    switch (componentType)
    {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    {
        const double v = static_cast<int8_t>(*p);
        // The signed range has one more negative value than positive: -128 / 127 is about -1.008,
        // so it is held at -1. The 16-bit case below does the same for -32768.
        return normalized ? std::fmax(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? *p / 255.0 : *p;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    {
        int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::fmax(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Only floats get here: ComponentSize gives 0 for the types not listed above, and
    // LocateAccessor has refused those.
    default:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Where an accessor's elements lie, once every range it declares is known to fit its buffer.
struct CAccessorView
{
    // Points into the model's buffer data, so it is good only while the model lives and that
    // buffer is not resized. It stays null for an accessor without elements, where count is 0 and
    // the reading loops do nothing.
    const unsigned char* base = nullptr;
    size_t count = 0, stride = 0, componentSize = 0;
    int components = 0, componentType = 0;
    bool normalized = false;
};

// Checks accessor `index`, whose type must give between minComponents and maxComponents,
// against its buffer view and buffer.
bool LocateAccessor(const tinygltf::Model& model, int index, int minComponents, int maxComponents,
                    CAccessorView& located, std::string& problem)
{
    // The returns in this function use the comma operator: the message is stored in `problem`,
    // then false is returned. Callers put the mesh and primitive name in front of it.
    if (index < 0 || size_t(index) >= model.accessors.size())
        return problem = "accessor " + std::to_string(index) + " does not exist", false;
    const tinygltf::Accessor& accessor = model.accessors[size_t(index)];
    const std::string name = "accessor " + std::to_string(index);
    if (accessor.sparse.isSparse)
        return problem = name + " is sparse, which is not supported", false;
    const int components = ComponentCount(accessor.type);
    const size_t componentSize = ComponentSize(accessor.componentType);
    if (components < minComponents || components > maxComponents || componentSize == 0)
        return problem = name + " has an unexpected type", false;
    // The type fields are filled in before the test for an empty accessor, so that a caller can
    // still divide by `components` or check `componentType` when there are no elements.
    located = CAccessorView{};
    located.components = components;
    located.componentSize = componentSize;
    located.componentType = accessor.componentType;
    located.normalized = accessor.normalized;
    if (accessor.count == 0)
        return true;
    if (accessor.bufferView < 0 || size_t(accessor.bufferView) >= model.bufferViews.size())
        return problem = name + " has no valid buffer view", false;
    const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        return problem = name + ": its buffer view has no valid buffer", false;
    const tinygltf::Buffer& buffer = model.buffers[size_t(view.buffer)];
    const size_t elementSize = componentSize * size_t(components);
    // A stride of 0 means that elements follow each other without gaps: a VEC3 of floats then
    // steps by 3 * 4 = 12 bytes.
    const size_t stride = view.byteStride ? view.byteStride : elementSize;
    // As the element size is above 0 here, this also rules out a stride of 0 for the division in
    // the range check below.
    if (stride < elementSize || stride % componentSize != 0)
        return problem = name + " has a stride of " + std::to_string(stride) +
                         " bytes, too small or misaligned",
               false;
    // Compared by subtraction, after the offset is known to fit, because the sum of a huge offset
    // and length could wrap around and look small.
    if (view.byteOffset > buffer.data.size() ||
        view.byteLength > buffer.data.size() - view.byteOffset)
        return problem = name + ": its buffer view lies outside buffer " +
                         std::to_string(view.buffer) + " (" + std::to_string(buffer.data.size()) +
                         " bytes)",
               false;
    // Only the start of the last element counts for the range, so a wider stride needs no padding
    // after it. Take a view of 100 bytes, offset 4, stride 12 and elements of 12 bytes: 8 elements
    // end at 4 + 84 + 12 = 100 and fit, 9 would end at 112 and are refused. The division comes
    // before the multiplication so that last * stride cannot wrap.
    const uint64_t last = uint64_t(accessor.count - 1);
    if (accessor.byteOffset > view.byteLength ||
        last > (view.byteLength - accessor.byteOffset) / stride ||
        accessor.byteOffset + last * stride + elementSize > view.byteLength)
        return problem = name + " reads past the end of its buffer view (" +
                         std::to_string(accessor.count) + " elements)",
               false;
    located.base = buffer.data.data() + view.byteOffset + accessor.byteOffset;
    located.count = accessor.count;
    located.stride = stride;
    return true;
}

// Converts an entire accessor to floats. This suits attributes, but integers above 2^24 would be
// rounded, so AppendPrimitive reads indices through LocateAccessor instead.
bool ReadAccessor(const tinygltf::Model& model, int index, int minComponents, int maxComponents,
                  CAccessorData& data, std::string& problem)
{
    CAccessorView located;
    if (!LocateAccessor(model, index, minComponents, maxComponents, located, problem))
        return false;
    const size_t components = size_t(located.components);
    data.components = located.components;
    data.values.resize(located.count * components);
    for (size_t i = 0; i < located.count; ++i)
        for (size_t c = 0; c < components; ++c)
            data.values[i * components + c] =
                float(Component(located.base + i * located.stride + c * located.componentSize,
                                located.componentType, located.normalized));
    return true;
}

// Builds the node's transform relative to its parent, and returns false only if one of its numbers
// is not finite. A full matrix wins over separate parts, and a part without the expected number of
// values counts as identity. SortNodes calls this first to check the node, JoinNodes later to use
// the result.
bool LocalTransform(const tinygltf::Node& node, QX_Xform& local)
{
    local = QX_Xform(1.0);
    for (const std::vector<double>* values :
         {&node.matrix, &node.rotation, &node.scale, &node.translation})
        for (double v : *values)
            if (!std::isfinite(v))
                return false;
    // Translation along x, for example, is element 12 of the list: column 3, row 0, and so lands
    // in local.m[0][3].
    if (node.matrix.size() == 16)
    {
        // glTF stores matrices column by column.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                local.m[row][column] = node.matrix[size_t(column * 4 + row)];
        return true;
    }
    QX_Xform t(1.0), r(1.0), s(1.0);
    if (node.translation.size() == 3)
        for (int i = 0; i < 3; ++i)
            t.m[i][3] = node.translation[size_t(i)];
    if (node.scale.size() == 3)
        for (int i = 0; i < 3; ++i)
            s.m[i][i] = node.scale[size_t(i)];
    if (node.rotation.size() == 4)
    {
        // Rotation matrix of a unit quaternion (x, y, z, w). For a quarter turn about z, z and w
        // are both about 0.7071, which gives m[0][0] = 0, m[0][1] = -1 and m[1][0] = 1: the x axis
        // turns onto the y axis.
        const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                     w = node.rotation[3];
        r.m[0][0] = 1 - 2 * (y * y + z * z);
        r.m[0][1] = 2 * (x * y - z * w);
        r.m[0][2] = 2 * (x * z + y * w);
        r.m[1][0] = 2 * (x * y + z * w);
        r.m[1][1] = 1 - 2 * (x * x + z * z);
        r.m[1][2] = 2 * (y * z - x * w);
        r.m[2][0] = 2 * (x * z - y * w);
        r.m[2][1] = 2 * (y * z + x * w);
        r.m[2][2] = 1 - 2 * (x * x + y * y);
    }
    // Points are multiplied from the right, so scale acts first, then rotation, then translation.
    // In another order the translation would itself be scaled or turned.
    local = t * r * s;
    return true;
}

// Determinant of the upper-left 3x3 part, without the translation. AppendPrimitive uses only its
// sign, which is negative when the transform mirrors.
double Determinant3(const QX_Xform& x)
{
    const auto& m = x.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The joined mesh under construction; optional arrays are kept while every primitive
// supplies them.
struct CJoin
{
    // Borrowed from the caller and filled in place. Its vertex, normal, texture coordinate and
    // colour arrays grow in step, one entry per vertex, until ReadModel drops the incomplete ones.
    QX_Mesh& mesh;
    bool normals = true, texcoords = true, colors = true;             // every primitive so far
    bool anyNormals = false, anyTexcoords = false, anyColors = false; // some primitive
    // Counted per placement, so a line primitive in a mesh that is placed three times adds 3.
    size_t skippedModes = 0, degenerate = 0;
};

// Decided by UseOf for both the sizing pass and the joining pass, so that the two agree on which
// primitives count.
enum class EPrimitiveUse
{
    Triangles,
    Skipped, // points and lines: nothing to soften
    Refused, // the result says why
};

EPrimitiveUse UseOf(const CSource& source, const tinygltf::Primitive& primitive,
                    const std::string& where, int& mode)
{
    // A negative mode means that the file gave none, and glTF's default is triangles. The mode is
    // stored before the first return, so the caller has it for each outcome.
    mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
    if (mode == TINYGLTF_MODE_POINTS || mode == TINYGLTF_MODE_LINE ||
        mode == TINYGLTF_MODE_LINE_LOOP || mode == TINYGLTF_MODE_LINE_STRIP)
        return EPrimitiveUse::Skipped;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return source.Malformed(where + ": unknown primitive mode " + std::to_string(mode)),
               EPrimitiveUse::Refused;
    // Tested after the point and line modes, so a compressed primitive that would be skipped
    // anyway does not make the file fail.
    if (!primitive.extensions.empty() && primitive.extensions.count("KHR_draco_mesh_compression"))
    {
        source.result.status = EMeshIoStatus::Unsupported;
        source.result.message = source.name + ": " + where +
                                " is Draco-compressed, which is not "
                                "supported";
        return EPrimitiveUse::Refused;
    }
    return EPrimitiveUse::Triangles;
}

std::string PrimitiveName(int meshIndex, size_t primitiveIndex)
{
    return "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primitiveIndex);
}

// Returns -1 for a missing attribute, which cannot be mistaken for an accessor since those are
// numbered from 0.
int AttributeOf(const tinygltf::Primitive& primitive, const char* name)
{
    const auto it = primitive.attributes.find(name);
    return it == primitive.attributes.end() ? -1 : it->second;
}

// Appends one placement of a primitive: its vertices moved by `xform`, then its triangles with
// indices shifted past the vertices already there. Vertices go in before the indices are checked,
// so after a false return the mesh holds a partial result and must not be used.
bool AppendPrimitive(const CSource& source, const tinygltf::Model& model, int meshIndex,
                     int primitiveIndex, const QX_Xform& xform, CJoin& join)
{
    const tinygltf::Primitive& primitive =
        model.meshes[size_t(meshIndex)].primitives[size_t(primitiveIndex)];
    const std::string where = PrimitiveName(meshIndex, size_t(primitiveIndex));
    int mode = 0;
    switch (UseOf(source, primitive, where, mode))
    {
    case EPrimitiveUse::Skipped:
        // Returns before the flags for optional arrays are touched, so points and lines without
        // normals do not cost the triangles theirs.
        ++join.skippedModes;
        return true;
    case EPrimitiveUse::Refused:
        return false;
    case EPrimitiveUse::Triangles:
        break;
    }
    auto attribute = [&](const char* name) { return AttributeOf(primitive, name); };
    std::string problem;
    CAccessorData positions, normals, texcoords, colors;
    const int positionAccessor = attribute("POSITION");
    if (positionAccessor < 0)
        return source.Malformed(where + " has no POSITION attribute");
    if (!ReadAccessor(model, positionAccessor, 3, 3, positions, problem))
        return source.Malformed(where + ": " + problem);
    const size_t count = positions.values.size() / 3;
    // The primitive's indices start from 0, so `base` is added to each corner when its triangle is
    // appended. With 100 vertices in the mesh, index 2 becomes 102.
    const int base = join.mesh.VertexCount();
    if (count > size_t(INT32_MAX - base))
        return source.Malformed("too many vertices for one mesh");
    // A missing attribute is a success that leaves `data` empty. One that is present must have as
    // many elements as there are positions, because the vertex loop reads it at the same i without
    // a further check.
    auto optional = [&](const char* name, int minC, int maxC, CAccessorData& data)
    {
        const int accessor = attribute(name);
        if (accessor < 0)
            return true;
        if (!ReadAccessor(model, accessor, minC, maxC, data, problem))
            return source.Malformed(where + ": " + name + ": " + problem);
        if (data.values.size() / size_t(data.components) != count)
            return source.Malformed(where + ": " + name + " has " +
                                    std::to_string(data.values.size() / size_t(data.components)) +
                                    " elements for " + std::to_string(count) + " positions");
        return true;
    };
    if (!optional("NORMAL", 3, 3, normals) || !optional("TEXCOORD_0", 2, 2, texcoords) ||
        !optional("COLOR_0", 3, 4, colors))
        return false;

    // vertices, placed by the node transform
    QX_Xform normalXform(1.0);
    const bool identity = xform.IsIdentity();
    // The normal transform is separate because multiplying normals by `xform` would tilt them off
    // the surface under uneven scaling. If NormalTransform returns false, the normals are stored
    // as the file has them.
    const bool normalsMove = !identity && xform.NormalTransform(normalXform);
    for (size_t i = 0; i < count; ++i)
    {
        const float* p = &positions.values[i * 3];
        QX_3fPoint point(p[0], p[1], p[2]);
        if (!identity)
        {
            const QX_3dPoint moved = xform * QX_3dPoint(p[0], p[1], p[2]);
            point = QX_3fPoint(float(moved.x), float(moved.y), float(moved.z));
        }
        // Tested after the move, since a finite input can still leave the range of a float: 1e30
        // scaled by 1e10 is 1e40, beyond the float maximum of about 3.4e38. This also catches
        // non-finite values in the file itself.
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            return source.Malformed(where + ": position " + std::to_string(i) + " is not finite");
        join.mesh.m_vertices.Append(point);
        // A default value is appended even when the primitive has no normals, and likewise for
        // texture coordinates and colours. Skipping it would shift the entries of later primitives
        // against their vertices.
        QX_3fVector normal;
        if (!normals.values.empty())
        {
            const float* n = &normals.values[i * 3];
            normal = QX_3fVector(n[0], n[1], n[2]);
            if (normalsMove)
            {
                normal = normalXform.TransformVector(normal);
                // Scaling changes the length of a normal, so it is brought back to unit length
                // after the transform.
                normal.Unitize();
            }
        }
        join.mesh.m_vertexNormals.Append(normal);
        join.mesh.m_textureCoords.Append(
            texcoords.values.empty()
                ? QX_2fPoint()
                : QX_2fPoint(texcoords.values[i * 2], texcoords.values[i * 2 + 1]));
        QX_Color color;
        if (!colors.values.empty())
        {
            // The step is the real component count, 3 or 4. Channels are clamped before rounding:
            // 0.5 gives 127.5 and so 128, while 1.7 gives 255. Without an alpha channel the
            // transparency is 0, which is opaque.
            const float* c = &colors.values[i * size_t(colors.components)];
            auto channel = [](float v)
            { return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
            // glTF alpha is opacity, the colour's alpha byte transparency.
            color = QX_Color(channel(c[0]), channel(c[1]), channel(c[2]),
                             colors.components == 4 ? 255 - channel(c[3]) : 0);
        }
        join.mesh.m_colors.Append(color);
    }
    // The `any` flags and the flags for all primitives are kept apart so that ReadModel can tell
    // an attribute that was partly there, which deserves a warning, from one that did not occur.
    join.anyNormals = join.anyNormals || !normals.values.empty();
    join.anyTexcoords = join.anyTexcoords || !texcoords.values.empty();
    join.anyColors = join.anyColors || !colors.values.empty();
    join.normals = join.normals && !normals.values.empty();
    join.texcoords = join.texcoords && !texcoords.values.empty();
    join.colors = join.colors && !colors.values.empty();

    // triangles from the index list (or the vertices in order)
    std::vector<uint32_t> order;
    if (primitive.indices >= 0)
    {
        // Read exactly, not through floats: unsigned ints above 2^24 do not survive a float.
        CAccessorView located;
        if (!LocateAccessor(model, primitive.indices, 1, 1, located, problem))
            return source.Malformed(where + ": indices: " + problem);
        // Checked before decoding: a signed or float type could give a negative or fractional
        // value, which the conversion to uint32_t below would not carry over properly.
        if (located.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            located.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            located.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            return source.Malformed(where + ": indices are not unsigned integers");
        order.reserve(located.count);
        for (size_t i = 0; i < located.count; ++i)
        {
            const uint32_t index = uint32_t(
                Component(located.base + i * located.stride, located.componentType, false));
            // Compared with this primitive's own vertex count and not the joined mesh's. Otherwise
            // a bad index could quietly pick a vertex of another primitive once `base` is added.
            if (index >= count)
                return source.Malformed(where + ": index " + std::to_string(index) + " at " +
                                        std::to_string(i) + " is out of range for " +
                                        std::to_string(count) + " vertices");
            order.push_back(index);
        }
    }
    else
        for (size_t i = 0; i < count; ++i)
            order.push_back(uint32_t(i));

    // A mirroring transform turns the winding of each triangle round, and so its front side.
    // Swapping two corners puts it back: under a scale of (-1, 1, 1) the determinant is -1, and
    // (0, 1, 2) is stored as (0, 2, 1).
    const bool mirrored = Determinant3(xform) < 0.0;
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c)
    {
        // Compares indices, not positions: a triangle whose different vertices lie at the same
        // place is kept.
        if (a == b || b == c || a == c)
        {
            // Strips repeat indices on purpose to stitch; elsewhere it is worth a word.
            if (mode != TINYGLTF_MODE_TRIANGLE_STRIP)
                ++join.degenerate;
            return;
        }
        if (mirrored)
            std::swap(b, c);
        const int corners[3] = {base + int(a), base + int(b), base + int(c)};
        AppendPolygon(join.mesh, corners, 3);
    };
    // The three layouts, shown on the corners 0 1 2 3 4 5: a list gives (0,1,2) (3,4,5). A strip
    // gives (0,1,2) (2,1,3) (2,3,4) (4,3,5), with the first two corners swapped in each odd
    // triangle so that all face the same way. A fan gives (0,1,2) (0,2,3) (0,3,4) (0,4,5). The
    // bounds add to i rather than subtract from the size, which would wrap for short lists.
    if (mode == TINYGLTF_MODE_TRIANGLES)
        for (size_t i = 0; i + 2 < order.size(); i += 3)
            triangle(order[i], order[i + 1], order[i + 2]);
    else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP)
        for (size_t i = 0; i + 2 < order.size(); ++i)
            if (i % 2 == 0)
                triangle(order[i], order[i + 1], order[i + 2]);
            else
                triangle(order[i + 1], order[i], order[i + 2]);
    else
        for (size_t i = 1; i + 1 < order.size(); ++i)
            triangle(order[0], order[i], order[i + 1]);
    if (mode == TINYGLTF_MODE_TRIANGLES && order.size() % 3 != 0)
        source.Warn(where + ": " + std::to_string(order.size() % 3) +
                    " indices after the last whole triangle ignored");
    return true;
}

bool AppendMesh(const CSource& source, const tinygltf::Model& model, int meshIndex,
                const QX_Xform& xform, CJoin& join)
{
    if (meshIndex < 0 || size_t(meshIndex) >= model.meshes.size())
        return source.Malformed("a node uses mesh " + std::to_string(meshIndex) +
                                ", which does not exist");
    for (size_t p = 0; p < model.meshes[size_t(meshIndex)].primitives.size(); ++p)
        if (!AppendPrimitive(source, model, meshIndex, int(p), xform, join))
            return false;
    return true;
}

// The nodes to start from: the default scene's, else the first scene's, else every node
// that is nobody's child.
std::vector<int> RootNodes(const tinygltf::Model& model)
{
    if (!model.scenes.empty())
    {
        // A default scene that is absent or out of range falls back to scene 0. The scene's node
        // list is returned unchecked; SortNodes refuses entries that do not exist.
        const size_t scene =
            model.defaultScene >= 0 && size_t(model.defaultScene) < model.scenes.size()
                ? size_t(model.defaultScene)
                : 0;
        return model.scenes[scene].nodes;
    }
    // Child numbers out of range are passed over here because they only matter as marks. SortNodes
    // reports them if it reaches the node that lists them.
    std::vector<bool> isChild(model.nodes.size(), false);
    for (const tinygltf::Node& node : model.nodes)
        for (int child : node.children)
            if (child >= 0 && size_t(child) < model.nodes.size())
                isChild[size_t(child)] = true;
    std::vector<int> roots;
    for (size_t n = 0; n < model.nodes.size(); ++n)
        if (!isChild[n])
            roots.push_back(int(n));
    return roots;
}

// Counts that a file can make as large as it likes only need comparing with a limit, so
// they stop at the largest value instead of wrapping.
uint64_t AddCapped(uint64_t a, uint64_t b)
{
    uint64_t sum;
    // The cap sticks under further additions: once a count is UINT64_MAX, adding 1 overflows again
    // and gives the same value.
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t MulCapped(uint64_t a, uint64_t b)
{
    uint64_t product;
    // A capped factor times 0 is still 0, so a mesh without vertices adds none however many paths
    // lead to it.
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

std::string CountText(uint64_t count)
{
    // UINT64_MAX may stand for a larger count that was capped, so the message does not present it
    // as exact.
    return count == UINT64_MAX ? std::to_string(count) + " or more" : std::to_string(count);
}

// What one placement of a mesh adds: faces counted before degenerate triangles are dropped.
struct CMeshSize
{
    uint64_t vertices = 0, faces = 0;
    // Needed because zero vertices and faces are a valid result, for instance for a mesh of lines
    // only, and must not be taken for a size not yet worked out.
    bool known = false;
};

// Checks the accessors that decide a primitive's size, so that a malformed one is reported as
// such and not as a scene too large.
bool AddPrimitiveSize(const CSource& source, const tinygltf::Model& model, int meshIndex,
                      size_t primitiveIndex, CMeshSize& size)
{
    const tinygltf::Primitive& primitive =
        model.meshes[size_t(meshIndex)].primitives[primitiveIndex];
    const std::string where = PrimitiveName(meshIndex, primitiveIndex);
    int mode = 0;
    switch (UseOf(source, primitive, where, mode))
    {
    case EPrimitiveUse::Skipped:
        return true;
    case EPrimitiveUse::Refused:
        return false;
    case EPrimitiveUse::Triangles:
        break;
    }
    const int positionAccessor = AttributeOf(primitive, "POSITION");
    if (positionAccessor < 0)
        return source.Malformed(where + " has no POSITION attribute");
    std::string problem;
    CAccessorView positions, indices;
    if (!LocateAccessor(model, positionAccessor, 3, 3, positions, problem))
        return source.Malformed(where + ": " + problem);
    // Without an index list the vertices themselves are the corners, in order, just as
    // AppendPrimitive builds its list.
    size_t corners = positions.count;
    if (primitive.indices >= 0)
    {
        if (!LocateAccessor(model, primitive.indices, 1, 1, indices, problem))
            return source.Malformed(where + ": indices: " + problem);
        corners = indices.count;
    }
    // Seven list corners make 2 triangles, with one corner left over; five strip or fan corners
    // make 3. The test for at least three corners keeps the unsigned subtraction from wrapping.
    const uint64_t faces = mode == TINYGLTF_MODE_TRIANGLES ? corners / 3
                           : corners >= 3                  ? corners - 2
                                                           : 0;
    size.vertices = AddCapped(size.vertices, positions.count);
    size.faces = AddCapped(size.faces, faces);
    return true;
}

bool SizeOfMesh(const CSource& source, const tinygltf::Model& model, int meshIndex,
                std::vector<CMeshSize>& sizes, CMeshSize& size)
{
    if (meshIndex < 0 || size_t(meshIndex) >= model.meshes.size())
        return source.Malformed("a node uses mesh " + std::to_string(meshIndex) +
                                ", which does not exist");
    // Sizes are kept per mesh, so its accessors are checked once however many nodes use it. If a
    // primitive fails, the entry is left half summed and not known, which does no harm because the
    // read ends there.
    CMeshSize& cached = sizes[size_t(meshIndex)];
    if (!cached.known)
    {
        for (size_t p = 0; p < model.meshes[size_t(meshIndex)].primitives.size(); ++p)
            if (!AddPrimitiveSize(source, model, meshIndex, p, cached))
                return false;
        cached.known = true;
    }
    size = cached;
    return true;
}

// The node graph seen from the scene roots. Nodes may share children (each path from a
// root places its own copy), so sizes multiply along the paths and are worked out per node
// from the number of paths that reach it, never by walking the paths.
struct CSceneGraph
{
    // Filled by SizeScene and read-only afterwards. A root listed twice is placed twice and counts
    // as two paths.
    std::vector<int> roots;
    std::vector<int> parentsFirst;  // the reachable nodes, every parent before its children
    std::vector<uint64_t> paths;    // per node: paths from the roots, capped
    std::vector<bool> placesMeshes; // per node: it or a descendant has a primitive
    std::vector<bool> meshUsed;     // per mesh: a reachable node places it
    uint64_t vertices = 0, faces = 0, placements = 0;
};

// Orders the reachable nodes and refuses cycles, missing nodes and transforms that are not
// finite.
bool SortNodes(const CSource& source, const tinygltf::Model& model, CSceneGraph& graph)
{
    const size_t nodeCount = model.nodes.size();
    // 0: not seen, 1: on the path being walked, 2: done.
    std::vector<uint8_t> state(nodeCount, 0);
    // Nodes are entered here once their last child is done, so the reversed list has parents
    // first. With node 0 listing 1 and 2, and node 1 listing 2, they finish as 2, 1, 0 and the
    // result is 0, 1, 2.
    std::vector<int> childrenFirst;
    struct CFrame
    {
        int node;
        size_t nextChild;
    };
    // An explicit stack in place of recursion, so that a long chain of nodes uses heap memory and
    // cannot exhaust the call stack.
    std::vector<CFrame> stack;
    auto enter = [&](int node)
    {
        if (node < 0 || size_t(node) >= nodeCount)
            return source.Malformed("node " + std::to_string(node) + " does not exist");
        if (state[size_t(node)] == 1)
            return source.Malformed("node " + std::to_string(node) +
                                    " is among its own descendants (the node graph has a cycle)");
        // A node shared by several parents is walked only once. This keeps the sort proportional
        // to the nodes and child links, even where the number of paths is enormous.
        if (state[size_t(node)] == 2)
            return true;
        QX_Xform local;
        // The transform itself is thrown away; only the check matters, and it lets JoinNodes
        // ignore the return value later.
        if (!LocalTransform(model.nodes[size_t(node)], local))
            return source.Malformed("node " + std::to_string(node) +
                                    " has a transform that is not finite");
        state[size_t(node)] = 1;
        stack.push_back({node, 0});
        return true;
    };
    for (int root : graph.roots)
    {
        if (!enter(root))
            return false;
        while (!stack.empty())
        {
            CFrame& frame = stack.back();
            const tinygltf::Node& n = model.nodes[size_t(frame.node)];
            if (frame.nextChild == n.children.size())
            {
                state[size_t(frame.node)] = 2;
                childrenFirst.push_back(frame.node);
                stack.pop_back();
                continue;
            }
            // The child position moves on before `enter` runs, because `enter` may push to the
            // stack and leave `frame` dangling. Nothing uses `frame` after this call.
            if (!enter(n.children[frame.nextChild++]))
                return false;
        }
    }
    graph.parentsFirst.assign(childrenFirst.rbegin(), childrenFirst.rend());
    return true;
}

bool SizeScene(const CSource& source, const tinygltf::Model& model, CSceneGraph& graph)
{
    graph.roots = RootNodes(model);
    if (!SortNodes(source, model, graph))
        return false;
    graph.paths.assign(model.nodes.size(), 0);
    graph.placesMeshes.assign(model.nodes.size(), false);
    graph.meshUsed.assign(model.meshes.size(), false);
    // Added rather than set to 1, so that a root listed more than once counts each time.
    for (int root : graph.roots)
        graph.paths[size_t(root)] = AddCapped(graph.paths[size_t(root)], 1);
    // Parents must come first: a node's count has to be final before it is passed on. If 0 lists 1
    // and 2, and both list 3, node 3 gets 1 + 1 = 2. Chains that list each child twice double at
    // each step, so 40 such nodes give the last one 2^39 paths, found here in 78 additions.
    for (int node : graph.parentsFirst)
        for (int child : model.nodes[size_t(node)].children)
            graph.paths[size_t(child)] =
                AddCapped(graph.paths[size_t(child)], graph.paths[size_t(node)]);

    std::vector<CMeshSize> sizes(model.meshes.size());
    // Now children come first, since whether a node places meshes depends on the finished answers
    // of its children.
    for (auto it = graph.parentsFirst.rbegin(); it != graph.parentsFirst.rend(); ++it)
    {
        const size_t node = size_t(*it);
        const tinygltf::Node& n = model.nodes[node];
        bool places = false;
        if (n.mesh >= 0)
        {
            CMeshSize size;
            if (!SizeOfMesh(source, model, n.mesh, sizes, size))
                return false;
            graph.meshUsed[size_t(n.mesh)] = true;
            // A mesh of 4 vertices on a node reached by 3 paths adds 12, because each path gets
            // its own moved copy.
            graph.vertices = AddCapped(graph.vertices, MulCapped(graph.paths[node], size.vertices));
            graph.faces = AddCapped(graph.faces, MulCapped(graph.paths[node], size.faces));
            // A mesh made only of points still counts as placing something, since JoinNodes has to
            // visit it to count the skipped primitives.
            places = !model.meshes[size_t(n.mesh)].primitives.empty();
        }
        for (int child : n.children)
            places = places || graph.placesMeshes[size_t(child)];
        // Placements cover just the nodes that JoinNodes will enter. They bound the length of its
        // walk even when the vertex count is small or zero.
        graph.placesMeshes[node] = places;
        if (places)
            graph.placements = AddCapped(graph.placements, graph.paths[node]);
    }
    // Meshes that no reachable node uses are still read, once each and unmoved, so their size
    // belongs in the total. This must match the last loop of JoinNodes.
    for (size_t m = 0; m < model.meshes.size(); ++m)
        if (!graph.meshUsed[m])
        {
            CMeshSize size;
            if (!SizeOfMesh(source, model, int(m), sizes, size))
                return false;
            graph.vertices = AddCapped(graph.vertices, size.vertices);
            graph.faces = AddCapped(graph.faces, size.faces);
        }
    return true;
}

// Reports Unsupported rather than Malformed: the file may be well formed and merely too large to
// read. Returns false so that callers can return the call directly.
bool Refuse(const CSource& source, const std::string& what)
{
    source.result.status = EMeshIoStatus::Unsupported;
    source.result.message = source.name + ": " + what;
    return false;
}

// A closed triangle mesh has about twice as many faces as vertices, so faces may reach twice
// the vertex limit; placements of nodes cost about what a vertex costs. Above the limit the
// caller decides; above what one mesh can number nothing can be read.
bool CheckSceneSize(const CSource& source, const CSceneGraph& graph)
{
    // A negative limit counts as 0; converted directly to unsigned, it would become a huge number
    // and let through any scene.
    const uint64_t limit = uint64_t(std::max<int64_t>(source.options.maxVertices, 0));
    const std::string raise = "; the limit can be raised (--max-vertices N)";
    if (graph.vertices > limit)
        return Refuse(source, "the scene needs " + CountText(graph.vertices) +
                                  " vertices, more than the limit of " + std::to_string(limit) +
                                  raise);
    // With a limit of 1000, a scene of 1000 vertices and 2000 faces passes and one more of either
    // is refused. The doubled limit is capped too, so a very large limit does not wrap to a small
    // one.
    if (graph.faces > MulCapped(limit, 2))
        return Refuse(source, "the scene needs " + CountText(graph.faces) +
                                  " faces, more than twice the vertex limit of " +
                                  std::to_string(limit) + raise);
    if (graph.placements > limit)
        return Refuse(source, "the node graph places nodes " + CountText(graph.placements) +
                                  " times, more than the vertex limit of " + std::to_string(limit) +
                                  raise);
    // Holds whatever limit the caller set, because the mesh numbers its vertices and faces with
    // int. ReadModel relies on it when it converts both counts to int.
    const uint64_t most = uint64_t(INT32_MAX);
    if (graph.vertices > most || graph.faces > most)
        return Refuse(source, "the scene needs " + CountText(graph.vertices) + " vertices and " +
                                  CountText(graph.faces) + " faces, more than one mesh holds (" +
                                  std::to_string(most) + " of each)");
    return true;
}

// Places every mesh once per path from the roots; the graph is sorted and sized, so the
// walk ends and fits the limits.
bool JoinNodes(const CSource& source, const tinygltf::Model& model, const CSceneGraph& graph,
               CJoin& join)
{
    // The frame carries the node's full transform down from its root, so that each child is placed
    // relative to the path by which it was reached, not just its node number.
    struct CFrame
    {
        int node;
        QX_Xform xform;
        size_t nextChild;
    };
    std::vector<CFrame> stack;
    auto enter = [&](int node, const QX_Xform& parent)
    {
        // Subtrees without a mesh are cut off here. They are not counted in `placements`, so
        // walking them could take a number of steps that CheckSceneSize did not hold to the limit.
        if (!graph.placesMeshes[size_t(node)])
            return true;
        const tinygltf::Node& n = model.nodes[size_t(node)];
        QX_Xform local;
        LocalTransform(n, local);
        // The local transform acts first and the parent's after it. The node's own mesh is
        // appended before its children's, which fixes the order of the vertices in the result.
        const QX_Xform xform = parent * local;
        if (n.mesh >= 0 && !AppendMesh(source, model, n.mesh, xform, join))
            return false;
        stack.push_back({node, xform, 0});
        return true;
    };
    for (int root : graph.roots)
    {
        if (!enter(root, QX_Xform(1.0)))
            return false;
        while (!stack.empty())
        {
            CFrame& frame = stack.back();
            const tinygltf::Node& n = model.nodes[size_t(frame.node)];
            if (frame.nextChild == n.children.size())
            {
                stack.pop_back();
                continue;
            }
            const int child = n.children[frame.nextChild++];
            const QX_Xform parent = frame.xform; // enter may move the stack
            if (!enter(child, parent))
                return false;
        }
    }
    // Meshes left over from the graph keep their own coordinates. A file with meshes but no nodes
    // is read entirely through this loop.
    for (size_t m = 0; m < model.meshes.size(); ++m)
        if (!graph.meshUsed[m] && !AppendMesh(source, model, int(m), QX_Xform(1.0), join))
            return false;
    return true;
}

std::string Folder(const std::string& path)
{
    // The folder is handed to tinygltf, which resolves relative buffer URIs against it:
    // "parts/wheel.gltf" gives "parts", and a bare file name gives the current directory.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string Trim(std::string text)
{
    // Trailing line ends go first, then only the first line is kept, so that the error fits a
    // one-line message: "bad JSON\nat 12\n" becomes "bad JSON".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const size_t newline = text.find('\n');
    return newline == std::string::npos ? text : text.substr(0, newline);
}

} // namespace

namespace
{

bool ReadModel(const CSource& source, bool binary, QX_Mesh& mesh)
{
    if (binary && !CheckGlbContainer(source))
        return false;
    // tinygltf takes the length as an unsigned int, so a larger size would be cut short by the
    // conversion below.
    if (source.bytes.size() > UINT32_MAX)
        return source.Malformed("file too large for glTF");

    // parse with tinygltf, images left undecoded
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    // Has to be set before loading, because images are handed over during the parse.
    loader.SetImageLoader(SkipImage, nullptr);
    std::string err, warn;
    bool parsed = false;
    try
    {
        const unsigned length = unsigned(source.bytes.size());
        parsed = binary ? loader.LoadBinaryFromMemory(
                              &model, &err, &warn,
                              reinterpret_cast<const unsigned char*>(source.bytes.data()), length,
                              Folder(source.name))
                        : loader.LoadASCIIFromString(&model, &err, &warn, source.bytes.data(),
                                                     length, Folder(source.name));
    }
    catch (const std::bad_alloc&)
    {
        // Caught ahead of std::exception, from which it derives, so that running out of memory
        // reaches ReadGltf and is not reported as a parse error.
        throw;
    }
    catch (const std::exception& e)
    {
        err = e.what();
        parsed = false;
    }
    // tinygltf turns what its JSON parser throws into text.
    if (!parsed && err == std::bad_alloc().what())
        throw std::bad_alloc();
    if (!parsed)
        return source.Malformed(err.empty() ? "cannot parse the glTF" : Trim(err));

    // the size of the placed scene, before anything is allocated for it
    CSceneGraph graph;
    // The order matters: SizeScene checks the graph and fills in the totals that CheckSceneSize
    // compares, and JoinNodes may only walk a graph that has passed both.
    if (!SizeScene(source, model, graph) || !CheckSceneSize(source, graph))
        return false;

    // every primitive of every mesh, placed by its nodes
    const int vertices = int(graph.vertices);
    // Room for the whole scene at once, so the arrays need not grow step by step. The optional
    // arrays get the full size too, because each vertex gets an entry in them. The face count is
    // an upper bound, as triangles with repeated corners are dropped later.
    mesh.m_vertices.Reserve(vertices);
    mesh.m_vertexNormals.Reserve(vertices);
    mesh.m_textureCoords.Reserve(vertices);
    mesh.m_colors.Reserve(vertices);
    mesh.m_faces.Reserve(int(graph.faces));
    CJoin join{mesh};
    if (!JoinNodes(source, model, graph, join))
        return false;
    // An array is kept only if each joined primitive supplied it; a mixture would leave default
    // values among real ones. The warning is limited to that mixture, so a file without colours,
    // for example, loses the placeholder array silently.
    auto keepOrDrop = [&](auto& array, bool all, bool any, const char* what)
    {
        if (!all)
            array.Destroy();
        if (!all && any)
            source.Warn(std::string(what) + " dropped: not every primitive has them");
    };
    keepOrDrop(mesh.m_vertexNormals, join.normals, join.anyNormals, "normals");
    keepOrDrop(mesh.m_textureCoords, join.texcoords, join.anyTexcoords, "texture coordinates");
    keepOrDrop(mesh.m_colors, join.colors, join.anyColors, "colours");
    if (join.skippedModes > 0)
        source.Warn(std::to_string(join.skippedModes) + " point or line primitives skipped");
    if (join.degenerate > 0)
        source.Warn(std::to_string(join.degenerate) + " triangles with a repeated corner skipped");
    return true;
}

} // namespace

// Turns running out of memory into an ordinary failed result. Other exceptions, such as a
// std::length_error, pass through to the caller.
bool ReadGltf(const CSource& source, bool binary, QX_Mesh& mesh)
{
    try
    {
        return ReadModel(source, binary, mesh);
    }
    catch (const std::bad_alloc&)
    {
        // What was built is released before the message needs memory of its own; should
        // even that fail, the status still tells.
        mesh.Destroy();
        // Set before the message is built, because building it may throw again; the inner handler
        // then returns with this status already in place.
        source.result.status = EMeshIoStatus::Malformed;
        try
        {
            return source.Malformed("out of memory while reading the glTF");
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
}

namespace
{

// Appends what tinygltf streams straight to the caller's string, without a copy between.
class CStringSink : public std::streambuf
{
public:
    // Keeps a reference, so the string must outlive the sink. No put area is set up, which sends
    // each write straight to one of the two overrides below and leaves nothing to flush.
    explicit CStringSink(std::string& out) : m_out(out) {}

protected:
    int_type overflow(int_type c) override
    {
        // An end-of-file argument carries no character to store. not_eof then turns it into some
        // other value, since returning end-of-file would signal a failed write.
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            m_out += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // Blocks are appended in one step; the base class version would go through `overflow`
        // character by character.
        m_out.append(s, size_t(n));
        return n;
    }

private:
    std::string& m_out;
};

// Adds a view of `length` bytes at `offset` of buffer 0 and an accessor over all of it.
int AddAccessor(tinygltf::Model& model, size_t offset, size_t length, int target, int componentType,
                int type, size_t count, bool normalized = false)
{
    // The accessor's own offset stays 0 because the view already starts at the data. Nothing here
    // checks that `count` elements fill `length` bytes; the caller has to pass matching numbers.
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = target;
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = int(model.bufferViews.size() - 1);
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    accessor.normalized = normalized;
    model.accessors.push_back(accessor);
    // The new accessor's index, to be stored in the primitive. The push_back above may move the
    // accessors, so references taken to earlier ones do not survive this call.
    return int(model.accessors.size() - 1);
}

// Triangle corners in face order, quads split as (0,1,2),(0,2,3), in the smallest unsigned
// type that holds every index short of its all-ones value, which strips reserve for
// restarting.
template <class Index> void AppendIndices(const QX_Mesh& mesh, unsigned char* out)
{
    // Writes to `out` without a bound: the caller must provide 3 indices per triangle and 6 per
    // quad, which is how WriteGltf sizes the index section.
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        // A quad (4, 5, 6, 7) is written as 4 5 6 4 6 7. For a triangle only the first three
        // entries are used.
        const int corners[6] = {face.vi[0], face.vi[1], face.vi[2],
                                face.vi[0], face.vi[2], face.vi[3]};
        const size_t count = face.IsTriangle() ? 3 : 6;
        for (size_t i = 0; i < count; ++i)
        {
            const Index index = Index(corners[i]);
            std::memcpy(out, &index, sizeof index);
            out += sizeof index;
        }
    }
}

} // namespace

// Appends the mesh to `out` as glTF text or GLB. The sizes are worked out first, then the single
// buffer is filled section by section with a view and an accessor for each, and tinygltf writes
// the model. Throws std::length_error if the result passes the 32-bit limit. A mesh without
// vertices gives a file with only the asset data.
void WriteGltf(const QX_Mesh& mesh, bool binary, std::string& out)
{
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Calvora";

    // the layout of the one buffer: attributes, then indices
    const size_t vertexCount = size_t(mesh.VertexCount());
    const bool normals = mesh.HasVertexNormals();
    const bool texcoords = mesh.HasTextureCoordinates();
    const bool colors = mesh.HasVertexColors();
    size_t triangles = 0;
    for (const QX_MeshFace& face : mesh.m_faces)
        triangles += face.IsTriangle() ? 1 : 2;
    // 255 vertices have 254 as their highest index and fit in a byte; with 256 vertices, index 255
    // would be the reserved value, so two bytes are used. The same step comes at 65535 vertices.
    const size_t indexSize = vertexCount <= 0xFF ? 1 : vertexCount <= 0xFFFF ? 2 : 4;
    // Three floats for each position and normal, two for each texture coordinate, four bytes for
    // each colour. These are all multiples of 4, so each section starts aligned as glTF asks. The
    // indices, which may be narrower, go last for that reason.
    const size_t positionBytes = vertexCount * 12;
    const size_t normalBytes = normals ? vertexCount * 12 : 0;
    const size_t texcoordBytes = texcoords ? vertexCount * 8 : 0;
    const size_t colorBytes = colors ? vertexCount * 4 : 0;
    const size_t indexBytes = triangles * 3 * indexSize;
    const size_t total = positionBytes + normalBytes + texcoordBytes + colorBytes + indexBytes;
    // Lengths in a GLB are 32-bit, and the reader takes no file larger.
    const uint64_t fileBytes = binary ? total : (uint64_t(total) + 2) / 3 * 4;
    // Refuses before the buffer is allocated. This is a lower bound: base64 makes 4 characters of
    // each 3 bytes begun, so 100 bytes need 34 * 4 = 136, but the JSON around them is not counted
    // yet. The check after writing covers the full size.
    if (fileBytes > UINT32_MAX)
        throw std::length_error("a glTF file holds at most 4 GiB; this mesh needs " +
                                std::to_string(fileBytes) + " bytes");

    if (vertexCount > 0)
    {
        // This reference and the data pointer stay good because no second buffer is added and the
        // data is sized just once.
        tinygltf::Buffer& buffer = model.buffers.emplace_back();
        buffer.data.resize(total);
        unsigned char* data = buffer.data.data();
        tinygltf::Primitive primitive;
        size_t at = 0;
        // Copies one section to `at`, records it under its glTF name and moves `at` on. The calls
        // must therefore come in the order of the layout, with the lengths that went into `total`.
        auto attribute = [&](const char* name, const void* values, size_t length, int componentType,
                             int type, bool normalized = false)
        {
            if (length == 0)
                return;
            std::memcpy(data + at, values, length);
            primitive.attributes[name] =
                AddAccessor(model, at, length, TINYGLTF_TARGET_ARRAY_BUFFER, componentType, type,
                            vertexCount, normalized);
            at += length;
        };
        // The arrays are copied as raw memory, so the types must have no padding, or the 12 and 8
        // byte elements would not match.
        static_assert(sizeof(QX_3fPoint) == 12 && sizeof(QX_3fVector) == 12 &&
                      sizeof(QX_2fPoint) == 8);
        attribute("POSITION", mesh.m_vertices.Array(), positionBytes, TINYGLTF_COMPONENT_TYPE_FLOAT,
                  TINYGLTF_TYPE_VEC3);
        // glTF requires the bounds for positions. The reference is used up before the next
        // attribute is added, which could move the accessors. Starting from opposite infinities
        // lets the first point set both bounds.
        tinygltf::Accessor& positions = model.accessors.back();
        positions.minValues.assign(3, std::numeric_limits<double>::infinity());
        positions.maxValues.assign(3, -std::numeric_limits<double>::infinity());
        for (const QX_3fPoint& p : mesh.m_vertices)
            for (int c = 0; c < 3; ++c)
            {
                const double v = (&p.x)[c];
                positions.minValues[size_t(c)] = std::min(positions.minValues[size_t(c)], v);
                positions.maxValues[size_t(c)] = std::max(positions.maxValues[size_t(c)], v);
            }
        if (normals)
            attribute("NORMAL", mesh.m_vertexNormals.Array(), normalBytes,
                      TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
        if (texcoords)
            attribute("TEXCOORD_0", mesh.m_textureCoords.Array(), texcoordBytes,
                      TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2);
        if (colors)
        {
            // Colours need converting first: alpha is stored as transparency and written as
            // opacity, so a fully opaque 0 becomes 255. The reader makes the opposite change.
            std::vector<unsigned char> rgba;
            rgba.reserve(colorBytes);
            for (const QX_Color& c : mesh.m_colors)
                for (int channel : {c.Red(), c.Green(), c.Blue(), 255 - c.Alpha()})
                    rgba.push_back((unsigned char)channel);
            // Marked as normalized so that readers take 0..255 as 0..1.
            attribute("COLOR_0", rgba.data(), colorBytes, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                      TINYGLTF_TYPE_VEC4, true);
        }
        if (triangles > 0)
        {
            if (indexSize == 1)
                AppendIndices<uint8_t>(mesh, data + at);
            else if (indexSize == 2)
                AppendIndices<uint16_t>(mesh, data + at);
            else
                AppendIndices<uint32_t>(mesh, data + at);
            primitive.indices =
                AddAccessor(model, at, indexBytes, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                            indexSize == 1   ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                            : indexSize == 2 ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                             : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                            TINYGLTF_TYPE_SCALAR, triangles * 3);
            primitive.mode = TINYGLTF_MODE_TRIANGLES;
        }
        else
            // Vertices without faces stay what they are: points.
            primitive.mode = TINYGLTF_MODE_POINTS;
        // The primitive is copied into the mesh, so its attributes, indices and mode must be
        // complete by now.
        model.meshes.emplace_back().primitives.push_back(primitive);
        // An empty mesh gets no scene: tinygltf would write a node without properties as null.
        model.nodes.emplace_back().mesh = 0;
        model.scenes.emplace_back().nodes.push_back(0);
        model.defaultScene = 0;
    }

    // tinygltf embeds the buffer: a base64 data URI in text, the BIN chunk in a GLB
    const size_t start = out.size();
    CStringSink sink(out);
    std::ostream stream(&sink);
    tinygltf::TinyGLTF writer;
    // The two flags are pretty printing, used for text only, and the choice of the GLB container.
    writer.WriteGltfSceneToStream(&model, stream, !binary, binary);
    // Measures the real output, which includes the JSON and any padding that the estimate above
    // left out.
    if (out.size() - start > UINT32_MAX)
    {
        const size_t written = out.size() - start;
        out.resize(start);
        throw std::length_error("a glTF file holds at most 4 GiB; this mesh needs " +
                                std::to_string(written) + " bytes");
    }
}

} // namespace meshio
