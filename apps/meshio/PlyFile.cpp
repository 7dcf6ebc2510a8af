// PLY, text and binary little-endian. The header is read in full first; the element counts
// it declares are checked against the bytes that follow before anything is allocated, then
// one cursor (text tokens or binary values) walks every element, keeping what a mesh uses:
// vertex x y z, nx ny nz, texture coordinates (s t, u v, texture_u texture_v ...), colours
// (red green blue alpha, bytes or 0..1 floats) and the face's vertex index list.
#include "apps/meshio/MeshFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace meshio
{
namespace
{

// The eight scalar types of PLY. The header's type names are mapped to these once, and the sizes,
// decoding and colour scaling all go by the enumerator.
enum class EPlyType
{
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Float32,
    Float64,
};

// Accepts both families of names, such as "uchar" and "uint8", for the same type. An unknown name
// gives no value, and ReadHeader turns that into a message with the line.
std::optional<EPlyType> TypeByName(const std::string& name)
{
    static const struct
    {
        const char* name;
        EPlyType type;
    } kTypes[] = {{"char", EPlyType::Int8},      {"int8", EPlyType::Int8},
                  {"uchar", EPlyType::UInt8},    {"uint8", EPlyType::UInt8},
                  {"short", EPlyType::Int16},    {"int16", EPlyType::Int16},
                  {"ushort", EPlyType::UInt16},  {"uint16", EPlyType::UInt16},
                  {"int", EPlyType::Int32},      {"int32", EPlyType::Int32},
                  {"uint", EPlyType::UInt32},    {"uint32", EPlyType::UInt32},
                  {"float", EPlyType::Float32},  {"float32", EPlyType::Float32},
                  {"double", EPlyType::Float64}, {"float64", EPlyType::Float64}};
    for (const auto& t : kTypes)
        if (name == t.name)
            return t.type;
    return std::nullopt;
}

// Size of a value in a binary body. Record strides and the check of the declared counts are sums
// of these, so a wrong size would shift every later value.
size_t TypeSize(EPlyType type)
{
    switch (type)
    {
    case EPlyType::Int8:
    case EPlyType::UInt8:
        return 1;
    case EPlyType::Int16:
    case EPlyType::UInt16:
        return 2;
    case EPlyType::Int32:
    case EPlyType::UInt32:
    case EPlyType::Float32:
        return 4;
    case EPlyType::Float64:
        return 8;
    }
    return 1;
}

// Decides three things: whether a type may be a list count or a vertex index, whether a text token
// is parsed as an integer, and whether a colour is a byte value or a 0..1 fraction.
bool IsInteger(EPlyType type)
{
    return type != EPlyType::Float32 && type != EPlyType::Float64;
}

// What a vertex property means to the mesh.
enum class ERole
{
    // Properties without a use in the mesh. They are still stepped over in the body, as the values
    // after them would otherwise be misplaced.
    None,
    X,
    Y,
    Z,
    NX,
    NY,
    NZ,
    U,
    V,
    // Red, Green, Blue and Alpha must stay consecutive and in this order: the readers compute a
    // channel as role minus Red, and test for a colour by the range Red to Alpha.
    Red,
    Green,
    Blue,
    Alpha,
    // Must stay last, because CFastBinary sizes its tables by role as FaceIndices + 1.
    FaceIndices,
};

struct CPlyProperty
{
    std::string name;
    EPlyType type = EPlyType::Float32;
    bool isList = false;
    // Meaningful only when isList is set; type is then the type of the items.
    EPlyType countType = EPlyType::UInt8;
    ERole role = ERole::None;
};

struct CPlyElement
{
    std::string name;
    // As declared by the file. It is not to be used for sizes or loops before ReadPly has held it
    // against the bytes of the body.
    uint64_t count = 0;
    // In header order, which is also the order of the values within each item of the body.
    std::vector<CPlyProperty> properties;
};

// Several spellings lead to one role: "s", "u", "texture_u" and "texture_s" all mean U. The match
// is exact and respects case, and any other name gets None, so its values are read and dropped.
ERole VertexRole(const std::string& name)
{
    static const struct
    {
        const char* name;
        ERole role;
    } kRoles[] = {{"x", ERole::X},
                  {"y", ERole::Y},
                  {"z", ERole::Z},
                  {"nx", ERole::NX},
                  {"ny", ERole::NY},
                  {"nz", ERole::NZ},
                  {"s", ERole::U},
                  {"t", ERole::V},
                  {"u", ERole::U},
                  {"v", ERole::V},
                  {"texture_u", ERole::U},
                  {"texture_v", ERole::V},
                  {"texture_s", ERole::U},
                  {"texture_t", ERole::V},
                  {"red", ERole::Red},
                  {"green", ERole::Green},
                  {"blue", ERole::Blue},
                  {"alpha", ERole::Alpha},
                  {"diffuse_red", ERole::Red},
                  {"diffuse_green", ERole::Green},
                  {"diffuse_blue", ERole::Blue}};
    for (const auto& r : kRoles)
        if (name == r.name)
            return r.role;
    return ERole::None;
}

struct CPlyHeader
{
    enum class EFormat
    {
        Ascii,
        BinaryLittleEndian,
    } format = EFormat::Ascii;
    std::vector<CPlyElement> elements;
    // Index of the first byte after the newline of 'end_header', at most the size of the source.
    size_t bodyOffset = 0;
    // Line number at bodyOffset, from which the text cursor goes on counting.
    int64_t bodyLine = 0;
};

// Collects elements and their properties in file order without touching the body. The counts it
// returns are only known to be non-negative numbers; whether the data can hold them is for the
// caller to check. Apart from the fixed first line, 'format' may stand anywhere before
// 'end_header'.
bool ReadHeader(const CSource& source, CPlyHeader& header)
{
    CLineReader lines(source.bytes);
    const char *lineBegin, *lineEnd, *begin, *end;
    if (!lines.Next(lineBegin, lineEnd) || std::string(lineBegin, lineEnd) != "ply")
        return source.MalformedAtLine(1, "a PLY file must begin with the line 'ply'");
    bool haveFormat = false;
    while (true)
    {
        if (!lines.Next(lineBegin, lineEnd))
            return source.MalformedAtLine(lines.LineNumber(), "the header has no 'end_header'");
        const int64_t line = lines.LineNumber();
        CTokens tokens(lineBegin, lineEnd);
        // Blank lines are passed over, not treated as the end of the header.
        if (!tokens.Next(begin, end))
            continue;
        const std::string keyword(begin, end);
        std::vector<std::string> words;
        while (tokens.Next(begin, end))
            words.emplace_back(begin, end);
        if (keyword == "comment" || keyword == "obj_info")
            continue;
        if (keyword == "end_header")
        {
            // Skips an optional carriage return and then exactly one more byte. Binary data start
            // right there and may begin with a byte that looks like a blank, so skipping
            // whitespace in general would eat part of the first value.
            header.bodyOffset = size_t(lineEnd - source.bytes.data());
            if (header.bodyOffset < source.bytes.size() && source.bytes[header.bodyOffset] == '\r')
                ++header.bodyOffset;
            if (header.bodyOffset < source.bytes.size())
                ++header.bodyOffset; // the newline
            header.bodyLine = line + 1;
            break;
        }
        if (keyword == "format")
        {
            if (words.size() != 2)
                return source.MalformedAtLine(line, "'format' needs a format and a version");
            if (words[0] == "ascii")
                header.format = CPlyHeader::EFormat::Ascii;
            else if (words[0] == "binary_little_endian")
                header.format = CPlyHeader::EFormat::BinaryLittleEndian;
            else if (words[0] == "binary_big_endian")
            {
                // Set by hand because the file is well formed but not readable here: the caller
                // gets Unsupported, not the status for malformed files.
                source.result.status = EMeshIoStatus::Unsupported;
                source.result.message =
                    source.name + ": line " + std::to_string(line) +
                    ": binary big-endian PLY is not supported (text and little-endian are)";
                return false;
            }
            else
                return source.MalformedAtLine(line, "unknown format '" + words[0] + "'");
            haveFormat = true;
        }
        else if (keyword == "element")
        {
            int64_t count;
            // The size test stands first, so words[1] is touched only when it exists. The name is
            // free: elements other than vertex and face are kept so that their data can be stepped
            // over.
            if (words.size() != 2 ||
                !ParseInt(words[1].data(), words[1].data() + words[1].size(), count) || count < 0)
                return source.MalformedAtLine(line, "'element' needs a name and a count");
            header.elements.push_back({words[0], uint64_t(count), {}});
        }
        else if (keyword == "property")
        {
            if (header.elements.empty())
                return source.MalformedAtLine(line, "'property' before any 'element'");
            // A property belongs to the element declared last, which is why one before any element
            // is refused above.
            CPlyElement& element = header.elements.back();
            CPlyProperty property;
            // A line such as "property list uchar int vertex_indices" leaves four words: list,
            // count type, item type and name. A scalar, "property float x", leaves two.
            if (words.size() == 4 && words[0] == "list")
            {
                const auto countType = TypeByName(words[1]);
                const auto type = TypeByName(words[2]);
                if (!countType || !type || !IsInteger(*countType))
                    return source.MalformedAtLine(line, "bad list property types");
                property = {words[3], *type, true, *countType, ERole::None};
                if (element.name == "face" &&
                    (words[3] == "vertex_indices" || words[3] == "vertex_index"))
                {
                    // Checked only for the list the mesh uses. Lists with other names may hold
                    // reals, as their items are read and dropped.
                    if (!IsInteger(*type))
                        return source.MalformedAtLine(line, "vertex indices must be integers");
                    property.role = ERole::FaceIndices;
                }
            }
            else if (words.size() == 2)
            {
                const auto type = TypeByName(words[0]);
                if (!type)
                    return source.MalformedAtLine(line, "unknown property type '" + words[0] + "'");
                // Roles are given to scalars of the vertex element alone, so an "x" in some other
                // element cannot reach the mesh.
                property = {words[1], *type, false, EPlyType::UInt8,
                            element.name == "vertex" ? VertexRole(words[1]) : ERole::None};
            }
            else
                return source.MalformedAtLine(line, "'property' needs a type and a name");
            element.properties.push_back(property);
        }
        else // some exporters write free text into the header
            source.Warn("line " + std::to_string(line) + ": unknown header line ignored");
    }
    if (!haveFormat)
        return source.Malformed("the header has no 'format' line");
    return true;
}

// Walks the values of the body, text or binary, reporting where it stands.
// A token in quotes for messages. Built by appending: g++ 12 at -O3 warns falsely
// (-Wrestrict) on "'" + std::string(...).
std::string Quoted(const char* begin, const char* end)
{
    std::string text = "'";
    text.append(begin, end);
    text += '\'';
    return text;
}

// One position moves through the whole body, so the values must be asked for in exactly the order
// of the header, each with its declared type, including those the caller drops. A double is wide
// enough to hold every binary type exactly. The cursor keeps a reference to the source, which must
// outlive it.
class CPlyCursor
{
public:
    CPlyCursor(const CSource& source, const CPlyHeader& header)
        : m_source(source), m_binary(header.format != CPlyHeader::EFormat::Ascii),
          m_pos(header.bodyOffset), m_line(header.bodyLine)
    {
    }

    bool Read(EPlyType type, double& value)
    {
        return m_binary ? ReadBinary(type, value) : ReadText(type, value);
    }

    // Binary problems are given as a byte offset, text problems as a line. A value moves the
    // position past itself when read, so a complaint about a binary value names the offset just
    // after it; for truncated data it is where the missing value should start.
    bool Fail(const std::string& what) const
    {
        return m_binary ? m_source.MalformedAtOffset(m_pos, what)
                        : m_source.MalformedAtLine(m_line, what);
    }
    bool Binary() const { return m_binary; }
    size_t BytesLeft() const { return m_source.bytes.size() - m_pos; }

private:
    bool ReadBinary(EPlyType type, double& value)
    {
        const size_t size = TypeSize(type);
        // The position never passes the end, so the subtraction cannot wrap. Nothing is consumed
        // on failure.
        if (m_source.bytes.size() - m_pos < size)
            return Fail("the binary data are truncated");
        const char* p = m_source.bytes.data() + m_pos;
        m_pos += size;
        switch (type)
        {
        case EPlyType::Int8:
            value = static_cast<int8_t>(*p);
            return true;
        case EPlyType::UInt8:
            value = static_cast<uint8_t>(*p);
            return true;
// Values in a record need not be aligned, hence memcpy instead of a cast pointer. The bytes are
// taken in the machine's own order, which matches the file on a little-endian machine. Each use
// returns, so the cases do not fall through.
#define CALVORA_PLY_READ(T)                                                                        \
    {                                                                                              \
        T v;                                                                                       \
        std::memcpy(&v, p, sizeof v);                                                              \
        value = static_cast<double>(v);                                                            \
        return true;                                                                               \
    }
        case EPlyType::Int16:
            CALVORA_PLY_READ(int16_t)
        case EPlyType::UInt16:
            CALVORA_PLY_READ(uint16_t)
        case EPlyType::Int32:
            CALVORA_PLY_READ(int32_t)
        case EPlyType::UInt32:
            CALVORA_PLY_READ(uint32_t)
        case EPlyType::Float32:
            CALVORA_PLY_READ(float)
        case EPlyType::Float64:
            CALVORA_PLY_READ(double)
#undef CALVORA_PLY_READ
        }
        return false;
    }

    bool ReadText(EPlyType type, double& value)
    {
        const std::string_view bytes = m_source.bytes;
        // Newlines are counted only while skipping blanks in front of a token, so m_line is the
        // line of the token last read. Items need not start on a new line; the text is one stream
        // of values.
        while (m_pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[m_pos])))
            if (bytes[m_pos++] == '\n')
                ++m_line;
        if (m_pos >= bytes.size())
            return Fail("the file ends before the last element");
        const size_t start = m_pos;
        while (m_pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[m_pos])))
            ++m_pos;
        const char* begin = bytes.data() + start;
        const char* end = bytes.data() + m_pos;
        // The declared type decides the syntax, so a token that ParseInt refuses is an error for
        // an int property even where it would do as a real.
        if (IsInteger(type))
        {
            int64_t integer;
            if (!ParseInt(begin, end, integer))
                return Fail(Quoted(begin, end) + " is not an integer");
            value = double(integer);
            return true;
        }
        float real;
        if (!ParseFloat(begin, end, real))
            return Fail(Quoted(begin, end) + " is not a finite number");
        value = real;
        return true;
    }

    const CSource& m_source;
    bool m_binary;
    size_t m_pos;
    int64_t m_line;
};

