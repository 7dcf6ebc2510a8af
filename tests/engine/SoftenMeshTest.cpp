#include "engine/SoftenMesh.h"
#include "engine/SofteningJob.h"

#include "TestMeshes.h"

#include <cmath>
#include <limits>

namespace
{

using namespace enginetest;

const float kTol = 1e-6f;
const float kDiag = 0.1f / std::sqrt(2.0f);

// This test verifies positions, normals, indices and windings on the smallest crease: two
// squares at a right angle, softened by 0.1 in both shadings.
TEST(SoftenMesh, TwoSquaresAtARightAngle)
{
    struct Case
    {
        bool chamfer;
        int vertices;
        QX_MeshFace strip0, strip1;
        std::vector<int> madeFrom; // the source vertex of every new vertex, in order
    };
    const Case cases[] = {
        {false, 12, Face(3, 10, 8, 0), Face(4, 9, 11, 5), {0, 4, 3, 5}},
        {true, 16, Face(13, 10, 8, 12), Face(14, 9, 11, 15), {0, 4, 3, 5, 0, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chamfer ? "chamfered" : "rounded");
        QX_Mesh mesh = TwoSquares();
        for (int v = 0; v < mesh.VertexCount(); ++v)
            mesh.m_textureCoords.Append(QX_2fPoint(float(v), 10.0f + v));
        mesh.m_colors.Append(QX_Color(7)); // shorter than the vertex array: not in use

        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, c.chamfer));
        ASSERT_EQ(mesh.VertexCount(), c.vertices);
        ASSERT_EQ(mesh.FaceCount(), 4);
        ASSERT_EQ(mesh.m_vertexNormals.Count(), c.vertices);
        EXPECT_EQ(mesh.m_faces[0], Face(0, 1, 2, 3)) << "existing faces keep their indices";
        EXPECT_EQ(mesh.m_faces[1], Face(4, 5, 6, 7));
        EXPECT_EQ(mesh.m_faces[2], c.strip0);
        EXPECT_EQ(mesh.m_faces[3], c.strip1);

        const QX_3fPoint* v = mesh.m_vertices.Array();
        ExpectNear(v[0], {0.1f, 0, 0}, kTol, "first square, end 0");
        ExpectNear(v[3], {0.1f, 1, 0}, kTol, "first square, end 1");
        ExpectNear(v[4], {0, 0, 0.1f}, kTol, "second square, end 0");
        ExpectNear(v[5], {0, 1, 0.1f}, kTol, "second square, end 1");
        EXPECT_EQ(v[1], QX_3fPoint(1, 0, 0)) << "outer vertices stay";
        EXPECT_EQ(v[6], QX_3fPoint(0, 1, 1));
        const float h = 1.0f / std::sqrt(2.0f);
        for (int s = 8; s < mesh.VertexCount(); ++s)
        {
            const bool end0 = c.madeFrom[s - 8] == 0 || c.madeFrom[s - 8] == 4;
            if (s < 12)
                ExpectNear(v[s], {0.05f, end0 ? 0.0f : 1.0f, 0.05f}, kTol, "strip vertex");
            else
                EXPECT_EQ(v[s], v[c.madeFrom[s - 8]]) << "a duplicate sits on its original";
            ExpectNear(mesh.m_vertexNormals[s], {h, 0, h}, kTol, "strip normal");
            EXPECT_EQ(mesh.m_textureCoords[s], mesh.m_textureCoords[c.madeFrom[s - 8]])
                << "vertex " << s << " carries the texture coordinate it was made from";
        }
        EXPECT_EQ(mesh.m_textureCoords.Count(), c.vertices);
        EXPECT_EQ(mesh.m_colors.Count(), 1) << "a shorter colour array is left alone";
    }
}

