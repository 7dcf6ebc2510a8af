#pragma once
// Scenes and pixel measures shared by the picture tests.
#include "apps/vexa/Picture.h"
#include "engine/SoftenMesh.h"
#include "tests/engine/TestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace picturetest
{

inline QX_Xform Translation(double x, double y, double z)
{
    QX_Xform xform(1.0);
    xform.m[0][3] = x;
    xform.m[1][3] = y;
    xform.m[2][3] = z;
    return xform;
}

inline QX_Xform Scale(double x, double y, double z)
{
    QX_Xform xform(1.0);
    xform.m[0][0] = x;
    xform.m[1][1] = y;
    xform.m[2][2] = z;
    return xform;
}

// The unit box [0,1]^3 with split normals, so its twelve edges are creases.
inline QX_Mesh SharpBox()
{
    return enginetest::UnitBox();
}

// The same box with every crease rounded by the engine.
inline QX_Mesh SoftenedBox(float softening = 0.15f)
{
    QX_Mesh mesh = enginetest::UnitBox();
    EXPECT_TRUE(SoftenMesh(mesh, softening, false)) << "the engine refused the unit box";
    return mesh;
}

// The unit box with its eight corners shared by the faces and no normals at all, as a file
// without normals brings it.
inline QX_Mesh WeldedBox()
{
    QX_Mesh mesh;
    for (int k = 0; k < 8; ++k)
        mesh.m_vertices.Append(QX_3fPoint(float(k & 1), float(k >> 1 & 1), float(k >> 2 & 1)));
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& s : sides)
        mesh.m_faces.Append(QX_MeshFace{{s[0], s[1], s[2], s[3]}});
    return mesh;
}

inline CPictureBox UnitBoxBounds()
{
    return CPictureBox{{0, 0, 0}, {1, 1, 1}};
}

inline CPicture Render(const std::vector<CPictureItem>& items, const CPictureOptions& options)
{
    CPicture picture;
    const CPictureResult result = RenderPicture(items, options, picture);
    EXPECT_TRUE(result.ok) << result.error;
    return picture;
}

// Rec. 709 weights on the encoded values: enough to tell brighter from darker.
inline double Luma(const CPicture& picture, int x, int y)
{
    const uint8_t* p = picture.Pixel(x, y);
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

inline bool IsColor(const uint8_t* p, const QX_Color& color, int tolerance)
{
    return std::abs(p[0] - color.Red()) <= tolerance &&
           std::abs(p[1] - color.Green()) <= tolerance &&
           std::abs(p[2] - color.Blue()) <= tolerance;
}

// The pixels that differ from the background, as a bounding rectangle and a count.
struct CCoverage
{
    int count = 0;
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1; // inclusive

    double CentreX() const { return (left + right + 1) / 2.0; }
    double CentreY() const { return (top + bottom + 1) / 2.0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

inline CCoverage Coverage(const CPicture& picture, const QX_Color& background)
{
    CCoverage coverage;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!IsColor(picture.Pixel(x, y), background, 2))
            {
                ++coverage.count;
                coverage.left = std::min(coverage.left, x);
                coverage.right = std::max(coverage.right, x);
                coverage.top = std::min(coverage.top, y);
                coverage.bottom = std::max(coverage.bottom, y);
            }
    return coverage;
}

// The brightness along the pixel line from a to b (pixel coordinates), one sample a pixel.
inline std::vector<double> Profile(const CPicture& picture, const QX_3dPoint& a,
                                   const QX_3dPoint& b)
{
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const int samples = std::max(2, int(length));
    std::vector<double> profile;
    for (int k = 0; k <= samples; ++k)
    {
        const double t = double(k) / samples;
        const int x = int(a.x + (b.x - a.x) * t), y = int(a.y + (b.y - a.y) * t);
        profile.push_back(Luma(picture, x, y));
    }
    return profile;
}

} // namespace picturetest
