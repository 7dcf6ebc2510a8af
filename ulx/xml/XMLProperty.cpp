/*
 * Holds a property's value, name and list links, trimming names passed to the constructor or
 * SetName and copying the links as bare pointers.
 */
#include "ulx/xml/XMLProperty.h"

CUlx_XMLProperty::CUlx_XMLProperty() = default;

CUlx_XMLProperty::CUlx_XMLProperty(const CUlxString& name, const CUlxVariant& value)
    : m_value(value)
{
    SetName(name);
}

CUlx_XMLProperty::CUlx_XMLProperty(const CUlx_XMLProperty& other)
    : CUlxFixAlloc(), m_value(other.m_value), m_name(other.m_name), m_next(other.m_next),
      m_owner(other.m_owner)
{
}

CUlx_XMLProperty& CUlx_XMLProperty::operator=(const CUlx_XMLProperty& other)
{
    if (this == &other)
        return *this;
    m_value = other.m_value;
    m_name = other.m_name;
    m_next = other.m_next;
    m_owner = other.m_owner;
    return *this;
}

CUlx_XMLProperty::~CUlx_XMLProperty() = default;

void CUlx_XMLProperty::SetName(const CUlxString& name)
{
    m_name = name;
    // A name of white space alone ends up empty, which makes this the default property.
    m_name.Trim();
}

void CUlx_XMLProperty::SetName(const char16_t* name, int count)
{
    // The count bounds the name, so it may point into longer text.
    m_name.AssignExact(name, count);
    m_name.Trim();
}
