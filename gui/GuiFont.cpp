/*
 * Turns character codes into cells of small texture atlases and keeps the named fonts they come
 * from. A glyph request that misses a face's cache has FreeType render the character, reserves a
 * cell and writes 16-bit texels into it; the record is then cached. The store owns the faces, the
 * handles and the font file records, and its faces share one atlas byte count that is checked
 * before a new atlas is made. The free functions at the end work on the current store, so one must
 * be set before they return a font.
 */
#include "gui/GuiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/Gui.h"

namespace {

// One FreeType library for the process, shared by every font store.
FT_Library g_FontLibrary = nullptr;
// The number of stores alive. The first constructor opens the library and the last destructor
// closes it. If opening fails, g_FontLibrary stays null and CreateFont answers false.
INT g_nFontLibraryUsers = 0;

// Not owned. A store that is destroyed while it is the current one resets this to null, so the
// free functions then answer null or 0.
CGuiFontManager* g_pFontManager = nullptr;

FT_Face FaceOf(void* face) { return static_cast<FT_Face>(face); }

// Texels of an atlas: white or black with a 4-bit alpha.
constexpr WORD kWhiteTexel = 0x0FFF;

// Zeroes the texture row by row, since the pitch may be larger than the two bytes per texel that
// are in use. Zero is fully transparent in A4R4G4B4.
bool ClearTexture(CW3Texture* texture) {
  SW3TextureLock lock;
  if (XxxFailed(texture->LockRect(false, &lock, nullptr)) || lock.pBits == nullptr) return false;
  for (INT y = 0; y < lock.nHeight; ++y) {
    std::memset(static_cast<BYTE*>(lock.pBits) + static_cast<std::ptrdiff_t>(y) * lock.nPitch, 0,
                static_cast<std::size_t>(lock.nWidth) * 2);
  }
  texture->UnlockRect(0);
  return true;
}

}  // namespace

// ---- handles -----------------------------------------------------------------

CXxxString CW3Font::GetName() const {
  if (m_pFace == nullptr) return CXxxString();
  const char* name = m_pFace->GetDisplayName().GetText();
  const char* space = std::strchr(name, ' ');
  // The display name "default (Gui\Fonts\Verdana.ttf 14pt)" gives "default".
  return space != nullptr ? CXxxString(name, static_cast<int>(space - name)) : CXxxString(name);
}

// ---- faces -------------------------------------------------------------------

CGuiFontFace::~CGuiFontFace() { Empty(); }

// Takes this face's atlases off the store's byte count, so the store must still exist when a face
// is emptied or deleted. The Latin pointers refer to records inside m_Glyphs and have to go
// together with them.
void CGuiFontFace::Empty() {
  if (m_pFace != nullptr) FT_Done_Face(FaceOf(m_pFace));
  m_pFace = nullptr;
  for (CW3Texture* atlas : m_Atlases) {
    atlas->Release();
    if (m_pManager != nullptr) m_pManager->m_nAtlasBytes -= GUI_ATLAS_BYTES;
  }
  m_Atlases.clear();
  m_pAtlas = nullptr;
  m_Cursor = SRect{};
  m_Glyphs.clear();
  std::fill(std::begin(m_LatinGlyphs), std::end(m_LatinGlyphs), nullptr);
  m_KerningTable.clear();
  m_DisplayName.MakeEmpty();
}

INT CGuiFontFace::GetAscender() const {
  if (m_pFace == nullptr || FaceOf(m_pFace)->size == nullptr) return 0;
  // FreeType's size metrics are in 1/64 pixel: 832 >> 6 is 13 pixels.
  return static_cast<INT>(FaceOf(m_pFace)->size->metrics.ascender >> 6);
}

INT CGuiFontFace::GetLineHeight() const {
  if (m_pFace == nullptr || FaceOf(m_pFace)->size == nullptr) return 0;
  return static_cast<INT>(FaceOf(m_pFace)->size->metrics.height >> 6) + m_nTopOvershoot;
}

bool CGuiFontFace::HasKerning() const { return m_pFace != nullptr && FT_HAS_KERNING(FaceOf(m_pFace)); }

