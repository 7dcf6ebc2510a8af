#pragma once
// The host's message box: shown over the host's main window through the Windows stand-in's
// message-box sink, so that tests and the host program decide what the user sees.
// flags are the Windows message box styles (host/win/Debug.h); the answer is the button
// pressed (IDOK, ...). A null text or caption is shown as the empty text.
int VexaMessageBox(const char16_t* text, const char16_t* caption, unsigned flags);
