#pragma once
// Cursors: the system's (arrow, I-beam, wait, ...) and those of module resources. Loading
// the same cursor again answers the same handle; handles stay valid for the life of the
// process, even after their module is unloaded, so a cursor set on the screen never
// dangles.
#include "host/win/Resources.h"
#include "host/win/Types.h"

#include <string>

namespace win
{

inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPCWSTR IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const LPCWSTR IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const LPCWSTR IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCE(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCE(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline const LPCWSTR IDC_HELP = MAKEINTRESOURCE(32651);

// A null module means the system's cursors (IDC_*); otherwise the module's cursor
// resources. Null with ERROR_RESOURCE_NAME_NOT_FOUND when there is no such cursor.
HCURSOR LoadCursor(HINSTANCE module, LPCWSTR name);
// Answers the previous cursor. A handle that is no cursor leaves the cursor as it is and
// answers null.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Loaded cursors are shared: nothing to free.
BOOL DestroyCursor(HCURSOR cursor);

// What a cursor is (the stand-in's own call, for tests and the host's display).
struct CursorDescription
{
    std::u16string name; // "arrow", "ibeam", "wait", ... for the system's; "#id" or the
                         // resource name for a module's
    HINSTANCE module = nullptr;
    POINT hotSpot;
    SIZE size;
};
bool DescribeCursor(HCURSOR cursor, CursorDescription* description);

} // namespace win
