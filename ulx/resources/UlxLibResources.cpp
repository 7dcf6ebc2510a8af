// The utility library's resources module, "UlxLibResources.dll": the number edit's drag
// cursor 6023, a black double arrow pointing up and down with a white outline, registered
// while the module is loaded.
#include "host/win/Resources.h"

#include <array>
#include <cstdint>

namespace
{

constexpr int kSize = 32;
constexpr int kCentre = 15;

// The arrow: heads 8 rows tall at the top and the bottom, joined by a shaft 3 pixels wide,
// with a short crossbar at the hot spot that marks the value being dragged.
constexpr bool InArrow(int x, int y)
{
    const int dx = x < kCentre ? kCentre - x : x - kCentre;
    if (y >= 2 && y <= 9)
        return dx <= y - 2;
    if (y >= 22 && y <= 29)
        return dx <= 29 - y;
    if (y >= 10 && y <= 21 && dx <= 1)
        return true;
    return (y == 15 || y == 16) && dx <= 5;
}

constexpr bool NextToArrow(int x, int y)
{
    for (int ny = y - 1; ny <= y + 1; ++ny)
        for (int nx = x - 1; nx <= x + 1; ++nx)
            if (nx >= 0 && nx < kSize && ny >= 0 && ny < kSize && InArrow(nx, ny))
                return true;
    return false;
}

constexpr std::array<uint32_t, kSize * kSize> DragCursorPixels()
{
    std::array<uint32_t, kSize * kSize> pixels{};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            uint32_t& p = pixels[static_cast<size_t>(y * kSize + x)];
            if (InArrow(x, y))
                p = 0xFF000000u;
            else if (NextToArrow(x, y))
                p = 0xFFFFFFFFu;
        }
    return pixels;
}

constexpr std::array<uint32_t, kSize* kSize> kDragCursorPixels = DragCursorPixels();

const win::CursorTemplate kDragCursor = {
    .hotSpot = {kCentre, kCentre},
    .size = {kSize, kSize},
    .pixels = kDragCursorPixels.data(),
};

const win::ResourceEntry kResources[] = {win::CursorResource(6023, &kDragCursor)};

const win::ResourceRegistration g_resources(kResources);

} // namespace
