/*
 * Implements the host's built-in text commands for documents, objects, texture mappings, plug-ins,
 * undo and rendering. A table near the end ties each command name to its help text and to the
 * function that runs it; HostCommands, FindHostCommand and CommandListText expose that table. A
 * run function parses call.args with CCommandArgs, rejects bad input through call.Fail, then acts
 * on the active document of the one application object. It reports twice: structured values go
 * into call.result and readable text into call.lines. The functions check their words and options
 * before they change the document, so a mistyped line leaves it alone.
 */
#include "apps/vexa/HostCommands.h"

#include "apps/meshio/MeshFile.h"
#include "apps/vexa/CommandArgs.h"
#include "apps/vexa/DocRender.h"
#include "apps/vexa/DocumentStore.h"
#include "apps/vexa/MeshPrimitives.h"
#include "apps/vexa/PageCommands.h"
#include "apps/vexa/PictureMeshes.h"
#include "engine/CreaseNormals.h"
#include "host/quxel/UserData.h"
#include "host/vexa/App.h"
#include "host/vexa/Command.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "host/vexa/PlugIn.h"
#include "host/vexa/Shape.h"
#include "host/vexa/Utf8.h"
#include "host/win/WideText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace
{

using vexa::FromUtf8;
using vexa::ToUtf8;

// Converts between the degrees that users type and see and the radians that the mesh parameters
// store; RunProperties uses it in both directions.
constexpr double kPi = 3.14159265358979323846;

// Folds case one byte at a time, so it suits keywords, extensions and command names. In the
// default C locale only A to Z change, and the bytes of multi-byte UTF-8 characters pass through
// as they are.
std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower has undefined behaviour for negative
    // values, which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Keeps the leading dot and folds case, so "Plate.STEP" gives ".step". A path without an extension
// gives an empty string, which matches none of the comparisons in IsShapeFile.
std::string Extension(const std::string& path)
{
    return Lower(std::filesystem::path(path).extension().string());
}

// Decides by the extension alone, without opening the file. Import and export ask this first and
// consult MeshFormatOf only when the answer is no, so an extension listed here goes to the CAD
// route.
bool IsShapeFile(const std::string& path)
{
    const std::string ext = Extension(path);
    return ext == ".step" || ext == ".stp" || ext == ".iges" || ext == ".igs" || ext == ".brep";
}

// Creates a document when the application has none, so commands can use the reference without a
// null test. Code that must not create one, such as UnsavedGuard, asks the application directly.
// The reference goes stale once that document is closed.
CVexaDoc& ActiveDoc()
{
    CVexaApp& app = VexaApp();
    if (app.ActiveDoc() == nullptr)
        app.NewDocument();
    return *app.ActiveDoc();
}

// Searches linearly by pointer identity and returns -1 for an object that is not in the document.
// The index is a position, not an identity: adding or deleting objects can shift it, so use it at
// once and do not store it. RunList calls this twice for each object, so its cost grows with the
// square of the object count.
int IndexOf(const CVexaDoc& doc, const CVexaObject* object)
{
    for (int i = 0; i < doc.ObjectCount(); ++i)
        if (doc.ObjectAt(i) == object)
            return i;
    return -1;
}

std::string Id(const QX_UUID& id)
{
    return ToUtf8(QX_UuidToString(id));
}

// Uses the host's own number formatting, so the values printed by RunProperties look like the
// numbers the host shows in its prompts.
std::string Number(double value)
{
    return ToUtf8(CVexaUserInput::NumberText(value));
}

// Returns the UTF-8 text by value. A caller that needs a C string must use it within the same full
// expression, as ObjectLine does, because the temporary dies at the end of it.
std::string Name(const CVexaObject& object)
{
    return ToUtf8(object.Attributes().name.Str());
}

// "#3 brep "Plate"", how lines name an object.
std::string Label(const CVexaDoc& doc, const CVexaObject& object)
{
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "text" + std::string.
    std::string label = "#";
    label += std::to_string(IndexOf(doc, &object));
    label += ' ';
    label += ObjectTypeName(object.ObjectType());
    if (!object.Attributes().name.IsEmpty())
        label += " \"" + Name(object) + "\"";
    return label;
}

// The render meshes, made with the document's parameters when missing.
int RenderMeshes(const CVexaObject& object, QX_SimpleArray<const QX_Mesh*>& meshes)
{
    // A count of 0 means that no meshes are cached yet, so they are built and fetched again into
    // the same array, which is still empty then. The object is const here, yet its mesh cache can
    // be filled, so even a command that only lists objects may spend time meshing. The array
    // receives pointers to the object's meshes, not copies.
    if (object.GetMeshes(CVexaObject::render_mesh, meshes) == 0)
    {
        QX_MeshParameters parameters;
        object.GetRenderMeshParameters(parameters);
        object.CreateMeshes(CVexaObject::render_mesh, parameters, true);
        object.GetMeshes(CVexaObject::render_mesh, meshes);
    }
    // Still 0 when meshing produced nothing. Callers must expect that: RunExport turns it into an
    // error, while the listing commands simply show 0.
    return meshes.Count();
}

// Takes the common base class, so RunInfo can call it for an object and for that object's
// geometry, which carry separate sets of records.
CJson UserDataJson(const QX_Object& holder)
{
    CJson records = CJson::MakeArray();
    for (int i = 0; i < holder.UserDataCount(); ++i)
    {
        const QX_UserData* record = holder.UserDataAt(i);
        CJson json = CJson::MakeObject();
        // A record may have no class information. The key is written anyway with an empty text,
        // whereas "description" is left out entirely when the record supplies none.
        json.Set("class", record->ClassId() != nullptr ? record->ClassId()->ClassName() : "");
        json.Set("id", Id(record->UserDataId()));
        QX_wString description;
        if (record->GetDescription(description))
            json.Set("description", description.Str());
        records.Append(std::move(json));
    }
    return records;
}

// Adds the records of the geometry to those of the object itself. An object with 2 records of its
// own and 1 on its geometry reports 3; one without geometry counts just its own.
int UserDataCount(const CVexaObject& object)
{
    return object.UserDataCount() +
           (object.Geometry() != nullptr ? object.Geometry()->UserDataCount() : 0);
}

// Builds the description shared by list, info and the report of added objects, so a key changed
// here changes in the results of those commands together. RunInfo extends it with further keys.
// Asking for the mesh count may build the render meshes.
CJson ObjectJson(const CVexaDoc& doc, const CVexaObject& object)
{
    QX_SimpleArray<const QX_Mesh*> meshes;
    CJson json = CJson::MakeObject();
    json.Set("index", IndexOf(doc, &object));
    json.Set("type", ObjectTypeName(object.ObjectType()));
    json.Set("name", object.Attributes().name.Str());
    json.Set("id", Id(object.Attributes().id));
    json.Set("render_meshes", RenderMeshes(object, meshes));
    json.Set("user_data", UserDataCount(object));
    json.Set("selected", doc.IsSelected(&object));
    return json;
}

std::string ObjectLine(const CVexaDoc& doc, const CVexaObject& object)
{
    QX_SimpleArray<const QX_Mesh*> meshes;
    char line[512];
    // The name and identifier temporaries live until snprintf returns, so their c_str() pointers
    // stay valid for the call. A line longer than 511 bytes is cut off by the buffer size. Short
    // names are padded to 20 columns and longer ones push the rest to the right.
    std::snprintf(line, sizeof line, "%s#%-3d %-7s %-20s %s  meshes=%d records=%d",
                  doc.IsSelected(&object) ? "*" : " ", IndexOf(doc, &object),
                  ObjectTypeName(object.ObjectType()),
                  object.Attributes().name.IsEmpty() ? "-" : Name(object).c_str(),
                  Id(object.Attributes().id).c_str(), RenderMeshes(object, meshes),
                  UserDataCount(object));
    return line;
}

// Reports an object a command added.
bool Added(CHostCall& call, CVexaDoc& doc, const CVexaObject* object)
{
    // Callers pass the return value of the document's add functions straight in, so a null pointer
    // means that the add was refused and the document's last error holds the reason.
    if (object == nullptr)
        return call.Fail("the document refused the object: " + doc.LastError());
    // The array is created by the first object and extended by later ones, so a CAD file with
    // three solids ends with three entries under "added". The result must therefore not hold
    // something else under that key beforehand.
    CJson* added = call.result.Find("added");
    if (added == nullptr)
        added = &call.result.Set("added", CJson::MakeArray());
    added->Append(ObjectJson(doc, *object));
    call.lines.push_back("added " + Label(doc, *object));
    return true;
}

// Leaves the other attributes at their defaults. The callers give the document a pointer to the
// returned value, so they keep it in a local variable for the duration of the add call.
QX_ObjectAttributes Named(const std::string& name)
{
    QX_ObjectAttributes attributes;
    attributes.name = FromUtf8(name).c_str();
    return attributes;
}

// ---- documents

bool UnsavedGuard(CHostCall& call, const CCommandArgs& args, const char* action)
{
    // Asks the application rather than ActiveDoc(), which would create an empty document just to
    // find that it has no changes.
    const CVexaDoc* doc = VexaApp().ActiveDoc();
    if (doc == nullptr || !doc->IsModified())
        return true;
    bool discard = false;
    for (const std::string& word : args.Plain())
        if (Lower(word) == "discard")
            discard = true;
    if (discard)
        return true;
    // The action text completes the hint with a line the user can type. For a changed document,
    // "open a.vxd" ends as: save it first, or open a.vxd discard.
    return call.Fail(std::string("the document has changes that were not saved; save it first, "
                                 "or ") +
                     action + " discard");
}

bool RunNew(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 1, error))
        return call.Fail(error);
    // The one word this command takes is checked before the guard, so a misspelled "discrad" is
    // reported as such and not as a complaint about unsaved changes.
    if (!args.Plain().empty() && Lower(args.Plain()[0]) != "discard")
        return call.Fail("unexpected word \"" + args.Plain()[0] + "\"");
    // The guard has already recorded its message through call.Fail, so the caller just passes the
    // false on.
    if (!UnsavedGuard(call, args, "new"))
        return false;
    CVexaApp& app = VexaApp();
    // The old document is remembered before the new one is made, because the new one takes over as
    // the active document. Closing it last means that the application is not left without a
    // document in between.
    CVexaDoc* old = app.ActiveDoc();
    app.NewDocument();
    if (old != nullptr)
        app.CloseDocument(old);
    call.lines.push_back("new document");
    return true;
}

