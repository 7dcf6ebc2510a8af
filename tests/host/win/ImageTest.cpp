/*
 * Checks an image's pixel storage, its trip through a PNG file and the comparison that yields the
 * share of differing pixels. File tests write under a name of their own in the temporary directory
 * and remove what they wrote.
 */
#include "host/win/Image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{

using win::DifferingPixelShare;
using win::Image;
using win::RGBA;

// The process id in the name keeps test runs going on at the same time from overwriting each
// other's files.
std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "calvora-image-" + std::to_string(getpid()) + "-" + name;
}

TEST(Image, PngRoundTripKeepsEveryPixel)
{
    Image image(7, 5, {10, 20, 30, 255});
    image.SetPixel(0, 0, {255, 0, 0, 255});
    image.SetPixel(6, 4, {0, 0, 255, 255});
    image.SetPixel(3, 2, {200, 100, 50, 0});
    const std::string path = TempPath("round.png");
    std::string error;
    ASSERT_TRUE(image.WritePng(path, &error)) << error;
    Image read;
    ASSERT_TRUE(read.ReadPng(path, &error)) << error;
    EXPECT_EQ(read.Width(), 7);
    EXPECT_EQ(read.Height(), 5);
    EXPECT_EQ(read.Pixel(0, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(read.Pixel(6, 4), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(read.Pixel(1, 1), (RGBA{10, 20, 30, 255}));
    EXPECT_EQ(read.Pixel(3, 2).a, 0) << "transparency survives";
    // Compares the whole image with no tolerance, so it also covers the pixels not read one by one
    // above.
    EXPECT_EQ(DifferingPixelShare(image, read, 0), 0.0);
    std::remove(path.c_str());
}

TEST(Image, SemiTransparentPixelsComeBackClose)
{
    Image image(1, 1);
    image.SetPixel(0, 0, {200, 100, 50, 128});
    RGBA p = image.Pixel(0, 0);
    EXPECT_EQ(p.a, 128);
    // Alpha must be exact, but colours may be off by 1. That leaves room for colour scaled by
    // alpha: 200 * 128 / 255 rounds to 100, and 100 * 255 / 128 comes back as 199.
    EXPECT_NEAR(p.r, 200, 1);
    EXPECT_NEAR(p.g, 100, 1);
    EXPECT_NEAR(p.b, 50, 1);
}

TEST(Image, FailuresNameTheFileAndLeaveTheImage)
{
    Image image(2, 2, {1, 2, 3, 255});
    std::string error;
    EXPECT_FALSE(image.ReadPng(TempPath("missing.png"), &error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;

    const std::string text = TempPath("text.png");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // ReadPng opens the file.
    std::ofstream(text) << "not a picture";
    // Emptied so that the text found below comes from this call.
    error.clear();
    EXPECT_FALSE(image.ReadPng(text, &error));
    EXPECT_NE(error.find("text.png"), std::string::npos) << error;
    EXPECT_EQ(image.Width(), 2) << "a failed read keeps the image";
    EXPECT_EQ(image.Pixel(1, 1), (RGBA{1, 2, 3, 255}));
    std::remove(text.c_str());

    error.clear();
    EXPECT_FALSE(image.WritePng(testing::TempDir(), &error)) << "a directory is no file";
    EXPECT_NE(error.find(testing::TempDir()), std::string::npos) << error;
    EXPECT_FALSE(Image().WritePng(TempPath("empty.png"), &error));
    // A side that is too long throws, whereas a negative one gives an empty image.
    EXPECT_THROW(Image(40000, 1), std::invalid_argument);
    EXPECT_TRUE(Image(-3, 4).Empty());
}

TEST(Image, DifferingShareCountsPixelsBeyondTheThreshold)
{
    Image a(10, 10, {100, 100, 100, 255});
    Image b = a;
    for (int x = 0; x < 10; ++x)
        b.SetPixel(x, 0, {110, 100, 100, 255});
    b.SetPixel(0, 1, {200, 100, 100, 255});
    // Ten pixels differ by 10 and one by 100. Above a threshold of 5 that is 11 of 100 pixels, and
    // above 10 only 1 of 100.
    EXPECT_DOUBLE_EQ(DifferingPixelShare(a, b, 5), 0.11);
    EXPECT_DOUBLE_EQ(DifferingPixelShare(a, b, 10), 0.01) << "a difference of 10 is tolerated";
    EXPECT_DOUBLE_EQ(DifferingPixelShare(a, b, 255), 0.0);
    EXPECT_DOUBLE_EQ(DifferingPixelShare(a, Image(10, 9), 255), 1.0) << "sizes differ";
    // Two empty images have no pixels to divide by and count as equal.
    EXPECT_DOUBLE_EQ(DifferingPixelShare(Image(), Image(), 0), 0.0);
    EXPECT_EQ(a.Pixel(-1, 0), RGBA{}) << "outside is transparent";
}

} // namespace