// This test verifies the counts, the numbering of the new vertices and faces, the offsets
// and the corner patches on the unit box, whose 12 edges are all creases ending at corners
// of three vertices.
TEST(SoftenMesh, UnitBox)
{
    for (const bool chamfer : {false, true})
    {
        SCOPED_TRACE(chamfer ? "chamfered" : "rounded");
        QX_Mesh mesh = UnitBox();
        EXPECT_EQ(CountCreaseEdges(mesh), 12);
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer));
        ASSERT_EQ(mesh.VertexCount(), chamfer ? 264 : 120);
        ASSERT_EQ(mesh.FaceCount(), 78);
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(mesh.m_faces[f], Face(4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3));
        ExpectClosedOutward(mesh, {0.5f, 0.5f, 0.5f});

        // every box vertex moves 0.1 along its square's diagonal
        ExpectNear(mesh.m_vertices[0], {kDiag, kDiag, 0}, kTol, "bottom at the origin");
        ExpectNear(mesh.m_vertices[8], {kDiag, 0, kDiag}, kTol, "front at the origin");
        ExpectNear(mesh.m_vertices[16], {0, kDiag, kDiag}, kTol, "left at the origin");
        ExpectNear(mesh.m_vertices[6], {1 - kDiag, 1 - kDiag, 1}, kTol, "top at (1,1,1)");

        // The first crease is edge (0,0,0)-(0,1,0) between the bottom (vertices 0 and 1,
        // running along it forwards) and the left side (16 and 19, backwards); its vertices
        // are 24..31: strip0End0, strip1End0, strip0End1, strip1End1, then the corners.
        const QX_3fPoint m0(kDiag / 2, kDiag, kDiag / 2);
        const QX_3fPoint m1(kDiag / 2, 1 - kDiag, kDiag / 2);
        const QX_3fPoint corner0(kDiag / 2, kDiag / 2, kDiag / 2);
        const QX_3fPoint corner1(kDiag / 2, 1 - kDiag / 2, kDiag / 2);
        const QX_3fPoint expected[8] = {m0, m0, m1, m1, corner0, corner0, corner1, corner1};
        for (int k = 0; k < 8; ++k)
            ExpectNear(mesh.m_vertices[24 + k], expected[k], kTol, "first crease's vertices");
        const float r2 = 1 / std::sqrt(2.0f), r3 = 1 / std::sqrt(3.0f);
        ExpectNear(mesh.m_vertexNormals[24], {-r2, 0, -r2}, kTol, "strip normal");
        ExpectNear(mesh.m_vertexNormals[28], {-r3, -r3, -r3}, kTol, "corner normal");
        ExpectNear(mesh.m_vertexNormals[30], {-r3, r3, -r3}, kTol, "corner normal");
        if (!chamfer)
        {
            const QX_MeshFace firstCrease[6] = {Triangle(0, 28, 24), Triangle(16, 25, 29),
                                                Triangle(1, 26, 30), Triangle(27, 19, 31),
                                                Face(1, 0, 24, 26),  Face(16, 19, 27, 25)};
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(mesh.m_faces[6 + k], firstCrease[k]) << "new face " << k;
        }
        else
        {
            // no strip or corner face shares a vertex with a box quad
            for (int f = 6; f < mesh.FaceCount(); ++f)
                for (int k = 0; k < 4; ++k)
                    EXPECT_GE(mesh.m_faces[f].vi[k], 24) << "face " << f;
        }
    }
}

// This test verifies that the corner triangles around one box corner form a fan of six
// around six coincident corner vertices, two per crease meeting there, sharing one normal.
TEST(SoftenMesh, BoxCornerFans)
{
    QX_Mesh mesh = UnitBox();
    ASSERT_TRUE(SoftenMesh(mesh, 0.1f, false));
    const QX_3fPoint corner(kDiag / 2, kDiag / 2, kDiag / 2);
    std::vector<int> centres;
    int triangles = 0;
    for (int f = 6; f < mesh.FaceCount(); ++f)
    {
        const QX_MeshFace& face = mesh.m_faces[f];
        for (int k = 0; k < 3; ++k)
        {
            const QX_3fPoint p = mesh.m_vertices[face.vi[k]];
            if (std::fabs(p.x - corner.x) + std::fabs(p.y - corner.y) + std::fabs(p.z - corner.z) <
                kTol)
            {
                EXPECT_TRUE(face.IsTriangle());
                centres.push_back(face.vi[k]);
                ++triangles;
            }
        }
    }
    EXPECT_EQ(triangles, 6);
    std::sort(centres.begin(), centres.end());
    EXPECT_EQ(std::unique(centres.begin(), centres.end()), centres.end())
        << "each triangle has its own corner vertex";
    const float r3 = 1 / std::sqrt(3.0f);
    for (int v : centres)
        ExpectNear(mesh.m_vertexNormals[v], {-r3, -r3, -r3}, kTol, "corner normal");
}

