// The interface's state in a saved game ("UserInterface.bin"): a hand-made
// entry read into the quests, the message list, the map, the camera, the
// played animations and the groups, and written back to the same bytes;
// the groups kept only for the machine's own player; a refused entry
// applies nothing; the hooks of the saved game carry the state from one
// interface to the next.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "files/MemoryStream.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/GameUi.h"
#include "game/interface/HudNotices.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/MapView.h"
#include "game/interface/QuestControl.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/Player.h"
#include "triggers/TriggerPresentation.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"

namespace {

using gameui_test::GameUiFixture;

// The view without the renderer's loading.
class CSaveTestView : public CMapView {
 public:
  CSaveTestView() : CMapView(SRect{0, 0, 640, 480}) {}

 protected:
  DWORD LoadRendererResources(CMap*) override { return 0; }
};

// The entry's bytes, little-endian, as the layout gives them.
class CEntryBytes {
 public:
  CEntryBytes& Int(LONG v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i)));
    return *this;
  }
  CEntryBytes& Float(float f) {
    DWORD v = 0;
    std::memcpy(&v, &f, 4);
    return Int(static_cast<LONG>(v));
  }
  CEntryBytes& Byte(BYTE v) {
    bytes.push_back(v);
    return *this;
  }
  CEntryBytes& Text(const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    return *this;
  }
  // Kind 1, a spare byte, the slot and the unique number 900 + slot; slot
  // 0 is the empty id.
  CEntryBytes& Id(WORD slot) {
    Byte(slot != 0 ? 1 : 0).Byte(0).Byte(static_cast<BYTE>(slot)).Byte(static_cast<BYTE>(slot >> 8));
    return Int(slot != 0 ? 900 + slot : 0);
  }
  // The count and always 15 ids.
  CEntryBytes& Group(LONG count, std::vector<WORD> slots) {
    Int(count);
    slots.resize(15, 0);
    for (WORD slot : slots) Id(slot);
    return *this;
  }
  std::vector<BYTE> bytes;
};

struct SEntryCase {
  float x = 20.0f, z = 30.0f;
  const char* firstAnimation = "Intro";
  const char* secondAnimation = "Outro";
  BYTE player = 0;
  LONG group3Count = 2;
};

// One quest with one objective, two lines of messages, map 22, the camera,
// two animations, the player and the commander: control group 3 holds
// slots 5 and 6 and super group 1, which is active, holds group 3.
std::vector<BYTE> EntryOf(const SEntryCase& c) {
  CEntryBytes out;
  out.Int(1).Text("q.bridge").Text("Hold the bridge").Text("Keep it standing").Int(1).Int(2);
  out.Int(1).Text("o.walls").Text("Repair the walls").Int(0);
  out.Text("Welcome\nAllies arrive");
  out.Int(22).Float(c.x).Float(c.z);
  out.Int(2).Text(c.firstAnimation).Text(c.secondAnimation);
  out.Byte(c.player);
  out.Int(0).Group(0, {}).Group(0, {});
  out.Int(2).Id(5).Id(6);
  for (int g = 0; g < 10; ++g) g == 3 ? out.Group(c.group3Count, {5, 6}) : out.Group(0, {});
  out.Int(0).Int(1).Int(3).Int(0).Int(0);
  out.Int(1).Byte(1);
  return out.bytes;
}

class GameUiSaveTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    m_SavedTable = g_pEntityTable;
    m_SavedAccess = GetWorldAccess();
    m_Table.reset(new SEntity[kEntityTableSize]());
    g_pEntityTable = m_Table.get();
    SetWorldAccess(&m_Access);
    for (WORD slot : {5, 6, 7}) {
      SEntity& e = g_pEntityTable[slot];
      e.Id.kind = 1;
      e.Id.wId = slot;
      e.Id.uqId = 900u + slot;
      e.Owner = CPlayer::GetLocalPlayerId();
    }
    m_Owner.pFirstMap = &m_First;
    m_First.m_pNextMap = &m_Second;
    m_First.m_dwMapId = 11;
    m_Second.m_dwMapId = 22;
    g_UiCommander.Reset();
    StartGameTriggerPresentation();
    ui::HudSoundLog().clear();
  }
  void TearDown() override {
    m_View.reset();
    EndGameTriggerPresentation();
    g_UiCommander.Reset();
    ui::globals::DeleteGameUi();
    SetWorldAccess(m_SavedAccess);
    g_pEntityTable = m_SavedTable;
    m_Table.reset();
    GameUiFixture::TearDown();
  }

  // The interface with this test's map view on the first map.
  GameUI& MakeSavingUi() {
    GameUI& ui = MakeUi();
    // It listens to the quests as when play has begun.
    ui.SubscribeMessages();
    m_View = std::make_unique<CSaveTestView>();
    m_View->SetMap(&m_First, false, false);
    m_View->GetCamera()->SetGroundPosition(5.0f, 6.0f);
    return ui;
  }

  static DWORD Read(GameUI& ui, const std::vector<BYTE>& bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()),
                const_cast<BYTE*>(bytes.data()));
    return ui.Serialize(stream);
  }
  static std::vector<BYTE> Write(GameUI& ui) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      EXPECT_EQ(ui.Serialize(stream), 0u);
    }
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  static QuestControl& Quests() { return GetGameTriggerPresentation()->Quests(); }

  // What the tests compare of the interface.
  struct SState {
    std::vector<std::string> quests;  // key, title, state, number and objectives
    std::vector<std::string> chat;
    DWORD map = 0;
    float x = 0, z = 0;
    std::vector<std::string> played;
    LONG group3 = 0;
    std::vector<int> super1;
    int activeSuper = -1;
    std::size_t active = 0;
    bool operator==(const SState&) const = default;
  };
  SState StateOf(GameUI& ui) const {
    SState s;
    for (const QuestControl::Quest& q : Quests().GetQuests()) {
      std::string line = q.key + "|" + q.title + "|" + q.description + "|" + std::to_string(q.state) + "|" +
                         std::to_string(q.number);
      for (const QuestControl::Objective& o : q.objectives)
        line += "|" + o.key + ":" + o.text + ":" + std::to_string(o.state);
      s.quests.push_back(line);
    }
    s.chat = ui.GetChatLogLines();
    s.map = m_View->GetShownMap() != nullptr ? m_View->GetShownMap()->m_dwMapId : 0;
    s.x = m_View->GetCamera()->m_vTarget.x;
    s.z = m_View->GetCamera()->m_vTarget.z;
    s.played = ui.GetPlayedAnimations();
    s.group3 = g_UiCommander.GetGroup(3).iCount;
    s.super1 = g_UiCommander.GetSuperGroup(1);
    s.activeSuper = g_UiCommander.GetActiveSuperGroup();
    s.active = g_UiCommander.GetActiveList().size();
    return s;
  }

  std::unique_ptr<SEntity[]> m_Table;
  SEntity* m_SavedTable = nullptr;
  IWorldAccess* m_SavedAccess = nullptr;
  CEntityWorldAccess m_Access;
  SMapChainOwner m_Owner;
  CMap m_First{64, 64, &m_Owner};
  CMap m_Second{64, 64, &m_Owner};
  std::unique_ptr<CSaveTestView> m_View;
};

const std::vector<std::string> kRestoredQuest = {
    "q.bridge|Hold the bridge|Keep it standing|1|2|o.walls:Repair the walls:0"};

