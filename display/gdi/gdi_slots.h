// The slots 12 to 173 of IZGDIDisplay in their order, one row each:
// GDI_SLOT(kind, result, name, parameters, arguments). Included with GDI_SLOT defined, which it
// undefines; no include guard. A slot of kind dc calls the GDI function of its name with the
// object's device context put first, one of kind plain calls it with the caller's arguments
// alone; the object writes the slots of kind own itself. Where a name comes twice, the first
// slot takes int coordinates, the second double.
GDI_SLOT(own, BOOL, Arc, (int left, int top, int right, int bottom, int x_start, int y_start, int x_end, int y_end), ())
GDI_SLOT(own, BOOL, Arc,
         (double left, double top, double right, double bottom, double x_start, double y_start, double x_end,
          double y_end),
         ())
GDI_SLOT(own, BOOL, BitBlt, (int x, int y, int width, int height, HDC source, int x_source, int y_source, DWORD rop),
         ())
GDI_SLOT(own, BOOL, BitBlt,
         (double x, double y, double width, double height, HDC source, double x_source, double y_source, DWORD rop), ())
GDI_SLOT(own, BOOL, Chord, (int left, int top, int right, int bottom, int x_start, int y_start, int x_end, int y_end),
         ())
GDI_SLOT(own, BOOL, Chord,
         (double left, double top, double right, double bottom, double x_start, double y_start, double x_end,
          double y_end),
         ())
GDI_SLOT(dc, HMETAFILE, CloseMetaFile, (), ())
GDI_SLOT(dc, HBITMAP, CreateCompatibleBitmap, (int width, int height), (width, height))
GDI_SLOT(dc, HBITMAP, CreateDiscardableBitmap, (int width, int height), (width, height))
GDI_SLOT(dc, HBITMAP, CreateDIBitmap,
         (const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info, UINT usage),
         (header, init, bits, info, usage))
GDI_SLOT(own, BOOL, DeleteDC, (), ())
GDI_SLOT(own, BOOL, Ellipse, (int left, int top, int right, int bottom), ())
GDI_SLOT(own, BOOL, Ellipse, (double left, double top, double right, double bottom), ())
GDI_SLOT(dc, int, EnumFontFamiliesA, (LPCSTR family, FONTENUMPROCA callback, LPARAM data), (family, callback, data))
GDI_SLOT(dc, int, EnumFontsA, (LPCSTR face, FONTENUMPROCA callback, LPARAM data), (face, callback, data))
GDI_SLOT(dc, int, EnumObjects, (int type, GOBJENUMPROC callback, LPARAM data), (type, callback, data))
GDI_SLOT(dc, int, Escape, (int escape, int bytes_in, LPCSTR in, LPVOID out), (escape, bytes_in, in, out))
GDI_SLOT(dc, int, ExtEscape, (int escape, int bytes_in, LPCSTR in, int bytes_out, LPSTR out),
         (escape, bytes_in, in, bytes_out, out))
GDI_SLOT(own, BOOL, ExtFloodFill, (int x, int y, COLORREF colour, UINT type), ())
GDI_SLOT(own, BOOL, ExtFloodFill, (double x, double y, COLORREF colour, UINT type), ())
GDI_SLOT(own, BOOL, FloodFill, (int x, int y, COLORREF colour), ())
GDI_SLOT(own, BOOL, FloodFill, (double x, double y, COLORREF colour), ())
GDI_SLOT(own, BOOL, LineTo, (int x, int y), ())
GDI_SLOT(own, BOOL, LineTo, (double x, double y), ())
GDI_SLOT(own, BOOL, MoveToEx, (int x, int y, LPPOINT previous), ())
GDI_SLOT(own, BOOL, MoveToEx, (double x, double y, LPPOINT previous), ())
GDI_SLOT(own, BOOL, PatBlt, (int x, int y, int width, int height, DWORD rop), ())
GDI_SLOT(own, BOOL, PatBlt, (double x, double y, double width, double height, DWORD rop), ())
GDI_SLOT(own, BOOL, Pie, (int left, int top, int right, int bottom, int x_start, int y_start, int x_end, int y_end), ())
GDI_SLOT(own, BOOL, Pie,
         (double left, double top, double right, double bottom, double x_start, double y_start, double x_end,
          double y_end),
         ())
