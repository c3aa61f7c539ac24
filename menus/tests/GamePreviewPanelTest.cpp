// The preview panel on a fixture preview window (every control it writes,
// a minimap label made in code as the hosts make it): the texts of a
// record, the map sizes and the minimap's levels, the frame, emptying, the
// campaign's stage, and the minimap's texture, pinned over a gradient.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/texture/W3Texture.h"
#include "game/gamefiles/tests/GameFileRecordBuilder.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "gui/Gui.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/GamePreviewPanel.h"
#include "menus/tests/MenuTestSupport.h"

namespace {

// A picture whose pixel tells its place: red the column, green the row,
// and an alpha the panel must replace.
DWORD Gradient(int x, int y) {
  // Column and row each have eight bits, so the pictures here must stay below 256 on a side; a
  // column of 256 would spill into the alpha. Column 54, row 100 gives 0x1236645A: alpha 0x12, red
  // 0x36, green 0x64, blue 0x5A.
  return 0x12000000u | static_cast<DWORD>(x) << 16 | static_cast<DWORD>(y) << 8 | 0x5Au;
}

// Each test fills m_File through a CGameFileRecordBuilder, attaches the panel to a host and then
// calls SetGameFile. The order matters, because Attach empties the host and lets go of the file.
class GamePreviewPanelTest : public menus_test::MenuFixture {
 protected:
  // The panel's textures go before the GUI's device.
  void TearDown() override {
    m_pPanel.reset();
    MenuFixture::TearDown();
  }

  // A host as the screens make one: the minimap label in code, then the
  // layout over it.
  CGuiWindow* Host(bool withFrame = true, bool withDescBox = true) {
    auto* host = new CGuiWindow("Host", -1, SRect{0, 0, 500, 500});
    // The label is given the panel's address, and a press on it comes back to the panel as a
    // change of the shown level. It therefore has to be of this class and not a plain label out of
    // the layout.
    host->AddChild(new CPreviewMinimapLabel(&m_Panel, GAMEPREVIEW_MINIMAP));
    const std::string text = menus_test::SourceText("menus/tests/fixtures/PreviewWindow.xml");
    EXPECT_TRUE(host->LoadXmlText(text.c_str()));
    // A control deleted before the panel attaches stands for a layout that never had it. If
    // FindChild finds nothing, deleting the null pointer does nothing.
    if (!withFrame) delete host->FindChild(GAMEPREVIEW_FRAME, true);
    if (!withDescBox) delete host->FindChild("ScenarioDescTxt", true);
    GuiGetActiveDesktop()->AddChild(host);
    return host;
  }
  // A text box gives its lines joined with '\n', so a wrapped text can be told from one that fits
  // a single line. Any other name must be that of a label in the host, since the result of the
  // second cast is used unchecked.
  std::string Text(CGuiWindow* host, const char* name) {
    CGuiObject* control = host->FindChild(name, true);
    if (auto* box = dynamic_cast<CGuiTextBox*>(control)) return box->GetText('\n').GetText();
    return dynamic_cast<CGuiLabel*>(control)->GetText().GetText();
  }
  CGuiLabel* Minimap(CGuiWindow* host) { return dynamic_cast<CGuiLabel*>(host->FindChild(GAMEPREVIEW_MINIMAP, true)); }
  static SGuiMouseEvent Press(bool left, bool right, bool middle) {
    SGuiMouseEvent event;
    event.bLeftPressed = left ? 1 : 0;
    event.bRightPressed = right ? 1 : 0;
    event.bMiddlePressed = middle ? 1 : 0;
    return event;
  }

