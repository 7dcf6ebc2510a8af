#include "settings/SimpleXMLSection.h"

#include "host/win/WideText.h"
#include "ulx/text/String.h"
#include "ulx/xml/Variant.h"
#include "ulx/xml/XMLNode.h"
#include "ulx/xml/XMLProperty.h"

#include <climits>
#include <initializer_list>
#include <new>

namespace
{

// The section's iterator walks the section node's children.
class CIterator : public CSimple_XMLSection::Iterator
{
public:
    explicit CIterator(CUlx_XMLNode* node) : m_children(node) {}
    CUlx_XMLNode* Next() { return m_children.Next(); }

private:
    CUlx_XMLNode::CChildIterator m_children;
};

// The render kit value as a stored value and the name of its type; an empty name for kinds
// without a stored form, null for a value too large to store.
const char16_t* ToStored(const CVxMoxVariant& value, CUlxVariant& stored)
{
    switch (value.Type())
    {
    case CVxMoxVariant::vt_bool:
        stored.SetValue(value.AsBool());
        return u"bool";
    case CVxMoxVariant::vt_integer:
        stored.SetValue(value.AsInteger());
        return u"int";
    case CVxMoxVariant::vt_float:
        stored.SetValue(value.AsFloat());
        return u"float";
    case CVxMoxVariant::vt_double:
        stored.SetValue(value.AsDouble());
        return u"double";
    case CVxMoxVariant::vt_color:
    {
        const CVxMoxColor c = value.AsColor();
        stored.SetValue(CUlxColor(c.FRed(), c.FGreen(), c.FBlue(), c.FAlpha()));
        return u"color";
    }
    case CVxMoxVariant::vt_2d_vector:
    {
        const QX_2dVector v = value.AsVector2d();
        const double components[] = {v.x, v.y};
        stored.SetValue(components, 2);
        return u"vector2d";
    }
    case CVxMoxVariant::vt_3d_vector:
    {
        const QX_3dVector v = value.AsVector3d();
        const double components[] = {v.x, v.y, v.z};
        stored.SetValue(components, 3);
        return u"vector3d";
    }
    case CVxMoxVariant::vt_string:
        stored.SetValue(CUlxString(value.AsString()));
        return u"string";
    case CVxMoxVariant::vt_uuid:
        stored.SetValue(value.AsUuid());
        return u"uuid";
    case CVxMoxVariant::vt_matrix:
    {
        const QX_Xform x = value.AsXform();
        stored.SetValue(&x.m[0][0], 16);
        return u"matrix";
    }
    case CVxMoxVariant::vt_time:
        stored.SetValue(CUlxTime(value.AsTime()));
        return u"time";
    case CVxMoxVariant::vt_buffer:
    {
        size_t size = 0;
        const void* bytes = value.AsBuffer(size);
        // The stored buffer counts in int; a larger one is not cut short but not stored.
        if (size > static_cast<size_t>(INT_MAX))
            return nullptr;
        stored.SetValue(
            CUlxBuffer(static_cast<const unsigned char*>(bytes), static_cast<int>(size)));
        return u"buffer";
    }
    case CVxMoxVariant::vt_4d_point:
    {
        const QX_4dPoint p = value.AsPoint4d();
        const double components[] = {p.x, p.y, p.z, p.w};
        stored.SetValue(components, 4);
        return u"point4d";
    }
    default:
        return u"";
    }
}

void HandBackColor(const CVxMoxColor& color, CVxMoxVariant& value)
{
    // The render kit takes colours in the geometry library's form.
    value = color.QxColor();
}

// The "color" rules: three components from a vector, four from a point or colour, and from
// any other value whatever its text begins with; alpha is 1 unless given.
CVxMoxColor ColorOf(CUlxVariant& stored)
{
    double c[4] = {0.0, 0.0, 0.0, 1.0};
    if (stored.Type() == CUlxVariant::ValueType::Vector3d)
    {
        const double* v = stored.AsVector3d();
        c[0] = v[0], c[1] = v[1], c[2] = v[2];
    }
    else if (stored.Type() == CUlxVariant::ValueType::Point4d ||
             stored.Type() == CUlxVariant::ValueType::Color)
    {
        const double* p = stored.AsPoint4d();
        c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3];
    }
    else
    {
        const CUlxString text = stored.AsString();
        if (text.IsNumberList(4))
        {
            const double* p = stored.AsPoint4d();
            c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3];
        }
        if (text.IsNumberList(3))
        {
            const double* v = stored.AsVector3d();
            c[0] = v[0], c[1] = v[1], c[2] = v[2];
        }
    }
    return CVxMoxColor(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                       static_cast<float>(c[3]));
}

