// The economy's elements made by the element set-up, and the resource
// manager read from a save taking the elements of the player's records;
// the game's answers on an entity without controller data.
#include <gtest/gtest.h>

#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"

namespace {

using AIEconomyParts = AIEconomy;

TEST_F(AIEconomyParts, TheSetUpGivesTheRolesTheirElements) {
  SEntity* peasant = world.SpawnOf(kAIEcoPeasant, kAITestSlot, 5, 5);
  for (int data : {ED_MOVE, ED_BUILD, ED_HARVEST}) Give(peasant, data);
  SEntity* barracks = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 9, 9);
  Give(barracks, ED_PRODUCE);
  for (SEntity* entity : {peasant, barracks}) {
    SAIEntity& record = *player->GetEntityRecord(entity);
    record.Bind(player, entity);
    record.SetUpElements();
  }
  SAIEntity& worker = *player->GetEntityRecord(peasant);
  auto* gatherer = dynamic_cast<CAIE_Gatherer*>(worker.apElements[eAIElementHarvester]);
  ASSERT_NE(gatherer, nullptr);
  EXPECT_EQ(gatherer->GetPart(), AIGetResMgr(player)->GetResPlanner2());
  CAIE_Builder* builder = BuilderOf(&worker);
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(builder->GetPart(), AIGetWorkers(player));
  CAIE_Producer* producer = AIProducerOf(player->GetEntityRecord(barracks));
  ASSERT_NE(producer, nullptr);
  EXPECT_EQ(producer->GetPart(), AIGetProduction(player));
  // Unbound, they leave their lists.
  worker.Unbind();
  EXPECT_EQ(AIGetResMgr(player)->GetResPlanner2()->GetElements().count, 0u);
  EXPECT_EQ(AIGetWorkers(player)->GetElements().count, 0u);
}

TEST_F(AIEconomyParts, AReadManagerTakesTheRecordsElements) {
  CAIE_Depot* hall = Depot(5, 5);
  CAIE_Gatherer* worker = Gatherer(6, 6);
  CAIE_Source* gold = Source(7, 7, 0, 10);
  for (CAIE* element : {static_cast<CAIE*>(hall), static_cast<CAIE*>(worker), static_cast<CAIE*>(gold)})
    player->LinkBoundRecord(element->GetRecord());
  CAIP_ResMgr* manager = AIGetResMgr(player);
  const std::vector<BYTE> bytes = Save(manager);
  const DWORD id = manager->GetHandle().id;
  player->m_pResMgr = nullptr;
  manager->Delete();
  EXPECT_EQ(worker->GetPart(), nullptr);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data()));
  AISetStreamPlayer(&stream, player);
  player->m_pCurrentArchive = &stream;
  CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(XxxReadDword(stream));
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type->name, "CAIP_ResMgr");
  // While the load runs no manager is made on demand.
  EXPECT_EQ(AIEnsureResMgr(player), nullptr);
  auto* loaded = dynamic_cast<CAIP_ResMgr*>(type->creator(stream));
  player->m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  ASSERT_NE(loaded, nullptr);
  player->m_pResMgr = loaded;
  EXPECT_EQ(stream.GetRemaining(), 0u);
  EXPECT_EQ(loaded->GetHandle().id, id);
  EXPECT_EQ(hall->GetPart(), loaded->GetResPlanner1());
  EXPECT_EQ(worker->GetPart(), loaded->GetResPlanner2());
  EXPECT_EQ(gold->GetPart(), loaded->GetResPlanner3());
  for (CAIE* element : {static_cast<CAIE*>(hall), static_cast<CAIE*>(worker), static_cast<CAIE*>(gold)})
    player->UnlinkBoundRecord(element->GetRecord());
}

TEST_F(AIEconomyParts, TheGamesAnswersWithoutControllerData) {
  AISetEconomyFacts(nullptr);
  ASSERT_EQ(&AIGetEconomyFacts(), &AIGameEconomyFacts());
  SEntity* entity = world.SpawnOf(kAIEcoTower, kAITestSlot, 5, 5);
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  EXPECT_EQ(facts.pfnResourceKind(entity), -1);
  EXPECT_EQ(facts.pfnResourceAmount(entity), 0.0f);
  EXPECT_FALSE(facts.pfnHasGatherData(entity));
  EXPECT_FALSE(facts.pfnHasHarvestData(entity));
  EXPECT_EQ(facts.pfnHarvestingKind(entity), -1);
  EXPECT_EQ(facts.pfnHarvestPhase(entity), -1);
  EXPECT_EQ(facts.pfnConstructionProgress(entity), -1.0f);
  EXPECT_TRUE(facts.pfnIsBuilt(entity));
  EXPECT_FALSE(facts.pfnHasProduceData(entity));
  EXPECT_FALSE(facts.pfnCanProduceType(entity, &world.TypeOf(kAIEcoPeasant), true, true, true));
  EXPECT_EQ(facts.pfnStock(kAITestSlot, 4), 0.0f);
  EXPECT_EQ(facts.pfnStock(99, 0), 0.0f);
  // A source element of such an entity holds nothing.
  SAIEntity& record = Bind(entity);
  auto* source = static_cast<CAIE_Source*>(AICreateSourceElement(*player, record, entity));
  record.apElements[eAIElementResourceSource] = source;
  EXPECT_FALSE(source->HasAnySlot());
  EXPECT_FALSE(source->IsNotSaturated(3, nullptr));
  EXPECT_EQ(source->GetFill(), 0.0f);
}

// The game's placement test for the computer player: a site on no map's
// grid is refused before the game server is asked (which would pass it).
// (A site on the skirmish's map is placed in the simulation's economy run.)
TEST_F(AIEconomyParts, TheGamesPlacementRefusesASiteOnNoMap) {
  AISetEconomyFacts(nullptr);
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  for (SHORT x : {0, 20}) {
    MapPos site;
    site.FromCell(EntityId(), x, 20);
    EXPECT_FALSE(facts.pfnCanPlace(&world.TypeOf(kAIEcoBarracks), site, kAITestSlot)) << x;
  }
}

}  // namespace
