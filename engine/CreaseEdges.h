#pragma once
// The edges that the softening reads, found from the faces' sides without building the whole
// topology. SoftenMesh needs only the crease edges, in the topology's edge order, and whether
// any edge has more than two faces; numbering every edge and listing every edge's faces and
// every face's edges would cost it as much as the rest of the softening on a million faces.
#include "host/quxel/Array.h"

#include <cstdint>
#include <vector>

class QX_Mesh;
class QX_MeshTopVertices;

// One crease edge as the lowest side of each of its two faces along it, numbered
// face * 4 + side; side s runs from corner s to the next corner, a triangle's last side from
// corner 2 back to corner 0. side0 belongs to the lower face.
struct CCreaseSides
{
    int side0;
    int side1;
};

struct CCreaseEdges
{
    // The crease edges in QX_MeshTopology's edge order (by their lowest side, faces in index
    // order): edges of exactly two faces that use different mesh vertices at one end at least.
    QX_SimpleArray<CCreaseSides> creases;
    // Edges of more than two faces: how many, and the lower topological vertex of the first
    // of them in edge order (-1 when there is none).
    int overTwoFaces = 0;
    int firstOverTwoFaces = -1;
    // When asked for: one flag per topological vertex, 1 where an edge of more than two faces
    // ends; empty when there is none.
    std::vector<uint8_t> overTwoFacesEnds;
};

// Finds the crease edges of mesh, whose corners topVertices groups; every face index must lie
// in the vertex array. With stopAtOverTwo, answers false at the first edge of more than two
// faces found, edges then unfinished; otherwise true. markEnds fills overTwoFacesEnds. Answers
// false as well for a mesh of more than 2^29 faces, whose sides cannot be numbered.
bool FindCreaseEdges(const QX_Mesh& mesh, const QX_MeshTopVertices& topVertices, bool stopAtOverTwo,
                     bool markEnds, CCreaseEdges& edges);
