/*
 * Checks the exact text that XML node trees are written as. Trees are built from nodes and
 * properties or read from a document, and their output is compared character for character,
 * including tabs, CRLF line ends and attribute order. A property with an empty name supplies the
 * text of an element, while named ones become its attributes. The later tests cover escaping,
 * typed values, indentation and writing into a buffer of limited size.
 */
#include "ulx/xml/XMLNode.h"
#include "ulx/xml/XMLRootNode.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::u16string Str(const CUlxString& s)
{
    return std::u16string(s.Text());
}

// The ten lines of a settings record with its defaults, tabs and carriage returns included.
const std::u16string SettingsDocument = u"<xml>\r\n"
                                        u"\t<calvora-object-data>\r\n"
                                        u"\t\t<on type=\"bool\">false</on>\r\n"
                                        u"\t\t<softening type=\"double\">0.1</softening>\r\n"
                                        u"\t\t<chamfer type=\"bool\">false</chamfer>\r\n"
                                        u"\t\t<unweld type=\"bool\">false</unweld>\r\n"
                                        u"\t\t<auto-align-on type=\"bool\">true</auto-align-on>\r\n"
                                        u"\t\t<auto-align-threshold-decimals type=\"int\">10"
                                        u"</auto-align-threshold-decimals>\r\n"
                                        u"\t</calvora-object-data>\r\n"
                                        u"</xml>\r\n";

// Stores a value node the way the settings section does: the text first, then its type,
// so that "type" ends up first in the property list.
void SetValueNode(CUlx_XMLNode& section, const char16_t* key, const CUlxVariant& value,
                  const char16_t* typeName)
{
    // A child that already has this key is reused, so storing a key twice does not add a second
    // element of that name.
    CUlx_XMLNode* node = section.FindChild(key);
    if (!node)
        node = section.AttachChildNode(new CUlx_XMLNode(key));
    // The empty name addresses the default property, so this value appears between the tags, as in
    // <on type="bool">false</on>.
    node->AddProperty(CUlx_XMLProperty(u"", value));
    node->AddProperty(CUlx_XMLProperty(u"type", CUlxVariant(typeName)));
}

// Wraps a bool as a typed variant. The expected document shows that it is written as the word true
// or false, not as a number.
CUlxVariant Value(bool b)
{
    CUlxVariant v;
    v.SetValue(b);
    return v;
}

TEST(XMLWrite, SettingsDocumentRoundTripsByteForByte)
{
    // Reading and writing again must reproduce every character, so white space between elements
    // may neither be lost nor doubled.
    CUlx_XMLRootNode read;
    read.ReadFromStream(SettingsDocument.c_str());
    EXPECT_EQ(Str(read.String()), SettingsDocument);

    // The same document built from typed values, as the defaults are.
    CUlx_XMLRootNode built;
    // The root is never given a name here, yet the expected text starts with <xml>, so this also
    // checks the default tag name.
    CUlx_XMLNode* section = built.AttachChildNode(new CUlx_XMLNode(u"calvora-object-data"));
    CUlxVariant softening, decimals;
    // A double must come out in its short form, 0.1; the float further below is written with four
    // decimals instead.
    softening.SetValue(0.1);
    decimals.SetValue(10);
    SetValueNode(*section, u"on", Value(false), u"bool");
    SetValueNode(*section, u"softening", softening, u"double");
    SetValueNode(*section, u"chamfer", Value(false), u"bool");
    SetValueNode(*section, u"unweld", Value(false), u"bool");
    SetValueNode(*section, u"auto-align-on", Value(true), u"bool");
    SetValueNode(*section, u"auto-align-threshold-decimals", decimals, u"int");
    EXPECT_EQ(Str(built.String()), SettingsDocument);

    // A copy lists the attributes the other way round; one attribute per node keeps the text.
    CUlx_XMLRootNode copy(built);
    EXPECT_EQ(Str(copy.String()), SettingsDocument);
}