INT CGuiFontFace::GetKerning(DWORD left, DWORD right) {
  if (m_pFace == nullptr || left == 0 || right == 0) return 0;
  FT_Face face = FaceOf(m_pFace);
  if (!FT_HAS_KERNING(face)) return 0;
  // An error counts as kerning 0, and for a pair within the table that 0 is remembered like a real
  // answer.
  const auto ask = [&] {
    FT_Vector kerning{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                       &kerning) != 0) {
      return 0;
    }
    return static_cast<INT>(kerning.x >> 6);
  };
  // Pairs with a code of 256 or more are not remembered and go to FreeType on each call.
  if (left >= kKerningTableCodes || right >= kKerningTableCodes) return ask();
  if (m_KerningTable.empty()) m_KerningTable.assign(kKerningTableCodes * kKerningTableCodes, kKerningUnknown);
  // Row by left character, column by right one: 'A' (65) before 'V' (86) is entry 65 * 256 + 86 =
  // 16726. The reference lets the next line fill the entry in place.
  INT& known = m_KerningTable[left * kKerningTableCodes + right];
  if (known == kKerningUnknown) known = ask();
  return known;
}

// Glyph records handed out earlier are copies and still name their old cells, which are now blank
// and will be reused; a caller must not keep them across a call that may make a glyph. The cursor
// is left alone here because AllocateCell sets it right afterwards.
void CGuiFontFace::RestartAtlases() {
  m_Glyphs.clear();
  std::fill(std::begin(m_LatinGlyphs), std::end(m_LatinGlyphs), nullptr);
  for (CW3Texture* atlas : m_Atlases) ClearTexture(atlas);
  m_pAtlas = m_Atlases.empty() ? nullptr : m_Atlases.front();
}

// Fills an atlas in rows of equal height: m_Cursor is the last cell given out, and the next one
// starts at its right edge or, when it would pass the atlas width, on a new row. With line height
// 17, last cell 110..120 in the top row and w = 12, 132 exceeds 128, so the new cell starts at
// left 0, top 18 and ends at bottom 35.
bool CGuiFontFace::AllocateCell(INT w, SRect& cell) {
  // A negative padding of a hand-made definition could make a cell of
  // negative width, which would let later cells overlap earlier ones.
  w = std::max(w, 0);
  const INT lineHeight = GetLineHeight();
  cell.left = m_Cursor.right;
  cell.top = m_Cursor.top;
  if (cell.left + w > GUI_ATLAS_SIZE) {
    cell.left = 0;
    cell.top = m_Cursor.bottom + 1;
  }
  cell.right = cell.left + w;
  cell.bottom = cell.top + lineHeight;
  if (m_pAtlas == nullptr || cell.bottom > GUI_ATLAS_SIZE) {
    CW3Device* device = m_pManager != nullptr ? m_pManager->m_pDevice : nullptr;
    CW3Texture* texture = nullptr;
    // The comparison is strict: the budget is 96 times the size of one atlas, so this path stops
    // once 95 are counted.
    if (device != nullptr && m_pManager->m_nAtlasBytes + GUI_ATLAS_BYTES < GUI_ATLAS_BUDGET &&
        !XxxFailed(device->CreateTexture(&texture, GUI_ATLAS_SIZE, GUI_ATLAS_SIZE, D3DFMT_A4R4G4B4, 1)) &&
        texture != nullptr) {
      // Drawing skips texels without coverage, so whatever the texture held before would show
      // through around the glyphs.
      ClearTexture(texture);
      m_Atlases.push_back(texture);
      m_pManager->m_nAtlasBytes += GUI_ATLAS_BYTES;
      m_pAtlas = texture;
    } else {
      // No new texture may be made: the face starts its atlases again, so
      // no cached glyph keeps a cell that a new glyph overwrites.
      RestartAtlases();
      if (m_pAtlas == nullptr) return false;
    }
    // A fresh atlas and a restarted one are both filled from the top-left corner.
    cell = SRect{0, 0, w, lineHeight};
  }
  m_Cursor = cell;
  return true;
}

