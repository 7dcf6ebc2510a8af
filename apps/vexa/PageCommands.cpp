/*
 * Runs the `page` command, which drives an object properties panel from a script: show a page,
 * click, type, drag, wait or take a picture. RunPage fetches the panel from ThePanel, Run carries
 * out one sub-command, and Report then adds the panel's state to the result, whether the action
 * worked or not. The panel is made on first use and kept in g_page, so each call continues from
 * where the last one left it. EndPageCommands drops the panel and puts the real clock back if
 * ThePanel had switched it.
 */
#include "apps/vexa/PageCommands.h"

#include "apps/vexa/CommandArgs.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/ObjectPropertiesDialogPage.h"
#include "host/vexa/ObjectPropertiesPanel.h"
#include "host/vexa/Utf8.h"
#include "host/win/Clock.h"
#include "host/win/Messages.h"
#include "host/win/Window.h"
#include "host/win/X11Display.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace
{

using vexa::FromUtf8;
using vexa::ToUtf8;
using Panel = CVexaObjectPropertiesPanel;

// What a page does in answer to a change comes a moment later (its refresh timer); each
// command lets this much pass so that its result shows the page as a user would see it.
constexpr win::DWORD kSettleMs = 50;
// A wait longer than this is a typing mistake, not a wish to run timers for days.
constexpr int kLongestWaitMs = 3600 * 1000;

// What lasts from one command to the next. The session owns the panel; everything else here
// borrows it.
struct PageSession
{
    std::unique_ptr<Panel> panel;
    // True only when ThePanel itself switched to the virtual clock. If the clock was virtual
    // already, it stays false and the clock is left alone at the end.
    bool virtualClock = false;
    win::ULONGLONG start = 0; // the clock when the panel was made
};

PageSession g_page;

std::string Lower(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // non-ASCII UTF-8 text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A control's text as a script names it: without the mnemonic marks, the trailing colon of a
// label and the case.
std::string Plain(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != '&')
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Colons and spaces are stripped in any mixture, so "&Width : " becomes "width".
    while (!plain.empty() && (plain.back() == ':' || plain.back() == ' '))
        plain.pop_back();
    while (!plain.empty() && plain.front() == ' ')
        plain.erase(plain.begin());
    return plain;
}

// Accepts an optional sign followed by digits and nothing else; value is left as it was on false.
// The limit of 9 characters, sign included, keeps stoi from overflowing, as 999999999 fits in an
// int.
bool ReadInteger(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return false;
    for (size_t j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j])))
            return false;
    value = std::stoi(text);
    return true;
}

// Returns the session's panel, making it on the first call; null with the reason in error when
// that fails. The pointer is valid until EndPageCommands.
Panel* ThePanel(std::string& error)
{
    if (g_page.panel)
        return g_page.panel.get();
    // With a display the panel is a window a person may look at, so its timers run on the real
    // clock; without one nothing but the script moves time, which keeps runs repeatable.
    if (!win::IsX11DisplayOpen() && !win::IsVirtualClock())
    {
        // Switched before the panel is made, so that creation already runs on the virtual clock,
        // which starts from the current tick count.
        win::UseVirtualClock(win::GetTickCount64());
        g_page.virtualClock = true;
    }
    auto panel = std::make_unique<Panel>();
    if (!panel->Create(nullptr, win::RECT{}, &error))
    {
        // Undoes the switch, so that a failed attempt leaves the clock as it was and a later call
        // can start over.
        if (g_page.virtualClock)
            win::UseRealClock();
        g_page.virtualClock = false;
        return nullptr;
    }
    g_page.start = win::GetTickCount64();
    g_page.panel = std::move(panel);
    return g_page.panel.get();
}

// An empty string means that no page is active; Report chooses its output by that.
std::string PageTitle(const Panel& panel)
{
    const CVexaObjectPropertiesDialogPage* page = panel.ActivePage();
    return page != nullptr ? ToUtf8(page->EnglishPageTitle()) : std::string();
}

