/*
 * Checks how typed values are stored as child nodes of an XML section and read back by the type
 * name beside the text. Values go in through SetParam; the node is then written and read into a
 * second tree, so that GetParam has to convert from text, as it does with a document. Other cases
 * start from handwritten XML to show the aliases, the conversions and what happens to text that
 * does not fit. They also fix two rules that callers rely on: a read does not alter the stored
 * text, and an unknown type leaves the caller's value alone.
 */
#include "settings/SimpleXMLSection.h"

#include "ulx/xml/XMLNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

std::u16string Text(const CUlxString& s)
{
    return s.Text();
}

// The section node as the reader makes it from a document: every value a pending string.
std::unique_ptr<CUlx_XMLNode> Read(const char16_t* xml)
{
    auto node = std::make_unique<CUlx_XMLNode>();
    node->ReadFromStream(xml);
    return node;
}

// Goes through the written text, so the new tree holds strings and none of the typed values that
// SetParam put into the first one.
std::unique_ptr<CUlx_XMLNode> ReadBack(CUlx_XMLNode& node)
{
    return Read(node.String().Text());
}

// Fills the variant by assignment inside one expression, so that vectors, identifiers and matrices
// can stand in the case lists.
template <class T> CVxMoxVariant Of(const T& value)
{
    CVxMoxVariant v;
    v = value;
    return v;
}

TEST(SimpleXMLSection, StoringCreatesOneValueNodeAndReplacesItIgnoringCase)
{
    CUlx_XMLNode node(u"section");
    CSimple_XMLSection section(&node);
    section.SetParam(u"on", CVxMoxVariant(true));
    EXPECT_EQ(Text(node.String()), u"<section>\r\n\t<on type=\"bool\">true</on>\r\n</section>\r\n");
    // Both spellings have to reach the node made for "on"; a second child would leave two values
    // for one key.
    section.SetParam(u"ON", CVxMoxVariant(false));
    section.SetParam(u" on ", CVxMoxVariant(false));
    ASSERT_EQ(node.ChildCount(), 1) << "the key is compared without case or white space";
    EXPECT_EQ(Text(node.FirstChild()->TagName()), u"on") << "the first spelling stays";
    // "type" comes first in the property list, then the text.
    EXPECT_EQ(Text(node.FirstChild()->FirstProperty()->Name()), u"type");
    EXPECT_EQ(Text(node.String()),
              u"<section>\r\n\t<on type=\"bool\">false</on>\r\n</section>\r\n");
}

TEST(SimpleXMLSection, EveryKindIsStoredUnderItsTypeNameAndReadBackFromText)
{
    QX_Xform matrix;
    // The sixteen values run from -3 to 4.5 and all differ, so elements swapped on the way through
    // the text would show.
    for (int i = 0; i < 16; ++i)
        matrix.m[i / 4][i % 4] = i * 0.5 - 3;
    CVxMoxVariant buffer;
    // The length is given because the data starts with a zero byte, where a terminated string
    // would already end.
    buffer.SetValue("\x00\x01\xFFxyz", 6);
    const QX_UUID id = {
        0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}};
    // A null text leaves the written form unchecked; the matrix and the time are then tested by
    // the round trip alone.
    struct Case
    {
        CVxMoxVariant value;
        const char16_t* typeName;
        const char16_t* text;
    } cases[] = {
        {true, u"bool", u"true"},
        {-42, u"int", u"-42"},
        {0.1f, u"float", u"0.1000"},
        {0.1, u"double", u"0.1"},
        {Of(QX_2dVector(1.5, -2)), u"vector2d", u"1.5,-2"},
        {Of(QX_3dVector(1, 2, 3)), u"vector3d", u"1,2,3"},
        {u"a < b & \"c\"", u"string", u"a < b & \"c\""},
        {Of(id), u"uuid", u"C547669F-E950-4C78-8680-B2813BAF651F"},
        {Of(matrix), u"matrix", nullptr},
        {Of(int64_t(1217603999)), u"time", nullptr},
        {buffer, u"buffer", u"base64:AAH/eHl6"},
        {Of(QX_4dPoint(1, 2, 3, 0.25)), u"point4d", u"1,2,3,0.25"},
        // The empty variant has no stored form but still leaves its node behind.
        {CVxMoxVariant(), u"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(
            std::string(c.typeName, c.typeName + std::char_traits<char16_t>::length(c.typeName)));
        CUlx_XMLNode node(u"s");
        CSimple_XMLSection(&node).SetParam(u"key", c.value);
        ASSERT_EQ(node.ChildCount(), 1);
        CUlx_XMLNode* child = node.FirstChild();
        // The string is taken from a copy of the property's value, so looking at it does not
        // change the node that is written below.
        EXPECT_EQ(Text(CUlxVariant(child->GetNamedProperty(u"type")->Value()).AsString()),
                  c.typeName);
        if (c.text != nullptr)
        {
            EXPECT_EQ(Text(CUlxVariant(child->GetDefaultProperty()->Value()).AsString()), c.text);
        }

        auto stored = ReadBack(node);
        CVxMoxVariant back;
        ASSERT_TRUE(CSimple_XMLSection(stored.get()).GetParam(u"key", back));
        EXPECT_EQ(back, c.value) << "type " << back.Type();
    }
}