// The least number of bytes one element needs: every scalar, and every list's count. In text
// even an element without properties is a line of its own; in binary it takes no bytes and is
// never walked.
uint64_t MinimumBytes(const CPlyElement& element, bool binary)
{
    uint64_t bytes = 0;
    // A text value is reckoned at a digit and a separator, a list at its count alone because it
    // may be empty. Float x y z with three uchar colours need 15 bytes in binary and 12 in text.
    for (const CPlyProperty& p : element.properties)
        bytes += binary ? TypeSize(p.isList ? p.countType : p.type) : 2;
    return binary ? bytes : std::max<uint64_t>(bytes, 1);
}

bool Has(const CPlyElement& element, ERole role)
{
    for (const CPlyProperty& p : element.properties)
        if (p.role == role)
            return true;
    return false;
}

// Integers are taken as byte values and reals as fractions of 255: an int 300 is clamped to 255, a
// float 0.5 gives 127.5 and so 128. NaN comes out as 0, since fmax returns its other argument.
uint8_t ColorByte(double value, EPlyType type)
{
    const double scaled = IsInteger(type) ? value : value * 255.0;
    return uint8_t(std::lround(std::fmin(std::fmax(scaled, 0.0), 255.0)));
}

// Binary little-endian files of the usual layout are decoded without the general cursor: the
// vertex records have one size, so pieces of them decode on several threads, and the face
// records are found from their counts. Anything else, and any problem at all, answers false
// with the mesh empty, and the general reader runs instead: it alone writes messages, so they
// name the same byte offsets and the same first bad element either way.
class CFastBinary
{
public:
    // Holds references to both arguments, which must outlive the object. One object serves one
    // read, as the offsets found by Plan stay in its fields.
    CFastBinary(const CSource& source, const CPlyHeader& header)
        : m_source(source), m_header(header), m_threads(source.options.threads)
    {
    }

