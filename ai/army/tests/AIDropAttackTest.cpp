// The campaign drop attack: the choice of the first place that holds a
// building, the flight there, the attack on the buildings one after
// another and the flight on to the next threatened place, the escape of
// the transporters when the army is lost, the debug text and drawing, the
// saved record with its target index, and the wave that launches it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/army/AITacticsDropAttack.h"
#include "ai/campaign/AICampaignAttack.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "ai/debug/AIDebugGfx.h"
#include "core/errors/ResultCodes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/tests/BucketEntityGrid.h"

namespace {

using CDrop = CAITactics_Campaign_ArmyDropAttack;
using CTransport = CAIArmyTransporterDestination;

// The Human transporter of the race table (entry 28), which the fixture
// world lacks: added as a flyer.
constexpr DWORD kDropTransporter = 29;
constexpr DWORD kDropTower = 46;

// The entity table's answers with every entity in one world, which the
// bucket grid holds, installed while it lives.
class CDropWorldAccess : public CEntityWorldAccess {
 public:
  CDropWorldAccess() : m_pPrevious(GetWorldAccess()) { SetWorldAccess(this); }
  ~CDropWorldAccess() override { SetWorldAccess(m_pPrevious); }
  SWorld* GetWorld(const SEntity*) override { return &m_World; }

 private:
  IWorldAccess* m_pPrevious;
  SWorld m_World{};
};

// The same with the map level's grid of 128 x 128 cells at the origin, for
// the debug drawing (installed only around it).
class CDrawWorldAccess : public CDropWorldAccess {
 public:
  CMapGrid* GetShelterMapGrid(const SEntity*) override { return reinterpret_cast<CMapGrid*>(&m_Grid); }
  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override {
    if (grid != reinterpret_cast<const CMapGrid*>(&m_Grid)) return false;
    info->width = info->height = 128;
    info->originX = info->originY = 0;
    return true;
  }

 private:
  long long m_Grid = 0;
};

class AIDropAttack : public AICampaignTest {
 protected:
  void SetUp() override {
    AIServerWorldTest::SetUp();
    // The fixture world again, with the transporter type.
    m_pWorld.reset();
    m_pWorld = std::make_unique<CAITestWorld>(kTestMapSize, [](std::vector<SEntityType>& types) {
      CAITestWorld::AddRecipe(types, {kDropTransporter, "Airship", eAITestFlyer});
    });
    InstallGameMapSide();
    m_pPlayer = &AIGiveTestWorldElement(NewPlayer(kAITestSlot), *m_pWorld, kAIModeSelfDriven);
    m_pPlayer->m_dwClock = kCampaignTestClock;
    m_pPlayer->m_bThinking = 1;
    AIEnsureMilitary(m_pPlayer);
    m_pKeptGrid = GetEntityGridAccess();
    m_pGrid = std::make_unique<CBucketEntityGrid>(kTestMapSize * 2);
    m_pAccess = std::make_unique<CDropWorldAccess>();
  }
  void TearDown() override {
    m_pAccess.reset();
    m_pGrid.reset();
    SetEntityGridAccess(m_pKeptGrid);
    AICampaignTest::TearDown();
  }
  // An enemy tower at the cell, in the bucket grid the place queries walk.
  SEntity* Tower(SHORT x, SHORT y) {
    SEntity* entity = m_pWorld->SpawnOf(kDropTower, kAITestEnemySlot, x, y);
    m_pGrid->Put(entity);
    return entity;
  }
  // Takes the tower out of the grid (it is destroyed).
  void Destroy(const std::vector<SEntity*>& keep) {
    m_pGrid->Clear();
    for (SEntity* entity : keep) m_pGrid->Put(entity);
  }
  CAIP_Army* Army(int n, SHORT x, SHORT y) {
    CAIP_Army* army = AIGetMilitary(m_pPlayer)->CreateArmy("Dropped");
    for (int i = 0; i < n; ++i) army->AddUnit(Unit(kCampaignTestSwordsman, static_cast<SHORT>(x + 2 * i), y));
    army->m_Center.Refresh(true);
    return army;
  }
  // A drop attack of the army over places at the cells (radius 4).
  CDrop* Drop(CAIP_Army* army, const std::vector<std::pair<SHORT, SHORT>>& cells) {
    auto* drop = Keep(AINew<CDrop>(&Player(), &Player()));
    drop->SetArmy(army, Pos(5, 5));
    CAIChain places;
    for (const auto& [x, y] : cells) places.AddTail(AINew<CAILocation>(&Player(), Place(x, y, 4.0f)));
    drop->SetLocations(places);
    EXPECT_EQ(places.count, 0);
    return drop;
  }
  // The transport as landed: the army stands on the landing place.
  static void Landed(CDrop* drop) { drop->GetTransport()->m_ePhase = CTransport::ePhase_ArmyOnPos; }
  void Kill(CAIP_Army* army) {
    std::vector<CAIE_Army*> members;
    for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next)
      members.push_back(CAIP_Army::MemberOf(node));
    for (CAIE_Army* member : members) member->LeaveArmy();
  }

