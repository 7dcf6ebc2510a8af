#pragma once
// An XML element: a tag name, an ordered list of children and a list of properties. The
// element's text is the value of its default property (the one with the empty name); its
// attributes are the named properties. Property names are unique per node, compared
// without regard to case; the list is kept newest first, and attributes are written in
// list order.
//
// A node owns its children and its properties. A node made by the constructor, read from
// text or cleared with Clear(false) has exactly one default property (empty at first).
//
// Text form: the dialect is small and fixed: elements, attributes in double quotes,
// element text, the five named entities; processing instructions and comments are skipped;
// no namespaces, no CDATA, no numeric character references. See ReadFromStream and
// WriteToStream.
#include "ulx/text/String.h"
#include "ulx/xml/FixAlloc.h"
#include "ulx/xml/XMLProperty.h"

class CUlx_XMLNode : public CUlxFixAlloc
{
public:
    // Documents nested deeper than this many elements are refused by the reader.
    static constexpr int MaxReadDepth = 1000;

    // The name is trimmed of white space; the node gets one empty default property.
    explicit CUlx_XMLNode(const CUlxString& name = CUlxString());
    explicit CUlx_XMLNode(const char16_t* name);
    CUlx_XMLNode(const CUlx_XMLNode& other);
    // Deep copy: the tag name as it is, every property (the copied list comes out in the
    // reverse order of the source's), every child in order. Neither side may be attached
    // inside the other's subtree as a result; copying from a descendant is allowed.
    CUlx_XMLNode& operator=(const CUlx_XMLNode& other);
    virtual ~CUlx_XMLNode();

    const CUlxString& TagName() const { return m_tagName; }
    void SetTagName(const CUlxString& name);

    CUlx_XMLNode* Parent() const { return m_parent; }
    CUlx_XMLNode* FirstChild() const { return m_firstChild; }
    CUlx_XMLNode* LastChild() const { return m_lastChild; }
    CUlx_XMLNode* NextSibling() const { return m_nextSibling; }
    CUlx_XMLProperty* FirstProperty() const { return m_firstProperty; }

    // Appends child (which must not be attached elsewhere) and answers it; null: null.
    CUlx_XMLNode* AttachChildNode(CUlx_XMLNode* child);
    // The first child whose tag name equals name without regard to case, or null.
    CUlx_XMLNode* FindChild(const char16_t* name) const;
    // Looks a node up by a path of tag names separated by "/" (case ignored, white space
    // around the path and leading slashes at every level ignored); "" is this node. Never
    // creates nodes; null when nothing matches.
    CUlx_XMLNode* GetNodeAtPath(const char16_t* path) const;
    int ChildCount() const;
    // The number of ancestors: 0 for a root or a detached node.
    int NestedDepth() const;

    // Replaces the property of the same name by a copy of property, put first in the list.
    void AddProperty(const CUlx_XMLProperty& property);
    // The same, taking property over instead of copying it; null does nothing.
    void AttachProperty(CUlx_XMLProperty* property);
    bool DeleteProperty(const char16_t* name);
    CUlx_XMLProperty* GetNamedProperty(const char16_t* name) const;
    CUlx_XMLProperty* GetDefaultProperty() const { return GetNamedProperty(u""); }
    void AddEmptyDefaultProperty();
    int PropertyCount() const;
    // Nothing when the node has no property; otherwise deletes them all and, unless
    // noDefault, adds one empty default property.
    void RemoveAllProperties(bool noDefault);
    void RemoveAllChildren();
    // Empty tag name, RemoveAllProperties(noDefault), RemoveAllChildren().
    void Clear(bool noDefault);
    // tagText is an end tag ("</name>") naming this node, case ignored.
    bool IsClosingTagOf(const CUlxString& tagText) const;

    // Reads this node and its subtree from text, replacing what the node held, and
    // answers the number of characters consumed, up to just after the element's end tag
    // (or its short empty tag). Text before the first tag and after the element is not
    // looked at. The values become strings marked type-pending. Throws CUlx_XMLException:
    // 1 "Malformed tag on read" (the tag text as context), 2 "Tag not found" and 3 "End tag
    // not found" (the text from where the scan started), 7 "No Valid XML" for elements
    // nested deeper than MaxReadDepth, 8 "Bad Tag Name" for a tag name that could not be
    // written back as the same name. A node whose read failed is left partly filled.
    int ReadFromStream(const char16_t* text);
    // The node and its subtree as text: one tab of indentation per ancestor, CR LF after
    // the start tag of a node with children and after every end tag, "<name/>" for a node
    // with neither text nor children.
    CUlxString String();
    // Writes at most size characters of the text form into buffer (null with size 0
    // measures), followed by a terminating 0 when there is room for it, and answers the
    // length of the whole text.
    int WriteToStream(char16_t* buffer, int size);
    // The tag name inside a tag text: "<", "/" and spaces stripped at the front, ">", "/"
    // and spaces at the end, then everything up to the first space.
    static CUlxString TagNameFromTagText(const CUlxString& tagText);

    // Yields the children in order; made on null it yields nothing. The child just
    // returned may be deleted before the next call.
    class CChildIterator
    {
    public:
        explicit CChildIterator(const CUlx_XMLNode* node)
            : m_next(node ? node->m_firstChild : nullptr)
        {
        }
        CUlx_XMLNode* Next()
        {
            CUlx_XMLNode* current = m_next;
            if (current)
                m_next = current->m_nextSibling;
            return current;
        }

    private:
        CUlx_XMLNode* m_next;
    };

    // Yields the properties in list order (newest first); the property just returned may
    // be deleted before the next call.
    class CPropertyIterator
    {
    public:
        explicit CPropertyIterator(const CUlx_XMLNode* node)
            : m_next(node ? node->m_firstProperty : nullptr)
        {
        }
        CUlx_XMLProperty* Next()
        {
            CUlx_XMLProperty* current = m_next;
            if (current)
                m_next = current->m_next;
            return current;
        }

    private:
        CUlx_XMLProperty* m_next;
    };

private:
    struct Reader;
    struct Writer;

    void CopyFrom(const CUlx_XMLNode& other);
    void PushProperty(CUlx_XMLProperty* property);

    CUlxString m_tagName;
    CUlx_XMLNode* m_parent = nullptr;
    CUlx_XMLNode* m_firstChild = nullptr;
    CUlx_XMLNode* m_lastChild = nullptr;
    CUlx_XMLNode* m_nextSibling = nullptr;
    CUlx_XMLProperty* m_firstProperty = nullptr;
};
