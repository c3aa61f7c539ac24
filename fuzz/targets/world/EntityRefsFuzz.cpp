// The saved forms of entity references: an entity list, a reference array,
// an id group and a type reference, read against a small entity table. The
// first byte picks the reader, the rest is its stream.
#include <vector>

#include "core/errors/ResultCodes.h"
#include "fuzz/FuzzSupport.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

namespace {

// The first input byte is taken modulo R_COUNT, so a byte of 6 picks R_GROUP. R_COUNT has to stay
// last, and reordering the values changes what existing inputs read.
enum EReader : std::uint8_t { R_LIST, R_ARRAY, R_GROUP, R_TYPEREF, R_COUNT };

// The table puts back the type table that was published before it.
struct STable {
  // These initialisers run before the constructor's body, so they hold the old globals before
  // SetGlobalEntityTypes replaces them.
  SEntityType* previousTypes = g_pEntityTypes;
  WORD previousCount = g_wEntityTypeCount;
  std::vector<SEntityType> types = std::vector<SEntityType>(4);
  CEntityManager manager;
  std::vector<DWORD> remap = std::vector<DWORD>(kLoadRemapSize, 0);
  STable() {
    SetGlobalEntityTypes(types.data(), 3);
    manager.Init();
    // The four entities are of type 2 and hang under the entity in slot 1. The seeds use the ones
    // in slots 2 and 3.
    for (int i = 0; i < 4; ++i) manager.NewEntityOf(&manager.GetTable()[1], 2, 0);
    remap[9] = 3;
  }
  // The body runs before the members are destroyed, so the globals no longer point at types when
  // the vector frees it.
  ~STable() { SetGlobalEntityTypes(previousTypes, previousCount); }
  STable(const STable&) = delete;
  STable& operator=(const STable&) = delete;
};

// Needs at least one byte, which Read checks; otherwise size - 1 would wrap. Only the type
// reference can turn accepted false, as the other readers give no result that is looked at here.
bool ReadInto(STable& table, const std::uint8_t* data, std::size_t size) {
  g_pLoadRemap = table.remap.data();
  CWorldStream stream(0, data + 1, size - 1);
  bool accepted = true;
  switch (data[0] % R_COUNT) {
    case R_LIST: {
      CEntityList list;
      list.Serialize(stream);
      // Input bytes can name entities that do not exist, so the stale pass runs on whatever list
      // was read.
      list.RemoveStale();
      break;
    }
    case R_ARRAY: {
      CEntityRefArray array;
      NEntityRefs::Serialize(array, stream);
      NEntityRefs::RemoveDead(array);
      break;
    }
    case R_GROUP: {
      SEntityIdGroup group;
      group.Serialize(stream);
      group.DropStale();
      break;
    }
    default: {
      const SEntityType* type = nullptr;
      accepted = SerializeEntityTypeRef(stream, type) == XXX_OK;
      break;
    }
  }
  // The remap belongs to the table, so the global pointer is cleared once the reading is done.
  g_pLoadRemap = nullptr;
  return accepted;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  return FuzzReadWithState<STable>([&](STable& table) { return ReadInto(table, data, size); });
}

}  // namespace

VORNA_FUZZ_TARGET(entity_refs) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(entity_refs) {
  // Has to outlive the blocks below, which take entities and a type from it. Its destructor puts
  // the earlier type table back.
  STable table;
  SEntity* a = &table.manager.GetTable()[2];
  SEntity* b = &table.manager.GetTable()[3];
  FuzzSeeds seeds;
  {
    CEntityList list;
    list.AddEntity(a);
    list.AddEntity(b);
    CWorldStream out(1);
    list.Serialize(out);
    seeds.push_back(FuzzWithSelector(R_LIST, out.GetBuffer()));
  }
  {
    // One live id and one saved from slot 9, which the remap moves to slot 3.
    CWorldStream out(1);
    // This record is written by hand, so the count must match the number of ids that follow.
    DWORD count = 2;
    out.SerializeU32(count);
    EntityId live = b->Id;
    EntityId saved{1, 9, 77};
    SerializeEntityIdRaw(out, live);
    SerializeEntityIdRaw(out, saved);
    seeds.push_back(FuzzWithSelector(R_ARRAY, out.GetBuffer()));
  }
  {
    SEntityIdGroup group(a);
    group.AddEntity(b);
    CWorldStream out(1);
    group.Serialize(out);
    seeds.push_back(FuzzWithSelector(R_GROUP, out.GetBuffer()));
  }
  // Covers both a null reference and a real type. The casts give the braced list a single element
  // type, without which the loop would not compile.
  for (const SEntityType* type : {static_cast<const SEntityType*>(nullptr),
                                  static_cast<const SEntityType*>(&table.types[2])}) {
    CWorldStream out(1);
    SerializeEntityTypeRef(out, type);
    seeds.push_back(FuzzWithSelector(R_TYPEREF, out.GetBuffer()));
  }
  return seeds;
}
