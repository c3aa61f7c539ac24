// The "Map properties" sheet run by the map properties command on a
// headless editor with a new 64 x 64 scenario: the pages' arithmetic as
// tables, OK without change, Cancel, a refused name, the resize question,
// the type radios, the black frame, the preview picture in the four file
// formats and a broken one, the size and boundaries pages with their
// preview pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/dialogs/tests/DialogPictures.h"
#include "editor/data/EditorMap.h"
#include "editor/dialogs/MapPropertySheet.h"
#include "editor/dialogs/tests/DialogTestSupport.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/NewScenarioDialog.h"
#include "editor/shell/ToolPalette.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/PropertyChanges.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggers/TriggerReferences.h"
#include "engine/tests/GoldenPicture.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/tests/ImageFileFixtures.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/terrain/Terrain.h"
#include "world/scenario/Scenario.h"

namespace edmapsheet {

namespace fs = std::filesystem;

// What the running test wants done in the open sheet. The sheet is modal, so the test body is
// stuck inside RunCommand while it is open, and the edits, checks and closing button must come
// from this function, called through the pump hook.
std::function<void(CMapPropertySheet&, HWND)> g_MapSheetUser;
// Keeps the user function to one call per run and afterwards proves that the sheet opened at all:
// RunCommand fails the test if it is still false.
bool g_MapSheetUserRan = false;
// Pump hook that waits for the sheet. As long as no modal dialog runs, or the running one is not a
// CMapPropertySheet, it returns without using up the single call, so a later turn of the pump can
// still find the sheet.
void PlayMapSheetUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_MapSheetUserRan) return;
  auto* sheet = dynamic_cast<CMapPropertySheet*>(CWnd::FromHandlePermanent(dialog));
  if (sheet == nullptr) return;
  // Set before the call, because the user function sends commands that may pump messages again. A
  // nested turn then returns at the check above instead of starting the edits a second time.
  g_MapSheetUserRan = true;
  g_MapSheetUser(*sheet, dialog);
}
// The text of each message box in the order shown. The tests use the count as well as the words,
// so a box too many fails them just as a wrong one does.
std::vector<std::string> g_MapSheetBoxes;
// One answer serves each box of a run, so a test with two boxes in a row gives both the same. IDNO
// is the resting value; tests that want a resize set IDYES first.
int g_MapSheetAnswer = IDNO;
int AnswerMapSheetBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_MapSheetBoxes.push_back(text);
  return g_MapSheetAnswer;
}

// Gives repeatable, uneven pixel bytes without a picture file: byte i is i * 37 modulo 256, so the
// row starts 0, 37, 74, 111, 148, 185, 222, 3. As 37 is odd, each run of 256 bytes holds every
// value once. The cast comes first so that the product is computed in size_t.
image_fixtures::Bytes MapSheetRgb(unsigned width, unsigned height, unsigned channels) {
  image_fixtures::Bytes pixels(static_cast<size_t>(width) * height * channels);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 37) & 0xFF);
  return pixels;
}

