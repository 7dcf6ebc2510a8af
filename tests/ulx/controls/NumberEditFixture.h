#pragma once
// A parent window that records what number edits report to it, a number edit of each kind
// in it, and the injected input that drives them, all on the virtual clock.
#include "ulx/controls/IntegerNumberEdit.h"
#include "ulx/controls/RealNumberEdit.h"

#include "host/win/Clock.h"
#include "host/win/Gdi.h"
#include "host/win/Input.h"
#include "host/win/Messages.h"
#include "host/win/Module.h"
#include "host/win/Paint.h"
#include "host/win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test
{

// What the parent received, in order.
struct Report
{
    enum Kind
    {
        Command,     // WM_COMMAND: code is the notification
        Changed,     // the registered change message: operation and operand of the record
        ContextMenu, // WM_CONTEXTMENU: window is the one it came for, id its x, operand its y
    } kind = Command;
    int id = 0;
    int code = 0;
    int operation = 0;
    double operand = 0;
    win::DWORD time = 0;
    win::HWND window = nullptr;
};

struct ParentLog
{
    std::vector<Report> reports;
    // What the parent answers to the change message; 0 means not handled.
    win::LRESULT changedAnswer = 1;
    // The control's number whenever the change message came.
    std::vector<double> changedValues;
    CUlxNumberEdit* watched = nullptr;
    // The parent's font, kept as a dialog keeps it.
    win::HFONT font = nullptr;

    int Count(Report::Kind kind, int code = -1) const
    {
        int n = 0;
        for (const Report& r : reports)
            if (r.kind == kind && (code < 0 || r.code == code))
                ++n;
        return n;
    }
    int Changes() const { return Count(Report::Changed); }
    int Commits() const { return Count(Report::Command, CUlxNumberEdit::kFocusLost); }
    // The reports without the text-changed notifications, which every shown text causes.
    std::vector<Report> Significant() const
    {
        std::vector<Report> out;
        for (const Report& r : reports)
            if (!(r.kind == Report::Command && r.code == CUlxNumberEdit::kEditChanged))
                out.push_back(r);
        return out;
    }
    void Clear()
    {
        reports.clear();
        changedValues.clear();
    }
};

ParentLog& Log();

constexpr const char16_t* kParentClass = u"NumberEditTestParent";
// Where the parent's client area lies on the screen (a pop-up window without a frame).
constexpr int kParentX = 100;
constexpr int kParentY = 100;

// The number edit's place in the parent and its control id. With the sunken edge its client
// area is 96 by 16 pixels: the spin halves take x 81 to 95, the up half rows 0 to 7.
constexpr win::RECT kEditRect = {10, 10, 110, 30};
constexpr int kEditId = 1002;

class NumberEditTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A number edit in the parent, created in its own window class.
    void Create(CUlxNumberEdit& edit, win::DWORD extraStyle = 0, win::RECT rect = kEditRect,
                int id = kEditId);
    // A template edit control as a dialog has it, taken over by the number edit.
    void Attach(CUlxNumberEdit& edit, win::RECT rect = kEditRect, int id = kEditId);

    // Focus into the edit, the text typed over the selection, then Enter or the focus moving
    // on to another control.
    void Focus(CUlxNumberEdit& edit);
    void Type(CUlxNumberEdit& edit, const std::u16string& text);
    void Enter();
    void Leave();
    void Key(int vk, bool shift = false, bool control = false);

    // Screen points of the parts of edit.
    win::POINT UpHalf(CUlxNumberEdit& edit, int dy = 0);
    win::POINT DownHalf(CUlxNumberEdit& edit, int dy = 0);
    win::POINT TextArea(CUlxNumberEdit& edit);
    void MoveTo(win::POINT p);
    void Press(win::POINT p);
    void ReleaseButton();
    void Click(win::POINT p);
    void RightClick(win::POINT p);

    static std::u16string Text(CUlxNumberEdit& edit);
    static std::u16string InnerText(CUlxNumberEdit& edit);
    // Whether the control painted its rejection colour since the recorder started.
    static bool Flashed(const win::PaintRecorder& recorder);

    win::HWND m_parent = nullptr;
    // A control that takes the focus when it leaves the edit.
    win::HWND m_other = nullptr;
};

} // namespace test
