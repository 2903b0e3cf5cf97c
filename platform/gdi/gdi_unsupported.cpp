// The gdi stand-in's calls with nothing to do here (gdi.h): metafiles, printing, palettes, font
// enumeration and metrics, bitmap bits and DIBs, escapes. Each is logged and answers its fixed
// value with ERROR_NOT_SUPPORTED.
#include "platform/gdi/gdi_objects.h"

namespace {

// Logs the call in the log of the context it names (dc, or null for none) and answers.
template <class Result, class... Args>
Result nothing_here(std::string_view name, HDC dc, Result answer, Args... args) {
    // The scope is built before the error is set, so ERROR_NOT_SUPPORTED replaces any code set
    // while the call is being logged. The context is not checked here: a null or unknown one gets
    // the same answer.
    gdi_call_scope call(name, dc, args...);
    SetLastError(ERROR_NOT_SUPPORTED);
    return answer;
}

} // namespace

// The context appears twice on purpose: the first chooses the log, the last is logged as an
// argument. The cast on the answer fixes the template's result type, which a bare nullptr could
// not do.
HMETAFILE CloseMetaFile(HDC dc) { return nothing_here("CloseMetaFile", dc, HMETAFILE(nullptr), dc); }

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) { return nothing_here("PlayMetaFile", dc, BOOL(FALSE), dc, metafile); }

BOOL PlayMetaFileRecord(HDC dc, LPHANDLETABLE table, LPMETARECORD record, UINT objects) {
    return nothing_here("PlayMetaFileRecord", dc, BOOL(FALSE), dc, table, record, objects);
}

// The callback is only passed on as an argument to log, so the caller sees no records and gets
// FALSE.
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, LPARAM data) {
    return nothing_here("EnumMetaFile", dc, BOOL(FALSE), dc, metafile, callback, data);
}

// No context is among the parameters, so null is passed for it and the arguments begin with the
// metafile.
HMETAFILE CopyMetaFileA(HMETAFILE metafile, LPCSTR file) {
    return nothing_here("CopyMetaFileA", nullptr, HMETAFILE(nullptr), metafile, file);
}

BOOL DeleteMetaFile(HMETAFILE metafile) { return nothing_here("DeleteMetaFile", nullptr, BOOL(FALSE), metafile); }

// The answer is 0 whether the caller asks for the size with a null buffer or for the data, so a
// caller that sizes its buffer first learns at that step that there is nothing to fetch.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT bytes, LPVOID buffer) {
    return nothing_here("GetMetaFileBitsEx", nullptr, UINT(0), metafile, bytes, buffer);
}

HMETAFILE GetMetaFileA(LPCSTR file) { return nothing_here("GetMetaFileA", nullptr, HMETAFILE(nullptr), file); }

HMETAFILE SetMetaFileBitsEx(UINT bytes, const BYTE *data) {
    return nothing_here("SetMetaFileBitsEx", nullptr, HMETAFILE(nullptr), bytes, data);
}

// Null stands for the previous palette, so a caller that keeps it and later selects it back passes
// null, which is answered in the same way.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
    return nothing_here("SelectPalette", dc, HPALETTE(nullptr), dc, palette, background);
}

// Zero is the number of entries mapped, so a caller that repaints only when some colours changed
// has no reason to do so.
UINT RealizePalette(HDC dc) { return nothing_here("RealizePalette", dc, UINT(0), dc); }

BOOL UpdateColors(HDC dc) { return nothing_here("UpdateColors", dc, BOOL(FALSE), dc); }

// No palette object is made and the entries are not copied, so there is nothing for the caller to
// delete afterwards.
HPALETTE CreatePalette(const LOGPALETTE *palette) {
    return nothing_here("CreatePalette", nullptr, HPALETTE(nullptr), palette);
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY *entries) {
    return nothing_here("AnimatePalette", nullptr, BOOL(FALSE), palette, start, count, entries);
}

// CLR_INVALID is used because 0 would be a valid answer, the index of the first entry.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
    return nothing_here("GetNearestPaletteIndex", nullptr, UINT(CLR_INVALID), palette, colour);
}

