/*
 * Merges the items' meshes into a single world-space mesh and hands it to the mesh file writer,
 * turning a refusal or a lack of memory into a failed result. The joining takes two passes: the
 * first counts what each item contributes and settles whether normals survive, the second copies.
 * Both apply the same face test, so the reserved sizes match what is appended.
 */
#include "apps/vexa/PictureMeshes.h"

#include <cstdint>
#include <new>

namespace
{

bool Drawable(const QX_MeshFace& face, int vertexCount)
{
    for (int index : face.vi)
        if (index < 0 || index >= vertexCount)
            return false;
    return true;
}

// The sign of the determinant of the upper 3 x 3 part decides; translation plays no role. Scales
// of (-1, 1, 1) give -1 and mirror, (-1, -1, 1) give +1 and only rotate, and a flattening (1, 1,
// 0) gives 0 and counts as not mirroring.
bool Mirrors(const QX_Xform& xform)
{
    const auto& m = xform.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det < 0.0;
}

} // namespace

bool JoinPictureMeshes(std::span<const CPictureItem> items, QX_Mesh& joined)
{
    joined = QX_Mesh();
    // What is kept, sized before anything is copied.
    std::vector<int> drawnFaces(items.size(), 0);
    // Summed in 64 bits so that many int counts cannot wrap before the check against INT32_MAX,
    // which the casts to int below rely on.
    int64_t vertexTotal = 0, faceTotal = 0;
    bool normals = true;
    for (size_t k = 0; k < items.size(); ++k)
    {
        const QX_Mesh* mesh = items[k].mesh;
        if (!mesh)
            continue;
        for (const QX_MeshFace& face : mesh->m_faces)
            drawnFaces[k] += Drawable(face, mesh->VertexCount()) ? 1 : 0;
        // Passed over before normals is updated, so a mesh with neither normals nor a drawable
        // face does not cost the other items theirs.
        if (drawnFaces[k] == 0)
            continue;
        vertexTotal += mesh->VertexCount();
        faceTotal += drawnFaces[k];
        normals = normals && mesh->HasVertexNormals();
    }
    if (vertexTotal > INT32_MAX || faceTotal > INT32_MAX)
        return false;
    joined.m_vertices.Reserve(int(vertexTotal));
    joined.m_faces.Reserve(int(faceTotal));
    if (normals)
        joined.m_vertexNormals.Reserve(int(vertexTotal));

    for (size_t k = 0; k < items.size(); ++k)
    {
        // A count above zero also proves that the mesh pointer is not null.
        if (drawnFaces[k] == 0)
            continue;
        const QX_Mesh& mesh = *items[k].mesh;
        const QX_Xform& xform = items[k].xform;
        // Read before this item's vertices go in: after an item of 8 vertices, the next one's
        // index 3 becomes 11.
        const int offset = joined.VertexCount();
        for (const QX_3fPoint& v : mesh.m_vertices)
            joined.m_vertices.Append(xform * v);
        if (normals)
        {
            // A singular transform has no inverse transpose; its own upper part still turns
            // the normals as the faces turn, as the picture draws them.
            QX_Xform normalXform;
            if (!xform.NormalTransform(normalXform))
                normalXform = xform;
            for (const QX_3fVector& n : mesh.m_vertexNormals)
            {
                QX_3fVector turned = normalXform.TransformVector(n);
                turned.Unitize();
                joined.m_vertexNormals.Append(turned);
            }
        }
        const bool mirrors = Mirrors(xform);
        for (const QX_MeshFace& face : mesh.m_faces)
        {
            if (!Drawable(face, mesh.VertexCount()))
                continue;
            QX_MeshFace placed{{face.vi[0] + offset, face.vi[1] + offset, face.vi[2] + offset,
                                face.vi[3] + offset}};
            if (mirrors)
                placed.Flip();
            joined.m_faces.Append(placed);
        }
    }
    return true;
}

CMeshIoResult WritePictureMeshes(const std::string& path, std::span<const CPictureItem> items)
{
    CMeshIoResult result;
    try
    {
        QX_Mesh joined;
        if (JoinPictureMeshes(items, joined))
            return WriteMeshFile(path, joined);
        result.message = path + ": cannot write: the meshes hold more than 2^31 - 1 vertices or "
                                "faces together";
    }
    catch (const std::bad_alloc&)
    {
        result.message = path + ": cannot write: out of memory joining the meshes";
    }
    result.status = EMeshIoStatus::CannotWrite;
    return result;
}
