#pragma once
// The class library stand-in, all of it: application object and module states, windows
// with message maps, dialogs and data exchange, the button, edit and static controls,
// drawing objects, strings and geometry.
#include "host/win/afx/Button.h"
#include "host/win/afx/CmdTarget.h"
#include "host/win/afx/DC.h"
#include "host/win/afx/Dialog.h"
#include "host/win/afx/Edit.h"
#include "host/win/afx/Rect.h"
#include "host/win/afx/Static.h"
#include "host/win/afx/String.h"
#include "host/win/afx/WaitCursor.h"
#include "host/win/afx/WinApp.h"
#include "host/win/afx/Wnd.h"