// Reads the file completely into a separate document before it touches the open one, so a file
// that cannot be read leaves the session as it was.
bool RunOpen(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 2, error))
        return call.Fail(error);
    if (args.Plain().empty())
        return call.Fail("give the file to open");
    if (args.Plain().size() == 2 && Lower(args.Plain()[1]) != "discard")
        return call.Fail("unexpected word \"" + args.Plain()[1] + "\"");
    if (!UnsavedGuard(call, args, ("open " + args.Plain()[0]).c_str()))
        return false;
    const std::string& path = args.Plain()[0];
    // Ownership of the document that was read stays with this pointer until AddDocument takes it
    // over; on a failed read nothing has been added to the application.
    std::unique_ptr<CVexaDoc> read = ReadDocumentFile(path, error);
    if (!read)
        return call.Fail(error);
    // The path makes a later save without a file name go back to this file. Clearing the modified
    // flag keeps UnsavedGuard quiet until the user really changes something.
    read->SetPath(path);
    read->SetModified(false);
    CVexaApp& app = VexaApp();
    // Has to be read before AddDocument, which may change the active document. It can be null when
    // no document was open, and then there is nothing to close.
    CVexaDoc* old = app.ActiveDoc();
    CVexaDoc& doc = app.AddDocument(std::move(read));
    if (old != nullptr)
        app.CloseDocument(old);
    call.result.Set("file", path);
    call.result.Set("objects", doc.ObjectCount());
    call.lines.push_back("opened " + path + ": " + std::to_string(doc.ObjectCount()) + " objects");
    return true;
}

bool RunSave(CHostContext& context, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 1, error))
        return call.Fail(error);
    CVexaDoc& doc = ActiveDoc();
    // Without a file name the document's own path is used. That path is empty until the document
    // has been opened from or saved to a file, hence the test that follows.
    const std::string path = args.Plain().empty() ? doc.Path() : args.Plain()[0];
    if (path.empty())
        return call.Fail("the document has no file yet: give one (save FILE)");
    std::vector<std::string> warnings;
    // Warnings are passed on before the outcome is tested, so they reach the user for a failed
    // save as well.
    const bool written = WriteDocumentFile(doc, path, error, warnings);
    for (const std::string& warning : warnings)
        context.message("warning", warning);
    if (!written)
        return call.Fail(error);
    // Path and modified flag change only after a successful write. After a failed "save other.vxd"
    // the document still belongs to its former file and still counts as unsaved.
    doc.SetPath(path);
    doc.SetModified(false);
    call.result.Set("file", path);
    call.result.Set("objects", doc.ObjectCount());
    call.lines.push_back("saved " + path + ": " + std::to_string(doc.ObjectCount()) + " objects");
    return true;
}

// ---- mesh and shape files

bool ImportShapes(CHostCall& call, CVexaDoc& doc, const std::string& path, const std::string& name)
{
#if VEXA_HAVE_SHAPES
    std::vector<CVexaShape> shapes;
    std::string error;
    if (!CVexaShape::ReadFile(path, shapes, error))
        return call.Fail(error);
    // The loop stops at the first shape the document refuses. This function does not remove the
    // shapes added before that one, and they stay listed under "added" in the result.
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        // A single shape takes the name as given; several get a number counted from 1. A file
        // Plate.step with two solids yields "Plate-1" and "Plate-2".
        const std::string objectName =
            shapes.size() == 1 ? name : name + "-" + std::to_string(i + 1);
        const QX_ObjectAttributes attributes = Named(objectName);
        if (!Added(call, doc, doc.AddShapeObject(shapes[i], &attributes)))
            return false;
    }
    return true;
#else
    (void)doc;
    (void)name;
    return call.Fail("cannot import " + path + ": this build of the host has no CAD kernel");
#endif
}

bool RunImport(CHostContext& context, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({"name", "normals"}, 1, error))
        return call.Fail(error);
    if (args.Plain().empty())
        return call.Fail("give the file to import");
    const std::string& path = args.Plain()[0];
    // The default name is the file name without directory and last extension, so
    // "parts/Front.v2.obj" becomes "Front.v2".
    const std::string name = args.Text("name", std::filesystem::path(path).stem().string());
    CVexaDoc& doc = ActiveDoc();
    call.result.Set("file", path);
    if (IsShapeFile(path))
    {
        // CAD files carry surfaces whose normals are not derived from a crease angle, so the
        // option is refused instead of being silently ignored.
        if (args.Has("normals"))
            return call.Fail("normals= is for mesh files; " + path + " holds surfaces");
        return ImportShapes(call, doc, path, name);
    }
    // Tested before the file is read, so an unsupported extension gets a message that names the
    // supported ones.
    if (MeshFormatOf(path) == EMeshFormat::Unknown)
        return call.Fail("cannot import " + path +
                         ": the extension names no file the host reads (.obj, .ply, .stl, "
                         ".off, .gltf, .glb, .step, .stp, .iges, .igs, .brep)");
    // Keeps the default unless normals= is given. The option also has a second effect further
    // down: its mere presence forces the normals to be computed again.
    double creaseAngle = kDefaultCreaseAngle;
    if (!args.Number("normals", creaseAngle, error))
        return call.Fail(error);
    QX_Mesh mesh;
    const CMeshIoResult read = ReadMeshFile(path, mesh);
    for (const std::string& warning : read.warnings)
        context.message("warning", warning);
    if (!read.Ok())
        return call.Fail(read.message);
    // Softening and shading need vertex normals; files without them get the normals of a
    // crease angle, as the softening tool derives them.
    if (!mesh.HasVertexNormals() || args.Has("normals"))
    {
        // Replaces the normals on the local mesh before it is handed to the document, so a failure
        // here adds no object. With normals=45, even a file that brings its own normals is shaded
        // with a crease angle of 45 degrees.
        if (!ComputeCreaseNormals(mesh, creaseAngle))
            return call.Fail("cannot derive normals for the mesh of " + path);
        call.result.Set("derived_normals", true);
    }
    const QX_ObjectAttributes attributes = Named(name);
    return Added(call, doc, doc.AddMeshObject(mesh, &attributes));
}

