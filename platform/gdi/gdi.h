// Our stand-in for the gdi32 calls in use, and user32's GetDC and ReleaseDC. Written for this
// system; there is no screen: device contexts draw into 32-bit bitmaps, and what a bitmap holds
// is looked at by reading its pixels or writing it as a PNG file.
//
//   Types         POINT, SIZE, RECT, XFORM, LOGPEN, LOGBRUSH, LOGFONTA and the structures the
//                 calls take; HDC, HBITMAP, HPEN, HBRUSH, HFONT, HPALETTE, HMETAFILE, HGDIOBJ
//   Contexts      CreateCompatibleDC, DeleteDC, GetDC, ReleaseDC, SaveDC, RestoreDC,
//                 GetDeviceCaps, GetDCOrgEx
//   Objects       CreatePen, CreatePenIndirect, CreateSolidBrush, CreateHatchBrush,
//                 CreateBrushIndirect, CreatePatternBrush, CreateDIBPatternBrush,
//                 CreateFontIndirectA, CreateCompatibleBitmap, CreateDiscardableBitmap,
//                 GetStockObject, SelectObject, DeleteObject, GetObjectType, GetObjectA,
//                 UnrealizeObject
//   State         colours and modes, text settings, map mode with extents and origins,
//                 brush origin, current position, DPtoLP/LPtoDP, GetClipBox, PtVisible,
//                 RectVisible
//   Drawing       MoveToEx, LineTo, Polyline, Polygon, PolyPolygon, Chord, SetPixel, GetPixel,
//                 FloodFill, ExtFloodFill, TextOutA, ExtTextOutA
//   Nothing here  metafiles, printing, palettes, font enumeration and metrics, bitmap bits and
//                 DIBs, escapes: logged, and answered with fixed values (listed below)
//   For tests     gdi_call_log, gdi_clear_call_log, gdi_window_call_log, gdi_surface_of,
//                 gdi_pixel_of, gdi_save_png, gdi_set_window_bitmap, gdi_set_delete_dc_listener,
//                 gdi_glyph_rows
//
// Handles are checked: a call with a handle that is not a live object of the right kind fails
// (FALSE, 0 or null, as GDI answers) with the last-error value ERROR_INVALID_HANDLE, and never
// touches memory through it. A handle is unique for the process's life: once its object is
// deleted it names nothing again. Every call may come from any thread.
//
// Drawing follows GDI: logical coordinates map to the bitmap's pixels through the map mode;
// a line leaves out its last pixel; a polygon's fill takes the pixels whose centres lie inside
// (ALTERNATE or WINDING) and its outline is drawn over it; the pen and the brush mix with the
// bitmap by the raster operation (SetROP2, all sixteen); text is not mixed. Pens draw one pixel
// wide whatever their width, dashed styles draw solid, PS_NULL draws nothing. Solid and hatch
// brushes fill in their colour; the null brush and pattern brushes fill nothing. Text uses
// one built-in font: 5 x 7 glyphs in a cell of 6 x 8 (ascent 7), scaled to lfHeight (cell
// height) and lfWidth (advance), turned by lfEscapement in steps of 900.
#pragma once

#include "platform/win32/win32.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct gdi_dc;       // opaque
struct gdi_bitmap;   // opaque
struct gdi_pen;      // opaque
struct gdi_brush;    // opaque
struct gdi_font;     // opaque
struct gdi_palette;  // no palette is ever made
struct gdi_metafile; // no metafile is ever made
using HDC = gdi_dc *;
using HBITMAP = gdi_bitmap *;
using HPEN = gdi_pen *;
using HBRUSH = gdi_brush *;
using HFONT = gdi_font *;
using HPALETTE = gdi_palette *;
using HMETAFILE = gdi_metafile *;
using HGDIOBJ = void *;

using COLORREF = DWORD; // 0x00BBGGRR
using FLOAT = float;
using LPINT = int *;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
}
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

// The structures keep the byte layouts of the 32-bit system, but for the three that hold
// pointers, which keep this platform's pointer size: BITMAP (bmBits), DOCINFOA and HANDLETABLE.
struct SIZE {
    LONG cx, cy;
};
using LPSIZE = SIZE *;

