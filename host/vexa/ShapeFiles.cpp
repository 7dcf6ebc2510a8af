// Shapes in files (STEP, IGES, BRep) and in the kernel's text form, which documents store.
//
// The kernel's BRep reader loops for ever on text that ends early or holds a word where it
// expects a number: it reads on at the end of its input. It reads here from streams that
// throw instead, so that damaged text is refused, never waited on.
#include "host/vexa/ShapeKernel.h"

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using vexa::kernel::Guarded;

// The format comes from the path alone, before the file is touched. ReadFile and WriteFile turn
// Unknown into an error first, so their later branches can treat whatever is neither Step nor Iges
// as BRep.
enum class EFormat
{
    Step,
    Iges,
    BRep,
    Unknown
};

// Only the last extension counts: "part.v2.STP" gives ".stp" and so Step. A name that is just
// ".step" has no extension for std::filesystem and gives Unknown.
EFormat FormatOf(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast matters for names outside ASCII: where char is signed their bytes are negative, and
    // tolower is undefined for those.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".step" || extension == ".stp")
        return EFormat::Step;
    if (extension == ".iges" || extension == ".igs")
        return EFormat::Iges;
    if (extension == ".brep")
        return EFormat::BRep;
    return EFormat::Unknown;
}

const char* const kFormats = "STEP (.step, .stp), IGES (.iges, .igs) or BRep (.brep)";

// The map holds a face once even when two solids share it with opposite orientations, so this
// counts distinct faces, not uses of them.
int FaceCount(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return faces.Extent();
}

// --- BRep text --------------------------------------------------------------------------

// The kernel writes its complaint about a missing section straight to the standard output,
// so text whose sections are not all there is refused before the kernel sees it. The
// sections it complains about, in the order the text holds them:
const char* const kSections[] = {"Locations", "Curve2ds", "Curves", "Surfaces", "TShapes"};

// Each search starts where the previous match ended, so the sections must follow the header and
// each other in the order of kSections; the same words in another order are refused. The contents
// of the sections are not looked at here, that is left to the reading in ReadBRep.
bool HasSections(const std::string& text)
{
    size_t at = text.find("CASCADE Topology V");
    if (at == std::string::npos)
        return false;
    for (const char* section : kSections)
    {
        // The line break in front and the space behind make the name match only as a whole word at
        // the start of a line.
        const std::string line = std::string("\n") + section + " ";
        at = text.find(line, at);
        if (at == std::string::npos)
            return false;
        // The match ends before the section's count, so in "Curve2ds 0" followed by "Curves 0" the
        // line break that the next search needs is still ahead.
        at += line.size();
    }
    return true;
}

// The problem text carries no file name, because the text may come from a document as well as a
// file; ReadFile and FromText each add their own prefix. The shape may be used only when the
// answer is true.
bool ReadBRep(const std::string& text, TopoDS_Shape& shape, std::string& problem)
{
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    {
        problem = "there is no BRep data";
        return false;
    }
    if (!HasSections(text))
    {
        problem = "the BRep data is incomplete or of another kind";
        return false;
    }
    std::istringstream in(text);
    // Must be set before the read. A number that cannot be parsed or is no longer there sets
    // failbit and so throws. The eof bit alone is left out, since intact text may end right after
    // its last value.
    in.exceptions(std::ios::failbit | std::ios::badbit);
    try
    {
        BRep_Builder builder;
        BRepTools::Read(shape, in, builder);
    }
    catch (const std::ios_base::failure&)
    {
        problem = "the BRep data is damaged or ends early";
        return false;
    }
    catch (const Standard_Failure& failure)
    {
        problem = "the BRep data is damaged (" + vexa::kernel::FailureText(failure) + ")";
        return false;
    }
    // Text can be well formed and still hold only wires, edges or points, so a successful read is
    // not enough.
    if (shape.IsNull() || FaceCount(shape) == 0)
    {
        problem = "the BRep data holds no surface or solid";
        return false;
    }
    return true;
}

// --- the shapes in a file ---------------------------------------------------------------

// Solids, shells and loose faces, in the order of the file's tree. IGES faces are gathered
// for sewing; the sewn result takes the place of the first of them.
struct Collected
{
    std::vector<TopoDS_Shape> shapes;
    std::vector<TopoDS_Shape> looseFaces;
    // An index into shapes, meaningful only while looseFaces is not empty.
    size_t sewnAt = 0;
    // When false, faces go straight into shapes and looseFaces stays empty.
    bool sewLooseFaces = false;
};

