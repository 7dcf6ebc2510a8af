#pragma once
// The drawing side of the Windows stand-in: device contexts, fonts, brushes, pens, system
// colours and the drawing calls controls make. Every operation on a device context is
// recorded as a plain DrawRecord that tests assert on; a device context made over an Image
// also draws, with cairo, at an origin offset and inside a clip rectangle, so that a window
// system can paint each window of a tree into one top-level image at its position.
//
// Coordinates follow the system: a rectangle includes its left and top edges and excludes
// its right and bottom ones; logical coordinates go through the viewport origin and then the
// device context's origin in the image. The display is 96 dots per inch.
//
// Fonts come from fontconfig; DejaVu Sans stands in for the dialog faces ("MS Shell Dlg",
// "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Segoe UI", "System",
// and an empty face name), DejaVu Sans Mono for the fixed ones ("Courier", "Courier New",
// "Fixedsys", "Terminal", "Consolas", "Lucida Console").
//
// Handles are opaque numbers looked up in one table per process: a stale, deleted or wrong
// kind of handle makes a call fail as the system's does (FALSE, 0, null or CLR_INVALID), it
// never crashes. Safe to call from any thread; one device context is used by one thread at
// a time.
#include "host/win/Image.h"
#include "host/win/Types.h"

#include <functional>
#include <string>
#include <vector>

using cairo_t = struct _cairo;

