#include "bench/MeshGenerators.h"

#include "host/quxel/PointHash.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace bench
{

const char* KindName(Kind kind)
{
    switch (kind)
    {
    case Kind::Boxes:
        return "boxes";
    case Kind::Cylinders:
        return "cylinders";
    case Kind::Grid:
        return "grid";
    }
    return "";
}

namespace
{

// Columns of a row layout of count items: ceil(sqrt(count)).
int RowLength(int count)
{
    int columns = static_cast<int>(std::sqrt(static_cast<double>(count)));
    while (columns * columns < count)
        ++columns;
    return columns > 0 ? columns : 1;
}

QX_3fPoint RowPosition(int index, int columns, float spacing)
{
    return {static_cast<float>(index % columns) * spacing,
            static_cast<float>(index / columns) * spacing, 0.0f};
}

void AppendQuad(QX_Mesh& mesh, int a, int b, int c, int d, const QX_3fVector& normal)
{
    mesh.m_faces.Append(QX_MeshFace{{a, b, c, d}});
    mesh.m_faceNormals.Append(normal);
}

void AppendVertex(QX_Mesh& mesh, const QX_3fPoint& p, const QX_3fVector& normal)
{
    mesh.m_vertices.Append(p);
    mesh.m_vertexNormals.Append(normal);
}

} // namespace

QX_Mesh MakeBoxes(int boxCount)
{
    // Corners of the unit box, each side listed counter-clockwise seen from outside.
    struct Side
    {
        float normal[3];
        float corners[4][3];
    };
    static const Side sides[6] = {
        {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
        {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
        {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
        {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
        {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
    };
    const int count = boxCount > 0 ? boxCount : 0;
    QX_Mesh mesh(count * 6, count * 24, true, false);
    mesh.m_faceNormals.Reserve(count * 6);
    const int columns = RowLength(count);
    for (int box = 0; box < count; ++box)
    {
        const QX_3fPoint origin = RowPosition(box, columns, 2.0f);
        for (const Side& side : sides)
        {
            const QX_3fVector normal(side.normal[0], side.normal[1], side.normal[2]);
            const int first = mesh.VertexCount();
            for (const auto& corner : side.corners)
                AppendVertex(mesh, origin + QX_3fVector(corner[0], corner[1], corner[2]), normal);
            AppendQuad(mesh, first, first + 1, first + 2, first + 3, normal);
        }
    }
    return mesh;
}

void AppendCylinder(QX_Mesh& mesh, int segments, int rings, const QX_3fPoint& base)
{
    const float height = 2.0f;
    const auto rim = [&](int segment, float z)
    {
        const double angle = 2.0 * std::numbers::pi * segment / segments;
        return QX_3fPoint(base.x + static_cast<float>(std::cos(angle)),
                          base.y + static_cast<float>(std::sin(angle)), base.z + z);
    };
    const auto radial = [&](int segment)
    {
        const double angle = 2.0 * std::numbers::pi * segment / segments;
        return QX_3fVector(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)),
                           0.0f);
    };

    // sides: rings + 1 circles of shared vertices, each quad running counter-clockwise
    const int sideStart = mesh.VertexCount();
    for (int ring = 0; ring <= rings; ++ring)
        for (int s = 0; s < segments; ++s)
            AppendVertex(mesh, rim(s, height * static_cast<float>(ring) / rings), radial(s));
    for (int ring = 0; ring < rings; ++ring)
        for (int s = 0; s < segments; ++s)
        {
            const int next = (s + 1) % segments;
            const int a = sideStart + ring * segments + s;
            const int b = sideStart + ring * segments + next;
            const int c = b + segments, d = a + segments;
            const double middle = 2.0 * std::numbers::pi * (s + 0.5) / segments;
            AppendQuad(mesh, a, b, c, d,
                       QX_3fVector(static_cast<float>(std::cos(middle)),
                                   static_cast<float>(std::sin(middle)), 0.0f));
        }

    // caps: their own rim vertices and a centre, fanned
    for (int cap = 0; cap < 2; ++cap)
    {
        const float z = cap == 0 ? 0.0f : height;
        const QX_3fVector normal(0.0f, 0.0f, cap == 0 ? -1.0f : 1.0f);
        const int centre = mesh.VertexCount();
        AppendVertex(mesh, base + QX_3fVector(0.0f, 0.0f, z), normal);
        for (int s = 0; s < segments; ++s)
            AppendVertex(mesh, rim(s, z), normal);
        for (int s = 0; s < segments; ++s)
        {
            const int here = centre + 1 + s, next = centre + 1 + (s + 1) % segments;
            // The bottom is seen from below, which reverses the fan.
            if (cap == 0)
                AppendQuad(mesh, centre, next, here, here, normal);
            else
                AppendQuad(mesh, centre, here, next, next, normal);
        }
    }
}

QX_Mesh MakeCylinders(int faceCount, int segments, int rings)
{
    segments = segments >= 3 ? segments : 3;
    rings = rings >= 1 ? rings : 1;
    const int perCylinder = segments * (rings + 2);
    const int count = faceCount > 0 ? (faceCount + perCylinder - 1) / perCylinder : 0;
    const int vertices = segments * (rings + 3) + 2;
    QX_Mesh mesh(count * perCylinder, count * vertices, true, false);
    mesh.m_faceNormals.Reserve(count * perCylinder);
    const int columns = RowLength(count);
    for (int i = 0; i < count; ++i)
        AppendCylinder(mesh, segments, rings, RowPosition(i, columns, 3.0f));
    return mesh;
}

QX_Mesh MakeGrid(int rows, int columns)
{
    rows = rows > 0 ? rows : 0;
    columns = columns > 0 ? columns : 0;
    const int quads = rows > 1 && columns > 1 ? (rows - 1) * (columns - 1) : 0;
    QX_Mesh mesh(quads, rows * columns, true, false);
    mesh.m_faceNormals.Reserve(quads);
    const QX_3fVector up(0.0f, 0.0f, 1.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            AppendVertex(mesh, QX_3fPoint(static_cast<float>(c), static_cast<float>(r), 0.0f), up);
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
        {
            const int a = r * columns + c;
            AppendQuad(mesh, a, a + 1, a + 1 + columns, a + columns, up);
        }
    return mesh;
}

QX_Mesh MakeWelded(const QX_Mesh& mesh)
{
    struct Hash
    {
        size_t operator()(const QX_3fPoint& p) const { return QX_PointHash(p); }
    };
    std::unordered_map<QX_3fPoint, int, Hash> index;
    index.reserve(static_cast<size_t>(mesh.VertexCount()));
    QX_Mesh welded(mesh.FaceCount(), mesh.VertexCount(), false, false);
    QX_SimpleArray<int> to;
    to.SetCount(mesh.VertexCount());
    for (int v = 0; v < mesh.VertexCount(); ++v)
    {
        const auto [it, added] = index.try_emplace(mesh.m_vertices[v], welded.VertexCount());
        if (added)
            welded.m_vertices.Append(mesh.m_vertices[v]);
        to[v] = it->second;
    }
    for (QX_MeshFace face : mesh.m_faces)
    {
        for (int& v : face.vi)
            v = to[v];
        welded.m_faces.Append(face);
    }
    return welded;
}

} // namespace bench
