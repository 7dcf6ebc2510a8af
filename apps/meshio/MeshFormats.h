#pragma once
// What the format readers and writers of this library share; not for use outside it.
#include "apps/meshio/MeshFile.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace meshio
{

// The reader's view of one file: its name for messages, its bytes, and the result to fill.
struct CSource
{
    const std::string& name;
    // A mapped file has no terminating NUL: nothing may read at bytes.end().
    std::string_view bytes;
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

// Where a writer's bytes go: appended to a string, or through a buffer of a few MB to a file.
// A file sink that fails to write keeps the first error and drops everything after it, so
// writers need not check every append; Failed() lets long writers stop early.
class CMeshSink
{
public:
    explicit CMeshSink(std::string& text);
    explicit CMeshSink(int fd);
    CMeshSink(const CMeshSink&) = delete;
    CMeshSink& operator=(const CMeshSink&) = delete;
    ~CMeshSink();

    void Append(const char* data, size_t size);
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    // Room for size more bytes; the writer fills a prefix of it and calls Commit with its end.
    char* Room(size_t size);
    void Commit(const char* end) { m_used = size_t(end - m_data); }
    // Hands every buffered byte to the file (or finishes the string); false after any failure.
    bool Flush();
    bool Failed() const { return m_error != 0; }
    // errno of the first failed write, 0 if none.
    int Error() const { return m_error; }

private:
    void WriteOut(const char* data, size_t size);

    std::string* m_text = nullptr;
    int m_fd = -1;
    std::string m_buffer;
    char* m_data = nullptr;
    size_t m_used = 0;
    size_t m_capacity = 0;
    int m_error = 0;
};

// One block of output formatted apart from the sink. Its buffer only grows, so a block
// formatted into it again costs no fresh memory.
class CTextBlock
{
public:
    // Room for size bytes at the start of the block; what was in it is dropped. The memory is
    // not cleared: the writer fills what it commits.
    char* Room(size_t size)
    {
        if (m_capacity < size)
        {
            m_buffer.reset(new char[size]);
            m_capacity = size;
        }
        m_size = 0;
        return m_buffer.get();
    }
    void Commit(const char* end) { m_size = size_t(end - m_buffer.get()); }
    const char* Data() const { return m_buffer.get(); }
    size_t Size() const { return m_size; }

private:
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// Runs task(0) ... task(count - 1), in parallel where the machine has cores for it, on at most
// threads threads (0: as many as it has); the first exception of any task is rethrown here
// once all have stopped.
void ParallelFor(size_t count, const std::function<void(size_t)>& task, size_t threads = 0);

// Pieces of about `grain` items each for ParallelFor over count items, at most 1024: how work
// is cut depends on the input alone, never on the number of threads.
size_t PieceCount(size_t count, size_t grain);
inline size_t PieceBegin(size_t piece, size_t pieces, size_t count)
{
    return size_t(uint64_t(count) * piece / pieces);
}

// Formats count blocks of text, several at a time on other threads, and appends them to out in
// block order as they become ready; only a few blocks per thread are held at once, so a large
// output never lies whole in memory. Stops early when out fails. threads bounds the threads
// used, this one included: binary data need few to keep up with the disk, text more.
void FormatBlocks(CMeshSink& out, size_t count, size_t threads,
                  const std::function<void(size_t block, CTextBlock& text)>& format);

// Items per block for FormatBlocks: enough text to be worth handing to a thread, small enough
// that the blocks in flight stay in the caches and their buffers are soon reused.
constexpr size_t kBlockItems = 1 << 13;

// Whether WriteFormat has a writer for the format, and the writer itself.
bool CanWrite(EMeshFormat format);
void WriteFormat(EMeshFormat format, const QX_Mesh& mesh, const CMeshWriteOptions& options,
                 CMeshSink& out);

void WriteObj(const QX_Mesh& mesh, CMeshSink& out);
void WritePly(const QX_Mesh& mesh, bool binary, CMeshSink& out);
void WriteStl(const QX_Mesh& mesh, bool binary, CMeshSink& out);
void WriteOff(const QX_Mesh& mesh, CMeshSink& out);
// Appends the whole file, as tinygltf builds it in memory; std::length_error for a mesh whose
// file would pass 4 GiB, the most a GLB can say and the reader takes.
void WriteGltf(const QX_Mesh& mesh, bool binary, std::string& out);

// Appends a polygon to mesh: a triangle or quad as it is, more corners fanned from the first.
// Answers false (appending nothing) for fewer than three corners.
bool AppendPolygon(QX_Mesh& mesh, const int* corners, size_t count);

// Every coordinate of the mesh's points, normals and texture coordinates is finite and every
// face index in range; otherwise a message saying which element is wrong.
bool CheckMesh(const QX_Mesh& mesh, std::string& problem);

// Numbers as the shortest text that reads back to the same value; each answers the end of
// what it wrote, which is at most kNumberChars bytes.
constexpr size_t kNumberChars = 24;
inline char* PutFloat(char* at, float value)
{
    return std::to_chars(at, at + kNumberChars, value).ptr;
}
inline char* PutInt(char* at, int64_t value)
{
    return std::to_chars(at, at + kNumberChars, value).ptr;
}
template <class T> inline char* PutBinary(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

// A value read from text: the whole token must be a number.
bool ParseFloat(const char* begin, const char* end, float& value);
bool ParseInt(const char* begin, const char* end, int64_t& value);

// Splits text into lines; callers walk them with their line numbers.
class CLineReader
{
public:
    explicit CLineReader(std::string_view text) : m_text(text) {}
    // The next line without its end (\n or \r\n); false at the end of the text.
    bool Next(const char*& begin, const char*& end);
    int64_t LineNumber() const { return m_line; }

private:
    std::string_view m_text;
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
