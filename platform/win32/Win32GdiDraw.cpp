/*
 * Paints GDI shapes, blits, control frames and image lists in software, writing 32-bit pixels
 * obtained through XxxGdiDcPixels, and lays out text whose glyphs go to ExtTextOutA. Pens,
 * brushes, image lists and the selections of each DC live in one shared state behind one mutex,
 * and a handle is the address of an object that state owns. Most drawing calls copy the pen and
 * brush under the lock, release it, then paint through Put and Fill, which clip to the bitmap. The
 * mutex is not recursive, so code holding it must not call Target, BrushColour or another function
 * that locks.
 */
#include "platform/win32/Win32GdiDraw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"

namespace {
namespace draw {

// Indexed by the Win32 COLOR_ constants, so the order is fixed: entry 5 is COLOR_WINDOW (white)
// and entry 15 is COLOR_3DFACE (192 grey). GetSysColor, GetSysColorBrush and BrushColour take
// their upper bound from the size of this table.
constexpr std::array<COLORREF, 25> kSystemColours = {
    RGB(200, 200, 200), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225)};

// A pen stays in SDrawState::pens until XxxGdiDrawDelete erases it, which needs both stock to be
// false and selections to be zero or less.
struct SPen {
  COLORREF colour = 0;
  int width = 1;
  // Set for PS_NULL pens and NULL_PEN: outlines are skipped, though the pen can still be selected
  // and LineTo still moves the position.
  bool none = false;
  bool stock = false;
  // How many DCs hold the pen through XxxGdiDrawSelect. The default pen that DcState hands out is
  // not counted, which does no harm because stock pens are never erased, whatever their count.
  int selections = 0;
};

struct SBrush {
  COLORREF colour = 0;
  bool none = false;
  bool stock = false;
  int selections = 0;
};

// Both pointers are set by DcState before anyone else sees the entry, so users follow them without
// a null test. They stay valid because a selected object that is not stock cannot be deleted.
struct SDcState {
  SPen* pen = nullptr;
  SBrush* brush = nullptr;
  POINT position{0, 0};
};

// Both vectors run row by row, with pixel (x, y) at y * width + x, and have the list's width times
// height entries. A false entry in shown leaves the target untouched.
struct SImage {
  std::vector<COLORREF> pixels;
  std::vector<bool> shown;
};

struct SImageList {
  int width = 0;
  int height = 0;
  std::vector<SImage> images;
};

// The maps are keyed by the address of the object they own. A handle from a caller is only looked
// up, never followed, so an unknown or already deleted one is simply not found.
struct SDrawState {
  std::mutex lock;
  std::map<void*, std::unique_ptr<SPen>> pens;
  std::map<void*, std::unique_ptr<SBrush>> brushes;
  // Entries appear on first use of a DC and go in XxxGdiDrawForgetDc. References into a std::map
  // survive later insertions, so DcState can return one.
  std::map<HDC, SDcState> dcs;
  std::map<void*, std::unique_ptr<SImageList>> lists;
  std::array<SBrush*, kSystemColours.size()> systemBrushes{};
  // Indexed by the GetStockObject constants. Only the brush and pen slots, 0 to NULL_PEN, are
  // filled; the GUI font is kept by GetStockObject itself.
  std::array<void*, 18> stock{};
  bool stockMade = false;
};

SDrawState& State() {
  // The static is initialised once even if several threads arrive together. As no destructor runs
  // at exit, handles can still be looked up by code that runs late in shutdown.
  static auto* state = new SDrawState;  // lives until the process ends
  return *state;
}

// The caller must hold the lock. The top byte of the colour is dropped so that stored colours
// compare equal to those Get builds from pixels.
SBrush* AddBrush(SDrawState& state, COLORREF colour, bool none, bool stock) {
  auto brush = std::make_unique<SBrush>();
  brush->colour = colour & 0x00FFFFFFu;
  brush->none = none;
  brush->stock = stock;
  // The address is taken before the move empties the unique_ptr; it serves as both map key and
  // handle.
  SBrush* raw = brush.get();
  state.brushes[raw] = std::move(brush);
  return raw;
}

SPen* AddPen(SDrawState& state, COLORREF colour, int width, bool none, bool stock) {
  auto pen = std::make_unique<SPen>();
  pen->colour = colour & 0x00FFFFFFu;
  // A width of 0, which CreatePen accepts, becomes 1, so Line and Rectangle can count on at least
  // one pixel.
  pen->width = std::max(width, 1);
  pen->none = none;
  pen->stock = stock;
  SPen* raw = pen.get();
  state.pens[raw] = std::move(pen);
  return raw;
}

// The stock pens and brushes; the state must be locked.
void EnsureStock(SDrawState& state) {
  // Runs its body once per process. Callers that may be the first to need a stock object call this
  // beforehand, so the order in which the public functions are used does not matter.
  if (state.stockMade) return;
  state.stockMade = true;
  state.stock[WHITE_BRUSH] = AddBrush(state, RGB(255, 255, 255), false, true);
  state.stock[LTGRAY_BRUSH] = AddBrush(state, RGB(192, 192, 192), false, true);
  state.stock[GRAY_BRUSH] = AddBrush(state, RGB(128, 128, 128), false, true);
  state.stock[DKGRAY_BRUSH] = AddBrush(state, RGB(64, 64, 64), false, true);
  state.stock[BLACK_BRUSH] = AddBrush(state, RGB(0, 0, 0), false, true);
  // The null brush has a colour too, but none is what counts: BrushColour returns false for it and
  // Target reports no brush.
  state.stock[NULL_BRUSH] = AddBrush(state, 0, true, true);
  state.stock[WHITE_PEN] = AddPen(state, RGB(255, 255, 255), 1, false, true);
  state.stock[BLACK_PEN] = AddPen(state, RGB(0, 0, 0), 1, false, true);
  state.stock[NULL_PEN] = AddPen(state, 0, 1, true, true);
  // These are marked as stock, so deleting a handle from GetSysColorBrush reports success and
  // keeps the brush for the next caller.
  for (size_t i = 0; i < kSystemColours.size(); ++i) state.systemBrushes[i] = AddBrush(state, kSystemColours[i], false, true);
}

// The DC's pen and brush; the state must be locked.
SDcState& DcState(SDrawState& state, HDC dc) {
  EnsureStock(state);
  auto it = state.dcs.find(dc);
  if (it != state.dcs.end()) return it->second;
  SDcState& entry = state.dcs[dc];
  // A DC starts with a black pen, a white brush and the position (0, 0). The entry must be
  // complete before it is returned, since Target reads through both pointers at once.
  entry.pen = static_cast<SPen*>(state.stock[BLACK_PEN]);
  entry.brush = static_cast<SBrush*>(state.stock[WHITE_BRUSH]);
  return entry;
}

// What drawing on a DC needs, read once per call.
struct STarget {
  // A view of the DC's bitmap, not a copy: writing through it changes the bitmap. The other fields
  // are copies, so a pen or brush changed during the drawing does not affect it.
  SXxxGdiPixels pixels;
  COLORREF penColour = 0;
  int penWidth = 1;
  bool pen = false;
  COLORREF brushColour = 0;
  bool brush = false;
};

// On failure the last error is set and the caller only has to return its own failure value. On
// success the lock is free again, so the caller may go on to BrushColour or lock the state itself.
bool Target(HDC dc, STarget* target) {
  if (!XxxGdiDcPixels(dc, &target->pixels) || target->pixels.bits == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  SDrawState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  SDcState& entry = DcState(state, dc);
  target->pen = !entry.pen->none;
  target->penColour = entry.pen->colour;
  target->penWidth = entry.pen->width;
  target->brush = !entry.brush->none;
  target->brushColour = entry.brush->colour;
  return true;
}

// The colour of a brush handle (a system colour index plus one counts);
// false for no brush or the null brush.
bool BrushColour(HBRUSH handle, COLORREF* colour, bool* known) {
  *known = true;
  // Win32 lets a caller pass a colour index plus one in place of a brush. COLOR_WINDOW + 1 is 6,
  // which reads entry 5, white. Such small values cannot be heap addresses, so they never clash
  // with a real handle.
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value >= 1 && value <= kSystemColours.size()) {
    *colour = kSystemColours[value - 1];
    return true;
  }
  SDrawState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  EnsureStock(state);
  auto it = state.brushes.find(handle);
  if (it == state.brushes.end()) {
    *known = false;
    // Here known is false, while the null brush below also returns false but leaves known true.
    // FillRect and FrameRect turn the first into 0 and the second into 1, a success that paints
    // nothing.
    return false;
  }
  *colour = it->second->colour;
  return !it->second->none;
}

// The bounds test makes this the clipping step for lines, polygons, scaled blits and images, so
// their callers may pass coordinates outside the bitmap.
void Put(const SXxxGdiPixels& pixels, LONG x, LONG y, COLORREF colour) {
  if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) return;
  BYTE* p = pixels.Pixel(x, y);
  // A COLORREF is 0x00BBGGRR, while the bitmap stores blue, green, red and an unused byte.
  // RGB(255, 0, 0) is 0x000000FF and is written as 0, 0, 255, 0.
  p[0] = static_cast<BYTE>(colour >> 16);
  p[1] = static_cast<BYTE>(colour >> 8);
  p[2] = static_cast<BYTE>(colour);
  p[3] = 0;
}

