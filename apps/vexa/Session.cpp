/*
 * Runs script statements against the application and reports each outcome as text or as one JSON
 * line. The constructor routes the application's prints, debug output, message boxes and prompts
 * into Impl; the destructor puts the former handlers back. RunLine splits a line and hands each
 * statement to RunStatement, which picks a host command or a plug-in command. While a command
 * runs, Impl::running points to a record on the stack, through which the handlers find the line's
 * answers and leave messages and prompts for Report. That pointer must be null again before the
 * record goes.
 */
#include "apps/vexa/Session.h"

#include "apps/vexa/HostCommands.h"
#include "apps/vexa/Json.h"
#include "apps/vexa/PageCommands.h"
#include "host/mox/RenderPass.h"
#include "host/vexa/App.h"
#include "host/vexa/Command.h"
#include "host/vexa/Doc.h"
#include "host/vexa/PlugIn.h"
#include "host/vexa/UserInput.h"
#include "host/vexa/Utf8.h"
#include "host/win/Debug.h"
#include "host/win/WideText.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace
{

using vexa::FromUtf8;
using vexa::ToUtf8;

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of UTF-8 text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Empty items are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty item.
std::vector<std::string> CommaList(const std::string& text)
{
    std::vector<std::string> items;
    size_t begin = 0;
    for (;;)
    {
        const size_t comma = text.find(',', begin);
        items.push_back(text.substr(begin, comma == std::string::npos ? comma : comma - begin));
        if (comma == std::string::npos)
            return items;
        begin = comma + 1;
    }
}

// The buttons of a message box type, and the one Enter presses.
struct BoxButtons
{
    std::vector<std::pair<const char*, int>> buttons;
    size_t defaultButton = 0;
};

// Lists the buttons in the order they are shown and gives the index of the default one. An unknown
// type gets a lone OK, so the list is never empty and the subtraction below cannot wrap.
BoxButtons ButtonsOf(unsigned type)
{
    BoxButtons box;
    // The low four bits of the type select the button set; the icon and default button flags lie
    // above them.
    switch (type & 0xF)
    {
    case win::MB_OKCANCEL:
        box.buttons = {{"OK", win::IDOK}, {"Cancel", win::IDCANCEL}};
        break;
    case win::MB_ABORTRETRYIGNORE:
        box.buttons = {{"Abort", win::IDABORT}, {"Retry", win::IDRETRY}, {"Ignore", win::IDIGNORE}};
        break;
    case win::MB_YESNOCANCEL:
        box.buttons = {{"Yes", win::IDYES}, {"No", win::IDNO}, {"Cancel", win::IDCANCEL}};
        break;
    case win::MB_YESNO:
        box.buttons = {{"Yes", win::IDYES}, {"No", win::IDNO}};
        break;
    case win::MB_RETRYCANCEL:
        box.buttons = {{"Retry", win::IDRETRY}, {"Cancel", win::IDCANCEL}};
        break;
    case win::MB_CANCELTRYCONTINUE:
        box.buttons = {{"Cancel", win::IDCANCEL},
                       {"Try Again", win::IDTRYAGAIN},
                       {"Continue", win::IDCONTINUE}};
        break;
    default:
        box.buttons = {{"OK", win::IDOK}};
    }
    const size_t wanted = (type & win::MB_DEFBUTTON3) ? 2 : (type & win::MB_DEFBUTTON2) ? 1 : 0;
    // A default beyond the last button falls back to the last: MB_YESNO with MB_DEFBUTTON3 wants
    // index 2 of two buttons and gets 1, No.
    box.defaultButton = std::min(wanted, box.buttons.size() - 1);
    return box;
}

const char* ResultName(int code)
{
    switch (code)
    {
    case CVexaCommand::success:
        return "success";
    case CVexaCommand::cancel:
        return "cancel";
    case CVexaCommand::failure:
        return "failure";
    default:
        return "unknown";
    }
}

// The answers a statement gives a plug-in command's prompts.
struct LineAnswers
{
    std::vector<std::string> picks;
    // Index of the first pick not yet used; what lies from here on when the command ends counts as
    // left over.
    size_t nextPick = 0;
    std::vector<std::string> numbers;
    size_t nextNumber = 0;
    std::string text; // every other word, as written
    bool textUsed = false;
    // The last object prompt, and whether the line answered it with a pick: when the same
    // prompt comes again once the picks are used up, the pick is over.
    std::u16string lastObjectPrompt;
    bool lastWasLinePick = false;
};

} // namespace