// Splits the line into the target file and the words that pick objects, then takes one of two
// routes by extension: shapes for CAD files, joined render meshes for the rest. In both routes the
// file is written after every object has been accepted, so one unsuitable object means that
// nothing is written.
bool RunExport(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({"name", "type"}, 64, error))
        return call.Fail(error);
    if (args.Plain().empty())
        return call.Fail("give the file to export to");
    const std::string path = args.Plain()[0];
    std::vector<CScriptWord> targetWords(call.args.begin(), call.args.end());
    // Removes the first word without a key, which is the file name; the emptiness test above
    // guarantees that there is one. Working on the words and not on Plain() keeps name= and type=.
    // For "export a.obj 0 2 type=mesh" the words "0 2 type=mesh" remain.
    targetWords.erase(std::find_if(targetWords.begin(), targetWords.end(),
                                   [](const CScriptWord& w) { return !w.HasKey(); }));
    const CCommandArgs targets(targetWords);
    CVexaDoc& doc = ActiveDoc();
    std::vector<const CVexaObject*> objects;
    // Nothing named and nothing selected means the whole document. With a selection, or with words
    // that pick objects, ResolveObjects decides instead.
    if (targets.Plain().empty() && !targets.Has("name") && !targets.Has("type") &&
        doc.SelectedObjectCount() == 0)
    {
        for (int i = 0; i < doc.ObjectCount(); ++i)
            objects.push_back(doc.ObjectAt(i));
    }
    else if (!ResolveObjects(doc, targets, objects, error))
        return call.Fail(error);
    if (objects.empty())
        return call.Fail("nothing to export: the document has no objects");
    call.result.Set("file", path);
    call.result.Set("objects", objects.size());

    if (IsShapeFile(path))
    {
#if VEXA_HAVE_SHAPES
        std::vector<const CVexaShape*> shapes;
        for (const CVexaObject* object : objects)
        {
            // Meshes, and other objects without a shape, cannot go into a CAD file. The substr(1)
            // in the message drops the dot and is valid because IsShapeFile has matched an
            // extension that starts with one.
            if (object->Shape() == nullptr)
                return call.Fail("cannot export " + Label(doc, *object) + " to " + path +
                                 ": only surfaces and breps can be written as " +
                                 Extension(path).substr(1) + ", meshes cannot");
            shapes.push_back(object->Shape());
        }
        if (!CVexaShape::WriteFile(path, shapes, error))
            return call.Fail(error);
        call.lines.push_back("exported " + std::to_string(shapes.size()) + " objects to " + path);
        return true;
#else
        return call.Fail("cannot export " + path + ": this build of the host has no CAD kernel");
#endif
    }
    if (MeshFormatOf(path) == EMeshFormat::Unknown)
        return call.Fail("cannot export " + path +
                         ": the extension names no file the host writes (.obj, .ply, .stl, "
                         ".off, .gltf, .glb, .step, .stp, .iges, .igs, .brep)");
    // The items borrow the meshes of the document's objects, so the objects must not be changed or
    // meshed anew until WritePictureMeshes has returned.
    std::vector<CPictureItem> items;
    for (const CVexaObject* object : objects)
    {
        QX_SimpleArray<const QX_Mesh*> meshes;
        if (RenderMeshes(*object, meshes) == 0)
            return call.Fail("cannot export " + Label(doc, *object) + ": it has no mesh");
        // An object can have several render meshes and each becomes an item of its own, so there
        // can be more items than objects. The closing message counts objects.
        for (int i = 0; i < meshes.Count(); ++i)
        {
            CPictureItem item;
            item.mesh = meshes[i];
            items.push_back(item);
        }
    }
    const CMeshIoResult written = WritePictureMeshes(path, items);
    if (!written.Ok())
        return call.Fail(written.message);
    call.lines.push_back("exported " + std::to_string(objects.size()) + " objects to " + path);
    return true;
}

// ---- primitives

bool RunMake(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (args.Plain().empty())
        return call.Fail("give the kind: box, cylinder, cone, sphere, torus or prism");
    // The kind is settled before the options are checked, so a wrong kind is reported first. The
    // final else branches below rely on this: after the five tested kinds only "prism" can remain.
    const std::string kind = Lower(args.Plain()[0]);
    static const char* const kinds[] = {"box", "cylinder", "cone", "sphere", "torus", "prism"};
    if (std::find_if(std::begin(kinds), std::end(kinds),
                     [&](const char* k) { return kind == k; }) == std::end(kinds))
        return call.Fail("\"" + args.Plain()[0] +
                         "\" is no primitive: box, cylinder, cone, sphere, torus or prism");
    if (!args.Check({"as", "name", "at", "axis", "size", "radius", "top", "height", "major",
                     "minor", "points", "extrusion", "segments"},
                    1, error))
        return call.Fail(error);
    const std::string as = Lower(args.Text("as", "brep"));
    if (as != "brep" && as != "mesh")
        return call.Fail("as=" + args.Text("as") + " must be brep or mesh");
    const bool mesh = as == "mesh";

    // These defaults make every kind usable without options: a unit box at the origin, for
    // instance, or a cylinder of radius 0.5 and height 1 along the z axis. The readers below
    // replace a value only when its option is given.
    QX_3dPoint at{0, 0, 0};
    QX_3dVector axis{0, 0, 1};
    std::vector<double> size{1.0, 1.0, 1.0};
    double radius = 0.5, top = 0.0, height = 1.0, major = 1.0, minor = 0.25;
    int segments = 48;
    std::vector<double> points;
    QX_3dVector extrusion{0, 0, 1};
    if (!args.Point("at", at, error) || !args.Vector("axis", axis, error) ||
        !args.Number("radius", radius, error) || !args.Number("top", top, error) ||
        !args.Number("height", height, error) || !args.Number("major", major, error) ||
        !args.Number("minor", minor, error) || !args.Integer("segments", segments, error) ||
        !args.Numbers("points", 0, points, error) || !args.Vector("extrusion", extrusion, error))
        return call.Fail(error);
    // Read apart from the other options because it may hold one number or three. The count of 0
    // passed to Numbers accepts a list of varying length, so the length has to be tested here.
    if (args.Has("size"))
    {
        if (!args.Numbers("size", 0, size, error))
            return call.Fail(error);
        // One number stands for all three edges: size=2 becomes 2, 2, 2. The braces copy the
        // values before the vector is overwritten, so reading size[0] from the target is fine.
        if (size.size() == 1)
            size = {size[0], size[0], size[0]};
        if (size.size() != 3)
            return call.Fail("size=" + args.Text("size") + " needs one or three numbers");
    }
    std::vector<QX_3dPoint> polygon;
    if (kind == "prism")
    {
        // The default outline is a triangle with the corners (0,0,0), (1,0,0) and (0.5,0.8,0).
        if (!args.Has("points"))
            points = {0, 0, 0, 1, 0, 0, 0.5, 0.8, 0};
        // Nine numbers are the smallest valid outline, three points of three coordinates. Ten
        // numbers fail because a point would be incomplete. The test also keeps the loop below,
        // which reads i + 1 and i + 2, inside the vector.
        if (points.size() % 3 != 0 || points.size() < 9)
            return call.Fail("points= needs at least three points of three numbers each "
                             "(x,y,z,x,y,z,...)");
        for (size_t i = 0; i < points.size(); i += 3)
            polygon.push_back({points[i], points[i + 1], points[i + 2]});
        // height= is a shorthand for extruding along z, so height=2 gives (0,0,2). When both
        // options are given, extrusion= wins and the height is not used.
        if (args.Has("height") && !args.Has("extrusion"))
            extrusion = {0, 0, height};
    }
    else if (args.Has("points") || args.Has("extrusion"))
        return call.Fail("points= and extrusion= are for prisms");

    CVexaDoc& doc = ActiveDoc();
    // Without name= the object is called after its kind, for example "box". Names need not be
    // unique here, so several boxes may share it.
    const std::string name = args.Text("name", kind);
    const QX_ObjectAttributes attributes = Named(name);
    if (mesh)
    {
        QX_Mesh made;
        // Box and sphere take just the point and the prism its own outline, so axis= has an effect
        // on cylinders, cones and tori alone. The box takes neither the axis nor the segment
        // count.
        CMeshPrimitiveAxis placement{at, axis};
        bool ok = false;
        if (kind == "box")
            ok = MakeBoxMesh(at, size[0], size[1], size[2], made, error);
        else if (kind == "cylinder")
            ok = MakeCylinderMesh(placement, radius, height, segments, made, error);
        else if (kind == "cone")
            ok = MakeConeMesh(placement, radius, top, height, segments, made, error);
        else if (kind == "sphere")
            ok = MakeSphereMesh(at, radius, segments, made, error);
        else if (kind == "torus")
            ok = MakeTorusMesh(placement, major, minor, segments, made, error);
        else
            ok = MakePrismMesh(polygon, extrusion, made, error);
        if (!ok)
            return call.Fail("cannot make the " + kind + ": " + error);
        return Added(call, doc, doc.AddMeshObject(made, &attributes));
    }
#if VEXA_HAVE_SHAPES
    // A brep has no segment count of its own: its render meshes are made later with the parameters
    // that RunProperties sets. Refusing the option tells the user where to look.
    if (args.Has("segments"))
        return call.Fail("segments= is for meshes (as=mesh); a brep's render meshes follow the "
                         "document properties");
    CVexaShape shape;
    if (kind == "box")
        shape = CVexaShape::Box(at, size[0], size[1], size[2], error);
    else if (kind == "cylinder")
        shape = CVexaShape::Cylinder(at, axis, radius, height, error);
    else if (kind == "cone")
        shape = CVexaShape::Cone(at, axis, radius, top, height, error);
    else if (kind == "sphere")
        shape = CVexaShape::Sphere(at, radius, error);
    else if (kind == "torus")
        shape = CVexaShape::Torus(at, axis, major, minor, error);
    else
        shape = CVexaShape::Prism(polygon, extrusion, error);
    // A null shape is how the factory functions report failure; the reason is then in error, which
    // they share with the option readers above.
    if (shape.IsNull())
        return call.Fail("cannot make the " + kind + ": " + error);
    return Added(call, doc, doc.AddShapeObject(shape, &attributes));
#else
    return call.Fail("this build of the host has no CAD kernel for breps: make " + kind +
                     " as=mesh");
#endif
}

// ---- objects