// Looks in the Latin array, then in the map, and renders last. A failure is not cached, so the
// next request for that code tries again. A new glyph enters the Latin array on its second
// request, when the map finds it.
SGuiGlyph CGuiFontFace::GetGlyph(DWORD code) {
  if (code < 256 && m_LatinGlyphs[code] != nullptr) return *m_LatinGlyphs[code];
  auto found = m_Glyphs.find(code);
  if (found != m_Glyphs.end()) {
    if (code < 256) m_LatinGlyphs[code] = &found->second;
    return found->second;
  }
  if (m_pFace == nullptr) return SGuiGlyph{};
  FT_Face face = FaceOf(m_pFace);
  // The slot belongs to the face and is overwritten by the next load, so its bitmap and metrics
  // must be used up before another character is loaded. A code the font lacks loads the font's
  // missing-glyph picture and does not fail here.
  if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) return SGuiGlyph{};
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const INT width = static_cast<INT>(bitmap.width);
  const INT rows = static_cast<INT>(bitmap.rows);
  SRect cell;
  // The padding is added on both sides. A space has no bitmap but still gets a cell and a cached
  // advance.
  if (!AllocateCell(width + 2 * m_nPadding, cell)) return SGuiGlyph{};

  // The pitch test also rejects bitmaps stored bottom-up, whose pitch is negative. A glyph refused
  // here keeps a blank cell and its normal advance.
  if (width > 0 && rows > 0 && bitmap.buffer != nullptr && bitmap.pitch >= width &&
      bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    SW3TextureLock lock;
    if (!XxxFailed(m_pAtlas->LockRect(false, &lock, nullptr)) && lock.pBits != nullptr) {
      // Puts the baselines of different glyphs on the same row: with ascender 13, bitmap top 10
      // and overshoot 2 the picture starts 5 rows below the cell's top. The lower limit of 0 keeps
      // a very tall glyph from starting in the row of cells above.
      const INT firstRow = cell.top + std::max(0, GetAscender() - slot->bitmap_top + m_nTopOvershoot);
      const INT firstColumn = cell.left + m_nPadding;
      // The shadow falls one texel to the right and needs the padding for it.
      const bool shadow = m_nPadding > 0 && m_bShadow != 0;
      // Answers null outside the texture or the cell's limits, and the caller then skips the
      // texel. Row cell.bottom is allowed because the next row of cells starts at bottom + 1, so a
      // shadow there touches no other glyph.
      auto texel = [&](INT x, INT y) -> WORD* {
        if (x < 0 || y < 0 || x >= lock.nWidth || y >= lock.nHeight || x >= cell.right + 1 || y > cell.bottom) {
          return nullptr;
        }
        return reinterpret_cast<WORD*>(static_cast<BYTE*>(lock.pBits) + static_cast<std::ptrdiff_t>(y) * lock.nPitch) +
               x;
      };
      for (INT row = 0; row < rows; ++row) {
        const BYTE* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (INT column = 0; column < width; ++column) {
          const BYTE g = coverage[column];
          if (g == 0) continue;
          // Keeps the upper four bits of the coverage as alpha: 200 (0xC8) gives 0xC000, which is
          // the black shadow texel, and 0xCFFF with the white added.
          const WORD alpha = static_cast<WORD>((g >> 4) << 12);
          const INT x = firstColumn + column, y = firstRow + row;
          // The shadow lands in the row below, which is drawn later, so the glyph's own white
          // texels replace it where both meet.
          if (shadow) {
            if (WORD* below = texel(x + 1, y + 1)) *below = alpha;
          }
          if (WORD* own = texel(x, y)) *own = alpha | kWhiteTexel;
        }
      }
      m_pAtlas->UnlockRect(0);
    }
  }
  // An advance of 704 is 11 pixels; with left trim 1 and padding 1 it stays 11.
  SGuiGlyph glyph{m_pAtlas,
                  cell.left,
                  cell.top,
                  cell.right,
                  cell.bottom,
                  static_cast<INT>(slot->advance.x >> 6) - m_nLeftTrim + m_nPadding,
                  slot->bitmap_left};
  m_Glyphs[code] = glyph;
  return glyph;
}

