#pragma once
// A named value of an XML element. The property with the empty name is the element's
// text (its default property); the others are its attributes.
#include "ulx/text/String.h"
#include "ulx/xml/FixAlloc.h"
#include "ulx/xml/Variant.h"

class CUlx_XMLNode;

class CUlx_XMLProperty : public CUlxFixAlloc
{
public:
    // Empty name, empty string value.
    CUlx_XMLProperty();
    // The name is trimmed of white space; the value is copied.
    CUlx_XMLProperty(const CUlxString& name, const CUlxVariant& value);
    // Copies value, name, next and owner alike: a copy is only linked once a node takes it.
    CUlx_XMLProperty(const CUlx_XMLProperty& other);
    CUlx_XMLProperty& operator=(const CUlx_XMLProperty& other);
    virtual ~CUlx_XMLProperty();

    const CUlxString& Name() const { return m_name; }
    void SetName(const CUlxString& name);
    void SetName(const char16_t* name, int count);
    bool IsDefaultProperty() const { return m_name.IsEmpty(); }
    CUlxVariant& Value() { return m_value; }
    const CUlxVariant& Value() const { return m_value; }
    void SetValue(const CUlxVariant& value) { m_value = value; }

    CUlx_XMLProperty* Next() const { return m_next; }
    CUlx_XMLNode* Owner() const { return m_owner; }

private:
    friend class CUlx_XMLNode;

    CUlxVariant m_value;
    CUlxString m_name;
    CUlx_XMLProperty* m_next = nullptr;
    CUlx_XMLNode* m_owner = nullptr;
};