struct CVexaSession::Impl
{
    // What the running statement collects.
    struct Running
    {
        CJson messages = CJson::MakeArray();
        CJson prompts = CJson::MakeArray();
        // Filled from the statement's words before a plug-in command starts, then used up by
        // Prompt. Host commands leave it empty.
        LineAnswers answers;
        bool plugInCommand = false;
        // Set by Refused and read by the next Prompt, which is how a script's wrong answer ends in
        // a cancelled prompt rather than an endless repeat.
        std::string refusal; // the last refusal of an answer, until the next prompt
        std::string failure; // why a prompt was cancelled for the line
    };

    CSessionOptions options;
    CVxMoxRenderPass pass;
    CHostContext context;
    // The record of the statement in progress, owned by RunHost or RunPlugInCommand; null between
    // statements, while the session starts and while it closes.
    Running* running = nullptr;

    // The handlers in place before this session, kept so that the destructor can restore them.
    CVexaApp::PrintFunction previousPrint;
    win::DebugOutputSink previousDebug;
    win::MessageBoxSink previousBox;
    CVexaUserInput::PromptFunction previousPrompt;
    CVexaUserInput::MessageFunction previousMessage;

    std::ostream& Out() { return *options.out; }
    std::ostream& Err() { return *options.err; }

    void Message(const std::string& kind, const std::string& text, CJson extra = CJson())
    {
        // Anything but an object, such as the default argument, is replaced by an empty object so
        // that the members can be set.
        CJson message = extra.IsObject() ? std::move(extra) : CJson::MakeObject();
        message.Set("kind", kind);
        message.Set("text", text);
        if (!options.json)
        {
            if (kind == "print")
                Out() << text << '\n';
            else
                Out() << kind << ": " << text << '\n';
            Out().flush();
        }
        // In JSON mode a message of a running statement waits for that statement's report, so that
        // each statement yields one line. A message outside a statement has no report to join and
        // gets a line of its own.
        if (running != nullptr)
            running->messages.Append(std::move(message));
        else if (options.json)
        {
            CJson line = CJson::MakeObject();
            line.Set("message", std::move(message));
            Out() << line.Text() << '\n' << std::flush;
        }
    }

    // Records a prompt with its answer and where the answer came from. No answer is stored as a
    // default CJson value and echoed as "(cancel)", which keeps it apart from an empty answer.
    void Prompted(const CVexaPromptRequest& request, const std::optional<std::u16string>& answer,
                  const char* from)
    {
        const std::string shown = ToUtf8(request.DisplayText());
        if (!options.interactive && !options.json)
            Out() << "  " << shown << ' ' << (answer ? ToUtf8(*answer) : "(cancel)") << " [" << from
                  << "]\n";
        if (running == nullptr)
            return;
        CJson prompt = CJson::MakeObject();
        prompt.Set("prompt", shown);
        prompt.Set("answer", answer ? CJson(*answer) : CJson());
        prompt.Set("from", from);
        running->prompts.Append(std::move(prompt));
    }

    // Having no line reader and reaching the end of input both give nullopt, which the callers
    // pass on as a cancelled prompt. An empty line is an answer.
    std::optional<std::u16string> AskPerson(const CVexaPromptRequest& request)
    {
        if (!options.readLine)
            return std::nullopt;
        const std::optional<std::string> line =
            options.readLine(ToUtf8(request.DisplayText()) + " ");
        if (!line)
            return std::nullopt;
        return FromUtf8(*line);
    }