// Gives a picture a cell in the same atlases as the rendered glyphs; its advance is the clamped
// width.
void CGuiFontFace::AddImageGlyph(DWORD code, CW3Texture* image) {
  if (image == nullptr) return;
  const INT lineHeight = GetLineHeight();
  const INT w = std::min(image->GetWidth(), 2 * lineHeight);
  const INT h = std::min(image->GetHeight(), lineHeight);
  if (w < 0 || h < 0) return;
  SRect cell;
  if (!AllocateCell(w, cell)) return;
  // Recorded before the pixels are read, so an image in another format still takes up its width as
  // a blank. Assigning over an existing record keeps a Latin pointer to it valid.
  m_Glyphs[code] = SGuiGlyph{m_pAtlas, cell.left, cell.top, cell.right, cell.bottom, w, 0};
  if (image->GetLevelDesc().Format != D3DFMT_A8R8G8B8) return;
  SW3TextureLock source;
  if (XxxFailed(image->LockRect(true, &source, nullptr)) || source.pBits == nullptr) return;
  SW3TextureLock target;
  if (!XxxFailed(m_pAtlas->LockRect(false, &target, nullptr)) && target.pBits != nullptr) {
    // A picture 12 high in a line of 20 starts 4 rows down.
    const INT rowOffset = (lineHeight - h) / 2;
    for (INT r = 0; r < h && r < source.nHeight; ++r) {
      const INT y = cell.top + r + rowOffset;
      if (y < 0 || y >= target.nHeight) continue;
      const DWORD* from = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(source.pBits) +
                                                         static_cast<std::ptrdiff_t>(r) * source.nPitch);
      WORD* to = reinterpret_cast<WORD*>(static_cast<BYTE*>(target.pBits) + static_cast<std::ptrdiff_t>(y) * target.nPitch);
      for (INT c = 0; c < w && c < source.nWidth; ++c) {
        const INT x = cell.left + c;
        if (x < 0 || x >= target.nWidth) continue;
        const DWORD p = from[c];
        // Keeps the upper four bits of each channel: 0x80FF4020 becomes 0x8F42.
        to[x] = static_cast<WORD>((p >> 28 & 0xF) << 12 | (p >> 20 & 0xF) << 8 | (p >> 12 & 0xF) << 4 | (p >> 4 & 0xF));
      }
    }
    m_pAtlas->UnlockRect(0);
  }
  image->UnlockRect(0);
}

// ---- the store ---------------------------------------------------------------

CGuiFontManager::CGuiFontManager(CW3Device* device, CResourceSource* provider)
    : m_pDevice(device), m_pProvider(provider) {
  if (g_nFontLibraryUsers++ == 0) {
    if (FT_Init_FreeType(&g_FontLibrary) != 0) g_FontLibrary = nullptr;
  }
}

// The order matters: deleting a face closes its FreeType face, which still needs the library and
// the file's bytes, and lowers this store's byte count. The files are therefore released after the
// faces, and the library is closed last. Font handles given out by this store end here too.
CGuiFontManager::~CGuiFontManager() {
  if (g_pFontManager == this) g_pFontManager = nullptr;
  m_Faces.clear();
  for (CGuiFontFace* face : m_OwnedFaces) delete face;
  m_OwnedFaces.clear();
  for (auto& [name, font] : m_Fonts) delete font;
  m_Fonts.clear();
  for (SResourceData* file : m_Files) file->Release();
  m_Files.clear();
  if (--g_nFontLibraryUsers == 0 && g_FontLibrary != nullptr) {
    FT_Done_FreeType(g_FontLibrary);
    g_FontLibrary = nullptr;
  }
}

CGuiFontFace* CGuiFontManager::FindFace(const char* name) const {
  auto found = m_Faces.find(name != nullptr ? name : "");
  return found != m_Faces.end() ? found->second : nullptr;
}

// The alias is bound to the face, not to the name: defining either name again with other settings
// reopens the shared face, and both change. A face that loses its name to the alias stays in
// m_OwnedFaces until the store ends.
bool CGuiFontManager::AddAlias(const char* fontName, const char* aliasName) {
  CGuiFontFace* face = FindFace(fontName);
  if (face == nullptr || aliasName == nullptr) return false;
  m_Faces[aliasName] = face;
  // A font already handed out under the alias's name follows it.
  auto handed = m_Fonts.find(aliasName);
  if (handed != m_Fonts.end() && handed->second != nullptr) handed->second->m_pFace = face;
  return true;
}

