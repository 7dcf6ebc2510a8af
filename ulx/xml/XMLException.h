#pragma once
// The error of the XML reader and the variant: a code from the table below and the text in
// which the error was found. The message reads "Type: <ErrorText>, Context: <context>".
#include "ulx/xml/Exception.h"

class CUlx_XMLException : public CUlxRunTimeException
{
public:
    enum : int
    {
        OK = 0,
        MalformedTag = 1,   // "Malformed tag on read"
        TagNotFound = 2,    // "Tag not found"
        EndTagNotFound = 3, // "End tag not found"
        BadFile = 4,        // "Bad File"
        FileNotFound = 5,   // "File Not Found"
        BadType = 6,        // "Bad Type"
        NoValidXML = 7,     // "No Valid XML"
        BadTagName = 8,     // "Bad Tag Name"
        BadCharacters = 9,  // "Bad Characters in String"
    };

    CUlx_XMLException(int code, const CUlxString& context);
    CUlx_XMLException(const CUlx_XMLException& other) = default;
    CUlx_XMLException& operator=(const CUlx_XMLException& other) = default;
    ~CUlx_XMLException() override;

    int Code() const { return m_code; }
    const CUlxString& Context() const { return m_context; }
    const char16_t* ErrorText() const { return ErrorText(m_code); }
    // "Unknown error" for a code outside 0..9.
    static const char16_t* ErrorText(int code);

private:
    int m_code;
    CUlxString m_context;
};