    // Answers one prompt of a running command: first from the words of the line, then from a
    // person if the session is interactive, and otherwise with an empty line, the default or a
    // cancel. The order matters, because a person is asked only for what the line did not say.
    std::optional<std::u16string> Prompt(const CVexaPromptRequest& request)
    {
        if (running == nullptr)
        {
            // Prompts outside a command (a plug-in asking while it loads): only a person
            // can answer them.
            std::optional<std::u16string> answer =
                options.interactive ? AskPerson(request) : std::nullopt;
            Prompted(request, answer, options.interactive ? "person" : "end");
            return answer;
        }
        Running& run = *running;
        LineAnswers& line = run.answers;
        if (!run.refusal.empty() && !options.interactive)
        {
            // A script cannot answer better the second time: give up with the reason.
            run.failure = run.refusal;
            if (request.kind == CVexaPromptRequest::Kind::Objects)
                run.failure += " (pick=INDEX,... picks objects, or select them first)";
            else if (request.kind == CVexaPromptRequest::Kind::Number)
                run.failure += " (number=VALUE answers)";
            run.refusal.clear();
            Prompted(request, std::nullopt, "refused");
            return std::nullopt;
        }
        // Reached with a refusal only in an interactive session, where the person may try again;
        // the old reason must not count against the next answer.
        run.refusal.clear();

        std::optional<std::u16string> answer;
        const char* from = "line";
        switch (request.kind)
        {
        case CVexaPromptRequest::Kind::Objects:
            if (line.nextPick < line.picks.size())
            {
                // Each object prompt takes one pick. With pick=0,2 the first prompt gets "#0" and
                // the second "#2".
                std::string pick = line.picks[line.nextPick++];
                // Indices as list shows them; anything else is a name.
                if (!pick.empty() && pick.find_first_not_of("0123456789") == std::string::npos)
                    pick = "#" + pick;
                answer = FromUtf8(pick);
                line.lastWasLinePick = true;
                line.lastObjectPrompt = request.text;
                break;
            }
            // With pick=0,2 used up, the same prompt a third time gets an empty answer, which ends
            // the picking. The flag is cleared, so a further prompt with this text is treated as a
            // new question. A prompt with another text goes straight on to the person or the empty
            // answer.
            if (line.lastWasLinePick && request.text == line.lastObjectPrompt)
            {
                line.lastWasLinePick = false;
                answer = u"";
                from = "end";
                break;
            }
            line.lastWasLinePick = false;
            line.lastObjectPrompt = request.text;
            if (options.interactive)
            {
                answer = AskPerson(request);
                from = "person";
                break;
            }
            answer = u"";
            from = "end";
            break;
        case CVexaPromptRequest::Kind::Text:
            if (!line.textUsed && !line.text.empty())
            {
                // The first text prompt gets all the remaining words as one answer; later text
                // prompts find them used.
                line.textUsed = true;
                answer = FromUtf8(line.text);
                break;
            }
            if (options.interactive)
            {
                answer = AskPerson(request);
                from = "person";
                break;
            }
            // The prompt decides whether an empty line will do; a refusal cancels next time.
            answer = u"";
            from = "end";
            break;
        case CVexaPromptRequest::Kind::Number:
            if (line.nextNumber < line.numbers.size())
            {
                answer = FromUtf8(line.numbers[line.nextNumber++]);
                break;
            }
            if (options.interactive)
            {
                answer = AskPerson(request);
                from = "person";
                break;
            }
            if (request.hasDefault)
            {
                answer = u"";
                from = "default";
                break;
            }
            // The answer stays unset here, which cancels the prompt. RunPlugInCommand adds this
            // reason after "cancelled: " if the command then returns cancel.
            run.failure = "the prompt \"" + ToUtf8(request.DisplayText()) +
                          "\" needs a number: give number=VALUE";
            from = "none";
            break;
        }
        Prompted(request, answer, from);
        return answer;
    }

    // Called with the reason when an answer is not accepted. The reason is both shown as a message
    // and kept for the next Prompt.
    void Refused(const std::u16string& message)
    {
        const std::string text = ToUtf8(message);
        if (running != nullptr)
            running->refusal = text;
        Message("refused", text);
    }