// Whether name equals key without regard to case, as the XML library compares names.
// Folding keeps a name's length, so most names are told apart by their length alone, and
// no name is copied or folded into a temporary to be compared.
bool IsName(const CUlxString& name, const char16_t* key, int keyLength)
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

template <int N> bool IsName(const CUlxString& name, const char16_t (&key)[N])
{
    return IsName(name, key, N - 1);
}

bool IsOneOf(const CUlxString& name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* candidate : names)
        if (name.EqualsNoCase(candidate))
            return true;
    return false;
}

// The node's default property and its property "type", each the first of its name in list
// order, found in one walk of the list.
void FindTextAndType(const CUlx_XMLNode& node, const CUlx_XMLProperty*& text,
                     const CUlx_XMLProperty*& type)
{
    text = nullptr;
    type = nullptr;
    for (const CUlx_XMLProperty* p = node.FirstProperty(); p != nullptr; p = p->Next())
    {
        if (text == nullptr && p->Name().IsEmpty())
            text = p;
        else if (type == nullptr && IsName(p->Name(), u"type"))
            type = p;
        if (text != nullptr && type != nullptr)
            break;
    }
}

// The number kinds, read straight from the stored value: their conversions answer for the
// stored value what they would answer for a copy of it, so neither the value nor its text
// is copied. False for any other type name.
bool ReadNumber(const CUlxString& name, const CUlxVariant& stored, CVxMoxVariant& value)
{
    switch (name.Length())
    {
    case 3:
        if (IsName(name, u"int"))
            return value = stored.IntegerValue(), true;
        break;
    case 4:
        if (IsName(name, u"bool"))
            return value = stored.BoolValue(), true;
        if (IsName(name, u"long") || IsName(name, u"char"))
            return value = stored.IntegerValue(), true;
        if (IsName(name, u"real"))
            return value = stored.DoubleValue(), true;
        break;
    case 5:
        if (IsName(name, u"float"))
            return value = stored.FloatValue(), true;
        if (IsName(name, u"short"))
            return value = stored.IntegerValue(), true;
        break;
    case 6:
        if (IsName(name, u"double"))
            return value = stored.DoubleValue(), true;
        break;
    default:
        break;
    }
    return false;
}

