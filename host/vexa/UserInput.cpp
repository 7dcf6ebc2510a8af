/*
 * Turns queued or typed input into answers for prompts. The Push methods append to a first-in,
 * first-out queue; NextAnswer takes from its front and turns to the prompt function only when the
 * queue is empty. Raw lines from either source go through ReadLine, which interprets them
 * according to the kind of request, while answers pushed with another kind pass through unchanged.
 * Prompts and refusals are also kept as history, separate from the pending answers.
 */
#include "host/vexa/UserInput.h"

#include "host/vexa/App.h"
#include "host/vexa/Object.h"
#include "host/vexa/Utf8.h"
#include "host/win/WideText.h"

#include <charconv>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace
{

std::u16string Trimmed(const std::u16string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && win::IsWSpace(text[begin]))
        ++begin;
    while (end > begin && win::IsWSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A whole line as a number; false for anything else (trailing words included).
bool ReadNumber(const std::u16string& line, double& number)
{
    // An empty string must be refused here: strtod would consume nothing, and the end check below
    // would then succeed with 0.
    if (line.empty())
        return false;
    std::string narrow;
    for (char16_t c : line)
    {
        // The cast to char would cut off the high bits and could turn another character into a
        // digit, so anything beyond ASCII is refused first.
        if (c > 0x7F)
            return false;
        narrow += static_cast<char>(c);
    }
    char* end = nullptr;
    const double value = std::strtod(narrow.c_str(), &end);
    // The number must use up the whole line: "12 mm" stops after "12" and is refused, leaving the
    // caller's number untouched.
    if (end != narrow.c_str() + narrow.size())
        return false;
    number = value;
    return true;
}

bool ReadIndex(const std::u16string& line, int& index)
{
    if (line.size() < 2 || line[0] != u'#')
        return false;
    long long value = 0;
    for (size_t i = 1; i < line.size(); ++i)
    {
        if (line[i] < u'0' || line[i] > u'9')
            return false;
        value = value * 10 + (line[i] - u'0');
        // Checking after each digit keeps the sum within long long however long the line is, and
        // ensures the cast to int below fits. "#12" goes through 1 to 12; "#2147483648" is refused
        // at its last digit.
        if (value > 0x7FFFFFFF)
            return false;
    }
    index = static_cast<int>(value);
    return true;
}

// A typed line read as the request needs it.
CVexaAnswer ReadLine(const std::u16string& typed, CVexaPromptRequest::Kind kind)
{
    // Empty lines and "cancel" are tested before the request's kind, so they mean the same at
    // every prompt, and a text prompt cannot receive the word "cancel" as its text. For objects,
    // "#3" becomes index 3, while "#3a" fails as an index and is taken as a name.
    const std::u16string line = Trimmed(typed);
    CVexaAnswer answer;
    if (line.empty())
        answer.kind = CVexaAnswer::Kind::Nothing;
    else if (win::WcsICmp(line.c_str(), u"cancel") == 0)
        answer.kind = CVexaAnswer::Kind::Cancel;
    else if (kind == CVexaPromptRequest::Kind::Text)
    {
        answer.kind = CVexaAnswer::Kind::Text;
        answer.text = line;
    }
    else if (kind == CVexaPromptRequest::Kind::Number)
    {
        if (ReadNumber(line, answer.number))
            answer.kind = CVexaAnswer::Kind::Number;
        else
        {
            answer.kind = CVexaAnswer::Kind::Text;
            answer.text = line;
        }
    }
    else if (ReadIndex(line, answer.index))
        answer.kind = CVexaAnswer::Kind::Index;
    else
    {
        answer.kind = CVexaAnswer::Kind::Name;
        answer.text = line;
    }
    return answer;
}

CVexaAnswer AnswerOf(CVexaAnswer::Kind kind)
{
    CVexaAnswer answer;
    answer.kind = kind;
    return answer;
}

} // namespace

std::u16string CVexaPromptRequest::DisplayText() const
{
    std::u16string shown = text;
    // Colons and spaces are stripped in any mixture, so "Radius : " with a default of 2.5 shows as
    // "Radius <2.5>:".
    while (!shown.empty() && (shown.back() == u':' || win::IsWSpace(shown.back())))
        shown.pop_back();
    if (hasDefault)
        shown += u" <" + CVexaUserInput::NumberText(defaultValue) + u">";
    return shown + u":";
}

std::u16string CVexaUserInput::NumberText(double number)
{
    char buffer[64];
    // Without a precision argument to_chars writes the shortest text that reads back exactly,
    // which for a double is well under 64 characters. It adds no terminating null, so the length
    // comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return vexa::FromUtf8(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void CVexaUserInput::PushObject(const CVexaObject& object)
{
    PushObject(object.Attributes().id);
}

void CVexaUserInput::PushObject(const QX_UUID& objectId)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Object;
    answer.objectId = objectId;
    m_answers.push_back(answer);
}

void CVexaUserInput::PushIndex(int index)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Index;
    answer.index = index;
    m_answers.push_back(answer);
}

