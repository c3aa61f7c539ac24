// The debug font's layout and texture, and the text drawer's quads, read
// back from the recording backend's draws and vertex buffer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/device/W3BufferPool.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"

namespace {

// Runs the debug font and the text drawer against a backend that records calls, then checks their
// effects from the log, the font's glyph table and the bytes left in the vertex buffer. A test
// opens the device, builds a font with MakeFont, draws through Draw and compares the returned
// vertices with the glyph rectangles. The font is kept in the fixture, and the call log is shared
// state, so it is cleared just before the step under test. Vertices come back six per glyph, with
// positions half a pixel up and left of the whole pixel. The last test checks the overlay painter,
// which uses the same text path inside EndFrame.
constexpr DWORD kWhite = 0xFFFFFFFFu;

// Owns at most one font at a time. A test that needs a second font calls MakeFont again, after
// which glyph and texture pointers taken from the first must not be used unless the test added its
// own reference.
class W3DebugFontTest : public W3DeviceFixture {
 protected:
  // The font holds a texture made on the fixture's device, so it has to go before the base class
  // tears down. Deleting null is fine for tests that made no font.
  void TearDown() override {
    delete m_pFont;
    m_pFont = nullptr;
    W3DeviceFixture::TearDown();
  }

  // Always starts from a fresh font object, so no state carries over between cases. The object
  // stays in m_pFont even when Create fails, which lets a test check that a refused font has no
  // texture.
  DWORD MakeFont(const char* face, float size, INT weight, const RECT& margin, BYTE first, BYTE last, INT width,
                 bool compress = false) {
    delete m_pFont;
    m_pFont = new CW3DebugFont;
    return m_pFont->Create(face, size, weight, false, margin, first, last, width, m_pDevice, compress, 0);
  }

  // The GDI widths of the range, measured apart from the font.
  static std::vector<ABC> MeasureWidths(const char* face, INT height, INT weight, BYTE first, BYTE last) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH, face);
    // The DC's former object is kept because GDI will not delete a font that is still selected: it
    // is put back before DeleteObject, and the DC goes last.
    HGDIOBJ old = SelectObject(dc, font);
    // Both ends of the range count: 32 to 126 gives 95 entries, and the entry for a character is
    // at its code minus first.
    std::vector<ABC> widths(static_cast<std::size_t>(last - first + 1));
    EXPECT_TRUE(GetCharABCWidthsA(dc, first, last, widths.data()));
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return widths;
  }

  // The text drawer's draws since the log was cleared.
  static std::vector<SXxxD3DDraw> TextDraws() {
    std::vector<SXxxD3DDraw> draws;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      // The vertex format tells the drawer's calls from other DrawPrimitive calls. Draws made from
      // user memory carry another method name and are left out.
      if (draw.method == "DrawPrimitive" && draw.fvf == W3_TEXT_FVF) draws.push_back(draw);
    }
    return draws;
  }

  // The vertices a draw drew, read back from the shared ring.
  std::vector<SW3TextVertex> VerticesOf(const SXxxD3DDraw& draw) {
    // Reads what the ring holds now, not what it held at the time of the draw. The answer is right
    // only while no later lock has written over those bytes.
    IDirect3DVertexBuffer9* buffer = m_pDevice->GetTextRenderer()->GetRange()->GetBuffer()->GetBuffer();
    void* data = nullptr;
    // Size 0 locks the whole buffer, so startVertex can be used as an index from its beginning.
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    // The draws are triangle lists, three vertices to a primitive: the two triangles of one glyph
    // give 6 vertices.
    std::vector<SW3TextVertex> vertices(draw.primitiveCount * 3);
    std::memcpy(vertices.data(), static_cast<const SW3TextVertex*>(data) + draw.startVertex,
                vertices.size() * sizeof(SW3TextVertex));
    buffer->Unlock();
    return vertices;
  }

  // Every vertex of every draw of one DrawText call.
  std::vector<SW3TextVertex> Draw(const char* text, INT left = 0, INT top = 0, D3DCOLOR colour = kWhite,
                                  INT tabWidth = 4, const RECT* clip = nullptr) {
    // A new frame makes the dynamic ring start again at 0. The log is cleared after it, so only
    // draws from this text are collected.
    EXPECT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pDevice->DrawDebugText(m_pFont, 0, left, top, text, colour, tabWidth, 0, clip), XXX_OK);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    std::vector<SW3TextVertex> all;
    // The vertices are read after all draws are done, so the text must fit one batch of 1024
    // glyphs. A longer text starts its second batch at vertex 0 again, over the first one's data.
    for (const SXxxD3DDraw& draw : TextDraws()) {
      const std::vector<SW3TextVertex> some = VerticesOf(draw);
      all.insert(all.end(), some.begin(), some.end());
    }
    return all;
  }

  // The left edge in pixels of the n-th glyph drawn.
  static float LeftOf(const std::vector<SW3TextVertex>& vertices, std::size_t n) { return vertices[n * 6].x + 0.5f; }

  // Null until MakeFont is called; deleted by MakeFont and TearDown.
  CW3DebugFont* m_pFont = nullptr;
};

