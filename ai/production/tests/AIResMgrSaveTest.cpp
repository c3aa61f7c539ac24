// The resource manager's saved record: its layout against bytes laid out
// by hand, the same bytes after a load, the lists' saved order, the
// refusals of a bad record with their codes and what a refusal leaves; and
// the manager's step taken by the player's think.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/production/AIResMgr.h"
#include "core/objects/VirtualClassType.h"
#include "world/entities/Entity.h"

namespace {

// The class ids of the record (the registry's sorted names).
constexpr DWORD kResMgrClassId = 24;
constexpr DWORD kChainClassId = 204;
constexpr DWORD kAIClassClassId = 7;
// The first two check words of a stream.
constexpr float kCheck0 = 34712.9296875f;
constexpr float kCheck1 = 34713.9296875f;

// Little-endian bytes laid out field by field.
struct SBytes {
  std::vector<BYTE> v;
  SBytes& U8(BYTE value) {
    v.push_back(value);
    return *this;
  }
  SBytes& U16(WORD value) { return U8(static_cast<BYTE>(value)).U8(static_cast<BYTE>(value >> 8)); }
  SBytes& U32(DWORD value) { return U16(static_cast<WORD>(value)).U16(static_cast<WORD>(value >> 16)); }
  SBytes& F32(float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
  }
  SBytes& Id(const EntityId& id) { return U8(static_cast<BYTE>(id.kind)).U8(0).U16(id.wId).U32(id.uqId); }
  SBytes& Zeros(std::size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
};

class AIResMgrSave : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    manager = AIGetResMgr(player);
  }
  // The manager goes; the bytes are read by its class's creator as the
  // player's load does (the class id first); the code thrown, 0 for none.
  CAIP_ResMgr* LoadManager(std::vector<BYTE> bytes, DWORD* code) {
    if (player->m_pResMgr != nullptr) {
      player->m_pResMgr->Delete();
      player->m_pResMgr = nullptr;
      manager = nullptr;
    }
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    CAIP_ResMgr* loaded = nullptr;
    *code = 0;
    try {
      CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(XxxReadDword(stream));
      loaded = type != nullptr && type->creator != nullptr ? dynamic_cast<CAIP_ResMgr*>(type->creator(stream)) : nullptr;
      if (loaded == nullptr) *code = XXX_E_FAIL;
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    player->m_pResMgr = loaded;
    manager = loaded;
    return loaded;
  }
  static std::vector<CAIE*> Members(const CAIP* list) {
    std::vector<CAIE*> members;
    for (const _VElement* node = list->GetElements().head; node != nullptr; node = node->next)
      members.push_back(static_cast<const CAIElementLink*>(node)->m_pElement);
    return members;
  }
  // A manager with every field of its record set: paused, plan kind 2, its
  // timer fired at 5,000 ms with a delay, harvest statistics, two depots
  // with statistics (the first naming a best source), a gatherer and a
  // source.
  void FillManager() {
    hall1 = Depot(30, 30);
    hall2 = Depot(60, 30);
    gatherer = Gatherer(10, 10);
    source = Source(40, 40, 0, 500.0f);
    // Bound as the game binds them: a load gathers the elements of the
    // bound records.
    for (CAIE* element : {static_cast<CAIE*>(hall1), static_cast<CAIE*>(hall2), static_cast<CAIE*>(gatherer),
                          static_cast<CAIE*>(source)})
      player->LinkBoundRecord(element->GetRecord());
    SAIDepotStats stats;
    stats.aKinds[0].wCount0 = 4;
    stats.aKinds[0].wPlaces0 = 7;
    stats.aKinds[0].fMean0 = 55.5f;
    stats.aKinds[0].eidBest0 = source->GetEntity()->Id;
    stats.aKinds[0].fBest0 = 3.25f;
    stats.aKinds[3].wCount1 = 1;
    stats.aKinds[3].wPlaces1 = 2;
    stats.aKinds[3].fMean1 = 12.0f;
    hall1->SetStats(stats);
    SAIHarvestStats harvest;
    harvest.aEntries[1][0] = {3, 2.5f};
    harvest.aEntries[1][2] = {3, 2.5f};
    harvest.aEntries[3][1] = {1, 0.75f};
    manager->GetHarvesterList()->SetHarvestStats(harvest);
    manager->SetPaused(true);
    manager->SetWorkerPlan(nullptr, 2);
    player->m_bThinking = 1;
    player->m_dwClock = 5000;
    ASSERT_TRUE(manager->GetDropOffRegister() != nullptr);
    // The manager's own timer, through a step while not paused.
    manager->SetPaused(false);
    manager->Step();
    player->m_bThinking = 0;
    // The step counted again: the statistics are set after it.
    hall1->SetStats(stats);
    manager->GetHarvesterList()->SetHarvestStats(harvest);
    manager->GetDropOffRegister()->RebuildSummary();
    manager->SetPaused(true);
  }
  // The record FillManager gives, laid out by hand.
  std::vector<BYTE> Fixture() const {
    SBytes b;
    b.U32(kResMgrClassId).F32(kCheck0).U32(manager->GetHandle().id).F32(kCheck1);
    b.U32(kChainClassId).U32(0);
    b.U8(1).U8(2);
    b.U32(1000).U32(5000).U32(0);
    for (int kind = 0; kind < 4; ++kind)
      for (int entry = 0; entry < 3; ++entry) {
        const bool gold1 = kind == 1 && entry != 1;
        const bool gem = kind == 3 && entry == 1;
        b.U16(gold1 ? 3 : gem ? 1 : 0).F32(gold1 ? 2.5f : gem ? 0.75f : 0.0f);
      }
    b.U32(2);
    b.Id(hall1->GetEntity()->Id);
    b.U16(4).U16(7).F32(55.5f).U16(0).U16(0).F32(0.0f).Id(source->GetEntity()->Id).F32(3.25f).Zeros(8).F32(0.0f);
    b.Zeros(2 * 40);
    b.U16(0).U16(0).F32(0.0f).U16(1).U16(2).F32(12.0f).Zeros(8).F32(0.0f).Zeros(8).F32(0.0f);
    b.Id(hall2->GetEntity()->Id).Zeros(4 * 40);
    b.U32(1).Id(gatherer->GetEntity()->Id);
    b.U32(1).Id(source->GetEntity()->Id);
    return b.v;
  }
  // The offset of the request count, of the pause byte, of the interval,
  // of the depot count and of the gatherer count in that record.
  static constexpr std::size_t kRequestCount = 20;
  static constexpr std::size_t kPause = 24;
  static constexpr std::size_t kInterval = 26;
  static constexpr std::size_t kDepotCount = 38 + 72;
  static constexpr std::size_t kGathererCount = kDepotCount + 4 + 2 * 168;

  static void PutU32(std::vector<BYTE>& bytes, std::size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
  }

  CAIP_ResMgr* manager = nullptr;
  CAIE_Depot* hall1 = nullptr;
  CAIE_Depot* hall2 = nullptr;
  CAIE_Gatherer* gatherer = nullptr;
  CAIE_Source* source = nullptr;
};

TEST_F(AIResMgrSave, TheRecordHasTheLayoutOfTheFixtureAndReadsBackToTheSameBytes) {
  FillManager();
  const std::vector<BYTE> fixture = Fixture();
  const std::vector<BYTE> saved = Save(manager);
  ASSERT_EQ(saved, fixture);
  const DWORD id = manager->GetHandle().id;
  DWORD code = 0;
  CAIP_ResMgr* loaded = LoadManager(fixture, &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetHandle().id, id);
  EXPECT_TRUE(loaded->IsPaused());
  EXPECT_EQ(loaded->GetRequests().count, 0);
  EXPECT_EQ(loaded->GetHarvesterList()->GetHarvestStats().aEntries[1][2].wCount, 3);
  EXPECT_EQ(loaded->GetHarvesterList()->GetHarvestStats().aEntries[3][1].fRate, 0.75f);
  EXPECT_EQ(hall1->GetStats().aKinds[0].wPlaces0, 7);
  EXPECT_TRUE(hall1->GetStats().aKinds[0].eidBest0.SameEntity(source->GetEntity()->Id));
  // The summary follows from the loaded statistics.
  const SAIDropOffSummary& summary = loaded->GetDropOffRegister()->GetSummary();
  EXPECT_EQ(summary.aRows[0].aSlots[0].wGatherers, 7);
  EXPECT_EQ(summary.aRows[0].aBest[0].pDropOff, hall1->GetEntity());
  EXPECT_EQ(summary.aRows[3].aSlots[1].wSources, 1);
  EXPECT_EQ(Save(loaded), fixture);
  // The loaded timer goes on from the saved firing: not due before 6,000.
  loaded->SetPaused(false);
  player->m_bThinking = 1;
  player->m_dwClock = 5999;
  loaded->Step();
  EXPECT_EQ(hall1->GetStats().aKinds[0].wPlaces0, 7);
  player->m_dwClock = 6000;
  loaded->Step();
  player->m_bThinking = 0;
  EXPECT_EQ(hall1->GetStats().aKinds[0].wPlaces0, 0);
}

TEST_F(AIResMgrSave, TheListsTakeTheirSavedOrder) {
  FillManager();
  std::vector<BYTE> bytes = Fixture();
  // The two depot entries change places; a third names an entity that has
  // no member (its fields are read and dropped).
  const std::size_t first = kDepotCount + 4;
  std::vector<BYTE> swapped(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first));
  swapped.insert(swapped.end(), bytes.begin() + static_cast<std::ptrdiff_t>(first + 168),
                 bytes.begin() + static_cast<std::ptrdiff_t>(first + 2 * 168));
  swapped.insert(swapped.end(), bytes.begin() + static_cast<std::ptrdiff_t>(first),
                 bytes.begin() + static_cast<std::ptrdiff_t>(first + 168));
  SBytes stranger;
  EntityId nobody;
  nobody.kind = 1;
  nobody.wId = 999;
  nobody.uqId = 4242;
  stranger.Id(nobody).Zeros(4 * 40);
  stranger.v[8] = 9;
  swapped.insert(swapped.end(), stranger.v.begin(), stranger.v.end());
  swapped.insert(swapped.end(), bytes.begin() + static_cast<std::ptrdiff_t>(first + 2 * 168), bytes.end());
  PutU32(swapped, kDepotCount, 3);
  DWORD code = 0;
  CAIP_ResMgr* loaded = LoadManager(swapped, &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  const std::vector<CAIE*> depots = Members(loaded->GetDropOffRegister());
  ASSERT_EQ(depots.size(), 2u);
  EXPECT_EQ(depots[0], hall2);
  EXPECT_EQ(depots[1], hall1);
  EXPECT_EQ(hall1->GetStats().aKinds[0].wCount0, 4);
  // A member the record does not name goes after the named ones.
  std::vector<BYTE> none = Fixture();
  none.erase(none.begin() + static_cast<std::ptrdiff_t>(first), none.begin() + static_cast<std::ptrdiff_t>(first + 168));
  PutU32(none, kDepotCount, 1);
  loaded = LoadManager(none, &code);
  ASSERT_EQ(code, 0u);
  const std::vector<CAIE*> again = Members(loaded->GetDropOffRegister());
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0], hall2);
  EXPECT_EQ(again[1], hall1);
}