// Null for a value that is none of the three states; Report writes it as a JSON null.
const char* CheckName(int check)
{
    switch (check)
    {
    case win::BST_UNCHECKED:
        return "unchecked";
    case win::BST_CHECKED:
        return "checked";
    case win::BST_INDETERMINATE:
        return "indeterminate";
    default:
        return nullptr;
    }
}

// Each mark is three characters wide, the blank one included, so that the texts after it line up.
const char* CheckMark(int check)
{
    switch (check)
    {
    case win::BST_UNCHECKED:
        return "[ ]";
    case win::BST_CHECKED:
        return "[x]";
    case win::BST_INDETERMINATE:
        return "[-]";
    default:
        return "   ";
    }
}

// What a user has typed into a focused edit and not yet entered: a number edit keeps its
// value as its own text and the typing in an edit inside it.
std::u16string Typed(const Panel& panel, const Panel::ControlState& state)
{
    // An empty result means that there is nothing pending to report; callers then leave the typing
    // out.
    if (state.kind != "edit" || !state.focused)
        return std::u16string();
    const win::HWND control = panel.FindControl(state.id);
    const win::HWND inner = control ? win::GetWindow(control, win::GW_CHILD) : nullptr;
    if (inner == nullptr)
        return std::u16string();
    const std::u16string text = win::GetWindowTextString(inner);
    return text != state.text ? text : std::u16string();
}

// The panel's state, in every result: the pages that apply, the shown one and its controls.
void Report(const Panel& panel, CHostCall& call)
{
    CJson pages = CJson::MakeArray();
    for (int i = 0; i < panel.PageCount(); ++i)
        if (const CVexaObjectPropertiesDialogPage* page = panel.Page(i))
            pages.Append(std::u16string(page->EnglishPageTitle()));
    const std::string title = PageTitle(panel);
    call.result.Set("pages", std::move(pages));
    call.result.Set("page", title.empty() ? CJson() : CJson(title));
    call.result.Set("selection", panel.Selection().size());
    call.result.Set("clock", static_cast<int64_t>(win::GetTickCount64() - g_page.start));

    // Read once and used for both the JSON and the text lines, so that the two describe the same
    // moment.
    const std::vector<Panel::ControlState> states = panel.Controls();
    CJson controls = CJson::MakeArray();
    for (const Panel::ControlState& state : states)
    {
        CJson json = CJson::MakeObject();
        json.Set("id", state.id);
        json.Set("kind", state.kind);
        json.Set("text", state.text);
        const char* check = CheckName(state.check);
        json.Set("check", check != nullptr ? CJson(check) : CJson());
        json.Set("enabled", state.enabled);
        json.Set("visible", state.visible);
        json.Set("focused", state.focused);
        const std::u16string typed = Typed(panel, state);
        // The member is present only when there is unfinished typing, so a script should test for
        // it rather than expect an empty text.
        if (!typed.empty())
            json.Set("typed", typed);
        CJson rect = CJson::MakeArray();
        for (int v : {state.rect.left, state.rect.top, state.rect.right, state.rect.bottom})
            rect.Append(v);
        json.Set("rect", std::move(rect));
        controls.Append(std::move(json));
    }
    call.result.Set("controls", std::move(controls));

    // The JSON result is complete at this point; only the text lines end early.
    if (title.empty())
    {
        call.lines.push_back(std::string("no page applies to the selection (") +
                             std::to_string(panel.Selection().size()) + " objects)");
        return;
    }
    call.lines.push_back("page \"" + title + "\" for " + std::to_string(panel.Selection().size()) +
                         (panel.Selection().size() == 1 ? " object" : " objects"));
    for (const Panel::ControlState& state : states)
    {
        // snprintf cuts the line to 255 characters plus the terminator, so a long text may be
        // shortened here while the JSON keeps it whole. The pending typing is added afterwards,
        // outside this limit.
        char line[256];
        std::snprintf(line, sizeof line, "  %5d %-12s %s \"%s\"%s%s%s", state.id,
                      state.kind.c_str(), CheckMark(state.check), ToUtf8(state.text).c_str(),
                      state.enabled ? "" : " disabled", state.visible ? "" : " hidden",
                      state.focused ? " focused" : "");
        std::string text = line;
        const std::u16string typed = Typed(panel, state);
        if (!typed.empty())
            text += " typing \"" + ToUtf8(typed) + "\"";
        call.lines.push_back(text);
    }
}

