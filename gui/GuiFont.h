// The GUI's fonts: TrueType faces that FreeType renders on demand into small
// glyph atlases (128 x 128 A4R4G4B4 textures), the font store that owns
// them, and the font handles that properties and text functions hold.
#pragma once

#include <climits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/XxxString.h"
#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"

class CGuiFontFace;
class CGuiFontManager;
class CResourceSource;
class CW3Device;
class CW3Texture;
struct SResourceData;

// Atlas textures: their size, the bytes each counts and the budget of all
// atlases of a store (new ones are made while count + one stays below it).
inline constexpr INT GUI_ATLAS_SIZE = 128;
inline constexpr INT GUI_ATLAS_BYTES = 0x8000;
inline constexpr INT GUI_ATLAS_BUDGET = 0x300000;

// The largest point or pixel size a font is made at (larger glyphs would
// not fit an atlas and take long to render).
inline constexpr INT GUI_FONT_MAX_SIZE = 256;

// The built-in fonts.
inline constexpr char GUI_DEFAULT_FONT_NAME[] = "default";
inline constexpr char GUI_DEFAULT_FONT_FILE[] = "Gui\\Fonts\\Verdana.ttf";
inline constexpr INT GUI_DEFAULT_FONT_SIZE = 14;
inline constexpr char GUI_TOOLTIP_FONT_NAME[] = "tooltip";
inline constexpr char GUI_TOOLTIP_FONT_FILE[] = "Gui\\Fonts\\Tahoma.ttf";
inline constexpr INT GUI_TOOLTIP_FONT_SIZE = 10;

// A glyph: its atlas texture and cell, the pen's advance and the left
// bearing in pixels. All zero: no glyph.
struct SGuiGlyph {
  CW3Texture* pTexture = nullptr;
  INT nLeft = 0;
  INT nTop = 0;
  INT nRight = 0;
  INT nBottom = 0;
  INT nAdvance = 0;
  INT nBearing = 0;
};

// The handle a font property holds: refers to its face, which may be
// emptied and reopened in place when the font is defined again.
class CW3Font {
 public:
  explicit CW3Font(CGuiFontFace* face) : m_pFace(face) {}
  CGuiFontFace* GetFace() const { return m_pFace; }
  // The face's display name up to its first space.
  CXxxString GetName() const;

 private:
  friend class CGuiFontManager;
  CGuiFontFace* m_pFace;
};

// One FreeType face at one size, with its glyph cache and atlases.
class CGuiFontFace {
 public:
  explicit CGuiFontFace(CGuiFontManager* manager) : m_pManager(manager) {}
  CGuiFontFace(const CGuiFontFace&) = delete;
  CGuiFontFace& operator=(const CGuiFontFace&) = delete;
  ~CGuiFontFace();

  // The glyph of the character, made on first use; the zero record when
  // FreeType cannot render it or no atlas texture exists.
  SGuiGlyph GetGlyph(DWORD code);
  // Default kerning of the two characters in whole pixels; 0 on error.
  INT GetKerning(DWORD left, DWORD right);
  // The glyph's advance as GetGlyph gives it, without copying its record.
  INT GetAdvance(DWORD code) {
    if (code < 256 && m_LatinGlyphs[code] != nullptr) return m_LatinGlyphs[code]->nAdvance;
    return GetGlyph(code).nAdvance;
  }
  // Whether the face has kerning at all; without it every pair's kerning
  // is 0, so a text walk asks this once and no pair after.
  bool HasKerning() const;
  // GetKerning, the pair's known kerning read straight from the table;
  // for walks that asked HasKerning first.
  INT GetKerningOfKerned(DWORD left, DWORD right) {
    if (left < kKerningTableCodes && right < kKerningTableCodes && !m_KerningTable.empty()) {
      const INT known = m_KerningTable[left * kKerningTableCodes + right];
      if (known != kKerningUnknown) return known;
    }
    return GetKerning(left, right);
  }
  // The size metrics' height in whole pixels plus the top overshoot.
  INT GetLineHeight() const;
  // The image's top-left pixels (at most two line heights wide and one
  // high, centred vertically) become the glyph of the code.
  void AddImageGlyph(DWORD code, CW3Texture* image);
  // Closes the FreeType face, releases the atlases (taken off the store's
  // count) and forgets the glyphs.
  void Empty();

  const CXxxString& GetDisplayName() const { return m_DisplayName; }
  const CXxxString& GetFilePath() const { return m_FilePath; }
  INT GetTopOvershoot() const { return m_nTopOvershoot; }
  INT GetPixelSize() const { return m_nPixelSize; }
  INT GetPointSize() const { return m_nPointSize; }
  INT GetPadding() const { return m_nPadding; }
  INT GetLeftTrim() const { return m_nLeftTrim; }
  bool HasShadow() const { return m_bShadow != 0; }
  const std::vector<CW3Texture*>& GetAtlases() const { return m_Atlases; }
  CW3Texture* GetCurrentAtlas() const { return m_pAtlas; }
  const SRect& GetAtlasCursor() const { return m_Cursor; }
  INT GetCachedGlyphCount() const { return static_cast<INT>(m_Glyphs.size()); }
  // The ascender of the size metrics in whole pixels.
  INT GetAscender() const;

 private:
  friend class CGuiFontManager;

  // A cell of width w; false when there is no atlas texture to put it in.
  bool AllocateCell(INT w, SRect& cell);
  // The face's glyphs and atlas contents are dropped and its first atlas
  // used again from its top-left corner.
  void RestartAtlases();