// A source that ran dry but still stands keeps its element in a running
// game; a loaded game's set-up gives it none (it holds nothing), so the
// read of the sources' list makes it again in its saved place. A source
// that died is not made again.
TEST_F(AIResMgrSave, ASourceThatRanDryGetsItsElementBackInItsSavedPlace) {
  FillManager();
  CAIE_Source* wood = Source(44, 44, 1, 50.0f);
  player->LinkBoundRecord(wood->GetRecord());
  SEntity* dry = source->GetEntity();
  SEntity* other = wood->GetEntity();
  Give(dry, ED_ONGATHER);
  Give(other, ED_ONGATHER);
  ASSERT_EQ(Members(manager->GetResPlanner3()), (std::vector<CAIE*>{source, wood}));
  const std::vector<BYTE> bytes = Save(manager);
  // The gold ran out; the load's set-up left its record without element.
  SAITestEconomy::resources[dry].amount = 0.0f;
  SAIEntity& record = *source->GetRecord();
  record.apElements[eAIElementResourceSource] = nullptr;
  source->Delete();
  DWORD code = 99;
  CAIP_ResMgr* loaded = LoadManager(bytes, &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  auto* again = dynamic_cast<CAIE_Source*>(record.apElements[eAIElementResourceSource]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetEntity(), dry);
  EXPECT_FALSE(again->HasAnySlot());
  EXPECT_EQ(Members(loaded->GetResPlanner3()), (std::vector<CAIE*>{again, wood}));
  // The wood source died: nothing is made for it, the dry one keeps its
  // element and place.
  SAIEntity& woodRecord = *wood->GetRecord();
  woodRecord.apElements[eAIElementResourceSource] = nullptr;
  wood->Delete();
  other->DeadTime = 1;
  loaded = LoadManager(bytes, &code);
  ASSERT_EQ(code, 0u);
  EXPECT_EQ(woodRecord.apElements[eAIElementResourceSource], nullptr);
  EXPECT_EQ(Members(loaded->GetResPlanner3()), (std::vector<CAIE*>{again}));
  other->DeadTime = 0;
  player->UnlinkBoundRecord(&woodRecord);
}

TEST_F(AIResMgrSave, BadRecordsAreRefusedWithTheirCodes) {
  FillManager();
  const std::vector<BYTE> good = Fixture();
  const std::size_t left = good.size() - (kRequestCount + 4);
  auto with = [&](std::size_t at, DWORD value) {
    std::vector<BYTE> bytes = good;
    PutU32(bytes, at, value);
    return bytes;
  };
  // A request where the chain was empty: the class id that follows the
  // count (the pause byte, plan kind and the interval's low half) is read
  // as the request's.
  auto request = [&](DWORD classId) {
    std::vector<BYTE> bytes = with(kRequestCount, 1);
    SBytes id;
    id.U32(classId);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(kRequestCount + 4), id.v.begin(), id.v.end());
    return bytes;
  };
  std::vector<BYTE> pause = good;
  pause[kPause] = 2;
  std::vector<BYTE> truncated(good.begin(), good.end() - 3);
  const DWORD requestId = XxxFindVirtualClassType("CResourceRequest")->GetIndex();
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"the chain's class id", with(kRequestCount - 4, kAIClassClassId), XXX_E_BADFORMAT},
      {"as many requests as the bytes hold", with(kRequestCount, static_cast<DWORD>(left / 40)), XXX_E_BADFORMAT},
      {"one request more", with(kRequestCount, static_cast<DWORD>(left / 40 + 1)), XXX_E_STREAMREAD},
      {"a count past every byte", with(kRequestCount, 0xFFFFFFFFu), XXX_E_STREAMREAD},
      {"a request of an unknown class", request(9999), XXX_E_BADFORMAT},
      {"a request of another class", request(kAIClassClassId), XXX_E_BADFORMAT},
      {"a request read from the fields after the chain", request(requestId), XXX_E_BADFORMAT},
      {"a pause byte of 2", pause, XXX_E_BADFORMAT},
      {"another step interval", with(kInterval, 999), XXX_E_BADFORMAT},
      {"depots past the bytes left", with(kDepotCount, 0x00100000u), XXX_E_STREAMREAD},
      {"gatherers past the bytes left", with(kGathererCount, 5), XXX_E_STREAMREAD},
      {"a cut record", truncated, XXX_E_STREAMREAD},
  };
  for (const auto& c : cases) {
    DWORD code = 0;
    EXPECT_EQ(LoadManager(c.bytes, &code), nullptr) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    // The elements belong to no list of the refused manager.
    for (CAIE* element : {static_cast<CAIE*>(hall1), static_cast<CAIE*>(hall2), static_cast<CAIE*>(gatherer),
                          static_cast<CAIE*>(source)})
      EXPECT_EQ(element->GetPart(), nullptr) << c.what;
  }
  // The gatherers' count at the bytes left reads (the source list then
  // runs out of bytes).
  DWORD code = 0;
  EXPECT_EQ(LoadManager(with(kGathererCount, 2), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  CAIP_ResMgr* loaded = LoadManager(good, &code);
  EXPECT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Members(loaded->GetDropOffRegister()).size(), 2u);
  EXPECT_EQ(hall1->GetPart(), loaded->GetDropOffRegister());
}

