// Sending and posting, the queue and its pump, timers, hooks and registered messages.
#include "host/win/Clock.h"
#include "host/win/Dialog.h"
#include "host/win/Input.h"
#include "host/win/LastError.h"
#include "host/win/Window.h"
#include "host/win/WindowSystem.h"

#include <algorithm>
#include <chrono>

namespace win
{

using namespace detail;

namespace
{

// A filter that is no real window: it selects messages with a null window handle. Peek also skips
// input and painting for it.
const HWND kThreadOnly = reinterpret_cast<HWND>(-1);

// Both bounds zero means no filter. Otherwise the range is inclusive, so 0x0100 to 0x0109 takes
// both ends, and a minimum above the maximum matches nothing.
bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

// A null filter takes everything; a window takes its own messages and those of its descendants.
bool ForWindow(HWND hwnd, HWND filter)
{
    if (!filter)
        return true;
    if (filter == kThreadOnly)
        return hwnd == nullptr;
    return hwnd == filter || IsChild(filter, hwnd);
}

// The earliest tick at which the hover check or a timer needs attention. Callers read the largest
// ULONGLONG as no deadline at all.
ULONGLONG NextDue()
{
    ULONGLONG next = NextHoverDue();
    for (const Timer& t : S().timers)
        next = std::min(next, t.due);
    return next;
}

// Limits for one Peek. The defaults suit GetMessage and PeekMessage; PumpMessages narrows them so
// that its loop can end.
struct PeekOptions
{
    bool allowQuit = true;
    const std::vector<HWND>* paintSkip = nullptr;
    const std::vector<std::pair<HWND, UINT_PTR>>* timerSkip = nullptr;
};

// Looks for one message in a fixed order of priority: posted, quit, input, timer, paint. Timer and
// paint messages are made on demand from current state, so they never pile up behind a slow
// handler.
bool Peek(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT flags,
          const PeekOptions& options)
{
    State& s = S();
    const bool remove = (flags & PM_REMOVE) != 0;
    DisplayBackEnd* display = s.display.load();
    if (display)
        display->ReadEvents();
    CheckMouseHover();
    bool found = false;
    {
        std::lock_guard lock(s.queueMutex);
        for (auto it = s.posted.begin(); it != s.posted.end();)
        {
            // Messages posted from other threads to windows that are gone.
            if (it->hwnd && !Find(it->hwnd))
            {
                // Dead entries are erased even when the caller asked not to remove anything.
                it = s.posted.erase(it);
                continue;
            }
            if (ForWindow(it->hwnd, filter) && InRange(it->message, filterMin, filterMax))
            {
                *msg = *it;
                if (remove)
                    s.posted.erase(it);
                found = true;
                break;
            }
            ++it;
        }
        // Quit waits until the posted list is wholly empty, so messages posted before
        // PostQuitMessage still arrive. A posted message that the filter rejects also holds it
        // back.
        if (!found && options.allowQuit && s.quit && s.posted.empty() &&
            InRange(WM_QUIT, filterMin, filterMax))
        {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = WPARAM(s.quitCode);
            msg->time = GetTickCount();
            if (remove)
                s.quit = false;
            found = true;
        }
    }
    if (!found && filter != kThreadOnly)
        found = TakeInputMessage(msg, filter, filterMin, filterMax, remove);
    if (!found && InRange(WM_TIMER, filterMin, filterMax))
    {
        const ULONGLONG now = GetTickCount64();
        Timer* best = nullptr;
        for (Timer& t : s.timers)
        {
            // Thread timers have a null window, so kThreadOnly still finds them here.
            if (t.due > now || !ForWindow(t.hwnd, filter))
                continue;
            if (options.timerSkip &&
                std::find(options.timerSkip->begin(), options.timerSkip->end(),
                          std::make_pair(t.hwnd, t.id)) != options.timerSkip->end())
                continue;
            // The most overdue timer wins. Equal due times go by creation order, which keeps
            // delivery repeatable.
            if (!best || t.due < best->due || (t.due == best->due && t.order < best->order))
                best = &t;
        }
        if (best)
        {
            *msg = MSG{};
            msg->hwnd = best->hwnd;
            msg->message = WM_TIMER;
            msg->wParam = best->id;
            msg->lParam = reinterpret_cast<LPARAM>(best->proc);
            msg->time = DWORD(now);
            // Counts from now and not from the old due time, so missed ticks merge. With interval
            // 100, due 1000 and now 1350, one message comes and the next is due at 1450.
            if (remove)
                best->due = now + best->interval;
            found = true;
        }
    }
    // Removing a paint message clears nothing here: the window is found again until it no longer
    // needs painting.
    if (!found && filter != kThreadOnly && InRange(WM_PAINT, filterMin, filterMax))
        if (Window* w = NextWindowToPaint(filter, options.paintSkip))
        {
            *msg = MSG{};
            msg->hwnd = w->handle;
            msg->message = WM_PAINT;
            msg->time = GetTickCount();
            found = true;
        }
    if (!found)
    {
        // Nothing is left to deliver for any window, so what was painted so far can be shown. A
        // filtered look proves no such thing.
        if (display && !filter)
            display->Present();
        return false;
    }
    // These two were built from an empty MSG above, so their cursor position is filled in now.
    if (msg->message == WM_TIMER || msg->message == WM_PAINT)
        GetCursorPos(&msg->pt);
    // Stored before the hooks run, so GetMessageTime and GetMessagePos do not see changes a hook
    // makes to the message.
    if (remove)
        s.lastMessage = *msg;
    if (HasHooks(WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, LPARAM(msg));
    return true;
}

// Shows what was painted, then waits for display events, a post or the deadline.
void WaitOnDisplay(DisplayBackEnd* display, ULONGLONG until)
{
    State& s = S();
    display->Present();
    {
        // Checked after presenting, so that a post made meanwhile is not slept through. Later
        // posts end the wait through WakeQueue.
        std::lock_guard lock(s.queueMutex);
        if (!s.posted.empty() || s.quit)
            return;
    }
    if (until == ~ULONGLONG(0))
    {
        display->Wait(-1);
        return;
    }
    const ULONGLONG now = GetTickCount64();
    // The wait takes an int, so a longer span is cut to 0x7FFFFFFF; callers loop and wait again.
    if (until > now)
        display->Wait(int(std::min<ULONGLONG>(until - now, 0x7FFFFFFF)));
}

// Waits for something to deliver. On the virtual clock that means moving the clock to the
// next due timer; false when nothing could ever come.
bool Wait()
{
    State& s = S();
    const ULONGLONG next = NextDue();
    if (IsVirtualClock())
    {
        {
            // The lock is dropped before the input and paint checks, which do not use the posted
            // list.
            std::lock_guard lock(s.queueMutex);
            if (!s.posted.empty() || s.quit)
                return true;
        }
        if (HasPendingInput() || NextWindowToPaint(nullptr, nullptr))
            return true;
        // With a virtual clock and nothing due, no amount of waiting helps. GetMessage turns this
        // into -1 instead of hanging.
        if (next == ~ULONGLONG(0))
            return false;
        const ULONGLONG now = GetTickCount64();
        // Jumps exactly to the deadline: with now 480 and next 500 the clock moves by 20. An
        // overdue timer needs no move.
        if (next > now)
            AdvanceVirtualClock(next - now);
        return true;
    }
    if (HasPendingInput() || NextWindowToPaint(nullptr, nullptr))
        return true;
    if (DisplayBackEnd* display = s.display.load())
    {
        WaitOnDisplay(display, next);
        return true;
    }
    std::unique_lock lock(s.queueMutex);
    // The predicate is tested under the lock, so a post made just before the wait is noticed and a
    // spurious wake-up does not end it.
    auto ready = [&s] { return !s.posted.empty() || s.quit; };
    if (next == ~ULONGLONG(0))
        s.queueSignal.wait(lock, ready);
    else
    {
        const ULONGLONG now = GetTickCount64();
        if (next > now)
            s.queueSignal.wait_for(lock, std::chrono::milliseconds(next - now), ready);
    }
    return true;
}

// An installed hook replaces the dialog handling entirely; it must call DialogPreTranslate itself
// to keep it.
bool PreTranslate(MSG* msg)
{
    PreTranslateHook hook = S().preTranslate;
    return hook ? hook(msg) : DialogPreTranslate(msg);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Internals

namespace detail
{

// A message consumed by pre-translation is neither translated nor dispatched, so a key used for
// dialog navigation does not also reach the control.
void DeliverMessage(MSG* msg)
{
    if (!PreTranslate(msg))
    {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
}

// The pump may be asleep on the condition variable or in the display's wait, so both are woken.
void WakeQueue()
{
    S().queueSignal.notify_all();
    if (DisplayBackEnd* display = S().display.load())
        display->Wake();
}

// Takes the lock because other threads may be posting at the same time.
void ForgetWindowMessages(HWND hwnd)
{
    State& s = S();
    std::lock_guard lock(s.queueMutex);
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                  [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                   s.posted.end());
}

// Takes no lock: unlike the posted list, the timers are not guarded by queueMutex and belong to
// the UI thread.
void ForgetWindowTimers(HWND hwnd)
{
    auto& timers = S().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

// Lets callers skip preparing hook arguments when no live hook of the type exists.
bool HasHooks(int type)
{
    for (const Hook& h : S().hooks)
        if (h.type == type && !h.removed)
            return true;
    return false;
}

// Calls just the first live hook of the type. Later ones run only if that hook passes the call on
// with CallNextHookEx. The result is 0 when there is none.
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam)
{
    State& s = S();
    for (const Hook& h : s.hooks)
        if (h.type == type && !h.removed)
        {
            // Copied out first: the procedure may install a hook, and inserting into the vector
            // invalidates h.
            HOOKPROC proc = h.proc;
            ++s.hookDepth;
            LRESULT r = proc(code, wParam, lParam);
            --s.hookDepth;
            // Unhooked entries are erased only when the outermost call has returned, because
            // nested calls may still be walking the list.
            if (s.hookDepth == 0)
                s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(),
                                             [](const Hook& k) { return k.removed; }),
                              s.hooks.end());
            return r;
        }
    return 0;
}

} // namespace detail

// ---------------------------------------------------------------------------------------
// Sending and posting

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    return proc(hwnd, message, wParam, lParam);
}

// Calls the window procedure directly and returns its answer; the posted queue is not involved.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (!w)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The hook or the procedure may destroy the window while w is still in use, so it is held
    // until return.
    auto hold = Hold(hwnd);
    if (HasHooks(WH_CALLWNDPROC))
    {
        CWPSTRUCT cwp{lParam, wParam, message, hwnd};
        CallHooks(WH_CALLWNDPROC, HC_ACTION, TRUE, LPARAM(&cwp));
        // A hook destroyed the window, so its procedure must not be called any more.
        if (!Find(hwnd))
            return 0;
    }
    return CallWindowProc(w->proc, hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = S();
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    // Window lookup and cursor position are used on the UI thread only. A post from another thread
    // is accepted unchecked, and Peek drops it later if its window is gone.
    if (OnUiThread())
    {
        if (hwnd && !Find(hwnd))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        GetCursorPos(&m.pt);
    }
    {
        std::lock_guard lock(s.queueMutex);
        s.posted.push_back(m);
    }
    // Woken after the lock is released, so the waiting thread can take it at once.
    WakeQueue();
    return TRUE;
}

// There is one queue for the whole program, so the thread id is ignored and the message has no
// window. DispatchMessage drops it; the loop must handle it itself.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)threadId;
    return PostMessage(nullptr, message, wParam, lParam);
}

// Sets a flag and does not queue a message, which lets Peek report it last. A second call before
// delivery replaces the exit code.
void PostQuitMessage(int exitCode)
{
    State& s = S();
    {
        std::lock_guard lock(s.queueMutex);
        s.quit = true;
        s.quitCode = exitCode;
    }
    WakeQueue();
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    return Peek(msg, hwnd, filterMin, filterMax, removeFlags, PeekOptions{});
}

// Returns 1 for a message, 0 for WM_QUIT and -1 on failure. Since -1 counts as true, loops should
// test for a result above 0.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (;;)
    {
        if (Peek(msg, hwnd, filterMin, filterMax, PM_REMOVE, PeekOptions{}))
            return msg->message == WM_QUIT ? 0 : 1;
        if (!Wait())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
    }
}