TEST(SimpleXMLSection, ColoursGoThroughTheGeometryLibrarysForm)
{
    CUlx_XMLNode node(u"s");
    CSimple_XMLSection section(&node);
    // The fourth number is 0 on purpose: a colour text with three numbers reads as 1 there, so a
    // lost number would be noticed.
    section.SetParam(u"c", Of(CVxMoxColor(1.0f, 0.5f, 0.0f, 0.0f)));
    EXPECT_EQ(Text(node.String()), u"<s>\r\n\t<c type=\"color\">1,0.5,0,0</c>\r\n</s>\r\n");
    CVxMoxVariant back;
    // The tree made by ReadBack is a temporary that lives to the end of this expression, long
    // enough for GetParam to copy the value out.
    ASSERT_TRUE(CSimple_XMLSection(ReadBack(node).get()).GetParam(u"c", back));
    EXPECT_EQ(back.Type(), CVxMoxVariant::vt_color);
    EXPECT_EQ(back.AsColor().QxColor(), CVxMoxColor(1.0f, 0.5f, 0.0f, 0.0f).QxColor());
}

TEST(SimpleXMLSection, ReadingAcceptsAliasesAndConvertsTheTextAsTheTypeSays)
{
    // The type name picks the conversion, and text that does not fit still answers true with a
    // fallback. As an int, "2.9" is cut to 2, "seven" gives 0 and "true" gives 1. Too few numbers
    // give a default vector, while extra ones are dropped.
    struct Case
    {
        const char16_t* xml;
        CVxMoxVariant expected;
    } cases[] = {
        {u"<v type=\"real\">2.5</v>", 2.5},
        {u"<v type=\"DOUBLE\">2.5</v>", 2.5},
        {u"<v type=\"int\">true</v>", 1},
        {u"<v type=\"int\">T</v>", 1},
        {u"<v type=\"int\">7</v>", 7},
        {u"<v type=\"int\">2.9</v>", 2},
        {u"<v type=\"int\">seven</v>", 0},
        {u"<v type=\"short\">7</v>", 7},
        {u"<v type=\"char\">7</v>", 7},
        {u"<v type=\"long\">7</v>", 7},
        {u"<v type=\"bool\">t</v>", true},
        {u"<v type=\"bool\">0</v>", false},
        {u"<v type=\"float\">0.5</v>", 0.5f},
        {u"<v type=\"vector\">1,2,3</v>", Of(QX_3dVector(1, 2, 3))},
        {u"<v type=\"vector3d\">1,2</v>", Of(QX_3dVector())}, // too few numbers
        {u"<v type=\"vector2d\">1,2,3</v>", Of(QX_2dVector(1, 2))},
        {u"<v type=\"point4d\">1,2,3,4</v>", Of(QX_4dPoint(1, 2, 3, 4))},
        {u"<v type=\"string\">  a b  </v>", u"a b"},
        {u"<v type=\"uuid\">{c547669f-e950-4c78-8680-b2813baf651f}</v>",
         Of(QX_UUID{0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}})},
        {u"<v type=\"time\">nonsense</v>", Of(int64_t(0))},
        // "point" takes red, green and blue of a colour text and makes it opaque.
        {u"<v type=\"point\">1,0,1,0</v>", Of(CVxMoxColor(1, 0, 1, 1).QxColor())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.xml, c.xml + std::char_traits<char16_t>::length(c.xml)));
        auto node = Read((std::u16string(u"<s>") + c.xml + u"</s>").c_str());
        CVxMoxVariant value;
        ASSERT_TRUE(CSimple_XMLSection(node.get()).GetParam(u"v", value));
        EXPECT_EQ(value, c.expected) << "type " << value.Type();
    }
}

