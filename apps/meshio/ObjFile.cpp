// OBJ text. A large file is cut at line ends into chunks that threads parse at once; each
// chunk numbers its lines, elements and corners from its own start, and stitching adds what
// the chunks before it hold, so vertices, faces and every message (line numbers included) are
// those of one pass from the top. Lines are split at '\n' (a '\r' before it is dropped), a
// line whose first token starts with '#' is a comment, and every number must be one whole
// token: the lenient readers that turn a bad number into 0 are what this reader replaced.
#include "apps/meshio/FirstUse.h"
#include "apps/meshio/MeshFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace meshio
{
namespace
{

// The white space of the C locale, without a call per character.
inline bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct CToken
{
    const char* begin;
    const char* end;
    bool Is(const char* word) const
    {
        const size_t n = std::strlen(word);
        return size_t(end - begin) == n && std::memcmp(begin, word, n) == 0;
    }
    std::string Text() const { return std::string(begin, end); }
};

inline bool NextToken(const char*& at, const char* end, CToken& token)
{
    while (at < end && IsSpace(*at))
        ++at;
    if (at >= end)
        return false;
    token.begin = at;
    while (at < end && !IsSpace(*at))
        ++at;
    token.end = at;
    return true;
}

// Corner flags: which indices a corner wrote, and which of them count back from the end.
enum : uint8_t
{
    kRelativeV = 1,
    kHasVt = 2,
    kHasVn = 4,
    kRelativeVt = 8,
    kRelativeVn = 16,
};

struct CObjFace
{
    int64_t line; // within the chunk until stitched
    uint32_t corners;
};

// One chunk's share of the file. Indices are as written less one (absolute) or relative to
// the chunk's own element count at that line (relative, flagged), until stitching makes
// them global.
// Each on cache lines of its own: threads growing neighbouring chunks must not share a line.
struct alignas(64) CObjChunk
{
    const char* begin = nullptr;
    const char* end = nullptr;
    std::vector<float> positions, texcoords, normals;
    std::vector<int32_t> v, vt, vn;
    std::vector<uint8_t> flags;
    std::vector<CObjFace> faces;
    std::vector<int64_t> shortFaces; // lines of faces of fewer than 3 corners
    int64_t lines = 0;
    // The first problem, at a line within the chunk; lines == errorLine there.
    bool failed = false;
    int64_t errorLine = 0;
    std::string error;

    bool Fail(int64_t line, std::string what)
    {
        failed = true;
        errorLine = line;
        error = std::move(what);
        return false;
    }
};

// Numbers after v, vt or vn: between min and max of them, each finite; the first `keep` go to
// out, missing ones as 0.
bool ParseNumbers(CObjChunk& chunk, int64_t line, const char* at, const char* end, const char* what,
                  int min, int max, int keep, std::vector<float>& out)
{
    CToken token;
    int count = 0;
    float values[3] = {0, 0, 0};
    while (NextToken(at, end, token))
    {
        float value;
        if (!ParseFloat(token.begin, token.end, value) || !std::isfinite(value))
            return chunk.Fail(line, std::string(what) + " value '" + token.Text() +
                                        "' is not a finite number");
        if (count < keep)
            values[count] = value;
        ++count;
    }
    if (count < min || count > max)
        return chunk.Fail(line, std::string(what) + " has " + std::to_string(count) +
                                    " numbers, expected " + std::to_string(min) +
                                    (min == max ? "" : " to " + std::to_string(max)));
    out.insert(out.end(), values, values + keep);
    return true;
}

// One index of a corner: a non-zero 32-bit integer, made zero-based or relative to count.
bool ParseIndex(const char* begin, const char* end, size_t count, int32_t& index, bool& relative)
{
    int64_t value;
    if (!ParseInt(begin, end, value) || value == 0 || value < INT32_MIN || value > INT32_MAX)
        return false;
    relative = value < 0;
    index = int32_t(relative ? int64_t(count) + value : value - 1);
    return true;
}

// One corner: v, v/vt, v//vn or v/vt/vn.
bool ParseCorner(CObjChunk& chunk, const CToken& token)
{
    const char* parts[3] = {token.begin, nullptr, nullptr};
    const char* ends[3] = {token.end, nullptr, nullptr};
    int count = 1;
    for (const char* p = token.begin; p < token.end; ++p)
        if (*p == '/')
        {
            if (count == 3)
                return false;
            ends[count - 1] = p;
            parts[count] = p + 1;
            ends[count] = token.end;
            ++count;
        }
    int32_t index[3] = {0, -1, -1};
    uint8_t flags = 0;
    const size_t counts[3] = {chunk.positions.size() / 3, chunk.texcoords.size() / 2,
                              chunk.normals.size() / 3};
    for (int i = 0; i < count; ++i)
    {
        if (i == 1 && count == 3 && parts[i] == ends[i])
            continue; // "v//vn" leaves the texture coordinate out
        bool relative;
        if (!ParseIndex(parts[i], ends[i], counts[i], index[i], relative))
            return false;
        if (i == 1)
            flags |= kHasVt | (relative ? kRelativeVt : 0);
        else if (i == 2)
            flags |= kHasVn | (relative ? kRelativeVn : 0);
        else if (relative)
            flags |= kRelativeV;
    }
    chunk.v.push_back(index[0]);
    chunk.vt.push_back(index[1]);
    chunk.vn.push_back(index[2]);
    chunk.flags.push_back(flags);
    return true;
}

void ParseChunk(CObjChunk& chunk)
{
    const char* at = chunk.begin;
    while (at < chunk.end)
    {
        const char* newline =
            static_cast<const char*>(std::memchr(at, '\n', size_t(chunk.end - at)));
        const char* lineEnd = newline ? newline : chunk.end;
        const char* next = newline ? newline + 1 : chunk.end;
        if (lineEnd > at && lineEnd[-1] == '\r')
            --lineEnd;
        const int64_t line = ++chunk.lines;
        CToken keyword;
        const char* cursor = at;
        at = next;
        if (!NextToken(cursor, lineEnd, keyword) || *keyword.begin == '#')
            continue;
        if (keyword.end - keyword.begin > 2)
            continue; // no keyword this reader keeps is longer
        if (keyword.Is("v"))
        {
            // x y z, an optional weight, or x y z r g b
            if (!ParseNumbers(chunk, line, cursor, lineEnd, "vertex", 3, 7, 3, chunk.positions))
                return;
        }
        else if (keyword.Is("vt"))
        {
            if (!ParseNumbers(chunk, line, cursor, lineEnd, "texture coordinate", 1, 3, 2,
                              chunk.texcoords))
                return;
        }
        else if (keyword.Is("vn"))
        {
            if (!ParseNumbers(chunk, line, cursor, lineEnd, "normal", 3, 3, 3, chunk.normals))
                return;
        }
        else if (keyword.Is("f"))
        {
            const size_t first = chunk.v.size();
            CToken token;
            while (NextToken(cursor, lineEnd, token))
                if (!ParseCorner(chunk, token))
                {
                    chunk.Fail(line, "face corner '" + token.Text() +
                                         "' is not of the form v, v/vt, v//vn or v/vt/vn with "
                                         "indices other than 0");
                    return;
                }
            const size_t corners = chunk.v.size() - first;
            if (corners < 3)
            {
                chunk.v.resize(first);
                chunk.vt.resize(first);
                chunk.vn.resize(first);
                chunk.flags.resize(first);
                chunk.shortFaces.push_back(line);
                continue;
            }
            if (corners > UINT32_MAX)
            {
                chunk.Fail(line, "too many face corners");
                return;
            }
            chunk.faces.push_back({line, uint32_t(corners)});
        }
    }
}

// Chunks of about this size are worth a thread of their own.
constexpr size_t kChunkBytes = size_t(1) << 20;

std::vector<CObjChunk> Split(std::string_view bytes)
{
    const size_t pieces = std::clamp<size_t>(bytes.size() / kChunkBytes, 1, 256);
    std::vector<CObjChunk> chunks;
    const char* data = bytes.data();
    const char* end = data + bytes.size();
    const char* at = data;
    for (size_t i = 1; i <= pieces && at < end; ++i)
    {
        const char* stop = i == pieces ? end : data + bytes.size() / pieces * i;
        if (stop < at)
            stop = at;
        if (stop < end)
        {
            const void* newline = std::memchr(stop, '\n', size_t(end - stop));
            stop = newline ? static_cast<const char*>(newline) + 1 : end;
        }
        chunks.emplace_back();
        chunks.back().begin = at;
        chunks.back().end = stop;
        at = stop;
    }
    return chunks;
}

} // namespace

bool ReadObj(const CSource& source, QX_Mesh& mesh)
{
    std::vector<CObjChunk> chunks = Split(source.bytes);
    ParallelFor(
        chunks.size(), [&](size_t i) { ParseChunk(chunks[i]); }, source.options.threads);

    // The first problem in file order; the warnings of the lines before it stand.
    int64_t lineBase = 0;
    for (const CObjChunk& chunk : chunks)
    {
        for (int64_t line : chunk.shortFaces)
            source.Warn("line " + std::to_string(lineBase + line) +
                        ": face of fewer than 3 corners skipped");
        if (chunk.failed)
            return source.MalformedAtLine(lineBase + chunk.errorLine, chunk.error);
        lineBase += chunk.lines;
    }

    // Where each chunk's elements and corners start in the whole file.
    struct CBase
    {
        size_t p, t, n, corners, faces;
        int64_t line;
    };
    std::vector<CBase> bases(chunks.size() + 1, CBase{0, 0, 0, 0, 0, 0});
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const CObjChunk& c = chunks[i];
        bases[i + 1] = {bases[i].p + c.positions.size() / 3, bases[i].t + c.texcoords.size() / 2,
                        bases[i].n + c.normals.size() / 3,   bases[i].corners + c.v.size(),
                        bases[i].faces + c.faces.size(),     bases[i].line + c.lines};
    }
    const CBase& total = bases.back();
    if (total.p > size_t(INT32_MAX) || total.corners > size_t(INT32_MAX))
        return source.Malformed("too many vertices for one mesh");

    // Indices made global and checked, each chunk on its own; the first bad corner in file
    // order is the one reported.
    // Not cleared: the threads below write every corner's three indices before they are used,
    // and faulting the pages in there spreads that work over them.
    const std::unique_ptr<int32_t[]> v = std::make_unique_for_overwrite<int32_t[]>(total.corners),
                                     vt = std::make_unique_for_overwrite<int32_t[]>(total.corners),
                                     vn = std::make_unique_for_overwrite<int32_t[]>(total.corners);
    std::vector<std::string> problems(chunks.size());
    std::vector<int64_t> problemLines(chunks.size(), 0);
    std::vector<char> texcoordsEverywhere(chunks.size(), 1), normalsEverywhere(chunks.size(), 1);
    ParallelFor(
        chunks.size(),
        [&](size_t i)
        {
            const CObjChunk& chunk = chunks[i];
            const CBase& base = bases[i];
            size_t corner = 0;
            // Kept here and stored once: the flags of neighbouring chunks share a cache line.
            bool texcoordsHere = true, normalsHere = true;
            auto resolve = [&](int32_t index, bool relative, size_t offset, size_t count,
                               const char* what, int32_t& out)
            {
                const int64_t global = relative ? int64_t(offset) + index : index;
                if (global < 0 || global >= int64_t(count))
                {
                    problems[i] = std::string(what) + " index out of range (the file has " +
                                  std::to_string(count) + ")";
                    return false;
                }
                out = int32_t(global);
                return true;
            };
            for (const CObjFace& face : chunk.faces)
                for (uint32_t k = 0; k < face.corners; ++k, ++corner)
                {
                    const uint8_t flags = chunk.flags[corner];
                    const size_t at = base.corners + corner;
                    vt[at] = vn[at] = -1;
                    if (!resolve(chunk.v[corner], flags & kRelativeV, base.p, total.p, "vertex",
                                 v[at]) ||
                        ((flags & kHasVt) && !resolve(chunk.vt[corner], flags & kRelativeVt, base.t,
                                                      total.t, "texture coordinate", vt[at])) ||
                        ((flags & kHasVn) && !resolve(chunk.vn[corner], flags & kRelativeVn, base.n,
                                                      total.n, "normal", vn[at])))
                    {
                        problemLines[i] = base.line + face.line;
                        return;
                    }
                    texcoordsHere = texcoordsHere && (flags & kHasVt);
                    normalsHere = normalsHere && (flags & kHasVn);
                }
            texcoordsEverywhere[i] = texcoordsHere;
            normalsEverywhere[i] = normalsHere;
        },
        source.options.threads);
    bool allTexcoords = true, allNormals = true;
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        if (!problems[i].empty())
            return source.MalformedAtLine(problemLines[i], problems[i]);
        allTexcoords = allTexcoords && texcoordsEverywhere[i];
        allNormals = allNormals && normalsEverywhere[i];
    }
    if (!allTexcoords && total.t > 0)
        source.Warn("texture coordinates dropped: not every face corner has one");
    if (!allNormals && total.n > 0)
        source.Warn("normals dropped: not every face corner has one");

    // The element arrays of the whole file, to pick the vertices' values from.
    // Each filled whole by the copies from the chunks.
    const std::unique_ptr<float[]> positions = std::make_unique_for_overwrite<float[]>(total.p * 3),
                                   texcoords = std::make_unique_for_overwrite<float[]>(
                                       allTexcoords ? total.t * 2 : 0),
                                   normals = std::make_unique_for_overwrite<float[]>(
                                       allNormals ? total.n * 3 : 0);
    ParallelFor(
        chunks.size(),
        [&](size_t i)
        {
            CObjChunk& chunk = chunks[i];
            std::copy(chunk.positions.begin(), chunk.positions.end(),
                      positions.get() + bases[i].p * 3);
            if (allTexcoords)
                std::copy(chunk.texcoords.begin(), chunk.texcoords.end(),
                          texcoords.get() + bases[i].t * 2);
            if (allNormals)
                std::copy(chunk.normals.begin(), chunk.normals.end(),
                          normals.get() + bases[i].n * 3);
            chunk.positions = {};
            chunk.texcoords = {};
            chunk.normals = {};
            chunk.v = {};
            chunk.vt = {};
            chunk.vn = {};
            chunk.flags = {};
        },
        source.options.threads);

    // One mesh vertex per distinct corner, in order of first use.
    const size_t threads = source.options.threads;
    QX_SimpleArray<uint32_t> vertexOf, first;
    NumberByFirstUse(
        total.corners,
        // Indices of a kind dropped for the whole mesh do not tell corners apart.
        [&](size_t c)
        {
            return CKey3{uint32_t(v[c]), allTexcoords ? uint32_t(vt[c]) : UINT32_MAX,
                         allNormals ? uint32_t(vn[c]) : UINT32_MAX};
        },
        threads, vertexOf, first);
    const int vertices = first.Count();
    const uint32_t* const firstCorner = first.Array();
    // Written whole by the threads below, each faulting in its own pages.
    mesh.m_vertices.AppendUnwritten(vertices);
    if (allTexcoords)
        mesh.m_textureCoords.AppendUnwritten(vertices);
    if (allNormals)
        mesh.m_vertexNormals.AppendUnwritten(vertices);
    const size_t vertexPieces = PieceCount(size_t(vertices), size_t(1) << 16);
    ParallelFor(
        vertexPieces,
        [&](size_t piece)
        {
            const size_t end = PieceBegin(piece + 1, vertexPieces, size_t(vertices));
            for (size_t vertex = PieceBegin(piece, vertexPieces, size_t(vertices)); vertex < end;
                 ++vertex)
            {
                const uint32_t c = firstCorner[vertex];
                const float* p = &positions[size_t(v[c]) * 3];
                mesh.m_vertices[int(vertex)] = QX_3fPoint(p[0], p[1], p[2]);
                if (allTexcoords)
                {
                    const float* t = &texcoords[size_t(vt[c]) * 2];
                    mesh.m_textureCoords[int(vertex)] = QX_2fPoint(t[0], t[1]);
                }
                if (allNormals)
                {
                    const float* n = &normals[size_t(vn[c]) * 3];
                    mesh.m_vertexNormals[int(vertex)] = QX_3fVector(n[0], n[1], n[2]);
                }
            }
        },
        threads);

    // Faces chunk by chunk into their places: a polygon of n > 4 corners fans into n - 2.
    std::vector<size_t> faceBase(chunks.size() + 1, 0);
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        size_t n = 0;
        for (const CObjFace& face : chunks[i].faces)
            n += face.corners <= 4 ? 1 : face.corners - 2;
        faceBase[i + 1] = faceBase[i] + n;
    }
    if (faceBase.back() > size_t(INT32_MAX))
        return source.Malformed("too many faces for one mesh");
    mesh.m_faces.AppendUnwritten(int(faceBase.back()));
    QX_MeshFace* faces = mesh.m_faces.Array();
    const int* corners = reinterpret_cast<const int*>(vertexOf.Array());
    ParallelFor(
        chunks.size(),
        [&](size_t i)
        {
            size_t corner = bases[i].corners, out = faceBase[i];
            for (const CObjFace& face : chunks[i].faces)
            {
                const int* c = corners + corner;
                if (face.corners <= 4)
                    faces[out++] =
                        QX_MeshFace{{c[0], c[1], c[2], c[std::min<uint32_t>(3, face.corners - 1)]}};
                else
                    for (uint32_t k = 1; k + 1 < face.corners; ++k)
                        faces[out++] = QX_MeshFace{{c[0], c[k], c[k + 1], c[k + 1]}};
                corner += face.corners;
            }
        },
        threads);
    return true;
}

