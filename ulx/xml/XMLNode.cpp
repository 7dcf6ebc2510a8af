/*
 * Keeps the element tree: children in a singly linked list with a tail pointer, properties in one
 * that grows at the front. Attaching hands ownership to the node, and deleting a node deletes its
 * subtree through the destructors. Property names stay unique because adding and attaching delete
 * the old namesake before PushProperty links the new one. Assignment empties the node and refills
 * it through CopyFrom, while its parent and sibling links stay, so it keeps its place in its own
 * tree.
 */
#include "ulx/xml/XMLNode.h"

#include "host/win/WideText.h"

CUlx_XMLNode::CUlx_XMLNode(const CUlxString& name)
{
    SetTagName(name);
    PushProperty(new CUlx_XMLProperty());
}

CUlx_XMLNode::CUlx_XMLNode(const char16_t* name) : CUlx_XMLNode(CUlxString(name)) {}

CUlx_XMLNode::CUlx_XMLNode(const CUlx_XMLNode& other) : CUlxFixAlloc()
{
    // No default property is added first, so the copy has just the properties of its source.
    CopyFrom(other);
}

namespace
{

// Starts at the parent, so a node does not count as its own ancestor.
bool IsAncestorOf(const CUlx_XMLNode* ancestor, const CUlx_XMLNode* node)
{
    for (node = node->Parent(); node; node = node->Parent())
    {
        if (node == ancestor)
            return true;
    }
    return false;
}

} // namespace

CUlx_XMLNode& CUlx_XMLNode::operator=(const CUlx_XMLNode& other)
{
    if (this == &other)
        return *this;
    if (IsAncestorOf(this, &other) || IsAncestorOf(&other, this))
    {
        // Clearing this node would delete the source, or the copy would grow the source
        // while it is walked: copy it out first.
        const CUlx_XMLNode copy(other);
        // The copy is attached nowhere, so the nested assignment fails the ancestor test and goes
        // straight to the replacement below.
        return *this = copy;
    }
    RemoveAllProperties(true);
    RemoveAllChildren();
    CopyFrom(other);
    return *this;
}

CUlx_XMLNode::~CUlx_XMLNode()
{
    RemoveAllProperties(true);
    RemoveAllChildren();
}

void CUlx_XMLNode::CopyFrom(const CUlx_XMLNode& other)
{
    m_tagName = other.m_tagName;
    CPropertyIterator properties(&other);
    while (const CUlx_XMLProperty* property = properties.Next())
        PushProperty(new CUlx_XMLProperty(*property));
    CChildIterator children(&other);
    while (const CUlx_XMLNode* child = children.Next())
    {
        // The constructor gives the new child a default property. It is removed before the fill,
        // because CopyFrom pushes without looking for duplicates and would add a second one.
        CUlx_XMLNode* copy = AttachChildNode(new CUlx_XMLNode(u""));
        copy->RemoveAllProperties(true);
        copy->CopyFrom(*child);
    }
}

void CUlx_XMLNode::SetTagName(const CUlxString& name)
{
    m_tagName = name;
    m_tagName.Trim();
}

// The links of a former parent are not updated here.
CUlx_XMLNode* CUlx_XMLNode::AttachChildNode(CUlx_XMLNode* child)
{
    if (!child)
        return nullptr;
    if (m_lastChild)
        m_lastChild->m_nextSibling = child;
    else
        m_firstChild = child;
    m_lastChild = child;
    child->m_nextSibling = nullptr;
    child->m_parent = this;
    return child;
}

CUlx_XMLNode* CUlx_XMLNode::FindChild(const char16_t* name) const
{
    CChildIterator children(this);
    while (CUlx_XMLNode* child = children.Next())
    {
        if (child->m_tagName.EqualsNoCase(name))
            return child;
    }
    return nullptr;
}

