/*
 * Keeps fonts, bitmaps and memory DCs in tables under one process-wide lock and draws text into
 * 32-bit pixel buffers. A handle is the address of its table entry, and calls look it up before
 * using it, so a value that is not in the tables is never dereferenced here. MakeFont turns a face
 * name and height into a sized FreeType face with metrics; GlyphOf rasterises a character on its
 * first use and keeps the result in the font; ExtTextOutA blends those glyphs into the bitmap
 * selected into the DC. The public functions take the lock, and the helpers expect it to be held
 * already.
 */
#include "platform/win32/Win32Gdi.h"

#include "platform/win32/Win32GdiDraw.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLogPixels = XXX_GDI_LOGICAL_PIXELS;
constexpr LONG kMaxBitmapSide = 16384;
// This bound is tighter than the side limit: 8192 x 8192 pixels at 4 bytes is exactly 256 MiB and
// passes, while 16384 x 16384 would need 1 GiB and is refused.
constexpr unsigned long long kMaxBitmapBytes = 256ull * 1024 * 1024;

// Windows-1252 bytes 0x80 to 0x9F; the five bytes it leaves free keep their
// own value (and draw as the missing glyph).
constexpr std::array<FT_ULong, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80 to 0x9F have the same value in Windows-1252 and Unicode, so the table covers
// just that range. Byte 0x93 reads entry 19 and gives 0x201C.
FT_ULong CodePoint(BYTE character) {
  return character >= 0x80 && character < 0xA0 ? kCp1252High[character - 0x80] : character;
}

// The font files behind the face names.
struct SFaceFiles {
  const char* name;  // lower case; null for the family of every other name
  const char* regular;
  const char* bold;
  const char* italic;  // null: slanted by hand
  const char* boldItalic;
  bool mono;
};

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// MakeFont compares the lower-cased face name with each name here, so the names must be lower case
// and none may be null. The null name belongs to the default row, which is kept outside this
// table.
const SFaceFiles kFaces[] = {
    {"arial", "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
     "LiberationSans-BoldItalic.ttf", false},
    {"courier new", "LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
     "LiberationMono-BoldItalic.ttf", true},
};
const SFaceFiles kDefaultFace = {nullptr, "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", nullptr, nullptr, false};

enum class EGdiKind { Font, Bitmap };

// The base of everything that can be selected into a DC. The object table owns entries through
// this type, hence the virtual destructor, and kind tells which static_cast is valid. Handles are
// made from derived pointers but SelectObject returns base pointers, so this base must stay at the
// start of each derived type for the two to be equal.
struct SGdiObject {
  explicit SGdiObject(EGdiKind kind) : kind(kind) {}
  virtual ~SGdiObject() = default;
  EGdiKind kind;
  // Raised and lowered by CreateCompatibleDC, SelectObject and XxxGdiDeleteMemoryDc. DeleteObject
  // refuses while it is above 0, which keeps the raw pointers in SDc valid.
  int selections = 0;  // DCs it is selected into
  bool stock = false;  // never deleted
};

struct SGlyph {
  // Set once loading has been tried, even if it failed, so that a blank or unloadable character is
  // not loaded again on each use.
  bool ready = false;
  int left = 0;     // ink's left edge from the pen
  int top = 0;      // ink's top row above the baseline
  int advance = 0;
  int width = 0;
  int rows = 0;
  std::vector<BYTE> coverage;  // width x rows, 0 to 255
};

struct SFont : SGdiObject {
  SFont() : SGdiObject(EGdiKind::Font) {}
  // Borrowed from SGdiState::faces and shared by all fonts that use the same file, so its current
  // size and slant may belong to another font.
  FT_Face face = nullptr;
  bool slant = false;
  bool oneBit = false;
  FT_F26Dot6 size = 0;  // pixels per em, 26.6
  TEXTMETRICA metrics{};
  std::array<SGlyph, 256> glyphs;
};

struct SBitmap : SGdiObject {
  SBitmap() : SGdiObject(EGdiKind::Bitmap) {}
  LONG width = 0;
  LONG height = 0;
  bool topDown = true;
  std::unique_ptr<BYTE[]> bits;

