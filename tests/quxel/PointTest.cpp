#include "host/quxel/Point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

TEST(Vector, UnitizeScalesOrRefuses)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        QX_3fVector in;
        bool ok;
    } cases[] = {
        {{3, 0, 4}, true},
        {{1e-40f, 0, 0}, true},    // denormal: squaring in float would
                                   // underflow to 0
        {{3e38f, 3e38f, 0}, true}, // squaring in float would overflow
        {{0, 0, 0}, false},
        {{-0.0f, 0, 0}, false},
        {{inf, 0, 0}, false},
        {{nan, 1, 0}, false},
    };
    for (const Case& c : cases)
    {
        QX_3fVector v = c.in;
        EXPECT_EQ(v.Unitize(), c.ok) << c.in.x;
        if (c.ok)
        {
            EXPECT_NEAR(v.Length(), 1.0, 1e-6) << c.in.x;
        }
        else
        {
            EXPECT_EQ(std::memcmp(&v, &c.in, sizeof v), 0) << "a refused vector stays as it was";
        }
    }
}

TEST(Point, DistancesAreDoubleFromTheFloats)
{
    // Far from the origin a float difference still is exact, but its square in float is not.
    const QX_3fPoint a(1e6f, 0, 0), b(1e6f + 0.0625f, 0, 0);
    EXPECT_DOUBLE_EQ(a.DistanceTo(b), 0.0625);
    // 3 and 4 times 2^100: exact in float, but their squares overflow float.
    EXPECT_EQ(QX_3fVector(std::ldexp(3.0f, 100), std::ldexp(4.0f, 100), 0).Length(),
              std::ldexp(5.0, 100));
    EXPECT_DOUBLE_EQ(QX_3fVector(1, 2, 2).LengthSquared(), 9.0);
    EXPECT_EQ(QX_3fPoint(1, 2, 3) - QX_3fPoint(1, 1, 1), QX_3fVector(0, 1, 2));
    EXPECT_EQ(QX_3fPoint(0, -0.0f, 0), QX_forigin) << "-0 equals 0";
}

TEST(Vector, CrossAndDot)
{
    const QX_3fVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(QX_CrossProduct(x, y), z);
    EXPECT_EQ(QX_CrossProduct(y, x), -z);
    EXPECT_EQ(QX_CrossProduct(QX_3fVector(1, 2, 3), QX_3fVector(4, 5, 6)), QX_3fVector(-3, 6, -3));
    EXPECT_EQ(QX_DotProduct(QX_3fVector(1, 2, 3), QX_3fVector(4, -5, 6)), 12.0f);
}

TEST(Xform, DiagonalProductAndPointTransform)
{
    EXPECT_TRUE(QX_Xform(1.0).IsIdentity());
    EXPECT_FALSE(QX_Xform(2.0).IsIdentity());
    QX_Xform move(1.0);
    move.m[0][3] = 5;
    QX_Xform scale(2.0);
    scale.m[3][3] = 1;
    // Scale first, then move: rows of the left factor act last.
    const QX_Xform both = move * scale;
    EXPECT_EQ(both * QX_3fPoint(1, 2, 3), QX_3fPoint(7, 4, 6));
    EXPECT_EQ((scale * move) * QX_3fPoint(1, 2, 3), QX_3fPoint(12, 4, 6));
    EXPECT_EQ(both.TransformVector(QX_3fVector(1, 2, 3)), QX_3fVector(2, 4, 6))
        << "directions ignore the translation";
    // The uniform diagonal 2 keeps w = 2 and divides it out again.
    EXPECT_EQ(QX_Xform(2.0) * QX_3dPoint(1, 2, 3), QX_3dPoint(1, 2, 3));
}

TEST(Xform, NormalTransformIsTheInverseTranspose)
{
    // A shear maps the plane normal (0,1,0) of y = 0 to the normal of the sheared plane.
    QX_Xform shear(1.0);
    shear.m[1][0] = 1; // y += x
    QX_Xform normals;
    ASSERT_TRUE(shear.NormalTransform(normals));
    const QX_3fVector n = normals.TransformVector(QX_3fVector(0, 1, 0));
    const QX_3fVector inPlane = shear.TransformVector(QX_3fVector(1, 0, 0));
    EXPECT_EQ(QX_DotProduct(n, inPlane), 0.0f);
    EXPECT_EQ(n, QX_3fVector(-1, 1, 0));
    EXPECT_EQ(normals.TransformVector(QX_3fVector(1, 0, 0)), QX_3fVector(1, 0, 0));

    QX_Xform flat(1.0);
    flat.m[2][2] = 0;
    QX_Xform untouched(3.0);
    EXPECT_FALSE(flat.NormalTransform(untouched));
    EXPECT_EQ(untouched, QX_Xform(3.0));
}

TEST(Color, ChannelsSitRedLowAndClamp)
{
    const QX_Color c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.value, 0x44332211u);
    EXPECT_EQ(c.Red(), 0x11);
    EXPECT_EQ(c.Alpha(), 0x44);
    EXPECT_EQ(QX_Color(300, -5, 255).value, 0x00FF00FFu);
}

} // namespace
