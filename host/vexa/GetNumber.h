#pragma once
// Asks the user for a number through the user-input channel.
#include "host/quxel/Unset.h"

// Results.
enum VexaGetNumberResult : int
{
    VexaGetNumber_number = 0, // the user entered a number (or took the default)
    VexaGetNumber_cancel = 1,
    VexaGetNumber_nothing = 2, // an empty answer, only with acceptNothing
};

// value is in-out: it starts as the default and holds the answer when the result is 0
// (unchanged otherwise). acceptDefault: 1 lets an empty answer take the default (shown in
// the prompt). acceptNothing: 1 lets an empty answer end the prompt with result 2 (when
// there is no default to take). A number below lower or above upper (or not finite) is
// refused with a message naming the limit and the user is asked again; QX_UNSET_VALUE as
// either limit means no limit on that side. Limits that admit no number answer cancel
// without asking.
int VexaGetNumber(const char16_t* prompt, int acceptDefault, int acceptNothing, double& value,
                  double lower = QX_UNSET_VALUE, double upper = QX_UNSET_VALUE);