// Reads the value node's text as its "type" property says.
bool ReadValue(const CUlx_XMLNode& node, CVxMoxVariant& value)
{
    const CUlx_XMLProperty* text = nullptr;
    const CUlx_XMLProperty* type = nullptr;
    FindTextAndType(node, text, type);
    if (type == nullptr)
        return false;
    static const CUlxVariant empty;
    const CUlxVariant& own = text != nullptr ? text->Value() : empty;
    if (const CUlxString* typeText = type->Value().StringText())
    {
        // A matrix stored as "string" is read as "matrix", below, never as a number.
        if (ReadNumber(*typeText, own, value))
            return true;
    }

    // A copy, so that settling the type converts this copy and never the stored text.
    CUlxVariant stored = own;
    CUlxString name = CUlxVariant(type->Value()).AsString();
    if (stored.Type() == CUlxVariant::ValueType::Matrix && name.EqualsNoCase(u"string"))
        name = u"matrix";

    if (name.EqualsNoCase(u"bool"))
        value = stored.AsBool();
    else if (IsOneOf(name, {u"int", u"short", u"char", u"long"}))
        value = stored.AsInteger();
    else if (name.EqualsNoCase(u"float"))
        value = stored.AsFloat();
    else if (IsOneOf(name, {u"double", u"real"}))
        value = stored.AsDouble();
    else if (name.EqualsNoCase(u"point"))
    {
        const CUlxColor c = stored.AsColor();
        HandBackColor(CVxMoxColor(static_cast<float>(c.Red()), static_cast<float>(c.Green()),
                                  static_cast<float>(c.Blue()), 1.0f),
                      value);
    }
    else if (name.EqualsNoCase(u"color"))
        HandBackColor(ColorOf(stored), value);
    else if (name.EqualsNoCase(u"vector2d"))
    {
        const double* v = stored.AsVector2d();
        value = QX_2dVector(v[0], v[1]);
    }
    else if (IsOneOf(name, {u"vector3d", u"vector"}))
    {
        const double* v = stored.AsVector3d();
        value = QX_3dVector(v[0], v[1], v[2]);
    }
    else if (name.EqualsNoCase(u"point4d"))
    {
        const double* p = stored.AsPoint4d();
        value = QX_4dPoint(p[0], p[1], p[2], p[3]);
    }
    else if (name.EqualsNoCase(u"string"))
        value = stored.AsString().Text();
    else if (name.EqualsNoCase(u"matrix"))
    {
        const double* m = stored.AsMatrix();
        QX_Xform x;
        for (int i = 0; i < 16; ++i)
            x.m[i / 4][i % 4] = m[i];
        value = x;
    }
    else if (name.EqualsNoCase(u"uuid"))
        value = stored.AsUuid();
    else if (name.EqualsNoCase(u"time"))
        value = stored.AsTime().Seconds();
    else if (name.EqualsNoCase(u"buffer"))
    {
        const CUlxBuffer& buffer = stored.AsBuffer();
        value.SetValue(buffer.Data(), static_cast<size_t>(buffer.Size()));
    }
    // Any other name leaves the value as it was: a newer writer's kind is not an error.
    return true;
}

} // namespace

CSimple_XMLSection::CSimple_XMLSection(CUlx_XMLNode* node) : m_node(node) {}

CSimple_XMLSection::~CSimple_XMLSection() = default;

void CSimple_XMLSection::SetParam(const QX_wString& key, const CVxMoxVariant& value)
{
    // The node is created under the trimmed key; looking it up the same way keeps a second
    // store from adding a twin.
    CUlxString name(key.Array());
    name.Trim();
    if (m_node == nullptr || name.IsEmpty() || value.Type() == CVxMoxVariant::vt_pointer)
        return;
    try
    {
        CUlxVariant stored;
        const char16_t* typeName = ToStored(value, stored);
        if (typeName == nullptr)
            return;
        CUlx_XMLNode* child = m_node->FindChild(name.Text());
        if (child == nullptr)
            child = m_node->AttachChildNode(new CUlx_XMLNode(name));
        child->AddProperty(CUlx_XMLProperty(CUlxString(), stored));
        child->AddProperty(CUlx_XMLProperty(CUlxString(u"type"), CUlxVariant(typeName)));
    }
    catch (const std::bad_alloc&)
    {
        // The value stays unstored; the document keeps what it had.
    }
}

bool CSimple_XMLSection::GetParam(const QX_wString& key, CVxMoxVariant& value) const
{
    if (m_node == nullptr)
        return false;
    const CUlx_XMLNode* node = m_node->GetNodeAtPath(key.Array());
    return node != nullptr && ReadValue(*node, value);
}

bool CSimple_XMLSection::ReadParam(const CUlx_XMLNode* node, CVxMoxVariant& value)
{
    return node != nullptr && ReadValue(*node, value);
}

CSimple_XMLSection::Iterator* CSimple_XMLSection::NewIterator() const
{
    return new (std::nothrow) CIterator(m_node);
}

bool CSimple_XMLSection::NextParam(Iterator* iterator, QX_wString& key, CVxMoxVariant& value) const
{
    auto* children = dynamic_cast<CIterator*>(iterator);
    CUlx_XMLNode* child = children != nullptr ? children->Next() : nullptr;
    if (child == nullptr)
        return false;
    key = child->TagName().Text();
    ReadValue(*child, value);
    return true;
}