GDI_SLOT(dc, BOOL, PlayMetaFile, (HMETAFILE metafile), (metafile))
GDI_SLOT(own, BOOL, PolyPolygon, (const POINT *points, const int *counts, int polygons), ())
GDI_SLOT(own, BOOL, PolyPolygon, (const double *points, const int *counts, int polygons), ())
GDI_SLOT(own, BOOL, PtVisible, (int x, int y), ())
GDI_SLOT(own, BOOL, PtVisible, (double x, double y), ())
GDI_SLOT(own, BOOL, RectVisible, (const RECT *rect), ())
GDI_SLOT(own, BOOL, RectVisible, (const double *rect), ())
GDI_SLOT(own, BOOL, Rectangle, (int left, int top, int right, int bottom), ())
GDI_SLOT(own, BOOL, Rectangle, (double left, double top, double right, double bottom), ())
GDI_SLOT(dc, BOOL, RestoreDC, (int level), (level))
GDI_SLOT(dc, HDC, ResetDCA, (const DEVMODEA *mode), (mode))
GDI_SLOT(dc, UINT, RealizePalette, (), ())
GDI_SLOT(own, BOOL, RoundRect, (int left, int top, int right, int bottom, int width, int height), ())
GDI_SLOT(own, BOOL, RoundRect, (double left, double top, double right, double bottom, double width, double height), ())
GDI_SLOT(dc, int, SaveDC, (), ())
GDI_SLOT(own, HGDIOBJ, SelectObject, (HGDIOBJ object), ())
GDI_SLOT(dc, HPALETTE, SelectPalette, (HPALETTE palette, BOOL background), (palette, background))
GDI_SLOT(dc, COLORREF, SetBkColor, (COLORREF colour), (colour))
GDI_SLOT(dc, int, SetBkMode, (int mode), (mode))
GDI_SLOT(dc, UINT, SetBoundsRect, (const RECT *bounds, UINT flags), (bounds, flags))
GDI_SLOT(dc, int, SetDIBits,
         (HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info, UINT usage),
         (bitmap, start, lines, bits, info, usage))
GDI_SLOT(dc, int, SetDIBitsToDevice,
         (int x, int y, DWORD width, DWORD height, int x_source, int y_source, UINT start, UINT lines, const void *bits,
          const BITMAPINFO *info, UINT usage),
         (x, y, width, height, x_source, y_source, start, lines, bits, info, usage))
GDI_SLOT(dc, DWORD, SetMapperFlags, (DWORD flags), (flags))
GDI_SLOT(dc, int, SetMapMode, (int mode), (mode))
GDI_SLOT(own, COLORREF, SetPixel, (int x, int y, COLORREF colour), ())
GDI_SLOT(own, COLORREF, SetPixel, (double x, double y, COLORREF colour), ())
GDI_SLOT(dc, int, SetPolyFillMode, (int mode), (mode))
GDI_SLOT(own, BOOL, StretchBlt,
         (int x, int y, int width, int height, HDC source, int x_source, int y_source, int source_width,
          int source_height, DWORD rop),
         ())
GDI_SLOT(own, BOOL, StretchBlt,
         (double x, double y, double width, double height, HDC source, double x_source, double y_source,
          double source_width, double source_height, DWORD rop),
         ())
GDI_SLOT(own, int, StretchDIBits,
         (int x, int y, int width, int height, int x_source, int y_source, int source_width, int source_height,
          const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop),
         ())
GDI_SLOT(own, int, StretchDIBits,
         (double x, double y, double width, double height, int x_source, int y_source, int source_width,
          int source_height, const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop),
         ())
