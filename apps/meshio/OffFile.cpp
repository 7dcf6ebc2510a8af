// OFF in its text form: a keyword [ST][C][N]OFF naming the optional vertex values, the
// counts, then per vertex "x y z [nx ny nz] [r g b a] [s t]" and per face "n i0 ... [colour]".
// Comments run from '#' to the end of the line.
#include "apps/meshio/MeshFormats.h"

#include <cmath>

namespace meshio
{
namespace
{

// Tokens of the whole text with comments removed, reporting their line.
class COffTokens
{
public:
    // Keeps only a view, so the text must outlive this object and must not change while tokens are
    // being read.
    explicit COffTokens(std::string_view text) : m_text(text) {}

    // Sets begin and end to the next token, pointing into the text itself, and answers false once
    // only blanks and comments are left. On false the two pointers keep their old values. A token
    // holds no newline, so after a call Line() is the line of the token just returned, which is
    // what the messages of ReadOff rely on.
    bool Next(const char*& begin, const char*& end)
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c == '#')
            {
                // Stops on the newline instead of passing it, so that the whitespace branch below
                // counts the line. Consuming it here would make every later line number one too
                // small.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            }
            else if (std::isspace(static_cast<unsigned char>(c)))
            {
                if (c == '\n')
                    ++m_line;
                ++m_pos;
            }
            else
                break;
        }
        if (m_pos >= m_text.size())
            return false;
        const size_t start = m_pos;
        // A '#' ends a token as well as a blank does, so "12#note" gives the token "12" and the
        // comment is dropped by the next call.
        while (m_pos < m_text.size() && m_text[m_pos] != '#' &&
               !std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        begin = m_text.data() + start;
        end = m_text.data() + m_pos;
        return true;
    }
    // The rest of the current line, for a face's optional colour.
    void SkipLine()
    {
        // Leaves the newline in place for the next Next() to count. When the position already
        // stands on a newline or at the end, nothing moves.
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
            ++m_pos;
    }
    int64_t Line() const { return m_line; }
    // Characters not yet passed, comments and blanks included. It is therefore an upper bound on
    // what can still be read, good for refusing impossible counts but not for predicting how many
    // tokens remain.
    size_t Remaining() const { return m_text.size() - m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int64_t m_line = 1;
};

} // namespace

// Reads strictly in file order through one token stream: keyword, three counts, vertices, faces.
// The vertex arrays are sized from the counts before any vertex is read, so the counts are first
// held against the size of the text. On a failure the message is already recorded and the mesh
// keeps whatever was read up to then; nothing here clears it.
bool ReadOff(const CSource& source, QX_Mesh& mesh)
{
    COffTokens tokens(source.bytes);
    // Shared by the two lambdas below, which capture by reference: each call overwrites the pair,
    // and the messages quote the token it last found.
    const char *begin, *end;
    if (!tokens.Next(begin, end))
        return source.MalformedAtLine(1, "empty file, expected 'OFF'");
    std::string keyword(begin, end);
    // Prefixes are taken off a copy in the fixed order ST, C, N, and what is left must be exactly
    // OFF. "STCNOFF" sets all three flags and "COFF" only the colours, while "NCOFF" loses its N,
    // leaves "COFF" and is refused.
    const bool texcoords = keyword.rfind("ST", 0) == 0;
    if (texcoords)
        keyword.erase(0, 2);
    const bool colors = keyword.rfind('C', 0) == 0;
    if (colors)
        keyword.erase(0, 1);
    const bool normals = keyword.rfind('N', 0) == 0;
    if (normals)
        keyword.erase(0, 1);
    if (keyword != "OFF")
        return source.MalformedAtLine(tokens.Line(), "expected 'OFF' (or STOFF, COFF, NOFF), "
                                                     "found '" +
                                                         std::string(begin, end) + "'");

    // Reads one count or index. False means the message has been reported, so callers just return
    // false.
    auto integer = [&](const char* what, int64_t& value)
    {
        if (!tokens.Next(begin, end))
            return source.MalformedAtLine(tokens.Line(),
                                          std::string("the file ends before the ") + what);
        // Zero is allowed: it is a valid count and the first vertex index. Upper limits depend on
        // the use and are tested by the callers.
        if (!ParseInt(begin, end, value) || value < 0)
            return source.MalformedAtLine(tokens.Line(), std::string(what) + " '" +
                                                             std::string(begin, end) +
                                                             "' is not a count or index");
        return true;
    };
    auto real = [&](const char* what, float& value)
    {
        if (!tokens.Next(begin, end))
            return source.MalformedAtLine(tokens.Line(),
                                          std::string("the file ends before the ") + what);
        // Infinities and NaN are refused here, so no such value reaches the mesh from a file.
        if (!ParseFloat(begin, end, value) || !std::isfinite(value))
            return source.MalformedAtLine(tokens.Line(), std::string(what) + " '" +
                                                             std::string(begin, end) +
                                                             "' is not a finite number");
        return true;
    };

    // The edge count has to be present and valid to keep the stream in step, but its value is not
    // used further on.
    int64_t vertexCount, faceCount, edgeCount;
    if (!integer("vertex count", vertexCount) || !integer("face count", faceCount) ||
        !integer("edge count", edgeCount))
        return false;
    // Every value takes at least two characters (a digit and a separator).
    const uint64_t perVertex = 2 * (3 + (normals ? 3 : 0) + (colors ? 4 : 0) + (texcoords ? 2 : 0));
    // One more than the characters left, because the last value of the file may end without a
    // separator. A vertex with only x y z needs 6 characters, one with normal, colour and texture
    // coordinates 24, and a face is reckoned at 8, as in "3 0 1 2" and its newline.
    const uint64_t room = tokens.Remaining() + 1;
    // The two divisions come first: they bound each count by the room, so the products in the last
    // test cannot wrap round for a huge declared count. That last test then catches vertices and
    // faces which fit singly but not together.
    if (uint64_t(vertexCount) > room / perVertex || uint64_t(faceCount) > room / 8 ||
        uint64_t(vertexCount) * perVertex + uint64_t(faceCount) * 8 > room)
        return source.MalformedAtLine(tokens.Line(), "the counts (" + std::to_string(vertexCount) +
                                                         " vertices, " + std::to_string(faceCount) +
                                                         " faces) are more than the file holds");

    const int vertices = int(vertexCount);
    mesh.m_vertices.SetCount(vertices);
    // The optional arrays are sized only when the keyword names them, and the loop below writes to
    // them under the same flags.
    if (normals)
        mesh.m_vertexNormals.SetCount(vertices);
    if (colors)
        mesh.m_colors.SetCount(vertices);
    if (texcoords)
        mesh.m_textureCoords.SetCount(vertices);
    for (int v = 0; v < vertices; ++v)
    {
        QX_3fPoint& p = mesh.m_vertices[v];
        if (!real("vertex coordinate", p.x) || !real("vertex coordinate", p.y) ||
            !real("vertex coordinate", p.z))
            return false;
        if (normals)
        {
            QX_3fVector& n = mesh.m_vertexNormals[v];
            if (!real("normal", n.x) || !real("normal", n.y) || !real("normal", n.z))
                return false;
        }
        // The reading order within a vertex is fixed: coordinates, normal, colour, texture
        // coordinates. WriteOff emits the same order, so the two have to change together.
        if (colors)
        {
            float rgba[4];
            for (float& c : rgba)
                if (!real("colour", c))
                    return false;
            // Colours come as 0..1 floats or, from some tools, as 0..255 integers.
            const bool bytes =
                std::fmax(std::fmax(rgba[0], rgba[1]), std::fmax(rgba[2], rgba[3])) > 1.0f;
            // The scale is chosen for each vertex by its largest channel: 255 0 0 255 is divided
            // by 255, 0.5 0 0 1 is taken as it stands. After clamping to 0..1, lround picks the
            // nearest byte, so 0.5 becomes 127.5 and then 128.
            auto channel = [bytes](float c) {
                return int(
                    std::lround(std::fmin(std::fmax(bytes ? c / 255.0f : c, 0.0f), 1.0f) * 255.0f));
            };
            // The file's alpha is opacity; the mesh's fourth byte is transparency.
            mesh.m_colors[v] = QX_Color(channel(rgba[0]), channel(rgba[1]), channel(rgba[2]),
                                        255 - channel(rgba[3]));
        }
        if (texcoords)
        {
            QX_2fPoint& t = mesh.m_textureCoords[v];
            if (!real("texture coordinate", t.x) || !real("texture coordinate", t.y))
                return false;
        }
    }
    // Declared outside the loop so that its storage is reused from face to face.
    std::vector<int> polygon;
    bool skipped = false;
    for (int64_t f = 0; f < faceCount; ++f)
    {
        int64_t corners;
        if (!integer("corner count", corners))
            return false;
        // An index takes at least one character, so a larger corner count cannot be met. Testing
        // it first reports the count itself instead of a missing index much later.
        if (uint64_t(corners) > tokens.Remaining())
            return source.MalformedAtLine(tokens.Line(), "face " + std::to_string(f) + " has " +
                                                             std::to_string(corners) +
                                                             " corners, more than the file holds");
        polygon.clear();
        for (int64_t k = 0; k < corners; ++k)
        {
            int64_t index;
            if (!integer("vertex index", index))
                return false;
            // Compared as 64-bit values before the narrowing below, so a huge index cannot wrap
            // into the valid range.
            if (index >= vertexCount)
                return source.MalformedAtLine(tokens.Line(),
                                              "face " + std::to_string(f) + " uses vertex " +
                                                  std::to_string(index) + ", out of range for " +
                                                  std::to_string(vertexCount) + " vertices");
            polygon.push_back(int(index));
        }
        // Needed even though the colour is dropped: its numbers would otherwise be read as the
        // corner count of the next face. It also means that each face must start on a line of its
        // own, although its indices may run over several lines.
        tokens.SkipLine(); // a face colour, not kept
        if (!AppendPolygon(mesh, polygon.data(), polygon.size()))
            skipped = true;
    }
    // Reported once for the whole file, however many faces were skipped.
    if (skipped)
        source.Warn("faces of fewer than 3 corners skipped");
    return true;
}

// Writes the keyword and counts, then lets FormatBlocks produce the body in blocks, vertices
// before faces. The lambda may run on several threads at once, so it only reads the mesh and
// writes only to its own text and locals.
void WriteOff(const QX_Mesh& mesh, CMeshSink& out)
{
    const bool normals = mesh.HasVertexNormals();
    const bool colors = mesh.HasVertexColors();
    const bool texcoords = mesh.HasTextureCoordinates();
    // The letters go in the order in which ReadOff strips them, ST then C then N.
    std::string header = texcoords ? "ST" : "";
    header += colors ? "C" : "";
    header += normals ? "N" : "";
    header += "OFF\n" + std::to_string(mesh.VertexCount()) + ' ' +
              std::to_string(mesh.FaceCount()) + " 0\n";
    out.Append(header);

    // Rounds up so that a partly filled last block is counted, and gives no block for an empty
    // array.
    const size_t vertexBlocks = (size_t(mesh.VertexCount()) + kBlockItems - 1) / kBlockItems;
    const size_t faceBlocks = (size_t(mesh.FaceCount()) + kBlockItems - 1) / kBlockItems;
    FormatBlocks(out, vertexBlocks + faceBlocks, 8,
                 [&](size_t block, CTextBlock& text)
                 {
                     const bool faces = block >= vertexBlocks;
                     // Blocks are numbered through both arrays; past the vertex blocks the number
                     // is rebased to count faces from 0.
                     if (faces)
                         block -= vertexBlocks;
                     const int count = faces ? mesh.FaceCount() : mesh.VertexCount();
                     const int first = int(block * kBlockItems);
                     // The last block of an array ends at its count, not at a full block.
                     const int last = int(std::min(size_t(count), (block + 1) * kBlockItems));
                     // Room for 13 numbers and their separators per item: a vertex has at most 3 +
                     // 3 + 4 + 2 = 12 values and a face 5, its corner count and four indices.
                     char* p = text.Room(size_t(last - first) * 13 * (kNumberChars + 1));
                     auto number = [&](float value)
                     {
                         p = PutFloat(p, value);
                         *p++ = ' ';
                     };
                     for (int i = first; i < last; ++i)
                     {
                         if (faces)
                         {
                             const QX_MeshFace& face = mesh.m_faces[i];
                             const int corners = face.IsTriangle() ? 3 : 4;
                             p = PutInt(p, corners);
                             for (int k = 0; k < corners; ++k)
                             {
                                 *p++ = ' ';
                                 p = PutInt(p, face.vi[k]);
                             }
                             *p++ = '\n';
                             continue;
                         }
                         const QX_3fPoint& v = mesh.m_vertices[i];
                         number(v.x);
                         number(v.y);
                         number(v.z);
                         if (normals)
                         {
                             const QX_3fVector& n = mesh.m_vertexNormals[i];
                             number(n.x);
                             number(n.y);
                             number(n.z);
                         }
                         if (colors)
                         {
                             // c / 255 as a float reads back to the same byte.
                             const QX_Color c = mesh.m_colors[i];
                             // No value exceeds 1, so ReadOff takes the channels as 0..1 floats.
                             // Alpha is inverted here as it is on reading.
                             for (int channel : {c.Red(), c.Green(), c.Blue(), 255 - c.Alpha()})
                                 number(float(channel) / 255.0f);
                         }
                         if (texcoords)
                         {
                             number(mesh.m_textureCoords[i].x);
                             number(mesh.m_textureCoords[i].y);
                         }
                         // Replaces the space after the last number with the line end. There is
                         // always one to replace, since a vertex writes at least three numbers.
                         p[-1] = '\n';
                     }
                     text.Commit(p);
                 });
}

} // namespace meshio