// Has no bounds test, unlike Put: the caller must make sure that the point lies in the bitmap. The
// top byte of the result is 0.
COLORREF Get(const SXxxGdiPixels& pixels, LONG x, LONG y) {
  const BYTE* p = pixels.Pixel(x, y);
  return RGB(p[2], p[1], p[0]);
}

// The right and bottom edges are left out, as in a Win32 RECT: left 2 and right 5 paint columns 2,
// 3 and 4. The rectangle is clipped first, and an empty or reversed one paints nothing.
void Fill(const SXxxGdiPixels& pixels, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
  left = std::max<LONG>(left, 0);
  top = std::max<LONG>(top, 0);
  right = std::min(right, pixels.width);
  bottom = std::min(bottom, pixels.height);
  // Needed before Pixel is called: a rectangle to the right of the bitmap has a left beyond its
  // last column. An empty height needs no test because the row loop then does not run.
  if (left >= right) return;
  const BYTE b = static_cast<BYTE>(colour >> 16), g = static_cast<BYTE>(colour >> 8), r = static_cast<BYTE>(colour);
  for (LONG y = top; y < bottom; ++y) {
    BYTE* p = pixels.Pixel(left, y);
    for (LONG x = left; x < right; ++x, p += 4) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 0;
    }
  }
}

// Draws a one-pixel border inside the rectangle. The four strips share their corners, which is
// harmless as they have one colour. For a rectangle one pixel high the top and bottom strips are
// the same row.
void Frame(const SXxxGdiPixels& pixels, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  Fill(pixels, r.left, r.top, r.right, r.top + 1, colour);
  Fill(pixels, r.left, r.bottom - 1, r.right, r.bottom, colour);
  Fill(pixels, r.left, r.top, r.left + 1, r.bottom, colour);
  Fill(pixels, r.right - 1, r.top, r.right, r.bottom, colour);
}

