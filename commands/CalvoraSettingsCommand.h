#pragma once
// The command CalvoraSettings: reads and writes the softening settings of surfaces and breps
// from the command line, for people and scripts.
//
// The user picks surfaces and breps (selected ones are taken), then answers a line of
// options, each key=value, separated by spaces:
//
//     on=yes softening=0.05 chamfer=no unweld=no autoalign=yes decimals=6
//
// Keys: on, softening, chamfer, unweld, autoalign (or auto-align-on), decimals (or
// auto-align-threshold-decimals). Truth values: yes/no, true/false, on/off, 1/0. softening is
// a number from 0.01 to 1e300, decimals a whole number from -100 to 100 (the ranges of the
// properties page). Each value is written through the object wrapper with the schema's type;
// an object whose values are all as given already is left alone, the others are replaced
// once each. An empty line writes nothing and lists the six values of every picked object,
// and, for more than one, the values they share ("varies" where they disagree).
//
// Results: 0 done; 1 the pick or the options prompt was cancelled; 3 an option was not
// understood (nothing is written; the line names the option and why) or an object's
// settings could not be written (named; the other objects are still written).
#include "host/vexa/Command.h"

class CCalvoraSettingsCommand : public CVexaCommand
{
public:
    // 16267189-DE90-4D0E-ABAB-49DAC2C26859
    static constexpr QX_UUID Id = {
        0x16267189, 0xDE90, 0x4D0E, {0xAB, 0xAB, 0x49, 0xDA, 0xC2, 0xC2, 0x68, 0x59}};

    CCalvoraSettingsCommand() : CVexaCommand(0, 1, nullptr, 0) {}
    ~CCalvoraSettingsCommand() override = default;
    QX_UUID CommandUUID() const override { return Id; }
    const char16_t* CommandName() const override { return u"CalvoraSettings"; }
    int RunCommand(const CVexaCommandContext& context) override;
};
