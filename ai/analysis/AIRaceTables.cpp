#include "ai/analysis/AIRaceTables.h"

#include "ai/objects/AIPartCast.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"

namespace {

// Entries 13 to 66 of each race's column. The Daravezaz column stops at
// 65; its entry 14 is not set and 46 and 47 name no type (0 throughout).
constexpr DWORD kRaceIds[kAIRaceCount][CAIP_RaceTable::kEntryCount] = {
    {15,        12,        27,        22,        23,        272030322, 30,        32,        35,
     28,        42,        75881109,  75881113,  145550143, 34,        29,        98,        213420013,
     103320012, 37,        40,        272030062, 14,        41,        44,        46,        43,
     10021,     213420014, 145550142, 145550144, 18,        213420015, 213420016, 75881116,  75881117,
     1261,      1262,      1263,      10014,     10002,     10004,     272030088, 272030089, 272030090,
     170970,    170954,    170973,    272030067, 272030080, 75881177,  272030063, 163790203, 208980089},
    {16,        72,        21,        66,        65,        64,        69,        68,        70,
     29,        103320017, 272030092, 103320016, 75880692,  14643888,  272030106, 66713976,  50,
     56,        60,        52,        59,        57,        58,        53,        54,        272030664,
     213420026, 103320018, 51,        103320013, 103320015, 75880690,  55,        61,        75880914,
     272030015, 272030016, 272030008, 272030009, 272030010, 272030011, 272030012, 272030013, 272030148,
     272030149, 272030150, 272030104, 272030105, 103320025, 272030094, 208980145, 272030102, 208980146},
    {78,        0,         74,        75880018,  62,        75880811,  75,        73,        77,
     79,        81,        82,        80,        71,        83,        84,        16547752,  163790414,
     63,        312610844, 86,        87,        91,        88,        90,        89,        93,
     94,        95,        92,        96,        75880519,  75881146,  0,         0,         16463536,
     124745728, 15684192,  75881153,  208980178, 208980179, 208980180, 208980181, 208980182, 208980183,
     208980142, 75882441,  208980143, 208980148, 208980141, 208980259, 208980164, 75880676,  0},
};

constexpr int kBasicUnitEntry = 13;
constexpr int kMainBuildingEntry = 29;

// A data set whose race has no type of the basic unit's id gives the entry
// the first type the race's main building trains that harvests, so that a
// computer player of that data set still trains and counts its workers.
const SEntityType* RaceTrainedWorker(const SEntityType* building, int slot) {
  if (building == nullptr || building->ProduceShell == nullptr) return nullptr;
  for (const SProduceableType& item : building->ProduceShell->produceableTypes) {
    const WORD index = item.eti.dwUniqueId != 0 ? GetEntityTypeIndexByUniqueId(item.eti.dwUniqueId) : 0;
    const SEntityType* type = index != 0 ? GetPlayerEntityType(index, slot) : nullptr;
    if (type != nullptr && type->HarvestShell != nullptr) return type;
  }
  return nullptr;
}

}  // namespace

CAIP_RaceTable::CAIP_RaceTable(CAIPlayer* player, int race) : m_nRace(race) {
  // Owned by the player and never named by a handle or saved: the part
  // takes no id, so the ids of the saved objects stay as they were.
  m_pAIPlayer = player;
  const int slot = player != nullptr ? player->GetSlot() : kGlobalTypePlayer;
  for (int entry = kFirstEntry; entry <= kLastEntry; ++entry) {
    const DWORD id = GetEntryId(race, entry);
    // An id the game data does not hold leaves the entry empty.
    const WORD index = id != 0 ? GetEntityTypeIndexByUniqueId(id) : 0;
    m_apEntries[entry - kFirstEntry] = index != 0 ? GetPlayerEntityType(index, slot) : nullptr;
  }
  const SEntityType*& basic = m_apEntries[kBasicUnitEntry - kFirstEntry];
  if (basic == nullptr) basic = RaceTrainedWorker(m_apEntries[kMainBuildingEntry - kFirstEntry], slot);
}

const SEntityType* CAIP_RaceTable::GetEntry(int entry) const {
  if (entry < kFirstEntry || entry > kLastEntry) return nullptr;
  return m_apEntries[entry - kFirstEntry];
}

DWORD CAIP_RaceTable::GetEntryId(int race, int entry) {
  if (race < 0 || race >= kAIRaceCount || entry < kFirstEntry || entry > kLastEntry) return 0;
  return kRaceIds[race][entry - kFirstEntry];
}

void AICreateRaceTables(CAIPlayer* player, CAIP* (&tables)[kAIRaceCount]) {
  tables[kAIRaceHuman] = AINew<CAIP_RaceTableHuman>(player, player);
  tables[kAIRaceHorde] = AINew<CAIP_RaceTableHorde>(player, player);
  tables[kAIRaceDaravezaz] = AINew<CAIP_RaceTableDaravezaz>(player, player);
}

const SEntityType* AIRaceType(const CAIPlayer* player, int race, int entry) {
  if (player == nullptr) return nullptr;
  const auto* table = AIPartCast<const CAIP_RaceTable, const CAIP_RaceTableHuman, const CAIP_RaceTableHorde,
                                 const CAIP_RaceTableDaravezaz>(player->GetRaceRecord(race));
  return table != nullptr ? table->GetEntry(entry) : nullptr;
}
