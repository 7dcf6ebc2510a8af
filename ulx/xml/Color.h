#pragma once
// A colour as the variant stores it: red, green, blue and alpha as doubles, nominally 0..1.

class CUlxColor
{
public:
    // The cleared colour: all four components zero.
    CUlxColor() = default;
    CUlxColor(double red, double green, double blue, double alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }
    CUlxColor(float red, float green, float blue, float alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }

    double Red() const { return m_red; }
    double Green() const { return m_green; }
    double Blue() const { return m_blue; }
    double Alpha() const { return m_alpha; }
    void Clear() { *this = CUlxColor(); }

    friend bool operator==(const CUlxColor&, const CUlxColor&) = default;

private:
    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
    double m_alpha = 0;
};