TEST_F(W3DebugFontTest, GlyphsAreLaidOutInRowsByTheirWidths) {
  OpenAndCreate();
  const RECT margin{1, 2, 3, 4};
  // The narrow texture forces many more row breaks than the wide one, so the same formulas are
  // checked with different wrapping.
  for (INT width : {128, 512}) {
    SCOPED_TRACE(width);
    ASSERT_EQ(MakeFont("Arial", 20.0f, 400, margin, 32, 126, width), XXX_OK);
    const std::vector<ABC> abc = MeasureWidths("Arial", 20, 400, 32, 126);
    const INT lineHeight = 20 + 2 + 4;
    EXPECT_EQ(m_pFont->GetLineHeight(), lineHeight);
    EXPECT_EQ(m_pFont->GetCount(), 95);
    INT x = 0, rowTop = 0;
    for (INT i = 0; i < 95; ++i) {
      const ABC& w = abc[static_cast<std::size_t>(i)];
      // The cell is left margin 1, the positive part of A, the ink width B and right margin 3.
      // With A = 1 and B = 11 it takes 16 pixels. A negative A takes no room in the texture; it
      // shows up only in lead. abcB is unsigned, hence the cast before the sum.
      const INT cell = 1 + std::max(w.abcA, 0) + static_cast<INT>(w.abcB) + 3;
      // A cell that ends exactly at the texture's width still fits; only one that passes it opens
      // a new row.
      if (x + cell > width) {
        rowTop += lineHeight;
        x = 0;
      }
      const SW3FontGlyph* glyph = m_pFont->GetGlyph(static_cast<BYTE>(32 + i));
      ASSERT_NE(glyph, nullptr);
      EXPECT_EQ(glyph->left, x + std::max(w.abcA, 0)) << i;
      EXPECT_EQ(glyph->top, rowTop) << i;
      EXPECT_EQ(glyph->width, 1 + static_cast<INT>(w.abcB) + 3) << i;
      EXPECT_EQ(glyph->right, glyph->left + glyph->width) << i;
      EXPECT_EQ(glyph->bottom, rowTop + lineHeight) << i;
      // Lead and trail take the margins back out, so the pen moves by the plain A + B + C. With A
      // = 1, B = 11 and C = 0, lead is 0, width 15 and trail -3, which sum to 12.
      EXPECT_EQ(glyph->lead, w.abcA - 1) << i;
      EXPECT_EQ(glyph->trail, w.abcC - 3) << i;
      EXPECT_EQ(m_pFont->GetAdvance(static_cast<BYTE>(32 + i)), w.abcA + static_cast<INT>(w.abcB) + w.abcC) << i;
      x += cell;
    }
    // The codes just outside both ends of the range have no glyph.
    EXPECT_EQ(m_pFont->GetGlyph(31), nullptr);
    EXPECT_EQ(m_pFont->GetGlyph(127), nullptr);
    EXPECT_EQ(m_pFont->GetAdvance(127), 0);
    // The height is the smallest power of two that holds all rows. With three row breaks rowTop is
    // 78, the rows end at 104 and the texture is 128 high.
    INT height = 2;
    while (height < rowTop + lineHeight) height *= 2;
    EXPECT_EQ(m_pFont->GetTexture()->GetHeight(), height);
    EXPECT_EQ(m_pFont->GetTexture()->GetWidth(), width);
    // One sub-texture per glyph, on the glyph's rectangle.
    const SW3FontGlyph* last = m_pFont->GetGlyph(126);
    // Sub-textures are indexed from the first character, not by code: 126 - 32 = 94 is the last
    // one and 95 is already outside.
    CW3Texture* sub = m_pFont->GetGlyphTexture(94);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetRootLeft(), last->left);
    EXPECT_EQ(sub->GetRootBottom(), last->bottom);
    EXPECT_EQ(m_pFont->GetGlyphTexture(95), nullptr);
  }
}

