// The expansion fields: the gold sources of the resource manager's source
// list grouped with what a worker reaches from a first one, in list order,
// each source in one field only, and the gem mines of a field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ai/AIComponent.h"
#include "ai/analysis/AIFieldExpSpots.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/objects/AISave.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"

namespace {

// The reach the tests give: every listed entity within the limit of the
// seed (the larger of the cell differences) on the seed's side of a wall
// at column 32, in list order; a listed entity is visited twice when
// twice is set.
struct SAIFieldWorld {
  static inline std::vector<SEntity*> entities;
  static inline float lastLimit = 0.0f;
  static inline int reaches = 0;
  static inline bool twice = false;
  static const SAIFieldFacts& Facts() {
    static const SAIFieldFacts s_Facts = {
        .pfnReach =
            [](CAIPlayer*, SEntity* seed, float limit, void (*visit)(SEntity*, void*), void* context) {
              lastLimit = limit;
              ++reaches;
              for (SEntity* e : entities) {
                const LONG d = std::max(std::abs(e->mpPos.sp.x - seed->mpPos.sp.x),
                                        std::abs(e->mpPos.sp.y - seed->mpPos.sp.y));
                if ((e->mpPos.sp.x < 32) != (seed->mpPos.sp.x < 32) || static_cast<float>(d) > limit) continue;
                visit(e, context);
                if (twice) visit(e, context);
              }
            },
        .pfnIsGoldSource = nullptr,
        .pfnIsGemMine = nullptr,
    };
    return s_Facts;
  }
};

class AIFieldExpSpotsTest : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    SAIFieldWorld::entities.clear();
    SAIFieldWorld::reaches = 0;
    SAIFieldWorld::twice = false;
    // The world's own kinds (resource kind and garrison from the economy's
    // facts), the tests' reach.
    facts = SAIFieldWorld::Facts();
    const SAIFieldFacts& world = AIFieldFacts();
    facts.pfnIsGoldSource = world.pfnIsGoldSource;
    facts.pfnIsGemMine = world.pfnIsGemMine;
    AISetFieldFacts(&facts);
  }
  void TearDown() override {
    AISetFieldFacts(nullptr);
    g_AISpotTables.Reset();
    AIEconomy::TearDown();
  }
  // A source element of the kind at the cell, listed for the reach; a
  // host when garrison is set.
  CAIE_Source* Put(SHORT x, SHORT y, LONG kind, bool garrison = false) {
    CAIE_Source* source = Source(x, y, kind, 100.0f);
    SAITestEconomy::resources[source->GetEntity()].host = garrison;
    SAIFieldWorld::entities.push_back(source->GetEntity());
    return source;
  }
  // The handles of a field's entries as their entities.
  static std::vector<SEntity*> Entities(const std::vector<CAIFieldExpSpots::CField>& entries) {
    std::vector<SEntity*> out;
    for (const CAIFieldExpSpots::CField& entry : entries) out.push_back(entry.hRecord.pRecord->pEntity);
    return out;
  }
  CAIFieldExpSpots* Fields() {
    fields = AINew<CAIFieldExpSpots>(player, player);
    return fields;
  }
  void DeleteFields() {
    if (fields != nullptr) fields->Delete();
    fields = nullptr;
  }
  SAIFieldFacts facts;
  CAIFieldExpSpots* fields = nullptr;
};