// Walks compounds depth first and stops at the first solid, shell or face on each branch, so the
// faces of a solid are not listed again on their own. A null shape adds nothing; it has to be
// caught first because ShapeType cannot be asked of it.
void Collect(const TopoDS_Shape& shape, Collected& collected)
{
    if (shape.IsNull())
        return;
    switch (shape.ShapeType())
    {
    case TopAbs_COMPOUND:
    case TopAbs_COMPSOLID:
        // The iterator combines the parent's placement and orientation with the child's by
        // default, so a part taken out of a nested assembly stays where the assembly put it.
        for (TopoDS_Iterator child(shape); child.More(); child.Next())
            Collect(child.Value(), collected);
        break;
    case TopAbs_SOLID:
    case TopAbs_SHELL:
        collected.shapes.push_back(shape);
        break;
    case TopAbs_FACE:
        if (!collected.sewLooseFaces)
            collected.shapes.push_back(shape);
        else
        {
            // Only the first loose face records the position; later ones join the same sewing,
            // however far apart they stand in the tree.
            if (collected.looseFaces.empty())
                collected.sewnAt = collected.shapes.size();
            collected.looseFaces.push_back(shape);
        }
        break;
    default: // wires, edges and points make no surface
        break;
    }
}

// Joins loose faces along their common borders; closed shells become solids turned outward.
std::vector<TopoDS_Shape> Sewn(const std::vector<TopoDS_Shape>& faces)
{
    Bnd_Box bounds;
    for (const TopoDS_Shape& face : faces)
        BRepBndLib::Add(face, bounds);
    // SquareExtent is the squared diagonal of the box. For a cube of side 100 the diagonal is
    // about 173.2 and the sewing tolerance about 0.0173. The floor of 1e-6 takes over for
    // diagonals below 0.01 and for void bounds, where size stays 0.
    double size = 0.0;
    if (!bounds.IsVoid())
        size = std::sqrt(bounds.SquareExtent());
    // Files from other systems leave gaps well above the kernel's precision between faces
    // that belong together; a ten-thousandth of the part closes them without joining
    // distinct features.
    BRepBuilderAPI_Sewing sewing(std::max(1e-4 * size, 1e-6));
    for (const TopoDS_Shape& face : faces)
        sewing.Add(face);
    sewing.Perform();

    // This collection keeps sewLooseFaces off, so a face that found no neighbour comes out as a
    // shape of its own instead of being gathered for sewing again.
    Collected sewn;
    Collect(sewing.SewedShape(), sewn);
    for (TopoDS_Shape& shape : sewn.shapes)
    {
        // Open shells and single faces enclose no volume and stay as they are.
        if (shape.ShapeType() != TopAbs_SHELL || !BRep_Tool::IsClosed(shape))
            continue;
        BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(shape));
        if (!solid.IsDone())
            continue;
        // The shell is replaced only when the orientation succeeds. If either step fails, the sewn
        // shell is kept, so the geometry is not lost.
        TopoDS_Solid outward = solid.Solid();
        if (BRepLib::OrientClosedSolid(outward))
            shape = outward;
    }
    return sewn.shapes;
}

// With a solid, a face, a second solid and another face in the tree, Collect leaves the two solids
// in shapes and sewnAt at 1; if the faces sew into one shell, the result is first solid, shell,
// second solid.
std::vector<TopoDS_Shape> Gathered(const TopoDS_Shape& root, bool sewLooseFaces)
{
    Collected collected;
    collected.sewLooseFaces = sewLooseFaces;
    Collect(root, collected);
    if (!collected.looseFaces.empty())
    {
        const std::vector<TopoDS_Shape> sewn = Sewn(collected.looseFaces);
        collected.shapes.insert(collected.shapes.begin() + std::ptrdiff_t(collected.sewnAt),
                                sewn.begin(), sewn.end());
    }
    return collected.shapes;
}

// Takes the kernel's own message, if there is one, and puts it in brackets after the path and the
// given reason.
std::string Refusal(const std::string& path, const char* what)
{
    std::string reported = vexa::kernel::TakeReportedFailure();
    return path + ": " + what + (reported.empty() ? "" : " (" + reported + ")");
}

