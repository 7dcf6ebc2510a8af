#pragma once
// A user data record that reading a document could not turn into an object of its class:
// the class is not registered here, or its Read refused the body (a newer version, damaged
// bytes). It keeps everything the file held about the record, the class identifier, user
// data and application identifiers, copy count and body, and writes them back unchanged, so
// saving the document again never drops the record.
#include "host/quxel/UserData.h"

#include <cstdint>
#include <vector>

class QX_UnknownUserData : public QX_UserData
{
public:
    QX_UnknownUserData() = default;
    QX_UnknownUserData(const QX_UUID& storedClassId, const QX_UUID& userDataId,
                       const QX_UUID& applicationId, int copyCount, std::vector<uint8_t> body);

    const QX_ClassId* ClassId() const override;
    QX_Object* DuplicateObject() const override;

    // The class identifier as stored in the file; QX_BinaryArchive writes this one back.
    const QX_UUID& StoredClassId() const { return m_storedClassId; }
    const std::vector<uint8_t>& Body() const { return m_body; }

    bool Archive() const override { return true; }
    // Writes the kept body byte for byte.
    bool Write(QX_BinaryArchive& archive) const override;
    // Takes every byte left in the archive as the body.
    bool Read(QX_BinaryArchive& archive) override;
    // "Unknown user data" and the stored class identifier.
    bool GetDescription(QX_wString& description) const override;

    // Has no create function: a file cannot ask for a record of this class.
    static const QX_ClassId ClassRecord;

private:
    QX_UUID m_storedClassId = QX_nil_uuid;
    std::vector<uint8_t> m_body;
};
