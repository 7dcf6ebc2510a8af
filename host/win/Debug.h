#pragma once
// Debug-output and message-box sinks. Both write to standard error (as UTF-8) by default;
// tests and the host program replace them to capture what the plug-in says. The default
// message box prints "caption: text" and answers the box's default button, as a user
// pressing Enter would: IDOK for MB_OK and MB_OKCANCEL, IDYES for MB_YESNO, the second or
// third button with MB_DEFBUTTON2 or MB_DEFBUTTON3. Sinks may be replaced from any thread.
#include "host/win/Types.h"

#include <functional>
#include <string>

namespace win
{

// Message box types and results (the real Windows values).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

using DebugOutputSink = std::function<void(const std::u16string& text)>;
using MessageBoxSink = std::function<int(HWND owner, const std::u16string& text,
                                         const std::u16string& caption, unsigned type)>;

// A null text writes nothing.
void OutputDebugString(const char16_t* text);
// A null text shows as empty, a null caption as "Error", the system's default title.
int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, unsigned type);

// Replace a sink and answer the previous one; an empty function restores the default.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

} // namespace win