    // Answers a message box and returns the code of the chosen button. Without a person, or with a
    // single button, the default is taken at once, so a script never waits here. The choice is
    // recorded as a message in either case.
    int Box(const std::u16string& text, const std::u16string& caption, unsigned type)
    {
        const BoxButtons box = ButtonsOf(type);
        size_t chosen = box.defaultButton;
        std::string names;
        for (const auto& button : box.buttons)
        {
            if (!names.empty())
                names += '/';
            names += button.first;
        }
        if (options.interactive && box.buttons.size() > 1 && options.readLine)
        {
            // The question goes out as the prompt, so that it shows only where a person
            // reads the terminal (and never inside the JSON lines of a pipe).
            const std::string question = ToUtf8(caption) + ": " + ToUtf8(text) + " " + names +
                                         " <" + box.buttons[box.defaultButton].first + ">: ";
            std::string hint;
            for (;;)
            {
                const std::optional<std::string> answer = options.readLine(hint + question);
                if (!answer)
                {
                    // End of input presses Cancel where there is one, as Escape would.
                    for (size_t i = 0; i < box.buttons.size(); ++i)
                        if (box.buttons[i].second == win::IDCANCEL)
                            chosen = i;
                    break;
                }
                std::string word = Lower(*answer);
                // For a blank answer the first erase gets npos and empties the word. The second
                // then gets npos + 1, which wraps to 0, a valid position in an empty string. The
                // empty word leaves the default chosen.
                word.erase(0, word.find_first_not_of(" \t"));
                word.erase(word.find_last_not_of(" \t") + 1);
                if (word.empty())
                    break;
                bool found = false;
                // The full name of the button is needed, in upper or lower case: "yes" matches
                // Yes, "y" does not and the question is put again with a hint.
                for (size_t i = 0; i < box.buttons.size(); ++i)
                    if (Lower(box.buttons[i].first) == word)
                    {
                        chosen = i;
                        found = true;
                    }
                if (found)
                    break;
                hint = "Answer " + names + ", or press Enter for " +
                       box.buttons[box.defaultButton].first + ". ";
            }
        }
        CJson extra = CJson::MakeObject();
        extra.Set("caption", caption);
        extra.Set("buttons", names);
        extra.Set("answer", box.buttons[chosen].first);
        Message("messagebox",
                ToUtf8(caption) + ": " + ToUtf8(text) + " [" + box.buttons[chosen].first + "]",
                std::move(extra));
        return box.buttons[chosen].second;
    }

    // Prints a statement's outcome.
    bool Report(int lineNumber, const std::string& name, bool ok, const std::string& error,
                CJson result, const std::vector<std::string>& lines, Running& run)
    {
        // In JSON mode the statement's result and its collected messages go out together as one
        // flushed line, so a reader at the other end of a pipe gets whole records. The command's
        // own lines are printed only in text mode and only on success.
        if (options.json)
        {
            CJson line = CJson::MakeObject();
            line.Set("line", lineNumber);
            line.Set("command", name);
            line.Set("ok", ok);
            if (!ok)
                line.Set("error", error);
            // The members of the result are set on the line itself, not nested in it, so a
            // command's result shares its names with "line", "command" and the others.
            if (const CJson::Object* members = result.Members())
                for (const auto& [key, value] : *members)
                    line.Set(key, value);
            if (run.plugInCommand)
                line.Set("prompts", run.prompts);
            line.Set("messages", run.messages);
            Out() << line.Text() << '\n' << std::flush;
        }
        else if (ok)
        {
            for (const std::string& text : lines)
                Out() << text << '\n';
            Out().flush();
        }
        if (!ok)
        {
            // A terminal line needs no position; elsewhere the error starts with source and line
            // number, as in "SOURCE:12: NAME: reason". It goes to the error stream in JSON mode
            // too.
            if (options.source == "terminal")
                Err() << name << ": " << error << '\n';
            else
                Err() << options.source << ":" << lineNumber << ": " << name << ": " << error
                      << '\n';
            Err().flush();
        }
        return ok;
    }

