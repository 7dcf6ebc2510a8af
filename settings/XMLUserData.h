#pragma once
// Base of the user data records whose content is an XML document. The record owns the
// document's root node and stores it with the document as
//
//     int32 version (2), int32 n, n bytes of UTF-8 XML text (no byte-order mark, no zero)
//
// inside the frame that the geometry library's archive writes around every record. It also
// reads version 1 (the text as one archive string) and refuses newer versions, which the
// archive then keeps unread and writes back unchanged. Subclasses fill the document with
// their defaults and tell the user about a record that is too new.
#include "host/quxel/UserData.h"

class CUlx_XMLRootNode;

class CUlxVx_XMLUserData : public QX_UserData
{
public:
    // Copy count 1, nil user data identifier (the subclass sets its own), an empty root
    // named "xml".
    CUlxVx_XMLUserData();
    CUlxVx_XMLUserData(const CUlxVx_XMLUserData&) = delete;
    // The geometry library's part and the user data identifier, then a deep copy of the
    // document.
    CUlxVx_XMLUserData& operator=(const CUlxVx_XMLUserData& other);
    ~CUlxVx_XMLUserData() override;

    // False when the archive fails, the document cannot be converted to UTF-8 (an unpaired
    // surrogate in its text) or memory runs out; in that case nothing at all is written. The
    // archive then saves the body the record was read from, if it was read.
    bool Write(QX_BinaryArchive& archive) const override;
    // False when the archive fails, the version is newer than Version() (after
    // ReportVersionError(), the document untouched), the byte count is negative or larger
    // than what the archive still holds, the text is no XML document or memory runs out.
    // After a failure past the version check the record holds its defaults again (an empty
    // root when even they do not fit in memory). Never throws the XML reader's errors or
    // std::bad_alloc.
    bool Read(QX_BinaryArchive& archive) override;
    bool Archive() const override { return true; }

    virtual void SetToDefaults() = 0;
    virtual void ReportVersionError() = 0;

    int Version() const { return 2; }
    // The document, for reading and changing in place; never null.
    CUlx_XMLRootNode* XMLRootNode() const { return m_root; }
    // An empty root named "xml" with one empty default property.
    void ClearToRoot();

private:
    bool ReadBody(QX_BinaryArchive& archive, int version);
    bool ReadDocument(const char16_t* text);
    void StartOver();

    CUlx_XMLRootNode* m_root;
};