    // Plan only looks at the header and leaves the mesh alone; Vertices and Faces fill it and rely
    // on the offsets Plan found. When either fails the mesh may be half filled, so it is emptied
    // before the general reader starts over. skippedFaces is set only on success.
    bool Read(QX_Mesh& mesh, bool& skippedFaces)
    {
        if (!Plan())
            return false;
        if (Vertices(mesh) && Faces(mesh, skippedFaces))
            return true;
        mesh.Destroy();
        return false;
    }

private:
    // Marks a role the file does not have. Zero would not do, because it is the offset of the
    // first property.
    static constexpr size_t kNone = SIZE_MAX;

    // Where each value the mesh keeps lies in a vertex record; false for a layout the general
    // reader should take.
    bool Plan()
    {
        const auto& elements = m_header.elements;
        // Takes only vertices, optionally followed by one more element, which is tested to be the
        // faces below. With this order the faces start at a computed offset.
        if (m_header.format != CPlyHeader::EFormat::BinaryLittleEndian || elements.empty() ||
            elements.size() > 2 || elements[0].name != "vertex")
            return false;
        size_t at = 0;
        for (const CPlyProperty& p : elements[0].properties)
        {
            if (p.isList)
                return false;
            if (p.role != ERole::None)
            {
                size_t& slot = m_offset[int(p.role)];
                const bool color = p.role >= ERole::Red && p.role <= ERole::Alpha;
                // A role named twice, say by both "s" and "u", is left to the general reader, and
                // so are kept values stored as anything but float, or uchar for colours. Unused
                // scalars may have any type, since they only add to the stride.
                if (slot != kNone ||
                    !(p.type == EPlyType::Float32 || (color && p.type == EPlyType::UInt8)))
                    return false;
                slot = at;
                m_type[int(p.role)] = p.type;
            }
            // Adds up the offsets: float x y z and uchar red green blue lie at 0, 4, 8, 12, 13 and
            // 14, and the stride is 15.
            at += TypeSize(p.type);
        }
        m_stride = at;
        // Accepts a group that is complete or wholly absent and tells which through present. A
        // partial one, such as nx without ny, answers false and so sends the file to the general
        // reader.
        auto all = [&](std::initializer_list<ERole> roles, bool& present)
        {
            size_t found = 0;
            for (ERole r : roles)
                found += m_offset[int(r)] != kNone;
            present = found == roles.size();
            return found == 0 || present;
        };
        bool xyz;
        if (!all({ERole::X, ERole::Y, ERole::Z}, xyz) || !xyz ||
            !all({ERole::NX, ERole::NY, ERole::NZ}, m_normals) ||
            !all({ERole::U, ERole::V}, m_texcoords) ||
            !all({ERole::Red, ERole::Green, ERole::Blue}, m_colors) ||
            (m_offset[int(ERole::Alpha)] != kNone && !m_colors))
            return false;
        m_vertexCount = size_t(elements[0].count);
        // The product cannot overflow: ReadPly has already held the vertex count times this record
        // size against the bytes of the body.
        m_faceBegin = m_header.bodyOffset + m_vertexCount * m_stride;
        if (m_faceBegin > m_source.bytes.size())
            return false;
        // With vertices alone m_recordCount stays 0, and Faces then succeeds with no faces.
        if (elements.size() == 1)
            return true;
        const CPlyElement& face = elements[1];
        if (face.name != "face" || face.properties.size() != 1)
            return false;
        const CPlyProperty& list = face.properties[0];
        if (list.role != ERole::FaceIndices ||
            !(list.countType == EPlyType::UInt8 || list.countType == EPlyType::Int32) ||
            !(list.type == EPlyType::Int32 || list.type == EPlyType::UInt32))
            return false;
        m_countBytes = TypeSize(list.countType);
        m_recordCount = face.count;
        return true;
    }

