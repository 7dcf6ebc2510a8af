/*
 * Checks WritePng by writing small pictures to a temporary place and looking at what ends up on
 * disk. One test renders a box, writes it and compares the decoded pixels with the rendered ones;
 * the others write over an existing file, or provoke failures and compare the error text. Pixels
 * come back through libpng rather than through the program's own code, so the check does not
 * depend on the writer. Each test removes its files at its end.
 */
#include "apps/vexa/PngWrite.h"

#include "tests/apps/vexa/PictureTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace picturetest;

namespace
{

// The running test's name is part of the path, so two tests using the same name do not collide.
// Call it only inside a test: outside one, current_test_info() is null.
std::string Temp(const std::string& name)
{
    return testing::TempDir() + "picture_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// The file read as RGBA through libpng's own reader, or an empty picture.
CPicture ReadPng(const std::string& path, int& colorType)
{
    CPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // Until it is overwritten, format holds the layout found in the file, so it must be saved
    // before RGBA is requested for decoding.
    colorType = image.format;
    image.format = PNG_FORMAT_RGBA;
    // The size follows from the format just set: 321 x 203 pixels at 4 bytes each make 260652
    // bytes.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgba = std::move(rgba);
    return picture;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator; a file that cannot be opened gives an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(PicturePng, WrittenPictureReadsBackPixelForPixel)
{
    const QX_Mesh softened = SoftenedBox();
    CPictureOptions options;
    options.width = 321; // odd sizes: no row padding hides behind a multiple of four
    options.height = 203;
    options.wireframe = true;
    const CPicture picture = Render({{&softened}}, options);
    const std::string path = Temp("box.png");
    std::string error;
    ASSERT_TRUE(WritePng(path, picture, error)) << error;

    int colorType = -1;
    const CPicture read = ReadPng(path, colorType);
    ASSERT_EQ(read.width, 321);
    ASSERT_EQ(read.height, 203);
    EXPECT_EQ(colorType, int(PNG_FORMAT_RGB)) << "alpha is 255 everywhere and left out";
    EXPECT_TRUE(read.rgba == picture.rgba) << "pixels differ after the round trip";
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::filesystem::remove(path);
}

TEST(PicturePng, ReplacingKeepsTheModeAndLeavesNoTemporaryFile)
{
    CPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    const std::string folder = Temp("folder");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/p.png";
    // The unnamed stream closes at the end of the statement, so the file exists, with its text
    // written, before chmod.
    std::ofstream(path) << "old";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(WritePng(path, picture, error)) << error;
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    int colorType = 0;
    EXPECT_EQ(ReadPng(path, colorType).rgba, picture.rgba);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "a temporary file was left beside the picture";
    std::filesystem::remove_all(folder);
}

TEST(PicturePng, FailuresNameThePathAndKeepTheOldFile)
{
    CPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.rgba = {1, 2, 3, 255};
    const std::string folder = Temp("keep");
    std::filesystem::create_directories(folder);
    const std::string kept = folder + "/kept.png";
    std::ofstream(kept) << "the old picture";

    // The 2 x 2 case has 3 bytes where 16 are needed, and is refused as empty.
    const struct
    {
        std::string path;
        CPicture picture;
        std::string error;
    } cases[] = {
        {folder + "/missing/p.png", picture,
         folder + "/missing/p.png: cannot create: No such file or directory"},
        {kept, CPicture(), kept + ": cannot write: the picture is empty"},
        {kept, CPicture{2, 2, {1, 2, 3}}, kept + ": cannot write: the picture is empty"},
        {folder, picture, folder + ": cannot write: Is a directory"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(WritePng(c.path, c.picture, error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Contents(kept), "the old picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::filesystem::remove_all(folder);
}
