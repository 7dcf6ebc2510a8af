// Arbitrary bytes as a mesh file of one format (chosen at build time by MESH_FUZZ_FORMAT, the
// name of an EMeshFormat). A read that succeeds must hold only what the readers promise:
// face indices naming vertices, finite numbers, per-vertex arrays at full length or empty;
// and the mesh must survive being written and read again.
#include "apps/meshio/MeshFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Small enough that a file asking for more is refused long before the 2 GB limit of the
// fuzzing run, large enough for every seed.
constexpr int64_t kMaxVertices = 1'000'000;

[[noreturn]] void Broken(const char* what, const CMeshIoResult& result = {})
{
    std::fprintf(stderr, "mesh fuzz: %s %s\n", what, result.message.c_str());
    std::abort();
}

bool Finite(float v)
{
    return std::isfinite(v);
}

void CheckMesh(const QX_Mesh& mesh)
{
    const int vertices = mesh.VertexCount();
    for (int i = 0; i < vertices; ++i)
    {
        const QX_3fPoint& p = mesh.m_vertices[i];
        if (!Finite(p.x) || !Finite(p.y) || !Finite(p.z))
            Broken("a vertex that is not finite");
    }
    for (int f = 0; f < mesh.FaceCount(); ++f)
    {
        for (int index : mesh.m_faces[f].vi)
            if (index < 0 || index >= vertices)
                Broken("a face index outside the vertices");
    }
    // Per-vertex arrays are full or empty; whatever is there must be finite as well.
    const int normals = mesh.m_vertexNormals.Count();
    if (normals != 0 && normals != vertices)
        Broken("vertex normals neither full nor empty");
    for (int i = 0; i < normals; ++i)
    {
        const auto& n = mesh.m_vertexNormals[i];
        if (!Finite(n.x) || !Finite(n.y) || !Finite(n.z))
            Broken("a normal that is not finite");
    }
    const int coordinates = mesh.m_textureCoords.Count();
    if (coordinates != 0 && coordinates != vertices)
        Broken("texture coordinates neither full nor empty");
    for (int i = 0; i < coordinates; ++i)
    {
        const auto& t = mesh.m_textureCoords[i];
        if (!Finite(t.x) || !Finite(t.y))
            Broken("a texture coordinate that is not finite");
    }
    const int colors = mesh.m_colors.Count();
    if (colors != 0 && colors != vertices)
        Broken("colours neither full nor empty");
}

// The vertices that some face names: what an OBJ file gives back, since it drops the rest.
int UsedVertexCount(const QX_Mesh& mesh)
{
    std::vector<bool> used(static_cast<size_t>(mesh.VertexCount()), false);
    int count = 0;
    for (int f = 0; f < mesh.FaceCount(); ++f)
    {
        const QX_MeshFace& face = mesh.m_faces[f];
        const int corners = face.IsTriangle() ? 3 : 4;
        for (int c = 0; c < corners; ++c)
        {
            if (!used[static_cast<size_t>(face.vi[c])])
            {
                used[static_cast<size_t>(face.vi[c])] = true;
                ++count;
            }
        }
    }
    return count;
}

void RoundTrip(const QX_Mesh& mesh, EMeshFormat format, const char* name, int vertices)
{
    std::string bytes;
    if (!WriteMeshBytes(format, mesh, CMeshWriteOptions{}, bytes))
        Broken("writing failed");
    QX_Mesh back;
    CMeshReadOptions options;
    options.maxVertices = kMaxVertices;
    const CMeshIoResult result = ReadMeshBytes(format, name, bytes, back, options);
    if (!result.Ok())
        Broken("what was written does not read back:", result);
    if (back.FaceCount() != mesh.FaceCount())
        Broken("the face count changed on the way back");
    if (back.VertexCount() != vertices)
        Broken("the vertex count changed on the way back");
    CheckMesh(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EMeshFormat format = EMeshFormat::MESH_FUZZ_FORMAT;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // One target serves both glTF forms: the binary one announces itself in its first bytes.
    if (format == EMeshFormat::Gltf && bytes.compare(0, 4, "glTF") == 0)
        format = EMeshFormat::Glb;
    // A name in a folder that does not exist: a glTF file's references to other files must
    // find nothing rather than whatever lies around the fuzzing run.
    const char* name = "/nonexistent-fuzz-folder/input";

    QX_Mesh mesh;
    CMeshReadOptions options;
    options.maxVertices = kMaxVertices;
    const CMeshIoResult result = ReadMeshBytes(format, name, bytes, mesh, options);
    if (!result.Ok())
    {
        if (mesh.VertexCount() != 0 || mesh.FaceCount() != 0)
            Broken("a failed read left a mesh behind");
        return 0;
    }
    CheckMesh(mesh);
    RoundTrip(mesh, EMeshFormat::Ply, "/nonexistent-fuzz-folder/back.ply", mesh.VertexCount());
    RoundTrip(mesh, EMeshFormat::Obj, "/nonexistent-fuzz-folder/back.obj", UsedVertexCount(mesh));
    return 0;
}
