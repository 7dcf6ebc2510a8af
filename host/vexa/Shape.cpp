// Shapes on the CAD kernel: primitives, booleans, transforms, bounds and the tessellation into
// one render mesh per face. Files and the text form live in ShapeFiles.cpp.
//
// Tessellation follows what render meshes of CAD models are: each face is meshed on its own
// surface, nodes that the kernel repeats inside a face (along a seam, at a pole) are welded so
// that the face is smooth across them, and vertex normals come from the surface itself, so
// that a face border, where two meshes meet with separate vertices, is the only crease.
#include "host/vexa/ShapeKernel.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/Rendering.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_Context.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IMeshData_Face.hxx>
#include <IMeshData_Model.hxx>
#include <IMeshData_Status.hxx>
#include <IMeshData_Wire.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <NCollection_DataMap.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Ax2.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_map>

namespace vexa::kernel
{

namespace
{

thread_local std::string t_reportedFailure;

// Keeps the first failure reported on each thread for TakeReportedFailure, and prints nothing.
class CapturingPrinter : public Message_Printer
{
public:
    CapturingPrinter() { SetTraceLevel(Message_Fail); }

protected:
    void send(const TCollection_AsciiString& text, const Message_Gravity gravity) const override
    {
        if (gravity < Message_Fail || !t_reportedFailure.empty())
            return;
        std::string line = text.ToCString();
        // The kernel frames its errors ("**** ERR StepFile : ... ****") for a terminal.
        const size_t first = line.find_first_not_of("* \t\r\n");
        const size_t last = line.find_last_not_of("* \t\r\n");
        line = first == std::string::npos ? "" : line.substr(first, last - first + 1);
        if (line.rfind("ERR ", 0) == 0)
            line.erase(0, 4);
        t_reportedFailure = line;
    }
};

} // namespace

void Prepare()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
                       messenger->ChangePrinters().Clear();
                       messenger->AddPrinter(new CapturingPrinter());
                   });
}

std::mutex& MeshLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex& BoundsLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex& ExchangeLock()
{
    static std::mutex lock;
    return lock;
}

std::string TakeReportedFailure()
{
    std::string failure;
    failure.swap(t_reportedFailure);
    return failure;
}

std::string FailureText(const Standard_Failure& failure)
{
    const char* message = failure.GetMessageString();
    if (message && *message)
        return message;
    return failure.DynamicType()->Name();
}

} // namespace vexa::kernel

namespace
{

using vexa::kernel::Guarded;

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Lengths below the kernel's confusion distance make degenerate geometry it refuses or, worse,
// builds.
bool CheckLength(const char* context, const char* name, double value, std::string& error)
{
    if (std::isfinite(value) && value > Precision::Confusion())
        return true;
    if (std::isfinite(value) && value > 0.0)
        error = std::string(context) + ": " + name + " " + Number(value) +
                " is below the kernel's precision of " + Number(Precision::Confusion());
    else
        error = std::string(context) + ": " + name + " must be finite and positive, not " +
                Number(value);
    return false;
}

bool CheckPoint(const char* context, const char* name, const QX_3dPoint& point, std::string& error)
{
    if (std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z))
        return true;
    error = std::string(context) + ": the " + name + " must be finite";
    return false;
}

bool MakeDirection(const char* context, const QX_3dVector& vector, gp_Dir& direction,
                   std::string& error)
{
    const double length = std::hypot(vector.x, vector.y, vector.z);
    if (!std::isfinite(length) || length <= gp::Resolution())
    {
        error = std::string(context) + ": the axis must be a finite, non-zero direction";
        return false;
    }
    direction = gp_Dir(vector.x / length, vector.y / length, vector.z / length);
    return true;
}

gp_Pnt ToPoint(const QX_3dPoint& point)
{
    return gp_Pnt(point.x, point.y, point.z);
}

// The faces in the order every operation numbers them: first meeting in the shape's
// exploration, each face once however many shells share it.
TopTools_IndexedMapOfShape FaceMap(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return faces;
}

// A compound of one shape, as the booleans answer, is that shape.
TopoDS_Shape Unwrapped(TopoDS_Shape shape)
{
    while (shape.ShapeType() == TopAbs_COMPOUND)
    {
        TopoDS_Iterator children(shape);
        if (!children.More())
            break;
        const TopoDS_Shape only = children.Value();
        children.Next();
        if (children.More())
            break;
        shape = only;
    }
    return shape;
}

std::string BooleanErrors(const BRepAlgoAPI_BooleanOperation& algorithm)
{
    std::ostringstream report;
    algorithm.DumpErrors(report);
    std::string text = report.str();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "no result" : text.substr(first, last - first + 1);
}