bool RunSelect(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({"name", "type"}, 4096, error))
        return call.Fail(error);
    CVexaDoc& doc = ActiveDoc();
    std::vector<const CVexaObject*> objects;
    // "none" counts as the keyword only when it stands alone. An object that is really called none
    // can still be reached with name=none.
    const bool none = args.Plain().size() == 1 && Lower(args.Plain()[0]) == "none" &&
                      !args.Has("name") && !args.Has("type");
    if (!none)
    {
        // An empty line is refused here, while info and delete fall back to the selection in that
        // case. Selecting the current selection again would do nothing useful.
        if (args.Plain().empty() && !args.Has("name") && !args.Has("type"))
            return call.Fail("select what? all, none, indices, name=NAME or type=TYPE");
        if (!ResolveObjects(doc, args, objects, error))
            return call.Fail(error);
    }
    // Cleared only after the objects have been resolved, so a mistyped index keeps the old
    // selection. With "none" the list is empty and this call does the whole job.
    doc.UnselectAll();
    CJson indices = CJson::MakeArray();
    for (const CVexaObject* object : objects)
    {
        doc.SelectObject(CVexaObjRef(object));
        indices.Append(IndexOf(doc, object));
    }
    call.result.Set("selected", std::move(indices));
    call.lines.push_back(std::to_string(objects.size()) +
                         (objects.size() == 1 ? " object selected" : " objects selected"));
    return true;
}

bool RunList(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 0, error))
        return call.Fail(error);
    CVexaDoc& doc = ActiveDoc();
    CJson objects = CJson::MakeArray();
    for (int i = 0; i < doc.ObjectCount(); ++i)
    {
        // Both calls ask for the render meshes. The first may build them; the second then finds
        // them ready.
        objects.Append(ObjectJson(doc, *doc.ObjectAt(i)));
        call.lines.push_back(ObjectLine(doc, *doc.ObjectAt(i)));
    }
    if (doc.ObjectCount() == 0)
        call.lines.push_back("the document has no objects");
    call.result.Set("objects", std::move(objects));
    return true;
}

// Reports on objects in two forms side by side: a JSON entry that extends ObjectJson, and a block
// of text lines. Something added to one form usually needs its counterpart in the other.
bool RunInfo(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({"name", "type"}, 4096, error))
        return call.Fail(error);
    CVexaDoc& doc = ActiveDoc();
    std::vector<const CVexaObject*> objects;
    if (!ResolveObjects(doc, args, objects, error))
        return call.Fail(error);
    CJson list = CJson::MakeArray();
    for (const CVexaObject* object : objects)
    {
        CJson json = ObjectJson(doc, *object);
        QX_SimpleArray<const QX_Mesh*> meshes;
        RenderMeshes(*object, meshes);
        // Sums over all render meshes of the object in 64 bits, since the total of many meshes can
        // exceed what a single mesh count holds.
        int64_t vertices = 0, faces = 0;
        for (int i = 0; i < meshes.Count(); ++i)
        {
            vertices += meshes[i]->VertexCount();
            faces += meshes[i]->FaceCount();
        }
        json.Set("vertices", vertices);
        json.Set("faces", faces);
        json.Set("material", object->Attributes().materialIndex);
        json.Set("layer", object->Attributes().layerIndex);
        CJson channels = CJson::MakeArray();
        std::string channelText;
        // Only the channels stored for the default render application are shown, the same ones
        // that "mapping assign" writes. Objects without an entry for it get an empty list and no
        // text line.
        if (const QX_MappingRef* ref = object->Attributes().renderingAttributes.MappingRef(
                VexaApp().GetDefaultRenderApp()))
            for (int i = 0; i < ref->MappingChannelCount(); ++i)
            {
                const QX_MappingChannel& channel = ref->MappingChannels()[i];
                QX_TextureMapping mapping;
                // A channel refers to its mapping by identifier, and the table may not contain
                // that mapping. The identifier then takes the place of the name, and
                // "mapping_name" is left out of the JSON.
                const bool known =
                    doc.TextureMappingTable().GetTextureMapping(channel.mappingId, mapping);
                CJson c = CJson::MakeObject();
                c.Set("channel", channel.channel);
                c.Set("mapping", Id(channel.mappingId));
                if (known)
                    c.Set("mapping_name", mapping.name.Str());
                channels.Append(std::move(c));
                // Each entry starts with a space, so two channels read " 1=wood 2=decal". An empty
                // text doubles as the sign that there are no channels.
                channelText += ' ';
                channelText += std::to_string(channel.channel);
                channelText += '=';
                channelText += known ? ToUtf8(mapping.name.Str()) : Id(channel.mappingId);
            }
        json.Set("mapping_channels", std::move(channels));
        CJson records = UserDataJson(*object);
        if (object->Geometry() != nullptr)
            json.Set("geometry_user_data", UserDataJson(*object->Geometry()));
        json.Set("object_user_data", std::move(records));
        if (!object->MeshProblems().empty())
        {
            CJson problems = CJson::MakeArray();
            for (const std::string& problem : object->MeshProblems())
                problems.Append(problem);
            json.Set("mesh_problems", std::move(problems));
        }

        call.lines.push_back(Label(doc, *object));
        call.lines.push_back("  id        " + Id(object->Attributes().id));
        call.lines.push_back("  meshes    " + std::to_string(meshes.Count()) + " (" +
                             std::to_string(vertices) + " vertices, " + std::to_string(faces) +
                             " faces)");
        call.lines.push_back("  material  " + std::to_string(object->Attributes().materialIndex) +
                             "  layer " + std::to_string(object->Attributes().layerIndex));
        if (!channelText.empty())
            call.lines.push_back("  mappings " + channelText);
        // The casts give both pointers one common type, which the braced list needs. The second is
        // null for an object without geometry and is skipped. Comparing holder with object
        // afterwards tells which of the two a record belongs to.
        for (const QX_Object* holder : {static_cast<const QX_Object*>(object),
                                        static_cast<const QX_Object*>(object->Geometry())})
        {
            if (holder == nullptr)
                continue;
            for (int i = 0; i < holder->UserDataCount(); ++i)
            {
                const QX_UserData* record = holder->UserDataAt(i);
                QX_wString description;
                record->GetDescription(description);
                call.lines.push_back(
                    std::string("  record    ") +
                    (record->ClassId() != nullptr ? record->ClassId()->ClassName() : "?") + " " +
                    Id(record->UserDataId()) +
                    (description.IsEmpty() ? "" : " \"" + ToUtf8(description.Str()) + "\"") +
                    (holder == object ? " (object)" : " (geometry)"));
            }
        }
        for (const std::string& problem : object->MeshProblems())
            call.lines.push_back("  problem   " + problem);
        list.Append(std::move(json));
    }
    call.result.Set("objects", std::move(list));
    return true;
}

// Without words or options ResolveObjects works on the selection, as the help text says, so a bare
// "delete" removes the selected objects.
bool RunDelete(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({"name", "type"}, 4096, error))
        return call.Fail(error);
    CVexaDoc& doc = ActiveDoc();
    std::vector<const CVexaObject*> objects;
    if (!ResolveObjects(doc, args, objects, error))
        return call.Fail(error);
    // All references are made before the first deletion, because deleting changes the document's
    // object list. Indices resolved from the line would no longer fit after the first step: once
    // object 0 is gone, the former object 1 is at 0.
    std::vector<CVexaObjRef> refs;
    for (const CVexaObject* object : objects)
        refs.emplace_back(object);
    for (const CVexaObjRef& ref : refs)
        if (!doc.DeleteObject(ref))
            return call.Fail("the document refused to delete an object: " + doc.LastError());
    call.result.Set("deleted", refs.size());
    call.lines.push_back("deleted " + std::to_string(refs.size()) +
                         (refs.size() == 1 ? " object" : " objects"));
    return true;
}

bool RunRename(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 2, error))
        return call.Fail(error);
    if (args.Plain().size() != 2)
        return call.Fail("give the object and its new name (rename 0 \"Front plate\")");
    CVexaDoc& doc = ActiveDoc();
    std::vector<const CVexaObject*> objects;
    // Wraps the first word as a line of its own, with an empty key for a plain word, so it is
    // understood exactly like the objects of other commands: as an index, for example. The new
    // name is kept out of the lookup.
    const CCommandArgs target({CScriptWord{"", args.Plain()[0], false}});
    if (!ResolveObjects(doc, target, objects, error))
        return call.Fail(error);
    // A word such as "all" can resolve to several objects, which would then share one name, so
    // anything but exactly one match is refused.
    if (objects.size() != 1)
        return call.Fail("rename takes one object");
    // Starts from a copy of the present attributes, so layer, material and mappings survive; only
    // the name differs when the document takes the copy.
    QX_ObjectAttributes attributes = objects[0]->Attributes();
    attributes.name = FromUtf8(args.Plain()[1]).c_str();
    if (!doc.ModifyObjectAttributes(CVexaObjRef(objects[0]), attributes))
        return call.Fail("the document refused the new name: " + doc.LastError());
    call.lines.push_back("renamed " + Label(doc, *objects[0]));
    return true;
}

// ---- texture mappings

const char* MappingTypeName(QX_TextureMapping::Type type)
{
    switch (type)
    {
    case QX_TextureMapping::Type::SurfaceParameters:
        return "surface";
    case QX_TextureMapping::Type::Plane:
        return "plane";
    case QX_TextureMapping::Type::Cylinder:
        return "cylinder";
    case QX_TextureMapping::Type::Sphere:
        return "sphere";
    case QX_TextureMapping::Type::Box:
        return "box";
    default:
        return "none";
    }
}

