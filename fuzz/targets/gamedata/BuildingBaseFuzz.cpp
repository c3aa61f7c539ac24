// "BuildingBase.xml": the building bases of the game data, read through the
// XML archive into the table, then assigned to a few entity types and
// looked up in every kind and variant.
#include <cstdlib>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/entities/EntityType.h"

namespace {

bool Read(const std::uint8_t* data, std::size_t size) {
  CBuildingBaseTable table;
  if (table.LoadFromMemory(data, static_cast<DWORD>(size)) != XXX_OK) return false;
  std::vector<SEntityType> types(3);
  for (std::size_t i = 0; i < types.size(); ++i) types[i].etiIndex.dwUniqueId = static_cast<DWORD>(7 + i);
  for (int season = 0; season < kBuildingBaseSeasons; ++season) {
    table.AssignBuildingBases(types.data(), static_cast<int>(types.size()), season);
    for (const SEntityType& type : types)
      for (int kind = 0; kind <= kBuildingBaseKinds; ++kind)
        for (int variant = 0; variant < kBuildingBaseVariants; ++variant) {
          const SBuildingBaseList* list = table.FindTypeBase(&type, kind, variant);
          if (list != nullptr && list->GetCount() < 0) return false;
        }
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(building_base) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(building_base) {
  FuzzSeeds seeds;
  CBuildingBaseTable table;
  SBuildingBaseItem* item = table.Append(7);
  item->aSeasons[0].aLists[0].Cells = {{0, 0}, {-1, 2}, {3, -4}};
  item->aSeasons[0].aLists[3].Cells = {{1, 1}};
  item->aSeasons[0].aLists[3].TerrainType = 4;
  item->aSeasons[2].aLists[1].Cells = {{5, 0}};
  item = table.Append(8);
  item->aSeasons[3].aLists[2].Cells = {{0, -6}};
  table.Append(9);
  seeds.push_back(table.SaveToMemory());
  seeds.push_back(CBuildingBaseTable().SaveToMemory());
  // As the building-base editor saves it: one item per painted building,
  // cells from the placement cell row by row, a base of Horde ground.
  CBuildingBaseTable edited;
  item = edited.Append(301);
  item->aSeasons[1].aLists[2].TerrainType = 0;
  item->aSeasons[1].aLists[2].Cells = {{1, -1}, {0, 0}};
  item = edited.Append(303);
  item->aSeasons[0].aLists[0].Cells = {{-8, 8}};
  seeds.push_back(edited.SaveToMemory());
  // The building-base editor's own output (its "Save" of two painted
  // leaves, pinned by the editor's panel test).
  const FuzzBytes saved = FuzzReadFile(VornaSourcePath("/editor/dialogs/tests/fixtures/BuildingBaseSaved.xml"));
  if (saved.empty()) std::abort();
  seeds.push_back(saved);
  // Its "Save" of a base painted for the game's run of a two-map scenario
  // (editor/tests/EditorTwoMapsTest.cpp).
  const FuzzBytes played = FuzzReadFile(VornaSourcePath("/editor/tests/fixtures/TwoMapsBuildingBase.xml"));
  if (played.empty()) std::abort();
  seeds.push_back(played);
  return seeds;
}
