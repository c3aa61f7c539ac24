// The base list's record: a list with every kind of base saved and read
// back to the same bytes, a record made by hand from its layout, and
// refused records (a count past the bytes, a member outside the entity
// table, a member whose record another player holds) that leave no base
// behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/objects/AISave.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

class AIBaseListSave : public AIEconomy {
 protected:
  void SetUp() override {
    InitFastMathTables();
    AIEconomy::SetUp();
    world.TypeOf(kAIEcoTownHall).dwFlags |= kAIMainBuildingFlag;
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = kRelationEnemy;
  }
  CAIE_Building* Building(DWORD type, BYTE owner, SHORT x, SHORT y) {
    SEntity* entity = world.SpawnOf(type, owner, x, y);
    m_Records.push_back(&Bind(entity));
    return bases->RegisterBuilding(m_Records.back(), true);
  }
  std::vector<BYTE> SaveList(CAIP_BaseList& list) {
    return Bytes([&](CXxxMemStream& stream) {
      AISetStreamPlayer(&stream, player);
      player->m_pCurrentArchive = &stream;
      list.SaveLoad(stream);
      player->m_pCurrentArchive = nullptr;
      AISetStreamPlayer(nullptr, nullptr);
    });
  }
  // A new list in the player's place, with the known buildings (not
  // classified), read from the bytes; the code thrown (0 when none).
  DWORD LoadList(std::vector<BYTE> bytes) {
    player->m_pBaseList = nullptr;
    if (bases != nullptr) bases->Delete();
    bases = AINew<CAIP_BaseList>(player, player);
    player->m_pBaseList = bases;
    for (SAIEntity* record : m_Records) bases->RegisterBuilding(record, false);
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    DWORD code = 0;
    try {
      bases->SaveLoad(stream);
    } catch (CXxxCException& e) {
      code = e.GetCode();
    }
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return code;
  }
  // The little-endian writers of the hand-made records.
  static void U32(std::vector<BYTE>& out, DWORD value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
  }
  static void U16(std::vector<BYTE>& out, WORD value) {
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
  }
  static void F32(std::vector<BYTE>& out, float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    U32(out, bits);
  }
  // The next check word of the record.
  void Check(std::vector<BYTE>& out) { F32(out, kAICheckWordBase + static_cast<float>(m_dwChecks++)); }

  std::vector<SAIEntity*> m_Records;
  DWORD m_dwChecks = 0;
};

TEST_F(AIBaseListSave, EveryKindOfBaseIsSavedInOrderAndReadBackToTheSameBytes) {
  CAIE_Building* hall = Building(kAIEcoTownHall, kAITestSlot, 10, 10);
  Building(kAIEcoBarracks, kAITestSlot, 14, 10);
  Building(kAIEcoTownHall, kAITestSlot, 50, 50);
  bases->CreateInitialBases();
  ASSERT_EQ(bases->GetBases().size(), 2u);
  Building(kAIEcoBarracks, kAITestEnemySlot, 30, 40);
  Building(kAIEcoTower, kAIPassiveNeutralSlot, 40, 20);
  bases->CreatePlan(Cell(20, 30), &world.TypeOf(kAIEcoTownHall));
  bases->m_adwValues[0] = 11;
  bases->m_adwValues[1] = 22;
  bases->m_adwValues[2] = 33;
  bases->m_adwValues[3] = 44;
  bases->m_adwValues[4] = 55;
  const std::vector<BYTE> saved = SaveList(*bases);
  ASSERT_EQ(LoadList(saved), 0u);
  ASSERT_EQ(bases->GetBases().size(), 2u);
  ASSERT_EQ(bases->GetPlans().size(), 1u);
  ASSERT_EQ(bases->GetEnemyBases().size(), 1u);
  ASSERT_EQ(bases->GetNeutralBases().size(), 1u);
  EXPECT_EQ(bases->GetBases()[0]->GetMemberCount(), 2u);
  EXPECT_EQ(bases->GetBases()[0]->GetMainBuilding()->GetRecord(), hall->GetRecord());
  EXPECT_EQ(bases->GetBases()[1]->GetName(), std::string(" ") + player->GetPlayerName() + " 2.Base");
  EXPECT_NE(bases->GetBases()[0]->GetLobbyArmy(), nullptr);
  EXPECT_EQ(bases->GetPlans()[0]->m_pType, &world.TypeOf(kAIEcoTownHall));
  EXPECT_EQ(bases->GetLastEyeTowerTime(), 55u);
  EXPECT_EQ(bases->m_adwValues[3], 44u);
  EXPECT_EQ(bases->m_dwEnemyCounter, 2u);
  EXPECT_EQ(SaveList(*bases), saved);
  // The values after the first check: first, second, third, fifth, fourth.
  ASSERT_GE(saved.size(), 24u);
  const DWORD expected[5] = {11, 22, 33, 55, 44};
  for (int i = 0; i < 5; ++i) {
    DWORD value = 0;
    std::memcpy(&value, saved.data() + 4 + 4 * i, 4);
    EXPECT_EQ(value, expected[i]) << i;
  }
}