    // Copies the bytes because a record may start at any address. Call it only for a role that
    // Plan found and whose type is float; the offset of an absent role is not a position.
    float Float(const char* record, ERole role) const
    {
        float value;
        std::memcpy(&value, record + m_offset[int(role)], sizeof value);
        return value;
    }

    // Sizes the arrays, then decodes disjoint ranges of records in parallel. Each vertex index is
    // written by one piece only, so the arrays need no lock. Non-finite values are stored all the
    // same and reported through the result, after which Read empties the mesh.
    bool Vertices(QX_Mesh& mesh)
    {
        // Every element below is written by the thread of its piece, which so faults in its
        // own pages; clearing them first would touch them all on this one.
        const int count = int(m_vertexCount);
        mesh.m_vertices.AppendUnwritten(count);
        if (m_normals)
            mesh.m_vertexNormals.AppendUnwritten(count);
        if (m_texcoords)
            mesh.m_textureCoords.AppendUnwritten(count);
        if (m_colors)
            mesh.m_colors.AppendUnwritten(count);
        const char* const body = m_source.bytes.data() + m_header.bodyOffset;
        // About one piece per 32768 vertices, between 1 and 1024: 100000 vertices make 3 pieces.
        // The split does not depend on the number of threads.
        const size_t pieces = PieceCount(m_vertexCount, size_t(1) << 15);
        // One char per piece and not vector<bool>, whose packed bits would have several threads
        // writing to the same byte.
        std::vector<char> bad(pieces, 0);
        ParallelFor(
            pieces,
            [&](size_t piece)
            {
                const size_t end = PieceBegin(piece + 1, pieces, m_vertexCount);
                bool finite = true;
                for (size_t v = PieceBegin(piece, pieces, m_vertexCount); v < end; ++v)
                {
                    const char* record = body + v * m_stride;
                    const QX_3fPoint p(Float(record, ERole::X), Float(record, ERole::Y),
                                       Float(record, ERole::Z));
                    // Gathers the tests with & instead of leaving the loop at the first bad value.
                    // Which vertex it was does not matter here, as the general reader finds and
                    // names it.
                    finite &= std::isfinite(p.x) & std::isfinite(p.y) & std::isfinite(p.z);
                    mesh.m_vertices[int(v)] = p;
                    if (m_normals)
                    {
                        const QX_3fVector n(Float(record, ERole::NX), Float(record, ERole::NY),
                                            Float(record, ERole::NZ));
                        finite &= std::isfinite(n.x) & std::isfinite(n.y) & std::isfinite(n.z);
                        mesh.m_vertexNormals[int(v)] = n;
                    }
                    if (m_texcoords)
                    {
                        const float s = Float(record, ERole::U), t = Float(record, ERole::V);
                        finite &= std::isfinite(s) & std::isfinite(t);
                        mesh.m_textureCoords[int(v)] = QX_2fPoint(s, t);
                    }
                    if (m_colors)
                    {
                        // Alpha stays 0 when the file has none, which is a transparency of 0, so
                        // such vertices are opaque.
                        int rgba[4] = {0, 0, 0, 0};
                        for (int c = 0; c < 4; ++c)
                        {
                            const ERole role = ERole(int(ERole::Red) + c);
                            const size_t at = m_offset[int(role)];
                            if (at == kNone)
                                continue;
                            if (m_type[int(role)] == EPlyType::UInt8)
                                rgba[c] = uint8_t(record[at]);
                            else
                            {
                                // A non-finite colour still yields some byte from ColorByte, so
                                // the value itself has to be tested here.
                                const float value = Float(record, role);
                                finite &= bool(std::isfinite(value));
                                rgba[c] = ColorByte(value, EPlyType::Float32);
                            }
                        }
                        // The file's alpha is opacity; the mesh's fourth byte is transparency.
                        if (m_offset[int(ERole::Alpha)] != kNone)
                            rgba[3] = 255 - rgba[3];
                        mesh.m_colors[int(v)] = QX_Color(rgba[0], rgba[1], rgba[2], rgba[3]);
                    }
                }
                bad[piece] = !finite;
            },
            m_threads);
        for (char b : bad)
            if (b)
                return false;
        return true;
    }

