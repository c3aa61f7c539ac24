// The units' spoken responses (clicks counted, annoyed answers, one answer
// per unit at a time, only the local player's and its allies' units) and
// the server messages that reach the sound through the sound hub.
#include <gtest/gtest.h>

#include "core/thinkers/StaticInit.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "sound/engine/SampleStore.h"
#include "sound/events/SoundMessageControl.h"
#include "sound/events/tests/SoundEventsFixture.h"
#include "world/tests/TestWorld.h"
#include "world/visual/W3Entity.h"

namespace soundenginetest {
namespace {

// Drives g_SoundEventHandler with clicks, orders and posted server messages, then checks which
// descriptors got instances, since the null device gives nothing to hear. The first fixture builds
// one unit type whose shells name a select, an annoyed, a move and an attack sound; the second
// derives from it and adds a game server for the handler to subscribe to. Tests move time with
// Advance, and a unit that has answered stays silent until its answer's length has passed. Started
// instances stay countable after that time, so counts add up over a test.
class UnitResponsesTest : public SoundEventsTest {
 protected:
  void SetUp() override {
    // The base set-up must run first: it starts the interface and sets the handler to its initial
    // state, and the descriptors below load their samples through that interface.
    SoundEventsTest::SetUp();
    m_pSelect = Loaded(se::eCT_Selection, {"a.wav"});
    // Two variants, so that a test can tell which one was taken and in what order; the other three
    // share a.wav, which lasts 100 ms.
    m_pAnnoyed = Loaded(se::eCT_Selection, {"b.wav", "c.wav"});
    m_pMove = Loaded(se::eCT_Selection, {"a.wav"});
    m_pAttack = Loaded(se::eCT_Selection, {"a.wav"});
    m_pType = &NewType();
    m_pType->SelectShell = std::make_unique<SelectShell>();
    // Shells hold the 1-based table index of a descriptor, not its unique id; 0 names no sound.
    m_pType->SelectShell->wSelectSound = Index(m_pSelect);
    m_pType->SelectShell->wMultiSelectSound = Index(m_pAnnoyed);
    m_pType->MoveShell = std::make_unique<MoveShell>();
    m_pType->MoveShell->wCommandSound = Index(m_pMove);
    m_pType->AttackShell = std::make_unique<AttackShell>();
    m_pType->AttackShell->wCommandSound = Index(m_pAttack);
  }
  // The sample of a variant of the descriptor.
  static const se::CSample* Variant(const SoundDesc* desc, int i) { return desc->sounds[i].pSample; }