// Binary mode matters: in text mode Windows would write a 0x0A byte as two bytes and spoil the
// picture. The stream closes when the function returns, so the file is complete for the loader
// that opens it next.
void WriteMapSheetFile(const fs::path& path, const image_fixtures::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Two functions share each row. MapTypeOfFlags picks the radio the page opens with, and
// MapFlagsFromPage builds the flags stored from the old flags, the four boxes and the chosen
// radio.
TEST(MapSheetArithmetic, TheTypeRadioAndTheFlagsOfThePage) {
  // openType is the radio derived from flags, while type is the one chosen on OK; they may differ.
  // In the last row 0x7E opens as type 1, but with type 0 and no box checked all six of those bits
  // are cleared. In the third row boxes 0 and 3 add 0x04 and 0x20 to the type bit 0x02, which
  // gives 0x26.
  struct SCase {
    DWORD flags;
    int openType;
    bool boxes[4];
    int type;
    DWORD stored;
  };
  const SCase cases[] = {
      {0x00000000u, 0, {false, false, false, false}, 0, 0x00000000u},
      {0x00000042u, 1, {false, false, false, false}, 1, 0x00000040u},  // cave + catacomb: catacomb only
      {0x00000002u, 2, {true, false, false, true}, 2, 0x00000026u},
      {0x80000001u, 0, {false, true, true, false}, 0, 0x80000019u},  // the other bits pass through
      {0x0000007Eu, 1, {false, false, false, false}, 0, 0x00000000u},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(MapTypeOfFlags(c.flags), c.openType) << std::hex << c.flags;
    EXPECT_EQ(MapFlagsFromPage(c.flags, c.boxes, c.type), c.stored) << std::hex << c.flags;
  }
}

// The rows follow size = 16 + 8 * (upper - lower) and offset = 8 * (opening lower end - lower).
// For 128 the slider opens at 26 and 40: 16 + 8 * 14 = 128. Moving the left end to 25 gives 136
// and offset 8, as the old map shifts right; moving the right end to 41 gives 136 with offset 0.
TEST(MapSheetArithmetic, SizeSliderEndsAndTheSizesTheyGive) {
  struct SCase {
    LONG oldSize;
    int lower;
    int upper;
    LONG size;
    LONG offset;
  };
  const SCase cases[] = {
      {128, 26, 40, 128, 0},  // opening: the map's own size
      {128, 25, 40, 136, 8},  // the left end one step left
      {128, 26, 41, 136, 0},  // the right end one step right
      {128, 33, 33, 16, -56},  // both ends together
      {64, 30, 36, 64, 0},    {16, 33, 33, 16, 0}, {512, 2, 64, 512, 0},
      {96, 28, 38, 96, 0},
  };
  for (const SCase& c : cases) {
    const SSizeSliderEnds ends = MapSizeSliderEnds(c.oldSize);
    // Just the rows that describe an unmoved slider can be compared with the opening ends. The
    // other rows hold ends after a drag and test MapSizeFromSlider alone.
    if (c.size == c.oldSize && c.offset == 0) {
      EXPECT_EQ(ends.lower, c.lower) << c.oldSize;
      EXPECT_EQ(ends.upper, c.upper) << c.oldSize;
    }
    const SSizeAxis axis = MapSizeFromSlider(c.oldSize, c.lower, c.upper);
    EXPECT_EQ(axis.size, c.size) << c.oldSize << " " << c.lower << " " << c.upper;
    EXPECT_EQ(axis.offset, c.offset) << c.oldSize << " " << c.lower << " " << c.upper;
  }
}

// The longer side becomes 192 and the other is scaled and cut down to a whole number: 1000 x 333
// gives 333 * 192 / 1000 = 63.9, stored as 63. A side that would fall to 0 is kept at 1, as for
// 8192 x 1, but a picture with a zero side gives 0 x 0.
TEST(MapSheetArithmetic, PreviewPictureSizesKeepTheProportions) {
  struct SCase {
    DWORD width, height, outWidth, outHeight;
  };
  const SCase cases[] = {{400, 100, 192, 48}, {100, 400, 48, 192}, {300, 300, 192, 192}, {8192, 1, 192, 1},
                         {0, 10, 0, 0},       {1000, 333, 192, 63}};
  for (const SCase& c : cases) {
    // Starting from 7 shows that the function writes both results for the empty picture too; zeros
    // here would hide a result left untouched.
    DWORD w = 7, h = 7;
    PreviewPictureSize(c.width, c.height, &w, &h);
    EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height;
  }
}

// Both limits belong to the accepted range, and each side is tested by itself: one side of 8193 or
// of 0 is enough to refuse the picture.
TEST(MapSheetArithmetic, PictureSidesFromOneTo8192AreRead) {
  struct SCase {
    DWORD width, height;
    bool accepted;
  };
  const SCase cases[] = {{1, 1, true},     {8192, 8192, true}, {8193, 1, false},
                         {1, 8193, false}, {0, 5, false},      {5, 0, false}};
  for (const SCase& c : cases)
    EXPECT_EQ(IsPreviewPictureSizeRead(c.width, c.height), c.accepted) << c.width << "x" << c.height;
}

// Margins count cells from the map's edges, while the rectangle holds coordinates. On a map of 64
// x 56 the rectangle 3, 4, 60, 50 leaves 3 on the left, 4 on top, 64 - 60 = 4 on the right and 56
// - 50 = 6 below. Unequal map sides would expose a width used for a height.
TEST(MapSheetArithmetic, MarginsAndPlayableRectangleRoundTrip) {
  const SPlayableRect rect{3, 4, 60, 50};
  LONG margins[4] = {};
  MarginsOfPlayable(rect, 64, 56, margins);
  EXPECT_EQ(margins[0], 3);
  EXPECT_EQ(margins[1], 4);
  EXPECT_EQ(margins[2], 4);
  EXPECT_EQ(margins[3], 6);
  const SPlayableRect back = PlayableOfMargins(margins, 64, 56);
  EXPECT_EQ(back.x0, 3);
  EXPECT_EQ(back.y0, 4);
  EXPECT_EQ(back.x1, 60);
  EXPECT_EQ(back.y1, 50);
}

// Adds the sheet's scripted user and the message box answerer to the editor session. A test first
// hands its steps to Play, then calls RunCommand, which returns after the sheet has closed, and
// then checks the map and the undo count.
class MapPropertySheetTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so without this check
    // the lines below would go on with a session that was not built.
    if (HasFatalFailure()) return;
    SetPropertySheets(nullptr);
    XxxSetMessageBoxAnswerer(&AnswerMapSheetBox, nullptr);
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    std::strcpy(map->m_szName, "Ford");
    // Starts four cells in from every edge of the 64 x 64 map. The expected rectangles of the
    // tests below are worked out from these numbers.
    map->m_PlayRect = SPlayableRect{4, 4, 60, 60};
    // The count before the test acts. Tests compare against entries + n, so steps already recorded
    // by the session do not matter.
    entries = document->undoCount;
    // The process id keeps test processes that run at the same time out of each other's files.
    folder = fs::temp_directory_path() / ("vorna_mapsheet_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  // The hooks and answers are globals that outlive the fixture, so they are put back here before
  // the base class takes the session down.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    // A test may have registered a local object, which is already destroyed when TearDown runs;
    // the pointer must be dropped before anything can use it.
    SetTriggerReferences(nullptr);
    g_MapSheetUser = nullptr;
    g_MapSheetBoxes.clear();
    g_MapSheetAnswer = IDNO;
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that cannot be deleted does not
    // fail the test.
    fs::remove_all(folder, ignored);
    ToolSessionTest::TearDown();
  }
  // Arms the hook for one run and must be called again before each RunCommand. The function may
  // capture the test's locals by reference, since it runs while the test body waits in RunCommand.
  void Play(std::function<void(CMapPropertySheet&, HWND)> user) {
    g_MapSheetUser = std::move(user);
    g_MapSheetUserRan = false;
    XxxSetPumpHook(PlayMapSheetUser, nullptr);
  }
  void RunCommand() {
    EditorCommandTargets().RunCommand(kMapPropertiesCommand);
    // Unhooked as soon as the command returns, so that the stored function with its captured
    // references is not called by a later dialog.
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_MapSheetUserRan);
  }
  // A failed assertion leaves this helper only; the user function carries on and can still send
  // the button that closes the sheet.
  static void ShowPage(CMapPropertySheet& sheet, int index) { ASSERT_TRUE(sheet.SetActivePage(index)); }
  std::string UndoName() const {
    char label[96];
    document->UndoLabel(label, sizeof label);
    return label;
  }
  CMap* map = nullptr;
  std::uint32_t entries = 0;
  fs::path folder;
};