void CVexaUserInput::PushName(const char16_t* name)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Name;
    answer.text = name != nullptr ? name : u"";
    m_answers.push_back(answer);
}

void CVexaUserInput::PushNumber(double number)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Number;
    answer.number = number;
    m_answers.push_back(answer);
}

void CVexaUserInput::PushCancel()
{
    m_answers.push_back(AnswerOf(CVexaAnswer::Kind::Cancel));
}

void CVexaUserInput::PushNothing()
{
    m_answers.push_back(AnswerOf(CVexaAnswer::Kind::Nothing));
}

// The line is stored unread, because its meaning depends on the request that will take it. A null
// pointer counts as an empty line, which NextAnswer answers as Nothing.
void CVexaUserInput::PushText(const char16_t* line)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Text;
    answer.text = line != nullptr ? line : u"";
    m_answers.push_back(answer);
}

void CVexaUserInput::Push(const CVexaAnswer& answer)
{
    m_answers.push_back(answer);
}

CVexaUserInput::PromptFunction CVexaUserInput::SetPromptFunction(PromptFunction prompt)
{
    PromptFunction previous = std::move(m_prompt);
    m_prompt = std::move(prompt);
    return previous;
}

CVexaUserInput::MessageFunction CVexaUserInput::SetMessageFunction(MessageFunction message)
{
    MessageFunction previous = std::move(m_message);
    m_message = std::move(message);
    return previous;
}

CVexaUserInput::PromptFunction CVexaUserInput::TerminalPrompt(std::istream& in, std::ostream& out)
{
    // Both streams are captured by reference and must outlive the returned function.
    return [&in, &out](const CVexaPromptRequest& request) -> std::optional<std::u16string>
    {
        out << vexa::ToUtf8(request.DisplayText()) << ' ' << std::flush;
        std::string line;
        // getline fails only when no character could be read, so a last line without a newline
        // still counts as an answer.
        if (!std::getline(in, line))
            return std::nullopt;
        // Input with CRLF line ends leaves the carriage return behind after getline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return vexa::FromUtf8(line);
    };
}

void CVexaUserInput::ClearHistory()
{
    m_promptsShown.clear();
    m_messages.clear();
}

CVexaAnswer CVexaUserInput::NextAnswer(const CVexaPromptRequest& request)
{
    // Recorded before an answer is sought, so queued answers and cancelled prompts appear in the
    // history too.
    m_promptsShown.push_back(request.DisplayText());
    if (!m_answers.empty())
    {
        CVexaAnswer answer = std::move(m_answers.front());
        m_answers.pop_front();
        // Only Text answers are interpreted. A pushed number reaches an object prompt still as
        // Number, so the caller must check the kind it gets.
        return answer.kind == CVexaAnswer::Kind::Text ? ReadLine(answer.text, request.kind)
                                                      : answer;
    }
    if (!m_prompt)
        return AnswerOf(CVexaAnswer::Kind::Cancel);
    // The prompt function may replace itself (a script ending, say); it must live through
    // its own call.
    PromptFunction prompt = m_prompt;
    const std::optional<std::u16string> line = prompt(request);
    // End of input cancels, unlike an empty line, which ReadLine answers as Nothing.
    if (!line)
        return AnswerOf(CVexaAnswer::Kind::Cancel);
    return ReadLine(*line, request.kind);
}

void CVexaUserInput::Refuse(const std::u16string& message)
{
    // The message enters the history first, whichever way it is then shown.
    m_messages.push_back(message);
    if (m_message)
        m_message(message);
    else
        VexaApp().Print(message);
}