  // Does no range check; callers clip first. In a bottom-up bitmap 10 wide and 4 high, (3, 0) lies
  // in stored row 3, at byte (3 * 10 + 3) * 4 = 132.
  BYTE* Pixel(LONG x, LONG y) {
    const LONG row = topDown ? y : height - 1 - y;
    return bits.get() + (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

// Font and bitmap are not owned; the selection counts keep them alive. The font is null if the
// stock font could not be made, and text calls then return FALSE. The bitmap is set at creation
// and is only ever replaced by another one.
struct SDc {
  COLORREF text = RGB(0, 0, 0);
  COLORREF background = RGB(255, 255, 255);
  SFont* font = nullptr;
  SBitmap* bitmap = nullptr;
  bool transparent = false;  // SetBkMode TRANSPARENT
};

// The two maps own the objects and DCs through unique_ptr, so their addresses, which serve as
// handles, do not move. The stock pointers refer to entries of objects.
struct SGdiState {
  std::mutex lock;
  FT_Library library = nullptr;
  bool libraryFailed = false;
  std::map<std::string, FT_Face> faces;
  std::map<void*, std::unique_ptr<SGdiObject>> objects;
  std::map<void*, std::unique_ptr<SDc>> dcs;
  SFont* stockFont = nullptr;
  SBitmap* stockBitmap = nullptr;
};

SGdiState& GdiState() {
  static SGdiState* state = new SGdiState;  // lives to the end of the process
  return *state;
}

// Opens each font file once and keeps the face for later fonts. A failed library start is
// remembered and not tried again, whereas a file that fails to open is not recorded, so the next
// request tries it afresh.
FT_Face OpenFace(SGdiState& state, const std::string& path) {
  auto found = state.faces.find(path);
  if (found != state.faces.end()) return found->second;
  if (state.library == nullptr && !state.libraryFailed) {
    if (FT_Init_FreeType(&state.library) != 0) {
      state.library = nullptr;
      state.libraryFailed = true;
    }
  }
  if (state.library == nullptr) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(state.library, path.c_str(), 0, &face) != 0) return nullptr;
  state.faces[path] = face;
  return face;
}

long Scale(long units, double pixelsPerEm, long unitsPerEm) {
  return std::lround(static_cast<double>(units) * pixelsPerEm / static_cast<double>(unitsPerEm));
}

// Sets the face to the font's size and slant before glyphs are read.
void PrepareFace(const SFont& font) {
  // At 72 dots per inch a point is one pixel, so the 26.6 size means pixels per em. The width of 0
  // takes the same value as the height.
  FT_Set_Char_Size(font.face, 0, font.size, 72, 72);
  FT_Matrix slant{0x10000, 0x3800, 0, 0x10000};  // x += 0.22 y
  // A null matrix restores the identity, which clears the slant that another font may have left on
  // the shared face.
  FT_Set_Transform(font.face, font.slant ? &slant : nullptr, nullptr);
}

// Returns the cached glyph, rasterising it on first use. The reference points into the font's
// fixed array and stays valid as long as the font does. If loading fails the glyph is empty with
// advance 0; if only rendering fails it keeps its advance but has no ink.
const SGlyph& GlyphOf(SFont& font, BYTE character) {
  SGlyph& glyph = font.glyphs[character];
  if (glyph.ready) return glyph;
  glyph.ready = true;
  PrepareFace(font);
  // The load target chooses the hinting and has to agree with the render mode used below.
  const FT_Int32 target = font.oneBit ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  if (FT_Load_Char(font.face, CodePoint(character), FT_LOAD_DEFAULT | target) != 0) return glyph;
  FT_GlyphSlot slot = font.face->glyph;
  // Rounds 26.6 to whole pixels: 480, which is 7.5 pixels, becomes 512 >> 6 = 8.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, font.oneBit ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  // The pixels are copied because the face's glyph slot is overwritten by the next load.
  glyph.coverage.assign(static_cast<size_t>(glyph.width) * glyph.rows, 0);
  for (int row = 0; row < glyph.rows; ++row) {
    // Rows lie pitch bytes apart, which can differ from the width because of packing and padding.
    // The pitch is signed, so the product is taken in a signed type.
    const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (int column = 0; column < glyph.width; ++column) {
      BYTE value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // One-bit rows are packed with the leftmost pixel in the top bit: column 9 is byte 1, mask
        // 0x40.
        value = (line[column / 8] & (0x80 >> (column % 8))) != 0 ? 255 : 0;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        value = static_cast<BYTE>(bitmap.num_grays == 256 ? line[column]
                                                          : line[column] * 255 / std::max(1, bitmap.num_grays - 1));
      }
      glyph.coverage[static_cast<size_t>(row) * glyph.width + column] = value;
    }
  }
  return glyph;
}

// An inkless glyph such as a space reports its whole advance as B, so an advance of 4 gives 0, 4,
// 0. With ink, left 1, width 6 and advance 8 give 1, 6, 1. C goes negative when the ink reaches
// past the next pen position.
ABC AbcOf(const SGlyph& glyph) {
  ABC abc{};
  if (glyph.width == 0) {
    abc.abcA = 0;
    abc.abcB = static_cast<UINT>(std::max(glyph.advance, 0));
    abc.abcC = glyph.advance - static_cast<int>(abc.abcB);
  } else {
    abc.abcA = glyph.left;
    abc.abcB = static_cast<UINT>(glyph.width);
    abc.abcC = glyph.advance - glyph.left - glyph.width;
  }
  return abc;
}

// Chooses the file, opens its face and works out the em size and metrics. Returns null if the file
// cannot be opened, has no usable vertical metrics or would need an em above 4096 pixels. The font
// is not yet in the object table; callers add it.
std::unique_ptr<SFont> MakeFont(SGdiState& state, int height, int weight, bool italic, bool underline,
                                bool strikeOut, DWORD quality, LPCSTR faceName) {
  std::string name = faceName != nullptr ? faceName : "";
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const SFaceFiles* files = &kDefaultFace;
  for (const SFaceFiles& candidate : kFaces) {
    if (name == candidate.name) files = &candidate;
  }
  const bool bold = weight >= FW_SEMIBOLD;
  const char* file = bold ? files->bold : files->regular;
  bool slant = false;
  if (italic) {
    const char* italicFile = bold ? files->boldItalic : files->italic;
    if (italicFile != nullptr) {
      file = italicFile;
    } else {
      slant = true;
    }
  }
  const std::string folder = files == &kDefaultFace ? kDejaVu : kLiberation;
  FT_Face face = OpenFace(state, folder + file);
  if (face == nullptr || face->units_per_EM == 0) return nullptr;

  auto font = std::make_unique<SFont>();
  font->face = face;
  font->slant = slant;
  font->oneBit = quality == NONANTIALIASED_QUALITY;
  const long unitsPerEm = face->units_per_EM;
  // FreeType gives the descender as a negative number below the baseline, so it is negated. The
  // OS/2 table's Windows ascent and descent replace both values when their sum is not 0.
  long winAscent = face->ascender, winDescent = -face->descender;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
    }
  }
  if (winAscent + winDescent <= 0) return nullptr;
  double pixelsPerEm = 0;
  LONG ascent = 0, descent = 0;
  if (height > 0) {
    // A positive height is the whole cell. With ascent 1900, descent 500 and em 2000 units, height
    // 24 gives 24 * 2000 / 2400 = 20 pixels per em and an ascent of 19. The descent is the
    // remainder, 5, so that rounding cannot make the cell differ from the height asked for.
    pixelsPerEm = static_cast<double>(height) * unitsPerEm / static_cast<double>(winAscent + winDescent);
    ascent = static_cast<LONG>(Scale(winAscent, pixelsPerEm, unitsPerEm));
    descent = height - ascent;
  } else {
    // A negative height is the em itself. With the same units, -11 gives ascent 10 (from 10.45)
    // and descent 3 (from 2.75), so a cell of 13 and an internal leading of 2. Converting to
    // double before negating keeps the lowest int from overflowing.
    pixelsPerEm = height < 0 ? -static_cast<double>(height) : 12.0;
    ascent = static_cast<LONG>(Scale(winAscent, pixelsPerEm, unitsPerEm));
    descent = static_cast<LONG>(Scale(winDescent, pixelsPerEm, unitsPerEm));
  }
  if (pixelsPerEm > 4096.0) return nullptr;
  font->size = static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64.0));
  if (font->size < 1) font->size = 1;

  TEXTMETRICA& m = font->metrics;
  m.tmHeight = ascent + descent;
  m.tmAscent = ascent;
  m.tmDescent = descent;
  m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - static_cast<LONG>(std::lround(pixelsPerEm)));
  m.tmExternalLeading =
      std::max<LONG>(0, static_cast<LONG>(Scale(face->height, pixelsPerEm, unitsPerEm)) - m.tmHeight);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  m.tmAveCharWidth = os2 != nullptr ? static_cast<LONG>(Scale(os2->xAvgCharWidth, pixelsPerEm, unitsPerEm)) : 0;
  m.tmMaxCharWidth = static_cast<LONG>(Scale(face->bbox.xMax - face->bbox.xMin, pixelsPerEm, unitsPerEm));
  m.tmWeight = weight == FW_DONTCARE ? FW_NORMAL : weight;
  m.tmOverhang = 0;
  m.tmDigitizedAspectX = kLogPixels;
  m.tmDigitizedAspectY = kLogPixels;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFF;
  m.tmDefaultChar = 0x1F;
  m.tmBreakChar = 0x20;
  m.tmItalic = italic ? 1 : 0;
  m.tmUnderlined = underline ? 1 : 0;
  m.tmStruckOut = strikeOut ? 1 : 0;
  // A proportional sans face gives 0x27 and a fixed-pitch mono face 0x36.
  m.tmPitchAndFamily = static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) |
                                         (files->mono ? FF_MODERN : FF_SWISS));
  m.tmCharSet = static_cast<BYTE>(ANSI_CHARSET);
  return font;
}

