// Softening results are pinned to the bit: documents store meshes softened once, and a render
// mesh that changes in its last bit after an update is a changed mesh to the host's cache. The
// other engine tests check the rules with tolerances; this one hashes every array the
// softening writes, on meshes that take every path (quads and triangles, corner patches of
// three to six vertices, offsets cut back by their limits, attributes, seams, fins, faces of
// no area, coordinates far from unit scale), so that work on the engine's speed cannot change
// a result unnoticed. A hash that changes on purpose is recorded anew with the reason in the
// commit.
#include "engine/SoftenMesh.h"
#include "engine/SofteningJob.h"

#include "TestMeshes.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

using namespace enginetest;

// FNV-1a over bytes, chained through the arrays of a mesh.
struct Fnv
{
    uint64_t h = 0xcbf29ce484222325ULL;
    void Add(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 0x100000001b3ULL;
    }
    template <class T> void Add(const QX_SimpleArray<T>& a)
    {
        const int count = a.Count();
        Add(&count, sizeof count);
        Add(a.Array(), sizeof(T) * static_cast<size_t>(count));
    }
    void Add(int value) { Add(&value, sizeof value); }
    void Add(const CSoftenFinding& f)
    {
        Add(f.count);
        if (f.count > 0)
            Add(&f.example, sizeof f.example);
    }
};

uint64_t MeshHash(bool answer, const QX_Mesh& mesh, const CSoftenReport& report)
{
    Fnv f;
    f.Add(answer ? 1 : 0);
    f.Add(mesh.m_vertices);
    f.Add(mesh.m_vertexNormals);
    f.Add(mesh.m_faces);
    f.Add(mesh.m_faceNormals);
    f.Add(mesh.m_textureCoords);
    f.Add(mesh.m_surfaceParams);
    f.Add(mesh.m_colors);
    f.Add(mesh.m_textureCoordSets.Count());
    for (int set = 0; set < mesh.m_textureCoordSets.Count(); ++set)
        f.Add(mesh.m_textureCoordSets[set].coordinates);
    f.Add(report.creases);
    f.Add(report.nonManifoldEdges);
    f.Add(report.lockedCreases);
    f.Add(report.droppedFaces);
    f.Add(report.seams);
    f.Add(report.collapsedQuads);
    return f.h;
}

// A fixed sequence of numbers in [0, 1), the same on every platform.
struct Sequence
{
    uint32_t state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
};

// A faceted height field: every face on vertices of its own with its face's normal, so every
// inner edge is a crease at some angle and inner locations hold four to six vertices. Cells
// alternate between quads and pairs of triangles; vertices carry texture coordinates,
// colours and a second coordinate set, which new vertices must copy.
QX_Mesh FacetedTerrain(int rows, int columns)
{
    Sequence random{7};
    std::vector<float> height(static_cast<size_t>((rows + 1) * (columns + 1)));
    for (float& z : height)
        z = 0.6f * random.Next();
    const auto at = [&](int r, int c)
    { return QX_3fPoint(float(c), float(r), height[size_t(r * (columns + 1) + c)]); };
    QX_Mesh mesh;
    QX_TextureCoordinates& set = mesh.m_textureCoordSets.AppendNew();
    const auto face = [&](std::initializer_list<QX_3fPoint> corners)
    {
        const int first = mesh.VertexCount();
        std::vector<QX_3fPoint> p(corners);
        QX_3fVector n = QX_CrossProduct(p[1] - p[0], p[2] - p[0]);
        if (p.size() == 4)
            n += QX_CrossProduct(p[2] - p[0], p[3] - p[0]);
        n.Unitize();
        for (const QX_3fPoint& q : p)
        {
            AddVertex(mesh, q, n);
            mesh.m_textureCoords.Append(QX_2fPoint(q.x / float(columns), q.y / float(rows)));
            mesh.m_colors.Append(QX_Color(int(q.x) & 255, int(q.y) & 255, int(q.z * 255), 0));
            set.coordinates.Append(QX_3fPoint(q.z, q.x, q.y));
        }
        mesh.m_faces.Append(p.size() == 4 ? Face(first, first + 1, first + 2, first + 3)
                                          : Triangle(first, first + 1, first + 2));
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const QX_3fPoint a = at(r, c), b = at(r, c + 1), d = at(r + 1, c + 1), e = at(r + 1, c);
            if ((r + c) % 3 == 0)
            {
                face({a, b, d});
                face({a, d, e});
            }
            else
                face({a, b, d, e});
        }
    return mesh;
}

// Boxes of random proportions, some thinner than twice the softening, so that offset limits
// cut the moves short; with surface parameters on every vertex.
QX_Mesh OddBoxes(int count)
{
    Sequence random{11};
    QX_Mesh mesh;
    for (int box = 0; box < count; ++box)
    {
        QX_Mesh one = UnitBox();
        const QX_3fVector size(0.05f + 1.5f * random.Next(), 0.05f + 1.5f * random.Next(),
                               0.05f + 1.5f * random.Next());
        const QX_3fVector origin(3.0f * float(box % 5), 3.0f * float(box / 5), random.Next());
        for (QX_3fPoint& p : one.m_vertices)
            p = QX_3fPoint(origin.x + p.x * size.x, origin.y + p.y * size.y,
                           origin.z + p.z * size.z);
        for (const QX_3fPoint& p : one.m_vertices)
            one.m_surfaceParams.Append(QX_2dPoint(p.x * 0.25, p.y * 0.5));
        mesh.Append(one);
    }
    return mesh;
}

