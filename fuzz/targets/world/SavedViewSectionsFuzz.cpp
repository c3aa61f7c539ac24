// The saved game's sections of what the players see and target: the first
// input byte chooses the reader (even: the automatic targeting's lists,
// odd: the players' explored cells of a 4 x 2 map whose players 0 and 2
// have views of their own), the rest is the section.
#include <vector>

#include "core/thinkers/ThinkerControl.h"
#include "core/errors/XxxException.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/MapGrid.h"
#include "world/attributes/sight/SightExplorationSave.h"
#include "world/attributes/combat/TargetingCache.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"

namespace {

class CSavedViewControl : public ThinkerControl {
 public:
  CSavedViewControl() : ThinkerControl("SavedViewFuzz", nullptr, nullptr) {}
  void Think() override {}
};

// A control holding one grid of a 4 x 2 map with two own views.
struct SSavedViewMap {
  SSavedViewMap() : map(4, 2, nullptr) {
    ResetPlayerRecords();
    grid = new CMapGrid(&map, &control);
    grid->InitPlayerViews(0x5u);
  }
  CSavedViewControl control;
  CMap map;
  CMapGrid* grid = nullptr;
};

bool SavedViewRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  CWorldStream stream(3, data + 1, size - 1);
  try {
    if (data[0] % 2 == 0) {
      CTargetingCacheSet& set = CTargetingCacheSet::Get();
      set.Serialize(stream);
      // What was read is written again whole.
      CWorldStream again(1);
      set.Serialize(again);
      set.Clear();
      return true;
    }
    SSavedViewMap views;
    SerializeSightExploration(&views.control, stream);
    CWorldStream again(1);
    SerializeSightExploration(&views.control, again);
    return true;
  } catch (CXxxCException&) {
    CTargetingCacheSet::Get().Clear();
    return false;
  }
}

}  // namespace

VORNA_FUZZ_TARGET(saved_view_sections) {
  FuzzRunReader([&] { return SavedViewRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(saved_view_sections) {
  FuzzSeeds seeds;
  {
    // Two lists of a level whose map entity is slot 2, written by the set's
    // writer after being read from the section the writer gives.
    std::vector<BYTE> section = {0xFF, 0xFF, 0x54, 0x43, 2, 0, 0, 0};
    for (int list = 0; list < 2; ++list) {
      const BYTE words[] = {1, 0, 2, 0, 5, 0, 0, 0,           // map id
                            1, 0, 0, 0,                       // player
                            static_cast<BYTE>(list), 0, 0, 0,  // place
                            100, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0,
                            1, 0, 0, 0,                       // one entry
                            1, 0, 9, 0, 7, 0, 0, 0};
      section.insert(section.end(), std::begin(words), std::end(words));
    }
    CTargetingCacheSet& set = CTargetingCacheSet::Get();
    CWorldStream in(3, section.data(), section.size());
    set.Serialize(in);
    CWorldStream out(1);
    set.Serialize(out);
    set.Clear();
    FuzzBytes bytes{0};
    bytes.insert(bytes.end(), out.GetBuffer().begin(), out.GetBuffer().end());
    seeds.push_back(bytes);
  }
  {
    SSavedViewMap views;
    views.grid->MarkViewCell(0, 1, 1);
    views.grid->MarkViewCell(2, 3, 0);
    CWorldStream out(1);
    SerializeSightExploration(&views.control, out);
    FuzzBytes bytes{1};
    bytes.insert(bytes.end(), out.GetBuffer().begin(), out.GetBuffer().end());
    seeds.push_back(bytes);
  }
  return seeds;
}
