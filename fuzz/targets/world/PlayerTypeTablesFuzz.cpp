// The per-player parts of the entity-type tables in a saved game: modifier
// lists, state words and the shells' saved words, read against a small
// global table and two players of which one has a table of his own. The
// first byte picks the read mode (0 replaces modifiers, 3 appends them).
#include <array>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

void GiveShells(std::vector<SEntityType>& types) {
  types[1].OnBuildShell = std::make_unique<OnBuildShell>();
  types[2].AttackShell = std::make_unique<AttackShell>();
  types[2].MoveShell = std::make_unique<MoveShell>();
  types[3].MoveShell = std::make_unique<MoveShell>();
  types[3].OnBuildShell = std::make_unique<OnBuildShell>();
  for (WORD i = 1; i <= 3; ++i) types[i].etiIndex.dwUniqueId = 500u + i;
}

struct STables {
  std::vector<SEntityType> global = std::vector<SEntityType>(4);
  std::vector<SEntityType> own = std::vector<SEntityType>(4);
  STables() {
    GiveShells(global);
    GiveShells(own);
  }
};

STables& Tables() {
  static STables tables;
  return tables;
}

// Installs the tables for one read and puts the previous globals back
// afterwards, so that other targets of the same process see theirs.
class CInstalled {
 public:
  CInstalled() : m_pTypes(g_pEntityTypes), m_wCount(g_wEntityTypeCount) {
    for (int i = 0; i < kPlayerSlotCount; ++i) m_Saved[static_cast<std::size_t>(i)] = g_aPlayerRecords[i];
    STables& tables = Tables();
    SetGlobalEntityTypes(tables.global.data(), 3);
    ResetPlayerRecords();
    SPlayerRecord& own = g_aPlayerRecords[2];
    own.dwFlags = kPlayerFlagActive;
    own.pEntityTypes = tables.own.data();
    own.wEntityTypeCount = 3;
    PreparePlayerTypeTable(own, 3);
    g_aPlayerRecords[12].dwFlags = kPlayerFlagActive;
    PreparePlayerTypeTable(g_aPlayerRecords[12], 3);
  }
  ~CInstalled() {
    for (int i = 0; i < kPlayerSlotCount; ++i) g_aPlayerRecords[i] = m_Saved[static_cast<std::size_t>(i)];
    SetGlobalEntityTypes(m_pTypes, m_wCount);
  }
  CInstalled(const CInstalled&) = delete;
  CInstalled& operator=(const CInstalled&) = delete;

 private:
  SEntityType* m_pTypes;
  WORD m_wCount;
  std::array<SPlayerRecord, kPlayerSlotCount> m_Saved;
};

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  CInstalled installed;
  CWorldStream stream((data[0] & 1) != 0 ? 3 : 0, data + 1, size - 1);
  if (SerializePlayerEntityTypeTables(stream) != XXX_OK) return false;
  // The per-type counters follow the tables in a save (a stream that ends
  // early throws).
  SerializePlayerTypeCounters(stream);
  // A second write of what was read must not fail either.
  CWorldStream out(1);
  if (SerializePlayerEntityTypeTables(out) != XXX_OK) return false;
  SerializePlayerTypeCounters(out);
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(player_type_tables) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(player_type_tables) {
  FuzzSeeds seeds;
  for (BYTE mode : {0, 1}) {
    CInstalled installed;
    SPlayerRecord& own = g_aPlayerRecords[2];
    own.aTypeModifiers[2].Add({4, 0, 2.0f});
    own.aTypeModifiers[2].Add({5, 0, 3.0f});
    own.aTypeModifiers[3].Add({4, 0, 1.0f});
    own.adwTypeState[3] = 1;
    g_aPlayerRecords[12].adwTypeState[1] = 1;
    own.awTypeCounters[2 * kTypeCounterCount + 3] = 2;
    CWorldStream out(1);
    SerializePlayerEntityTypeTables(out);
    SerializePlayerTypeCounters(out);
    FuzzBytes bytes{mode};
    bytes.insert(bytes.end(), out.GetBuffer().begin(), out.GetBuffer().end());
    seeds.push_back(bytes);
  }
  return seeds;
}
