#include "host/win/Debug.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace win
{
namespace
{

// Standard error is a byte stream; the sinks speak UTF-16, so the default ones re-encode.
// A lone surrogate becomes U+FFFD instead of an invalid sequence.
std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;

        if (c < 0x80) // U+0000..U+007F
            out += static_cast<char>(c);
        else if (c < 0x800) // U+0080..U+07FF
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000) // U+0800..U+FFFF
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else // U+10000..U+10FFFF
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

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
