#include "host/quxel/Point.h"

#include <algorithm>
#include <cmath>

const QX_3fPoint QX_forigin(0.0f, 0.0f, 0.0f);
const QX_3fVector QX_fzero_vector(0.0f, 0.0f, 0.0f);

double QX_3fPoint::DistanceTo(const QX_3fPoint& p) const
{
    // The differences are taken in double so that nearby points far from the origin keep
    // their distance instead of losing it to float cancellation.
    const double dx = static_cast<double>(p.x) - x;
    const double dy = static_cast<double>(p.y) - y;
    const double dz = static_cast<double>(p.z) - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

QX_Xform::QX_Xform(double d)
{
    for (int i = 0; i < 4; ++i)
        m[i][i] = d;
}

bool QX_Xform::IsIdentity() const
{
    return *this == QX_Xform(1.0);
}

QX_Xform QX_Xform::operator*(const QX_Xform& rhs) const
{
    QX_Xform product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += m[row][k] * rhs.m[k][column];
            product.m[row][column] = sum;
        }
    return product;
}

QX_3dPoint QX_Xform::operator*(const QX_3dPoint& p) const
{
    double out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m[row][0] * p.x + m[row][1] * p.y + m[row][2] * p.z + m[row][3];
    // A w of 0 is a point at infinity; dividing would only make infinities, so the affine
    // part is answered as it is.
    const double w = out[3];
    if (w != 1.0 && w != 0.0)
        return {out[0] / w, out[1] / w, out[2] / w};
    return {out[0], out[1], out[2]};
}

QX_3fPoint QX_Xform::operator*(const QX_3fPoint& p) const
{
    const QX_3dPoint q = *this * QX_3dPoint(p.x, p.y, p.z);
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
}

QX_3fVector QX_Xform::TransformVector(const QX_3fVector& v) const
{
    double out[3];
    for (int row = 0; row < 3; ++row)
        out[row] = m[row][0] * v.x + m[row][1] * v.y + m[row][2] * v.z;
    return {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
}

bool QX_Xform::NormalTransform(QX_Xform& out) const
{
    // The inverse transpose of A is the cofactor matrix of A divided by det(A).
    const auto& a = m;
    double cofactor[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const int r0 = (row + 1) % 3, r1 = (row + 2) % 3;
            const int c0 = (column + 1) % 3, c1 = (column + 2) % 3;
            cofactor[row][column] = a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0];
        }
    const double det =
        a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
    if (det == 0.0 || !std::isfinite(det))
        return false;
    QX_Xform result(1.0);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[row][column] = cofactor[row][column] / det;
    out = result;
    return true;
}

QX_Color::QX_Color(int red, int green, int blue, int alpha)
{
    const auto channel = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    value = channel(red) | channel(green) << 8 | channel(blue) << 16 | channel(alpha) << 24;
}
