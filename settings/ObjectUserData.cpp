/*
 * Builds, copies and resets the settings record that an object carries. The constructor stamps the
 * identifiers and fills in the defaults, so CreateRecord yields a complete record; DuplicateObject
 * starts from such a record and overwrites it by assignment. Both answer an allocation failure
 * with null instead of letting the exception out.
 */
#include "settings/ObjectUserData.h"

#include "host/vexa/MessageBox.h"
#include "host/win/Debug.h"
#include "settings/PlugInId.h"
#include "settings/SimpleXMLSection.h"
#include "ulx/xml/XMLRootNode.h"

#include <memory>
#include <new>

// Unlike plain nothrow allocation, this also stops the allocation failures of the
// constructor's own document.
QX_Object* CCalvoraObjectUserData::CreateRecord()
{
    try
    {
        return new CCalvoraObjectUserData;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

bool CCalvoraObjectUserData::CopyRecord(const QX_Object* source, QX_Object* destination)
{
    return QX_CopyObject<CCalvoraObjectUserData>(source, destination);
}

CCalvoraObjectUserData::CCalvoraObjectUserData()
{
    SetUserDataId(UserDataUuid);
    SetApplicationId(CalvoraPlugInId);
    // During construction this call reaches this class's own version, even when a derived record
    // is being made.
    SetToDefaults();
}

CCalvoraObjectUserData::~CCalvoraObjectUserData() = default;

CCalvoraObjectUserData& CCalvoraObjectUserData::operator=(const CCalvoraObjectUserData& other)
{
    if (this != &other)
        CUlxVx_XMLUserData::operator=(other);
    return *this;
}

const QX_ClassId* CCalvoraObjectUserData::ClassId() const
{
    return &ClassRecord;
}

QX_Object* CCalvoraObjectUserData::DuplicateObject() const
{
    std::unique_ptr<CCalvoraObjectUserData> copy(
        static_cast<CCalvoraObjectUserData*>(CreateRecord()));
    if (copy == nullptr)
        return nullptr;
    // Assignment may run out of memory as well; the unique_ptr then deletes the unfinished copy.
    try
    {
        *copy = *this;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    return copy.release();
}

bool CCalvoraObjectUserData::GetDescription(QX_wString& description) const
{
    description = u"Calvora object data";
    return true;
}

void CCalvoraObjectUserData::SetToDefaults()
{
    // Clearing first keeps a repeated call from adding a second section beside the old one.
    ClearToRoot();
    CUlx_XMLNode* section = XMLRootNode()->AttachChildNode(new CUlx_XMLNode(SectionName));
    CSimple_XMLSection values(section);
    // The literal's C++ type selects the stored type name: false gives "bool", 0.1 "double" and 10
    // "int".
    values.SetParam(u"on", CVxMoxVariant(false));
    values.SetParam(u"softening", CVxMoxVariant(0.1));
    values.SetParam(u"chamfer", CVxMoxVariant(false));
    values.SetParam(u"unweld", CVxMoxVariant(false));
    values.SetParam(u"auto-align-on", CVxMoxVariant(true));
    values.SetParam(u"auto-align-threshold-decimals", CVxMoxVariant(10));
}

void CCalvoraObjectUserData::ReportVersionError()
{
    VexaMessageBox(u"Version error", u"Calvora", win::MB_ICONERROR);
}
