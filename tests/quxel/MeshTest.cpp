/*
 * Builds small meshes by hand and checks what the mesh operations leave in the vertex, face and
 * optional arrays: flipping, copying, appending, splitting quads and computing normals. A face
 * holds four vertex indices, and a triangle repeats its third index as the fourth. Topology is
 * built on request and kept by the mesh, so several tests ask for it before changing the mesh, to
 * show that a stale one does not survive. Many cases use broken faces on purpose, since the
 * operations must cope with indices that name no vertex.
 */
#include "host/quxel/Mesh.h"
#include "host/quxel/MeshTopology.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks no index itself, which lets the tests below build faces naming missing vertices.
QX_Mesh MeshOf(std::initializer_list<QX_3fPoint> points, std::initializer_list<QX_MeshFace> faces)
{
    QX_Mesh mesh;
    for (const QX_3fPoint& p : points)
        mesh.m_vertices.Append(p);
    for (const QX_MeshFace& f : faces)
        mesh.m_faces.Append(f);
    return mesh;
}

// A unit square in z = 0 as one quad.
QX_Mesh Square()
{
    return MeshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {QX_MeshFace{{0, 1, 2, 3}}});
}

// Flipping keeps the first corner and reverses the order of the rest. A quad swaps its second and
// fourth index, while a triangle swaps its second and third and then repeats the new third, so
// {0,1,2,2} becomes {0,2,1,1} and is still a triangle.
TEST(MeshFace, ValidityAndFlip)
{
    struct Case
    {
        QX_MeshFace face;
        bool valid; // for 4 vertices
        QX_MeshFace flipped;
    } cases[] = {
        {{{0, 1, 2, 3}}, true, {{0, 3, 2, 1}}},
        {{{0, 1, 2, 2}}, true, {{0, 2, 1, 1}}},
        {{{3, 0, 1, 1}}, true, {{3, 1, 0, 0}}},
        {{{0, 1, 2, 4}}, false, {{0, 4, 2, 1}}},   // index past the vertices
        {{{-1, 1, 2, 2}}, false, {{-1, 2, 1, 1}}}, // negative index
        {{{0, 0, 1, 1}}, false, {{0, 1, 0, 0}}},   // triangle with a repeated corner
        {{{0, 1, 0, 2}}, false, {{0, 2, 0, 1}}},   // quad with a repeated corner
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.face.IsValid(4), c.valid) << c.face.vi[0] << c.face.vi[1] << c.face.vi[2];
        QX_MeshFace f = c.face;
        f.Flip();
        EXPECT_EQ(f, c.flipped) << c.face.vi[0] << c.face.vi[1] << c.face.vi[2];
        EXPECT_EQ(f.IsTriangle(), c.face.IsTriangle());
        f.Flip();
        EXPECT_EQ(f, c.face) << "flipping twice restores the face";
    }
}

TEST(Mesh, CopyIsDeepAndBuildsItsOwnTopology)
{
    QX_Mesh original = Square();
    original.m_colors.SetCount(4);
    original.m_textureCoordSets.AppendNew().coordinates.SetCount(4);
    // The topology is built before copying, so a copy that merely took over the pointer would be
    // caught by the address check below.
    const QX_MeshTopology* originalTopology = &original.Topology();

    QX_Mesh copy(original);
    copy.m_vertices[0] = QX_3fPoint(5, 5, 5);
    copy.m_colors[0] = QX_Color(1, 2, 3);
    copy.m_textureCoordSets[0].coordinates[0] = QX_3fPoint(1, 1, 1);
    EXPECT_EQ(original.m_vertices[0], QX_forigin);
    EXPECT_EQ(original.m_colors[0].value, 0u);
    EXPECT_EQ(original.m_textureCoordSets[0].coordinates[0], QX_3fPoint());
    EXPECT_EQ(&copy.Topology().Mesh(), &copy) << "the copy's topology reads the copy";
    EXPECT_EQ(copy.Topology().TopVertexPoint(0), QX_3fPoint(5, 5, 5));

    // Assignment drops the target's stale topology as well.
    QX_Mesh assigned = Square();
    (void)assigned.Topology();
    assigned = copy;
    EXPECT_EQ(assigned.Topology().TopVertexPoint(0), QX_3fPoint(5, 5, 5));
    EXPECT_EQ(&original.Topology(), originalTopology) << "the source keeps its cache";
}

TEST(Mesh, OptionalArraysCountOnlyAtFullLength)
{
    QX_Mesh mesh = Square();
    EXPECT_FALSE(mesh.HasVertexNormals());
    mesh.m_vertexNormals.SetCount(3);
    EXPECT_FALSE(mesh.HasVertexNormals()) << "one normal short";
    mesh.m_vertexNormals.SetCount(4);
    EXPECT_TRUE(mesh.HasVertexNormals());
    // Zero normals do equal zero vertices here, so comparing the counts is not enough to answer
    // this.
    EXPECT_FALSE(QX_Mesh().HasVertexNormals()) << "an empty mesh has none";
    EXPECT_FALSE(mesh.HasFaceNormals());
    EXPECT_TRUE(mesh.ComputeFaceNormals());
    EXPECT_TRUE(mesh.HasFaceNormals());
    EXPECT_EQ(mesh.m_faceNormals[0], QX_3fVector(0, 0, 1));
}

