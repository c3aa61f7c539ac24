// The sample data's research: the barracks produce it, and its finish
// chain holds the standard finish and the two research rows it names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"
#include "spells/elements/CallElements.h"
#include "spells/researches/Researches.h"
#include "world/attributes/production/ProductionQueue.h"

#include "VornaTestPaths.h"

namespace sample_research_test {

constexpr DWORD kDrillTrainingId = 1015;
constexpr DWORD kSwordsmanId = 12;

const SEntityType* TypeWithId(CEntityTypeTable& types, DWORD id) {
  for (int i = 0; i < types.GetCount(); ++i)
    if (types.GetAt(i)->etiIndex.dwUniqueId == id) return types.GetAt(i);
  return nullptr;
}

// The run over a type's units whose element holds the class, anywhere in
// the tree; null without one.
const _TAE_ECall_ERA_OnAPEByT* RunOverTypeHolding(_TgActElement* element, const char* name) {
  if (auto* run = dynamic_cast<_TAE_ECall_ERA_OnAPEByT*>(element))
    return run->pElement != nullptr && run->pElement->FindByName(name) != nullptr ? run : nullptr;
  if (auto* chain = dynamic_cast<_TgActionChain*>(element))
    for (int i = 0; i < chain->GetCount(); ++i)
      if (const _TAE_ECall_ERA_OnAPEByT* found = RunOverTypeHolding(chain->GetElementAt(i), name)) return found;
  return nullptr;
}

TEST(SampleResearch, TheBarracksProduceTheDrillAndItsChainHoldsTheResearches) {
  const std::string source = VornaGameXmlPath();
  std::ifstream in(source, std::ios::binary);
  const Bytes xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto owned = std::make_unique<CEntityTypeTable>();
  CEntityTypeTable* types = owned.get();
  CGameDataTables tables;
  tables.SetEntityTypes(std::move(owned));
  tables.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
  ASSERT_EQ(LoadImage(tables, xml, true), 0u);

  const SEntityType* research = TypeWithId(*types, kDrillTrainingId);
  ASSERT_NE(research, nullptr);
  EXPECT_EQ(research->cType, kProduceKindResearch);
  ASSERT_NE(research->OnProduceShell, nullptr);
  // The game builds the tree from the text the table keeps.
  const char* text = types->GetActionChainText(research->OnProduceShell->OnFinish.pTgAction.iIndex);
  ASSERT_NE(text, nullptr);
  CActionTreeBuilder builder;
  std::unique_ptr<_TgActElement, void (*)(_TgActElement*)> tree(builder.BuildFromText(text),
                                                                [](_TgActElement* e) {
                                                                  if (e != nullptr) e->Delete();
                                                                });
  ASSERT_NE(tree, nullptr);
  _TgActElement* chain = tree.get();
  EXPECT_NE(chain->FindByName("CResearch_StandardFinish"), nullptr);
  auto* maxHp = dynamic_cast<CResearch_ModifyMaxHp*>(chain->FindByName("CResearch_ModifyMaxHp"));
  ASSERT_NE(maxHp, nullptr);
  EXPECT_EQ(maxHp->GetTypeUniqueId(), kSwordsmanId);
  EXPECT_FLOAT_EQ(maxHp->m_fFactor, 0.25f);
  // The speed research runs on the swordsmen (index 4) through the run
  // over the type.
  const _TAE_ECall_ERA_OnAPEByT* onUnits = RunOverTypeHolding(chain, "CResearch_ModifyMoveSpeed");
  ASSERT_NE(onUnits, nullptr);
  EXPECT_EQ(onUnits->dwTypeIndex, 4u);
  auto* speed = dynamic_cast<CResearch_ModifyMoveSpeed*>(onUnits->pElement->FindByName("CResearch_ModifyMoveSpeed"));
  ASSERT_NE(speed, nullptr);
  EXPECT_FLOAT_EQ(speed->m_fValue, 0.1f);

  // The key names the swordsman's place in the game's table.
  const SEntityType* swordsman = TypeWithId(*types, kSwordsmanId);
  ASSERT_NE(swordsman, nullptr);
  EXPECT_EQ(swordsman->etiIndex.index, 4);

  const SEntityType* barracks = TypeWithId(*types, 40);
  ASSERT_NE(barracks, nullptr);
  ASSERT_NE(barracks->ProduceShell, nullptr);
  bool produced = false;
  for (const auto& item : barracks->ProduceShell->produceableTypes)
    produced = produced || item.eti.dwUniqueId == kDrillTrainingId;
  EXPECT_TRUE(produced);
}

}  // namespace sample_research_test
