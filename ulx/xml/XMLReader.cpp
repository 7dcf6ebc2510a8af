// Reading a node tree from UTF-16 text.
//
// Every scan is bounded by the end of the text, which is found once at the start: the
// reader never looks past the terminator, whatever the input. Elements are read
// recursively, one level per element, so nesting is capped at MaxReadDepth to keep the
// stack bounded.
#include "ulx/xml/XMLNode.h"

#include "host/win/WideText.h"
#include "ulx/xml/XMLException.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

// Printable ASCII is never white space and the usual four always are; only the rest asks
// the runtime.
bool IsSpace(char16_t c)
{
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
        return true;
    return (c < u' ' || c >= 0x7F) && win::IsWSpace(c);
}

bool IsNameStripped(char16_t c, bool front)
{
    return c == u' ' || c == u'/' || c == (front ? u'<' : u'>');
}

// The tag text without its leading "<", "/", spaces and trailing ">", "/", spaces.
std::pair<const char16_t*, const char16_t*> StripTagText(const char16_t* begin, const char16_t* end)
{
    while (begin < end && IsNameStripped(*begin, true))
        ++begin;
    while (end > begin && IsNameStripped(end[-1], false))
        --end;
    return {begin, end};
}

std::pair<const char16_t*, const char16_t*> TagNameRange(const char16_t* begin, const char16_t* end)
{
    auto [first, last] = StripTagText(begin, end);
    const char16_t* space = first;
    while (space < last && *space != u' ')
        ++space;
    return {first, space};
}

std::pair<const char16_t*, const char16_t*> TrimRange(const char16_t* begin, const char16_t* end)
{
    while (begin < end && IsSpace(*begin))
        ++begin;
    while (end > begin && IsSpace(end[-1]))
        --end;
    return {begin, end};
}

bool IsBlank(const char16_t* begin, const char16_t* end)
{
    return std::all_of(begin, end, IsSpace);
}

// A name the writer could not put back as the same name: it would come back as a
// processing instruction, a comment or an end tag, or lose its trailing "/".
bool IsUnwritableName(const char16_t* begin, const char16_t* end)
{
    if (begin == end)
        return false;
    if (*begin == u'/' || *begin == u'?' || end[-1] == u'/')
        return true;
    return end - begin >= 3 && begin[0] == u'!' && begin[1] == u'-' && begin[2] == u'-';
}

} // namespace

struct CUlx_XMLNode::Reader
{
    struct Tag
    {
        const char16_t* begin;
        const char16_t* end; // just past ">"
    };

    const char16_t* end;
    // Pieces of element text of the elements being read, innermost last.
    std::vector<std::pair<const char16_t*, const char16_t*>> pieces;
    std::u16string joined;
    std::u16string decoded;

    [[noreturn]] static void Fail(int code, const char16_t* begin, const char16_t* end)
    {
        throw CUlx_XMLException(code, CUlxString(begin, static_cast<int>(end - begin)));
    }
    [[noreturn]] static void Fail(int code, const Tag& tag) { Fail(code, tag.begin, tag.end); }

    const char16_t* Find(const char16_t* p, char16_t c) const
    {
        while (p < end && *p != c)
            ++p;
        return p;
    }

    // The start of pattern at or after p, or null.
    const char16_t* Search(const char16_t* p, std::u16string_view pattern) const
    {
        const size_t length = pattern.size();
        for (p = Find(p, pattern[0]); p < end; p = Find(p + 1, pattern[0]))
        {
            if (static_cast<size_t>(end - p) < length)
                return nullptr;
            size_t i = 1;
            while (i < length && p[i] == pattern[i])
                ++i;
            if (i == length)
                return p;
        }
        return nullptr;
    }

    bool StartsWith(const char16_t* p, const char16_t* pattern) const
    {
        for (; *pattern; ++p, ++pattern)
        {
            if (p >= end || *p != *pattern)
                return false;
        }
        return true;
    }

    // Finds the next tag after pos, skipping processing instructions and then comments,
    // and moves pos past it.
    Tag FindTag(const char16_t*& pos) const
    {
        const char16_t* start = pos;
        const char16_t* p = Find(pos, u'<');
        if (p == end)
            Fail(CUlx_XMLException::TagNotFound, start, end);
        while (StartsWith(p, u"<?"))
        {
            const char16_t* close = Search(p, u"?>");
            if (!close)
                Fail(CUlx_XMLException::EndTagNotFound, start, end);
            p = Find(close + 2, u'<');
            if (p == end)
                Fail(CUlx_XMLException::TagNotFound, start, end);
        }
        while (StartsWith(p, u"<!--"))
        {
            const char16_t* close = Search(p, u"-->");
            if (!close)
                Fail(CUlx_XMLException::EndTagNotFound, start, end);
            p = Find(close + 3, u'<');
            if (p == end)
                Fail(CUlx_XMLException::TagNotFound, start, end);
        }
        const char16_t* close = ScanTag(p, start);
        pos = close + 1;
        return Tag{p, close + 1};
    }

