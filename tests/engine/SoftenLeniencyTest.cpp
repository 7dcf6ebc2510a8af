#include "engine/SoftenMesh.h"
#include "engine/SofteningJob.h"

#include "TestMeshes.h"

#include <cmath>
#include <functional>

namespace
{

using namespace enginetest;

CSoftenLeniency AllLeniencies()
{
    CSoftenLeniency all;
    all.skipNonManifold = true;
    all.dropZeroAreaFaces = true;
    all.seamAngle = 1.0;
    return all;
}

void ExpectFinding(const CSoftenFinding& finding, int count, const QX_3fPoint& example,
                   const char* what)
{
    EXPECT_EQ(finding.count, count) << what;
    if (count > 0)
    {
        EXPECT_EQ(finding.example, example) << what;
    }
}

// got and want must be the same mesh once got's vertices are renamed by map: every vertex at
// the position and with the normal of its image, every face naming the images.
void ExpectSameUpToVertexMap(const QX_Mesh& got, const QX_Mesh& want,
                             const std::function<int(int)>& map, int extraVertices)
{
    ASSERT_EQ(got.VertexCount(), want.VertexCount() + extraVertices);
    ASSERT_EQ(got.FaceCount(), want.FaceCount());
    for (int v = 0; v < got.VertexCount(); ++v)
    {
        const int w = map(v);
        EXPECT_EQ(got.m_vertices[v], want.m_vertices[w]) << "vertex " << v << " as " << w;
        EXPECT_EQ(got.m_vertexNormals[v], want.m_vertexNormals[w]) << "vertex " << v;
    }
    for (int f = 0; f < got.FaceCount(); ++f)
    {
        const QX_MeshFace& face = got.m_faces[f];
        EXPECT_EQ(Face(map(face.vi[0]), map(face.vi[1]), map(face.vi[2]), map(face.vi[3])),
                  want.m_faces[f])
            << "face " << f;
    }
}

// This test verifies that the report counts the creases softened, and is all zero for a mesh
// that was refused, whatever it held before.
TEST(SoftenLeniency, ReportCountsTheSoftenedCreases)
{
    struct Case
    {
        const char* what;
        QX_Mesh mesh;
        bool softened;
        int creases;
    };
    QX_Mesh noNormals = UnitBox();
    noNormals.m_vertexNormals.Empty();
    Case cases[] = {
        {"box", UnitBox(), true, 12},
        {"prism", Prism(12), true, 24},
        {"two squares", TwoSquares(), true, 1},
        {"no normals", noNormals, false, 0},
    };
    for (Case& c : cases)
    {
        CSoftenReport report;
        report.creases = 99;
        report.seams.count = 5;
        EXPECT_EQ(SoftenMesh(c.mesh, 0.1f, false, CSoftenLeniency(), &report), c.softened)
            << c.what;
        EXPECT_EQ(report.creases, c.creases) << c.what;
        EXPECT_EQ(report.seams.count, 0) << c.what;
    }
}

// This test verifies that with every leniency on, a clean mesh softens exactly as without
// them, in both shadings.
TEST(SoftenLeniency, CleanMeshesSoftenAsWithout)
{
    for (const bool chamfer : {false, true})
        for (QX_Mesh (*make)() : {UnitBox, TwoSquares, +[] { return Prism(9); }})
        {
            QX_Mesh plain = make(), lenient = make();
            ASSERT_TRUE(SoftenMesh(plain, 0.1f, chamfer));
            CSoftenReport report;
            ASSERT_TRUE(SoftenMesh(lenient, 0.1f, chamfer, AllLeniencies(), &report));
            EXPECT_TRUE(SameGeometry(plain, lenient));
            EXPECT_EQ(report.nonManifoldEdges.count + report.lockedCreases.count +
                          report.droppedFaces.count + report.seams.count +
                          report.collapsedQuads.count,
                      0);
        }
}

// The unit box with a fin: a triangle on its edge (0,0,0)-(0,1,0), which then has three faces.
QX_Mesh BoxWithFin()
{
    QX_Mesh mesh = UnitBox();
    AddVertex(mesh, {0, 0, 0}, {0, 0, 1});
    AddVertex(mesh, {0, 1, 0}, {0, 0, 1});
    AddVertex(mesh, {-1, 0, 0}, {0, 0, 1});
    mesh.m_faces.Append(Triangle(24, 25, 26));
    return mesh;
}

// The unit box and a copy of every face running the other way on vertices of its own with
// the opposite normals, as programs write double-sided surfaces: every edge has four faces.
QX_Mesh BoxWithShadowFaces()
{
    QX_Mesh mesh = UnitBox();
    for (int f = 0; f < 6; ++f)
    {
        const int first = mesh.VertexCount();
        for (int k = 0; k < 4; ++k)
            AddVertex(mesh, mesh.m_vertices[4 * f + k], -mesh.m_vertexNormals[4 * f + k]);
        QX_MeshFace face = Face(first, first + 1, first + 2, first + 3);
        face.Flip();
        mesh.m_faces.Append(face);
    }
    return mesh;
}

// This test verifies that skipping non-manifold edges softens every other crease and leaves
// every location at such an edge as it was, and that the same meshes are refused untouched
// without the leniency.
TEST(SoftenLeniency, NonManifoldEdgesAreLeftAlone)
{
    struct Case
    {
        const char* what;
        QX_Mesh mesh;
        int nonManifold, locked, creases;
        QX_3fPoint example, lockedExample;
    };
    Case cases[] = {
        {"fin", BoxWithFin(), 1, 4, 7, {0, 0, 0}, {0, 1, 0}},
        {"shadow faces", BoxWithShadowFaces(), 12, 0, 0, {0, 0, 0}, {}},
    };
    for (Case& c : cases)
    {
        const QX_Mesh before = c.mesh;
        QX_Mesh refused = c.mesh;
        EXPECT_FALSE(SoftenMesh(refused, 0.1f, false)) << c.what;
        EXPECT_TRUE(SameGeometry(refused, before)) << c.what;

        for (const bool chamfer : {false, true})
        {
            QX_Mesh mesh = before;
            CSoftenLeniency leniency;
            leniency.skipNonManifold = true;
            CSoftenReport report;
            ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer, leniency, &report)) << c.what;
            ExpectFinding(report.nonManifoldEdges, c.nonManifold, c.example, c.what);
            ExpectFinding(report.lockedCreases, c.locked, c.lockedExample, c.what);
            EXPECT_EQ(report.creases, c.creases) << c.what;

            const QX_MeshTopology top(before);
            std::vector<bool> locked(static_cast<size_t>(top.TopVertexCount()));
            for (int e = 0; e < top.TopEdgeCount(); ++e)
                if (top.TopEdgeFaces(e).Count() > 2)
                    for (const int t : top.TopEdgeAt(e).topVertex)
                        locked[static_cast<size_t>(t)] = true;
            for (int v = 0; v < before.VertexCount(); ++v)
            {
                const int t = top.MeshVertexTopVertex(v);
                const bool stays = locked[t] || top.TopVertexMeshVertices(t).Count() == 1;
                EXPECT_EQ(mesh.m_vertices[v] == before.m_vertices[v], stays)
                    << c.what << ": vertex " << v << (stays ? " must stay" : " must move");
            }
            for (int v = before.VertexCount(); v < mesh.VertexCount(); ++v)
                for (int t = 0; t < top.TopVertexCount(); ++t)
                {
                    if (locked[t])
                    {
                        EXPECT_GT(mesh.m_vertices[v].DistanceTo(top.TopVertexPoint(t)), 0.01)
                            << c.what << ": new vertex " << v << " at a location left alone";
                    }
                }
        }
    }
}

