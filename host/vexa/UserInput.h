#pragma once
// The one channel through which getters and prompts hear the user. Answers come from a queue
// that tests, scripts and the host program fill; when the queue is empty the channel asks the
// prompt function (a terminal session shows the prompt text and reads a line); without one,
// an empty queue answers "cancel", so that nothing ever waits for a person who is not there.
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"

#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class CVexaObject;

// One answer to a prompt.
struct CVexaAnswer
{
    enum class Kind
    {
        Cancel,  // the user ended the prompt (Escape, end of input)
        Nothing, // the user accepted without giving anything (Enter on an empty line)
        Object,  // a pick by object identifier
        Index,   // a pick by position in the active document's creation order (from 0)
        Name,    // a pick by object name (the first object with that name)
        Number,
        Text, // a line typed by a person, read as the prompt needs it
    };

    Kind kind = Kind::Cancel;
    QX_UUID objectId = QX_nil_uuid;
    int index = -1;
    double number = 0.0;
    std::u16string text; // the name of a Name pick, the line of a Text answer
};

// What a prompt asks for; handed to the prompt function.
struct CVexaPromptRequest
{
    enum class Kind
    {
        Objects,
        Number,
        Text, // a line of free text (options, a name); answered as it is typed
    };

    Kind kind = Kind::Objects;
    std::u16string text;     // the prompt as the program gives it ("Select meshes")
    bool hasDefault = false; // a number prompt's empty answer takes the default
    double defaultValue = 0.0;
    // The text as shown: the prompt without a colon at its end, the default in angle
    // brackets when there is one, then a colon ("Softening <1>:", "Select meshes:").
    std::u16string DisplayText() const;
};

class CVexaUserInput
{
public:
    // Answers the person typed for the request; nullopt for end of input (cancel).
    using PromptFunction = std::function<std::optional<std::u16string>(const CVexaPromptRequest&)>;
    // Where the channel tells the user why an answer was refused; without one, the
    // application's Print.
    using MessageFunction = std::function<void(const std::u16string& message)>;

    void PushObject(const CVexaObject& object);
    void PushObject(const QX_UUID& objectId);
    void PushIndex(int index);
    void PushName(const char16_t* name);
    void PushNumber(double number);
    void PushCancel();
    void PushNothing();
    // A line as a person would type it: "" nothing, "cancel" (any case) cancel, "#n" the
    // object at index n, a number for a number prompt, otherwise an object name.
    void PushText(const char16_t* line);
    void Push(const CVexaAnswer& answer);
    int PendingAnswers() const { return static_cast<int>(m_answers.size()); }
    void ClearAnswers() { m_answers.clear(); }

    // Replace and answer the previous function; an empty function turns the asking off.
    PromptFunction SetPromptFunction(PromptFunction prompt);
    MessageFunction SetMessageFunction(MessageFunction message);
    // A prompt function for a terminal session: writes the request's DisplayText and a space
    // to `out`, reads one line from `in` (UTF-8).
    static PromptFunction TerminalPrompt(std::istream& in, std::ostream& out);

    // Every prompt shown so far (DisplayText), oldest first, and every refusal message.
    const std::vector<std::u16string>& PromptsShown() const { return m_promptsShown; }
    const std::vector<std::u16string>& Messages() const { return m_messages; }
    void ClearHistory();

    // For getters: shows the request (PromptsShown) and answers the next answer, queued or
    // asked. A line is read as the request needs it (see PushText); a line that a number
    // prompt cannot read comes back as Kind::Text.
    CVexaAnswer NextAnswer(const CVexaPromptRequest& request);
    // A number in the shortest text that reads back as the same number ("0.1", "1e+300").
    static std::u16string NumberText(double number);
    // For getters: tells the user why an answer was refused.
    void Refuse(const std::u16string& message);

private:
    std::deque<CVexaAnswer> m_answers;
    PromptFunction m_prompt;
    MessageFunction m_message;
    std::vector<std::u16string> m_promptsShown;
    std::vector<std::u16string> m_messages;
};