// STEP and IGES come through the kernel's two exchange readers, which differ only in their
// class; loose IGES faces are sewn (Gathered's flag).
template <class Reader>
bool ReadExchange(const std::string& path, const char* refusal, bool sewLooseFaces,
                  std::vector<TopoDS_Shape>& shapes, std::string& error)
{
    // One lock serves reading and writing of both STEP and IGES, because the kernel's exchange
    // code keeps global state. It is declared before the reader, so it is still held while the
    // reader is destroyed.
    std::lock_guard<std::mutex> lock(vexa::kernel::ExchangeLock());
    // The returned text is dropped so that a message from an earlier operation does not end up in
    // this file's refusal.
    vexa::kernel::TakeReportedFailure();
    Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
    {
        error = Refusal(path, refusal);
        return false;
    }
    // The result is not checked: when nothing transfers, NbShapes is 0, the compound stays empty
    // and ReadFile reports that the file holds no surface or solid.
    reader.TransferRoots();
    TopoDS_Compound all;
    BRep_Builder builder;
    builder.MakeCompound(all);
    // The reader numbers its shapes from 1. Putting them under one compound lets loose faces from
    // different roots be sewn together.
    for (int i = 1; i <= reader.NbShapes(); ++i)
        builder.Add(all, reader.Shape(i));
    shapes = Gathered(all, sewLooseFaces);
    return true;
}

// Loose STEP faces are not sewn; each stays a separate shape.
bool ReadStep(const std::string& path, std::vector<TopoDS_Shape>& shapes, std::string& error)
{
    return ReadExchange<STEPControl_Reader>(path, "is not a STEP file that can be read", false,
                                            shapes, error);
}

// IGES files often hold a solid as unconnected trimmed faces, as WriteIges itself writes them, so
// they are sewn here.
bool ReadIges(const std::string& path, std::vector<TopoDS_Shape>& shapes, std::string& error)
{
    return ReadExchange<IGESControl_Reader>(path, "is not an IGES file that can be read", true,
                                            shapes, error);
}

// Binary mode hands the bytes on unchanged; bytes is assigned only when the read succeeded.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
    {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    bytes = content.str();
    return true;
}

