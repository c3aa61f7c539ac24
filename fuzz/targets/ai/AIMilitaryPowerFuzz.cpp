// Two battle-power records of a saved game (an army's strength record, or a
// peer's saved-game transfer) read from the input one after the other; when
// both are accepted, the power of each and their comparison with its report
// are taken; the comparison plays at most twelve rounds. A record read is written
// again and must give the bytes it was read from, but for the reserved
// bytes and the name's tail. The seeds hold the hand-made pair of the tests,
// a record with every block filled, and the limits the reader accepts.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/tests/AIPowerFixture.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool PowerFuzzRead(CXxxMemStream& stream, CAIMilitaryPower& power) {
  power.Serialize(stream);
  BYTE again[kAIMilitaryPowerBytes];
  power.WriteBytes(again);
  CAIMilitaryPower copy;
  copy.Reset();
  if (!copy.ReadBytes(again) || std::memcmp(&copy, &power, sizeof(copy)) != 0) std::abort();
  return true;
}

bool PowerFuzzRun(const std::uint8_t* data, std::size_t size) {
  // The power's square root reads the fast-math tables.
  static const bool s_bTables = (InitFastMathTables(), true);
  (void)s_bTables;
  std::vector<BYTE> input(data, data + size);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(input.size()), input.empty() ? nullptr : input.data());
  CAIMilitaryPower a;
  CAIMilitaryPower b;
  a.Reset();
  b.Reset();
  if (!PowerFuzzRead(stream, a) || !PowerFuzzRead(stream, b)) return false;
  const float pa = a.GetPower();
  const float pb = b.GetPower(nullptr);
  std::string report;
  float resourceRate = 0;
  float own = 0;
  float other = 0;
  const DWORD nodesBefore = CAIMilitaryPower::GetPhaseNodesMade();
  const float rate = a.BattleCompare(b, &report, &resourceRate, &own, &other);
  // Twelve rounds at most, each of at most four nodes (the report cannot
  // tell: the names in it are the input's).
  if (CAIMilitaryPower::GetPhaseNodesMade() - nodesBefore > kAIMaxBattleRounds * 4) std::abort();
  (void)pa;
  (void)pb;
  (void)rate;
  return true;
}

std::vector<BYTE> PowerFuzzImage(CAIMilitaryPower& power) {
  std::vector<BYTE> bytes(kAIMilitaryPowerBytes);
  power.WriteBytes(bytes.data());
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_military_power) {
  FuzzRunReader([&] { return PowerFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_military_power) {
  FuzzSeeds seeds;
  CAIPowerTypes types;
  CAIMilitaryPower pair = types.Record("Pair", {{eAIPowerSwordsman, 1}, {eAIPowerGlider, 1}});
  CAIMilitaryPower full = types.Record("Full", {{eAIPowerSwordsman, 3}, {eAIPowerGlider, 2}, {eAIPowerRanger, 2},
                                               {eAIPowerBrute, 1}, {eAIPowerKnight, 1}, {eAIPowerCatapult, 2}});
  // Every block filled, the reserved block 0 too.
  full.m_aClasses[0] = full.m_aClasses[1];
  full.m_aClasses[0].iClass = 0;
  std::vector<BYTE> both = PowerFuzzImage(pair);
  const std::vector<BYTE> second = PowerFuzzImage(full);
  both.insert(both.end(), second.begin(), second.end());
  seeds.push_back(both);
  std::vector<BYTE> twice = second;
  twice.insert(twice.end(), second.begin(), second.end());
  seeds.push_back(twice);
  // The accepted limits: an empty record, negative armour and impression
  // sums, class index 0 in a filled block, the largest count.
  CAIMilitaryPower empty;
  empty.Reset();
  std::vector<BYTE> limits = PowerFuzzImage(empty);
  CAIMilitaryPower odd = full;
  odd.m_aClasses[1].aafArmourHp[1][3] = -5.0f;
  odd.m_aClasses[2].aafImpressionHp[0][2] = -1.0f;
  odd.m_aClasses[2].iClass = 0;
  odd.m_iCount = 0x7FFFFFFF;
  const std::vector<BYTE> oddImage = PowerFuzzImage(odd);
  limits.insert(limits.end(), oddImage.begin(), oddImage.end());
  seeds.push_back(limits);
  std::vector<BYTE> reversed = oddImage;
  const std::vector<BYTE> pairImage = PowerFuzzImage(pair);
  reversed.insert(reversed.end(), pairImage.begin(), pairImage.end());
  seeds.push_back(reversed);
  return seeds;
}