// This test verifies the offset limit: softening 1 would push the box vertices past their
// diagonals; each offset stops at a third of the distance to the diagonal, sqrt(2)/6.
TEST(SoftenMesh, OffsetsAreCappedAtAThirdOfTheCornerDistance)
{
    QX_Mesh mesh = UnitBox();
    ASSERT_TRUE(SoftenMesh(mesh, 1.0f, false));
    const float s = 1.0f / 6.0f; // sqrt(2)/6 along the diagonal
    ExpectNear(mesh.m_vertices[0], {s, s, 0}, 1e-6f, "bottom at the origin");
    ExpectNear(mesh.m_vertices[2], {1 - s, 1 - s, 0}, 1e-6f, "bottom at (1,1,0)");
    ExpectClosedOutward(mesh, {0.5f, 0.5f, 0.5f});

    QX_Mesh still = UnitBox();
    ASSERT_TRUE(SoftenMesh(still, 0.0f, false));
    for (int v = 0; v < 24; ++v)
        EXPECT_EQ(still.m_vertices[v], UnitBox().m_vertices[v]) << "softening 0 moves nothing";
    EXPECT_EQ(still.FaceCount(), 78) << "zero-width strips are still built";
}

// Two squares at a right angle that share their vertex at one end of the crease (a sharp
// edge running into a smooth area) and are split at the other.
QX_Mesh CreaseIntoSmoothArea()
{
    QX_Mesh mesh;
    const QX_3fVector up(0, 0, 1), side(1, 0, 0);
    const float h = 1 / std::sqrt(2.0f);
    AddVertex(mesh, {0, 0, 0}, up); // 0: split end
    AddVertex(mesh, {1, 0, 0}, up);
    AddVertex(mesh, {1, 1, 0}, up);
    AddVertex(mesh, {0, 1, 0}, {h, 0, h}); // 3: shared by both faces
    AddVertex(mesh, {0, 0, 0}, side);      // 4: split end
    AddVertex(mesh, {0, 1, 1}, side);
    AddVertex(mesh, {0, 0, 1}, side);
    mesh.m_faces.Append(Face(0, 1, 2, 3));
    mesh.m_faces.Append(Face(4, 3, 5, 6));
    return mesh;
}

// This test verifies that the end where the faces share their vertex gets no strip vertices,
// and that triangles replace the strip quads in both shadings.
TEST(SoftenMesh, CreaseRunningIntoASmoothArea)
{
    QX_Mesh mesh = CreaseIntoSmoothArea();
    ASSERT_TRUE(SoftenMesh(mesh, 0.1f, false));
    ASSERT_EQ(mesh.VertexCount(), 9);
    ASSERT_EQ(mesh.FaceCount(), 4);
    EXPECT_EQ(mesh.m_faces[2], Triangle(3, 7, 0)) << "triangle on the first face's side";
    EXPECT_EQ(mesh.m_faces[3], Triangle(4, 8, 3)) << "triangle on the second face's side";
    EXPECT_EQ(mesh.m_vertices[3], QX_3fPoint(0, 1, 0)) << "the shared vertex stays";
    ExpectNear(mesh.m_vertices[0], {0.1f, 0, 0}, kTol, "split vertex of the first face");
    ExpectNear(mesh.m_vertices[4], {0, 0, 0.1f}, kTol, "split vertex of the second face");
    ExpectNear(mesh.m_vertices[7], {0.05f, 0, 0.05f}, kTol, "strip vertex");

    // chamfered: duplicates 9, 10 (of 0 and 3) and 11, 12 (of 4 and 3), all with the strip
    // vertex's normal
    QX_Mesh chamfered = CreaseIntoSmoothArea();
    ASSERT_TRUE(SoftenMesh(chamfered, 0.1f, true));
    ASSERT_EQ(chamfered.VertexCount(), 13);
    EXPECT_EQ(chamfered.m_faces[2], Triangle(10, 7, 9));
    EXPECT_EQ(chamfered.m_faces[3], Triangle(11, 8, 12));
    for (int v = 9; v < 13; ++v)
        EXPECT_EQ(chamfered.m_vertexNormals[v], chamfered.m_vertexNormals[7]) << v;
}

