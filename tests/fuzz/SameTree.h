#pragma once
// Whether two node trees hold the same document: names, texts, attributes and children.
#include "ulx/xml/XMLNode.h"

inline bool SameTree(CUlx_XMLNode& a, CUlx_XMLNode& b)
{
    // Properties are compared by name: their list order is not part of the document.
    if (!(a.TagName() == b.TagName()) || a.PropertyCount() != b.PropertyCount() ||
        a.ChildCount() != b.ChildCount())
        return false;
    CUlx_XMLNode::CPropertyIterator properties(&a);
    while (CUlx_XMLProperty* property = properties.Next())
    {
        CUlx_XMLProperty* other = b.GetNamedProperty(property->Name().Text());
        if (!other || !(other->Name() == property->Name()) ||
            !(other->Value().AsString() == property->Value().AsString()))
            return false;
    }
    CUlx_XMLNode* childB = b.FirstChild();
    for (CUlx_XMLNode* childA = a.FirstChild(); childA; childA = childA->NextSibling())
    {
        if (!SameTree(*childA, *childB))
            return false;
        childB = childB->NextSibling();
    }
    return true;
}