TEST_F(AIFieldExpSpotsTest, SourcesAWorkerReachesFromTheSeedShareItsFieldInListOrder) {
  // Listed: a gold source, a second 30 cells on, a gold host (kind 0 in a
  // garrison: no source), a third across the wall, a gem mine 20 from the
  // first, a kind-3 source without a garrison (no mine), wood, and a gold
  // source 45 from the first but 15 from the second (reached from neither
  // seed: the search is the first one's).
  CAIE_Source* gold1 = Put(2, 10, 0);
  CAIE_Source* gold2 = Put(30, 10, 0);
  CAIE_Source* host = Put(10, 12, 0, true);
  CAIE_Source* island = Put(40, 10, 0);
  CAIE_Source* gem = Put(2, 30, 3, true);
  CAIE_Source* loose = Put(4, 30, 3, false);
  CAIE_Source* wood = Put(6, 6, 1);
  CAIE_Source* far = Put(2, 52, 0);
  CAIFieldExpSpots* object = Fields();
  object->Update();
  EXPECT_EQ(SAIFieldWorld::lastLimit, CAIFieldExpSpots::kReachLimit);
  ASSERT_EQ(object->GetSpots().size(), 3u);
  const CAIFieldExpSpots::CSpot* first = object->GetSpots()[0];
  EXPECT_EQ(Entities(first->GetSources()), (std::vector<SEntity*>{gold1->GetEntity(), gold2->GetEntity()}));
  EXPECT_EQ(Entities(first->GetMines()), (std::vector<SEntity*>{gem->GetEntity()}));
  EXPECT_EQ(Entities(object->GetSpots()[1]->GetSources()), (std::vector<SEntity*>{island->GetEntity()}));
  EXPECT_TRUE(object->GetSpots()[1]->GetMines().empty());
  EXPECT_EQ(Entities(object->GetSpots()[2]->GetSources()), (std::vector<SEntity*>{far->GetEntity()}));
  // The gem mine lies 22 from the third field's seed as well: mines are
  // listed by every field that reaches them, the link is the last one's.
  EXPECT_EQ(Entities(object->GetSpots()[2]->GetMines()), (std::vector<SEntity*>{gem->GetEntity()}));
  // Each field's search ran once: the second source started none.
  EXPECT_EQ(SAIFieldWorld::reaches, 3);
  // The links: the sources' and the mine's fields; none for the others.
  EXPECT_EQ(object->GetFieldOf(gold1->GetRecord()), first);
  EXPECT_EQ(object->GetFieldOf(gold2->GetRecord()), first);
  EXPECT_EQ(object->GetFieldOf(gem->GetRecord()), object->GetSpots()[2]);
  EXPECT_EQ(object->GetFieldOf(island->GetRecord()), object->GetSpots()[1]);
  for (CAIE_Source* none : {host, loose, wood}) EXPECT_EQ(object->GetFieldOf(none->GetRecord()), nullptr);
  EXPECT_EQ(object->GetFieldOf(nullptr), nullptr);
  // The spot search's view of the fields: the gold sources, seed first.
  const std::vector<SAIExpansionField> view = object->GetExpansionFields();
  ASSERT_EQ(view.size(), 3u);
  EXPECT_EQ(view[0].goldSources, (std::vector<SEntity*>{gold1->GetEntity(), gold2->GetEntity()}));
  // A second update forms no field again.
  object->Update();
  EXPECT_EQ(object->GetSpots().size(), 3u);
  DeleteFields();
}

TEST_F(AIFieldExpSpotsTest, AnEntityMetTwiceOrAMineWithoutASourceElementIsListedOnce) {
  SAIFieldWorld::twice = true;
  CAIE_Source* gold1 = Put(2, 10, 0);
  CAIE_Source* gold2 = Put(12, 10, 0);
  CAIE_Source* gem = Put(2, 20, 3, true);
  // A gem mine whose record has no source element: not listed.
  SEntity* bare = world.SpawnOf(kAIEcoTower, kAITestNeutralSlot, 8, 20);
  SAITestEconomy::resources[bare].kind = 3;
  SAITestEconomy::resources[bare].host = true;
  SAIEntity& bareRecord = Bind(bare);
  SAIFieldWorld::entities.push_back(bare);
  CAIFieldExpSpots* object = Fields();
  object->Update();
  ASSERT_EQ(object->GetSpots().size(), 1u);
  EXPECT_EQ(Entities(object->GetSpots()[0]->GetSources()),
            (std::vector<SEntity*>{gold1->GetEntity(), gold2->GetEntity()}));
  EXPECT_EQ(Entities(object->GetSpots()[0]->GetMines()), (std::vector<SEntity*>{gem->GetEntity()}));
  EXPECT_EQ(object->GetFieldOf(&bareRecord), nullptr);
  DeleteFields();
}

TEST_F(AIFieldExpSpotsTest, AFieldWhoseSourceLeftItsRecordDropsItFromTheSpotSearch) {
  CAIE_Source* gold1 = Put(2, 10, 0);
  CAIE_Source* gold2 = Put(12, 10, 0);
  CAIFieldExpSpots* object = Fields();
  object->Update();
  ASSERT_EQ(object->GetSpots().size(), 1u);
  // The second source's record is given to another entity: its handle no
  // longer holds, the field keeps the seed only.
  SAIEntity* record = gold2->GetRecord();
  record->hSelf.dwUnique += 1;
  const std::vector<SAIExpansionField> view = object->GetExpansionFields();
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].goldSources, (std::vector<SEntity*>{gold1->GetEntity()}));
  EXPECT_EQ(object->GetFieldOf(record), nullptr);
  record->hSelf.dwUnique -= 1;
  DeleteFields();
}

TEST_F(AIFieldExpSpotsTest, OnlyTheSlot12PlayersMapPartMakesTheFieldObjectOnce) {
  Put(2, 10, 0);
  Put(40, 10, 0);
  // Slot 1's player makes none.
  CAIP_Map* map1 = AIEnsureMapPart(player);
  map1->InitExpansionSpots();
  EXPECT_EQ(map1->GetFieldExpSpots(), nullptr);
  EXPECT_EQ(SAIFieldWorld::reaches, 0);
  // The slot-12 player groups the sources of its own resource manager.
  CAIPlayer& spots = NewPlayer(CAIP_Map::kSpotSlot);
  AIEnsureResMgr(&spots);
  CAIPlayer* saved = player;
  player = &spots;
  Put(2, 10, 0);
  Put(40, 10, 0);
  Put(10, 10, 0);
  player = saved;
  CAIP_Map* map = AIEnsureMapPart(&spots);
  map->InitExpansionSpots();
  CAIFieldExpSpots* object = map->GetFieldExpSpots();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetSpots().size(), 2u);
  EXPECT_EQ(SAIFieldWorld::reaches, 2);
  // The tables are begun with the races' expansion types.
  EXPECT_EQ(g_AISpotTables.Get(0)->dwUniqueId, 98u);
  // Again: the same object, no new search.
  map->InitExpansionSpots();
  EXPECT_EQ(map->GetFieldExpSpots(), object);
  EXPECT_EQ(SAIFieldWorld::reaches, 2);
}