// A world transform: x' = eM11 x + eM21 y + eDx, y' = eM12 x + eM22 y + eDy in GDI's reading.
struct XFORM {
    FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
};

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; // x is the width
    COLORREF lopnColor;
};

// lbHatch is 32 bits, as on the 32-bit system; it holds a hatch style, never a handle.
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    DWORD lbHatch;
};

constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement; // tenths of a degree
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16 && sizeof(XFORM) == 24);
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 12 && sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    LONG tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang;
    LONG tmDigitizedAspectX, tmDigitizedAspectY;
    BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
    BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};
using LPTEXTMETRICA = TEXTMETRICA *;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO *;

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY *;
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};
struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};
using LPABC = ABC *;
struct KERNINGPAIR {
    WORD wFirst;
    WORD wSecond;
    int iKernAmount;
};
using LPKERNINGPAIR = KERNINGPAIR *;
struct RASTERIZER_STATUS {
    short nSize;
    short wFlags;
    short nLanguageID;
};
using LPRASTERIZER_STATUS = RASTERIZER_STATUS *;
struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
using LPHANDLETABLE = HANDLETABLE *;
struct METARECORD {
    DWORD rdSize;
    WORD rdFunction;
    WORD rdParm[1];
};
using LPMETARECORD = METARECORD *;
// Never looked into here: only pointers to them pass.
struct DEVMODEA;
struct OUTLINETEXTMETRICA;
using LPOUTLINETEXTMETRICA = OUTLINETEXTMETRICA *;
struct GLYPHMETRICS;
using LPGLYPHMETRICS = GLYPHMETRICS *;
struct MAT2;

using FONTENUMPROCA = int (*)(const LOGFONTA *font, const TEXTMETRICA *metrics, DWORD type, LPARAM data);
using GOBJENUMPROC = int (*)(LPVOID object, LPARAM data);
using MFENUMPROC = int (*)(HDC dc, HANDLETABLE *table, METARECORD *record, int objects, LPARAM data);
using ABORTPROC = BOOL (*)(HDC dc, int error);

// ---- Constants ----

constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_METADC = 4, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
                OBJ_REGION = 8, OBJ_METAFILE = 9, OBJ_MEMDC = 10;

constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
              HOLLOW_BRUSH = NULL_BRUSH, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10,
              ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14,
              DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17;

constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6;
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = BS_NULL, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;

constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
              R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
              R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr int ALTERNATE = 1, WINDING = 2;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
               TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004;
constexpr UINT FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1;
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr DWORD SRCCOPY = 0x00CC0020, PATCOPY = 0x00F00021;
constexpr int SP_ERROR = -1;

// GetDeviceCaps indexes that have answers; any other index answers 0.
constexpr int TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
              NUMCOLORS = 24, ASPECTX = 40, ASPECTY = 42, ASPECTXY = 44, LOGPIXELSX = 88, LOGPIXELSY = 90;
constexpr int DT_RASDISPLAY = 1;
constexpr int gdi_pixels_per_inch = 96;

// ---- Device contexts ----

// A new memory device context; dc (null or a live context) only says which device it is
// compatible with, and there is one device. It starts with the stock 1 x 1 bitmap, BLACK_PEN,
// WHITE_BRUSH and SYSTEM_FONT selected, a white background, black text, OPAQUE, R2_COPYPEN,
// ALTERNATE, MM_TEXT, and every origin, position and extent at 0 (extents at 1).
HDC CreateCompatibleDC(HDC dc);
// Ends a memory context; the objects selected into it are left alive. FALSE for a context that
// GetDC gave (ReleaseDC ends those).
BOOL DeleteDC(HDC dc);
// A context over the window's bitmap (gdi_set_window_bitmap), in the default state; null for a
// window without one and for the screen (null).
HDC GetDC(HWND window);
// Ends a context that GetDC gave for the window: 1, else 0.
int ReleaseDC(HWND window, HDC dc);
// SaveDC keeps the state (selected pen, brush and font, colours, modes, text settings, mapping,
// brush origin, current position; not the bitmap) and answers its level, counted from 1;
// RestoreDC(level) goes back to that level (a negative level counts back from the newest).
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int level);
// HORZRES and VERTRES are the bitmap's size, sizes in millimetres follow from
// gdi_pixels_per_inch; BITSPIXEL 32, PLANES 1, NUMCOLORS -1, TECHNOLOGY DT_RASDISPLAY.
int GetDeviceCaps(HDC dc, int index);
BOOL GetDCOrgEx(HDC dc, LPPOINT origin); // (0, 0)