    // The ">" that closes the tag opening at open, validating the tag on the way: an even
    // number of double quotes, no "<" but the first (the tag ends at the first ">", so
    // that is what equal numbers of both come to), and every "&" starting a named entity
    // that ends within the tag. One pass over the tag; entities are looked at only in the
    // rare tags that hold an "&".
    const char16_t* ScanTag(const char16_t* open, const char16_t* start) const
    {
        int quotes = 0;
        bool marks = false;
        const char16_t* close = open + 1;
        for (; close < end; ++close)
        {
            const char16_t c = *close;
            // Letters and most punctuation lie above ">"; only the few below are looked at.
            if (c > u'>')
                continue;
            if (c == u'>')
                break;
            quotes += c == u'"';
            marks |= c == u'<' || c == u'&';
        }
        if (close == end)
            Fail(CUlx_XMLException::EndTagNotFound, start, end);
        const Tag tag{open, close + 1};
        if (quotes % 2 != 0)
            Fail(CUlx_XMLException::MalformedTag, tag);
        for (const char16_t* p = open + 1; marks && p < close; ++p)
        {
            if (*p == u'<')
                Fail(CUlx_XMLException::MalformedTag, tag);
            if (*p == u'&')
            {
                const char16_t* semicolon = p + 1;
                while (semicolon < close && *semicolon != u';')
                    ++semicolon;
                if (semicolon == close ||
                    !CUlxString::IsXmlEntity(p, static_cast<int>(semicolon + 1 - p)))
                    Fail(CUlx_XMLException::MalformedTag, tag);
            }
        }
        return close;
    }

    static bool IsClosingTagOf(const CUlx_XMLNode& node, const Tag& tag)
    {
        if (tag.end - tag.begin < 2 || tag.begin[1] != u'/')
            return false;
        auto [first, last] = TagNameRange(tag.begin, tag.end);
        const size_t length = static_cast<size_t>(last - first);
        return static_cast<size_t>(node.m_tagName.Length()) == length &&
               win::WcsNICmp(first, node.m_tagName.Text(), length) == 0;
    }

    // The five named entities decoded in one pass, case sensitive, anything else kept as
    // it is: the same result as replacing them one after the other, "&amp;" last. Runs
    // between ampersands are copied whole.
    void SetPendingValue(CUlxVariant& value, const char16_t* begin, const char16_t* end)
    {
        const char16_t* amp = std::find(begin, end, u'&');
        if (amp == end)
        {
            value.SetPendingText(begin, static_cast<int>(end - begin));
            return;
        }
        static const struct
        {
            const char16_t* name;
            size_t length;
            char16_t character;
        } entities[] = {{u"&quot;", 6, u'"'},
                        {u"&apos;", 6, u'\''},
                        {u"&lt;", 4, u'<'},
                        {u"&gt;", 4, u'>'},
                        {u"&amp;", 5, u'&'}};
        decoded.assign(begin, amp);
        for (const char16_t* p = amp; p < end; p = amp)
        {
            // p is at an ampersand.
            const char16_t* resume = p + 1;
            char16_t character = u'&';
            for (const auto& entity : entities)
            {
                if (static_cast<size_t>(end - p) >= entity.length &&
                    std::equal(entity.name, entity.name + entity.length, p))
                {
                    character = entity.character;
                    resume = p + entity.length;
                    break;
                }
            }
            decoded += character;
            amp = std::find(resume, end, u'&');
            decoded.append(resume, amp);
        }
        value.SetPendingText(decoded.data(), static_cast<int>(decoded.size()));
    }

    // AttachProperty, with the names' lengths compared before their letters.
    static void AttachAttribute(CUlx_XMLNode& node, CUlx_XMLProperty* property)
    {
        const CUlxString& name = property->m_name;
        const int length = name.Length();
        for (CUlx_XMLProperty** link = &node.m_firstProperty; *link; link = &(*link)->m_next)
        {
            CUlx_XMLProperty* other = *link;
            if (other->m_name.Length() == length &&
                win::WcsNICmp(other->m_name.Text(), name.Text(), static_cast<size_t>(length)) == 0)
            {
                *link = other->m_next;
                delete other;
                break;
            }
        }
        node.PushProperty(property);
    }

