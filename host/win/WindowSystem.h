#pragma once
// The window system's internal state, shared by its source files (windows, queue, input,
// painting, dialogs, controls). Not part of the interface: code outside host/win uses
// Window.h and its siblings.
#include "host/win/Clock.h"
#include "host/win/Image.h"
#include "host/win/Window.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace win::detail
{

struct WindowClass
{
    std::u16string name;
    std::u16string menuName;
    ATOM atom = 0;
    WNDCLASS wc; // the registration; its name pointers are not kept
    std::vector<BYTE> classExtra;
    bool system = false;
    int windows = 0;
};

// What a painted window leaves behind: the top-level window's picture, which the windows
// of its tree paint into at their places.
struct Surface;

struct Window
{
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    Window* parent = nullptr;      // child windows only
    HWND owner = nullptr;          // top-level windows only
    std::vector<Window*> children; // top of the z-order first
    DWORD style = 0;
    DWORD exStyle = 0;
    // Both in the parent's client coordinates (screen coordinates for a top-level window).
    RECT rect;
    RECT client;
    std::u16string text;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    WNDPROC proc = nullptr;
    std::vector<BYTE> extra;
    LONG_PTR userData = 0;

    // Pending paint, in client coordinates.
    bool needsPaint = false;
    RECT update;
    bool erase = false;
    bool frame = false;
    bool internalPaint = false;

    bool destroying = false;
    bool isDialog = false;
    // The state of a built-in control or of the dialog manager, owned by the window.
    std::shared_ptr<void> control;
    std::shared_ptr<void> dialog;
    // Top-level windows: the picture their tree paints into.
    std::shared_ptr<Surface> surface;
};

struct Timer
{
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    ULONGLONG due = 0;
    uint64_t order = 0;
};

struct Hook
{
    HHOOK handle = nullptr;
    int type = 0;
    HOOKPROC proc = nullptr;
    bool removed = false;
};

// A real display showing the top-level windows (X11Display.h, library win_x11). The pump
// lets it read its events (into injected input) before looking at its own queues, lets it
// show what was painted once nothing else is pending, and waits on it instead of on the
// queue's condition alone, so that display events end a wait.
class DisplayBackEnd
{
public:
    virtual ~DisplayBackEnd() = default;
    virtual void ReadEvents() = 0;
    virtual void Present() = 0;
    // Waits up to timeoutMs (negative: without limit) for display events or Wake.
    virtual void Wait(int timeoutMs) = 0;
    // Any thread: ends a Wait, now or the next one.
    virtual void Wake() = 0;
};

struct State
{
    State();

    std::thread::id uiThread;
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    std::vector<Window*> topLevel; // top of the z-order first
    std::shared_ptr<Window> desktop;
    std::vector<std::shared_ptr<WindowClass>> classes;
    uintptr_t nextHandle = 0x10000;
    ATOM nextAtom = 0xC000;

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;

    std::vector<Timer> timers;
    uint64_t timerOrder = 0;
    UINT_PTR nextThreadTimerId = 0x7FF0;

    std::vector<Hook> hooks;
    uintptr_t nextHook = 0x100;
    int hookDepth = 0;

    std::vector<std::pair<std::u16string, UINT>> registeredMessages;
    UINT nextRegisteredMessage = WM_REGISTERED_FIRST;

    MSG lastMessage;
    int screenWidth = 1920;
    int screenHeight = 1080;
    PreTranslateHook preTranslate = nullptr;

    // Posted messages may come from any thread.
    std::mutex queueMutex;
    std::condition_variable queueSignal;
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;

    // Read by posting threads; a back end, once set, lives to the end of the process.
    std::atomic<DisplayBackEnd*> display{nullptr};
};

// The one state of the process, made on first use and kept to the end (never destroyed, so
// that windows of modules still loaded at exit are never touched by a late destructor).
State& S();
bool OnUiThread();

Window* Find(HWND hwnd);
// Keeps a window readable while its messages run.
std::shared_ptr<Window> Hold(HWND hwnd);
Window* Root(Window* w);
bool IsDescendant(const Window* ancestor, const Window* w);
bool IsVisible(const Window* w);
// Client origin and window rectangle in screen coordinates.
POINT ClientOrigin(const Window* w);
RECT ScreenRect(const Window* w);
RECT ClientScreenRect(const Window* w);
// Frame thickness on each side for a style (scroll bars included when asked).
RECT FrameInsets(DWORD style, DWORD exStyle, bool withScrollBars);

std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance);
// The name of a class given as a name or as an atom (MAKEINTATOM).
std::u16string ClassArgumentName(LPCWSTR name);
// Registers the built-in classes of the system; called once when the state is made.
void RegisterSystemClasses();

LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int type);

// Queue internals used by input and painting.
void WakeQueue();
// Removes what is queued for a destroyed window.
void ForgetWindowMessages(HWND hwnd);
void ForgetWindowTimers(HWND hwnd);

// Input internals (Input.cpp).
// Turns the next injected event into a message; false when there is none.
bool TakeInputMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
bool HasPendingInput();
void ForgetWindowInput(HWND hwnd);
void ResetInput();
// Hover tracking that fell due posts its WM_MOUSEHOVER.
void CheckMouseHover();
ULONGLONG NextHoverDue();

// Paint internals (Paint.cpp).
// The first window (parents before children) needing paint under filter, skipping those in
// skip; null when none.
Window* NextWindowToPaint(HWND filter, const std::vector<HWND>* skip);
void InvalidateWhole(Window* w, bool erase, bool frame, bool children);
// The parent's area under a rectangle in the parent's client coordinates (the screen for
// top-level windows) is repainted.
void ExposeParentArea(Window* w, const RECT& rectInParent);
void ForgetSurface(Window* w);

// Caret internals (Input.cpp).
void ResetCaret();
void ForgetWindowCaret(HWND hwnd);

// Hit testing with the code the window answered (Window.cpp).
HWND WindowFromPointWithHit(POINT point, LRESULT* hit);
// WM_PARENTNOTIFY up the chain of ancestors (Window.cpp); lParam is given per receiver for
// pointer events (their client coordinates of screen).
void NotifyParentsOfPointer(Window* w, WORD event, POINT screen);

// Painting internals for a display (Paint.cpp). The top-level window's picture (made at
// its size when missing) and a number that changes whenever a device context may have drawn
// into it.
const Image& SurfacePicture(Window* root, uint64_t* generation);
// Inverts the caret onto a picture of w's window rectangle when it shows inside w's tree.
void InvertCaret(Image& picture, Window* w);

// Dialog internals (Dialog.cpp, MessageQueue.cpp).
extern bool g_nextWindowIsDialog;
// A message taken from the queue goes through the loop's filter, then is translated and
// dispatched.
void DeliverMessage(MSG* msg);

// The procedures of the built-in classes (Button.cpp, Edit.cpp, Static.cpp).
LRESULT ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// What the built-in controls answer alike (Controls.cpp). WM_PAINT paints the update region
// and WM_PRINTCLIENT the context in wParam, both through paint.
LRESULT PaintControlMessage(HWND hwnd, UINT message, WPARAM wParam, void (*paint)(HWND, HDC));
// WM_SETTEXT, WM_SETFONT and WM_GETFONT of a control that draws itself whole again when its
// text changes, or its font with the redraw flag set; font is the control's own.
LRESULT TextOrFontControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                 HFONT& font);

// Case-insensitive compare of wide text (class names, message names).
bool SameName(std::u16string_view a, std::u16string_view b);
std::u16string TextOf(LPCWSTR text);

} // namespace win::detail