// A line from (x0, y0) to (x1, y1), the end left out.
void Line(const SXxxGdiPixels& pixels, LONG x0, LONG y0, LONG x1, LONG y1, COLORREF colour, int width) {
  // Bresenham's algorithm with one error term for all directions; dy is kept negative. From (0, 0)
  // to (4, 2), dx is 4, dy is -2 and error starts at 2, which paints (0, 0), (1, 1), (2, 1) and
  // (3, 2). Equal end points paint nothing.
  const LONG dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  LONG error = dx + dy;
  LONG x = x0, y = y0;
  // A wide line stamps a square at every step. Width 3 gives before = 1 and covers x - 1 to x + 1;
  // width 2 gives 0 and covers x and x + 1.
  const int before = (width - 1) / 2;
  while (x != x1 || y != y1) {
    if (width <= 1) {
      Put(pixels, x, y, colour);
    } else {
      Fill(pixels, x - before, y - before, x - before + width, y - before + width, colour);
    }
    // Taken once, before either test, because both must judge the same error. The first test
    // changes error, and a diagonal step needs both branches.
    const LONG twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// Limits sizes in both directions, keeping the sign that Stretch uses for mirroring. It also keeps
// std::abs away from the lowest int, whose positive value does not fit.
LONG ClampSize(int value) { return std::clamp(value, -16384, 16384); }

// Combines a source pixel with the target pixel by the raster operation.
bool Combine(DWORD rop, COLORREF source, COLORREF target, COLORREF brush, COLORREF* result) {
  // The cases handled here are also the list of supported operations: Stretch calls this once with
  // zeros to find out whether an operation is known before it draws anything.
  switch (rop) {
    case SRCCOPY: *result = source; return true;
    case SRCAND: *result = source & target; return true;
    case SRCPAINT: *result = source | target; return true;
    case SRCINVERT: *result = (source ^ target) & 0x00FFFFFFu; return true;
    case PATCOPY: *result = brush; return true;
    case BLACKNESS: *result = 0; return true;
    case WHITENESS: *result = 0x00FFFFFFu; return true;
    default: return false;
  }
}

// Must agree with the cases in Combine that read source. For the other operations Stretch never
// looks at the source DC, so it may be null.
bool NeedsSource(DWORD rop) { return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT; }

// A copy of the source's pixels, so that a blit within one bitmap reads
// what was there before.
std::vector<COLORREF> Snapshot(const SXxxGdiPixels& pixels) {
  // Holds the whole source bitmap without padding, one COLORREF per pixel with the top row first,
  // whatever the size of the blit. Stretch finds a pixel at sy * width + sx.
  std::vector<COLORREF> copy(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  for (LONG y = 0; y < pixels.height; ++y) {
    for (LONG x = 0; x < pixels.width; ++x) copy[static_cast<size_t>(y) * pixels.width + x] = Get(pixels, x, y);
  }
  return copy;
}

// An unscaled, unmirrored copy: the rectangle clipped to both bitmaps, taken
// row by row through a buffer so that a copy within one bitmap reads what
// was there before. Gives the same pixels as the general path below.
void CopyUnscaled(const SXxxGdiPixels& to, const SXxxGdiPixels& from, int x, int y, int width, int height,
                  int sourceX, int sourceY) {
  int left = 0, top = 0, right = width, bottom = height;
  // The four limits count from the corner of the rectangle, so one clip serves both bitmaps. With
  // x = -3 and sourceX = 0, left becomes 3, and target column 0 gets source column 3.
  left = std::max({left, -x, -sourceX});
  top = std::max({top, -y, -sourceY});
  right = std::min({right, static_cast<int>(to.width) - x, static_cast<int>(from.width) - sourceX});
  bottom = std::min({bottom, static_cast<int>(to.height) - y, static_cast<int>(from.height) - sourceY});
  if (left >= right || top >= bottom) return;
  const size_t rowBytes = static_cast<size_t>(right - left) * 4;
  auto copyRow = [](BYTE* out, const BYTE* in, int count) {
    for (int column = 0; column < count; ++column, in += 4, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      // The unused byte is cleared rather than copied, as Put does, so both blit paths leave the
      // same bytes.
      out[3] = 0;
    }
  };
  // Different bitmaps cannot overlap, so rows are copied directly. The same bitmap needs the
  // buffer below: moving a block down by one row would otherwise read rows that were just
  // overwritten.
  if (to.bits != from.bits) {
    for (int row = top; row < bottom; ++row) {
      copyRow(to.Pixel(x + left, y + row), from.Pixel(sourceX + left, sourceY + row), right - left);
    }
    return;
  }
  std::vector<BYTE> block(rowBytes * static_cast<size_t>(bottom - top));
  for (int row = top; row < bottom; ++row) {
    std::memcpy(&block[rowBytes * static_cast<size_t>(row - top)], from.Pixel(sourceX + left, sourceY + row), rowBytes);
  }
  for (int row = top; row < bottom; ++row) {
    copyRow(to.Pixel(x + left, y + row), &block[rowBytes * static_cast<size_t>(row - top)], right - left);
  }
}

// BitBlt, StretchBlt and TransparentBlt all end up here. Each target pixel looks up its own source
// pixel, so enlarging leaves no gaps and shrinking skips pixels without blending them. With keyed
// set, source pixels equal to key leave the target as it was.
BOOL Stretch(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
             int sourceWidth, int sourceHeight, DWORD rop, bool keyed, COLORREF key) {
  STarget to;
  if (!Target(target, &to)) return FALSE;
  COLORREF unused = 0;
  // The dry run rejects an unknown operation before anything is painted, which is why the result
  // of the later Combine call can be ignored.
  if (!Combine(rop, 0, 0, 0, &unused)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  width = ClampSize(width);
  height = ClampSize(height);
  sourceWidth = ClampSize(sourceWidth);
  sourceHeight = ClampSize(sourceHeight);
  SXxxGdiPixels from{};
  std::vector<COLORREF> copy;
  if (NeedsSource(rop)) {
    if (!XxxGdiDcPixels(source, &from) || from.bits == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Only a plain copy takes the short cut. A key, another operation, a change of size or a
    // negative size needs the decision per pixel made below.
    if (rop == SRCCOPY && !keyed && width > 0 && height > 0 && width == sourceWidth && height == sourceHeight) {
      CopyUnscaled(to.pixels, from, x, y, width, height, sourceX, sourceY);
      return TRUE;
    }
    copy = Snapshot(from);
  }
  if (width == 0 || height == 0) return TRUE;
  const int w = std::abs(width), h = std::abs(height);
  const int sw = std::abs(sourceWidth), sh = std::abs(sourceHeight);
  // Both rectangles from their top left corners; a size whose sign differs
  // from the other's mirrors.
  const int targetLeft = width > 0 ? x : x + width, targetTop = height > 0 ? y : y + height;
  const int sourceLeft = sourceWidth >= 0 ? sourceX : sourceX + sourceWidth;
  const int sourceTop = sourceHeight >= 0 ? sourceY : sourceY + sourceHeight;
  // Two negative widths cancel out, since the source and the target are then both reversed. Only
  // differing signs mirror the picture.
  const bool mirrorX = (width < 0) != (sourceWidth < 0), mirrorY = (height < 0) != (sourceHeight < 0);
  for (int row = 0; row < h; ++row) {
    const int ty = targetTop + row;
    if (ty < 0 || ty >= to.pixels.height) continue;
    for (int column = 0; column < w; ++column) {
      const int tx = targetLeft + column;
      if (tx < 0 || tx >= to.pixels.width) continue;
      COLORREF pixel = 0;
      if (NeedsSource(rop)) {
        // An empty source rectangle has no pixel to take, so the target stays as it is and the
        // call still succeeds.
        if (sw == 0 || sh == 0) continue;
        // The source pixel under the centre of the target pixel.
        const long long fx = (static_cast<long long>(column) * 2 + 1) * sw / (2LL * w);
        const long long fy = (static_cast<long long>(row) * 2 + 1) * sh / (2LL * h);
        const long long sx = sourceLeft + (mirrorX ? sw - 1 - fx : fx);
        const long long sy = sourceTop + (mirrorY ? sh - 1 - fy : fy);
        // Source positions outside the bitmap leave the target pixel unchanged; they are not read
        // as black.
        if (sx < 0 || sy < 0 || sx >= from.width || sy >= from.height) continue;
        pixel = copy[static_cast<size_t>(sy) * from.width + static_cast<size_t>(sx)];
        if (keyed && pixel == key) continue;
      }
      COLORREF result = 0;
      Combine(rop, pixel, Get(to.pixels, tx, ty), to.brushColour, &result);
      Put(to.pixels, tx, ty, result);
    }
  }
  return TRUE;
}

// A character's advance.
int Advance(HDC dc, BYTE character) {
  // The advance is the space before the glyph, the glyph and the space after it. The outer two can
  // be negative, so the int cast keeps the unsigned abcB from turning the whole sum unsigned.
  ABC abc{};
  if (!GetCharABCWidthsA(dc, character, character, &abc)) return 0;
  return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
}

// Adds up single advances without kerning. Layout, alignment, ellipsis and underline positions all
// measure this way, so they agree with one another.
int Width(HDC dc, const std::string& text) {
  int width = 0;
  for (char c : text) width += Advance(dc, static_cast<BYTE>(c));
  return width;
}

// A line of DrawTextA after the prefix characters: its text and the index
// of the character to underline (-1 for none).
struct SLine {
  std::string text;
  int underline = -1;
};

// With prefix set, "&&" gives one "&", and a single "&" is dropped and marks the character after
// it. "Save && E&xit" becomes "Save & Exit" with underline = 8. The last mark wins, and an "&" at
// the very end just disappears.
SLine Prefixed(const std::string& raw, bool prefix) {
  SLine line;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (prefix && raw[i] == '&') {
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        line.text += '&';
        ++i;
      } else if (i + 1 < raw.size()) {
        // The current length is the index the next character will get. That character is sure to
        // follow, so underline is always a valid index into the finished text, and DrawTextA
        // relies on this.
        line.underline = static_cast<int>(line.text.size());
      }
      continue;
    }
    line.text += raw[i];
  }
  return line;
}

// The lines of DrawTextA: split at new lines, broken at spaces to fit width
// with DT_WORDBREAK.
std::vector<SLine> Lines(HDC dc, const std::string& text, UINT format, LONG width) {
  std::vector<std::string> raw;
  if ((format & DT_SINGLELINE) != 0) {
    std::string joined;
    // Line breaks are removed, not turned into spaces, so "a\nb" becomes "ab".
    for (char c : text) {
      if (c != '\r' && c != '\n') joined += c;
    }
    raw.push_back(joined);
  } else {
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') continue;
      if (text[i] == '\n') {
        raw.push_back(current);
        current.clear();
      } else {
        current += text[i];
      }
    }
    // The last line is added even when empty. There is always at least one line, so DrawTextA
    // returns at least one line height, even for empty text.
    raw.push_back(current);
  }
  std::vector<SLine> lines;
  const bool prefix = (format & DT_NOPREFIX) == 0;
  for (const std::string& each : raw) {
    // Prefixes are resolved line by line after the split, so an underline index counts from the
    // start of its own line. DT_SINGLELINE overrides DT_WORDBREAK.
    if ((format & DT_WORDBREAK) == 0 || (format & DT_SINGLELINE) != 0) {
      lines.push_back(Prefixed(each, prefix));
      continue;
    }
    // Words go on the line while it fits; a word alone on a line stays whole.
    std::string current;
    size_t start = 0;
    // The comparison includes the end, so an empty line still makes one pass with an empty word
    // and stays in the result as a blank line.
    while (start <= each.size()) {
      size_t end = each.find(' ', start);
      if (end == std::string::npos) end = each.size();
      const std::string word = each.substr(start, end - start);
      const std::string tried = current.empty() ? word : current + " " + word;
      // The measured text has its prefix characters resolved, because an "&" that is not drawn
      // must not use up width. The unresolved text is kept in current, so each "&" stays with its
      // word.
      if (!current.empty() && Width(dc, Prefixed(tried, prefix).text) > width) {
        lines.push_back(Prefixed(current, prefix));
        current = word;
      } else {
        current = tried;
      }
      start = end + 1;
    }
    lines.push_back(Prefixed(current, prefix));
  }
  return lines;
}

}  // namespace draw
}  // namespace