  // Declared before the panel, which is given its address, so the file outlives it.
  CGameFile m_File;
  std::unique_ptr<CGamePreviewPanel> m_pPanel = std::make_unique<CGamePreviewPanel>();
  // Lets the tests write m_Panel while the pointer keeps the power to end the panel early in
  // TearDown. Members are initialised in the order they are declared, so m_pPanel must stand above
  // it, and nothing may use the reference after the reset.
  CGamePreviewPanel& m_Panel = *m_pPanel;
};

// The sizes text and the picture are decided apart: a level that is hidden or has no pixels still
// reads "128x96" but shows no icon and no frame. At most two levels count, both for the text and
// for the toggle.
TEST_F(GamePreviewPanelTest, TheMapLevelsGiveTheSizesTheMinimapAndItsToggle) {
  struct SCase {
    const char* name;
    std::function<void(CGameFileRecordBuilder&)> file;
    const char* sizes;
    // Stands for the icon and for the frame's visibility, which go together.
    bool picture;
    std::vector<INT> presses;  // the answers of three left presses
    std::vector<int> levels;   // the level shown after each
  };
  // The lambdas in the table capture this by reference, so it has to be declared before them and
  // live until the last case has run.
  const auto pixels = [](int x, int y) { return Gradient(x, y); };
  const SCase cases[] = {
      {"one level", [&](auto& f) { f.Level(128, 96, 150, 100, pixels); }, "128x96", true, {0, 0, 0}, {0, 0, 0}},
      {"two levels", [&](auto& f) { f.Level(128, 96, 150, 100, pixels).Level(64, 64, 90, 90, pixels); },
       "128x96, 64x64", true, {1, 1, 1}, {1, 0, 1}},
      {"three levels: the first two only",
       [&](auto& f) { f.Level(128, 96, 150, 100, pixels).Level(64, 64, 90, 90, pixels).Level(32, 32, 40, 40, pixels); },
       "128x96, 64x64", true, {1, 1, 1}, {1, 0, 1}},
      {"hide-terrain only: no minimap", [&](auto& f) { f.Level(128, 96, 150, 100, pixels).Visibility({0}); }, "128x96",
       false, {0, 0, 0}, {0, 0, 0}},
      {"map explored is enough", [&](auto& f) { f.Level(128, 96, 150, 100, pixels).Visibility({1}); }, "128x96", true,
       {0, 0, 0}, {0, 0, 0}},
      {"a level without pixels", [](auto& f) { f.LevelWithoutPicture(128, 96); }, "128x96", false, {0, 0, 0},
       {0, 0, 0}},
      {"no level", [](auto&) {}, "", false, {0, 0, 0}, {0, 0, 0}},
  };
  // One host serves all the cases. A case without a picture comes right after one that had it, so
  // an icon or a visible frame left over from the case before would be noticed.
  CGuiWindow* host = Host();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The builder writes into the file it is given; without this the levels of the previous case
    // would still be in the record.
    m_File.Clear();
    CGameFileRecordBuilder builder(m_File);
    c.file(builder);
    m_Panel.Attach(host);
    m_Panel.SetGameFile(&m_File);
    EXPECT_EQ(Text(host, "MapSizeLbl"), c.sizes);
    EXPECT_EQ(Minimap(host)->GetIcon() != nullptr, c.picture);
    // Holds in the cases without a picture too, where both sides are null.
    EXPECT_EQ(Minimap(host)->GetIcon(), m_Panel.GetMinimapPicture());
    EXPECT_EQ(m_Panel.GetFrame()->IsVisible(), c.picture);
    std::vector<INT> presses;
    std::vector<int> levels;
    // Three presses tell a toggle from a walk through the levels. With three levels in the file a
    // walk would show 1, 2, 0, while the toggle shows 1, 0, 1.
    for (int i = 0; i < 3; ++i) {
      presses.push_back(Minimap(host)->OnMouseEvent(Press(true, false, false)));
      levels.push_back(m_Panel.GetShownLevel());
    }
    EXPECT_EQ(presses, c.presses);
    EXPECT_EQ(levels, c.levels);
  }
}

