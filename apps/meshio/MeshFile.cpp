// The format dispatch and the pieces every format shares: messages, text scanning, number
// reading and writing, polygon fanning and the final check of what a reader built.
#include "apps/meshio/MeshFile.h"

#include "apps/meshio/MeshFormats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meshio
{

bool CSource::MalformedAtLine(int64_t line, const std::string& what) const
{
    return Malformed("line " + std::to_string(line) + ": " + what);
}

bool CSource::MalformedAtOffset(uint64_t offset, const std::string& what) const
{
    return Malformed("byte offset " + std::to_string(offset) + ": " + what);
}

bool CSource::Malformed(const std::string& what) const
{
    result.status = EMeshIoStatus::Malformed;
    result.message = name + ": " + what;
    return false;
}

void CSource::Warn(const std::string& what) const
{
    result.warnings.push_back(name + ": " + what);
}

bool AppendPolygon(QX_Mesh& mesh, const int* corners, size_t count)
{
    if (count < 3)
        return false;
    if (count <= 4)
    {
        QX_MeshFace face;
        for (size_t i = 0; i < 4; ++i)
            face.vi[i] = corners[std::min(i, count - 1)];
        mesh.m_faces.Append(face);
        return true;
    }
    for (size_t i = 1; i + 1 < count; ++i)
        mesh.m_faces.Append(QX_MeshFace{{corners[0], corners[i], corners[i + 1], corners[i + 1]}});
    return true;
}

namespace
{

bool Finite(float v)
{
    return std::isfinite(v);
}

template <class P> bool Finite3(const P& p)
{
    return Finite(p.x) && Finite(p.y) && Finite(p.z);
}

} // namespace

namespace
{

// The check of CheckMesh in pieces on up to threads threads. Each piece keeps its first fault,
// and the message is that of the first fault in the serial order: vertices, then normals,
// texture coordinates and faces, each by index.
bool CheckMeshOn(const QX_Mesh& mesh, std::string& problem, size_t threads)
{
    const int vertexCount = mesh.VertexCount();
    const QX_3fPoint* const vertices = mesh.m_vertices.Array();
    const QX_3fVector* const normals = mesh.m_vertexNormals.Array();
    const QX_2fPoint* const texcoords = mesh.m_textureCoords.Array();
    const QX_MeshFace* const faces = mesh.m_faces.Array();
    // Whether item i of each kind is sound.
    auto sound = [&](int kind, size_t i)
    {
        switch (kind)
        {
        case 0:
            return Finite3(vertices[i]);
        case 1:
            return Finite3(normals[i]);
        case 2:
            return Finite(texcoords[i].x) && Finite(texcoords[i].y);
        default:
            for (int index : faces[i].vi)
                if (index < 0 || index >= vertexCount)
                    return false;
            return true;
        }
    };
    const size_t counts[4] = {size_t(vertexCount), size_t(mesh.m_vertexNormals.Count()),
                              size_t(mesh.m_textureCoords.Count()), size_t(mesh.FaceCount())};
    size_t pieces[4], firstPiece[5] = {0};
    for (int kind = 0; kind < 4; ++kind)
    {
        pieces[kind] = PieceCount(counts[kind], size_t(1) << 16);
        firstPiece[kind + 1] = firstPiece[kind] + pieces[kind];
    }
    std::vector<size_t> firstBad(firstPiece[4], SIZE_MAX);
    ParallelFor(
        firstPiece[4],
        [&](size_t task)
        {
            int kind = 0;
            while (task >= firstPiece[kind + 1])
                ++kind;
            const size_t piece = task - firstPiece[kind];
            const size_t end = PieceBegin(piece + 1, pieces[kind], counts[kind]);
            for (size_t i = PieceBegin(piece, pieces[kind], counts[kind]); i < end; ++i)
                if (!sound(kind, i))
                {
                    firstBad[task] = i;
                    return;
                }
        },
        threads);
    for (int kind = 0; kind < 4; ++kind)
        for (size_t task = firstPiece[kind]; task < firstPiece[kind + 1]; ++task)
        {
            if (firstBad[task] == SIZE_MAX)
                continue;
            const std::string at = std::to_string(firstBad[task]);
            switch (kind)
            {
            case 0:
                problem = "vertex " + at + " has a coordinate that is not finite";
                break;
            case 1:
                problem = "the normal of vertex " + at + " is not finite";
                break;
            case 2:
                problem = "the texture coordinate of vertex " + at + " is not finite";
                break;
            default:
                for (int index : faces[firstBad[task]].vi)
                    if (index < 0 || index >= vertexCount)
                    {
                        problem = "face " + at + " uses vertex " + std::to_string(index) +
                                  ", out of range for " + std::to_string(vertexCount) + " vertices";
                        break;
                    }
            }
            return false;
        }
    return true;
}

} // namespace

bool CheckMesh(const QX_Mesh& mesh, std::string& problem)
{
    return CheckMeshOn(mesh, problem, 0);
}

bool ParseFloat(const char* begin, const char* end, float& value)
{
    if (begin < end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range)
    {
        // from_chars leaves the value alone when it overflows or underflows; a tiny value is
        // a zero in single precision, a huge one is not a coordinate.
        double wide = 0.0;
        const auto [wptr, wec] = std::from_chars(begin, end, wide);
        if (wptr != end || (wec != std::errc() && wec != std::errc::result_out_of_range))
            return false;
        value = static_cast<float>(wide);
        return wec == std::errc() && std::isfinite(value);
    }
    return ec == std::errc() && ptr == end;
}

bool ParseInt(const char* begin, const char* end, int64_t& value)
{
    if (begin < end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end;
}

bool CLineReader::Next(const char*& begin, const char*& end)
{
    if (m_pos >= m_text.size())
        return false;
    const char* data = m_text.data();
    const void* newline = std::memchr(data + m_pos, '\n', m_text.size() - m_pos);
    const size_t stop =
        newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) : m_text.size();
    begin = data + m_pos;
    end = data + stop;
    if (end > begin && end[-1] == '\r')
        --end;
    m_pos = stop + 1;
    ++m_line;
    return true;
}

bool CTokens::Next(const char*& begin, const char*& end)
{
    while (m_pos < m_end && std::isspace(static_cast<unsigned char>(*m_pos)))
        ++m_pos;
    if (m_pos >= m_end)
        return false;
    begin = m_pos;
    while (m_pos < m_end && !std::isspace(static_cast<unsigned char>(*m_pos)))
        ++m_pos;
    end = m_pos;
    return true;
}

} // namespace meshio