TEST_F(MapPropertySheetTest, OkWithoutChangesAppliesNothingAndRecordsNoStep) {
  const DWORD flags = map->m_dwFlags;
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    // All four pages are shown before OK, so none of them may alter a value merely by being
    // opened, filled and read back.
    for (int page = 0; page < 4; ++page) ShowPage(sheet, page);
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_EQ(map->m_dwFlags, flags);
  EXPECT_STREQ(map->m_szName, "Ford");
  EXPECT_TRUE(g_MapSheetBoxes.empty());
}

TEST_F(MapPropertySheetTest, CancelAfterEditsChangesNothing) {
  const DWORD flags = map->m_dwFlags;
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    // The edits touch two pages and both kinds of input, plain controls and a slider, so the test
    // covers text, a flag and the rectangle being thrown away together.
    SetDlgItemTextA(sheet.m_MapPage.m_hWnd, kMapNameEdit, "Elsewhere");
    CheckDlgButton(sheet.m_MapPage.m_hWnd, kMapNotSelectableBox, BST_CHECKED);
    ShowPage(sheet, 2);
    sheet.m_BoundariesPage.m_Horizontal.SetValues(10, 30);
    sheet.m_BoundariesPage.Change();
    dialogtest::Command(dialog, IDCANCEL);
  });
  RunCommand();
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_STREQ(map->m_szName, "Ford");
  EXPECT_EQ(map->m_dwFlags, flags);
  EXPECT_EQ(map->m_PlayRect.x0, 4);
}

TEST_F(MapPropertySheetTest, ANewNameAndTypeAreOneUndoStepAndTheTriggersFollowTheName) {
  CTriggerTextReferences triggers;
  // Holds the map name once as a whole quoted name and once as the beginning of a longer one.
  // Replacing the bare letters would turn 'Fordham' into 'Shallowsham'.
  triggers.text = "Move to 'Ford' then 'Fordham'";
  SetTriggerReferences(&triggers);
  map->m_dwFlags = 0x42;  // cave and catacomb
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    HWND page = sheet.m_MapPage.m_hWnd;
    // With both type bits set the catacomb wins, as in the table of flags above. The test leaves
    // the radio alone, so OK stores 0x40 and drops the cave bit.
    EXPECT_EQ(IsDlgButtonChecked(page, kMapCatacombRadio), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, kMapCaveRadio), BST_UNCHECKED);
    EXPECT_FALSE(dialogtest::Enabled(page, kMapTilesetCombo));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kMapCameraNameEdit)));
    SetDlgItemTextA(page, kMapNameEdit, "Shallows");
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  EXPECT_STREQ(map->m_szName, "Shallows");
  EXPECT_EQ(map->m_dwFlags, 0x40u);
  EXPECT_EQ(triggers.text, "Move to 'Shallows' then 'Fordham'");
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(UndoName(), std::string("&Undo: ") + kMapPropertiesActionName);
  // One Undo has to bring back name, flags and trigger text together, including the pair of type
  // bits that the page itself cannot show.
  document->Undo();
  EXPECT_STREQ(map->m_szName, "Ford");
  EXPECT_EQ(map->m_dwFlags, 0x42u);
  EXPECT_EQ(triggers.text, "Move to 'Ford' then 'Fordham'");
  document->Redo();
  EXPECT_STREQ(map->m_szName, "Shallows");
}