// Zero entries are reported and the array is not filled, so its contents must not be read after
// the call.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    return nothing_here("GetPaletteEntries", nullptr, UINT(0), palette, start, count, entries);
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
    return nothing_here("ResizePalette", nullptr, BOOL(FALSE), palette, count);
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY *entries) {
    return nothing_here("SetPaletteEntries", nullptr, UINT(0), palette, start, count, entries);
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
    return nothing_here("GetSystemPaletteEntries", dc, UINT(0), dc, start, count, entries);
}

UINT GetSystemPaletteUse(HDC dc) { return nothing_here("GetSystemPaletteUse", dc, UINT(0), dc); }

UINT SetSystemPaletteUse(HDC dc, UINT use) { return nothing_here("SetSystemPaletteUse", dc, UINT(0), dc, use); }

// The enumeration ends before it starts: the callback gets no font, and 0 is the result. A caller
// that collects fonts in it has to cope with an empty list.
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA callback, LPARAM data) {
    return nothing_here("EnumFontFamiliesA", dc, int(0), dc, family, callback, data);
}

int EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA callback, LPARAM data) {
    return nothing_here("EnumFontsA", dc, int(0), dc, face, callback, data);
}

int EnumObjects(HDC dc, int type, GOBJENUMPROC callback, LPARAM data) {
    return nothing_here("EnumObjects", dc, int(0), dc, type, callback, data);
}

// The structure is left as the caller had it, so the result has to be checked before a height or
// width is taken from it.
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
    return nothing_here("GetTextMetricsA", dc, BOOL(FALSE), dc, metrics);
}

// The size is not written, although TextOutA does draw. Text drawn with TA_UPDATECP and left
// alignment moves the current position by its width, which GetCurrentPositionEx can then read.
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size) {
    return nothing_here("GetTextExtentPointA", dc, BOOL(FALSE), dc, text, count, size);
}

BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int max_extent, LPINT fit, LPINT extents, LPSIZE size) {
    return nothing_here("GetTextExtentExPointA", dc, BOOL(FALSE), dc, text, count, max_extent, fit, extents, size);
}

// The range of characters is not checked and no width is stored, even for one character.
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths) {
    return nothing_here("GetCharWidthA", dc, BOOL(FALSE), dc, first, last, widths);
}

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, LPABC widths) {
    return nothing_here("GetCharABCWidthsA", dc, BOOL(FALSE), dc, first, last, widths);
}

UINT GetOutlineTextMetricsA(HDC dc, UINT bytes, LPOUTLINETEXTMETRICA metrics) {
    return nothing_here("GetOutlineTextMetricsA", dc, UINT(0), dc, bytes, metrics);
}

// Zero pairs is the answer both to a count query with a null table and to a request for the pairs.
DWORD GetKerningPairsA(HDC dc, DWORD pairs, LPKERNINGPAIR table) {
    return nothing_here("GetKerningPairsA", dc, DWORD(0), dc, pairs, table);
}

// Zero characters are copied and not even a terminating zero is written, so the buffer is no valid
// string unless the caller made it one.
int GetTextFaceA(HDC dc, int bytes, LPSTR face) { return nothing_here("GetTextFaceA", dc, int(0), dc, bytes, face); }

// GDI_ERROR tells a failure from 0, which is a possible size for a glyph with no outline or bits.
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD bytes, LPVOID buffer,
                       const MAT2 *matrix) {
    return nothing_here("GetGlyphOutlineA", dc, DWORD(GDI_ERROR), dc, character, format, metrics, bytes, buffer,
                        matrix);
}

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD bytes) {
    return nothing_here("GetFontData", dc, DWORD(GDI_ERROR), dc, table, offset, buffer, bytes);
}

BOOL GetRasterizerCaps(LPRASTERIZER_STATUS status, UINT bytes) {
    return nothing_here("GetRasterizerCaps", nullptr, BOOL(FALSE), status, bytes);
}

BOOL GetAspectRatioFilterEx(HDC dc, LPSIZE ratio) {
    return nothing_here("GetAspectRatioFilterEx", dc, BOOL(FALSE), dc, ratio);
}

BOOL CreateScalableFontResourceA(DWORD hidden, LPCSTR resource, LPCSTR font_file, LPCSTR path) {
    return nothing_here("CreateScalableFontResourceA", nullptr, BOOL(FALSE), hidden, resource, font_file, path);
}

BOOL RemoveFontResourceA(LPCSTR file) { return nothing_here("RemoveFontResourceA", nullptr, BOOL(FALSE), file); }