TEST_F(GamePreviewPanelTest, OnlyAButtonPressSwitchesTheLevel) {
  CGuiWindow* host = Host();
  const auto pixels = [](int x, int y) { return Gradient(x, y); };
  // The builder is a temporary that ends with this statement; what it wrote stays in m_File.
  CGameFileRecordBuilder(m_File).Level(128, 96, 192, 192, pixels).Level(64, 64, 96, 96, pixels);
  m_Panel.Attach(host);
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(m_Panel.OnMinimapClick(Press(false, false, false)), 0);
  // Right and middle presses are answered with 1, as handled, yet leave the level at 0. Only an
  // event without any button gets 0 in this file of two levels.
  EXPECT_EQ(m_Panel.OnMinimapClick(Press(false, true, false)), 1);
  EXPECT_EQ(m_Panel.OnMinimapClick(Press(false, false, true)), 1);
  EXPECT_EQ(m_Panel.GetShownLevel(), 0);
  // Another level, another part of the texture: 96 x 96 of the 192 x 192.
  m_Panel.OnMinimapClick(Press(true, false, false));
  EXPECT_EQ(m_Panel.GetMinimapPicture()->GetRootRight(), 96);
  EXPECT_EQ(m_Panel.GetMinimapPicture()->GetRootBottom(), 96);
  // A new file starts at its first level.
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(m_Panel.GetShownLevel(), 0);
}

// The panel's own frame is one object that moves with the panel: it is taken out of a host that
// has a frame, put back into one that has none, and made anew once it has been destroyed together
// with its host.
TEST_F(GamePreviewPanelTest, TheFrameSurroundsThePictureAndAHostWithoutOneGetsThePanelsOwn) {
  const auto pixels = [](int x, int y) { return Gradient(x, y); };
  CGameFileRecordBuilder(m_File).Level(128, 96, 150, 100, pixels);
  CGuiWindow* bare = Host(false);
  m_Panel.Attach(bare);
  m_Panel.SetGameFile(&m_File);
  CGuiLabel* own = m_Panel.GetOwnFrame();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(m_Panel.GetFrame(), own);
  EXPECT_EQ(own->GetParent(), bare);
  // The minimap label at (10, 10, 210, 210) shows 150 x 100 in its middle.
  EXPECT_EQ(own->GetObjectRect(), (SRect{33, 58, 186, 161}));
  EXPECT_EQ(own->GetFrameSize(), 2);
  EXPECT_EQ(own->GetFrameColor(), 0xFF000000u);
  EXPECT_EQ(own->GetFocusMode(), GUI_FOCUS_TRANSPARENT);
  EXPECT_TRUE(own->IsVisible());
  EXPECT_STREQ(own->GetText().GetText(), "");
  // A host with a frame of its own: the panel's goes.
  CGuiWindow* framed = Host(true);
  m_Panel.Attach(framed);
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(m_Panel.GetFrame(), framed->FindChild(GAMEPREVIEW_FRAME, true));
  // The own frame is taken out of the tree but not deleted, which is why it can still be read here
  // and turns up again under the bare host below.
  EXPECT_EQ(own->GetParent(), nullptr);
  // Host(false) deleted the layout's frame and the panel has taken its own away, so nothing of
  // that name may be left here.
  EXPECT_EQ(bare->FindChild(GAMEPREVIEW_FRAME, true), nullptr);
  EXPECT_EQ(m_Panel.GetFrame()->GetObjectRect(), (SRect{33, 58, 186, 161}));
  // Back to the bare host; a host that goes takes the own frame with it.
  m_Panel.Attach(bare);
  EXPECT_EQ(own->GetParent(), bare);
  // From here on the pointer in own is dangling, as the frame died as a child of this host. The
  // panel has to notice the loss itself, and the checks below go through its getters only.
  delete bare;
  EXPECT_EQ(m_Panel.GetOwnFrame(), nullptr);
  EXPECT_EQ(m_Panel.GetFrame(), nullptr);
  CGuiWindow* other = Host(false);
  m_Panel.Attach(other);
  m_Panel.SetGameFile(&m_File);
  ASSERT_NE(m_Panel.GetOwnFrame(), nullptr);
  EXPECT_EQ(m_Panel.GetOwnFrame()->GetParent(), other);
}

