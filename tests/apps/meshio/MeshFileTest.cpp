/*
 * Tests the mesh readers and writers from outside, through whole files and through byte strings
 * held in memory. Round trips write one sample mesh as OBJ, PLY, OFF or STL and compare what comes
 * back bit for bit. Other tests assemble small inputs by hand, glTF and GLB among them, whose
 * vertices, faces, warnings or error text can be worked out beforehand. The last ones depend on
 * how the bytes arrive: very long texts, files that fill a memory page, pipes and empty files.
 * Tests share no data; their temporary files carry the name of the running test to stay apart.
 */
#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// Works only while a test runs, because current_test_info() is null outside one. In
// roundTripKeepsOrderAndExactFloats the name "bin.ply" gives a file
// "meshio_roundTripKeepsOrderAndExactFloats_bin.ply" in the temporary folder.
std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "meshio_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Six vertices whose coordinates need all nine digits, the smallest and largest floats
// and a negative zero; the faces first use the vertices in ascending order, as a file
// read back from OBJ requires.
QX_Mesh SampleMesh()
{
    QX_Mesh mesh;
    // The smallest denormal is lost by a writer that rounds to a fixed number of decimals and by a
    // reader that flushes denormals to zero; the largest float becomes infinite if its last
    // printed digit is rounded up.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    const QX_3fPoint points[] = {{0.1f, -0.0f, 1.0f / 3.0f},
                                 {123456.789f, tiny, -1e-8f},
                                 {huge, 0.3f, 2.0f},
                                 {-7.0f, 1.17549435e-38f, 5.5f},
                                 {3.14159274f, -2.71828175f, 0},
                                 {1e30f, -1e-30f, 16777215.0f}};
    for (int v = 0; v < 6; ++v)
    {
        mesh.m_vertices.Append(points[v]);
        QX_3fVector n(0.6f, -0.8f, 0.0f);
        // Floats near 0.6 lie about 6e-8 apart, so steps of 1e-7 make the six normals differ only
        // in their last bits. Text with too few digits would make neighbours equal and fail the
        // bitwise comparison.
        n.x += float(v) * 1e-7f;
        mesh.m_vertexNormals.Append(n);
        mesh.m_textureCoords.Append(QX_2fPoint(float(v) / 7.0f, 1.0f - float(v) / 9.0f));
        // The fourth byte is transparency in the mesh, so 255 means fully transparent. A format
        // that dropped it and read the colour back as opaque would give 0 here and be noticed. The
        // largest red is 5 * 40 = 200, within a byte.
        mesh.m_colors.Append(QX_Color(v * 40, 255 - v, v, 255));
    }
    // A face has four indices; a triangle repeats its third one in the last place, as in {3, 2, 4,
    // 4}. Read in order, the corners meet new vertices as 0, 1, 2, 3, then 4, then 5, so numbering
    // by first use changes nothing.
    mesh.m_faces.Append(QX_MeshFace{{0, 1, 2, 3}});
    mesh.m_faces.Append(QX_MeshFace{{3, 2, 4, 4}});
    mesh.m_faces.Append(QX_MeshFace{{4, 2, 5, 5}});
    return mesh;
}

bool SameBits(const void* a, const void* b, size_t n)
{
    // Compares memory and not values, so -0.0 and 0.0 count as different, which a comparison with
    // == would let pass.
    return std::memcmp(a, b, n) == 0;
}

template <class T> bool SameArray(const QX_SimpleArray<T>& a, const QX_SimpleArray<T>& b)
{
    // The counts are compared first, so memcmp runs only over arrays of equal length and cannot
    // read past the shorter one.
    return a.Count() == b.Count() && SameBits(a.Array(), b.Array(), sizeof(T) * size_t(a.Count()));
}

CMeshIoResult ReadText(const std::string& name, const std::string& bytes, QX_Mesh& mesh)
{
    // The name serves twice: its extension selects the reader, and it stands at the start of each
    // error message. No file of that name needs to exist.
    return ReadMeshBytes(MeshFormatOf(name), name, bytes, mesh);
}

