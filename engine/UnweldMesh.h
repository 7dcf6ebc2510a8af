#pragma once
// Faceted output: a mesh in which no vertex is shared between faces and every vertex normal is
// the normal of its face.
class QX_Mesh;

// Replaces the mesh in slot by its unwelded copy: every face corner gets a vertex of its own,
// carrying the face normal and the attributes (texture coordinates, texture-coordinate sets,
// surface parameters, colours, hidden flags) of the corner's vertex, for each of these arrays
// that is as long as the vertex array; shorter ones are dropped. Faces keep their order and
// kind (a triangle's fourth index repeats its third); mesh-level mapping values are kept.
// The old mesh is deleted. Answers false and leaves the slot as it is when it is null, when a
// face uses an index outside the vertex array, or when memory runs out.
bool UnweldMesh(QX_Mesh*& slot);
