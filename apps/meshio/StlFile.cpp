// STL, text and binary. A binary file is told by its size matching the triangle count in
// its header (text files from some tools also start with "solid"); anything else starting
// with "solid" is read as text.
#include "apps/meshio/MeshFormats.h"
#include "host/quxel/PointHash.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace meshio
{
namespace
{

constexpr size_t kHeaderBytes = 84;
constexpr size_t kTriangleBytes = 50;

// Corners at exactly equal positions share a vertex (-0 equals 0), in order of first use.
class CPointWelder
{
public:
    explicit CPointWelder(QX_Mesh& mesh) : m_mesh(mesh) {}
    int Add(const QX_3fPoint& p)
    {
        auto [it, added] = m_index.try_emplace(Key(p), m_mesh.VertexCount());
        if (added)
            m_mesh.m_vertices.Append(p);
        return it->second;
    }

private:
    struct CKey
    {
        uint32_t x, y, z;
        bool operator==(const CKey&) const = default;
    };
    struct CHash
    {
        size_t operator()(const CKey& k) const
        {
            return size_t(QX_MixBits((uint64_t(k.x) << 32 | k.y) ^ QX_MixBits(k.z)));
        }
    };
    static CKey Key(const QX_3fPoint& p)
    {
        return {QX_CoordinateBits(p.x), QX_CoordinateBits(p.y), QX_CoordinateBits(p.z)};
    }

    QX_Mesh& m_mesh;
    std::unordered_map<CKey, int, CHash> m_index;
};

bool Finite(const QX_3fPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

float FloatAt(const std::string& bytes, size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

bool ReadBinary(const CSource& source, QX_Mesh& mesh)
{
    const std::string& bytes = source.bytes;
    if (bytes.size() < kHeaderBytes)
        return source.MalformedAtOffset(bytes.size(), "binary STL ends inside its 84-byte header");
    uint32_t count;
    std::memcpy(&count, bytes.data() + 80, sizeof count);
    const uint64_t needed = kHeaderBytes + uint64_t(count) * kTriangleBytes;
    if (needed > bytes.size())
        return source.MalformedAtOffset(
            bytes.size(), "binary STL is truncated: the header declares " + std::to_string(count) +
                              " triangles (" + std::to_string(needed) + " bytes)");
    if (uint64_t(count) * 3 > uint64_t(INT32_MAX))
        return source.Malformed("too many triangles for one mesh");
    if (needed < bytes.size())
        source.Warn(std::to_string(bytes.size() - needed) +
                    " bytes after the last triangle ignored");
    mesh.m_faces.Reserve(int(count));
    CPointWelder welder(mesh);
    for (uint32_t t = 0; t < count; ++t)
    {
        const size_t at = kHeaderBytes + size_t(t) * kTriangleBytes + 12; // past the normal
        int corners[3];
        for (int c = 0; c < 3; ++c)
        {
            const size_t offset = at + size_t(c) * 12;
            const QX_3fPoint p(FloatAt(bytes, offset), FloatAt(bytes, offset + 4),
                               FloatAt(bytes, offset + 8));
            if (!Finite(p))
                return source.MalformedAtOffset(offset, "triangle " + std::to_string(t) +
                                                            " has a coordinate that is not finite");
            corners[c] = welder.Add(p);
        }
        AppendPolygon(mesh, corners, 3);
    }
    return true;
}

bool IsWord(const char* begin, const char* end, const char* word)
{
    const size_t n = std::strlen(word);
    if (size_t(end - begin) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(begin[i])) != word[i])
            return false;
    return true;
}

bool ReadText(const CSource& source, QX_Mesh& mesh)
{
    CPointWelder welder(mesh);
    CLineReader lines(source.bytes);
    std::vector<int> polygon;
    bool inFacet = false;
    int64_t facetLine = 0;
    const char *lineBegin, *lineEnd, *begin, *end;
    while (lines.Next(lineBegin, lineEnd))
    {
        const int64_t line = lines.LineNumber();
        CTokens tokens(lineBegin, lineEnd);
        if (!tokens.Next(begin, end))
            continue;
        if (IsWord(begin, end, "facet"))
        {
            if (inFacet)
                return source.MalformedAtLine(line, "'facet' inside a facet");
            inFacet = true;
            facetLine = line;
            polygon.clear();
        }
        else if (IsWord(begin, end, "vertex"))
        {
            if (!inFacet)
                return source.MalformedAtLine(line, "'vertex' outside a facet");
            float xyz[3];
            for (float& value : xyz)
                if (!tokens.Next(begin, end) || !ParseFloat(begin, end, value) ||
                    !std::isfinite(value))
                    return source.MalformedAtLine(line, "vertex needs three finite numbers");
            if (tokens.Next(begin, end))
                return source.MalformedAtLine(line, "vertex has more than three numbers");
            if (mesh.VertexCount() == INT32_MAX)
                return source.Malformed("too many vertices for one mesh");
            polygon.push_back(welder.Add(QX_3fPoint(xyz[0], xyz[1], xyz[2])));
        }
        else if (IsWord(begin, end, "endfacet"))
        {
            if (!inFacet)
                return source.MalformedAtLine(line, "'endfacet' without 'facet'");
            inFacet = false;
            if (!AppendPolygon(mesh, polygon.data(), polygon.size()))
                source.Warn("line " + std::to_string(facetLine) +
                            ": facet of fewer than 3 vertices skipped");
        }
        else if (!IsWord(begin, end, "solid") && !IsWord(begin, end, "endsolid") &&
                 !IsWord(begin, end, "outer") && !IsWord(begin, end, "endloop"))
            return source.MalformedAtLine(line, "unexpected '" + std::string(begin, end) + "'");
    }
    if (inFacet)
        return source.MalformedAtLine(lines.LineNumber(), "the file ends inside a facet");
    return true;
}

template <size_t N> char* Put(char* at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

QX_3fVector TriangleNormal(const QX_Mesh& mesh, int a, int b, int c)
{
    QX_3fVector n = QX_CrossProduct(mesh.m_vertices[b] - mesh.m_vertices[a],
                                    mesh.m_vertices[c] - mesh.m_vertices[a]);
    if (!n.Unitize())
        n = QX_fzero_vector;
    return n;
}

} // namespace

bool ReadStl(const CSource& source, QX_Mesh& mesh)
{
    const std::string& bytes = source.bytes;
    bool binary = true;
    if (bytes.size() >= 5 && bytes.compare(0, 5, "solid") == 0)
    {
        binary = false;
        if (bytes.size() >= kHeaderBytes)
        {
            uint32_t count;
            std::memcpy(&count, bytes.data() + 80, sizeof count);
            binary = kHeaderBytes + uint64_t(count) * kTriangleBytes == bytes.size();
        }
    }
    return binary ? ReadBinary(source, mesh) : ReadText(source, mesh);
}

void WriteStl(const QX_Mesh& mesh, bool binary, CMeshSink& out)
{
    // Quads become two triangles in place, split from corner 0.
    size_t count = 0;
    for (const QX_MeshFace& f : mesh.m_faces)
        count += f.IsQuad() ? 2 : 1;
    if (binary)
    {
        std::string header = "binary STL";
        header.resize(80, ' ');
        // A file cannot declare more; CheckMesh and the face count's int keep us far below.
        const uint32_t count32 = uint32_t(count);
        header.append(reinterpret_cast<const char*>(&count32), 4);
        out.Append(header);
    }
    else
        out.Append(std::string("solid mesh\n"));

    const size_t faceBlocks = (size_t(mesh.FaceCount()) + kBlockItems - 1) / kBlockItems;
    FormatBlocks(out, faceBlocks, binary ? 3 : 8,
                 [&](size_t block, CTextBlock& text)
                 {
                     const int first = int(block * kBlockItems);
                     const int last =
                         int(std::min(size_t(mesh.FaceCount()), (block + 1) * kBlockItems));
                     const size_t triangleChars =
                         binary ? kTriangleBytes : 12 * (kNumberChars + 1) + 80;
                     char* p = text.Room(size_t(last - first) * 2 * triangleChars);
                     auto point = [&](const char* prefix, size_t length, float x, float y, float z)
                     {
                         if (binary)
                         {
                             p = PutBinary(PutBinary(PutBinary(p, x), y), z);
                             return;
                         }
                         std::memcpy(p, prefix, length);
                         p += length;
                         for (float value : {x, y, z})
                         {
                             *p++ = ' ';
                             p = PutFloat(p, value);
                         }
                         *p++ = '\n';
                     };
                     auto triangle = [&](int a, int b, int c)
                     {
                         const QX_3fVector n = TriangleNormal(mesh, a, b, c);
                         point("facet normal", 12, n.x, n.y, n.z);
                         if (!binary)
                         {
                             p = Put(p, " outer loop\n");
                         }
                         for (int corner : {a, b, c})
                         {
                             const QX_3fPoint& v = mesh.m_vertices[corner];
                             point("  vertex", 8, v.x, v.y, v.z);
                         }
                         if (binary)
                             p = PutBinary(p, uint16_t(0));
                         else
                         {
                             p = Put(p, " endloop\nendfacet\n");
                         }
                     };
                     for (int i = first; i < last; ++i)
                     {
                         const QX_MeshFace& f = mesh.m_faces[i];
                         triangle(f.vi[0], f.vi[1], f.vi[2]);
                         if (f.IsQuad())
                             triangle(f.vi[0], f.vi[2], f.vi[3]);
                     }
                     text.Commit(p);
                 });
    if (!binary)
        out.Append(std::string("endsolid mesh\n"));
}

} // namespace meshio