TEST_F(GameUiSaveTest, AHandMadeEntryIsReadAndWrittenBackToTheSameBytes) {
  GameUI& ui = MakeSavingUi();
  SEntryCase fixture;
  fixture.player = CPlayer::GetLocalPlayerId();
  const std::vector<BYTE> bytes = EntryOf(fixture);
  ASSERT_EQ(Read(ui, bytes), 0u);
  SState expected;
  expected.quests = kRestoredQuest;
  expected.chat = {"Welcome", "Allies arrive"};
  expected.map = 22;
  expected.x = 20.0f;
  expected.z = 30.0f;
  expected.played = {"Intro", "Outro"};
  expected.group3 = 2;
  expected.super1 = {3};
  expected.activeSuper = 1;
  expected.active = 2;
  EXPECT_EQ(StateOf(ui), expected);
  EXPECT_TRUE(g_UiCommander.GetGroup(3).aIds[1].SameEntity(g_pEntityTable[6].Id));
  // The quest notices stayed quiet and nothing is left for later.
  EXPECT_TRUE(ui::HudSoundLog().empty());
  EXPECT_EQ(ui.GetMessageHub().QueueLength(&Quests().GetHub()), 0);
  EXPECT_FALSE(ui::IsInterfaceRestoring());
  EXPECT_EQ(Write(ui), bytes);
}

// The loaded names are the interface's played list: the interface, the
// global query and the triggers' condition all read it, comparing the end
// of the asked name with case. A request that has not played yet is not
// in it.
TEST_F(GameUiSaveTest, EveryReaderAnswersFromTheLoadedPlayedList) {
  GameUI& ui = MakeSavingUi();
  SEntryCase fixture;
  fixture.player = CPlayer::GetLocalPlayerId();
  ASSERT_EQ(Read(ui, EntryOf(fixture)), 0u);
  const std::pair<const char*, bool> rows[] = {{"Intro", true},  {"Movies\\Intro", true}, {"intro", false},
                                               {"INTRO", false}, {"Intr", false},          {"Outro", true},
                                               {"Outro2", false}, {"", false}};
  for (const auto& [name, played] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ui.HasPlayedAnimation(name), played);
    EXPECT_EQ(ui::globals::HasPlayedAnimation(name), played);
    EXPECT_EQ(TriggerIsIngameAnimationFinished(name), played);
  }
  TriggerPlayIngameAnimation("Later", false);
  EXPECT_FALSE(ui::globals::HasPlayedAnimation("Later"));
  EXPECT_FALSE(TriggerIsIngameAnimationFinished("Later"));
  EXPECT_EQ(ui.GetPlayedAnimations(), (std::vector<std::string>{"Intro", "Outro"}));
  IngameAnimationPlayer().EndWithGame();
}

// Another machine's player id: quests, messages, map, camera and
// animations come back, the selection and groups do not. A name stored
// twice is played once.
TEST_F(GameUiSaveTest, OnlyTheSavingPlayerGetsHisGroupsBack) {
  for (bool own : {true, false}) {
    SCOPED_TRACE(own);
    GameUI& ui = MakeSavingUi();
    g_UiCommander.Reset();
    SEntryCase fixture;
    fixture.player = static_cast<BYTE>(CPlayer::GetLocalPlayerId() + (own ? 0 : 1));
    fixture.secondAnimation = "Intro";
    ASSERT_EQ(Read(ui, EntryOf(fixture)), 0u);
    const SState state = StateOf(ui);
    EXPECT_EQ(state.quests, kRestoredQuest);
    EXPECT_EQ(state.map, 22u);
    EXPECT_EQ(state.x, 20.0f);
    EXPECT_EQ(state.played, std::vector<std::string>{"Intro"});
    EXPECT_EQ(state.group3, own ? 2 : 0);
    EXPECT_EQ(state.activeSuper, own ? 1 : -1);
    m_View.reset();
    EndGameTriggerPresentation();
    StartGameTriggerPresentation();
    ui::globals::DeleteGameUi();
  }
}

