// The document file format, version 1.
//
//   header   16 bytes VEXA_DOCUMENT_MAGIC, int version
//   records  in this order: "PROP" once, "TMAP" once, "MATL" once, "OBJT" per object, "END."
//            Each record is its tag (4 ASCII bytes), its body length (64-bit) and the body;
//            the body must be read exactly to its end, and nothing may follow "END.".
//
//   PROP     render mesh parameters (6 doubles, 2 ints, 3 bools), absolute tolerance, unit
//            name, notes, the attributes of new objects (without identifier)
//   TMAP     count, then per mapping: identifier, name, type, projection, capped, the point,
//            normal and texture-coordinate transforms (16 doubles each, row by row)
//   MATL     count, then per material: name, diffuse colour, texture count, per texture:
//            file name, type, mapping channel, on
//   OBJT     attributes (identifier, name, layer, material index, mapping references:
//            plug-in identifier and channels), history (a flag, then command name and the
//            input objects' identifiers), type code, the geometry by type, then the user data
//            records of the geometry and of the object (QX_BinaryArchive's framing)
//   geometry point: 3 doubles; curve: count and 3 doubles per point; mesh: every array as
//            its count and elements, then the mesh-level values; surface and brep: the CAD
//            kernel's text as a byte count and bytes
//
// Integers are 32-bit, all numbers little-endian, bools one byte (0 or 1), strings a count of
// UTF-16 units and the units, identifiers as QX_BinaryArchive writes them. Arrays are copied
// as they lie in memory: the machine is little-endian (checked below) and their element
// layouts are fixed. Every value is stored exactly as it is held (bit patterns of doubles
// included) and the reader refuses what the writer cannot produce (a bool of 2, a type out of
// range, a repeated identifier), so that a document read and saved again gives the same
// bytes.
#include "host/vexa/DocumentFile.h"

#include "host/quxel/UnknownUserData.h"
#include "host/quxel/UserData.h"
#include "host/vexa/Doc.h"
#include "host/vexa/DocumentArchive.h"
#include "host/vexa/Geometry.h"
#include "host/vexa/Object.h"
#if VEXA_HAS_SHAPES
#include "host/vexa/ShapeGeometry.h"
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <unordered_set>

// A big-endian machine stops compiling here instead of producing files whose numbers and arrays
// lie byte-swapped against the format.
static_assert(std::endian::native == std::endian::little,
              "documents copy arrays as they lie in memory, little-endian");
// Array stores sizeof(T) bytes per element, so these sizes are part of the format: a member added
// to one of the types would change every file without any other sign. The 16 of QX_MeshFace also
// goes into the error offsets of the reader's Mesh, and the one-byte bool lets the writer store
// m_hidden as an array that the reader takes byte by byte.
static_assert(sizeof(QX_3fPoint) == 12 && sizeof(QX_3fVector) == 12 && sizeof(QX_2fPoint) == 8 &&
              sizeof(QX_2dPoint) == 16 && sizeof(QX_3dPoint) == 24 && sizeof(QX_MeshFace) == 16 &&
              sizeof(QX_Color) == 4 && sizeof(bool) == 1);