GDI_SLOT(dc, int, SetROP2, (int mode), (mode))
GDI_SLOT(dc, int, SetStretchBltMode, (int mode), (mode))
GDI_SLOT(dc, UINT, SetSystemPaletteUse, (UINT use), (use))
GDI_SLOT(dc, int, SetTextCharacterExtra, (int extra), (extra))
GDI_SLOT(dc, COLORREF, SetTextColor, (COLORREF colour), (colour))
GDI_SLOT(dc, UINT, SetTextAlign, (UINT align), (align))
GDI_SLOT(dc, BOOL, SetTextJustification, (int extra, int breaks), (extra, breaks))
GDI_SLOT(dc, BOOL, UpdateColors, (), ())
GDI_SLOT(dc, BOOL, PlayMetaFileRecord, (LPHANDLETABLE table, LPMETARECORD record, UINT objects),
         (table, record, objects))
GDI_SLOT(dc, BOOL, EnumMetaFile, (HMETAFILE metafile, MFENUMPROC callback, LPARAM data), (metafile, callback, data))
GDI_SLOT(dc, BOOL, GetTextMetricsA, (LPTEXTMETRICA metrics), (metrics))
GDI_SLOT(plain, HBITMAP, CreateBitmap, (int width, int height, UINT planes, UINT bits_per_pixel, const void *bits),
         (width, height, planes, bits_per_pixel, bits))
GDI_SLOT(plain, HBITMAP, CreateBitmapIndirect, (const BITMAP *bitmap), (bitmap))
GDI_SLOT(plain, LONG, GetBitmapBits, (HBITMAP bitmap, LONG bytes, LPVOID bits), (bitmap, bytes, bits))
GDI_SLOT(plain, BOOL, GetBitmapDimensionEx, (HBITMAP bitmap, LPSIZE dimension), (bitmap, dimension))
GDI_SLOT(plain, LONG, SetBitmapBits, (HBITMAP bitmap, DWORD bytes, const void *bits), (bitmap, bytes, bits))
GDI_SLOT(dc, HDC, CreateCompatibleDC, (), ())
GDI_SLOT(plain, HDC, CreateDCA, (LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode),
         (driver, device, port, mode))
GDI_SLOT(plain, HDC, CreateICA, (LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode),
         (driver, device, port, mode))
GDI_SLOT(dc, BOOL, GetAspectRatioFilterEx, (LPSIZE ratio), (ratio))
GDI_SLOT(dc, COLORREF, GetBkColor, (), ())
GDI_SLOT(dc, int, GetBkMode, (), ())
GDI_SLOT(dc, BOOL, GetBrushOrgEx, (LPPOINT origin), (origin))
GDI_SLOT(dc, BOOL, GetCurrentPositionEx, (LPPOINT position), (position))
GDI_SLOT(dc, int, GetDeviceCaps, (int index), (index))
GDI_SLOT(dc, int, GetMapMode, (), ())
GDI_SLOT(dc, int, GetPolyFillMode, (), ())
GDI_SLOT(dc, int, GetStretchBltMode, (), ())
GDI_SLOT(dc, UINT, GetSystemPaletteEntries, (UINT start, UINT count, LPPALETTEENTRY entries), (start, count, entries))
GDI_SLOT(dc, UINT, GetSystemPaletteUse, (), ())
GDI_SLOT(dc, BOOL, GetViewportExtEx, (LPSIZE extent), (extent))
GDI_SLOT(dc, BOOL, GetViewportOrgEx, (LPPOINT origin), (origin))
GDI_SLOT(dc, BOOL, GetWindowExtEx, (LPSIZE extent), (extent))
GDI_SLOT(dc, BOOL, GetWindowOrgEx, (LPPOINT origin), (origin))
GDI_SLOT(dc, BOOL, OffsetViewportOrgEx, (int dx, int dy, LPPOINT previous), (dx, dy, previous))
GDI_SLOT(dc, BOOL, OffsetWindowOrgEx, (int dx, int dy, LPPOINT previous), (dx, dy, previous))
GDI_SLOT(dc, BOOL, ScaleViewportExtEx, (int x_num, int x_denom, int y_num, int y_denom, LPSIZE previous),
         (x_num, x_denom, y_num, y_denom, previous))