namespace
{

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

CMeshIoResult Failure(EMeshIoStatus status, const std::string& message)
{
    CMeshIoResult result;
    result.status = status;
    result.message = message;
    return result;
}

// Reads what remains of fd into bytes: the way in for what cannot be mapped (pipes, devices,
// files whose size the kernel reports as 0), whose size, if any, is a hint only.
int ReadRest(int fd, size_t sizeHint, std::string& bytes)
{
    size_t used = 0;
    // One byte beyond the size, so that the read that finds the end needs no doubling of a
    // buffer exactly as large as the file.
    bytes.resize(sizeHint > 0 ? sizeHint + 1 : size_t(1) << 16);
    int error = 0;
    while (true)
    {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        used += size_t(n);
    }
    bytes.resize(used);
    return error;
}

// A file's bytes, mapped where the kernel allows it: a mapping costs neither a buffer of the
// file's size, cleared and faulted in, nor the copy into it. A regular file is mapped for the
// length fstat reports; one that shrinks meanwhile raises SIGBUS, the race every mapping
// reader accepts, and nothing is read past that length however the file grows.
class CFileBytes
{
public:
    CFileBytes() = default;
    CFileBytes(const CFileBytes&) = delete;
    CFileBytes& operator=(const CFileBytes&) = delete;
    ~CFileBytes()
    {
        if (m_map)
            ::munmap(m_map, m_mapped);
    }

    bool Open(const std::string& path, std::string& problem)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            problem = std::strerror(errno);
            return false;
        }
        struct stat info;
        const bool known = fstat(fd, &info) == 0;
        if (known && S_ISDIR(info.st_mode))
        {
            ::close(fd);
            problem = "is a directory";
            return false;
        }
        if (known && S_ISREG(info.st_mode) && info.st_size > 0 &&
            uint64_t(info.st_size) <= SIZE_MAX)
        {
            const size_t size = size_t(info.st_size);
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED)
            {
                // Read-ahead without populating: MAP_POPULATE would map every page on this
                // thread before the parallel decoders start, where faulting them in from
                // those threads overlaps (BM_Read ply 61-64 ms against 77-87 ms).
                ::madvise(map, size, MADV_SEQUENTIAL);
                ::madvise(map, size, MADV_WILLNEED);
                ::close(fd);
                m_map = map;
                m_mapped = size;
                return true;
            }
        }
        int error = 0;
        try
        {
            error = ReadRest(fd, known && info.st_size > 0 ? size_t(info.st_size) : 0, m_bytes);
        }
        catch (...)
        {
            ::close(fd);
            throw;
        }
        ::close(fd);
        if (error)
            problem = std::strerror(error);
        return error == 0;
    }

    std::string_view View() const
    {
        return m_map ? std::string_view(static_cast<const char*>(m_map), m_mapped)
                     : std::string_view(m_bytes);
    }