// This test verifies that a closed mesh of mixed triangles and quads with smooth sides and
// creased rims stays closed and outward in both shadings.
TEST(SoftenMesh, PrismWithSmoothSidesAndSharpRims)
{
    for (const bool chamfer : {false, true})
    {
        QX_Mesh mesh = Prism(12);
        EXPECT_EQ(CountCreaseEdges(mesh), 24);
        const int vertices = mesh.VertexCount(), faces = mesh.FaceCount();
        ASSERT_TRUE(SoftenMesh(mesh, 0.05f, chamfer));
        EXPECT_EQ(mesh.VertexCount(), vertices + 24 * (chamfer ? 8 : 4));
        EXPECT_EQ(mesh.FaceCount(), faces + 48);
        ExpectClosedOutward(mesh, {0, 0, 0.5f});
    }
}

// This test verifies that meshes the softening cannot handle are refused untouched, and that
// no index held by a face is used to read outside the mesh's arrays.
TEST(SoftenMesh, RefusedMeshesStayUntouched)
{
    struct Case
    {
        const char* what;
        void (*damage)(QX_Mesh&);
        float softening;
        int creases; // as counted for the statistics
    };
    const Case cases[] = {
        {"no normals", [](QX_Mesh& m) { m.m_vertexNormals.Empty(); }, 0.1f, 12},
        {"fewer normals than vertices", [](QX_Mesh& m) { m.m_vertexNormals.SetCount(23); }, 0.1f,
         12},
        {"index past the end", [](QX_Mesh& m) { m.m_faces[5].vi[2] = 24; }, 0.1f, 0},
        {"negative index", [](QX_Mesh& m) { m.m_faces[3].vi[0] = -1; }, 0.1f, 0},
        {"huge index in a triangle's fourth slot", [](QX_Mesh& m) { m.m_faces[4].vi[3] = 1 << 30; },
         0.1f, 0},
        {"three faces on one edge",
         [](QX_Mesh& m)
         {
             AddVertex(m, {0, 0, 0}, {0, 0, 1});
             AddVertex(m, {0, 1, 0}, {0, 0, 1});
             AddVertex(m, {-1, 0, 0}, {0, 0, 1});
             m.m_faces.Append(Triangle(24, 25, 26));
         },
         0.1f, 11},
        {"softening not a number", [](QX_Mesh&) {}, std::numeric_limits<float>::quiet_NaN(), 12},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh = UnitBox();
        c.damage(mesh);
        const QX_Mesh before = mesh;
        EXPECT_FALSE(SoftenMesh(mesh, c.softening, false)) << c.what;
        EXPECT_TRUE(SameGeometry(mesh, before)) << c.what;
        EXPECT_EQ(CountCreaseEdges(mesh), c.creases) << c.what;
    }
}

// This test verifies that every new vertex carries the attributes of the vertex it was made
// from, for each array that is as long as the vertex array, on the corner patches too.
TEST(SoftenMesh, AttributesFollowTheirVertices)
{
    for (const bool chamfer : {false, true})
    {
        QX_Mesh mesh = UnitBox();
        QX_TextureCoordinates set;
        for (int v = 0; v < 24; ++v)
        {
            mesh.m_textureCoords.Append(QX_2fPoint(mesh.m_vertices[v].x, mesh.m_vertices[v].y));
            mesh.m_surfaceParams.Append(QX_2dPoint(v, -v));
            mesh.m_colors.Append(QX_Color(uint32_t(v)));
            set.coordinates.Append(QX_3fPoint(float(v), 0, 0));
        }
        mesh.m_textureCoordSets.Append(set);
        set.coordinates.SetCount(3); // a short set is left alone
        mesh.m_textureCoordSets.Append(set);
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer));
        const int n = mesh.VertexCount();
        ASSERT_EQ(mesh.m_textureCoords.Count(), n);
        ASSERT_EQ(mesh.m_surfaceParams.Count(), n);
        ASSERT_EQ(mesh.m_colors.Count(), n);
        ASSERT_EQ(mesh.m_textureCoordSets[0].coordinates.Count(), n);
        EXPECT_EQ(mesh.m_textureCoordSets[1].coordinates.Count(), 3);
        // The colour names the source vertex; a new vertex starts at its source's position,
        // and every face it is in shares the source's box side, so the texture coordinate
        // continues the mapping of that side.
        for (int v = 24; v < n; ++v)
        {
            const int source = int(mesh.m_colors[v].value);
            ASSERT_LT(source, 24);
            EXPECT_EQ(mesh.m_surfaceParams[v], QX_2dPoint(source, -source));
            EXPECT_EQ(mesh.m_textureCoordSets[0].coordinates[v].x, float(source));
            EXPECT_EQ(mesh.m_textureCoords[v], mesh.m_textureCoords[source]);
        }
    }
}