COLORREF GetSysColor(int index) {
  // An index out of range gives 0, which is also the value of black, so the result alone does not
  // reveal a bad index.
  if (index < 0 || static_cast<size_t>(index) >= draw::kSystemColours.size()) return 0;
  return draw::kSystemColours[static_cast<size_t>(index)];
}

// The brush belongs to the shared state and the same handle comes back on every call for one
// index.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || static_cast<size_t>(index) >= draw::kSystemColours.size()) return nullptr;
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  draw::EnsureStock(state);
  return state.systemBrushes[static_cast<size_t>(index)];
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  // PS_DASH and PS_DOT are accepted, but AddPen is not told the style, so they draw as solid
  // lines.
  if ((style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) || width < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  return draw::AddPen(state, colour, width, style == PS_NULL, false);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  return draw::AddBrush(state, colour, false, false);
}

HGDIOBJ GetStockObject(int index) {
  if (index == DEFAULT_GUI_FONT) {
    // Created on the first request and shared from then on, before the lock is taken. The negative
    // height asks for a character height of 11 units rather than a cell height.
    static HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
    return font;
  }
  // The range is exactly the slots that EnsureStock fills, so an accepted index never returns an
  // empty one.
  if (index < 0 || index > NULL_PEN) return nullptr;
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  draw::EnsureStock(state);
  return state.stock[static_cast<size_t>(index)];
}

// Returns false, with previous untouched and the DC unchanged, when the handle is neither a pen
// nor a brush, so the caller can tell that the object is of another kind.
bool XxxGdiDrawSelect(HDC dc, HGDIOBJ object, HGDIOBJ* previous) {
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  draw::EnsureStock(state);
  auto pen = state.pens.find(object);
  auto brush = state.brushes.find(object);
  if (pen == state.pens.end() && brush == state.brushes.end()) return false;
  draw::SDcState& entry = draw::DcState(state, dc);
  if (pen != state.pens.end()) {
    *previous = entry.pen;
    // The old object is released before the new one is counted. Selecting the pen that is already
    // selected therefore goes down by one and up by one, and the count stays right.
    --entry.pen->selections;
    entry.pen = pen->second.get();
    ++entry.pen->selections;
  } else {
    *previous = entry.brush;
    --entry.brush->selections;
    entry.brush = brush->second.get();
    ++entry.brush->selections;
  }
  return true;
}