bool CGuiFontManager::CreateFont(const char* name, const char* file, INT pointSize, bool shadow, INT pixelSize,
                                 INT padding, INT leftTrim, const char* pixeledFile) {
  if (name == nullptr) name = "";
  CGuiFontFace* face = FindFace(name);
  if (face != nullptr && face->m_nPixelSize == pixelSize && face->m_nPointSize == pointSize &&
      face->m_nLeftTrim == leftTrim && face->m_nPadding == padding && face->HasShadow() == shadow) {
    return true;
  }
  if (m_pProvider == nullptr || file == nullptr || g_FontLibrary == nullptr) return false;
  if (pointSize < 0 || pointSize > GUI_FONT_MAX_SIZE || pixelSize < 0 || pixelSize > GUI_FONT_MAX_SIZE) return false;
  SResourceData* record = m_pProvider->Open(file);
  if (record == nullptr) return false;
  if (record->data == nullptr || record->size <= 0) {
    record->Release();
    return false;
  }
  // The new face is opened before the old one is emptied: a file that
  // cannot be opened leaves the font as it was.
  FT_Face opened = nullptr;
  // FreeType reads from these bytes for as long as the face is open and makes no copy, so on
  // success the record is kept in m_Files until the store is destroyed.
  if (FT_New_Memory_Face(g_FontLibrary, record->data, record->size, 0, &opened) != 0) {
    record->Release();
    return false;
  }
  FT_Select_Charmap(opened, FT_ENCODING_UNICODE);
  // Sizes are in 1/64 point, and resolution 0 means 72 dpi, so 14 points are passed as 896 and
  // give 14 pixels. A pixel size other than 0 then replaces this.
  bool sized = FT_Set_Char_Size(opened, 0, static_cast<FT_F26Dot6>(pointSize) * 64, 0, 0) == 0;
  if (sized && pixelSize != 0) sized = FT_Set_Pixel_Sizes(opened, 0, static_cast<FT_UInt>(pixelSize)) == 0;
  if (!sized || opened->size == nullptr) {
    FT_Done_Face(opened);
    record->Release();
    return false;
  }
  // When the provider answers with a record already held, the extra reference is given back, so
  // the destructor's single release per entry is enough.
  if (std::find(m_Files.begin(), m_Files.end(), record) != m_Files.end()) {
    record->Release();
  } else {
    m_Files.push_back(record);
  }

  // The object is reused because handles and aliases point to it.
  if (face != nullptr) {
    face->Empty();
  } else {
    face = new CGuiFontFace(this);
    m_OwnedFaces.push_back(face);
    m_Faces[name] = face;
  }
  face->m_pFace = opened;
  face->m_FilePath = file;
  face->m_nPointSize = pointSize;
  face->m_bShadow = shadow ? 1 : 0;
  face->m_nPadding = padding;
  face->m_nLeftTrim = leftTrim;
  face->m_nPixelSize = pixelSize;
  face->m_nTopOvershoot = 0;
  // Accented capitals may rise above the ascender: the capital A with acute
  // tells by how much.
  if (FT_Load_Char(opened, 0xC1, FT_LOAD_RENDER) == 0) {
    // Must be known before the first glyph is made, since it enters both the cell height and the
    // row a glyph starts in. A bitmap top of 17 over an ascender of 15 adds 2 rows.
    const INT over = opened->glyph->bitmap_top - face->GetAscender();
    if (over > 0) face->m_nTopOvershoot = over;
  }
  // The name followed by a space has to come first, because CW3Font::GetName cuts the text there.
  CXxxString display(name);
  display.Append(" (", 2);
  display.Append(file, static_cast<int>(std::strlen(file)));
  display.Append(" ", 1);
  display.AppendInt(pointSize != 0 ? pointSize : pixelSize);
  display.Append(pointSize != 0 ? "pt)" : "px)", 3);
  face->m_DisplayName = display;

  if (pixeledFile != nullptr && *pixeledFile != '\0') {
    SGuiGlyph last;
    // After the loop last is the glyph of code 255, and its texture is the atlas the picture
    // replaces.
    for (DWORD code = 32; code <= 255; ++code) last = face->GetGlyph(code);
    CW3Texture* image = nullptr;
    if (last.pTexture != nullptr && m_pDevice != nullptr &&
        !XxxFailed(m_pDevice->LoadTexture(&image, m_pProvider, pixeledFile, 0, 1, false)) && image != nullptr &&
        !XxxFailed(image->ConvertFormat(D3DFMT_A4R4G4B4))) {
      // The hand-edited picture stands in for the generated atlas; it is
      // kept (and counted) as one of the face's atlases.
      face->m_Atlases.push_back(image);
      // Counted at the fixed size whatever the picture measures, because Empty takes off the same
      // amount per atlas.
      m_nAtlasBytes += GUI_ATLAS_BYTES;
      // The cells keep their coordinates, so the picture must have the layout of the generated
      // atlas. That atlas stays in m_Atlases and is released with the others.
      for (auto& [code, glyph] : face->m_Glyphs) {
        if (glyph.pTexture == last.pTexture) glyph.pTexture = image;
      }
      // Later glyphs continue in the picture from the current cursor.
      if (face->m_pAtlas == last.pTexture) face->m_pAtlas = image;
    } else if (image != nullptr) {
      image->Release();
    }
  }
  return true;
}

