// The client messages window: the ring of eight messages, their fading and
// placing, the status line, the active alerts, the place list, and the map
// signals the interface puts on a map of the small test world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/MapView.h"
#include "game/interface/UiEvents.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/TestWorld.h"

namespace {

using namespace gameui_test;

// Stand-ins for the four signal objects: only their addresses are used.
alignas(16) char g_SignalStandIns[4][16];
// The index must be 0 to 3. The result may be compared but not dereferenced; the test that reads
// frame counts loads real object files instead.
CW3Object* SignalObject(int i) { return reinterpret_cast<CW3Object*>(g_SignalStandIns[i]); }

// The map view without the renderer's loading.
class CFocusTestView : public CMapView {
 public:
  CFocusTestView() : CMapView(SRect{0, 0, 640, 480}) {}

 protected:
  DWORD LoadRendererResources(CMap*) override { return 0; }
};

// The fixture joins the interface's set-up with a small test world whose map gives the messages
// real places. Time stands still unless a test moves it with At, so every age in these tests is
// exact.
class ClientMessagesTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    m_pWorld = std::make_unique<CTestWorld>();
    InstallGameMapSide();
  }
  // The window and the interface go before the map side and the world, so nothing that may hold a
  // place or a map outlives what it refers to; the base fixture comes down last.
  void TearDown() override {
    m_pWindow.reset();
    ui::globals::DeleteGameUi();
    RemoveGameMapSide();
    m_pWorld.reset();
    GameUiFixture::TearDown();
  }

  // The window is made on first use. Resetting m_pWindow and calling this again therefore gives an
  // empty one, which is how some tests start over.
  CClientMessagesWindow& Window() {
    if (!m_pWindow) m_pWindow = std::make_unique<CClientMessagesWindow>();
    return *m_pWindow;
  }
  // The coordinates are map position units, two to a cell. The float part is derived from them as
  // well, because the same-place test and the camera comparisons read it.
  MapPos Place(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(m_pWorld->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  // This sets the time absolutely, so it may also go backwards. It has no effect once a test has
  // installed another clock.
  void At(DWORD now) { m_Loop.gameTime = now; }
  void Draw(CClientMessagesWindow& window) { DrawAlone(window); }

  std::unique_ptr<CTestWorld> m_pWorld;
  std::unique_ptr<CClientMessagesWindow> m_pWindow;
};

TEST_F(ClientMessagesTest, TheNinthMessageOverwritesTheOldest) {
  CClientMessagesWindow& window = Window();
  for (int i = 1; i <= 9; ++i) {
    ASSERT_TRUE(window.AddMessage(("m" + std::to_string(i)).c_str(), MapPos{}, 0, nullptr, 1000));
    // The count grows to 8 and stays there, while the ninth call still succeeds.
    EXPECT_EQ(window.GetCount(), std::min(i, 8));
  }
  // The ninth message wraps round to slot 0, which held "m1". The oldest is then "m2" in slot 1,
  // and the cursor stands on the slot just written.
  EXPECT_EQ(window.GetStart(), 1);
  EXPECT_EQ(window.GetCursor(), 0);
  EXPECT_EQ(window.GetMessage(0).text, "m9");
  EXPECT_EQ(window.GetTexts(), (std::vector<std::string>{"m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}));
}

TEST_F(ClientMessagesTest, AMessageIsOpaqueForFourSecondsThenFadesAndGoes) {
  struct SRow {
    DWORD age;
    int alpha;  // -1: gone
  };
  // The rows agree with 255 * (5000 - age) / 1000 rounded down: 4001 gives 254, 4500 gives 127 and
  // 4999 gives 0. At 5000 the message is invisible but still counted; one millisecond later it is
  // dropped.
  const SRow rows[] = {{0, 255}, {1000, 255}, {4000, 255}, {4001, 254}, {4500, 127},
                       {4999, 0}, {5000, 0},   {5001, -1},  {9000, -1}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.age);
    EXPECT_EQ(CClientMessagesWindow::AlphaOfAge(row.age), row.alpha);
    // A new window for each row brings the start and the count back to 0, so a drop shows as a
    // start of 1.
    m_pWindow.reset();
    CClientMessagesWindow& window = Window();
    // Starting at 10000 shows that the age counts from the time of adding and not from the clock's
    // zero.
    At(10000);
    // The last argument is 0, yet the message stays its full time: the fading does not depend on
    // it.
    window.AddMessage("Not enough gold", MapPos{}, 0, nullptr, 0);
    At(10000 + row.age);
    Draw(window);
    if (row.alpha < 0) {
      EXPECT_EQ(window.GetCount(), 0);
      EXPECT_EQ(window.GetStart(), 1);
      EXPECT_TRUE(window.GetDrawnLines().empty());
      // A dropped message also has its slot emptied, so no old text stays in the ring.
      EXPECT_EQ(window.GetMessage(0).text, "");
    } else {
      EXPECT_EQ(window.GetCount(), 1);
      ASSERT_EQ(window.GetDrawnLines().size(), 1u);
      // The alpha fills the top byte over white, so 127 gives 0x7FFFFFFF.
      EXPECT_EQ(window.GetDrawnLines()[0].colour, static_cast<DWORD>(row.alpha) << 24 | 0xFFFFFFu);
    }
  }
}

TEST_F(ClientMessagesTest, LinesAreStackedFromTheBottomAndCentred) {
  CClientMessagesWindow& window = Window();
  At(0);
  window.AddMessage("Invalid target.", MapPos{}, 0, nullptr, 0);
  window.AddMessage("Not enough gold", MapPos{}, 0, nullptr, 0);
  window.AddMessage("W", MapPos{}, 0, nullptr, 0);
  window.SetStatusText("Select a target");
  At(500);
  Draw(window);
  const SRect client = window.GetClientRect();
  const INT h = GuiGetFontHeight(window.GetFont());
  ASSERT_GT(h, 0);
  const std::vector<std::string> texts{"Invalid target.", "Not enough gold", "W", "Select a target"};
  ASSERT_EQ(window.GetDrawnLines().size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const CClientMessagesWindow::SDrawnLine& line = window.GetDrawnLines()[i];
    EXPECT_EQ(line.text, texts[i]);
    const INT width = GuiMeasureText(window.GetFont(), texts[i].c_str(), -1, 0, 0).x;
    // The x is relative to the client area: with 1000 units of width and a text of 200, the line
    // starts at 400.
    EXPECT_EQ(line.x, (client.right - width - client.left) / 2) << texts[i];
    // The block is (h + 4) high for each line, but the lines are only h apart, so the spare space
    // gathers below. With h = 16 the four lines start 80 above the bottom and end 16 above it.
    EXPECT_EQ(line.y, client.bottom - (h + 4) * 4 - client.top + h * static_cast<INT>(i)) << texts[i];
    EXPECT_EQ(line.colour, 0xFFFFFFFFu);
  }
  // Something was drawn: the text batches of the four lines.
  EXPECT_FALSE(XxxD3DNullDraws().empty());
}

TEST_F(ClientMessagesTest, OnlyTheFadedMessagesAreDroppedAndTheStatusLineEmpties) {
  CClientMessagesWindow& window = Window();
  At(0);
  window.AddMessage("old", MapPos{}, 0, nullptr, 0);
  window.SetStatusText("status");
  At(2000);
  window.AddMessage("new", MapPos{}, 0, nullptr, 0);
  // The old message and the status text are now 5500 old and past their time, while the new
  // message at 3500 is still opaque.
  At(5500);
  Draw(window);
  EXPECT_EQ(window.GetCount(), 1);
  EXPECT_EQ(window.GetStart(), 1);
  EXPECT_EQ(window.GetTexts(), std::vector<std::string>{"new"});
  EXPECT_EQ(window.GetStatusText(), "");
  ASSERT_EQ(window.GetDrawnLines().size(), 1u);
  EXPECT_EQ(window.GetDrawnLines()[0].text, "new");
  // The one line left sits where a block of one line ends.
  const SRect client = window.GetClientRect();
  const INT h = GuiGetFontHeight(window.GetFont());
  // The expected y is that of the second line in a block of three, as if the two dropped lines
  // still counted in the layout. With h = 16 that is 60 - 16 = 44 above the client's bottom.
  EXPECT_EQ(window.GetDrawnLines()[0].y, client.bottom - (h + 4) * 3 - client.top + h);
  // The message added at 2000 is now 5001 old, the first age at which it goes.
  At(7001);
  Draw(window);
  EXPECT_EQ(window.GetCount(), 0);
  EXPECT_EQ(window.GetStart(), 2);
}

TEST_F(ClientMessagesTest, TheStatusLineKeepsItsTextAgainstAnEmptyOne) {
  CClientMessagesWindow& window = Window();
  At(100);
  window.SetStatusText("first");
  At(900);
  window.SetStatusText("");
  // A null text is treated like an empty one: neither the text nor its time changes, so the time
  // stays 100 although the clock reads 900.
  window.SetStatusText(nullptr);
  EXPECT_EQ(window.GetStatusText(), "first");
  EXPECT_EQ(window.GetStatusTime(), 100u);
  window.SetStatusText("second");
  EXPECT_EQ(window.GetStatusText(), "second");
  EXPECT_EQ(window.GetStatusTime(), 900u);
  window.ClearStatusText();
  EXPECT_EQ(window.GetStatusText(), "");
}

TEST_F(ClientMessagesTest, TheSameAlertIsRefusedWhileItIsActive) {
  CClientMessagesWindow& window = Window();
  At(1000);
  ASSERT_TRUE(window.AddMessage("Under attack", Place(10, 10), 9, SignalObject(0), 5000));
  struct SRow {
    const char* what;
    DWORD now;
    WORD kind;
    SHORT x;
    int signal;
    bool added;
  };
  // Kind, place and signal together identify an alert and the text does not, since the first row
  // is refused under different words. An alert added at 1000 for 5000 is still active at exactly
  // 6000.
  const SRow rows[] = {
      {"same kind, place and signal", 2000, 9, 10, 0, false},
      {"at its expiry time", 6000, 9, 10, 0, false},
      {"another kind", 2000, 10, 10, 0, true},
      {"another place", 2000, 9, 11, 0, true},
      {"another signal", 2000, 9, 10, 1, true},
      {"kind 0 is no alert", 2000, 0, 10, 0, true},
  };
  for (const SRow& row : rows) {
    At(row.now);
    // At most five messages gather here, below the ring's eight, so every accepted one shows in
    // the count.
    const int before = window.GetCount();
    EXPECT_EQ(window.AddMessage(row.what, Place(row.x, 10), row.kind, SignalObject(row.signal), 5000), row.added)
        << row.what;
    EXPECT_EQ(window.GetCount(), before + (row.added ? 1 : 0)) << row.what;
  }
  // The first alert has expired: the same one is added again, and the
  // expired records are gone from the list.
  At(6001);
  // Four alerts are listed by now, as kind 0 made none. The one from time 1000 has run out, so its
  // removal makes up for the one added next and the list does not grow.
  const std::size_t alerts = window.GetAlerts().size();
  EXPECT_TRUE(window.AddMessage("Under attack", Place(10, 10), 9, SignalObject(0), 5000));
  EXPECT_LE(window.GetAlerts().size(), alerts);
  // A position without a place never makes an alert.
  EXPECT_TRUE(window.AddMessage("x", MapPos{}, 9, SignalObject(0), 5000));
  EXPECT_TRUE(window.AddMessage("x", MapPos{}, 9, SignalObject(0), 5000));
}

TEST_F(ClientMessagesTest, AnAlertWithARadiusCountsNearbyPositionsAsTheSamePlace) {
  CClientMessagesWindow& window = Window();
  At(0);
  ASSERT_TRUE(window.AddMessage("low", Place(20, 20), 28, nullptr, 45000, 5));
  // The limit is inclusive: offsets of 3 and 4 give 9 + 16 = 25, exactly 5 squared.
  EXPECT_FALSE(window.AddMessage("low", Place(23, 24), 28, nullptr, 45000, 5));  // distance 5
  // Offsets of 4 and 4 give 32, more than 25. The refused message must have left no alert behind,
  // for its place is only 1 away from this one and would refuse it too.
  EXPECT_TRUE(window.AddMessage("low", Place(24, 24), 28, nullptr, 45000, 5));   // beyond 5
}

TEST_F(ClientMessagesTest, PreviousPlaceStepsBackToTheNearestOtherPlace) {
  CClientMessagesWindow& window = Window();
  const MapPos a = Place(4, 4), b = Place(8, 8), c = Place(12, 12);
  // The slots now hold a, a, b, no place and c, with the cursor on slot 4. Stepping back from
  // there skips the empty slot 3 and lands on b in slot 2.
  for (const MapPos& pos : {a, a, b, MapPos{}, c}) window.AddMessage("", pos, 0, nullptr, 0);
  ASSERT_EQ(window.GetCursor(), 4);
  const auto is = [](const MapPos& p, const MapPos& q) { return ClientMessagesSamePlace(p, q); };
  EXPECT_TRUE(is(window.PreviousPlace(), b));
  EXPECT_EQ(window.GetCursor(), 2);
  EXPECT_TRUE(is(window.PreviousPlace(), a));
  EXPECT_EQ(window.GetCursor(), 1);
  // Slot 0 holds the same place and slots 5 to 7 none: round to c.
  EXPECT_TRUE(is(window.PreviousPlace(), c));
  EXPECT_EQ(window.GetCursor(), 4);
  // A place that differs only by its fine offsets is another place.
  MapPos fine = c;
  fine.fp.x += 0.5f;
  // This goes into slot 5 and moves the cursor there, so the next step back meets c in slot 4.
  window.AddMessage("", fine, 0, nullptr, 0);
  EXPECT_TRUE(is(window.PreviousPlace(), c));
}

TEST_F(ClientMessagesTest, PreviousPlaceAfterAFullRoundGivesThePlaceAtTheCursor) {
  CClientMessagesWindow& window = Window();
  const MapPos a = Place(4, 4);
  window.AddMessage("", a, 0, nullptr, 0);
  window.AddMessage("", a, 0, nullptr, 0);
  // No slot holds a different place, so the search comes round to where it began and answers with
  // that one.
  EXPECT_TRUE(ClientMessagesSamePlace(window.PreviousPlace(), a));
  EXPECT_EQ(window.GetCursor(), 1);
  m_pWindow.reset();
  // An empty window has no place to give; the answer is an invalid position and not a failure.
  EXPECT_FALSE(Window().PreviousPlace().IsValid());
}

TEST_F(ClientMessagesTest, FocusLastMessageGoesToTheNewestPlaceThenStepsBack) {
  GameUI& ui = MakeUi();
  CFocusTestView view;
  view.SetMap(m_pWorld->Map(), false, false);
  // The camera starts at 40, 60 in position units, which is none of the places below, so each
  // match proves a move.
  view.GetCamera()->SetGroundPosition(20.0f, 30.0f);
  ui.Hud().pMapView = &view;
  // The command reaches the interface as an event, so without this delegate the presses would move
  // nothing.
  ui::AddInterfaceEventDelegate(&GameUI::InterfaceEventDelegate, &ui);
  const int command = g_pConsole->FindCommand("ui_FocusLastMessage");
  ASSERT_GT(command, 0);
  void* data = nullptr;
  const auto handler = g_pConsole->GetCommandHandler(command, &data);
  ASSERT_NE(handler, nullptr);
  const char* argv[] = {"ui_FocusLastMessage"};
  // Where the camera looks, in map position units (two to a cell).
  const auto look = [&] {
    return std::pair<float, float>{view.GetCamera()->m_vTarget.x * 2.0f, view.GetCamera()->m_vTarget.z * 2.0f};
  };
  const auto press = [&] {
    handler(1, argv, data);
    return look();
  };
  const MapPos a = Place(10, 12), b = Place(30, 40);
  CClientMessagesWindow& messages = *ui.GetClientMessages();
  messages.AddMessage("A", a, 9, nullptr, 15000, 20);
  messages.AddMessage("B", b, 9, nullptr, 15000, 20);
  messages.AddMessage("no place", MapPos{}, 0, nullptr, 15000);
  // Paused: the camera stays.
  SetFlags(GAMECONTROL_FLAG_PAUSED_USER, true);
  const std::pair<float, float> before = look();
  // The press ignored during the pause must not count as the first one: the next press still goes
  // to the newest place and not one back.
  EXPECT_EQ(press(), before);
  SetFlags(GAMECONTROL_FLAG_PAUSED_USER, false);
  // The newest message with a place, then one back, then round again.
  EXPECT_EQ(press(), (std::pair<float, float>{b.fp.x, b.fp.y}));
  EXPECT_EQ(press(), (std::pair<float, float>{a.fp.x, a.fp.y}));
  EXPECT_EQ(press(), (std::pair<float, float>{b.fp.x, b.fp.y}));
  // A new message is the first place again.
  const MapPos c = Place(50, 20);
  messages.AddMessage("C", c, 9, nullptr, 15000, 20);
  EXPECT_EQ(press(), (std::pair<float, float>{c.fp.x, c.fp.y}));
  // C is in slot 3 and the message without a place in slot 2, so one step back from C arrives at B
  // in slot 1.
  EXPECT_EQ(press(), (std::pair<float, float>{b.fp.x, b.fp.y}));
  // The delegate and the map view pointer are taken back here because the view lives on this
  // function's stack, while the interface lasts until TearDown.
  ui::RemoveInterfaceEventDelegate(&GameUI::InterfaceEventDelegate, &ui);
  ui.Hud().pMapView = nullptr;
}

// Ten minutes into a game: a place picked on the minimap, or the newest
// message's place, has the camera there at once (a move timed by the
// game's clock would take ten minutes).
TEST_F(ClientMessagesTest, LateInAGameTheCameraGoesToAPickedPlaceAtOnce) {
  struct SLateClock : IGameUiLoopCalls {
    DWORD GameTime() override { return 600000; }
  } clock;
  // This replaces the fixture's clock, and game time then stays at 600000 for the rest of the
  // test.
  SetGameUiLoopCalls(&clock);
  GameUI& ui = MakeUi();
  CFocusTestView view;
  view.SetMap(m_pWorld->Map(), false, false);
  view.GetCamera()->SetGroundPosition(20.0f, 30.0f);
  ui.Hud().pMapView = &view;
  const auto look = [&] {
    return std::pair<float, float>{view.GetCamera()->m_vTarget.x * 2.0f, view.GetCamera()->m_vTarget.z * 2.0f};
  };
  const MapPos picked = Place(44, 16);
  ui.OnMinimapView(picked);
  EXPECT_EQ(look(), (std::pair<float, float>{picked.fp.x, picked.fp.y}));
  ui::AddInterfaceEventDelegate(&GameUI::InterfaceEventDelegate, &ui);
  const MapPos place = Place(12, 36);
  ui.GetClientMessages()->AddMessage("here", place, 9, nullptr, 15000, 20);
  // The event is raised directly here, without passing through the console command.
  ui::RaiseInterfaceEvent(ui::kUiEventFocusLastMessage, nullptr, 0);
  EXPECT_EQ(look(), (std::pair<float, float>{place.fp.x, place.fp.y}));
  ui::RemoveInterfaceEventDelegate(&GameUI::InterfaceEventDelegate, &ui);
  ui.Hud().pMapView = nullptr;
  // The clock is a local object, so the process-wide pointer to it must be cleared before it goes
  // out of scope.
  SetGameUiLoopCalls(nullptr);
}

TEST_F(ClientMessagesTest, TheHudMakesTheWindowOnTopOverTheMapView) {
  GameUI& ui = MakeUi();
  CClientMessagesWindow* window = ui.GetClientMessages();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(window->GetName().GetText(), "ClientMessages");
  EXPECT_EQ(window->GetObjectRect(), (SRect{200, 476, 1279, 776}));
  EXPECT_TRUE(window->IsAlwaysOnTop());
  // Its parent is the desktop itself and not the map view, so it is stacked among the top windows.
  EXPECT_EQ(window->GetParent(), GuiGetActiveDesktop());
}

TEST_F(ClientMessagesTest, AMapSignalAtAnInvalidPositionDoesNothing) {
  GameUI& ui = MakeUi();
  MapPos outside = Place(10, 10);
  // One negative coordinate is enough to make the position invalid, even though it still names a
  // map. Although a message is asked for, none is added either.
  outside.sp.x = -1;
  ui.ShowMapSignal(0, outside, true);
  ui.ShowMapSignal(0, MapPos{}, true);
  EXPECT_EQ(m_pWorld->Map()->m_Signals.m_dwActiveCount, 0u);
  EXPECT_EQ(ui.GetClientMessages()->GetCount(), 0);
}

TEST_F(ClientMessagesTest, AMapSignalMarksItsMapWithTheObjectOfItsKind) {
  GameUI& ui = MakeUi();
  // The objects in the order Signal1, Signal2, Signal4, Signal3.
  for (int i = 0; i < 4; ++i) ui.SetSignalObject(i, SignalObject(i));
  struct SRow {
    int kind;
    int object;
  };
  // The rows fit the two lowest bits of the kind: 6 gives 2, 7 gives 3, and -1 gives 3, where a
  // signed remainder would be negative.
  const SRow rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 2}, {7, 3}, {-1, 3}};
  DWORD now = 3000;
  for (const SRow& row : rows) {
    At(now);
    MapPos pos = Place(21, 34);
    // Another level in the position does not keep the signal off the test world's map.
    pos.sp.level = 3;
    ui.ShowMapSignal(row.kind, pos, false);
    // A new signal joins at the tail of the active list; the start time below confirms that it is
    // the one just added.
    const SMapSignal* signal = m_pWorld->Map()->m_Signals.m_pActiveTail;
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->pObject, SignalObject(row.object)) << row.kind;
    // Position units are halved and rounded down to cells, so 21 becomes 10 and 34 becomes 17.
    EXPECT_EQ(signal->iCellX, 10);
    EXPECT_EQ(signal->iCellY, 17);
    EXPECT_EQ(signal->dwStartTime, now);
    now += 100;
  }
  EXPECT_EQ(m_pWorld->Map()->m_Signals.m_dwActiveCount, std::size(rows));
  EXPECT_EQ(ui.GetClientMessages()->GetCount(), 0);
}

