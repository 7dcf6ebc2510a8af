/*
 * Builds the vertices, normals and faces of simple solids into a QX_Mesh the caller supplies. Each
 * maker does its checks before it constructs a MeshBuilder, whose constructor calls Destroy on the
 * target, so a refused call returns without having touched the mesh. Round solids are computed
 * around a local +z axis and turned into place by a Frame, while the box and the prism work
 * directly in world coordinates. Vertices go in first, faces then refer to them by index, and
 * Finish comes last because the face normals depend on the finished faces.
 */
#include "apps/vexa/MeshPrimitives.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// All geometry is worked out in double precision; the values are narrowed to float only when
// MeshBuilder::Vertex stores them.
struct Vec
{
    double x = 0, y = 0, z = 0;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
};

double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Right-handed: the cross product of x and y is z. The winding of the faces and the outward
// direction of the prism's walls depend on this sign.
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Vec& v)
{
    return std::sqrt(Dot(v, v));
}

// A vector of length zero comes back unchanged instead of being divided by zero, so the result has
// length 1 only for a non-zero input.
Vec Unit(const Vec& v)
{
    const double length = Length(v);
    return length > 0.0 ? v * (1.0 / length) : v;
}

Vec FromPoint(const QX_3dPoint& p)
{
    return {p.x, p.y, p.z};
}

// A right-handed frame whose third axis is the placement's axis, so that primitives are
// made along +z and turned into place.
struct Frame
{
    // u, v and w have length 1, are square to each other, and u cross v gives w. Winding that is
    // counter-clockwise in local coordinates therefore stays so in the world.
    Vec origin, u, v, w;

    // Point adds the origin and is for positions; Direction leaves it out and is for normals. As
    // the frame only turns and never stretches, a normal can be carried over by the same three
    // axes as a position.
    Vec Point(const Vec& local) const { return origin + u * local.x + v * local.y + w * local.z; }
    Vec Direction(const Vec& local) const { return u * local.x + v * local.y + w * local.z; }
};

// The axis must be finite and not zero, which CheckPlacement makes sure of beforehand; its length
// does not matter. An axis along z gives u = x and v = y, an axis along x gives u = y and v = z.
Frame MakeFrame(const QX_3dPoint& origin, const QX_3dVector& axis)
{
    Frame frame;
    frame.origin = FromPoint(origin);
    frame.w = Unit({axis.x, axis.y, axis.z});
    // u is x made square to the axis where it can be (so an axis along z keeps x and y),
    // else y.
    const Vec x{1, 0, 0};
    // The helper must not be nearly parallel to the axis, or the subtraction in the next step
    // would leave almost nothing to normalise. From 0.9 upwards in x, y is used instead.
    const Vec helper = std::fabs(frame.w.x) < 0.9 ? x : Vec{0, 1, 0};
    // Taking away the helper's share along w leaves the part square to the axis.
    frame.u = Unit(helper - frame.w * Dot(helper, frame.w));
    // The order w, then u makes the frame right-handed; swapped, it would turn each round solid
    // inside out. No scaling is needed, since both inputs are unit vectors at a right angle.
    frame.v = Cross(frame.w, frame.u);
    return frame;
}

// Keeps a reference, not a copy, so the mesh must outlive the builder. Constructing one discards
// what the mesh held, hence it belongs after the last check that can fail.
class MeshBuilder
{
public:
    explicit MeshBuilder(QX_Mesh& mesh) : m_mesh(mesh) { m_mesh.Destroy(); }

