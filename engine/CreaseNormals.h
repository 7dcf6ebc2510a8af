#pragma once
// Vertex normals derived from the faces alone, for meshes that arrive without them (STL, and
// OBJ or PLY files without normals). Softening needs creases, and a crease is an edge whose
// faces use separate vertices with separate normals, so the derivation decides where the
// creases are: faces meeting at more than the crease angle get vertices of their own, faces
// meeting at less share vertices whose normal is the corner-angle weighted average of the
// faces around them.
#include "host/quxel/Mesh.h"

// The angle, in degrees, above which two faces meeting at an edge are split apart.
inline constexpr double kDefaultCreaseAngle = 30.0;

// Replaces the vertex normals of mesh by derived ones, splitting vertices where needed.
// - Faces are connected through positions (vertices at exactly equal positions are one
//   point), so faces that already use separate vertices along an edge still average their
//   normals when they meet smoothly; separate vertices are never merged, which keeps seams of
//   texture coordinates and colours.
// - An edge is smooth when exactly two faces use it and the angle between their normals is
//   at most creaseAngleDegrees; every other edge (more than two faces, a face of zero area,
//   faces wound against each other beyond the angle) is a crease.
// - Vertex k stays vertex k for the first smooth region that uses it; the copies that
//   splitting adds are appended in the order the faces and their corners first use them,
//   and carry every per-vertex array in use. A per-vertex array not in use (its count is
//   not the vertex count) is emptied, so it cannot come into use by accident as the count
//   grows. Vertices no face uses get a zero normal.
// - Linear in the mesh size (n log n where very many corners meet at one point), without the
//   mesh's topology; large meshes are shared out among threads, with the same result however
//   the work is shared.
// Answers false and leaves the mesh unchanged when a face uses an index out of range, the
// angle is not a finite number, or the vertices and four times the faces add up to more than
// INT_MAX (the numbers of corners and copies would not fit).
bool ComputeCreaseNormals(QX_Mesh& mesh, double creaseAngleDegrees = kDefaultCreaseAngle);