// The bytes of an entity id by hand: kind, a zero byte, slot, unique number.
void AIPutId(std::vector<BYTE>& bytes, const EntityId& id) {
  bytes.push_back(static_cast<BYTE>(id.kind));
  bytes.push_back(0);
  for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<BYTE>(id.wId >> (8 * i)));
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(id.uqId >> (8 * i)));
}
void AIPutU32(std::vector<BYTE>& bytes, DWORD v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
}

TEST_F(AIFieldExpSpotsTest, TheFieldsAreSavedAsLaidOutByHandAndReadBackWithTheirLinks) {
  CAIE_Source* gold1 = Put(2, 10, 0);
  CAIE_Source* gold2 = Put(12, 10, 0);
  CAIE_Source* gem = Put(2, 20, 3, true);
  CAIE_Source* island = Put(40, 10, 0);
  CAIFieldExpSpots* object = Fields();
  object->Update();
  ASSERT_EQ(object->GetSpots().size(), 2u);
  std::vector<BYTE> hand;
  AIPutU32(hand, 2);
  AIPutU32(hand, 2);
  AIPutId(hand, gold1->GetRecord()->eid);
  AIPutId(hand, gold2->GetRecord()->eid);
  AIPutU32(hand, 1);
  AIPutId(hand, gem->GetRecord()->eid);
  AIPutU32(hand, 1);
  AIPutId(hand, island->GetRecord()->eid);
  AIPutU32(hand, 0);
  auto written = [](CAIFieldExpSpots* fields) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AIResetCheckWords(stream);
      fields->SerializeFields(stream);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  };
  auto read = [](CAIFieldExpSpots* fields, std::vector<BYTE> bytes) -> DWORD {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      fields->SerializeFields(stream);
    } catch (CXxxCException& e) {
      return e.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(written(object), hand);
  DeleteFields();
  CAIFieldExpSpots* loaded = Fields();
  ASSERT_EQ(read(loaded, hand), 0u);
  ASSERT_EQ(loaded->GetSpots().size(), 2u);
  EXPECT_EQ(Entities(loaded->GetSpots()[0]->GetSources()),
            (std::vector<SEntity*>{gold1->GetEntity(), gold2->GetEntity()}));
  EXPECT_EQ(Entities(loaded->GetSpots()[0]->GetMines()), (std::vector<SEntity*>{gem->GetEntity()}));
  EXPECT_EQ(loaded->GetFieldOf(gold2->GetRecord()), loaded->GetSpots()[0]);
  EXPECT_EQ(loaded->GetFieldOf(island->GetRecord()), loaded->GetSpots()[1]);
  EXPECT_EQ(written(loaded), hand);
  // Refusals, the fields as they were after each.
  auto put = [&hand](std::size_t where, DWORD value) {
    std::vector<BYTE> bytes = hand;
    for (int i = 0; i < 4; ++i) bytes[where + i] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
  };
  std::vector<BYTE> badSlot = hand;
  badSlot[8 + 2] = static_cast<BYTE>(kAIEntityRecordCount & 0xFF);
  badSlot[8 + 3] = static_cast<BYTE>(kAIEntityRecordCount >> 8);
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"ends in an id", std::vector<BYTE>(hand.begin(), hand.begin() + 12), XXX_E_STREAMREAD},
      {"fields at the limit", put(0, CAIFieldExpSpots::kSavedFieldLimit), XXX_E_STREAMREAD},
      {"fields past the limit", put(0, CAIFieldExpSpots::kSavedFieldLimit + 1), XXX_E_BADFORMAT},
      {"sources at the limit", put(4, kAIEntityRecordCount), XXX_E_STREAMREAD},
      {"sources past the limit", put(4, kAIEntityRecordCount + 1), XXX_E_BADFORMAT},
      {"a slot past the records", badSlot, XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(loaded, c.bytes), c.code);
    EXPECT_EQ(written(loaded), hand);
  }
  // A slot given to another entity since: the entry stays, its link does not.
  std::vector<BYTE> stale = hand;
  stale[8 + 8 + 4] ^= 0x40;  // the second source's unique number
  ASSERT_EQ(read(loaded, stale), 0u);
  EXPECT_EQ(loaded->GetSpots()[0]->GetSources().size(), 2u);
  EXPECT_EQ(loaded->GetFieldOf(gold2->GetRecord()), nullptr);
  EXPECT_EQ(loaded->GetExpansionFields()[0].goldSources, (std::vector<SEntity*>{gold1->GetEntity()}));
  DeleteFields();
}

}  // namespace