bool Boolean(bool cut, const TopoDS_Shape& a, const TopoDS_Shape& b, TopoDS_Shape& result,
             std::string& error)
{
    const char* context = cut ? "cut" : "union";
    if (a.IsNull() || b.IsNull())
    {
        error = std::string(context) + ": both shapes must be given";
        return false;
    }
    TopTools_ListOfShape arguments, tools;
    arguments.Append(a);
    tools.Append(b);
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> operation;
    if (cut)
        operation = std::make_unique<BRepAlgoAPI_Cut>();
    else
        operation = std::make_unique<BRepAlgoAPI_Fuse>();
    operation->SetArguments(arguments);
    operation->SetTools(tools);
    // Without it the kernel may widen tolerances inside the arguments, which other shapes
    // share: the operands must come out as they went in.
    operation->SetNonDestructive(Standard_True);
    operation->Build();
    if (operation->HasErrors() || !operation->IsDone())
    {
        error = std::string(context) + ": the CAD kernel failed: " + BooleanErrors(*operation);
        return false;
    }
    // Faces that the operands split along a common plane or cylinder are joined again, so
    // that the render meshes have no borders, and so no creases, inside a flat area.
    operation->SimplifyResult();
    result = Unwrapped(operation->Shape());
    if (result.IsNull() || FaceMap(result).IsEmpty())
    {
        error = std::string(context) + (cut ? ": nothing is left" : ": the result is empty");
        return false;
    }
    return true;
}

double Determinant(const double m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A rotation or reflection times one scale: the columns are orthogonal and equally long.
bool IsSimilarity(const double m[3][3], double determinant)
{
    const double scale = std::cbrt(std::fabs(determinant));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k)
                dot += m[k][i] * m[k][j];
            if (std::fabs(dot / (scale * scale) - (i == j ? 1.0 : 0.0)) > 1e-9)
                return false;
        }
    return true;
}

// --- tessellation -----------------------------------------------------------------------

// The kernel's mesher parameters from the host's, for a shape of the given size (the diagonal
// of its bounds):
// - linear deflection: the smaller of tolerance and relativeTolerance x size, whichever are
//   set; with neither, 0.1% of the size;
// - angular deflection: gridAngle on the borders and inside the faces; 0 (off) allows a
//   quarter turn per segment, so that the linear deflection alone decides;
// - neither finer than kFinestDeflection x size and kFinestAngle, so that a mistyped value
//   cannot ask for billions of triangles;
// - minimumEdgeLength: the mesher's minimum size (0: the mesher's own, a tenth of the
//   deflection);
// - refine: the check of the triangles' distance from the surface, which inserts nodes;
// - jaggedSeams and simplePlanes change nothing: the mesher always shares the border nodes
//   of neighbouring faces and meshes planes with their border nodes only; maximumEdgeLength,
//   gridAspectRatio, gridMinCount and gridMaxCount have no counterpart in the mesher.
// At these limits a torus becomes about 26,000 vertices, in a third of a second.
const double kFinestDeflection = 1e-4;
const double kFinestAngle = 5.0 * M_PI / 180.0;

bool MesherParameters(const QX_MeshParameters& parameters, double size,
                      IMeshTools_Parameters& mesher, std::string& problem)
{
    struct Limit
    {
        const char* name;
        double value;
    };
    for (const Limit& limit : {Limit{"tolerance", parameters.tolerance},
                               Limit{"relative tolerance", parameters.relativeTolerance},
                               Limit{"minimum edge length", parameters.minimumEdgeLength},
                               Limit{"grid angle", parameters.gridAngle}})
        if (!std::isfinite(limit.value) || limit.value < 0.0)
        {
            problem = std::string("mesh parameters: the ") + limit.name +
                      " must be finite and not negative, not " + Number(limit.value);
            return false;
        }

    const double reach = size > 0.0 ? size : 1.0;
    double deflection = 0.0;
    if (parameters.tolerance > 0.0)
        deflection = parameters.tolerance;
    if (parameters.relativeTolerance > 0.0)
    {
        const double relative = std::min(parameters.relativeTolerance, 1.0) * reach;
        deflection = deflection > 0.0 ? std::min(deflection, relative) : relative;
    }
    if (deflection <= 0.0)
        deflection = 0.001 * reach;
    mesher.Deflection = std::max({deflection, kFinestDeflection * reach, Precision::Confusion()});
    mesher.DeflectionInterior = mesher.Deflection;

    const double quarterTurn = M_PI / 2.0;
    const double angle = parameters.gridAngle > 0.0 ? parameters.gridAngle : quarterTurn;
    mesher.Angle = std::clamp(angle, kFinestAngle, quarterTurn);
    mesher.AngleInterior = mesher.Angle;

    mesher.MinSize = parameters.minimumEdgeLength > 0.0 ? parameters.minimumEdgeLength : -1.0;
    mesher.ControlSurfaceDeflection = parameters.refine;
    mesher.InParallel = Standard_True;
    // The per-face statuses explain faces left out; they live in the model.
    mesher.CleanModel = Standard_False;
    return true;
}