  SoundDesc* m_pSelect = nullptr;
  SoundDesc* m_pAnnoyed = nullptr;
  SoundDesc* m_pMove = nullptr;
  SoundDesc* m_pAttack = nullptr;
  SEntityType* m_pType = nullptr;
};

// The first click on a unit leaves the counter at 0 and each further one adds 1, so the sixth
// click reaches 5. That click takes the next annoyed variant instead of the select sound and puts
// the counter back to 0.
TEST_F(UnitResponsesTest, ClickedAgainAndAgainAUnitAnswersFromItsAnnoyedListInOrder) {
  SEntity* unit = Unit(m_pType);
  // Six clicks 150 ms apart: each earlier answer (100 ms) has ended.
  for (int click = 1; click <= 5; ++click) {
    Handler().OnUnitSelected(unit);
    Advance(150);
  }
  EXPECT_EQ(Instances(m_pSelect, unit), 5);
  Handler().OnUnitSelected(unit);
  se::CSoundInstance* annoyed = Waiting(m_pAnnoyed);
  ASSERT_NE(annoyed, nullptr);
  EXPECT_EQ(annoyed->m_pSample, Variant(m_pAnnoyed, 0));
  // The counter restarts at 0 with the annoyed answer, so the next one needs five clicks, not six:
  // those at 150, 300, 450, 600 and 750 ms after it.
  EXPECT_EQ(Handler().m_nClicks, 0);
  // Five more counted clicks: the first while the annoyed answer (300 ms)
  // still plays is silent but counts.
  for (int click = 1; click <= 4; ++click) {
    Advance(150);
    Handler().OnUnitSelected(unit);
  }
  EXPECT_EQ(Instances(m_pAnnoyed), 1);
  Advance(150);
  Handler().OnUnitSelected(unit);
  ASSERT_EQ(Instances(m_pAnnoyed), 2);
  EXPECT_EQ(Waiting(m_pAnnoyed)->m_pSample, Variant(m_pAnnoyed, 1));
  // The variant index outlives the counter's reset; that is how the second annoyed answer moves on
  // from variant 0 to variant 1.
  EXPECT_EQ(Handler().m_iAnnoyedVariant, 1);
}

// The window is 2000 ms long and runs from the click that opened it; later clicks do not extend
// it. The third click comes 1 ms after the second but 2000 ms after the first, so it counts as a
// first click again.
TEST_F(UnitResponsesTest, ClicksOutsideTheWindowStartCountingAgain) {
  SEntity* unit = Unit(m_pType);
  Handler().OnUnitSelected(unit);
  Advance(1999);
  Handler().OnUnitSelected(unit);
  EXPECT_EQ(Handler().m_nClicks, 1);
  Advance(1);
  Handler().OnUnitSelected(unit);
  EXPECT_EQ(Handler().m_nClicks, 0);
}

TEST_F(UnitResponsesTest, AnnoyedIndexOutsideTheTableGivesNoAnnoyedAnswer) {
  // Far beyond the few descriptors the test has made, so the lookup finds none. The sixth click
  // then falls back to the select sound, and the variant index keeps its initial -1.
  m_pType->SelectShell->wMultiSelectSound = 60000;
  SEntity* unit = Unit(m_pType);
  for (int click = 1; click <= 6; ++click) {
    Handler().OnUnitSelected(unit);
    Advance(150);
  }
  EXPECT_EQ(Instances(m_pSelect, unit), 6);
  EXPECT_EQ(Handler().m_iAnnoyedVariant, -1);
}

// The limit belongs to the unit, not to the sound: at 50 ms the first unit's 100 ms answer still
// holds it, while the second unit answers at that same moment with the same descriptor.
TEST_F(UnitResponsesTest, AUnitAnswersOnceAtATimeWhileOthersAnswer) {
  SEntity* first = Unit(m_pType);
  SEntity* second = Unit(m_pType);
  Handler().OnUnitSelected(first);
  Advance(50);
  Handler().OnUnitSelected(first);
  EXPECT_EQ(Instances(m_pSelect, first), 1);
  Handler().OnUnitSelected(second);
  EXPECT_EQ(Instances(m_pSelect, second), 1);
  // A unit that is speaking already does not answer.
  SEntity* speaking = Unit(m_pType);
  // Marks the visual as already sounding without going through the handler, so the silence comes
  // from the visual's own state and not from an earlier answer. The cast relies on the test units
  // having a CW3Entity as their visual.
  static_cast<CW3Entity*>(speaking->pVisual)->AddSound();
  Handler().OnUnitSelected(speaking);
  EXPECT_EQ(Instances(m_pSelect, speaking), 0);
}

TEST_F(UnitResponsesTest, EnemyAndNeutralUnitsGiveNoAnswerAndKeepTheCounter) {
  SEntity* own = Unit(m_pType);
  Handler().OnUnitSelected(own);
  Advance(150);
  Handler().OnUnitSelected(own);
  // Two clicks give a counter of 1, a value that differs from the reset state, so a wrongly reset
  // counter would show in the cases below.
  ASSERT_EQ(Handler().m_nClicks, 1);
  struct SCase {
    const char* name;
    BYTE relation;
    BYTE controlGiven;
  };
  const SCase cases[] = {{"enemy", kRelationEnemy, 0}, {"neutral with shared control", kRelationNeutral, 1}};
  for (const SCase& c : cases) {
    // Both directions matter: the local player 0's relation towards player 1, and whether player 1
    // gives its control to player 0. Shared control alone does not make a neutral unit answer.
    g_aPlayerRecords[0].aucRelations[1] = c.relation;
    g_aPlayerRecords[1].abControlGives[0] = c.controlGiven;
    SEntity* other = Unit(m_pType, 1);
    Handler().OnUnitSelected(other);
    EXPECT_EQ(Instances(m_pSelect, other), 0) << c.name;
    EXPECT_EQ(Handler().m_nClicks, 1) << c.name;
    EXPECT_TRUE(Handler().m_LastClicked.SameEntity(own->Id)) << c.name;
  }
  // An ally that shares its control answers.
  g_aPlayerRecords[0].aucRelations[1] = kRelationAlly;
  SEntity* ally = Unit(m_pType, 1);
  Handler().OnUnitSelected(ally);
  EXPECT_EQ(Instances(m_pSelect, ally), 1);
}

TEST_F(UnitResponsesTest, ResponsesOffSilencesSelectionsAndOrdersButNotAnnouncements) {
  Set("snd_UnitResponses", "0");
  SEntity* unit = Unit(m_pType);
  Handler().OnUnitSelected(unit);
  Handler().OnUnitMoveOrder(unit);
  Handler().OnUnitAttackOrder(unit);
  EXPECT_EQ(Instances(m_pSelect) + Instances(m_pMove) + Instances(m_pAttack), 0);
  // The announcement borrows the select descriptor through its unique id, so the one instance
  // counted next can only come from OnCannotAfford.
  Handler().m_dwNoGold = m_pSelect->dwUniqueId;
  Handler().OnCannotAfford(0);
  EXPECT_EQ(Instances(m_pSelect), 1);
  Set("snd_UnitResponses", "1");
  // No time has passed since the silenced calls, so this answer also shows that they did not hold
  // the unit.
  Handler().OnUnitMoveOrder(unit);
  EXPECT_EQ(Instances(m_pMove, unit), 1);
}

TEST_F(UnitResponsesTest, OrdersAnswerWithTheirShellsCommandSound) {
  SEntity* unit = Unit(m_pType);
  Handler().OnUnitSelected(unit);
  Advance(150);
  Handler().OnUnitSelected(unit);
  Advance(150);
  Handler().OnUnitMoveOrder(unit);
  EXPECT_EQ(Instances(m_pMove, unit), 1);
  // An order breaks the row of clicks: the second selection had brought the counter to 1.
  EXPECT_EQ(Handler().m_nClicks, 0);
  // Its own answer still plays: the attack order is silent until it ends.
  Handler().OnUnitAttackOrder(unit);
  EXPECT_EQ(Instances(m_pAttack, unit), 0);
  // Exactly the length of a.wav: an answer counts as ended at its last millisecond, not one later.
  Advance(100);
  Handler().OnUnitAttackOrder(unit);
  EXPECT_EQ(Instances(m_pAttack, unit), 1);
}

TEST_F(UnitResponsesTest, AnswerThatCannotBeQueuedStillHoldsTheUnit) {
  // With index 0 there is no descriptor to queue and so no length to go by. The handler falls back
  // to kSoundResponseMinMs, 1500 ms here, for both the talking head and the response timer.
  m_pType->SelectShell->wSelectSound = 0;
  SEntity* unit = Unit(m_pType);
  Handler().OnUnitSelected(unit);
  EXPECT_EQ(m_Head.m_nCalls, 1);
  EXPECT_EQ(m_Head.m_dwLastMs, kSoundResponseMinMs);
  EXPECT_EQ(Handler().m_ResponseTimer.dwInterval, kSoundResponseMinMs);
  m_pType->SelectShell->wSelectSound = Index(m_pSelect);
  // A valid sound alone does not free the unit: at 1499 ms it is still held, at 1500 ms it
  // answers.
  Advance(1499);
  Handler().OnUnitSelected(unit);
  EXPECT_EQ(Instances(m_pSelect), 0);
  Advance(1);
  Handler().OnUnitSelected(unit);
  EXPECT_EQ(Instances(m_pSelect), 1);
}

TEST_F(UnitResponsesTest, NoUnitOrNoSelectShellResetsTheCounter) {
  SEntity* unit = Unit(m_pType);
  Handler().OnUnitSelected(unit);
  Advance(150);
  Handler().OnUnitSelected(unit);
  ASSERT_EQ(Handler().m_nClicks, 1);
  // Null is a valid argument and stands for a click on no unit.
  Handler().OnUnitSelected(nullptr);
  EXPECT_EQ(Handler().m_nClicks, 0);
  EXPECT_EQ(Handler().m_iAnnoyedVariant, -1);
}

// ---------------------------------------------------------------------------
// The server's messages.

class SoundServerMessagesTest : public UnitResponsesTest {
 protected:
  void SetUp() override {
    UnitResponsesTest::SetUp();
    m_pServer = StartTestGameServer();
    ASSERT_NE(g_pGameServer, nullptr);
    // The base set-up already called StartGame, but before this server was made; the second call
    // subscribes the handler to the new server's message control.
    ASSERT_EQ(Handler().StartGame(), kSoundEventsOk);
  }
  void TearDown() override {
    // The game ends while the server still exists, because EndGame takes back subscriptions held
    // in that server's message control. The base tear-down calls EndGame once more, so a repeated
    // call must do no harm.
    Handler().EndGame();
    delete m_pServer;
    NGameServerGlobals::Release();
    UnitResponsesTest::TearDown();
  }
  GameServer* m_pServer = nullptr;
};

// Seven messages are posted and three may sound: the created worker, its hit on the site and the
// death of the dying unit. The other four name a removed entity as source or target.
TEST_F(SoundServerMessagesTest, MessagesAboutEntitiesGoneAreDropped) {
  SoundDesc* hum = Loaded(se::eCT_Ambient, {"a.wav"});
  SoundDesc* die = Loaded(se::eCT_General, {"a.wav"});
  SoundDesc* harvest = Loaded(se::eCT_General, {"a.wav"});
  SEntityType& type = NewType();
  type.wAmbientSound1 = Index(hum);
  type.DieShell = std::make_unique<DieShell>();
  type.DieShell->wDieSound = Index(die);
  type.HarvestShell = std::make_unique<HarvestShell>();
  type.dwDrawRaceUniqueId = kSoundRaceBeast;
  SEntityType& resource = NewType();
  resource.OnHarvestShell = std::make_unique<OnHarvestShell>();
  // The harvest sound stands in the target's shell, but the worker's race picks the field and the
  // worker is the instance's source.
  resource.OnHarvestShell->wHarvestSound_Beast = Index(harvest);
  SEntity* worker = Unit(&type);
  SEntity* gone = Unit(&type);
  SEntity* site = Unit(&resource, 12);
  SEntity* emptied = Unit(&resource, 12);
  // Gone from the table; a unit that just died is still there.
  m_Units.Get(gone->Id).bRemoved = true;
  m_Units.Get(emptied->Id).bRemoved = true;
  SEntity* dying = Unit(&type);
  m_Units.Get(dying->Id).bAlive = false;
  m_pServer->PostMessage(kSoundMsgCreated, &worker->Id, nullptr, 0, 0, nullptr);
  m_pServer->PostMessage(kSoundMsgDied, &gone->Id, nullptr, 0, 0, nullptr);
  m_pServer->PostMessage(kSoundMsgWeaponHit, &worker->Id, &site->Id, 0, 0, nullptr);
  m_pServer->PostMessage(kSoundMsgWeaponHit, &worker->Id, &emptied->Id, 0, 0, nullptr);
  m_pServer->PostMessage(kSoundMsgWeaponHit, &gone->Id, &site->Id, 0, 0, nullptr);
  m_pServer->PostMessage(kSoundMsgDied, &dying->Id, nullptr, 0, 0, nullptr);
  m_pServer->PostMessage(kSoundMsgCreated, &gone->Id, nullptr, 0, 0, nullptr);
  ASSERT_NE(g_pfnSoundServerMessages, nullptr);
  // Posting only queues; this hook is what takes the queue and starts the sounds.
  g_pfnSoundServerMessages();
  EXPECT_EQ(Instances(hum, worker), 1);
  EXPECT_EQ(Instances(die), 1);
  EXPECT_EQ(Instances(die, dying), 1);
  // The total beside the per-unit count shows that no other entity started the sound.
  EXPECT_EQ(Instances(hum), 1);
  EXPECT_EQ(Instances(harvest, worker), 1);
  EXPECT_EQ(Instances(harvest), 1);
  // Every message was taken.
  EXPECT_EQ(g_SoundMessageControl.QueueLength(m_pServer->m_pMessageControl), 0);
}

TEST_F(SoundServerMessagesTest, OnlyTheListenedKindsReachTheSoundWhileAGameRuns) {
  for (BYTE kind : {kSoundMsgCreated, kSoundMsgDied, kSoundMsgSelfDestruct, kSoundMsgWeaponShot, kSoundMsgWeaponHit,
                    kSoundMsgGarrison, kSoundMsgUngarrison}) {
    EXPECT_TRUE(g_SoundMessageControl.IsSubscribed(m_pServer->m_pMessageControl, kind)) << int(kind);
  }
  // A kind outside the list, to show that the subscription is not a blanket one.
  EXPECT_FALSE(g_SoundMessageControl.IsSubscribed(m_pServer->m_pMessageControl, 3));
  Handler().EndGame();
  EXPECT_FALSE(g_SoundMessageControl.IsSubscribed(m_pServer->m_pMessageControl, kSoundMsgDied));
  SEntity* unit = Unit(m_pType);
  m_pServer->PostMessage(kSoundMsgDied, &unit->Id, nullptr, 0, 0, nullptr);
  SoundMessageControl::ProcessServerMessages();
  EXPECT_EQ(Pending(), 0);
}

}  // namespace
}  // namespace soundenginetest
