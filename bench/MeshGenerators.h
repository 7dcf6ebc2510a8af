#pragma once
// Meshes for the benchmark programs, built in spatial (row) order so that vertex and face
// indices follow the layout as in meshes read from files. Every mesh has vertex and face
// normals and outward winding (counter-clockwise seen from outside).
#include "host/quxel/Mesh.h"

namespace bench
{

// The kinds of mesh the benchmarks run on, named in the benchmarks' names.
enum class Kind
{
    Boxes,
    Cylinders,
    Grid,
};

const char* KindName(Kind kind);

// boxCount unit boxes, each with split normals: 24 vertices and 6 quads of its own, so its
// 12 edges are all creases. The boxes stand 2 units apart in rows of ceil(sqrt(boxCount))
// along x, the rows following each other along y.
QX_Mesh MakeBoxes(int boxCount);

// One closed cylinder of radius 1 and height 2 around the z axis, its base centred on base:
// segments x rings side quads sharing their vertices, with radial (averaged) normals, and
// two caps of their own vertices with flat normals, each a fan of segments triangles around
// a centre vertex, so the two rims are creases and the sides are smooth.
// Faces: segments * (rings + 2); vertices: segments * (rings + 3) + 2.
void AppendCylinder(QX_Mesh& mesh, int segments, int rings, const QX_3fPoint& base);

// Enough cylinders of segments x rings to have at least faceCount faces, 3 units apart in
// rows as MakeBoxes lays out its boxes.
QX_Mesh MakeCylinders(int faceCount, int segments = 32, int rings = 8);

// A flat grid of rows x columns vertices one unit apart in the plane z = 0, row by row,
// with (rows - 1) x (columns - 1) quads and the normal (0,0,1) everywhere.
QX_Mesh MakeGrid(int rows, int columns);

// A copy of mesh as a file without normals brings it: vertices at exactly equal positions
// become one, numbered in the order of their lowest vertex, faces renumbered to them, and
// no vertex or face normals. Only positions and faces are kept.
QX_Mesh MakeWelded(const QX_Mesh& mesh);

} // namespace bench