// ---- Objects ----

// Styles PS_SOLID to PS_INSIDEFRAME; null for another.
HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN *pen);
HBRUSH CreateSolidBrush(COLORREF colour);
// Styles HS_HORIZONTAL to HS_DIAGCROSS; null for another.
HBRUSH CreateHatchBrush(int style, COLORREF colour);
// BS_SOLID, BS_NULL and BS_HATCHED; null for the pattern styles, whose handle lbHatch cannot
// hold here (CreatePatternBrush and CreateDIBPatternBrush make those).
HBRUSH CreateBrushIndirect(const LOGBRUSH *brush);
// Pattern brushes are kept (their style reads back, lbHatch 0) and fill nothing. The bitmap
// must be live; the packed DIB must not be null, and usage is kept as the colour.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateDIBPatternBrush(HGLOBAL dib, UINT usage);
HFONT CreateFontIndirectA(const LOGFONTA *font);

// A bitmap of width x height pixels of 32 bits, all black. Null for a context that is not one
// (ERROR_INVALID_HANDLE), a size that is not positive (ERROR_INVALID_PARAMETER) or one of more
// than gdi_max_pixels or that does not fit in memory (ERROR_NOT_ENOUGH_MEMORY). A discardable
// bitmap is the same.
constexpr std::uint64_t gdi_max_pixels = std::uint64_t(1) << 26; // 256 MiB
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height);

// The stock brushes, pens and fonts (every stock font is the built-in font with a zeroed
// LOGFONTA); null for DEFAULT_PALETTE and other indexes.
HGDIOBJ GetStockObject(int index);
// Selects a pen, brush, font or bitmap and answers the object of its kind it replaces. A bitmap
// other than the stock one is selected into one memory context at a time: selecting it into a
// second one, or into a context that GetDC gave, fails (null).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an object selected into a context or kept by SaveDC; stock objects are never
// deleted (TRUE).
BOOL DeleteObject(HGDIOBJ object);
// OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_MEMDC, OBJ_DC (a context GetDC gave); 0 for a
// handle that is none of them.
DWORD GetObjectType(HGDIOBJ object);
// A LOGPEN, LOGBRUSH, LOGFONTA or BITMAP (bmBits null) of the object, cut to bytes; answers
// the bytes written, or with a null buffer the size there is; 0 for a handle that is no pen,
// brush, font or bitmap.
int GetObjectA(HGDIOBJ object, int bytes, LPVOID buffer);
BOOL UnrealizeObject(HGDIOBJ object); // TRUE for a brush

// ---- State ----

// Each setter answers the previous value; a value out of range or a refused handle answers 0
// (SetBkColor and SetTextColor CLR_INVALID, SetTextAlign GDI_ERROR, SetTextCharacterExtra
// 0x80000000) and changes nothing.
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
DWORD SetMapperFlags(HDC dc, DWORD flags); // kept only
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra); // added to every advance
int GetTextCharacterExtra(HDC dc);
BOOL SetTextJustification(HDC dc, int extra, int breaks); // kept only

// Logical to device: (x - window origin) * viewport extent / window extent + viewport origin.
// MM_TEXT maps 1:1; the metric and English modes set fixed extents at gdi_pixels_per_inch with
// y growing upward; extents can be set in MM_ISOTROPIC (which keeps both axes at one scale) and
// MM_ANISOTROPIC only, and are kept unchanged in the other modes.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL ScaleViewportExtEx(HDC dc, int x_num, int x_denom, int y_num, int y_denom, LPSIZE previous);
BOOL ScaleWindowExtEx(HDC dc, int x_num, int x_denom, int y_num, int y_denom, LPSIZE previous);
BOOL GetViewportExtEx(HDC dc, LPSIZE extent);
BOOL GetWindowExtEx(HDC dc, LPSIZE extent);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
// The bitmap in logical coordinates: SIMPLEREGION, or ERROR.
int GetClipBox(HDC dc, LPRECT box);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT *rect);

