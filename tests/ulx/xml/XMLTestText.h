#pragma once
// Helpers shared by the XML tests: plain copies of strings and property lists that
// GoogleTest can compare and print, and the settings document as stored files hold it.
#include "ulx/xml/XMLNode.h"

#include <string>
#include <vector>

inline std::u16string Str(const CUlxString& s)
{
    return std::u16string(s.Text());
}

// Property names in list order; the default property shows as "".
inline std::vector<std::u16string> PropertyNames(const CUlx_XMLNode& node)
{
    std::vector<std::u16string> names;
    CUlx_XMLNode::CPropertyIterator properties(&node);
    while (CUlx_XMLProperty* property = properties.Next())
        names.push_back(Str(property->Name()));
    return names;
}

// The ten lines of a settings record with its defaults, tabs and carriage returns included.
inline const std::u16string SettingsDocument =
    u"<xml>\r\n"
    u"\t<calvora-object-data>\r\n"
    u"\t\t<on type=\"bool\">false</on>\r\n"
    u"\t\t<softening type=\"double\">0.1</softening>\r\n"
    u"\t\t<chamfer type=\"bool\">false</chamfer>\r\n"
    u"\t\t<unweld type=\"bool\">false</unweld>\r\n"
    u"\t\t<auto-align-on type=\"bool\">true</auto-align-on>\r\n"
    u"\t\t<auto-align-threshold-decimals type=\"int\">10</auto-align-threshold-decimals>\r\n"
    u"\t</calvora-object-data>\r\n"
    u"</xml>\r\n";
