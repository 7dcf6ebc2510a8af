/*
 * Prompts for a number in a loop until an answer passes the limits or ends the prompt. Typed
 * numbers and an accepted default go through the same Check(), whose text is either empty or the
 * reason handed to Refuse() before the next round.
 */
#include "host/vexa/GetNumber.h"

#include "host/vexa/App.h"
#include "host/vexa/UserInput.h"

#include <cassert>
#include <cmath>

namespace
{

// Empty when the number is acceptable, otherwise why not.
std::u16string Check(double number, bool hasLower, double lower, bool hasUpper, double upper)
{
    // This test must come first: NaN compares false with everything and would pass both limit
    // tests below.
    if (!std::isfinite(number))
        return u"The number must be finite.";
    // Limits are inclusive: with lower 1 and upper 10, both 1 and 10 pass and 0.5 is refused.
    if (hasLower && number < lower)
        return u"The number must be at least " + CVexaUserInput::NumberText(lower) + u".";
    if (hasUpper && number > upper)
        return u"The number must be at most " + CVexaUserInput::NumberText(upper) + u".";
    return std::u16string();
}

} // namespace

int VexaGetNumber(const char16_t* prompt, int acceptDefault, int acceptNothing, double& value,
                  double lower, double upper)
{
    const bool hasLower = !QX_IsUnset(lower);
    const bool hasUpper = !QX_IsUnset(upper);
    // Limits that no number meets would ask for ever.
    const bool admitsSome = (!hasLower || !std::isnan(lower)) &&
                            (!hasUpper || !std::isnan(upper)) &&
                            !(hasLower && hasUpper && lower > upper);
    // Lower 5 with upper 2 stops here in a debug build; with asserts off the call returns cancel
    // without a prompt.
    assert(admitsSome && "VexaGetNumber: the limits admit no number");
    if (!admitsSome)
        return VexaGetNumber_cancel;

    CVexaUserInput& input = VexaApp().UserInput();
    CVexaPromptRequest request;
    request.kind = CVexaPromptRequest::Kind::Number;
    request.text = prompt != nullptr ? prompt : u"";
    // A NaN or infinite value is not offered as default, so an empty answer then depends on
    // acceptNothing.
    request.hasDefault = acceptDefault != 0 && std::isfinite(value);
    request.defaultValue = value;
    for (;;)
    {
        const CVexaAnswer answer = input.NextAnswer(request);
        switch (answer.kind)
        {
        case CVexaAnswer::Kind::Cancel:
            return VexaGetNumber_cancel;
        case CVexaAnswer::Kind::Nothing:
            if (request.hasDefault)
            {
                // The default gets no exemption: value 0 with lower 1 is refused and the user is
                // asked again.
                const std::u16string why = Check(value, hasLower, lower, hasUpper, upper);
                if (why.empty())
                    return VexaGetNumber_number;
                input.Refuse(why);
                continue;
            }
            if (acceptNothing != 0)
                return VexaGetNumber_nothing;
            input.Refuse(u"Type a number.");
            continue;
        case CVexaAnswer::Kind::Number:
        {
            const std::u16string why = Check(answer.number, hasLower, lower, hasUpper, upper);
            if (why.empty())
            {
                // The only write to value, so cancel and nothing leave the caller's number as it
                // was.
                value = answer.number;
                return VexaGetNumber_number;
            }
            input.Refuse(why);
            continue;
        }
        case CVexaAnswer::Kind::Text:
            input.Refuse(u"\"" + answer.text + u"\" is not a number.");
            continue;
        case CVexaAnswer::Kind::Object:
        case CVexaAnswer::Kind::Index:
        case CVexaAnswer::Kind::Name:
            input.Refuse(u"Type a number; objects are no answer here.");
            continue;
        }
    }
}