TEST(Mesh, AppendKeepsOnlyArraysEveryMeshHas)
{
    QX_Mesh a = Square();
    a.m_vertexNormals.SetCount(4);
    a.m_textureCoords.SetCount(4);
    a.m_colors.SetCount(4);
    a.m_hidden.SetCount(4);
    a.m_hidden[1] = true;
    a.m_faceNormals.SetCount(1);
    a.m_textureMappingTag.mappingType = 7;

    // Three vertices against the four of a, so every index and array entry of b should land four
    // places further on.
    QX_Mesh b = MeshOf({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {QX_MeshFace{{0, 1, 2, 2}}});
    b.m_vertexNormals.SetCount(3);
    b.m_vertexNormals[2] = QX_3fVector(0, 0, 1);
    b.m_textureCoords.SetCount(3);
    b.m_colors.SetCount(2); // short: not in use
    b.m_hidden.SetCount(3);
    b.m_hidden[0] = b.m_hidden[2] = true;

    QX_Mesh joined;
    joined.Append(a);
    EXPECT_EQ(joined.m_colors.Count(), 4) << "joining onto an empty mesh takes its arrays";
    EXPECT_EQ(joined.m_textureMappingTag.mappingType, 7);
    (void)joined.Topology();
    // The topology was built just before with only the face of a; if it were kept, the face count
    // below would be 1 instead of 2.
    joined.Append(b);

    EXPECT_EQ(joined.VertexCount(), 7);
    EXPECT_EQ(joined.m_vertexNormals.Count(), 7);
    EXPECT_EQ(joined.m_vertexNormals[6], QX_3fVector(0, 0, 1));
    EXPECT_EQ(joined.m_textureCoords.Count(), 7);
    EXPECT_EQ(joined.m_colors.Count(), 0) << "b has no colours, so the joined mesh has none";
    EXPECT_EQ(joined.m_hidden.Count(), 7);
    // One hidden vertex from a and two from b; the test sets only the flags, so the total has to
    // come from the join.
    EXPECT_EQ(joined.m_hiddenCount, 3);
    EXPECT_EQ(joined.m_faceNormals.Count(), 0) << "b has no face normals";
    EXPECT_EQ(joined.m_faces[1], (QX_MeshFace{{4, 5, 6, 6}})) << "indices are offset";
    EXPECT_EQ(joined.Topology().TopFaceCount(), 2) << "the topology follows the join";

    // An index that was out of range in b must not come to name a vertex of a.
    QX_Mesh bad = MeshOf({{0, 0, 0}}, {QX_MeshFace{{-1, 0, 3, 3}}});
    QX_Mesh target = Square();
    target.Append(bad);
    // Adding the offset of 4 blindly would turn -1 into 3, a real corner of the square. Index 3 is
    // past the single vertex of bad, so it becomes -1 too, and only the valid 0 moves to 4.
    EXPECT_EQ(target.m_faces[1], (QX_MeshFace{{-1, 4, -1, -1}}));

    QX_Mesh twice = Square();
    // Source and target are the same object, so the join must work from the counts before it
    // grows: 4 vertices and 1 face.
    twice.Append(twice);
    EXPECT_EQ(twice.VertexCount(), 8);
    EXPECT_EQ(twice.m_faces[1], (QX_MeshFace{{4, 5, 6, 7}}));
}

TEST(Mesh, AppendJoinsTextureCoordinateSetsOnlyWhenTheyMatch)
{
    QX_Mesh a = Square(), b = Square();
    a.m_textureCoordSets.AppendNew().coordinates.SetCount(4);
    b.m_textureCoordSets.AppendNew().coordinates.SetCount(4);
    b.m_textureCoordSets[0].coordinates[0] = QX_3fPoint(1, 2, 3);
    QX_Mesh joined = a;
    joined.Append(b);
    ASSERT_EQ(joined.m_textureCoordSets.Count(), 1);
    EXPECT_EQ(joined.m_textureCoordSets[0].coordinates.Count(), 8);
    EXPECT_EQ(joined.m_textureCoordSets[0].coordinates[4], QX_3fPoint(1, 2, 3));

    // Now b has two sets against one in a, and even the first set, which did pair up above, is
    // lost.
    b.m_textureCoordSets.AppendNew();
    joined = a;
    joined.Append(b);
    EXPECT_EQ(joined.m_textureCoordSets.Count(), 0) << "sets that cannot be paired are dropped";
}

TEST(Mesh, QuadsSplitAlongTheShorterDiagonal)
{
    // The diagonal between corners 1 and 3 is about 1.41 long. With corner 2 at (3,3,0) the other
    // one is about 4.24, so the split runs from 1 to 3; at (0.4,0.4,0) it is about 0.57, so the
    // split runs from 0 to 2.
    struct Case
    {
        const char* what;
        QX_3fPoint corner2; // corners 0, 1 and 3 are (0,0,0), (1,0,0), (0,1,0)
        QX_MeshFace first, second;
    } cases[] = {
        // The square's diagonals are equal: the tie goes to the one from corner 0.
        {"tie", {1, 1, 0}, {{0, 1, 2, 2}}, {{0, 2, 3, 3}}},
        {"long 0-2", {3, 3, 0}, {{0, 1, 3, 3}}, {{1, 2, 3, 3}}},
        {"short 0-2", {0.4f, 0.4f, 0}, {{0, 1, 2, 2}}, {{0, 2, 3, 3}}},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, c.corner2, {0, 1, 0}, {5, 5, 5}},
                              {QX_MeshFace{{0, 1, 4, 4}}, QX_MeshFace{{0, 1, 2, 3}}});
        // The two normals differ so that one handed to the wrong face after the split would show.
        mesh.m_faceNormals.Append(QX_3fVector(1, 0, 0));
        mesh.m_faceNormals.Append(QX_3fVector(0, 0, 1));
        ASSERT_TRUE(mesh.ConvertQuadsToTriangles()) << c.what;
        ASSERT_EQ(mesh.FaceCount(), 3) << c.what;
        EXPECT_EQ(mesh.m_faces[1], c.first) << c.what;
        EXPECT_EQ(mesh.m_faces[2], c.second) << c.what;
        ASSERT_EQ(mesh.m_faceNormals.Count(), 3);
        EXPECT_EQ(mesh.m_faceNormals[0], QX_3fVector(1, 0, 0));
        EXPECT_EQ(mesh.m_faceNormals[2], QX_3fVector(0, 0, 1)) << "both halves keep the normal";
        EXPECT_FALSE(mesh.ConvertQuadsToTriangles()) << "nothing left to split";
    }
    // A quad naming missing vertices is split without reading them.
    QX_Mesh bad = MeshOf({{0, 0, 0}}, {QX_MeshFace{{0, 7, -3, 9}}});
    ASSERT_TRUE(bad.ConvertQuadsToTriangles());
    // With no lengths to compare, the split falls back to the diagonal from corner 0 and carries
    // the indices over unchanged.
    EXPECT_EQ(bad.m_faces[0], (QX_MeshFace{{0, 7, -3, -3}}));
}

