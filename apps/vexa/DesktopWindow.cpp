// The desktop window: a frame holding the viewport (the document's render as a picture,
// made again at paint time when the document or the size changed) and the object
// properties panel, shown on the X display through the window system's back end.
#include "apps/vexa/DesktopWindow.h"

#include "apps/vexa/DocRender.h"
#include "apps/vexa/Program.h"
#include "apps/vexa/Session.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/ObjectPropertiesPanel.h"
#include "host/win/Gdi.h"
#include "host/win/Input.h"
#include "host/win/Paint.h"
#include "host/win/Window.h"
#include "host/win/X11Display.h"

#include <cairo.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const char kUsage[] =
    "usage: vexa --window [--json] [--plugin FILE]... [SCRIPT | -c \"LINE; LINE\"]\n"
    "                    [--display NAME] [--size WIDTHxHEIGHT] [--screenshot FILE]\n";

constexpr const char16_t* kFrameClass = u"VexaDesktopWindow";
constexpr const char16_t* kViewportClass = u"VexaViewport";
// The panel keeps at least this width when no page applies, so the frame does not jump.
constexpr int kMinPanelWidth = 280;
// Used twice: as the smallest side --size accepts, and as the viewport width that Layout keeps
// free before it gives the panel its full width.
constexpr int kMinSide = 200;

// What ParseArguments fills in; the initial values are the defaults. hasCommands is separate from
// commands so that an empty -c still counts as given. A script of "-" stands for standard input.
struct Arguments
{
    bool json = false;
    std::vector<std::string> plugIns;
    bool hasCommands = false;
    std::string commands;
    std::string script;
    std::string display;
    int width = 1100;
    int height = 640;
    std::string screenshot;
};

