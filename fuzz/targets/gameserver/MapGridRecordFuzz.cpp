// The map grid's saved pieces: the first input byte chooses the reader (even:
// a waypoint list, odd: a map grid record of a 4 x 2 map where players 0
// and 1 are of type 2 and player 1 has a view of its own), the rest is its
// data.
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"

namespace {

void SetPlayers() {
  ResetPlayerRecords();
  g_aPlayerRecords[0].ucKind = 2;
  g_aPlayerRecords[1].ucKind = 2;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (data[0] % 2 == 0) {
    CWorldStream stream(0, data + 1, size - 1);
    WaypointPool pool;
    WaypointList list;
    list.Init(0);
    list.m_pPool = &pool;
    const bool ok = list.Serialize(stream, &pool) == 0;
    list.Clear();
    return ok;
  }
  SetPlayers();
  CMap map(4, 2, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0x2u);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size - 1),
              size == 1 ? nullptr : const_cast<std::uint8_t*>(data + 1));
  try {
    grid->Serialize(reader);
    return true;
  } catch (CXxxCException&) {
    return false;
  }
}

}  // namespace

VORNA_FUZZ_TARGET(map_grid_record) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(map_grid_record) {
  FuzzSeeds seeds;
  {
    WaypointList list;
    list.Init(6);
    MapPos pos;
    pos.sp = {3, 4, 0};
    list.AppendPos(pos);
    list.AppendTransport(EntityId(), EntityId());
    list.AppendPos(pos);
    CWorldStream out(1);
    list.Serialize(out, nullptr);
    FuzzBytes bytes{0};
    bytes.insert(bytes.end(), out.GetBuffer().begin(), out.GetBuffer().end());
    seeds.push_back(bytes);
  }
  {
    SetPlayers();
    CMap map(4, 2, nullptr);
    CMapGrid* grid = new CMapGrid(&map);
    grid->InitPlayerViews(0x2u);
    grid->MarkViewCell(1, 2, 1);
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    grid->Serialize(writer);
    FuzzBytes bytes{1};
    bytes.insert(bytes.end(), array.items, array.items + array.count);
    seeds.push_back(bytes);
  }
  return seeds;
}