// The checks go from general to specific so that the user gets the most telling reason. Symbolic
// links are followed, so a link to a regular file passes.
bool CheckReadable(const std::string& path, std::string& error)
{
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (!std::filesystem::exists(status))
    {
        error = path + ": no such file";
        return false;
    }
    if (std::filesystem::is_directory(status))
    {
        error = path + ": is a folder, not a file";
        return false;
    }
    // A pipe or a device would keep the kernel's reader waiting, or reading, for ever.
    if (!std::filesystem::is_regular_file(status))
    {
        error = path + ": is not a regular file";
        return false;
    }
    // If the size cannot be found, file_size with an error code returns the largest value rather
    // than 0, so such a file goes on to the opening test and is not called empty.
    if (std::filesystem::file_size(path, failure) == 0)
    {
        error = path + ": the file is empty";
        return false;
    }
    // The kernel's readers say only that they could not read; the system says why.
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
        std::fclose(file);
    else
    {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    return true;
}

// --- writing through a temporary file --------------------------------------------------

mode_t FreshFileMode()
{
    // The mask is read from /proc because umask() can only report it by setting a new one, which
    // would briefly affect files created by other threads.
    if (std::FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        // The mask was parsed as octal: 022 gives 0666 & ~022 = 0644, and 077 gives 0600.
        if (found)
            return mode_t(0666 & ~mask);
    }
    // Used when /proc is not available or has no such line.
    return 0644;
}

// The kernel's writers write where they are told, so they are told a temporary file beside
// the target, which replaces the target only when the whole file is written: a failed write
// leaves the previous file as it was. A symbolic link is written through, as in place.
class CTemporaryFile
{
public:
    // On failure the path stays empty and the error number is kept, so callers must ask Created()
    // before they use Path().
    explicit CTemporaryFile(const std::string& path)
    {
        std::error_code failure;
        m_target = path;
        if (std::filesystem::is_symlink(path, failure))
        {
            const std::filesystem::path target = std::filesystem::weakly_canonical(path, failure);
            if (!failure)
                m_target = target.string();
        }
        // The temporary file must lie in the target's folder, since rename cannot cross file
        // systems. "/tmp/out/part.step" gives "/tmp/out/.part.step.XXXXXX"; a path without a slash
        // gives a file in the current folder.
        const size_t slash = m_target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : m_target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
        m_name = name;
        std::string temporary = folder + "." + name + ".XXXXXX";
        // mkostemp replaces the X's in the string itself, so temporary holds the real name
        // afterwards. The file is created at once, and the descriptor is closed because the
        // kernel's writers open the file by name.
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
        {
            m_error = errno;
            return;
        }
        ::close(fd);
        m_path = temporary;
    }
    // A copy would delete the same file a second time, possibly before it was committed.
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;
    // Removes the file whenever Commit did not succeed, including when an exception unwinds the
    // writing.
    ~CTemporaryFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    bool Created() const { return !m_path.empty(); }
    int Error() const { return m_error; }
    const std::string& Path() const { return m_path; }
    // The target's own file name, for formats that record it.
    const std::string& TargetName() const { return m_name; }

    // Gives the written file the target's permissions (a new file those of the user's
    // mask) and puts it in the target's place.
    bool Commit()
    {
        struct stat existing;
        // The mask 07777 drops the file type bits that st_mode also holds and keeps the permission
        // bits, with setuid, setgid and sticky. Without the chmod the target would end up with the
        // owner-only mode mkostemp gives.
        const mode_t mode =
            ::stat(m_target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : FreshFileMode();
        // The mode is set before the rename, so the file never appears under the target's name
        // with the wrong permissions. If either call fails, m_path is kept and the destructor
        // cleans up.
        if (::chmod(m_path.c_str(), mode) != 0 || ::rename(m_path.c_str(), m_target.c_str()) != 0)
        {
            m_error = errno;
            return false;
        }
        // The temporary name no longer exists after the rename; clearing it keeps the destructor
        // from unlinking it.
        m_path.clear();
        return true;
    }

private:
    std::string m_target, m_name, m_path;
    int m_error = 0;
};

// Transfers all shapes into one model before anything is written, so a shape that cannot be
// expressed ends the work with the temporary file still empty.
bool WriteStep(const std::vector<TopoDS_Shape>& shapes, CTemporaryFile& file, std::string& problem)
{
    std::lock_guard<std::mutex> lock(vexa::kernel::ExchangeLock());
    vexa::kernel::TakeReportedFailure();
    STEPControl_Writer writer;
    for (const TopoDS_Shape& shape : shapes)
        if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone)
        {
            problem = "the CAD kernel cannot express a shape in STEP";
            return false;
        }
    // The header names the file the user asked for, not the temporary one.
    APIHeaderSection_MakeHeader header(writer.Model());
    // Comes after the transfers and before Write, which puts the header out with the model. The
    // kernel's handle takes ownership of the new string.
    header.SetName(new TCollection_HAsciiString(file.TargetName().c_str()));
    if (writer.Write(file.Path().c_str()) != IFSelect_RetDone)
    {
        problem = "the CAD kernel could not write the STEP file";
        return false;
    }
    return true;
}

bool WriteIges(const std::vector<TopoDS_Shape>& shapes, CTemporaryFile& file, std::string& problem)
{
    std::lock_guard<std::mutex> lock(vexa::kernel::ExchangeLock());
    vexa::kernel::TakeReportedFailure();
    // Trimmed surfaces (mode 0), which every reader takes; ours sews them back together.
    IGESControl_Writer writer("MM", 0);
    for (const TopoDS_Shape& shape : shapes)
        if (!writer.AddShape(shape))
        {
            problem = "the CAD kernel cannot express a shape in IGES";
            return false;
        }
    // Completes the model from the added shapes, so it belongs after the last AddShape and before
    // Write.
    writer.ComputeModel();
    if (!writer.Write(file.Path().c_str()))
    {
        problem = "the CAD kernel could not write the IGES file";
        return false;
    }
    return true;
}

// Needs at least one shape, which WriteFile makes sure of. BRep text holds a single root, so
// several shapes are wrapped in a compound; Collect takes it apart again on reading, and three
// solids come back as three shapes.
bool WriteBRep(const std::vector<TopoDS_Shape>& shapes, CTemporaryFile& file, std::string& problem)
{
    TopoDS_Shape all = shapes.front();
    if (shapes.size() > 1)
    {
        TopoDS_Compound compound;
        BRep_Builder builder;
        builder.MakeCompound(compound);
        for (const TopoDS_Shape& shape : shapes)
            builder.Add(compound, shape);
        all = compound;
    }
    // The two false flags leave out triangles and normals, as in ToText.
    if (!BRepTools::Write(all, file.Path().c_str(), Standard_False, Standard_False,
                          TopTools_FormatVersion_CURRENT))
    {
        problem = "the CAD kernel could not write the BRep file";
        return false;
    }
    return true;
}

} // namespace