    // Appends one position and one normal together, so that both lists share the same index, and
    // returns that index. The normal may have any length, which the cone's and the prism's side
    // normals rely on.
    int Vertex(const Vec& p, const Vec& n)
    {
        const Vec unit = Unit(n);
        m_mesh.m_vertices.Append(
            QX_3fPoint{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        m_mesh.m_vertexNormals.Append(QX_3fVector{
            static_cast<float>(unit.x), static_cast<float>(unit.y), static_cast<float>(unit.z)});
        return m_mesh.VertexCount() - 1;
    }
    void Triangle(int a, int b, int c)
    {
        // A face has four index slots; a triangle fills the last two with the same corner.
        QX_MeshFace face;
        face.vi[0] = a;
        face.vi[1] = b;
        face.vi[2] = face.vi[3] = c;
        m_mesh.m_faces.Append(face);
    }
    // The corners must go round the face in order, counter-clockwise seen from outside.
    void Quad(int a, int b, int c, int d)
    {
        QX_MeshFace face;
        face.vi[0] = a;
        face.vi[1] = b;
        face.vi[2] = c;
        face.vi[3] = d;
        m_mesh.m_faces.Append(face);
    }
    void Finish() { m_mesh.ComputeFaceNormals(); }

private:
    QX_Mesh& m_mesh;
};

// The finite test is needed for infinity, which would pass the comparison; NaN fails either way.
bool Positive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

bool CheckSize(const char* what, double value, std::string& error)
{
    if (Positive(value))
        return true;
    error = std::string("the ") + what + " must be a finite number above 0";
    return false;
}

// Three segments are the fewest that enclose an area. The upper limit bounds the mesh: a torus
// with 4096 segments has 4096 * 2048 = 8388608 vertices, well within an int index.
bool CheckSegments(int segments, std::string& error)
{
    if (segments >= 3 && segments <= 4096)
        return true;
    error = "segments must be between 3 and 4096, not " + std::to_string(segments);
    return false;
}

bool CheckPlacement(const CMeshPrimitiveAxis& placement, std::string& error)
{
    const Vec axis{placement.axis.x, placement.axis.y, placement.axis.z};
    const Vec origin = FromPoint(placement.origin);
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    {
        error = "the position must be finite";
        return false;
    }
    // One test on the length covers all three components, because a NaN or infinity in any of them
    // carries through. It also refuses lengths whose squares leave the range of a double, such as
    // 1e200 or 1e-200.
    if (!std::isfinite(Length(axis)) || Length(axis) == 0.0)
    {
        error = "the axis must be a finite direction of non-zero length";
        return false;
    }
    return true;
}

// A ring of points around the frame's axis at height z.
Vec Ring(double radius, double angle, double z)
{
    // Angle 0 lies on local +x and growing angles run counter-clockwise seen from +z, the
    // direction the index orders below assume.
    return {radius * std::cos(angle), radius * std::sin(angle), z};
}

// Flat cap of a ring: its own centre and ring vertices, facing along +w (up) or -w.
void Cap(MeshBuilder& builder, const Frame& frame, double radius, double z, int segments, bool up)
{
    const Vec normal = frame.Direction({0, 0, up ? 1.0 : -1.0});
    // The cap shares no vertex with the side, so the rim keeps two sets of normals and stays a
    // crease.
    const int centre = builder.Vertex(frame.Point({0, 0, z}), normal);
    // The ring's vertices follow one another directly, so the one at step i has the index first +
    // i.
    const int first = builder.Vertex(frame.Point(Ring(radius, 0.0, z)), normal);
    for (int i = 1; i < segments; ++i)
        builder.Vertex(frame.Point(Ring(radius, 2.0 * kPi * i / segments, z)), normal);
    for (int i = 0; i < segments; ++i)
    {
        const int a = first + i;
        // The remainder closes the ring: with 8 segments, step 7 joins vertex 7 to vertex 0.
        const int b = first + (i + 1) % segments;
        // Centre, a, b is counter-clockwise seen from +w; the downward cap is seen from the other
        // side and needs the reverse.
        if (up)
            builder.Triangle(centre, a, b);
        else
            builder.Triangle(centre, b, a);
    }
}

// Twice the signed area of the polygon's projection, for ear clipping.
double Cross2(const Vec& a, const Vec& b, const Vec& c)
{
    // Positive when a, b, c turn left, negative when they turn right, 0 when they are in line. For
    // (0,0), (1,0), (0,1) it is 1, twice the area of 0.5. z is ignored.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Expects a, b, c counter-clockwise. Points on the border count as inside, so a corner that merely
// touches a candidate ear still blocks it.
bool InTriangle(const Vec& p, const Vec& a, const Vec& b, const Vec& c)
{
    return Cross2(a, b, p) >= 0.0 && Cross2(b, c, p) >= 0.0 && Cross2(c, a, p) >= 0.0;
}

// True only when each segment's ends lie strictly on opposite sides of the other segment's line.
// Touching ends and segments in one line give a zero and do not count.
bool SegmentsCross(const Vec& a, const Vec& b, const Vec& c, const Vec& d)
{
    const double d1 = Cross2(c, d, a), d2 = Cross2(c, d, b);
    const double d3 = Cross2(a, b, c), d4 = Cross2(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 &&
           d4 != 0;
}

// Ear clipping of a counter-clockwise simple polygon in the plane: triangles as index
// triples. False when no ear is found (the polygon is not simple).
bool Triangulate(const std::vector<Vec>& points, std::vector<int>& triangles)
{
    // The indices of the corners not yet cut off, in polygon order. The triangles refer to the
    // original points, so those are never moved.
    std::vector<int> left(points.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = static_cast<int>(i);
    // Each pass cuts off one corner, so n points give n - 2 triangles: five points take two passes
    // plus the final triple. At least three points are required, as that triple is read without a
    // test.
    while (left.size() > 3)
    {
        bool clipped = false;
        for (size_t i = 0; i < left.size() && !clipped; ++i)
        {
            // Adding the size before subtracting keeps the unsigned index from wrapping below zero
            // at i = 0.
            const int ia = left[(i + left.size() - 1) % left.size()];
            const int ib = left[i];
            const int ic = left[(i + 1) % left.size()];
            const Vec &a = points[ia], &b = points[ib], &c = points[ic];
            if (Cross2(a, b, c) <= 0.0)
                continue; // reflex or flat corner
            bool empty = true;
            for (int other : left)
                if (other != ia && other != ib && other != ic && InTriangle(points[other], a, b, c))
                {
                    empty = false;
                    break;
                }
            if (!empty)
                continue;
            triangles.insert(triangles.end(), {ia, ib, ic});
            // Only the tip of the ear goes; its neighbours stay and become adjacent. The loop ends
            // right after, so the shifted positions are not used with the old i.
            left.erase(left.begin() + static_cast<long>(i));
            clipped = true;
        }
        // Triangles found so far remain in the output, so the caller must drop them on false.
        if (!clipped)
            return false;
    }
    triangles.insert(triangles.end(), {left[0], left[1], left[2]});
    return true;
}

} // namespace

// Makes 24 vertices and 6 quads: each corner of the box appears three times, once with the normal
// of each side that meets there.
bool MakeBoxMesh(const QX_3dPoint& origin, double dx, double dy, double dz, QX_Mesh& mesh,
                 std::string& error)
{
    if (!CheckSize("width (x)", dx, error) || !CheckSize("depth (y)", dy, error) ||
        !CheckSize("height (z)", dz, error))
        return false;
    const Vec o = FromPoint(origin);
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z))
    {
        error = "the position must be finite";
        return false;
    }
    MeshBuilder builder(mesh);
    // Each side: its outward normal and its corners counter-clockwise seen from outside, as
    // fractions of the box.
    struct Side
    {
        Vec normal;
        Vec corners[4];
    };
    static const Side sides[6] = {
        {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
        {{0, 1, 0}, {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}},
        {{-1, 0, 0}, {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}},
        {{0, 0, -1}, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
        {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    };
    for (const Side& side : sides)
    {
        int v[4];
        for (int i = 0; i < 4; ++i)
        {
            // A fraction of 0 or 1 picks the near or far end: in a box of 2 by 3 by 4, corner (1,
            // 0, 1) lands at the origin plus (2, 0, 4).
            const Vec& c = side.corners[i];
            v[i] = builder.Vertex(o + Vec{c.x * dx, c.y * dy, c.z * dz}, side.normal);
        }
        builder.Quad(v[0], v[1], v[2], v[3]);
    }
    builder.Finish();
    return true;
}

bool MakeCylinderMesh(const CMeshPrimitiveAxis& placement, double radius, double height,
                      int segments, QX_Mesh& mesh, std::string& error)
{
    // Checked here so that the message speaks of one radius; the cone's own check speaks of two.
    if (!CheckSize("radius", radius, error))
        return false;
    return MakeConeMesh(placement, radius, radius, height, segments, mesh, error);
}

// radius1 belongs to the base at the placement's origin, radius2 to the end at height. Either may
// be 0, but not both. With 8 segments a frustum has 16 side and 18 cap vertices, a pointed cone 9
// and 9.
bool MakeConeMesh(const CMeshPrimitiveAxis& placement, double radius1, double radius2,
                  double height, int segments, QX_Mesh& mesh, std::string& error)
{
    if (!CheckPlacement(placement, error) || !CheckSize("height", height, error) ||
        !CheckSegments(segments, error))
        return false;
    if (!std::isfinite(radius1) || !std::isfinite(radius2) || radius1 < 0.0 || radius2 < 0.0 ||
        (radius1 == 0.0 && radius2 == 0.0))
    {
        error = "the radii must be finite, not below 0, and not both 0";
        return false;
    }
    const Frame frame = MakeFrame(placement.origin, placement.axis);
    MeshBuilder builder(mesh);

    // The side, smooth around: the normal of a frustum's side leans by the radii's slope.
    const double lean = radius1 - radius2;
    // Along the side the radius changes by radius2 - radius1 while z grows by height, so (height,
    // radius1 - radius2) is square to it. With radii 3 and 1 and height 2, the side runs (-2, 2)
    // and the normal is (2, 2). Vertex brings it to length 1.
    auto sideNormal = [&](double angle) {
        return frame.Direction({height * std::cos(angle), height * std::sin(angle), lean});
    };
    auto sideVertex = [&](double radius, double angle, double z)
    { return builder.Vertex(frame.Point(Ring(radius, angle, z)), sideNormal(angle)); };

    // A radius of 0 is an apex: one vertex, with the axis as its normal (where the sides'
    // normals average out), so that the lines from it stay smooth instead of creases.
    auto ring = [&](double radius, double z)
    {
        // Taken before anything is appended, so it is the index of the ring's first vertex, or of
        // the apex.
        const int first = mesh.VertexCount();
        if (radius == 0.0)
            builder.Vertex(frame.Point({0, 0, z}), frame.Direction({0, 0, z > 0 ? 1.0 : -1.0}));
        else
            for (int i = 0; i < segments; ++i)
                sideVertex(radius, 2.0 * kPi * i / segments, z);
        return first;
    };
    const int bottom = ring(radius1, 0.0);
    const int top = ring(radius2, height);
    for (int i = 0; i < segments; ++i)
    {
        const int next = (i + 1) % segments;
        // An apex is a single vertex, so its index is used without adding i or next, and each side
        // piece shrinks to a triangle.
        if (radius2 == 0.0)
            builder.Triangle(bottom + i, bottom + next, top);
        else if (radius1 == 0.0)
            builder.Triangle(bottom, top + next, top + i);
        else
            builder.Quad(bottom + i, bottom + next, top + next, top + i);
    }
    // An end with radius 0 is already closed by the apex and gets no cap.
    if (radius1 > 0.0)
        Cap(builder, frame, radius1, 0.0, segments, false);
    if (radius2 > 0.0)
        Cap(builder, frame, radius2, height, segments, true);
    builder.Finish();
    return true;
}

bool MakeSphereMesh(const QX_3dPoint& centre, double radius, int segments, QX_Mesh& mesh,
                    std::string& error)
{
    // The default axis is +z, so only the centre can fail this placement check.
    CMeshPrimitiveAxis placement;
    placement.origin = centre;
    if (!CheckPlacement(placement, error) || !CheckSize("radius", radius, error) ||
        !CheckSegments(segments, error))
        return false;
    const Frame frame = MakeFrame(centre, placement.axis);
    MeshBuilder builder(mesh);
    // The number of bands from pole to pole, at least 2 so that one ring of vertices lies between
    // the poles: 3 segments would otherwise give 1. With 8 segments there are 4 bands, 3 rings and
    // 26 vertices.
    const int rings = std::max(2, segments / 2);
    auto point = [&](int ring, double angle)
    {
        // 0 at the north pole, pi at the south pole. The resulting unit vector serves as the
        // normal and, times the radius, as the position.
        const double polar = kPi * ring / rings;
        return Vec{std::sin(polar) * std::cos(angle), std::sin(polar) * std::sin(angle),
                   std::cos(polar)};
    };
    // One vertex per pole, so that the lines from it are smooth, not creases.
    const int north = builder.Vertex(frame.Point({0, 0, radius}), frame.Direction({0, 0, 1}));
    const int firstRing = mesh.VertexCount();
    for (int ring = 1; ring < rings; ++ring)
        for (int i = 0; i < segments; ++i)
        {
            const Vec n = point(ring, 2.0 * kPi * i / segments);
            builder.Vertex(frame.Point(n * radius), frame.Direction(n));
        }
    const int south = builder.Vertex(frame.Point({0, 0, -radius}), frame.Direction({0, 0, -1}));
    // Valid for rings 1 to rings - 1, since the poles are stored apart. The remainder lets i + 1
    // run past the last segment back to the first.
    auto at = [&](int ring, int i) { return firstRing + (ring - 1) * segments + i % segments; };
    for (int i = 0; i < segments; ++i)
    {
        builder.Triangle(north, at(1, i), at(1, i + 1));
        // With only 2 bands this loop does not run, and the triangles of both poles share the
        // single ring.
        for (int ring = 1; ring + 1 < rings; ++ring)
            builder.Quad(at(ring, i), at(ring + 1, i), at(ring + 1, i + 1), at(ring, i + 1));
        builder.Triangle(at(rings - 1, i), south, at(rings - 1, i + 1));
    }
    builder.Finish();
    return true;
}

bool MakeTorusMesh(const CMeshPrimitiveAxis& placement, double major, double minor, int segments,
                   QX_Mesh& mesh, std::string& error)
{
    if (!CheckPlacement(placement, error) || !CheckSize("major radius", major, error) ||
        !CheckSize("minor radius", minor, error) || !CheckSegments(segments, error))
        return false;
    // The inner side lies at major - minor from the axis; this must stay above 0, or the tube
    // would meet itself in the middle.
    if (minor >= major)
    {
        error = "the minor radius must be below the major radius";
        return false;
    }
    const Frame frame = MakeFrame(placement.origin, placement.axis);
    MeshBuilder builder(mesh);
    const int around = segments;
    // A tube needs three sides at least, where half of 3 to 5 segments would give only 1 or 2.
    const int tube = std::max(3, segments / 2);
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j)
        {
            // u turns around the axis and v around the tube, starting at its outermost point. With
            // radii 3 and 1, v = 0 lies 4 from the axis and v = pi lies 2 from it.
            const double u = 2.0 * kPi * i / around;
            const double v = 2.0 * kPi * j / tube;
            const Vec n{std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
            const Vec p{(major + minor * std::cos(v)) * std::cos(u),
                        (major + minor * std::cos(v)) * std::sin(u), minor * std::sin(v)};
            builder.Vertex(frame.Point(p), frame.Direction(n));
        }
    // Vertices are stored tube by tube. Both indices wrap, so the last quads join up with the
    // first in either direction.
    auto at = [&](int i, int j) { return (i % around) * tube + j % tube; };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j)
            builder.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    builder.Finish();
    return true;
}

// The points may run either way round and the extrusion may be slanted. A polygon of n points
// gives 6n vertices: n for each cap and four for each wall.
bool MakePrismMesh(const std::vector<QX_3dPoint>& polygon, const QX_3dVector& extrusion,
                   QX_Mesh& mesh, std::string& error)
{
    if (polygon.size() < 3)
    {
        error = "the polygon needs at least three points";
        return false;
    }
    std::vector<Vec> points;
    for (const QX_3dPoint& p : polygon)
    {
        const Vec v = FromPoint(p);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            error = "the polygon's points must be finite";
            return false;
        }
        points.push_back(v);
    }
    const Vec e{extrusion.x, extrusion.y, extrusion.z};
    if (!std::isfinite(Length(e)) || Length(e) == 0.0)
    {
        error = "the extrusion must be a finite direction of non-zero length";
        return false;
    }

    // Newell's normal; the polygon is turned to run counter-clockwise about the extrusion.
    Vec normal;
    // The longest edge, used as the scale of the tolerances below so that they suit small and
    // large polygons alike.
    double size = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vec& a = points[i];
        const Vec& b = points[(i + 1) % points.size()];
        // The sum's length is twice the polygon's area and its direction follows the winding: a
        // counter-clockwise unit square in the xy plane gives (0, 0, 2).
        normal = normal + Vec{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x),
                              (a.x - b.x) * (a.y + b.y)};
        size = std::max(size, Length(b - a));
    }
    // Both sides are areas, so the test does not depend on units. Being <=, it also catches points
    // that all coincide, where both sides are 0.
    if (Length(normal) <= 1e-12 * size * size)
    {
        error = "the polygon has no area";
        return false;
    }
    normal = Unit(normal);
    // Runs before the points may be reversed, so the index in a message is the caller's own.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const double off = Dot(points[i] - points[0], normal);
        if (std::fabs(off) > 1e-6 * size)
        {
            error =
                "the polygon is not planar (point " + std::to_string(i) + " lies off its plane)";
            return false;
        }
        // The wrap to point 0 also refuses a polygon whose last point repeats the first. An edge
        // of length zero would leave a wall without a normal.
        if (Length(points[(i + 1) % points.size()] - points[i]) == 0.0)
        {
            error = "the polygon repeats point " + std::to_string(i);
            return false;
        }
    }
    if (Dot(normal, e) == 0.0)
    {
        error = "the extrusion lies in the polygon's plane";
        return false;
    }
    // From here on the normal and the extrusion point to the same side, which decides which cap
    // faces out and which way the walls look.
    if (Dot(normal, e) < 0.0)
    {
        std::reverse(points.begin(), points.end());
        normal = normal * -1.0;
    }