// This test verifies the weld case through the job: two boxes a hair apart that the weld
// joins along an edge, which then has four faces.
TEST(SoftenLeniency, JobSkipsTheEdgeAWeldMadeNonManifold)
{
    QX_Mesh source = UnitBox();
    QX_Mesh second = UnitBox();
    for (QX_3fPoint& p : second.m_vertices)
        p = QX_3fPoint(p.x + 1.0f, p.y + 1.0f + 1e-6f, p.z);
    source.Append(second);

    CSofteningJob job;
    job.Init(nullptr, &source, 0.1, false, true, 1e-4);
    EXPECT_FALSE(job.Run()) << "refused without the leniency";
    job.m_leniency.skipNonManifold = true;
    ASSERT_TRUE(job.Run());
    ExpectFinding(job.m_report.nonManifoldEdges, 1, {1, 1, 0}, "the welded edge");
    EXPECT_EQ(job.m_report.lockedCreases.count, 8);
    EXPECT_EQ(job.m_report.creases, 14);
}

// Two squares at a right angle with faces of zero area that a CAD export left along the crease
// (each runs along the crease and back, so that the crease seems to have four faces), between
// the squares in the face order, with a face normal each.
QX_Mesh TwoSquaresWithSlivers()
{
    QX_Mesh mesh = TwoSquares();
    const QX_MeshFace second = mesh.m_faces[1];
    mesh.m_faces[1] = Triangle(0, 3, 5); // corners 3 and 5 share (0,1,0)
    mesh.m_faces.Append(Face(4, 3, 3, 0));
    mesh.m_faces.Append(second);
    mesh.ComputeFaceNormals();
    return mesh;
}

