#pragma once
// A record that an application attaches to an object of the geometry library. The record is
// found on its object by its user data identifier; the application identifier names the
// application that made it. Records whose copy count is above 0 go with their object when
// it is copied; Archive() decides whether the record is saved with its object, through its
// own Write and Read (the framing around them is QX_BinaryArchive's).
#include "host/quxel/Object.h"
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"

#include <cstdint>
#include <memory>
#include <vector>

class QX_BinaryArchive;

class QX_UserData : public QX_Object
{
public:
    QX_UserData() = default;
    // Copies the identifiers, the copy count and the stored body, never the owner: a copy
    // starts unattached.
    QX_UserData(const QX_UserData& other);
    QX_UserData& operator=(const QX_UserData& other);
    // A record deleted while attached first leaves its owner.
    ~QX_UserData() override;

    const QX_ClassId* ClassId() const override;

    const QX_UUID& UserDataId() const { return m_userDataId; }
    void SetUserDataId(const QX_UUID& id) { m_userDataId = id; }
    const QX_UUID& ApplicationId() const { return m_applicationId; }
    void SetApplicationId(const QX_UUID& id) { m_applicationId = id; }
    int CopyCount() const { return m_copyCount; }
    void SetCopyCount(int count) { m_copyCount = count; }
    // The object the record is attached to, or null.
    QX_Object* Owner() const { return m_owner; }

    // True when the record is to be saved with its object. The base answers false.
    virtual bool Archive() const;
    // The record's body. The base writes and reads nothing and answers false.
    virtual bool Write(QX_BinaryArchive& archive) const;
    virtual bool Read(QX_BinaryArchive& archive);
    // The owner was transformed. The base keeps the record as it is and answers true.
    virtual bool Transform(const QX_Xform& xform);
    // A text for people. The base gives the class name and answers true.
    virtual bool GetDescription(QX_wString& description) const;

    // The body this record was read from, or null for a record that was never read. The
    // archive saves it in place of a body that Write can no longer produce (a text that
    // cannot be encoded any more, say), so that opening and saving a document never loses
    // the record. Copies of the record share it.
    const std::vector<uint8_t>* StoredBody() const { return m_storedBody.get(); }

    static const QX_ClassId ClassRecord;

private:
    friend class QX_Object;
    friend class QX_BinaryArchive;

    QX_UUID m_userDataId = QX_nil_uuid;
    QX_UUID m_applicationId = QX_nil_uuid;
    int m_copyCount = 0;
    QX_Object* m_owner = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> m_storedBody;
};