TEST(SimpleXMLSection, ColourTextRules)
{
    // Three numbers give an opaque colour and a fourth replaces the 1. With fewer than three
    // nothing is taken over: "0.5,0.25" gives opaque black, not a colour with the first two parts
    // set.
    struct Case
    {
        const char16_t* text;
        CVxMoxColor expected;
    } cases[] = {
        {u"0.5,0.25,1", {0.5f, 0.25f, 1.0f, 1.0f}},
        {u"0.5,0.25,1,0", {0.5f, 0.25f, 1.0f, 0.0f}},
        {u"0.5,0.25,1,0,9", {0.5f, 0.25f, 1.0f, 0.0f}}, // pieces after the fourth are ignored
        {u"0.5,0.25", {0.0f, 0.0f, 0.0f, 1.0f}},
        {u"red", {0.0f, 0.0f, 0.0f, 1.0f}},
        {u"", {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        auto node = Read((u"<s><c type=\"color\">" + std::u16string(c.text) + u"</c></s>").c_str());
        CVxMoxVariant value;
        ASSERT_TRUE(CSimple_XMLSection(node.get()).GetParam(u"c", value));
        EXPECT_EQ(value.AsColor().QxColor(), c.expected.QxColor())
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    // A stored vector or point gives its components without going through text.
    CUlx_XMLNode node(u"s");
    CSimple_XMLSection section(&node);
    section.SetParam(u"c", Of(QX_3dVector(1, 0, 1)));
    // Only the type name is changed, so the node now says "color" while its value is still the
    // vector (1, 0, 1). The missing fourth component becomes 1.
    node.FirstChild()->GetNamedProperty(u"type")->SetValue(CUlxVariant(u"color"));
    CVxMoxVariant value;
    ASSERT_TRUE(section.GetParam(u"c", value));
    EXPECT_EQ(value.AsColor().QxColor(), CVxMoxColor(1, 0, 1, 1).QxColor());
}

TEST(SimpleXMLSection, MissingNodesAndTypesAnswerFalseUnknownTypesLeaveTheValue)
{
    auto node =
        Read(u"<s><untyped>1</untyped><odd type=\"gizmo\">1</odd><a><b type=\"int\">5</b></a></s>");
    const CSimple_XMLSection section(node.get());
    // A recognisable start value shows that neither the failed reads nor the unknown type wrote to
    // it.
    CVxMoxVariant value(u"untouched");
    EXPECT_FALSE(section.GetParam(u"missing", value));
    EXPECT_FALSE(section.GetParam(u"untyped", value));
    EXPECT_TRUE(section.GetParam(u"odd", value)) << "a newer writer's kind is no error";
    EXPECT_EQ(value, CVxMoxVariant(u"untouched"));
    EXPECT_TRUE(section.GetParam(u" a/B ", value)) << "keys are paths";
    EXPECT_EQ(value, CVxMoxVariant(5));
}

TEST(SimpleXMLSection, ReadsNeverSettleTheStoredText)
{
    auto node = Read(u"<s><v type=\"int\">3.5</v></s>");
    CSimple_XMLSection section(node.get());
    CVxMoxVariant value;
    ASSERT_TRUE(section.GetParam(u"v", value));
    EXPECT_EQ(value, CVxMoxVariant(3));
    // The same node is read as another type. Had the first read stored its result, the text would
    // now be 3 and the second read could not give 3.5.
    node->FirstChild()->GetNamedProperty(u"type")->SetValue(CUlxVariant(u"double"));
    ASSERT_TRUE(section.GetParam(u"v", value));
    EXPECT_EQ(value, CVxMoxVariant(3.5));
}

TEST(SimpleXMLSection, KindsWithoutAStoredFormCreateNothing)
{
    CUlx_XMLNode node(u"s");
    CSimple_XMLSection section(&node);
    int anything = 0;
    CVxMoxVariant pointer;
    pointer.SetPointer(&anything);
    // Storing gives no answer, so the child count below is the sign that a pointer, an empty key
    // and a blank key were all turned down.
    section.SetParam(u"p", pointer);
    section.SetParam(u"", CVxMoxVariant(1));
    section.SetParam(u"  ", CVxMoxVariant(1));
    EXPECT_EQ(node.ChildCount(), 0);
    // A section without a node can be used: storing does nothing and reading answers false.
    CSimple_XMLSection(nullptr).SetParam(u"x", CVxMoxVariant(1));
    CVxMoxVariant value;
    EXPECT_FALSE(CSimple_XMLSection(nullptr).GetParam(u"x", value));
}

TEST(SimpleXMLSection, IteratorYieldsKeysInDocumentOrder)
{
    // The keys are not in alphabetical order, so a sorted result would fail. The last node has no
    // type.
    auto node = Read(u"<s><b type=\"int\">2</b><a type=\"bool\">true</a><c>x</c></s>");
    const CSimple_XMLSection section(node.get());
    // The caller owns the iterator and has to release it.
    std::unique_ptr<CSimple_XMLSection::Iterator> it(section.NewIterator());
    ASSERT_NE(it, nullptr);
    struct Expected
    {
        const char16_t* key;
        CVxMoxVariant value;
    } expected[] = {{u"b", 2}, {u"a", true}, {u"c", u"kept"}};
    for (const Expected& e : expected)
    {
        QX_wString key;
        // Set anew in each round. For the node without a type NextParam answers true with the key
        // and leaves this value, whereas GetParam answers false for such a node.
        CVxMoxVariant value(u"kept");
        ASSERT_TRUE(section.NextParam(it.get(), key, value));
        EXPECT_EQ(key, e.key);
        EXPECT_EQ(value, e.value);
    }
    QX_wString key;
    CVxMoxVariant value;
    // False marks the end after the last node, and a null iterator gives the same answer.
    EXPECT_FALSE(section.NextParam(it.get(), key, value));
    EXPECT_FALSE(section.NextParam(nullptr, key, value));
}

} // namespace

TEST(SimpleXMLSection, NumberReadsMatchTypeNamesIgnoringCaseAndKeepTheStoredText)
{
    // Names that only start like a known one, or stop short of it, must not match: "integer",
    // "boo" and "doubles" leave the old value. An empty type name counts as unknown and still
    // answers true, unlike a missing type.
    struct Case
    {
        const char16_t* type;
        CVxMoxVariant expected;
    } cases[] = {
        {u"BOOL", true},      {u"Int", 1},      {u"sHoRt", 1},        {u"CHAR", 1},
        {u"Long", 1},         {u"FLOAT", 1.0f}, {u"Double", 1.0},     {u"REAL", 1.0},
        {u"integer", u"old"}, {u"boo", u"old"}, {u"doubles", u"old"}, {u"", u"old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type, c.type + std::char_traits<char16_t>::length(c.type)));
        const std::u16string xml = u"<s><v type=\"" + std::u16string(c.type) + u"\">1</v></s>";
        auto node = Read(xml.c_str());
        // Writing settles values as text, so the text written before is taken from a twin.
        const CUlxString before = Read(xml.c_str())->String();
        CVxMoxVariant value(u"old");
        ASSERT_TRUE(CSimple_XMLSection(node.get()).GetParam(u"v", value));
        EXPECT_EQ(value, c.expected) << "type " << value.Type();
        const CUlxVariant& text = node->FirstChild()->GetDefaultProperty()->Value();
        // Still pending means that the number was made from the text without being put in its
        // place, so the node is written just as its twin was.
        EXPECT_TRUE(text.TypePending());
        EXPECT_EQ(text.Type(), CUlxVariant::ValueType::String);
        EXPECT_EQ(node->String(), before);
    }
}