// This test verifies that dropping faces of zero area turns such a crease back into the one
// of the two squares: the result is the one of the clean squares, face normals included.
TEST(SoftenLeniency, ZeroAreaFacesAreDropped)
{
    for (const bool chamfer : {false, true})
    {
        QX_Mesh clean = TwoSquares();
        clean.ComputeFaceNormals();
        ASSERT_TRUE(SoftenMesh(clean, 0.1f, chamfer));

        QX_Mesh mesh = TwoSquaresWithSlivers();
        CSoftenLeniency leniency;
        leniency.dropZeroAreaFaces = true;
        CSoftenReport report;
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer, leniency, &report));
        EXPECT_TRUE(SameGeometry(mesh, clean));
        ExpectFinding(report.droppedFaces, 2, {0, 1, 0}, "slivers");
        EXPECT_EQ(report.collapsedQuads.count, 0);
        EXPECT_EQ(report.creases, 1);
    }
}

// This test verifies which faces dropZeroAreaFaces drops and which quads it keeps as triangles.
TEST(SoftenLeniency, FacesWithCoincidentCorners)
{
    struct Case
    {
        const char* what;
        QX_MeshFace face;
        std::vector<std::pair<int, int>> moves; // vertex first takes the position of second
        bool kept;
        QX_MeshFace result;
    };
    const Case cases[] = {
        {"clean quad", Face(0, 1, 2, 3), {}, true, Face(0, 1, 2, 3)},
        {"corners 0 and 1", Face(0, 1, 2, 3), {{1, 0}}, true, Triangle(0, 2, 3)},
        {"corners 1 and 2", Face(0, 1, 2, 3), {{2, 1}}, true, Triangle(0, 1, 3)},
        {"corners 2 and 3", Face(0, 1, 2, 3), {{3, 2}}, true, Triangle(0, 1, 2)},
        {"corners 3 and 0", Face(0, 1, 2, 3), {{3, 0}}, true, Triangle(0, 1, 2)},
        {"one vertex twice", Face(0, 1, 1, 3), {}, true, Triangle(0, 1, 3)},
        {"opposite corners", Face(0, 1, 2, 3), {{2, 0}}, false, {}},
        {"two pairs", Face(0, 1, 2, 3), {{1, 0}, {3, 2}}, false, {}},
        {"three corners", Face(0, 1, 2, 3), {{1, 0}, {2, 0}}, false, {}},
        {"triangle", Triangle(0, 1, 2), {{2, 0}}, false, {}},
        {"one index", Triangle(1, 1, 1), {}, false, {}},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh;
        for (const QX_3fPoint p :
             {QX_3fPoint(0, 0, 0), QX_3fPoint(1, 0, 0), QX_3fPoint(1, 1, 0), QX_3fPoint(0, 1, 0)})
            AddVertex(mesh, p, {0, 0, 1});
        for (const auto& [vertex, onto] : c.moves)
            mesh.m_vertices[vertex] = mesh.m_vertices[onto];
        mesh.m_faces.Append(c.face);
        CSoftenLeniency leniency;
        leniency.dropZeroAreaFaces = true;
        CSoftenReport report;
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, false, leniency, &report)) << c.what;
        ASSERT_EQ(mesh.FaceCount(), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(report.droppedFaces.count, c.kept ? 0 : 1) << c.what;
        const bool collapsed = c.kept && c.result.IsTriangle();
        EXPECT_EQ(report.collapsedQuads.count, collapsed ? 1 : 0) << c.what;
        if (c.kept)
        {
            EXPECT_EQ(mesh.m_faces[0], c.result) << c.what;
        }
    }
}