TEST_F(MapPropertySheetTest, AThirtyTwoCharacterNameIsRefusedAndTheSheetStaysOpen) {
  bool stayed = false;
  // Both attempts belong in one function, because the hook calls the user once per run. The first
  // OK returns with the sheet still running, and the second, with 31 characters, closes it.
  Play([&](CMapPropertySheet& sheet, HWND dialog) {
    HWND page = sheet.m_MapPage.m_hWnd;
    SetDlgItemTextA(page, kMapNameEdit, std::string(32, 'n').c_str());
    dialogtest::Command(dialog, IDOK);
    // Read right after the first OK. The later OK closes the sheet, so afterwards nothing would
    // tell whether the refusal had kept it open.
    stayed = IsWindow(dialog) && XxxRunningModalDialog() == dialog;
    SetDlgItemTextA(page, kMapNameEdit, std::string(31, 'n').c_str());
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  EXPECT_TRUE(stayed);
  ASSERT_EQ(g_MapSheetBoxes.size(), 1u);
  EXPECT_EQ(std::string(map->m_szName), std::string(31, 'n'));
  EXPECT_EQ(document->undoCount, entries + 1);
}

TEST_F(MapPropertySheetTest, ANewNameWithANewSizeAsksAndNoKeepsTheOldNameAndSize) {
  g_MapSheetAnswer = IDNO;
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    SetDlgItemTextA(sheet.m_MapPage.m_hWnd, kMapNameEdit, "Wider");
    ShowPage(sheet, 1);
    // One step to the left asks for 72 cells, 8 more than the map has, which is enough to bring up
    // the resize question.
    sheet.m_SizePage.m_Horizontal.SetValues(sheet.m_SizePage.m_Horizontal.GetLow() - 1,
                                            sheet.m_SizePage.m_Horizontal.GetHigh());
    sheet.m_SizePage.Change();
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  ASSERT_EQ(g_MapSheetBoxes.size(), 1u);
  EXPECT_NE(g_MapSheetBoxes[0].find("clears undo list"), std::string::npos);
  // The name alone needs no resize, yet No drops it too: the answer covers the whole sheet and no
  // undo step is recorded.
  EXPECT_STREQ(map->m_szName, "Ford");
  EXPECT_EQ(map->m_iWidth, 64);
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(MapPropertySheetTest, AYesResizesWithTheOffsetAndTheBoundariesPageIsNotApplied) {
  g_MapSheetAnswer = IDYES;
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    ShowPage(sheet, 1);
    CMapSizePage& size = sheet.m_SizePage;
    EXPECT_EQ(dialogtest::Text(size.m_hWnd, kMapSizeIds.firstValue), "64x64");
    size.m_Horizontal.SetValues(size.m_Horizontal.GetLow() - 2, size.m_Horizontal.GetHigh());  // 80 wide, x 16
    size.m_Vertical.SetValues(size.m_Vertical.GetLow() - 1, size.m_Vertical.GetHigh() + 1);    // 80 high, y 8
    size.Change();
    EXPECT_EQ(dialogtest::Text(size.m_hWnd, kMapSizeIds.secondValue), "80x80");
    EXPECT_EQ(dialogtest::Text(size.m_hWnd, kMapSizeIds.numberLeft), "16");
    // The right number is what the new width leaves over: 80 - 64 - 16 = 0. Below, the same sum
    // gives 80 - 64 - 8 = 8.
    EXPECT_EQ(dialogtest::Text(size.m_hWnd, kMapSizeIds.numberRight), "0");
    EXPECT_EQ(dialogtest::Text(size.m_hWnd, kMapSizeIds.numberTop), "8");
    EXPECT_EQ(dialogtest::Text(size.m_hWnd, kMapSizeIds.numberBottom), "8");
    ShowPage(sheet, 2);
    // A boundaries edit that must be lost, because the page still works in coordinates of the
    // 64-wide map while the same OK resizes it.
    sheet.m_BoundariesPage.m_Horizontal.SetValues(10, 30);
    sheet.m_BoundariesPage.Change();
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  EXPECT_EQ(map->m_iWidth, 80);
  EXPECT_EQ(map->m_iHeight, 80);
  // The old rectangle moved with the old map, not the page's.
  EXPECT_EQ(map->m_PlayRect.x0, 20);
  EXPECT_EQ(map->m_PlayRect.x1, 76);
  EXPECT_EQ(map->m_PlayRect.y0, 12);
  EXPECT_EQ(map->m_PlayRect.y1, 68);
}

TEST_F(MapPropertySheetTest, TheBoundariesStayEightWideAndTwoFromEveryEdge) {
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    ShowPage(sheet, 2);
    CMapBoundariesPage& page = sheet.m_BoundariesPage;
    EXPECT_EQ(dialogtest::Text(page.m_hWnd, kMapBoundariesIds.firstValue), "64x64");
    EXPECT_EQ(dialogtest::Text(page.m_hWnd, kMapBoundariesIds.secondValue), "56x56");
    page.m_Horizontal.SetValues(0, 64);  // past both edges
    page.m_Vertical.SetValues(30, 31);   // narrower than 8
    // Change corrects the ends and reports whether anything moved. 0 to 64 becomes 2 to 62, which
    // is 60 wide, and 30 to 31 is widened to 8. The second call finds corrected values and returns
    // false.
    EXPECT_TRUE(page.Change());
    EXPECT_FALSE(page.Change());  // nothing moved since
    EXPECT_EQ(dialogtest::Text(page.m_hWnd, kMapBoundariesIds.numberLeft), "2");
    EXPECT_EQ(dialogtest::Text(page.m_hWnd, kMapBoundariesIds.numberRight), "2");
    EXPECT_EQ(dialogtest::Text(page.m_hWnd, kMapBoundariesIds.secondValue), "60x8");
    // The grey outside the margins, the picture inside.
    const DWORD* pixels = page.m_Preview.GetPixels();
    const DWORD outside = pixels[96 * kMinimapPreviewSide + 1];
    // Grey is tested by its nature and not by one shade: alpha is full, and red, green and blue
    // are equal.
    EXPECT_EQ(outside & 0xFF000000u, 0xFF000000u);
    EXPECT_EQ((outside >> 16) & 0xFF, outside & 0xFF);
    EXPECT_EQ((outside >> 8) & 0xFF, outside & 0xFF);
    EXPECT_EQ(pixels[93 * kMinimapPreviewSide + 96], page.m_Picture[93 * kMinimapPreviewSide + 96]);
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  EXPECT_EQ(map->m_PlayRect.x0, 2);
  EXPECT_EQ(map->m_PlayRect.x1, 62);
  // Just the height is checked, because the rule is the minimum of 8 cells; where the widened
  // strip lies is left open.
  EXPECT_EQ(map->m_PlayRect.y1 - map->m_PlayRect.y0, 8);
  EXPECT_EQ(document->undoCount, entries + 1);
}

TEST_F(MapPropertySheetTest, TheSizePreviewShowsTheNewAreaInRed) {
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    ShowPage(sheet, 1);
    CMapSizePage& size = sheet.m_SizePage;
    // Fetched once and read again after Change, so the test relies on the preview being redrawn
    // into the same buffer.
    const DWORD* pixels = size.m_Preview.GetPixels();
    EXPECT_NE(pixels[96 * kMinimapPreviewSide + 96], kMinimapPreviewNewArea);  // the map itself
    // Four steps at each end add 32 cells on both sides: 64 + 32 + 32 = 128. The old map stays in
    // the middle, so the picture's left edge is new ground and its centre is not.
    size.m_Horizontal.SetValues(size.m_Horizontal.GetLow() - 4, size.m_Horizontal.GetHigh() + 4);  // 128 wide
    size.Change();
    EXPECT_EQ(pixels[96 * kMinimapPreviewSide + 2], kMinimapPreviewNewArea);
    EXPECT_NE(pixels[96 * kMinimapPreviewSide + 96], kMinimapPreviewNewArea);
    dialogtest::Command(dialog, IDCANCEL);
  });
  RunCommand();
  EXPECT_EQ(map->m_iWidth, 64);
}

TEST_F(MapPropertySheetTest, TheBlackFrameFollowsItsBox) {
  ASSERT_NE(map->m_pVertexColors, nullptr);
  // Colours are stored per vertex, one more than the cells in each row: 65 columns here. The
  // vertex at x, y is at x + y * columns, so vertex 1, 1, which lies in the frame, is at 66.
  const LONG columns = map->m_iWidth + 1;
  // Goes through the map on each call and keeps no pointer, so it also reads correctly if applying
  // the sheet replaces the colour array.
  auto frameColour = [&] { return map->m_pVertexColors[1 + 1 * columns].dwColor; };
  // The starting state is asserted because the test would otherwise prove nothing: with the flag
  // already set, checking the box would be no change.
  ASSERT_EQ(map->m_dwFlags & MAP_FLAG_NO_BLACK_FRAME, 0u);
  ASSERT_EQ(frameColour(), kEditorFrameColor);
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    CheckDlgButton(sheet.m_MapPage.m_hWnd, kMapNoBlackFrameBox, BST_CHECKED);
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  EXPECT_NE(map->m_dwFlags & MAP_FLAG_NO_BLACK_FRAME, 0u);
  EXPECT_EQ(frameColour(), 0u);
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    CheckDlgButton(sheet.m_MapPage.m_hWnd, kMapNoBlackFrameBox, BST_UNCHECKED);
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  EXPECT_EQ(frameColour(), kEditorFrameColor);
  EXPECT_EQ(document->undoCount, entries + 2);
}

TEST_F(MapPropertySheetTest, PicturesInEachFormatAreStoredAsDxt1AtTheirProportions) {
  using namespace image_fixtures;
  // The same two shapes go through different readers, and the expected sizes are those of the size
  // table: 400 x 100 becomes 192 x 48, and 100 x 400 becomes 48 x 192.
  struct SCase {
    const char* name;
    Bytes bytes;
    DWORD width, height;
  };
  const SCase cases[] = {
      {"wide.bmp", Bmp24(400, 100, MapSheetRgb(400, 100, 3)), 192, 48},
      {"tall.bmp", Bmp24(100, 400, MapSheetRgb(100, 400, 3)), 48, 192},
      {"wide.png", Png(400, 100, MapSheetRgb(400, 100, 4)), 192, 48},
      {"tall.tga", Tga(2, 24, 0x20, 100, 400, MapSheetRgb(100, 400, 3)), 48, 192},
      {"wide.jpg", Jpeg(400, 100, MapSheetRgb(400, 100, 3)), 192, 48},
  };
  for (const SCase& c : cases) {
    const fs::path path = folder / c.name;
    WriteMapSheetFile(path, c.bytes);
    // Built anew for each file, so a loader that left the image alone could not pass on the result
    // of the row before.
    CW3Image image;
    ASSERT_EQ(LoadMapPreviewPicture(path.string().c_str(), CEditorView::Device(), &image), XXX_OK) << c.name;
    EXPECT_EQ(image.m_dwWidth, c.width) << c.name;
    EXPECT_EQ(image.m_dwHeight, c.height) << c.name;
    EXPECT_EQ(image.m_dwFormat, static_cast<DWORD>(D3DFMT_DXT1)) << c.name;
    EXPECT_NE(image.m_dwSize, 0u) << c.name;
  }
}

TEST_F(MapPropertySheetTest, ABrokenPictureIsRefusedAndTheOldPreviewKept) {
  using namespace image_fixtures;
  const Bytes png = Png(400, 100, MapSheetRgb(400, 100, 4));
  WriteMapSheetFile(folder / "good.png", png);
  // Half of a good file: the beginning is that of a real PNG, so the reader starts on it and must
  // notice that the data ends early.
  WriteMapSheetFile(folder / "cut.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
  // One pixel over the limit of 8192. The picture itself is well formed, so its size is the reason
  // for the refusal.
  WriteMapSheetFile(folder / "huge.bmp", Bmp24(8193, 1, MapSheetRgb(8193, 1, 3)));
  WriteMapSheetFile(folder / "none.png", Bytes{'n', 'o'});
  const std::string good = (folder / "good.png").string();
  const std::vector<std::string> broken = {(folder / "cut.png").string(), (folder / "huge.bmp").string(),
                                           (folder / "none.png").string(), (folder / "missing.png").string()};
  Play([&](CMapPropertySheet& sheet, HWND dialog) {
    ShowPage(sheet, 3);
    CMapPreviewPage& page = sheet.m_PreviewPage;
    EXPECT_FALSE(dialogtest::Enabled(page.m_hWnd, kPreviewUnloadImage));
    page.LoadImage(good.c_str());
    EXPECT_TRUE(dialogtest::Enabled(page.m_hWnd, kPreviewUnloadImage));
    // A copy of the bytes and not a pointer, as a failed load might free or overwrite the buffer.
    // Comparing the contents also catches a half-written picture of the same size.
    const std::vector<BYTE> kept(sheet.m_Data.previewImage.m_pPixels,
                                 sheet.m_Data.previewImage.m_pPixels + sheet.m_Data.previewImage.m_dwSize);
    for (const std::string& path : broken) {
      page.LoadImage(path.c_str());
      EXPECT_EQ(sheet.m_Data.previewImage.m_dwWidth, 192u) << path;
      EXPECT_EQ(std::vector<BYTE>(sheet.m_Data.previewImage.m_pPixels,
                                  sheet.m_Data.previewImage.m_pPixels + sheet.m_Data.previewImage.m_dwSize),
                kept)
          << path;
    }
    // The last path is remembered even when its picture was refused, here that of a file that does
    // not exist.
    EXPECT_EQ(MapPreviewLastPath(), broken.back());
    page.LoadImage(good.c_str());
    dialogtest::Command(dialog, IDOK);
  });
  RunCommand();
  // One box for each of the four bad files and none for the two good loads, all with the same
  // text.
  EXPECT_EQ(g_MapSheetBoxes, std::vector<std::string>(4, kPreviewImageRefusal));
  EXPECT_EQ(map->m_MinimapPicture.m_dwWidth, 192u);
  EXPECT_EQ(map->m_MinimapPicture.m_dwHeight, 48u);
  EXPECT_EQ(document->undoCount, entries + 1);
  document->Undo();
  // The map had no picture before, so undo must bring back an empty one.
  EXPECT_EQ(map->m_MinimapPicture.m_dwWidth, 0u);
}

TEST_F(MapPropertySheetTest, AHundredTwentyEightSquareMapOpensTheSizePageAtItsOwnSize) {
  SEditorNewScenario values;
  values.width = values.height = 128;
  ASSERT_EQ(EditorAddMap(*document, values), XXX_OK);
  // Map 1 is the one just added. The fixture's map still points to the 64 x 64 one, so this test
  // reads its results from the sheet.
  ASSERT_TRUE(view->SelectMap(1, true, true, false));
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    ShowPage(sheet, 1);
    HWND page = sheet.m_SizePage.m_hWnd;
    EXPECT_EQ(dialogtest::Text(page, kMapSizeIds.firstValue), "128x128");
    EXPECT_EQ(dialogtest::Text(page, kMapSizeIds.secondValue), "128x128");
    for (int id : {kMapSizeIds.numberLeft, kMapSizeIds.numberRight, kMapSizeIds.numberTop, kMapSizeIds.numberBottom})
      EXPECT_EQ(dialogtest::Text(page, id), "0");
    CVrnRangeSlider& across = sheet.m_SizePage.m_Horizontal;
    // Both ends on one value ask for the smallest size: 16 + 8 * 0 = 16.
    across.SetValues(across.GetLow(), across.GetLow());
    sheet.m_SizePage.Change();
    EXPECT_EQ(sheet.m_SizePage.m_iWidth, 16);
    dialogtest::Command(dialog, IDCANCEL);
  });
  RunCommand();
}

}  // namespace edmapsheet