// Reads "800x600": the x is at 3, stoi must use exactly 3 characters before it and 7 - 3 - 1 = 3
// after it, so "800x600px" fails. Both sides must lie within kMinSide to 16384. width and height
// are written only when everything has passed.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    // stoi throws when a side has no digits, as in "x600", or does not fit an int; both count as a
    // malformed size.
    try
    {
        size_t used = 0;
        const int w = std::stoi(text.substr(0, x), &used);
        if (used != x)
            return false;
        const int h = std::stoi(text.substr(x + 1), &used);
        if (used != text.size() - x - 1 || w < kMinSide || h < kMinSide || w > 16384 || h > 16384)
            return false;
        width = w;
        height = h;
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool ParseArguments(int argc, char** argv, Arguments& a, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Takes the next word as the option's value and moves i past it, so the loop does not see
        // it again. The word is taken even when it begins with a dash.
        auto value = [&](std::string& out)
        {
            if (i + 1 >= argc)
            {
                error = argument + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        // VexaDesktopWindowRequested looks for this word; here it only has to be accepted.
        if (argument == "--window")
            continue;
        if (argument == "--json")
            a.json = true;
        else if (argument == "--plugin")
        {
            if (!value(text))
                return false;
            a.plugIns.push_back(text);
        }
        else if (argument == "-c")
        {
            if (a.hasCommands)
            {
                error = "-c is given twice";
                return false;
            }
            if (!value(a.commands))
                return false;
            a.hasCommands = true;
        }
        else if (argument == "--display")
        {
            if (!value(a.display))
                return false;
        }
        else if (argument == "--screenshot")
        {
            if (!value(a.screenshot))
                return false;
        }
        else if (argument == "--size")
        {
            if (!value(text))
                return false;
            if (!ParseSize(text, a.width, a.height))
            {
                error = "--size " + text + ": give WIDTHxHEIGHT in pixels, each " +
                        std::to_string(kMinSide) + " to 16384";
                return false;
            }
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            // A lone "-" does not get here because of the size test; it goes on to become the
            // script name.
            error = "unknown option " + argument + " with --window";
            return false;
        }
        else if (!a.script.empty())
        {
            error = "one script at a time (" + a.script + ", " + argument + ")";
            return false;
        }
        else
            a.script = argument;
    }
    // Tested after the loop, so the conflict is found whichever of the two came first.
    if (a.hasCommands && !a.script.empty())
    {
        error = "give a script or -c, not both";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The window

class CDesktopWindow : public CVexaEventWatcher
{
public:
    // Call once, before Refresh or Frame are of use. On false, error holds the reason and the
    // object can only be destroyed.
    bool Create(int width, int height, std::string& error);
    ~CDesktopWindow() override;

    win::HWND Frame() const { return m_frame; }
    // After the script: the panel shows for the selection and the viewport renders anew.
    void Refresh();

    // The watcher's callbacks only mark the picture as out of date. The document is rendered at
    // the next paint, so a command that changes many objects costs one render, not one for each
    // change.
    void OnDocumentPropertiesChanged(CVexaDoc&) override { Stale(); }
    void OnDeleteObject(CVexaDoc&, const CVexaObject&) override { Stale(); }
    void OnModifyObjectAttributes(CVexaDoc&, const CVexaObject&,
                                  const QX_ObjectAttributes&) override
    {
        Stale();
    }
    void OnObjectChanged(CVexaDoc&, const CVexaObject&, int) override { Stale(); }

private:
    // Static because the window class takes a plain function pointer; the procedures reach the
    // object through g_window.
    static win::LRESULT FrameProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                  win::LPARAM lParam);
    static win::LRESULT ViewportProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                     win::LPARAM lParam);
    void Stale();
    void Layout();
    void PaintViewport();
    void RenderViewport(int width, int height);

    win::HWND m_frame = nullptr;
    win::HWND m_viewport = nullptr;
    CVexaObjectPropertiesPanel m_panel;
    int m_panelWidth = kMinPanelWidth;
    CVxMoxRenderPass m_pass;
    // The last render, as cairo's words, and whether the document changed since.
    win::Image m_picture;
    // Empty unless the last render failed; PaintViewport writes it over the background.
    std::string m_renderError;
    // True from the start, so that the first paint renders.
    bool m_stale = true;
};

CDesktopWindow* g_window = nullptr; // the one window, for its procedures

// Builds the frame, then the viewport and the panel as its children, then starts watching the
// document. Refresh comes before ShowWindow, so the panel has its page and the children their
// final places when the frame appears.
bool CDesktopWindow::Create(int width, int height, std::string& error)
{
    win::WNDCLASS wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kFrameClass;
    // By the Win32 convention a system colour serves as a class brush when its index plus one is
    // cast to the handle type; the one keeps index 0 apart from a null brush.
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_BTNFACE + 1));
    win::RegisterClass(&wc);
    wc.lpfnWndProc = ViewportProc;
    wc.lpszClassName = kViewportClass;
    wc.hbrBackground = nullptr; // the picture covers the whole area
    win::RegisterClass(&wc);

    // Set before the first CreateWindowEx, because creating a window can already send messages to
    // the procedures, which find the object only through this pointer.
    g_window = this;
    m_frame = win::CreateWindowEx(0, kFrameClass, u"vexa",
                                  win::WS_OVERLAPPEDWINDOW | win::WS_CLIPCHILDREN, 40, 40, width,
                                  height, nullptr, nullptr, nullptr, nullptr);
    if (!m_frame)
    {
        error = "the window system refused the desktop window";
        return false;
    }
    // The 10 by 10 size lasts only until Refresh calls Layout below.
    m_viewport = win::CreateWindowEx(0, kViewportClass, u"", win::WS_CHILD | win::WS_VISIBLE, 0, 0,
                                     10, 10, m_frame, nullptr, nullptr, nullptr);
    if (!m_viewport || !m_panel.Create(m_frame, win::RECT{}, &error))
    {
        // If the viewport failed, the panel was never tried and has left no message, so one is
        // supplied here; a message from the panel is kept.
        if (error.empty())
            error = "the window system refused the viewport";
        return false;
    }
    Register();
    Enable();
    Refresh();
    win::ShowWindow(m_frame, win::SW_SHOW);
    return true;
}

CDesktopWindow::~CDesktopWindow()
{
    // Stops the document's events first, so that none arrives while the windows are being taken
    // down.
    UnRegister();
    m_panel.Destroy();
    // When the user closes the frame it is already gone by now, and IsWindow keeps it from being
    // destroyed a second time.
    if (win::IsWindow(m_frame))
        win::DestroyWindow(m_frame);
    // Cleared last, after the messages sent during destruction; the procedures test it for null.
    g_window = nullptr;
}

void CDesktopWindow::Refresh()
{
    // The order matters: the panel picks its page, fits itself to it, and only then is its width
    // measured for Layout. A page 240 wide still gives 280, the minimum.
    m_panel.ShowForSelection();
    m_panel.FitToPage();
    win::RECT r{};
    win::GetWindowRect(m_panel.Window(), &r);
    m_panelWidth = std::max<int>(kMinPanelWidth, r.right - r.left);
    Layout();
    Stale();
}

void CDesktopWindow::Stale()
{
    m_stale = true;
    // FALSE leaves the background unerased, which avoids a flash before the picture covers the
    // area again. The call only asks for a paint; rendering waits for WM_PAINT.
    if (m_viewport)
        win::InvalidateRect(m_viewport, nullptr, win::FALSE);
}