SDc* FindDc(SGdiState& state, HDC dc) {
  auto found = state.dcs.find(dc);
  return found != state.dcs.end() ? found->second.get() : nullptr;
}

SGdiObject* FindObject(SGdiState& state, HGDIOBJ object) {
  auto found = state.objects.find(object);
  return found != state.objects.end() ? found->second.get() : nullptr;
}

// Moves the object into the table, which owns it from then on, and returns its address as the
// handle. The address is read before the move because the unique_ptr is empty afterwards.
template <class T>
T* AddObject(SGdiState& state, std::unique_ptr<T> object) {
  T* raw = object.get();
  state.objects[raw] = std::move(object);
  return raw;
}

// The stock font and bitmap a new DC starts with.
void EnsureStock(SGdiState& state) {
  // Runs for each new DC but creates each item once. If the stock font cannot be made, the pointer
  // stays null and the next DC tries again.
  if (state.stockFont == nullptr) {
    if (auto font = MakeFont(state, 0, FW_NORMAL, false, false, false, DEFAULT_QUALITY, "")) {
      font->stock = true;
      state.stockFont = AddObject(state, std::move(font));
    }
  }
  if (state.stockBitmap == nullptr) {
    auto bitmap = std::make_unique<SBitmap>();
    bitmap->width = bitmap->height = 1;
    bitmap->bits = std::make_unique<BYTE[]>(4);
    bitmap->stock = true;
    state.stockBitmap = AddObject(state, std::move(bitmap));
  }
}