// Compares the lower-cased input with the texts from MappingTypeName, so reading and printing
// cannot drift apart. A new type has to be added to the list here and to the switch there. "none"
// is not in the list and is therefore refused. On failure type keeps its value.
bool MappingTypeFromName(const std::string& name, QX_TextureMapping::Type& type)
{
    static const QX_TextureMapping::Type types[] = {
        QX_TextureMapping::Type::SurfaceParameters, QX_TextureMapping::Type::Plane,
        QX_TextureMapping::Type::Cylinder, QX_TextureMapping::Type::Sphere,
        QX_TextureMapping::Type::Box};
    for (QX_TextureMapping::Type t : types)
        if (Lower(name) == MappingTypeName(t))
        {
            type = t;
            return true;
        }
    return false;
}

// Accepts a name, matched exactly and with case, or an identifier in text form. The first match in
// table order wins. The returned pointer leads into the document's table, so copy what is needed
// before the table changes.
const QX_TextureMapping* FindMapping(const CVexaDoc& doc, const std::string& word)
{
    const CVexaTextureMappingTable& table = doc.TextureMappingTable();
    QX_UUID id;
    // The identifier is compared only when the word parsed as one; otherwise id holds nothing
    // meaningful.
    const bool isId = QX_UuidFromString(FromUtf8(word).c_str(), id);
    for (int i = 0; i < table.Count(); ++i)
        if (ToUtf8(table.At(i)->name.Str()) == word || (isId && table.At(i)->id == id))
            return table.At(i);
    return nullptr;
}

// Applies the shaping options (type, size, offset, capped, projection) to the mapping.
bool ShapeMapping(const CCommandArgs& args, QX_TextureMapping& mapping, std::string& error)
{
    if (args.Has("type") && !MappingTypeFromName(args.Text("type"), mapping.type))
    {
        error = "type=" + args.Text("type") +
                " is no mapping type (plane, box, cylinder, "
                "sphere, surface)";
        return false;
    }
    // The point transform takes the model into the mapping's unit space: scale by 1/size
    // after moving the offset to the origin.
    std::vector<double> size{1.0 / mapping.pointTransform.m[0][0],
                             1.0 / mapping.pointTransform.m[1][1],
                             1.0 / mapping.pointTransform.m[2][2]};
    std::vector<double> offset{-mapping.pointTransform.m[0][3] * size[0],
                               -mapping.pointTransform.m[1][3] * size[1],
                               -mapping.pointTransform.m[2][3] * size[2]};
    // The vectors already hold the present values, which remain when an option is missing. The
    // offset must have three numbers, whereas the length of size is tested below.
    if (!args.Numbers("size", 0, size, error) || !args.Numbers("offset", 3, offset, error))
        return false;
    if (size.size() == 1)
        size = {size[0], size[0], size[0]};
    // Written as a negated "greater than" so that NaN fails too. Sizes above 0 also keep the
    // divisions below from dividing by zero.
    if (size.size() != 3 || !(size[0] > 0 && size[1] > 0 && size[2] > 0))
    {
        error = "size= needs one or three numbers above 0";
        return false;
    }
    // Size 4 and offset 2 give a diagonal of 0.25 and a last column of -0.5, so the model
    // coordinate 2 maps to 0 and 6 maps to 1. If an edit sets the size to 8, the offset stays 2 in
    // model units and the last column becomes -0.25.
    QX_Xform xform(1.0);
    for (int i = 0; i < 3; ++i)
    {
        xform.m[i][i] = 1.0 / size[i];
        xform.m[i][3] = -offset[i] / size[i];
    }
    mapping.pointTransform = xform;
    if (!args.Flag("capped", mapping.capped, error))
        return false;
    // By this point type, transform and capped may already have been changed, so a bad projection
    // leaves the mapping half updated. The caller passes a local copy and drops it on failure.
    if (args.Has("projection"))
    {
        const std::string projection = Lower(args.Text("projection"));
        if (projection == "closest")
            mapping.projection = QX_TextureMapping::Projection::ClosestPoint;
        else if (projection == "ray")
            mapping.projection = QX_TextureMapping::Projection::Ray;
        else
        {
            error = "projection=" + args.Text("projection") + " must be closest or ray";
            return false;
        }
    }
    return true;
}

CJson MappingJson(const QX_TextureMapping& mapping)
{
    CJson json = CJson::MakeObject();
    json.Set("name", mapping.name.Str());
    json.Set("id", Id(mapping.id));
    json.Set("type", MappingTypeName(mapping.type));
    json.Set("capped", mapping.capped);
    json.Set("crc", static_cast<int64_t>(mapping.MappingCRC()));
    return json;
}

std::string MappingLine(const QX_TextureMapping& mapping)
{
    return ToUtf8(mapping.name.Str()) + "  " + MappingTypeName(mapping.type) + "  " +
           Id(mapping.id) + (mapping.capped ? "  capped" : "");
}

// The first plain word chooses the action, and the allowed options are checked within each branch
// because they differ. type= is a mapping type for add and edit, but an object type for assign.
bool RunMapping(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (args.Plain().empty())
        return call.Fail("give what to do: mapping add, edit, assign or list");
    const std::string action = Lower(args.Plain()[0]);
    CVexaDoc& doc = ActiveDoc();
    CVexaTextureMappingTable& table = doc.TextureMappingTable();
    if (action == "list")
    {
        if (!args.Check({}, 1, error))
            return call.Fail(error);
        CJson list = CJson::MakeArray();
        for (int i = 0; i < table.Count(); ++i)
        {
            list.Append(MappingJson(*table.At(i)));
            call.lines.push_back(MappingLine(*table.At(i)));
        }
        if (table.Count() == 0)
            call.lines.push_back("the document has no texture mappings");
        call.result.Set("mappings", std::move(list));
        return true;
    }
    if (action == "add" || action == "edit")
    {
        if (!args.Check({"type", "size", "offset", "capped", "projection"}, 2, error))
            return call.Fail(error);
        if (args.Plain().size() != 2)
            return call.Fail("give the mapping's name (mapping " + action + " NAME type=...)");
        const std::string& name = args.Plain()[1];
        // The lookup also matches identifiers, so "add" refuses a name that spells the identifier
        // of an existing mapping, and "edit" can address a mapping by its identifier.
        const QX_TextureMapping* existing = FindMapping(doc, name);
        QX_TextureMapping mapping;
        if (action == "add")
        {
            if (existing != nullptr)
                return call.Fail("the document has a texture mapping named \"" + name +
                                 "\" already (mapping edit changes it)");
            mapping.type = QX_TextureMapping::Type::Plane;
            mapping.name = FromUtf8(name).c_str();
        }
        else
        {
            if (existing == nullptr)
                return call.Fail("the document has no texture mapping \"" + name + "\"");
            // Edits a copy. The table's own mapping changes only through ModifyTextureMapping, so
            // an option that ShapeMapping rejects leaves it intact.
            mapping = *existing;
        }
        if (!ShapeMapping(args, mapping, error))
            return call.Fail(error);
        // The add call gets the address of the local identifier, so the report below can show the
        // one under which the table knows the mapping. An edited mapping keeps the identifier it
        // was copied with.
        const bool ok = action == "add" ? table.AddTextureMapping(mapping, &mapping.id)
                                        : table.ModifyTextureMapping(mapping);
        if (!ok)
            return call.Fail("the document refused the texture mapping \"" + name + "\"");
        // Marks the change so that UnsavedGuard stops a later new, open or quit that would lose
        // it.
        doc.SetModified(true);
        call.result.Set("mapping", MappingJson(mapping));
        call.lines.push_back((action == "add" ? "added " : "changed ") + MappingLine(mapping));
        return true;
    }
    if (action == "assign")
    {
        if (!args.Check({"channel", "name", "type"}, 4096, error))
            return call.Fail(error);
        if (args.Plain().size() < 2)
            return call.Fail("give the mapping and the objects (mapping assign NAME 0 1 "
                             "channel=1)");
        const QX_TextureMapping* mapping = FindMapping(doc, args.Plain()[1]);
        if (mapping == nullptr)
            return call.Fail("the document has no texture mapping \"" + args.Plain()[1] + "\"");
        int channel = 1;
        if (!args.Integer("channel", channel, error))
            return call.Fail(error);
        if (channel < 1)
            return call.Fail("channel= must be 1 or more");
        // Rebuilds a line from the words that pick objects, leaving out the action, the mapping
        // and channel=. "mapping assign wood 0 1 channel=2" becomes "0 1". If nothing remains,
        // ResolveObjects falls back to the selection.
        std::vector<CScriptWord> targetWords;
        for (size_t i = 2; i < args.Plain().size(); ++i)
            targetWords.push_back({"", args.Plain()[i], false});
        for (const char* key : {"name", "type"})
            if (args.Has(key))
                targetWords.push_back({key, args.Text(key), false});
        std::vector<const CVexaObject*> objects;
        if (!ResolveObjects(doc, CCommandArgs(targetWords), objects, error))
            return call.Fail(error);
        const QX_UUID renderApp = VexaApp().GetDefaultRenderApp();
        // Copied out of the table entry so that the loop, which modifies the document, does not
        // depend on the pointer that FindMapping returned.
        const QX_UUID mappingId = mapping->id;
        for (const CVexaObject* object : objects)
        {
            QX_ObjectAttributes attributes = object->Attributes();
            QX_MappingRef& ref = attributes.renderingAttributes.AddMappingRef(renderApp);
            // Tries to redirect an existing channel first and adds one only if that fails, so
            // assigning again replaces the mapping of a channel instead of piling up entries for
            // it.
            if (!ref.ChangeMappingChannel(channel, mappingId))
                ref.AddMappingChannel(channel, mappingId);
            // Objects are updated one after another, each through a changed copy of its
            // attributes. A refusal ends the loop, and the objects before it keep the new mapping.
            if (!doc.ModifyObjectAttributes(CVexaObjRef(object), attributes))
                return call.Fail("the document refused the mapping of " + Label(doc, *object));
            call.lines.push_back("channel " + std::to_string(channel) + " of " +
                                 Label(doc, *object) + " uses " + args.Plain()[1]);
        }
        call.result.Set("assigned", objects.size());
        return true;
    }
    return call.Fail("\"" + args.Plain()[0] + "\": mapping takes add, edit, assign or list");
}

