// Arbitrary bytes as a small mesh with options, softened through the job and directly, and as
// a point set welded by the hashed weld and by the reference tree. A softening must give a
// valid mesh (finite where the input is) or refuse it unchanged; the two welds must agree but
// where distinct earlier positions are exactly equally near.
#include "engine/AutoAlign.h"
#include "engine/SoftenMesh.h"
#include "engine/SofteningJob.h"
#include "host/quxel/Mesh.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

// Reads the input front to back; past its end every read answers 0.
class CBytes
{
public:
    CBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    float Float()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = bits << 8 | Byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    bool Exhausted() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "engine fuzz: %s\n", what);
        std::abort();
    }
}

template <class T> T Pick(CBytes& in, std::initializer_list<T> values)
{
    return values.begin()[in.Byte() % values.size()];
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Coordinates on a coarse lattice, so that positions coincide and edges line up, at a scale
// from tiny to near the float limit; or raw bits.
float Coordinate(CBytes& in, bool raw, float scale)
{
    if (raw)
        return in.Float();
    const int step = static_cast<int>(in.Byte() % 9) - 4;
    return static_cast<float>(step) * 0.5f * scale;
}

bool Finite(const QX_3fPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
bool Finite(const QX_3fVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool AllFinite(const QX_Mesh& mesh)
{
    for (int v = 0; v < mesh.VertexCount(); ++v)
        if (!Finite(mesh.m_vertices[v]))
            return false;
    for (int v = 0; v < mesh.m_vertexNormals.Count(); ++v)
        if (!Finite(mesh.m_vertexNormals[v]))
            return false;
    return true;
}

bool SameMesh(const QX_Mesh& a, const QX_Mesh& b)
{
    // bitwise, so that a NaN the softening left alone counts as unchanged
    const auto same = [](const auto& x, const auto& y)
    {
        return x.Count() == y.Count() &&
               (x.Count() == 0 || std::memcmp(x.Array(), y.Array(), sizeof(x[0]) * x.Count()) == 0);
    };
    return same(a.m_vertices, b.m_vertices) && same(a.m_faces, b.m_faces) &&
           same(a.m_vertexNormals, b.m_vertexNormals) && same(a.m_faceNormals, b.m_faceNormals) &&
           same(a.m_textureCoords, b.m_textureCoords);
}

// A softened mesh: every face index in range, every per-vertex array in step with the
// vertices, every coordinate finite when the input's were.
void CheckSoftened(const QX_Mesh& mesh, const QX_Mesh& source, bool finiteInput)
{
    for (const QX_MeshFace& face : mesh.m_faces)
        for (const int index : face.vi)
            Check(index >= 0 && index < mesh.VertexCount(), "face index out of range");
    Check(mesh.m_vertexNormals.Count() == mesh.VertexCount(), "normals out of step");
    if (source.m_textureCoords.Count() == source.VertexCount())
        Check(mesh.m_textureCoords.Count() == mesh.VertexCount(), "texture coordinates out of step");
    Check(!finiteInput || AllFinite(mesh), "a finite mesh softened to something not finite");
    for (int v = 0; v < source.VertexCount(); ++v)
        Check(mesh.m_textureCoords.Count() < source.VertexCount() ||
                  std::memcmp(&mesh.m_textureCoords[v], &source.m_textureCoords[v],
                              sizeof(QX_2fPoint)) == 0,
              "an original vertex lost its texture coordinate");
}

void SoftenAndCheck(CBytes& in)
{
    const uint8_t flags = in.Byte();
    const bool chamfer = flags & 1;
    CSoftenLeniency leniency;
    leniency.skipNonManifold = flags & 2;
    leniency.dropZeroAreaFaces = flags & 4;
    leniency.seamAngle = flags & 8 ? Pick(in, {1.0, 10.0, 0.001, 90.0, 180.0, 400.0, -5.0,
                                               std::numeric_limits<double>::quiet_NaN()})
                                   : 0.0;
    const bool autoAlign = flags & 16;
    const bool rawCoordinates = flags & 32;
    const bool faceNormals = flags & 64;
    const bool textureCoords = flags & 128;
    const float scale = Pick(in, {1.0f, 1e-3f, 1e13f, 1e20f, 1e30f, 3e38f, 1e-30f, 1e-40f});
    const float softening =
        Pick(in, {0.1f, 0.0f, 1.0f, 5.0f, 1e-3f, -0.1f, 1e30f, 3e38f, kInf, kNaN, 1e-30f}) * scale;
    const double threshold = Pick(in, {1e-4, 0.01, 0.3, 1.0, 1e30, 0.0, -1.0, 1e-30});

    QX_Mesh mesh;
    const int vertexCount = in.Byte() % 40;
    const int faceCount = in.Byte() % 40;
    for (int v = 0; v < vertexCount; ++v)
    {
        const float x = Coordinate(in, rawCoordinates, scale);
        const float y = Coordinate(in, rawCoordinates, scale);
        const float z = Coordinate(in, rawCoordinates, scale);
        mesh.m_vertices.Append(QX_3fPoint(x, y, z));
    }
    // the normals: lattice directions, some zero, some not unit; a short array now and then
    const int normalCount = in.Byte() == 0xff ? vertexCount / 2 : vertexCount;
    for (int v = 0; v < normalCount; ++v)
    {
        const float length = Pick(in, {1.0f, 1.0f, 1.0f, 0.5f, 3e38f, 1e-40f});
        const float x = static_cast<float>(in.Byte() % 3) - 1.0f;
        const float y = static_cast<float>(in.Byte() % 3) - 1.0f;
        const float z = static_cast<float>(in.Byte() % 3) - 1.0f;
        mesh.m_vertexNormals.Append(QX_3fVector(x, y, z) * length);
    }
    for (int f = 0; f < faceCount; ++f)
    {
        QX_MeshFace face;
        const int range = vertexCount + 2; // -1 and vertexCount are out of range
        for (int& index : face.vi)
            index = static_cast<int>(in.Byte() % range) - 1;
        if (in.Byte() & 1)
            face.vi[3] = face.vi[2];
        mesh.m_faces.Append(face);
        if (faceNormals)
            mesh.m_faceNormals.Append(QX_3fVector(0, 0, static_cast<float>(f)));
    }
    if (textureCoords)
        for (int v = 0; v < vertexCount; ++v)
            mesh.m_textureCoords.Append(QX_2fPoint(static_cast<float>(v), 0.5f));
    const bool finiteInput = AllFinite(mesh);

    // through the job
    CSofteningJob job;
    job.Init(nullptr, &mesh, softening, chamfer, autoAlign, threshold);
    job.m_leniency = leniency;
    const bool softened = job.Run();
    Check(job.m_result != nullptr, "the job gave no mesh");
    if (softened)
        CheckSoftened(*job.m_result, mesh, finiteInput);
    else
    {
        Check(SameMesh(*job.m_result, mesh), "a failed job did not give the source back");
        Check(job.m_report.creases == 0 && job.m_report.droppedFaces.count == 0,
              "a failed job reported a softening");
    }

    // directly
    QX_Mesh direct = mesh;
    CSoftenReport report;
    report.creases = 123;
    if (SoftenMesh(direct, softening, chamfer, leniency, &report))
    {
        CheckSoftened(direct, mesh, finiteInput);
        Check(report.creases >= 0, "negative crease count");
        Check(direct.FaceCount() >= mesh.FaceCount() - report.droppedFaces.count,
              "faces lost beyond the dropped ones");
        if (faceNormals)
            Check(direct.m_faceNormals.Count() == mesh.FaceCount() - report.droppedFaces.count,
                  "face normals out of step with the dropped faces");
    }
    else
    {
        Check(report.creases == 0 && report.droppedFaces.count == 0 && report.seams.count == 0,
              "a refusal reported a softening");
        // every refusal of a finite mesh happens before the mesh changes
        Check(!finiteInput || SameMesh(direct, mesh), "a refused finite mesh was changed");
    }
}

double SquaredDistance(const QX_3fPoint& a, const QX_3fPoint& b)
{
    const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    const double dz = static_cast<double>(a.z) - static_cast<double>(b.z);
    return dx * dx + dy * dy + dz * dz;
}

// The hashed weld needs 200 vertices or more; the rest of the input places them on a lattice
// (so that distances tie), a fixed pattern filling in once the input runs out.
void WeldAndCheck(CBytes& in)
{
    const double threshold = Pick(in, {0.3, 0.5, 0.75, 1.0, 1.5, 1e-3, 2.0, 0.0});
    const float scale = Pick(in, {1.0f, 0.25f, 1e13f, 1e-30f});
    const int count = 200 + in.Byte() % 100;
    QX_Mesh mesh;
    uint32_t pattern = 12345;
    for (int v = 0; v < count; ++v)
    {
        float c[3];
        for (float& x : c)
        {
            int step;
            if (!in.Exhausted())
                step = in.Byte() % 16;
            else
            {
                pattern = pattern * 1103515245u + 12345u;
                step = static_cast<int>(pattern >> 16) % 16;
            }
            x = (static_cast<float>(step) * 0.25f - 2.0f) * scale;
        }
        mesh.m_vertices.Append(QX_3fPoint(c[0], c[1], c[2]));
    }
    const QX_Mesh source = mesh;
    QX_Mesh tree = mesh;
    AutoAlignVertices(mesh, threshold * scale);
    AutoAlignVerticesTree(tree, threshold * scale);
    for (int v = 0; v < count; ++v)
    {
        const QX_3fPoint h = mesh.m_vertices[v], t = tree.m_vertices[v];
        if (std::memcmp(&h, &t, sizeof h) == 0)
            continue;
        // The first difference must be a tie: both are earlier positions (the same in both
        // results so far) exactly equally near the vertex, and the hash took the lower index.
        const QX_3fPoint p = source.m_vertices[v];
        Check(SquaredDistance(p, h) == SquaredDistance(p, t), "the welds disagree without a tie");
        int hashIndex = -1, treeIndex = -1;
        for (int u = 0; u < v; ++u)
        {
            if (hashIndex < 0 && mesh.m_vertices[u] == h)
                hashIndex = u;
            if (treeIndex < 0 && mesh.m_vertices[u] == t)
                treeIndex = u;
        }
        Check(hashIndex >= 0 && treeIndex >= 0, "a weld moved a vertex to no earlier position");
        Check(hashIndex < treeIndex, "on a tie the hash did not take the lowest index");
        break; // later vertices see different positions
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBytes in(data, size);
    if (in.Byte() & 1)
        WeldAndCheck(in);
    else
        SoftenAndCheck(in);
    return 0;
}
