/*
 * Checks the XML node tree: names, path lookup, property lists, deep copies, clearing, iteration
 * and tag text. Top nodes live on the stack, while children are created with new and handed to
 * their parent. Results are compared by pointer, by property names in list order or by the text
 * from String(). Added properties go to the front of the list and a copy reverses it, so the
 * expected orders are part of the behaviour under test; children keep the order in which they were
 * attached.
 */
#include "ulx/xml/XMLNode.h"
#include "ulx/xml/XMLRootNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::u16string Str(const CUlxString& s)
{
    return std::u16string(s.Text());
}

// Property names in list order; the default property shows as "".
std::vector<std::u16string> PropertyNames(const CUlx_XMLNode& node)
{
    std::vector<std::u16string> names;
    CUlx_XMLNode::CPropertyIterator properties(&node);
    while (CUlx_XMLProperty* property = properties.Next())
        names.push_back(Str(property->Name()));
    return names;
}

// Returns the pointer that AttachChildNode() gives back. The parent takes over the new node, so
// the tests must not delete it.
CUlx_XMLNode* AddChild(CUlx_XMLNode& parent, const char16_t* name)
{
    return parent.AttachChildNode(new CUlx_XMLNode(name));
}

// A new node starts with one property, whose name is empty and whose value is empty text; this
// default property counts in PropertyCount().
TEST(XMLNode, NewNodesHaveTrimmedNameAndOneEmptyDefaultProperty)
{
    CUlx_XMLNode node(u"  calvora \t");
    EXPECT_EQ(Str(node.TagName()), u"calvora");
    EXPECT_EQ(PropertyNames(node), std::vector<std::u16string>{u""});
    ASSERT_NE(node.GetDefaultProperty(), nullptr);
    EXPECT_EQ(Str(node.GetDefaultProperty()->Value().AsString()), u"");
    EXPECT_EQ(node.GetDefaultProperty()->Owner(), &node);

    CUlx_XMLRootNode root;
    EXPECT_EQ(Str(root.TagName()), u"xml");
    EXPECT_EQ(root.PropertyCount(), 1);
}

