#pragma once
// Welding of near-coincident vertices before softening. The softening finds creases through
// the mesh topology, which groups only exactly equal positions, so vertices that should
// coincide but differ by rounding are first snapped onto earlier ones. Only positions change:
// no vertex is removed and faces, normals and attributes stay as they are.
//
// Distances are doubles computed from the single-precision positions; every comparison with
// the threshold is strict, so a vertex exactly at the threshold distance stays where it is.
#include "host/quxel/Point.h"

class QX_Mesh;

// The length of the shortest face edge: corners 0-1 and 1-2, then 2-0 for a triangle, 2-3 and
// 3-0 for a quad. Edges of zero length are skipped: their corners already coincide and no weld
// can collapse them further, so one of them must not turn the weld off for the whole mesh
// (nor must an edge whose length is not a number). 0 when the mesh has no faces, its first face
// is not valid, or it has no edge of non-zero length. Faces that are not valid for the vertex
// count (an index out of range or a repeated corner) are skipped, so no index held by a face
// is ever used to read outside the vertex array.
double ShortestEdgeLength(const QX_Mesh& mesh);

// The distance the softening job welds with: the threshold when it is less than half the
// shortest edge, otherwise half the shortest edge, so that welding never collapses an edge.
double WeldDistance(const QX_Mesh& mesh, double threshold);

// Moves every vertex onto an earlier vertex closer than threshold.
// - Fewer than 200 vertices: for each vertex i in order, every later vertex within threshold
//   of i's position at that moment is set to it; a vertex can move several times, the last
//   move stands.
// - 200 or more: each vertex moves onto the nearest earlier vertex, as that vertex then
//   stands, closer than threshold. Found through a spatial hash in linear time; the result is
//   the one of AutoAlignVerticesTree except where two or more distinct earlier positions are
//   exactly equally near, where the one of lowest index wins.
// A threshold of 0 or less (or not a number) moves nothing; vertices with non-finite
// coordinates neither move nor attract others.
void AutoAlignVertices(QX_Mesh& mesh, double threshold);

// The two-centre search tree that welds meshes of any size: the reference the hashed weld is
// tested against. Its depth grows with the length of a row on meshes whose vertices come in
// spatial order, so it is quadratic there; AutoAlignVertices never uses it.
void AutoAlignVerticesTree(QX_Mesh& mesh, double threshold);

// A node of the two-centre tree. A child inherits one centre from its parent (the A child the
// parent's A centre, the B child the parent's B centre) and takes the vertex whose insertion
// created it as its B centre. The covering radius of a side bounds the distance from its
// centre to every point routed to that side below this node.
struct CVertexTreeNode
{
    QX_3fPoint pointA;
    QX_3fPoint pointB;
    int indexA = -1;
    int indexB = -1;
    CVertexTreeNode* childA = nullptr; // owned
    CVertexTreeNode* childB = nullptr; // owned
    double radiusA = 0.0;
    double radiusB = 0.0;
};