// what is a verb phrase that completes "cannot ...". The message tells an empty selection, which
// the script can mend, from a selection to which no page applies.
bool NeedsPage(const Panel& panel, const char* what, std::string& error)
{
    if (panel.ActivePage() != nullptr)
        return true;
    error = std::string("cannot ") + what + ": the panel shows no page (" +
            (panel.Selection().empty() ? "select objects and run page show"
                                       : "no page applies to the selection") +
            ")";
    return false;
}

// The control a script names: its id, or its text (exactly, then as Plain). A label stands for
// the control after it in the tab order, which is the one it labels.
win::HWND FindNamed(const Panel& panel, const std::string& name, const char* what,
                    std::string& error)
{
    if (!NeedsPage(panel, what, error))
        return nullptr;
    const std::vector<Panel::ControlState> states = panel.Controls();
    int id = 0;
    // Both "12" and "#12" ask for id 12. When no control has that id, the search goes on by text,
    // so a control whose text is a number can still be found. An id names exactly its control: the
    // step from a label to its neighbour applies only to texts.
    if (ReadInteger(name[0] == '#' ? name.substr(1) : name, id))
        for (const Panel::ControlState& state : states)
            if (state.id == id)
                return panel.FindControl(id);
    // The size stands for "not found yet". Each loop stops at its first match, so of several
    // controls with the same text the first one wins, and an exact match beats a plain one.
    size_t found = states.size();
    for (size_t i = 0; i < states.size() && found == states.size(); ++i)
        if (ToUtf8(states[i].text) == name)
            found = i;
    const std::string plain = Plain(name);
    // A name such as ":" or "&" becomes empty once reduced; without the last condition it would
    // match a control whose text is empty.
    for (size_t i = 0; i < states.size() && found == states.size() && !plain.empty(); ++i)
        if (Plain(ToUtf8(states[i].text)) == plain)
            found = i;
    if (found == states.size())
    {
        std::string names;
        // Edits are left out of the list because their text is a value, not a name.
        for (const Panel::ControlState& state : states)
            if (state.kind != "edit" && !state.text.empty())
            {
                names += names.empty() ? "" : ", ";
                names += Plain(ToUtf8(state.text));
            }
        error = std::string("cannot ") + what + " \"" + name + "\": no control of the page \"" +
                PageTitle(panel) + "\" has that id or text (it has " + names + ", or their ids)";
        return nullptr;
    }
    // With a label "Width:" followed by an edit, the name `width` gives the edit. A label at the
    // very end has nothing after it and stands for itself.
    if (states[found].kind == "label" && found + 1 < states.size())
        ++found;
    return panel.FindControl(states[found].id);
}

// Puts the control's id into the result, so that a script which named it by text learns the id.
// what is in the past tense, as in "clicked control 12".
void Acted(CHostCall& call, win::HWND control, const std::string& what)
{
    call.result.Set("control", win::GetDlgCtrlID(control));
    call.lines.push_back(what + " control " + std::to_string(win::GetDlgCtrlID(control)));
}

struct KeyName
{
    const char* name;
    int key;
};