// This test verifies that a mesh refused after its faces were dropped gets them back, in
// place and with their face normals, and that the report stays empty.
TEST(SoftenLeniency, RefusedMeshKeepsItsDroppedFaces)
{
    QX_Mesh mesh = TwoSquaresWithSlivers();
    mesh.m_faces.Append(Face(1, 2, 2, 6)); // a quad that becomes a triangle
    mesh.m_faceNormals.Append(QX_3fVector(0, 1, 0));
    // a third square on the crease: refused, as this run does not skip non-manifold edges
    AddVertex(mesh, {0, 0, 0}, {0, 1, 0});
    AddVertex(mesh, {0, 1, 0}, {0, 1, 0});
    AddVertex(mesh, {-1, 1, 0}, {0, 1, 0});
    mesh.m_faces.Append(Triangle(8, 9, 10));
    mesh.m_faceNormals.Append(QX_3fVector(0, 0, 1));
    const QX_Mesh before = mesh;
    CSoftenLeniency leniency;
    leniency.dropZeroAreaFaces = true;
    CSoftenReport report;
    EXPECT_FALSE(SoftenMesh(mesh, 0.1f, false, leniency, &report));
    EXPECT_TRUE(SameGeometry(mesh, before));
    EXPECT_EQ(report.droppedFaces.count, 0);
    EXPECT_EQ(report.collapsedQuads.count, 0);
}

// This test verifies the seam leniency on a cylinder whose side has a texture seam: softened
// with it, the cylinder is the one without a seam, vertex for vertex once the seam's copies
// are taken as the vertices they copy, with no corner patch where the seam meets a rim.
TEST(SoftenLeniency, SeamSoftensAsIfItsVerticesWereOne)
{
    const int segments = 10, rings = 3;
    for (const bool chamfer : {false, true})
        for (const float softening : {0.05f, 0.3f}) // the second is held back by the limits
        {
            SCOPED_TRACE(chamfer ? "chamfered" : "rounded");
            SCOPED_TRACE(softening);
            QX_Mesh plain = Cylinder(segments, rings, false);
            ASSERT_TRUE(SoftenMesh(plain, softening, chamfer));

            const QX_Mesh source = Cylinder(segments, rings, true);
            const int copies = Cylinder(segments, rings, false).VertexCount();
            ASSERT_EQ(source.VertexCount(), copies + rings + 1);
            QX_Mesh seamless = source;
            EXPECT_TRUE(SoftenMesh(seamless, softening, chamfer));
            EXPECT_NE(seamless.VertexCount(), plain.VertexCount() + rings + 1)
                << "without the leniency the seam is a crease";

            QX_Mesh mesh = source;
            CSoftenLeniency leniency;
            leniency.seamAngle = 0.5;
            CSoftenReport report;
            ASSERT_TRUE(SoftenMesh(mesh, softening, chamfer, leniency, &report));
            ExpectFinding(report.seams, rings, {1, 0, 0}, "seam");
            EXPECT_EQ(report.creases, 2 * segments);
            const auto map = [&](int v)
            {
                if (v < copies)
                    return v;
                if (v <= copies + rings)
                    return (v - copies) * segments;
                return v - (rings + 1);
            };
            ExpectSameUpToVertexMap(mesh, plain, map, rings + 1);
            ExpectClosedOutward(mesh, {0, 0, 0.5f});
            for (int v = copies; v < copies + rings + 1; ++v)
                EXPECT_EQ(mesh.m_textureCoords[v], QX_2fPoint(1.0f, float(v - copies)))
                    << "a seam keeps its texture coordinates";
        }
}

