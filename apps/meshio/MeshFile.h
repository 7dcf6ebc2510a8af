#pragma once
// Reading and writing mesh files, the format chosen by the file extension (case ignored):
// .obj, .ply, .stl, .off, .gltf and .glb both ways.
//
// What readers promise:
// - Everything the file holds is checked before it reaches the mesh: indices in range,
//   finite coordinates, element counts against the size of the file before anything is
//   allocated for them, binary data long enough for what its header declares.
// - Polygons of three or four corners become triangles and quads; larger ones are fanned
//   into triangles from their first corner. Polygons of fewer than three corners are
//   skipped with a warning.
// - A per-vertex array (normals, texture coordinates, colours) is filled only when every
//   vertex has a value; otherwise it stays empty and a warning says so.
// - OBJ: every distinct combination of position, texture coordinate and normal index is one
//   mesh vertex, in order of first use by the faces; all groups and objects form one mesh.
// - STL: corners at exactly equal positions share one vertex, in order of first use; the
//   facet normals are not kept (they are face normals, not vertex normals).
// - glTF: every triangle primitive of every mesh, placed by the transforms of the nodes that
//   use it (normals by the inverse transpose, windings turned where a transform mirrors),
//   joined into one mesh; a mesh no node uses is taken as it stands.
//
// What writers promise: vertex k of the mesh is vertex k of the file and faces keep their
// order (STL, which has no shared vertices, writes each quad as two triangles in its place);
// numbers are written with enough digits to read back the same floats. Reading an OBJ file
// back gives the same vertex order when the faces first use the vertices in ascending order,
// and unused vertices are not read back from OBJ or STL.
#include "host/quxel/Mesh.h"

#include <cstdint>
#include <string>
#include <vector>

enum class EMeshFormat
{
    Unknown,
    Obj,
    Ply,
    Stl,
    Off,
    Gltf,
    Glb,
};

// The format of a path by its extension.
EMeshFormat MeshFormatOf(const std::string& path);

enum class EMeshIoStatus
{
    Ok,
    Unsupported, // unknown extension, or a format or feature not handled
    CannotOpen,  // the file cannot be opened or read
    Malformed,   // the contents are not a valid mesh of the format
    CannotWrite, // the output cannot be created or written
};

struct CMeshIoResult
{
    EMeshIoStatus status = EMeshIoStatus::Ok;
    // Names the file; for malformed contents also the line or byte offset and what is wrong.
    std::string message;
    // Things read past or dropped on the way, each naming the file.
    std::vector<std::string> warnings;

    bool Ok() const { return status == EMeshIoStatus::Ok; }
};

struct CMeshReadOptions
{
    // The most vertices a file may expand to where its own size does not bound them (glTF
    // scenes that place one mesh many times); a file needing more is refused before anything
    // is allocated for it.
    int64_t maxVertices = 50'000'000;
    // The most threads a large file is read on; 0 for as many as the machine has. The mesh,
    // warnings and messages are the same for every value.
    size_t threads = 0;
};

// Replaces mesh by the contents of the file at path. On failure the mesh is left empty.
CMeshIoResult ReadMeshFile(const std::string& path, QX_Mesh& mesh,
                           const CMeshReadOptions& options = {});

// The same from bytes already in memory; name is used in messages and, for glTF, to find
// buffers and images the file refers to.
CMeshIoResult ReadMeshBytes(EMeshFormat format, const std::string& name, const std::string& bytes,
                            QX_Mesh& mesh, const CMeshReadOptions& options = {});

struct CMeshWriteOptions
{
    bool binary = true; // PLY (little-endian) and STL; false writes their text forms
};

// Writes mesh to path in the format of its extension.
CMeshIoResult WriteMeshFile(const std::string& path, const QX_Mesh& mesh,
                            const CMeshWriteOptions& options = {});

// The file contents WriteMeshFile would write; false for a format that cannot be written.
bool WriteMeshBytes(EMeshFormat format, const QX_Mesh& mesh, const CMeshWriteOptions& options,
                    std::string& bytes);
