// The gdi stand-in's text (gdi.h): TextOutA and ExtTextOutA in the built-in font, scaled to the
// selected font's height and width and turned by its escapement in quarter turns.
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Draws text by scaling the built-in glyphs straight onto the context's bitmap. Both API calls
// check their input and pass draw_text a clip rectangle in device pixels. It lays the characters
// out along the baseline in text coordinates, and for_pixels maps each candidate bitmap pixel back
// to those coordinates, so enlarged or turned glyphs get no holes. With TA_UPDATECP the current
// position in the shared context state is both the start and the result, so successive calls
// continue one another.
constexpr std::int64_t max_cell = 4096;

// The font's cell on the bitmap: its height, a character's advance (the glyph's width), the
// ascent above the baseline and the quarter turns counterclockwise.
struct text_cell {
    std::int64_t height;
    std::int64_t width;
    std::int64_t ascent;
    int turns;
};

text_cell cell_of(const LOGFONTA &font) {
    text_cell cell;
    // Widened before the sign is dropped, because the lowest 32-bit value has no positive
    // counterpart. Heights 16 and -16 give the same cell.
    const std::int64_t height = std::llabs(std::int64_t(font.lfHeight)), width = std::llabs(std::int64_t(font.lfWidth));
    cell.height = std::clamp<std::int64_t>(height ? height : gdi_glyph_cell_height, 1, max_cell);
    // A width of 0 follows the height in the built-in proportions. Adding half the divisor rounds
    // to the nearest pixel, and the minimum of 1 keeps the later division by the width valid.
    cell.width = width ? std::min(width, max_cell)
                       : std::max<std::int64_t>(1, (cell.height * gdi_glyph_advance + gdi_glyph_cell_height / 2) /
                                                       gdi_glyph_cell_height);
    cell.ascent = (cell.height * gdi_glyph_height + gdi_glyph_cell_height / 2) / gdi_glyph_cell_height;
    // The escapement is in tenths of a degree and goes to the nearest quarter: 450 gives 1, 440
    // gives 0.
    const long quarters = std::lround(font.lfEscapement / 900.0);
    // The remainder of a negative number is negative in C++, so 4 is added: -900 gives -1, then 3.
    cell.turns = static_cast<int>(((quarters % 4) + 4) % 4);
    return cell;
}

// Where the text lies: its reference pixel on the bitmap and its turns. Text coordinates (u, v)
// run along the baseline and down across it from the reference point.
struct text_frame {
    std::int64_t x, y;
    int turns;

    // The bitmap offset of text point (u, v), and back.
    void offset_of(double u, double v, double &dx, double &dy) const {
        // Bitmap y grows downwards, so one turn sends u = 10 to dy = -10 and the text reads
        // upwards. text_of has to stay the exact inverse, case by case.
        switch (turns) {
        case 1: dx = v, dy = -u; break;
        case 2: dx = -u, dy = -v; break;
        case 3: dx = -v, dy = u; break;
        default: dx = u, dy = v; break;
        }
    }
    void text_of(double dx, double dy, double &u, double &v) const {
        switch (turns) {
        case 1: u = -dy, v = dx; break;
        case 2: u = -dx, v = -dy; break;
        case 3: u = dy, v = -dx; break;
        default: u = dx, v = dy; break;
        }
    }
};