    // In-plane coordinates for the caps' triangulation and the simplicity test.
    const Vec helper = std::fabs(normal.z) < 0.9 ? Vec{0, 0, 1} : Vec{1, 0, 0};
    // u cross v equals the normal, so the polygon stays counter-clockwise in these coordinates, as
    // Triangulate requires.
    const Vec u = Unit(Cross(helper, normal));
    const Vec v = Cross(normal, u);
    std::vector<Vec> flat;
    for (const Vec& p : points)
        flat.push_back({Dot(p - points[0], u), Dot(p - points[0], v), 0.0});
    const size_t n = flat.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            // The first and the last edge share point 0 and are neighbours, like the pairs left
            // out by starting at i + 2.
            if (i == 0 && j == n - 1)
                continue;
            if (SegmentsCross(flat[i], flat[(i + 1) % n], flat[j], flat[(j + 1) % n]))
            {
                error = "the polygon crosses itself";
                return false;
            }
        }
    std::vector<int> triangles;
    if (!Triangulate(flat, triangles))
    {
        error = "the polygon is not simple";
        return false;
    }

    MeshBuilder builder(mesh);
    const Vec down = normal * -1.0;
    const int base = mesh.VertexCount();
    for (const Vec& p : points)
        builder.Vertex(p, down);
    const int lid = mesh.VertexCount();
    for (const Vec& p : points)
        builder.Vertex(p + e, normal);
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        // The base looks against the extrusion, so its triangles swap two corners; the lid keeps
        // the order of the triangulation.
        builder.Triangle(base + triangles[t], base + triangles[t + 2], base + triangles[t + 1]);
        builder.Triangle(lid + triangles[t], lid + triangles[t + 1], lid + triangles[t + 2]);
    }
    for (size_t i = 0; i < n; ++i)
    {
        const Vec& a = points[i];
        const Vec& b = points[(i + 1) % n];
        // Points outward because the polygon runs counter-clockwise about the extrusion: an edge
        // along +x swept along +z gives -y, away from the inside. It is also square to a slanted
        // wall.
        const Vec side = Cross(b - a, e);
        const int first = builder.Vertex(a, side);
        builder.Vertex(b, side);
        builder.Vertex(b + e, side);
        builder.Vertex(a + e, side);
        builder.Quad(first, first + 1, first + 2, first + 3);
    }
    builder.Finish();
    return true;
}