private:
    void* m_map = nullptr;
    size_t m_mapped = 0;
    std::string m_bytes;
};

// The mode a fresh file would get: 0666 less the umask. The umask can only be read by
// setting it, which races with other threads creating files, so the kernel's report of it
// comes first.
mode_t FreshFileMode()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(0666 & ~mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file a write replaces: a symbolic link is followed, so that the link stays and its
// target gets the new contents, as when writing through the link in place.
std::string WriteTarget(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

// Writes the mesh into a temporary file beside the target and renames it over the target only
// when every byte is written: a failure leaves the target as it was (which matters most when
// it is also the input) and no temporary file behind.
CMeshIoResult WriteThroughTemporary(const std::string& path, EMeshFormat format,
                                    const QX_Mesh& mesh, const CMeshWriteOptions& options)
{
    const std::string target = WriteTarget(path);
    const size_t slash = target.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    mode_t mode;
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0)
    {
        // Replacing a file the user may not write would defeat its protection.
        if (::access(target.c_str(), W_OK) != 0)
            return Failure(EMeshIoStatus::CannotWrite,
                           path + ": cannot write: " + std::strerror(errno));
        mode = existing.st_mode & 07777;
    }
    else
        mode = FreshFileMode();

    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure(EMeshIoStatus::CannotWrite,
                       path + ": cannot create: " + std::strerror(errno));
    int error = 0;
    try
    {
        meshio::CMeshSink sink(fd);
        meshio::WriteFormat(format, mesh, options, sink);
        if (!sink.Flush())
            error = sink.Error();
    }
    catch (...)
    {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        ::unlink(temporary.c_str());
        return Failure(EMeshIoStatus::CannotWrite,
                       path + ": cannot write: " + std::strerror(error));
    }
    return {};
}

CMeshIoResult OutOfMemory(EMeshIoStatus status, const std::string& name, const char* doing)
{
    return Failure(status, name + ": out of memory " + doing);
}

} // namespace

EMeshFormat MeshFormatOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return EMeshFormat::Unknown;
    const std::string extension = Lower(path.substr(dot + 1));
    if (extension == "obj")
        return EMeshFormat::Obj;
    if (extension == "ply")
        return EMeshFormat::Ply;
    if (extension == "stl")
        return EMeshFormat::Stl;
    if (extension == "off")
        return EMeshFormat::Off;
    if (extension == "gltf")
        return EMeshFormat::Gltf;
    if (extension == "glb")
        return EMeshFormat::Glb;
    return EMeshFormat::Unknown;
}

namespace
{

CMeshIoResult ReadBytes(EMeshFormat format, const std::string& name, std::string_view bytes,
                        QX_Mesh& mesh, const CMeshReadOptions& options)
{
    CMeshIoResult result;
    mesh.Destroy();
    const meshio::CSource source{name, bytes, result, options};
    bool read = false;
    switch (format)
    {
    case EMeshFormat::Obj:
        read = meshio::ReadObj(source, mesh);
        break;
    case EMeshFormat::Ply:
        read = meshio::ReadPly(source, mesh);
        break;
    case EMeshFormat::Stl:
        read = meshio::ReadStl(source, mesh);
        break;
    case EMeshFormat::Off:
        read = meshio::ReadOff(source, mesh);
        break;
    case EMeshFormat::Gltf:
    case EMeshFormat::Glb:
        read = meshio::ReadGltf(source, format == EMeshFormat::Glb, mesh);
        break;
    case EMeshFormat::Unknown:
        return Failure(EMeshIoStatus::Unsupported,
                       name + ": unknown mesh format (use .obj, .ply, .stl, .off, .gltf or .glb)");
    }
    std::string problem;
    if (read && !meshio::CheckMeshOn(mesh, problem, options.threads))
        read = source.Malformed(problem);
    if (!read)
    {
        if (result.Ok())
            source.Malformed("not a valid mesh");
        mesh.Destroy();
    }
    return result;
}

// Reads a mesh from bytes the caller holds; out of memory is a failure like any other.
CMeshIoResult ReadViewed(EMeshFormat format, const std::string& name, std::string_view bytes,
                         QX_Mesh& mesh, const CMeshReadOptions& options)
{
    try
    {
        return ReadBytes(format, name, bytes, mesh, options);
    }
    catch (const std::bad_alloc&)
    {
        mesh.Destroy();
        return OutOfMemory(EMeshIoStatus::Malformed, name, "while reading the mesh");
    }
}

} // namespace

