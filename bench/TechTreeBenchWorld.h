// The tech tree's benchmarks' world: 10,000 entity types (units, buildings
// and researches of one race) and 12 listable players, each with a type
// table of its own, and the tech tree data over them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "editor/dialogs/TechTreeData.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/RaceTable.h"

namespace techtree_bench {

inline constexpr int kTypes = 10000;
inline constexpr DWORD kRaceId = 0x0CB88AD1u;

// The data receives the addresses of races, pointers and the global types, and the records point
// into the tables. The data is declared last and so destroyed first, before any of these. The
// pointers refer to this object's own records, so it must not be moved.
struct SWorld {
  CRaceTable races;
  std::vector<SEntityType> global;
  SPlayerRecord records[kTechTreeSlotCount];
  SPlayerRecord* pointers[kTechTreeSlotCount] = {};
  std::vector<std::unique_ptr<SEntityType[]>> tables;
  std::unique_ptr<CTechTreeData> data;

  // The types, 10,000 unless told (0 for none but the empty record 0).
  explicit SWorld(int typeCount = kTypes) {
    races.Add(SRace{"Humans", kRaceId});
    // One extra record because types count from 1; with typeCount 0 the empty record 0 alone
    // remains.
    global.resize(static_cast<std::size_t>(typeCount) + 1);
    const BYTE kinds[3] = {kTechKindUnit, kTechKindBuilding, kTechKindResearch};
    for (int i = 1; i <= typeCount; ++i) {
      SEntityType& t = global[static_cast<size_t>(i)];
      t.etiIndex = {i, 1000u + static_cast<DWORD>(i)};
      // Type 1 is a building, type 2 a research, type 3 a unit, and so on: 10,000 types give 3,334
      // buildings and 3,333 of each other kind.
      t.cType = kinds[i % 3];
      t.dwRaceUniqueId = kRaceId;
      t.szShowName = "Type";
      t.fP = {10.0f, 20.0f, 1.0f, 2.0f};
      if (t.cType == kTechKindBuilding) {
        t.OnBuildShell = std::make_unique<OnBuildShell>();
      } else {
        t.OnProduceShell = std::make_unique<OnProduceShell>();
      }
      t.iRandomRotate_Delta = 3;
    }
    for (int i = 0; i < kTechTreeSlotCount; ++i) {
      tables.emplace_back(new SEntityType[static_cast<std::size_t>(typeCount) + 1]);
      for (int t = 1; t <= typeCount; ++t) {
        SEntityType& own = tables.back()[t];
        const SEntityType& from = global[static_cast<size_t>(t)];
        own.etiIndex = from.etiIndex;
        own.cType = from.cType;
        own.fP = from.fP;
        // Follows the shell the global type has, so both tables agree on the kind. The race and
        // the name are not copied; they stay in the global types.
        if (from.OnBuildShell != nullptr) own.OnBuildShell = std::make_unique<OnBuildShell>();
        if (from.OnProduceShell != nullptr) own.OnProduceShell = std::make_unique<OnProduceShell>();
        own.iRandomRotate_Delta = 3;
      }
      records[i].ucSlot = static_cast<BYTE>(i);
      std::snprintf(records[i].setup.szName, sizeof records[i].setup.szName, "Player %d", i + 1);
      records[i].pEntityTypes = tables.back().get();
      // Without record 0, unlike the count given to the data below. A WORD holds at most 65,535,
      // which limits typeCount.
      records[i].wEntityTypeCount = static_cast<WORD>(typeCount);
      records[i].adwTypeState.assign(static_cast<std::size_t>(typeCount) + 1, 0);
      pointers[i] = &records[i];
    }
    // No player is selected here; a caller that needs a selection makes it on the data.
    data = std::make_unique<CTechTreeData>(&races, pointers, nullptr, nullptr, global.data(), typeCount + 1);
  }
};

}  // namespace techtree_bench