    // Runs one of the program's own commands. For a command that changes the document, the work is
    // wrapped in an undo record named by the statement, so that it forms one step and can be taken
    // back on failure. The outcome, including an exception, ends in Report.
    bool RunHost(const CHostCommand& command, const CScriptStatement& statement, int lineNumber)
    {
        Running run;
        running = &run;
        CHostCall call;
        call.name = command.name;
        // Skips the command's name; RunStatement has made sure that there is a first word.
        call.args.assign(statement.words.begin() + 1, statement.words.end());
        // Null when the command changes nothing or no document is active; the undo steps below are
        // then skipped.
        CVexaDoc* doc = command.changesDocument ? VexaApp().ActiveDoc() : nullptr;
        int stepsBefore = 0;
        if (doc != nullptr)
        {
            // Counted before the record opens, so that a higher count afterwards shows that the
            // command added a step. Without that check Undo could take back the work of an earlier
            // statement.
            stepsBefore = doc->UndoStepCount();
            doc->BeginUndoRecord(FromUtf8(statement.text).c_str());
        }
        bool ok = false;
        try
        {
            ok = command.run(context, call);
        }
        catch (const std::bad_alloc&)
        {
            // Exceptions stop here and become a failed statement, so that the undo record is still
            // closed and running is still cleared.
            ok = call.Fail("out of memory");
        }
        catch (const std::exception& e)
        {
            ok = call.Fail(e.what());
        }
        if (doc != nullptr)
        {
            // The record must be closed before Undo, which works on finished steps.
            doc->EndUndoRecord();
            // A command that fails half-way takes back what it did.
            if (!ok && doc->UndoStepCount() > stepsBefore)
                doc->Undo();
        }
        // Cleared before run goes out of scope; Report gets the record by reference instead.
        running = nullptr;
        return Report(lineNumber, command.name, ok, call.error, std::move(call.result), call.lines,
                      run);
    }