// ---- Drawing ----

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC dc, int x, int y);
// At least two points (PolyPolygon: one polygon or more, two points or more each).
BOOL Polyline(HDC dc, const POINT *points, int count);
BOOL Polygon(HDC dc, const POINT *points, int count);
BOOL PolyPolygon(HDC dc, const POINT *points, const int *counts, int polygons);
// The ellipse in the rectangle cut by the line through the points where the two radials meet
// it; the arc runs counterclockwise from the first radial to the second.
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end, int y_end);
// SetPixel answers the colour set, (COLORREF)-1 outside the bitmap; GetPixel CLR_INVALID there.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
// Fills with the brush from (x, y): up to pixels of the colour (FLOODFILLBORDER), or over the
// pixels of the colour (FLOODFILLSURFACE). FALSE when the start pixel is outside the bitmap or
// cannot be filled.
BOOL FloodFill(HDC dc, int x, int y, COLORREF colour);
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type);
// Text in the selected font and the text colour, on the background colour when OPAQUE, placed
// by the text alignment (TA_UPDATECP: at the current position, which moves on). ExtTextOutA:
// ETO_OPAQUE fills the rectangle with the background colour, ETO_CLIPPED keeps the text in it,
// spacing gives each character's advance.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const int *spacing);

// ---- Nothing here ----
// Each is logged and answers as listed, setting ERROR_NOT_SUPPORTED; none reads or writes
// through its pointers.
//   0 / FALSE / null   PlayMetaFile, PlayMetaFileRecord, EnumMetaFile, CloseMetaFile,
//                      CopyMetaFileA, DeleteMetaFile, GetMetaFileBitsEx, GetMetaFileA,
//                      SetMetaFileBitsEx; SelectPalette, RealizePalette, UpdateColors,
//                      CreatePalette, AnimatePalette, GetNearestPaletteIndex (CLR_INVALID),
//                      GetPaletteEntries, ResizePalette, SetPaletteEntries,
//                      GetSystemPaletteEntries, GetSystemPaletteUse, SetSystemPaletteUse;
//                      EnumFontFamiliesA, EnumFontsA, EnumObjects (no callback is called),
//                      GetTextMetricsA, GetTextExtentPointA, GetTextExtentExPointA,
//                      GetCharWidthA, GetCharABCWidthsA, GetOutlineTextMetricsA,
//                      GetKerningPairsA, GetTextFaceA, GetRasterizerCaps,
//                      GetAspectRatioFilterEx, CreateScalableFontResourceA,
//                      RemoveFontResourceA; CreateBitmap, CreateBitmapIndirect,
//                      CreateDIBitmap, GetBitmapBits, SetBitmapBits, GetBitmapDimensionEx,
//                      GetDIBits, SetDIBits, SetDIBitsToDevice; Escape, ExtEscape; CreateDCA,
//                      CreateICA, ResetDCA; SetBoundsRect, GetBoundsRect
//   GDI_ERROR          GetGlyphOutlineA, GetFontData
//   SP_ERROR           StartDocA, EndDoc, StartPage, EndPage, AbortDoc, SetAbortProc
HMETAFILE CloseMetaFile(HDC dc);
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
BOOL PlayMetaFileRecord(HDC dc, LPHANDLETABLE table, LPMETARECORD record, UINT objects);
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, LPARAM data);
HMETAFILE CopyMetaFileA(HMETAFILE metafile, LPCSTR file);
BOOL DeleteMetaFile(HMETAFILE metafile);
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT bytes, LPVOID buffer);
HMETAFILE GetMetaFileA(LPCSTR file);
HMETAFILE SetMetaFileBitsEx(UINT bytes, const BYTE *data);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
BOOL UpdateColors(HDC dc);
HPALETTE CreatePalette(const LOGPALETTE *palette);
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY *entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY *entries);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
UINT GetSystemPaletteUse(HDC dc);
UINT SetSystemPaletteUse(HDC dc, UINT use);
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA callback, LPARAM data);
int EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA callback, LPARAM data);
int EnumObjects(HDC dc, int type, GOBJENUMPROC callback, LPARAM data);
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int max_extent, LPINT fit, LPINT extents, LPSIZE size);
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, LPABC widths);
UINT GetOutlineTextMetricsA(HDC dc, UINT bytes, LPOUTLINETEXTMETRICA metrics);
DWORD GetKerningPairsA(HDC dc, DWORD pairs, LPKERNINGPAIR table);
int GetTextFaceA(HDC dc, int bytes, LPSTR face);
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD bytes, LPVOID buffer,
                       const MAT2 *matrix);
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD bytes);
BOOL GetRasterizerCaps(LPRASTERIZER_STATUS status, UINT bytes);
BOOL GetAspectRatioFilterEx(HDC dc, LPSIZE ratio);
BOOL CreateScalableFontResourceA(DWORD hidden, LPCSTR resource, LPCSTR font_file, LPCSTR path);
BOOL RemoveFontResourceA(LPCSTR file);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void *bits);
HBITMAP CreateBitmapIndirect(const BITMAP *bitmap);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info,
                       UINT usage);
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void *bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE dimension);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int x_source, int y_source, UINT start,
                      UINT lines, const void *bits, const BITMAPINFO *info, UINT usage);