GDI_SLOT(dc, BOOL, ScaleWindowExtEx, (int x_num, int x_denom, int y_num, int y_denom, LPSIZE previous),
         (x_num, x_denom, y_num, y_denom, previous))
GDI_SLOT(dc, BOOL, SetViewportExtEx, (int x, int y, LPSIZE previous), (x, y, previous))
GDI_SLOT(dc, BOOL, SetViewportOrgEx, (int x, int y, LPPOINT previous), (x, y, previous))
GDI_SLOT(dc, BOOL, SetWindowExtEx, (int x, int y, LPSIZE previous), (x, y, previous))
GDI_SLOT(dc, BOOL, SetWindowOrgEx, (int x, int y, LPPOINT previous), (x, y, previous))
GDI_SLOT(dc, BOOL, SetBrushOrgEx, (int x, int y, LPPOINT previous), (x, y, previous))
GDI_SLOT(dc, BOOL, GetDCOrgEx, (LPPOINT origin), (origin))
GDI_SLOT(dc, int, GetDIBits, (HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage),
         (bitmap, start, lines, bits, info, usage))
GDI_SLOT(dc, COLORREF, GetPixel, (int x, int y), (x, y))
GDI_SLOT(own, BOOL, Polygon, (const double *points, int count), ())
GDI_SLOT(dc, BOOL, Polyline, (const POINT *points, int count), (points, count))
GDI_SLOT(own, BOOL, Polyline, (const double *points, int count), ())
GDI_SLOT(plain, HMETAFILE, CopyMetaFileA, (HMETAFILE metafile, LPCSTR file), (metafile, file))
GDI_SLOT(plain, BOOL, DeleteMetaFile, (HMETAFILE metafile), (metafile))
GDI_SLOT(plain, UINT, GetMetaFileBitsEx, (HMETAFILE metafile, UINT bytes, LPVOID buffer), (metafile, bytes, buffer))
GDI_SLOT(plain, HMETAFILE, GetMetaFileA, (LPCSTR file), (file))
GDI_SLOT(plain, HMETAFILE, SetMetaFileBitsEx, (UINT bytes, const BYTE *data), (bytes, data))
GDI_SLOT(plain, HBRUSH, CreateBrushIndirect, (const LOGBRUSH *brush), (brush))
GDI_SLOT(plain, HBRUSH, CreateHatchBrush, (int style, COLORREF colour), (style, colour))
GDI_SLOT(plain, HPEN, CreatePen, (int style, int width, COLORREF colour), (style, width, colour))
GDI_SLOT(plain, HBRUSH, CreateDIBPatternBrush, (HGLOBAL dib, UINT usage), (dib, usage))
GDI_SLOT(plain, HBRUSH, CreatePatternBrush, (HBITMAP bitmap), (bitmap))
GDI_SLOT(plain, HBRUSH, CreateSolidBrush, (COLORREF colour), (colour))
GDI_SLOT(plain, HPEN, CreatePenIndirect, (const LOGPEN *pen), (pen))
GDI_SLOT(plain, BOOL, DeleteObject, (HGDIOBJ object), (object))
GDI_SLOT(plain, DWORD, GetObjectType, (HGDIOBJ object), (object))
GDI_SLOT(plain, HGDIOBJ, GetStockObject, (int index), (index))
GDI_SLOT(plain, BOOL, UnrealizeObject, (HGDIOBJ object), (object))
GDI_SLOT(dc, BOOL, DPtoLP, (LPPOINT points, int count), (points, count))
GDI_SLOT(dc, BOOL, LPtoDP, (LPPOINT points, int count), (points, count))
GDI_SLOT(plain, BOOL, AnimatePalette, (HPALETTE palette, UINT start, UINT count, const PALETTEENTRY *entries),
         (palette, start, count, entries))