TEST_F(W3DebugFontTest, PixelsAreWhiteWithTheBlueBitsAsAlpha) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 20.0f, 600, RECT{0, 0, 0, 0}, 32, 126, 256), XXX_OK);
  CW3Texture* texture = m_pFont->GetTexture();
  EXPECT_EQ(texture->GetLevelDesc().Format, D3DFMT_A4R4G4B4);
  SW3TextureLock lock;
  ASSERT_EQ(texture->LockRect(true, &lock, nullptr), XXX_OK);
  int inked = 0, opaque = 0;
  for (INT row = 0; row < lock.nHeight; ++row) {
    // The pitch is in bytes, so the row is found on a byte pointer before the cast to 16-bit
    // pixels.
    const auto* pixels = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(lock.pBits) + row * lock.nPitch);
    for (INT column = 0; column < lock.nWidth; ++column) {
      const WORD pixel = pixels[column];
      // A pixel is either wholly zero or white with some alpha. A white pixel with zero alpha,
      // 0x0FFF, would fail the checks below.
      if (pixel == 0) continue;
      ++inked;
      EXPECT_EQ(pixel & 0x0FFF, 0x0FFF);
      EXPECT_NE(pixel & 0xF000, 0);
      if ((pixel >> 12) == 0xF) ++opaque;
    }
  }
  ASSERT_EQ(texture->UnlockRect(0), XXX_OK);
  // Lower bounds rather than exact counts, since the number of inked pixels depends on how GDI
  // renders the face.
  EXPECT_GT(inked, 500);
  EXPECT_GT(opaque, 100);  // the cores of the strokes
  // The space has no ink at all.
  const SW3FontGlyph* space = m_pFont->GetGlyph(' ');
  ASSERT_NE(space, nullptr);
  ASSERT_EQ(texture->LockRect(true, &lock, nullptr), XXX_OK);
  for (INT row = space->top; row < space->bottom; ++row) {
    const auto* pixels = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(lock.pBits) + row * lock.nPitch);
    for (INT column = space->left; column < space->right; ++column) EXPECT_EQ(pixels[column], 0);
  }
  ASSERT_EQ(texture->UnlockRect(0), XXX_OK);
}

