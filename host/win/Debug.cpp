#include "host/win/Debug.h"

#include "host/win/Utf8.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace win
{
namespace
{

void WriteStderr(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

// The button a user answers with by pressing Enter: the box's default button, which is the
// first one unless MB_DEFBUTTON2 or MB_DEFBUTTON3 picks another that exists.
int DefaultButton(unsigned type)
{
    static const int buttons[7][3] = {
        {IDOK, 0, 0},                       // MB_OK
        {IDOK, IDCANCEL, 0},                // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},             // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const unsigned kind = type & 0xF;
    if (kind >= 7)
        return IDOK;
    const unsigned index = (type >> 8) & 0xF;
    return index < 3 && buttons[kind][index] != 0 ? buttons[kind][index] : buttons[kind][0];
}

void DefaultDebugOutput(const std::u16string& text)
{
    WriteStderr(ToUtf8(text));
}

int DefaultMessageBox(HWND, const std::u16string& text, const std::u16string& caption,
                      unsigned type)
{
    WriteStderr(ToUtf8(caption) + ": " + ToUtf8(text) + "\n");
    return DefaultButton(type);
}

// One replaceable function behind a lock. The sink is called on a copy taken under the lock,
// so a sink may itself replace sinks or write output without deadlocking.
template <typename Sink> class SinkSlot
{
public:
    Sink Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sink;
    }
    Sink Exchange(Sink sink)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sink.swap(sink);
        return sink;
    }

private:
    std::mutex m_mutex;
    Sink m_sink;
};

SinkSlot<DebugOutputSink>& DebugSlot()
{
    static SinkSlot<DebugOutputSink> slot;
    return slot;
}

SinkSlot<MessageBoxSink>& MessageBoxSlot()
{
    static SinkSlot<MessageBoxSink> slot;
    return slot;
}

} // namespace

void OutputDebugString(const char16_t* text)
{
    if (text == nullptr)
        return;
    const std::u16string message(text);
    if (DebugOutputSink sink = DebugSlot().Get())
        sink(message);
    else
        DefaultDebugOutput(message);
}

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, unsigned type)
{
    const std::u16string message(text != nullptr ? text : u"");
    // A box without a caption is titled "Error" by the system.
    const std::u16string title(caption != nullptr ? caption : u"Error");
    if (MessageBoxSink sink = MessageBoxSlot().Get())
        return sink(owner, message, title, type);
    return DefaultMessageBox(owner, message, title, type);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    return DebugSlot().Exchange(std::move(sink));
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink)
{
    return MessageBoxSlot().Exchange(std::move(sink));
}

} // namespace win
