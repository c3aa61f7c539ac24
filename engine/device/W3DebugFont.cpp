/*
 * Draws text from a font texture rasterised with GDI. CW3DebugFont::Create measures the
 * characters, lays them out in cells, draws them white on black into a bitmap and copies the
 * brightness into the texture's alpha, keeping a rectangle and spacing for each glyph.
 * CW3TextRenderer must be attached to a device before it can draw; it holds a dynamic vertex range
 * that it can give up and take back. DrawText counts the glyph slots first, then fills the ring in
 * as many locked batches as it needs, carrying pen position and colour from one batch to the next.
 */
#include "engine/device/W3DebugFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"

namespace {

constexpr INT kMaxTextureHeight = 1024;
constexpr UINT kGlyphBytes = 6 * sizeof(SW3TextVertex);

// The GDI objects of one rasterisation, given back on every path.
struct SGdiObjects {
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  // Objects still selected into a device context cannot be deleted, so the old ones go back first
  // and the context goes last.
  ~SGdiObjects() {
    if (dc != nullptr) {
      if (oldBitmap != nullptr) SelectObject(dc, oldBitmap);
      if (oldFont != nullptr) SelectObject(dc, oldFont);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (font != nullptr) DeleteObject(font);
    if (dc != nullptr) DeleteDC(dc);
  }
};

// Only digits and capital A to F count; any other character, lower case included, gives 0.
INT HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The escape at text (byte 8) is whole when eight digits and a character
// follow it before the terminating zero.
bool EscapeIsWhole(const char* text) {
  for (int i = 1; i <= 9; ++i) {
    if (text[i] == '\0') return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The font

const SW3FontGlyph* CW3DebugFont::GetGlyph(BYTE character) const {
  // The emptiness test covers a font not yet created or already released. With a first character
  // of 32, 'A' (65) is entry 33.
  if (m_Glyphs.empty() || character < m_byFirstChar || character > m_byLastChar) return nullptr;
  return &m_Glyphs[character - m_byFirstChar];
}

void CW3DebugFont::Release() {
  for (CW3Texture* glyph : m_GlyphTextures) {
    // Entries stay null when Create fails part-way through cutting the glyph textures.
    if (glyph != nullptr) glyph->Release();
  }
  m_GlyphTextures.clear();
  if (m_pTexture != nullptr) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
  m_Glyphs.clear();
}

DWORD CW3DebugFont::Create(const char* faceName, float size, INT weight, bool italic, const RECT& margin,
                           BYTE firstChar, BYTE lastChar, INT textureWidth, CW3Device* device, bool compress,
                           INT heightMode) {
  Release();
  if (device == nullptr || faceName == nullptr || lastChar < firstChar || textureWidth <= 0) return W3_E_INVALIDARG;
  SGdiObjects gdi;
  gdi.dc = CreateCompatibleDC(nullptr);
  if (gdi.dc == nullptr) return W3_E_INVALIDARG;
  SetMapMode(gdi.dc, MM_TEXT);
  SetTextColor(gdi.dc, RGB(255, 255, 255));
  SetBkColor(gdi.dc, RGB(0, 0, 0));

  // CreateFontA takes a positive height as cell height and a negative one as character height.
  // Mode 2 reads size as points: 12 at 96 dots per inch gives -16.
  INT height = static_cast<INT>(std::lround(size));
  if (heightMode == 1) {
    height = -height;
  } else if (heightMode == 2) {
    height = -static_cast<INT>(std::lround(size * static_cast<float>(GetDeviceCaps(gdi.dc, LOGPIXELSY)) / 72.0f));
  }
  gdi.font = CreateFontA(height, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH, faceName);
  if (gdi.font == nullptr) return W3_E_INVALIDARG;
  gdi.oldFont = SelectObject(gdi.dc, gdi.font);
  TEXTMETRICA metrics{};
  // GetCharABCWidthsA works only with TrueType fonts, so a substitute of another kind is refused
  // here.
  if (gdi.oldFont == nullptr || !GetTextMetricsA(gdi.dc, &metrics) || !(metrics.tmPitchAndFamily & TMPF_TRUETYPE)) {
    return W3_E_INVALIDARG;
  }
  const INT lineHeight = (heightMode == 0 ? std::abs(height) : static_cast<INT>(metrics.tmHeight)) + margin.top +
                         margin.bottom;
  if (lineHeight <= 0) return W3_E_INVALIDARG;
  const INT count = lastChar - firstChar + 1;
  std::vector<ABC> widths(static_cast<std::size_t>(count));
  if (!GetCharABCWidthsA(gdi.dc, firstChar, lastChar, widths.data())) return W3_E_INVALIDARG;

  // The layout: cells left to right, a new row when a cell would pass the
  // texture's width.
  struct SCell {
    INT x, rowTop;
  };
  std::vector<SCell> cells(static_cast<std::size_t>(count));
  INT x = 0, rowTop = 0;
  for (INT i = 0; i < count; ++i) {
    const ABC& abc = widths[static_cast<std::size_t>(i)];
    const INT cellWidth = margin.left + std::max(abc.abcA, 0) + static_cast<INT>(abc.abcB) + margin.right;
    if (cellWidth > textureWidth) return W3_E_INVALIDARG;
    if (x + cellWidth > textureWidth) {
      rowTop += lineHeight;
      x = 0;
    }
    cells[static_cast<std::size_t>(i)] = {x, rowTop};
    x += cellWidth;
  }
  // Doubles up to the needed height: 100 gives 128. A need of 1025 runs on to 2048 and is refused.
  INT textureHeight = 2;
  while (textureHeight < rowTop + lineHeight && textureHeight <= kMaxTextureHeight) textureHeight *= 2;
  if (textureHeight > kMaxTextureHeight) return W3_E_INVALIDARG;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = textureWidth;
  // A negative height makes the bitmap top-down, so its rows match those of the locked texture.
  info.bmiHeader.biHeight = -textureHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  gdi.bitmap = CreateDIBSection(gdi.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (gdi.bitmap == nullptr || bits == nullptr) return W3_E_INVALIDARG;
  gdi.oldBitmap = SelectObject(gdi.dc, gdi.bitmap);
  if (gdi.oldBitmap == nullptr) return W3_E_INVALIDARG;

  m_Glyphs.assign(static_cast<std::size_t>(count), SW3FontGlyph{});
  std::memset(m_Advance, 0, sizeof m_Advance);
  for (INT i = 0; i < count; ++i) {
    const ABC& abc = widths[static_cast<std::size_t>(i)];
    const SCell& cell = cells[static_cast<std::size_t>(i)];
    const char character = static_cast<char>(firstChar + i);
    // The ink starts margin.left inside the glyph rectangle whatever the sign of A. With margin 1
    // and A -2 the origin is cell.x + 3 and ink starts at cell.x + 1; with A 3 it starts at cell.x
    // + 4 and the rectangle at cell.x + 3.
    ExtTextOutA(gdi.dc, cell.x + margin.left - std::min(abc.abcA, 0), cell.rowTop + margin.top, ETO_OPAQUE, nullptr,
                &character, 1, nullptr);
    SW3FontGlyph& glyph = m_Glyphs[static_cast<std::size_t>(i)];
    glyph.left = cell.x + std::max(abc.abcA, 0);
    glyph.top = cell.rowTop;
    glyph.width = margin.left + static_cast<INT>(abc.abcB) + margin.right;
    glyph.right = glyph.left + glyph.width;
    glyph.bottom = glyph.top + lineHeight;
    // Lead and trail take the margins back out, so lead + width + trail equals A + B + C, the
    // advance stored below.
    glyph.lead = abc.abcA - margin.left;
    glyph.trail = abc.abcC - margin.right;
    m_Advance[firstChar + i] = abc.abcA + static_cast<INT>(abc.abcB) + abc.abcC;
  }

  DWORD result = device->CreateTexture(&m_pTexture, static_cast<UINT>(textureWidth),
                                       static_cast<UINT>(textureHeight), D3DFMT_A4R4G4B4, 1);
  if (XxxFailed(result)) return result;
  if (m_pTexture->GetLevelDesc().Format != D3DFMT_A4R4G4B4) {
    result = m_pTexture->ConvertFormat(D3DFMT_A4R4G4B4);
    if (XxxFailed(result)) return result;
  }
  SW3TextureLock lock;
  result = m_pTexture->LockRect(false, &lock, nullptr);
  if (XxxFailed(result)) return result;
  const auto* source = static_cast<const BYTE*>(bits);
  for (INT row = 0; row < textureHeight; ++row) {
    auto* target = reinterpret_cast<WORD*>(static_cast<BYTE*>(lock.pBits) + static_cast<std::ptrdiff_t>(row) * lock.nPitch);
    const BYTE* pixel = source + static_cast<std::size_t>(row) * static_cast<std::size_t>(textureWidth) * 4;
    for (INT column = 0; column < textureWidth; ++column) {
      // One colour channel is enough, as the text is grey. A value of 0x80 becomes alpha 8 and the
      // pixel 0x8FFF; zero alpha is stored as plain 0.
      const WORD alpha = static_cast<WORD>(pixel[static_cast<std::size_t>(column) * 4] >> 4);
      target[column] = alpha == 0 ? 0 : static_cast<WORD>((alpha << 12) | 0x0FFF);
    }
  }
  result = m_pTexture->UnlockRect(0);
  if (XxxFailed(result)) return result;
  // DXT3 stores four explicit alpha bits per pixel, so the 16 levels survive compression.
  if (compress) {
    result = m_pTexture->ConvertFormat(D3DFMT_DXT3);
    if (XxxFailed(result)) return result;
  }

  m_byFirstChar = firstChar;
  m_byLastChar = lastChar;
  m_nLineHeight = lineHeight;
  m_nCount = count;
  m_GlyphTextures.assign(static_cast<std::size_t>(count), nullptr);
  for (INT i = 0; i < count; ++i) {
    const SW3FontGlyph& glyph = m_Glyphs[static_cast<std::size_t>(i)];
    result = m_pTexture->GetSubTexture(RECT{glyph.left, glyph.top, glyph.right, glyph.bottom},
                                       &m_GlyphTextures[static_cast<std::size_t>(i)]);
    if (XxxFailed(result)) return result;
  }
  return XXX_OK;
}

// ---------------------------------------------------------------------------
// The text drawer

CW3TextRenderer::~CW3TextRenderer() {
  ReleaseDeviceData();
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
}

DWORD CW3TextRenderer::Attach(CW3Device* device) {
  m_pDevice = device;
  device->AddResource(this);
  return RestoreDeviceData();
}

DWORD CW3TextRenderer::ReleaseDeviceData() {
  // A D3DPOOL_DEFAULT buffer must be released before the device can be reset, so the range is
  // given up here and allocated afresh by RestoreDeviceData.
  if (m_pRange != nullptr) {
    m_pRange->Free();
    m_pRange = nullptr;
  }
  return XXX_OK;
}

DWORD CW3TextRenderer::RestoreDeviceData() {
  // Makes a second call harmless, where a new allocation would lose the old range.
  if (m_pRange != nullptr) return XXX_OK;
  return m_pDevice->AllocVertexRange(kVertexCount * sizeof(SW3TextVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                     W3_TEXT_FVF, D3DPOOL_DEFAULT, sizeof(SW3TextVertex), &m_pRange);
}

DWORD CW3TextRenderer::DrawText(CW3DebugFont* font, INT subTextureIndex, INT left, INT top, const char* text,
                                D3DCOLOR colour, INT tabWidth, INT lineSpacing, const RECT* clipRect) {
  if (font == nullptr || text == nullptr || font->GetTexture() == nullptr || m_pDevice == nullptr) {
    return W3_E_INVALIDARG;
  }
  // One slot per byte; a whole colour escape and the character after it
  // make one. An escape cut short by the end of the text ends it.
  UINT slots = 0;
  // This count must step through the text exactly as the drawing loop does. An 'A', a whole escape
  // with its character and a 'C' are 12 bytes but 3 slots.
  for (const char* p = text; *p != '\0'; ++slots) {
    if (*p == '\b') {
      if (!EscapeIsWhole(p)) break;
      p += 10;
    } else {
      ++p;
    }
  }
  if (slots == 0) return XXX_OK;
  if (m_pRange == nullptr) return W3_E_NODEVICEOBJECT;

  CW3Texture* texture = font->GetTexture();
  float originU = 0.0f, originV = 0.0f;
  // A font texture may be part of a larger root texture. The root is what gets bound, so glyph
  // coordinates are shifted by the part's corner and scaled by the root's size.
  if (texture->GetSourceKind() == W3_TEXTURE_SUB && texture->GetRoot() != nullptr) {
    originU = static_cast<float>(texture->GetRootLeft());
    originV = static_cast<float>(texture->GetRootTop());
    texture = texture->GetRoot();
  }
  m_pDevice->Set2DStates();
  m_pDevice->SetTexture(0, texture, subTextureIndex);
  m_pDevice->SetFvfNoShader(W3_TEXT_FVF);
  m_pRange->SetStream(0);
  const float scaleU = texture->GetWidth() > 0 ? 1.0f / static_cast<float>(texture->GetWidth()) : 0.0f;
  const float scaleV = texture->GetHeight() > 0 ? 1.0f / static_cast<float>(texture->GetHeight()) : 0.0f;
  const INT lineHeight = font->GetLineHeight();

  const char* p = text;
  INT x = left, y = top;
  D3DCOLOR current = colour;
  bool forceDiscard = false;
  while (slots > 0) {
    void* data = nullptr;
    UINT byteOffset = 0, granted = 0;
    // Asks for room for all remaining slots, but the ring may grant less. If 100 slots remain and
    // 40 fit, 40 are handled now and 60 are left for later rounds.
    DWORD result = m_pRange->Lock(0, slots * kGlyphBytes, &data, &byteOffset, forceDiscard, &granted);
    if (XxxFailed(result)) return result;
    const UINT batch = std::min(granted / kGlyphBytes, slots);
    auto* vertex = static_cast<SW3TextVertex*>(data);
    UINT written = 0;
    for (UINT slot = 0; slot < batch; ++slot) {
      auto c = static_cast<BYTE>(*p++);
      if (c == 8) {
        D3DCOLOR rgb = 0;
        // The first two of the eight digits are passed over and alpha is kept: FF00FF00 with
        // current 0x80FFFFFF gives 0x8000FF00.
        for (int i = 2; i < 8; ++i) rgb = (rgb << 4) | static_cast<D3DCOLOR>(HexDigit(p[i]));
        current = (current & 0xFF000000u) | rgb;
        p += 8;
        c = static_cast<BYTE>(*p++);
      } else if (c == 9) {
        if (tabWidth > 0) {
          // Moves to the next tab stop counted from left: left 10, x 45 and width 32 give
          // remainder 3, so x grows by 29 to 74. The double remainder keeps the result from going
          // negative when x is left of the start.
          x += tabWidth - ((x - left) % tabWidth + tabWidth) % tabWidth;
        } else {
          x -= tabWidth;
        }
      } else if (c == 10) {
        y += lineHeight + lineSpacing;
        x = left;
      } else if (c == 11) {
        y += lineHeight / 2;
      } else if (c == 13) {
        x = left;
      }
      // Control characters are looked up as well; outside the font's range they give null and use
      // their slot without drawing.
      const SW3FontGlyph* glyph = font->GetGlyph(c);
      if (glyph == nullptr) continue;
      if (clipRect != nullptr && (y + lineHeight < clipRect->top || y > clipRect->bottom)) {
        x += glyph->lead + glyph->width + glyph->trail;
        continue;
      }
      INT x0 = x + glyph->lead, x1 = x0 + glyph->width, y0 = y, y1 = y + lineHeight;
      INT u0 = glyph->left, u1 = glyph->right, v0 = glyph->top, v1 = glyph->bottom;
      // Moves the pen before clipping, so later glyphs keep their place when this one is cut or
      // dropped.
      x = x1 + glyph->trail;
      if (clipRect != nullptr) {
        if (clipRect->left > x1 || clipRect->right < x0) continue;
        // Texture and screen edges move together, one texel per pixel: x0 5, u0 20 and a clip edge
        // of 8 give x0 8 and u0 23.
        if (x0 < clipRect->left) {
          u0 += clipRect->left - x0;
          x0 = clipRect->left;
        }
        if (x1 > clipRect->right) {
          u1 -= x1 - clipRect->right;
          x1 = clipRect->right;
        }
        if (y0 < clipRect->top) {
          v0 += clipRect->top - y0;
          y0 = clipRect->top;
        }
        if (y1 > clipRect->bottom) {
          v1 -= y1 - clipRect->bottom;
          y1 = clipRect->bottom;
        }
      }
      const INT corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                 {x1, y1, u1, v1}, {x0, y1, u0, v1}, {x0, y0, u0, v0}};
      // The half-pixel shift puts texel centres on pixel centres, as Direct3D 9 needs for screen
      // coordinates.
      for (const auto& corner : corners) {
        *vertex++ = SW3TextVertex{static_cast<float>(corner[0]) - 0.5f,
                                  static_cast<float>(corner[1]) - 0.5f,
                                  0.0f,
                                  1.0f,
                                  current,
                                  0,
                                  (static_cast<float>(corner[2]) + originU) * scaleU,
                                  (static_cast<float>(corner[3]) + originV) * scaleV};
      }
      ++written;
    }
    result = m_pRange->Unlock();
    if (XxxFailed(result)) return result;
    // Slots that drew nothing leave unused room at the end of the grant, so the triangle count
    // comes from written, not batch.
    if (written > 0) {
      m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, byteOffset / sizeof(SW3TextVertex) + m_pRange->FirstVertex(),
                               written * 2);
    }
    // A grant too small for one glyph asks the ring to start again; a ring
    // too small for one glyph cannot draw.
    if (batch == 0 && forceDiscard) return W3_E_NODEVICEOBJECT;
    forceDiscard = batch == 0;
    slots -= batch;
  }
  return XXX_OK;
}
