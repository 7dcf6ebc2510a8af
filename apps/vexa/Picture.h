#pragma once
// Pictures of meshes drawn with software OpenGL: the render of the host program. The input
// is plain data (meshes, transforms, colours, a named view), the output an RGBA image that
// PngWrite.h writes as PNG; PictureMeshes writes the same meshes as a mesh file.
//
// How a picture looks:
// - Orthographic named views of a z-up world. The camera frames a box (the selection's or
//   the document's bounds, by default those of all items) with a margin, centred.
// - Per-vertex normals where a mesh has one per vertex, otherwise flat faces. Lighting in
//   linear space: a key light from the upper left, a weaker fill light from the lower right,
//   ambient, and a Blinn-Phong highlight of the key light, so that a rounded edge catches a
//   band of light where a sharp one stays a step between two flat shades. Both sides of a
//   face are lit (meshes of CAD parts are not always closed); the result is sRGB-encoded.
// - 4x multisampling, depth test; an optional overlay of every face's edges; selected items
//   always show theirs in the selection colour.
#include "host/quxel/Mesh.h"
#include "host/quxel/Point.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One thing to draw.
struct CPictureItem
{
    const QX_Mesh* mesh = nullptr; // borrowed; null or empty draws nothing
    QX_Xform xform = QX_Xform::Identity();
    QX_Color color = QX_Color(190, 190, 196); // alpha is ignored: items are opaque
    bool selected = false;
};

enum class EPictureView
{
    Front,  // from -y, x to the right, z up
    Back,   // from +y
    Left,   // from -x
    Right,  // from +x
    Top,    // from +z, x to the right, y up
    Bottom, // from -z, x to the right, y down
    Iso,    // from (+1, -1, +1): front, right and top at once
};

// The lower-case name ("front", ..., "iso").
const char* PictureViewName(EPictureView view);
// Reads a name as PictureViewName writes it, ignoring case; false for any other text.
bool PictureViewFromName(std::string_view name, EPictureView& view);

// An axis-aligned box in world coordinates; empty when min exceeds max on some axis.
struct CPictureBox
{
    QX_3dPoint min{1.0, 1.0, 1.0};
    QX_3dPoint max{-1.0, -1.0, -1.0};

    bool IsEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void Add(const QX_3dPoint& p);
    void Add(const CPictureBox& box);
};

// The bounds of the items as drawn: every finite vertex of every item's mesh through the
// item's transform. Empty when no item has one.
CPictureBox PictureBounds(std::span<const CPictureItem> items);

struct CPictureOptions
{
    int width = 800;  // pixels, 1 to kMaxPictureSide
    int height = 600; // pixels, 1 to kMaxPictureSide
    EPictureView view = EPictureView::Iso;
    // What the camera frames; without it (or when empty or not finite) the bounds of all
    // items.
    std::optional<CPictureBox> frame;
    bool wireframe = false;
    QX_Color background = QX_Color(236, 238, 242);
};

constexpr int kMaxPictureSide = 16384;

// Where the camera of a picture looks from, and how it maps the world onto pixels. A framed
// box that shows as a single point in the view (a point, or a line along the view
// direction) is framed as a box around it of the size of the items' bounds, or of one unit
// when those have none.
class CPictureCamera
{
public:
    CPictureCamera(std::span<const CPictureItem> items, const CPictureOptions& options);

    // x to the right and y down in pixels, the centre of pixel (i, j) at (i + 0.5, j + 0.5);
    // z the depth, 0 at the nearest point of the items and the framed box, 1 at the
    // farthest.
    QX_3dPoint ToPixel(const QX_3dPoint& world) const;

    // From world coordinates into the camera's: x to the right, y up, z towards the viewer,
    // in model units, origin at the centre of the picture.
    const QX_Xform& View() const { return m_view; }
    // From the camera's coordinates into OpenGL's clip space, with y turned so that the
    // first row OpenGL reads back is the picture's top row.
    const QX_Xform& Projection() const { return m_projection; }

private:
    QX_Xform m_view;
    QX_Xform m_projection;
    int m_width = 1;
    int m_height = 1;
};

// Rows top first, four bytes per pixel (red, green, blue, alpha; alpha 255 everywhere).
struct CPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* Pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

struct CPictureResult
{
    bool ok = false;
    // Why no picture was made: a size out of range, no OpenGL context (naming the likely
    // missing package), memory running out in the driver.
    std::string error;
    // Faces left out, each naming the item.
    std::vector<std::string> warnings;
    int64_t triangles = 0; // triangles drawn (a quad is two)
    int64_t lines = 0;     // edge segments drawn
    // Seconds spent on each step: waiting for the context (and making it, on the first
    // picture), setting up (shaders the first time, framebuffers) and handing the meshes to
    // OpenGL, drawing them, and resolving the samples and reading the pixels back.
    double contextSeconds = 0.0;
    double uploadSeconds = 0.0;
    double drawSeconds = 0.0;
    double readSeconds = 0.0;
};

// Draws the items into picture (replaced whole). On failure picture is left empty. Uses the
// process's one OpenGL context (GlContext.h), made on the first call; safe to call from
// several threads, which then take turns. Faces naming a vertex outside their mesh are
// left out with a warning; everything else a mesh holds is drawn as it is.
CPictureResult RenderPicture(std::span<const CPictureItem> items, const CPictureOptions& options,
                             CPicture& picture);