// An object file whose one animation has the given number of frames.
std::vector<BYTE> SignalFile(LONG frames) {
  // The model data is left empty, as the frame count alone tells one file's object from another's.
  CW3AnimSet anims;
  SW3Animation animation;
  animation.iFrameCount = frames;
  anims.m_Animations = {animation};
  std::vector<BYTE> bytes;
  EXPECT_EQ(W3WriteGobj(CW3ModelData{}, anims, &bytes), 0x00048000u);
  return bytes;
}

TEST_F(ClientMessagesTest, TheSignalOfAKindIsTheObjectOfItsFileInTheInterfacesOrder) {
  // Each file told apart by its length: Signal1 11 frames, ..., Signal4 14.
  for (int n = 1; n <= 4; ++n) m_Files.Put(("Gui\\Signal" + std::to_string(n) + ".gobj").c_str(), SignalFile(10 + n));
  GameUI& ui = MakeUi();
  struct SRow {
    int kind;
    LONG frames;  // of the file the signal's object came from
  };
  // Kinds 2 and 3 cross over: 2 shows Signal4 with 14 frames and 3 shows Signal3 with 13. Kind 4
  // wraps round to Signal1.
  const SRow rows[] = {{0, 11}, {1, 12}, {2, 14}, {3, 13}, {4, 11}, {6, 14}, {7, 13}};
  for (const SRow& row : rows) {
    ui.ShowMapSignal(row.kind, Place(21, 34), false);
    const SMapSignal* signal = m_pWorld->Map()->m_Signals.m_pActiveTail;
    ASSERT_NE(signal, nullptr);
    ASSERT_NE(signal->pObject, nullptr) << row.kind;
    EXPECT_EQ(signal->pObject->GetAnimFrameCount(0), row.frames) << row.kind;
  }
}

TEST_F(ClientMessagesTest, AMapSignalWithAMessageAddsAnEmptyMessageAtThePlace) {
  GameUI& ui = MakeUi();
  At(500);
  const MapPos pos = Place(30, 31);
  ui.ShowMapSignal(1, pos, true);
  ui.ShowMapSignal(1, pos, true);
  CClientMessagesWindow* window = ui.GetClientMessages();
  // Kind 0: no alert, so the second is added too.
  EXPECT_EQ(window->GetCount(), 2);
  EXPECT_TRUE(window->GetAlerts().empty());
  EXPECT_EQ(window->GetMessage(0).text, "");
  EXPECT_EQ(window->GetMessage(0).dwTime, 500u);
  EXPECT_TRUE(ClientMessagesSamePlace(window->GetMessage(0).pos, pos));
  // Both slots hold the same place, so the step back makes a full round and still gives it: the
  // empty text does not hide the message from the place search.
  EXPECT_TRUE(ClientMessagesSamePlace(window->PreviousPlace(), pos));
}

}  // namespace