TEST(SoftenMesh, FaceCornerVertexTakesTheHighestMatchingCorner)
{
    QX_Mesh mesh = TwoSquares();
    mesh.m_faces.Append(Triangle(1, 2, 6));
    const QX_MeshTopology& top = mesh.Topology();
    struct Case
    {
        int face, topVertex, expected;
    };
    const Case cases[] = {
        {0, top.MeshVertexTopVertex(0), 0},
        {1, top.MeshVertexTopVertex(0), 4},
        {1, top.MeshVertexTopVertex(5), 5},
        {2, top.MeshVertexTopVertex(6), 6},
        {0, top.MeshVertexTopVertex(6), -1},
        {3, 0, -1},
        {-1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaceCornerVertex(top, c.face, c.topVertex), c.expected)
            << "face " << c.face << ", topological vertex " << c.topVertex;
}

} // namespace

namespace
{

using namespace enginetest;

// A unit square in z = 0 (normal +z) and a narrower one folded back flat onto it along the
// crease (0,0,0)-(0,1,0), facing down: a zero-thickness sheet whose crease normals cancel.
QX_Mesh FoldedSheet()
{
    QX_Mesh mesh;
    const QX_3fVector up(0, 0, 1), down(0, 0, -1);
    AddVertex(mesh, {0, 0, 0}, up);
    AddVertex(mesh, {1, 0, 0}, up);
    AddVertex(mesh, {1, 1, 0}, up);
    AddVertex(mesh, {0, 1, 0}, up);
    AddVertex(mesh, {0, 0, 0}, down);
    AddVertex(mesh, {0, 1, 0}, down);
    AddVertex(mesh, {0.5f, 1, 0}, down);
    AddVertex(mesh, {0.5f, 0, 0}, down);
    mesh.m_faces.Append(Face(0, 1, 2, 3));
    mesh.m_faces.Append(Face(4, 7, 6, 5));
    return mesh;
}

// This test verifies that a strip whose two normals cancel takes the normal of its first face
// at each end, in both shadings, instead of the zero vector.
TEST(SoftenMesh, StripOfCancellingNormalsTakesTheFirstFacesNormal)
{
    for (const bool chamfer : {false, true})
    {
        QX_Mesh mesh = FoldedSheet();
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer)) << chamfer;
        ASSERT_GT(mesh.VertexCount(), 8);
        for (int v = 8; v < mesh.VertexCount(); ++v)
            EXPECT_EQ(mesh.m_vertexNormals[v], QX_3fVector(0, 0, 1)) << chamfer << ": vertex " << v;
    }
}

} // namespace

