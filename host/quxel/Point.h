#pragma once
// Points, vectors, colours and the 4 x 4 transform of the geometry library. Mesh data are
// single precision; lengths and distances are answered in double precision, computed from
// the float coordinates.
#include <cmath>
#include <cstdint>

struct QX_3fVector;

struct QX_2fPoint
{
    float x = 0.0f, y = 0.0f;
    QX_2fPoint() = default;
    QX_2fPoint(float x_, float y_) : x(x_), y(y_) {}
    friend bool operator==(const QX_2fPoint&, const QX_2fPoint&) = default;
};

struct QX_2dPoint
{
    double x = 0.0, y = 0.0;
    QX_2dPoint() = default;
    QX_2dPoint(double x_, double y_) : x(x_), y(y_) {}
    friend bool operator==(const QX_2dPoint&, const QX_2dPoint&) = default;
};

struct QX_2dVector
{
    double x = 0.0, y = 0.0;
    QX_2dVector() = default;
    QX_2dVector(double x_, double y_) : x(x_), y(y_) {}
    friend bool operator==(const QX_2dVector&, const QX_2dVector&) = default;
};

struct QX_3dVector
{
    double x = 0.0, y = 0.0, z = 0.0;
    QX_3dVector() = default;
    QX_3dVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    friend bool operator==(const QX_3dVector&, const QX_3dVector&) = default;
};

struct QX_3dPoint
{
    double x = 0.0, y = 0.0, z = 0.0;
    QX_3dPoint() = default;
    QX_3dPoint(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    friend bool operator==(const QX_3dPoint&, const QX_3dPoint&) = default;
};

struct QX_4dPoint
{
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    QX_4dPoint() = default;
    QX_4dPoint(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
    friend bool operator==(const QX_4dPoint&, const QX_4dPoint&) = default;
};

struct QX_3fPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    QX_3fPoint() = default;
    QX_3fPoint(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Defined inline below (after QX_3fVector): the softening and the topology call these
    // in their innermost loops.
    QX_3fPoint operator+(const QX_3fVector& v) const;
    QX_3fPoint operator+(const QX_3fPoint& p) const { return {x + p.x, y + p.y, z + p.z}; }
    QX_3fPoint operator-(const QX_3fVector& v) const;
    QX_3fVector operator-(const QX_3fPoint& p) const;
    QX_3fPoint operator*(float s) const { return {x * s, y * s, z * s}; }
    QX_3fPoint operator/(float s) const { return {x / s, y / s, z / s}; }
    QX_3fPoint& operator+=(const QX_3fVector& v);
    QX_3fPoint& operator+=(const QX_3fPoint& p)
    {
        x += p.x;
        y += p.y;
        z += p.z;
        return *this;
    }
    QX_3fPoint& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    // Exact comparison of the coordinates (-0 equals 0).
    bool operator==(const QX_3fPoint& p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(const QX_3fPoint& p) const { return !(*this == p); }

    double DistanceTo(const QX_3fPoint& p) const;
};

struct QX_3fVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    QX_3fVector() = default;
    QX_3fVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    QX_3fVector operator+(const QX_3fVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    QX_3fVector operator-(const QX_3fVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    QX_3fVector operator-() const { return {-x, -y, -z}; }
    QX_3fVector operator*(float s) const { return {x * s, y * s, z * s}; }
    QX_3fVector operator/(float s) const { return {x / s, y / s, z / s}; }
    QX_3fVector& operator+=(const QX_3fVector& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    QX_3fVector& operator-=(const QX_3fVector& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    QX_3fVector& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    QX_3fVector& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    bool operator==(const QX_3fVector& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const QX_3fVector& v) const { return !(*this == v); }

    double Length() const { return std::sqrt(LengthSquared()); }
    double LengthSquared() const
    {
        const double dx = x, dy = y, dz = z;
        return dx * dx + dy * dy + dz * dz;
    }
    // Scales to unit length; a zero (or non-finite) vector answers false and stays as it is.
    bool Unitize()
    {
        // Squaring in double neither overflows for large float components nor underflows for
        // denormal ones, so every finite non-zero vector can be scaled.
        const double length = Length();
        if (!(length > 0.0) || !std::isfinite(length))
            return false;
        x = static_cast<float>(x / length);
        y = static_cast<float>(y / length);
        z = static_cast<float>(z / length);
        return true;
    }
    bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
};

inline QX_3fPoint operator*(float s, const QX_3fPoint& p)
{
    return p * s;
}
inline QX_3fVector operator*(float s, const QX_3fVector& v)
{
    return v * s;
}

inline QX_3fPoint QX_3fPoint::operator+(const QX_3fVector& v) const
{
    return {x + v.x, y + v.y, z + v.z};
}
inline QX_3fPoint QX_3fPoint::operator-(const QX_3fVector& v) const
{
    return {x - v.x, y - v.y, z - v.z};
}
inline QX_3fVector QX_3fPoint::operator-(const QX_3fPoint& p) const
{
    return {x - p.x, y - p.y, z - p.z};
}
inline QX_3fPoint& QX_3fPoint::operator+=(const QX_3fVector& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

inline float QX_DotProduct(const QX_3fVector& a, const QX_3fVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline QX_3fVector QX_CrossProduct(const QX_3fVector& a, const QX_3fVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

extern const QX_3fPoint QX_forigin;
extern const QX_3fVector QX_fzero_vector;

// A 4 x 4 transform, row by row: m[row][column].
struct QX_Xform
{
    double m[4][4] = {};

    QX_Xform() = default;
    // The diagonal matrix with d on the diagonal; QX_Xform(1.0) is the identity.
    explicit QX_Xform(double d);

    static QX_Xform Identity() { return QX_Xform(1.0); }
    bool IsIdentity() const;
    QX_Xform operator*(const QX_Xform& rhs) const;
    // Applies the transform to a point (with the perspective division when w is not 1).
    QX_3fPoint operator*(const QX_3fPoint& p) const;
    QX_3dPoint operator*(const QX_3dPoint& p) const;
    // Transforms a direction by the upper 3 x 3 part, for normals the inverse transpose is
    // the caller's business (see NormalTransform).
    QX_3fVector TransformVector(const QX_3fVector& v) const;
    // The inverse transpose of the upper 3 x 3 part, for transforming normals; false when
    // singular.
    bool NormalTransform(QX_Xform& out) const;

    friend bool operator==(const QX_Xform&, const QX_Xform&) = default;
};

// A 32-bit colour, stored as 0xAABBGGRR (red in the low byte).
struct QX_Color
{
    uint32_t value = 0;

    QX_Color() = default;
    explicit QX_Color(uint32_t v) : value(v) {}
    QX_Color(int red, int green, int blue, int alpha = 0);

    int Red() const { return value & 0xFF; }
    int Green() const { return (value >> 8) & 0xFF; }
    int Blue() const { return (value >> 16) & 0xFF; }
    int Alpha() const { return (value >> 24) & 0xFF; }
    operator uint32_t() const { return value; }
    friend bool operator==(const QX_Color&, const QX_Color&) = default;
};