// Names must be in lower case here, because KeyOf lowers the name it is given before comparing.
// Several names may share one key.
const KeyName kKeys[] = {
    {"enter", win::VK_RETURN},    {"return", win::VK_RETURN},     {"tab", win::VK_TAB},
    {"escape", win::VK_ESCAPE},   {"esc", win::VK_ESCAPE},        {"space", win::VK_SPACE},
    {"backspace", win::VK_BACK},  {"delete", win::VK_DELETE},     {"del", win::VK_DELETE},
    {"insert", win::VK_INSERT},   {"home", win::VK_HOME},         {"end", win::VK_END},
    {"up", win::VK_UP},           {"down", win::VK_DOWN},         {"left", win::VK_LEFT},
    {"right", win::VK_RIGHT},     {"pageup", win::VK_PRIOR},      {"pagedown", win::VK_NEXT},
    {"minus", win::VK_OEM_MINUS}, {"period", win::VK_OEM_PERIOD}, {"comma", win::VK_OEM_COMMA},
};

// A key by name (above, F1 to F12, or one letter or digit); 0 for none.
int KeyOf(const std::string& name)
{
    const std::string lower = Lower(name);
    for (const KeyName& key : kKeys)
        if (lower == key.name)
            return key.key;
    // The virtual-key codes of letters and digits are their upper-case ASCII characters, so "a"
    // gives the code of 'A'. This also settles "f" alone as the letter before function keys are
    // tried.
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return std::toupper(static_cast<unsigned char>(lower[0]));
    int f = 0;
    // The digit test refuses "f+5", which ReadInteger would accept as 5. The function keys' codes
    // are consecutive, so "f5" is VK_F1 + 4.
    if (lower.size() >= 2 && lower[0] == 'f' && ReadInteger(lower.substr(1), f) && f >= 1 &&
        f <= 12 && std::isdigit(static_cast<unsigned char>(lower[1])))
        return win::VK_F1 + f - 1;
    return 0;
}

// count includes the sub-command itself: "wait 200" is 2 words. With too many words, the one at
// position count is the first surplus one and is named in the message.
bool Words(const CCommandArgs& args, size_t count, const char* usage, std::string& error)
{
    if (args.Plain().size() == count)
        return true;
    error = args.Plain().size() < count
                ? std::string("missing words: page ") + usage
                : "unexpected word \"" + args.Plain()[count] + "\" (page " + usage + ")";
    return false;
}

bool Show(Panel& panel, const CCommandArgs& args, std::string& error)
{
    if (!args.Check({}, 2, error))
        return false;
    // The pages must be brought in line with the selection before one is chosen by title, since a
    // title is looked up among the pages that apply.
    panel.ShowForSelection();
    if (args.Plain().size() == 2)
    {
        const std::string& title = args.Plain()[1];
        if (!panel.ActivatePage(FromUtf8(title)))
        {
            error = "no page \"" + title + "\" applies to the selection";
            return false;
        }
    }
    // Comes after the page is chosen, as the size to fit is that of the page now shown.
    panel.FitToPage();
    panel.Advance(kSettleMs);
    return true;
}