  // Reads a drop attack as the player's load does (create-read mode); the
  // code thrown, 1 when bytes are left, 0 when it was read.
  DWORD LoadDrop(std::vector<BYTE> bytes, CDrop** out) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    DWORD code = 0;
    *out = nullptr;
    try {
      *out = AINew<CDrop>(&Player(), kAILoad, stream);
      if (stream.GetRemaining() != 0) code = 1;
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }

  IEntityGridAccess* m_pKeptGrid = nullptr;
  std::unique_ptr<CBucketEntityGrid> m_pGrid;
  std::unique_ptr<CDropWorldAccess> m_pAccess;
};

TEST_F(AIDropAttack, AFreshDropWaitsIdleAndSetLocationsStartsTheChoice) {
  auto* drop = Keep(AINew<CDrop>(&Player(), &Player()));
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseIdle);
  EXPECT_EQ(drop->TargetIndex(), -1);
  ASSERT_NE(drop->GetTransport(), nullptr);
  CAIP_Army* army = Army(2, 20, 20);
  drop->SetArmy(army, Pos(5, 6));
  EXPECT_EQ(drop->GetTransport()->GetArmy(), army);
  EXPECT_EQ(drop->m_EscapePos.sp.y, 6);
  Tower(40, 40);
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseIdle);
  EXPECT_EQ(drop->GetTarget(), nullptr);
}

TEST_F(AIDropAttack, WithoutAThreatenedPlaceTheChoiceIsMadeAgainEveryThink) {
  CAIP_Army* army = Army(2, 20, 20);
  CDrop* drop = Drop(army, {{40, 40}, {50, 40}});
  for (int i = 0; i < 3; ++i) {
    drop->Think();
    EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseChoose);
    EXPECT_EQ(drop->GetTarget(), nullptr);
  }
  // A building outside every place changes nothing; one in the second does.
  Tower(45, 52);
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseChoose);
  Tower(51, 41);
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseStartTransport);
  EXPECT_EQ(drop->TargetIndex(), 1);
}

