// The placed entities of a scenario's placed-entity stream, counted per
// entity type for the types a game needs. The input is the stream (a chunk
// archive).
#include <array>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/NeededTypes.h"
#include "world/entities/tests/PlacedEntityBytes.h"

namespace {

// Three types with unique ids 1001 to 1003, published while one input is
// read; the table that was published before comes back afterwards.
class CInstalled {
 public:
  CInstalled() : m_pTypes(g_pEntityTypes), m_wCount(g_wEntityTypeCount) {
    static std::array<SEntityType, 4> types = [] {
      std::array<SEntityType, 4> made;
      for (WORD i = 1; i <= 3; ++i) made[i].etiIndex = {i, 1000u + i};
      return made;
    }();
    SetGlobalEntityTypes(types.data(), 3);
  }
  ~CInstalled() { SetGlobalEntityTypes(m_pTypes, m_wCount); }
  CInstalled(const CInstalled&) = delete;
  CInstalled& operator=(const CInstalled&) = delete;

 private:
  SEntityType* m_pTypes;
  WORD m_wCount;
};

bool Read(const std::uint8_t* data, std::size_t size) {
  CInstalled installed;
  CNeededTypes needed;
  const DWORD result = needed.ReadScenarioPlacements(data, static_cast<DWORD>(size));
  // A refused stream counts nothing.
  if (result != XXX_OK)
    for (int i = 0; i <= 3; ++i)
      if (needed.IsPlacedOften(i)) __builtin_trap();
  return result == XXX_OK;
}

}  // namespace

VORNA_FUZZ_TARGET(needed_types) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(needed_types) {
  using namespace placed_bytes;
  FuzzSeeds seeds;
  const Bytes entry = Entry(1002);
  const Bytes stream = Archive({Data(2, 1), Block(10, {Data(10, 0)}), Block(11, {entry}), entry, entry,
                                Entry(1001, 6), Block(20, {Block(10, {Data(80, 3)}), Block(30, {Data(20, 1)})})});
  seeds.push_back(FuzzBytes(stream.begin(), stream.end()));
  return seeds;
}
