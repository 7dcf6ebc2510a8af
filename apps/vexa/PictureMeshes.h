#pragma once
// The meshes of a picture as a mesh file, for `render FILE.obj`: exactly what RenderPicture
// draws, in world coordinates.
#include "apps/meshio/MeshFile.h"
#include "apps/vexa/Picture.h"

#include <span>
#include <string>

// One mesh of the items in order, each item's vertices (all of them, so that vertex k of an
// item's mesh follows the vertices of the items before it) through its transform, and its
// faces as drawn: faces naming a vertex outside their mesh are left out, as RenderPicture
// leaves them out. Items without a mesh or without a face to draw are left out. Normals go
// through the inverse transpose and are made unit length again; they are kept only when
// every item kept has one per vertex, since a mesh either has them for every vertex or not
// at all. An item whose transform mirrors gets its faces turned (QX_MeshFace::Flip), so
// that its windings still agree with its normals. False, joined left empty, when the items
// hold more vertices or faces together than one mesh can index (2^31 - 1).
bool JoinPictureMeshes(std::span<const CPictureItem> items, QX_Mesh& joined);

// Writes the joined meshes of the items to path, in the format of its extension (apps/meshio,
// which writes through a temporary file and names path in its messages).
CMeshIoResult WritePictureMeshes(const std::string& path, std::span<const CPictureItem> items);