struct SClip {
  LONG left, top, right, bottom;
};

// Fills the part of the rectangle that lies inside clip; an empty or reversed area draws nothing.
// The clip must itself lie within the bitmap, since Pixel does not check. COLORREF keeps red in
// its low byte while pixels start with blue, so RGB(1, 2, 3) is stored as 3, 2, 1, 0.
void FillArea(SBitmap& bitmap, const SClip& clip, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
  left = std::max(left, clip.left);
  top = std::max(top, clip.top);
  right = std::min(right, clip.right);
  bottom = std::min(bottom, clip.bottom);
  for (LONG y = top; y < bottom; ++y) {
    for (LONG x = left; x < right; ++x) {
      BYTE* p = bitmap.Pixel(x, y);
      p[0] = static_cast<BYTE>(colour >> 16);
      p[1] = static_cast<BYTE>(colour >> 8);
      p[2] = static_cast<BYTE>(colour);
      p[3] = 0;
    }
  }
}

// Weighted mean with rounding: ink 200 over 100 at coverage 128 gives (25600 + 12700 + 127) / 255
// = 150. Coverage 255 returns the ink exactly and 0 leaves the pixel below unchanged.
BYTE Blend(BYTE ink, BYTE under, BYTE coverage) {
  return static_cast<BYTE>((ink * coverage + under * (255 - coverage) + 127) / 255);
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  EnsureStock(state);
  auto dc = std::make_unique<SDc>();
  dc->font = state.stockFont;
  dc->bitmap = state.stockBitmap;
  if (dc->font != nullptr) ++dc->font->selections;
  ++dc->bitmap->selections;
  SDc* raw = dc.get();
  state.dcs[raw] = std::move(dc);
  return raw;
}

// The selection counts are lowered before the erase, which destroys the DC that found points to.
// XxxGdiDrawForgetDc then gets the handle as a plain value and runs under this file's lock, so it
// must not call a function here that takes the lock again.
bool XxxGdiDeleteMemoryDc(HDC dc) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr) return false;
  if (found->font != nullptr) --found->font->selections;
  if (found->bitmap != nullptr) --found->bitmap->selections;
  state.dcs.erase(dc);
  XxxGdiDrawForgetDc(dc);
  return true;
}