void CDesktopWindow::Layout()
{
    win::RECT client{};
    win::GetClientRect(m_frame, &client);
    // The viewport keeps kMinSide and the panel gives way. A client width of 1100 with a panel of
    // 280 leaves 820 for the viewport; at 400 the panel shrinks to 200; at 150 it gets 0 and the
    // viewport takes all 150.
    const int panelWidth = std::min<int>(m_panelWidth, std::max<int>(0, client.right - kMinSide));
    const int viewportWidth = std::max<int>(1, client.right - panelWidth);
    win::MoveWindow(m_viewport, 0, 0, viewportWidth, std::max<int>(1, client.bottom), win::TRUE);
    win::MoveWindow(m_panel.Window(), viewportWidth, 0, panelWidth, std::max<int>(1, client.bottom),
                    win::TRUE);
}

void CDesktopWindow::RenderViewport(int width, int height)
{
    // Cleared before the work, not after it, so a render that fails is not tried again at every
    // paint but only after the next change or resize.
    m_stale = false;
    m_renderError.clear();
    // Filled with the background first, so that an empty document or a failed render still leaves
    // a picture of the right size to paint.
    m_picture = win::Image(width, height, win::RGBA{236, 238, 242, 255});
    CVexaDoc* doc = VexaApp().ActiveDoc();
    if (!doc || doc->ObjectCount() == 0)
        return;
    CDocRenderOptions options;
    options.picture.width = width;
    options.picture.height = height;
    options.highlightSelection = true;
    std::vector<CPictureItem> items;
    CDocRenderResult result;
    CollectDocItems(*doc, m_pass, options, items, result);
    CPicture picture;
    const CPictureResult drawn = RenderPicture(items, options.picture, picture);
    if (!drawn.ok)
    {
        m_renderError = "cannot render the document: " + drawn.error;
        return;
    }
    // Bounded by both sizes, so neither image is accessed outside its area. Alpha is set to 255
    // because cairo's ARGB32 expects colours already multiplied by alpha, and for opaque pixels
    // the two forms are the same.
    for (int y = 0; y < height && y < picture.height; ++y)
        for (int x = 0; x < width && x < picture.width; ++x)
        {
            const uint8_t* p = picture.Pixel(x, y);
            m_picture.SetPixel(x, y, win::RGBA{p[0], p[1], p[2], 255});
        }
}

// Handles WM_PAINT for the viewport: renders if needed, copies the picture to the window and
// writes a render error on top. RenderViewport is called only from here, so uncovering the window
// reuses the last picture.
void CDesktopWindow::PaintViewport()
{
    win::PAINTSTRUCT ps;
    // BeginPaint marks the area as painted and must be paired with EndPaint below; without it
    // WM_PAINT would keep coming.
    win::HDC dc = win::BeginPaint(m_viewport, &ps);
    win::RECT client{};
    win::GetClientRect(m_viewport, &client);
    // The size is compared as well as the flag, so a picture made for another client area is not
    // reused. The lower limit of 1 keeps a window without any area from asking for an empty image.
    if (m_stale || m_picture.Width() != client.right || m_picture.Height() != client.bottom)
        RenderViewport(std::max<int>(1, client.right), std::max<int>(1, client.bottom));
    win::DrawRecord record;
    record.kind = win::DrawKind::FillRect;
    record.rect = client;
    // The same colour that RenderViewport fills the picture with.
    record.color = win::RGB(236, 238, 242);
    win::Image& picture = m_picture;
    win::GdiPaint(dc, record,
                  [&picture](cairo_t* cr)
                  {
                      // The surface wraps the picture's own pixels without copying them, so that
                      // memory must stay in place while cairo draws. The destroy below gives up
                      // only this reference; the context holds its own while the surface is its
                      // source.
                      cairo_surface_t* surface = cairo_image_surface_create_for_data(
                          reinterpret_cast<unsigned char*>(picture.Data()), CAIRO_FORMAT_ARGB32,
                          picture.Width(), picture.Height(), picture.Stride());
                      cairo_set_source_surface(cr, surface, 0, 0);
                      cairo_paint(cr);
                      cairo_surface_destroy(surface);
                  });
    if (!m_renderError.empty())
    {
        const std::u16string text(m_renderError.begin(), m_renderError.end());
        win::RECT area = client;
        // Negative amounts shrink the rectangle, here by 12 on each side: a client 820 wide leaves
        // 796 for the text.
        win::InflateRect(&area, -12, -12);
        win::SetBkMode(dc, win::TRANSPARENT);
        win::DrawText(dc, text.c_str(), int(text.size()), &area, win::DT_LEFT | win::DT_WORDBREAK);
    }
    win::EndPaint(m_viewport, &ps);
}