// The bits are not read and no bitmap comes into being. The null handle is the sign of failure to
// test before selecting it into a context.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void *bits) {
    return nothing_here("CreateBitmap", nullptr, HBITMAP(nullptr), width, height, planes, bits_per_pixel, bits);
}

HBITMAP CreateBitmapIndirect(const BITMAP *bitmap) {
    return nothing_here("CreateBitmapIndirect", nullptr, HBITMAP(nullptr), bitmap);
}

// The context only decides which log gets the entry. Neither the header nor the initial bits have
// an effect, whatever init says.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info,
                       UINT usage) {
    return nothing_here("CreateDIBitmap", dc, HBITMAP(nullptr), dc, header, init, bits, info, usage);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
    return nothing_here("GetBitmapBits", nullptr, LONG(0), bitmap, bytes, bits);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void *bits) {
    return nothing_here("SetBitmapBits", nullptr, LONG(0), bitmap, bytes, bits);
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE dimension) {
    return nothing_here("GetBitmapDimensionEx", nullptr, BOOL(FALSE), bitmap, dimension);
}

// Zero scan lines are copied, and a query with null bits leaves the header in info unfilled too.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    return nothing_here("GetDIBits", dc, int(0), dc, bitmap, start, lines, bits, info, usage);
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info, UINT usage) {
    return nothing_here("SetDIBits", dc, int(0), dc, bitmap, start, lines, bits, info, usage);
}

// The context's bitmap keeps its pixels, so what was drawn before stays visible where the image
// would have gone.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int x_source, int y_source, UINT start,
                      UINT lines, const void *bits, const BITMAPINFO *info, UINT usage) {
    return nothing_here("SetDIBitsToDevice", dc, int(0), dc, x, y, width, height, x_source, y_source, start, lines,
                        bits, info, usage);
}

// For an escape 0 means not implemented, so a caller that first asks through QUERYESCSUPPORT gets
// the fitting answer and can skip the escape itself.
int Escape(HDC dc, int escape, int bytes_in, LPCSTR in, LPVOID out) {
    return nothing_here("Escape", dc, int(0), dc, escape, bytes_in, in, out);
}

int ExtEscape(HDC dc, int escape, int bytes_in, LPCSTR in, int bytes_out, LPSTR out) {
    return nothing_here("ExtEscape", dc, int(0), dc, escape, bytes_in, in, bytes_out, out);
}

// There is no context yet whose log could be used, hence the null. The driver and device names
// make no difference to the result.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode) {
    return nothing_here("CreateDCA", nullptr, HDC(nullptr), driver, device, port, mode);
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode) {
    return nothing_here("CreateICA", nullptr, HDC(nullptr), driver, device, port, mode);
}

// Only the answer is null. The context passed in is neither reset nor released, so it still
// belongs to the caller.
HDC ResetDCA(HDC dc, const DEVMODEA *mode) { return nothing_here("ResetDCA", dc, HDC(nullptr), dc, mode); }

UINT SetBoundsRect(HDC dc, const RECT *bounds, UINT flags) {
    return nothing_here("SetBoundsRect", dc, UINT(0), dc, bounds, flags);
}

UINT GetBoundsRect(HDC dc, LPRECT bounds, UINT flags) {
    return nothing_here("GetBoundsRect", dc, UINT(0), dc, bounds, flags);
}

// SP_ERROR is negative, and so are the answers of the other document calls below. A caller has to
// test for values <= 0, since a test for 0 alone would let the failure pass as a job number.
int StartDocA(HDC dc, const DOCINFOA *document) { return nothing_here("StartDocA", dc, int(SP_ERROR), dc, document); }

int EndDoc(HDC dc) { return nothing_here("EndDoc", dc, int(SP_ERROR), dc); }

int StartPage(HDC dc) { return nothing_here("StartPage", dc, int(SP_ERROR), dc); }

int EndPage(HDC dc) { return nothing_here("EndPage", dc, int(SP_ERROR), dc); }

int AbortDoc(HDC dc) { return nothing_here("AbortDoc", dc, int(SP_ERROR), dc); }

// The procedure is not stored, so no later call in this group can call it back.
int SetAbortProc(HDC dc, ABORTPROC procedure) { return nothing_here("SetAbortProc", dc, int(SP_ERROR), dc, procedure); }