CMeshIoResult ReadMeshBytes(EMeshFormat format, const std::string& name, const std::string& bytes,
                            QX_Mesh& mesh, const CMeshReadOptions& options)
{
    return ReadViewed(format, name, bytes, mesh, options);
}

CMeshIoResult ReadMeshFile(const std::string& path, QX_Mesh& mesh, const CMeshReadOptions& options)
{
    mesh.Destroy();
    const EMeshFormat format = MeshFormatOf(path);
    if (format == EMeshFormat::Unknown)
        return ReadMeshBytes(format, path, std::string(), mesh);
    CFileBytes file;
    std::string problem;
    try
    {
        if (!file.Open(path, problem))
            return Failure(EMeshIoStatus::CannotOpen, path + ": cannot read: " + problem);
    }
    catch (const std::bad_alloc&)
    {
        return OutOfMemory(EMeshIoStatus::CannotOpen, path, "for the file's bytes");
    }
    return ReadViewed(format, path, file.View(), mesh, options);
}

namespace meshio
{

bool CanWrite(EMeshFormat format)
{
    switch (format)
    {
    case EMeshFormat::Obj:
    case EMeshFormat::Ply:
    case EMeshFormat::Stl:
    case EMeshFormat::Off:
    case EMeshFormat::Gltf:
    case EMeshFormat::Glb:
        return true;
    case EMeshFormat::Unknown:
        break;
    }
    return false;
}

void WriteFormat(EMeshFormat format, const QX_Mesh& mesh, const CMeshWriteOptions& options,
                 CMeshSink& out)
{
    switch (format)
    {
    case EMeshFormat::Obj:
        return WriteObj(mesh, out);
    case EMeshFormat::Ply:
        return WritePly(mesh, options.binary, out);
    case EMeshFormat::Stl:
        return WriteStl(mesh, options.binary, out);
    case EMeshFormat::Off:
        return WriteOff(mesh, out);
    case EMeshFormat::Gltf:
    case EMeshFormat::Glb:
    {
        // tinygltf builds the whole file in memory; the sink still writes it in one piece.
        std::string bytes;
        WriteGltf(mesh, format == EMeshFormat::Glb, bytes);
        return out.Append(bytes);
    }
    case EMeshFormat::Unknown:
        break;
    }
}

} // namespace meshio

bool WriteMeshBytes(EMeshFormat format, const QX_Mesh& mesh, const CMeshWriteOptions& options,
                    std::string& bytes)
{
    bytes.clear();
    if (!meshio::CanWrite(format))
        return false;
    try
    {
        meshio::CMeshSink sink(bytes);
        meshio::WriteFormat(format, mesh, options, sink);
        sink.Flush();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
    catch (const std::length_error&) // a GLB cannot say a length of 4 GiB or more
    {
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
}

CMeshIoResult WriteMeshFile(const std::string& path, const QX_Mesh& mesh,
                            const CMeshWriteOptions& options)
{
    std::string problem;
    if (!meshio::CheckMesh(mesh, problem))
        return Failure(EMeshIoStatus::CannotWrite, path + ": cannot write this mesh: " + problem);
    const EMeshFormat format = MeshFormatOf(path);
    if (!meshio::CanWrite(format))
        return Failure(
            EMeshIoStatus::Unsupported,
            path + ": cannot write this format (use .obj, .ply, .stl, .off, .gltf or .glb)");
    try
    {
        return WriteThroughTemporary(path, format, mesh, options);
    }
    catch (const std::bad_alloc&)
    {
        return OutOfMemory(EMeshIoStatus::CannotWrite, path, "while writing the mesh");
    }
    catch (const std::length_error&)
    {
        return Failure(EMeshIoStatus::CannotWrite,
                       path + ": cannot write this mesh: a glTF file cannot hold 4 GiB or more");
    }
}