// The return value says whether the handle was a pen or brush; deleted says how it went. A stock
// object reports TRUE but stays, and a selected one reports FALSE and stays usable.
bool XxxGdiDrawDelete(HGDIOBJ object, BOOL* deleted) {
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto pen = state.pens.find(object);
  if (pen != state.pens.end()) {
    *deleted = pen->second->stock || pen->second->selections <= 0 ? TRUE : FALSE;
    // The result is written on the line above because erasing destroys the pen and leaves the
    // iterator invalid.
    if (!pen->second->stock && pen->second->selections <= 0) state.pens.erase(pen);
    return true;
  }
  auto brush = state.brushes.find(object);
  if (brush != state.brushes.end()) {
    *deleted = brush->second->stock || brush->second->selections <= 0 ? TRUE : FALSE;
    if (!brush->second->stock && brush->second->selections <= 0) state.brushes.erase(brush);
    return true;
  }
  return false;
}

// Has to run when a DC goes away. Otherwise its pen and brush stay counted as selected and cannot
// be deleted, and a later DC with the same handle value would inherit its position and selections.
void XxxGdiDrawForgetDc(HDC dc) {
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.dcs.find(dc);
  if (it == state.dcs.end()) return;
  --it->second.pen->selections;
  --it->second.brush->selections;
  state.dcs.erase(it);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  draw::STarget target;
  if (rect == nullptr || !draw::Target(dc, &target)) return 0;
  COLORREF colour = 0;
  bool known = false;
  // A missing brush ends the call here: the null brush is a success without paint, and an unknown
  // handle is a failure.
  if (!draw::BrushColour(brush, &colour, &known)) return known ? 1 : 0;
  draw::Fill(target.pixels, rect->left, rect->top, rect->right, rect->bottom, colour);
  return 1;
}

// Uses the brush, not the DC's pen, and the border is one pixel wide whatever the pen's width.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  draw::STarget target;
  if (rect == nullptr || !draw::Target(dc, &target)) return 0;
  COLORREF colour = 0;
  bool known = false;
  if (!draw::BrushColour(brush, &colour, &known)) return known ? 1 : 0;
  draw::Frame(target.pixels, *rect, colour);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  draw::STarget target;
  if (!draw::Target(dc, &target)) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // The border lies wholly inside the rectangle and the brush fills what is left. For 10 by 10
  // with a pen of width 2, frames are drawn at insets 0 and 1 and the brush covers columns 2 to 7.
  // Without a pen the brush fills everything.
  const int edge = target.pen ? target.penWidth : 0;
  if (target.brush) draw::Fill(target.pixels, left + edge, top + edge, right - edge, bottom - edge, target.brushColour);
  if (target.pen) {
    // Each pass draws a frame one pixel further in. Once the insets meet in a small rectangle,
    // Frame finds nothing left and returns.
    for (int i = 0; i < edge; ++i) draw::Frame(target.pixels, RECT{left + i, top + i, right - i, bottom - i}, target.penColour);
  }
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  SXxxGdiPixels pixels;
  if (!XxxGdiDcPixels(dc, &pixels) || x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) {
    // The failure value has all bits set, so it cannot be mistaken for a colour, whose top byte is
    // 0.
    return static_cast<COLORREF>(-1);
  }
  draw::Put(pixels, x, y, colour & 0x00FFFFFFu);
  return colour & 0x00FFFFFFu;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  SXxxGdiPixels pixels;
  if (!XxxGdiDcPixels(dc, &pixels) || x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) return CLR_INVALID;
  return draw::Get(pixels, x, y);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  SXxxGdiPixels pixels;
  if (!XxxGdiDcPixels(dc, &pixels)) return FALSE;
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  draw::SDcState& entry = draw::DcState(state, dc);
  // The old position is handed out before the new one is stored. MoveToEx and LineTo share it, and
  // it lasts as long as the DC's entry.
  if (previous != nullptr) *previous = entry.position;
  entry.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  draw::STarget target;
  if (!draw::Target(dc, &target)) return FALSE;
  POINT from{};
  {
    draw::SDrawState& state = draw::State();
    std::lock_guard<std::mutex> guard(state.lock);
    draw::SDcState& entry = draw::DcState(state, dc);
    from = entry.position;
    // The position moves even with a null pen. Line leaves its end point out, so the next LineTo
    // starts on that pixel and joined lines do not paint it twice.
    entry.position = POINT{x, y};
  }
  if (target.pen) draw::Line(target.pixels, from.x, from.y, x, y, target.penColour, target.penWidth);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  draw::STarget target;
  if (points == nullptr || count < 2 || !draw::Target(dc, &target)) return FALSE;
  // Two points enclose no area, so they only get the outline. The brush goes first so that the
  // outline stays visible on top.
  if (target.brush && count >= 3) {
    LONG top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
      top = std::min(top, points[i].y);
      bottom = std::max(bottom, points[i].y);
    }
    top = std::max<LONG>(top, 0);
    bottom = std::min(bottom, target.pixels.height);
    // Pixel centres inside by the even-odd rule.
    for (LONG y = top; y < bottom; ++y) {
      const double cy = y + 0.5;
      std::vector<double> crossings;
      for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % count];
        // The points are whole numbers and cy ends in .5, so a corner never lies on the scan line,
        // and a horizontal edge never passes the test. The division below therefore never has a
        // zero divisor.
        if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
          // Where the edge meets the scan line. For the triangle (0, 0), (4, 0), (0, 4) at y = 1,
          // cy is 1.5 and the crossings are 0 and 2.5, which fills pixels 0 and 1.
          crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
      }
      std::sort(crossings.begin(), crossings.end());
      // A closed outline crosses a line an even number of times, so after sorting the crossings
      // pair up as entry and exit. Where the polygon overlaps itself twice, the even-odd rule
      // leaves a hole.
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        for (LONG x = std::max<LONG>(0, static_cast<LONG>(crossings[i] + 0.5));
             x < target.pixels.width && x + 0.5 < crossings[i + 1]; ++x) {
          draw::Put(target.pixels, x, y, target.brushColour);
        }
      }
    }
  }
  if (target.pen) {
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      // The remainder joins the last point back to the first, so the caller need not repeat it.
      // Each edge omits its end, which the next edge paints as its start.
      const POINT& b = points[(i + 1) % count];
      draw::Line(target.pixels, a.x, a.y, b.x, b.y, target.penColour, target.penWidth);
    }
  }
  return TRUE;
}

// The source size equals the target size, so a negative width or height moves the rectangle but
// does not mirror it.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  return draw::Stretch(target, x, y, width, height, source, sourceX, sourceY, width, height, rop, false, 0);
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
  return draw::Stretch(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop, false, 0);
}