std::string StatusText(int status)
{
    struct Reason
    {
        int flag;
        const char* text;
    };
    static const Reason reasons[] = {
        {IMeshData_Failure, "the mesher failed"},
        {IMeshData_OpenWire, "a border loop is open"},
        {IMeshData_SelfIntersectingWire, "a border loop crosses itself"},
        {IMeshData_UnorientedWire, "a border loop runs the wrong way"},
        {IMeshData_TooFewPoints, "its border has too few points"},
        {IMeshData_UserBreak, "the mesher was interrupted"},
    };
    std::string text;
    for (const Reason& reason : reasons)
        if (status & reason.flag)
            text += (text.empty() ? "" : "; ") + std::string(reason.text);
    return text;
}

using FaceStatusMap = NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher>;

FaceStatusMap FaceStatuses(const Handle(IMeshTools_Context) & context)
{
    FaceStatusMap statuses;
    const Handle(IMeshData_Model)& model = context->GetModel();
    if (model.IsNull())
        return statuses;
    for (int f = 0; f < model->FacesNb(); ++f)
    {
        const IMeshData::IFaceHandle& face = model->GetFace(f);
        int status = face->GetStatusMask();
        for (int w = 0; w < face->WiresNb(); ++w)
            status |= face->GetWire(w)->GetStatusMask();
        statuses.Bind(face->GetFace(), status);
    }
    return statuses;
}

bool AllMeshed(const TopTools_IndexedMapOfShape& faces)
{
    for (int f = 1; f <= faces.Extent(); ++f)
    {
        TopLoc_Location location;
        if (BRep_Tool::Triangulation(TopoDS::Face(faces(f)), location).IsNull())
            return false;
    }
    return true;
}

struct PositionHash
{
    size_t operator()(const QX_3fPoint& p) const
    {
        // -0 and 0 are the same position and must hash alike.
        auto bits = [](float value)
        {
            uint32_t word;
            value += 0.0f;
            std::memcpy(&word, &value, sizeof word);
            return size_t(word);
        };
        return (bits(p.x) * 73856093u) ^ (bits(p.y) * 19349663u) ^ (bits(p.z) * 83492791u);
    }
};

// The surface normal at a node, pointing out of the face, or false where the surface has none
// (a pole, an apex) or the face has no parameters for its nodes.
bool SurfaceNormal(const BRepAdaptor_Surface* surface, const Poly_Triangulation& triangulation,
                   int node, bool reversed, gp_Vec& normal)
{
    if (!surface || !triangulation.HasUVNodes())
        return false;
    const gp_Pnt2d uv = triangulation.UVNode(node);
    gp_Pnt point;
    gp_Vec du, dv;
    surface->D1(uv.X(), uv.Y(), point, du, dv);
    normal = du.Crossed(dv);
    const double scale = du.SquareMagnitude() + dv.SquareMagnitude();
    if (!(normal.Magnitude() > 1e-10 * scale) || !std::isfinite(normal.Magnitude()))
        return false;
    normal.Normalize();
    if (reversed)
        normal.Reverse();
    return true;
}