    // The count of the list at offset at, or -1 when it does not fit or is negative.
    int64_t CountAt(size_t at) const
    {
        const std::string_view bytes = m_source.bytes;
        // Needs at to be no greater than the size of the bytes, or the subtraction would wrap;
        // Records keeps to that on both of its paths.
        if (bytes.size() - at < m_countBytes)
            return -1;
        // A uchar count goes through uint8_t so that 200 stays 200 where char is signed. The other
        // count type Plan lets through is a 4-byte int, which may come back as any negative
        // number.
        if (m_countBytes == 1)
            return uint8_t(bytes[at]);
        int32_t count;
        std::memcpy(&count, bytes.data() + at, sizeof count);
        return count;
    }

    // How many mesh faces a polygon makes: none below 3 corners, one for a triangle or quad,
    // otherwise a fan of n - 2 triangles, so 4 for 6 corners. Faces reserves and numbers its
    // output by this and must write exactly that many.
    static size_t FacesOf(int64_t corners)
    {
        return corners < 3 ? 0 : corners <= 4 ? 1 : size_t(corners - 2);
    }

    // The offset of every face record and the first mesh face it makes: at a fixed stride
    // when every record has the same count, else in one pass over the counts.
    bool Records()
    {
        // First bets that all records are like the first one, which can be tested in parallel, and
        // builds the tables in a single pass if the bet fails. False means that a record does not
        // fit the data or that the faces exceed what an int can count.
        const uint64_t records = m_recordCount;
        const size_t left = m_source.bytes.size() - m_faceBegin;
        if (records == 0)
            return true;
        const int64_t first = CountAt(m_faceBegin);
        // Ensures that every record at the guessed stride lies within the data, so the parallel
        // test below reads in bounds even when the guess is wrong.
        if (first >= 0 && (m_countBytes + size_t(first) * 4) * records <= left)
        {
            // Triangles with a uchar count take 1 + 3 * 4 = 13 bytes, quads 17.
            const size_t stride = m_countBytes + size_t(first) * 4;
            const size_t pieces = PieceCount(records, size_t(1) << 16);
            std::vector<char> same(pieces, 1);
            ParallelFor(
                pieces,
                [&](size_t piece)
                {
                    const size_t end = PieceBegin(piece + 1, pieces, records);
                    bool equal = true;
                    // If record r has the first count, record r + 1 starts where the stride puts
                    // it, so equality throughout proves all the positions. After a mismatch the
                    // later reads may land in the middle of a record, which does no harm because
                    // the result is already false.
                    for (size_t r = PieceBegin(piece, pieces, records); r < end; ++r)
                        equal &= CountAt(m_faceBegin + r * stride) == first;
                    same[piece] = equal;
                },
                m_threads);
            if (std::all_of(same.begin(), same.end(), [](char s) { return s; }))
            {
                m_uniformStride = stride;
                m_uniformCorners = first;
                m_faceCount = FacesOf(first) * records;
                return m_faceCount <= size_t(INT32_MAX);
            }
        }
        // One entry more than there are records: the closing one gives the end of the last record,
        // so the corner count can be got back from two neighbouring offsets.
        m_recordOffset.resize(records + 1);
        m_firstFace.resize(records + 1);
        size_t at = m_faceBegin, faces = 0;
        for (size_t r = 0; r < records; ++r)
        {
            const int64_t corners = CountAt(at);
            // A count that does not fit comes back negative and is refused first, so the
            // subtraction cannot wrap. The corners are tested before the position moves, which
            // keeps it within the data for the next record.
            if (corners < 0 || uint64_t(corners) > (m_source.bytes.size() - at - m_countBytes) / 4)
                return false;
            m_recordOffset[r] = at;
            m_firstFace[r] = faces;
            // With uchar counts 3, 4 and 6 the records start 0, 13 and 30 bytes after the first
            // and end at 55; their first faces are 0, 1 and 2, and the total is 6.
            at += m_countBytes + size_t(corners) * 4;
            faces += FacesOf(corners);
            if (faces > size_t(INT32_MAX))
                return false;
        }
        m_recordOffset[records] = at;
        m_firstFace[records] = faces;
        m_faceCount = faces;
        return true;
    }

