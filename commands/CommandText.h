#pragma once
// What the commands write on the host's command line: one line per note, starting with the
// command's name, so that a person and a script see which command said what. Result codes
// stay the commands' answer; these lines only say why.
#include "host/quxel/Uuid.h"

#include <string>

class CVexaObject;

// An object as people know it: "Box" when it has a name, else its identifier in braces.
std::u16string ObjectLabel(const CVexaObject* object);
std::u16string ObjectLabel(const QX_UUID& objectId, const std::u16string& name);
// "command: text" on the command line.
void PrintNote(const char16_t* command, const std::u16string& text);
// UTF-8 text (the host's messages) as wide text.
std::u16string WideText(const std::string& text);
