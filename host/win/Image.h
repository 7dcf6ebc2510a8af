#pragma once
// An RGBA picture in memory, the surface device contexts draw into. Pixels are stored as
// cairo's native 32-bit ARGB words (premultiplied alpha, 0xAARRGGBB in a uint32_t), so that
// cairo can draw into them in place; Pixel and SetPixel speak straight (unpremultiplied)
// RGBA.
#include <cstdint>
#include <string>
#include <vector>

namespace win
{

struct RGBA
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Image
{
public:
    // An empty image (0 by 0).
    Image() = default;
    // A width by height image filled with one colour; a negative size counts as 0.
    Image(int width, int height, RGBA fill = {255, 255, 255, 255});

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width == 0 || m_height == 0; }

    // Outside the image, Pixel answers transparent black and SetPixel does nothing.
    RGBA Pixel(int x, int y) const;
    void SetPixel(int x, int y, RGBA color);
    void Fill(RGBA color);

    // The native words, row after row; the stride is Width() * 4 bytes.
    uint32_t* Data() { return m_pixels.data(); }
    const uint32_t* Data() const { return m_pixels.data(); }
    int Stride() const { return m_width * 4; }

    // PNG files of 8-bit RGBA. Both answer false with a message naming the file and the
    // problem in *error (when given); a failed read leaves the image unchanged.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;
    bool ReadPng(const std::string& path, std::string* error = nullptr);

    friend bool operator==(const Image&, const Image&) = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// The share (0 to 1) of pixels in which some channel of a and b differs by more than
// threshold (0 to 255), for comparing pictures with a tolerance. Images of different sizes
// differ completely (1); two empty images not at all (0).
double DifferingPixelShare(const Image& a, const Image& b, int threshold);

} // namespace win