GDI_SLOT(plain, HPALETTE, CreatePalette, (const LOGPALETTE *palette), (palette))
GDI_SLOT(plain, UINT, GetNearestPaletteIndex, (HPALETTE palette, COLORREF colour), (palette, colour))
GDI_SLOT(plain, UINT, GetPaletteEntries, (HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries),
         (palette, start, count, entries))
GDI_SLOT(plain, BOOL, ResizePalette, (HPALETTE palette, UINT count), (palette, count))
GDI_SLOT(plain, UINT, SetPaletteEntries, (HPALETTE palette, UINT start, UINT count, const PALETTEENTRY *entries),
         (palette, start, count, entries))
GDI_SLOT(dc, int, StartDocA, (const DOCINFOA *document), (document))
GDI_SLOT(dc, int, EndDoc, (), ())
GDI_SLOT(dc, int, StartPage, (), ())
GDI_SLOT(dc, int, EndPage, (), ())
GDI_SLOT(dc, int, AbortDoc, (), ())
GDI_SLOT(dc, int, SetAbortProc, (ABORTPROC procedure), (procedure))
GDI_SLOT(dc, UINT, GetBoundsRect, (LPRECT bounds, UINT flags), (bounds, flags))
GDI_SLOT(dc, int, GetClipBox, (LPRECT box), (box))
GDI_SLOT(dc, DWORD, GetGlyphOutlineA,
         (UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD bytes, LPVOID buffer, const MAT2 *matrix),
         (character, format, metrics, bytes, buffer, matrix))
GDI_SLOT(dc, DWORD, GetFontData, (DWORD table, DWORD offset, LPVOID buffer, DWORD bytes),
         (table, offset, buffer, bytes))
GDI_SLOT(plain, BOOL, GetRasterizerCaps, (LPRASTERIZER_STATUS status, UINT bytes), (status, bytes))
GDI_SLOT(dc, int, GetTextCharacterExtra, (), ())
GDI_SLOT(dc, UINT, GetTextAlign, (), ())
GDI_SLOT(dc, COLORREF, GetTextColor, (), ())
GDI_SLOT(dc, BOOL, GetTextExtentPointA, (LPCSTR text, int count, LPSIZE size), (text, count, size))
GDI_SLOT(dc, BOOL, GetTextExtentExPointA,
         (LPCSTR text, int count, int max_extent, LPINT fit, LPINT extents, LPSIZE size),
         (text, count, max_extent, fit, extents, size))
GDI_SLOT(dc, DWORD, GetKerningPairsA, (DWORD pairs, LPKERNINGPAIR table), (pairs, table))
GDI_SLOT(plain, HFONT, CreateFontIndirectA, (const LOGFONTA *font), (font))
GDI_SLOT(plain, BOOL, CreateScalableFontResourceA, (DWORD hidden, LPCSTR resource, LPCSTR font_file, LPCSTR path),
         (hidden, resource, font_file, path))
GDI_SLOT(own, BOOL, ExtTextOutA,
         (int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const int *spacing), ())
GDI_SLOT(own, BOOL, ExtTextOutA,
         (double x, double y, UINT options, const RECT *rect, LPCSTR text, UINT count, const int *spacing), ())
GDI_SLOT(dc, BOOL, GetCharWidthA, (UINT first, UINT last, LPINT widths), (first, last, widths))
GDI_SLOT(dc, BOOL, GetCharABCWidthsA, (UINT first, UINT last, LPABC widths), (first, last, widths))
GDI_SLOT(dc, UINT, GetOutlineTextMetricsA, (UINT bytes, LPOUTLINETEXTMETRICA metrics), (bytes, metrics))
GDI_SLOT(dc, int, GetTextFaceA, (int bytes, LPSTR face), (bytes, face))
GDI_SLOT(plain, BOOL, RemoveFontResourceA, (LPCSTR file), (file))
GDI_SLOT(own, BOOL, TextOutA, (int x, int y, LPCSTR text, int count), ())
GDI_SLOT(own, BOOL, TextOutA, (double x, double y, LPCSTR text, int count), ())
#undef GDI_SLOT