TEST_F(W3DebugFontTest, TextureHeightStopsAt1024) {
  OpenAndCreate();
  // One character: the texture is one line high; the top margin sets it.
  struct SCase {
    // The line is 20 pixels plus this margin, rounded up to a power of two: 20 and 32 give 32, 33
    // gives 64, 1024 is still allowed and 1025 is refused.
    LONG topMargin;
    DWORD result;
    INT height;
  } cases[] = {{0, XXX_OK, 32}, {12, XXX_OK, 32}, {13, XXX_OK, 64}, {1004, XXX_OK, 1024}, {1005, W3_E_INVALIDARG, 0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.topMargin);
    XxxD3DNullClearCalls();
    EXPECT_EQ(MakeFont("Arial", 20.0f, 400, RECT{0, c.topMargin, 0, 0}, 'A', 'A', 64), c.result);
    if (c.result == XXX_OK) {
      EXPECT_EQ(m_pFont->GetTexture()->GetHeight(), c.height);
    } else {
      EXPECT_EQ(m_pFont->GetTexture(), nullptr);
      // The size is refused before any texture is asked of the device.
      EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture").empty());
    }
  }
  // Many rows of a large font pass the limit too.
  EXPECT_EQ(MakeFont("Arial", 120.0f, 400, RECT{0, 0, 0, 0}, 32, 255, 256), W3_E_INVALIDARG);
  // An empty range and a glyph wider than the texture are refused.
  EXPECT_EQ(MakeFont("Arial", 20.0f, 400, RECT{0, 0, 0, 0}, 'B', 'A', 64), W3_E_INVALIDARG);
  EXPECT_EQ(MakeFont("Arial", 20.0f, 400, RECT{0, 0, 0, 0}, 'W', 'W', 8), W3_E_INVALIDARG);
  // The two negative margins bring the line height to 20 - 10 - 10 = 0, which is refused.
  EXPECT_EQ(MakeFont("Arial", 20.0f, 400, RECT{0, -10, 0, -10}, 'A', 'A', 64), W3_E_INVALIDARG);

  // Making a font again gives up what the first one held.
  ASSERT_EQ(MakeFont("Arial", 20.0f, 400, RECT{0, 0, 0, 0}, 'A', 'B', 64), XXX_OK);
  CW3Texture* first = m_pFont->GetTexture();
  // The extra reference keeps the old texture alive through the second Create, so its count can
  // still be read afterwards.
  first->AddRef();
  ASSERT_EQ(m_pFont->Create("Arial", 12.0f, 400, false, RECT{0, 0, 0, 0}, 'A', 'A', 64, m_pDevice, false, 0), XXX_OK);
  EXPECT_EQ(first->GetRefCount(), 1);  // only ours is left
  EXPECT_EQ(m_pFont->GetCount(), 1);
  first->Release();
}

TEST_F(W3DebugFontTest, TheDefaultFontIsMadeOnceWithItsArguments) {
  OpenAndCreate();
  CW3DebugFont* font = nullptr;
  ASSERT_EQ(m_pDevice->GetDebugFont(&font), XXX_OK);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFirstChar(), 32);
  EXPECT_EQ(font->GetLastChar(), 255);
  EXPECT_EQ(font->GetLineHeight(), 20);
  EXPECT_EQ(font->GetTexture()->GetWidth(), 512);
  EXPECT_EQ(font->GetTexture()->GetLevelDesc().Format, D3DFMT_DXT3);
  CW3DebugFont* again = nullptr;
  // Clearing the log here leaves out the texture made by the first call, so any CreateTexture
  // found below would come from the second.
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->GetDebugFont(&again), XXX_OK);
  EXPECT_EQ(again, font);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture").empty());
}

TEST_F(W3DebugFontTest, LongTextsDrawInBatchesOf1024Glyphs) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 12.0f, 400, RECT{0, 0, 0, 0}, 32, 126, 256), XXX_OK);
  XxxD3DNullClearCalls();
  // An empty text succeeds without even locking the ring.
  EXPECT_EQ(m_pDevice->DrawDebugText(m_pFont, 0, 0, 0, "", kWhite, 4, 0, nullptr), XXX_OK);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock").empty());

  const std::string text(1500, 'x');
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->DrawDebugText(m_pFont, 0, 0, 0, text.c_str(), kWhite, 4, 0, nullptr), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = TextDraws();
  ASSERT_EQ(draws.size(), 2u);
  // 1500 glyphs split into 1024 and 476, at two triangles each: 2048 and 952.
  EXPECT_EQ(draws[0].primitiveCount, 2048u);
  EXPECT_EQ(draws[1].primitiveCount, 952u);
  EXPECT_EQ(draws[0].startVertex, 0u);
  EXPECT_EQ(draws[1].startVertex, 0u);
  EXPECT_EQ(draws[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draws[0].stride, 32u);
  const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock");
  ASSERT_EQ(locks.size(), 2u);
  // A glyph takes 6 vertices of 32 bytes, 192 in all, so a full batch of 1024 is 196608 bytes, the
  // whole ring. That leaves the cursor at the end, and the second batch has to discard and start
  // at vertex 0.
  EXPECT_EQ(locks[0].args[2], 196608u);
  EXPECT_EQ(locks[1].args[3], D3DLOCK_DISCARD);
  EXPECT_EQ(locks[1].args[2], 476u * 192u);
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
}

