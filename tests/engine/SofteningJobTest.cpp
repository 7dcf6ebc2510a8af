#include "engine/SofteningJob.h"

#include "engine/AutoAlign.h"
#include "engine/SoftenMesh.h"

#include "TestMeshes.h"

#include <memory>

namespace
{

using namespace enginetest;

// The two squares, with the second square's crease vertices a hair off the first's: only a
// weld makes the crease visible to the topology.
QX_Mesh NearlyTouchingSquares()
{
    QX_Mesh mesh = TwoSquares();
    mesh.m_vertices[4] = QX_3fPoint(0, 1e-6f, 0);
    mesh.m_vertices[5] = QX_3fPoint(0, 1, 1e-6f);
    return mesh;
}

// This test verifies that the job softens a copy and never the source, welds first when
// asked, and hands out an unwelded copy of the source when the softening fails.
TEST(SofteningJob, RunWeldsAndSoftensACopy)
{
    struct Case
    {
        const char* what;
        QX_Mesh source;
        bool autoAlign;
        bool softened;
        int vertices;
    };
    QX_Mesh noNormals = NearlyTouchingSquares();
    noNormals.m_vertexNormals.Empty();
    Case cases[] = {
        {"welded first", NearlyTouchingSquares(), true, true, 12},
        {"no weld, no crease", NearlyTouchingSquares(), false, true, 8},
        {"no normals", noNormals, true, false, 8},
    };
    for (Case& c : cases)
    {
        const QX_Mesh before = c.source;
        CSofteningJob job;
        job.Init(nullptr, &c.source, 0.1, false, c.autoAlign, 1e-4);
        EXPECT_EQ(job.m_result, nullptr) << "Init computes nothing";
        EXPECT_EQ(job.Run(), c.softened) << c.what;
        ASSERT_NE(job.m_result, nullptr) << c.what;
        EXPECT_EQ(job.m_result->VertexCount(), c.vertices) << c.what;
        EXPECT_TRUE(SameGeometry(c.source, before)) << c.what << ": the source must not change";
        if (!c.softened)
        {
            EXPECT_TRUE(SameGeometry(*job.m_result, before))
                << c.what << ": a failed run yields the source, not the welded copy";
        }
    }
}

// This test verifies who owns the result: the job until TakeResult, which hands over the
// very mesh GetResult showed, and a second request never runs the job again.
TEST(SofteningJob, ResultOwnership)
{
    const QX_Mesh source = TwoSquares();
    CSofteningJob job;
    job.Init(nullptr, &source, 0.1, true, true, 1e-10);
    QX_Mesh* first = job.GetResult();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->VertexCount(), 16);
    first->m_vertices.Empty(); // a second run would rebuild it
    EXPECT_EQ(job.GetResult(), first);
    EXPECT_EQ(first->VertexCount(), 0);

    QX_Mesh* taken = job.TakeResult();
    EXPECT_EQ(taken, first);
    EXPECT_EQ(job.m_result, nullptr);
    delete taken;

    std::unique_ptr<QX_Mesh> fresh(job.TakeResult());
    ASSERT_NE(fresh, nullptr) << "an empty job runs again";
    EXPECT_EQ(fresh->VertexCount(), 16);

    job.GetResult();
    job.FreeResult();
    EXPECT_EQ(job.m_result, nullptr);
    job.GetResult(); // the destructor frees what is still held (checked by the leak sanitizer)

    CSofteningJob empty;
    empty.Init(nullptr, nullptr, 0.1, false, false, 0);
    EXPECT_FALSE(empty.Run());
    EXPECT_EQ(empty.GetResult(), nullptr);
}