TEST_F(AIDropAttack, AClearedPlaceSendsTheArmyByAirToTheNextThreatenedOne) {
  CAIP_Army* army = Army(2, 20, 20);
  SEntity* first = Tower(40, 40);
  SEntity* second = Tower(41, 41);
  SEntity* third = Tower(40, 50);
  CDrop* drop = Drop(army, {{40, 40}, {50, 30}, {40, 50}});
  drop->Think();
  ASSERT_EQ(drop->TargetIndex(), 0);
  drop->Think();
  ASSERT_EQ(drop->m_ePhase, CDrop::kPhaseTransport);
  CTransport* transport = drop->GetTransport();
  EXPECT_EQ(transport->m_DestPos.sp.x, 40);
  EXPECT_EQ(transport->m_DestPos.sp.y, 40);
  EXPECT_EQ(transport->m_dwTransportFlags, CDrop::kTransportFlags);
  EXPECT_EQ(transport->m_hTarget.id, 0u);
  // In the air: the phase waits for the landing.
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseTransport);
  Landed(drop);
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseAttack);
  // The nearer of the two buildings first, the army set on it.
  army->m_dwMoveFlags = 7;
  army->m_dwArmyFlags = 6;
  drop->Think();
  MapPos armyPos;
  army->GetMapPos(&armyPos);
  const SEntity* nearer =
      MapPos::CellDistance(armyPos, first->mpPos) <= MapPos::CellDistance(armyPos, second->mpPos) ? first : second;
  EXPECT_EQ(army->m_bRole, kAIArmyRoleAttack);
  EXPECT_EQ(army->m_Target.ucKind, kAIRefPosition);
  EXPECT_EQ(army->m_Target.mpPos.sp.x, nearer->mpPos.sp.x);
  EXPECT_EQ(army->m_Target.mpPos.sp.y, nearer->mpPos.sp.y);
  EXPECT_EQ(army->m_dwMoveFlags, 0u);
  EXPECT_EQ(army->m_dwArmyFlags, 0u);
  // Both destroyed: back to the choice, which finds the third place, and
  // the army is flown there (not marched).
  Destroy({third});
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseChoose);
  EXPECT_EQ(drop->GetTarget(), nullptr);
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseStartTransport);
  EXPECT_EQ(drop->TargetIndex(), 2);
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseTransport);
  EXPECT_EQ(transport->m_DestPos.sp.y, 50);
  EXPECT_EQ(transport->m_ePhase, CTransport::ePhase_GatheringTransporters);
}

TEST_F(AIDropAttack, AnArmyLostInTheAttackSendsTheTransportersToTheEscapePoint) {
  CAIP_Army* army = Army(1, 20, 20);
  Tower(40, 40);
  CDrop* drop = Drop(army, {{40, 40}});
  CAIP_Army* transporters = drop->GetTransport()->GetTransporters();
  ASSERT_NE(transporters, nullptr);
  transporters->AddUnit(Unit(kDropTransporter, 30, 30));
  transporters->m_Center.Refresh(true);
  drop->Think();
  drop->Think();
  Landed(drop);
  drop->Think();
  ASSERT_EQ(drop->m_ePhase, CDrop::kPhaseAttack);
  const CXxxObjectHandle handle = drop->GetHandle();
  Kill(army);
  drop->Think();
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseEscape);
  EXPECT_EQ(drop->GetTransport()->m_ePhase, CTransport::ePhase_EscapeTransporters);
  EXPECT_EQ(drop->GetTransport()->m_DestPos.sp.x, 5);
  EXPECT_EQ(transporters->m_bRole, kAIArmyRoleMove);
  // Still flying away: the tactic waits; once escaped it ends itself.
  drop->Think();
  EXPECT_NE(AIObjectOf(handle), nullptr);
  drop->GetTransport()->m_ePhase = CTransport::ePhase_TransportersEscaped;
  drop->Think();
  EXPECT_EQ(AIObjectOf(handle), nullptr);
}

TEST_F(AIDropAttack, LosingBothArmiesEndsTheTacticAtOnce) {
  const struct {
    DWORD phase;
  } cases[] = {{CDrop::kPhaseChoose}, {CDrop::kPhaseTransport}, {CDrop::kPhaseAttack}, {CDrop::kPhaseEscape}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    CAIP_Army* army = Army(1, 20, 20);
    CDrop* drop = Drop(army, {{40, 40}});
    drop->m_ePhase = c.phase;
    const CXxxObjectHandle handle = drop->GetHandle();
    Kill(army);
    // The transporter army holds no transporter.
    drop->Think();
    EXPECT_EQ(AIObjectOf(handle), nullptr);
  }
}

