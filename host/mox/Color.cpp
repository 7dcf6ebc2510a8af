/*
 * Converts colours between bytes and floats, inverting alpha in both directions; only the way to
 * bytes has to clamp.
 */
#include "host/mox/Color.h"

#include <cmath>

namespace
{

uint32_t ToByte(float channel)
{
    // NaN compares false both ways and ends up as 0.
    if (!(channel > 0.0f))
        return 0;
    if (channel >= 1.0f)
        return 255;
    // 0.5 gives 127.5, which rounds away from zero to 128.
    return static_cast<uint32_t>(std::lround(channel * 255.0f));
}

float FromByte(int byte)
{
    return static_cast<float>(byte) / 255.0f;
}

} // namespace

CVxMoxColor::CVxMoxColor(const QX_Color& color)
    : m_red(FromByte(color.Red())), m_green(FromByte(color.Green())),
      m_blue(FromByte(color.Blue())), m_alpha(1.0f - FromByte(color.Alpha()))
{
}

QX_Color CVxMoxColor::QxColor() const
{
    // Opaque alpha 1 becomes 255 - 255 = 0.
    const uint32_t transparency = 255 - ToByte(m_alpha);
    return QX_Color(ToByte(m_red) | ToByte(m_green) << 8 | ToByte(m_blue) << 16 |
                    transparency << 24);
}