// The loaded selection's bottom bar comes to the front of the desktop, over
// what the load put there, and the windows the HUD stands over the bar (the
// portrait with the loaded unit's head, the second minimap and the
// super-weapon window) stay over it.
TEST_F(GameUiSaveTest, TheLoadedBottomBarStaysUnderThePortrait) {
  GameUI& ui = MakeSavingUi();
  const SGameUiHud& hud = ui.Hud();
  CGuiObject* desktop = hud.pBottomBar != nullptr ? hud.pBottomBar->GetParent() : nullptr;
  ASSERT_NE(desktop, nullptr);
  desktop->BringChildToTop(hud.pMapView);
  SEntryCase fixture;
  fixture.player = CPlayer::GetLocalPlayerId();
  ASSERT_EQ(Read(ui, EntryOf(fixture)), 0u);
  const auto place = [desktop](const CGuiObject* child) {
    for (INT i = 0; i < desktop->GetChildCount(); ++i)
      if (desktop->GetChildAt(i) == child) return i;
    return -1;
  };
  const INT bar = place(hud.pBottomBar);
  EXPECT_LT(bar, place(hud.pMapView));
  for (const CGuiObject* over : {hud.pUnitPortrait, hud.pMinimap2, hud.pSuperWeapon}) {
    ASSERT_GE(place(over), 0);
    EXPECT_LT(place(over), bar);
  }
}

// A refused entry leaves the interface as it was.
TEST_F(GameUiSaveTest, ARefusedEntryChangesNothing) {
  SEntryCase fixture;
  fixture.player = CPlayer::GetLocalPlayerId();
  const std::vector<BYTE> whole = EntryOf(fixture);
  SEntryCase tooBig = fixture;
  tooBig.group3Count = 16;
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"ends in the commander", std::vector<BYTE>(whole.begin(), whole.end() - 3), XXX_E_STREAMREAD},
      // A count that the bytes left cannot hold is refused as such.
      {"ends in a quest", std::vector<BYTE>(whole.begin(), whole.begin() + 12), XXX_E_BADFORMAT},
      {"empty", {}, XXX_E_STREAMREAD},
      {"group of 16", EntryOf(tooBig), XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameUI& ui = MakeSavingUi();
    ui.AddChatLogLine("Before");
    const SState before = StateOf(ui);
    EXPECT_EQ(Read(ui, c.bytes), c.code);
    EXPECT_EQ(StateOf(ui), before);
    EXPECT_FALSE(ui::IsInterfaceRestoring());
    m_View.reset();
    ui::globals::DeleteGameUi();
  }
}

// The hooks of the saved game: the state written by one interface is the
// state of the next one that reads it; a refused entry stops the start.
TEST_F(GameUiSaveTest, TheSavedGameHooksCarryTheStateToTheNextInterface) {
  GameUI& first = MakeSavingUi();
  SEntryCase fixture;
  fixture.player = CPlayer::GetLocalPlayerId();
  fixture.x = 40.0f;
  fixture.z = 12.5f;
  ASSERT_EQ(Read(first, EntryOf(fixture)), 0u);
  const SState saved = StateOf(first);
  CMemoryStream stream;
  stream.OpenWrite(0x100, 0x100);
  ASSERT_TRUE(ui::globals::SaveGameUi(&stream));
  const std::vector<BYTE> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  EXPECT_EQ(bytes, EntryOf(fixture));

  m_View.reset();
  ui::globals::DeleteGameUi();
  EndGameTriggerPresentation();
  StartGameTriggerPresentation();
  g_UiCommander.Reset();
  GameUI& next = MakeSavingUi();
  ASSERT_NE(StateOf(next), saved);
  CMemoryStream in;
  in.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  ui::globals::StartGameUi(&in);
  EXPECT_EQ(StateOf(next), saved);

  CMemoryStream broken;
  broken.OpenRead(bytes.data(), 10);
  try {
    ui::globals::StartGameUi(&broken);
    ADD_FAILURE() << "started";
  } catch (CXxxException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_BADFORMAT);
  }
  m_View.reset();
  ui::globals::DeleteGameUi();
  EXPECT_FALSE(ui::globals::SaveGameUi(&stream));
}

}  // namespace