namespace
{

// Packs the first character into the lowest byte, so that copying the number on a little-endian
// machine puts the letters down in reading order: "PROP" becomes 0x504F5250, whose bytes in memory
// are 50 52 4F 50. The parameter type (four characters and the closing zero) makes a tag of
// another length a compile error.
constexpr uint32_t Tag(const char (&text)[5])
{
    // The step through uint8_t keeps a character above 0x7F from being sign-extended, which would
    // set all the bits above it.
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

constexpr uint32_t kPropertiesTag = Tag("PROP");
constexpr uint32_t kMappingsTag = Tag("TMAP");
constexpr uint32_t kMaterialsTag = Tag("MATL");
constexpr uint32_t kObjectTag = Tag("OBJT");
constexpr uint32_t kEndTag = Tag("END.");

// Tag and body length.
constexpr size_t kRecordHeaderSize = 4 + 8;
// The smallest stored forms, which bound how many of a kind the bytes left can hold.
constexpr size_t kUuidSize = 16;
// 128 bytes: 16 doubles.
constexpr size_t kXformSize = 16 * 8;
constexpr size_t kMappingTagSize = kUuidSize + 4 + 4 + kXformSize;
// 413 bytes: identifier 16, the count of an empty name 4, type 4, projection 4, capped 1 and three
// transforms of 128. The minimums here must follow the write methods: one that is too large makes
// Count refuse valid files, one that is too small only weakens the bound on allocations.
constexpr size_t kMinMappingSize = kUuidSize + 4 + 4 + 4 + 1 + 3 * kXformSize;
// 12 bytes: the count of an empty name, the colour and the texture count.
constexpr size_t kMinMaterialSize = 4 + 4 + 4;
constexpr size_t kMinTextureSize = 4 + 4 + 4 + 1;
constexpr size_t kMinMappingRefSize = kUuidSize + 4;
constexpr size_t kMappingChannelSize = 4 + kUuidSize;
// 160 bytes: a mapping tag of 152, the dimension and the count of an empty coordinate array.
constexpr size_t kMinCoordinateSetSize = kMappingTagSize + 4 + 4;

// Lets the reader find repeated identifiers without comparing each against all earlier ones. It
// reads two halves of 8 bytes and so relies on QX_UUID being 16 bytes; equality itself is left to
// the type's own operator.
struct UuidHash
{
    size_t operator()(const QX_UUID& id) const
    {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, &id, 8);
        std::memcpy(&b, reinterpret_cast<const uint8_t*>(&id) + 8, 8);
        // Multiplying one half first keeps identifiers with two equal halves from all falling on
        // 0, as a plain a ^ b would make them. The unsigned product wraps, which is well defined.
        return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};
using UuidSet = std::unordered_set<QX_UUID, UuidHash>;

// Piece by piece: g++ 12 warns falsely (-Wrestrict) about "\"" + text at -O2 and above.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string ByteCount(size_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Narrows each UTF-16 unit to a single char, which keeps the text intact only while it is ASCII.
std::string Describe(const QX_UUID& id)
{
    std::string text;
    for (char16_t c : QX_UuidToString(id))
        text += static_cast<char>(c);
    return text;
}

// How people find an object again: its name when it has one, and its identifier.
std::string DescribeObject(int index, const CVexaObject& object)
{
    // Messages count objects from one, the callers from zero: index 0 reads as "object 1".
    std::string text = "object " + std::to_string(index + 1);
    if (!object.Attributes().name.IsEmpty())
        text += " (\"" + object.Attributes().name.ToAnsi() + "\")";
    return text + " " + Describe(object.Attributes().id);
}

#if VEXA_HAS_SHAPES
// The CAD kernel reads its own text without guarding against damage: a trimmed surface
// whose basis is of an unknown kind, for one, makes it follow a null pointer, which no
// exception handler catches. A document's shape texts are therefore first read, written
// again and let go in a child process, which may crash or hang on its own. The child tells
// which text it is at, so that a crash names the text that caused it, and hands back the
// text the kernel writes for each shape it read; `checked` gets that, in order, for every
// text the child got through, and reads the text in this process meanwhile. False with
// `failed` the index of the text (texts.size() when the child could not be run) and the
// reason, or with the reason empty when `checked` answered false.
class CShapeTextCheck
{
public:
    using Checked = std::function<bool(size_t index, std::string&& rewritten)>;

    // Starts the child, follows its messages until it is done or has failed, and reaps it before
    // returning or throwing, so that no child outlives the call. The outcome is put together
    // afterwards from the flags that Follow set and from the child's exit status.
    static bool Run(const std::vector<const std::string*>& texts, const Checked& checked,
                    size_t& failed, std::string& reason)
    {
        // This value stands when the pipe or the child cannot be made, and ReadShapes tells that
        // case from a bad text by it.
        failed = texts.size();
        int pipeFds[2];
        // O_CLOEXEC keeps the pipe out of programs that the process may start by exec meanwhile;
        // the forked child below still has it.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        {
            reason = std::strerror(errno);
            return false;
        }
        // The child gets its own copy of the memory, `texts` included, so only results have to
        // cross the pipe.
        const pid_t child = ::fork();
        if (child < 0)
        {
            // Taken before the close calls, which may change errno.
            reason = std::strerror(errno);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            return false;
        }
        if (child == 0)
        {
            ::close(pipeFds[0]);
            // Never returns, so the child cannot run on into the parent's part below.
            Child(texts, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        // Closing the parent's copy of the write end just before is what makes a dead child show
        // as the end of the stream. Were it still open, read would not return 0 and each crash
        // would be noticed only when the deadline passes.
        CShapeTextCheck parent(texts, pipeFds[0]);
        int status = 0;
        // Has to run exactly once after the fork, on the normal path and on the exception path
        // alike; otherwise the child stays behind as a zombie, or goes on running, and the read
        // end leaks.
        auto end = [&]
        {
            // The kill comes before the wait, because a child that hangs in the kernel, or blocks
            // on a full pipe, would keep waitpid from returning. After kDone the child has nothing
            // left but its own exit.
            if (!parent.m_done)
                ::kill(child, SIGKILL);
            ::close(pipeFds[0]);
            pid_t waited = 0;
            // A signal that interrupts waitpid does not end the wait, else the child would remain
            // unreaped and `status` unset.
            do
                waited = ::waitpid(child, &status, 0);
            while (waited < 0 && errno == EINTR);
            return waited;
        };
        bool ok = false;
        try
        {
            // `checked` reads shapes and allocates, so it may throw. The child is ended first and
            // the exception then goes on to CVexaDocumentReader::Document, which turns it into a
            // message.
            ok = parent.Follow(checked);
        }
        catch (...)
        {
            end();
            throw;
        }
        const pid_t waited = end();
        // Once kDone has arrived the exit status no longer counts: by then every text has been
        // read, written again and let go.
        if (ok && parent.m_done)
            return true;
        // m_started still equals texts.size() when the child ended before announcing a text.
        // Passing that on would claim that the child could not be run, so the failure is put down
        // to text 0.
        failed = parent.m_started < texts.size() ? parent.m_started : 0;
        // The order of these tests matters. After a refusal or a timeout `end` has killed the
        // child, so its status shows a signal as well, and asking about the signal first would
        // report a crash of the kernel.
        if (parent.m_stopped)
            reason.clear();
        else if (parent.m_timedOut)
            reason = "the CAD kernel does not finish reading the shape's text";
        else if (waited == child && WIFSIGNALED(status))
            reason = "the CAD kernel crashes reading the shape's text (signal " +
                     std::to_string(WTERMSIG(status)) + ")";
        else
            reason = "the CAD kernel fails reading the shape's text";
        return false;
    }

private:
    // Messages from the child: the index of the text it starts on; the index with this bit,
    // a byte count and the text the kernel wrote for it; kDone when all are through.
    static constexpr uint32_t kFinished = 0x80000000u;
    // This value has the kFinished bit set too, so a receiver must test for it before taking a
    // message apart. For example, 3 announces the start of text 3 and 0x80000003 its end;
    // 0xFFFFFFFF would otherwise pass for the end of text 0x7FFFFFFF.
    static constexpr uint32_t kDone = 0xFFFFFFFFu;

    // Starting m_started at texts.size() marks that no text has been announced yet.
    CShapeTextCheck(const std::vector<const std::string*>& texts, int fd)
        : m_texts(texts), m_fd(fd), m_started(texts.size())
    {
    }

    [[noreturn]] static void Child(const std::vector<const std::string*>& texts, int fd)
    {
        // Whatever the kernel does wrong ends this process and nothing else: no handler of
        // the parent's (crash reporters, sanitizers) may run here, and no exit handler.
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE})
            std::signal(signal, SIG_DFL);
        // Each index is sent before its text is touched, so the last start message the parent has
        // received names the text at which the child died or hung.
        for (uint32_t i = 0; i < texts.size(); ++i)
        {
            // Sending fails when the parent has gone or has closed its end. With SIGPIPE at its
            // default the write then usually ends the child by itself; the exit covers the other
            // errors.
            if (!Send(fd, &i, sizeof i))
                ::_exit(2);
            std::string error, rewritten;
            {
                // The shape is destroyed at the end of this block, before the finished message
                // goes out. A crash while it is being let go thus still counts against this text
                // and not against the next one.
                CVexaShape shape = CVexaShape::FromText(*texts[i], error);
                // A refused text is no failure here: it is reported finished with an empty text.
                // The parent then reads the same text in TakeShape, where it gets the kernel's
                // reason for the message.
                if (!shape.IsNull())
                    rewritten = shape.ToText();
            }
            const uint32_t finished = i | kFinished;
            // The clamp keeps the narrowing to 32 bits from wrapping. A text cut here does not
            // match the full one that ToText gives when the document is saved, so it never causes
            // the stored text to be put in its place.
            const uint32_t size =
                static_cast<uint32_t>(std::min<size_t>(rewritten.size(), INT_MAX));
            if (!Send(fd, &finished, sizeof finished) || !Send(fd, &size, sizeof size) ||
                !Send(fd, rewritten.data(), size))
                ::_exit(2);
        }
        ::_exit(Send(fd, &kDone, sizeof kDone) ? 0 : 2);
    }

    // A pipe may take only part of a large text per call, so the loop goes on from where write
    // stopped. It blocks while the pipe is full, which holds the child back until the parent has
    // caught up. A count of 0 succeeds without writing.
    static bool Send(int fd, const void* bytes, size_t count)
    {
        const auto* at = static_cast<const uint8_t*>(bytes);
        while (count > 0)
        {
            const ssize_t n = ::write(fd, at, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }

    // A text gets a few seconds, and more the longer it is; the kernel reads megabytes of
    // text a second.
    void Allow(size_t index)
    {
        // Whole megabytes only: a text of 3.5 MB gets 5 + 3 = 8 seconds, one below 1 MB gets 5.
        // The bound on the index keeps an empty list from being read out of range.
        const size_t megabytes = index < m_texts.size() ? m_texts[index]->size() >> 20 : 0;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5 + megabytes);
    }

    // False at the end of the stream or when the child takes too long.
    bool Receive(void* bytes, size_t count)
    {
        // Reads exactly `count` bytes or fails. The deadline belongs to the text at hand and not
        // to the call, so a child that trickles out bytes gains no time. m_timedOut tells the two
        // kinds of failure apart for Run.
        auto* at = static_cast<uint8_t*>(bytes);
        while (count > 0)
        {
            // Computed anew on each round, so interruptions and partial reads do not stretch the
            // wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_deadline - std::chrono::steady_clock::now());
            pollfd waiting = {m_fd, POLLIN, 0};
            // A deadline already passed becomes a wait of 0, not a failure: data that lies ready
            // in the pipe is still taken. This matters because the time that `checked` spends in
            // the parent runs against the same deadline.
            const int ready = ::poll(
                &waiting, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
            {
                m_timedOut = true;
                return false;
            }
            const ssize_t n = ::read(m_fd, at, count);
            if (n < 0 && errno == EINTR)
                continue;
            // 0 means that the child's end is closed: it has exited or crashed. Run finds out
            // which from the exit status.
            if (n <= 0)
                return false;
            at += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }

    // Handles the child's messages in the order they come: a start moves m_started and the
    // deadline, an end hands the rewritten text to `checked`, and kDone finishes. A return of
    // false leaves the cause in m_timedOut or m_stopped, or in neither when the stream broke off
    // or made no sense.
    bool Follow(const Checked& checked)
    {
        // Covers the time up to the child's first message, before any text has been announced.
        Allow(0);
        for (;;)
        {
            uint32_t message = 0;
            if (!Receive(&message, sizeof message))
                return false;
            // Must come before the index is taken out, since kDone carries the kFinished bit as
            // well.
            if (message == kDone)
            {
                m_done = true;
                return true;
            }
            // The kernel may have spoilt the child's memory before it crashes, so an index from
            // there is checked before it selects a text.
            const size_t index = message & ~kFinished;
            if (index >= m_texts.size())
                return false;
            if ((message & kFinished) == 0)
            {
                m_started = index;
                Allow(index);
                continue;
            }
            uint32_t size = 0;
            if (!Receive(&size, sizeof size))
                return false;
            std::string rewritten(size, '\0');
            if (!Receive(rewritten.data(), size))
                return false;
            // Run clears the reason in this case, because the caller has already recorded its own.
            // The rest of the texts is not waited for: `end` kills the child.
            if (!checked(index, std::move(rewritten)))
            {
                m_stopped = true;
                return false;
            }
        }
    }

    // Only referred to, so the list and its strings must outlive the check. Strings already handed
    // to `checked` may have been emptied by it.
    const std::vector<const std::string*>& m_texts;
    int m_fd;
    // The last text the child announced, or the number of texts before the first announcement.
    size_t m_started;
    std::chrono::steady_clock::time_point m_deadline;
    // Set only by kDone; it also tells `end` that the child need not be killed.
    bool m_done = false;
    bool m_timedOut = false;
    bool m_stopped = false;
};

#endif

// Writing

class CWriter
{
public:
    // `warnings` may be null, in which case records that are left out go unreported. The archive
    // is only referred to and must outlive the writer.
    CWriter(CVexaDocumentOutput& out, std::vector<std::string>* warnings)
        : m_out(out), m_warnings(warnings)
    {
    }

    // False with the reason in `error`, or with it empty when the archive failed.
    bool Document(const CVexaDoc& doc, std::string& error)
    {
        // The order written here is the order the reader insists on. Fields carry no names in the
        // file, so adding, dropping or moving one in any method below changes the format and needs
        // the same step in CVexaDocumentReader.
        if (!Bytes(VEXA_DOCUMENT_MAGIC, sizeof VEXA_DOCUMENT_MAGIC) || !Int(VEXA_DOCUMENT_VERSION))
            return false;

        size_t record = Begin(kPropertiesTag);
        if (!Properties(doc) || !End(record))
            return false;

        record = Begin(kMappingsTag);
        const CVexaTextureMappingTable& mappings = doc.TextureMappingTable();
        if (!Int(mappings.Count()))
            return false;
        for (int i = 0; i < mappings.Count(); ++i)
            if (!Mapping(*mappings.At(i)))
                return false;
        if (!End(record))
            return false;

        record = Begin(kMaterialsTag);
        const CVexaMaterialTable& materials = doc.MaterialTable();
        if (!Int(materials.Count()))
            return false;
        for (int i = 0; i < materials.Count(); ++i)
            if (!Material(*materials.Material(i)))
                return false;
        if (!End(record))
            return false;

        for (int i = 0; i < doc.ObjectCount(); ++i)
        {
            record = Begin(kObjectTag);
            if (!Object(i, *doc.ObjectAt(i), error) || !End(record))
                return false;
        }
        // The end record has an empty body, so its length is patched to 0. It lets the reader tell
        // a complete file from one that was cut off between two records.
        return End(Begin(kEndTag));
    }

private:
    bool Bytes(const void* bytes, size_t count) { return m_out.WriteChar(count, bytes); }
    bool Int(int value) { return m_out.WriteInt(value); }
    bool Bool(bool value) { return m_out.WriteChar(value ? '\1' : '\0'); }
    bool Double(double value) { return Bytes(&value, sizeof value); }
    bool Uuid(const QX_UUID& id) { return m_out.WriteUuid(id); }
    // The count is of UTF-16 units, not bytes: "mm" takes 4 bytes for the count 2 and 4 bytes for
    // the units. No terminator is stored.
    bool String(const QX_wString& text)
    {
        return Int(text.Length()) && Bytes(text.Array(), 2 * static_cast<size_t>(text.Length()));
    }
    // `m` must stay an array within QX_Xform; were it a pointer, sizeof would give the size of the
    // pointer and the matrix would be lost.
    bool Xform(const QX_Xform& xform) { return Bytes(xform.m, sizeof xform.m); }

    template <class T> bool Array(const QX_SimpleArray<T>& array)
    {
        // Stops types that own memory or hold their content elsewhere from being copied as raw
        // bytes, which would store addresses in place of data.
        static_assert(std::is_trivially_copyable_v<T>);
        return Int(array.Count()) &&
               Bytes(array.Array(), sizeof(T) * static_cast<size_t>(array.Count()));
    }

    // A record's header with its length left open; End fills it in.
    size_t Begin(uint32_t tag)
    {
        // The offset of the tag is what End needs to find the length field again. A failed write
        // of the header is not reported here; End notices it through Failed(), so each Begin needs
        // its End.
        const size_t at = m_out.Position();
        uint8_t header[kRecordHeaderSize] = {};
        std::memcpy(header, &tag, 4);
        Bytes(header, sizeof header);
        return at;
    }

    bool End(size_t record)
    {
        if (m_out.Failed())
            return false;
        // The length counts the body alone. The first record starts at 20, after 16 bytes of magic
        // and 4 of version; if its body ends at 132, the length is 132 - 20 - 12 = 100, and it is
        // written at offset 24, behind the tag.
        const uint64_t length = m_out.Position() - record - kRecordHeaderSize;
        return m_out.Patch(record + 4, &length, sizeof length);
    }

    // The default attributes go without an identifier, which is why Attributes takes the flag; the
    // reader passes the same false, and the two must agree or everything after the gap is read
    // shifted.
    bool Properties(const CVexaDoc& doc)
    {
        const CVexaDocProperties& properties = doc.Properties();
        const QX_MeshParameters& p = properties.renderMeshParameters;
        return Double(p.tolerance) && Double(p.relativeTolerance) && Double(p.minimumEdgeLength) &&
               Double(p.maximumEdgeLength) && Double(p.gridAngle) && Double(p.gridAspectRatio) &&
               Int(p.gridMinCount) && Int(p.gridMaxCount) && Bool(p.refine) &&
               Bool(p.jaggedSeams) && Bool(p.simplePlanes) &&
               Double(properties.absoluteTolerance) && String(properties.unitName) &&
               String(properties.notes) && Attributes(doc.DefaultAttributes(), false);
    }

    bool Mapping(const QX_TextureMapping& mapping)
    {
        return Uuid(mapping.id) && String(mapping.name) && Int(static_cast<int>(mapping.type)) &&
               Int(static_cast<int>(mapping.projection)) && Bool(mapping.capped) &&
               Xform(mapping.pointTransform) && Xform(mapping.normalTransform) &&
               Xform(mapping.uvwTransform);
    }

    // The colour's 32 bits pass through int and back in the reader, so values with the top bit set
    // appear as negative numbers on the way but lose nothing.
    bool Material(const QX_Material& material)
    {
        if (!String(material.name) || !Int(static_cast<int>(material.diffuse.value)) ||
            !Int(material.textures.Count()))
            return false;
        for (const QX_Texture& texture : material.textures)
            if (!String(texture.fileName) || !Int(static_cast<int>(texture.type)) ||
                !Int(texture.mappingChannel) || !Bool(texture.on))
                return false;
        return true;
    }

    // Mapping references are nested: each plug-in is followed by its own channel count and
    // channels. An object without any stores just the count 0.
    bool Attributes(const QX_ObjectAttributes& attributes, bool withId)
    {
        if ((withId && !Uuid(attributes.id)) || !String(attributes.name) ||
            !Int(attributes.layerIndex) || !Int(attributes.materialIndex))
            return false;
        const QX_ClassArray<QX_MappingRef>& refs = attributes.renderingAttributes.MappingRefs();
        if (!Int(refs.Count()))
            return false;
        for (const QX_MappingRef& ref : refs)
        {
            if (!Uuid(ref.PlugInId()) || !Int(ref.MappingChannelCount()))
                return false;
            for (const QX_MappingChannel& channel : ref.MappingChannels())
                if (!Int(channel.channel) || !Uuid(channel.mappingId))
                    return false;
        }
        return true;
    }

    bool MappingTag(const QX_MappingTag& tag)
    {
        return Uuid(tag.mappingId) && Int(tag.mappingType) &&
               Int(static_cast<int>(tag.mappingCRC)) && Xform(tag.meshXform);
    }

    // An array that is empty still stores its count of 0, so the layout is the same for every mesh
    // and the reader needs no flags for what is present.
    bool Mesh(const QX_Mesh& mesh)
    {
        if (!Array(mesh.m_vertices) || !Array(mesh.m_faces) || !Array(mesh.m_vertexNormals) ||
            !Array(mesh.m_faceNormals) || !Array(mesh.m_textureCoords) ||
            !Int(mesh.m_textureCoordSets.Count()))
            return false;
        for (const QX_TextureCoordinates& set : mesh.m_textureCoordSets)
            if (!MappingTag(set.tag) || !Int(set.dimension) || !Array(set.coordinates))
                return false;
        return Array(mesh.m_surfaceParams) && Array(mesh.m_colors) && Array(mesh.m_hidden) &&
               MappingTag(mesh.m_textureMappingTag) && MappingTag(mesh.m_colorMappingTag) &&
               Bytes(mesh.m_surfaceDomain, sizeof mesh.m_surfaceDomain) &&
               Bytes(mesh.m_surfaceScale, sizeof mesh.m_surfaceScale) &&
               Bytes(mesh.m_packedTextureDomain, sizeof mesh.m_packedTextureDomain) &&
               Bool(mesh.m_packedTextureRotated) && Int(mesh.m_hiddenCount);
    }

    // False with `error` set when the geometry is of a kind that documents cannot hold.
    bool Geometry(int index, const CVexaObject& object, std::string& error)
    {
        // An object without geometry gives null here. Each dynamic_cast of null is null again, so
        // such an object falls through to the error at the end instead of being written. Nothing
        // goes into the archive before the kind is known.
        const CVexaGeometry* geometry = object.Geometry();
        const int type = object.ObjectType();
        if (const auto* point = dynamic_cast<const CVexaPointGeometry*>(geometry))
            return Int(type) && Double(point->point.x) && Double(point->point.y) &&
                   Double(point->point.z);
        if (const auto* curve = dynamic_cast<const CVexaCurveGeometry*>(geometry))
            return Int(type) && Array(curve->points);
        if (const auto* mesh = dynamic_cast<const CVexaMeshGeometry*>(geometry))
            return Int(type) && Mesh(mesh->mesh);
#if VEXA_HAS_SHAPES
        if (const auto* shape = dynamic_cast<const CVexaShapeGeometry*>(geometry))
        {
            // Checked ahead of ToText, because a record without a shape is one the reader would
            // refuse.
            if (shape->shape.IsNull())
            {
                error = DescribeObject(index, object) + " holds an empty shape";
                return false;
            }
            std::string text = shape->shape.ToText();
            // When the kernel gives the same text for the shape as it gave right after reading it,
            // the shape has not changed, and the text that stood in the file is written instead.
            // This keeps an opened and saved document the same byte for byte although the kernel
            // words the shape differently. TakeShape sets both strings; an empty rewrittenText
            // means that there is nothing to substitute.
            if (!shape->rewrittenText.empty() && text == shape->rewrittenText)
                text = shape->storedText;
            // The size goes into the file as a 32-bit int, so a longer text would store a wrong
            // count.
            if (text.size() > static_cast<size_t>(INT_MAX))
            {
                error = DescribeObject(index, object) + " holds a shape too large to store";
                return false;
            }
            return Int(type) && Int(static_cast<int>(text.size())) &&
                   Bytes(text.data(), text.size());
        }
#endif
        // Reached by null and by every kind not handled above. `error` is set, so the save ends
        // with a message that names the object instead of silently dropping it.
        const QX_ClassId* classId = geometry != nullptr ? geometry->ClassId() : nullptr;
        error = DescribeObject(index, object) +
                " holds geometry of a kind documents cannot store (" +
                (classId != nullptr ? classId->ClassName() : "none") + ")";
        return false;
    }

    // A record that cannot be written costs a warning, not the save: only a failure of the archive
    // returns false. `whose` goes in front of the object's description and is empty for the
    // object's own records.
    bool UserData(int index, const CVexaObject& object, const QX_Object& holder, const char* whose)
    {
        std::vector<const QX_UserData*> leftOut;
        if (!m_out.WriteObjectUserData(holder, &leftOut))
            return false;
        if (m_warnings != nullptr)
            for (const QX_UserData* record : leftOut)
            {
                const QX_ClassId* classId = record->ClassId();
                m_warnings->push_back("The user data record " + Describe(record->UserDataId()) +
                                      " (" + (classId != nullptr ? classId->ClassName() : "") +
                                      ") of " + whose + DescribeObject(index, object) +
                                      " could not be written and was left out.");
            }
        return true;
    }

    // The identifier comes first and the geometry ahead of both sets of user data. The reader
    // depends on this order: it needs the geometry, then the object, before it has something to
    // hang the records on.
    bool Object(int index, const CVexaObject& object, std::string& error)
    {
        if (!Attributes(object.Attributes(), true))
            return false;
        const CVexaHistoryRecord* history = object.History();
        if (!Bool(history != nullptr))
            return false;
        if (history != nullptr)
        {
            if (!String(history->commandName) || !Int(history->inputObjects.Count()))
                return false;
            for (const QX_UUID& id : history->inputObjects)
                if (!Uuid(id))
                    return false;
        }
        // Geometry must stay the first operand: it refuses an object whose geometry is null, and
        // only that makes the dereference in the next operand valid.
        return Geometry(index, object, error) &&
               UserData(index, object, *object.Geometry(), "the geometry of ") &&
               UserData(index, object, object, "");
    }

    CVexaDocumentOutput& m_out;
    // Null when the caller does not want to hear of records left out.
    std::vector<std::string>* m_warnings;
};

} // namespace

// Reading. A class of its own, outside the unnamed namespace, because the document lets it
// set what its public operations would announce as changes.
class CVexaDocumentReader
{
public:
    // `name` serves the messages only. The input is referred to and must outlive the reader; a
    // reader is good for one document, as its pending lists and its error are not reset.
    CVexaDocumentReader(CVexaDocumentInput& in, const std::string& name) : m_in(in), m_name(name) {}

    std::unique_ptr<CVexaDoc> Document(std::string& error)
    {
        // The document is built apart and handed out only when all of it has been read, so a
        // caller gets either a complete document or null with a message, never a part of one.
        auto doc = std::make_unique<CVexaDoc>();
        bool ok = false;
        try
        {
            ok = Read(*doc);
        }
        catch (const std::bad_alloc&)
        {
            // Counts are checked against the bytes at hand, yet a large file can still need more
            // memory than there is, so running out is an ordinary outcome here.
            SetError(Quoted(m_name) + " cannot be read: there is not enough memory.");
        }
        catch (const std::exception& e)
        {
            SetError(Quoted(m_name) + " cannot be read: " + e.what() + ".");
        }
        if (!ok)
        {
            // The plain sentence stands in for a failure that left no reason, so `error` is never
            // empty when null is returned.
            error = m_error.empty() ? Quoted(m_name) + " cannot be read." : m_error;
            return nullptr;
        }
        // Loading is not something the user did: no undo step is left for it, and the document
        // counts as unchanged. Both calls must follow the adding of the objects.
        doc->ClearUndo();
        doc->SetModified(false);
        error.clear();
        return doc;
    }

private:
    struct Record
    {
        size_t start = 0; // offset of the tag
        uint32_t tag = 0;
        size_t end = 0; // offset after the body
    };

    // An object that has been read completely but waits outside the document until every record
    // and shape is known to be good.
    struct PendingObject
    {
        std::unique_ptr<CVexaObject> object;
        // Where the record's tag stands, for the message when the document refuses the object.
        size_t recordStart = 0;
    };

#if VEXA_HAS_SHAPES
    struct PendingShape
    {
        // Stays valid while PendingObject entries are moved about, because the geometry itself
        // lies on the heap and only the pointers to it move. It is used before AddObjects gives
        // the objects away.
        CVexaShapeGeometry* geometry = nullptr; // owned by its object
        size_t textAt = 0;                      // offset of the text's byte count
        size_t typeAt = 0;
        int type = 0;
        std::string text;
    };
#endif

    // The first error wins. The innermost failure knows the exact place and cause, so callers
    // further out may add their general message without covering it.
    void SetError(std::string text)
    {
        if (m_error.empty())
            m_error = std::move(text);
    }

    // Always returns false, so a check can report and leave in one statement. Offsets count from
    // the start of the stream, not of the record.
    bool Fail(size_t offset, const std::string& problem)
    {
        SetError(Quoted(m_name) + " is damaged at byte " + std::to_string(offset) + ": " + problem +
                 ".");
        return false;
    }

    // A read of `count` bytes at `at` was refused: the file is cut short, or the value runs
    // past the end of its record, or the file itself failed.
    bool Short(size_t at, size_t count, const char* what)
    {
        // The tests go from the outermost cause inwards: a disk error or a file that shrank would
        // otherwise look like damage. For the last two, a value of 24 bytes at 1000 ends outside a
        // file of 1010 bytes, while in a file of 5000 bytes it can only have crossed the limit of
        // its record.
        if (m_in.FileError() != 0)
        {
            SetError(Quoted(m_name) + " cannot be read at byte " + std::to_string(at) + ": " +
                     std::strerror(m_in.FileError()) + ".");
            return false;
        }
        if (m_in.FileEndedEarly())
            return Fail(at, std::string("the file ended while ") + what +
                                " was read (it was changed meanwhile)");
        if (at + count > m_in.Size())
            return Fail(at, std::string("the file ends inside ") + what);
        return Fail(at, std::string(what) + " runs past the end of its record");
    }

    bool Bytes(void* bytes, size_t count, const char* what)
    {
        // Noted before the read, so that a failure is reported at the start of the value wherever
        // the read stopped.
        const size_t at = m_in.Position();
        return m_in.ReadChar(count, bytes) || Short(at, count, what);
    }
    bool Int(int& value, const char* what)
    {
        const size_t at = m_in.Position();
        return m_in.ReadInt(value) || Short(at, 4, what);
    }
    bool Double(double& value, const char* what)
    {
        return Bytes(&value, sizeof value, what);
    }
    bool Uuid(QX_UUID& id, const char* what)
    {
        const size_t at = m_in.Position();
        return m_in.ReadUuid(id) || Short(at, kUuidSize, what);
    }
    bool Bool(bool& value, const char* what)
    {
        const size_t at = m_in.Position();
        uint8_t byte = 0;
        if (!Bytes(&byte, 1, what))
            return false;
        // Read as a byte and tested first, because a bool holding anything but 0 or 1 is undefined
        // behaviour. Taking 2 as true would also turn into 1 at the next save and change the file.
        if (byte > 1)
            return Fail(at, std::string(what) + " is " + std::to_string(byte) +
                                ", neither 0 (false) nor 1 (true)");
        value = byte != 0;
        return true;
    }
    bool Xform(QX_Xform& xform, const char* what)
    {
        return Bytes(xform.m, sizeof xform.m, what);
    }

    // A count of things of at least `size` bytes each, checked against the bytes left in the
    // record before anyone allocates for it.
    bool Count(int& count, size_t size, const char* what)
    {
        const size_t at = m_in.Position();
        if (!Int(count, what))
            return false;
        if (count < 0)
            return Fail(at, std::string(what) + " is negative (" + std::to_string(count) + ")");
        const size_t left = m_in.BytesRemaining();
        // Division avoids a product that could overflow. With 1000 bytes left and mappings of at
        // least 413 bytes, 1000 / 413 = 2, so a count of 3 is refused before anything is
        // allocated. A pass is no promise that the elements fit, since they may be longer than the
        // minimum; their own reads still check.
        if (size != 0 && static_cast<size_t>(count) > left / size)
        {
            // The limit equals the file's size when the record reaches to the very end of the
            // file, so the message names the file in that case.
            const bool beyondFile = m_in.Limit() == m_in.Size();
            return Fail(at, std::string(what) + " (" + std::to_string(count) + ") needs " +
                                std::to_string(static_cast<uint64_t>(count) * size) +
                                " bytes, but only " + std::to_string(left) + " remain in the " +
                                (beyondFile ? "file" : "record"));
        }
        return true;
    }

    bool String(QX_wString& text, const char* what)
    {
        int count = 0;
        if (!Count(count, 2, what))
            return false;
        // Allocating is bounded by now: Count has made sure that two bytes per unit are left in
        // the record.
        std::u16string units(static_cast<size_t>(count), u'\0');
        if (!Bytes(units.data(), 2 * units.size(), what))
            return false;
        text = QX_wString(std::u16string_view(units));
        return true;
    }

    template <class T> bool Array(QX_SimpleArray<T>& array, const char* what)
    {
        int count = 0;
        if (!Count(count, sizeof(T), what))
            return false;
        array.Empty();
        // Filled straight from the file: no clearing pass over memory about to be written.
        T* first = array.AppendUnwritten(count);
        // If this read fails, the array keeps elements without defined values. That is harmless
        // only because each caller gives up at once and the object being filled is thrown away.
        return Bytes(first, sizeof(T) * static_cast<size_t>(count), what);
    }

    bool Header()
    {
        if (m_in.Size() == 0)
        {
            SetError(Quoted(m_name) + " is empty, not a document.");
            return false;
        }
        char magic[sizeof VEXA_DOCUMENT_MAGIC] = {};
        // Only the bytes present are compared, which tells a document cut off early from some
        // other file. Five bytes equal to the start of the magic are reported as damage at byte 5;
        // five different ones as not being a document.
        const size_t have = std::min(m_in.Size(), sizeof magic);
        if (!Bytes(magic, have, "the header"))
            return false;
        if (std::memcmp(magic, VEXA_DOCUMENT_MAGIC, have) != 0)
        {
            SetError(Quoted(m_name) +
                     " is not a document: it does not begin with \"Vexa document\".");
            return false;
        }
        if (have < sizeof magic)
            return Fail(have, "the file ends inside the header");
        const size_t at = m_in.Position();
        int version = 0;
        if (!Int(version, "the format version"))
            return false;
        // Kept apart from damage, because the file may be perfectly good. This test must precede
        // any reading of records, whose layout in a newer format is unknown here.
        if (version > VEXA_DOCUMENT_VERSION)
        {
            SetError(Quoted(m_name) + " was written by a newer version of the program (format " +
                     std::to_string(version) + "; this one reads format " +
                     std::to_string(VEXA_DOCUMENT_VERSION) + " and older).");
            return false;
        }
        if (version < 1)
            return Fail(at, "the format version is " + std::to_string(version));
        return true;
    }

    bool BeginRecord(Record& record)
    {
        // Expects the limit to be the whole stream, as it is after the header and after EndRecord;
        // a limit left from an earlier record would make the length check below refuse this one.
        record.start = m_in.Position();
        uint64_t length = 0;
        if (!Bytes(&record.tag, 4, "a record's tag"))
            return false;
        if (!Bytes(&length, sizeof length, "a record's length"))
            return false;
        const size_t left = m_in.BytesRemaining();
        // Compared in 64 bits before the length is added to the position, so a huge value cannot
        // wrap round to an `end` that looks valid.
        if (length > left)
            return Fail(record.start + 4, "the record claims " + std::to_string(length) +
                                              " bytes, but the file holds only " +
                                              std::to_string(left) + " more");
        record.end = m_in.Position() + static_cast<size_t>(length);
        // From here on every read and every Count is held to this record, so a wrong count inside
        // it cannot take bytes from the next one.
        m_in.SetLimit(record.end);
        return true;
    }

    bool EndRecord(const Record& record)
    {
        // The limit keeps the position from passing `end`, so a difference means bytes left over.
        // With a body from 32 to 132 read only up to 130, the message speaks of 2 bytes. Skipping
        // them silently would lose them at the next save.
        if (m_in.Position() != record.end)
            return Fail(m_in.Position(), "the record that begins at byte " +
                                             std::to_string(record.start) + " ends " +
                                             ByteCount(record.end - m_in.Position()) +
                                             " after its contents");
        // Without this the next BeginRecord would find 0 bytes remaining.
        m_in.SetLimit(m_in.Size());
        return true;
    }

    // Undoes Tag, lowest byte first, with '?' for bytes that do not print, so a damaged tag cannot
    // put control characters into a message.
    static std::string TagText(uint32_t tag)
    {
        std::string text;
        for (int i = 0; i < 4; ++i)
        {
            const char c = static_cast<char>(tag >> (8 * i));
            text += c >= 0x20 && c < 0x7F ? c : '?';
        }
        return text;
    }

    bool Read(CVexaDoc& doc)
    {
        if (!Header())
            return false;
        // Properties, mappings and materials, once each and in this order, then objects.
        const uint32_t leading[] = {kPropertiesTag, kMappingsTag, kMaterialsTag};
        // Each of the three must be there even when its table is empty. A missing one shows up as
        // the next record standing in its place.
        for (uint32_t expected : leading)
        {
            Record record;
            if (!BeginRecord(record))
                return false;
            if (record.tag != expected)
                return Fail(record.start, "a record \"" + TagText(record.tag) +
                                              "\" stands where \"" + TagText(expected) +
                                              "\" belongs");
            bool ok = false;
            if (expected == kPropertiesTag)
                ok = Properties(doc);
            else if (expected == kMappingsTag)
                ok = Mappings(doc);
            else
                ok = Materials(doc);
            if (!ok || !EndRecord(record))
                return false;
        }

        // All objects go in as one step, taken off the undo record at the end.
        doc.BeginUndoRecord(u"Open");
        // Ends the undo record on every way out, exceptions included. It runs as Read returns, and
        // so before Document calls ClearUndo.
        struct Closer
        {
            CVexaDoc& doc;
            ~Closer() { doc.EndUndoRecord(); }
        } closer{doc};
        // Lives across all object records, since an identifier has to be unique in the whole
        // document.
        UuidSet ids;
        for (;;)
        {
            Record record;
            // The loop has no test for the end of the file: running out of bytes before "END."
            // fails here, so a file cut exactly between two records is refused as well.
            if (!BeginRecord(record))
                return false;
            if (record.tag == kEndTag)
            {
                if (!EndRecord(record))
                    return false;
                // Bytes after the end record would vanish when the document is saved again, so
                // they are refused and not ignored.
                if (m_in.BytesRemaining() != 0)
                    return Fail(m_in.Position(), "the document ends, but the file goes on for " +
                                                     ByteCount(m_in.BytesRemaining()));
                // Only now, with the framing of the whole file proved good, are shapes read and
                // objects added. A damaged file is thus turned away without starting the child
                // process.
                return AddObjects(doc);
            }
            if (record.tag != kObjectTag)
                return Fail(record.start,
                            "a record \"" + TagText(record.tag) + "\" stands where objects belong");
            if (!Object(record, ids) || !EndRecord(record))
                return false;
        }
    }

    bool Properties(CVexaDoc& doc)
    {
        // Everything goes into local values first and reaches the document only when the whole
        // record has been read.
        CVexaDocProperties properties;
        QX_MeshParameters& p = properties.renderMeshParameters;
        QX_ObjectAttributes defaults;
        if (!Double(p.tolerance, "the render mesh tolerance") ||
            !Double(p.relativeTolerance, "the relative render mesh tolerance") ||
            !Double(p.minimumEdgeLength, "the minimum edge length") ||
            !Double(p.maximumEdgeLength, "the maximum edge length") ||
            !Double(p.gridAngle, "the grid angle") ||
            !Double(p.gridAspectRatio, "the grid aspect ratio") ||
            !Int(p.gridMinCount, "the minimum grid count") ||
            !Int(p.gridMaxCount, "the maximum grid count") || !Bool(p.refine, "the refine flag") ||
            !Bool(p.jaggedSeams, "the jagged seams flag") ||
            !Bool(p.simplePlanes, "the simple planes flag") ||
            !Double(properties.absoluteTolerance, "the absolute tolerance") ||
            !String(properties.unitName, "the unit name") ||
            !String(properties.notes, "the notes") || !Attributes(defaults, false, nullptr))
            return false;
        // Set as stored, not through SetProperties: a document being read is nobody's yet,
        // so there is no one to tell, and values equal but for their bits (-0) stay as they
        // were written.
        doc.m_properties = properties;
        doc.SetDefaultAttributes(defaults);
        return true;
    }

    bool Mappings(CVexaDoc& doc)
    {
        int count = 0;
        if (!Count(count, kMinMappingSize, "the number of texture mappings"))
            return false;
        // Objects refer to mappings by identifier, so two with the same one would make those
        // references ambiguous.
        UuidSet ids;
        for (int i = 0; i < count; ++i)
        {
            QX_TextureMapping mapping;
            const size_t idAt = m_in.Position();
            int type = 0, projection = 0;
            if (!Uuid(mapping.id, "a texture mapping's identifier") ||
                !String(mapping.name, "a texture mapping's name"))
                return false;
            // Noted here because type and projection are judged only after the whole mapping has
            // been read, when the position has moved on.
            const size_t typeOffset = m_in.Position();
            if (!Int(type, "a texture mapping's type") ||
                !Int(projection, "a texture mapping's projection") ||
                !Bool(mapping.capped, "a texture mapping's capping") ||
                !Xform(mapping.pointTransform, "a texture mapping's point transform") ||
                !Xform(mapping.normalTransform, "a texture mapping's normal transform") ||
                !Xform(mapping.uvwTransform, "a texture mapping's texture transform"))
                return false;
            if (QX_UuidIsNil(mapping.id))
                return Fail(idAt, "a texture mapping has no identifier");
            if (!ids.insert(mapping.id).second)
                return Fail(idAt, "the texture mapping identifier " + Describe(mapping.id) +
                                      " repeats an earlier one");
            // Box has to be the last enumerator for this test to hold. A type added after it would
            // be written but refused here until the bound is moved.
            if (type < 0 || type > static_cast<int>(QX_TextureMapping::Type::Box))
                return Fail(typeOffset,
                            "texture mapping type " + std::to_string(type) + " is unknown");
            // The projection stands 4 bytes behind the type, hence the offset; Ray is its upper
            // bound in the same way.
            if (projection < 0 || projection > static_cast<int>(QX_TextureMapping::Projection::Ray))
                return Fail(typeOffset + 4, "texture mapping projection " +
                                                std::to_string(projection) + " is unknown");
            mapping.type = static_cast<QX_TextureMapping::Type>(type);
            mapping.projection = static_cast<QX_TextureMapping::Projection>(projection);
            if (!doc.TextureMappingTable().AddTextureMapping(mapping))
                return Fail(idAt,
                            "the document refuses the texture mapping " + Describe(mapping.id));
        }
        return true;
    }

    bool Materials(CVexaDoc& doc)
    {
        // Materials are added in the order in which they are stored, the order the writer walked
        // the table in, because objects name their material by index.
        int count = 0;
        if (!Count(count, kMinMaterialSize, "the number of materials"))
            return false;
        for (int i = 0; i < count; ++i)
        {
            QX_Material material;
            int diffuse = 0, textureCount = 0;
            if (!String(material.name, "a material's name") ||
                !Int(diffuse, "a material's diffuse colour") ||
                !Count(textureCount, kMinTextureSize, "the number of a material's textures"))
                return false;
            material.diffuse = QX_Color(static_cast<uint32_t>(diffuse));
            for (int t = 0; t < textureCount; ++t)
            {
                QX_Texture texture;
                int type = 0;
                if (!String(texture.fileName, "a texture's file name"))
                    return false;
                const size_t typeAt = m_in.Position();
                if (!Int(type, "a texture's type") ||
                    !Int(texture.mappingChannel, "a texture's mapping channel") ||
                    !Bool(texture.on, "a texture's on flag"))
                    return false;
                // Tested before the cast, so that no texture ever holds a value outside its
                // enumeration. Environment must remain the last one.
                if (type < 0 || type > static_cast<int>(QX_Texture::Type::Environment))
                    return Fail(typeAt, "texture type " + std::to_string(type) + " is unknown");
                texture.type = static_cast<QX_Texture::Type>(type);
                material.AddTexture(texture);
            }
            doc.MaterialTable().AddMaterial(material);
        }
        return true;
    }

    // idAt: where the identifier is read (nullptr: the attributes have none).
    bool Attributes(QX_ObjectAttributes& attributes, bool withId, size_t* idAt)
    {
        // `idAt` is written only in this branch, so null is allowed exactly when `withId` is
        // false. It is set before the read, because Object needs the place to report an identifier
        // that reads well but is nil or repeated.
        if (withId)
        {
            *idAt = m_in.Position();
            if (!Uuid(attributes.id, "the object's identifier"))
                return false;
        }
        int refCount = 0;
        if (!String(attributes.name, "the object's name") ||
            !Int(attributes.layerIndex, "the object's layer") ||
            !Int(attributes.materialIndex, "the object's material index") ||
            !Count(refCount, kMinMappingRefSize, "the number of mapping references"))
            return false;
        // Starts empty for every set of attributes: a plug-in may have one reference per object,
        // not one per document.
        UuidSet plugIns;
        for (int r = 0; r < refCount; ++r)
        {
            const size_t at = m_in.Position();
            QX_UUID plugInId;
            int channelCount = 0;
            if (!Uuid(plugInId, "a mapping reference's plug-in") ||
                !Count(channelCount, kMappingChannelSize, "the number of mapping channels"))
                return false;
            if (!plugIns.insert(plugInId).second)
                return Fail(at,
                            "a second mapping reference names the plug-in " + Describe(plugInId));
            QX_MappingRef& ref = attributes.renderingAttributes.AddMappingRef(plugInId);
            for (int c = 0; c < channelCount; ++c)
            {
                int channel = 0;
                QX_UUID mappingId;
                if (!Int(channel, "a mapping channel's number") ||
                    !Uuid(mappingId, "a mapping channel's mapping"))
                    return false;
                ref.AddMappingChannel(channel, mappingId);
            }
        }
        return true;
    }

    bool MappingTag(QX_MappingTag& tag, const char* what)
    {
        // The CRC is stored as a signed int and cast back, which returns the same 32 bits.
        int crc = 0;
        if (!Uuid(tag.mappingId, what) || !Int(tag.mappingType, what) || !Int(crc, what) ||
            !Xform(tag.meshXform, what))
            return false;
        tag.mappingCRC = static_cast<uint32_t>(crc);
        return true;
    }

    bool Mesh(QX_Mesh& mesh)
    {
        if (!Array(mesh.m_vertices, "the number of vertices"))
            return false;
        // Kept for the messages below, which work out the place of a face from it.
        const size_t faceCountAt = m_in.Position();
        if (!Array(mesh.m_faces, "the number of faces"))
            return false;
        if (mesh.FaceCount() == 0)
            return Fail(faceCountAt, "the mesh has no faces");
        // Faces naming missing vertices would send every reader of the mesh out of bounds.
        const int vertexCount = mesh.VertexCount();
        for (int f = 0; f < mesh.FaceCount(); ++f)
            for (int corner = 0; corner < 4; ++corner)
            {
                // All four corners are tested. The offset steps over the count and the faces
                // before: corner 1 of face 2 lies 4 + 16 * 2 + 4 * 1 = 40 bytes after faceCountAt.
                const int v = mesh.m_faces[f].vi[corner];
                if (v < 0 || v >= vertexCount)
                    return Fail(faceCountAt + 4 + 16 * static_cast<size_t>(f) + 4 * corner,
                                "face " + std::to_string(f) + " names vertex " + std::to_string(v) +
                                    ", but the mesh has " + std::to_string(vertexCount) +
                                    " vertices");
            }
        int setCount = 0;
        if (!Array(mesh.m_vertexNormals, "the number of vertex normals") ||
            !Array(mesh.m_faceNormals, "the number of face normals") ||
            !Array(mesh.m_textureCoords, "the number of texture coordinates") ||
            !Count(setCount, kMinCoordinateSetSize, "the number of texture coordinate sets"))
            return false;
        for (int s = 0; s < setCount; ++s)
        {
            // Filled in place. A failure half way leaves an incomplete set in the mesh, which is
            // thrown away with the rest of the document.
            QX_TextureCoordinates& set = mesh.m_textureCoordSets.AppendNew();
            if (!MappingTag(set.tag, "a texture coordinate set's mapping tag") ||
                !Int(set.dimension, "a texture coordinate set's dimension") ||
                !Array(set.coordinates, "the number of a set's texture coordinates"))
                return false;
        }
        if (!Array(mesh.m_surfaceParams, "the number of surface parameters") ||
            !Array(mesh.m_colors, "the number of vertex colours"))
            return false;

        // Hidden flags are bools: only bytes 0 and 1 may become one.
        int hiddenCount = 0;
        if (!Count(hiddenCount, 1, "the number of hidden flags"))
            return false;
        const size_t flagsAt = m_in.Position();
        // The bytes are gathered in a buffer of their own, because Array would copy them straight
        // into bools before they could be tested.
        std::vector<uint8_t> flags(static_cast<size_t>(hiddenCount));
        if (!Bytes(flags.data(), flags.size(), "the hidden flags"))
            return false;
        mesh.m_hidden.Empty();
        mesh.m_hidden.Reserve(hiddenCount);
        for (size_t i = 0; i < flags.size(); ++i)
        {
            // flagsAt + i is exact, since each flag takes a single byte in the file.
            if (flags[i] > 1)
                return Fail(flagsAt + i, "hidden flag " + std::to_string(i) + " is " +
                                             std::to_string(flags[i]) +
                                             ", neither 0 (false) nor 1 (true)");
            mesh.m_hidden.Append(flags[i] != 0);
        }

        return MappingTag(mesh.m_textureMappingTag, "the mesh's texture mapping tag") &&
               MappingTag(mesh.m_colorMappingTag, "the mesh's colour mapping tag") &&
               Bytes(mesh.m_surfaceDomain, sizeof mesh.m_surfaceDomain, "the surface domain") &&
               Bytes(mesh.m_surfaceScale, sizeof mesh.m_surfaceScale, "the surface scale") &&
               Bytes(mesh.m_packedTextureDomain, sizeof mesh.m_packedTextureDomain,
                     "the packed texture domain") &&
               Bool(mesh.m_packedTextureRotated, "the packed texture rotation flag") &&
               Int(mesh.m_hiddenCount, "the hidden count");
    }

    // `geometry` is set only on success. `typeAt` is where the type code stands, so that an
    // unknown code, or later a shape of another type, is reported there.
    bool Geometry(int type, size_t typeAt, std::unique_ptr<CVexaGeometry>& geometry)
    {
        switch (type)
        {
        case QX_PointObject:
        {
            auto point = std::make_unique<CVexaPointGeometry>();
            if (!Double(point->point.x, "the point") || !Double(point->point.y, "the point") ||
                !Double(point->point.z, "the point"))
                return false;
            geometry = std::move(point);
            return true;
        }
        case QX_CurveObject:
        {
            auto curve = std::make_unique<CVexaCurveGeometry>();
            if (!Array(curve->points, "the number of curve points"))
                return false;
            geometry = std::move(curve);
            return true;
        }
        case QX_MeshObject:
        {
            auto mesh = std::make_unique<CVexaMeshGeometry>();
            if (!Mesh(mesh->mesh))
                return false;
            geometry = std::move(mesh);
            return true;
        }
        // Both are stored as the same kind of text, so the code alone cannot be trusted to match;
        // TakeShape compares it with the shape once that is read.
        case QX_SurfaceObject:
        case QX_BrepObject:
            return Shape(type, typeAt, geometry);
        default:
            return Fail(typeAt, "object type " + std::to_string(type) + " is unknown");
        }
    }

    bool Shape(int type, size_t typeAt, std::unique_ptr<CVexaGeometry>& geometry)
    {
        // The place of the byte count, not of the text, is what messages about this shape give.
        const size_t at = m_in.Position();
        int size = 0;
        if (!Count(size, 1, "the size of the shape's text"))
            return false;
        std::string text(static_cast<size_t>(size), '\0');
        if (!Bytes(text.data(), text.size(), "the shape's text"))
            return false;
#if VEXA_HAS_SHAPES
        // The shape comes once every record has been read (ReadShapes); its records hang on
        // the geometry meanwhile.
        auto shapeGeometry = std::make_unique<CVexaShapeGeometry>();
        // The raw pointer is taken before the unique_ptr is moved into `geometry`; the move leaves
        // the geometry at its address, so the pointer goes on being valid.
        m_shapes.push_back({shapeGeometry.get(), at, typeAt, type, std::move(text)});
        geometry = std::move(shapeGeometry);
        return true;
#else
        (void)type;
        (void)typeAt;
        (void)geometry;
        // The text has been read by this point, so a damaged size is reported as damage and only
        // an intact shape leads to this message.
        SetError(Quoted(m_name) + " holds a surface or brep at byte " + std::to_string(at) +
                 ", and this build has no CAD kernel to read it.");
        return false;
#endif
    }

    // The records have their own framing, read by the archive, which answers only yes or no. The
    // message therefore gives both the start of the records and the position where the archive
    // stopped.
    bool UserData(QX_Object& holder, const char* whose)
    {
        const size_t at = m_in.Position();
        if (m_in.ReadObjectUserData(holder))
            return true;
        return Fail(at, std::string("the user data records of ") + whose +
                            " are damaged or cut short (the damage was found at byte " +
                            std::to_string(m_in.Position()) + ")");
    }

    bool Object(const Record& record, UuidSet& ids)
    {
        QX_ObjectAttributes attributes;
        size_t idAt = 0;
        if (!Attributes(attributes, true, &idAt))
            return false;
        if (QX_UuidIsNil(attributes.id))
            return Fail(idAt, "the object has no identifier");
        // `ids` is shared by all calls for this file; insert answers false when an earlier object
        // has the identifier.
        if (!ids.insert(attributes.id).second)
            return Fail(idAt, "the object identifier " + Describe(attributes.id) +
                                  " repeats that of an earlier object");

        bool hasHistory = false;
        // Stays null when the flag is 0, and is passed on as null below.
        std::unique_ptr<CVexaHistoryRecord> history;
        if (!Bool(hasHistory, "the history flag"))
            return false;
        if (hasHistory)
        {
            history = std::make_unique<CVexaHistoryRecord>();
            int inputCount = 0;
            if (!String(history->commandName, "the history's command name") ||
                !Count(inputCount, kUuidSize, "the number of the history's input objects"))
                return false;
            for (int i = 0; i < inputCount; ++i)
            {
                QX_UUID id;
                if (!Uuid(id, "an input object of the history"))
                    return false;
                history->inputObjects.Append(id);
            }
        }

        const size_t typeAt = m_in.Position();
        int type = 0;
        std::unique_ptr<CVexaGeometry> geometry;
        if (!Int(type, "the object's type") || !Geometry(type, typeAt, geometry) ||
            !UserData(*geometry, "the object's geometry"))
            return false;
        // The geometry's records had to be read before this, both because they come first in the
        // file and because `geometry` is empty after the move.
        auto object = std::make_unique<CVexaObject>(std::move(geometry), attributes);
        if (!UserData(*object, "the object"))
            return false;
        object->SetHistory(history.get());
        m_objects.push_back({std::move(object), record.start});
        return true;
    }

    // The objects go into the document once their shapes are read.
    bool AddObjects(CVexaDoc& doc)
    {
        // Has to come first: the geometries are filled through the pointers in m_shapes while the
        // objects still belong to m_objects, so the document never receives a geometry whose shape
        // is missing.
        if (!ReadShapes())
            return false;
        // File order is kept, so the next save writes the objects in the same sequence.
        for (PendingObject& pending : m_objects)
            if (doc.AddObject(std::move(pending.object)) == nullptr)
                return Fail(pending.recordStart,
                            "the document refuses the object: " + doc.LastError());
        return true;
    }

    bool ReadShapes()
    {
#if VEXA_HAS_SHAPES
        // Documents without surfaces or breps need no child process.
        if (m_shapes.empty())
            return true;
        std::vector<const std::string*> texts;
        // The strings stay in m_shapes. No entry may be added from here on, as growing the vector
        // would move them and leave these pointers dangling.
        for (const PendingShape& pending : m_shapes)
            texts.push_back(&pending.text);
        size_t failed = 0;
        std::string reason;
        // Index i of the check is entry i of m_shapes. TakeShape runs for a text only after the
        // child has got through the same one, so this process never reads a text that has just
        // crashed the child.
        if (CShapeTextCheck::Run(
                texts,
                [this](size_t index, std::string&& rewritten)
                { return TakeShape(m_shapes[index], std::move(rewritten)); },
                failed, reason))
            return true;
        if (reason.empty())
            return false; // TakeShape said why
        // No text is to blame here, as the child could not be started, so the message speaks of
        // the whole file and gives no offset.
        if (failed >= m_shapes.size())
        {
            SetError(Quoted(m_name) + " cannot be read: its shapes cannot be checked (" + reason +
                     ").");
            return false;
        }
        return Fail(m_shapes[failed].textAt, reason);
#else
        return true;
#endif
    }

#if VEXA_HAS_SHAPES
    // A text the check got through; `rewritten` is the text the kernel wrote for it there.
    bool TakeShape(PendingShape& pending, std::string&& rewritten)
    {
        std::string problem;
        // Read a second time, because a shape built in the child's memory cannot be handed over;
        // only its text crosses the pipe.
        CVexaShape shape = CVexaShape::FromText(pending.text, problem);
        if (shape.IsNull())
            return Fail(pending.textAt,
                        "the CAD kernel refuses the shape's text (" + problem + ")");
        // Without this test an object stored as a surface could come back as a brep and be saved
        // under another type code than before.
        if (shape.ObjectType() != pending.type)
            return Fail(pending.typeAt,
                        "the object is stored as type " + std::to_string(pending.type) +
                            ", but its shape makes type " + std::to_string(shape.ObjectType()));
        pending.geometry->shape = std::move(shape);
        // Both texts are kept only when they differ; the writer then puts the stored one back as
        // long as the shape is unchanged. When they are equal the strings stay empty and ToText
        // alone gives the same bytes.
        if (rewritten != pending.text)
        {
            // The string can be moved away although the check still points to it: the child works
            // on its own copy, and the parent asks only for the sizes of texts that are yet to
            // start.
            pending.geometry->storedText = std::move(pending.text);
            pending.geometry->rewrittenText = std::move(rewritten);
        }
        return true;
    }
#endif

    CVexaDocumentInput& m_in;
    std::string m_name;
    // The first failure's message; empty while all goes well.
    std::string m_error;
    // In file order, and the owner of the geometries that m_shapes points into until AddObjects
    // hands the objects over.
    std::vector<PendingObject> m_objects;
#if VEXA_HAS_SHAPES
    std::vector<PendingShape> m_shapes;
#endif
};

// The bytes are needed only for the duration of the call. `name` stands for the file in messages,
// and the document gets no path from it.
std::unique_ptr<CVexaDoc> VexaReadDocument(const void* bytes, size_t size, const std::string& name,
                                           std::string& error)
{
    CVexaDocumentInput in(bytes, size);
    return CVexaDocumentReader(in, name).Document(error);
}

std::unique_ptr<CVexaDoc> VexaReadDocument(const std::string& path, std::string& error)
{
    // Without O_NONBLOCK, opening a pipe by mistake would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = Quoted(path) + " cannot be opened: " + std::strerror(errno) + ".";
        return nullptr;
    }
    struct stat info = {};
    std::unique_ptr<CVexaDoc> doc;
    // Asked of the open descriptor and not of the path, so the answers hold for the very file that
    // is read even if the path is pointed elsewhere meanwhile.
    if (::fstat(fd, &info) != 0)
        error = Quoted(path) + " cannot be read: " + std::strerror(errno) + ".";
    else if (S_ISDIR(info.st_mode))
        error = Quoted(path) + " is a folder, not a document.";
    else if (!S_ISREG(info.st_mode))
        error = Quoted(path) + " is not a regular file.";
    else
    {
        // The size taken here bounds every count read from the file.
        CVexaDocumentInput in(fd, static_cast<size_t>(info.st_size));
        // The input does not own the descriptor, so it is closed below, after reading has ended.
        // Document turns the standard exceptions into errors, which lets that close be reached.
        doc = CVexaDocumentReader(in, path).Document(error);
    }
    ::close(fd);
    // Only a document that was read completely takes on the path.
    if (doc)
        doc->SetPath(path);
    return doc;
}

namespace
{

// Turns the standard exceptions into a reason, so that a save which runs out of memory fails like
// any other. False with an empty reason means that the archive itself failed, and the caller has
// to say why.
bool WriteInto(const CVexaDoc& doc, CVexaDocumentOutput& out, std::string& reason,
               std::vector<std::string>* warnings)
{
    try
    {
        CWriter writer(out, warnings);
        return writer.Document(doc, reason);
    }
    catch (const std::bad_alloc&)
    {
        reason = "there is not enough memory";
    }
    catch (const std::exception& e)
    {
        reason = e.what();
    }
    return false;
}

} // namespace

bool VexaWriteDocument(const CVexaDoc& doc, std::vector<uint8_t>& bytes, std::string& error,
                       std::vector<std::string>* warnings)
{
    // Cleared at the start, so that warnings of an earlier save do not show up with this one,
    // whether it succeeds or not.
    if (warnings != nullptr)
        warnings->clear();
    CVexaDocumentOutput out;
    std::string reason;
    if (!WriteInto(doc, out, reason, warnings))
    {
        // An archive in memory has no file that could fail, so a failure without a reason is put
        // down to memory.
        error = "The document could not be written: " +
                (reason.empty() ? std::string("there is not enough memory") : reason) + ".";
        return false;
    }
    // The caller's bytes are replaced only here; after a failure they are as they were.
    bytes = std::move(out.Bytes());
    error.clear();
    return true;
}

bool VexaWriteDocument(const CVexaDoc& doc, const std::string& path, std::string& error,
                       std::vector<std::string>* warnings)
{
    if (warnings != nullptr)
        warnings->clear();
    // The lambda's false, with or without a reason, makes VexaReplaceFile drop the temporary file,
    // so a document that cannot be stored leaves the earlier file in place. The references it
    // captures are used only while this call runs.
    return VexaReplaceFile(
        path,
        [&](CVexaDocumentOutput& out, std::string& reason)
        { return WriteInto(doc, out, reason, warnings); },
        error);
}