  void* m_pFace = nullptr;  // FT_Face
  CGuiFontManager* m_pManager;
  std::unordered_map<DWORD, SGuiGlyph> m_Glyphs;
  // The glyphs of the codes below 256 in m_Glyphs once looked up (the
  // map's records stay where they are until it is cleared, which clears
  // this too); null: not looked up yet.
  const SGuiGlyph* m_LatinGlyphs[256] = {};
  // The kerning of pairs of characters below kKerningTableCodes, asked of
  // FreeType once each (kKerningUnknown: not yet asked); made on the first
  // such pair, dropped with the FreeType face. Measuring a long list's
  // texts asks for every pair of every row.
  static constexpr DWORD kKerningTableCodes = 256;
  static constexpr INT kKerningUnknown = INT_MIN;
  std::vector<INT> m_KerningTable;
  CXxxString m_DisplayName;
  CXxxString m_FilePath;
  INT m_nTopOvershoot = 0;
  INT m_nPixelSize = 0;
  INT m_nPointSize = 0;
  INT m_nPadding = 0;
  INT m_nLeftTrim = 0;
  BYTE m_bShadow = 0;
  SRect m_Cursor;
  std::vector<CW3Texture*> m_Atlases;
  CW3Texture* m_pAtlas = nullptr;
};

// The font store: faces by name (a face under its own name and its
// aliases), the font files they read, and the handles by name.
class CGuiFontManager {
 public:
  CGuiFontManager(CW3Device* device, CResourceSource* provider);
  CGuiFontManager(const CGuiFontManager&) = delete;
  CGuiFontManager& operator=(const CGuiFontManager&) = delete;
  ~CGuiFontManager();

  // The face of that name: true at once when it exists with the same
  // sizes, padding, left trim and shadow (whatever the file). Otherwise the
  // file is read through the provider (a file read before is kept once)
  // and opened as a new FreeType face; only then is an existing face of the
  // name emptied and reopened in place, so handles held keep working.
  // False when the file cannot be read or opened as a face, or a size is
  // negative or above GUI_FONT_MAX_SIZE, leaving any face of that name as
  // it was. With a pixeled file the glyphs 32 to 255 are made at once and
  // those of the last atlas drawn from that picture when it loads.
  bool CreateFont(const char* name, const char* file, INT pointSize, bool shadow, INT pixelSize, INT padding,
                  INT leftTrim, const char* pixeledFile);
  // The handle of the face of that name, made on first request; null when
  // no face has the name.
  CW3Font* GetFont(const char* name);
  CGuiFontFace* FindFace(const char* name) const;
  // The face registered as fontName is entered again under aliasName;
  // false when fontName is unknown.
  bool AddAlias(const char* fontName, const char* aliasName);

  CW3Device* GetDevice() const { return m_pDevice; }
  CResourceSource* GetProvider() const { return m_pProvider; }
  INT GetAtlasByteCount() const { return m_nAtlasBytes; }
  INT GetLoadedFileCount() const { return static_cast<INT>(m_Files.size()); }

  // The built-in fonts once made (GuiGetDefaultFont).
  CW3Font* m_pDefaultFont = nullptr;
  CW3Font* m_pToolTipFont = nullptr;
  bool m_bBuiltinFontsMade = false;

 private:
  friend class CGuiFontFace;

  CW3Device* m_pDevice;
  CResourceSource* m_pProvider;
  // Names to faces; several names (aliases) may share one face.
  std::map<std::string, CGuiFontFace*> m_Faces;
  // Every face made, each once: an alias may take the last name of a face
  // away, and the face still lives on in the fonts handed out for it.
  std::vector<CGuiFontFace*> m_OwnedFaces;
  std::vector<SResourceData*> m_Files;
  INT m_nAtlasBytes = 0;
  std::map<std::string, CW3Font*> m_Fonts;
};

// The store the GUI's font functions use (the GUI system object sets it).
void GuiSetFontManager(CGuiFontManager* manager);
CGuiFontManager* GuiGetFontManager();

// GetFont, or the default font when the name is unknown.
CW3Font* GuiGetFont(const char* name);
// CreateFont without shadow, pixel size 0, padding 1, left trim 1, then
// GetFont.
CW3Font* GuiAddFont(const char* name, const char* file, INT pointSize);
// On the first call makes "default" and "tooltip"; the default font, null
// without a font store.
CW3Font* GuiGetDefaultFont();
// The tool-tip font (made with the default font).
CW3Font* GuiGetToolTipFont();
// The glyph's advance (default font when null); 0 without a font.
INT GuiGetCharAdvance(CW3Font* font, DWORD code);
// The line height; 0 without a font.
INT GuiGetFontHeight(CW3Font* font);

// The font-definition file through the store's file provider (the GUI's);
// false when it
// cannot be read, is malformed or an element fails (the elements before it
// stay applied).
bool GuiLoadFontResources(const char* path);
// The same from bytes in memory.
bool GuiApplyFontResources(const char* data, INT size);
// Makes the glyphs 32 to 255 of the face and writes the atlas of the last
// into path (a picture file); nothing for an empty path or unknown name.
void SaveFontAtlas(const char* name, const char* path);

// Atlas dumps asked for by font definitions ("Save") go into "FontDumps"
// under this folder, and only in developer mode.
void GuiSetFontDumpFolder(const char* saveFolder);
// Whether developer mode is on: the console's flag unless a test set a
// query (null restores the console's).
using PFNGUIDEVELOPERMODE = bool (*)();
void GuiSetDeveloperModeQuery(PFNGUIDEVELOPERMODE query);
// Where a definition's "Save" name is written: saveFolder + "/FontDumps/" +
// name; empty (with a log line) outside developer mode, without a save
// folder, or for a name that is not a bare relative file name.
std::string GuiFontDumpPath(const char* name);

// Font property texts: the text of a handle ("" for the default font's
// face) and the handle of a text.
CXxxString GuiFontToText(CW3Font* font);
CW3Font* GuiFontFromText(const char* text);
