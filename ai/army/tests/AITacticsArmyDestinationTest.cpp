// The army destination tactic: its army, its destination on foot or by
// air, who may still join, when members leave, when it deletes itself, and
// its saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "ai/analysis/AIMapDistance.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/army/AITacticsArmyDestination.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "world/entities/EntityTypes.h"

namespace {

class AITacticsArmyDestination : public AIArmy {
 protected:
  MapPos At(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(game.w.World().MapEntity()->Id, x, y);
    return pos;
  }
  CAITactics_ArmyDestination* Tactic() { return AINew<CAITactics_ArmyDestination>(&Player(), &Player()); }
  void Join(CAITactics_ArmyDestination* tactic, SHORT x, SHORT y) {
    AIArmyElementOf(Unit(TT_WORKER, x, y), true)->JoinArmy(tactic->GetArmy());
  }
  std::vector<BYTE> Save(CAITactics_ArmyDestination& tactic) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      tactic.Serialize(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  CAITactics_ArmyDestination* Load(std::vector<BYTE> bytes, DWORD* code) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    Player().m_pCurrentArchive = &stream;
    CAITactics_ArmyDestination* read = nullptr;
    *code = 0;
    try {
      read = CVirtualClassType::LoadObjectAs<CAITactics_ArmyDestination>(stream);
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return read;
  }
};

TEST_F(AITacticsArmyDestination, ANewTacticLeadsAnArmyOfItsOwn) {
  CAITactics_ArmyDestination* tactic = Tactic();
  CAIP_Army* army = tactic->GetArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_STREQ(army->GetName(), "ArmyDestination");
  EXPECT_EQ(army->GetOrder(), tactic);
  EXPECT_EQ(army->m_nFormation, kAIFormationSafeLoose);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 1500u);
  // On foot: the army is sent to the place, and any unit may join.
  tactic->SetDestination(At(40, 40), 12.0f, false);
  EXPECT_EQ(army->GetTargetMapPos().sp.x, 40);
  EXPECT_EQ(army->GetTargetMapPos().sp.y, 40);
  EXPECT_EQ(tactic->GetTransport(), nullptr);
  EXPECT_NE(tactic->GetMapDistance(), nullptr);
  EXPECT_TRUE(tactic->CanJoin());
  tactic->Delete();
}

TEST_F(AITacticsArmyDestination, CarriedNoUnitJoinsOnceTheTransportLeftItsFirstPhase) {
  CAITactics_ArmyDestination* tactic = Tactic();
  tactic->SetDestination(At(40, 40), 12.0f, true);
  CAIArmyTransporterDestination* transport = tactic->GetTransport();
  ASSERT_NE(transport, nullptr);
  // The fixture's race has no transporter type, whose capacity leaves no
  // room at all; past the first phase none is asked.
  for (DWORD phase : {0u, 1u, 2u, 5u}) {
    transport->m_ePhase = phase;
    EXPECT_FALSE(tactic->CanJoin()) << phase;
  }
  // Without a transport record nothing joins a carried army either.
  tactic->SetDestination(At(40, 40), 12.0f, false);
  EXPECT_TRUE(tactic->CanJoin());
  tactic->Delete();
}

TEST_F(AITacticsArmyDestination, AnEmptyArmyEndsTheTacticAndAnUnreachedMemberStays) {
  CAITactics_ArmyDestination* tactic = Tactic();
  tactic->SetDestination(At(20, 20), 12.0f, false);
  Join(tactic, 20, 21);
  Join(tactic, 22, 20);
  CAIP_Army* army = tactic->GetArmy();
  ASSERT_EQ(army->GetMemberCount(), 2u);
  const CXxxObjectHandle handle = tactic->GetHandle();
  // The map holds no level for a walk: no member counts as arrived, even
  // with the army inside the radius.
  tactic->Think();
  EXPECT_EQ(army->GetMemberCount(), 2u);
  EXPECT_EQ(AIObjectOf(handle), tactic);
  // Members that left: the next think deletes the tactic and its army.
  while (const _VElement* node = army->GetElements().head) CAIP_Army::MemberOf(node)->LeaveArmy();
  const CXxxObjectHandle armyHandle = army->GetHandle();
  tactic->Think();
  EXPECT_EQ(AIObjectOf(handle), nullptr);
  EXPECT_EQ(AIObjectOf(armyHandle), nullptr);
}

TEST_F(AITacticsArmyDestination, ASavedTacticInFlightLoadsWithItsDestinationAndTransport) {
  CAITactics_ArmyDestination* tactic = Tactic();
  tactic->SetDestination(At(33, 17), 12.0f, true);
  tactic->GetTransport()->m_ePhase = 1;
  const std::vector<BYTE> bytes = Save(*tactic);
  // The tactic goes before its record is read (its handle is read again);
  // its army stays.
  tactic->Delete();
  DWORD code = 0;
  CAITactics_ArmyDestination* read = Load(bytes, &code);
  ASSERT_NE(read, nullptr) << std::hex << code;
  EXPECT_EQ(read->GetDestination().sp.x, 33);
  EXPECT_EQ(read->GetDestination().sp.y, 17);
  EXPECT_EQ(read->GetRadius(), 12.0f);
  EXPECT_TRUE(read->UsesTransport());
  ASSERT_NE(read->GetTransport(), nullptr);
  EXPECT_EQ(read->GetTransport()->m_ePhase, 1u);
  // The distance map is made again around the destination.
  EXPECT_NE(read->GetMapDistance(), nullptr);
  EXPECT_EQ(Save(*read), bytes);
  read->Delete();
}

TEST_F(AITacticsArmyDestination, ASavedTacticOnFootHasTheNullTransportAndBadFieldsAreRefused) {
  DWORD code = 0;
  // On foot the transport record is the null class id.
  CAITactics_ArmyDestination* walking = Tactic();
  walking->SetDestination(At(10, 10), 6.0f, false);
  const std::vector<BYTE> onFoot = Save(*walking);
  // The tail: radius, transport byte, the null id, the map byte and the
  // map's handle (check, id, check).
  const std::size_t tail = onFoot.size() - 13;
  EXPECT_EQ(onFoot[tail], 1);
  DWORD last = 1;
  std::memcpy(&last, onFoot.data() + tail - 4, 4);
  EXPECT_EQ(last, XXX_NULL_CLASS_ID);
  BYTE transport = onFoot[tail - 5];
  EXPECT_EQ(transport, 0);
  float radius = 0;
  std::memcpy(&radius, onFoot.data() + tail - 9, 4);
  EXPECT_EQ(radius, 6.0f);
  DWORD mapId = 0;
  std::memcpy(&mapId, onFoot.data() + tail + 5, 4);
  EXPECT_EQ(mapId, walking->GetMapDistance()->GetHandle().id);
  walking->Delete();
  // A transport byte of 2, a map byte of 2, a negative radius, a cut
  // record.
  std::vector<BYTE> bad = onFoot;
  bad[tail - 5] = 2;
  EXPECT_EQ(Load(bad, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  bad = onFoot;
  bad[tail] = 2;
  EXPECT_EQ(Load(bad, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  bad = onFoot;
  const float negative = -1.0f;
  std::memcpy(bad.data() + tail - 9, &negative, 4);
  EXPECT_EQ(Load(bad, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  EXPECT_EQ(Load(std::vector<BYTE>(onFoot.begin(), onFoot.end() - 2), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  CAITactics_ArmyDestination* back = Load(onFoot, &code);
  ASSERT_NE(back, nullptr) << std::hex << code;
  EXPECT_FALSE(back->UsesTransport());
  EXPECT_EQ(back->GetTransport(), nullptr);
  ASSERT_NE(back->GetMapDistance(), nullptr);
  EXPECT_EQ(back->GetMapDistance()->GetHandle().id, mapId);
  EXPECT_EQ(Save(*back), onFoot);
  back->Delete();
}

TEST_F(AITacticsArmyDestination, AWorkerJoinsAnArmyGoingTheSameWayNearIt) {
  CAITactics_ArmyDestination* tactic = Tactic();
  tactic->SetDestination(At(40, 40), 12.0f, false);
  Join(tactic, 10, 10);
  const struct {
    SHORT x, y;
    SHORT toX, toY;
    bool transport;
    bool found;
  } cases[] = {
      {12, 10, 45, 40, false, true},
      // The place more than 10 from the army's destination.
      {12, 10, 51, 40, false, false},
      // Outside the circle of 12 around the worker.
      {30, 10, 40, 40, false, false},
      // Another transport choice.
      {12, 10, 40, 40, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CAITactics_ArmyDestination::FindJoinable(&Player(), At(c.x, c.y), 12.0f, At(c.toX, c.toY), 10.0f,
                                                        c.transport) == tactic,
              c.found)
        << c.x << " " << c.toX << " " << c.transport;
  tactic->Delete();
}

// The fixture's flyer under the id of the Horde table's carrier and its
// tower under the id of the Human table's transporter (entry 28), the
// player's race tables made again to find them; the world as it was after.
class AITacticsArmyDestinationCarried : public AITacticsArmyDestination {
 protected:
  void SetUp() override {
    AITacticsArmyDestination::SetUp();
    Rename(TT_FLYER, CAIP_RaceTable::GetEntryId(kAIRaceHorde, CAITactics_ArmyDestination::kCarrierEntry));
    Rename(TT_TOWER, CAIP_RaceTable::GetEntryId(kAIRaceHuman, 28));
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    RemakeRaceTables();
  }
  void TearDown() override {
    for (const auto& [index, id] : m_Kept) game.w.World().Type(index).etiIndex.dwUniqueId = id;
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    RemakeRaceTables();
    AITacticsArmyDestination::TearDown();
  }
  void Rename(WORD index, DWORD id) {
    SEntityType& type = game.w.World().Type(index);
    m_Kept.emplace_back(index, type.etiIndex.dwUniqueId);
    type.etiIndex.dwUniqueId = id;
  }
  void RemakeRaceTables() {
    for (CAIP*& table : Player().m_apRaceRecords) {
      if (table != nullptr) table->Delete();
      table = nullptr;
    }
    AICreateRaceTables(&Player(), Player().m_apRaceRecords);
  }
  std::vector<std::pair<WORD, DWORD>> m_Kept;
};

TEST_F(AITacticsArmyDestinationCarried, AnEmptyArmyWaitsWhileItsCarrierServesAndEndsOnceItIsGone) {
  CAITactics_ArmyDestination* tactic = Tactic();
  ASSERT_EQ(Player().GetRace(), kAIRaceHuman);
  ASSERT_NE(AITransportType(&Player()), nullptr);
  tactic->SetDestination(At(40, 40), 12.0f, true);
  ASSERT_NE(tactic->GetTransport(), nullptr);
  CAIP_Army* carriers = tactic->GetTransport()->GetTransporters();
  ASSERT_NE(carriers, nullptr);
  SAIEntity* carrier = Unit(TT_FLYER, 30, 30);
  ASSERT_EQ(carrier->pEntity->pType,
            AIRaceType(&Player(), kAIRaceHorde, CAITactics_ArmyDestination::kCarrierEntry));
  carriers->AddUnit(carrier);
  CAIP_Army* army = tactic->GetArmy();
  ASSERT_NE(army, nullptr);
  ASSERT_EQ(army->GetMemberCount(), 0u);
  const CXxxObjectHandle handle = tactic->GetHandle();
  const CXxxObjectHandle armyHandle = army->GetHandle();
  // The carrier in service: the tactic and its empty army stay.
  tactic->Think();
  ASSERT_EQ(AIObjectOf(handle), tactic);
  EXPECT_EQ(AIObjectOf(armyHandle), army);
  tactic->Think();
  ASSERT_EQ(AIObjectOf(handle), tactic);
  // The carrier leaves its army (which goes with its last member): the
  // next think ends both.
  AIArmyElementOf(carrier, false)->LeaveArmy();
  tactic->Think();
  EXPECT_EQ(AIObjectOf(handle), nullptr);
  EXPECT_EQ(AIObjectOf(armyHandle), nullptr);
}

TEST_F(AITacticsArmyDestinationCarried, UnitsJoinACarriedArmyInTheFirstPhasesWhileTheTransporterHasRoom) {
  // The transporter holds two; a worker takes one place.
  SEntityType* transporter = GetPlayerEntityType(TT_TOWER, kArmySlot);
  SEntityType* worker = GetPlayerEntityType(TT_WORKER, kArmySlot);
  ASSERT_EQ(AITransportType(&Player()), transporter);
  transporter->OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  transporter->OnGarrisonShell->cNumMaxGarrisoner = 2;
  worker->GarrisonShell = std::make_unique<GarrisonShell>();
  worker->GarrisonShell->cOccupiedSpace = 1;
  CAITactics_ArmyDestination* tactic = Tactic();
  tactic->SetDestination(At(40, 40), 12.0f, true);
  CAIArmyTransporterDestination* transport = tactic->GetTransport();
  ASSERT_NE(transport, nullptr);
  const struct {
    DWORD phase;
    int members;
    bool joins;
  } cases[] = {
      {0, 0, true}, {1, 0, true}, {2, 0, false}, {5, 0, false},
      {1, 1, true}, {1, 2, false}, {0, 2, false},
  };
  int members = 0;
  for (const auto& c : cases) {
    for (; members < c.members; ++members) Join(tactic, static_cast<SHORT>(20 + 2 * members), 20);
    transport->m_ePhase = c.phase;
    EXPECT_EQ(tactic->CanJoin(), c.joins) << c.phase << " " << c.members;
  }
  tactic->Delete();
  transporter->OnGarrisonShell.reset();
  worker->GarrisonShell.reset();
}

}  // namespace