class AIResMgrThink : public AIEconomy {};

TEST_F(AIResMgrThink, ThePlayersThinkStepsTheManagerOnceASecond) {
  CAIP_ResMgr* manager = AIGetResMgr(player);
  // The first think's set-up (every entity bound anew) is not this test's.
  player->m_bFirstThink = 0;
  auto harvesting = [&](SHORT x) {
    CAIE_Gatherer* worker = Gatherer(x, 5);
    SAITestEconomy::workers[worker->GetEntity()].harvesting = 1;
    SAITestEconomy::workers[worker->GetEntity()].phase = 0;
  };
  auto count = [&] { return manager->GetHarvesterList()->GetHarvestStats().aEntries[1][2].wCount; };
  harvesting(5);
  // Frame 4 is no think frame.
  ThinkAt(*player, 4, 3000);
  EXPECT_EQ(count(), 0);
  ThinkAt(*player, 3, 3000);
  EXPECT_EQ(count(), 1);
  harvesting(6);
  ThinkAt(*player, 6, 3999);
  EXPECT_EQ(count(), 1);
  ThinkAt(*player, 9, 4000);
  EXPECT_EQ(count(), 2);
  // Paused, the think leaves it.
  harvesting(7);
  manager->SetPaused(true);
  ThinkAt(*player, 12, 9000);
  EXPECT_EQ(count(), 2);
  manager->SetPaused(false);
  ThinkAt(*player, 15, 9000);
  EXPECT_EQ(count(), 3);
}

}  // namespace
