#include "apps/vexa/PngWrite.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// libpng reports through callbacks; an error does not return but jumps back to the setjmp
// in WriteRows, so the callback only keeps the text.
void OnPngError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Every local that lives across setjmp is set before it and never changed after, and no
// object with a destructor is live between setjmp and the jump, so the jump skips nothing.
bool WriteRows(std::FILE* file, const CPicture& picture, std::string& problem)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &problem, OnPngError, OnPngWarning);
    if (!png)
    {
        problem = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        problem = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // The rows hold four bytes a pixel; libpng drops the fourth.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    const size_t stride = size_t(picture.width) * 4;
    for (int row = 0; row < picture.height; ++row)
        png_write_row(png, picture.rgba.data() + stride * size_t(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The file a write replaces: a symbolic link is followed, so the link stays.
std::string WriteTarget(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

// A new file beside target that no other writer has; created with mode 0666, which the
// umask trims as for any fresh file.
int CreateTemporary(const std::string& target, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = folder + "." + name + "." + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool WritePng(const std::string& path, const CPicture& picture, std::string& error)
{
    if (picture.width < 1 || picture.height < 1 ||
        picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4)
    {
        error = path + ": cannot write: the picture is empty";
        return false;
    }
    const std::string target = WriteTarget(path);
    struct stat existing;
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    // Replacing a file the user may not write would defeat its protection.
    if (replacing && ::access(target.c_str(), W_OK) != 0)
    {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }

    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
    {
        error = path + ": cannot create: " + std::strerror(errno);
        return false;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file)
    {
        error = path + ": cannot create: " + std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    std::string problem;
    bool ok = WriteRows(file, picture, problem);
    if (ok && std::fflush(file) != 0)
        ok = false, problem = std::strerror(errno);
    if (ok && replacing && ::fchmod(fd, existing.st_mode & 07777) != 0)
        ok = false, problem = std::strerror(errno);
    if (std::fclose(file) != 0 && ok)
        ok = false, problem = std::strerror(errno);
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
        ok = false, problem = std::strerror(errno);
    if (!ok)
    {
        ::unlink(temporary.c_str());
        error = path + ": cannot write: " + (problem.empty() ? "write failed" : problem);
        return false;
    }
    return true;
}