QX_Mesh Scaled(QX_Mesh mesh, float scale)
{
    for (QX_3fPoint& p : mesh.m_vertices)
        p = QX_3fPoint(p.x * scale, p.y * scale, p.z * scale);
    return mesh;
}

// The unit box with a fin on its edge (0,0,0)-(0,1,0), an edge of three faces, and a copy of
// its top running the other way on vertices of its own: edges of four faces.
QX_Mesh BoxWithFinAndShadow()
{
    QX_Mesh mesh = UnitBox();
    AddVertex(mesh, {0, 0, 0}, {0, 0, 1});
    AddVertex(mesh, {0, 1, 0}, {0, 0, 1});
    AddVertex(mesh, {-1, 0, 0}, {0, 0, 1});
    mesh.m_faces.Append(Triangle(24, 25, 26));
    const int first = mesh.VertexCount();
    for (int k = 0; k < 4; ++k)
        AddVertex(mesh, mesh.m_vertices[4 + k], -mesh.m_vertexNormals[4 + k]);
    QX_MeshFace top = Face(first, first + 1, first + 2, first + 3);
    top.Flip();
    mesh.m_faces.Append(top);
    return mesh;
}

// The unit box with a triangle of no area (two corners at one position) and a quad with one
// side of no length, both on vertices of their own.
QX_Mesh BoxWithZeroAreaFaces()
{
    QX_Mesh mesh = UnitBox();
    const QX_3fVector up(0, 0, 1);
    const int first = mesh.VertexCount();
    AddVertex(mesh, {1, 1, 1}, up);
    AddVertex(mesh, {1, 1, 1}, up);
    AddVertex(mesh, {2, 1, 1}, up);
    mesh.m_faces.Append(Triangle(first, first + 1, first + 2));
    AddVertex(mesh, {0, 0, 1}, up);
    AddVertex(mesh, {0, 0, 1}, up);
    AddVertex(mesh, {-1, 0, 1}, up);
    AddVertex(mesh, {-1, -1, 1}, up);
    mesh.m_faces.Append(Face(first + 3, first + 4, first + 5, first + 6));
    return mesh;
}

// A faceted cone whose apex is its lowest vertex: every side a triangle on vertices of its
// own, so the apex is one location of many vertices (a corner patch of them all) and its side
// bucket is too large for the topology's insertion sort.
QX_Mesh FacetedCone(int segments)
{
    QX_Mesh mesh;
    const float pi = 3.14159265f;
    for (int s = 0; s < segments; ++s)
        AddVertex(mesh, {0, 0, 1}, {});
    for (int s = 0; s < segments; ++s)
    {
        const float a = 2 * pi * float(s) / float(segments);
        const float b = 2 * pi * float(s + 1) / float(segments);
        const QX_3fPoint p(std::cos(a), std::sin(a), 0), q(std::cos(b), std::sin(b), 0);
        QX_3fVector n = QX_CrossProduct(p - mesh.m_vertices[s], q - mesh.m_vertices[s]);
        n.Unitize();
        mesh.m_vertexNormals[s] = n;
        AddVertex(mesh, p, n);
        AddVertex(mesh, q, n);
        mesh.m_faces.Append(Triangle(s, mesh.VertexCount() - 2, mesh.VertexCount() - 1));
    }
    return mesh;
}

CSoftenLeniency AllLeniencies()
{
    CSoftenLeniency all;
    all.skipNonManifold = true;
    all.dropZeroAreaFaces = true;
    all.seamAngle = 1.0;
    return all;
}

enum RunKind
{
    kRounded,        // SoftenMesh by 0.1
    kChamfered,      // SoftenMesh by 0.1, flat strips
    kLenient,        // SoftenMesh by 0.35 with every leniency, rounded
    kLenientChamfer, // the same, chamfered
    kJob,            // CSofteningJob: copy, weld at 1e-10, soften by 0.1
    kLenientJob,     // the job with every leniency, by 0.2
    kRunCount
};

uint64_t RunHash(const QX_Mesh& source, RunKind run)
{
    CSoftenReport report;
    if (run == kJob || run == kLenientJob)
    {
        CSofteningJob job;
        job.Init(nullptr, &source, run == kJob ? 0.1 : 0.2, false, true, 1e-10);
        if (run == kLenientJob)
            job.m_leniency = AllLeniencies();
        const bool answer = job.Run();
        return MeshHash(answer, *job.m_result, job.m_report);
    }
    QX_Mesh mesh = source;
    const bool lenient = run == kLenient || run == kLenientChamfer;
    const bool chamfer = run == kChamfered || run == kLenientChamfer;
    const bool answer = SoftenMesh(mesh, lenient ? 0.35f : 0.1f, chamfer,
                                   lenient ? AllLeniencies() : CSoftenLeniency(), &report);
    return MeshHash(answer, mesh, report);
}