    // Needs the vertex count and face offset from Plan. Records fixes in advance where each record
    // lies and which mesh faces it makes, so the pieces can write into one array without
    // overlapping.
    bool Faces(QX_Mesh& mesh, bool& skippedFaces)
    {
        if (!Records())
            return false;
        const size_t records = m_recordCount;
        // m_faceCount is what the records fan into, so every face is written below.
        mesh.m_faces.AppendUnwritten(int(m_faceCount));
        QX_MeshFace* const faces = mesh.m_faces.Array();
        const uint32_t vertexCount = uint32_t(m_vertexCount);
        const char* const bytes = m_source.bytes.data();
        const size_t pieces = PieceCount(records, size_t(1) << 15);
        std::vector<char> bad(pieces, 0), skipped(pieces, 0);
        ParallelFor(
            pieces,
            [&](size_t piece)
            {
                const size_t end = PieceBegin(piece + 1, pieces, records);
                bool inRange = true, few = false;
                std::vector<int> corners;
                for (size_t r = PieceBegin(piece, pieces, records); r < end; ++r)
                {
                    size_t at;
                    size_t n, face;
                    // A stride of 0 means that Records filled the tables instead, since a real
                    // stride includes at least the count byte.
                    if (m_uniformStride)
                    {
                        at = m_faceBegin + r * m_uniformStride;
                        n = size_t(m_uniformCorners);
                        face = r * FacesOf(m_uniformCorners);
                    }
                    else
                    {
                        at = m_recordOffset[r];
                        // Undoes the step made in Records: a record from 13 to 30 with a one-byte
                        // count has (30 - 13 - 1) / 4 = 4 corners.
                        n = (m_recordOffset[r + 1] - at - m_countBytes) / 4;
                        face = m_firstFace[r];
                    }
                    corners.resize(n);
                    const char* p = bytes + at + m_countBytes;
                    for (size_t k = 0; k < n; ++k)
                    {
                        uint32_t index; // an int below 0 is above every count as unsigned
                        std::memcpy(&index, p + k * 4, sizeof index);
                        // Out-of-range indices are noted and the loop goes on; the faces built
                        // from them are discarded with the mesh when the piece is reported bad.
                        inRange &= index < vertexCount;
                        corners[k] = int(index);
                    }
                    // Too few corners write nothing, in step with FacesOf. A triangle repeats its
                    // third corner as the fourth. Larger polygons are fanned from corner 0: five
                    // corners give 0 1 2, 0 2 3 and 0 3 4, each again with its last corner
                    // doubled.
                    if (n < 3)
                        few = true;
                    else if (n <= 4)
                        faces[face] = QX_MeshFace{{corners[0], corners[1], corners[2],
                                                   corners[std::min<size_t>(3, n - 1)]}};
                    else
                        for (size_t i = 1; i + 1 < n; ++i)
                            faces[face++] = QX_MeshFace{
                                {corners[0], corners[i], corners[i + 1], corners[i + 1]}};
                }
                bad[piece] = !inRange;
                skipped[piece] = few;
            },
            m_threads);
        for (char b : bad)
            if (b)
                return false;
        // Set only after all indices have passed, so a read that falls back to the general reader
        // does not leave the flag behind.
        skippedFaces = std::any_of(skipped.begin(), skipped.end(), [](char s) { return s; });
        return true;
    }

    const CSource& m_source;
    const CPlyHeader& m_header;
    const size_t m_threads;
    // Byte offset of each role within a vertex record, indexed by ERole. The initializer needs one
    // kNone per role, 14 now: a role added without one would start at 0 and look present.
    size_t m_offset[int(ERole::FaceIndices) + 1] = {kNone, kNone, kNone, kNone, kNone,
                                                    kNone, kNone, kNone, kNone, kNone,
                                                    kNone, kNone, kNone, kNone};
    // Valid only for roles whose offset is set. Of the readers here only the colour branch
    // consults it, as the other kept values are floats.
    EPlyType m_type[int(ERole::FaceIndices) + 1] = {};
    size_t m_stride = 0;
    bool m_normals = false, m_texcoords = false, m_colors = false;
    size_t m_vertexCount = 0;
    size_t m_faceBegin = 0;
    size_t m_countBytes = 0;
    uint64_t m_recordCount = 0;
    // Either this and m_uniformCorners describe the face records, or it is 0 and the two tables at
    // the end do.
    size_t m_uniformStride = 0;
    int64_t m_uniformCorners = 0;
    size_t m_faceCount = 0;
    std::vector<size_t> m_recordOffset, m_firstFace;
};

} // namespace

