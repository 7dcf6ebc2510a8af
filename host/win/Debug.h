#pragma once
// Debug-output and message-box sinks. Both write to standard error by default; tests and
// the host program replace them to capture what the plug-in says.
#include <functional>
#include <string>

namespace win
{

struct HWND__;
using HWND = HWND__*;

// Message box types and results (the real Windows values).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using DebugOutputSink = std::function<void(const std::u16string& text)>;
using MessageBoxSink =
    std::function<int(HWND owner, const std::u16string& text, const std::u16string& caption,
                      unsigned type)>;

void OutputDebugString(const char16_t* text);
int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, unsigned type);

// Replace a sink and answer the previous one; an empty function restores the default.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

} // namespace win