TEST_F(AIBaseListSave, AHandMadeRecordWithOneEnemyBaseIsRead) {
  player->GetObjectIdTable().nextId = 50;
  std::vector<BYTE> bytes;
  Check(bytes);
  for (DWORD value : {1u, 2u, 3u, 5u, 4u}) U32(bytes, value);
  U32(bytes, 7);  // enemy counter
  U32(bytes, 9);  // neutral counter
  Check(bytes);
  U32(bytes, 0);  // own bases
  Check(bytes);
  U32(bytes, 0);  // base plans
  Check(bytes);
  U32(bytes, 1);  // enemy bases
  // The base: check, id, check; check; the name; flags; position; radius;
  // the members.
  Check(bytes);
  U32(bytes, 40);
  Check(bytes);
  Check(bytes);
  Check(bytes);
  U32(bytes, 4);
  for (char c : std::string("E 6")) bytes.push_back(static_cast<BYTE>(c));
  bytes.push_back(0);
  Check(bytes);
  U32(bytes, 0);
  const EntityId map = world.MapEntity()->Id;
  bytes.push_back(static_cast<BYTE>(map.kind));
  bytes.push_back(0);
  U16(bytes, map.wId);
  U32(bytes, map.uqId);
  U16(bytes, 30);
  U16(bytes, 12);
  U16(bytes, 0);
  U16(bytes, 0);
  F32(bytes, 15.0f);
  F32(bytes, 6.0f);
  F32(bytes, 0.0f);
  F32(bytes, 0.0f);  // radius
  Check(bytes);
  bytes.push_back(0);
  U32(bytes, 0);  // members
  Check(bytes);
  U32(bytes, 0);  // neutral bases
  Check(bytes);
  ASSERT_EQ(LoadList(bytes), 0u);
  ASSERT_EQ(bases->GetEnemyBases().size(), 1u);
  CAIP_BaseEnemy* enemy = bases->GetEnemyBases()[0];
  EXPECT_EQ(enemy->GetName(), "E 6");
  EXPECT_EQ(enemy->GetHandle().id, 40u);
  MapPos pos;
  EXPECT_TRUE(enemy->GetMapPos(&pos)->Equals(Cell(30, 12)));
  EXPECT_EQ(bases->m_dwEnemyCounter, 7u);
  EXPECT_EQ(bases->m_adwValues[3], 4u);
  EXPECT_EQ(bases->GetLastEyeTowerTime(), 5u);
  // Written again: the same bytes.
  EXPECT_EQ(SaveList(*bases), bytes);
}

TEST_F(AIBaseListSave, ACountPastTheBytesAndAMemberOutsideTheTableAreRefusedAndLeaveNoBase) {
  Building(kAIEcoTownHall, kAITestSlot, 10, 10);
  bases->CreateInitialBases();
  const std::vector<BYTE> saved = SaveList(*bases);
  // The own-base count sits after the check, five values, two counters
  // and a check.
  constexpr size_t kOwnCount = 4 + 20 + 8 + 4;
  {
    std::vector<BYTE> bytes = saved;
    bytes[kOwnCount] = 0xFF;
    bytes[kOwnCount + 1] = 0x0F;
    EXPECT_EQ(LoadList(bytes), XXX_E_STREAMREAD);
    EXPECT_TRUE(bases->GetBases().empty());
    // The buildings stay known, outside any base.
    ASSERT_NE(bases->FindBuilding(m_Records[0]), nullptr);
    EXPECT_EQ(bases->FindBuilding(m_Records[0])->GetBase(), nullptr);
  }
  {
    // The chain's limit of 4096 bases: at it the bytes run out, past it the
    // count itself is refused.
    for (const auto& [count, code] : {std::pair<DWORD, DWORD>{4096, XXX_E_STREAMREAD}, {4097, XXX_E_BADFORMAT}}) {
      std::vector<BYTE> bytes = saved;
      std::memcpy(bytes.data() + kOwnCount, &count, 4);
      EXPECT_EQ(LoadList(bytes), code) << count;
      EXPECT_TRUE(bases->GetBases().empty());
    }
  }
  {
    // The member's entity id: its slot at the table's size.
    std::vector<BYTE> bytes = saved;
    ASSERT_EQ(LoadList(saved), 0u);
    ASSERT_EQ(bases->GetBases().size(), 1u);
    const SEntity* hall = bases->GetBases()[0]->GetFirstMember()->GetEntity();
    // Find the 8-byte id of the hall in the record.
    size_t at = 0;
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
      DWORD unique = 0;
      WORD slot = 0;
      std::memcpy(&slot, bytes.data() + i + 2, 2);
      std::memcpy(&unique, bytes.data() + i + 4, 4);
      if (bytes[i] == hall->Id.kind && bytes[i + 1] == 0 && slot == hall->Id.wId && unique == hall->Id.uqId) at = i;
    }
    ASSERT_NE(at, 0u);
    bytes[at + 2] = static_cast<BYTE>(kEntityTableSize & 0xFF);
    bytes[at + 3] = static_cast<BYTE>(kEntityTableSize >> 8);
    EXPECT_EQ(LoadList(bytes), XXX_E_BADFORMAT);
    EXPECT_TRUE(bases->GetBases().empty());
  }
}

