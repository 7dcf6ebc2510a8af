#pragma once
// The softening algorithm: along every crease of a mesh (an edge whose two faces use separate
// vertices, each with its own normal) the vertices are pulled a short distance into their
// faces and the gap is closed by a strip of new faces, plus small corner triangles where three
// or more vertices meet at one location.
#include "host/quxel/Point.h"

#include <cstdint>

class QX_Mesh;
class QX_MeshTopology;

// One crease edge and the vertices made for it. "0" fields belong to the edge's first face,
// "1" fields to its second; end0 and end1 are the edge's first and second topological vertex.
// Corner and strip fields are -1 where no such vertex was made.
struct CCrease
{
    int edge = -1;
    int face0 = -1;
    int face1 = -1;
    int end0 = -1;
    int end1 = -1;
    int v0End0 = -1;
    int v0End1 = -1;
    int v1End0 = -1;
    int v1End1 = -1;
    uint8_t reversed0 = 0; // 1 when face0 runs along the edge from end1 to end0
    uint8_t reversed1 = 0;
    int corner0End0 = -1;
    int corner1End0 = -1;
    int corner0End1 = -1;
    int corner1End1 = -1;
    int strip0End0 = -1;
    int strip0End1 = -1;
    int strip1End0 = -1;
    int strip1End1 = -1;
};

// Softens mesh in place by the distance softening (model units), with flat strips when
// chamfer is set and smoothly shaded ones otherwise. Answers false, the mesh untouched, for a
// mesh it refuses: no vertex normals (fewer normals than vertices), a face index outside the
// vertex array, a topology that is not manifold, or a softening that is not a number. Answers
// false with the mesh partly modified when the algorithm fails on it (an inconsistent
// topology, a result that would not be finite, which a mesh of finite coordinates and normals
// never gives); the caller then discards the mesh. A corner whose normals cancel out is refused
// untouched.
//
// The original vertices and faces keep their indices. New vertices follow in crease order;
// the new faces follow the existing ones. Every new vertex carries the surface parameters,
// texture coordinates, texture-coordinate sets and colours of the vertex it was made from,
// for each of these arrays that is as long as the vertex array. Face normals are not
// recomputed. The mesh's cached topology is dropped as soon as the mesh changes.
bool SoftenMesh(QX_Mesh& mesh, float softening, bool chamfer);

// Ways of softening meshes written by other programs, which the plug-in's render meshes do
// not need; all off by default, and with all of them off SoftenMesh behaves as above.
struct CSoftenLeniency
{
    // Soften every crease that can be, leaving alone each edge of more than two faces and
    // every vertex location that touches one (no crease ending there is softened, no vertex
    // there moves), instead of refusing the whole mesh.
    bool skipNonManifold = false;
    // Before the topology is built, drop faces with two corners at one exactly equal position
    // (their face normals go with them, when the mesh has one per face), except a quad whose
    // only such pair is two neighbouring corners: it still has area and becomes the triangle
    // of its three distinct corners (the later corner of the pair, corner 3 for the pair 3-0,
    // leaves). Faces after a dropped one move up; the rest keeps its order.
    bool dropZeroAreaFaces = false;
    // Degrees; above 0, an unwelded edge whose vertices on its two sides carry normals
    // within this angle of each other at both ends is a seam (of a texture or of parts),
    // not a crease. The vertices a seam joins are softened as one vertex: they move together,
    // and count once where the number of vertices at a location decides on a corner patch.
    double seamAngle = 0.0;
};

// How many of one kind of thing a lenient softening left alone or dropped, and where the
// first of them lies, so that a person can find it in a modeller.
struct CSoftenFinding
{
    int count = 0;
    QX_3fPoint example; // a location of the first one found; meaningful when count > 0
};

// What one softening did beyond moving vertices.
struct CSoftenReport
{
    int creases = 0;                 // crease edges softened
    CSoftenFinding nonManifoldEdges; // edges of more than two faces, left alone
    CSoftenFinding lockedCreases;    // creases left alone because an end touches such an edge
    CSoftenFinding droppedFaces;     // faces of zero area dropped
    CSoftenFinding seams;            // unwelded edges taken as seams and left smooth
    CSoftenFinding collapsedQuads;   // quads with one side of no length, kept as triangles
};

// SoftenMesh with leniencies; report, when not null, is filled in when it answers true and is
// all zero otherwise. A refused mesh is untouched, its faces included; dropped faces leave the
// mesh only when the softening then fails, which leaves it partly modified anyway.
bool SoftenMesh(QX_Mesh& mesh, float softening, bool chamfer, const CSoftenLeniency& leniency,
                CSoftenReport* report);

// The mesh vertex that face uses at topological vertex topVertex of topology, taken from the
// highest matching corner (so a triangle's repeated fourth corner answers for its third);
// -1 when the face is out of range, uses an invalid vertex, or has no corner there.
int FaceCornerVertex(const QX_MeshTopology& topology, int face, int topVertex);

// The number of crease edges SoftenMesh would find in mesh: edges of exactly two faces that
// use different vertices at one of its ends. Looks neither at normals nor at manifoldness;
// 0 for a mesh with a face index outside its vertex array.
int CountCreaseEdges(const QX_Mesh& mesh);