template <class T> std::string Bytes(const T& value)
{
    // Copies the value as it lies in memory. STL, GLB and the PLY form used here are
    // little-endian, so the inputs built with it are right only on a little-endian machine. T must
    // be a plain type without pointers or padding.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

TEST(MeshFile, roundTripKeepsOrderAndExactFloats)
{
    // This test verifies that each writer's output reads back to the very same mesh: the
    // same vertices in the same order, bit for bit, and the same faces.
    struct Case
    {
        // The flag colors tells whether the format is expected to bring the vertex colours back.
        const char* extension;
        bool binary, colors;
    };
    const Case cases[] = {
        {".obj", false, false}, {".ply", true, true}, {".ply", false, true}, {".off", false, true}};
    const QX_Mesh mesh = SampleMesh();
    for (const Case& c : cases)
    {
        // The prefix keeps the binary and the text PLY in separate files, so neither run can read
        // what the other wrote.
        const std::string path = TempPath(std::string(c.binary ? "bin" : "text") + c.extension);
        ASSERT_TRUE(WriteMeshFile(path, mesh, {c.binary}).Ok());
        QX_Mesh back;
        const CMeshIoResult read = ReadMeshFile(path, back);
        ASSERT_TRUE(read.Ok()) << read.message;
        EXPECT_TRUE(SameArray(back.m_vertices, mesh.m_vertices)) << path;
        EXPECT_TRUE(SameArray(back.m_vertexNormals, mesh.m_vertexNormals)) << path;
        EXPECT_TRUE(SameArray(back.m_textureCoords, mesh.m_textureCoords)) << path;
        EXPECT_EQ(back.m_faces, mesh.m_faces) << path;
        // Works in both directions: for PLY and OFF the colours must match, for OBJ they must not,
        // so an OBJ file that began to carry colours would fail here until the table is changed.
        EXPECT_EQ(back.m_colors == mesh.m_colors, c.colors) << path;
    }
}

TEST(MeshFile, stlRoundTripSplitsQuadsInPlace)
{
    const QX_Mesh mesh = SampleMesh();
    for (bool binary : {true, false})
    {
        const std::string path = TempPath(binary ? "bin.stl" : "text.stl");
        ASSERT_TRUE(WriteMeshFile(path, mesh, {binary}).Ok());
        QX_Mesh back;
        const CMeshIoResult read = ReadMeshFile(path, back);
        ASSERT_TRUE(read.Ok()) << read.message;
        // STL has no shared vertices: the four facets hold 12 separate corners. Getting the six
        // original vertices back in order means that the reader joins equal corners and numbers
        // them by first use.
        EXPECT_TRUE(SameArray(back.m_vertices, mesh.m_vertices)) << path;
        // The quad {0, 1, 2, 3} becomes the triangles 0 1 2 and 0 2 3 at its own place in the
        // list, and the two triangles move up by one, so three faces become four.
        ASSERT_EQ(back.FaceCount(), 4) << path;
        EXPECT_EQ(back.m_faces[0], (QX_MeshFace{{0, 1, 2, 2}}));
        EXPECT_EQ(back.m_faces[1], (QX_MeshFace{{0, 2, 3, 3}}));
        EXPECT_EQ(back.m_faces[3], (QX_MeshFace{{4, 2, 5, 5}}));
        EXPECT_FALSE(back.HasVertexNormals()) << "facet normals are not vertex normals";
    }
}

TEST(MeshFile, objCornersBecomeVerticesInOrderOfFirstUse)
{
    // Two groups and a pentagon: corners repeat across faces with the same and with
    // different texture coordinates; the pentagon is fanned from its first corner.
    const char* text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\n"
                       "vt 0 0\nvt 1 0\nvn 0 0 1\n"
                       "g first\nf 2/1/1 3/2/1 4/1/1\n"
                       "o second\nf 1/1/1 2/1/1 3/2/1 5/2/1 4/1/1\r\n"
                       "f -4/2/-1 3/2/1 4/1/1\n";
    QX_Mesh mesh;
    const CMeshIoResult result = ReadText("corners.obj", text, mesh);
    ASSERT_TRUE(result.Ok()) << result.message;
    ASSERT_EQ(mesh.VertexCount(), 6);
    // The first face makes vertices 0, 1 and 2 from the corners 2/1/1, 3/2/1 and 4/1/1. The
    // pentagon adds 1/1/1 as 3 and 5/2/1 as 4, so its corners are 3 0 1 4 2, fanned from 3 into
    // three triangles. The last face adds vertex 5 and uses 1 and 2 again.
    const QX_MeshFace expected[] = {
        {{0, 1, 2, 2}}, {{3, 0, 1, 1}}, {{3, 1, 4, 4}}, {{3, 4, 2, 2}}, {{5, 1, 2, 2}}};
    ASSERT_EQ(mesh.FaceCount(), 5);
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(mesh.m_faces[f], expected[f]) << "face " << f;
    // With five positions read, -4 means position 5 - 4 + 1 = 2, the point (1, 0, 0). Vertex 0 has
    // the same position and normal, but texture coordinate 1 and not 2, so the corner needs a
    // vertex of its own.
    EXPECT_EQ(mesh.m_vertices[5], QX_3fPoint(1, 0, 0));
    EXPECT_EQ(mesh.m_textureCoords[5], QX_2fPoint(1, 0)) << "same position, other coordinate";
    EXPECT_EQ(mesh.m_vertexNormals[4], QX_3fVector(0, 0, 1));

    // Corners without normals beside corners with them: the normals cannot be used.
    QX_Mesh mixed;
    // The third corner names no normal. A mesh has normals for all its vertices or for none, so
    // the reader drops them with a warning and still succeeds.
    const CMeshIoResult partial =
        ReadText("mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3\n", mixed);
    ASSERT_TRUE(partial.Ok()) << partial.message;
    EXPECT_FALSE(mixed.HasVertexNormals());
    ASSERT_EQ(partial.warnings.size(), 1u);
    EXPECT_NE(partial.warnings[0].find("normals dropped"), std::string::npos);

    // Once a kind is dropped, corners that differ only in it are one vertex.
    struct Dropped
    {
        const char* text;
        const char* warning;
    };
    // In each text the two faces use positions 1 and 2 with different normals or texture
    // coordinates. Counted with those, there are five distinct corners; after the drop only the
    // three positions remain, and the second face must read 0 2 1.
    const Dropped dropped[] = {
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 1 0 0\nf 1//1 2//1 3\nf 1//2 3 2//2\n",
         "normals dropped"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nf 1/1 2/1 3\nf 1/2 3 2/2\n",
         "texture coordinates dropped"},
    };
    for (const Dropped& d : dropped)
    {
        SCOPED_TRACE(d.text);
        QX_Mesh merged;
        const CMeshIoResult read = ReadText("dropped.obj", d.text, merged);
        ASSERT_TRUE(read.Ok()) << read.message;
        EXPECT_EQ(merged.VertexCount(), 3);
        ASSERT_EQ(merged.FaceCount(), 2);
        EXPECT_EQ(merged.m_faces[1], (QX_MeshFace{{0, 2, 1, 1}}));
        ASSERT_EQ(read.warnings.size(), 1u);
        EXPECT_NE(read.warnings[0].find(d.warning), std::string::npos);
    }
}

