#pragma once
// What the format readers and writers of this library share; not for use outside it.
#include "apps/meshio/MeshFile.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace meshio
{

// The reader's view of one file: its name for messages, its bytes, and the result to fill.
struct CSource
{
    const std::string& name;
    const std::string& bytes;
    CMeshIoResult& result;
    const CMeshReadOptions& options;

    // Each answers false so that a reader can write `return source.Malformed...`.
    bool MalformedAtLine(int64_t line, const std::string& what) const;
    bool MalformedAtOffset(uint64_t offset, const std::string& what) const;
    bool Malformed(const std::string& what) const;
    void Warn(const std::string& what) const;
};

bool ReadObj(const CSource& source, QX_Mesh& mesh);
bool ReadPly(const CSource& source, QX_Mesh& mesh);
bool ReadStl(const CSource& source, QX_Mesh& mesh);
bool ReadOff(const CSource& source, QX_Mesh& mesh);
bool ReadGltf(const CSource& source, bool binary, QX_Mesh& mesh);

void WriteObj(const QX_Mesh& mesh, std::string& out);
void WritePly(const QX_Mesh& mesh, bool binary, std::string& out);
void WriteStl(const QX_Mesh& mesh, bool binary, std::string& out);
void WriteOff(const QX_Mesh& mesh, std::string& out);
// Appends the whole file, as tinygltf builds it in memory; std::length_error for a mesh whose
// file would pass 4 GiB, the most a GLB can say and the reader takes.
void WriteGltf(const QX_Mesh& mesh, bool binary, std::string& out);

// Appends a polygon to mesh: a triangle or quad as it is, more corners fanned from the first.
// Answers false (appending nothing) for fewer than three corners.
bool AppendPolygon(QX_Mesh& mesh, const int* corners, size_t count);

// Every coordinate of the mesh's points, normals and texture coordinates is finite and every
// face index in range; otherwise a message saying which element is wrong.
bool CheckMesh(const QX_Mesh& mesh, std::string& problem);

// Numbers as text that reads back to the same float; appended to out.
void AppendFloat(std::string& out, float value);
// A line of text: prefix, then the numbers separated by spaces, then a newline.
void AppendFloatLine(std::string& out, const char* prefix, std::initializer_list<float> values);

// A value read from text: the whole token must be a number.
bool ParseFloat(const char* begin, const char* end, float& value);
bool ParseInt(const char* begin, const char* end, int64_t& value);

// Splits text into lines; callers walk them with their line numbers.
class CLineReader
{
public:
    explicit CLineReader(const std::string& text) : m_text(text) {}
    // The next line without its end (\n or \r\n); false at the end of the text.
    bool Next(const char*& begin, const char*& end);
    int64_t LineNumber() const { return m_line; }

private:
    const std::string& m_text;
    size_t m_pos = 0;
    int64_t m_line = 0;
};

// Whitespace-separated tokens of one line.
class CTokens
{
public:
    CTokens(const char* begin, const char* end) : m_pos(begin), m_end(end) {}
    bool Next(const char*& begin, const char*& end);

private:
    const char* m_pos;
    const char* m_end;
};

} // namespace meshio