TEST(Mesh, NormalsFromFaces)
{
    // A large square in z = 0 and a small one in x = 0 share the edge along y: their shared
    // vertices get a normal leaning towards the larger face.
    QX_Mesh mesh = MeshOf({{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 1}, {0, 1, 1}},
                          {QX_MeshFace{{0, 2, 3, 1}}, QX_MeshFace{{0, 1, 5, 4}},
                           QX_MeshFace{{0, 2, 2, 2}}, QX_MeshFace{{0, 1, 9, 9}}});
    // Face 2 repeats a corner and face 3 names vertex 9 of a mesh with six; each gets a zero
    // vector, and the result is false although the other normals are computed.
    EXPECT_FALSE(mesh.ComputeFaceNormals()) << "faces 2 and 3 have no normal";
    EXPECT_EQ(mesh.m_faceNormals[0], QX_3fVector(0, 0, 1));
    EXPECT_EQ(mesh.m_faceNormals[1], QX_3fVector(1, 0, 0));
    EXPECT_EQ(mesh.m_faceNormals[2], QX_fzero_vector);
    EXPECT_EQ(mesh.m_faceNormals[3], QX_fzero_vector);

    // This succeeds despite the two bad faces, because every vertex also belongs to a good one.
    EXPECT_TRUE(mesh.ComputeVertexNormals());
    ASSERT_TRUE(mesh.HasVertexNormals());
    const QX_3fVector shared = mesh.m_vertexNormals[0];
    // The faces have areas 2 and 1, so the weighted sum at the shared corner is (1,0,2), whose
    // length is the square root of 5.
    EXPECT_NEAR(shared.x, 1 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(shared.z, 2 / std::sqrt(5.0), 1e-6);
    EXPECT_EQ(mesh.m_vertexNormals[2], QX_3fVector(0, 0, 1));

    // The new vertex has index 6 and no face uses it, so its entry must be added as a zero vector
    // and the call answers false.
    mesh.m_vertices.Append(QX_3fPoint(9, 9, 9));
    EXPECT_FALSE(mesh.ComputeVertexNormals()) << "a vertex of no face gets no normal";
    EXPECT_EQ(mesh.m_vertexNormals[6], QX_fzero_vector);
}

} // namespace