// Carries out one sub-command and answers false with the reason in error. Lines are added to call
// only after the action has succeeded. Range and word checks on a control command come before the
// control is looked up, so a mistyped command does not act on the page.
bool Run(Panel& panel, const std::string& sub, const CCommandArgs& args, CHostCall& call,
         std::string& error)
{
    const std::vector<std::string>& words = args.Plain();
    if (sub == "show")
        return Show(panel, args, error);
    // Nothing to do beyond checking the words: the listing is the report that RunPage adds to each
    // result.
    if (sub == "list")
        return args.Check({}, 1, error);
    if (sub == "wait")
    {
        int ms = 0;
        if (!args.Check({}, 2, error) || !Words(args, 2, "wait MS", error))
            return false;
        // Negative values must be refused before the cast to an unsigned DWORD below, where -1
        // would turn into a wait of about 49 days.
        if (!ReadInteger(words[1], ms) || ms < 0 || ms > kLongestWaitMs)
        {
            error = "cannot wait \"" + words[1] + "\": give whole milliseconds from 0 to " +
                    std::to_string(kLongestWaitMs);
            return false;
        }
        panel.Advance(static_cast<win::DWORD>(ms));
        call.lines.push_back("waited " + words[1] + " ms");
        return true;
    }
    if (sub == "png")
    {
        if (!args.Check({}, 2, error) || !Words(args, 2, "png FILE", error))
            return false;
        // Advances by 0 rather than by the settling time, so that taking a picture does not itself
        // ask for time to pass.
        panel.Advance(0);
        if (!panel.WritePng(words[1], &error))
            return false;
        call.result.Set("file", words[1]);
        call.lines.push_back("wrote " + words[1]);
        return true;
    }
    if (sub == "key")
    {
        if (!args.Check({}, 4, error))
            return false;
        // Tested apart from Check because the name is read from words[1] right below, while the
        // words after it are optional.
        if (words.size() < 2)
        {
            error = "missing words: page key NAME [ctrl] [shift]";
            return false;
        }
        const int key = KeyOf(words[1]);
        if (key == 0)
        {
            error = "cannot press \"" + words[1] +
                    "\": no such key (enter, tab, escape, space, backspace, delete, up, down, "
                    "left, right, home, end, pageup, pagedown, F1 to F12, a letter or a digit)";
            return false;
        }
        bool shift = false, control = false;
        // The modifiers may come in either order; "control" is taken as well as "ctrl".
        for (size_t i = 2; i < words.size(); ++i)
        {
            const std::string lower = Lower(words[i]);
            if (lower == "shift")
                shift = true;
            else if (lower == "ctrl" || lower == "control")
                control = true;
            else
            {
                error = "unexpected word \"" + words[i] + "\" (page key NAME [ctrl] [shift])";
                return false;
            }
        }
        // No control is named here: the key goes to the panel as a whole, so what was clicked or
        // typed into before can matter. Without a page the key is not sent at all.
        if (!NeedsPage(panel, "press a key", error) || !panel.PressKey(key, shift, control, &error))
            return false;
        panel.Advance(kSettleMs);
        call.lines.push_back("pressed " + words[1]);
        return true;
    }

    // The commands on one control.
    const char* what = sub == "click"  ? "click"
                       : sub == "type" ? "type into"
                       : sub == "drag" ? "drag on"
                       : sub == "spin" ? "press the spin of"
                                       : nullptr;
    // The sub-commands without a control have all returned by now, so null means that the word is
    // unknown.
    if (what == nullptr)
    {
        error = "no sub-command \"" + sub +
                "\" (show, list, click, type, key, drag, spin, wait or png)";
        return false;
    }
    // Guards words[1] for the branches below; those that need a further word check the exact
    // number themselves.
    if (words.size() < 2)
    {
        error = std::string("missing words: page ") + sub + " CONTROL";
        return false;
    }
    if (sub == "click")
    {
        if (!args.Check({}, 2, error))
            return false;
        const win::HWND control = FindNamed(panel, words[1], what, error);
        // Looking up and acting share one condition, as both leave their reason in error and a
        // null control must not reach the panel.
        if (control == nullptr || !panel.Click(control, &error))
            return false;
        panel.Advance(kSettleMs);
        Acted(call, control, "clicked");
        return true;
    }
    if (sub == "type")
    {
        if (!args.Check({}, 3, error) || !Words(args, 3, "type CONTROL TEXT", error))
            return false;
        const win::HWND control = FindNamed(panel, words[1], what, error);
        // The order matters: Type is given no control, so Focus has to pick the target first. No
        // key is sent after the text; entering it is left to a separate `page key` command.
        if (control == nullptr || !panel.Focus(control, &error) ||
            !panel.Type(FromUtf8(words[2]), &error))
            return false;
        panel.Advance(kSettleMs);
        Acted(call, control, "typed \"" + words[2] + "\" into");
        return true;
    }
    if (sub == "drag")
    {
        if (!args.Check({"steps", "half"}, 3, error) ||
            !Words(args, 3, "drag CONTROL DY [steps=N] [half=upper|lower]", error))
            return false;
        int dy = 0, steps = 4;
        // The sign gives the direction, negative for up, so a range on both sides of 0 is
        // accepted: "-40" drags 40 pixels upwards.
        if (!ReadInteger(words[2], dy) || dy < -10000 || dy > 10000)
        {
            error = "cannot drag " + words[2] +
                    " pixels: give whole pixels from -10000 to 10000 "
                    "(negative: up)";
            return false;
        }
        if (!args.Integer("steps", steps, error))
            return false;
        if (steps < 1 || steps > 1000)
        {
            error = "steps=" + std::to_string(steps) + ": give 1 to 1000 moves";
            return false;
        }
        // Either half is accepted in any case, and upper is the default. The comparison further
        // down turns it into the flag DragSpin takes, so any other word has to be refused first.
        const std::string half = Lower(args.Text("half", "upper"));
        if (half != "upper" && half != "lower")
        {
            error = "half=" + half + ": give upper or lower";
            return false;
        }
        const win::HWND control = FindNamed(panel, words[1], what, error);
        if (control == nullptr || !panel.DragSpin(control, dy, steps, half == "upper", &error))
            return false;
        panel.Advance(kSettleMs);
        Acted(call, control, "dragged " + words[2] + " pixels on");
        return true;
    }
    // spin
    if (!args.Check({"ms"}, 3, error) || !Words(args, 3, "spin CONTROL up|down [ms=MS]", error))
        return false;
    // Only "spin" can reach this point, since each other sub-command has returned above.
    const std::string direction = Lower(words[2]);
    if (direction != "up" && direction != "down")
    {
        error = "cannot press the spin \"" + words[2] + "\": give up or down";
        return false;
    }
    int ms = 0;
    if (!args.Integer("ms", ms, error))
        return false;
    // As with wait, the lower bound protects the cast to an unsigned number of milliseconds.
    if (ms < 0 || ms > kLongestWaitMs)
    {
        error = "ms=" + std::to_string(ms) + ": give whole milliseconds from 0 to " +
                std::to_string(kLongestWaitMs);
        return false;
    }
    const win::HWND control = FindNamed(panel, words[1], what, error);
    if (control == nullptr ||
        !panel.PressSpin(control, direction == "up", static_cast<win::DWORD>(ms), &error))
        return false;
    // Comes on top of the ms given to PressSpin, so that the report shows the page after it has
    // answered the press.
    panel.Advance(kSettleMs);
    Acted(call, control, "pressed the spin " + direction + " of");
    return true;
}

} // namespace