// ---- document properties

bool RunProperties(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({"quality", "tolerance", "relative", "angle", "minedge", "maxedge"}, 0, error))
        return call.Fail(error);
    CVexaDoc& doc = ActiveDoc();
    // The changes go into a copy, and mesh refers to the parameters inside it. Nothing reaches the
    // document until SetProperties, so any rejected value leaves it unchanged.
    CVexaDocProperties properties = doc.Properties();
    QX_MeshParameters& mesh = properties.renderMeshParameters;
    if (args.Has("quality"))
    {
        const std::string quality = Lower(args.Text("quality"));
        // Starts with the default parameters, which "normal" uses as they are. The preset replaces
        // all render mesh parameters, including edge lengths set earlier.
        QX_MeshParameters preset;
        if (quality == "coarse")
        {
            preset.relativeTolerance = 0.01;
            preset.gridAngle = 40.0 * kPi / 180.0;
        }
        else if (quality == "fine")
        {
            preset.relativeTolerance = 0.0005;
            preset.gridAngle = 8.0 * kPi / 180.0;
        }
        else if (quality != "normal")
            return call.Fail("quality=" + args.Text("quality") + " must be coarse, normal or fine");
        mesh = preset;
    }
    // Comes after the preset, so single options refine it: "quality=fine angle=15" keeps the
    // relative tolerance 0.0005 and replaces the preset's 8 degrees by 15. Without angle= the
    // value is converted to degrees and back.
    double angle = mesh.gridAngle * 180.0 / kPi;
    if (!args.Number("tolerance", mesh.tolerance, error) ||
        !args.Number("relative", mesh.relativeTolerance, error) ||
        !args.Number("angle", angle, error) ||
        !args.Number("minedge", mesh.minimumEdgeLength, error) ||
        !args.Number("maxedge", mesh.maximumEdgeLength, error))
        return call.Fail(error);
    if (mesh.tolerance < 0 || mesh.relativeTolerance < 0 || mesh.relativeTolerance > 1 ||
        mesh.minimumEdgeLength < 0 || mesh.maximumEdgeLength < 0)
        return call.Fail("tolerances and edge lengths cannot be below 0, and relative= is at "
                         "most 1");
    // The negated form also refuses NaN. The limits are in degrees, before the conversion to
    // radians in the next step.
    if (!(angle > 0.0 && angle <= 90.0))
        return call.Fail("angle= must be above 0 and at most 90 degrees");
    mesh.gridAngle = angle * kPi / 180.0;
    // Runs even when no option was given, with the values the document already has. The return
    // value goes into the result as "changed".
    const bool changed = doc.SetProperties(properties);
    // The report reads the values back from the document, so it shows what is in force there and
    // not what was typed.
    const QX_MeshParameters& now = doc.RenderMeshParameters();
    CJson json = CJson::MakeObject();
    json.Set("tolerance", now.tolerance);
    json.Set("relative", now.relativeTolerance);
    json.Set("angle", now.gridAngle * 180.0 / kPi);
    json.Set("minedge", now.minimumEdgeLength);
    json.Set("maxedge", now.maximumEdgeLength);
    call.result.Set("render_mesh", std::move(json));
    call.result.Set("changed", changed);
    call.lines.push_back("render meshes: tolerance=" + Number(now.tolerance) +
                         " relative=" + Number(now.relativeTolerance) +
                         " angle=" + Number(now.gridAngle * 180.0 / kPi) +
                         " minedge=" + Number(now.minimumEdgeLength) +
                         " maxedge=" + Number(now.maximumEdgeLength));
    call.lines.push_back("units " + ToUtf8(doc.Properties().unitName.Str()) +
                         ", absolute tolerance " + Number(doc.Properties().absoluteTolerance));
    return true;
}

// ---- plug-ins

CJson PlugInJson(CVexaPlugIn& plugIn)
{
    CVexaApp& app = VexaApp();
    CJson json = CJson::MakeObject();
    json.Set("name", std::u16string(plugIn.PlugInName() ? plugIn.PlugInName() : u""));
    json.Set("version", std::u16string(plugIn.PlugInVersion() ? plugIn.PlugInVersion() : u""));
    json.Set("id", Id(plugIn.PlugInID()));
    if (const CVexaPlugInInfo* info = app.PlugInInfo(&plugIn))
        json.Set("file", info->path);
    CJson commands = CJson::MakeArray();
    for (int i = 0; i < app.CommandCount(); ++i)
        if (app.Command(i)->PlugIn() == &plugIn)
            commands.Append(std::u16string(app.Command(i)->CommandName()));
    json.Set("commands", std::move(commands));
    return json;
}

// Gives one line such as: Name 1.2 (path): First, Second. The path and the command list are left
// out when the application has none for the plug-in.
std::string PlugInLine(CVexaPlugIn& plugIn)
{
    CVexaApp& app = VexaApp();
    std::string line = ToUtf8(plugIn.PlugInName() ? plugIn.PlugInName() : u"") + " " +
                       ToUtf8(plugIn.PlugInVersion() ? plugIn.PlugInVersion() : u"");
    std::string commands;
    for (int i = 0; i < app.CommandCount(); ++i)
        if (app.Command(i)->PlugIn() == &plugIn)
            commands += (commands.empty() ? "" : ", ") + ToUtf8(app.Command(i)->CommandName());
    if (const CVexaPlugInInfo* info = app.PlugInInfo(&plugIn))
        line += " (" + info->path + ")";
    return line + (commands.empty() ? "" : ": " + commands);
}

bool RunPlugIn(CHostContext& context, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 2, error))
        return call.Fail(error);
    if (args.Plain().empty())
        return call.Fail("give what to do: plugin load FILE, plugin unload NAME or plugin list");
    const std::string action = Lower(args.Plain()[0]);
    CVexaApp& app = VexaApp();
    if (action == "list")
    {
        if (args.Plain().size() != 1)
            return call.Fail("unexpected word \"" + args.Plain()[1] + "\"");
        CJson list = CJson::MakeArray();
        for (int i = 0; i < app.PlugInCount(); ++i)
        {
            list.Append(PlugInJson(*app.PlugIn(i)));
            call.lines.push_back(PlugInLine(*app.PlugIn(i)));
        }
        if (app.PlugInCount() == 0)
            call.lines.push_back("no plug-ins are loaded");
        call.result.Set("plugins", std::move(list));
        return true;
    }
    // Both load and unload need exactly one word after the action. "list" has returned by now, so
    // the test applies to the remaining actions.
    if (args.Plain().size() != 2)
        return call.Fail("plugin " + action + " takes one " +
                         (action == "load" ? "file" : "plug-in name"));
    if (action == "load")
    {
        std::error_code ec;
        // Resolves a relative path against the current directory now, so the path handed to the
        // application does not depend on that directory later. The error code overload is used so
        // that a failure becomes a message and not an exception.
        const std::string path = std::filesystem::absolute(args.Plain()[1], ec).string();
        if (ec)
            return call.Fail("cannot load " + args.Plain()[1] + ": " + ec.message());
        CVexaPlugIn* plugIn = app.LoadPlugIn(path, error);
        if (plugIn == nullptr)
            return call.Fail(error);
        call.result.Set("plugin", PlugInJson(*plugIn));
        call.lines.push_back("loaded " + PlugInLine(*plugIn));
        return true;
    }
    if (action == "unload")
    {
        const std::string& name = args.Plain()[1];
        for (int i = 0; i < app.PlugInCount(); ++i)
        {
            CVexaPlugIn* plugIn = app.PlugIn(i);
            // Names are compared without regard to case, with a null name treated as empty. The
            // first plug-in in load order that matches is the one unloaded.
            if (win::WcsICmp(plugIn->PlugInName() ? plugIn->PlugInName() : u"",
                             FromUtf8(name).c_str()) != 0)
                continue;
            // Line and JSON are prepared before the unload because they read the plug-in and its
            // commands, which may be gone afterwards. They are reported only if the unload
            // succeeds.
            const std::string line = PlugInLine(*plugIn);
            CJson json = PlugInJson(*plugIn);
            // The pass borrows meshes of the plug-in's providers; its next run starts anew.
            if (!app.UnloadPlugIn(plugIn, error))
                return call.Fail(error);
            (void)context;
            call.result.Set("plugin", std::move(json));
            call.lines.push_back("unloaded " + line);
            return true;
        }
        return call.Fail("no loaded plug-in is named \"" + name + "\" (plugin list shows them)");
    }
    return call.Fail("\"" + args.Plain()[0] + "\": plugin takes load, unload or list");
}