namespace win
{

using INT = int;

// ---------------------------------------------------------------------------------------
// Constants (the real Windows values)

// GetStockObject
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// GetObjectType, GetCurrentObject
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_FONT = 6;

// System colours
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_BTNHILIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// SetBkMode
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pen styles
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Brush styles (LOGBRUSH)
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;

// Font weights, character sets, qualities, pitch and family
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
// TEXTMETRIC::tmPitchAndFamily bits
constexpr BYTE TMPF_FIXED_PITCH = 0x01; // set for a variable-pitch font, as the system has it
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

constexpr int LF_FACESIZE = 32;

// GetDeviceCaps
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// DrawText formats
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_HIDEPREFIX = 0x100000;

// ExtTextOut options
constexpr UINT ETO_OPAQUE = 0x2;
constexpr UINT ETO_CLIPPED = 0x4;

// SetTextAlign
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// DrawEdge edges and flags
constexpr UINT BDR_RAISEDOUTER = 0x1;
constexpr UINT BDR_SUNKENOUTER = 0x2;
constexpr UINT BDR_RAISEDINNER = 0x4;
constexpr UINT BDR_SUNKENINNER = 0x8;
constexpr UINT BDR_OUTER = 0x3;
constexpr UINT BDR_INNER = 0xC;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x1;
constexpr UINT BF_TOP = 0x2;
constexpr UINT BF_RIGHT = 0x4;
constexpr UINT BF_BOTTOM = 0x8;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// DrawFrameControl types and states
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_POPUPMENU = 5;
constexpr UINT DFCS_SCROLLUP = 0x0;
constexpr UINT DFCS_SCROLLDOWN = 0x1;
constexpr UINT DFCS_SCROLLLEFT = 0x2;
constexpr UINT DFCS_SCROLLRIGHT = 0x3;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x5;
constexpr UINT DFCS_BUTTONCHECK = 0x0;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x1;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x2;
constexpr UINT DFCS_BUTTONRADIO = 0x4;
constexpr UINT DFCS_BUTTON3STATE = 0x8;
constexpr UINT DFCS_BUTTONPUSH = 0x10;
constexpr UINT DFCS_INACTIVE = 0x100;
constexpr UINT DFCS_PUSHED = 0x200;
constexpr UINT DFCS_CHECKED = 0x400;
constexpr UINT DFCS_TRANSPARENT = 0x800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;

// SaveDC/RestoreDC, clipping results
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// ---------------------------------------------------------------------------------------
// Plain records

struct LOGFONT
{
    LONG lfHeight = 0; // < 0: character (em) height in pixels; > 0: cell height; 0: default
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC
{
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    char16_t tmFirstChar = 0;
    char16_t tmLastChar = 0;
    char16_t tmDefaultChar = 0;
    char16_t tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct LOGBRUSH
{
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    uintptr_t lbHatch = 0;
};

struct LOGPEN
{
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

// What one drawing call did, in the order of the calls. Fields a kind does not use stay 0
// or empty.
enum class DrawKind
{
    FillRect,        // rect, color (the brush's, CLR_INVALID for a hollow one)
    FrameRect,       // rect, color
    Rectangle,       // rect, color (the pen's), background (the brush's, CLR_INVALID hollow)
    Line,            // rect.left/top = from, rect.right/bottom = to, color (the pen's)
    Edge,            // rect, flags (the edge: BDR_*), state (BF_*)
    FrameControl,    // rect, flags (the type: DFC_*), state (DFCS_*)
    Text,            // rect (DrawText's rectangle; ExtTextOut's when it fills or clips
                     // to it; otherwise the box of the text), text, color, background
                     // (CLR_INVALID when nothing is filled behind the text), flags
                     // (DrawText format, ExtTextOut options, or 0 for TextOut), font and
                     // fontHeight
    FocusRect,       // rect
    ThemeBackground, // rect, themeClass, part, state
    ThemeText,       // rect, themeClass, part, state, text, flags (DrawText format),
                     // color, font and fontHeight
};

struct DrawRecord
{
    DrawKind kind = DrawKind::FillRect;
    RECT rect;   // in the caller's logical coordinates
    RECT device; // the same in image pixels (viewport and origin applied, before clipping)
    COLORREF color = 0;
    COLORREF background = 0;
    UINT flags = 0;
    UINT state = 0;
    std::u16string text;
    std::u16string font; // face name as selected (before any stand-in substitution)
    LONG fontHeight = 0; // the selected font's tmHeight
    std::u16string themeClass;
    int part = 0;
};

// ---------------------------------------------------------------------------------------
// Device contexts

// A device context over image (which must outlive it). origin is where logical (0, 0)
// lies in the image; drawing is clipped to clip (image pixels) and the image. Answers null
// for a null image.
HDC CreateImageDC(Image* image, POINT origin, const RECT& clip);
// A device context that only records: metrics and text extents work, nothing is drawn.
HDC CreateRecordingDC();
BOOL DeleteDC(HDC dc);

// The records of a device context since its creation or the last clear.
std::vector<DrawRecord> GetDrawRecords(HDC dc);
void ClearDrawRecords(HDC dc);
// Also hands every new record to sink (an empty function stops that), so that a window
// system can collect what a window painted across its paint cycles.
using DrawSink = std::function<void(const DrawRecord&)>;
BOOL SetDrawSink(HDC dc, DrawSink sink);

// For modules that draw a look of their own (the themed-drawing module): records record
// (with device filled in from record.rect) and, for a device context with an image, calls
// paint with a cairo context already transformed to logical coordinates and clipped to the
// device context's clip. FALSE for an invalid device context.
using GdiPainter = std::function<void(cairo_t* cr)>;
BOOL GdiPaint(HDC dc, const DrawRecord& record, const GdiPainter& paint);

// DrawText for such modules: the same layout and drawing, recorded as record (with rect and
// text filled in from the call) instead of as a Text record.
int GdiDrawTextAs(HDC dc, const DrawRecord& record, const char16_t* text, int count, RECT* rect,
                  UINT format);

int SaveDC(HDC dc);
// A positive level restores that saved state (and drops the later ones); a negative one
// counts back from the latest (-1 is the latest).
BOOL RestoreDC(HDC dc, int savedLevel);
int GetDeviceCaps(HDC dc, int index);

// ---------------------------------------------------------------------------------------
// Objects

HGDIOBJ GetStockObject(int index);
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                 const char16_t* faceName);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
// Answers the object of the same kind selected before, or null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Stock objects are never deleted (TRUE). An object still selected into a device context
// is not deleted either (FALSE): freeing it would leave the context drawing with a
// dangling object.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
DWORD GetObjectType(HGDIOBJ object);
// Copies the object's LOGFONT, LOGBRUSH or LOGPEN into buffer and answers the bytes
// copied; with a null buffer answers the size needed; 0 on failure.
int GetObject(HGDIOBJ object, int size, void* buffer);

// Handles passed as objects, as the system's headers allow.
inline HGDIOBJ ToGdiObject(HFONT f)
{
    return reinterpret_cast<HGDIOBJ>(f);
}
inline HGDIOBJ ToGdiObject(HBRUSH b)
{
    return reinterpret_cast<HGDIOBJ>(b);
}
inline HGDIOBJ ToGdiObject(HPEN p)
{
    return reinterpret_cast<HGDIOBJ>(p);
}
inline HGDIOBJ SelectObject(HDC dc, HFONT f)
{
    return SelectObject(dc, ToGdiObject(f));
}
inline HGDIOBJ SelectObject(HDC dc, HBRUSH b)
{
    return SelectObject(dc, ToGdiObject(b));
}
inline HGDIOBJ SelectObject(HDC dc, HPEN p)
{
    return SelectObject(dc, ToGdiObject(p));
}
inline BOOL DeleteObject(HFONT f)
{
    return DeleteObject(ToGdiObject(f));
}
inline BOOL DeleteObject(HBRUSH b)
{
    return DeleteObject(ToGdiObject(b));
}
inline BOOL DeleteObject(HPEN p)
{
    return DeleteObject(ToGdiObject(p));
}

// ---------------------------------------------------------------------------------------
// System colours (the classic scheme). An unknown index answers 0 and a null brush.
// GetSysColorBrush's brushes are stock objects.

DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// ---------------------------------------------------------------------------------------
// State of a device context. The setters answer the previous value (CLR_INVALID or 0 on
// failure).

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// Clipping is one rectangle per device context. The answers are region kinds (NULLREGION
// when nothing is left, SIMPLEREGION otherwise, ERROR for an invalid device context).
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The clip rectangle in logical coordinates.
int GetClipBox(HDC dc, RECT* rect);

// ---------------------------------------------------------------------------------------
// Drawing

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outlines with the selected pen and fills with the selected brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// Draws with the selected pen from the current position up to, not including, (x, y).
BOOL LineTo(HDC dc, int x, int y);
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// DFC_SCROLL arrows, DFC_BUTTON push buttons, check boxes (unchecked, DFCS_CHECKED, and
// DFCS_BUTTON3STATE | DFCS_CHECKED for the indeterminate state) and radio buttons, in the
// classic look; DFCS_PUSHED, DFCS_INACTIVE, DFCS_FLAT, DFCS_MONO and DFCS_ADJUSTRECT apply.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
// The dotted focus rectangle; drawing it twice restores the pixels.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                UINT count, const INT* dx);
// count -1 means 0-terminated. Answers the height of the text (0 on failure); with
// DT_CALCRECT it only measures, widening or narrowing rect to the text.
int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, UINT format);

BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size);
// How many leading characters fit in maxExtent (fit, when given) and the extent of each
// prefix (dx, count entries, when given).
BOOL GetTextExtentExPoint(HDC dc, const char16_t* text, int count, int maxExtent, INT* fit, INT* dx,
                          SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
int GetTextFace(HDC dc, int size, char16_t* face);

// ---------------------------------------------------------------------------------------
// Dialog units

// The average width of the alphabet's 52 letters in the selected font, rounded as the
// system rounds it, and the font's height: the dialog base units of a dialog in that font.
// Answers 0 on failure.
LONG GdiGetCharDimensions(HDC dc, TEXTMETRIC* metrics, LONG* height);
// The base units of font (DEFAULT_GUI_FONT for null), as a SIZE: horizontal units per 4
// dialog units, vertical per 8.
SIZE GetDialogFontBaseUnits(HFONT font);
// The system font's base units packed as the system packs them (low word horizontal).
LONG GetDialogBaseUnits();
// number * numerator / denominator, rounded half away from zero; -1 for a zero denominator
// or a result beyond the int range.
int MulDiv(int number, int numerator, int denominator);

} // namespace win
