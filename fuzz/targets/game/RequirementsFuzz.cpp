// The requirement expressions of the command card's tool tips: a text of
// "#code count" tokens and "{index,unique id}" type references that the
// game data's modders write. The input is the text (cut at its first zero
// byte).
#include <array>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/interface/CommandTooltips.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"

namespace {

// Three types with unique ids 101 to 103, published while one input is
// read; the table that was published before comes back afterwards.
class CInstalled {
 public:
  CInstalled() : m_pTypes(g_pEntityTypes), m_wCount(g_wEntityTypeCount) {
    static std::array<SEntityType, 4> types = [] {
      std::array<SEntityType, 4> made;
      for (WORD i = 1; i <= 3; ++i) made[i].etiIndex = {i, 100u + i};
      made[1].etiLevelUp = made[2].etiIndex;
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
  const std::string text(reinterpret_cast<const char*>(data), size);
  CCommandCard card;
  const char* rest = card.ParseRequirements(text.c_str(), nullptr, nullptr);
  // What is left lies inside the text; only types of the table are missing.
  if (rest != nullptr && (rest < text.c_str() || rest > text.c_str() + text.size())) __builtin_trap();
  for (const SEntityType* type : card.m_Missing)
    if (type == nullptr || type->etiIndex.dwUniqueId < 101 || type->etiIndex.dwUniqueId > 103) __builtin_trap();
  return rest != nullptr;
}

}  // namespace

VORNA_FUZZ_TARGET(requirements) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(requirements) {
  FuzzSeeds seeds;
  for (const char* text : {"#10064 2 #10067 1 {1,101} #10067 1 {2,102}", "#10065 2 #10067 1 {3,103} #10069 1 {1,101}",
                           "#21001 1 {2,102}", "#21005 0", "#10067 1 {9,999}",
                           "#10064 2 #10065 2 #10067 1 {2,102} #21005 0 #10069 1 {3,103}"}) {
    const std::string s(text);
    seeds.emplace_back(s.begin(), s.end());
  }
  return seeds;
}
