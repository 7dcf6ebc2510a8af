#pragma once
// A document: the element named "xml" at the top of a tree.
#include "ulx/xml/XMLNode.h"

class CUlx_XMLRootNode : public CUlx_XMLNode
{
public:
    CUlx_XMLRootNode() : CUlx_XMLNode(u"xml") {}
    CUlx_XMLRootNode(const CUlx_XMLRootNode& other) = default;
    CUlx_XMLRootNode& operator=(const CUlx_XMLRootNode& other) = default;
    ~CUlx_XMLRootNode() override = default;
};