namespace edmapsheet {

// The "Map size" page as the records draw it, the map made 16 cells wider
// on the left, against the reference picture (made once and looked at;
// remade only with VORNA_EDITOR_GOLDEN_REMAKE=1).
TEST_F(MapPropertySheetTest, TheMapSizePageLooksAsItsReferencePicture) {
  SGoldenPicture picture;
  Play([&](CMapPropertySheet& sheet, HWND dialog) {
    ShowPage(sheet, 1);
    CMapSizePage& size = sheet.m_SizePage;
    size.m_Horizontal.SetValues(size.m_Horizontal.GetLow() - 2, size.m_Horizontal.GetHigh());
    size.m_Horizontal.UpdateSpinButtons();
    size.Change();
    // Paints the dialog and its children before the call returns. Otherwise the capture could hold
    // the picture from before the slider moved.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Taken while the dialog is still open, because the next command destroys its windows. The
    // comparison can wait until the sheet is gone, as it needs only the captured picture.
    dialogtest::CaptureDialogPicture(dialog, &picture);
    dialogtest::Command(dialog, IDCANCEL);
  });
  RunCommand();
  ASSERT_GT(picture.width, 0);
  dialogtest::ExpectReferencePicture(picture, "MapSizePage");
}

}  // namespace edmapsheet