// The render mesh of one meshed face, or null with the reason.
std::unique_ptr<QX_Mesh> FaceMesh(const TopoDS_Face& face, std::string& problem)
{
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& triangulation = BRep_Tool::Triangulation(face, location);
    if (triangulation.IsNull() || triangulation->NbTriangles() == 0)
    {
        problem = "the kernel made no triangles";
        return nullptr;
    }
    const gp_Trsf placement = location.Transformation();
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    const int nodeCount = triangulation->NbNodes();
    const int triangleCount = triangulation->NbTriangles();

    // weld the nodes the kernel repeats at one position inside the face
    std::vector<int> vertexOfNode(size_t(nodeCount) + 1, -1);
    std::unordered_map<QX_3fPoint, int, PositionHash> vertexAt;
    vertexAt.reserve(size_t(nodeCount));
    auto mesh = std::make_unique<QX_Mesh>(triangleCount, nodeCount, true, false);
    for (int node = 1; node <= nodeCount; ++node)
    {
        const gp_Pnt p = triangulation->Node(node).Transformed(placement);
        const QX_3fPoint position(float(p.X()), float(p.Y()), float(p.Z()));
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        {
            problem = "its triangles have a vertex that is not finite";
            return nullptr;
        }
        const auto [at, fresh] = vertexAt.emplace(position, mesh->VertexCount());
        if (fresh)
            mesh->m_vertices.Append(position);
        vertexOfNode[size_t(node)] = at->second;
    }

    // triangles that wind outward, without the ones the welding or the float positions
    // collapse
    for (int t = 1; t <= triangleCount; ++t)
    {
        int a, b, c;
        triangulation->Triangle(t).Get(a, b, c);
        if (a < 1 || a > nodeCount || b < 1 || b > nodeCount || c < 1 || c > nodeCount)
        {
            problem = "its triangles name vertices it does not have";
            return nullptr;
        }
        if (reversed)
            std::swap(b, c);
        QX_MeshFace triangle;
        triangle.vi[0] = vertexOfNode[size_t(a)];
        triangle.vi[1] = vertexOfNode[size_t(b)];
        triangle.vi[2] = triangle.vi[3] = vertexOfNode[size_t(c)];
        if (triangle.IsValid(mesh->VertexCount()))
            mesh->m_faces.Append(triangle);
    }
    if (!mesh->ComputeFaceNormals())
    {
        int kept = 0;
        for (int f = 0; f < mesh->FaceCount(); ++f)
            if (!mesh->m_faceNormals[f].IsZero())
            {
                mesh->m_faces[kept] = mesh->m_faces[f];
                mesh->m_faceNormals[kept] = mesh->m_faceNormals[f];
                ++kept;
            }
        mesh->m_faces.SetCount(kept);
        mesh->m_faceNormals.SetCount(kept);
    }
    if (mesh->FaceCount() == 0)
    {
        problem = "all its triangles have zero area";
        return nullptr;
    }

    // vertex normals from the surface; where it has none, from the triangles around
    std::unique_ptr<BRepAdaptor_Surface> surface;
    if (!BRep_Tool::Surface(face).IsNull())
        surface = std::make_unique<BRepAdaptor_Surface>(face, Standard_False);
    std::vector<gp_Vec> sums(size_t(mesh->VertexCount()), gp_Vec(0.0, 0.0, 0.0));
    std::vector<char> fromSurface(size_t(mesh->VertexCount()), 0);
    for (int node = 1; node <= nodeCount; ++node)
    {
        gp_Vec normal;
        if (SurfaceNormal(surface.get(), *triangulation, node, reversed, normal))
        {
            const size_t vertex = size_t(vertexOfNode[size_t(node)]);
            sums[vertex] += normal;
            fromSurface[vertex] = 1;
        }
    }
    for (int f = 0; f < mesh->FaceCount(); ++f)
    {
        const QX_MeshFace& triangle = mesh->m_faces[f];
        const QX_3fVector side1 =
            mesh->m_vertices[triangle.vi[1]] - mesh->m_vertices[triangle.vi[0]];
        const QX_3fVector side2 =
            mesh->m_vertices[triangle.vi[2]] - mesh->m_vertices[triangle.vi[0]];
        // Twice the area, which weights each triangle.
        const QX_3fVector area = QX_CrossProduct(side1, side2);
        for (int corner = 0; corner < 3; ++corner)
        {
            const size_t vertex = size_t(triangle.vi[corner]);
            if (!fromSurface[vertex])
                sums[vertex] += gp_Vec(area.x, area.y, area.z);
        }
    }

    // vertices only collapsed triangles used are dropped
    std::vector<int> kept(size_t(mesh->VertexCount()), -1);
    for (const QX_MeshFace& triangle : mesh->m_faces)
        for (int corner = 0; corner < 3; ++corner)
            kept[size_t(triangle.vi[corner])] = 0;
    int keptCount = 0;
    for (int v = 0; v < mesh->VertexCount(); ++v)
        if (kept[size_t(v)] == 0)
        {
            kept[size_t(v)] = keptCount;
            mesh->m_vertices[keptCount] = mesh->m_vertices[v];
            sums[size_t(keptCount)] = sums[size_t(v)];
            ++keptCount;
        }
    mesh->m_vertices.SetCount(keptCount);
    for (QX_MeshFace& triangle : mesh->m_faces)
        for (int corner = 0; corner < 4; ++corner)
            triangle.vi[corner] = kept[size_t(triangle.vi[corner])];

    mesh->m_vertexNormals.SetCount(keptCount);
    for (int v = 0; v < keptCount; ++v)
    {
        const gp_Vec& sum = sums[size_t(v)];
        QX_3fVector normal(float(sum.X()), float(sum.Y()), float(sum.Z()));
        if (!normal.Unitize())
            normal = QX_fzero_vector;
        mesh->m_vertexNormals[v] = normal;
    }
    return mesh;
}

} // namespace