// No other mode is ever accepted, so the previous mode is known without being stored.
int SetMapMode(HDC dc, int mode) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (FindDc(state, dc) == nullptr || mode != MM_TEXT) return 0;
  return MM_TEXT;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr) return CLR_INVALID;
  // Masking off the top byte means that a stored colour can never equal CLR_INVALID, so the
  // failure result stays distinct from any previous colour.
  return std::exchange(found->text, colour & 0x00FFFFFFu);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr) return CLR_INVALID;
  return std::exchange(found->background, colour & 0x00FFFFFFu);
}

// The resolution is that of the selected bitmap, so a new DC reports 1 x 1 until a larger one is
// selected. An unknown index on a valid DC still returns true, with the value 0.
bool XxxGdiMemoryDcCaps(HDC dc, int index, int* value) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr) return false;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      *value = kLogPixels;
      break;
    case HORZRES:
      *value = found->bitmap != nullptr ? found->bitmap->width : 0;
      break;
    case VERTRES:
      *value = found->bitmap != nullptr ? found->bitmap->height : 0;
      break;
    case BITSPIXEL:
      *value = 32;
      break;
    default:
      *value = 0;
      break;
  }
  return true;
}

// Height, weight, style flags, quality and face name shape the font; the other arguments have no
// effect.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (weight < 0 || weight > 1000) return nullptr;
  auto font = MakeFont(state, height, weight, italic != 0, underline != 0, strikeOut != 0, quality, faceName);
  if (font == nullptr) return nullptr;
  return AddObject(state, std::move(font));
}

// Clears *bits before any other check, so a caller sees null after a failure. The dc may be null,
// but any other value must be a memory DC.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || bits == nullptr || section != nullptr || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biWidth > kMaxBitmapSide || header.biHeight > kMaxBitmapSide || header.biHeight < -kMaxBitmapSide) {
    return nullptr;
  }
  // The range check above has already excluded heights that could not be negated.
  const LONG rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const unsigned long long bytes = static_cast<unsigned long long>(header.biWidth) * rows * 4;
  if (bytes > kMaxBitmapBytes) return nullptr;
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (dc != nullptr && FindDc(state, dc) == nullptr) return nullptr;
  auto bitmap = std::make_unique<SBitmap>();
  bitmap->width = header.biWidth;
  bitmap->height = rows;
  bitmap->topDown = header.biHeight < 0;
  bitmap->bits = std::make_unique<BYTE[]>(static_cast<size_t>(bytes));  // zeroed
  *bits = bitmap->bits.get();
  return AddObject(state, std::move(bitmap));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  SGdiObject* selected = FindObject(state, object);
  if (found == nullptr) return nullptr;
  if (selected == nullptr) {
    HGDIOBJ previous = nullptr;
    // Fonts and bitmaps are in the table here; any other object is offered to the drawing layer.
    // That call runs with the lock held.
    return XxxGdiDrawSelect(dc, object, &previous) ? previous : nullptr;
  }
  SGdiObject* previous = nullptr;
  if (selected->kind == EGdiKind::Font) {
    previous = found->font;
    found->font = static_cast<SFont*>(selected);
  } else {
    previous = found->bitmap;
    found->bitmap = static_cast<SBitmap*>(selected);
  }
  // Raising the new count before lowering the old one leaves the count unchanged when the object
  // was already selected.
  ++selected->selections;
  if (previous != nullptr) --previous->selections;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SGdiObject* found = FindObject(state, object);
  if (found == nullptr) {
    BOOL deleted = FALSE;
    return XxxGdiDrawDelete(object, &deleted) ? deleted : FALSE;
  }
  // Reports success but keeps the object, because the state and later DCs go on using it.
  if (found->stock) return TRUE;
  if (found->selections > 0) return FALSE;
  state.objects.erase(object);
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr || metrics == nullptr || found->font == nullptr) return FALSE;
  *metrics = found->font->metrics;
  return TRUE;
}

// widths must have room for last - first + 1 entries. The limit of 255 keeps the index within the
// font's glyph array.
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr || widths == nullptr || found->font == nullptr || first > last || last > 255) return FALSE;
  for (UINT character = first; character <= last; ++character) {
    widths[character - first] = AbcOf(GlyphOf(*found->font, static_cast<BYTE>(character)));
  }
  return TRUE;
}