TEST(XMLWrite, EscapingOfTextAndAttributes)
{
    // Each value is raw text, paired with the form it must take in the output. A value that
    // already looks like an entity has its ampersand escaped again: &lt; becomes &amp;lt;, as it
    // would otherwise be read back as a plain <.
    struct Case
    {
        const char16_t* value;
        std::u16string escaped;
    } cases[] = {
        {u"a&b", u"a&amp;b"},
        {u"&lt;", u"&amp;lt;"},
        {u"<\"'>", u"&lt;&quot;&apos;&gt;"},
        {u"caf\u00e9 \u20ac", u"caf\u00e9 \u20ac"},
        {u"&#233;", u"&amp;#233;"},
        {u"tab\tand\r\nbreak", u"tab\tand\r\nbreak"},
    };
    for (const Case& c : cases)
    {
        CUlx_XMLNode node(u"n");
        // The same value is stored as text and as an attribute, because both places must escape
        // alike. For a&b the whole line is <n v="a&amp;b">a&amp;b</n>.
        node.AddProperty(CUlx_XMLProperty(u"", CUlxVariant(c.value)));
        node.AddProperty(CUlx_XMLProperty(u"v", CUlxVariant(c.value)));
        const std::u16string expected = u"<n v=\"" + c.escaped + u"\">" + c.escaped + u"</n>\r\n";
        EXPECT_EQ(Str(node.String()), expected);

        // Reads the expected literal rather than the output of the writer, so a mistake in writing
        // cannot hide one in reading.
        CUlx_XMLNode back(u"");
        back.ReadFromStream(expected.c_str());
        EXPECT_EQ(Str(back.GetNamedProperty(u"v")->Value().AsString()), std::u16string(c.value));
        EXPECT_EQ(Str(back.GetDefaultProperty()->Value().AsString()), std::u16string(c.value));
    }

    // Names are written as they are.
    CUlx_XMLNode named(u"a&amp;b");
    // Both names already contain an entity; escaping them would turn a&amp;b into a&amp;amp;b.
    named.AddProperty(CUlx_XMLProperty(u"x&lt;", CUlxVariant(u"1")));
    EXPECT_EQ(Str(named.String()), u"<a&amp;b x&lt;=\"1\"/>\r\n");
}

TEST(XMLWrite, TypedValuesUseTheirTextForms)
{
    CUlx_XMLNode node(u"n");
    CUlxVariant f, v;
    f.SetValue(0.1f);
    // The array is joined by commas without spaces, and each number keeps its shortest form:
    // 1,0.5,-2.
    const double xyz[] = {1, 0.5, -2};
    v.SetValue(xyz, 3);
    node.AddProperty(CUlx_XMLProperty(u"f", f));
    node.AddProperty(CUlx_XMLProperty(u"", v));
    EXPECT_EQ(Str(node.String()), u"<n f=\"0.1000\">1,0.5,-2</n>\r\n");
}

TEST(XMLWrite, IndentationFollowsAncestors)
{
    CUlx_XMLRootNode root;
    CUlx_XMLNode* a = root.AttachChildNode(new CUlx_XMLNode(u"a"));
    CUlx_XMLNode* b = a->AttachChildNode(new CUlx_XMLNode(u"b"));
    b->AttachChildNode(new CUlx_XMLNode(u"c"));
    // A new node already has an empty default property, so its value can be set directly. With
    // both text and a child, b puts the text right after its opening tag, the child on a line of
    // its own, and the closing tag back at the indentation of b.
    b->GetDefaultProperty()->Value().SetValue(u"t");
    EXPECT_EQ(Str(root.String()),
              u"<xml>\r\n\t<a>\r\n\t\t<b>t\r\n\t\t\t<c/>\r\n\t\t</b>\r\n\t</a>\r\n</xml>\r\n");
    // A subtree written on its own keeps the indentation of its place in the tree.
    EXPECT_EQ(Str(b->String()), u"\t\t<b>t\r\n\t\t\t<c/>\r\n\t\t</b>\r\n");

    // Without any default property the node has no text.
    CUlx_XMLNode bare(u"bare");
    // Passing true removes the default property as well, which leaves the writer no value to take
    // the text from.
    bare.RemoveAllProperties(true);
    EXPECT_EQ(Str(bare.String()), u"<bare/>\r\n");
}

TEST(XMLWrite, WriteToStreamMeasuresAndTruncates)
{
    CUlx_XMLNode node(u"abc");
    node.GetDefaultProperty()->Value().SetValue(u"xyz");
    const std::u16string whole = u"<abc>xyz</abc>\r\n";
    // Without a buffer the call only measures. The result is 16 characters here and leaves out the
    // terminator.
    EXPECT_EQ(node.WriteToStream(nullptr, 0), static_cast<int>(whole.size()));

    // A size limits what is stored, not what is returned. Size 5 stores <abc> without a
    // terminator, size 16 stores the whole text but still no terminator, and only size 17 has room
    // for the zero.
    struct Case
    {
        int size;
        std::u16string stored;
    } cases[] = {
        {1, u"<"},
        {5, u"<abc>"},
        {static_cast<int>(whole.size()), whole},
        {static_cast<int>(whole.size()) + 1, whole + u'\0'},
    };
    for (const Case& c : cases)
    {
        // The filler shows where writing stopped. Four spare characters keep the check after the
        // stored part inside the buffer even in the longest case, which stores 17 of 20.
        std::u16string buffer(whole.size() + 4, u'#');
        EXPECT_EQ(node.WriteToStream(buffer.data(), c.size), static_cast<int>(whole.size()));
        EXPECT_EQ(buffer.substr(0, c.stored.size()), c.stored);
        EXPECT_EQ(buffer[c.stored.size()], u'#') << "nothing written beyond size " << c.size;
    }
}

} // namespace
