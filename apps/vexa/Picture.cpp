/*
 * Draws a set of placed meshes into an RGBA pixel buffer with OpenGL, off screen, and works out
 * the orthographic camera that frames them. RenderPicture carries the whole path: it takes the
 * context, fetches the shader program, makes the framebuffers, uploads each distinct mesh once,
 * builds a CPictureCamera from the same items and options, draws faces and then edges, and reads
 * the pixels back. The order matters: GL objects may be made, used and deleted only while the
 * CGlCurrent in RenderPicture exists. The program outlives a picture and is reused by later ones,
 * whereas buffers, vertex arrays and framebuffers belong to one picture. Failures travel back as
 * error text, and the caller's picture is filled only after the last check passes.
 */
#include "apps/vexa/Picture.h"

#include "apps/vexa/GlContext.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{

// Indexed by the numeric value of EPictureView, with casts going both ways, so the order here must
// follow the enumerators. The names stay in lower case because PictureViewFromName lowers only the
// name it is given.
const char* const kViewNames[] = {"front", "back", "left", "right", "top", "bottom", "iso"};

// ---------------------------------------------------------------------------------------
// Camera

struct CVector
{
    double x = 0.0, y = 0.0, z = 0.0;
};

double Dot(const CVector& a, const CVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CVector Cross(const CVector& a, const CVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The vector must not have zero length, since the length is divided by unchecked.
CVector Unit(const CVector& v)
{
    const double length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// The camera's axes in world coordinates: right, up, and towards the viewer.
struct CAxes
{
    CVector right, up, back;
};

// Only the viewing direction and a rough up are chosen per view; right and the final up come from
// cross products, so the three axes are perpendicular unit vectors. For Front, forward is (0, 1,
// 0), right comes out as (1, 0, 0) and up stays (0, 0, 1).
CAxes AxesOf(EPictureView view)
{
    CVector back, up{0, 0, 1};
    switch (view)
    {
    case EPictureView::Front:
        back = {0, -1, 0};
        break;
    case EPictureView::Back:
        back = {0, 1, 0};
        break;
    case EPictureView::Left:
        back = {-1, 0, 0};
        break;
    case EPictureView::Right:
        back = {1, 0, 0};
        break;
    case EPictureView::Top:
        back = {0, 0, 1};
        // Looking along z, the default up of (0, 0, 1) would be parallel to forward and its cross
        // product zero, leaving no right axis. Bottom replaces up for the same reason.
        up = {0, 1, 0};
        break;
    case EPictureView::Bottom:
        // The drawing convention: the camera swings under the part from the front, so the
        // front edge comes out on top.
        back = {0, 0, -1};
        up = {0, -1, 0};
        break;
    case EPictureView::Iso:
        // The viewer stands to the right, in front and above. The up given here is not
        // perpendicular to this direction; the last cross product turns it into (-1, 1, 2) divided
        // by the square root of 6, with right as (1, 1, 0) divided by the square root of 2.
        back = Unit({1, -1, 1});
        break;
    }
    const CVector forward{-back.x, -back.y, -back.z};
    const CVector right = Unit(Cross(forward, up));
    return {right, Cross(right, forward), back};
}

// The three low bits of k choose max or min for x, y and z, so corner 5 (binary 101) is max.x,
// min.y, max.z. The camera projects all eight because after a turn the outermost corner along an
// axis may be any of them.
std::array<CVector, 8> Corners(const CPictureBox& box)
{
    std::array<CVector, 8> corners;
    for (int k = 0; k < 8; ++k)
        corners[k] = {k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                      k & 4 ? box.max.z : box.min.z};
    return corners;
}

bool Finite(const QX_3fPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A box that fails this is ignored by the camera, which then frames the items' own bounds. The
// finite test matters because one infinite or NaN corner would spread into the whole view and
// projection.
bool Framable(const CPictureBox& box)
{
    for (const QX_3dPoint& p : {box.min, box.max})
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return !box.IsEmpty();
}

// ---------------------------------------------------------------------------------------
// Colour

double Linear(int srgb)
{
    // Undoes the sRGB curve so that the shader adds light in linear space; Encode in the fragment
    // shader applies the curve again. Levels 0 to 10 fall on the straight part (10 / 255 is about
    // 0.039), and 128 becomes about 0.216.
    const double c = srgb / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::array<float, 3> LinearColor(const QX_Color& color)
{
    return {float(Linear(color.Red())), float(Linear(color.Green())), float(Linear(color.Blue()))};
}

// Edge colours go through LinearColor and then Encode without any lighting, so they come out in
// the picture as the values written here.
const QX_Color kWireColor(40, 42, 48);
const QX_Color kSelectionColor(255, 196, 32);

// ---------------------------------------------------------------------------------------
// Shaders

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 modelView;
uniform mat4 projection;
uniform mat3 normalMatrix;
out vec3 viewPosition;
out vec3 viewNormal;
void main()
{
    vec4 p = modelView * vec4(position, 1.0);
    viewPosition = p.xyz / p.w;
    viewNormal = normalMatrix * normal;
    gl_Position = projection * p;
}
)";

// Lights live in camera space, so every view is lit alike: x right, y up, z towards the
// viewer, who looks along -z from everywhere (orthographic).
const char* const kFragmentShader = R"(#version 330 core
in vec3 viewPosition;
in vec3 viewNormal;
uniform vec3 baseColor;
uniform int shading; // 0 vertex normals, 1 flat faces, 2 unlit
out vec4 fragColor;

const vec3 keyDirection = normalize(vec3(-0.45, 0.60, 0.66));
const vec3 fillDirection = normalize(vec3(0.60, -0.45, 0.66));
const vec3 halfway = normalize(keyDirection + vec3(0.0, 0.0, 1.0));
const float keyLight = 0.85;
const float fillLight = 0.22;
const float ambient = 0.08;
const float specular = 0.65;
const float shininess = 48.0;

vec3 Encode(vec3 linear)
{
    vec3 c = clamp(linear, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

void main()
{
    // Derivatives only in uniform control flow: the face's own normal, for meshes without
    // vertex normals and for vertices whose normal is zero.
    vec3 faceNormal = cross(dFdx(viewPosition), dFdy(viewPosition));
    if (shading == 2)
    {
        fragColor = vec4(Encode(baseColor), 1.0);
        return;
    }
    vec3 n = shading == 0 && dot(viewNormal, viewNormal) > 1e-20 ? viewNormal : faceNormal;
    n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
    // Two-sided: whichever side the viewer sees is lit as the front.
    if (n.z < 0.0)
        n = -n;
    float key = max(dot(n, keyDirection), 0.0);
    float fill = max(dot(n, fillDirection), 0.0);
    float highlight = key > 0.0 ? pow(max(dot(n, halfway), 0.0), shininess) : 0.0;
    vec3 color = baseColor * (ambient + keyLight * key + fillLight * fill) + specular * highlight;
    fragColor = vec4(Encode(color), 1.0);
}
)";

// The program and its uniforms, made once in the process's one context and used only while
// a CGlCurrent holds it.
struct CProgram
{
    GLuint program = 0;
    // A location of -1 is one that glUniform calls silently ignore, so a uniform that the driver
    // dropped needs no special case when drawing.
    GLint modelView = -1;
    GLint projection = -1;
    GLint normalMatrix = -1;
    GLint baseColor = -1;
    GLint shading = -1;
};

// On failure the driver's log is appended to the error, cut to what fits the 1024-byte buffer. The
// shader itself remains the caller's to delete.
bool CompileShader(GLuint shader, const char* source, std::string& error)
{
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return true;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("the OpenGL driver did not compile the picture's shader: ") + log;
    return false;
}

// Builds the program on the first call and hands out the same one afterwards. A failure is
// remembered too: its text is never empty, thanks to the fixed words before the log, so later
// calls return that text at once instead of compiling again. The context must be current.
const CProgram* Program(std::string& error)
{
    static CProgram made;
    static std::string failure;
    if (made.program)
        return &made;
    if (!failure.empty())
    {
        error = failure;
        return nullptr;
    }
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint program = glCreateProgram();
    // The second compile is skipped when the first fails, so the message kept is that of the first
    // shader that failed.
    bool ok = CompileShader(vertex, kVertexShader, failure) &&
              CompileShader(fragment, kFragmentShader, failure);
    if (ok)
    {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            char log[1024] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            failure = std::string("the OpenGL driver did not link the picture's shaders: ") + log;
            ok = false;
        }
    }
    // A linked program keeps its attached shaders alive; deleting them here only marks them to go
    // with the program. It also covers the failure path, where nothing else would release them.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!ok)
    {
        glDeleteProgram(program);
        error = failure;
        return nullptr;
    }
    // Set only after a successful link, because a nonzero program is what marks the cached result
    // as ready.
    made.program = program;
    made.modelView = glGetUniformLocation(program, "modelView");
    made.projection = glGetUniformLocation(program, "projection");
    made.normalMatrix = glGetUniformLocation(program, "normalMatrix");
    made.baseColor = glGetUniformLocation(program, "baseColor");
    made.shading = glGetUniformLocation(program, "shading");
    return &made;
}

// ---------------------------------------------------------------------------------------
// Meshes

// The OpenGL objects of one picture, deleted on every way out.
struct CGlObjects
{
    // Each maker method records the name it generates here, so a caller can return early at any
    // point without cleaning up.
    std::vector<GLuint> buffers, arrays, framebuffers, renderbuffers;

    // Needs the context to be current, so an object of this type must be destroyed before the
    // CGlCurrent it works under.
    ~CGlObjects()
    {
        if (!arrays.empty())
            glDeleteVertexArrays(GLsizei(arrays.size()), arrays.data());
        if (!buffers.empty())
            glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
        if (!framebuffers.empty())
            glDeleteFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
        if (!renderbuffers.empty())
            glDeleteRenderbuffers(GLsizei(renderbuffers.size()), renderbuffers.data());
    }
    GLuint Buffer()
    {
        GLuint name = 0;
        glGenBuffers(1, &name);
        buffers.push_back(name);
        return name;
    }
    GLuint Array()
    {
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        arrays.push_back(name);
        return name;
    }
    GLuint Framebuffer()
    {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        framebuffers.push_back(name);
        return name;
    }
    GLuint Renderbuffer()
    {
        GLuint name = 0;
        glGenRenderbuffers(1, &name);
        renderbuffers.push_back(name);
        return name;
    }
};

// All entries of face.vi must lie in 0 to vertexCount - 1, for triangles too. Upload and
// WriteIndices both skip faces by this one test, which keeps the counted sizes and the written
// indices in step.
bool Drawable(const QX_MeshFace& face, int vertexCount)
{
    for (int index : face.vi)
        if (index < 0 || index >= vertexCount)
            return false;
    return true;
}

double DistanceSquared(const QX_3fPoint& a, const QX_3fPoint& b)
{
    // Widened to double before subtracting, so that the comparison of two nearly equal diagonals
    // does not suffer from float rounding.
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// One mesh in OpenGL: a single buffer of positions, normals (when the mesh has one per
// vertex), triangle indices and, when its edges are drawn, line indices.
struct CUploaded
{
    // Stays 0 when the mesh has no drawable face; such a mesh is recognised by triangleIndices
    // being 0 and is passed over when drawing.
    GLuint vertexArray = 0;
    bool normals = false;
    // Counts of indices, not of triangles or lines, in 64 bits because a large mesh can exceed
    // what an int holds. The two offsets below are in bytes from the start of the buffer.
    int64_t triangleIndices = 0;
    int64_t lineIndices = 0;
    size_t triangleOffset = 0;
    size_t lineOffset = 0;
    int skippedFaces = 0;
};

// Fills the triangle indices (a quad split along its shorter diagonal, as the geometry
// library splits quads) and the line indices (every side of every face) of a mesh.
void WriteIndices(const QX_Mesh& mesh, uint32_t* triangles, uint32_t* lines)
{
    const int vertexCount = mesh.VertexCount();
    const QX_3fPoint* vertices = mesh.m_vertices.Array();
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        // Must skip exactly the faces that Upload left out of its counts; writing one more would
        // run past the mapped buffer.
        if (!Drawable(face, vertexCount))
            continue;
        const uint32_t a = face.vi[0], b = face.vi[1], c = face.vi[2], d = face.vi[3];
        if (face.IsTriangle())
        {
            *triangles++ = a, *triangles++ = b, *triangles++ = c;
            if (lines)
                for (uint32_t side : {a, b, b, c, c, a})
                    *lines++ = side;
            continue;
        }
        // Equal diagonals, as in a square, take the split from a to c. Both splits keep the quad's
        // winding, and each yields the six indices that Upload counted.
        if (DistanceSquared(vertices[a], vertices[c]) <= DistanceSquared(vertices[b], vertices[d]))
            for (uint32_t corner : {a, b, c, a, c, d})
                *triangles++ = corner;
        else
            for (uint32_t corner : {a, b, d, b, c, d})
                *triangles++ = corner;
        // A side shared by two faces is written once for each of them, so a closed box of 6 quads
        // has 48 line indices, or 24 lines.
        if (lines)
            for (uint32_t side : {a, b, b, c, c, d, d, a})
                *lines++ = side;
    }
}

// Runs in two passes: the first counts the drawable faces to size the buffer, the second writes
// into it. A mesh without a drawable face succeeds with no OpenGL objects made, though its skipped
// faces are still counted for the warnings. False means the driver gave no memory, and the objects
// made so far are left to the CGlObjects.
bool Upload(const QX_Mesh& mesh, bool withLines, CGlObjects& objects, CUploaded& uploaded,
            std::string& error)
{
    const int vertexCount = mesh.VertexCount();
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        if (!Drawable(face, vertexCount))
        {
            ++uploaded.skippedFaces;
            continue;
        }
        uploaded.triangleIndices += face.IsTriangle() ? 3 : 6;
        if (withLines)
            uploaded.lineIndices += face.IsTriangle() ? 6 : 8;
    }
    if (uploaded.triangleIndices == 0)
        return true;

    uploaded.normals = mesh.HasVertexNormals();
    const size_t positionBytes = size_t(vertexCount) * sizeof(QX_3fPoint);
    const size_t normalBytes = uploaded.normals ? positionBytes : 0;
    // With 12-byte points, a single quad of 4 vertices with normals and edges has positions at 0,
    // normals at 48, triangle indices at 96 and line indices at 120, for 152 bytes in all.
    uploaded.triangleOffset = positionBytes + normalBytes;
    uploaded.lineOffset = uploaded.triangleOffset + size_t(uploaded.triangleIndices) * 4;
    const size_t total = uploaded.lineOffset + size_t(uploaded.lineIndices) * 4;

    uploaded.vertexArray = objects.Array();
    glBindVertexArray(uploaded.vertexArray);
    const GLuint buffer = objects.Buffer();
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total), nullptr, GL_STATIC_DRAW);
    // One mapping of the whole buffer: the positions, the normals and the indices made on
    // the way go straight into the driver's memory, with no staging copy of a million faces.
    char* data = static_cast<char*>(glMapBufferRange(
        GL_ARRAY_BUFFER, 0, GLsizeiptr(total), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    // A failed allocation shows up here too, since a buffer without storage cannot be mapped.
    if (!data)
    {
        error = "the OpenGL driver has no memory for a mesh of " + std::to_string(vertexCount) +
                " vertices and " + std::to_string(mesh.FaceCount()) + " faces";
        return false;
    }
    std::memcpy(data, mesh.m_vertices.Array(), positionBytes);
    if (uploaded.normals)
        std::memcpy(data + positionBytes, mesh.m_vertexNormals.Array(), normalBytes);
    uint32_t* triangles = reinterpret_cast<uint32_t*>(data + uploaded.triangleOffset);
    // The line indices start right behind the last triangle index, which is the same place that
    // lineOffset names in bytes. A null pointer tells WriteIndices to leave them out.
    WriteIndices(mesh, triangles, withLines ? triangles + uploaded.triangleIndices : nullptr);
    // The buffer must be unmapped before anything is drawn from it.
    glUnmapBuffer(GL_ARRAY_BUFFER);

    glEnableVertexAttribArray(0);
    // The pointer call records the buffer now bound to GL_ARRAY_BUFFER in the vertex array, so
    // drawing later needs only the vertex array bound.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QX_3fPoint), nullptr);
    if (uploaded.normals)
    {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(QX_3fVector),
                              reinterpret_cast<const void*>(positionBytes));
    }
    // The same buffer holds the indices: bound to the vertex array as its element buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    // The element buffer binding is part of the vertex array's state, so the array is released
    // while that binding is still in place.
    glBindVertexArray(0);
    return true;
}

// glDrawElements counts in GLsizei; larger meshes are drawn in pieces of whole primitives.
void DrawElements(GLenum mode, int64_t count, size_t offset, int perPrimitive)
{
    // Rounded down to whole primitives so that no triangle or line is torn between two calls: for
    // triangles the limit is 2147483646, one less than INT_MAX.
    const int64_t largest = int64_t(INT_MAX) / perPrimitive * perPrimitive;
    for (int64_t done = 0; done < count;)
    {
        const int64_t piece = std::min(count - done, largest);
        glDrawElements(mode, GLsizei(piece), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(offset + size_t(done) * 4));
        done += piece;
    }
}

// Row-major doubles into what glUniformMatrix4fv takes with transpose set.
std::array<float, 16> Floats(const QX_Xform& xform)
{
    std::array<float, 16> out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = float(xform.m[row][column]);
    return out;
}

// Normals need the inverse transpose of the model transform to stay perpendicular to a face under
// uneven scaling. The view only turns and shifts, so its own upper part serves directly. Lengths
// are not kept, and the fragment shader normalises them.
std::array<float, 9> NormalMatrix(const QX_Xform& view, const QX_Xform& model)
{
    // A singular transform (an item flattened to a plane) has no inverse transpose; its
    // own upper part still turns the normals the way the faces turn.
    QX_Xform normal;
    if (!model.NormalTransform(normal))
        normal = model;
    const QX_Xform product = view * normal;
    std::array<float, 9> out;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out[row * 3 + column] = float(product.m[row][column]);
    return out;
}

std::string FramebufferProblem(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    }
    return "status " + std::to_string(status);
}

// A framebuffer of a colour and (when depth is set) a depth renderbuffer.
bool MakeFramebuffer(CGlObjects& objects, int width, int height, int samples, bool depth,
                     GLuint& framebuffer, std::string& error)
{
    // The new framebuffer is left bound, and its names are recorded in objects, so after a failure
    // the caller only has to return.
    framebuffer = objects.Framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLuint color = objects.Renderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    // With samples at 0 this gives ordinary single-sampled storage, so one function serves both
    // the drawing target and the resolved copy. Colour and depth must share the same sample count,
    // or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (depth)
    {
        const GLuint depthBuffer = objects.Renderbuffer();
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return true;
    // RenderPicture drained old errors before coming here, so an out-of-memory flag belongs to the
    // storage just requested and explains the incomplete status better than the status itself.
    if (glGetError() == GL_OUT_OF_MEMORY)
        error = "the OpenGL driver has no memory for a picture of " + std::to_string(width) +
                " x " + std::to_string(height) + " pixels";
    else
        error = "the OpenGL driver cannot draw a picture of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels with " + std::to_string(samples) + " samples (" +
                FramebufferProblem(status) + ")";
    return false;
}

// Moves start up to now, so successive calls measure adjoining stretches of time with no gap or
// overlap between them.
double SecondsSince(std::chrono::steady_clock::time_point& start)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    start = now;
    return seconds;
}

} // namespace

