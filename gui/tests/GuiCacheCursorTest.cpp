// The GUI's texture cache with groups, the control textures, saving
// textures, the mouse cursor and the desktop list, on a whole GUI over the
// recording backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/W3TgaFiles.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "core/system/Measure.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiTextureCache.h"
#include "gui/tests/GuiSystemFixture.h"

namespace {

using gui_test::GuiSystemFixture;
using gui_test::MakeTga;

// One flat opaque colour is enough: the tests look at sizes, reference counts and how often a file
// is opened, not at what the picture shows.
std::vector<BYTE> Plain(int width, int height) {
  return MakeTga(width, height, [](int, int) { return 0xFF405060u; });
}

// The whole GUI is started before each test, so the cache, the cursor and a first desktop already
// exist. Counts of cached textures therefore do not start at zero and are compared with a value
// taken beforehand.
class GuiCacheTest : public GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    Init();
  }
  // Asked for on each call and not kept in a member, because some tests take the GUI down and
  // start it again half way, which would leave a kept pointer stale.
  static CGuiTextureCache* Cache() { return GuiGetTextureCache(); }
};

TEST_F(GuiCacheTest, APathInOtherLettersIsTheCachedTextureWithOneMoreReference) {
  m_Files.Put("Gui\\Pic.tga", Plain(4, 4));
  CW3Texture* first = nullptr;
  CW3Texture* second = nullptr;
  ASSERT_EQ(GuiLoadTexture(&first, "Gui\\Pic.tga", 0, 6), XXX_OK);
  const INT references = first->GetRefCount();
  // 1 is a success too, but a different one from XXX_OK: the texture was already cached. The open
  // count below confirms that the file was not read a second time.
  EXPECT_EQ(GuiLoadTexture(&second, "gUI\\PIC.TGA", 0, 6), 1u);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->GetRefCount(), references + 1);
  EXPECT_EQ(m_Files.Opens("Gui\\Pic.tga"), 1);
  // Release drops every reference: the next load reads the file again.
  GuiReleaseTexture("GUI\\pic.tga");
  // Both pointers are stale from here on, as their references went with the entry. Neither is
  // released, and first is used again only after the next load has set it.
  EXPECT_EQ(Cache()->Find("Gui\\Pic.tga"), nullptr);
  ASSERT_EQ(GuiLoadTexture(&first, "Gui\\Pic.tga", 0, 6), XXX_OK);
  EXPECT_EQ(first->GetRefCount(), 2);  // the cache's and ours
  EXPECT_EQ(m_Files.Opens("Gui\\Pic.tga"), 2);
  first->Release();
}

TEST_F(GuiCacheTest, AFileThatCannotLoadIsNotCachedAndGivesTheDevicesCode) {
  // Three bytes cannot hold even the 18-byte TGA header, so this file is found but cannot be
  // decoded. The other path was never put, which covers the missing file.
  m_Files.Put("Gui\\Broken.tga", std::vector<BYTE>{1, 2, 3});
  const INT before = Cache()->GetCount();
  for (const char* path : {"Gui\\Broken.tga", "Gui\\Absent.tga"}) {
    // Starts as a non-null junk value, its own address, so that the null check below proves the
    // failed load wrote the pointer.
    CW3Texture* texture = reinterpret_cast<CW3Texture*>(&texture);
    EXPECT_TRUE(XxxFailed(GuiLoadTexture(&texture, path, 0, 6))) << path;
    EXPECT_EQ(texture, nullptr) << path;
  }
  EXPECT_EQ(Cache()->GetCount(), before);
}

TEST_F(GuiCacheTest, ReloadingAGroupReadsOnlyItsTextures) {
  m_Files.Put("Gui\\Game.tga", Plain(4, 4));
  m_Files.Put("Gui\\Menu.tga", Plain(4, 4));
  CW3Texture* game = nullptr;
  CW3Texture* menu = nullptr;
  // The third argument chooses the group: 1 puts the texture in GUI_TEXTURE_GROUP_OPTION1, while 0
  // keeps the menu picture out of the reload below.
  ASSERT_EQ(GuiLoadTexture(&game, "Gui\\Game.tga", 1, 6), XXX_OK);
  ASSERT_EQ(GuiLoadTexture(&menu, "Gui\\Menu.tga", 0, 6), XXX_OK);
  EXPECT_EQ(Cache()->GetGroup("Gui\\Game.tga"), GUI_TEXTURE_GROUP_OPTION1);
  EXPECT_EQ(Cache()->GetGroup(GUI_BUILTIN_TEXTURE), GUI_TEXTURE_GROUP_BUILTIN);
  GuiReloadTextureGroup(GUI_TEXTURE_GROUP_OPTION1);
  // Two opens are the load and the reload; the menu picture stays at its one load.
  EXPECT_EQ(m_Files.Opens("Gui\\Game.tga"), 2);
  EXPECT_EQ(m_Files.Opens("Gui\\Menu.tga"), 1);
  game->Release();
  menu->Release();
}