BOOL WaitMessage()
{
    return Wait() ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    State& s = S();
    if (msg->message == WM_TIMER && msg->lParam)
    {
        // Only a timer that still exists calls its procedure.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        for (const Timer& t : s.timers)
            if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc)
            {
                // The procedure may set or kill timers and so invalidate t and the loop, hence the
                // return right after the call.
                proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    Window* w = Find(msg->hwnd);
    if (!w)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto hold = Hold(msg->hwnd);
    return CallWindowProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime()
{
    return S().lastMessage.time;
}

DWORD GetMessagePos()
{
    const POINT& p = S().lastMessage.pt;
    // Each coordinate keeps its low 16 bits: x = -5 becomes 0xFFFB, so readers must sign-extend
    // it.
    return DWORD(MAKELPARAM(WORD(p.x), WORD(p.y)));
}

// The same name, as SameName compares it, gets the same number for the life of the state. Numbers
// are not given back.
UINT RegisterWindowMessage(LPCWSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& s = S();
    for (const auto& [known, number] : s.registeredMessages)
        if (SameName(known, name))
            return number;
    if (s.nextRegisteredMessage > WM_REGISTERED_LAST)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT number = s.nextRegisteredMessage++;
    s.registeredMessages.emplace_back(name, number);
    return number;
}

// Returns the previous hook so that the caller can restore it; null brings back the dialog
// handling.
PreTranslateHook SetPreTranslateHook(PreTranslateHook hook)
{
    PreTranslateHook old = S().preTranslate;
    S().preTranslate = hook;
    return old;
}

bool DialogPreTranslate(MSG* msg)
{
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return false;
    Window* dialog = nullptr;
    // Walks to the top without stopping at the first match, so with nested dialogs the outermost
    // one handles the key.
    for (Window* w = Find(msg->hwnd); w; w = w->parent)
        if (w->isDialog)
            dialog = w;
    return dialog && IsDialogMessage(dialog->handle, msg);
}

// Delivers what is ready without waiting and returns the number of messages. Each window is
// painted and each timer fired at most once per call, or a window that stays dirty or a handler
// slower than its interval would keep the loop going.
int PumpMessages()
{
    int count = 0;
    std::vector<HWND> painted;
    std::vector<std::pair<HWND, UINT_PTR>> fired;
    PeekOptions options;
    // Leaves the quit flag set for the caller's own GetMessage loop.
    options.allowQuit = false;
    options.paintSkip = &painted;
    options.timerSkip = &fired;
    MSG msg;
    while (Peek(&msg, nullptr, 0, 0, PM_REMOVE, options))
    {
        if (msg.message == WM_PAINT)
            painted.push_back(msg.hwnd);
        else if (msg.message == WM_TIMER)
            fired.emplace_back(msg.hwnd, msg.wParam);
        ++count;
        DeliverMessage(&msg);
    }
    return count;
}

void RunMessagesFor(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    if (IsVirtualClock())
    {
        for (;;)
        {
            PumpMessages();
            const ULONGLONG now = GetTickCount64();
            ULONGLONG next = NextDue();
            // From 1000 for 100 ms with a 30 ms timer, the clock stops at 1030, 1060 and 1090. The
            // next tick, 1120, lies past the end, so the rest is one step of 10.
            if (next > end || now >= end)
                break;
            // A timer left due by a handler that slept fires on the next pass.
            AdvanceVirtualClock(std::max(next, now + (next <= now ? 1 : 0)) - now);
        }
        const ULONGLONG now = GetTickCount64();
        if (end > now)
            AdvanceVirtualClock(end - now);
        PumpMessages();
        return;
    }
    State& s = S();
    for (;;)
    {
        PumpMessages();
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            break;
        const ULONGLONG until = std::min(end, NextDue());
        if (HasPendingInput())
            continue;
        if (DisplayBackEnd* display = s.display.load())
        {
            WaitOnDisplay(display, until);
            continue;
        }
        std::unique_lock lock(s.queueMutex);
        // The predicate ignores the quit flag: PumpMessages leaves it set, so testing it would end
        // every wait at once and spin until the end.
        if (until > now)
            s.queueSignal.wait_for(lock, std::chrono::milliseconds(until - now),
                                   [&s] { return !s.posted.empty(); });
    }
}

// ---------------------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    State& s = S();
    if (hwnd && !Find(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // An interval of 0 becomes 10 ms.
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const ULONGLONG due = GetTickCount64() + elapse;
    // Setting an existing timer again restarts it in place and keeps its order. A null window with
    // id 0 never matches and always makes a new timer.
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id && (hwnd || id))
        {
            t.interval = elapse;
            t.proc = proc;
            t.due = due;
            // Zero reports failure, so a window timer with id 0 answers 1.
            return hwnd ? (id ? id : 1) : id;
        }
    UINT_PTR newId = id;
    if (!hwnd)
    {
        // Thread timers get ids of their own.
        auto used = [&s](UINT_PTR candidate)
        {
            return std::any_of(s.timers.begin(), s.timers.end(),
                               [candidate](const Timer& t)
                               { return !t.hwnd && t.id == candidate; });
        };
        // Skips 0, the failure value, and ids still in use once the counter has wrapped.
        do
            newId = s.nextThreadTimerId++;
        while (newId == 0 || used(newId));
    }
    s.timers.push_back(Timer{hwnd, newId, elapse, proc, due, s.timerOrder++});
    WakeQueue();
    return hwnd ? (newId ? newId : 1) : newId;
}

// Since Peek builds WM_TIMER from this list, erasing the entry also cancels a tick that is due but
// not yet taken.
BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& timers = S().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Hooks

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD)
{
    // Other hook types are refused, since nothing would ever call them.
    if (!proc || (idHook != WH_CBT && idHook != WH_CALLWNDPROC && idHook != WH_GETMESSAGE))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    State& s = S();
    HHOOK handle = reinterpret_cast<HHOOK>(s.nextHook);
    s.nextHook += 4;
    // The latest hook is called first.
    s.hooks.insert(s.hooks.begin(), Hook{handle, idHook, proc, false});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    State& s = S();
    for (Hook& h : s.hooks)
        if (h.handle == hook && !h.removed)
        {
            // Marked first, so a running hook can unhook itself while CallHooks and CallNextHookEx
            // still hold places in the list.
            h.removed = true;
            if (s.hookDepth == 0)
                s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(),
                                             [](const Hook& k) { return k.removed; }),
                              s.hooks.end());
            return TRUE;
        }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    State& s = S();
    // The caller's own entry marks where to go on. It is found even if already marked removed, so
    // a hook that unhooks itself can still pass the call along.
    auto it = std::find_if(s.hooks.begin(), s.hooks.end(),
                           [hook](const Hook& h) { return h.handle == hook; });
    if (it == s.hooks.end())
        return 0;
    const int type = it->type;
    for (++it; it != s.hooks.end(); ++it)
        if (it->type == type && !it->removed)
        {
            // Copied for the same reason as in CallHooks. Erasing is left to the outermost
            // CallHooks.
            HOOKPROC proc = it->proc;
            ++s.hookDepth;
            LRESULT r = proc(code, wParam, lParam);
            --s.hookDepth;
            return r;
        }
    return 0;
}

} // namespace win