TEST_F(GamePreviewPanelTest, TheMinimapLabelDrawsThePictureInItsMiddle) {
  CGuiWindow* host = Host();
  CGameFileRecordBuilder(m_File).Level(128, 96, 150, 100, Gradient);
  m_Panel.Attach(host);
  m_Panel.SetGameFile(&m_File);
  DrawAlone(*Minimap(host));
  const auto quads = QuadsOf(m_Panel.GetMinimapPicture());
  ASSERT_EQ(quads.size(), 1u);
  // The label at (10, 10, 210, 210) centres the 150 x 100 part of the map.
  EXPECT_EQ(quads[0].dest, (SRect{35, 60, 185, 160}));
  EXPECT_EQ(quads[0].colour, 0xFFFFFFFFu);
}

TEST_F(GamePreviewPanelTest, TheRecordsTextsFillTheLabels) {
  CGuiWindow* host = Host();
  // The texts are told apart by index: 2 ends up in the author's label and 0 in the creator's. No
  // level, campaign or difficulty is set, so the labels for those have to stay empty.
  CGameFileRecordBuilder(m_File)
      .Scenario("Hills of the north", "2-4 players", "Two valleys.")
      .Text(2, "An author whose name is much too long for the label")
      .Text(0, "Alda")
      .Settings(2, "Evening game", "Teams of two.")
      .PlayerCount(4);
  m_Panel.Attach(host);
  m_Panel.SetGameFile(&m_File);
  const std::string author = Text(host, "AuthorLbl");
  // Only the end is checked, not where the cut falls. The text must have at least three
  // characters, or substr would throw instead of failing the expectation.
  EXPECT_EQ(author.substr(author.size() - 3), "...");
  EXPECT_EQ(Text(host, "ScenarioTitleLbl"), "Hills of the north");
  EXPECT_EQ(Text(host, "SuggestedPlayersLbl"), "2-4 players");
  EXPECT_EQ(Text(host, "ScenarioDescTxt"), "Two valleys.");
  // The box comes first and the label is the fallback: the description goes into only one of the
  // two.
  EXPECT_EQ(Text(host, "ScenarioDescLbl"), "");
  EXPECT_EQ(Text(host, "NumPlayersLbl"), "4");
  EXPECT_EQ(Text(host, "GameNameLbl"), "Evening game");
  EXPECT_EQ(Text(host, "GameCreatorLbl"), "Alda");
  // Type 2 of the record is named by this key, and in the fixture the label shows the key itself.
  EXPECT_EQ(Text(host, "GameTypeLbl"), "GameSettings.Type.TeamMelee.Name");
  EXPECT_EQ(Text(host, "GameDescTxt"), "Teams of two.");
  // The tag is there although the record has no level and so no size.
  EXPECT_EQ(Text(host, "MapSizeTagLbl"), "Size:");
  for (const char* empty : {"TilesetTagLbl", "TilesetLbl", "DifficultyLbl", "CampaignTitleLbl", "StageNumLbl"})
    EXPECT_EQ(Text(host, empty), "") << empty;
  // The description boxes are only read.
  for (const char* box : {"ScenarioDescTxt", "CampaignDescTxt", "GameDescTxt"})
    EXPECT_TRUE(dynamic_cast<CGuiTextBox*>(host->FindChild(box, true))->IsReadOnly()) << box;
  // A long description is wrapped into its box; without the box, the label has it.
  m_File.Clear();
  CGameFileRecordBuilder(m_File).Scenario("", "", "A description long enough to need more than one line in the box.");
  // The pointer is the same as before, but the record is read again, so the changed content must
  // appear.
  m_Panel.SetGameFile(&m_File);
  // The description holds no line break of its own, so one found here was put in by the wrapping.
  EXPECT_NE(Text(host, "ScenarioDescTxt").find('\n'), std::string::npos);
  CGuiWindow* plain = Host(true, false);
  m_Panel.Attach(plain);
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(Text(plain, "ScenarioDescLbl"), "A description long enough to need more than one line in the box.");
}