namespace
{

using namespace enginetest;

// The unit box with every coordinate 0 made lo and every 1 made hi.
QX_Mesh BoxBetween(float lo, float hi)
{
    QX_Mesh mesh = UnitBox();
    for (QX_3fPoint& p : mesh.m_vertices)
        p = QX_3fPoint(p.x ? hi : lo, p.y ? hi : lo, p.z ? hi : lo);
    return mesh;
}

bool AllFinite(const QX_Mesh& mesh)
{
    for (int v = 0; v < mesh.VertexCount(); ++v)
    {
        const QX_3fPoint p = mesh.m_vertices[v];
        const QX_3fVector n = mesh.m_vertexNormals[v];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
            return false;
    }
    return true;
}

// This test verifies that boxes far from unit size, up to coordinates near the float limit on
// both sides of the origin and down to tiny ones, soften finitely into the box of unit size
// softened and scaled, directly and through the job.
TEST(SoftenMesh, BoxesFarFromUnitSize)
{
    const float big = 3e38f; // its box is too wide for a float: differences overflow
    struct Case
    {
        float lo, hi; // scale times the reference box's
        float scale;
        float referenceLo;
    };
    const Case cases[] = {
        {0, 1e13f, 1e13f, 0},   {0, 1e20f, 1e20f, 0},     {0, 1e30f, 1e30f, 0},
        {0, big, big, 0},       {-big, big, big, -1},     {0, 1e-30f, 1e-30f, 0},
        {0, 1e-36f, 1e-36f, 0}, {1e13f, 2e13f, 1e13f, 1},
    };
    for (const bool chamfer : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.hi);
            SCOPED_TRACE(chamfer ? "chamfered" : "rounded");
            const float referenceHi =
                float(c.referenceLo + (double(c.hi) - double(c.lo)) / double(c.scale));
            QX_Mesh reference = BoxBetween(c.referenceLo, referenceHi);
            const float softening = 0.1f * (referenceHi - c.referenceLo);
            ASSERT_TRUE(SoftenMesh(reference, softening, chamfer));

            const QX_Mesh source = BoxBetween(c.lo, c.hi);
            QX_Mesh mesh = source;
            ASSERT_TRUE(SoftenMesh(mesh, softening * c.scale, chamfer));
            ASSERT_TRUE(AllFinite(mesh));
            ASSERT_EQ(mesh.VertexCount(), reference.VertexCount());
            for (int v = 0; v < mesh.VertexCount(); ++v)
            {
                const QX_3fPoint p = mesh.m_vertices[v], r = reference.m_vertices[v];
                const double tolerance = 1e-5 * double(c.scale);
                EXPECT_NEAR(p.x, r.x * double(c.scale), tolerance) << "vertex " << v;
                EXPECT_NEAR(p.y, r.y * double(c.scale), tolerance) << "vertex " << v;
                EXPECT_NEAR(p.z, r.z * double(c.scale), tolerance) << "vertex " << v;
                ExpectNear(mesh.m_vertexNormals[v], reference.m_vertexNormals[v], 1e-5f, "normal");
            }

            CSofteningJob job;
            job.Init(nullptr, &source, softening * c.scale, chamfer, true, 1e-10);
            ASSERT_TRUE(job.Run());
            EXPECT_TRUE(AllFinite(*job.m_result));
            EXPECT_EQ(job.m_result->VertexCount(), reference.VertexCount());
        }
}

// This test verifies that normals so long that their sums overflow give the corner and strip
// normals of unit ones.
TEST(SoftenMesh, NormalsNearTheFloatLimit)
{
    for (const bool chamfer : {false, true})
    {
        QX_Mesh reference = UnitBox();
        ASSERT_TRUE(SoftenMesh(reference, 0.1f, chamfer));
        QX_Mesh mesh = UnitBox();
        for (int v = 0; v < mesh.VertexCount(); ++v)
            mesh.m_vertexNormals[v] = mesh.m_vertexNormals[v] * 3e38f;
        ASSERT_TRUE(SoftenMesh(mesh, 0.1f, chamfer));
        ASSERT_EQ(mesh.VertexCount(), reference.VertexCount());
        EXPECT_TRUE(AllFinite(mesh));
        EXPECT_TRUE(mesh.m_vertices == reference.m_vertices);
        for (int v = 24; v < mesh.VertexCount(); ++v)
        {
            QX_3fVector n = mesh.m_vertexNormals[v];
            n.Unitize(); // the box's own normals are copied as they are
            ExpectNear(n, reference.m_vertexNormals[v], 1e-6f, "new vertex normal");
        }
    }
}

// This test verifies that a softening whose result would not be finite answers false: an
// infinite normal beside a crease would reach the strip's normal.
TEST(SoftenMesh, ResultThatWouldNotBeFiniteFails)
{
    QX_Mesh mesh = TwoSquares();
    mesh.m_vertexNormals[0] = QX_3fVector(std::numeric_limits<float>::infinity(), 0, 0);
    EXPECT_FALSE(SoftenMesh(mesh, 0.1f, false));

    CSofteningJob job;
    mesh = TwoSquares();
    mesh.m_vertexNormals[0] = QX_3fVector(std::numeric_limits<float>::infinity(), 0, 0);
    job.Init(nullptr, &mesh, 0.1, false, false, 0);
    EXPECT_FALSE(job.Run());
    EXPECT_TRUE(SameGeometry(*job.m_result, mesh)) << "the job gives the source back";
}

} // namespace