// Works in two passes over the text with the same pen steps, first backgrounds and then ink. Ink
// may spill sideways into a neighbouring cell but not above or below its own.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr || (text == nullptr && count != 0) || found->font == nullptr) return FALSE;
  SBitmap& bitmap = *found->bitmap;
  SFont& font = *found->font;
  SClip clip{0, 0, bitmap.width, bitmap.height};
  if ((options & ETO_CLIPPED) != 0 && rect != nullptr) {
    // Intersecting with the bitmap keeps Pixel in range whatever rect holds; a rect wholly outside
    // leaves an empty clip and nothing is drawn.
    clip = SClip{std::max(clip.left, rect->left), std::max(clip.top, rect->top), std::min(clip.right, rect->right),
                 std::min(clip.bottom, rect->bottom)};
  }
  if ((options & ETO_OPAQUE) != 0 && rect != nullptr) {
    FillArea(bitmap, clip, rect->left, rect->top, rect->right, rect->bottom, found->background);
  }
  const LONG cellTop = y, cellBottom = y + font.metrics.tmHeight;
  const LONG baseline = y + font.metrics.tmAscent;
  // The cells' background first, so that no cell covers its neighbour's ink.
  long pen = x;
  for (UINT i = 0; i < count; ++i) {
    const SGlyph& glyph = GlyphOf(font, static_cast<BYTE>(text[i]));
    const long advance = dx != nullptr ? dx[i] : glyph.advance;
    if (!found->transparent) {
      // A dx entry may be negative and move the pen left, so the cell's edges are put in order
      // first.
      FillArea(bitmap, clip, static_cast<LONG>(std::min(pen, pen + advance)), cellTop,
               static_cast<LONG>(std::max(pen, pen + advance)), cellBottom, found->background);
    }
    pen += advance;
  }
  const BYTE ink[3] = {static_cast<BYTE>(found->text >> 16), static_cast<BYTE>(found->text >> 8),
                       static_cast<BYTE>(found->text)};
  pen = x;
  for (UINT i = 0; i < count; ++i) {
    const SGlyph& glyph = GlyphOf(font, static_cast<BYTE>(text[i]));
    for (int row = 0; row < glyph.rows; ++row) {
      // With y 10, ascent 19 and glyph top 14, the first ink row lands on 10 + 19 - 14 = 15.
      const long py = baseline - glyph.top + row;
      if (py < cellTop || py >= cellBottom || py < clip.top || py >= clip.bottom) continue;
      for (int column = 0; column < glyph.width; ++column) {
        const long px = pen + glyph.left + column;
        if (px < clip.left || px >= clip.right) continue;
        const BYTE coverage = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
        if (coverage == 0) continue;
        BYTE* p = bitmap.Pixel(static_cast<LONG>(px), static_cast<LONG>(py));
        for (int c = 0; c < 3; ++c) p[c] = Blend(ink[c], p[c], coverage);
      }
    }
    pen += dx != nullptr ? dx[i] : glyph.advance;
  }
  return TRUE;
}

// The pointer is used after the lock is released, so the lock does not cover the caller's access
// to the pixels.
bool XxxGdiDcPixels(HDC dc, SXxxGdiPixels* pixels) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr || found->bitmap == nullptr || pixels == nullptr) return false;
  *pixels = SXxxGdiPixels{found->bitmap->bits.get(), found->bitmap->width, found->bitmap->height,
                          found->bitmap->topDown};
  return true;
}

bool XxxGdiBitmapPixels(HBITMAP bitmap, SXxxGdiPixels* pixels) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SGdiObject* found = FindObject(state, bitmap);
  // The kind check must come before the cast, since a font handle is found in the same table.
  if (found == nullptr || found->kind != EGdiKind::Bitmap || pixels == nullptr) return false;
  auto* picture = static_cast<SBitmap*>(found);
  *pixels = SXxxGdiPixels{picture->bits.get(), picture->width, picture->height, picture->topDown};
  return true;
}

// For a bad DC, *previous is left as it was.
bool XxxGdiSetTransparentText(HDC dc, bool transparent, bool* previous) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr) return false;
  if (previous != nullptr) *previous = found->transparent;
  found->transparent = transparent;
  return true;
}

bool XxxGdiTransparentText(HDC dc) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  return found != nullptr && found->transparent;
}

bool XxxGdiTextColours(HDC dc, COLORREF* text, COLORREF* background) {
  SGdiState& state = GdiState();
  std::lock_guard<std::mutex> guard(state.lock);
  SDc* found = FindDc(state, dc);
  if (found == nullptr) return false;
  if (text != nullptr) *text = found->text;
  if (background != nullptr) *background = found->background;
  return true;
}