TEST_F(AIDropAttack, TheTextCountsThePlacesBeforeTheirEntriesAndTheDrawingColoursThem) {
  CAIP_Army* army = Army(1, 20, 20);
  Tower(50, 30);
  CDrop* drop = Drop(army, {{40, 40}, {50, 30}, {40, 50}});
  std::string text;
  drop->PrintText(text);
  EXPECT_NE(text.find("\nNoTarget\nPhase 1\nLocations 3\n40 40 (4.0)  Peace50 30 (4.0)  Threat40 50 (4.0)  Peace"),
            std::string::npos)
      << text;
  drop->Think();
  text.clear();
  drop->PrintText(text);
  EXPECT_NE(text.find("\nTarget 50 30 (4.0)\nPhase 2\nLocations 3\n"), std::string::npos) << text;
  // The drawing: a circle a place, red for the threatened one, blue for
  // the others, in chain order.
  std::vector<DWORD> colours;
  {
    CDrawWorldAccess access;
    CAIDebugGfx gfx;
    gfx.GetElement().alwaysVisible = 1;
    drop->DebugDraw(&gfx);
    for (const CDebugDrawable& drawable : gfx.GetElement().GetDrawables()) colours.push_back(drawable.colour);
  }
  ASSERT_FALSE(colours.empty());
  std::vector<DWORD> runs;
  for (DWORD colour : colours)
    if (colour != CAIDebugGfx::kCrossEndColour && (runs.empty() || runs.back() != colour)) runs.push_back(colour);
  EXPECT_EQ(runs, (std::vector<DWORD>{CDrop::kPeaceColour, CDrop::kThreatColour, CDrop::kPeaceColour}));
}