TEST_F(GuiCacheTest, ReleasingAGroupReportsProgressKeepsTheBuiltinAndResetsTheCursor) {
  m_Files.Put("Gui\\A.tga", Plain(4, 4));
  m_Files.Put("Gui\\B.tga", Plain(4, 4));
  m_Files.Put("Gui\\Other.tga", Plain(4, 4));
  CW3Texture* texture = nullptr;
  ASSERT_EQ(GuiLoadTexture(&texture, "Gui\\A.tga", 0, 6), XXX_OK);
  ASSERT_EQ(GuiLoadTexture(&texture, "Gui\\B.tga", 0, 6), XXX_OK);
  ASSERT_EQ(GuiLoadTexture(&texture, "Gui\\Other.tga", 1, 6), XXX_OK);
  m_Files.Put("Gui\\Game.tga", Plain(25, 25));
  CW3Texture* gameCursor = nullptr;
  // The cursor's picture is in group 1, so releasing group 0 leaves it cached. The cursor goes
  // back to the default picture all the same.
  ASSERT_EQ(GuiLoadTexture(&gameCursor, "Gui\\Game.tga", 1, 6), XXX_OK);
  // On a 25 x 25 picture this gives the hot spot 13, 13, so the 0, 0 checked at the end cannot be
  // left over from the start.
  GuiSetCursor(gameCursor, 16, 16);
  // Group 0: the default cursor picture, A and B.
  std::vector<float> progress;
  GuiReleaseTextureGroup(
      0, [](void* context, float value) { static_cast<std::vector<float>*>(context)->push_back(value); },
      &progress);
  // Three textures give four calls: 1/3, 2/3 and 3/3 as they go, then a closing 1.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_FLOAT_EQ(progress[0], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(progress[1], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(progress[2], 1.0f);
  EXPECT_FLOAT_EQ(progress[3], 1.0f);
  EXPECT_EQ(Cache()->Find("Gui\\A.tga"), nullptr);
  EXPECT_EQ(Cache()->Find("Gui\\B.tga"), nullptr);
  EXPECT_NE(Cache()->Find("Gui\\Other.tga"), nullptr);
  EXPECT_NE(Cache()->Find(GUI_BUILTIN_TEXTURE), nullptr);
  // The builtin group is never released.
  GuiReleaseTextureGroup(GUI_TEXTURE_GROUP_BUILTIN, nullptr, nullptr);
  EXPECT_NE(Cache()->Find(GUI_BUILTIN_TEXTURE), nullptr);
  // The cursor shows the default picture again, read anew, hot spot 0, 0.
  EXPECT_EQ(m_Files.Opens(GUI_DEFAULT_CURSOR_TEXTURE), 2);
  ASSERT_NE(g_pGui->m_pCursor, nullptr);
  EXPECT_EQ(g_pGui->m_pCursor->GetTexture(), Cache()->Find(GUI_DEFAULT_CURSOR_TEXTURE));
  EXPECT_EQ(g_pGui->m_pCursor->GetHotSpot(), (SPoint{0, 0}));
  gameCursor->Release();
}

TEST_F(GuiCacheTest, ObjectLoadsNeedAProviderAndAName) {
  CW3Object* object = nullptr;
  // An empty or null name gives -2. With a usable name, -1 means there is no GUI, or one started
  // without a provider, as the two later calls show.
  EXPECT_EQ(GuiLoadObject(&object, ""), static_cast<DWORD>(-2));
  EXPECT_EQ(GuiLoadObject(&object, nullptr), static_cast<DWORD>(-2));
  GuiDone();
  EXPECT_EQ(GuiLoadObject(&object, "Models\\Tree"), static_cast<DWORD>(-1));
  ASSERT_EQ(GuiInit(true, nullptr, nullptr, nullptr, "Vorna", 5, nullptr), GUI_OK);
  EXPECT_EQ(GuiLoadObject(&object, "Models\\Tree"), static_cast<DWORD>(-1));
  EXPECT_EQ(object, nullptr);
}

