/*
 * Keeps a picture as rows of premultiplied 32-bit pixels in cairo's ARGB32 layout, so that PNG
 * files can be written straight from its memory. Colours are converted on the way in and out,
 * because callers work with straight alpha. Reading replaces the whole picture, and a separate
 * comparison tells what share of two pictures' pixels differ.
 */
#include "host/win/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace win
{

namespace
{

// cairo's limit on either side of an image surface.
constexpr int kMaxSide = 32767;

// Scales each channel by alpha, rounding to nearest: 200 at alpha 128 is stored as (25600 + 127) /
// 255 = 100.
uint32_t Premultiplied(RGBA c)
{
    auto scale = [&](uint8_t v) { return uint32_t((v * c.a + 127) / 255); };
    return (uint32_t(c.a) << 24) | (scale(c.r) << 16) | (scale(c.g) << 8) | scale(c.b);
}

// Undoes Premultiplied as far as rounding allows: 100 at alpha 128 comes back as 199, not 200. The
// cap at 255 covers a channel larger than its alpha.
RGBA Straight(uint32_t p)
{
    uint8_t a = uint8_t(p >> 24);
    // Fully transparent pixels keep no colour, and dividing by their alpha is impossible.
    if (a == 0)
        return {0, 0, 0, 0};
    auto unscale = [&](uint32_t v)
    { return uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
    return {unscale((p >> 16) & 0xFF), unscale((p >> 8) & 0xFF), unscale(p & 0xFF), a};
}

void Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
}

} // namespace

Image::Image(int width, int height, RGBA fill)
{
    // Negative sides count as 0, and if either side is 0 no size is stored, so there is no picture
    // of 0 by 50.
    width = std::max(0, width);
    height = std::max(0, height);
    if (width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("image of " + std::to_string(width) + " by " +
                                    std::to_string(height) + " pixels: at most " +
                                    std::to_string(kMaxSide) + " on a side");
    if (width == 0 || height == 0)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(size_t(width) * size_t(height), Premultiplied(fill));
}

RGBA Image::Pixel(int x, int y) const
{
    // Reading outside the picture gives a default RGBA rather than an error; SetPixel likewise
    // ignores such a position.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {};
    return Straight(m_pixels[size_t(y) * size_t(m_width) + size_t(x)]);
}

void Image::SetPixel(int x, int y, RGBA color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = Premultiplied(color);
}

void Image::Fill(RGBA color)
{
    std::fill(m_pixels.begin(), m_pixels.end(), Premultiplied(color));
}

bool Image::WritePng(const std::string& path, std::string* error) const
{
    if (Empty())
    {
        Fail(error, path + ": an empty image cannot be written as PNG");
        return false;
    }
    // Writing only reads the pixels.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(m_pixels.data())),
        CAIRO_FORMAT_ARGB32, m_width, m_height, Stride());
    // The surface borrows m_pixels without copying, so it is destroyed before this method returns.
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        Fail(error, path + ": cannot write the PNG file (" + cairo_status_to_string(status) + ")");
        return false;
    }
    return true;
}

// The picture is replaced only once everything has been decoded; on failure it keeps its old
// contents.
bool Image::ReadPng(const std::string& path, std::string* error)
{
    struct stat info;
    // Tested first so that a missing file gets its own message, apart from a damaged one.
    if (stat(path.c_str(), &info) != 0)
    {
        Fail(error, path + ": no such file");
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports failure through the surface's status, never by a null surface, and even a
    // failed surface has to be destroyed.
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        Fail(error, path + ": not a readable PNG file (" + cairo_status_to_string(status) + ")");
        return false;
    }
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface);
    cairo_format_t format = cairo_image_surface_get_format(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || !data)
    {
        cairo_surface_destroy(surface);
        Fail(error, path + ": unsupported PNG pixel format");
        return false;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
    {
        // Rows are found by stride, since cairo may pad them beyond width times 4 bytes.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        // The top byte of an RGB24 pixel is undefined, so it is set to full alpha.
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                format == CAIRO_FORMAT_RGB24 ? (row[x] | 0xFF000000) : row[x];
    }
    // The pixel memory goes with the surface, which is why the rows were copied out first.
    cairo_surface_destroy(surface);
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    return true;
}

double DifferingPixelShare(const Image& a, const Image& b, int threshold)
{
    // Pictures of different sizes count as wholly different, whatever they show.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 1.0;
    if (a.Empty())
        return 0.0;
    size_t differing = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
        {
            RGBA p = a.Pixel(x, y);
            RGBA q = b.Pixel(x, y);
            // The largest difference in one channel decides, and it must exceed the threshold: 200
            // against 199 does not count at threshold 1. One such pixel in a 2 by 2 picture gives
            // 0.25.
            int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                              std::abs(p.a - q.a)});
            if (d > threshold)
                ++differing;
        }
    return double(differing) / (double(a.Width()) * double(a.Height()));
}

} // namespace win
