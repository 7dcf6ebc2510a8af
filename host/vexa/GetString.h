#pragma once
// Asks the user for a line of text through the user-input channel (options of a command, a
// name). A queued text or name answer is taken as the line; "cancel" cancels.
#include "host/quxel/String.h"

enum VexaGetStringResult : int
{
    VexaGetString_text = 0, // the user typed a line (held in text, trimmed)
    VexaGetString_cancel = 1,
    VexaGetString_nothing = 2, // an empty answer, only with acceptNothing
};

// text is set only when the result is 0. Without acceptNothing an empty answer is refused
// and the user is asked again; picks of objects are refused the same way.
int VexaGetString(const char16_t* prompt, int acceptNothing, QX_wString& text);