// --- value semantics --------------------------------------------------------------------

CVexaShape::CVexaShape() = default;

CVexaShape::CVexaShape(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CVexaShape::CVexaShape(const CVexaShape& other)
{
    *this = other;
}

CVexaShape& CVexaShape::operator=(const CVexaShape& other)
{
    if (this == &other)
        return *this;
    std::unique_ptr<Impl> copy;
    if (other.m_impl)
    {
        // The other shape may be filling in its bounds meanwhile.
        std::lock_guard<std::mutex> lock(vexa::kernel::BoundsLock());
        copy = std::make_unique<Impl>(*other.m_impl);
    }
    m_impl = std::move(copy);
    return *this;
}

CVexaShape::CVexaShape(CVexaShape&& other) noexcept = default;
CVexaShape& CVexaShape::operator=(CVexaShape&& other) noexcept = default;
CVexaShape::~CVexaShape() = default;

bool CVexaShape::IsNull() const
{
    return !m_impl || m_impl->shape.IsNull();
}

int CVexaShape::FaceCount() const
{
    if (IsNull())
        return 0;
    int count = 0;
    std::string ignored;
    Guarded("shape", ignored,
            [&]
            {
                count = FaceMap(m_impl->shape).Extent();
                return true;
            });
    return count;
}

int CVexaShape::ObjectType() const
{
    if (IsNull())
        return 0;
    int type = 16;
    std::string ignored;
    Guarded("shape", ignored,
            [&]
            {
                const bool hasSolid = TopExp_Explorer(m_impl->shape, TopAbs_SOLID).More();
                if (!hasSolid && FaceMap(m_impl->shape).Extent() == 1)
                    type = 8;
                return true;
            });
    return type;
}

// --- primitives -------------------------------------------------------------------------

CVexaShape CVexaShape::Box(const QX_3dPoint& origin, double dx, double dy, double dz,
                           std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made = Guarded(
        "box", error,
        [&]
        {
            if (!CheckPoint("box", "origin", origin, error) ||
                !CheckLength("box", "dx", dx, error) || !CheckLength("box", "dy", dy, error) ||
                !CheckLength("box", "dz", dz, error))
                return false;
            impl->shape = BRepPrimAPI_MakeBox(ToPoint(origin), dx, dy, dz).Solid();
            return true;
        });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

CVexaShape CVexaShape::Cylinder(const QX_3dPoint& origin, const QX_3dVector& axis, double radius,
                                double height, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made =
        Guarded("cylinder", error,
                [&]
                {
                    gp_Dir direction;
                    if (!CheckPoint("cylinder", "origin", origin, error) ||
                        !MakeDirection("cylinder", axis, direction, error) ||
                        !CheckLength("cylinder", "radius", radius, error) ||
                        !CheckLength("cylinder", "height", height, error))
                        return false;
                    impl->shape =
                        BRepPrimAPI_MakeCylinder(gp_Ax2(ToPoint(origin), direction), radius, height)
                            .Solid();
                    return true;
                });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

CVexaShape CVexaShape::Cone(const QX_3dPoint& origin, const QX_3dVector& axis, double radius1,
                            double radius2, double height, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made =
        Guarded("cone", error,
                [&]
                {
                    gp_Dir direction;
                    if (!CheckPoint("cone", "origin", origin, error) ||
                        !MakeDirection("cone", axis, direction, error) ||
                        !CheckLength("cone", "height", height, error))
                        return false;
                    // One radius may be 0 (a pointed cone), not both.
                    if (radius1 == 0.0 && radius2 == 0.0)
                    {
                        error = "cone: radius1 and radius2 cannot both be 0";
                        return false;
                    }
                    if ((radius1 != 0.0 && !CheckLength("cone", "radius1", radius1, error)) ||
                        (radius2 != 0.0 && !CheckLength("cone", "radius2", radius2, error)))
                        return false;
                    const gp_Ax2 placement(ToPoint(origin), direction);
                    // Equal radii are a cylinder, which the kernel's cone refuses.
                    if (std::fabs(radius1 - radius2) <= Precision::Confusion())
                        impl->shape = BRepPrimAPI_MakeCylinder(placement, radius1, height).Solid();
                    else
                        impl->shape =
                            BRepPrimAPI_MakeCone(placement, radius1, radius2, height).Solid();
                    return true;
                });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

CVexaShape CVexaShape::Sphere(const QX_3dPoint& centre, double radius, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made = Guarded("sphere", error,
                              [&]
                              {
                                  if (!CheckPoint("sphere", "centre", centre, error) ||
                                      !CheckLength("sphere", "radius", radius, error))
                                      return false;
                                  impl->shape =
                                      BRepPrimAPI_MakeSphere(ToPoint(centre), radius).Solid();
                                  return true;
                              });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

CVexaShape CVexaShape::Torus(const QX_3dPoint& centre, const QX_3dVector& axis, double major,
                             double minor, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made = Guarded(
        "torus", error,
        [&]
        {
            gp_Dir direction;
            if (!CheckPoint("torus", "centre", centre, error) ||
                !MakeDirection("torus", axis, direction, error) ||
                !CheckLength("torus", "major radius", major, error) ||
                !CheckLength("torus", "minor radius", minor, error))
                return false;
            // A tube as thick as the ring passes through the axis: the solid would
            // overlap itself.
            if (minor >= major)
            {
                error = "torus: the minor radius " + Number(minor) +
                        " must be smaller than the major radius " + Number(major);
                return false;
            }
            impl->shape =
                BRepPrimAPI_MakeTorus(gp_Ax2(ToPoint(centre), direction), major, minor).Solid();
            return true;
        });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

CVexaShape CVexaShape::Prism(const std::vector<QX_3dPoint>& polygon, const QX_3dVector& extrusion,
                             std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made =
        Guarded("prism", error,
                [&]
                {
                    const double length = std::hypot(extrusion.x, extrusion.y, extrusion.z);
                    if (!std::isfinite(length) || length <= Precision::Confusion())
                    {
                        error = "prism: the extrusion must be a finite, non-zero vector";
                        return false;
                    }
                    if (polygon.size() < 3)
                    {
                        error = "prism: the polygon needs at least three points, not " +
                                std::to_string(polygon.size());
                        return false;
                    }
                    BRepBuilderAPI_MakePolygon outline;
                    for (const QX_3dPoint& point : polygon)
                    {
                        if (!CheckPoint("prism", "polygon's points", point, error))
                            return false;
                        // The kernel skips a point that repeats the one before.
                        outline.Add(ToPoint(point));
                    }
                    outline.Close();
                    TopExp_Explorer sides(outline.Shape(), TopAbs_EDGE);
                    int sideCount = 0;
                    for (; sides.More(); sides.Next())
                        ++sideCount;
                    if (!outline.IsDone() || sideCount < 3)
                    {
                        error = "prism: the polygon needs at least three distinct points";
                        return false;
                    }
                    BRepBuilderAPI_MakeFace base(outline.Wire(), Standard_True);
                    if (!base.IsDone())
                    {
                        error = "prism: the polygon is not planar";
                        return false;
                    }
                    if (!BRepCheck_Analyzer(base.Face()).IsValid())
                    {
                        error = "prism: the polygon crosses itself";
                        return false;
                    }
                    const gp_Dir normal =
                        BRepAdaptor_Surface(base.Face()).Plane().Axis().Direction();
                    const gp_Vec sweep(extrusion.x, extrusion.y, extrusion.z);
                    if (std::fabs(sweep.Dot(gp_Vec(normal))) <= 1e-9 * length)
                    {
                        error = "prism: the extrusion lies in the polygon's plane";
                        return false;
                    }
                    TopoDS_Shape solid = BRepPrimAPI_MakePrism(base.Face(), sweep).Shape();
                    // A polygon that turns clockwise seen along the extrusion sweeps a solid
                    // inside out.
                    GProp_GProps properties;
                    BRepGProp::VolumeProperties(solid, properties);
                    if (properties.Mass() < 0.0)
                        solid.Reverse();
                    impl->shape = solid;
                    return true;
                });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

// --- booleans and faces -----------------------------------------------------------------

CVexaShape CVexaShape::Union(const CVexaShape& a, const CVexaShape& b, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made = Guarded(
        "union", error,
        [&]
        {
            return Boolean(false, a.IsNull() ? TopoDS_Shape() : a.m_impl->shape,
                           b.IsNull() ? TopoDS_Shape() : b.m_impl->shape, impl->shape, error);
        });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

CVexaShape CVexaShape::Cut(const CVexaShape& a, const CVexaShape& b, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made = Guarded(
        "cut", error,
        [&]
        {
            return Boolean(true, a.IsNull() ? TopoDS_Shape() : a.m_impl->shape,
                           b.IsNull() ? TopoDS_Shape() : b.m_impl->shape, impl->shape, error);
        });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

CVexaShape CVexaShape::Face(const CVexaShape& shape, int faceIndex, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool made = Guarded("face", error,
                              [&]
                              {
                                  const int count = shape.FaceCount();
                                  if (faceIndex < 0 || faceIndex >= count)
                                  {
                                      error = "face: index " + std::to_string(faceIndex) +
                                              " is outside the shape's " + std::to_string(count) +
                                              " faces";
                                      return false;
                                  }
                                  // The face keeps its orientation in the shape, so that it
                                  // still faces outward.
                                  impl->shape = FaceMap(shape.m_impl->shape)(faceIndex + 1);
                                  return true;
                              });
    return made ? CVexaShape(std::move(impl)) : CVexaShape();
}

// --- tessellation -----------------------------------------------------------------------

bool CVexaShape::Tessellate(const QX_MeshParameters& parameters,
                            std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                            std::vector<std::string>& problems) const
{
    meshes.clear();
    problems.clear();
    if (IsNull())
    {
        problems.push_back("the shape is empty");
        return false;
    }
    std::string error;
    const bool meshed =
        Guarded("tessellation", error,
                [&]
                {
                    const TopoDS_Shape& shape = m_impl->shape;
                    // The size only scales the relative tolerance, so the quick bounds of the
                    // surfaces do: the tight ones can cost more than the meshing. Always the same
                    // bounds, so that the meshes never depend on what was asked of the shape
                    // before.
                    Bnd_Box quick;
                    BRepBndLib::Add(shape, quick, Standard_False);
                    const double size = quick.IsVoid() ? 0.0 : std::sqrt(quick.SquareExtent());
                    IMeshTools_Parameters mesherParameters;
                    if (!MesherParameters(parameters, size, mesherParameters, error))
                        return false;

                    std::lock_guard<std::mutex> lock(vexa::kernel::MeshLock());
                    // Leaves the shape without triangles however this ends, so that it never holds
                    // a mesh of other parameters and its copies and text stay lean.
                    struct Cleaner
                    {
                        const TopoDS_Shape& shape;
                        ~Cleaner()
                        {
                            try
                            {
                                BRepTools::Clean(shape);
                            }
                            catch (...)
                            {
                                // Left over triangles cost memory only: the next tessellation
                                // cleans first.
                            }
                        }
                    } cleaner{shape};
                    // Triangles from an earlier meshing (or from a file) would be kept where they
                    // are finer than asked for.
                    BRepTools::Clean(shape);
                    // The kernel's default triangulator slows down sharply on large flat faces with
                    // many holes (a plate drilled 400 times: 4.5 s against 0.7 s for Delabella, the
                    // same triangles). Faces that Delabella leaves out get a second pass with the
                    // default one, which keeps the triangles and borders already made.
                    const TopTools_IndexedMapOfShape faces = FaceMap(shape);
                    FaceStatusMap statuses;
                    for (const IMeshTools_MeshAlgoType algorithm :
                         {IMeshTools_MeshAlgoType_Delabella, IMeshTools_MeshAlgoType_DEFAULT})
                    {
                        Handle(IMeshTools_Context) context = new BRepMesh_Context(algorithm);
                        BRepMesh_IncrementalMesh mesher;
                        mesher.SetShape(shape);
                        mesher.ChangeParameters() = mesherParameters;
                        mesher.ChangeParameters().MeshAlgo = algorithm;
                        mesher.Perform(context);
                        statuses = FaceStatuses(context);
                        if (AllMeshed(faces))
                            break;
                    }

                    for (int f = 1; f <= faces.Extent(); ++f)
                    {
                        const TopoDS_Face& face = TopoDS::Face(faces(f));
                        std::string problem;
                        std::unique_ptr<QX_Mesh> mesh;
                        try
                        {
                            mesh = FaceMesh(face, problem);
                        }
                        catch (const Standard_Failure& failure)
                        {
                            problem =
                                "the CAD kernel failed: " + vexa::kernel::FailureText(failure);
                        }
                        if (mesh)
                        {
                            meshes.push_back(std::move(mesh));
                            continue;
                        }
                        const int* status = statuses.Seek(face);
                        const std::string reason = status ? StatusText(*status) : std::string();
                        problems.push_back("face " + std::to_string(f - 1) + ": " +
                                           (reason.empty() ? problem : reason));
                    }
                    return !meshes.empty();
                });
    if (!meshed)
    {
        meshes.clear();
        if (!error.empty())
            problems.push_back(error);
    }
    return meshed;
}

// --- placement and bounds ---------------------------------------------------------------

bool CVexaShape::Transform(const QX_Xform& xform, std::string& error)
{
    if (IsNull())
    {
        error = "transform: the shape is empty";
        return false;
    }
    return Guarded(
        "transform", error,
        [&]
        {
            for (const auto& row : xform.m)
                for (double value : row)
                    if (!std::isfinite(value))
                    {
                        error = "transform: the matrix must be finite";
                        return false;
                    }
            if (xform.m[3][0] != 0.0 || xform.m[3][1] != 0.0 || xform.m[3][2] != 0.0 ||
                xform.m[3][3] != 1.0)
            {
                error = "transform: a perspective transform cannot move a shape";
                return false;
            }
            if (xform.IsIdentity())
                return true;
            double linear[3][3];
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    linear[row][column] = xform.m[row][column];
            const double determinant = Determinant(linear);
            if (!std::isfinite(determinant) || std::cbrt(std::fabs(determinant)) <= 1e-12)
            {
                error = "transform: the matrix is singular";
                return false;
            }
            TopoDS_Shape moved;
            if (IsSimilarity(linear, determinant))
            {
                gp_Trsf similarity;
                similarity.SetValues(linear[0][0], linear[0][1], linear[0][2], xform.m[0][3],
                                     linear[1][0], linear[1][1], linear[1][2], xform.m[1][3],
                                     linear[2][0], linear[2][1], linear[2][2], xform.m[2][3]);
                // A rigid motion only relocates the shared topology; a scaling or a mirror
                // makes new geometry either way.
                BRepBuilderAPI_Transform transform(m_impl->shape, similarity, Standard_False);
                if (!transform.IsDone())
                {
                    error = "transform: the CAD kernel could not move the shape";
                    return false;
                }
                moved = transform.Shape();
            }
            else
            {
                // Other scalings turn the surfaces into free-form ones. A mirroring part goes
                // through the similarity, which keeps the faces turned outward.
                const double sign = determinant < 0.0 ? -1.0 : 1.0;
                gp_GTrsf affine;
                affine.SetVectorialPart(
                    gp_Mat(sign * linear[0][0], sign * linear[0][1], sign * linear[0][2],
                           sign * linear[1][0], sign * linear[1][1], sign * linear[1][2],
                           sign * linear[2][0], sign * linear[2][1], sign * linear[2][2]));
                affine.SetTranslationPart(
                    gp_XYZ(sign * xform.m[0][3], sign * xform.m[1][3], sign * xform.m[2][3]));
                BRepBuilderAPI_GTransform transform(m_impl->shape, affine, Standard_True);
                if (!transform.IsDone())
                {
                    error = "transform: the CAD kernel could not scale the shape";
                    return false;
                }
                moved = transform.Shape();
                if (sign < 0.0)
                {
                    gp_Trsf mirror;
                    mirror.SetScale(gp::Origin(), -1.0);
                    BRepBuilderAPI_Transform flip(moved, mirror, Standard_True);
                    if (!flip.IsDone())
                    {
                        error = "transform: the CAD kernel could not mirror the shape";
                        return false;
                    }
                    moved = flip.Shape();
                }
            }
            std::lock_guard<std::mutex> lock(vexa::kernel::BoundsLock());
            m_impl->shape = moved;
            m_impl->bounds.reset();
            return true;
        });
}

bool CVexaShape::BoundingBox(QX_3dPoint& minimum, QX_3dPoint& maximum) const
{
    if (IsNull())
        return false;
    std::string ignored;
    return Guarded(
        "bounds", ignored,
        [&]
        {
            std::lock_guard<std::mutex> lock(vexa::kernel::BoundsLock());
            if (!m_impl->bounds)
            {
                // From the geometry alone: triangles that happen to be stored, or
                // the tolerances, would make the bounds depend on the shape's
                // history.
                Bnd_Box box;
                BRepBndLib::AddOptimal(m_impl->shape, box, Standard_False, Standard_False);
                if (box.IsVoid())
                    return false;
                std::array<double, 6> corners;
                box.Get(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5]);
                m_impl->bounds = corners;
            }
            const std::array<double, 6>& corners = *m_impl->bounds;
            minimum = QX_3dPoint(corners[0], corners[1], corners[2]);
            maximum = QX_3dPoint(corners[3], corners[4], corners[5]);
            return true;
        });
}