    // Runs a command of a plug-in, which asks for its input through prompts. The words of the line
    // are sorted into picks, numbers and free text first, then Prompt hands them out while the
    // command runs. Afterwards whatever was not asked for turns a success into an error, and the
    // change is taken back where it can be found.
    bool RunPlugInCommand(CVexaCommand& command, const CScriptStatement& statement, int lineNumber)
    {
        Running run;
        run.plugInCommand = true;
        const std::string name = ToUtf8(command.CommandName());
        std::vector<std::string> words;
        for (size_t i = 1; i < statement.words.size(); ++i)
        {
            const CScriptWord& word = statement.words[i];
            // Keys are compared in lower case, so Pick=1 works like pick=1. A word with any other
            // key stays in the text, key included.
            const std::string key = Lower(word.key);
            if (key == "pick")
            {
                for (const std::string& pick : CommaList(word.text))
                    run.answers.picks.push_back(pick);
            }
            else if (key == "number")
            {
                for (const std::string& number : CommaList(word.text))
                    run.answers.numbers.push_back(number);
            }
            else
                words.push_back(word.Written());
        }
        // Words are joined by single spaces whatever the line had between them; white space inside
        // quotes is kept, as are the quotes.
        for (const std::string& word : words)
            run.answers.text += (run.answers.text.empty() ? "" : " ") + word;

        CVexaApp& app = VexaApp();
        CVexaDoc* doc = app.ActiveDoc();
        // The command's own undo record nests in this one, so that the step is named by the
        // line (as `undo` reports it) and can be found again.
        const std::u16string description = FromUtf8(statement.text);
        const int stepsBefore = doc != nullptr ? doc->UndoStepCount() : 0;
        // The serial number identifies the document after the command, when the pointer may no
        // longer be valid.
        const uint64_t serial = doc != nullptr ? doc->Serial() : 0;
        if (doc != nullptr)
            doc->BeginUndoRecord(description.c_str());
        // Set only around RunCommand, since that is where the command's prompts and messages
        // arrive.
        running = &run;
        const int code = app.RunCommand(command);
        running = nullptr;
        bool recorded = false;
        // A command may have closed the document it began in.
        doc = doc != nullptr ? app.DocumentBySerial(serial) : nullptr;
        if (doc != nullptr)
        {
            doc->EndUndoRecord();
            const int steps = doc->UndoStepCount();
            // At the step limit the oldest step goes as the new one comes.
            recorded = steps > stepsBefore || (steps > 0 && steps == doc->MaxUndoSteps() &&
                                               doc->UndoDescription().Str() == description);
        }

        std::string error;
        const LineAnswers& line = run.answers;
        std::string unused;
        // Only the first kind of leftover is reported. With pick=4,5,6 and one pick taken, the
        // text is "2 of the 3 picks (pick=5...) were not taken".
        if (line.nextPick < line.picks.size())
            unused = std::to_string(line.picks.size() - line.nextPick) + " of the " +
                     std::to_string(line.picks.size()) +
                     " picks (pick=" + line.picks[line.nextPick] + "...) were not taken";
        else if (line.nextNumber < line.numbers.size())
            unused = std::to_string(line.numbers.size() - line.nextNumber) + " of the numbers (" +
                     line.numbers[line.nextNumber] + "...) were not asked for";
        else if (!line.text.empty() && !line.textUsed)
            unused = "the words \"" + line.text + "\" were not asked for";
        // Leftover words matter only after a success; a cancelled or failed command has a better
        // reason to give.
        if (code == CVexaCommand::success && !unused.empty())
        {
            // A line that says more than the command asked is likely a mistake; the change
            // it made is taken back so that the failing line changes nothing.
            if (recorded && doc->Undo())
                error = unused + "; the command's changes were taken back";
            else
                error = unused;
        }
        else if (code == CVexaCommand::cancel)
            error = "cancelled" + (run.failure.empty() ? std::string() : ": " + run.failure);
        else if (code == CVexaCommand::failure)
            error = "failed";
        else if (code != CVexaCommand::success)
            error = "did not run (result " + std::to_string(code) + ")";

        CJson result = CJson::MakeObject();
        const CVexaPlugIn* plugIn = command.PlugIn();
        // A std::u16string cannot be made from a null pointer, so the name is checked as well as
        // the plug-in.
        if (plugIn != nullptr && plugIn->PlugInName() != nullptr)
            result.Set("plugin", std::u16string(plugIn->PlugInName()));
        result.Set("result", ResultName(code));
        result.Set("code", code);
        std::vector<std::string> lines;
        // The error is empty only for a success with nothing left over, so this line is never made
        // for a failed statement.
        if (error.empty())
            lines.push_back(name + ": " + ResultName(code));
        return Report(lineNumber, name, error.empty(), error, std::move(result), lines, run);
    }
};

// Sets up the handlers before any document is made, so that output from that step already reaches
// the session. The lambdas hold a reference to Impl, which lives on the heap at a fixed address
// until the destructor has restored the old handlers.
CVexaSession::CVexaSession(CSessionOptions options) : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.options = std::move(options);
    impl.context.pass = &impl.pass;
    impl.context.message = [&impl](const std::string& kind, const std::string& text)
    { impl.Message(kind, text); };

    CVexaApp& app = VexaApp();
    impl.previousPrint = app.SetPrintFunction([&impl](const std::u16string& text)
                                              { impl.Message("print", ToUtf8(text)); });
    impl.previousDebug = win::SetDebugOutputSink(
        [&impl](const std::u16string& text)
        {
            std::string line = ToUtf8(text);
            // Debug text often brings its own line end, and Message adds one; without this loop
            // blank lines would appear.
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            impl.Message("debug", line);
        });
    impl.previousBox = win::SetMessageBoxSink(
        [&impl](win::HWND, const std::u16string& text, const std::u16string& caption, unsigned type)
        { return impl.Box(text, caption, type); });
    impl.previousPrompt = app.UserInput().SetPromptFunction(
        [&impl](const CVexaPromptRequest& request) { return impl.Prompt(request); });
    impl.previousMessage = app.UserInput().SetMessageFunction([&impl](const std::u16string& message)
                                                              { impl.Refused(message); });
    // Commands start with a document to work on; one that is already active is kept.
    if (app.ActiveDoc() == nullptr)
        app.NewDocument();
}

