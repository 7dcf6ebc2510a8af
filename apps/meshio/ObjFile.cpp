// OBJ through tinyobjloader. The loader is lenient where a mesh file must not be: a number
// it cannot read becomes 0, indices are not checked against the element counts, and a
// polygon's corner count is stored in one byte. So the text is scanned first, line by line,
// to reject what is not a number and to note every face's line and corners; the loader's
// output is then checked against that scan, and its messages carry the scan's line numbers.
#include "apps/meshio/MeshFormats.h"

#include <tiny_obj_loader.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <unordered_map>

namespace meshio
{
namespace
{

// What the scan noted about one face line with three or more corners.
struct CObjFaceLine
{
    int64_t line = 0;
    uint32_t firstCorner = 0; // into CObjScan::corners
    uint32_t cornerCount = 0;
};

// Which optional indices a corner wrote (bit 1: texture coordinate, bit 2: normal).
struct CObjScan
{
    std::vector<CObjFaceLine> faces;
    std::vector<uint8_t> corners;
};

bool Is(const char* begin, const char* end, const char* word)
{
    return size_t(end - begin) == std::strlen(word) &&
           std::memcmp(begin, word, size_t(end - begin)) == 0;
}

// Numbers after v, vt or vn: between min and max of them, each finite.
bool ScanNumbers(const CSource& source, int64_t line, CTokens tokens, const char* what, int min,
                 int max)
{
    const char *begin, *end;
    int count = 0;
    while (tokens.Next(begin, end))
    {
        float value;
        if (!ParseFloat(begin, end, value) || !std::isfinite(value))
            return source.MalformedAtLine(line, std::string(what) + " value '" +
                                                    std::string(begin, end) +
                                                    "' is not a finite number");
        ++count;
    }
    if (count < min || count > max)
        return source.MalformedAtLine(line, std::string(what) + " has " + std::to_string(count) +
                                                " numbers, expected " + std::to_string(min) +
                                                (min == max ? "" : " to " + std::to_string(max)));
    return true;
}

// One corner: v, v/vt, v//vn or v/vt/vn with non-zero integers.
bool ScanCorner(const char* begin, const char* end, uint8_t& present)
{
    present = 0;
    const char* parts[4] = {begin, nullptr, nullptr, nullptr};
    int count = 1;
    for (const char* p = begin; p < end; ++p)
        if (*p == '/')
        {
            if (count == 3)
                return false;
            parts[count++] = p + 1;
        }
    for (int i = 0; i < count; ++i)
    {
        const char* partEnd = i + 1 < count ? parts[i + 1] - 1 : end;
        if (partEnd == parts[i] && i > 0)
            continue; // "v//vn" leaves the texture coordinate out
        int64_t value;
        if (!ParseInt(parts[i], partEnd, value) || value == 0 || value < INT32_MIN ||
            value > INT32_MAX)
            return false;
        if (i > 0)
            present |= uint8_t(1 << i);
    }
    return true;
}

bool Scan(const CSource& source, CObjScan& scan)
{
    CLineReader lines(source.bytes);
    const char *lineBegin, *lineEnd;
    while (lines.Next(lineBegin, lineEnd))
    {
        const int64_t line = lines.LineNumber();
        CTokens tokens(lineBegin, lineEnd);
        const char *begin, *end;
        if (!tokens.Next(begin, end) || *begin == '#')
            continue;
        if (Is(begin, end, "v"))
        {
            // x y z, an optional weight, or x y z r g b
            if (!ScanNumbers(source, line, tokens, "vertex", 3, 7))
                return false;
        }
        else if (Is(begin, end, "vt"))
        {
            if (!ScanNumbers(source, line, tokens, "texture coordinate", 1, 3))
                return false;
        }
        else if (Is(begin, end, "vn"))
        {
            if (!ScanNumbers(source, line, tokens, "normal", 3, 3))
                return false;
        }
        else if (Is(begin, end, "f"))
        {
            CObjFaceLine face;
            face.line = line;
            face.firstCorner = static_cast<uint32_t>(scan.corners.size());
            while (tokens.Next(begin, end))
            {
                uint8_t present;
                if (!ScanCorner(begin, end, present))
                    return source.MalformedAtLine(line, "face corner '" + std::string(begin, end) +
                                                            "' is not of the form v, v/vt, "
                                                            "v//vn or v/vt/vn with indices "
                                                            "other than 0");
                scan.corners.push_back(present);
                ++face.cornerCount;
            }
            if (scan.corners.size() > UINT32_MAX)
                return source.MalformedAtLine(line, "too many face corners");
            if (face.cornerCount < 3)
            {
                // The loader drops such faces too, so the face lists stay in step.
                scan.corners.resize(face.firstCorner);
                source.Warn("line " + std::to_string(line) +
                            ": face of fewer than 3 corners skipped");
                continue;
            }
            scan.faces.push_back(face);
        }
    }
    return true;
}

// The loader must not open material files: a mesh reader reads only the file it was given.
class CNoMaterials : public tinyobj::MaterialReader
{
public:
    bool operator()(const std::string&, std::vector<tinyobj::material_t>*,
                    std::map<std::string, int>*, std::string*, std::string*) override
    {
        return true;
    }
};

struct CCornerKey
{
    int v, vt, vn;
    bool operator==(const CCornerKey&) const = default;
};

struct CCornerKeyHash
{
    size_t operator()(const CCornerKey& k) const
    {
        uint64_t h = uint32_t(k.v);
        h = h * 0x9E3779B97F4A7C15ULL ^ uint32_t(k.vt);
        h = h * 0x9E3779B97F4A7C15ULL ^ uint32_t(k.vn);
        return size_t(h ^ (h >> 29));
    }
};

std::string FirstLine(const std::string& text)
{
    const size_t stop = text.find('\n');
    return text.substr(0, stop);
}

} // namespace

bool ReadObj(const CSource& source, QX_Mesh& mesh)
{
    // scan the text for numbers and faces
    CObjScan scan;
    if (!Scan(source, scan))
        return false;

    // parse it with the loader, without triangulation so that polygons stay whole
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    std::istringstream stream(source.bytes);
    CNoMaterials noMaterials;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &noMaterials, false,
                          false))
        return source.Malformed(err.empty() ? "cannot parse" : FirstLine(err));

    // check the loader's faces against the scan, joining all shapes in file order
    const int64_t positionCount = int64_t(attrib.vertices.size() / 3);
    const int64_t texcoordCount = int64_t(attrib.texcoords.size() / 2);
    const int64_t normalCount = int64_t(attrib.normals.size() / 3);
    size_t faceCount = 0, cornerTotal = 0;
    for (const tinyobj::shape_t& shape : shapes)
    {
        faceCount += shape.mesh.num_face_vertices.size();
        cornerTotal += shape.mesh.indices.size();
    }
    if (faceCount != scan.faces.size() || cornerTotal != scan.corners.size())
        return source.Malformed("the faces could not be read consistently");
    if (positionCount > INT32_MAX || cornerTotal > size_t(INT32_MAX))
        return source.Malformed("too many vertices for one mesh");

    bool allTexcoords = true, allNormals = true;
    size_t corner = 0;
    for (const tinyobj::shape_t& shape : shapes)
        for (const tinyobj::index_t& index : shape.mesh.indices)
        {
            size_t face = 0; // found lazily for the message only
            auto lineOf = [&]()
            {
                while (face + 1 < scan.faces.size() && scan.faces[face + 1].firstCorner <= corner)
                    ++face;
                return scan.faces[face].line;
            };
            const uint8_t present = scan.corners[corner];
            auto check = [&](int value, int64_t count, bool written, const char* what)
            {
                if (!written)
                    return value == -1 || source.MalformedAtLine(lineOf(), "unexpected index");
                if (value < 0 || value >= count)
                    return source.MalformedAtLine(
                        lineOf(), std::string(what) + " index out of range (the file has " +
                                      std::to_string(count) + ")");
                return true;
            };
            if (!check(index.vertex_index, positionCount, true, "vertex") ||
                !check(index.texcoord_index, texcoordCount, present & 2, "texture coordinate") ||
                !check(index.normal_index, normalCount, present & 4, "normal"))
                return false;
            allTexcoords = allTexcoords && (present & 2);
            allNormals = allNormals && (present & 4);
            ++corner;
        }
    if (!allTexcoords && texcoordCount > 0)
        source.Warn("texture coordinates dropped: not every face corner has one");
    if (!allNormals && normalCount > 0)
        source.Warn("normals dropped: not every face corner has one");

    // one mesh vertex per distinct corner, in order of first use
    std::unordered_map<CCornerKey, int, CCornerKeyHash> vertexOf;
    vertexOf.reserve(cornerTotal);
    std::vector<int> polygon;
    size_t faceIndex = 0;
    for (const tinyobj::shape_t& shape : shapes)
    {
        size_t next = 0;
        for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f, ++faceIndex)
        {
            polygon.clear();
            for (uint32_t k = 0; k < scan.faces[faceIndex].cornerCount; ++k)
            {
                const tinyobj::index_t& index = shape.mesh.indices[next++];
                const CCornerKey key{index.vertex_index, allTexcoords ? index.texcoord_index : -1,
                                     allNormals ? index.normal_index : -1};
                auto [it, added] = vertexOf.try_emplace(key, mesh.VertexCount());
                if (added)
                {
                    const float* p = &attrib.vertices[size_t(key.v) * 3];
                    mesh.m_vertices.Append(QX_3fPoint(p[0], p[1], p[2]));
                    if (allTexcoords)
                    {
                        const float* t = &attrib.texcoords[size_t(key.vt) * 2];
                        mesh.m_textureCoords.Append(QX_2fPoint(t[0], t[1]));
                    }
                    if (allNormals)
                    {
                        const float* n = &attrib.normals[size_t(key.vn) * 3];
                        mesh.m_vertexNormals.Append(QX_3fVector(n[0], n[1], n[2]));
                    }
                }
                polygon.push_back(it->second);
            }
            AppendPolygon(mesh, polygon.data(), polygon.size());
        }
        if (next != shape.mesh.indices.size())
            return source.Malformed("the faces could not be read consistently");
    }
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