// ---- undo

bool RunUndoRedo(CHostCall& call, bool undo)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 0, error))
        return call.Fail(error);
    CVexaDoc& doc = ActiveDoc();
    // The description must be read before the step is taken: undoing or redoing moves the history
    // on, and the same call would then describe a different step.
    const std::string description =
        ToUtf8((undo ? doc.UndoDescription() : doc.RedoDescription()).Str());
    if (!(undo ? doc.Undo() : doc.Redo()))
        return call.Fail(undo ? "nothing to undo" : "nothing to redo");
    call.result.Set(undo ? "undone" : "redone", description);
    call.lines.push_back((undo ? "undid " : "redid ") + description);
    return true;
}

bool RunUndo(CHostContext&, CHostCall& call)
{
    return RunUndoRedo(call, true);
}

bool RunRedo(CHostContext&, CHostCall& call)
{
    return RunUndoRedo(call, false);
}

// ---- render

bool RunRender(CHostContext& context, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({"view", "wireframe", "frame", "highlight", "width", "height"}, 8, error))
        return call.Fail(error);
    const std::vector<std::string>& plain = args.Plain();
    if (plain.empty())
        return call.Fail("give the file to render to (render FILE.png [WIDTH HEIGHT] [view "
                         "NAME] [wireframe])");
    CDocRenderOptions options;
    std::string view = args.Text("view", "iso");
    bool wireframe = false;
    if (!args.Flag("wireframe", wireframe, error))
        return call.Fail(error);
    std::vector<double> sizes;
    // Starts at 1 because word 0 is the file. "render a.png 640 480 view top wireframe" collects
    // 640 and 480 in sizes, sets the view to top and turns the wireframe on. Numbers are accepted
    // in any place among these words.
    for (size_t i = 1; i < plain.size(); ++i)
    {
        const std::string word = Lower(plain[i]);
        double number = 0.0;
        // Takes the following word as the view's name and skips over it. If view= is present as
        // well, or no word follows, "view" is treated as unknown and reported.
        if (word == "view" && i + 1 < plain.size() && !args.Has("view"))
            view = plain[++i];
        else if (word == "wireframe")
            wireframe = true;
        else if (ReadNumber(plain[i], number))
            sizes.push_back(number);
        else
            return call.Fail("unexpected word \"" + plain[i] + "\"");
    }
    if (sizes.size() == 1 || sizes.size() > 2)
        return call.Fail("give both width and height, or neither");
    double width = sizes.empty() ? 800 : sizes[0];
    double height = sizes.empty() ? 600 : sizes[1];
    // Keyed values override the plain ones, and one may be given without the other: "render a.png
    // width=1024" draws 1024 x 600.
    if (!args.Number("width", width, error) || !args.Number("height", height, error))
        return call.Fail(error);
    // The sizes were kept as doubles so that 640.5 can be refused instead of being truncated. NaN
    // fails the floor comparison and infinity the upper limit, so the casts to int below stay in
    // range.
    if (width != std::floor(width) || height != std::floor(height) || width < 1 || height < 1 ||
        width > kMaxPictureSide || height > kMaxPictureSide)
        return call.Fail("the picture's width and height must be whole numbers from 1 to " +
                         std::to_string(kMaxPictureSide));
    EPictureView named;
    if (!PictureViewFromName(view, named))
        return call.Fail("view " + view + " is none of front, back, left, right, top, bottom, iso");
    const std::string frame = Lower(args.Text("frame", "selection"));
    if (frame != "selection" && frame != "all")
        return call.Fail("frame=" + args.Text("frame") + " must be selection or all");
    options.picture.width = static_cast<int>(width);
    options.picture.height = static_cast<int>(height);
    options.picture.view = named;
    options.picture.wireframe = wireframe;
    options.frameSelection = frame == "selection";
    if (!args.Flag("highlight", options.highlightSelection, error))
        return call.Fail(error);

    const std::string& path = plain[0];
    // Dereferences context.pass, so the session must have set it before this command runs. The
    // pass is shared with the host context and can therefore reuse meshes between renders, which
    // the counts report as builds and hits.
    CDocRenderResult rendered = RenderDocument(ActiveDoc(), *context.pass, path, options);
    for (const std::string& warning : rendered.warnings)
        context.message("warning", warning);
    if (!rendered.ok)
        return call.Fail(rendered.error);
    const CVxMoxRenderPassCounts& counts = rendered.counts;
    call.result.Set("file", path);
    // The command can succeed without a picture, when the drawn meshes were written to a mesh
    // file. Width, height, view, triangles and the drawing times are then left out of the result.
    if (rendered.picture.ok)
    {
        call.result.Set("width", options.picture.width);
        call.result.Set("height", options.picture.height);
        call.result.Set("view", PictureViewName(named));
        call.result.Set("triangles", rendered.picture.triangles);
    }
    // Skipped objects are included in the pass's object count and taken off here: 10 objects of
    // which 3 were skipped are reported as 7.
    call.result.Set("objects", counts.objects - counts.skipped);
    call.result.Set("meshes", rendered.items);
    call.result.Set("provider_draws", rendered.providerDraws);
    call.result.Set("own_meshes", counts.ownMeshes);
    call.result.Set("builds", counts.builds);
    call.result.Set("hits", counts.hits);
    call.result.Set("undrawable", counts.undrawable);
    call.result.Set("framed_selection", rendered.framedSelection);
    CJson seconds = CJson::MakeObject();
    seconds.Set("pass", rendered.passSeconds);
    if (rendered.picture.ok)
    {
        seconds.Set("context", rendered.picture.contextSeconds);
        seconds.Set("upload", rendered.picture.uploadSeconds);
        seconds.Set("draw", rendered.picture.drawSeconds);
        seconds.Set("read", rendered.picture.readSeconds);
    }
    seconds.Set("write", rendered.writeSeconds);
    call.result.Set("seconds", std::move(seconds));
    std::string line = "rendered " + path;
    if (rendered.picture.ok)
        line += " (" + std::to_string(options.picture.width) + " x " +
                std::to_string(options.picture.height) + ", " + PictureViewName(named) + ", " +
                std::to_string(rendered.picture.triangles) + " triangles)";
    line += ": " + std::to_string(counts.objects - counts.skipped) + " objects, " +
            std::to_string(rendered.providerDraws) + " by plug-ins (" +
            std::to_string(counts.builds) + " built, " + std::to_string(counts.hits) + " cached)";
    call.lines.push_back(line);
    return true;
}

// ---- session

bool RunHelp(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 1, error))
        return call.Fail(error);
    if (args.Plain().empty())
    {
        // Assigns the whole list instead of appending. The names are also put into the result,
        // host commands first, then the plug-in commands that are not hidden.
        call.lines = CommandListText();
        CJson commands = CJson::MakeArray();
        for (const CHostCommand& command : HostCommands())
            commands.Append(command.name);
        CVexaApp& app = VexaApp();
        for (int i = 0; i < app.CommandCount(); ++i)
            if (!app.Command(i)->IsHidden())
                commands.Append(std::u16string(app.Command(i)->CommandName()));
        call.result.Set("commands", std::move(commands));
        return true;
    }
    const std::string& name = args.Plain()[0];
    // Host commands are looked up first, so a plug-in command with the same name does not show its
    // help here.
    if (const CHostCommand* command = FindHostCommand(name))
    {
        call.lines.push_back(std::string("usage: ") + command->usage);
        call.lines.push_back(std::string("  ") + command->summary);
        // Details are stored as one text with line breaks, which is split so that each line gets
        // the same indent. An empty text produces no lines.
        std::istringstream details(command->details);
        for (std::string line; std::getline(details, line);)
            call.lines.push_back("  " + line);
        call.result.Set("usage", command->usage);
        call.result.Set("summary", command->summary);
        return true;
    }
    if (CVexaCommand* command = VexaApp().FindCommand(FromUtf8(name).c_str()))
    {
        const CVexaPlugIn* plugIn = command->PlugIn();
        // A command without a plug-in, or whose plug-in has no name, is credited to the host.
        const std::string owner =
            plugIn != nullptr && plugIn->PlugInName() ? ToUtf8(plugIn->PlugInName()) : "the host";
        call.lines.push_back(ToUtf8(command->CommandName()) + ": a command of " + owner + ".");
        call.lines.push_back("  Its prompts are answered from the line: pick=I,J,... picks objects "
                             "(indices from 0, or names),");
        call.lines.push_back("  number=V,... answers number prompts, other words answer a prompt "
                             "for a line of text.");
        call.lines.push_back("  Selected objects answer a pick that takes the selection. In the "
                             "terminal, what the line does");
        call.lines.push_back("  not answer is asked for; \"cancel\" or Ctrl-D cancels.");
        call.result.Set("plugin", owner);
        return true;
    }
    return call.Fail("no command is named \"" + name + "\" (help lists them)");
}

