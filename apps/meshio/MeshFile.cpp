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
#include <sys/stat.h>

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

bool CheckMesh(const QX_Mesh& mesh, std::string& problem)
{
    const int vertexCount = mesh.VertexCount();
    for (int v = 0; v < vertexCount; ++v)
        if (!Finite3(mesh.m_vertices[v]))
        {
            problem = "vertex " + std::to_string(v) + " has a coordinate that is not finite";
            return false;
        }
    for (int v = 0; v < mesh.m_vertexNormals.Count(); ++v)
        if (!Finite3(mesh.m_vertexNormals[v]))
        {
            problem = "the normal of vertex " + std::to_string(v) + " is not finite";
            return false;
        }
    for (int v = 0; v < mesh.m_textureCoords.Count(); ++v)
        if (!Finite(mesh.m_textureCoords[v].x) || !Finite(mesh.m_textureCoords[v].y))
        {
            problem = "the texture coordinate of vertex " + std::to_string(v) + " is not finite";
            return false;
        }
    for (int f = 0; f < mesh.FaceCount(); ++f)
        for (int index : mesh.m_faces[f].vi)
            if (index < 0 || index >= vertexCount)
            {
                problem = "face " + std::to_string(f) + " uses vertex " + std::to_string(index) +
                          ", out of range for " + std::to_string(vertexCount) + " vertices";
                return false;
            }
    return true;
}

void AppendFloat(std::string& out, float value)
{
    // 9 significant digits single out every float.
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
    out.append(buffer, static_cast<size_t>(n));
}

void AppendFloatLine(std::string& out, const char* prefix, std::initializer_list<float> values)
{
    out += prefix;
    bool first = true;
    for (float value : values)
    {
        if (!first)
            out += ' ';
        first = false;
        AppendFloat(out, value);
    }
    out += '\n';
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

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& problem)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode))
    {
        std::fclose(file);
        problem = "is a directory";
        return false;
    }
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed)
        problem = std::strerror(error);
    return !failed;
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

CMeshIoResult ReadMeshBytes(EMeshFormat format, const std::string& name, const std::string& bytes,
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
    if (read && !meshio::CheckMesh(mesh, problem))
        read = source.Malformed(problem);
    if (!read)
    {
        if (result.Ok())
            source.Malformed("not a valid mesh");
        mesh.Destroy();
    }
    return result;
}

CMeshIoResult ReadMeshFile(const std::string& path, QX_Mesh& mesh,
                           const CMeshReadOptions& options)
{
    mesh.Destroy();
    const EMeshFormat format = MeshFormatOf(path);
    if (format == EMeshFormat::Unknown)
        return ReadMeshBytes(format, path, std::string(), mesh);
    std::string bytes, problem;
    if (!ReadWholeFile(path, bytes, problem))
        return Failure(EMeshIoStatus::CannotOpen, path + ": cannot read: " + problem);
    return ReadMeshBytes(format, path, bytes, mesh, options);
}

bool WriteMeshBytes(EMeshFormat format, const QX_Mesh& mesh, const CMeshWriteOptions& options,
                    std::string& bytes)
{
    bytes.clear();
    switch (format)
    {
    case EMeshFormat::Obj:
        meshio::WriteObj(mesh, bytes);
        return true;
    case EMeshFormat::Ply:
        meshio::WritePly(mesh, options.binary, bytes);
        return true;
    case EMeshFormat::Stl:
        meshio::WriteStl(mesh, options.binary, bytes);
        return true;
    case EMeshFormat::Off:
        meshio::WriteOff(mesh, bytes);
        return true;
    case EMeshFormat::Gltf:
    case EMeshFormat::Glb:
        meshio::WriteGltf(mesh, format == EMeshFormat::Glb, bytes);
        return true;
    case EMeshFormat::Unknown:
        break;
    }
    return false;
}

CMeshIoResult WriteMeshFile(const std::string& path, const QX_Mesh& mesh,
                            const CMeshWriteOptions& options)
{
    std::string problem;
    if (!meshio::CheckMesh(mesh, problem))
        return Failure(EMeshIoStatus::CannotWrite, path + ": cannot write this mesh: " + problem);
    const EMeshFormat format = MeshFormatOf(path);
    std::string bytes;
    if (!WriteMeshBytes(format, mesh, options, bytes))
        return Failure(EMeshIoStatus::Unsupported,
                       path + ": cannot write this format (use .obj, .ply, .stl or .off)");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return Failure(EMeshIoStatus::CannotWrite,
                       path + ": cannot create: " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return Failure(EMeshIoStatus::CannotWrite,
                       path + ": cannot write: " + std::strerror(written ? errno : error));
    return {};
}