TEST_F(W3DebugFontTest, ColourEscapesChangeTheColourButNotItsAlpha) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 12.0f, 400, RECT{0, 0, 0, 0}, 32, 126, 256), XXX_OK);
  // The escape is the byte \b and eight hex digits. It draws nothing itself, so four glyphs
  // remain: space, a, b, space. The escapes' own alpha of FF is dropped and the 0x80 of the call's
  // colour stays.
  const std::vector<SW3TextVertex> vertices = Draw("\bFFFF0000 ab\bFFFFFFFF ", 0, 0, 0x80123456u);
  ASSERT_EQ(vertices.size(), 4u * 6u);
  const D3DCOLOR expected[] = {0x80FF0000u, 0x80FF0000u, 0x80FF0000u, 0x80FFFFFFu};
  for (std::size_t glyph = 0; glyph < 4; ++glyph) {
    for (std::size_t corner = 0; corner < 6; ++corner) {
      EXPECT_EQ(vertices[glyph * 6 + corner].diffuse, expected[glyph]) << glyph;
      EXPECT_EQ(vertices[glyph * 6 + corner].specular, 0u);
    }
  }
  // The spaces after the escapes are drawn as spaces.
  const SW3FontGlyph* space = m_pFont->GetGlyph(' ');
  EXPECT_FLOAT_EQ(vertices[0].u * 256.0f, static_cast<float>(space->left));
  // Vertex 18 is the first corner of the fourth glyph, 3 * 6. Multiplying u by the texture width
  // of 256 gives pixels again.
  EXPECT_FLOAT_EQ(vertices[18].u * 256.0f, static_cast<float>(space->left));

  // An escape that the end cuts short draws nothing and reads no further.
  for (const char* cut : {"ab\bFF00", "ab\bFFFF0000", "ab\b"}) {
    SCOPED_TRACE(cut);
    const std::vector<SW3TextVertex> drawn = Draw(cut);
    // Only a and b are drawn. The second text has all eight digits but ends right after them, and
    // it too adds no glyph.
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[6].diffuse, kWhite);
  }
}

TEST_F(W3DebugFontTest, ControlBytesMoveThePen) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 12.0f, 400, RECT{0, 0, 0, 0}, 32, 126, 256), XXX_OK);
  const SW3FontGlyph* x = m_pFont->GetGlyph('x');
  // The same sum the drawer moves the pen by, so the expected positions below follow from the
  // font's own table.
  const INT advance = x->lead + x->width + x->trail;
  const INT line = m_pFont->GetLineHeight();
  const INT left = 100, top = 50;
  // Text, expected left edge and top of the glyph after the control byte.
  struct SCase {
    // For a tab after x with an advance of 6 and a width of 4, the pen goes to 6 + 4 - 2 = 8 past
    // the left edge. With an advance of 8 it is on a stop already and moves a whole step, to 12.
    std::string text;
    INT tabWidth;
    INT penX, y;
  } cases[] = {
      {"\tx", 4, left + 4, top},                                     // at a stop: a whole step
      {"x\tx", 4, left + advance + 4 - advance % 4, top},             // to the next stop
      {"x\tx", -3, left + advance + 3, top},                          // negative: that many right
      {"x\tx", 0, left + advance, top},                               // zero: stays
      {"x\nx", 4, left, top + line},                                  // new line
      {"x\vx", 4, left + advance, top + line / 2},                    // half a line
      {"x\rx", 4, left, top},                                         // back to the left
      {"x\fx", 4, left + advance, top},                               // no action
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<SW3TextVertex> vertices = Draw(c.text.c_str(), left, top, kWhite, c.tabWidth);
    // Each text holds exactly one control byte, which draws no glyph, so the last glyph is the one
    // placed after it.
    ASSERT_EQ(vertices.size(), (c.text.size() - 1) * 6);
    const std::size_t last = vertices.size() / 6 - 1;
    EXPECT_EQ(LeftOf(vertices, last), static_cast<float>(c.penX + x->lead));
    EXPECT_EQ(vertices[last * 6].y + 0.5f, static_cast<float>(c.y));
    // The third corner of a glyph lies on its bottom edge, one full line below the top even after
    // a half-line move.
    EXPECT_EQ(vertices[last * 6 + 2].y + 0.5f, static_cast<float>(c.y + line));
  }
}

