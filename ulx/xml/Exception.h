#pragma once
// The utility library's exceptions. The root holds the message and can show itself to the
// user; nothing in the library catches them, the code facing the host stops them.
#include "ulx/text/String.h"

class CUlxException
{
public:
    explicit CUlxException(const CUlxString& message = CUlxString());
    CUlxException(const CUlxException& other) = default;
    CUlxException& operator=(const CUlxException& other) = default;
    virtual ~CUlxException();

    virtual void ReportError() const = 0;
    const CUlxString& Message() const { return m_message; }

protected:
    CUlxString m_message;
};

class CUlxRunTimeException : public CUlxException
{
public:
    explicit CUlxRunTimeException(const CUlxString& message = CUlxString());
    CUlxRunTimeException(const CUlxRunTimeException& other) = default;
    CUlxRunTimeException& operator=(const CUlxRunTimeException& other) = default;
    ~CUlxRunTimeException() override;

    // A message box without owner showing the message, caption "Error", error icon.
    void ReportError() const override;
};