TEST(MeshFile, malformedInputNamesFileAndPlace)
{
    // STL binary: 84-byte header with a count of 10 triangles but the data of one.
    std::string stl(80, ' ');
    // One triangle takes 50 bytes, so the file ends at 80 + 4 + 50 = 134, the offset the message
    // must name.
    stl += Bytes(uint32_t(10)) + std::string(50, '\0');
    std::string stlNan(80, ' ');
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The record begins at byte 84 with a 12-byte normal, so the NaN is the first coordinate of
    // the first corner, at byte 96. With the 34 bytes after it the record has its full 50, so
    // length cannot be the reason for refusal.
    stlNan += Bytes(uint32_t(1)) + std::string(12, '\0') + Bytes(nan) + std::string(34, '\0');
    const std::string plyHeader = "ply\nformat binary_little_endian 1.0\nelement vertex 3\n"
                                  "property float x\nproperty float y\nproperty float z\n"
                                  "element face 1\nproperty list uchar int vertex_indices\n"
                                  "end_header\n";
    // Three vertices of three 4-byte floats, all zero. The cases append the face to it: a count
    // byte of 3, then one index where the file is cut short, or three indices of which the last is
    // one too large.
    const std::string plyVertices(36, '\0');
    // A GLB header is 12 bytes: magic, version and total length. Here it stands alone but claims
    // 4000 bytes.
    const std::string glbHeader = "glTF" + Bytes(uint32_t(2)) + Bytes(uint32_t(4000));

    struct Case
    {
        const char* name;
        std::string bytes;
        EMeshIoStatus status;
        const char* expected; // part of the message after the name
    };
    // Many cases sit just past a limit: -4 with three vertices, 2147483648 as the first value
    // beyond a 32-bit int, index 3 of three vertices. The huge counts must be refused by
    // comparison with the file's size. For json.gltf the expected text is empty, which matches
    // anything, so only its status and the name in front are checked.
    const Case cases[] = {
        {"range.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\n", EMeshIoStatus::Malformed,
         "line 5: vertex index out of range"},
        {"relative.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n", EMeshIoStatus::Malformed,
         "line 4: vertex index out of range"},
        {"normal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//2\n",
         EMeshIoStatus::Malformed, "line 5: normal index out of range"},
        {"nan.obj", "v 0 0 0\nv nan 0 0\n", EMeshIoStatus::Malformed, "line 2: vertex value 'nan'"},
        {"word.obj", "v 0 zero 0\n", EMeshIoStatus::Malformed, "line 1: vertex value 'zero'"},
        {"zero.obj", "v 0 0 0\nf 0 1 1\n", EMeshIoStatus::Malformed, "line 2: face corner '0'"},
        {"short.obj", "v 0 0\n", EMeshIoStatus::Malformed, "line 1: vertex has 2 numbers"},
        {"slash.obj", "v 0 0 0\nf 1 1/ 1\n", EMeshIoStatus::Malformed, "line 2: face corner '1/'"},
        {"slashes.obj", "v 0 0 0\nf 1 1 1//\n", EMeshIoStatus::Malformed,
         "line 2: face corner '1//'"},
        {"wide.obj", "v 0 0 0\nf 1 1 2147483648\n", EMeshIoStatus::Malformed,
         "line 2: face corner '2147483648'"},
        {"texcoord.obj", "v 0 0 0\nvt 0 0\nf 1/1 1/2 1/1\n", EMeshIoStatus::Malformed,
         "line 3: texture coordinate index out of range (the file has 1)"},
        {"magic.ply", "plyx\n", EMeshIoStatus::Malformed, "line 1: a PLY file must begin"},
        {"big.ply", "ply\nformat binary_big_endian 1.0\nend_header\n", EMeshIoStatus::Unsupported,
         "line 2: binary big-endian"},
        {"count.ply",
         "ply\nformat ascii 1.0\nelement vertex 1000000000\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n0 0 0\n",
         EMeshIoStatus::Malformed, "declares 1000000000 vertex elements"},
        {"truncated.ply", plyHeader + plyVertices + "\x03" + Bytes(int32_t(0)),
         EMeshIoStatus::Malformed, "the binary data are truncated"},
        {"index.ply",
         plyHeader + plyVertices + "\x03" + Bytes(int32_t(0)) + Bytes(int32_t(1)) +
             Bytes(int32_t(3)),
         EMeshIoStatus::Malformed, "face 0 uses vertex 3, out of range for 3 vertices"},
        {"inf.ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n0 inf 0\n",
         EMeshIoStatus::Malformed, "line 8: vertex 0 property 'y' is not finite"},
        {"header.ply", "ply\nformat ascii 1.0\nelement vertex 1\n", EMeshIoStatus::Malformed,
         "no 'end_header'"},
        {"truncated.stl", stl, EMeshIoStatus::Malformed,
         "byte offset 134: binary STL is truncated: the header declares 10 triangles"},
        {"nan.stl", stlNan, EMeshIoStatus::Malformed,
         "byte offset 96: triangle 0 has a coordinate"},
        {"short.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 1 2\n",
         EMeshIoStatus::Malformed, "line 4: vertex needs three finite numbers"},
        {"open.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\n",
         EMeshIoStatus::Malformed, "the file ends inside a facet"},
        {"keyword.off", "OFFX\n", EMeshIoStatus::Malformed, "line 1: expected 'OFF'"},
        {"count.off", "OFF\n100000 1 0\n0 0 0\n", EMeshIoStatus::Malformed,
         "more than the file holds"},
        {"index.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", EMeshIoStatus::Malformed,
         "line 6: face 0 uses vertex 3"},
        {"nan.off", "OFF\n1 0 0\n0 nan 0\n", EMeshIoStatus::Malformed,
         "line 3: vertex coordinate 'nan' is not a finite number"},
        {"truncated.glb", glbHeader, EMeshIoStatus::Malformed,
         "byte offset 12: GLB file is truncated: the header declares 4000 bytes"},
        {"magic.glb", "glTX" + Bytes(uint32_t(2)) + Bytes(uint32_t(12)), EMeshIoStatus::Malformed,
         "byte offset 0: not a GLB file"},
        {"chunk.glb",
         "glTF" + Bytes(uint32_t(2)) + Bytes(uint32_t(24)) + Bytes(uint32_t(100)) + "JSON" + "{}  ",
         EMeshIoStatus::Malformed, "byte offset 12: GLB chunk of 100 bytes"},
        {"json.gltf", "{\"asset\": {\"version\": \"2.0\"", EMeshIoStatus::Malformed, ""},
        {"mesh.xyz", "", EMeshIoStatus::Unsupported, "unknown mesh format"},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh;
        const CMeshIoResult result = ReadText(c.name, c.bytes, mesh);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.message;
        // Searching backwards from position 0 can match only at the start, so this demands that
        // the message begins with the file name.
        EXPECT_EQ(result.message.rfind(std::string(c.name) + ": ", 0), 0u) << result.message;
        EXPECT_NE(result.message.find(c.expected), std::string::npos)
            << c.name << ": " << result.message;
        // A failed read must leave no vertices behind, not even those parsed before the bad line.
        EXPECT_EQ(mesh.VertexCount(), 0) << c.name;
    }
}