TEST_F(W3DebugFontTest, CharactersOutsideTheRangeNeitherDrawNorMove) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Courier New", 12.0f, 500, RECT{0, 0, 0, 0}, 32, 128, 512, true), XXX_OK);
  // The literal is split because a hex escape takes every hex digit that follows, and B is one.
  // The byte 0xC8 is 200, above the font's last character 128.
  const std::vector<SW3TextVertex> with = Draw("A\xC8" "B");
  const std::vector<SW3TextVertex> without = Draw("AB");
  ASSERT_EQ(with.size(), 12u);
  ASSERT_EQ(without.size(), 12u);
  EXPECT_EQ(LeftOf(with, 1), LeftOf(without, 1));
}

TEST_F(W3DebugFontTest, ClippingCutsGlyphsAndTheirTextureRectangles) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 20.0f, 400, RECT{0, 0, 0, 0}, 32, 126, 512, false), XXX_OK);
  const SW3FontGlyph* m = m_pFont->GetGlyph('M');
  // The glyph's ink rectangle starts at the pen plus its lead, so every clip edge below is set
  // relative to this and does not depend on the face's widths.
  const INT x0 = 10 + m->lead;
  const float texWidth = static_cast<float>(m_pFont->GetTexture()->GetWidth());
  const float texHeight = static_cast<float>(m_pFont->GetTexture()->GetHeight());

  // Across the right edge: 3 pixels kept, the texture rectangle cut alike.
  const RECT right{0, 0, x0 + 3, 100};
  std::vector<SW3TextVertex> vertices = Draw("M", 10, 0, kWhite, 4, &right);
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_EQ(vertices[0].x, static_cast<float>(x0) - 0.5f);
  EXPECT_EQ(vertices[1].x, static_cast<float>(x0 + 3) - 0.5f);
  EXPECT_FLOAT_EQ(vertices[0].u * texWidth, static_cast<float>(m->left));
  EXPECT_FLOAT_EQ(vertices[1].u * texWidth, static_cast<float>(m->left + 3));
  EXPECT_FLOAT_EQ(vertices[2].v * texHeight, static_cast<float>(m->bottom));

  // Across the top edge.
  const RECT topEdge{0, 5, 1000, 1000};
  vertices = Draw("M", 10, 0, kWhite, 4, &topEdge);
  ASSERT_EQ(vertices.size(), 6u);
  // Five rows are cut, so the top moves from 0 to 5, less the half pixel, and the texture
  // rectangle starts five rows lower as well.
  EXPECT_EQ(vertices[0].y, 4.5f);
  EXPECT_FLOAT_EQ(vertices[0].v * texHeight, static_cast<float>(m->top + 5));

  // Wholly right of the clip: dropped.
  const RECT leftOnly{0, 0, x0 - 1, 100};
  EXPECT_TRUE(Draw("M", 10, 0, kWhite, 4, &leftOnly).empty());

  // A line wholly above the clip draws nothing but still moves the pen: the
  // glyph two half lines down sits after the first one.
  const INT line = m_pFont->GetLineHeight();
  const RECT below{0, line + 1, 1000, 1000};
  vertices = Draw("M\v\vM", 10, 0, kWhite, 4, &below);
  // The line is 20 high, so the first M covers rows 0 to 20 and the clip starts at 21. Two half
  // lines put the second M at 20 to 40, where it loses one row but is still drawn.
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_EQ(LeftOf(vertices, 0), static_cast<float>(x0 + m->width + m->trail + m->lead));
}