// The record after the army-tactic part and the transport's: phase, the
// chain (its class id, the count, the places), the escape position, the
// target index and a check word.
TEST_F(AIDropAttack, TheRecordKeepsPhaseAndTargetIndexAndRefusesBadOnes) {
  CAIP_Army* army = Army(1, 20, 20);
  Tower(50, 30);
  CDrop* drop = Drop(army, {{40, 40}, {50, 30}});
  drop->Think();
  ASSERT_EQ(drop->TargetIndex(), 1);
  const std::vector<BYTE> bytes = SaveState(*drop);
  // The saved tactic goes before its record is read (its id is taken again).
  drop->Delete();
  CDrop* loaded = nullptr;
  ASSERT_EQ(LoadDrop(bytes, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->m_ePhase, CDrop::kPhaseStartTransport);
  EXPECT_EQ(loaded->TargetIndex(), 1);
  ASSERT_EQ(loaded->Locations().count, 2);
  EXPECT_EQ(loaded->GetTarget()->GetCentre().sp.x, 50);
  EXPECT_EQ(loaded->m_EscapePos.sp.x, 5);
  // The index of the last of two places was read; one past it is refused.
  ASSERT_EQ(std::vector<BYTE>(bytes.end() - 8, bytes.end() - 4), (std::vector<BYTE>{1, 0, 0, 0}));
  loaded->Delete();
  {
    std::vector<BYTE> past = bytes;
    past[past.size() - 8] = 2;
    CDrop* read = nullptr;
    EXPECT_EQ(LoadDrop(past, &read), static_cast<DWORD>(XXX_E_BADFORMAT));
    if (read != nullptr) read->Delete();
  }

  // A tactic with no places, by hand from its phase on.
  auto* empty = Keep(AINew<CDrop>(&Player(), &Player()));
  empty->m_EscapePos = MapPos();
  empty->m_EscapePos.sp = {7, 9, 0};
  empty->m_EscapePos.fp = {7.5f, 9.5f, 0.0f};
  const std::vector<BYTE> record = SaveState(*empty);
  empty->Delete();
  CCampaignBytes own;
  own.U32(0);                        // phase
  own.U32(5);                        // the chain's class id (CAIChain)
  own.U32(0);                        // no places
  own.Pos(7, 9, 7.5f, 9.5f);         // escape position
  own.U32(0xFFFFFFFFu);              // no target
  const std::size_t ownSize = own.m_Bytes.size() + 4;
  ASSERT_GT(record.size(), ownSize);
  const std::size_t at = record.size() - ownSize;
  EXPECT_EQ(std::vector<BYTE>(record.begin() + static_cast<long>(at), record.end() - 4), own.m_Bytes);
  float check = 0.0f;
  std::memcpy(&check, record.data() + record.size() - 4, 4);
  EXPECT_GE(check, kAICheckWordBase);

  const auto patch = [&](std::size_t offset, DWORD value) {
    std::vector<BYTE> changed = record;
    for (int i = 0; i < 4; ++i) changed[offset + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    return changed;
  };
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"phase 5", patch(at, 5), 0},
      {"phase 6", patch(at, 6), XXX_E_BADFORMAT},
      {"target 0 of no place", patch(at + 40, 0), XXX_E_BADFORMAT},
      {"target -2", patch(at + 40, 0xFFFFFFFEu), XXX_E_BADFORMAT},
      {"ends in the escape position", std::vector<BYTE>(record.begin(), record.begin() + static_cast<long>(at + 20)),
       XXX_E_STREAMREAD},
      {"ends before the check word", std::vector<BYTE>(record.begin(), record.end() - 2), XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    CDrop* read = nullptr;
    EXPECT_EQ(LoadDrop(c.bytes, &read), c.code) << c.what;
    if (read != nullptr) read->Delete();
  }
}

TEST_F(AIDropAttack, ADropWaveFliesItsArmyOverACopyOfTheChosenList) {
  CAIChain lists[3];
  lists[0].AddTail(Waypoint(40, 40, 0.0f));
  lists[0].AddTail(Waypoint(50, 40, 0.0f));
  CAILocation place = Place(30, 30, 0.0f);
  CAITactics_Campaign_AttackArmy::SOrder order;
  order.pLocation = &place;
  for (int i = 0; i < 3; ++i) order.apLists[i] = &lists[i];
  order.bDropAttack = 1;
  auto* attack = Keep(AINew<CAITactics_Campaign_AttackArmy>(&Player(), &Player(), order));
  attack->Think();
  ASSERT_NE(attack->GetDefend(), nullptr);
  CAIP_Army* army = attack->GetDefend()->GetArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_EQ(std::string(army->GetName()), std::string(Player().GetPlayerName()) + " Campaign DropAttackArmy");
  CDrop* drop = attack->GetDrop();
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->GetTransport()->GetArmy(), army);
  EXPECT_EQ(drop->m_EscapePos.sp.x, 30);
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseIdle);
  for (int i = 0; i < 2; ++i) AIArmyElementOf(Unit(kCampaignTestSwordsman, static_cast<SHORT>(30 + i), 31), true)->JoinArmy(army);
  Advance(3000);
  attack->Think();
  // Launched: the drop tactic has the places, the army knows its drop
  // tactic, the wave keeps its list and starts again.
  EXPECT_EQ(drop->m_ePhase, CDrop::kPhaseChoose);
  EXPECT_EQ(drop->Locations().count, 2);
  EXPECT_EQ(attack->List(0).count, 2);
  EXPECT_EQ(army->m_hAux.id, drop->GetHandle().id);
  EXPECT_EQ(army->GetMemberCount(), 2u);
  EXPECT_EQ(attack->GetDrop(), nullptr);
  EXPECT_EQ(attack->GetDefend(), nullptr);
  EXPECT_EQ(attack->m_dwState, CAITactics_Campaign_AttackArmy::kStateStartWave);
  Keep(drop);
}

}  // namespace