namespace edmapsheet {

// The sheet's record applied as the action does it (a resize with its
// offset, a new name, new boundaries and a PNG preview), saved through the
// data layer's writer and read back by the scenario reader the game loads
// with.
TEST_F(MapPropertySheetTest, AResizedRenamedMapWithItsPreviewReadsBackAsItWasSaved) {
  using namespace image_fixtures;
  const fs::path picture = folder / "preview.png";
  WriteMapSheetFile(picture, Png(100, 400, MapSheetRgb(100, 400, 4)));
  // The record starts from the map's present values, so just the fields set below differ and the
  // others are applied unchanged.
  CMapPropertiesData data = MapPropertySet::FromMap(map);
  data.width = 96;
  data.height = 80;
  data.offsetX = 16;
  data.offsetY = 8;
  data.name = "Cinder Shallows";
  ASSERT_EQ(LoadMapPreviewPicture(picture.string().c_str(), CEditorView::Device(), &data.previewImage), XXX_OK);
  ApplyMapProperties(data, view);
  ASSERT_EQ(map->m_iWidth, 96);
  // The boundaries are a step of their own once the size is applied.
  CMapPropertiesData bounds = MapPropertySet::FromMap(map);
  bounds.playableArea = SPlayableRect{10, 6, 90, 70};
  ApplyMapProperties(bounds, view);
  const fs::path saved = folder / "resized.scn";
  ASSERT_EQ(document->SaveScenarioFile(saved.string().c_str()), XXX_OK);

  CScenario scenario(false);
  ASSERT_EQ(scenario.LoadFromFile(saved.string().c_str()), XXX_OK);
  const CMap* read = scenario.GetFirstMap();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_iWidth, 96);
  EXPECT_EQ(read->m_iHeight, 80);
  EXPECT_STREQ(read->m_szName, "Cinder Shallows");
  EXPECT_EQ(read->m_PlayRect.x0, 10);
  EXPECT_EQ(read->m_PlayRect.y0, 6);
  EXPECT_EQ(read->m_PlayRect.x1, 90);
  EXPECT_EQ(read->m_PlayRect.y1, 70);
  EXPECT_EQ(read->m_MinimapPicture.m_dwWidth, 48u);
  EXPECT_EQ(read->m_MinimapPicture.m_dwHeight, 192u);
  EXPECT_EQ(read->m_MinimapPicture.m_dwFormat, static_cast<DWORD>(D3DFMT_DXT1));
  // Must hold before the bytes are compared, since memcmp reads that many from both buffers.
  ASSERT_EQ(read->m_MinimapPicture.m_dwSize, map->m_MinimapPicture.m_dwSize);
  EXPECT_EQ(std::memcmp(read->m_MinimapPicture.m_pPixels, map->m_MinimapPicture.m_pPixels,
                        read->m_MinimapPicture.m_dwSize),
            0);
}

}  // namespace edmapsheet