int Escape(HDC dc, int escape, int bytes_in, LPCSTR in, LPVOID out);
int ExtEscape(HDC dc, int escape, int bytes_in, LPCSTR in, int bytes_out, LPSTR out);
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode);
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode);
HDC ResetDCA(HDC dc, const DEVMODEA *mode);
UINT SetBoundsRect(HDC dc, const RECT *bounds, UINT flags);
UINT GetBoundsRect(HDC dc, LPRECT bounds, UINT flags);
int StartDocA(HDC dc, const DOCINFOA *document);
int EndDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC procedure);

// ---- For tests ----

// One call as the log keeps it: the function's name, its integer arguments in order (handles
// and other pointers as their addresses, 0 for null; input points, rectangles and counts by
// their values, after the count that says how many), and its text argument.
struct gdi_call {
    std::string_view name;
    std::vector<std::intptr_t> args;
    std::string text;
};
// The calls made on a live context (its newest gdi_call_log_limit), or with null the calls
// that named no live context: calls without one, and calls refused for a null, ended or foreign
// context handle.
constexpr std::size_t gdi_call_log_limit = 1 << 16;
std::vector<gdi_call> gdi_call_log(HDC dc);
void gdi_clear_call_log(HDC dc);
// The calls of the contexts GetDC gave for the window, moved here when ReleaseDC ended them
// (the newest gdi_call_log_limit); kept while the window shows a bitmap.
std::vector<gdi_call> gdi_window_call_log(HWND window);

// The pixels of the bitmap selected into a context: rows from the top, each pixel 0x00RRGGBB
// (the bytes blue, green, red, 0). They stay valid while the bitmap lives. False for a handle
// that is not a live context.
struct gdi_surface {
    int width;
    int height;
    std::uint32_t *bits;
};
bool gdi_surface_of(HDC dc, gdi_surface *out);
// A COLORREF as a surface's pixel.
constexpr std::uint32_t gdi_pixel_of(COLORREF colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Writes the bitmap selected into the context as an 8-bit RGB PNG file. FALSE when the handle
// is not a live context or the file cannot be written.
BOOL gdi_save_png(HDC dc, const char *path);

// Gives the window (any handle value but null) a client area that GetDC draws into: a live
// bitmap, which cannot be deleted or selected elsewhere while the window shows it; null takes
// it away. FALSE while a context GetDC gave for the window is out, or for a bitmap that is not
// live or is selected into a context.
BOOL gdi_set_window_bitmap(HWND window, HBITMAP bitmap);

// Called with the handle of every context that DeleteDC or ReleaseDC ends, after it ended and
// before the handle can be reused (the hook by which the GL layer drops its buffers). One
// listener; null removes it.
using gdi_delete_dc_listener = void (*)(HDC dc);
void gdi_set_delete_dc_listener(gdi_delete_dc_listener listener);

// The built-in font: the glyph of a printable ASCII character as seven rows of five pixels, the
// top row first, the leftmost pixel in the high bit (0x80); lower-case letters are drawn as
// capitals. Null for a character without a glyph.
constexpr int gdi_glyph_width = 5, gdi_glyph_height = 7, gdi_glyph_advance = 6, gdi_glyph_cell_height = 8;
const std::uint8_t *gdi_glyph_rows(DWORD character);