// Record texts come from files and may hold percent signs. Used as a printf format, "%s" would
// read an argument that was never passed and "%n" would write through one, so each text must
// arrive unchanged.
TEST_F(GamePreviewPanelTest, AFilesTextsAreShownAsTheyAreNeverFormatted) {
  CGuiWindow* host = Host();
  CGameFileRecordBuilder(m_File)
      .Scenario("%s%n%x", "%d players", "%p %n")
      .Text(0, "%s")
      .Settings(1, "%n%n", "%s");
  m_Panel.Attach(host);
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(Text(host, "ScenarioTitleLbl"), "%s%n%x");
  EXPECT_EQ(Text(host, "SuggestedPlayersLbl"), "%d players");
  EXPECT_EQ(Text(host, "ScenarioDescTxt"), "%p %n");
  EXPECT_EQ(Text(host, "GameCreatorLbl"), "%s");
  EXPECT_EQ(Text(host, "GameNameLbl"), "%n%n");
  EXPECT_EQ(Text(host, "GameDescTxt"), "%s");
}

TEST_F(GamePreviewPanelTest, NoPlayersNoNumber) {
  CGuiWindow* host = Host();
  // A count of 0 shows as an empty label and not as "0".
  CGameFileRecordBuilder(m_File).PlayerCount(0);
  m_Panel.Attach(host);
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(Text(host, "NumPlayersLbl"), "");
  // A file without settings names no type.
  EXPECT_EQ(Text(host, "GameTypeLbl"), "");
}

TEST_F(GamePreviewPanelTest, NoRecordEmptiesEverythingButTheSizeTag) {
  CGuiWindow* host = Host();
  const auto pixels = [](int x, int y) { return Gradient(x, y); };
  CCampaignEntry campaign;
  campaign.SetTitle("The long road");
  campaign.Desc = "Three stages.";
  campaign.AddStage()->SetTitle("First");
  // The record fills texts, settings, picture and campaign first, so that the empty controls
  // further down are the work of SetGameFile(nullptr) and not of a host that never showed
  // anything.
  CGameFileRecordBuilder(m_File)
      .Scenario("Hills", "2", "Valleys")
      .Text(2, "Author")
      .Text(0, "Alda")
      .Settings(1, "Game", "Desc")
      .PlayerCount(2)
      .Level(128, 96, 150, 100, pixels)
      .Campaign(&campaign, 0);
  m_Panel.Attach(host);
  m_Panel.SetGameFile(&m_File);
  // Without a picture to begin with, the null checks below would prove nothing.
  ASSERT_NE(Minimap(host)->GetIcon(), nullptr);
  m_Panel.SetGameFile(nullptr);
  // Walks over the panel's control indices, so a control added to the panel must also be in the
  // fixture layout as a label or text box, because Text() uses what it finds unchecked.
  for (int i = 0; i < kPreviewControlCount; ++i) {
    const char* name = GamePreviewControlName(i);
    EXPECT_EQ(Text(host, name), i == kPreviewMapSizeTag ? "Size:" : "") << name;
  }
  // An emptied box still counts one line; more would mean that lines of the old description had
  // stayed.
  for (const char* box : {"ScenarioDescTxt", "CampaignDescTxt", "GameDescTxt"})
    EXPECT_EQ(dynamic_cast<CGuiTextBox*>(host->FindChild(box, true))->GetLineCount(), 1u) << box;
  EXPECT_EQ(Minimap(host)->GetIcon(), nullptr);
  EXPECT_EQ(m_Panel.GetMinimapPicture(), nullptr);
  EXPECT_FALSE(m_Panel.GetFrame()->IsVisible());
  // Attaching empties the new host as well.
  m_Panel.SetGameFile(&m_File);
  m_Panel.Attach(host);
  EXPECT_EQ(Text(host, "ScenarioTitleLbl"), "");
  // Attach drops the record as well as the texts, so the caller has to set the file again after
  // each attach.
  EXPECT_EQ(m_Panel.GetGameFile(), nullptr);
}