CW3Font* CGuiFontManager::GetFont(const char* name) {
  if (name == nullptr) name = "";
  CGuiFontFace* face = FindFace(name);
  if (face == nullptr) return nullptr;
  // Reached after the face was found, so an unknown name leaves no empty entry in the map. One
  // handle is kept per name, and later calls return the same pointer.
  CW3Font*& font = m_Fonts[name];
  if (font == nullptr) font = new CW3Font(face);
  return font;
}

// ---- free functions ------------------------------------------------------------

void GuiSetFontManager(CGuiFontManager* manager) { g_pFontManager = manager; }
CGuiFontManager* GuiGetFontManager() { return g_pFontManager; }

CW3Font* GuiGetFont(const char* name) {
  if (g_pFontManager == nullptr) return nullptr;
  if (CW3Font* font = g_pFontManager->GetFont(name)) return font;
  return GuiGetDefaultFont();
}

CW3Font* GuiAddFont(const char* name, const char* file, INT pointSize) {
  if (g_pFontManager == nullptr) return nullptr;
  // The result is not needed: when the definition fails, GetFont still returns the handle of an
  // earlier face of that name, or null if there is none.
  g_pFontManager->CreateFont(name, file, pointSize, false, 0, 1, 1, nullptr);
  return g_pFontManager->GetFont(name);
}

CW3Font* GuiGetDefaultFont() {
  CGuiFontManager* manager = g_pFontManager;
  if (manager == nullptr) return nullptr;
  if (!manager->m_bBuiltinFontsMade) {
    // Set before the fonts are made, so a missing font file is tried once per store and not again
    // on each call.
    manager->m_bBuiltinFontsMade = true;
    manager->CreateFont(GUI_DEFAULT_FONT_NAME, GUI_DEFAULT_FONT_FILE, GUI_DEFAULT_FONT_SIZE, false, 0, 1, 1, nullptr);
    manager->CreateFont(GUI_TOOLTIP_FONT_NAME, GUI_TOOLTIP_FONT_FILE, GUI_TOOLTIP_FONT_SIZE, false, 0, 1, 1, nullptr);
    manager->m_pDefaultFont = manager->GetFont(GUI_DEFAULT_FONT_NAME);
    manager->m_pToolTipFont = manager->GetFont(GUI_TOOLTIP_FONT_NAME);
  }
  return manager->m_pDefaultFont;
}

CW3Font* GuiGetToolTipFont() {
  // Called for its side effect of making the built-in fonts; its result is not used.
  GuiGetDefaultFont();
  return g_pFontManager != nullptr ? g_pFontManager->m_pToolTipFont : nullptr;
}

INT GuiGetCharAdvance(CW3Font* font, DWORD code) {
  if (font == nullptr) font = GuiGetDefaultFont();
  if (font == nullptr || font->GetFace() == nullptr) return 0;
  // Measuring may render the glyph and so take up atlas space, or even restart the face's atlases.
  return font->GetFace()->GetGlyph(code).nAdvance;
}

INT GuiGetFontHeight(CW3Font* font) {
  if (font == nullptr || font->GetFace() == nullptr) return 0;
  return font->GetFace()->GetLineHeight();
}

// ---- font property texts -------------------------------------------------------

CXxxString GuiFontToText(CW3Font* font) {
  if (font == nullptr) return CXxxString();
  CW3Font* fallback = GuiGetDefaultFont();
  // Compares faces, not handles, so an alias of the default font also gives the empty text, which
  // GuiFontFromText turns back into the default font.
  if (fallback != nullptr && fallback->GetFace() == font->GetFace()) return CXxxString();
  return font->GetName();
}

// Reduces the text to a bare font name: what follows a '<' is dropped, outer spaces are trimmed
// and the first word is kept. "  title (a.ttf 12pt)<x" becomes "title". An empty text, or one
// starting with "(default)", gives the default font, as does a name the store does not know.
CW3Font* GuiFontFromText(const char* text) {
  std::string s = text != nullptr ? text : "";
  const std::size_t lt = s.find('<');
  if (lt != std::string::npos) s.resize(lt);
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return GuiGetDefaultFont();
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  if (s.rfind("(default)", 0) == 0) return GuiGetDefaultFont();
  const std::size_t space = s.find(' ');
  if (space != std::string::npos) s.resize(space);
  return GuiGetFont(s.c_str());
}