// Each path step looks only at direct children and ignores case, so "A/B" finds b but "b" alone
// does not. Empty steps are skipped, and a path with no steps gives the starting node itself.
// Spaces are trimmed at the ends of the whole path only: "a /b" fails.
TEST(XMLNode, PathLookup)
{
    CUlx_XMLNode root(u"xml");
    CUlx_XMLNode* a = AddChild(root, u"a");
    AddChild(*a, u"x");
    CUlx_XMLNode* b = AddChild(*a, u"b");
    CUlx_XMLNode* lone = AddChild(root, u"lone");

    struct Case
    {
        const char16_t* path;
        const CUlx_XMLNode* found;
    } cases[] = {
        {u"a/b", b},         {u"/a/b", b},    {u"a//b", b},         {u"  a/b \t", b},
        {u"A/B", b},         {u"a/b/", b},    {u"//a///b//", b},    {u"a", a},
        {u"", &root},        {u"/", &root},   {u"a/c", nullptr},    {u"b", nullptr},
        {u"a/b/c", nullptr}, {u"lone", lone}, {u"lone/a", nullptr}, {u"a /b", nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(root.GetNodeAtPath(c.path), c.found)
            << "path \"" << Str(CUlxString(c.path)).size();
    }
    EXPECT_EQ(lone->ChildCount(), 0) << "a failed lookup must not create nodes";
    EXPECT_EQ(root.ChildCount(), 2);
}

TEST(XMLNode, PropertyNamesAreUniqueIgnoringCase)
{
    CUlx_XMLNode node(u"n");
    node.AddProperty(CUlx_XMLProperty(u"type", CUlxVariant(u"bool")));
    // Trimmed to "Type", this matches "type" and replaces it, spelling included. The new property
    // goes to the front, ahead of the default one.
    node.AddProperty(CUlx_XMLProperty(u" Type ", CUlxVariant(u"int")));
    EXPECT_EQ(PropertyNames(node), (std::vector<std::u16string>{u"Type", u""}));
    EXPECT_EQ(Str(node.GetNamedProperty(u"TYPE")->Value().AsString()), u"int");

    // Adding a node's own property again must not read it after deleting it.
    node.AddProperty(*node.GetNamedProperty(u"type"));
    EXPECT_EQ(PropertyNames(node), (std::vector<std::u16string>{u"Type", u""}));
    EXPECT_EQ(Str(node.GetNamedProperty(u"type")->Value().AsString()), u"int");

    EXPECT_TRUE(node.DeleteProperty(u"tYpE"));
    EXPECT_FALSE(node.DeleteProperty(u"type"));
    EXPECT_EQ(node.PropertyCount(), 1);

    // An empty name means the default property, so attaching this one replaces the old default and
    // the count stays 1. The pointer check shows that the node keeps the object itself, not a
    // copy; a null argument is ignored.
    CUlx_XMLProperty* taken = new CUlx_XMLProperty(u"", CUlxVariant(u"text"));
    node.AttachProperty(taken);
    node.AttachProperty(nullptr);
    EXPECT_EQ(node.GetDefaultProperty(), taken);
    EXPECT_EQ(node.PropertyCount(), 1);
}

TEST(XMLNode, CopyReversesThePropertyList)
{
    CUlx_XMLNode source(u"n");
    // Drops the default property too, so the list holds only p and q. Adding at the front then
    // gives q, p.
    source.RemoveAllProperties(true);
    source.AddProperty(CUlx_XMLProperty(u"p", CUlxVariant(u"1")));
    source.AddProperty(CUlx_XMLProperty(u"q", CUlxVariant(u"2")));
    ASSERT_EQ(PropertyNames(source), (std::vector<std::u16string>{u"q", u"p"}));

    CUlx_XMLNode copy(source);
    EXPECT_EQ(PropertyNames(copy), (std::vector<std::u16string>{u"p", u"q"}));
    EXPECT_EQ(Str(copy.String()), u"<n p=\"1\" q=\"2\"/>\r\n") << "attributes in list order";
    CUlx_XMLNode twice(u"other");
    // The second copy reverses the list again and restores the source order. Anything that depends
    // on attribute order must count how many copies were made.
    twice = copy;
    EXPECT_EQ(PropertyNames(twice), (std::vector<std::u16string>{u"q", u"p"}));
    EXPECT_EQ(twice.GetNamedProperty(u"p")->Owner(), &twice);
}

TEST(XMLNode, CopyIsDeepAndKeepsChildOrder)
{
    CUlx_XMLNode source(u"root");
    CUlx_XMLNode* a = AddChild(source, u"a");
    AddChild(*a, u"a1");
    AddChild(source, u"b");
    source.GetDefaultProperty()->Value().SetValue(7);

    CUlx_XMLNode copy(u"x");
    copy = source;
    EXPECT_EQ(Str(copy.String()), Str(source.String()));
    // Parent links in the copy must point into the copy, not back to the source tree.
    EXPECT_EQ(copy.GetNodeAtPath(u"a/a1")->Parent(), copy.FindChild(u"a"));
    EXPECT_NE(copy.FindChild(u"a"), a);
    EXPECT_EQ(copy.GetDefaultProperty()->Value().AsInteger(), 7);

    // From a descendant and from an ancestor: the source must survive the clearing.
    CUlx_XMLNode tree(source);
    tree = *tree.FindChild(u"a");
    EXPECT_EQ(Str(tree.String()), u"<a>\r\n\t<a1/>\r\n</a>\r\n");
    // The source contains the target here. The result holds the tree as it was before the
    // assignment: a1 turns into a second a with a child a1, and the nesting stops there.
    CUlx_XMLNode* inner = tree.FindChild(u"a1");
    *inner = tree;
    EXPECT_EQ(Str(tree.String()), u"<a>\r\n\t<a>\r\n\t\t<a1/>\r\n\t</a>\r\n</a>\r\n");
}

// The argument decides what happens to the default property: true removes it too, false leaves
// one. With an already empty list, false adds nothing. Clear() passes through the same two
// outcomes and also drops the name and the children.
TEST(XMLNode, RemovingAndClearing)
{
    CUlx_XMLNode node(u"n");
    node.RemoveAllProperties(true);
    node.RemoveAllProperties(false);
    EXPECT_EQ(node.PropertyCount(), 0) << "a node without properties gets no default back";

    node.AddProperty(CUlx_XMLProperty(u"a", CUlxVariant(u"1")));
    node.RemoveAllProperties(false);
    EXPECT_EQ(PropertyNames(node), std::vector<std::u16string>{u""});

    AddChild(node, u"c");
    node.Clear(false);
    EXPECT_EQ(Str(node.TagName()), u"");
    EXPECT_EQ(node.ChildCount(), 0);
    EXPECT_EQ(node.FirstChild(), nullptr);
    EXPECT_EQ(node.LastChild(), nullptr);
    EXPECT_EQ(node.PropertyCount(), 1);
    node.Clear(true);
    EXPECT_EQ(node.PropertyCount(), 0);
}

TEST(XMLNode, ChildrenAndIterators)
{
    CUlx_XMLNode root(u"r");
    EXPECT_EQ(root.AttachChildNode(nullptr), nullptr);
    CUlx_XMLNode* a = AddChild(root, u"a");
    CUlx_XMLNode* b = AddChild(root, u"B");
    CUlx_XMLNode* c = AddChild(*b, u"c");
    EXPECT_EQ(root.FirstChild(), a);
    EXPECT_EQ(root.LastChild(), b);
    EXPECT_EQ(a->NextSibling(), b);
    EXPECT_EQ(b->Parent(), &root);
    EXPECT_EQ(root.FindChild(u"b"), b);
    EXPECT_EQ(root.FindChild(u"c"), nullptr);
    EXPECT_EQ(root.NestedDepth(), 0);
    EXPECT_EQ(c->NestedDepth(), 2);

    std::vector<CUlx_XMLNode*> seen;
    CUlx_XMLNode::CChildIterator children(&root);
    while (CUlx_XMLNode* child = children.Next())
        seen.push_back(child);
    EXPECT_EQ(seen, (std::vector<CUlx_XMLNode*>{a, b}));
    CUlx_XMLNode::CChildIterator none(nullptr);
    EXPECT_EQ(none.Next(), nullptr);

    // The property just returned may be deleted before the iterator moves on.
    root.AddProperty(CUlx_XMLProperty(u"x", CUlxVariant(u"1")));
    root.AddProperty(CUlx_XMLProperty(u"y", CUlxVariant(u"2")));
    CUlx_XMLNode::CPropertyIterator properties(&root);
    int deleted = 0;
    while (CUlx_XMLProperty* property = properties.Next())
        deleted += root.DeleteProperty(property->Name().Text()) ? 1 : 0;
    // x, y and the default property, whose empty name DeleteProperty() also accepts.
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(root.PropertyCount(), 0);
}

// A closing tag must match the whole name, ignoring case, so "</one>" does not close "on". The
// name ends at a space, which allows "</on >" and ignored attributes, but a tab counts as part of
// it: "</on\t>" gives "on\t" and closes nothing. Text without a name gives an empty one.
TEST(XMLNode, ClosingTagsAndTagNames)
{
    CUlx_XMLNode node(u"on");
    struct Case
    {
        const char16_t* tagText;
        bool closes;
        const char16_t* name;
    } cases[] = {
        {u"</on>", true, u"on"},
        {u"</ON>", true, u"ON"},
        {u"</on >", true, u"on"},
        {u"</ on>", true, u"on"},
        {u"<on>", false, u"on"},
        {u"</one>", false, u"one"},
        {u"</on x=\"1\">", true, u"on"},
        {u"<on/>", false, u"on"},
        {u"</on\t>", false, u"on\t"},
        {u"<a b=\"1\"/>", false, u"a"},
        {u"< / a />", false, u"a"},
        {u"<>", false, u""},
        {u"/", false, u""},
        {u"", false, u""},
    };
    for (const Case& c : cases)
    {
        const CUlxString tagText(c.tagText);
        EXPECT_EQ(node.IsClosingTagOf(tagText), c.closes) << Str(tagText).size();
        EXPECT_EQ(Str(CUlx_XMLNode::TagNameFromTagText(tagText)), c.name);
    }
}

} // namespace