namespace
{

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. The single
// byte 0xFF gives 0xFF0000, hence the digits 63 and 48 and two fill characters: "/w==".
std::string Base64(const std::string& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
        // otherwise be sign-extended and set bits above the 24 in use, giving a digit index
        // outside the table.
        uint32_t chunk = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            chunk |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            chunk |= uint8_t(bytes[i + 2]);
        out += digits[chunk >> 18];
        out += digits[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[chunk & 63] : '=';
    }
    return out;
}

// One triangle with a slanted normal, drawn by two nodes under a parent that lifts both by
// 5 in z: one moved by 10 in x, one mirrored in x and stretched in y.
std::string TwoInstanceGltf(int positionCount, uint16_t lastIndex)
{
    // Layout: 36 bytes of positions, 36 of normals, then four 16-bit indices, 80 in all. Every
    // offset and length in the JSON below is written out by hand and must follow any change here.
    std::string buffer;
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        buffer += Bytes(v);
    for (int k = 0; k < 3; ++k)
        for (float v : {0.70710678f, 0.70710678f, 0.f})
            buffer += Bytes(v);
    // The fourth index only fills the buffer up to a multiple of four; the index view is 6 bytes
    // long and ends before it.
    for (uint16_t i : {uint16_t(0), uint16_t(1), lastIndex, uint16_t(0)})
        buffer += Bytes(i);
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [2]}],
      "nodes": [{"mesh": 0, "translation": [10, 0, 0]}, {"mesh": 0, "scale": [-1, 2, 1]},
                {"children": [0, 1], "translation": [0, 0, 5]}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}],
      "buffers": [{"byteLength": 80, "uri": "data:application/octet-stream;base64,)" +
           Base64(buffer) + R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 72},
                      {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
           std::to_string(positionCount) + R"(, "type": "VEC3"},
                    {"bufferView": 0, "byteOffset": 36, "componentType": 5126, "count": 3,
                     "type": "VEC3"},
                    {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

} // namespace

TEST(MeshFile, gltfNodesPlaceEachInstance)
{
    QX_Mesh mesh;
    const CMeshIoResult result = ReadText("two.gltf", TwoInstanceGltf(3, 2), mesh);
    ASSERT_TRUE(result.Ok()) << result.message;
    ASSERT_EQ(mesh.VertexCount(), 6);
    ASSERT_EQ(mesh.FaceCount(), 2);
    // The root is node 2, whose children are placed in order, so vertices 0 to 2 belong to the
    // moved copy and 3 to 5 to the mirrored one. Corner (1, 0, 0) plus 10 in x and the parent's 5
    // in z gives (11, 0, 5).
    EXPECT_EQ(mesh.m_vertices[1], QX_3fPoint(11, 0, 5));
    EXPECT_EQ(mesh.m_vertices[4], QX_3fPoint(-1, 0, 5));
    EXPECT_EQ(mesh.m_vertices[5], QX_3fPoint(0, 2, 5));
    EXPECT_EQ(mesh.m_faces[0], (QX_MeshFace{{0, 1, 2, 2}}));
    EXPECT_EQ(mesh.m_faces[1], (QX_MeshFace{{3, 5, 4, 4}})) << "a mirror turns the winding";
    EXPECT_EQ(mesh.m_vertexNormals[0], QX_3fVector(0.70710678f, 0.70710678f, 0.f));
    // The inverse transpose of diag(-1, 2, 1) takes (1, 1, 0) to (-1, 0.5, 0).
    const QX_3fVector n = mesh.m_vertexNormals[3];
    // Divided by its length, the square root of 1.25, the vector (-1, 0.5, 0) becomes (-2, 1, 0) /
    // sqrt(5). Using the matrix itself would give the direction (-1, 2, 0) and fail both checks.
    EXPECT_NEAR(n.x, -2.0 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(n.y, 1.0 / std::sqrt(5.0), 1e-6);

    struct Case
    {
        int positions;
        uint16_t lastIndex;
        const char* expected;
    };
    // 100 positions would need 1200 bytes, but the view has 72. The second case keeps the sizes
    // right and spoils only the last index, so it gets past that check and must be caught when the
    // indices are read.
    const Case bad[] = {{100, 2, "accessor 0 reads past the end of its buffer view"},
                        {3, 7, "index 7 at 2 is out of range for 3 vertices"}};
    for (const Case& c : bad)
    {
        QX_Mesh broken;
        const CMeshIoResult failed =
            ReadText("bad.gltf", TwoInstanceGltf(c.positions, c.lastIndex), broken);
        EXPECT_EQ(failed.status, EMeshIoStatus::Malformed);
        EXPECT_NE(failed.message.find(c.expected), std::string::npos) << failed.message;
    }
}

TEST(MeshFile, filesThatCannotBeOpenedOrWritten)
{
    QX_Mesh mesh;
    EXPECT_EQ(ReadMeshFile("/nonexistent/a.obj", mesh).status, EMeshIoStatus::CannotOpen);
    // The path ends in "." and so names no mesh format. It is refused as unsupported although the
    // folder exists, unlike the folder further down, whose name ends in .obj.
    EXPECT_EQ(ReadMeshFile(testing::TempDir() + ".", mesh).status, EMeshIoStatus::Unsupported);
    const CMeshIoResult write = WriteMeshFile("/nonexistent/a.obj", SampleMesh());
    EXPECT_EQ(write.status, EMeshIoStatus::CannotWrite);
    EXPECT_NE(write.message.find("/nonexistent/a.obj: cannot create"), std::string::npos);
    EXPECT_EQ(WriteMeshFile(TempPath("a.xyz"), SampleMesh()).status, EMeshIoStatus::Unsupported);
    // The name passes as OBJ, so the refusal must come from opening it. create_directories accepts
    // a folder left by an earlier run.
    const std::string folder = TempPath("folder.obj");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(ReadMeshFile(folder, mesh).status, EMeshIoStatus::CannotOpen);
}

TEST(MeshFile, largeObjReadsAsOnePassFromTheTopWould)
{
    // Several MB, so that the text is cut into chunks: relative indices reach back into the
    // chunk before, the first face refers forward to the last vertex, and messages carry the
    // line numbers of the whole file.
    const int triangles = 120'000;
    std::string text = "f 1 2 " + std::to_string(3 * triangles) + "\n";
    for (int t = 0; t < triangles; ++t)
    {
        text += "v " + std::to_string(t) + " 0.5 -" + std::to_string(t % 7) + "\n";
        text += "v 1 " + std::to_string(t) + " 0\nv 0 0 " + std::to_string(t) + "\r\n";
        // Odd triangles take one line and even ones two, the comment being a line of its own.
        // Together with the mixed line ends this keeps line numbers from being a plain multiple of
        // the triangle count.
        text += t % 2 ? "f -3 -2 -1\n" : "# the triangle\nf -1 -3 -2\n";
    }
    // The first face, then for each triangle three vertex lines and one face line, and a comment
    // for every second one: 1 + 480000 + 60000 = 540001.
    const int lines = 1 + triangles * 4 + triangles / 2;
    QX_Mesh mesh;
    const CMeshIoResult result = ReadText("large.obj", text, mesh);
    ASSERT_TRUE(result.Ok()) << result.message;
    // Guards the purpose of the test: a shorter text might be read in one piece and would then
    // prove nothing about chunks.
    ASSERT_GT(text.size(), 4u << 20);
    // Every triangle uses its own three vertices, so all 360000 appear in the mesh; the face on
    // the first line adds none, only one more face.
    ASSERT_EQ(mesh.VertexCount(), 3 * triangles);
    ASSERT_EQ(mesh.FaceCount(), triangles + 1);
    EXPECT_EQ(mesh.m_faces[0], (QX_MeshFace{{0, 1, 2, 2}}));
    // The file's vertex indices corner by corner, numbered by first use as one pass would.
    std::vector<int> corners = {0, 1, 3 * triangles - 1};
    for (int t = 0; t < triangles; ++t)
        corners.insert(corners.end(),
                       t % 2 ? std::initializer_list<int>{3 * t, 3 * t + 1, 3 * t + 2}
                             : std::initializer_list<int>{3 * t + 2, 3 * t, 3 * t + 1});
    // Maps a vertex index of the file to its mesh index, -1 until first used. The first face gives
    // file vertices 0, 1 and 359999 the numbers 0, 1 and 2; triangle 0 lists 2, 0, 1, so file
    // vertex 2 becomes 3 and the face must be 3 0 1.
    std::vector<int> vertexOf(size_t(3 * triangles), -1);
    int next = 0;
    // One flag for some 360000 corners: the loop stops at the first mismatch instead of printing a
    // failure for each corner after it.
    bool same = true;
    for (size_t c = 0; c < corners.size() && same; ++c)
    {
        const int file = corners[c];
        if (vertexOf[size_t(file)] < 0)
        {
            vertexOf[size_t(file)] = next++;
            const float t = float(file / 3);
            // Rebuilds the point from its index alone: file / 3 is the triangle, file % 3 tells
            // which of its three vertex lines it came from. Values below 120000 are exact in a
            // float, so == is enough.
            const QX_3fPoint expected = file % 3 == 0 ? QX_3fPoint(t, 0.5f, -float((file / 3) % 7))
                                        : file % 3 == 1 ? QX_3fPoint(1, t, 0)
                                                        : QX_3fPoint(0, 0, t);
            same = mesh.m_vertices[vertexOf[size_t(file)]] == expected;
        }
        same = same && mesh.m_faces[int(c / 3)].vi[c % 3] == vertexOf[size_t(file)];
    }
    EXPECT_TRUE(same);

    struct Case
    {
        const char* appended;
        const char* expected;
    };
    // Appended after 360000 vertices, -400000 reaches back before the first one and 360001 is one
    // past the last. The message must give the count of the whole file, not that of the chunk
    // holding the line.
    const Case bad[] = {
        {"f 1 2 x\n", "face corner 'x'"},
        {"f 1 2 -400000\n", "vertex index out of range (the file has 360000)"},
        {"f 1 2 360001\n", "vertex index out of range (the file has 360000)"},
    };
    for (const Case& c : bad)
    {
        QX_Mesh broken;
        const std::string withError = text + "f 1 2\n" + c.appended + "f 1 2 3\n";
        const CMeshIoResult failed = ReadText("large.obj", withError, broken);
        EXPECT_EQ(failed.status, EMeshIoStatus::Malformed);
        const std::string start = "large.obj: line " + std::to_string(lines + 2) + ": ";
        EXPECT_EQ(failed.message.rfind(start + c.expected, 0), 0u) << failed.message;
        // The warning from the line before the error must survive the failure, with its own line
        // number.
        ASSERT_EQ(failed.warnings.size(), 1u);
        EXPECT_EQ(failed.warnings[0], "large.obj: line " + std::to_string(lines + 1) +
                                          ": face of fewer than 3 corners skipped");
    }
}

namespace
{

// Returns void because the ASSERT macros need it. A failed one leaves only this function; the
// calling test carries on.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

} // namespace

TEST(MeshFile, fileEndingAtAPageEdgeIsReadToItsLastByteOnly)
{
    // A file read in place has nothing after its last byte: a number running to the very end
    // must be read as it stands, and one cut short must be refused, never completed by what
    // lies beyond. Each file is one page long so that the byte after it is not there at all.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    struct Case
    {
        const char* extension;
        const char* head;   // before the padding comment
        const char* body;   // after it, the end of the file
        const char* marker; // starts the padding comment
        float lastY;        // of vertex 2 when read
        const char* message;
    };
    // The padding counts as one line in the expected line numbers. It comes first in OBJ but later
    // in OFF and PLY, whose files must begin with their keyword. The bodies end without a newline,
    // so the last number touches the page edge.
    const Case cases[] = {
        {".obj", "", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 0.75 0\nv 5 6 7", "#", 0.75f, ""},
        {".obj", "", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 1 1 1e", "#", 0,
         "line 6: vertex value '1e'"},
        {".off", "OFF\n", "3 1 0\n0 0 0\n1 0 0\n0 0.5 0\n3 0 1 2", "#", 0.5f, ""},
        {".off", "OFF\n", "3 1 0\n0 0 0\n1 0 0\n0 0.5 0\n3 0 1 2e", "#", 0, "line 7"},
        {".ply", "ply\nformat ascii 1.0\n",
         "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n0 0.25 0\n3 0 1 2",
         "comment ", 0.25f, ""},
        {".ply", "ply\nformat ascii 1.0\n",
         "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n0 0.25 1e-",
         "comment ", 0, "line 13: '1e-' is not a finite number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.extension) + " ending in '" + c.body + "'");
        // Everything but the filler, the 1 being the newline that ends the padding comment. The
        // filler takes the remaining page - used bytes, which makes the file exactly one page long
        // on any page size.
        const size_t used = std::strlen(c.head) + std::strlen(c.body) + std::strlen(c.marker) + 1;
        ASSERT_LT(used, page);
        const std::string bytes =
            std::string(c.head) + c.marker + std::string(page - used, 'x') + "\n" + c.body;
        ASSERT_EQ(bytes.size(), page);
        const std::string path = TempPath(std::string("edge") + c.extension);
        WriteFile(path, bytes);
        QX_Mesh mesh;
        const CMeshIoResult read = ReadMeshFile(path, mesh);
        // Whatever the file gives, it gives the same as its bytes held in memory.
        QX_Mesh fromBytes;
        // The same path is passed as the name because messages begin with it; another name would
        // make the two messages differ.
        const CMeshIoResult held = ReadMeshBytes(MeshFormatOf(path), path, bytes, fromBytes);
        EXPECT_EQ(read.status, held.status);
        EXPECT_EQ(read.message, held.message);
        if (*c.message == '\0')
        {
            ASSERT_TRUE(read.Ok()) << read.message;
            // At least three, because the OBJ case ends with a fourth vertex that no face uses;
            // the checks need only vertex 2.
            ASSERT_GE(mesh.VertexCount(), 3);
            EXPECT_EQ(mesh.m_vertices[2].y, c.lastY);
            EXPECT_EQ(mesh.FaceCount(), 1);
        }
        else
        {
            EXPECT_EQ(read.status, EMeshIoStatus::Malformed);
            EXPECT_NE(read.message.find(c.message), std::string::npos) << read.message;
            EXPECT_EQ(mesh.VertexCount(), 0);
        }
    }
}

TEST(MeshFile, filesThatCannotBeMappedAreReadAsAStream)
{
    // A pipe has no size and cannot be mapped, and an empty file maps to nothing: both are
    // read as they come, with the result of the same bytes held in memory.
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string fifo = TempPath("pipe.obj");
    // A pipe left by an aborted run would make mkfifo fail.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs its
    // own thread; on this one it would wait forever for the read below.
    std::thread writer(
        [&]
        {
            std::FILE* file = std::fopen(fifo.c_str(), "wb");
            if (!file)
                return;
            // In pieces, so that the reader sees short reads.
            for (char c : text)
                std::fputc(c, file);
            std::fclose(file);
        });
    QX_Mesh mesh;
    const CMeshIoResult piped = ReadMeshFile(fifo, mesh);
    // Must come before the first ASSERT: a failed one returns from the test, and destroying a
    // thread that has not been joined ends the program. The thread also uses text and fifo by
    // reference.
    writer.join();
    ASSERT_TRUE(piped.Ok()) << piped.message;
    EXPECT_EQ(mesh.VertexCount(), 3);
    EXPECT_EQ(mesh.FaceCount(), 1);

    const std::string empty = TempPath("empty.ply");
    WriteFile(empty, "");
    const CMeshIoResult read = ReadMeshFile(empty, mesh);
    QX_Mesh fromBytes;
    // An empty file is no valid PLY, so success is not expected; the point is that the file gives
    // the same refusal as an empty string.
    const CMeshIoResult held = ReadMeshBytes(EMeshFormat::Ply, empty, std::string(), fromBytes);
    EXPECT_EQ(read.status, EMeshIoStatus::Malformed);
    EXPECT_EQ(read.message, held.message);
}

// Files store opacity (255 or 1.0 opaque); the mesh's fourth colour byte is transparency (0
// opaque), so an opaque file colour must read as transparency 0 and write back as opaque.
TEST(MeshFile, colourAlphaIsOpacityInFilesAndTransparencyInTheMesh)
{
    const std::string ply = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                            "property float y\nproperty float z\nproperty uchar red\n"
                            "property uchar green\nproperty uchar blue\nproperty uchar alpha\n"
                            "element face 1\nproperty list uchar int vertex_indices\n"
                            "end_header\n0 0 0 10 20 30 255\n1 0 0 10 20 30 64\n"
                            "0 1 0 10 20 30 0\n3 0 1 2\n";
    const std::string off = "COFF\n3 1 0\n0 0 0 1 1 1 1\n1 0 0 1 1 1 0.25\n0 1 0 1 1 1 0\n"
                            "3 0 1 2\n";
    const struct
    {
        EMeshFormat format;
        const std::string& text;
        // 255 minus the opacity byte: 255, 64 and 0 give 0, 191 and 255. In the OFF text 0.25 *
        // 255 = 63.75 must be rounded to 64; cut off to 63 it would give 192.
        int transparency[3];
    } cases[] = {
        {EMeshFormat::Ply, ply, {0, 191, 255}},
        {EMeshFormat::Off, off, {0, 191, 255}},
    };
    for (const auto& c : cases)
    {
        QX_Mesh mesh;
        const CMeshIoResult read = ReadMeshBytes(c.format, "colours", c.text, mesh);
        ASSERT_TRUE(read.Ok()) << read.message;
        ASSERT_EQ(mesh.m_colors.Count(), 3);
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(mesh.m_colors[v].Alpha(), c.transparency[v]) << int(c.format) << " " << v;

        // Binary and text forms both give the file's own opacity back.
        for (const bool binary : {false, true})
        {
            std::string bytes;
            ASSERT_TRUE(WriteMeshBytes(c.format, mesh, {binary}, bytes));
            QX_Mesh back;
            ASSERT_TRUE(ReadMeshBytes(c.format, "back", bytes, back).Ok());
            EXPECT_TRUE(back.m_colors == mesh.m_colors) << int(c.format) << " " << binary;
        }
    }
    std::string text;
    QX_Mesh mesh;
    ASSERT_TRUE(ReadMeshBytes(EMeshFormat::Ply, "colours", ply, mesh).Ok());
    ASSERT_TRUE(WriteMeshBytes(EMeshFormat::Ply, mesh, {false}, text));
    // Looks at the text itself, since reading it back shows only that reader and writer agree. The
    // first vertex has transparency 0 in the mesh and must stand in the file as 255.
    EXPECT_NE(text.find("10 20 30 255\n"), std::string::npos) << text;
}