// Calls paint(x, y, u, v) for every bitmap pixel inside clip whose centre falls in the text
// rectangle [u0, u1) x [v0, v1).
template <class Paint>
void for_pixels(const text_frame &frame, double u0, double v0, double u1, double v1, const RECT &clip, Paint paint) {
    double low_x = INFINITY, low_y = INFINITY, high_x = -INFINITY, high_y = -INFINITY;
    // A turn changes which corner is lowest, so all four are measured.
    for (auto [u, v] : {std::pair{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}) {
        double dx, dy;
        frame.offset_of(u, v, dx, dy);
        low_x = std::min(low_x, dx), high_x = std::max(high_x, dx);
        low_y = std::min(low_y, dy), high_y = std::max(high_y, dy);
    }
    // The bounds are cut to clip before the loops. paint writes with no check of its own, so clip
    // must lie within the bitmap.
    const auto from_x = std::max<double>(clip.left, std::floor(frame.x + low_x));
    const auto to_x = std::min<double>(clip.right, std::ceil(frame.x + high_x));
    const auto from_y = std::max<double>(clip.top, std::floor(frame.y + low_y));
    const auto to_y = std::min<double>(clip.bottom, std::ceil(frame.y + high_y));
    for (auto y = static_cast<std::int64_t>(from_y); y < static_cast<std::int64_t>(to_y); ++y)
        for (auto x = static_cast<std::int64_t>(from_x); x < static_cast<std::int64_t>(to_x); ++x) {
            double u, v;
            frame.text_of(double(x - frame.x) + 0.5, double(y - frame.y) + 0.5, u, v);
            // Half-open edges give a pixel centre on the border of two adjoining cells to just one
            // of them.
            if (u >= u0 && u < u1 && v >= v0 && v < v1)
                paint(x, y, u - u0, v - v0);
        }
}

RECT intersect(const RECT &a, const RECT &b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

void fill_rect(gdi_bitmap &b, const RECT &rect, std::uint32_t colour) {
    // Rectangles that don't meet give a right edge left of the left one, or a bottom above the
    // top, which the loop and the zero minimum below treat as empty.
    const RECT r = intersect(rect, {0, 0, b.width, b.height});
    for (LONG y = r.top; y < r.bottom; ++y)
        std::fill_n(&gdi_pixel_at(b, r.left, y), std::max<LONG>(r.right - r.left, 0), colour);
}

// Draws count characters at logical (x, y), or at the current position with TA_UPDATECP,
// which then moves on; clip (device) bounds what is painted.
void draw_text(gdi_dc &dc, int x, int y, LPCSTR text, std::size_t count, const int *spacing, const RECT &clip) {
    gdi_dc_state &state = dc.state;
    const text_cell cell = cell_of(state.font->logical);
    const bool update = (state.text_align & TA_UPDATECP) != 0;
    const POINT reference = update ? gdi_to_device(state, state.position.x, state.position.y)
                                   : gdi_to_device(state, x, y);
    const text_frame frame{reference.x, reference.y, cell.turns};

    std::vector<std::int64_t> starts(count);
    std::int64_t width = 0;
    for (std::size_t i = 0; i < count; ++i) {
        starts[i] = width;
        // Given spacing replaces both the cell width and the extra. Otherwise, with width 8 and
        // extra 2, characters start at 0, 10 and 20.
        width += spacing ? spacing[i] : cell.width + state.char_extra;
    }
    width = std::max<std::int64_t>(width, 0);
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so each serves as
    // the mask and the results are compared whole.
    const UINT horizontal = state.text_align & TA_CENTER, vertical = state.text_align & TA_BASELINE;
    const double u0 = horizontal == TA_CENTER ? -double(width) / 2 : horizontal == TA_RIGHT ? -double(width) : 0;
    const double v0 = vertical == TA_BASELINE ? -double(cell.ascent) : vertical == TA_BOTTOM ? -double(cell.height) : 0;

    gdi_bitmap &bitmap = *dc.bitmap;
    // Painted for the whole line before any ink, since a background per character could cover a
    // neighbour's overlapping glyph.
    if (state.bk_mode == OPAQUE) {
        const std::uint32_t background = gdi_pixel_of(state.bk_colour);
        for_pixels(
            frame, u0, v0, u0 + double(width), v0 + double(cell.height), clip,
            [&](std::int64_t px, std::int64_t py, double, double) { gdi_pixel_at(bitmap, px, py) = background; });
    }
    const std::uint32_t ink = gdi_pixel_of(state.text_colour);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t *rows = gdi_glyph_rows(static_cast<unsigned char>(text[i]));
        // A character without a glyph still takes up its advance, counted above.
        if (!rows)
            continue;
        const double left = u0 + double(starts[i]);
        for_pixels(frame, left, v0, left + double(cell.width), v0 + double(cell.height), clip,
                   [&](std::int64_t px, std::int64_t py, double u, double v) {
                       const auto column = static_cast<int>(u * gdi_glyph_advance / double(cell.width));
                       const auto row = static_cast<int>(v * gdi_glyph_cell_height / double(cell.height));
                       // The highest bit is the leftmost column. Columns and rows past the glyph
                       // are the gap between characters and lines, and the row is tested before
                       // rows is read.
                       if (column < gdi_glyph_width && row < gdi_glyph_height && (rows[row] & (0x80 >> column)))
                           gdi_pixel_at(bitmap, px, py) = ink;
                   });
    }
    if (update && horizontal != TA_CENTER) {
        double dx, dy;
        // Right-aligned text moves the position back to its left end, and centred text leaves it
        // alone. The step is turned with the text.
        frame.offset_of(horizontal == TA_RIGHT ? -double(width) : double(width), 0, dx, dy);
        state.position = gdi_to_logical(state, reference.x + std::llround(dx), reference.y + std::llround(dy));
    }
}

} // namespace

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    gdi_call_scope call("TextOutA", dc, dc, x, y, count);
    // A negative count would become a huge size in the cast, so it is kept from the log and
    // refused below.
    if (count > 0)
        call.log_text(text, static_cast<std::size_t>(count));
    if (!call.dc())
        return gdi_refuse(FALSE);
    if (count < 0 || (count > 0 && !text))
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    gdi_dc &live = *call.dc();
    const RECT bitmap{0, 0, live.bitmap->width, live.bitmap->height};
    draw_text(live, x, y, text, static_cast<std::size_t>(count), nullptr, bitmap);
    return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const int *spacing) {
    gdi_call_scope call("ExtTextOutA", dc, dc, x, y, options, count, spacing);
    call.log_rect(rect);
    call.log_text(text, count);
    if (!call.dc())
        return gdi_refuse(FALSE);
    if (count > 0 && !text)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    gdi_dc &live = *call.dc();
    RECT clip{0, 0, live.bitmap->width, live.bitmap->height};
    if (rect) {
        const RECT box = gdi_device_rect(live.state, *rect);
        // The fill depends on this flag alone, not on the background mode, and happens even with
        // no characters. It comes first so that the text lies on top.
        if (options & ETO_OPAQUE)
            fill_rect(*live.bitmap, box, gdi_pixel_of(live.state.bk_colour));
        if (options & ETO_CLIPPED)
            clip = intersect(clip, box);
    }
    draw_text(live, x, y, text, count, spacing, clip);
    return TRUE;
}
