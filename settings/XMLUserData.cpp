#include "settings/XMLUserData.h"

#include "host/quxel/BinaryArchive.h"
#include "ulx/text/UTF.h"
#include "ulx/xml/XMLException.h"
#include "ulx/xml/XMLRootNode.h"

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

bool CUlxVx_XMLUserData::Write(QX_BinaryArchive& archive) const
{
    // Convert before writing anything, so that a text that cannot be stored leaves no
    // half-written record behind.
    const CUlxString text = m_root->String();
    CUlx_UTF utf;
    utf.SetWide(text.Text());
    const char* bytes = utf.GetUtf8();
    if (bytes == nullptr)
        return false;
    const int count = utf.Utf8Length();
    return archive.WriteInt(Version()) && archive.WriteInt(count) &&
           archive.WriteChar(static_cast<size_t>(count), bytes);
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
        SetToDefaults();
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
        ReportVersionError();
        return false;
    }
    m_root->Clear(false);

    if (version == 1)
    {
        QX_wString text;
        if (!archive.ReadString(text))
        {
            SetToDefaults();
            return false;
        }
        return ReadDocument(text.Array());
    }

    int count = 0;
    // The count comes from the file: check it against what is there before allocating.
    if (!archive.ReadInt(count) || count < 0 ||
        static_cast<size_t>(count) > archive.BytesRemaining())
    {
        SetToDefaults();
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(count) + 1);
    if (!archive.ReadChar(static_cast<size_t>(count), bytes.data()))
    {
        SetToDefaults();
        return false;
    }
    bytes[static_cast<size_t>(count)] = 0;
    CUlx_UTF utf;
    utf.SetUtf8(bytes.data(), count);
    return ReadDocument(utf.GetWide().Text());
}