// -------------------------------------------------------------------------------------------

const char* PictureViewName(EPictureView view)
{
    return kViewNames[static_cast<int>(view)];
}

// Upper and lower case are treated alike, so "Front" and "FRONT" both match. When nothing matches,
// view is left untouched and false is returned.
bool PictureViewFromName(std::string_view name, EPictureView& view)
{
    for (int k = 0; k < int(std::size(kViewNames)); ++k)
    {
        const std::string_view candidate = kViewNames[k];
        // The sizes are compared first because std::equal is given no end for the candidate and
        // would read past a shorter one. The cast to unsigned char is needed as std::tolower is
        // undefined for negative values.
        if (candidate.size() == name.size() &&
            std::equal(name.begin(), name.end(), candidate.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == b; }))
        {
            view = static_cast<EPictureView>(k);
            return true;
        }
    }
    return false;
}

void CPictureBox::Add(const QX_3dPoint& p)
{
    // The first point sets both corners, because the corners of an empty box are not points to
    // take a minimum or maximum with.
    if (IsEmpty())
    {
        min = max = p;
        return;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void CPictureBox::Add(const CPictureBox& box)
{
    // Without this, the corners of an empty box would be added as if they were real points.
    if (box.IsEmpty())
        return;
    Add(box.min);
    Add(box.max);
}

// Transforms each vertex and grows a world-space box around the results. Null meshes and vertices
// that are not finite are left out, so a single bad vertex cannot spoil the framing. With nothing
// usable the box stays empty.
CPictureBox PictureBounds(std::span<const CPictureItem> items)
{
    CPictureBox bounds;
    for (const CPictureItem& item : items)
    {
        if (!item.mesh)
            continue;
        // Bounds of the untransformed mesh would be cheaper, but loose for a turned item,
        // and framing is what the picture is judged by.
        for (const QX_3fPoint& v : item.mesh->m_vertices)
        {
            if (!Finite(v))
                continue;
            const QX_3dPoint p = item.xform * QX_3dPoint(v.x, v.y, v.z);
            // Checked again after the transform, which can itself produce an infinity or NaN from
            // finite input.
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                bounds.Add(p);
        }
    }
    return bounds;
}

// Measures the framed box along the camera axes, fits it to the picture's shape and builds an
// orthographic view and projection. Sizes below 1 are raised to 1, so the aspect ratio is defined
// even for options that RenderPicture would reject.
CPictureCamera::CPictureCamera(std::span<const CPictureItem> items, const CPictureOptions& options)
    : m_width(std::max(options.width, 1)), m_height(std::max(options.height, 1))
{
    const CAxes axes = AxesOf(options.view);
    const CPictureBox bounds = PictureBounds(items);
    // The caller's frame wins if it is usable, then the items' bounds; an empty scene gets a cube
    // of side 2 around the origin, so the matrices are finite in either case.
    CPictureBox frame = options.frame && Framable(*options.frame) ? *options.frame : bounds;
    if (frame.IsEmpty())
        frame = CPictureBox{{-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}};
    // Depth covers the items as well as the frame. When the caller frames only a detail, geometry
    // in front of or behind it is therefore not cut away.
    CPictureBox depthBox = bounds;
    depthBox.Add(frame);

    // The framed box's extent across the picture.
    double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
    for (const CVector& corner : Corners(frame))
    {
        left = std::min(left, Dot(corner, axes.right));
        right = std::max(right, Dot(corner, axes.right));
        bottom = std::min(bottom, Dot(corner, axes.up));
        top = std::max(top, Dot(corner, axes.up));
    }
    // Both are measured along the axis towards the viewer, so near is the larger number.
    double near = -INFINITY, far = INFINITY;
    for (const CVector& corner : Corners(depthBox))
    {
        near = std::max(near, Dot(corner, axes.back));
        far = std::min(far, Dot(corner, axes.back));
    }
    const CVector span{bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y,
                       bounds.max.z - bounds.min.z};
    const double itemsSize = bounds.IsEmpty() ? 0.0 : std::sqrt(Dot(span, span)) / 2;
    // Half the diagonal of the items, a length in keeping with the scene for use where the box
    // gives none. A single point or an empty scene falls back to 1.
    const double size = itemsSize > 0.0 ? itemsSize : 1.0;

    double halfWidth = (right - left) / 2, halfHeight = (top - bottom) / 2;
    // Only when the frame has no extent either way, such as a point or a line seen end on, is a
    // size substituted. If just one of them is zero, the other sets the scale below.
    if (!(halfWidth > 0.0) && !(halfHeight > 0.0))
        halfWidth = halfHeight = size;
    const double aspect = double(m_width) / m_height;
    // The framed box takes 90% of the picture across its longer way.
    halfWidth = std::max(halfWidth, halfHeight * aspect) / 0.9;
    halfHeight = halfWidth / aspect;
    // A little room in depth, so that faces lying exactly at the nearest or farthest point
    // are not clipped, and a range for a scene that is flat in the view.
    const double depthPad = std::max((near - far) * 0.01, size * 1e-3);
    // The pad is positive even when near equals far, which keeps the division by halfDepth below
    // from being one by zero.
    const double halfDepth = (near - far) / 2 + depthPad;

    // The centre is expressed along the camera's axes rather than in world coordinates, so the
    // view's last column is simply its negative.
    const double centre[3] = {(left + right) / 2, (bottom + top) / 2, (near + far) / 2};
    const CVector rows[3] = {axes.right, axes.up, axes.back};
    m_view = QX_Xform(1.0);
    for (int row = 0; row < 3; ++row)
    {
        m_view.m[row][0] = rows[row].x;
        m_view.m[row][1] = rows[row].y;
        m_view.m[row][2] = rows[row].z;
        m_view.m[row][3] = -centre[row];
    }
    m_projection = QX_Xform(1.0);
    m_projection.m[0][0] = 1.0 / halfWidth;
    // Negative so that the top of the view lands in OpenGL's first row. This also reverses the
    // winding of faces on screen, which does no harm here because culling is off and the shader
    // turns normals towards the viewer.
    m_projection.m[1][1] = -1.0 / halfHeight;
    // Negative because view z grows towards the viewer while OpenGL's depth grows away from them.
    m_projection.m[2][2] = -1.0 / halfDepth;
}

// Follows the same two matrices as the drawing, so a point lands where its geometry appears. The
// origin is the picture's top left corner; in a picture 400 wide, a clip x of 0 gives 200. The
// returned z runs from 0 at the near limit to 1 at the far one, and points out of the picture give
// values outside these ranges.
QX_3dPoint CPictureCamera::ToPixel(const QX_3dPoint& world) const
{
    const QX_3dPoint clip = m_projection * (m_view * world);
    return {(clip.x + 1.0) / 2 * m_width, (clip.y + 1.0) / 2 * m_height, (clip.z + 1.0) / 2};
}

// Any failure returns with result.error set and the picture empty, since it is reset first and
// assigned only at the end. Faces that cannot be drawn are reported as warnings and do not stop
// the picture.
CPictureResult RenderPicture(std::span<const CPictureItem> items, const CPictureOptions& options,
                             CPicture& picture)
{
    CPictureResult result;
    picture = CPicture();
    const int width = options.width, height = options.height;
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
    {
        result.error = "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                       " is out of range: width and height must be 1 to " +
                       std::to_string(kMaxPictureSide) + " pixels";
        return result;
    }

    auto clock = std::chrono::steady_clock::now();
    // Declared before the CGlObjects below, so it is destroyed after them and the context is still
    // current when they are deleted.
    CGlCurrent current;
    result.contextSeconds = SecondsSince(clock);
    if (!current.Ok())
    {
        result.error = current.Error();
        return result;
    }
    while (glGetError() != GL_NO_ERROR)
    {
        // an error left by an earlier picture is not this one's
    }
    const CProgram* program = Program(result.error);
    if (!program)
        return result;

    GLint maxSamples = 0, maxSide = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSide);
    if (width > maxSide || height > maxSide)
    {
        result.error = "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                       " is larger than the OpenGL driver draws (" + std::to_string(maxSide) +
                       " pixels a side)";
        return result;
    }
    // More than four samples makes llvmpipe's framebuffer incomplete.
    const int samples = std::min(4, int(maxSamples));

    CGlObjects objects;
    GLuint target = 0, resolved = 0;
    if (!MakeFramebuffer(objects, width, height, samples, true, target, result.error))
        return result;
    // Pixels cannot be read directly from a multisampled framebuffer, so a second, single-sampled
    // one receives the averaged colours. It needs no depth, as only colour is copied.
    if (samples > 0 && !MakeFramebuffer(objects, width, height, 0, false, resolved, result.error))
        return result;

    // One upload per distinct mesh: an item placed several times shares it, with its edges
    // when any of its placements shows them.
    std::unordered_map<const QX_Mesh*, CUploaded> uploads;
    std::unordered_map<const QX_Mesh*, bool> withLines;
    // A mesh placed twice with just one placement selected is uploaded once with edges; the
    // drawing loop then decides per item whether to use them. Null and faceless meshes get no
    // entry, and later lookups pass over them.
    for (const CPictureItem& item : items)
        if (item.mesh && item.mesh->FaceCount() > 0)
            withLines[item.mesh] |= options.wireframe || item.selected;
    bool anyLines = false;
    for (const auto& [mesh, lines] : withLines)
    {
        CUploaded& uploaded = uploads[mesh];
        if (!Upload(*mesh, lines, objects, uploaded, result.error))
            return result;
        anyLines = anyLines || uploaded.lineIndices > 0;
    }
    // Warnings are given per item rather than per mesh, so a mesh placed twice is named under both
    // indices.
    for (size_t k = 0; k < items.size(); ++k)
    {
        const auto it = items[k].mesh ? uploads.find(items[k].mesh) : uploads.end();
        if (it != uploads.end() && it->second.skippedFaces > 0)
            result.warnings.push_back("item " + std::to_string(k) + ": " +
                                      std::to_string(it->second.skippedFaces) +
                                      " faces name a vertex outside the mesh and are not drawn");
    }

    // Besides the meshes, this stretch includes making the framebuffers and, for the first
    // picture, compiling the shaders.
    result.uploadSeconds = SecondsSince(clock);

    const CPictureCamera camera(items, options);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    const QX_Color background = options.background;
    // The background is not passed through Linear: the clear value bypasses the shader's Encode
    // and must already be in the form that is stored.
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f,
                 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    if (samples > 0)
        glEnable(GL_MULTISAMPLE);
    // Faces step back a little where edges are drawn on them, so the edges win the depth test.
    if (anyLines)
    {
        // Affects filled triangles only, so the lines keep their true depth. The context outlives
        // the picture, which is why the other branch switches it off explicitly.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);

    glUseProgram(program->program);
    glUniformMatrix4fv(program->projection, 1, GL_TRUE, Floats(camera.Projection()).data());
    // All faces are drawn before any edge, so that edges are tested against the finished depth
    // buffer and those behind another item stay hidden.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const CPictureItem& item : items)
        {
            const auto it = item.mesh ? uploads.find(item.mesh) : uploads.end();
            if (it == uploads.end() || it->second.triangleIndices == 0)
                continue;
            const CUploaded& mesh = it->second;
            const bool lines = options.wireframe || item.selected;
            if (pass == 1 && !lines)
                continue;
            glBindVertexArray(mesh.vertexArray);
            glUniformMatrix4fv(program->modelView, 1, GL_TRUE,
                               Floats(camera.View() * item.xform).data());
            glUniformMatrix3fv(program->normalMatrix, 1, GL_TRUE,
                               NormalMatrix(camera.View(), item.xform).data());
            if (pass == 0)
            {
                const auto color = LinearColor(item.color);
                glUniform3fv(program->baseColor, 1, color.data());
                // Meshes without vertex normals take the flat shading, in which the fragment
                // shader derives the normal from the face itself.
                glUniform1i(program->shading, mesh.normals ? 0 : 1);
                if (!mesh.normals)
                    glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
                DrawElements(GL_TRIANGLES, mesh.triangleIndices, mesh.triangleOffset, 3);
                // Totals count what is drawn per placement, so a mesh of 12 triangles used by two
                // items adds 24.
                result.triangles += mesh.triangleIndices / 3;
            }
            else
            {
                const auto color = LinearColor(item.selected ? kSelectionColor : kWireColor);
                glUniform3fv(program->baseColor, 1, color.data());
                glUniform1i(program->shading, 2);
                DrawElements(GL_LINES, mesh.lineIndices, mesh.lineOffset, 2);
                result.lines += mesh.lineIndices / 2;
            }
        }
    }
    glBindVertexArray(0);
    glUseProgram(0);
    // Waiting here only splits the time: reading the pixels would wait for the drawing anyway.
    glFinish();
    result.drawSeconds = SecondsSince(clock);

    if (samples > 0)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
    }
    else
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);

    std::vector<uint8_t> rgba;
    try
    {
        // The cast comes first so that the product is computed in size_t rather than int. A 640 x
        // 480 picture takes 1228800 bytes.
        rgba.resize(size_t(width) * height * 4);
    }
    catch (const std::bad_alloc&)
    {
        result.error = "no memory for a picture of " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels";
        return result;
    }
    // The projection turned y over, so OpenGL's first row is the picture's top row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    result.readSeconds = SecondsSince(clock);

    // One check after the read covers the drawing, the resolve and the read together. It must come
    // before the picture is assigned, so that doubtful pixels are not handed over.
    const GLenum problem = glGetError();
    if (problem != GL_NO_ERROR)
    {
        result.error = problem == GL_OUT_OF_MEMORY
                           ? "the OpenGL driver ran out of memory drawing the picture"
                           : "the OpenGL driver failed drawing the picture (error " +
                                 std::to_string(problem) + ")";
        result.triangles = result.lines = 0;
        return result;
    }
    picture.width = width;
    picture.height = height;
    picture.rgba = std::move(rgba);
    result.ok = true;
    return result;
}
