#include "settings/CalvoraWrapper.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/win/WideText.h"
#include "settings/SettingsDefaults.h"
#include "settings/SimpleXMLSection.h"
#include "ulx/text/String.h"
#include "ulx/xml/Exception.h"
#include "ulx/xml/XMLNode.h"
#include "ulx/xml/XMLRootNode.h"

#include <algorithm>
#include <new>

namespace
{

// Whether a stored name is the key, without regard to case as the XML library compares
// names. Folding never changes a name's length, so names of another length never match:
// most names are told apart without folding a character.
bool IsKey(const CUlxString& name, const char16_t* key, int keyLength)
{
    if (name.Length() != keyLength)
        return false;
    const char16_t* text = name.Text();
    for (int i = 0; i < keyLength; ++i)
    {
        if (text[i] != key[i] && win::ToWLower(text[i]) != win::ToWLower(key[i]))
            return false;
    }
    return true;
}

int KeyLength(const char16_t* key)
{
    int length = 0;
    while (key[length] != 0)
        ++length;
    return length;
}

// The child named key, found as FindChild finds it, but without folding every character of
// every name on the way: the wrapper is asked for each object of each render pass.
CUlx_XMLNode* Child(const CUlx_XMLNode* node, const char16_t* key)
{
    if (node == nullptr)
        return nullptr;
    const int length = KeyLength(key);
    CUlx_XMLNode::CChildIterator children(node);
    while (CUlx_XMLNode* child = children.Next())
    {
        if (IsKey(child->TagName(), key, length))
            return child;
    }
    return nullptr;
}

CUlx_XMLNode* SettingsSection(const CCalvoraObjectUserData* record)
{
    if (record == nullptr)
        return nullptr;
    return Child(record->XMLRootNode(), CCalvoraObjectUserData::SectionName);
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

namespace
{

// One setting of the record, as GetValue answers it. The getters name their keys with
// literals: taking them as they are spares building a host string for every read of every
// object of a render pass.
CVxMoxVariant ReadSetting(const CCalvoraObjectUserData* record, const char16_t* key)
{
    CVxMoxVariant value;
    try
    {
        CUlx_XMLNode* section = SettingsSection(record);
        if (section == nullptr)
            return value;
        // A key is one name; one that reads as a path goes the section's way.
        bool path = *key == 0;
        for (const char16_t* c = key; *c != 0; ++c)
            path = path || *c == u'/' || *c == u' ' || *c == u'\t';
        if (path)
            CSimple_XMLSection(section).GetParam(QX_wString(key), value);
        else
            CSimple_XMLSection::ReadParam(Child(section, key), value);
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

} // namespace

CVxMoxVariant CCalvoraWrapper::GetValue(const QX_wString& key) const
{
    return ReadSetting(UserData(false), key.Array());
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
    return ReadSetting(UserData(false), u"on").AsBool();
}

double CCalvoraWrapper::Softening() const
{
    return ReadSetting(UserData(false), u"softening").AsDouble();
}

bool CCalvoraWrapper::Chamfer() const
{
    return ReadSetting(UserData(false), u"chamfer").AsBool();
}

bool CCalvoraWrapper::Unweld() const
{
    return ReadSetting(UserData(false), u"unweld").AsBool();
}

bool CCalvoraWrapper::AutoAlignOn() const
{
    return ReadSetting(UserData(false), u"auto-align-on").AsBool();
}

int CCalvoraWrapper::AutoAlignThresholdDecimals() const
{
    return ReadSetting(UserData(false), u"auto-align-threshold-decimals").AsInteger();
}

CCalvoraSettings CCalvoraWrapper::Settings() const
{
    // In the order of the fields of CCalvoraSettings.
    static constexpr const char16_t* keys[] = {
        u"on",     u"softening",     u"chamfer",
        u"unweld", u"auto-align-on", u"auto-align-threshold-decimals"};
    constexpr int count = static_cast<int>(sizeof keys / sizeof keys[0]);
    const CUlx_XMLNode* nodes[count] = {};
    try
    {
        if (const CUlx_XMLNode* section = SettingsSection(UserData(false)))
        {
            int lengths[count];
            for (int k = 0; k < count; ++k)
                lengths[k] = KeyLength(keys[k]);
            // The first child of each name, as Child would find it for each key alone.
            CUlx_XMLNode::CChildIterator children(section);
            while (const CUlx_XMLNode* child = children.Next())
            {
                for (int k = 0; k < count; ++k)
                {
                    if (nodes[k] == nullptr && IsKey(child->TagName(), keys[k], lengths[k]))
                    {
                        nodes[k] = child;
                        break;
                    }
                }
            }
        }
    }
    catch (const CUlxException&)
    {
        std::fill(nodes, nodes + count, nullptr);
    }
    catch (const std::bad_alloc&)
    {
        std::fill(nodes, nodes + count, nullptr);
    }

    CVxMoxVariant values[count];
    for (int k = 0; k < count; ++k)
    {
        try
        {
            CSimple_XMLSection::ReadParam(nodes[k], values[k]);
        }
        catch (const CUlxException&)
        {
            // As for the getters: a stored value that cannot be settled to its type reads
            // as empty, and only that one.
            values[k] = CVxMoxVariant();
        }
        catch (const std::bad_alloc&)
        {
            values[k] = CVxMoxVariant();
        }
    }
    CCalvoraSettings settings;
    settings.on = values[0].AsBool();
    settings.softening = values[1].AsDouble();
    settings.chamfer = values[2].AsBool();
    settings.unweld = values[3].AsBool();
    settings.autoAlignOn = values[4].AsBool();
    settings.autoAlignThresholdDecimals = values[5].AsInteger();
    return settings;
}
