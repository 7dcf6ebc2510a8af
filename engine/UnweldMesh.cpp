// Unwelding into a faceted mesh.
#include "engine/UnweldMesh.h"

#include "host/quxel/Mesh.h"

#include <memory>
#include <new>
#include <vector>

namespace
{

// The cast turns a negative index into a huge unsigned one, so a single comparison refuses both
// ends of the range. All four entries are tested, a triangle's repeated fourth included.
bool FaceIndicesInRange(const QX_Mesh& mesh)
{
    const unsigned vertexCount = static_cast<unsigned>(mesh.VertexCount());
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        for (const int v : face.vi)
        {
            if (static_cast<unsigned>(v) >= vertexCount)
                return false;
        }
    }
    return true;
}

// An array counts only when it runs parallel to the vertices, which is what makes reading it at a
// vertex index valid later. With no vertices the answer is false, even for an empty array.
template <class Array> bool InUse(const Array& array, int vertexCount)
{
    return array.Count() == vertexCount && vertexCount > 0;
}

// Relies on the caller having checked the face indices, since corners are looked up without a
// test. The source is not const because its face normals are recomputed in place.
std::unique_ptr<QX_Mesh> Unwelded(QX_Mesh& source)
{
    const int vertexCount = source.VertexCount();
    const int faceCount = source.FaceCount();

    // zero-area faces get no normal; they take the zero vector below
    source.ComputeFaceNormals();
    const bool faceNormals = source.m_faceNormals.Count() == faceCount;

    auto mesh = std::make_unique<QX_Mesh>();
    mesh->m_textureMappingTag = source.m_textureMappingTag;
    mesh->m_colorMappingTag = source.m_colorMappingTag;
    for (int i = 0; i < 2; ++i)
    {
        mesh->m_surfaceDomain[i] = source.m_surfaceDomain[i];
        mesh->m_surfaceScale[i] = source.m_surfaceScale[i];
        mesh->m_packedTextureDomain[i] = source.m_packedTextureDomain[i];
    }
    mesh->m_packedTextureRotated = source.m_packedTextureRotated;
    mesh->m_hiddenCount = source.m_hiddenCount;

    const bool textureCoords = InUse(source.m_textureCoords, vertexCount);
    const bool surfaceParams = InUse(source.m_surfaceParams, vertexCount);
    const bool colors = InUse(source.m_colors, vertexCount);
    const bool hidden = InUse(source.m_hidden, vertexCount);
    // Holds source positions, while the place within this list is the set's position in the new
    // mesh. If source sets 0 and 2 are in use, the list is {0, 2} and new set 1 reads from source
    // set 2.
    std::vector<int> sets; // the texture-coordinate sets that are copied
    for (int set = 0; set < source.m_textureCoordSets.Count(); ++set)
    {
        const QX_TextureCoordinates& from = source.m_textureCoordSets[set];
        if (!InUse(from.coordinates, vertexCount))
            continue;
        sets.push_back(set);
        QX_TextureCoordinates& to = mesh->m_textureCoordSets.AppendNew();
        to.tag = from.tag;
        to.dimension = from.dimension;
    }

    // One vertex is made per corner, so a quad and a triangle need 4 + 3 = 7. Reserving the exact
    // total spares the appends below from regrowing the arrays.
    int corners = 0;
    for (const QX_MeshFace& face : source.m_faces)
        corners += face.IsTriangle() ? 3 : 4;
    mesh->m_vertices.Reserve(corners);
    mesh->m_vertexNormals.Reserve(corners);
    mesh->m_faces.Reserve(faceCount);
    mesh->m_faceNormals.Reserve(faceCount);
    if (textureCoords)
        mesh->m_textureCoords.Reserve(corners);
    if (surfaceParams)
        mesh->m_surfaceParams.Reserve(corners);
    if (colors)
        mesh->m_colors.Reserve(corners);
    if (hidden)
        mesh->m_hidden.Reserve(corners);
    for (int i = 0; i < static_cast<int>(sets.size()); ++i)
        mesh->m_textureCoordSets[i].coordinates.Reserve(corners);

    for (int k = 0; k < faceCount; ++k)
    {
        const QX_MeshFace& face = source.m_faces[k];
        const QX_3fVector normal = faceNormals ? source.m_faceNormals[k] : QX_3fVector();
        const int n = face.IsTriangle() ? 3 : 4;
        QX_MeshFace unwelded;
        for (int l = 0; l < n; ++l)
        {
            const int v = face.vi[l];
            // Must come before the append: the current count is the index the new vertex is about
            // to get.
            unwelded.vi[l] = mesh->VertexCount();
            mesh->m_vertices.Append(source.m_vertices[v]);
            mesh->m_vertexNormals.Append(normal);
            if (textureCoords)
                mesh->m_textureCoords.Append(source.m_textureCoords[v]);
            for (int i = 0; i < static_cast<int>(sets.size()); ++i)
                mesh->m_textureCoordSets[i].coordinates.Append(
                    source.m_textureCoordSets[sets[i]].coordinates[v]);
            if (surfaceParams)
                mesh->m_surfaceParams.Append(source.m_surfaceParams[v]);
            if (colors)
                mesh->m_colors.Append(source.m_colors[v]);
            if (hidden)
                mesh->m_hidden.Append(source.m_hidden[v]);
        }
        // The loop fills only three entries for a triangle. After a first quad, a triangle becomes
        // 4, 5, 6, 6.
        if (n == 3)
            unwelded.vi[3] = unwelded.vi[2];
        mesh->m_faces.Append(unwelded);
        mesh->m_faceNormals.Append(normal);
    }
    return mesh;
}

} // namespace

bool UnweldMesh(QX_Mesh*& slot)
{
    if (!slot || !FaceIndicesInRange(*slot))
        return false;
    std::unique_ptr<QX_Mesh> mesh;
    try
    {
        mesh = Unwelded(*slot);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The old mesh goes only once its replacement is complete, so running out of memory leaves the
    // slot's mesh in place. Other pointers to the old mesh dangle from here on.
    delete slot;
    slot = mesh.release();
    return true;
}
