// STL, text and binary. A binary file is told by its size matching the triangle count in
// its header (text files from some tools also start with "solid"); anything else starting
// with "solid" is read as text.
#include "apps/meshio/FirstUse.h"
#include "apps/meshio/MeshFormats.h"
#include "host/quxel/PointHash.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace meshio
{
namespace
{

// Both readers turn loose triangle corners into shared vertices, numbered in order of first use,
// but by different routes. The text reader goes line by line and welds one corner at a time
// through CPointWelder, adding to the mesh as it goes. The binary reader checks sizes and
// coordinates over the whole corner array first, in parallel, and touches the mesh only once
// nothing can be refused. Both pass over the normals in the file. The writer counts triangles
// first, because the binary header comes before them, then formats faces in blocks and computes
// each normal from the corners.
constexpr size_t kHeaderBytes = 84;
// A normal and three corners of three 4-byte floats each make 48 bytes, and a 2-byte field ends
// the record. The header's 84 bytes are 80 of free text and the 4-byte triangle count.
constexpr size_t kTriangleBytes = 50;

// Corners at exactly equal positions share a vertex (-0 equals 0), in order of first use.
class CPointWelder
{
public:
    // Only a reference is kept, so the mesh must outlive the welder, and no vertex may be removed
    // from it while the welder is in use.
    explicit CPointWelder(QX_Mesh& mesh) : m_mesh(mesh) {}
    int Add(const QX_3fPoint& p)
    {
        // The present vertex count is the index the new vertex will get, so the map entry and the
        // append belong together. A known position keeps its old entry: corners A, B, A answer 0,
        // 1, 0.
        auto [it, added] = m_index.try_emplace(Key(p), m_mesh.VertexCount());
        if (added)
            m_mesh.m_vertices.Append(p);
        return it->second;
    }

private:
    // Equality and hash both work on the same three integers, so equal keys always hash alike.
    struct CKey
    {
        uint32_t x, y, z;
        bool operator==(const CKey&) const = default;
    };
    struct CHash
    {
        size_t operator()(const CKey& k) const
        {
            // x and y fill the two halves of 64 bits and z is mixed before it is folded in.
            // Without that inner mix, points with equal x and equal y ^ z would collide, such as
            // bits (y 1, z 2) and (y 2, z 1).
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

// The mesh must come in empty: the arrays are grown at their end but filled from index 0, and the
// faces refer to vertices counted from 0.
bool ReadBinary(const CSource& source, QX_Mesh& mesh)
{
    const std::string_view bytes = source.bytes;
    if (bytes.size() < kHeaderBytes)
        return source.MalformedAtOffset(bytes.size(), "binary STL ends inside its 84-byte header");
    uint32_t count;
    // Copied rather than read through a cast pointer, as the bytes need not be aligned for a
    // 32-bit value.
    std::memcpy(&count, bytes.data() + 80, sizeof count);
    // Computed in 64 bits, since a 32-bit count times 50 can pass the 32-bit range. A count of 2
    // needs 84 + 100 = 184 bytes.
    const uint64_t needed = kHeaderBytes + uint64_t(count) * kTriangleBytes;
    if (needed > bytes.size())
        return source.MalformedAtOffset(
            bytes.size(), "binary STL is truncated: the header declares " + std::to_string(count) +
                              " triangles (" + std::to_string(needed) + " bytes)");
    // In the worst case no corner is shared, and vertex indices are ints, so three corners per
    // triangle must fit: 715827882 triangles at most.
    if (uint64_t(count) * 3 > uint64_t(INT32_MAX))
        return source.Malformed("too many triangles for one mesh");
    if (needed < bytes.size())
        source.Warn(std::to_string(bytes.size() - needed) +
                    " bytes after the last triangle ignored");
    const char* const data = bytes.data() + kHeaderBytes;
    // Corners are numbered through the whole file, three to a triangle, and the first 12 skips the
    // normal. Corner 4 is corner 1 of triangle 1, at 50 + 12 + 12 = 74 bytes past the header.
    auto corner = [data](size_t c)
    {
        float xyz[3];
        std::memcpy(xyz, data + c / 3 * kTriangleBytes + 12 + c % 3 * 12, sizeof xyz);
        return QX_3fPoint(xyz[0], xyz[1], xyz[2]);
    };
    const size_t corners = size_t(count) * 3;
    const size_t threads = source.options.threads;

    // The first corner with a coordinate that is not finite, in file order.
    const size_t pieces = PieceCount(corners, size_t(1) << 16);
    // The value corners means that a piece found nothing bad. Each piece writes only its own
    // entry, so no lock is needed.
    std::vector<size_t> firstBad(pieces, corners);
    ParallelFor(
        pieces,
        [&](size_t piece)
        {
            const size_t end = PieceBegin(piece + 1, pieces, corners);
            for (size_t c = PieceBegin(piece, pieces, corners); c < end; ++c)
                if (!Finite(corner(c)))
                {
                    firstBad[piece] = c;
                    return;
                }
        },
        threads);
    // Pieces follow file order, so the first entry below corners is the earliest bad corner
    // however the threads were scheduled. Bad corner 4 is reported as triangle 1 at offset 84 + 74
    // = 158.
    for (size_t bad : firstBad)
        if (bad < corners)
            return source.MalformedAtOffset(
                kHeaderBytes + bad / 3 * kTriangleBytes + 12 + bad % 3 * 12,
                "triangle " + std::to_string(bad / 3) + " has a coordinate that is not finite");

    // number holds the vertex of each corner, and first holds the corner at which each vertex
    // first appears.
    QX_SimpleArray<uint32_t> number, first;
    NumberByFirstUse(
        corners,
        [&](size_t c)
        {
            const QX_3fPoint p = corner(c);
            return CKey3{QX_CoordinateBits(p.x), QX_CoordinateBits(p.y), QX_CoordinateBits(p.z)};
        },
        threads, number, first);
    // Both are written whole by the threads below, each faulting in its own pages.
    const size_t vertexCount = size_t(first.Count());
    const uint32_t* const firstCorner = first.Array();
    const uint32_t* const cornerVertex = number.Array();
    mesh.m_vertices.AppendUnwritten(int(vertexCount));
    mesh.m_faces.AppendUnwritten(int(count));
    // Taken after the arrays have grown, because growing may move their storage.
    QX_3fPoint* vertices = mesh.m_vertices.Array();
    QX_MeshFace* faces = mesh.m_faces.Array();
    const size_t vertexPieces = PieceCount(vertexCount, size_t(1) << 16);
    ParallelFor(
        vertexPieces,
        [&](size_t piece)
        {
            const size_t end = PieceBegin(piece + 1, vertexPieces, vertexCount);
            // The coordinates come from the first corner at the position, so where 0 and -0 are
            // welded the sign met first is kept, as in CPointWelder.
            for (size_t v = PieceBegin(piece, vertexPieces, vertexCount); v < end; ++v)
                vertices[v] = corner(firstCorner[v]);
        },
        threads);
    const size_t facePieces = PieceCount(count, size_t(1) << 16);
    ParallelFor(
        facePieces,
        [&](size_t piece)
        {
            const size_t end = PieceBegin(piece + 1, facePieces, count);
            for (size_t t = PieceBegin(piece, facePieces, count); t < end; ++t)
            {
                // The limit on the triangle count keeps each vertex number within int, so the
                // unsigned values read the same as signed ones.
                const int* n = reinterpret_cast<const int*>(cornerVertex + t * 3);
                // A triangle is stored as a face whose fourth index repeats the third.
                faces[t] = QX_MeshFace{{n[0], n[1], n[2], n[2]}};
            }
        },
        threads);
    return true;
}

// Only the token is lowered, so word must be given in lower case. Lengths are compared first, so
// "solids" does not pass for "solid".
bool IsWord(const char* begin, const char* end, const char* word)
{
    const size_t n = std::strlen(word);
    if (size_t(end - begin) != n)
        return false;
    // tolower is undefined for negative values other than EOF, which a plain char above 127 could
    // become, hence the cast.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(begin[i])) != word[i])
            return false;
    return true;
}

// inFacet and polygon are the state carried between lines. The words solid, endsolid, outer and
// endloop are accepted anywhere and change nothing, so several solids in one file end up in one
// mesh.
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
            // Tested before the weld, because Add hands out the current count as an int index.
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
    // A missing endsolid is accepted, but an open facet means that a polygon was never handed
    // over.
    if (inFacet)
        return source.MalformedAtLine(lines.LineNumber(), "the file ends inside a facet");
    return true;
}

// N includes the literal's closing zero, which is not copied. The caller must have reserved the
// room, as nothing is checked here.
template <size_t N> char* Put(char* at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

// The direction follows the winding a, b, c. A triangle without a usable normal, such as one with
// two equal corners, gets the zero vector.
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
    const std::string_view bytes = source.bytes;
    // Whatever does not start with "solid" goes to ReadBinary, and an empty file is reported there
    // as ending inside the header.
    bool binary = true;
    if (bytes.size() >= 5 && bytes.compare(0, 5, "solid") == 0)
    {
        binary = false;
        if (bytes.size() >= kHeaderBytes)
        {
            uint32_t count;
            std::memcpy(&count, bytes.data() + 80, sizeof count);
            // Here the size must match exactly, while ReadBinary also takes longer files. In a
            // text file these four bytes are characters: four spaces read as 538976288 triangles,
            // about 27 GB, so ordinary text does not match.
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
        // The free text must fill exactly 80 bytes, because readers look for the count at offset
        // 80, and it must not begin with "solid", which marks text.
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
                     // A text triangle holds 12 numbers, each with a space before it. The words
                     // and line ends take 70 more characters, which the 80 covers; longer wording
                     // needs a larger figure.
                     const size_t triangleChars =
                         binary ? kTriangleBytes : 12 * (kNumberChars + 1) + 80;
                     // Room is asked for as if each face were a quad, so p can be advanced below
                     // without further checks.
                     char* p = text.Room(size_t(last - first) * 2 * triangleChars);
                     // Writes one line of text or three floats and moves p on. The binary form
                     // ignores the prefix, and length must equal the prefix's character count.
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
                     // The order of the calls is the file layout: normal, three corners, closing
                     // part. In binary that is 12 + 36 + 2 = 50 bytes.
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
                         // The second half reuses corners 0 and 2, which keeps the quad's winding
                         // in both triangles.
                         if (f.IsQuad())
                             triangle(f.vi[0], f.vi[2], f.vi[3]);
                     }
                     // Less than the reserved room is normally used, so the block is told where
                     // the text really ends.
                     text.Commit(p);
                 });
    if (!binary)
        out.Append(std::string("endsolid mesh\n"));
}

} // namespace meshio
