#include "settings/CalvoraWrapper.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "settings/SettingsDefaults.h"
#include "settings/SimpleXMLSection.h"
#include "ulx/xml/Exception.h"
#include "ulx/xml/XMLRootNode.h"

#include <new>

namespace
{

CUlx_XMLNode* SettingsSection(const CCalvoraObjectUserData* record)
{
    if (record == nullptr)
        return nullptr;
    return record->XMLRootNode()->GetNodeAtPath(CCalvoraObjectUserData::SectionName);
}

} // namespace

template <> CCalvoraObjectUserData* UlxVxDefaultUserData<CCalvoraObjectUserData>()
{
    return CCalvoraSettingsDefaults::Current();
}

CCalvoraWrapper::CCalvoraWrapper(const CVexaObject* object)
    : CUlxVxObjectWrapper<CCalvoraObjectUserData>(object)
{
}

CCalvoraWrapper::~CCalvoraWrapper()
{
    Commit();
}

CVxMoxVariant CCalvoraWrapper::GetValue(const QX_wString& key) const
{
    CVxMoxVariant value;
    try
    {
        CUlx_XMLNode* section = SettingsSection(UserData(false));
        if (section == nullptr)
            return value;
        CSimple_XMLSection(section).GetParam(key, value);
    }
    catch (const CUlxException&)
    {
        // A stored value that cannot be settled to its type reads as empty.
        value = CVxMoxVariant();
    }
    catch (const std::bad_alloc&)
    {
        value = CVxMoxVariant();
    }
    return value;
}

void CCalvoraWrapper::SetValue(const QX_wString& key, const CVxMoxVariant& value)
{
    CUlx_XMLNode* section = SettingsSection(UserDataForWrite());
    if (section == nullptr)
        return;
    try
    {
        CSimple_XMLSection(section).SetParam(key, value);
    }
    catch (const CUlxException&)
    {
        // The value stays unstored; the record keeps what it had.
    }
    VxMoxCustomRenderMeshManager().Changed();
}

bool CCalvoraWrapper::On() const
{
    return GetValue(u"on").AsBool();
}

double CCalvoraWrapper::Softening() const
{
    return GetValue(u"softening").AsDouble();
}

bool CCalvoraWrapper::Chamfer() const
{
    return GetValue(u"chamfer").AsBool();
}

bool CCalvoraWrapper::Unweld() const
{
    return GetValue(u"unweld").AsBool();
}

bool CCalvoraWrapper::AutoAlignOn() const
{
    return GetValue(u"auto-align-on").AsBool();
}

int CCalvoraWrapper::AutoAlignThresholdDecimals() const
{
    return GetValue(u"auto-align-threshold-decimals").AsInteger();
}
