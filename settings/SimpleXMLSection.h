#pragma once
// Named, typed values in one XML node. Each value is a child node named after its key: the
// node's text is the value and its property "type" names the value's type, so a document
// can be read without a schema and settled to the right type on each read:
//
//     <softening type="double">0.1</softening>
//
// The section does not own its node; it is cheap to make around a node for a few calls.
// The nodes it creates belong to the node's document.
#include "host/mox/Variant.h"
#include "host/quxel/String.h"

class CUlx_XMLNode;

class CSimple_XMLSection
{
public:
    // Position in the section's values; made by NewIterator, deleted by the caller.
    class Iterator
    {
    public:
        virtual ~Iterator() = default;
    };

    explicit CSimple_XMLSection(CUlx_XMLNode* node);
    virtual ~CSimple_XMLSection();

    // Stores value under key (ignoring case and white space around it): the value node is
    // created as the last child when missing, its text and type replaced otherwise. Nothing
    // happens for an empty key or a value of a kind that has no stored form (type code 9).
    virtual void SetParam(const QX_wString& key, const CVxMoxVariant& value);
    // False when no node is at key (a path: "a/b" reaches deeper) or the node has no
    // property "type"; value is then untouched. An unknown type name leaves value untouched
    // and still answers true.
    virtual bool GetParam(const QX_wString& key, CVxMoxVariant& value) const;
    // Reads one value node as GetParam does, for a caller that found the node itself; false
    // when node is null or has no property "type".
    static bool ReadParam(const CUlx_XMLNode* node, CVxMoxVariant& value);
    // Positioned before the first value; null when allocation fails.
    virtual Iterator* NewIterator() const;
    // The next value in document order; false at the end.
    virtual bool NextParam(Iterator* iterator, QX_wString& key, CVxMoxVariant& value) const;

private:
    CUlx_XMLNode* m_node;
};
