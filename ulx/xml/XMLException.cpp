/*
 * Builds the readable message when the exception is made, joining the fixed text for its code with
 * the caller's context.
 */
#include "ulx/xml/XMLException.h"

CUlx_XMLException::CUlx_XMLException(int code, const CUlxString& context)
    : m_code(code), m_context(context)
{
    m_message.Format(u"Type: %S, Context: %S", ErrorText(code), m_context.Text());
}

CUlx_XMLException::~CUlx_XMLException() = default;

const char16_t* CUlx_XMLException::ErrorText(int code)
{
    // Indexed by code, so the order must match the enum; code 6 gives "Bad Type". Codes outside
    // the table are caught below.
    static constexpr const char16_t* kTexts[] = {
        u"OK",           u"Malformed tag on read",    u"Tag not found", u"End tag not found",
        u"Bad File",     u"File Not Found",           u"Bad Type",      u"No Valid XML",
        u"Bad Tag Name", u"Bad Characters in String",
    };
    if (code < 0 || code >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0])))
        return u"Unknown error";
    return kTexts[code];
}