namespace edmapsheet {

// A resize whose memory cannot be had leaves the map as it was and shows
// the out-of-memory box.
TEST_F(MapPropertySheetTest, AResizeWithoutMemoryLeavesTheMapAndSaysSo) {
  g_MapSheetAnswer = IDYES;
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    ShowPage(sheet, 1);
    CMapSizePage& size = sheet.m_SizePage;
    // Two steps on the high end ask for 80 rows with no offset. The answer is IDYES, because after
    // a No the resize and its allocation would not be reached.
    size.m_Vertical.SetValues(size.m_Vertical.GetLow(), size.m_Vertical.GetHigh() + 2);
    size.Change();
    dialogtest::Command(dialog, IDOK);
  });
  // Armed just before the command and switched off right after it, so that building the scene and
  // taking it down do not meet the failure.
  SetEditorMapAllocFailure(1);
  RunCommand();
  SetEditorMapAllocFailure(0);
  EXPECT_EQ(map->m_iHeight, 64);
  EXPECT_EQ(map->m_iWidth, 64);
  ASSERT_EQ(g_MapSheetBoxes.size(), 2u);  // the resize question, then the failure
  EXPECT_NE(g_MapSheetBoxes[1], g_MapSheetBoxes[0]);
}

// A failed resize applies none of the sheet's other changes either: the
// name, the flags, the preview options and the playable rectangle stay, and
// the only box after the question is the failure.
TEST_F(MapPropertySheetTest, AFailedResizeLeavesTheNameFlagsAndPreviewAsTheyWere) {
  g_MapSheetAnswer = IDYES;
  // Both flags are cleared first, so that checking their boxes in the sheet is a real change that
  // a failed resize has to leave out.
  map->m_dwFlags &= ~(MAP_FLAG_NO_BLACK_FRAME | MAP_FLAG_CAMERA_HEIGHTMAP);
  const DWORD flags = map->m_dwFlags;
  const DWORD preview = map->m_dwPreviewRenderFlags;
  const LONG columns = map->m_iWidth + 1;
  const DWORD frame = map->m_pVertexColors[1 + 1 * columns].dwColor;
  Play([](CMapPropertySheet& sheet, HWND dialog) {
    HWND page = sheet.m_MapPage.m_hWnd;
    SetDlgItemTextA(page, kMapNameEdit, "Taller");
    CheckDlgButton(page, kMapNoBlackFrameBox, BST_CHECKED);
    CheckDlgButton(page, kMapCameraHeightBox, BST_CHECKED);
    // CheckDlgButton sets one button and does not clear the rest of a radio group, so the old type
    // is switched off by hand.
    CheckDlgButton(page, kMapSurfaceRadio, BST_UNCHECKED);
    CheckDlgButton(page, kMapCaveRadio, BST_CHECKED);
    ShowPage(sheet, 1);
    CMapSizePage& size = sheet.m_SizePage;
    size.m_Vertical.SetValues(size.m_Vertical.GetLow(), size.m_Vertical.GetHigh() + 2);
    size.Change();
    ShowPage(sheet, 3);
    CheckDlgButton(sheet.m_PreviewPage.m_hWnd, kPreviewShowUnits,
                   IsDlgButtonChecked(sheet.m_PreviewPage.m_hWnd, kPreviewShowUnits) ? BST_UNCHECKED : BST_CHECKED);
    dialogtest::Command(dialog, IDOK);
  });
  SetEditorMapAllocFailure(1);
  RunCommand();
  SetEditorMapAllocFailure(0);
  EXPECT_EQ(map->m_iWidth, 64);
  EXPECT_EQ(map->m_iHeight, 64);
  EXPECT_STREQ(map->m_szName, "Ford");
  EXPECT_EQ(map->m_dwFlags, flags);
  EXPECT_EQ(map->m_dwPreviewRenderFlags, preview);
  EXPECT_EQ(map->m_PlayRect.x0, 4);
  EXPECT_EQ(map->m_PlayRect.y1, 60);
  // The frame is drawn into the vertex colours, so the flag staying as it was is not enough: the
  // colours must not have been repainted either.
  EXPECT_EQ(map->m_pVertexColors[1 + 1 * columns].dwColor, frame);
  ASSERT_EQ(g_MapSheetBoxes.size(), 2u);
  EXPECT_NE(g_MapSheetBoxes[0].find("clears undo list"), std::string::npos);
  EXPECT_EQ(g_MapSheetBoxes[1].find("clears undo list"), std::string::npos);
}

