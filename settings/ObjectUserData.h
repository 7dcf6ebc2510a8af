#pragma once
// The per-object settings record. Its body is the XML document
//
//     <xml>
//         <calvora-object-data>
//             <on type="bool">false</on>
//             ...
//         </calvora-object-data>
//     </xml>
//
// with the six settings of the table below. Every identifier here is stored in documents
// and never changes. Nobody but the object wrapper reads or writes the record directly.
#include "host/quxel/Uuid.h"
#include "settings/XMLUserData.h"

class CCalvoraObjectUserData : public CUlxVx_XMLUserData
{
public:
    // CB5EB395-BF1B-4112-8F2F-F728FCE8169C: the class record.
    static constexpr QX_UUID ClassUuid = {
        0xCB5EB395, 0xBF1B, 0x4112, {0x8F, 0x2F, 0xF7, 0x28, 0xFC, 0xE8, 0x16, 0x9C}};
    // 8CBE6160-5CBD-4B4D-8CD2-7CE0A7C8C2D8: the key under which the record hangs on an
    // object.
    static constexpr QX_UUID UserDataUuid = {
        0x8CBE6160, 0x5CBD, 0x4B4D, {0x8C, 0xD2, 0x7C, 0xE0, 0xA7, 0xC8, 0xC2, 0xD8}};
    // The section node under the root that holds the values.
    static constexpr const char16_t* SectionName = u"calvora-object-data";

    // The defaults, the user data identifier and the plug-in as application.
    CCalvoraObjectUserData();
    CCalvoraObjectUserData(const CCalvoraObjectUserData&) = delete;
    // Assigning a record to itself does nothing.
    CCalvoraObjectUserData& operator=(const CCalvoraObjectUserData& other);
    ~CCalvoraObjectUserData() override;

    const QX_ClassId* ClassId() const override;
    // A new record with this one's identifiers and document; null when allocation fails.
    QX_Object* DuplicateObject() const override;
    // "Calvora object data".
    bool GetDescription(QX_wString& description) const override;

    // The document of the defaults, in this order:
    //     on                              bool    false
    //     softening                       double  0.1
    //     chamfer                         bool    false
    //     unweld                          bool    false
    //     auto-align-on                   bool    true
    //     auto-align-threshold-decimals   int     10
    void SetToDefaults() override;
    // "Version error" in the host's message box, caption "Calvora", error icon.
    void ReportVersionError() override;

    // Registered as "CCalvoraObjectUserData" over "QX_UserData" with CreateRecord and
    // CopyRecord. It is a module-level object of whatever holds the record class: the
    // plug-in module defines it among its own, in their order, and programs and tests that
    // use the record without the module link ObjectUserDataClass.cpp (calvora_settings_class).
    static const QX_ClassId ClassRecord;
    static constexpr const char* ClassName = "CCalvoraObjectUserData";
    static constexpr const char* BaseClassName = "QX_UserData";
    // A record with the defaults; null when allocation fails.
    static QX_Object* CreateRecord();
    // False unless both sides are settings records; a record copied onto itself is left as
    // it is.
    static bool CopyRecord(const QX_Object* source, QX_Object* destination);
};
