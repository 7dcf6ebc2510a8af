#include "settings/XMLUserData.h"

#include "host/quxel/BinaryArchive.h"
#include "host/quxel/MemoryArchive.h"
#include "ulx/text/UTF.h"
#include "ulx/xml/XMLException.h"
#include "ulx/xml/XMLRootNode.h"

#include <new>
#include <stdexcept>
#include <vector>

CUlxVx_XMLUserData::CUlxVx_XMLUserData() : m_root(new CUlx_XMLRootNode)
{
    SetCopyCount(1);
    SetUserDataId(QX_nil_uuid);
}

CUlxVx_XMLUserData::~CUlxVx_XMLUserData()
{
    delete m_root;
}

CUlxVx_XMLUserData& CUlxVx_XMLUserData::operator=(const CUlxVx_XMLUserData& other)
{
    if (this != &other)
    {
        QX_UserData::operator=(other);
        SetUserDataId(other.UserDataId());
        *m_root = *other.m_root;
    }
    return *this;
}

void CUlxVx_XMLUserData::ClearToRoot()
{
    m_root->Clear(false);
    m_root->SetTagName(u"xml");
}

void CUlxVx_XMLUserData::StartOver()
{
    // Out of memory even the defaults may not fit: the document is then left empty rather
    // than half read.
    try
    {
        SetToDefaults();
    }
    catch (const std::bad_alloc&)
    {
        m_root->Clear(true);
    }
}

bool CUlxVx_XMLUserData::Write(QX_BinaryArchive& archive) const
{
    try
    {
        // The whole body is made before the archive sees a byte, so that a text that cannot
        // be stored, or memory running out, leaves no half-written record behind.
        const CUlxString text = m_root->String();
        CUlx_UTF utf;
        utf.SetWide(text.Text());
        const char* bytes = utf.GetUtf8();
        if (bytes == nullptr)
            return false;
        const int count = utf.Utf8Length();
        QX_MemoryArchive body;
        if (!body.WriteInt(Version()) || !body.WriteInt(count) ||
            !body.WriteChar(static_cast<size_t>(count), bytes))
            return false;
        return archive.WriteChar(body.Bytes().size(), body.Bytes().data());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false; // a document too long for the record's byte count
    }
}

bool CUlxVx_XMLUserData::ReadDocument(const char16_t* text)
{
    try
    {
        m_root->ReadFromStream(text);
        return true;
    }
    catch (const CUlx_XMLException&)
    {
        // A damaged body must not reach the host's document reader; the archive keeps the
        // stored bytes, this record starts over.
        StartOver();
        return false;
    }
}

bool CUlxVx_XMLUserData::Read(QX_BinaryArchive& archive)
{
    int version = 0;
    if (!archive.ReadInt(version))
        return false;
    if (version > Version())
    {
        try
        {
            ReportVersionError();
        }
        catch (const std::bad_alloc&)
        {
            // The message is lost, the refusal stands.
        }
        return false;
    }
    try
    {
        return ReadBody(archive, version);
    }
    catch (const std::bad_alloc&)
    {
        StartOver();
        return false;
    }
}

bool CUlxVx_XMLUserData::ReadBody(QX_BinaryArchive& archive, int version)
{
    m_root->Clear(false);

    if (version == 1)
    {
        QX_wString text;
        if (!archive.ReadString(text))
        {
            StartOver();
            return false;
        }
        return ReadDocument(text.Array());
    }

    int count = 0;
    // The count comes from the file: check it against what is there before allocating.
    if (!archive.ReadInt(count) || count < 0 ||
        static_cast<size_t>(count) > archive.BytesRemaining())
    {
        StartOver();
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(count) + 1);
    if (!archive.ReadChar(static_cast<size_t>(count), bytes.data()))
    {
        StartOver();
        return false;
    }
    bytes[static_cast<size_t>(count)] = 0;
    CUlx_UTF utf;
    utf.SetUtf8(bytes.data(), count);
    return ReadDocument(utf.GetWide().Text());
}