TEST_F(W3DebugFontTest, NothingIsDrawnWhileTheDeviceIsLost) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 12.0f, 400, RECT{0, 0, 0, 0}, 32, 126, 256), XXX_OK);
  XxxD3DNullClearCalls();
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  // A lost device is not an error for the caller: the text is skipped and the call succeeds.
  EXPECT_EQ(m_pDevice->DrawDebugText(m_pFont, 0, 0, 0, "lost", kWhite, 4, 0, nullptr), XXX_OK);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(W3DebugFontTest, LockAndUnlockFailuresAreReturned) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 12.0f, 400, RECT{0, 0, 0, 0}, 32, 126, 256), XXX_OK);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  for (const char* method : {"IDirect3DVertexBuffer9::Lock", "IDirect3DVertexBuffer9::Unlock"}) {
    SCOPED_TRACE(method);
    XxxD3DNullClearCalls();
    XxxD3DNullFailCall(method, 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pDevice->DrawDebugText(m_pFont, 0, 0, 0, "fails", kWhite, 4, 0, nullptr), W3_E_D3DCALL);
    // A failed Unlock also stops the draw, although the vertices have been written by then.
    EXPECT_TRUE(XxxD3DNullDraws().empty());
  }
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
}

TEST_F(W3DebugFontTest, TheTextDrawerGivesUpAndTakesBackItsRangeOnReset) {
  OpenAndCreate();
  ASSERT_EQ(MakeFont("Arial", 12.0f, 400, RECT{0, 0, 0, 0}, 32, 126, 256), XXX_OK);
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  // Buffers in the default pool must be released before a Direct3D 9 device can be reset, so the
  // range is allocated anew. Exactly one creation, with the same size, usage, format and pool as
  // before, shows that it came back.
  EXPECT_THAT(CallTexts("IDirect3DDevice9::CreateVertexBuffer"),
              ::testing::ElementsAre("IDirect3DDevice9::CreateVertexBuffer(196608, 520, 452, 0) -> 0x00000000"));
  // The font made before the reset still draws, into the new range.
  EXPECT_EQ(Draw("ok").size(), 12u);
}

}  // namespace

namespace {

// Paints a rectangle and a text, and notes what it was attached with.
class CTestPainter : public CW3OverlayPainter {
 public:
  // The device and font are noted during the call because they are detached once painting ends.
  // The fill with colour 0 must leave no trace in the log, so only the second rectangle counts.
  void Paint() override {
    m_pSeenDevice = GetDevice();
    m_pSeenFont = GetDefaultFont();
    FillRect(RECT{0, 0, 10, 10}, 0);  // colour 0: nothing
    FillRect(RECT{0, 0, 10, 10}, 0x80000000u);
    DrawText(POINT{4, 4}, "hi", 0xFFFFFFFFu);
  }
  CW3Device* m_pSeenDevice = nullptr;
  CW3DebugFont* m_pSeenFont = nullptr;
};

TEST_F(W3DebugFontTest, TheOverlayIsPaintedBeforeTheSceneEnds) {
  OpenAndCreate();
  CTestPainter painter;
  m_pDevice->SetOverlayPainter(&painter);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  CW3DebugFont* font = nullptr;
  ASSERT_EQ(m_pDevice->GetDebugFont(&font), XXX_OK);
  EXPECT_EQ(painter.m_pSeenDevice, m_pDevice);
  EXPECT_EQ(painter.m_pSeenFont, font);
  EXPECT_EQ(painter.GetDevice(), nullptr);  // detached again
  EXPECT_EQ(painter.GetDefaultFont(), nullptr);
  // The rectangle and two glyphs, all before EndScene.
  std::vector<std::string> order;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::DrawPrimitiveUP" || call.method == "IDirect3DDevice9::DrawPrimitive" ||
        call.method == "IDirect3DDevice9::EndScene") {
      // The second argument is the primitive count for DrawPrimitiveUP but the start vertex for
      // DrawPrimitive. EndScene has no arguments and is noted as 0.
      order.push_back(call.method + " " + std::to_string(call.args.size() > 1 ? call.args[1] : 0));
    }
  }
  // The 2 is the rectangle's two triangles. Both glyphs of the text go out in a single draw from
  // the start of the ring.
  EXPECT_THAT(order, ::testing::ElementsAre("IDirect3DDevice9::DrawPrimitiveUP 2", "IDirect3DDevice9::DrawPrimitive 0",
                                            "IDirect3DDevice9::EndScene 0"));
  // The painter lives on this test's stack while the device keeps a pointer to it, so it is taken
  // off before it goes out of scope.
  m_pDevice->SetOverlayPainter(nullptr);
}

}  // namespace