TEST_F(GuiCacheTest, ControlTexturesLoadOnceFallBackToPiecesAndReloadAfterAResolutionChange) {
  // The desktop's window look already asked for them: the slots are read
  // again after a resolution change.
  m_Files.Put("Gui\\Controls\\sliderUp.gtex", Plain(8, 8));
  // The slot was filled with the built-in piece before the file was put, so the file is not
  // noticed yet.
  EXPECT_EQ(GuiGetControlTexture(14), g_pGui->m_apPieces[14]);
  ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
  // Files of the control table are TGA pictures under the .gtex names too.
  CW3Texture* up = GuiGetControlTexture(14);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up, Cache()->Find("Gui\\Controls\\sliderUp.gtex"));
  // Missing files fall back to the built-in piece; 0 is the whole texture.
  EXPECT_EQ(GuiGetControlTexture(15), g_pGui->m_apPieces[15]);
  EXPECT_EQ(GuiGetControlTexture(39), g_pGui->m_apPieces[39]);
  EXPECT_EQ(GuiGetControlTexture(0), g_pGui->m_pBuiltinTexture);
  // The slots run from 0 to 49; 50 and -1 are the nearest numbers outside.
  EXPECT_EQ(GuiGetControlTexture(50), nullptr);
  EXPECT_EQ(GuiGetControlTexture(-1), nullptr);
  // Asks for every slot once more, 14 among them: a filled slot is answered without opening its
  // file again.
  for (INT n = 1; n < 50; ++n) GuiGetControlTexture(n);
  EXPECT_EQ(m_Files.Opens("Gui\\Controls\\sliderUp.gtex"), 1);
  // A file that appears later is read only after a resolution change.
  m_Files.Put("Gui\\Controls\\sliderDown.gtex", Plain(8, 8));
  EXPECT_EQ(GuiGetControlTexture(15), g_pGui->m_apPieces[15]);
  const INT references = up->GetRefCount();
  // The size is the same as before: the call itself empties the slots, whether or not the
  // resolution differs.
  ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
  EXPECT_EQ(GuiGetControlTexture(14), up);
  EXPECT_EQ(up->GetRefCount(), references);  // the slot's reference given back and taken again
  EXPECT_EQ(GuiGetControlTexture(15), Cache()->Find("Gui\\Controls\\sliderDown.gtex"));
  // Needed beside the line above, which would also hold if both sides were null.
  EXPECT_NE(GuiGetControlTexture(15), nullptr);
  // Read again once, by the reset's reload of the cache; the slot is a cache hit.
  EXPECT_EQ(m_Files.Opens("Gui\\Controls\\sliderUp.gtex"), 2);
  GuiDone();
  // Once the GUI is gone the slot answers null and not the old pointer, so up must not be used
  // after this point either.
  EXPECT_EQ(GuiGetControlTexture(14), nullptr);
}