// A member's record is read from this player's table; a record that another
// player (or none) holds there is refused, and so is the whole list.
TEST_F(AIBaseListSave, AMemberWhoseRecordAnotherPlayerHoldsIsRefusedAndLeavesNoBase) {
  Building(kAIEcoTownHall, kAITestSlot, 10, 10);
  Building(kAIEcoBarracks, kAITestSlot, 14, 10);
  bases->CreateInitialBases();
  ASSERT_EQ(bases->GetBases().size(), 1u);
  ASSERT_EQ(bases->GetBases()[0]->GetMemberCount(), 2u);
  ASSERT_EQ(bases->GetBases()[0]->GetFirstMember()->GetRecord(), m_Records[0]);
  const std::vector<BYTE> saved = SaveList(*bases);
  CAIPlayer& other = NewPlayer(kAITestEnemySlot);
  for (CAIPlayer* holder : {&other, static_cast<CAIPlayer*>(nullptr)}) {
    // The second member: the first was read and joined the base already.
    m_Records[1]->pAIPlayer = holder;
    EXPECT_EQ(LoadList(saved), XXX_E_BADFORMAT) << (holder != nullptr ? "another player" : "none");
    EXPECT_TRUE(bases->GetBases().empty());
    ASSERT_NE(bases->FindBuilding(m_Records[0]), nullptr);
    EXPECT_EQ(bases->FindBuilding(m_Records[0])->GetBase(), nullptr);
    m_Records[1]->pAIPlayer = player;
  }
  // The player's own records: the same list reads.
  ASSERT_EQ(LoadList(saved), 0u);
  ASSERT_EQ(bases->GetBases().size(), 1u);
  EXPECT_EQ(bases->GetBases()[0]->GetMemberCount(), 2u);
}

TEST_F(AIBaseListSave, AnIdNeverGivenAShiftedChainAndATypeOutsideItsTableAreRefused) {
  // An empty list: the first chain's check word stands at 32.
  const std::vector<BYTE> empty = SaveList(*bases);
  ASSERT_EQ(empty.size(), 68u);
  // A list with one own base (its object id after the chain's check, the
  // count and the base's first check), and one with a plan alone, whose
  // founding type's index stands 32 bytes before the list's end (then its
  // table number, a check, and the two last chains and the closing check).
  Building(kAIEcoTownHall, kAITestSlot, 10, 10);
  bases->CreateInitialBases();
  const std::vector<BYTE> withBase = SaveList(*bases);
  constexpr size_t kBaseId = 4 + 20 + 8 + 4 + 4 + 4;
  ASSERT_EQ(LoadList(std::vector<BYTE>(empty)), 0u);
  bases->CreatePlan(Cell(20, 30), &world.TypeOf(kAIEcoTownHall));
  const std::vector<BYTE> withPlan = SaveList(*bases);
  const DWORD nextId = player->GetObjectIdTable().nextId;
  struct SCase {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  auto put = [](std::vector<BYTE> bytes, size_t at, DWORD value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  std::vector<BYTE> shifted = empty;
  // The own bases' check word left out: the count reads the check word
  // of the plans, far past the chain's limit.
  shifted.erase(shifted.begin() + 32, shifted.begin() + 36);
  const SCase cases[] = {
      {"the base's id at the table's next id", put(withBase, kBaseId, nextId), XXX_E_BADFORMAT},
      {"the base's id past it", put(withBase, kBaseId, nextId + 100), XXX_E_BADFORMAT},
      {"a chain's check word out of its place", shifted, XXX_E_BADFORMAT},
      {"the plan's type index outside its table", put(withPlan, withPlan.size() - 32, 0xFFFFu), XXX_E_BADFORMAT},
      {"the plan's presence byte above 1", [&] {
         std::vector<BYTE> bytes = withPlan;
         bytes[withPlan.size() - 33] = 2;
         return bytes;
       }(),
       XXX_E_BADFORMAT},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(LoadList(c.bytes), c.code) << c.what;
    // A refused record leaves the list without bases, its buildings known.
    EXPECT_TRUE(bases->GetBases().empty()) << c.what;
    EXPECT_TRUE(bases->GetPlans().empty()) << c.what;
    ASSERT_NE(bases->FindBuilding(m_Records[0]), nullptr) << c.what;
    EXPECT_EQ(bases->FindBuilding(m_Records[0])->GetBase(), nullptr) << c.what;
  }
  // The unchanged records read.
  EXPECT_EQ(LoadList(std::vector<BYTE>(withPlan)), 0u);
  EXPECT_EQ(bases->GetPlans().size(), 1u);
  EXPECT_EQ(LoadList(std::vector<BYTE>(withBase)), 0u);
  EXPECT_EQ(bases->GetBases().size(), 1u);
}

}  // namespace
