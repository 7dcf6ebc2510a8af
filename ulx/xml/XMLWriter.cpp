// Writing a node tree as text. One pass serves both measuring and filling: characters
// beyond the buffer are counted but not stored.
#include "ulx/xml/XMLNode.h"

#include <cstdint>
#include <stdexcept>

struct CUlx_XMLNode::Writer
{
    char16_t* out;
    int64_t size;
    int64_t length = 0;

    void Put(char16_t c)
    {
        if (length < size)
            out[length] = c;
        ++length;
    }

    void Put(const char16_t* text, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(text[i]);
    }

    void Put(const CUlxString& text) { Put(text.Text(), text.Length()); }

    void PutLineEnd()
    {
        Put(u'\r');
        Put(u'\n');
    }

    void PutIndent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            Put(u'\t');
    }

    // The five named entities; nothing else is encoded.
    void PutEscaped(const CUlxString& text)
    {
        const char16_t* s = text.Text();
        const int count = text.Length();
        for (int i = 0; i < count; ++i)
        {
            switch (s[i])
            {
            case u'&':
                Put(u"&amp;", 5);
                break;
            case u'"':
                Put(u"&quot;", 6);
                break;
            case u'\'':
                Put(u"&apos;", 6);
                break;
            case u'<':
                Put(u"&lt;", 4);
                break;
            case u'>':
                Put(u"&gt;", 4);
                break;
            default:
                Put(s[i]);
                break;
            }
        }
    }

    void Write(CUlx_XMLNode& node, int depth)
    {
        PutIndent(depth);
        Put(u'<');
        Put(node.m_tagName);
        const CUlxString* text = nullptr;
        CPropertyIterator properties(&node);
        while (CUlx_XMLProperty* property = properties.Next())
        {
            if (property->IsDefaultProperty())
            {
                text = &property->Value().AsString();
                continue;
            }
            Put(u' ');
            Put(property->Name());
            Put(u"=\"", 2);
            PutEscaped(property->Value().AsString());
            Put(u'"');
        }
        const bool hasText = text && !text->IsEmpty();
        const bool hasChildren = node.m_firstChild != nullptr;
        if (!hasText && !hasChildren)
        {
            Put(u"/>", 2);
            PutLineEnd();
            return;
        }
        Put(u'>');
        if (hasText)
            PutEscaped(*text);
        if (hasChildren)
        {
            PutLineEnd();
            CChildIterator children(&node);
            while (CUlx_XMLNode* child = children.Next())
                Write(*child, depth + 1);
            PutIndent(depth);
        }
        Put(u"</", 2);
        Put(node.m_tagName);
        Put(u'>');
        PutLineEnd();
    }
};

int CUlx_XMLNode::WriteToStream(char16_t* buffer, int size)
{
    Writer writer{buffer, buffer ? size : 0};
    writer.Write(*this, NestedDepth());
    if (writer.length < writer.size)
        buffer[writer.length] = 0;
    if (writer.length > INT32_MAX - 1)
        throw std::length_error("XML text longer than 2^31 characters");
    return static_cast<int>(writer.length);
}

CUlxString CUlx_XMLNode::String()
{
    const int length = WriteToStream(nullptr, 0);
    CUlxString text;
    char16_t* buffer = text.GetBufferExact(length);
    if (!buffer)
        throw std::bad_alloc();
    WriteToStream(buffer, length + 1);
    text.InvalidateLength();
    return text;
}