// Header, check of the counts, then the fast decoder, and only if that declines the cursor over
// every element. The order matters: both decoders allocate from the declared counts and so depend
// on the check before them. When the general reader fails, the mesh keeps what it had read so far.
bool ReadPly(const CSource& source, QX_Mesh& mesh)
{
    CPlyHeader header;
    if (!ReadHeader(source, header))
        return false;
    const bool binary = header.format != CPlyHeader::EFormat::Ascii;

    // counts against the size of the body, before anything is allocated
    const uint64_t available = source.bytes.size() - header.bodyOffset;
    uint64_t needed = 0;
    for (const CPlyElement& element : header.elements)
    {
        const uint64_t each = MinimumBytes(element, binary);
        // Divides instead of multiplying, so a huge count cannot overflow, and charges each
        // element against what the earlier ones left. In a binary body of 150 bytes, 8 vertices of
        // 15 bytes leave 30, so at most 30 faces with uchar counts pass. Elements that take no
        // bytes are not limited here.
        if (each > 0 && element.count > (available - std::min(needed, available)) / each)
            return source.MalformedAtOffset(
                header.bodyOffset, "the header declares " + std::to_string(element.count) + " " +
                                       element.name + " elements, more than the " +
                                       std::to_string(available) + " bytes of data can hold");
        needed += element.count * each;
    }

    const CPlyElement* vertexElement = nullptr;
    // If several elements are named vertex the last one counts; the others are read and dropped
    // like any unknown element.
    for (const CPlyElement& element : header.elements)
        if (element.name == "vertex")
            vertexElement = &element;
    if (!vertexElement || !Has(*vertexElement, ERole::X) || !Has(*vertexElement, ERole::Y) ||
        !Has(*vertexElement, ERole::Z))
        return source.Malformed("no vertex element with x, y and z");
    // Vertices are indexed by int in the mesh, so this must precede the narrowing below and the
    // fast decoder, which narrows the same count.
    if (vertexElement->count > uint64_t(INT32_MAX))
        return source.Malformed("too many vertices for one mesh");
    const int vertexCount = int(vertexElement->count);
    // Optional values are kept only as a complete group. A lone nx is still read from the body,
    // but no array is made for it.
    const bool normals = Has(*vertexElement, ERole::NX) && Has(*vertexElement, ERole::NY) &&
                         Has(*vertexElement, ERole::NZ);
    const bool texcoords = Has(*vertexElement, ERole::U) && Has(*vertexElement, ERole::V);
    const bool colors = Has(*vertexElement, ERole::Red) && Has(*vertexElement, ERole::Green) &&
                        Has(*vertexElement, ERole::Blue);

    bool skippedFaces = false;
    if (CFastBinary(source, header).Read(mesh, skippedFaces))
    {
        if (skippedFaces)
            source.Warn("faces of fewer than 3 corners skipped");
        return true;
    }
    // Starts again at the beginning of the body, whatever the fast decoder had got through.
    CPlyCursor cursor(source, header);
    std::vector<int> polygon;
    for (const CPlyElement& element : header.elements)
    {
        // Compared by address and not by name, so that only the chosen element fills the mesh even
        // when another has the same name.
        const bool isVertex = &element == vertexElement;
        if (isVertex)
        {
            mesh.m_vertices.SetCount(vertexCount);
            if (normals)
                mesh.m_vertexNormals.SetCount(vertexCount);
            if (texcoords)
                mesh.m_textureCoords.SetCount(vertexCount);
            if (colors)
                mesh.m_colors.SetCount(vertexCount);
        }
        if (element.properties.empty())
            continue; // nothing to read, however many items it declares
        for (uint64_t item = 0; item < element.count; ++item)
        {
            // Fresh for each item and filled as the channels turn up, in whatever order the file
            // has them. The last entry is transparency, so a file without alpha gives opaque
            // colours.
            double rgba[4] = {0, 0, 0, 0};
            for (const CPlyProperty& property : element.properties)
            {
                if (property.isList)
                {
                    double count;
                    // Reading the count first is what makes lists of unused properties passable
                    // too: the items follow it directly, and their number is known only from here.
                    if (!cursor.Read(property.countType, count))
                        return false;
                    if (count < 0)
                        return cursor.Fail("negative list length");
                    // Every item takes a byte at least, so a list longer than the bytes left
                    // is refused before its count is used as a number of steps.
                    if (count > double(cursor.BytesLeft()))
                        return cursor.Fail("a list of " +
                                           std::to_string(uint64_t(std::fmin(count, 1e19))) +
                                           " items is longer than the rest of the file");
                    polygon.clear();
                    for (int64_t k = 0; k < int64_t(count); ++k)
                    {
                        double value;
                        if (!cursor.Read(property.type, value))
                            return false;
                        // Skips only after the read, so that the cursor has moved past the item.
                        if (property.role != ERole::FaceIndices)
                            continue;
                        // The count comes from the header, so indices can be checked even in a
                        // file that puts its faces before its vertices. It is below INT32_MAX at
                        // most by one item, so the narrowing after this test is exact.
                        if (value < 0 || value >= vertexCount)
                            return cursor.Fail("face " + std::to_string(item) + " uses vertex " +
                                               std::to_string(int64_t(value)) +
                                               ", out of range for " + std::to_string(vertexCount) +
                                               " vertices");
                        polygon.push_back(int(value));
                    }
                    if (property.role == ERole::FaceIndices &&
                        !AppendPolygon(mesh, polygon.data(), polygon.size()))
                        skippedFaces = true;
                    continue;
                }
                double value;
                if (!cursor.Read(property.type, value))
                    return false;
                // Again after the read: the value is consumed whether or not the mesh wants it.
                if (!isVertex || property.role == ERole::None)
                    continue;
                // Tested only for values the mesh keeps, so a NaN in an unused property does not
                // fail a binary file.
                if (!IsInteger(property.type) && !std::isfinite(value))
                    return cursor.Fail("vertex " + std::to_string(item) + " property '" +
                                       property.name + "' is not finite");
                const int v = int(item);
                const float f = float(value);
                switch (property.role)
                {
                case ERole::X:
                    mesh.m_vertices[v].x = f;
                    break;
                case ERole::Y:
                    mesh.m_vertices[v].y = f;
                    break;
                case ERole::Z:
                    mesh.m_vertices[v].z = f;
                    break;
                case ERole::NX:
                case ERole::NY:
                case ERole::NZ:
                    // Without the complete group the normals array was not sized, so a stray
                    // component must not be written.
                    if (normals)
                    {
                        QX_3fVector& n = mesh.m_vertexNormals[v];
                        (property.role == ERole::NX   ? n.x
                         : property.role == ERole::NY ? n.y
                                                      : n.z) = f;
                    }
                    break;
                case ERole::U:
                case ERole::V:
                    if (texcoords)
                        (property.role == ERole::U ? mesh.m_textureCoords[v].x
                                                   : mesh.m_textureCoords[v].y) = f;
                    break;
                case ERole::Red:
                case ERole::Green:
                case ERole::Blue:
                    // The index is the distance from Red, 0 to 2, and the declared type decides
                    // whether the value is scaled by 255.
                    rgba[int(property.role) - int(ERole::Red)] = ColorByte(value, property.type);
                    break;
                case ERole::Alpha:
                    // The file's alpha is opacity; the mesh's fourth byte is transparency.
                    rgba[3] = 255 - ColorByte(value, property.type);
                    break;
                case ERole::None:
                case ERole::FaceIndices:
                    break;
                }
            }
            // Stored once all properties of the vertex are read, since the channels may come in
            // any order and alpha may be absent.
            if (isVertex && colors)
                mesh.m_colors[int(item)] =
                    QX_Color(int(rgba[0]), int(rgba[1]), int(rgba[2]), int(rgba[3]));
        }
    }
    if (skippedFaces)
        source.Warn("faces of fewer than 3 corners skipped");
    return true;
}

