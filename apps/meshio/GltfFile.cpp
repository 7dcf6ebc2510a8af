// glTF 2 (.gltf text with its buffers, .glb binary) through tinygltf, which parses the JSON
// and loads the buffers; everything it hands over is checked here before use: accessor
// ranges against their views, views against their buffers, indices against the vertex
// counts, node trees for cycles, and the transformed coordinates for finiteness.
#include "apps/meshio/MeshFormats.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>

namespace meshio
{
namespace
{

// Images are never needed for a mesh; refusing to decode them keeps the reader from
// running an image decoder on untrusted bytes.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*)
{
    return true;
}

// The GLB container's header and chunk lengths, checked with byte offsets for the message.
bool CheckGlbContainer(const CSource& source)
{
    const std::string& bytes = source.bytes;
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
    if (u32(8) > bytes.size())
        return source.MalformedAtOffset(bytes.size(), "GLB file is truncated: the header "
                                                      "declares " +
                                                          std::to_string(u32(8)) + " bytes");
    const uint64_t total = u32(8);
    uint64_t at = 12;
    while (at < total)
    {
        if (total - at < 8)
            return source.MalformedAtOffset(at, "GLB chunk header is truncated");
        const uint64_t length = u32(size_t(at));
        if (length > total - at - 8)
            return source.MalformedAtOffset(at, "GLB chunk of " + std::to_string(length) +
                                                    " bytes runs past the end of the file");
        at += 8 + length;
    }
    return true;
}

struct CAccessorData
{
    std::vector<float> values; // count x components
    int components = 0;
};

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

double Component(const unsigned char* p, int componentType, bool normalized)
{
    switch (componentType)
    {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    {
        const double v = static_cast<int8_t>(*p);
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
    default:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Reads accessor `index` whose type must give between minComponents and maxComponents.
bool ReadAccessor(const tinygltf::Model& model, int index, int minComponents, int maxComponents,
                  CAccessorData& data, std::string& problem)
{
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
    data.components = components;
    data.values.clear();
    if (accessor.count == 0)
        return true;
    if (accessor.bufferView < 0 || size_t(accessor.bufferView) >= model.bufferViews.size())
        return problem = name + " has no valid buffer view", false;
    const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        return problem = name + ": its buffer view has no valid buffer", false;
    const tinygltf::Buffer& buffer = model.buffers[size_t(view.buffer)];
    const size_t elementSize = componentSize * size_t(components);
    const size_t stride = view.byteStride ? view.byteStride : elementSize;
    if (stride < elementSize || stride % componentSize != 0)
        return problem = name + " has a stride of " + std::to_string(stride) +
                         " bytes, too small or misaligned",
               false;
    if (view.byteOffset > buffer.data.size() ||
        view.byteLength > buffer.data.size() - view.byteOffset)
        return problem = name + ": its buffer view lies outside buffer " +
                         std::to_string(view.buffer) + " (" + std::to_string(buffer.data.size()) +
                         " bytes)",
               false;
    const uint64_t last = uint64_t(accessor.count - 1);
    if (accessor.byteOffset > view.byteLength ||
        last > (view.byteLength - accessor.byteOffset) / stride ||
        accessor.byteOffset + last * stride + elementSize > view.byteLength)
        return problem = name + " reads past the end of its buffer view (" +
                         std::to_string(accessor.count) + " elements)",
               false;
    const unsigned char* base = buffer.data.data() + view.byteOffset + accessor.byteOffset;
    data.values.resize(accessor.count * size_t(components));
    for (size_t i = 0; i < accessor.count; ++i)
        for (int c = 0; c < components; ++c)
            data.values[i * size_t(components) + size_t(c)] =
                float(Component(base + i * stride + size_t(c) * componentSize,
                                accessor.componentType, accessor.normalized));
    return true;
}

bool LocalTransform(const tinygltf::Node& node, QX_Xform& local)
{
    local = QX_Xform(1.0);
    for (const std::vector<double>* values :
         {&node.matrix, &node.rotation, &node.scale, &node.translation})
        for (double v : *values)
            if (!std::isfinite(v))
                return false;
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
    local = t * r * s;
    return true;
}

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
    QX_Mesh& mesh;
    bool normals = true, texcoords = true, colors = true;             // every primitive so far
    bool anyNormals = false, anyTexcoords = false, anyColors = false; // some primitive
    size_t skippedModes = 0, degenerate = 0;
};

bool AppendPrimitive(const CSource& source, const tinygltf::Model& model, int meshIndex,
                     int primitiveIndex, const QX_Xform& xform, CJoin& join)
{
    const tinygltf::Primitive& primitive =
        model.meshes[size_t(meshIndex)].primitives[size_t(primitiveIndex)];
    const std::string where =
        "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primitiveIndex);
    const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
    if (mode == TINYGLTF_MODE_POINTS || mode == TINYGLTF_MODE_LINE ||
        mode == TINYGLTF_MODE_LINE_LOOP || mode == TINYGLTF_MODE_LINE_STRIP)
    {
        ++join.skippedModes;
        return true;
    }
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        mode != TINYGLTF_MODE_TRIANGLE_FAN)
        return source.Malformed(where + ": unknown primitive mode " + std::to_string(mode));
    if (!primitive.extensions.empty() && primitive.extensions.count("KHR_draco_mesh_compression"))
    {
        source.result.status = EMeshIoStatus::Unsupported;
        source.result.message = source.name + ": " + where +
                                " is Draco-compressed, which is not "
                                "supported";
        return false;
    }
    auto attribute = [&](const char* name)
    {
        const auto it = primitive.attributes.find(name);
        return it == primitive.attributes.end() ? -1 : it->second;
    };
    std::string problem;
    CAccessorData positions, normals, texcoords, colors, indices;
    const int positionAccessor = attribute("POSITION");
    if (positionAccessor < 0)
        return source.Malformed(where + " has no POSITION attribute");
    if (!ReadAccessor(model, positionAccessor, 3, 3, positions, problem))
        return source.Malformed(where + ": " + problem);
    const size_t count = positions.values.size() / 3;
    const int base = join.mesh.VertexCount();
    if (count > size_t(INT32_MAX - base))
        return source.Malformed("too many vertices for one mesh");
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
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            return source.Malformed(where + ": position " + std::to_string(i) + " is not finite");
        join.mesh.m_vertices.Append(point);
        QX_3fVector normal;
        if (!normals.values.empty())
        {
            const float* n = &normals.values[i * 3];
            normal = QX_3fVector(n[0], n[1], n[2]);
            if (normalsMove)
            {
                normal = normalXform.TransformVector(normal);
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
            const float* c = &colors.values[i * size_t(colors.components)];
            auto channel = [](float v)
            { return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
            color = QX_Color(channel(c[0]), channel(c[1]), channel(c[2]));
        }
        join.mesh.m_colors.Append(color);
    }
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
        if (!ReadAccessor(model, primitive.indices, 1, 1, indices, problem))
            return source.Malformed(where + ": indices: " + problem);
        const tinygltf::Accessor& accessor = model.accessors[size_t(primitive.indices)];
        if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            return source.Malformed(where + ": indices are not unsigned integers");
        order.reserve(indices.values.size());
        // Unsigned ints above 2^24 do not survive a float; read them again exactly.
        const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
        const size_t size = ComponentSize(accessor.componentType);
        const size_t stride = view.byteStride ? view.byteStride : size;
        const unsigned char* data =
            model.buffers[size_t(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset;
        for (size_t i = 0; i < accessor.count; ++i)
        {
            const uint32_t index =
                uint32_t(Component(data + i * stride, accessor.componentType, false));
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

    const bool mirrored = Determinant3(xform) < 0.0;
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c)
    {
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
        const size_t scene =
            model.defaultScene >= 0 && size_t(model.defaultScene) < model.scenes.size()
                ? size_t(model.defaultScene)
                : 0;
        return model.scenes[scene].nodes;
    }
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

bool JoinNodes(const CSource& source, const tinygltf::Model& model, CJoin& join)
{
    std::vector<bool> meshUsed(model.meshes.size(), false);
    // 0: not seen, 1: on the current path, 2: done. A node reached twice through a tree is
    // a malformed file; through a cycle it would never end.
    std::vector<uint8_t> state(model.nodes.size(), 0);
    struct CFrame
    {
        int node;
        QX_Xform xform;
        size_t nextChild;
    };
    for (int root : RootNodes(model))
    {
        std::vector<CFrame> stack;
        auto enter = [&](int node, const QX_Xform& parent)
        {
            if (node < 0 || size_t(node) >= model.nodes.size())
                return source.Malformed("node " + std::to_string(node) + " does not exist");
            if (state[size_t(node)] != 0)
                return source.Malformed("node " + std::to_string(node) +
                                        " is reached twice (the node tree has a cycle or a "
                                        "shared child)");
            state[size_t(node)] = 1;
            const tinygltf::Node& n = model.nodes[size_t(node)];
            QX_Xform local;
            if (!LocalTransform(n, local))
                return source.Malformed("node " + std::to_string(node) +
                                        " has a transform that is not finite");
            const QX_Xform xform = parent * local;
            if (n.mesh >= 0)
            {
                if (!AppendMesh(source, model, n.mesh, xform, join))
                    return false;
                meshUsed[size_t(n.mesh)] = true;
            }
            stack.push_back({node, xform, 0});
            return true;
        };
        if (!enter(root, QX_Xform(1.0)))
            return false;
        while (!stack.empty())
        {
            CFrame& frame = stack.back();
            const tinygltf::Node& n = model.nodes[size_t(frame.node)];
            if (frame.nextChild == n.children.size())
            {
                state[size_t(frame.node)] = 2;
                stack.pop_back();
                continue;
            }
            const int child = n.children[frame.nextChild++];
            const QX_Xform parent = frame.xform; // enter may move the stack
            if (!enter(child, parent))
                return false;
        }
    }
    for (size_t m = 0; m < model.meshes.size(); ++m)
        if (!meshUsed[m] && !AppendMesh(source, model, int(m), QX_Xform(1.0), join))
            return false;
    return true;
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const size_t newline = text.find('\n');
    return newline == std::string::npos ? text : text.substr(0, newline);
}

} // namespace

bool ReadGltf(const CSource& source, bool binary, QX_Mesh& mesh)
{
    if (binary && !CheckGlbContainer(source))
        return false;
    if (source.bytes.size() > UINT32_MAX)
        return source.Malformed("file too large for glTF");

    // parse with tinygltf, images left undecoded
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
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
    catch (const std::exception& e)
    {
        err = e.what();
        parsed = false;
    }
    if (!parsed)
        return source.Malformed(err.empty() ? "cannot parse the glTF" : Trim(err));

    // every primitive of every mesh, placed by its nodes
    CJoin join{mesh};
    if (!JoinNodes(source, model, join))
        return false;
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

} // namespace meshio