void WriteObj(const QX_Mesh& mesh, CMeshSink& out)
{
    const bool texcoords = mesh.HasTextureCoordinates();
    const bool normals = mesh.HasVertexNormals();
    const std::string head = "# " + std::to_string(mesh.VertexCount()) + " vertices, " +
                             std::to_string(mesh.FaceCount()) + " faces\n";
    out.Append(head);

    // The sections one after another as blocks of lines, so that the threads stay busy across
    // the change from vertices to faces.
    const size_t vertexBlocks = (size_t(mesh.VertexCount()) + kBlockItems - 1) / kBlockItems;
    const size_t faceBlocks = (size_t(mesh.FaceCount()) + kBlockItems - 1) / kBlockItems;
    const size_t sections[4] = {vertexBlocks, texcoords ? vertexBlocks : 0,
                                normals ? vertexBlocks : 0, faceBlocks};
    size_t total = 0;
    for (size_t blocks : sections)
        total += blocks;
    FormatBlocks(out, total, 8,
                 [&](size_t block, CTextBlock& text)
                 {
                     int section = 0;
                     while (block >= sections[section])
                         block -= sections[section++];
                     const int count = section == 3 ? mesh.FaceCount() : mesh.VertexCount();
                     const int first = int(block * kBlockItems);
                     const int last = int(std::min(size_t(count), (block + 1) * kBlockItems));
                     // A face line holds at most four corners of three indices.
                     const size_t lineChars =
                         section == 3 ? 4 * (3 * kNumberChars + 3) + 3 : 3 * (kNumberChars + 1) + 3;
                     char* p = text.Room(size_t(last - first) * lineChars);
                     for (int i = first; i < last; ++i)
                     {
                         switch (section)
                         {
                         case 0:
                         {
                             const QX_3fPoint& v = mesh.m_vertices[i];
                             *p++ = 'v';
                             for (float x : {v.x, v.y, v.z})
                             {
                                 *p++ = ' ';
                                 p = PutFloat(p, x);
                             }
                             break;
                         }
                         case 1:
                         {
                             const QX_2fPoint& t = mesh.m_textureCoords[i];
                             *p++ = 'v';
                             *p++ = 't';
                             for (float x : {t.x, t.y})
                             {
                                 *p++ = ' ';
                                 p = PutFloat(p, x);
                             }
                             break;
                         }
                         case 2:
                         {
                             const QX_3fVector& n = mesh.m_vertexNormals[i];
                             *p++ = 'v';
                             *p++ = 'n';
                             for (float x : {n.x, n.y, n.z})
                             {
                                 *p++ = ' ';
                                 p = PutFloat(p, x);
                             }
                             break;
                         }
                         default:
                         {
                             const QX_MeshFace& face = mesh.m_faces[i];
                             *p++ = 'f';
                             for (int corner = 0; corner < (face.IsTriangle() ? 3 : 4); ++corner)
                             {
                                 const int64_t index = int64_t(face.vi[corner]) + 1;
                                 *p++ = ' ';
                                 char* const start = p;
                                 p = PutInt(p, index);
                                 if (texcoords || normals)
                                 {
                                     const size_t digits = size_t(p - start);
                                     *p++ = '/';
                                     if (texcoords)
                                     {
                                         std::memcpy(p, start, digits);
                                         p += digits;
                                     }
                                     if (normals)
                                     {
                                         *p++ = '/';
                                         std::memcpy(p, start, digits);
                                         p += digits;
                                     }
                                 }
                             }
                             break;
                         }
                         }
                         *p++ = '\n';
                     }
                     text.Commit(p);
                 });
}

} // namespace meshio