BOOL TransparentBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, UINT transparent) {
  // The top byte of the key is dropped because the pixels it is compared with come from Get, where
  // that byte is 0.
  return draw::Stretch(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY,
                       true, transparent & 0x00FFFFFFu);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  draw::STarget target;
  if (!draw::Target(dc, &target)) return 0;
  if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int depth = header.biBitCount;
  const bool fields = header.biCompression == BI_BITFIELDS;
  // Everything that later sizes or offsets are computed from is bounded here. The lower limit on
  // biHeight also makes it possible to negate it.
  const bool valid = header.biSize >= sizeof(BITMAPINFOHEADER) && header.biWidth > 0 && header.biWidth <= 16384 &&
                     header.biHeight != 0 && header.biHeight <= 16384 && header.biHeight >= -16384 &&
                     ((header.biCompression == BI_RGB && (depth == 24 || depth == 32)) ||
                      (fields && (depth == 16 || depth == 32)));
  if (!valid || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LONG rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // DIB rows are padded to four bytes. Five pixels of 24 bits are 120 bits, and (120 + 31) / 32 *
  // 4 gives 16 bytes, one more than the pixels need.
  const size_t stride = ((static_cast<size_t>(header.biWidth) * depth + 31) / 32) * 4;
  DWORD masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  // With BI_BITFIELDS the red, green and blue masks follow the header. memcpy is used because the
  // address is computed from bytes and need not be aligned for a DWORD.
  if (fields) std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + header.biSize, sizeof masks);
  if (depth == 16 && !fields) {
    masks[0] = 0x7C00u;
    masks[1] = 0x03E0u;
    masks[2] = 0x001Fu;
  }
  const auto channel = [](DWORD value, DWORD mask) -> BYTE {
    // A zero mask must be handled first, because the search below relies on finding a set bit.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const DWORD top = mask >> shift;
    // Stretches a field to 0 to 255, so that a full field becomes 255. Six green bits with mask
    // 0x07E0 give shift = 5 and top = 63; a field of 32 becomes 32 * 255 / 63 = 129.
    return static_cast<BYTE>(((value & mask) >> shift) * 255u / top);
  };
  const auto* data = static_cast<const BYTE*>(bits);
  for (int row = 0; row < height; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= target.pixels.height) continue;
    // Samples under the centre of the target pixel, with the same sum as Stretch.
    const long long sy = sourceY + (static_cast<long long>(row) * 2 + 1) * sourceHeight / (2LL * height);
    if (sy < 0 || sy >= rows) continue;
    // The picture's rows from its top.
    const size_t stored = header.biHeight < 0 ? static_cast<size_t>(sy) : static_cast<size_t>(rows - 1 - sy);
    const BYTE* line = data + stored * stride;
    for (int column = 0; column < width; ++column) {
      const int tx = x + column;
      if (tx < 0 || tx >= target.pixels.width) continue;
      const long long sx = sourceX + (static_cast<long long>(column) * 2 + 1) * sourceWidth / (2LL * width);
      if (sx < 0 || sx >= header.biWidth) continue;
      COLORREF colour = 0;
      if (depth == 24 && !fields) {
        // Pixels of 24 bits are stored as blue, green, red and need no masks.
        const BYTE* p = line + sx * 3;
        colour = RGB(p[2], p[1], p[0]);
      } else {
        DWORD value = 0;
        if (depth == 32) {
          std::memcpy(&value, line + sx * 4, 4);
        } else {
          WORD half = 0;
          std::memcpy(&half, line + sx * 2, 2);
          value = half;
        }
        colour = RGB(channel(value, masks[0]), channel(value, masks[1]), channel(value, masks[2]));
      }
      draw::Put(target.pixels, tx, ty, colour);
    }
  }
  // Counts the requested target rows, including those that were clipped away.
  return height;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height asks for a bitmap whose top row is stored first. The DC is not consulted:
  // the result always has 32 bits per pixel, the layout that Put, Get and Fill work with.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  (void)dc;
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

int SetBkMode(HDC dc, int mode) {
  // 0 is the failure value here, since TRANSPARENT and OPAQUE are 1 and 2.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  bool previous = false;
  if (!XxxGdiSetTransparentText(dc, mode == TRANSPARENT, &previous)) return 0;
  return previous ? TRANSPARENT : OPAQUE;
}

int GetBkMode(HDC dc) {
  SXxxGdiPixels pixels;
  // The pixels are not used; fetching them is the test for a valid DC, because the transparency
  // query below only answers yes or no.
  if (!XxxGdiDcPixels(dc, &pixels)) return 0;
  return XxxGdiTransparentText(dc) ? TRANSPARENT : OPAQUE;
}

COLORREF GetTextColor(HDC dc) {
  COLORREF text = CLR_INVALID;
  return XxxGdiTextColours(dc, &text, nullptr) ? text : CLR_INVALID;
}

