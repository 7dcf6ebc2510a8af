/*
 * Lets a test state a message sequence as data and gives window tests a common start and end. The
 * hook procedures are static and carry no object, so they reach the log through s_current, which
 * the constructor sets and the destructor clears; hence one log at a time. A window has to be
 * named through Watch or WatchNext before its messages count, since Add drops the rest. Matches
 * then walks log and table side by side, and its failure text is built from the same names.
 */
#pragma once
// Message sequences, checked as tables: a log records what the windows under watch are
// sent (through a WH_CALLWNDPROC hook) and what the pump hands them from the queue
// (WH_GETMESSAGE), and Matches compares it with an expected table, naming the first
// difference.
//
//   const Expect kCreate[] = {{WM_NCCREATE, sent}, {WM_CREATE, sent}, ...};
//   EXPECT_TRUE(log.Matches(kCreate, "create"));
#include "host/win/Clock.h"
#include "host/win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace test
{

using win::HWND;
using win::LPARAM;
using win::UINT;
using win::WPARAM;

// Bits to be combined with |. The first two say how a message may arrive, and giving both accepts
// either way; the others say what to compare and whether the step may be missing.
enum Flags : unsigned
{
    sent = 0x1,   // through SendMessage
    posted = 0x2, // taken from the queue
    wparam = 0x4, // wParam must match
    lparam = 0x8, // lParam must match
    // The step may be absent. It still needs sent or posted beside it, because a step with neither
    // never fits a log entry.
    optional = 0x10,
};

// One step of an expected sequence. With only a message given, it means sent to the first watched
// window with any parameters.
struct Expect
{
    UINT message = 0;
    // Flags written in a table replace this default, so sent has to be repeated when other bits
    // are added.
    unsigned flags = sent;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Which watched window gets it (the name given to Watch); empty: the first watched.
    const char* window = "";
};

struct Logged
{
    HWND hwnd = nullptr;
    UINT message = 0;
    // Either sent or posted, depending on which hook saw the message.
    unsigned how = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Gives the text for failure reports. A message that is not in the table comes out as its number,
// so 0x0400 reads "message 0x0400".
inline std::string MessageName(UINT m)
{
    static const std::map<UINT, const char*> names = {
        {win::WM_NULL, "WM_NULL"},
        {win::WM_CREATE, "WM_CREATE"},
        {win::WM_DESTROY, "WM_DESTROY"},
        {win::WM_MOVE, "WM_MOVE"},
        {win::WM_SIZE, "WM_SIZE"},
        {win::WM_ACTIVATE, "WM_ACTIVATE"},
        {win::WM_SETFOCUS, "WM_SETFOCUS"},
        {win::WM_KILLFOCUS, "WM_KILLFOCUS"},
        {win::WM_ENABLE, "WM_ENABLE"},
        {win::WM_SETTEXT, "WM_SETTEXT"},
        {win::WM_GETTEXT, "WM_GETTEXT"},
        {win::WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
        {win::WM_PAINT, "WM_PAINT"},
        {win::WM_CLOSE, "WM_CLOSE"},
        {win::WM_ERASEBKGND, "WM_ERASEBKGND"},
        {win::WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {win::WM_CANCELMODE, "WM_CANCELMODE"},
        {win::WM_SETCURSOR, "WM_SETCURSOR"},
        {win::WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
        {win::WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
        {win::WM_NEXTDLGCTL, "WM_NEXTDLGCTL"},
        {win::WM_SETFONT, "WM_SETFONT"},
        {win::WM_GETFONT, "WM_GETFONT"},
        {win::WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {win::WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {win::WM_CONTEXTMENU, "WM_CONTEXTMENU"},
        {win::WM_STYLECHANGING, "WM_STYLECHANGING"},
        {win::WM_STYLECHANGED, "WM_STYLECHANGED"},
        {win::WM_NCCREATE, "WM_NCCREATE"},
        {win::WM_NCDESTROY, "WM_NCDESTROY"},
        {win::WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {win::WM_NCHITTEST, "WM_NCHITTEST"},
        {win::WM_NCPAINT, "WM_NCPAINT"},
        {win::WM_NCACTIVATE, "WM_NCACTIVATE"},
        {win::WM_GETDLGCODE, "WM_GETDLGCODE"},
        {win::WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
        {win::WM_KEYDOWN, "WM_KEYDOWN"},
        {win::WM_KEYUP, "WM_KEYUP"},
        {win::WM_CHAR, "WM_CHAR"},
        {win::WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {win::WM_SYSKEYUP, "WM_SYSKEYUP"},
        {win::WM_SYSCHAR, "WM_SYSCHAR"},
        {win::WM_INITDIALOG, "WM_INITDIALOG"},
        {win::WM_COMMAND, "WM_COMMAND"},
        {win::WM_TIMER, "WM_TIMER"},
        {win::WM_HSCROLL, "WM_HSCROLL"},
        {win::WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"},
        {win::WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
        {win::WM_CTLCOLORDLG, "WM_CTLCOLORDLG"},
        {win::WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
        {win::WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {win::WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {win::WM_LBUTTONUP, "WM_LBUTTONUP"},
        {win::WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {win::WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {win::WM_RBUTTONUP, "WM_RBUTTONUP"},
        {win::WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
        {win::WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
        {win::WM_MOUSEHOVER, "WM_MOUSEHOVER"},
        {win::WM_MOUSELEAVE, "WM_MOUSELEAVE"},
        {win::WM_PRINT, "WM_PRINT"},
        {win::WM_PRINTCLIENT, "WM_PRINTCLIENT"},
        {win::BM_GETCHECK, "BM_GETCHECK"},
        {win::BM_SETCHECK, "BM_SETCHECK"},
        {win::BM_GETSTATE, "BM_GETSTATE"},
        {win::BM_SETSTATE, "BM_SETSTATE"},
        {win::BM_CLICK, "BM_CLICK"},
        {win::EM_GETSEL, "EM_GETSEL"},
        {win::EM_SETSEL, "EM_SETSEL"},
        {win::EM_REPLACESEL, "EM_REPLACESEL"},
        {win::EM_SCROLLCARET, "EM_SCROLLCARET"},
    };
    auto it = names.find(m);
    if (it != names.end())
        return it->second;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "message 0x%04X", m);
    return buffer;
}

// Records messages from construction to destruction. Its hooks and s_current belong to this one
// object, so it cannot be copied, and a second log alive at the same time would take over the
// recording.
class MessageLog
{
public:
    MessageLog()
    {
        // Set before the hooks go in, so a hook that runs finds its log.
        s_current = this;
        m_sendHook = win::SetWindowsHookEx(win::WH_CALLWNDPROC, &SendHook, nullptr, 0);
        m_getHook = win::SetWindowsHookEx(win::WH_GETMESSAGE, &GetHook, nullptr, 0);
        m_cbtHook = win::SetWindowsHookEx(win::WH_CBT, &CbtHook, nullptr, 0);
    }
    ~MessageLog()
    {
        // The hooks come out before s_current is cleared, while their handles are still at hand.
        win::UnhookWindowsHookEx(m_sendHook);
        win::UnhookWindowsHookEx(m_getHook);
        win::UnhookWindowsHookEx(m_cbtHook);
        s_current = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Only messages of watched windows are kept.
    void Watch(HWND hwnd, std::string name)
    {
        m_names[hwnd] = std::move(name);
        // The first name given is kept as the default for table rows that name no window.
        if (m_first.empty())
            m_first = m_names[hwnd];
    }
    // Watches the next window to be created, from its first message on.
    void WatchNext(std::string name) { m_nextName = std::move(name); }
    // Messages left out of the log (hit tests and the like, which depend on every move).
    void Ignore(std::initializer_list<UINT> messages)
    {
        // Adds to what was ignored before; nothing takes a message off this list again.
        m_ignored.insert(m_ignored.end(), messages.begin(), messages.end());
    }
    // Drops the entries only. Watched windows, their names and the ignored messages stay in force.
    void Clear() { m_log.clear(); }
    const std::vector<Logged>& Entries() const { return m_log; }

    // An empty window name counts the message over all watched windows.
    size_t Count(UINT message, const std::string& window = "") const
    {
        return size_t(std::count_if(m_log.begin(), m_log.end(),
                                    [&](const Logged& l) {
                                        return l.message == message &&
                                               (window.empty() || NameOf(l.hwnd) == window);
                                    }));
    }

    ::testing::AssertionResult Matches(std::span<const Expect> expected, const char* context) const
    {
        // The next log entry to be explained; it moves on only when a step fits.
        size_t i = 0;
        for (size_t e = 0; e < expected.size(); ++e)
        {
            const Expect& x = expected[e];
            const std::string who = *x.window ? x.window : m_first;
            // Parameters are compared only when their flag is set, so a table can leave out values
            // that do not matter.
            const bool fits = i < m_log.size() && m_log[i].message == x.message &&
                              NameOf(m_log[i].hwnd) == who &&
                              (m_log[i].how & x.flags & (sent | posted)) &&
                              (!(x.flags & wparam) || m_log[i].wParam == x.wParam) &&
                              (!(x.flags & lparam) || m_log[i].lParam == x.lParam);
            if (fits)
            {
                ++i;
                continue;
            }
            // A missing optional step is passed over and the same entry is tried on the next step.
            // There is no going back: an optional A followed by a required A fails on a log with
            // one A, because the optional step has taken it.
            if (x.flags & optional)
                continue;
            return ::testing::AssertionFailure()
                   << context << ": expected " << MessageName(x.message) << " to " << who
                   << (x.flags & posted ? " (posted)" : " (sent)")
                   << ((x.flags & wparam) ? " wParam " + std::to_string(x.wParam) : "")
                   << ((x.flags & lparam) ? " lParam " + std::to_string(x.lParam) : "")
                   << " at step " << e << ", got " << Describe(i) << "\nwhole log:\n"
                   << Dump();
        }
        // Entries left over after the last step are a failure too, so a table has to cover the
        // whole log.
        if (i != m_log.size())
            return ::testing::AssertionFailure() << context << ": unexpected " << Describe(i)
                                                 << " after the sequence\nwhole log:\n"
                                                 << Dump();
        return ::testing::AssertionSuccess();
    }

    std::string Dump() const
    {
        std::string out;
        for (size_t i = 0; i < m_log.size(); ++i)
            out += "  " + Describe(i) + "\n";
        return out;
    }

private:
    // Gives "?" for a window that was never named.
    std::string NameOf(HWND hwnd) const
    {
        auto it = m_names.find(hwnd);
        return it == m_names.end() ? std::string("?") : it->second;
    }

    std::string Describe(size_t i) const
    {
        // Happens when the log ends before the table does; the failure then says that nothing
        // came.
        if (i >= m_log.size())
            return "nothing";
        const Logged& l = m_log[i];
        return MessageName(l.message) + " to " + NameOf(l.hwnd) +
               (l.how & posted ? " (posted)" : " (sent)") + " wParam " + std::to_string(l.wParam) +
               " lParam " + std::to_string(l.lParam);
    }

    // Both hooks come through here, so the filters for unwatched windows and ignored messages
    // apply to sent and posted messages alike.
    void Add(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned how)
    {
        if (!m_names.count(hwnd))
            return;
        if (std::find(m_ignored.begin(), m_ignored.end(), message) != m_ignored.end())
            return;
        m_log.push_back(Logged{hwnd, message, how, wParam, lParam});
    }

    // Runs before the window procedure gets the message. A message sent from within a handler is
    // therefore logged after the one that caused it.
    static win::LRESULT SendHook(int code, win::WPARAM wParam, win::LPARAM lParam)
    {
        if (s_current && code == win::HC_ACTION)
        {
            auto* cwp = reinterpret_cast<const win::CWPSTRUCT*>(lParam);
            s_current->Add(cwp->hwnd, cwp->message, cwp->wParam, cwp->lParam, sent);
        }
        return win::CallNextHookEx(s_current ? s_current->m_sendHook : nullptr, code, wParam,
                                   lParam);
    }
    static win::LRESULT GetHook(int code, win::WPARAM wParam, win::LPARAM lParam)
    {
        // A message that is only peeked at stays in the queue and comes by again, so it is logged
        // when it is removed; otherwise it could appear twice.
        if (s_current && code == win::HC_ACTION && (wParam & win::PM_REMOVE))
        {
            auto* msg = reinterpret_cast<const win::MSG*>(lParam);
            s_current->Add(msg->hwnd, msg->message, msg->wParam, msg->lParam, posted);
        }
        return win::CallNextHookEx(s_current ? s_current->m_getHook : nullptr, code, wParam,
                                   lParam);
    }

    // The creation notice comes before the window's first message and carries the new handle in
    // wParam, so a window named here has even its WM_NCCREATE logged.
    static win::LRESULT CbtHook(int code, win::WPARAM wParam, win::LPARAM lParam)
    {
        if (s_current && code == win::HCBT_CREATEWND && !s_current->m_nextName.empty())
        {
            s_current->Watch(reinterpret_cast<HWND>(wParam), s_current->m_nextName);
            // The name is used up by one window; later ones go unwatched until WatchNext is called
            // again.
            s_current->m_nextName.clear();
        }
        return win::CallNextHookEx(s_current ? s_current->m_cbtHook : nullptr, code, wParam,
                                   lParam);
    }

    // The log the static hook procedures write to, or null when there is none.
    inline static MessageLog* s_current = nullptr;
    win::HHOOK m_cbtHook = nullptr;
    // Empty when no coming window is to be watched.
    std::string m_nextName;
    win::HHOOK m_sendHook = nullptr;
    win::HHOOK m_getHook = nullptr;
    std::map<HWND, std::string> m_names;
    std::string m_first;
    std::vector<UINT> m_ignored;
    std::vector<Logged> m_log;
};

// Every window test starts from an empty desktop on the virtual clock.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        win::ResetWindowSystem();
        // Time starts at a fixed value, so tests on intervals give the same result on each run.
        win::UseVirtualClock(1000);
    }
    void TearDown() override
    {
        // A log declared in a test body is gone by now, so its hooks are out before the windows
        // are reset.
        win::ResetWindowSystem();
        // Leaves later tests that do not use this fixture on the real clock.
        win::UseRealClock();
    }
};

} // namespace test