    void ParseStartTag(CUlx_XMLNode& node, const Tag& tag)
    {
        // The name runs up to the first space of the stripped tag, the attributes follow.
        auto [stripped, listEnd] = StripTagText(tag.begin, tag.end);
        const char16_t* list = std::find(stripped, listEnd, u' ');
        auto [nameBegin, nameEnd] = TrimRange(stripped, list);
        if (IsUnwritableName(nameBegin, nameEnd))
            Fail(CUlx_XMLException::BadTagName, tag);
        node.m_tagName.AssignExact(nameBegin, static_cast<int>(nameEnd - nameBegin));

        // The trailing spaces are stripped already, so a list that is still there but holds
        // nothing but other white space ("<a \t/>") has no attribute: it is as malformed as
        // any other list without one.
        if (list < listEnd && IsBlank(list, listEnd))
            Fail(CUlx_XMLException::MalformedTag, tag);
        // A name of white space alone ("<\t x=\"1\"/>") is written as none, and "< x=\"1\"/>"
        // would read back with the attributes as its name.
        if (nameBegin == nameEnd && list < listEnd)
            Fail(CUlx_XMLException::BadTagName, tag);
        while (list < listEnd && IsSpace(*list))
            ++list;
        while (list < listEnd)
        {
            const char16_t* equals = list;
            while (equals < listEnd && *equals != u'=')
                ++equals;
            if (equals == listEnd)
                Fail(CUlx_XMLException::MalformedTag, tag);
            // An attribute without a name would come back as the element's text, and
            // quotes in a name would pair up with the wrong ones once it is written.
            auto [attrBegin, attrEnd] = TrimRange(list, equals);
            if (attrBegin == attrEnd || std::find(attrBegin, attrEnd, u'"') != attrEnd)
                Fail(CUlx_XMLException::MalformedTag, tag);
            const char16_t* open = equals + 1;
            while (open < listEnd && *open != u'"')
                ++open;
            const char16_t* close = open < listEnd ? open + 1 : listEnd;
            while (close < listEnd && *close != u'"')
                ++close;
            if (close >= listEnd)
                Fail(CUlx_XMLException::MalformedTag, tag);

            auto property = std::make_unique<CUlx_XMLProperty>();
            // The name is trimmed already.
            property->m_name.AssignExact(attrBegin, static_cast<int>(attrEnd - attrBegin));
            SetPendingValue(property->Value(), open + 1, close);
            AttachAttribute(node, property.release());

            list = close + 1;
            while (list < listEnd && IsSpace(*list))
                ++list;
        }
    }

    // The gathered text, trimmed, decoded and put first in the list as the default
    // property; the empty default property stays at its place when there is none.
    void SettleText(CUlx_XMLNode& node, size_t firstPiece)
    {
        size_t first = pieces.size(), last = 0;
        for (size_t i = firstPiece; i < pieces.size(); ++i)
        {
            auto [b, e] = TrimRange(pieces[i].first, pieces[i].second);
            if (b == e)
                continue;
            if (first == pieces.size())
                first = i;
            last = i;
        }
        if (first == pieces.size())
            return;
        const char16_t* begin;
        const char16_t* end;
        if (first == last)
        {
            std::tie(begin, end) = TrimRange(pieces[first].first, pieces[first].second);
        }
        else
        {
            joined.clear();
            for (size_t i = first; i <= last; ++i)
                joined.append(pieces[i].first, pieces[i].second);
            std::tie(begin, end) = TrimRange(joined.data(), joined.data() + joined.size());
        }

        CUlx_XMLProperty* text = nullptr;
        for (CUlx_XMLProperty** link = &node.m_firstProperty; *link; link = &(*link)->m_next)
        {
            if ((*link)->IsDefaultProperty())
            {
                text = *link;
                *link = text->m_next;
                break;
            }
        }
        if (!text)
            text = new CUlx_XMLProperty();
        node.PushProperty(text);
        SetPendingValue(text->Value(), begin, end);
    }

    // Reads the rest of the element whose start tag is tag; pos is just past it.
    void ReadElement(CUlx_XMLNode& node, const Tag& tag, const char16_t*& pos, int depth)
    {
        if (tag.end - tag.begin > 0)
            ParseStartTag(node, tag);
        if (tag.end - tag.begin >= 2 && tag.end[-2] == u'/')
            return;

        const size_t firstPiece = pieces.size();
        for (;;)
        {
            // Blank runs before the element's first text add nothing to it and are not
            // kept, so an element of children alone (most of a document) keeps no pieces.
            const char16_t* next = Find(pos, u'<');
            if (next > pos && (pieces.size() > firstPiece || !IsBlank(pos, next)))
                pieces.emplace_back(pos, next);
            pos = next;
            const Tag inner = FindTag(pos);
            if (IsClosingTagOf(node, inner))
                break;
            if (depth >= MaxReadDepth)
                Fail(CUlx_XMLException::NoValidXML, u"Elements nested deeper than 1000 levels");
            CUlx_XMLNode* child = node.AttachChildNode(new CUlx_XMLNode(Unnamed()));
            ReadElement(*child, inner, pos, depth + 1);
        }
        SettleText(node, firstPiece);
        pieces.resize(firstPiece);
    }

    [[noreturn]] static void Fail(int code, const char16_t* context)
    {
        throw CUlx_XMLException(code, CUlxString(context));
    }
};

int CUlx_XMLNode::ReadFromStream(const char16_t* text)
{
    Clear(false);
    if (!GetDefaultProperty())
        AddEmptyDefaultProperty();
    if (!text)
        text = u"";
    Reader reader{text + win::WcsLen(text), {}, {}, {}};
    const char16_t* pos = text;
    const Reader::Tag tag = reader.FindTag(pos);
    reader.ReadElement(*this, tag, pos, 1);
    return static_cast<int>(pos - text);
}

CUlxString CUlx_XMLNode::TagNameFromTagText(const CUlxString& tagText)
{
    auto [first, last] = TagNameRange(tagText.Text(), tagText.Text() + tagText.Length());
    return CUlxString(first, static_cast<int>(last - first));
}