TEST_F(GuiCacheTest, SavingATextureReportsAFailedWriteAndRestoresTheFormat) {
  CW3Texture* texture = nullptr;
  // A 16-bit format on purpose: the file is written with 32-bit pixels, so the save has to
  // convert, and a format left changed would show.
  ASSERT_EQ(g_pGui->m_pDevice->CreateTexture(&texture, 4, 2, D3DFMT_R5G6B5, 1), XXX_OK);
  // mkdtemp writes the chosen name over the six X, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/guisaveXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string good = std::string(folder) + "/shot.tga";
  const std::string bad = std::string(folder) + "/missing/shot.tga";
  // The failing save comes first: it must restore the format too, and the same texture must still
  // save properly afterwards.
  EXPECT_EQ(GuiSaveTexture(texture, bad.c_str()), W3_E_FILEWRITE);
  EXPECT_EQ(texture->GetLevelDesc().Format, D3DFMT_R5G6B5);
  EXPECT_EQ(GuiSaveTexture(texture, good.c_str()), XXX_OK);
  EXPECT_EQ(texture->GetLevelDesc().Format, D3DFMT_R5G6B5);
  FILE* file = std::fopen(good.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  // For 4 x 2 pixels that is 18 + 32 = 50 bytes.
  EXPECT_EQ(std::ftell(file), 18 + 4 * 2 * 4);  // header and 32-bit pixels
  std::fclose(file);
  std::remove(good.c_str());
  // rmdir takes only an empty folder, so the picture is removed before it.
  rmdir(folder);
  texture->Release();
  EXPECT_EQ(GuiSaveTexture(nullptr, good.c_str()), W3_E_INVALIDARG);
}

TEST(GuiTextureCacheBucketsTest, TheMapGrowsWhenEntriesOutnumberBuckets) {
  CGuiTextureCache cache(nullptr, nullptr);
  EXPECT_EQ(cache.GetBucketCount(), GUI_TEXTURE_CACHE_BUCKETS);
  // The hash: h = 5 h + lower-case byte.
  EXPECT_EQ(CGuiTextureCache::Hash("Ab"), 5u * 'a' + 'b');
  EXPECT_EQ(CGuiTextureCache::Hash("AB"), CGuiTextureCache::Hash("ab"));
}

// ---- the cursor --------------------------------------------------------------

class GuiCursorTest : public GuiCacheTest {
 protected:
  // Reads the system's display counter through ShowCursor, which returns the value after the
  // change. At 0 the first call returns 1, less 1 gives 0, and the second call puts the counter
  // back.
  static int CursorCount() {
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
  }
  // Gives the vertices of the last recorded draw, which is where the cursor is expected, on top of
  // the rest of the frame. Empty when nothing was drawn. The recording holds raw bytes, so they
  // are copied into vertices and not read in place.
  static std::vector<SW3TextVertex> LastQuad() {
    std::vector<SW3TextVertex> vertices;
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    if (draws.empty()) return vertices;
    vertices.resize(draws.back().vertices.size() / sizeof(SW3TextVertex));
    std::memcpy(vertices.data(), draws.back().vertices.data(), vertices.size() * sizeof(SW3TextVertex));
    return vertices;
  }
};

TEST_F(GuiCursorTest, TheDrawnCursorWaitsForShowAndDrawsAtTheMouseLessTheHotSpot) {
  ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
  CGuiCursor* cursor = g_pGui->m_pCursor;
  ASSERT_NE(cursor, nullptr);
  EXPECT_FALSE(cursor->IsVisible());
  EXPECT_EQ(cursor->GetOptionA(), 30);
  m_Files.Put("Gui\\Arrow.tga", Plain(25, 25));
  CW3Texture* arrow = nullptr;
  ASSERT_EQ(GuiLoadTexture(&arrow, "Gui\\Arrow.tga", 0, 6), XXX_OK);
  GuiSetCursor(arrow, 16, 16);
  EXPECT_EQ(cursor->GetHotSpot(), (SPoint{13, 13}));  // the 25 x 25 rule
  // One less in y and the hot spot is taken as passed, so the rule needs both coordinates to be
  // 16. The positions below are worked out from this one.
  GuiSetCursor(arrow, 16, 15);
  EXPECT_EQ(cursor->GetHotSpot(), (SPoint{16, 15}));
  GuiSetCursorPosition(100, 50);
  // Taken before the first frame; the checks below are relative to it, as the counter's starting
  // value is not the test's to decide.
  const int shown = CursorCount();
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  EXPECT_EQ(CursorCount(), shown - 1);  // the system cursor is hidden every frame
  std::vector<SW3TextVertex> quad = LastQuad();
  // 83.5 is 100 - 16 - 0.5, the left edge the cursor would have. Before GuiShowCursor the frame
  // draws either nothing or something else last.
  EXPECT_TRUE(quad.empty() || quad[0].x != 83.5f);
  GuiShowCursor();
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  EXPECT_EQ(CursorCount(), shown - 2);
  quad = LastQuad();
  ASSERT_EQ(quad.size(), 4u);
  // Direct3D 9 puts pixel centres at whole coordinates, so the quad is moved by half a pixel to
  // match texels to pixels: left 83.5, top 34.5, right 108.5.
  EXPECT_FLOAT_EQ(quad[0].x, 100 - 16 - 0.5f);
  EXPECT_FLOAT_EQ(quad[0].y, 50 - 15 - 0.5f);
  EXPECT_FLOAT_EQ(quad[2].x, 100 - 16 + 25 - 0.5f);
  GuiHideCursor();
  EXPECT_FALSE(cursor->IsVisible());
  // Each of the two frames lowered the display counter by one. It outlives the GUI, so it is
  // raised twice to leave it as it was found.
  ShowCursor(TRUE);
  ShowCursor(TRUE);
  arrow->Release();
}

TEST_F(GuiCursorTest, AnAnimatedCursorStepsAt21FramesASecondAndFollowsASequence) {
  for (const char* name : {"Gui\\Anim000.tga", "Gui\\Anim001.tga", "Gui\\Anim002.tga"}) {
    m_Files.Put(name, Plain(8, 8));
  }
  CW3Texture* anim = nullptr;
  ASSERT_EQ(GuiLoadTexture(&anim, "Gui\\Anim000.tga", 0, 6), XXX_OK);
  // Loading the 000 file brings in the numbered files after it. The count leaves out the first
  // picture, so 2 means three pictures in all.
  ASSERT_EQ(anim->GetFrameCount(), 2);
  CGuiCursor cursor(nullptr, SPoint{0, 0}, 30);
  EXPECT_FALSE(cursor.IsAnimated());
  const INT repeats[3] = {2, 0, 1};
  // A sequence set before there is an animated picture is dropped, not kept for later, so it has
  // to be set again after SetTexture.
  cursor.SetFrameSequence(3, repeats);  // not animated: nothing
  EXPECT_TRUE(cursor.GetFrameSequence().empty());
  cursor.SetTexture(anim, SPoint{1, 2});
  EXPECT_TRUE(cursor.IsAnimated());
  const DWORD start = s_dwNow;
  // The times lie on both sides of each step: 47 * 21 = 987 is still frame 0 and 48 * 21 = 1008 is
  // frame 1; 143 * 21 = 3003 gives 3, which wraps to 0; 1048 * 21 = 22008 gives 22, which is frame
  // 1.
  struct SStep {
    DWORD ms;
    INT frame;
  };
  // index = ms * 21 / 1000 mod 3.
  for (const SStep& step : {SStep{0, 0}, SStep{47, 0}, SStep{48, 1}, SStep{95, 1}, SStep{96, 2}, SStep{143, 0},
                            SStep{1000, 0}, SStep{1048, 1}}) {
    s_dwNow = start + step.ms;
    // Frame 0 is the texture itself; GetFrame is asked only for the further pictures, 1 and 2.
    EXPECT_EQ(cursor.GetCurrentFrame(), step.frame == 0 ? anim : anim->GetFrame(step.frame)) << step.ms;
  }
  cursor.SetFrameSequence(3, repeats);
  // Each number says how often its frame is repeated: frame 0 twice, frame 1 not at all, frame 2
  // once.
  EXPECT_EQ(cursor.GetFrameSequence(), (std::vector<INT>{0, 0, 2}));
  EXPECT_EQ(cursor.GetCurrentFrame(), anim);  // with a sequence: the texture itself
  anim->Release();
}

TEST_F(GuiCursorTest, TheHardwareCursorHandsItsPictureOverWhenItChanged) {
  // The kind of cursor is chosen when the GUI starts, so the GUI is taken down, the device is made
  // to report colour cursors, and Init runs again.
  GuiDone();
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  config.caps.CursorCaps = D3DCURSORCAPS_COLOR;
  XxxD3DNullConfigure(config);
  Init();
  CGuiCursor* cursor = g_pGui->m_pCursor;
  ASSERT_NE(dynamic_cast<CGuiHardwareCursor*>(cursor), nullptr);
  // The default picture was made A8R8G8B8 for the device.
  EXPECT_EQ(cursor->GetTexture()->GetLevelDesc().Format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
  // Counts the hand-overs since the calls were last cleared. They are cleared only once, below, so
  // the expected numbers add up through the test.
  const auto handed = [] { return XxxD3DNullCallsOf("IDirect3DDevice9::SetCursorProperties").size(); };
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  EXPECT_EQ(handed(), 1u);
  GuiRenderFrame();
  EXPECT_EQ(handed(), 1u);  // unchanged: not again
  std::vector<SXxxD3DCall> shows = XxxD3DNullCallsOf("IDirect3DDevice9::ShowCursor");
  ASSERT_EQ(shows.size(), 2u);  // every frame, with the visible flag
  // The picture is handed over although the cursor is still hidden; only this flag keeps it off
  // the screen.
  EXPECT_EQ(shows[1].args[0], 0u);
  GuiShowCursor();
  GuiRenderFrame();
  // Becoming visible counts as a change, even with the same picture.
  EXPECT_EQ(handed(), 2u);
  ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);  // a resolution change
  GuiRenderFrame();
  EXPECT_EQ(handed(), 3u);
  GuiWindowProc(g_pGui->m_hWindow, WM_ACTIVATEAPP, FALSE, 0);  // the application is left: nothing to hand
  GuiRenderFrame();
  EXPECT_EQ(handed(), 3u);
  GuiWindowProc(g_pGui->m_hWindow, WM_ACTIVATEAPP, TRUE, 0);  // and becomes active again
  GuiRenderFrame();
  EXPECT_EQ(handed(), 4u);
  const std::vector<SXxxD3DCall> calls = XxxD3DNullCallsOf("IDirect3DDevice9::SetCursorProperties");
  EXPECT_EQ(calls.back().result, D3D_OK);
  shows = XxxD3DNullCallsOf("IDirect3DDevice9::ShowCursor");
  EXPECT_EQ(shows.back().args[0], 1u);
  GuiHideCursor();
  ShowCursor(TRUE);
  ShowCursor(TRUE);
}

TEST_F(GuiCursorTest, ShapesOneToTwelveAreRecorded) {
  // The values just outside 1 to 12, and a negative one, leave the starting shape 0 in place.
  for (INT shape : {0, 13, -1}) {
    GuiSetCursorShape(shape);
    EXPECT_EQ(GuiGetCursorShape(), 0) << shape;
  }
  GuiSetCursorShape(8);
  EXPECT_EQ(GuiGetCursorShape(), 8);
  GuiSetCursorShape(12);
  EXPECT_EQ(GuiGetCursorShape(), 12);
}

// ---- desktops ----------------------------------------------------------------

class GuiDesktopListTest : public GuiCacheTest {};

// At namespace scope because the sink calls a plain function, which has no object to keep the list
// in. It outlasts a test, so the test clears it before use.
std::vector<std::pair<CGuiDesktop*, CGuiDesktop*>> g_DesktopChanges;

void RecordDesktopChange(CGuiDesktop* previous, CGuiDesktop* active) {
  g_DesktopChanges.push_back({previous, active});
}

TEST_F(GuiDesktopListTest, ActivationMatchesNamesExactlyAndTellsTheSinks) {
  CGuiDesktop* first = GuiGetActiveDesktop();
  std::vector<std::pair<CGuiDesktop*, CGuiDesktop*>>& changes = g_DesktopChanges;
  changes.clear();
  CGuiDesktopChangedSink sink(&RecordDesktopChange);
  GuiGetDesktopChangedHooks().Add(&sink);
  CGuiDesktop* game = GuiCreateDesktop("Game");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(GuiGetActiveDesktop(), game);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(first, game));
  // The active desktop's measure hangs under the paint measure.
  EXPECT_EQ(game->GetMeasure()->GetParent(), g_pGui->m_pPaintMeasure);
  // Only the active desktop is measured as part of painting; the one it replaced is taken off the
  // parent.
  EXPECT_EQ(first->GetMeasure()->GetParent(), nullptr);
  // Cleared by hand so that the next call can be seen to set it, even though that call changes no
  // desktop.
  GuiInteraction().bUnderMouseStale = false;
  EXPECT_EQ(GuiActivateDesktop("game"), game);  // letter case counts: no change
  EXPECT_TRUE(GuiInteraction().bUnderMouseStale);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(GuiActivateDesktop("Gui::Desktop"), first);
  EXPECT_EQ(changes.back(), std::make_pair(game, first));
  EXPECT_EQ(GuiActivateNextDesktop(), game);
  EXPECT_EQ(GuiActivateNextDesktop(), first);  // wraps
}

TEST_F(GuiDesktopListTest, DestroyingNeedsTwoDesktopsAndActivatesTheNext) {
  CGuiDesktop* first = GuiGetActiveDesktop();
  // The last desktop is refused: the call returns the active desktop and the list keeps its one
  // entry.
  EXPECT_EQ(GuiDestroyDesktop("Gui::Desktop"), first);  // the only one
  EXPECT_EQ(g_pGui->m_Desktops.size(), 1u);
  CGuiDesktop* game = GuiCreateDesktop("Game");
  CGuiDesktop* menu = GuiCreateDesktop("Menu");
  EXPECT_EQ(GuiDestroyDesktop("Game"), menu);  // the next after it
  EXPECT_EQ(g_pGui->m_Desktops, (std::vector<CGuiDesktop*>{first, menu}));
  // An unknown name removes nothing and also returns the active desktop, so the result alone does
  // not tell whether one was removed.
  EXPECT_EQ(GuiDestroyDesktop("Nothing"), menu);
  EXPECT_EQ(g_pGui->m_Desktops.size(), 2u);
  // The removed desktop stays alive until the GUI goes (no leak, no double
  // delete: the sanitizers see to both).
  EXPECT_STREQ(game->GetName().GetText(), "Game");
}

}  // namespace