// Documents and plug-ins are closed while the session's handlers are still in place, so anything
// they print or ask meanwhile is still handled here. The streams in the options must therefore
// outlive the session.
CVexaSession::~CVexaSession()
{
    Impl& impl = *m_impl;
    CVexaApp& app = VexaApp();
    EndPageCommands();
    app.CloseAllDocuments();
    app.UnloadAllPlugIns();
    // Restored before m_impl is destroyed, because the session's handlers refer to it.
    app.UserInput().SetMessageFunction(std::move(impl.previousMessage));
    app.UserInput().SetPromptFunction(std::move(impl.previousPrompt));
    win::SetMessageBoxSink(std::move(impl.previousBox));
    win::SetDebugOutputSink(std::move(impl.previousDebug));
    app.SetPrintFunction(std::move(impl.previousPrint));
}

// Runs the statements of a line in order and stops at the first that fails; the effects of those
// before it remain. A line that cannot be split runs nothing and is reported with an empty command
// name. A blank line succeeds.
bool CVexaSession::RunLine(std::string_view line, int lineNumber)
{
    std::vector<CScriptStatement> statements;
    std::string error;
    if (!SplitScriptLine(line, statements, error))
    {
        // Report needs a record even when no command ran; an empty one gives an empty message
        // list.
        Impl::Running run;
        return m_impl->Report(lineNumber, "", false, error, CJson::MakeObject(), {}, run);
    }
    for (const CScriptStatement& statement : statements)
    {
        if (!RunStatement(statement, lineNumber))
            return false;
        // Statements after the one that asked to quit are dropped, and the line still counts as
        // successful.
        if (QuitRequested())
            break;
    }
    return true;
}

// Finds the command by the first word and runs it, returning false once the failure has been
// reported. Host commands are looked up first, so a plug-in command with the same name cannot be
// reached from a line.
bool CVexaSession::RunStatement(const CScriptStatement& statement, int lineNumber)
{
    Impl& impl = *m_impl;
    if (statement.words.empty())
        return true;
    const CScriptWord& first = statement.words[0];
    // A quoted first word is refused even if its text is a command's name, and so is one like
    // size=2.
    if (first.HasKey() || first.quoted)
    {
        Impl::Running run;
        return impl.Report(lineNumber, first.Written(), false,
                           "a statement begins with the name of a command", CJson::MakeObject(), {},
                           run);
    }
    if (const CHostCommand* command = FindHostCommand(first.text))
        return impl.RunHost(*command, statement, lineNumber);
    if (CVexaCommand* command = VexaApp().FindCommand(FromUtf8(first.text).c_str()))
        return impl.RunPlugInCommand(*command, statement, lineNumber);
    Impl::Running run;
    return impl.Report(lineNumber, first.text, false,
                       "no command is named \"" + first.text +
                           "\" (help lists the commands; plug-in commands need their plug-in "
                           "loaded)",
                       CJson::MakeObject(), {}, run);
}

// Builds the statement that a script would use to load a plug-in and runs it as a host command, so
// that errors and JSON output take the same form. The words are built directly, so a path with
// spaces or quotes needs no parsing.
bool CVexaSession::LoadPlugIn(const std::string& path)
{
    CScriptStatement statement;
    statement.words = {CScriptWord{"", "plugin", false}, CScriptWord{"", "load", false},
                       CScriptWord{"", path, true}};
    // Written puts the path in quotes, which keeps this text readable as a line.
    statement.text = "plugin load " + statement.words[2].Written();
    const std::string source = m_impl->options.source;
    // Changed for the one call so that an error names the option as its source, with line number
    // 0, and put back afterwards.
    m_impl->options.source = "--plugin";
    // The lookup result is used without a check, so a host command named "plugin" must exist.
    const bool ok = m_impl->RunHost(*FindHostCommand("plugin"), statement, 0);
    m_impl->options.source = source;
    return ok;
}

// The flag lives in the context handed to each host command. RunLine reads it after every
// statement, and nothing in the session resets it.
bool CVexaSession::QuitRequested() const
{
    return m_impl->context.quit;
}