// This test verifies the seam angle: the cylinder's seam copies with their normals turned
// about the axis by a small angle are a seam within the leniency's angle and a crease beyond.
TEST(SoftenLeniency, SeamAngle)
{
    const int segments = 8, rings = 2;
    struct Case
    {
        double turn, seamAngle; // degrees
        bool seam;
    };
    for (const Case& c : {Case{0.5, 1.0, true}, Case{2.0, 1.0, false}, Case{2.0, 3.0, true},
                          Case{0.0, 0.0, false}, Case{0.9, 1.0, true}})
    {
        QX_Mesh mesh = Cylinder(segments, rings, true);
        const double r = c.turn * 3.14159265358979323846 / 180.0;
        for (int v = mesh.VertexCount() - (rings + 1); v < mesh.VertexCount(); ++v)
        {
            const QX_3fVector n = mesh.m_vertexNormals[v];
            mesh.m_vertexNormals[v] =
                QX_3fVector(float(n.x * std::cos(r) - n.y * std::sin(r)),
                            float(n.x * std::sin(r) + n.y * std::cos(r)), n.z);
        }
        CSoftenLeniency leniency;
        leniency.seamAngle = c.seamAngle;
        CSoftenReport report;
        ASSERT_TRUE(SoftenMesh(mesh, 0.05f, false, leniency, &report));
        EXPECT_EQ(report.seams.count, c.seam ? rings : 0) << c.turn << " within " << c.seamAngle;
        EXPECT_EQ(report.creases, 2 * segments + (c.seam ? 0 : rings))
            << c.turn << " within " << c.seamAngle;
    }
}

// This test verifies a seam that ends where three creases meet: the unit box with its bottom
// split along the diagonal (0,0,0)-(1,1,0) into two triangles, the second on copies of the
// diagonal's vertices. Softened with the seam leniency it is the softened box, corner patches
// included: the two copies at a box corner count as one vertex there.
TEST(SoftenLeniency, SeamEndingAtACorner)
{
    for (const bool chamfer : {false, true})
    {
        SCOPED_TRACE(chamfer ? "chamfered" : "rounded");
        QX_Mesh plain = UnitBox();
        ASSERT_TRUE(SoftenMesh(plain, 0.1f, chamfer));

        // the bottom quad (0,1,2,3) runs (0,0,0) (0,1,0) (1,1,0) (1,0,0)
        QX_Mesh mesh = UnitBox();
        AddVertex(mesh, mesh.m_vertices[2], mesh.m_vertexNormals[2]); // 24
        AddVertex(mesh, mesh.m_vertices[0], mesh.m_vertexNormals[0]); // 25
        mesh.m_faces[0] = Triangle(0, 1, 2);
        mesh.m_faces.Insert(1, Triangle(24, 3, 25));
        CSoftenLeniency leniency;
        leniency.seamAngle = 1e-3;
        CSoftenReport report;
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer, leniency, &report));
        ExpectFinding(report.seams, 1, {0, 0, 0}, "diagonal");
        ExpectClosedOutward(mesh, {0.5f, 0.5f, 0.5f});

        // Face 1 is the extra triangle; the faces after it match the box's from its face 1.
        ASSERT_EQ(mesh.FaceCount(), plain.FaceCount() + 1);
        ASSERT_EQ(mesh.VertexCount(), plain.VertexCount() + 2);
        const auto map = [](int v) { return v < 24 ? v : v == 24 ? 2 : v == 25 ? 0 : v - 2; };
        for (int v = 0; v < mesh.VertexCount(); ++v)
        {
            EXPECT_EQ(mesh.m_vertices[v], plain.m_vertices[map(v)]) << "vertex " << v;
            EXPECT_EQ(mesh.m_vertexNormals[v], plain.m_vertexNormals[map(v)]) << "vertex " << v;
        }
        for (int f = 2; f < mesh.FaceCount(); ++f)
        {
            const QX_MeshFace& face = mesh.m_faces[f];
            EXPECT_EQ(Face(map(face.vi[0]), map(face.vi[1]), map(face.vi[2]), map(face.vi[3])),
                      plain.m_faces[f - 1])
                << "face " << f;
        }
    }
}