COLORREF GetBkColor(HDC dc) {
  COLORREF background = CLR_INVALID;
  return XxxGdiTextColours(dc, nullptr, &background) ? background : CLR_INVALID;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
  TEXTMETRICA metrics{};
  if (size == nullptr || count < 0 || (text == nullptr && count > 0) || !GetTextMetricsA(dc, &metrics)) return FALSE;
  // A null text with a count of 0 becomes an empty string: the width is 0, but the height is still
  // that of a line.
  size->cx = draw::Width(dc, std::string(text != nullptr ? text : "", static_cast<size_t>(count)));
  size->cy = metrics.tmHeight;
  return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
  TEXTMETRICA metrics{};
  if (rect == nullptr || !GetTextMetricsA(dc, &metrics)) return 0;
  // A negative count means that the text ends at its zero byte; otherwise exactly count bytes are
  // taken.
  const std::string all = text == nullptr ? std::string() : count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
  std::vector<draw::SLine> lines = draw::Lines(dc, all, format, rect->right - rect->left);
  const LONG lineHeight = metrics.tmHeight;
  const LONG boxWidth = rect->right - rect->left;
  // Shortening happens before DT_CALCRECT is handled, so the measured size is that of the
  // shortened text.
  if ((format & DT_END_ELLIPSIS) != 0) {
    for (draw::SLine& line : lines) {
      // A line that fits is left alone. One that does not loses characters from its end until it
      // fits together with the dots; in a very narrow box only the dots remain, even if they are
      // too wide.
      if (draw::Width(dc, line.text) <= boxWidth) continue;
      std::string cut = line.text;
      while (!cut.empty() && draw::Width(dc, cut + "...") > boxWidth) cut.pop_back();
      line.text = cut + "...";
      // The marked character may have been cut off. Without this reset the underline would land
      // below one of the dots.
      if (line.underline >= static_cast<int>(cut.size())) line.underline = -1;
    }
  }
  const LONG height = lineHeight * static_cast<LONG>(lines.size());
  if ((format & DT_CALCRECT) != 0) {
    LONG widest = 0;
    for (const draw::SLine& line : lines) widest = std::max<LONG>(widest, draw::Width(dc, line.text));
    // Only the right and bottom edges change. The call then returns without drawing, so callers
    // can measure first and draw with the same rectangle.
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  LONG top = rect->top;
  // Vertical alignment needs a single line; several lines always start at the top. In a box 20
  // high, a line of 13 is moved down by (20 - 13) / 2 = 3. DT_BOTTOM wins over DT_VCENTER.
  if ((format & DT_SINGLELINE) != 0) {
    if ((format & DT_VCENTER) != 0) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    if ((format & DT_BOTTOM) != 0) top = rect->bottom - lineHeight;
  }
  const UINT options = (format & DT_NOCLIP) != 0 ? 0 : ETO_CLIPPED;
  COLORREF ink = 0;
  XxxGdiTextColours(dc, &ink, nullptr);
  SXxxGdiPixels pixels;
  const bool drawable = XxxGdiDcPixels(dc, &pixels);
  for (const draw::SLine& line : lines) {
    const LONG width = draw::Width(dc, line.text);
    LONG left = rect->left;
    if ((format & DT_CENTER) != 0) left = rect->left + (boxWidth - width) / 2;
    // Tested after DT_CENTER, so DT_RIGHT wins when both are set.
    if ((format & DT_RIGHT) != 0) left = rect->right - width;
    ExtTextOutA(dc, left, top, options, rect, line.text.data(), static_cast<UINT>(line.text.size()), nullptr);
    if (line.underline >= 0 && drawable) {
      // The underline starts after the text before the marked character and is as wide as that
      // character's advance.
      const LONG from = left + draw::Width(dc, line.text.substr(0, static_cast<size_t>(line.underline)));
      const LONG to = from + draw::Advance(dc, static_cast<BYTE>(line.text[static_cast<size_t>(line.underline)]));
      const LONG y = top + metrics.tmAscent + 1;
      // Put clips only to the bitmap, so the text rectangle is checked by hand to treat the
      // underline like the clipped text above it.
      if ((format & DT_NOCLIP) != 0 || (y >= rect->top && y < rect->bottom)) {
        for (LONG x = from; x < to; ++x) {
          if ((format & DT_NOCLIP) != 0 || (x >= rect->left && x < rect->right)) draw::Put(pixels, x, y, ink);
        }
      }
    }
    top += lineHeight;
  }
  return height;
}

namespace {
namespace draw {

// One edge of DrawEdge: the left and top in one colour, then the right and
// bottom in the other.
void Edge(const SXxxGdiPixels& pixels, const RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (flags & BF_TOP) Fill(pixels, r.left, r.top, r.right, r.top + 1, topLeft);
  if (flags & BF_LEFT) Fill(pixels, r.left, r.top, r.left + 1, r.bottom, topLeft);
  // Bottom and right are painted last, so the top right and bottom left corners end up in their
  // colour.
  if (flags & BF_BOTTOM) Fill(pixels, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  if (flags & BF_RIGHT) Fill(pixels, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// Moves in only the sides named in flags, the ones Edge has just drawn, so the next ring lies
// directly inside the previous one and sides without an edge keep their place.
void Shrink(RECT* r, UINT flags) {
  if (flags & BF_LEFT) ++r->left;
  if (flags & BF_TOP) ++r->top;
  if (flags & BF_RIGHT) --r->right;
  if (flags & BF_BOTTOM) --r->bottom;
}

}  // namespace draw
}  // namespace

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  SXxxGdiPixels pixels;
  if (rect == nullptr || !XxxGdiDcPixels(dc, &pixels)) return FALSE;
  // Works on a copy; the caller's rectangle changes only with BF_ADJUST. For 20 by 20 with
  // EDGE_RAISED and BF_RECT the adjusted result is 16 by 16, two pixels in on each side.
  RECT r = *rect;
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF white = GetSysColor(COLOR_3DHIGHLIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    // If both the raised and the sunken bit of a ring are set, raised wins. A raised edge is lit
    // from the top left, and a sunken one has its dark colours there.
    if (edge & BDR_RAISEDOUTER) {
      draw::Edge(pixels, r, flags, light, dark);
    } else {
      draw::Edge(pixels, r, flags, shadow, white);
    }
    draw::Shrink(&r, flags);
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER) {
      draw::Edge(pixels, r, flags, white, shadow);
    } else {
      draw::Edge(pixels, r, flags, dark, light);
    }
    draw::Shrink(&r, flags);
  }
  // Comes after both rings, so r is the interior and the fill does not cover the edges.
  if (flags & BF_MIDDLE) draw::Fill(pixels, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_3DFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  SXxxGdiPixels pixels;
  if (rect == nullptr || !XxxGdiDcPixels(dc, &pixels)) return FALSE;
  const RECT& r = *rect;
  // Inverting the colour bits means that a second call with the same rectangle restores the
  // picture, which is how a focus frame is removed. The bounds test is needed here because Get has
  // none.
  const auto invert = [&](LONG x, LONG y) {
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) return;
    draw::Put(pixels, x, y, draw::Get(pixels, x, y) ^ 0x00FFFFFFu);
  };
  for (LONG x = r.left; x < r.right; x += 2) {
    invert(x, r.top);
    // A rectangle one pixel high has one row as top and bottom. Inverting it twice would erase the
    // dots, so the second pass is skipped; the columns below are treated likewise.
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  // Starts two rows down because the corner was already inverted by the top row, and stops before
  // the bottom row for the same reason.
  for (LONG y = r.top + 2; y < r.bottom - 1; y += 2) {
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  SXxxGdiPixels pixels;
  if (rect == nullptr || !XxxGdiDcPixels(dc, &pixels)) return FALSE;
  const RECT r = *rect;
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  if (type == DFC_SCROLL) {
    RECT box = r;
    // The face and edge are drawn first and the arrow goes on top. A pushed button uses the sunken
    // edge, and shift moves its arrow one pixel right and down.
    DrawEdge(dc, &box, (state & DFCS_PUSHED) != 0 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // For a 16 by 16 button base is 8 | 1 = 9 and depth is 5, so the arrow has rows 1, 3, 5, 7 and
    // 9 pixels wide. At least one pixel remains for tiny buttons.
    const LONG base = std::max<LONG>(1, std::min(width, height) / 2) | 1;  // odd, so that the tip is one pixel
    const LONG depth = (base + 1) / 2;
    const LONG shift = (state & DFCS_PUSHED) != 0 ? 1 : 0;
    const LONG cx = r.left + width / 2 + shift, cy = r.top + height / 2 + shift;
    const COLORREF ink = (state & DFCS_INACTIVE) != 0 ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
    // The low four bits hold the direction. DFCS_SCROLLUP is 0, so a state without direction bits
    // points up; values not listed below leave the button without an arrow.
    const UINT direction = state & 0x000Fu;
    for (LONG i = 0; i < depth; ++i) {
      // Row (or column) i from the tip is 2i + 1 pixels across.
      switch (direction) {
        case DFCS_SCROLLUP:
          draw::Fill(pixels, cx - i, cy - depth / 2 + i, cx + i + 1, cy - depth / 2 + i + 1, ink);
          break;
        case DFCS_SCROLLDOWN:
          draw::Fill(pixels, cx - i, cy + depth / 2 - i, cx + i + 1, cy + depth / 2 - i + 1, ink);
          break;
        case DFCS_SCROLLLEFT:
          draw::Fill(pixels, cx - depth / 2 + i, cy - i, cx - depth / 2 + i + 1, cy + i + 1, ink);
          break;
        case DFCS_SCROLLRIGHT:
          draw::Fill(pixels, cx + depth / 2 - i, cy - i, cx + depth / 2 - i + 1, cy + i + 1, ink);
          break;
        default: break;
      }
    }
    return TRUE;
  }
  if (type == DFC_BUTTON) {
    // A push button is only its face and edge; the caption is left to the caller. Its test comes
    // first, so check and radio bits are ignored for it.
    if ((state & DFCS_BUTTONPUSH) != 0) {
      RECT box = r;
      DrawEdge(dc, &box, (state & DFCS_PUSHED) != 0 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
      return TRUE;
    }
    // The box is always 13 by 13 and centred in the rectangle, whatever the rectangle's size.
    const LONG left = r.left + (width - 13) / 2, top = r.top + (height - 13) / 2;
    RECT box{left, top, left + 13, top + 13};
    // BF_ADJUST shrinks box to the 9 by 9 interior that is filled next, while left and top keep
    // the outer corner from which the marks are measured.
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const COLORREF inside = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0 ? GetSysColor(COLOR_3DFACE) : GetSysColor(COLOR_WINDOW);
    draw::Fill(pixels, box.left, box.top, box.right, box.bottom, inside);
    if ((state & DFCS_CHECKED) != 0) {
      const COLORREF ink = (state & DFCS_INACTIVE) != 0 ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
      if ((state & DFCS_BUTTONRADIO) != 0) {
        // Two crossed bars, 5 by 3 and 3 by 5, make a dot of 5 by 5 without its corners, centred
        // on pixel (6, 6) of the box.
        draw::Fill(pixels, left + 4, top + 5, left + 9, top + 8, ink);
        draw::Fill(pixels, left + 5, top + 4, left + 8, top + 9, ink);
      } else {
        // A tick: down from (3, 5) to (5, 7), then up to (9, 3), three pixels thick.
        for (LONG i = 0; i < 3; ++i) draw::Fill(pixels, left + 3 + i, top + 5 + i, left + 4 + i, top + 8 + i, ink);
        for (LONG i = 0; i < 4; ++i) draw::Fill(pixels, left + 6 + i, top + 6 - i, left + 7 + i, top + 9 - i, ink);
      }
    }
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow) {
  (void)flags;
  (void)grow;
  // The lower limits also protect ImageList_AddMasked, which divides by the width. The list starts
  // empty; initial is only checked, as images are added by growing the vector.
  if (width < 1 || height < 1 || width > 1024 || height > 1024 || initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<draw::SImageList>();
  list->width = width;
  list->height = height;
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  void* raw = list.get();
  state.lists[raw] = std::move(list);
  return raw;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Erasing the entry frees the list with all its images. A null, unknown or already destroyed
  // handle matches nothing and fails here.
  if (state.lists.erase(list) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask) {
  SXxxGdiPixels pixels;
  if (!XxxGdiBitmapPixels(bitmap, &pixels)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.lists.find(list);
  if (it == state.lists.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  draw::SImageList& images = *it->second;
  // The bitmap is read as a strip of images side by side. A width of 70 with images 16 wide gives
  // 4 images; the last 6 columns and any rows below the image height are ignored.
  const int count = pixels.width / images.width;
  if (count <= 0 || pixels.height < images.height) return -1;
  // Taken before anything is appended, so it is the index of the first new image. The others
  // follow it in order from left to right.
  const int first = static_cast<int>(images.images.size());
  mask &= 0x00FFFFFFu;
  for (int n = 0; n < count; ++n) {
    draw::SImage image;
    const size_t size = static_cast<size_t>(images.width) * images.height;
    image.pixels.resize(size);
    image.shown.resize(size);
    for (int y = 0; y < images.height; ++y) {
      for (int x = 0; x < images.width; ++x) {
        const COLORREF colour = draw::Get(pixels, n * images.width + x, y);
        image.pixels[static_cast<size_t>(y) * images.width + x] = colour;
        // Pixels in the mask colour are hidden when drawn. The colours are copied into the list,
        // so later changes to the bitmap do not affect it.
        image.shown[static_cast<size_t>(y) * images.width + x] = colour != mask;
      }
    }
    images.images.push_back(std::move(image));
  }
  return first;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.lists.find(list);
  // An unknown list gives 0, the same as an empty one.
  return it != state.lists.end() ? static_cast<int>(it->second->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  draw::SDrawState& state = draw::State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.lists.find(list);
  if (it == state.lists.end() || width == nullptr || height == nullptr) return FALSE;
  *width = it->second->width;
  *height = it->second->height;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  (void)style;
  SXxxGdiPixels pixels;
  if (!XxxGdiDcPixels(dc, &pixels)) return FALSE;
  draw::SDrawState& state = draw::State();
  // Held during the whole drawing, because image refers into the list and another thread could
  // otherwise destroy it. Put takes no lock, so it may be called here.
  std::lock_guard<std::mutex> guard(state.lock);
  auto it = state.lists.find(list);
  if (it == state.lists.end() || index < 0 || static_cast<size_t>(index) >= it->second->images.size()) return FALSE;
  const draw::SImageList& images = *it->second;
  const draw::SImage& image = images.images[static_cast<size_t>(index)];
  for (int row = 0; row < images.height; ++row) {
    for (int column = 0; column < images.width; ++column) {
      const size_t at = static_cast<size_t>(row) * images.width + column;
      // Only shown pixels are written, so the background stays visible through the masked ones.
      // Put clips an image that lies partly outside the bitmap.
      if (image.shown[at]) draw::Put(pixels, x + column, y + row, image.pixels[at]);
    }
  }
  return TRUE;
}