bool RunQuit(CHostContext& context, CHostCall& call)
{
    const CCommandArgs args(call.args);
    std::string error;
    if (!args.Check({}, 1, error))
        return call.Fail(error);
    if (!args.Plain().empty() && Lower(args.Plain()[0]) != "discard")
        return call.Fail("unexpected word \"" + args.Plain()[0] + "\"");
    if (!UnsavedGuard(call, args, "quit"))
        return false;
    // Just raises the flag in the shared context. Ending the session is left to whoever reads it,
    // and the document is not closed here.
    context.quit = true;
    return true;
}

// The one place where a command is registered: name, usage, summary, details, function and a flag.
// Names must be lower case, because FindHostCommand lowers its input before comparing. The order
// here is the order in which help lists the commands. When a command's options change, its usage
// and details need the same change, since help prints them as they stand.
const CHostCommand kCommands[] = {
    {"help", "help [COMMAND]", "Lists the commands, or tells how one is used.", "", RunHelp, false},
    {"new", "new [discard]", "Starts a new, empty document.",
     "A document with unsaved changes is kept unless discard is given.", RunNew, false},
    {"open", "open FILE [discard]", "Opens a document file (.vxd) in place of the open one.",
     "A file that cannot be read whole leaves the open document as it was.\n"
     "A document with unsaved changes is kept unless discard is given.",
     RunOpen, false},
    {"save", "save [FILE]", "Saves the document, to FILE or to the file it came from.",
     "The file is written beside the target and renamed over it, so a failed save leaves the\n"
     "previous file. With FILE, the document belongs to FILE from then on (save as).",
     RunSave, false},
    {"import", "import FILE [name=NAME] [normals=ANGLE]",
     "Adds the contents of a mesh or CAD file.",
     "Meshes: .obj .ply .stl .off .gltf .glb, one mesh object. A mesh without vertex normals\n"
     "gets them from a crease angle (normals=ANGLE in degrees, default 30; also to replace\n"
     "the file's own). CAD files: .step .stp .iges .igs .brep, one surface or brep per solid,\n"
     "shell or loose face. NAME defaults to the file's name.",
     RunImport, true},
    {"export", "export FILE [OBJECTS]", "Writes objects to a mesh file or a CAD file.",
     "Meshes (.obj .ply .stl .off .gltf .glb) get the objects' render meshes joined; CAD files\n"
     "(.step .stp .iges .igs .brep) take surfaces and breps only. Without OBJECTS: the\n"
     "selection, or every object when none is selected.",
     RunExport, false},
    {"make", "make KIND [as=brep|mesh] [name=NAME] [at=X,Y,Z] [OPTIONS]",
     "Adds a primitive: box, cylinder, cone, sphere, torus or prism.",
     "box size=DX,DY,DZ (or one size) from the corner at=; cylinder radius= height=;\n"
     "cone radius= top= height=; sphere radius= centred at=; torus major= minor=; prism\n"
     "points=X,Y,Z,... extrusion=DX,DY,DZ (or height=). axis=X,Y,Z turns cylinders, cones and\n"
     "tori. as=mesh makes a mesh with split normals at its sharp edges (segments=N around).",
     RunMake, true},
    {"select", "select all | none | OBJECTS", "Selects objects, in place of the selection.",
     "OBJECTS: indices from 0 (as list shows them, \"3\" or \"#3\"), name=NAME, type=TYPE\n"
     "(point, curve, surface, brep, mesh). Commands of plug-ins take the selection when they\n"
     "ask for objects.",
     RunSelect, false},
    {"list", "list", "Lists the objects: index, type, name, identifier, render meshes, records.",
     "A * marks selected objects.", RunList, false},
    {"info", "info [OBJECTS]", "Tells all about objects (the selection by default).",
     "Meshes, vertex and face counts, material, texture mapping channels and every user\n"
     "data record of the object and its geometry.",
     RunInfo, false},
    {"delete", "delete [OBJECTS]", "Deletes objects (the selection by default).", "", RunDelete,
     true},
    {"rename", "rename OBJECT NAME", "Gives an object a new name.", "", RunRename, true},
    {"mapping",
     "mapping add|edit NAME [type=T] [size=S] [offset=X,Y,Z] [capped=yes] | mapping assign NAME "
     "[OBJECTS] [channel=N] | mapping list",
     "Texture mappings: create, change, give to objects' channels, list.",
     "type: plane, box, cylinder, sphere or surface. size scales the mapping (one or three\n"
     "numbers), offset moves it. assign sets the mapping channel (default 1) of the objects\n"
     "(the selection by default) for the render kit.",
     RunMapping, true},
    {"properties",
     "properties [quality=coarse|normal|fine] [tolerance=D] [relative=R] [angle=DEG] "
     "[minedge=L] [maxedge=L]",
     "Shows or changes the document properties: how breps become render meshes.",
     "Changing them makes the render meshes that were made anew.", RunProperties, false},
    {"plugin", "plugin load FILE | plugin unload NAME | plugin list",
     "Loads, unloads and lists plug-in modules.",
     "A refused module is named with the reason and closed again. Its commands run by name.",
     RunPlugIn, false},
    {"undo", "undo", "Takes back the last change of the document.",
     "A command's changes are one step; additions, deletions, replacements and attribute\n"
     "changes are taken back.",
     RunUndo, false},
    {"redo", "redo", "Makes the last undone change again.", "", RunRedo, false},
    {"render", "render FILE [WIDTH HEIGHT] [view NAME] [wireframe] [frame=selection|all]",
     "Draws the document into a PNG picture, or writes the drawn meshes to a mesh file.",
     "The meshes come from the render kit: custom meshes where a plug-in serves an object,\n"
     "the object's render meshes otherwise. view: front, back, left, right, top, bottom or iso\n"
     "(default iso). The camera frames the selection, or everything (frame=all or nothing\n"
     "selected). Default size 800 x 600. highlight=yes draws the selection's edges.",
     RunRender, false},
    {"page",
     "page show [PAGE] | list | click CONTROL | type CONTROL TEXT | key NAME [ctrl] [shift] | "
     "drag CONTROL DY | spin CONTROL up|down | wait MS | png FILE",
     "Drives the object properties panel as a user would: clicks, typing, keys, spins.",
     "show: the pages for the selection (PAGE: which to show, by title). CONTROL: an id or a\n"
     "text (\"On\"); a label names the control it labels (\"Softening\" is the edit). type\n"
     "selects the edit's text and types over it; key enter (or tab) takes it. drag CONTROL DY\n"
     "[steps=N] [half=upper|lower] drags on a spin (DY pixels, negative: up); spin CONTROL "
     "up|down\n"
     "[ms=MS] holds a spin half pressed. Without a display time passes only by wait and by the\n"
     "50 ms each command lets pass. png writes the panel as a picture. Every result lists the\n"
     "controls: id, kind, text, check state, enabled.",
     RunPage, true},
    {"quit", "quit [discard]", "Ends the session.",
     "A document with unsaved changes is kept open unless discard is given.", RunQuit, false},
};

} // namespace

// The span points at the static table, so it stays valid for the whole run of the program and
// needs no copy.
std::span<const CHostCommand> HostCommands()
{
    return kCommands;
}

// Ignores case and returns null for an unknown name, so "HELP" finds help. The pointer leads into
// the static table and may be kept.
const CHostCommand* FindHostCommand(std::string_view name)
{
    const std::string lower = Lower(std::string(name));
    for (const CHostCommand& command : kCommands)
        if (lower == command.name)
            return &command;
    // "exit" is an alias that is absent from the table, so it works without being listed by help.
    // The call recurses once and ends at the "quit" entry.
    if (lower == "exit")
        return FindHostCommand("quit");
    return nullptr;
}

std::vector<std::string> CommandListText()
{
    std::vector<std::string> lines;
    lines.push_back("Commands of the host:");
    for (const CHostCommand& command : kCommands)
    {
        char line[256];
        // The summary starts in column 15: two spaces, a name padded to 11 and one space. That
        // leaves 241 bytes for it in the buffer, beyond which it would be cut. A name longer than
        // 11 characters would shift its summary to the right.
        std::snprintf(line, sizeof line, "  %-11s %s", command.name, command.summary);
        lines.push_back(line);
    }
    CVexaApp& app = VexaApp();
    // Collected separately so that the heading for plug-in commands appears only when there is at
    // least one to show, after hidden commands have been left out.
    std::vector<std::string> plugInCommands;
    for (int i = 0; i < app.CommandCount(); ++i)
    {
        const CVexaCommand* command = app.Command(i);
        if (command->IsHidden())
            continue;
        const CVexaPlugIn* plugIn = command->PlugIn();
        plugInCommands.push_back(
            "  " + ToUtf8(command->CommandName()) + " (" +
            (plugIn != nullptr && plugIn->PlugInName() ? ToUtf8(plugIn->PlugInName()) : "host") +
            ")");
    }
    if (!plugInCommands.empty())
    {
        lines.push_back("Commands of loaded plug-ins:");
        lines.insert(lines.end(), plugInCommands.begin(), plugInCommands.end());
    }
    lines.push_back("help COMMAND tells more. Objects are numbered from 0 in the order of list.");
    return lines;
}
