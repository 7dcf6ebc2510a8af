#pragma once
// The host command `page`: the object properties panel driven from a script or the terminal
// as a user's hand drives it.
//
//   page show [PAGE]           the pages for the selection (PAGE: the one to show, by title)
//   page list                  the shown page's controls, nothing done
//   page click CONTROL         a left click on the control
//   page type CONTROL TEXT     the control takes the focus (its text selected) and TEXT is
//                              typed as key strokes
//   page key NAME [ctrl] [shift]   a key pressed in the window that has the focus
//   page drag CONTROL DY [steps=N] [half=upper|lower]   a vertical drag on a spin
//   page spin CONTROL up|down [ms=MS]                   a press on a spin half
//   page wait MS               MS milliseconds pass
//   page png FILE              the panel as a PNG picture
//
// CONTROL is a control's id or its text; a label's text names the control it labels, so that
// "Softening" is the edit beside "Softening:". Every result lists the shown page's controls
// (id, kind, text, check state, enabled, visible, focused).
//
// The panel is made by the first `page` command and lives for the session. Without a display
// it runs on the window system's virtual clock: time passes only by `page wait` and by each
// command's own settling, so a script sees the same page every run.
#include "apps/vexa/HostCommands.h"

bool RunPage(CHostContext& context, CHostCall& call);

// Destroys the session's panel, if any, and gives the window system its real clock back.
// The session calls it before the documents close and the plug-ins unload, while the pages'
// code is still there.
void EndPageCommands();
