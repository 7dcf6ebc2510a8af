/*
 * Carries the message in the base class and lets the run-time exception show it in a message box.
 */
#include "ulx/xml/Exception.h"

#include "host/win/Debug.h"

CUlxException::CUlxException(const CUlxString& message) : m_message(message) {}

CUlxException::~CUlxException() = default;

CUlxRunTimeException::CUlxRunTimeException(const CUlxString& message) : CUlxException(message) {}

CUlxRunTimeException::~CUlxRunTimeException() = default;

void CUlxRunTimeException::ReportError() const
{
    win::MessageBox(nullptr, m_message.Text(), u"Error", win::MB_ICONERROR);
}