// The context is not used; everything needed is in the call and in g_page. A refused action still
// returns a filled result, but ends in call.Fail with the reason.
bool RunPage(CHostContext&, CHostCall& call)
{
    const CCommandArgs args(call.args);
    // Refused before ThePanel is called, so an empty command neither makes a panel nor switches
    // the clock.
    if (args.Plain().empty())
        return call.Fail("page what? show, list, click, type, key, drag, spin, wait or png");
    std::string error;
    Panel* panel = ThePanel(error);
    if (panel == nullptr)
        return call.Fail(error);
    // Sub-commands are accepted in any case, and the lowered form is what the result shows as the
    // action, even when it turns out to be unknown.
    const std::string sub = Lower(args.Plain()[0]);
    call.result.Set("action", sub);
    const bool ok = Run(*panel, sub, args, call, error);
    // Even a refused action reports the page, so that the script's author sees why.
    Report(*panel, call);
    if (!ok)
        return call.Fail(error);
    return true;
}

// Destroys the panel first, while the clock it ran on is still in place, and only then returns to
// real time. A second call in a row changes nothing, and a later `page` command would make a fresh
// panel.
void EndPageCommands()
{
    g_page.panel.reset();
    if (g_page.virtualClock)
        win::UseRealClock();
    g_page.virtualClock = false;
}
