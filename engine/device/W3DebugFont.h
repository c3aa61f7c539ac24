// A bitmap font that GDI rasterises into one texture, one sub-texture per
// character, and the device's text drawer that turns byte strings into
// screen-space quads with it.
#pragma once

#include <vector>

#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3BufferPool;
class CW3Device;
class CW3Texture;
class CW3VertexRange;

// A glyph's rectangle in the font texture (right and bottom exclusive) and
// how it sits against the pen.
struct SW3FontGlyph {
  INT left, top, right, bottom;
  INT lead;   // pen to the rectangle's left edge
  INT width;  // the rectangle's width
  INT trail;  // the rectangle's right edge to the next pen position
};

class CW3DebugFont : public SW3Allocated {
 public:
  CW3DebugFont() = default;
  CW3DebugFont(const CW3DebugFont&) = delete;
  CW3DebugFont& operator=(const CW3DebugFont&) = delete;
  ~CW3DebugFont() { Release(); }

  // heightMode 0: size is the cell height, 1: the character height, 2: a
  // size in points. margin holds the left, top, right and bottom margins of
  // every glyph. 0x80048002 when GDI cannot make or measure the font, when
  // it is not TrueType, when the range is empty, a glyph is wider than the
  // texture or the margins leave no line height, and when the texture would
  // be higher than 1024 pixels; texture failures come back as they are. A
  // font made before is released first.
  DWORD Create(const char* faceName, float size, INT weight, bool italic, const RECT& margin, BYTE firstChar,
               BYTE lastChar, INT textureWidth, CW3Device* device, bool compress, INT heightMode);
  // Gives up the sub-textures, the texture and the glyphs.
  void Release();

  CW3Texture* GetTexture() const { return m_pTexture; }
  CW3Texture* GetGlyphTexture(INT index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_GlyphTextures.size() ? m_GlyphTextures[index] : nullptr;
  }
  // The glyph of a character of the range; null for any other.
  const SW3FontGlyph* GetGlyph(BYTE character) const;
  BYTE GetFirstChar() const { return m_byFirstChar; }
  BYTE GetLastChar() const { return m_byLastChar; }
  INT GetLineHeight() const { return m_nLineHeight; }
  INT GetCount() const { return m_nCount; }
  INT GetAdvance(BYTE character) const { return m_Advance[character]; }

 private:
  CW3Texture* m_pTexture = nullptr;
  std::vector<CW3Texture*> m_GlyphTextures;
  std::vector<SW3FontGlyph> m_Glyphs;
  BYTE m_byFirstChar = 0;
  BYTE m_byLastChar = 0;
  INT m_nLineHeight = 0;
  INT m_nCount = 0;
  INT m_Advance[256] = {};
};

// Pre-transformed vertex of the text drawer.
struct SW3TextVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  D3DCOLOR specular;
  float u, v;
};
static_assert(sizeof(SW3TextVertex) == 32);

inline constexpr DWORD W3_TEXT_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4

class CW3TextRenderer final : public CW3DeviceResource, public SW3Allocated {
 public:
  static constexpr UINT kVertexCount = 6144;  // 1024 glyphs

  CW3TextRenderer() = default;
  ~CW3TextRenderer();

  // Registers with the device and takes its vertex range.
  DWORD Attach(CW3Device* device);
  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // Draws a zero-terminated byte string with its first line's top left at
  // (left, top). Byte 8 followed by eight digits AARRGGBB sets the red,
  // green and blue of the colour (its alpha stays); 9 moves to the next tab
  // stop (a negative width moves right by its size), 10 starts a new line,
  // 11 moves half a line down, 13 goes back to the left. Every byte of the
  // font's range is drawn, control bytes included. With a clip rectangle
  // glyphs are cut at its edges. The first lock or unlock failure is
  // returned; what was drawn stays drawn.
  DWORD DrawText(CW3DebugFont* font, INT subTextureIndex, INT left, INT top, const char* text, D3DCOLOR colour,
                 INT tabWidth, INT lineSpacing, const RECT* clipRect);

  CW3VertexRange* GetRange() const { return m_pRange; }

 private:
  CW3Device* m_pDevice = nullptr;
  CW3VertexRange* m_pRange = nullptr;
};
