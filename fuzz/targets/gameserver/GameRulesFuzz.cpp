// The game-mode rules' saved records in "GameServer.bin": the super-weapon
// list, the capture-the-flag rule and the weapon buildings' blade stores.
// The first byte chooses the record.
// Whatever the bytes, the read ends in the record or in a result code; what
// was read saves again and reads back to the same bytes.
#include <cstring>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/rules/GameRules.h"

namespace {

template <typename T>
std::vector<BYTE> GameRulesFuzzSave(T& record) {
  CXxxDArrayBase array;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    record.Serialize(writer);
  }
  return std::vector<BYTE>(array.items, array.items + array.count);
}

template <typename T>
void GameRulesFuzzLoad(T& record, const BYTE* data, std::size_t size) {
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size), const_cast<BYTE*>(data));
  record.Serialize(reader);
}

template <typename T>
bool GameRulesFuzzRoundTrip(const std::uint8_t* data, std::size_t size) {
  T record;
  try {
    GameRulesFuzzLoad(record, data, size);
  } catch (CXxxCException&) {
    return false;
  }
  const std::vector<BYTE> saved = GameRulesFuzzSave(record);
  T again;
  GameRulesFuzzLoad(again, saved.data(), saved.size());
  if (GameRulesFuzzSave(again) != saved) __builtin_trap();
  return true;
}

// The blade stores alone, as the server saves them behind the list.
struct SGameRulesBladeStores {
  CSuperWeaponControl control;
  void Serialize(CXxxMemStream& stream) { control.SerializeBladeStores(stream); }
};

bool GameRulesFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (data[0] % 3 == 2) return GameRulesFuzzRoundTrip<SGameRulesBladeStores>(data + 1, size - 1);
  if ((data[0] & 1) == 0) return GameRulesFuzzRoundTrip<CSuperWeaponControl>(data + 1, size - 1);
  return GameRulesFuzzRoundTrip<CGSCTF>(data + 1, size - 1);
}

void GameRulesFuzzPut(std::vector<BYTE>& bytes, const void* value, std::size_t n) {
  const BYTE* p = static_cast<const BYTE*>(value);
  bytes.insert(bytes.end(), p, p + n);
}

}  // namespace

VORNA_FUZZ_TARGET(game_rules) {
  FuzzRunReader([&] { return GameRulesFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(game_rules) {
  FuzzSeeds seeds;
  // Super weapons: none, and two of two players.
  {
    CSuperWeaponControl empty;
    std::vector<BYTE> seed{0};
    const std::vector<BYTE> bytes = GameRulesFuzzSave(empty);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  }
  {
    CSuperWeaponControl control;
    SSuperWeaponParams params;
    params.iWeaponTypeIndex = 3;
    params.iWeaponTypeId = 1008;
    params.iInitialChargeTime = 10;
    params.iChargeTime = 60;
    params.iInitialCharges = 1;
    params.iMaxCharges = 2;
    params.iKind = 4;
    params.dwTracking = 1;
    control.Add(1, params);
    params.iChargeTime = 0;
    control.Add(7, params);
    std::vector<BYTE> seed{0};
    const std::vector<BYTE> bytes = GameRulesFuzzSave(control);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  }
  // Blade stores: none, and one of a building (no building exists here:
  // it is read and passed over).
  {
    std::vector<BYTE> seed{2};
    const DWORD none = 0;
    GameRulesFuzzPut(seed, &none, 4);
    seeds.push_back(seed);
    std::vector<BYTE> one{2};
    const DWORD count = 1;
    GameRulesFuzzPut(one, &count, 4);
    const BYTE id[8] = {1, 0, 5, 0, 9, 0, 0, 0};
    GameRulesFuzzPut(one, id, sizeof id);
    const LONG limit = 10;
    const LONG blades = 7;
    GameRulesFuzzPut(one, &limit, 4);
    GameRulesFuzzPut(one, &blades, 4);
    seeds.push_back(one);
  }
  // Capture the flag: switched on before play, and running with two forces
  // (read from a record made here, then written by the rule).
  {
    CGSCTF rule;
    SCTFStartParams params;
    params.iWinScore = 20;
    params.iPrepareTime = 10;
    params.iGameTime = 100;
    params.dwFlagTouchRadius = 3;
    rule.SwitchOn(params);
    std::vector<BYTE> seed{1};
    const std::vector<BYTE> bytes = GameRulesFuzzSave(rule);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
    // The same settings, running: force 0 with a flag on its pole and one
    // carried, force 1 with a free pole.
    std::vector<BYTE> running(bytes.begin(), bytes.begin() + kCTFSettingsSize);
    const DWORD count = 2;
    GameRulesFuzzPut(running, &count, 4);
    running.push_back(1);
    const BYTE sides[kCTFSlotCount] = {0, 1};
    GameRulesFuzzPut(running, sides, sizeof sides);
    for (LONG force = 0; force < 2; ++force) {
      const LONG players = 1;
      const LONG score = 3 * force;
      GameRulesFuzzPut(running, &force, 4);
      GameRulesFuzzPut(running, &players, 4);
      GameRulesFuzzPut(running, &score, 4);
      DWORD slots[kCTFSlotCount] = {static_cast<DWORD>(force)};
      GameRulesFuzzPut(running, slots, sizeof slots);
      const DWORD flags = force == 0 ? 2 : 0;
      GameRulesFuzzPut(running, &flags, 4);
      for (DWORD i = 0; i < flags; ++i) {
        const LONG pole = i == 0 ? 0 : -1;
        GameRulesFuzzPut(running, &pole, 4);
        running.push_back(i == 0 ? 0 : 1);
        const DWORD dropTime = 1234;
        GameRulesFuzzPut(running, &dropTime, 4);
        running.insert(running.end(), 24, 0);
      }
      const DWORD poles = 1;
      GameRulesFuzzPut(running, &poles, 4);
      const LONG flag = force == 0 ? 0 : -1;
      GameRulesFuzzPut(running, &flag, 4);
      running.insert(running.end(), 8, 0);
    }
    CGSCTF read;
    GameRulesFuzzLoad(read, running.data(), running.size());
    std::vector<BYTE> seed2{1};
    const std::vector<BYTE> written = GameRulesFuzzSave(read);
    seed2.insert(seed2.end(), written.begin(), written.end());
    seeds.push_back(seed2);
  }
  return seeds;
}
