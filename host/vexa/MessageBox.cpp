#include "host/vexa/MessageBox.h"

#include "host/win/Debug.h"

int VexaMessageBox(const char16_t* text, const char16_t* caption, unsigned flags)
{
    // The stand-in host has no main window to own the box.
    return win::MessageBox(nullptr, text ? text : u"", caption ? caption : u"", flags);
}