// The create-game window moves one panel between its hosts (scenario,
// saved game, replay): a host left keeps no icon of the picture that the
// next host's showing releases, and coming back to it lays its labels out
// again without the old picture.
TEST_F(GamePreviewPanelTest, AHostLeftKeepsNoPictureOfThePanel) {
  // Both hosts stay alive throughout, so the labels of the host that was left can still be looked
  // at.
  CGuiWindow* first = Host();
  CGuiWindow* second = Host();
  CGameFileRecordBuilder(m_File).Scenario("Hills", "2", "Valleys").PlayerCount(2).Level(128, 96, 150, 100, Gradient);
  m_Panel.Attach(first);
  m_Panel.SetGameFile(&m_File);
  ASSERT_NE(Minimap(first)->GetIcon(), nullptr);
  m_Panel.Attach(second);
  EXPECT_EQ(Minimap(first)->GetIcon(), nullptr);
  m_Panel.SetGameFile(&m_File);
  ASSERT_NE(Minimap(second)->GetIcon(), nullptr);
  EXPECT_EQ(Minimap(first)->GetIcon(), nullptr);
  m_Panel.Attach(first);
  EXPECT_EQ(Minimap(first)->GetIcon(), nullptr);
  EXPECT_EQ(Minimap(second)->GetIcon(), nullptr);
  // Attach alone brings no picture back, not even for a host that showed this file before; the
  // call of SetGameFile below does.
  EXPECT_EQ(m_Panel.GetMinimapPicture(), nullptr);
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(Minimap(first)->GetIcon(), m_Panel.GetMinimapPicture());
  EXPECT_NE(m_Panel.GetMinimapPicture(), nullptr);
}

TEST_F(GamePreviewPanelTest, TheCampaignShowsItsCurrentStage) {
  CCampaignEntry campaign;
  campaign.SetTitle("The long road");
  campaign.SetSubtitle("A journey");
  campaign.Desc = "Three stages in the north.";
  for (const char* title : {"First", "Second", "Third"}) {
    CCampaignEntry* stage = campaign.AddStage();
    stage->SetTitle(title);
    stage->SetSubtitle((std::string(title) + " subtitle").c_str());
  }
  struct SCase {
    int stage;
    const char* number;
    const char* title;
    const char* subtitle;
  };
  // The stage index starts at 0 and the number shown at 1, so index 1 reads "Stage 2". Index 3
  // lies past the three stages: it still gets its number, but there is no stage to take titles
  // from. With -1 not even the number is shown.
  const SCase cases[] = {{1, "Stage 2", "Second", "Second subtitle"},
                         {2, "Stage 3", "Third", "Third subtitle"},
                         {3, "Stage 4", "", ""},
                         {-1, "", "", ""}};
  CGuiWindow* host = Host();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.stage);
    m_File.Clear();
    CGameFileRecordBuilder(m_File).Campaign(&campaign, c.stage);
    m_Panel.Attach(host);
    m_Panel.SetGameFile(&m_File);
    EXPECT_EQ(Text(host, "CampaignTitleLbl"), "The long road");
    EXPECT_EQ(Text(host, "CampaignSubtitleLbl"), "A journey");
    // Counts the campaign's stages and so stays 3 whatever the current stage is, even past the
    // end.
    EXPECT_EQ(Text(host, "NumStagesLbl"), "3");
    EXPECT_EQ(Text(host, "CampaignDescTxt"), "Three stages in the north.");
    EXPECT_EQ(Text(host, "StageNumLbl"), c.number);
    EXPECT_EQ(Text(host, "StageTitleLbl"), c.title);
    EXPECT_EQ(Text(host, "StageSubtitleLbl"), c.subtitle);
  }
}

