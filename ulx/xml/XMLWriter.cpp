// Writing a node tree as text. Into a caller's buffer, characters beyond its size are
// counted but not stored, so one pass both measures and fills; String() instead writes
// into a string that grows as it fills, walking the tree only once.
#include "ulx/xml/XMLNode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

struct CUlx_XMLNode::Writer
{
    char16_t* out;
    int64_t size;
    CUlxString* growing = nullptr;
    int64_t length = 0;

    void Put(char16_t c)
    {
        if (length >= size)
            Grow(1);
        if (length < size)
            out[length] = c;
        ++length;
    }

    // Doubles the growing string's room; the terminator keeps one character of it.
    void Grow(int64_t count)
    {
        if (!growing)
            return;
        const int64_t wanted = std::max<int64_t>(2 * size, length + count + 4096);
        if (wanted > INT32_MAX - 2)
            throw std::length_error("XML text longer than 2^31 characters");
        out = growing->GetBufferExact(static_cast<int>(wanted));
        if (!out)
            throw std::bad_alloc();
        size = wanted;
    }

    void Put(const char16_t* text, int count)
    {
        if (count <= 0)
            return;
        if (length + count > size)
            Grow(count);
        const int64_t room = size - length;
        if (room >= count)
            std::memcpy(out + length, text, sizeof(char16_t) * static_cast<size_t>(count));
        else if (room > 0)
            std::memcpy(out + length, text, sizeof(char16_t) * static_cast<size_t>(room));
        length += count;
    }

    void Put(const CUlxString& text) { Put(text.Text(), text.Length()); }

    void PutLineEnd() { Put(u"\r\n", 2); }

    void PutIndent(int depth)
    {
        static const char16_t tabs[] = u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        constexpr int chunk = static_cast<int>(sizeof(tabs) / sizeof(tabs[0])) - 1;
        for (; depth > chunk; depth -= chunk)
            Put(tabs, chunk);
        Put(tabs, depth);
    }

    // The five named entities; nothing else is encoded. Runs without them are copied whole.
    void PutEscaped(const CUlxString& text)
    {
        const char16_t* s = text.Text();
        const char16_t* end = s + text.Length();
        const char16_t* run = s;
        for (; s < end; ++s)
        {
            // The five characters lie at or below ">"; letters lie above.
            if (*s > u'>')
                continue;
            const char16_t* entity;
            int entityLength;
            switch (*s)
            {
            case u'&':
                entity = u"&amp;";
                entityLength = 5;
                break;
            case u'"':
                entity = u"&quot;";
                entityLength = 6;
                break;
            case u'\'':
                entity = u"&apos;";
                entityLength = 6;
                break;
            case u'<':
                entity = u"&lt;";
                entityLength = 4;
                break;
            case u'>':
                entity = u"&gt;";
                entityLength = 4;
                break;
            default:
                continue;
            }
            Put(run, static_cast<int>(s - run));
            Put(entity, entityLength);
            run = s + 1;
        }
        Put(run, static_cast<int>(end - run));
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
        // Without a name the short form would be "</>", an end tag: write the pair instead.
        if (!hasText && !hasChildren && !node.m_tagName.IsEmpty())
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
    // One walk over the tree into a string that grows as it fills.
    CUlxString text;
    Writer writer{nullptr, 0, &text};
    writer.Write(*this, NestedDepth());
    if (writer.size == 0)
        return text;
    writer.out[writer.length] = 0;
    text.InvalidateLength();
    return text;
}