bool CVexaShape::ReadFile(const std::string& path, std::vector<CVexaShape>& shapes,
                          std::string& error)
{
    // The caller's list is emptied before anything can fail and filled only after the whole read
    // succeeded, so a refusal always leaves it empty.
    shapes.clear();
    const EFormat format = FormatOf(path);
    if (format == EFormat::Unknown)
    {
        error = path + ": not a shape file; the readable kinds are " + kFormats;
        return false;
    }
    std::vector<TopoDS_Shape> read;
    const bool done = Guarded(path, error,
                              [&]
                              {
                                  if (!CheckReadable(path, error))
                                      return false;
                                  if (format == EFormat::Step)
                                      return ReadStep(path, read, error);
                                  if (format == EFormat::Iges)
                                      return ReadIges(path, read, error);
                                  std::string text, problem;
                                  if (!ReadWhole(path, text, error))
                                      return false;
                                  TopoDS_Shape shape;
                                  if (!ReadBRep(text, shape, problem))
                                  {
                                      error = path + ": " + problem;
                                      return false;
                                  }
                                  // Faces in a BRep file are not sewn: the format records which
                                  // borders are shared, so faces that stand alone were written
                                  // that way.
                                  read = Gathered(shape, false);
                                  return true;
                              });
    if (!done)
        return false;
    // Catches files that were read without error but gave only curves, points or nothing.
    if (read.empty())
    {
        error = path + ": the file holds no surface or solid";
        return false;
    }
    for (const TopoDS_Shape& shape : read)
    {
        auto impl = std::make_unique<Impl>();
        impl->shape = shape;
        shapes.push_back(CVexaShape(std::move(impl)));
    }
    return true;
}

bool CVexaShape::WriteFile(const std::string& path, const std::vector<const CVexaShape*>& shapes,
                           std::string& error)
{
    const EFormat format = FormatOf(path);
    if (format == EFormat::Unknown)
    {
        error = path + ": not a shape file; the writable kinds are " + kFormats;
        return false;
    }
    // All shapes are checked before the temporary file is created, so one null pointer or null
    // shape refuses the whole call and leaves the disk untouched.
    std::vector<TopoDS_Shape> written;
    for (const CVexaShape* shape : shapes)
    {
        if (!shape || shape->IsNull())
        {
            error = path + ": an empty shape cannot be written";
            return false;
        }
        written.push_back(shape->m_impl->shape);
    }
    if (written.empty())
    {
        error = path + ": there are no shapes to write";
        return false;
    }
    return Guarded(path, error,
                   [&]
                   {
                       // Lives inside the guarded function, so every early return and any
                       // exception destroys it and removes the unfinished file.
                       CTemporaryFile file(path);
                       if (!file.Created())
                       {
                           error = path + ": cannot create: " + std::strerror(file.Error());
                           return false;
                       }
                       std::string problem;
                       const bool wrote =
                           format == EFormat::Step   ? WriteStep(written, file, problem)
                           : format == EFormat::Iges ? WriteIges(written, file, problem)
                                                     : WriteBRep(written, file, problem);
                       if (!wrote)
                       {
                           error = path + ": " + problem;
                           return false;
                       }
                       // Reached only when the writer reported success; until here the target has
                       // not been changed.
                       if (!file.Commit())
                       {
                           error = path + ": cannot write: " + std::strerror(file.Error());
                           return false;
                       }
                       return true;
                   });
}

std::string CVexaShape::ToText() const
{
    if (IsNull())
        return std::string();
    std::string text, error;
    // The error stays local: if the kernel fails, text is still empty, because it is assigned only
    // after the whole write, and the caller gets the same answer as for a null shape.
    Guarded("shape text", error,
            [&]
            {
                std::ostringstream out;
                BRepTools::Write(m_impl->shape, out, Standard_False, Standard_False,
                                 TopTools_FormatVersion_CURRENT);
                text = out.str();
                return true;
            });
    return text;
}

CVexaShape CVexaShape::FromText(const std::string& text, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    const bool read = Guarded("shape text", error,
                              [&]
                              {
                                  std::string problem;
                                  if (!ReadBRep(text, impl->shape, problem))
                                  {
                                      error = "shape text: " + problem;
                                      return false;
                                  }
                                  return true;
                              });
    // A failed read may have left something in impl->shape, so impl is discarded and a null shape
    // returned.
    return read ? CVexaShape(std::move(impl)) : CVexaShape();
}
