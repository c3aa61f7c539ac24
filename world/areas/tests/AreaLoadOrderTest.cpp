// Putting back the saved order of a loaded game: the ranked items of a
// chain or a unit list take the places those items hold, in the order of
// their ranks; the others stay where they are.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/XxxLinkChain.h"
#include "world/areas/AreaEntityList.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/entities/Entity.h"

namespace {

struct SLoadOrderItem : CXxxLinkItem {
  explicit SLoadOrderItem(char n) : name(n) {}
  char name;
};

std::string LoadOrderNames(const CXxxLinkChain& chain) {
  std::string names;
  for (CXxxLinkItem* item = chain.GetHead(); item != nullptr; item = item->next)
    names += static_cast<SLoadOrderItem*>(item)->name;
  return names;
}

TEST(AreaLoadOrderTest, RankedItemsOfAChainTakeTheirPlacesInRankOrder) {
  struct SCase {
    const char* ranks;  // per item of "ABCDE": a digit, or '-' for none
    const char* order;
  };
  const SCase cases[] = {
      {"-----", "ABCDE"},  // nothing ranked: unchanged
      {"43210", "EDCBA"},  // all ranked
      {"-2-0-", "ADCBE"},  // the unranked keep their places
      {"1-1-0", "E-A-C"},  // equal ranks keep their order
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.ranks);
    CXxxLinkChain chain;
    std::vector<SLoadOrderItem*> items;
    std::unordered_map<const CXxxLinkItem*, DWORD> ranks;
    for (int i = 0; i < 5; ++i) {
      items.push_back(new SLoadOrderItem(static_cast<char>('A' + i)));
      chain.AddTail(items.back());
      if (c.ranks[i] != '-') ranks[items.back()] = static_cast<DWORD>(c.ranks[i] - '0');
    }
    OrderChainByRanks(chain, ranks);
    std::string want = c.order;
    // The '-' places of the wanted order are the unranked items' own.
    for (int i = 0; i < 5; ++i)
      if (want[static_cast<std::size_t>(i)] == '-') want[static_cast<std::size_t>(i)] = static_cast<char>('A' + i);
    EXPECT_EQ(LoadOrderNames(chain), want);
    EXPECT_EQ(chain.GetCount(), 5);
    EXPECT_TRUE(chain.IsValid());
  }
}

TEST(AreaLoadOrderTest, RecordsOfAListTakeTheirIndicesAndTheirEntitiesFollow) {
  SEntity entities[4];
  for (SEntity& e : entities) e.Clear();
  AreaEntityList list;
  for (SEntity& e : entities) {
    AreaEntity seed;
    seed.pOwner = &e;
    seed.Position[0] = static_cast<float>(&e - entities);
    e.pAreaEntity = list.AddCopy(seed);
  }
  // Entity 3 was first, entity 0 second; 1 and 2 are not named.
  OrderUnitListByIndices(list, {{&entities[3], 0}, {&entities[0], 1}});
  ASSERT_EQ(list.GetCount(), 4);
  const SEntity* want[] = {&entities[3], &entities[1], &entities[2], &entities[0]};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.GetAt(i)->pOwner, want[i]);
    EXPECT_EQ(want[i]->pAreaEntity, list.GetAt(i));
    EXPECT_EQ(list.GetAt(i)->Position[0], static_cast<float>(want[i] - entities));
  }
}

}  // namespace