TEST_F(GamePreviewPanelTest, TheMinimapIsSampledNearestNeighbourIntoATextureOfTheDesktopsSize) {
  ASSERT_EQ(GuiSetResolution(1024, 768, false), GUI_OK);
  CGuiWindow* host = Host();
  CGameFileRecordBuilder(m_File).Level(128, 128, 192, 192, Gradient);
  m_Panel.Attach(host);
  m_Panel.SetGameFile(&m_File);
  CW3Texture* texture = m_Panel.GetMinimapTexture();
  ASSERT_NE(texture, nullptr);
  // The 192 x 192 of a 1280 x 1024 desktop is scaled on each axis: 192 x 1024 / 1280 = 153.6, cut
  // to 153, and 192 x 768 / 1024 = 144.
  EXPECT_EQ(texture->GetWidth(), 153);
  EXPECT_EQ(texture->GetHeight(), 144);
  // The picture is the map's part: 192 x 192 at 1024 is 153 x 144.
  EXPECT_EQ(m_Panel.GetMinimapPicture()->GetRootRight(), 153);
  EXPECT_EQ(m_Panel.GetMinimapPicture()->GetRootBottom(), 144);
  SW3TextureLock lock;
  ASSERT_EQ(texture->LockRect(true, &lock, nullptr), XXX_OK);
  const auto at = [&lock](int x, int y) {
    // The pitch is in bytes and may be more than 153 x 4, so the row is found with byte arithmetic
    // before the pointer is read as DWORDs.
    return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lock.pBits) + y * lock.nPitch)[x];
  };
  // Source row y x 192 / 144; the column advances by 192 / 153 in single
  // precision, which drifts past 53.96 to 54 in row 100.
  struct SPin {
    int x, y;
    int sourceX, sourceY;
  };
  // The pins keep the rounding of the running sum, which a fresh product per column would not
  // repeat. For column 43 the product is 53.96 but the pin is 54; for column 51 it is exactly 64
  // but the pin is 63.
  const SPin pins[] = {{0, 0, 0, 0}, {152, 0, 190, 0}, {76, 72, 95, 96}, {43, 75, 54, 100},
                       {51, 143, 63, 190}, {152, 143, 190, 190}};
  for (const SPin& p : pins) {
    // The source's alpha 0x12 gives way to 0xFF and the other 24 bits stay. The pin at (76, 72)
    // reads source (95, 96), so 0xFF5F605A is expected.
    EXPECT_EQ(at(p.x, p.y), 0xFF000000u | (Gradient(p.sourceX, p.sourceY) & 0x00FFFFFFu)) << p.x << "," << p.y;
  }
  // Every pixel is opaque and from the row nearest above it.
  for (int y = 0; y < 144; ++y) {
    for (int x = 0; x < 153; ++x) {
      const DWORD pixel = at(x, y);
      // Asserting rather than expecting ends the test at the first wrong pixel instead of
      // reporting up to 153 x 144 of them.
      ASSERT_EQ(pixel >> 24, 0xFFu) << x << "," << y;
      ASSERT_EQ(static_cast<int>((pixel >> 8) & 0xFF), y * 192 / 144) << x << "," << y;
      const int column = static_cast<int>((pixel >> 16) & 0xFF);
      // One column of tolerance covers the drift of the running sum on either side; the exact
      // columns are held by the pins above.
      ASSERT_LE(std::abs(column - x * 192 / 153), 1) << x << "," << y;
    }
  }
  // The lock ends before the texture is made again below; after this the lambda must not be
  // called, as it reads through the locked pointer.
  texture->UnlockRect(0);

  // The desktop grows: the texture is made again at 192 x 192.
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  m_Panel.SetGameFile(&m_File);
  ASSERT_NE(m_Panel.GetMinimapTexture(), nullptr);
  EXPECT_EQ(m_Panel.GetMinimapTexture()->GetWidth(), 192);
  EXPECT_EQ(m_Panel.GetMinimapTexture()->GetHeight(), 192);
  EXPECT_EQ(m_Panel.GetMinimapPicture()->GetRootRight(), 192);
  // The same size again keeps the texture.
  CW3Texture* kept = m_Panel.GetMinimapTexture();
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(m_Panel.GetMinimapTexture(), kept);
}

TEST_F(GamePreviewPanelTest, WithoutAHostNothingIsWritten) {
  // The record has a picture to show, so the missing texture and the unanswered press come from
  // the missing host alone.
  CGameFileRecordBuilder(m_File).Scenario("Hills", "2", "Valleys").Level(64, 64, 96, 96, Gradient);
  m_Panel.SetGameFile(&m_File);
  EXPECT_EQ(m_Panel.GetFrame(), nullptr);
  EXPECT_EQ(m_Panel.GetMinimapTexture(), nullptr);
  EXPECT_EQ(m_Panel.OnMinimapClick(Press(true, false, false)), 0);
  for (int i = 0; i < kPreviewControlCount; ++i) EXPECT_EQ(m_Panel.GetControl(i), nullptr);
}

}  // namespace