// Each round takes one name off the front. "/a//b/" first gives "a" and leaves "/b/", then gives
// "b" and leaves nothing, which ends the walk at b.
CUlx_XMLNode* CUlx_XMLNode::GetNodeAtPath(const char16_t* path) const
{
    CUlxString rest(path);
    const CUlx_XMLNode* node = this;
    for (;;)
    {
        rest.Trim();
        rest.TrimLeft(u'/');
        if (rest.IsEmpty())
            return const_cast<CUlx_XMLNode*>(node);
        const int slash = rest.Find(u'/');
        const CUlxString head = slash < 0 ? rest : rest.Left(slash);
        rest = slash < 0 ? CUlxString() : rest.Mid(slash + 1);
        node = node->FindChild(head.Text());
        if (!node)
            return nullptr;
    }
}

int CUlx_XMLNode::ChildCount() const
{
    int count = 0;
    for (const CUlx_XMLNode* child = m_firstChild; child; child = child->m_nextSibling)
        ++count;
    return count;
}

int CUlx_XMLNode::NestedDepth() const
{
    int depth = 0;
    for (const CUlx_XMLNode* node = m_parent; node; node = node->m_parent)
        ++depth;
    return depth;
}

// Does not check the name; callers make sure that no property of that name is in the list.
void CUlx_XMLNode::PushProperty(CUlx_XMLProperty* property)
{
    property->m_owner = this;
    property->m_next = m_firstProperty;
    m_firstProperty = property;
}

void CUlx_XMLNode::AddProperty(const CUlx_XMLProperty& property)
{
    // Copied before the old one goes: property may be that very one.
    CUlx_XMLProperty* copy = new CUlx_XMLProperty(property);
    DeleteProperty(copy->m_name.Text());
    PushProperty(copy);
}

// property must not be in this node's list already, since the delete step would free it before it
// is pushed.
void CUlx_XMLNode::AttachProperty(CUlx_XMLProperty* property)
{
    if (!property)
        return;
    DeleteProperty(property->m_name.Text());
    PushProperty(property);
}

bool CUlx_XMLNode::DeleteProperty(const char16_t* name)
{
    // link points at the pointer that leads to the current property, so the first entry is
    // unlinked like any other.
    for (CUlx_XMLProperty** link = &m_firstProperty; *link; link = &(*link)->m_next)
    {
        CUlx_XMLProperty* property = *link;
        if (property->m_name.EqualsNoCase(name))
        {
            *link = property->m_next;
            delete property;
            return true;
        }
    }
    return false;
}

CUlx_XMLProperty* CUlx_XMLNode::GetNamedProperty(const char16_t* name) const
{
    for (CUlx_XMLProperty* property = m_firstProperty; property; property = property->m_next)
    {
        if (property->m_name.EqualsNoCase(name))
            return property;
    }
    return nullptr;
}

void CUlx_XMLNode::AddEmptyDefaultProperty()
{
    AddProperty(CUlx_XMLProperty());
}

int CUlx_XMLNode::PropertyCount() const
{
    int count = 0;
    for (const CUlx_XMLProperty* property = m_firstProperty; property; property = property->m_next)
        ++count;
    return count;
}

void CUlx_XMLNode::RemoveAllProperties(bool noDefault)
{
    if (!m_firstProperty)
        return;
    CPropertyIterator properties(this);
    // The iterator has already stepped on when it returns a property, so deleting it does not
    // break the walk.
    while (CUlx_XMLProperty* property = properties.Next())
        delete property;
    // Must come before the default is added, since AddProperty searches the list and would walk
    // deleted properties.
    m_firstProperty = nullptr;
    if (!noDefault)
        AddEmptyDefaultProperty();
}

void CUlx_XMLNode::RemoveAllChildren()
{
    CChildIterator children(this);
    while (CUlx_XMLNode* child = children.Next())
        delete child;
    // Both ends are reset; with a stale m_lastChild the next AttachChildNode would write into a
    // deleted node.
    m_firstChild = nullptr;
    m_lastChild = nullptr;
}

void CUlx_XMLNode::Clear(bool noDefault)
{
    m_tagName.Empty();
    RemoveAllProperties(noDefault);
    RemoveAllChildren();
}

bool CUlx_XMLNode::IsClosingTagOf(const CUlxString& tagText) const
{
    // The length test guards tagText[1]. For a node named "item", "</ITEM>" matches and "<item>"
    // does not.
    return tagText.Length() >= 2 && tagText[1] == u'/' &&
           TagNameFromTagText(tagText).EqualsNoCase(m_tagName.Text());
}