// This test verifies the weld distance of the job: the threshold, capped at half the
// shortest edge, and 0 (no weld) for a mesh without faces.
TEST(SofteningJob, WeldDistanceIsCappedAtHalfTheShortestEdge)
{
    // vertex 4 lies 0.0004 from vertex 0, the shortest edge (0-1) is 0.001 long
    QX_Mesh mesh;
    AddVertex(mesh, {0, 0, 0}, {0, 0, 1});
    AddVertex(mesh, {0.001f, 0, 0}, {0, 0, 1});
    AddVertex(mesh, {0.001f, 0.001f, 0}, {0, 0, 1});
    AddVertex(mesh, {0, 0.001f, 0}, {0, 0, 1});
    AddVertex(mesh, {0.0004f, 0, 0}, {0, 0, 1});
    mesh.m_faces.Append(Face(0, 1, 2, 3));
    EXPECT_EQ(WeldDistance(mesh, 0.001), ShortestEdgeLength(mesh) * 0.5);
    struct Case
    {
        double threshold;
        bool welds;
    };
    for (const Case c : {Case{0.001, true}, Case{0.0003, false}, Case{1.0, true}})
    {
        CSofteningJob job;
        job.Init(nullptr, &mesh, 0.0, false, true, c.threshold);
        const QX_Mesh* result = job.GetResult();
        EXPECT_EQ(result->m_vertices[4] == result->m_vertices[0], c.welds) << c.threshold;
        EXPECT_EQ(result->m_vertices[2], mesh.m_vertices[2]) << "never collapses an edge";
    }
}

// This test verifies that softening 0 still copies, welds and builds zero-width strips.
TEST(SofteningJob, SofteningZeroBuildsZeroWidthStrips)
{
    const QX_Mesh source = NearlyTouchingSquares();
    CSofteningJob job;
    job.Init(nullptr, &source, 0.0, false, true, 1e-4);
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(job.m_result->VertexCount(), 12);
    EXPECT_EQ(job.m_result->FaceCount(), 4);
    EXPECT_EQ(job.m_result->m_vertices[0], job.m_result->m_vertices[8]);
}

} // namespace

namespace
{

using namespace enginetest;

// This test verifies that Run fills the job's report from its softening, and clears it when
// the result is the unchanged source.
TEST(SofteningJob, RunReportsItsSoftening)
{
    QX_Mesh source = UnitBox();
    CSofteningJob job;
    job.Init(nullptr, &source, 0.1, false, true, 1e-4);
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(job.m_report.creases, 12);

    source.m_vertexNormals.Empty();
    ASSERT_FALSE(job.Run());
    EXPECT_EQ(job.m_report.creases, 0);
}

} // namespace

namespace
{

using namespace enginetest;

// A job whose bound options come from a value the test changes, standing in for an object's
// stored settings; it counts how often the engine asks.
class CountingBoundJob : public CSofteningJob
{
public:
    CSofteningOptions stored;
    int reads = 0;

protected:
    CSofteningOptions BoundOptions() override
    {
        ++reads;
        return stored;
    }
};

// This test verifies that a bound job softens with the options its hook reads when it runs,
// not with those given to Init, and that an unbound job never asks the hook.
TEST(SofteningJob, BoundJobReadsItsOptionsWhenItRuns)
{
    const QX_Mesh source = NearlyTouchingSquares();
    // The engine only passes the object on; it never looks at it.
    static char objectStandIn;
    const CVexaObject* object = reinterpret_cast<const CVexaObject*>(&objectStandIn);

    CountingBoundJob job;
    job.stored = {0.2, false, false, 0.0};
    job.Init(object, &source, 5.0, true, true, 1e-4);
    EXPECT_EQ(job.reads, 0) << "Init reads nothing";
    job.stored.autoAlign = true; // changed between Init and the run: the run must see it
    job.stored.autoAlignThreshold = 1e-4;
    const QX_Mesh* result = job.GetResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(job.reads, 1);
    EXPECT_EQ(result->VertexCount(), 12) << "welded, as the options read at run time say";
    // vertex 0 lies on the crease and moves into the first square by the bound amount
    EXPECT_FLOAT_EQ(result->m_vertices[0].x, 0.2f) << "softened by the bound amount, not by 5";

    job.stored.softening = 0.3;
    EXPECT_EQ(job.GetResult(), result) << "a result already held is not affected";
    EXPECT_EQ(job.reads, 1);

    CountingBoundJob unbound;
    unbound.Init(nullptr, &source, 0.1, false, true, 1e-4);
    ASSERT_TRUE(unbound.Run());
    EXPECT_EQ(unbound.reads, 0);

    CSofteningJob plain; // the engine's own hook keeps Init's values
    plain.Init(object, &source, 0.1, false, false, 0.0);
    ASSERT_TRUE(plain.Run());
    EXPECT_EQ(plain.m_result->VertexCount(), 8) << "not welded, as given to Init";
}

} // namespace
