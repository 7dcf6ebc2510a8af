#include "tests/ulx/xml/XMLTestText.h"
#include "ulx/xml/XMLException.h"
#include "ulx/xml/XMLNode.h"
#include "ulx/xml/XMLRootNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::u16string Text(CUlx_XMLNode& node)
{
    CUlx_XMLProperty* text = node.GetDefaultProperty();
    return text ? Str(text->Value().AsString()) : u"<none>";
}

// The text copied into a heap block of exactly its size, so that AddressSanitizer catches
// any read beyond the terminator.
std::unique_ptr<char16_t[]> Exact(const std::u16string& text)
{
    auto copy = std::make_unique<char16_t[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = 0;
    return copy;
}

struct ReadError
{
    int code = 0;
    std::u16string context;
};

ReadError ReadFails(const std::u16string& text)
{
    CUlx_XMLRootNode root;
    const auto exact = Exact(text);
    try
    {
        root.ReadFromStream(exact.get());
    }
    catch (const CUlx_XMLException& e)
    {
        return {e.Code(), Str(e.Context())};
    }
    return {};
}

TEST(XMLRead, ErrorCodesAndContexts)
{
    struct Case
    {
        std::u16string text;
        int code;
        std::u16string context;
    } cases[] = {
        {u"", 2, u""},
        {u"no tags", 2, u"no tags"},
        {u"<a", 3, u"<a"},
        {u"  <?pi", 3, u"  <?pi"},
        {u"<?pi?>", 2, u"<?pi?>"},
        {u"<?pi?> <!-- c", 3, u"<?pi?> <!-- c"},
        {u"<!-- c --> tail", 2, u"<!-- c --> tail"},
        // The end of the text inside an element: the scan for the next tag finds nothing.
        {u"<a>text", 2, u""},
        {u"<a><b>x</b>", 2, u""},
        {u"<a></a", 3, u"</a"},
        {u"<a>x</b>", 2, u""},
        {u"<a b=\"1>", 1, u"<a b=\"1>"},
        {u"<a b=\"1\">x</a>\"", 0, u""},
        {u"<a <b>", 1, u"<a <b>"},
        {u"<a b=\"&#60;\"/>", 1, u"<a b=\"&#60;\"/>"},
        {u"<a b=\"&x;\"/>", 1, u"<a b=\"&x;\"/>"},
        {u"<a b=\"&amp\"/>", 1, u"<a b=\"&amp\"/>"},
        {u"<a>&#60;</a>", 0, u""},
        {u"<a b/>", 1, u"<a b/>"},
        {u"<a b=1/>", 1, u"<a b=1/>"},
        {u"<a b=\"1\" c/>", 1, u"<a b=\"1\" c/>"},
        {u"<a =\"1\"/>", 1, u"<a =\"1\"/>"},
        {u"<a b\"c\"=\"1\"/>", 1, u"<a b\"c\"=\"1\"/>"},
        {u"<a><b c=\"1></a>", 1, u"<b c=\"1>"},
        // Names that would come back as something else once written.
        {u"< ?x/>", 8, u"< ?x/>"},
        {u"<\t/x/>", 8, u"<\t/x/>"},
        {u"<x/\t>", 8, u"<x/\t>"},
        {u"< !--x/>", 8, u"< !--x/>"},
        {u"<!--c--><?pi?>", 8, u"<?pi?>"},
        // A name of white space alone would be written as none, the attributes taking its
        // place on the next read.
        {u"<\t d=\"e\"/>", 8, u"<\t d=\"e\"/>"},
        {u"<\u00A0 d=\"e\">f</>", 8, u"<\u00A0 d=\"e\">"},
    };
    for (const Case& c : cases)
    {
        const ReadError error = ReadFails(c.text);
        EXPECT_EQ(error.code, c.code) << "reading " << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(error.context, c.context)
            << "reading " << std::string(c.text.begin(), c.text.end());
    }

    CUlx_XMLRootNode root;
    try
    {
        root.ReadFromStream(u"<a>");
        FAIL() << "expected an exception";
    }
    catch (const CUlx_XMLException& e)
    {
        EXPECT_EQ(Str(e.Message()), u"Type: Tag not found, Context: ");
    }
}

TEST(XMLRead, EveryCutOfADocumentFailsInsideTheText)
{
    // Each prefix sits in a block of its own size: a scan past the end would be caught.
    for (size_t length = 0; length < SettingsDocument.size() - 2; ++length)
    {
        const ReadError error = ReadFails(SettingsDocument.substr(0, length));
        EXPECT_TRUE(error.code == 2 || error.code == 3)
            << "prefix of " << length << " characters gave code " << error.code;
    }
}

TEST(XMLRead, NestingIsLimited)
{
    auto nested = [](int depth)
    {
        std::u16string text;
        for (int i = 0; i < depth; ++i)
            text += u"<e>";
        for (int i = 0; i < depth; ++i)
            text += u"</e>";
        return text;
    };
    CUlx_XMLNode node(u"");
    const std::u16string deepest = nested(CUlx_XMLNode::MaxReadDepth);
    EXPECT_EQ(node.ReadFromStream(deepest.c_str()), static_cast<int>(deepest.size()));

    const ReadError tooDeep = ReadFails(nested(CUlx_XMLNode::MaxReadDepth + 1));
    EXPECT_EQ(tooDeep.code, 7);
    EXPECT_EQ(tooDeep.context, u"Elements nested deeper than 1000 levels");
    // Far deeper than any stack would take if the reader recursed without a limit.
    std::u16string million;
    for (int i = 0; i < 1000000; ++i)
        million += u"<e>";
    EXPECT_EQ(ReadFails(million).code, 7);
}

TEST(XMLRead, AnAttributeListOfWhiteSpaceAloneIsMalformed)
{
    // Spaces before the end of a tag are stripped and fine; other white space standing
    // where the attributes would be is a list without an attribute. Its neighbours that
    // read today keep reading.
    struct Case
    {
        std::u16string text;
        int code; // 0: reads and is written as below
        std::u16string written;
    } cases[] = {
        {u"<a \t/>", 1, u""},
        {u"<a \t>x</a>", 1, u""},
        {u"<a \t />", 1, u""},
        {u"<a \r\n/>", 1, u""},
        {u"<a  \t\t/>", 1, u""},
        {u"<r><a \t/></r>", 1, u""},
        {u"<a/>", 0, u"<a/>\r\n"},
        {u"<a />", 0, u"<a/>\r\n"},
        {u"<a   />", 0, u"<a/>\r\n"},
        {u"<a >x</a>", 0, u"<a>x</a>\r\n"},
        {u"<a\t/>", 0, u"<a/>\r\n"},
        {u"<a x=\"1\"/>", 0, u"<a x=\"1\"/>\r\n"},
        {u"<a x=\"1\" />", 0, u"<a x=\"1\"/>\r\n"},
        {u"<a x=\"1\" \t/>", 0, u"<a x=\"1\"/>\r\n"},
        {u"<a \tx=\"1\"/>", 0, u"<a x=\"1\"/>\r\n"},
        // Without a name and without attributes an element still reads.
        {u"<\t>x</>", 0, u"<>x</>\r\n"},
    };
    for (const Case& c : cases)
    {
        const std::string shown(c.text.begin(), c.text.end());
        EXPECT_EQ(ReadFails(c.text).code, c.code) << shown;
        if (c.code != 0)
        {
            EXPECT_EQ(ReadFails(c.text).context.substr(0, 2), u"<a") << shown;
            continue;
        }
        CUlx_XMLRootNode root;
        const auto exact = Exact(c.text);
        root.ReadFromStream(exact.get());
        EXPECT_EQ(Str(root.String()), c.written) << shown;
    }
}

TEST(XMLRead, StructureTextAndAttributes)
{
    struct Case
    {
        std::u16string text;
        int consumed;
        std::u16string written;
    } cases[] = {
        // Processing instructions, then comments, before the root are skipped.
        {u"<?xml version=\"1.0\"?><!-- c --><a/>", 35, u"<a/>\r\n"},
        // Short form and an empty pair read alike and are written in the short form.
        {u"<a/>tail", 4, u"<a/>\r\n"},
        {u"  <a></a>  ", 9, u"<a/>\r\n"},
        {u"<a> x </a>", 10, u"<a>x</a>\r\n"},
        {u"<a b=\"&lt;\"/>", 13, u"<a b=\"&lt;\"/>\r\n"},
        {u"<a>&lt;&amp;lt;&quot;&apos;&gt;</a>", 35, u"<a>&lt;&amp;lt;&quot;&apos;&gt;</a>\r\n"},
        {u"<a b=\"x\"\n\tc = \"y\" ></a>", 23, u"<a c=\"y\" b=\"x\"/>\r\n"},
        {u"<a></A>", 7, u"<a/>\r\n"},
        // Text before, between and after children is gathered into one text.
        {u"<a>1<b/>2<c>t</c>3</a>", 22, u"<a>123\r\n\t<b/>\r\n\t<c>t</c>\r\n</a>\r\n"},
        {u"<a>x y\r\n<b/> z</a>", 18, u"<a>x y\r\n z\r\n\t<b/>\r\n</a>\r\n"},
        // Text after a comment inside an element is lost to the tag search.
        {u"<a>x<!-- c -->y</a>", 19, u"<a>x</a>\r\n"},
        // An end tag of another element starts a child.
        {u"<a></b></b></a>", 15, u"<a>\r\n\t<b/>\r\n</a>\r\n"},
        {u"<a x=\"1\" X=\"2\"/>", 16, u"<a X=\"2\"/>\r\n"},
        {u"<a\tb=\"1\"/>", 10, u"<a\tb=\"1\"/>\r\n"},
    };
    for (const Case& c : cases)
    {
        CUlx_XMLNode node(u"old");
        node.AttachChildNode(new CUlx_XMLNode(u"stale"));
        const auto exact = Exact(c.text);
        EXPECT_EQ(node.ReadFromStream(exact.get()), c.consumed)
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(Str(node.String()), c.written) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(XMLRead, ValuesArePendingAndPropertiesNewestFirst)
{
    CUlx_XMLRootNode root;
    root.ReadFromStream(u"<n p=\"1\" q=\"2.5\">3.5</n>");
    EXPECT_EQ(Str(root.TagName()), u"n");
    EXPECT_EQ(PropertyNames(root), (std::vector<std::u16string>{u"", u"q", u"p"}));
    for (const char16_t* name : {u"", u"p", u"q"})
        EXPECT_TRUE(root.GetNamedProperty(name)->Value().TypePending());
    EXPECT_EQ(root.GetDefaultProperty()->Value().AsInteger(), 3);
    EXPECT_EQ(root.GetDefaultProperty()->Value().AsDouble(), 3.0);

    // Without text the empty default property stays where the clearing put it: last.
    root.ReadFromStream(u"<n p=\"1\" q=\"2\"/>");
    EXPECT_EQ(PropertyNames(root), (std::vector<std::u16string>{u"q", u"p", u""}));
    EXPECT_EQ(Text(root), u"");
}

TEST(XMLRead, SettingsDocument)
{
    CUlx_XMLRootNode root;
    const auto exact = Exact(SettingsDocument);
    EXPECT_EQ(root.ReadFromStream(exact.get()), static_cast<int>(SettingsDocument.size() - 2));
    CUlx_XMLNode* section = root.FindChild(u"calvora-object-data");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->ChildCount(), 6);
    EXPECT_EQ(Text(root), u"");
    EXPECT_EQ(Text(*section), u"");
    EXPECT_FALSE(
        root.GetNodeAtPath(u"calvora-object-data/on")->GetDefaultProperty()->Value().AsBool());
    EXPECT_EQ(section->GetNodeAtPath(u"softening")->GetDefaultProperty()->Value().AsDouble(), 0.1);
    CUlx_XMLNode* decimals = section->GetNodeAtPath(u"auto-align-threshold-decimals");
    EXPECT_EQ(decimals->GetDefaultProperty()->Value().AsInteger(), 10);
    EXPECT_EQ(Str(decimals->GetNamedProperty(u"type")->Value().AsString()), u"int");
}

// Element text is not validated like tags are, so it may hold ampersands that start no
// entity, cut entities and entities next to each other; only the five whole ones decode.
TEST(XMLRead, DecodingKeepsWhatIsNoEntity)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* decoded;
    } cases[] = {
        {u"<a>&</a>", u"&"},
        {u"<a>x & y</a>", u"x & y"},
        {u"<a>&amp</a>", u"&amp"},
        {u"<a>&&lt;&&gt;&</a>", u"&<&>&"},
        {u"<a>&amp;amp;&AMP;</a>", u"&amp;&AMP;"},
        {u"<a>1 &quot;2&apos; 3</a>", u"1 \"2' 3"},
        {u"<a>&#60;&lt</a>", u"&#60;&lt"},
    };
    for (const Case& c : cases)
    {
        CUlx_XMLRootNode root;
        root.ReadFromStream(c.text);
        EXPECT_EQ(Text(root), c.decoded) << std::string(c.text, c.text + 8);
    }
    CUlx_XMLRootNode root;
    root.ReadFromStream(u"<a b=\"&lt;&amp;&gt;x&quot;\"/>");
    EXPECT_EQ(Str(root.GetNamedProperty(u"b")->Value().AsString()), u"<&>x\"");
}

} // namespace