// The cells a resize adds take the first terrain of the map's tile set; a
// map without a known set, or with a set that lists no terrain, gives them
// the game data's first terrain, the ground the game covers a bare map
// with: no new vertex is left bare.
TEST_F(MapPropertySheetTest, ANewAreaIsCoveredWithTheTileSetsFirstTerrainOrTheGamesGround) {
  ASSERT_NE(map->m_pTerrain, nullptr);
  ASSERT_GT(g_GameData.m_TilesetCount, 0);
  ASSERT_NE(g_GameData.m_pTilesets, nullptr);
  STileset& tileset = g_GameData.m_pTilesets[0];
  ASSERT_GT(tileset.TerrainReferences.GetCount(), 0);
  const STerrain* ground = g_GameData.m_Tilesets.GetTerrain(0);
  ASSERT_NE(ground, nullptr);
  // The map will point at this local record, so the pointer has to be cleared again before the
  // test returns.
  const STilesetRecord record{tileset.dwId, 0};
  struct SCase {
    const char* what;
    const STilesetRecord* set;
    bool emptyList;
    // Taken from the list before any row empties it, so the pointers stay valid while the list is
    // swapped away.
    const STerrain* expected;
  };
  const SCase cases[] = {
      {"a set listing terrains", &record, false, tileset.TerrainReferences[0]},
      {"a set listing none", &record, true, ground},
      {"no set", nullptr, false, ground},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The three rows work on the same map, which grows by 8 rows each time: 64 to 72, 72 to 80, 80
    // to 88. Sizes and counts are therefore read afresh in each round.
    map->m_pTileset = c.set;
    std::vector<DWORD> before;
    CountTextureUse(*map->m_pTerrain, before);
    DWORD total = 0;
    for (DWORD count : before) total += count;
    // The terrain layer holds one record per cell.
    const LONG columns = map->m_iWidth;
    const LONG rows = map->m_iHeight;
    ASSERT_EQ(total, static_cast<DWORD>(columns * rows));
    const auto index = static_cast<std::size_t>(g_GameData.m_Tilesets.GetTerrainIndex(c.expected));
    // The count list can be too short to reach a terrain, which then counts as unused before the
    // resize.
    const DWORD expectedBefore = index < before.size() ? before[index] : 0;

    CXxxDArray<STerrain*> listed;
    // Swapping with an empty array takes the references out of the set without destroying them.
    // The tile sets are shared game data, so the same swap puts them back right after the command,
    // before an assertion can leave the loop.
    if (c.emptyList) listed.Swap(tileset.TerrainReferences);
    g_MapSheetAnswer = IDYES;
    Play([](CMapPropertySheet& sheet, HWND dialog) {
      ShowPage(sheet, 1);
      CMapSizePage& size = sheet.m_SizePage;
      size.m_Vertical.SetValues(size.m_Vertical.GetLow(), size.m_Vertical.GetHigh() + 1);  // 8 rows more
      size.Change();
      dialogtest::Command(dialog, IDOK);
    });
    RunCommand();
    if (c.emptyList) listed.Swap(tileset.TerrainReferences);
    ASSERT_EQ(map->m_iHeight, rows + 8);
    std::vector<DWORD> after;
    CountTextureUse(*map->m_pTerrain, after);
    total = 0;
    for (DWORD count : after) total += count;
    EXPECT_EQ(total, static_cast<DWORD>(columns * (rows + 8)));
    ASSERT_LT(index, after.size());
    // Every added cell must use the expected terrain: 64 columns by 8 rows makes 512 more than
    // before, and the total above rules out cells counted twice or missed.
    EXPECT_EQ(after[index], expectedBefore + static_cast<DWORD>(columns * 8));
  }
  map->m_pTileset = nullptr;
}

// The height tools' camera-height controls follow the map's flag as the
// sheet sets it, and an undo of the sheet sets them back.
TEST_F(MapPropertySheetTest, TheCameraHeightControlsFollowTheCameraHeightFlag) {
  map->m_dwFlags &= ~MAP_FLAG_CAMERA_HEIGHTMAP;
  HWND group = CameraHeightTool().window;
  ASSERT_NE(group, nullptr);
  // A control that is not in the palette counts as disabled, so each expectation of true also
  // shows that the control exists.
  auto enabled = [&](int id) {
    HWND control = group != nullptr ? FindPaletteControl(group, id) : nullptr;
    return control != nullptr && IsWindowEnabled(control) != 0;
  };
  auto setCameraBox = [this](bool on) {
    Play([on](CMapPropertySheet& sheet, HWND dialog) {
      CheckDlgButton(sheet.m_MapPage.m_hWnd, kMapCameraHeightBox, on ? BST_CHECKED : BST_UNCHECKED);
      dialogtest::Command(dialog, IDOK);
    });
    RunCommand();
  };
  // The flag was cleared directly on the map and not through the sheet, so the palette has to be
  // brought up to date by hand before its first check.
  CCameraHeightTool::UpdatePaletteState(view);
  EXPECT_FALSE(enabled(kEditCameraBox));
  setCameraBox(true);
  EXPECT_NE(map->m_dwFlags & MAP_FLAG_CAMERA_HEIGHTMAP, 0u);
  EXPECT_TRUE(enabled(kEditCameraBox));
  EXPECT_TRUE(enabled(kCameraHeightButton));
  // Camera editing is switched on while it is allowed, so that clearing the box has something to
  // switch off. Greying the controls alone would leave the tool editing camera heights on a map
  // without them.
  SetEditCameraHeight(true);
  EXPECT_TRUE(IsCameraHeightEditing(map));
  setCameraBox(false);
  EXPECT_FALSE(IsEditCameraHeightOn());
  EXPECT_FALSE(IsCameraHeightEditing(map));
  EXPECT_FALSE(enabled(kEditCameraBox));
  EXPECT_FALSE(enabled(kCameraHeightButton));
  // Takes back the last sheet run, the one that cleared the flag, so the map is again in the state
  // after the first and its box must be usable without opening the sheet.
  document->Undo();
  EXPECT_NE(map->m_dwFlags & MAP_FLAG_CAMERA_HEIGHTMAP, 0u);
  EXPECT_TRUE(enabled(kEditCameraBox));
}

}  // namespace edmapsheet
