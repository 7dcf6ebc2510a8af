#pragma once
// The render kit's colour: four float channels in [0, 1]; alpha 1 is opaque.
#include "host/quxel/Point.h"

class CVxMoxColor
{
public:
    CVxMoxColor() = default;
    CVxMoxColor(float red, float green, float blue, float alpha = 1.0f)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }
    // The geometry library keeps transparency in its alpha byte (0 is opaque), so alpha is
    // inverted on the way; channels are clamped to [0, 1] and rounded to the nearest byte.
    explicit CVxMoxColor(const QX_Color& color);

    float FRed() const { return m_red; }
    float FGreen() const { return m_green; }
    float FBlue() const { return m_blue; }
    float FAlpha() const { return m_alpha; }

    QX_Color QxColor() const;

    friend bool operator==(const CVxMoxColor&, const CVxMoxColor&) = default;

private:
    float m_red = 0.0f, m_green = 0.0f, m_blue = 0.0f, m_alpha = 1.0f;
};