// Writes the header, then vertices and faces in blocks through FormatBlocks, which may call the
// lambda from several threads; it reads the mesh and touches only its own text. A binary file made
// here has the layout that CFastBinary accepts: floats, uchar colours, uchar counts and int
// indices.
void WritePly(const QX_Mesh& mesh, bool binary, CMeshSink& out)
{
    const bool normals = mesh.HasVertexNormals();
    const bool texcoords = mesh.HasTextureCoordinates();
    const bool colors = mesh.HasVertexColors();
    std::string header = "ply\nformat ";
    header += binary ? "binary_little_endian" : "ascii";
    header += " 1.0\nelement vertex " + std::to_string(mesh.VertexCount()) +
              "\nproperty float x\nproperty float y\nproperty float z\n";
    // The property lines here and the values written per vertex below must agree in order and
    // type, for a binary body carries nothing else to tell them apart.
    if (normals)
        header += "property float nx\nproperty float ny\nproperty float nz\n";
    if (texcoords)
        header += "property float s\nproperty float t\n";
    if (colors)
        header += "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                  "property uchar alpha\n";
    header += "element face " + std::to_string(mesh.FaceCount()) +
              "\nproperty list uchar int vertex_indices\nend_header\n";
    out.Append(header);

    // Rounded up, so that a partly filled last block is counted; the faces are numbered after the
    // vertex blocks.
    const size_t vertexBlocks = (size_t(mesh.VertexCount()) + kBlockItems - 1) / kBlockItems;
    const size_t faceBlocks = (size_t(mesh.FaceCount()) + kBlockItems - 1) / kBlockItems;
    FormatBlocks(out, vertexBlocks + faceBlocks, binary ? 3 : 8,
                 [&](size_t block, CTextBlock& text)
                 {
                     const bool faces = block >= vertexBlocks;
                     if (faces)
                         block -= vertexBlocks;
                     const int count = faces ? mesh.FaceCount() : mesh.VertexCount();
                     const int first = int(block * kBlockItems);
                     const int last = int(std::min(size_t(count), (block + 1) * kBlockItems));
                     char* p = text.Room(size_t(last - first) *
                                         (faces ? 5 * kNumberChars : 12 * kNumberChars));
                     // Text separates the values of an item by spaces and ends it with a newline.
                     auto real = [&](float value)
                     {
                         if (binary)
                             p = PutBinary(p, value);
                         else
                         {
                             p = PutFloat(p, value);
                             *p++ = ' ';
                         }
                     };
                     // In binary the type of the argument is the width written, so the casts at
                     // the calls matter: uint8_t for what the header calls uchar, int32_t for int.
                     // The widening to int64_t makes text print a uint8_t as a number.
                     auto integer = [&](auto value)
                     {
                         if (binary)
                             p = PutBinary(p, value);
                         else
                         {
                             p = PutInt(p, int64_t(value));
                             *p++ = ' ';
                         }
                     };
                     for (int i = first; i < last; ++i)
                     {
                         if (faces)
                         {
                             const QX_MeshFace& face = mesh.m_faces[i];
                             const int corners = face.IsTriangle() ? 3 : 4;
                             // A face in binary is thus 13 bytes for a triangle and 17 for a quad,
                             // and the doubled fourth corner of a triangle is not written.
                             integer(uint8_t(corners));
                             for (int k = 0; k < corners; ++k)
                                 integer(int32_t(face.vi[k]));
                         }
                         else
                         {
                             const QX_3fPoint& v = mesh.m_vertices[i];
                             real(v.x);
                             real(v.y);
                             real(v.z);
                             if (normals)
                             {
                                 const QX_3fVector& n = mesh.m_vertexNormals[i];
                                 real(n.x);
                                 real(n.y);
                                 real(n.z);
                             }
                             if (texcoords)
                             {
                                 real(mesh.m_textureCoords[i].x);
                                 real(mesh.m_textureCoords[i].y);
                             }
                             if (colors)
                             {
                                 const QX_Color c = mesh.m_colors[i];
                                 integer(uint8_t(c.Red()));
                                 integer(uint8_t(c.Green()));
                                 integer(uint8_t(c.Blue()));
                                 integer(uint8_t(255 - c.Alpha())); // opacity
                             }
                         }
                         // Binary items follow each other with nothing between them. In text the
                         // newline takes the place of the last space, and every item has written
                         // at least three values, so there is one to replace.
                         if (!binary)
                             p[-1] = '\n';
                     }
                     text.Commit(p);
                 });
}

} // namespace meshio