// This test verifies a crease running into a smooth area that a seam crosses: the bottom
// square of CreaseIntoSmoothArea and a square beyond it, joined along y = 1 by a seam, the
// crease's smooth end on it, where the side square uses the seam's other vertex. The seam's
// vertices there are all that location holds, so they stay where they are, as the one vertex
// of the seamless mesh does, and the crease gets no strip vertices at that end.
TEST(SoftenLeniency, CreaseRunningIntoASeam)
{
    const float h = 1 / std::sqrt(2.0f);
    const auto make = [h](bool seam)
    {
        QX_Mesh mesh;
        const QX_3fVector up(0, 0, 1), side(1, 0, 0), between(h, 0, h);
        AddVertex(mesh, {0, 0, 0}, up);
        AddVertex(mesh, {1, 0, 0}, up);
        AddVertex(mesh, {1, 1, 0}, up);
        AddVertex(mesh, {0, 1, 0}, between); // 3: shared by the crease's faces
        AddVertex(mesh, {0, 0, 0}, side);
        AddVertex(mesh, {0, 1, 1}, side);
        AddVertex(mesh, {0, 0, 1}, side);
        AddVertex(mesh, {1, 2, 0}, up);
        AddVertex(mesh, {0, 2, 0}, up);
        mesh.m_faces.Append(Face(0, 1, 2, 3));
        mesh.m_faces.Append(Face(4, seam ? 10 : 3, 5, 6));
        if (seam)
        {
            AddVertex(mesh, {1, 1, 0}, up);      // 9, copy of 2
            AddVertex(mesh, {0, 1, 0}, between); // 10, copy of 3
            mesh.m_faces.Append(Face(10, 9, 7, 8));
        }
        else
            mesh.m_faces.Append(Face(3, 2, 7, 8));
        return mesh;
    };
    for (const bool chamfer : {false, true})
    {
        QX_Mesh plain = make(false);
        ASSERT_TRUE(SoftenMesh(plain, 0.1f, chamfer));
        QX_Mesh mesh = make(true);
        CSoftenLeniency leniency;
        leniency.seamAngle = 1.0;
        CSoftenReport report;
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer, leniency, &report));
        ExpectFinding(report.seams, 1, {1, 1, 0}, "seam");
        EXPECT_EQ(report.creases, 1);
        EXPECT_EQ(mesh.m_vertices[3], QX_3fPoint(0, 1, 0)) << "the smooth end stays";
        const auto map = [](int v) { return v < 9 ? v : v == 9 ? 2 : v == 10 ? 3 : v - 2; };
        ExpectSameUpToVertexMap(mesh, plain, map, 2);
    }
}

} // namespace