std::string Hex(uint64_t h)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}

// This test verifies that every output array of SoftenMesh and of the job is what it was
// when the hashes were recorded, on every mesh kind and run.
TEST(SoftenOutputHash, EveryOutputArrayKeepsItsBits)
{
    struct Case
    {
        const char* what;
        QX_Mesh (*make)();
        const char* hashes[kRunCount];
    };
    const Case cases[] = {
        {"two squares",
         TwoSquares,
         {"41b9db28cb046a0b", "29cb79a1f58c1841", "1c0380ae7f1cb8db", "f942601fa8566ffd",
          "41b9db28cb046a0b", "801e88a0e2924e9b"}},
        {"unit box",
         UnitBox,
         {"d6026b71c737ba5a", "e18007dececa0696", "01008a1c9112cf62", "7d9bd2d795ca5f2a",
          "d6026b71c737ba5a", "09ed64f48b0a899a"}},
        {"prism",
         [] { return Prism(9); },
         {"fcaa45a7cf63e8b0", "f52f3549e5b4bf84", "822fbf4818591ffa", "f412be5482f2d8f2",
          "fcaa45a7cf63e8b0", "64acd199210262ad"}},
        {"cylinder",
         [] { return Cylinder(24, 4, false); },
         {"79f579069b4359a5", "5dc04899d42d529c", "3f5fbd34a407de50", "0d6a597393ba53c1",
          "79f579069b4359a5", "3f5fbd34a407de50"}},
        {"cylinder with seam",
         [] { return Cylinder(24, 4, true); },
         {"b9519fc35c20e2b5", "d50c33f80d007e98", "bc52b537a07b30d7", "b5ac2146807e2453",
          "b9519fc35c20e2b5", "bc52b537a07b30d7"}},
        {"faceted terrain",
         [] { return FacetedTerrain(9, 13); },
         {"68072816d2caecd3", "7db35c5926d0a0b9", "a099b555cdd7832c", "6aa0a97bd1c7b8d3",
          "68072816d2caecd3", "1b32c92f28ad8094"}},
        {"odd boxes",
         [] { return OddBoxes(23); },
         {"fc2679f0bdf0e710", "67bc2b27ba37b922", "09c12164723cf5cc", "cf04e752ad5a0b56",
          "fc2679f0bdf0e710", "bb746b3c9c4dd9bc"}},
        {"box at 1e13",
         [] { return Scaled(UnitBox(), 1e13f); },
         {"0c9197b1177ff6ca", "2f9fc76f59565dfe", "81e58e9684be0b62", "fd3e02be368ee4fa",
          "0c9197b1177ff6ca", "e98f7195e988e092"}},
        {"box at 1e-30",
         [] { return Scaled(UnitBox(), 1e-30f); },
         {"c499baa60212f072", "831e8b3b05584002", "c499baa60212f072", "831e8b3b05584002",
          "c499baa60212f072", "c499baa60212f072"}},
        {"box with fin and shadow",
         BoxWithFinAndShadow,
         {"21aef34e48a377e5", "21aef34e48a377e5", "b23a4453ca2a0a49", "2a7ea82d14fcbfce",
          "21aef34e48a377e5", "73d4bd4c754433d5"}},
        {"faceted cone",
         [] { return FacetedCone(40); },
         {"1e4f6ca57698c309", "e67afe89f21b4d62", "235110868efb266f", "9f9ba2803bf251f0",
          "1e4f6ca57698c309", "46b56db1b15ac44f"}},
        {"large terrain",
         [] { return FacetedTerrain(30, 41); },
         {"f71cd09ae2bb85f8", "b57d3882895b67ef", "791f568ff4de78cf", "b14597de082b9545",
          "f71cd09ae2bb85f8", "abd0220b6149c04c"}},
        {"many odd boxes",
         [] { return OddBoxes(70); },
         {"b9f8fea1421a2e21", "7a460af1d6c8fcf9", "f46f1e38ea7796fd", "442f38dbb43a2fa9",
          "b9f8fea1421a2e21", "ad7c21fc787166a9"}},
        {"box with zero-area faces",
         BoxWithZeroAreaFaces,
         {"26ebc26ce0e0f50c", "26ebc26ce0e0f50c", "2b5ae0d83993f851", "f72f5a1a53c5da99",
          "26ebc26ce0e0f50c", "e064b35cf1d14411"}},
    };
    for (const Case& c : cases)
    {
        const QX_Mesh source = c.make();
        for (int run = 0; run < kRunCount; ++run)
        {
            const std::string got = Hex(RunHash(source, static_cast<RunKind>(run)));
            EXPECT_EQ(got, c.hashes[run]) << c.what << ", run " << run;
        }
    }
}

} // namespace
