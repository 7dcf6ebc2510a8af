/*
 * Checks the texts for XML error codes, the message built from code and context, and how an error
 * is reported. The reporting test puts a recording sink in place of the message box, triggers two
 * reports, and restores the earlier sink before it looks at what was recorded.
 */
#include "ulx/xml/XMLException.h"

#include "host/win/Debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(XMLException, ErrorTexts)
{
    const char16_t* texts[] = {
        u"OK",           u"Malformed tag on read",   u"Tag not found", u"End tag not found",
        u"Bad File",     u"File Not Found",          u"Bad Type",      u"No Valid XML",
        u"Bad Tag Name", u"Bad Characters in String"};
    for (int code = 0; code < 10; ++code)
        EXPECT_EQ(std::u16string(CUlx_XMLException::ErrorText(code)), texts[code]);
    // 10 is the first code behind the known texts and -1 lies before them; both need the fallback
    // text.
    for (int code : {10, -1, 1000})
        EXPECT_EQ(std::u16string(CUlx_XMLException(code, u"x").ErrorText()), u"Unknown error");
}

TEST(XMLException, MessageCodeAndContextSurviveTheThrow)
{
    try
    {
        const CUlx_XMLException error(CUlx_XMLException::TagNotFound, u"abc \u00E9");
        // Throwing a named object copies it, so message, code and context must survive in the
        // copy.
        throw error;
    }
    catch (const CUlxException& caught)
    {
        EXPECT_EQ(std::u16string(caught.Message().Text()),
                  u"Type: Tag not found, Context: abc \u00E9");
        // Catching by reference keeps the full type; a base class caught by value would make this
        // cast fail.
        const auto* xml = dynamic_cast<const CUlx_XMLException*>(&caught);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->Code(), 2);
        EXPECT_EQ(std::u16string(xml->Context().Text()), u"abc \u00E9");
    }
}

TEST(XMLException, ReportErrorShowsAnErrorBoxWithoutOwner)
{
    struct Shown
    {
        win::HWND owner;
        std::u16string text, caption;
        unsigned type;
    };
    std::vector<Shown> shown;
    const win::MessageBoxSink previous = win::SetMessageBoxSink(
        [&](win::HWND owner, const std::u16string& text, const std::u16string& caption,
            unsigned type)
        {
            shown.push_back({owner, text, caption, type});
            return win::IDOK;
        });
    CUlx_XMLException(CUlx_XMLException::MalformedTag, u"<a b>").ReportError();
    CUlxRunTimeException(CUlxString(u"plain")).ReportError();
    // The sink refers to the local vector, so it must be replaced before this test returns.
    win::SetMessageBoxSink(previous);

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[0].text, u"Type: Malformed tag on read, Context: <a b>");
    EXPECT_EQ(shown[0].caption, u"Error");
    EXPECT_EQ(shown[0].type, win::MB_ICONERROR);
    EXPECT_EQ(shown[1].text, u"plain");
}

} // namespace