win::LRESULT CDesktopWindow::FrameProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM lParam)
{
    switch (message)
    {
    case win::WM_SIZE:
        // A size message can arrive while the frame is still being created, before the panel has a
        // window to move.
        if (g_window && g_window->m_panel.Window())
            g_window->Layout();
        return 0;
    case win::WM_DESTROY:
        // Makes GetMessage return 0, which ends the message loop in RunVexaDesktopWindow.
        win::PostQuitMessage(0);
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

win::LRESULT CDesktopWindow::ViewportProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                          win::LPARAM lParam)
{
    if (message == win::WM_PAINT && g_window)
    {
        // PaintViewport makes the BeginPaint and EndPaint calls itself, so the message must not go
        // on to DefWindowProc.
        g_window->PaintViewport();
        return 0;
    }
    // A resize only marks the picture; the message still goes on to the default handling.
    if (message == win::WM_SIZE && g_window)
        g_window->Stale();
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Shows the window until the display shows it painted, then writes what the display shows.
bool TakeScreenshot(win::HWND frame, const std::string& path, std::string& error)
{
    win::Image shot;
    // An empty image means the window cannot be captured yet. Messages are handled between
    // attempts, since the window would otherwise never be painted, and after 500 attempts the
    // error of the last one stands.
    for (int attempt = 0; attempt < 500 && shot.Empty(); ++attempt)
    {
        win::RunMessagesFor(20);
        shot = win::X11Screenshot(frame, &error);
    }
    if (shot.Empty())
        return false;
    // One more round, so that pictures put after the window became viewable are shown.
    win::RunMessagesFor(50);
    shot = win::X11Screenshot(frame, &error);
    return !shot.Empty() && shot.WritePng(path, &error);
}

} // namespace

// Only looks for the exact word and reports no errors; the arguments are checked later by
// ParseArguments.
bool VexaDesktopWindowRequested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--window") == 0)
            return true;
    return false;
}

// Checks everything that can fail cheaply first: the arguments, the script file, then the display.
// After that it loads the plug-ins, runs the script to its end, and only then opens the window on
// the resulting document. Returns the exit status of the step that failed, or vexa_exit_ok.
int RunVexaDesktopWindow(int argc, char** argv)
{
    Arguments arguments;
    std::string error;
    if (!ParseArguments(argc, argv, arguments, error))
    {
        std::cerr << "vexa: " << error << "\n" << kUsage;
        return vexa_exit_usage;
    }
    std::ifstream scriptFile;
    // "-" is read from standard input, so there is no file to open.
    if (!arguments.script.empty() && arguments.script != "-")
    {
        scriptFile.open(arguments.script);
        if (!scriptFile)
        {
            std::cerr << "vexa: cannot read the script " << arguments.script << ": "
                      << std::strerror(errno) << '\n';
            return vexa_exit_failed;
        }
    }
    // Before the script, so that a display that cannot be used fails at once.
    if (!win::OpenX11Display(arguments.display.c_str(), &error))
    {
        std::cerr << "vexa: " << error << '\n';
        return vexa_exit_failed;
    }

    CSessionOptions options;
    options.json = arguments.json;
    options.source = arguments.hasCommands     ? "-c"
                     : arguments.script == "-" ? "stdin"
                                               : arguments.script;
    options.out = &std::cout;
    options.err = &std::cerr;
    int status = vexa_exit_ok;
    {
        // The inner block ends the session before the display is closed. The window is declared
        // further in, so it stops watching and is destroyed while the session still exists.
        CVexaSession session(std::move(options));
        // A failure does not stop the loop, so the remaining plug-ins are tried too; the status
        // then keeps the script and the window from starting.
        for (const std::string& path : arguments.plugIns)
            if (!session.LoadPlugIn(path))
                status = vexa_exit_failed;
        if (status == vexa_exit_ok && arguments.hasCommands)
        {
            std::istringstream lines(arguments.commands);
            status = RunVexaScript(session, lines);
        }
        else if (status == vexa_exit_ok && arguments.script == "-")
            status = RunVexaScript(session, std::cin);
        else if (status == vexa_exit_ok && !arguments.script.empty())
            status = RunVexaScript(session, scriptFile);

        // A script that failed or asked to quit ends the run without a window.
        if (status == vexa_exit_ok && !session.QuitRequested())
        {
            CDesktopWindow window;
            if (!window.Create(arguments.width, arguments.height, error))
            {
                std::cerr << "vexa: " << error << '\n';
                status = vexa_exit_failed;
            }
            else if (!arguments.screenshot.empty())
            {
                if (!TakeScreenshot(window.Frame(), arguments.screenshot, error))
                {
                    std::cerr << "vexa: " << error << '\n';
                    status = vexa_exit_failed;
                }
            }
            else
            {
                win::MSG msg;
                // GetMessage gives 0 for the quit message and -1 for an error; testing for above 0
                // ends the loop in both cases.
                while (win::GetMessage(&msg, nullptr, 0, 0) > 0)
                {
                    win::TranslateMessage(&msg);
                    win::DispatchMessage(&msg);
                }
            }
        }
    }
    win::CloseX11Display();
    return status;
}
