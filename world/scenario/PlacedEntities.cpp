/*
 * Reads, updates, imports and writes a scenario's placed entities as a chunk archive. The reader
 * walks the top-level items; an entity record's creation block makes or changes an entity, and its
 * state block is then applied to that entity. References between entities are stored as numbers
 * and linked after the walk, since a target may come later in the stream. Map entities have to
 * come before the entities standing on them, which are dropped without a parent. Stored x and y
 * are half the world's values, so reading doubles and writing halves them.
 */
#include "world/scenario/PlacedEntities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/MapChunkIo.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Blocks and leaves of an entity record.
constexpr DWORD kRecordCreate = 10;
constexpr DWORD kRecordState = 30;
// These ids are part of the stored form. An id the reader doesn't know is passed over without an
// error, so a changed number silently loses that field from existing streams.
constexpr DWORD kCreateType = 10;
constexpr DWORD kCreateId = 20;
constexpr DWORD kCreateOwner = 30;
constexpr DWORD kCreateMap = 40;
constexpr DWORD kCreateCell = 50;
constexpr DWORD kCreatePosition = 60;
constexpr DWORD kCreateCentre = 70;
constexpr DWORD kCreateTypeValue = 80;
constexpr DWORD kCreateVisualSet = 90;
constexpr DWORD kCreateAttachedPosition = 100;
constexpr DWORD kCreateAttachedHeading = 110;
constexpr DWORD kCreateAttachedLength = 120;
constexpr DWORD kCreateAttachedThird = 130;
constexpr DWORD kCreateAttachedSlope = 140;
constexpr DWORD kCreateAttachedValue = 150;
constexpr DWORD kCreateOrientation = 160;
// State leaves.
constexpr DWORD kStateHp = 20;
constexpr DWORD kStateMana = 30;
constexpr DWORD kStateReference = 50;
constexpr DWORD kStateColor = 55;
constexpr DWORD kStateFlags = 60;
constexpr DWORD kStateKind0Value = 40;
constexpr DWORD kStateKind1Value = 41;
constexpr DWORD kStateKind3Value = 42;
constexpr DWORD kStateControllerValue = 70;
constexpr DWORD kStateFloat = 80;
constexpr BYTE kStateSiteProgress = 0x04;
// The kind of a map entity's id.
constexpr signed char kPlacedMapKind = 6;

// What a creation block holds: the writer's fields and what only the
// reader takes.
struct SPlacedRecord : SPlacedEntityOut {
  // -1 means the record named no visual set; Create then hands on index 0.
  LONG iVisualSet = -1;
  // Set by any of the attachment leaves, while attachment.bRecreate needs the kCreateAttachedThird
  // leaf or the attached type.
  bool bAttached = false;
  SPlacedAttachment attachment;
};

// Reads the leaves of the entered block into the three values in file
// order (x, height, y); a missing leaf keeps its value.
void ReadPlacedVec(CChunkArchive& ar, Vec3& v) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    if (id == 10) MapChunkReadValue(ar, v.x);
    if (id == 20) MapChunkReadValue(ar, v.z);
    if (id == 30) MapChunkReadValue(ar, v.y);
  });
}

// Must mirror ReadPlacedVec: {1, 2, 3} is stored as 1 under 10, 3 under 20 and 2 under 30.
void WritePlacedVec(CChunkArchive& ar, DWORD id, const Vec3& v) {
  ar.BeginBlock(id);
  MapChunkWriteValue(ar, 10, v.x);
  MapChunkWriteValue(ar, 20, v.z);
  MapChunkWriteValue(ar, 30, v.y);
  ar.EndBlock();
}

// Same order as the vectors, with the level in the middle; a leaf that is missing leaves the
// caller's value in place.
void ReadPlacedCell(CChunkArchive& ar, CellPos& cell) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    if (id == 10) MapChunkReadValue(ar, cell.x);
    if (id == 20) MapChunkReadValue(ar, cell.level);
    if (id == 30) MapChunkReadValue(ar, cell.y);
  });
}

void ReadPlacedId(CChunkArchive& ar, EntityId& stored) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    if (id == 10) MapChunkReadValue(ar, stored.kind);
    if (id == 20) MapChunkReadValue(ar, stored.wId);
    if (id == 30) MapChunkReadValue(ar, stored.uqId);
  });
}

// Gives null for a null owner or an unknown id. Create drops the entity in that case, and
// MeasureSlope answers 0.
CMap* FindPlacedMap(const SMapChainOwner* maps, DWORD id) {
  for (CMap* m = maps != nullptr ? maps->pFirstMap : nullptr; m != nullptr; m = m->m_pNextMap)
    if (m->m_dwMapId == id) return m;
  return nullptr;
}

// The slope of an attached object: from its position half its length
// forward and backward along its heading, (height behind - height ahead)
// over half the length.
float MeasureSlope(const CMap* map, const SPlacedAttachment& a) {
  // A zero length would make half zero and divide by it below.
  if (map == nullptr || a.dwLength == 0) return 0.0f;
  // The heading is in degrees, read as signed, with 0 along +y and 90 along +x. Length 4 and
  // heading 0 at (10, 10) sample (10, 12) ahead and (10, 8) behind; heights of 3 ahead and 5
  // behind give (5 - 3) / 2 = 1, so a positive slope falls toward the front.
  const float radians = static_cast<float>(static_cast<LONG>(a.dwHeading)) * 0.017453292f;
  const float half = static_cast<float>(a.dwLength) * 0.5f;
  const Vec3 ahead{a.position.x + std::sin(radians) * half, a.position.y + std::cos(radians) * half, 0.0f};
  const Vec3 behind{a.position.x - std::sin(radians) * half, a.position.y - std::cos(radians) * half, 0.0f};
  return (GetMapHeightAt(map, behind) - GetMapHeightAt(map, ahead)) / half;
}

// Serves three modes: a plain read, an import that takes the records of one map and moves them to
// another, and an update of m_pExisting. The context is held by reference and must outlive the
// reader.
class CPlacedReader {
 public:
  CPlacedReader(const SPlacedEntityContext& context, bool import, DWORD from, DWORD to, SEntity* existing = nullptr)
      : m_Context(context), m_bImport(import), m_dwFrom(from), m_dwTo(to), m_pExisting(existing) {}

  DWORD Read(const void* data, DWORD size);

 private:
  void ReadTop(CChunkArchive& ar, DWORD id, DWORD size);
  void ReadMapEntity(CChunkArchive& ar);
  void ReadEntityRecord(CChunkArchive& ar);
  bool ReadCreation(CChunkArchive& ar, SPlacedRecord& record);
  SEntity* Create(SPlacedRecord& record);
  SEntity* Update(SPlacedRecord& record);
  void ReadState(CChunkArchive& ar, SEntity* entity);
  void HandStateValue(SEntity* entity, DWORD id, DWORD bits) const {
    if (m_Context.pfnStateValue != nullptr) m_Context.pfnStateValue(entity, id, bits);
  }
  void Link();

  const SPlacedEntityContext& m_Context;
  bool m_bImport;
  DWORD m_dwFrom;
  DWORD m_dwTo;
  // The entity an update form is read into; it takes the first record only.
  SEntity* m_pExisting;
  bool m_bUpdated = false;
  // The entities made here with the stored numbers they refer to.
  struct SReferences {
    // Stored numbers are kept here instead of pointers because the entities they name may not be
    // made yet; Link turns them into pointers.
    SEntity* pEntity;
    std::vector<DWORD> numbers;
  };
  std::vector<SReferences> m_References;
  std::vector<SEntity*> m_Made;
};

// Opens the stream's archive and hands every top-level item to visit. 0,
// 0x80048811 for bytes that are no chunk archive or hold a malformed item,
// or the code of the read that failed (0x80048001 for bytes cut short).
template <typename F>
DWORD ForEachPlacedTopItem(const void* data, DWORD size, F&& visit) {
  // The stream takes an int, and a larger size would turn negative in the cast below.
  if (data == nullptr || size > 0x7FFFFFFFu) return XXX_E_BADFORMAT;
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar(&stream);
  try {
    if (ar.ReadHeader()) return XXX_E_BADFORMAT;
    MapChunkForEachChild(ar, [&](DWORD id, DWORD itemSize) { visit(ar, id, itemSize); });
  } catch (CXxxCException& e) {
    // Callers tell failure by the top bit. A thrown code without it would pass for success, so it
    // is replaced by the bad-format code.
    return static_cast<LONG>(e.GetCode()) < 0 ? e.GetCode() : XXX_E_BADFORMAT;
  }
  return XXX_OK;
}

DWORD CPlacedReader::Read(const void* data, DWORD size) {
  // Create and Link use the manager without checking it, so a missing one is refused here.
  if (m_Context.pManager == nullptr) return XXX_E_BADFORMAT;
  const DWORD result =
      ForEachPlacedTopItem(data, size, [&](CChunkArchive& ar, DWORD id, DWORD itemSize) { ReadTop(ar, id, itemSize); });
  // The entities made before any damage keep their links.
  Link();
  return result;
}

// An import skips the version and the map entities. An update skips the map entities too and stops
// taking records after its first one.
void CPlacedReader::ReadTop(CChunkArchive& ar, DWORD id, DWORD size) {
  const bool block = MapChunkIsBlock(ar, size);
  if (id == kPlacedVersion && !block && !m_bImport) {
    DWORD version = 0;
    MapChunkReadValue(ar, version);
  } else if (id == kPlacedNames && block) {
    // The names are not used once read.
    MapChunkForEachChild(ar, [](DWORD, DWORD) {});
  } else if (id == kPlacedMapEntity && block && !m_bImport && m_pExisting == nullptr) {
    ReadMapEntity(ar);
  } else if (id == kPlacedEntity && block && !m_bUpdated) {
    ReadEntityRecord(ar);
    m_bUpdated = m_pExisting != nullptr;
  }
}

void CPlacedReader::ReadMapEntity(CChunkArchive& ar) {
  DWORD mapId = 0;
  bool given = false;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (id == 10 && !MapChunkIsBlock(ar, size)) {
      MapChunkReadValue(ar, mapId);
      given = true;
    }
  });
  // The given flag tells a block without an id from one that names map 0.
  CMap* map = given ? FindPlacedMap(m_Context.pMaps, mapId) : nullptr;
  // A map whose entity is already made keeps it.
  if (map != nullptr && map->m_eidOwn.Resolve() == nullptr) m_Context.pManager->CreateMapEntity(map);
}

// State is applied to the entity made by the same record, so a state block ahead of the creation
// block, or after a refused one, has no effect.
void CPlacedReader::ReadEntityRecord(CChunkArchive& ar) {
  SEntity* entity = nullptr;
  bool created = false;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (!MapChunkIsBlock(ar, size)) return;
    if (id == kRecordCreate && !created) {
      // Set before reading, so a second creation block is ignored even when the first one is
      // refused.
      created = true;
      SPlacedRecord record;
      if (ReadCreation(ar, record)) entity = m_pExisting != nullptr ? Update(record) : Create(record);
    } else if (id == kRecordState && entity != nullptr) {
      ReadState(ar, entity);
    }
  });
  // Registered after the whole record, so the hook sees the entity with its state applied.
  // References to other entities are not linked at this point.
  if (entity != nullptr && m_Context.pfnRegister != nullptr) m_Context.pfnRegister(entity);
}

// Collects the leaves first and derives values afterwards, so the leaves may come in any order.
// The first switch takes leaves stored as blocks, the second plain values. False is returned just
// for an import record that lies on another map.
bool CPlacedReader::ReadCreation(CChunkArchive& ar, SPlacedRecord& r) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    const bool block = MapChunkIsBlock(ar, size);
    switch (id) {
      case kCreateId:
        if (block) ReadPlacedId(ar, r.storedId);
        return;
      case kCreateCell:
        if (block) ReadPlacedCell(ar, r.cell);
        return;
      case kCreatePosition:
        if (block) ReadPlacedVec(ar, r.position);
        return;
      case kCreateCentre:
        if (block) ReadPlacedVec(ar, r.centre);
        return;
      case kCreateAttachedPosition:
        if (block) ReadPlacedVec(ar, r.attachment.position);
        r.bAttached = true;
        return;
      default: break;
    }
    if (block) return;
    switch (id) {
      case kCreateType: MapChunkReadValue(ar, r.dwType); break;
      case kCreateOwner: MapChunkReadValue(ar, r.ucOwner); break;
      case kCreateMap: MapChunkReadValue(ar, r.dwMapId); break;
      case kCreateVisualSet: MapChunkReadValue(ar, r.iVisualSet); break;
      case kCreateAttachedHeading:
        MapChunkReadValue(ar, r.attachment.dwHeading);
        r.bAttached = true;
        break;
      case kCreateAttachedLength:
        MapChunkReadValue(ar, r.attachment.dwLength);
        r.bAttached = true;
        break;
      case kCreateAttachedThird:
        MapChunkReadValue(ar, r.attachment.dwThird);
        r.attachment.bRecreate = true;
        r.bAttached = true;
        break;
      case kCreateAttachedSlope:
        MapChunkReadValue(ar, r.attachment.dwSlope);
        r.attachment.bSlopeGiven = true;
        r.bAttached = true;
        break;
      case kCreateAttachedValue:
        MapChunkReadValue(ar, r.attachment.ucValue);
        r.bAttached = true;
        break;
      case kCreateOrientation: MapChunkReadValue(ar, r.fOrientation); break;
      default: break;  // 80 and 95 are for information only
    }
  });
  // Done ahead of the update's early return, so updates and new entities both get the translated
  // owner.
  r.ucOwner = TranslateScenarioSlot(r.ucOwner);
  // An update keeps the entity on its own map.
  if (m_pExisting != nullptr) return true;
  if (m_bImport) {
    if (r.dwMapId != m_dwFrom) return false;
    r.dwMapId = m_dwTo;
  }
  // Has to follow the import's change of map id, because the slope is measured on the map the
  // entity will stand on.
  if (r.attachment.bRecreate && !r.attachment.bSlopeGiven)
    r.attachment.fSlope = MeasureSlope(FindPlacedMap(m_Context.pMaps, r.dwMapId), r.attachment);
  if (r.dwType == kPlacedAttachedType && !r.attachment.bRecreate) {
    // Such an entity always carries an object: one at its doubled centre.
    r.attachment = SPlacedAttachment();
    // A centre of (5, 7) gives an object at (10, 14); halving it below leads back to (5, 7).
    r.attachment.position = Vec3{r.centre.x * 2.0f, r.centre.y * 2.0f, r.centre.z};
    r.attachment.dwHeading = static_cast<DWORD>(kPlacedAttachedHeading);
    r.attachment.ucValue = kPlacedAttachedMode;
    r.attachment.bRecreate = true;
    r.bAttached = true;
  }
  if (r.attachment.bRecreate) {
    // The object's position halved is where the entity stands.
    r.centre = Vec3{r.attachment.position.x * 0.5f, r.attachment.position.y * 0.5f, r.attachment.position.z};
    r.cell = CellPos{static_cast<SHORT>(XxxFloatToIntDown(r.centre.x)), r.cell.level,
                     static_cast<SHORT>(XxxFloatToIntDown(r.centre.y))};
  }
  return true;
}

SEntity* CPlacedReader::Update(SPlacedRecord& r) {
  SEntity* e = m_pExisting;
  // The owner's own copy of the entity's type; a slot not in play keeps
  // the entity where it is.
  if (r.ucOwner < kPlayerSlotCount && g_aPlayerRecords[r.ucOwner].IsActive()) {
    SEntityType* own = GetPlayerEntityType(e->wTypeIndex, r.ucOwner);
    if (own != nullptr) {
      e->Owner = r.ucOwner;
      e->pType = own;
    }
  }
  // Starts from the current position so that the map id is kept, then replaces the float part and
  // derives the cell from it.
  MapPos pos = e->mpPos;
  pos.fp = Vec3{r.position.x * 2.0f, r.position.y * 2.0f, r.position.z};
  pos.CellFromFloatFloor();
  // An entity whose map doesn't resolve is not moved, but its heading and attachment are still
  // updated.
  if (e->mpPos.eidMap.Resolve() != nullptr) CAOnWorld::TeleportEntity(e, pos);
  e->Dir = NormalisePlacedOrientation(r.fOrientation);
  if (r.bAttached && m_Context.pfnAttach != nullptr) m_Context.pfnAttach(e, r.attachment);
  return e;
}

// The checks run before anything is made, so a refused record returns null and leaves nothing
// behind.
SEntity* CPlacedReader::Create(SPlacedRecord& r) {
  // Map entities are made through ReadMapEntity, so a record with that kind of id is not built a
  // second time.
  if (r.storedId.kind == kPlacedMapKind || r.dwType == 0) return nullptr;
  DWORD typeId = r.dwType;
  // In older streams types 38 and 39 become type 37 with the visual set of the same number, but
  // not where the loaded data has a type 38 of its own.
  if (m_Context.dwScenarioVersion < kPlacedOldTypeVersion && (typeId == 38 || typeId == 39) &&
      GetEntityTypeIndexByUniqueId(38) == 0) {
    r.iVisualSet = static_cast<LONG>(typeId);
    typeId = 37;
  }
  BYTE owner = r.ucOwner;
  const bool mainBuilding = typeId == kPlacedRaceMainBuilding;
  if (mainBuilding) {
    // A slot without a chosen race builds the first race's.
    const LONG race = owner < kPlayerSlotCount ? std::max<LONG>(g_aPlayerRecords[owner].iRaceNumber, 0) : 0;
    // A race number of 3 or more leaves the placeholder id in place, and the type lookup below
    // decides its fate. A negative number counts as race 0.
    if (race < 3) typeId = kRaceMainBuildings[race];
  }
  const WORD index = GetEntityTypeIndexByUniqueId(typeId);
  const SEntityType* type = GetEntityType(index);
  if (index == 0 || type == nullptr) return nullptr;
  // Comes before the owner checks, so the stored owner of such an entity doesn't matter and the
  // neutral slot is the one tested.
  if (type->cType == 3) owner = kEntityOwnerNeutral;
  if (owner >= kPlayerSlotCount) return nullptr;
  const SPlayerRecord& player = g_aPlayerRecords[owner];
  if (!player.IsActive() || player.ucSlot != owner) return nullptr;
  CMap* map = FindPlacedMap(m_Context.pMaps, r.dwMapId);
  SEntity* parent = map != nullptr ? map->m_eidOwn.Resolve() : nullptr;
  // The map's own entity is the parent, so it must already exist.
  if (parent == nullptr) return nullptr;
  // Cell (5, 7) in the stream is cell (10, 14) in the world.
  const CellPos cell = r.cell.Doubled();
  Vec3 place{r.centre.x * 2.0f, r.centre.y * 2.0f, r.centre.z};
  // The stream holds the centre, but creation wants the entity's own position, so the offset the
  // writer added is taken off. A stored 5.5 doubles to 11, and an offset of 1 leaves 10. The
  // offset named Z belongs to y.
  if (type->OnWorldShell) {
    place.x -= type->OnWorldShell->fpCenterOffsetX;
    place.y -= type->OnWorldShell->fpCenterOffsetZ;
  }
  const DWORD flags = type->cTerrainIndex == 0 ? kCreateKeepHeight : 0;
  const float orientation = NormalisePlacedOrientation(r.fOrientation);
  CEntityManager& manager = *m_Context.pManager;
  SEntity* e = type->SquareBaseShell
                   ? manager.CreateEntityAt(1, parent, cell, index, owner, &place, flags, nullptr, orientation)
                   : manager.CreateEntity(1, parent, cell, index, owner, &place, flags, nullptr, nullptr, orientation);
  if (e == nullptr) return nullptr;
  if (m_Context.pfnSetVisual != nullptr) {
    // A set the type doesn't have gives a negative index, which falls back to 0 like a missing
    // one.
    const int visual = r.iVisualSet < 0 ? -1 : type->vsDefault.FindItemByUniqueId(static_cast<DWORD>(r.iVisualSet));
    m_Context.pfnSetVisual(e, visual < 0 ? 0 : visual);
  }
  if (r.bAttached && m_Context.pfnAttach != nullptr) m_Context.pfnAttach(e, r.attachment);
  // Decided by the placeholder id, so a race's main building stored under its own type id gets
  // neither start units nor the placed call here.
  if (mainBuilding) {
    if (m_Context.pfnSpawnStartUnits != nullptr) m_Context.pfnSpawnStartUnits(e);
    OnBuildingPlaced(e);
  }
  // Link finds entities by this stored number, not by the live id, which differs from run to run
  // of the manager.
  e->dwScenarioId = r.storedId.uqId;
  // Assigned after the hooks, so the stored heading wins over whatever they set.
  e->Dir = orientation;
  m_Made.push_back(e);
  return e;
}

// Values are applied as their leaves arrive. What needs several of them, the building progress,
// waits until the block is read, since hit points and flags may come in either order.
void CPlacedReader::ReadState(CChunkArchive& ar, SEntity* e) {
  BYTE stateFlags = 0;
  std::vector<DWORD> references;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    switch (id) {
      case kStateHp: {
        float hp = e->fHp;
        MapChunkReadValue(ar, hp);
        e->SetHp(hp);
        break;
      }
      case kStateMana: {
        DWORD bits = 0;
        MapChunkReadValue(ar, bits);
        const float mana = FloatFromBits(bits);
        // Only NaN differs from itself, so a NaN is dropped and the current mana stays.
        if (mana == mana) e->SetMana(mana);
        break;
      }
      case kStateReference: {
        DWORD number = 0;
        MapChunkReadValue(ar, number);
        references.push_back(number);
        break;
      }
      case kStateColor: {
        BYTE color = 0;
        MapChunkReadValue(ar, color);
        // A color beyond the count becomes 255, stored as -1 in the signed field. A negative
        // iColorCount turns the check off.
        if (m_Context.iColorCount >= 0 && color >= m_Context.iColorCount) color = 255;
        e->cColorIndex = static_cast<signed char>(color);
        break;
      }
      case kStateFlags:
        MapChunkReadValue(ar, stateFlags);
        HandStateValue(e, id, stateFlags);
        break;
      case kStateKind0Value:
      case kStateKind1Value:
      case kStateKind3Value:
      case kStateControllerValue:
      case kStateFloat: {
        DWORD bits = 0;
        MapChunkReadValue(ar, bits);
        // Passed on as raw 32-bit patterns; a hook that expects a float must convert the bits
        // itself.
        HandStateValue(e, id, bits);
        break;
      }
      default: break;  // 75 is skipped
    }
  });
  if (!references.empty()) m_References.push_back({e, std::move(references)});
  // An unfinished site gets its progress from its hit points: 50 of 200 gives 25, and a value
  // below kOnBuildComplete also clears the completed flag. Full hit points leave the part
  // untouched, and a zero maximum would divide by zero.
  if ((stateFlags & kStateSiteProgress) != 0 && e->fHp != e->fMaxHp && e->fMaxHp > 0.0f) {
    AttributeContainer* container = static_cast<AttributeContainer*>(e->pContainer);
    // The container is made current before g_pCAOnBuild is read; keep this order.
    if (container != nullptr) container->MakeCurrent();
    OnBuildPart* part = container != nullptr && g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(e) : nullptr;
    if (part != nullptr) {
      part->Progress = e->fHp / e->fMaxHp * 100.0f;
      if (part->Progress < kOnBuildComplete) part->Flags = static_cast<BYTE>(part->Flags & ~kOnBuildCompleted);
    }
  }
}

// Number 0 and numbers without an entity are skipped, and repeats count once: 4, 4, 9 gives two
// links. The targets of an entity are resolved before any is added to its list.
void CPlacedReader::Link() {
  for (SReferences& refs : m_References) {
    std::vector<SEntity*> found;
    for (DWORD number : refs.numbers) {
      SEntity* other = number != 0 ? m_Context.pManager->FindByScenarioId(number) : nullptr;
      if (other == nullptr) continue;
      bool seen = false;
      for (SEntity* f : found) seen = seen || f == other;
      if (!seen) found.push_back(other);
    }
    refs.numbers.clear();
    // The entity holds each one it names (its held list); the garrison
    // side of holding is the hook's.
    for (SEntity* other : found) {
      refs.pEntity->ListA.AddEntity(other);
      if (m_Context.pfnLink != nullptr) m_Context.pfnLink(refs.pEntity, other);
    }
  }
  // Emptied so that another call would not add the same links again.
  m_References.clear();
}

// The map id of the map an entity stands on.
DWORD PlacedMapIdOf(const SEntity& e, const SMapChainOwner& maps) {
  for (CMap* m = maps.pFirstMap; m != nullptr; m = m->m_pNextMap)
    if (m->m_eidOwn.SameEntity(e.mpPos.eidMap)) return m->m_dwMapId;
  // Also the answer when no map in the chain matches, so it can't be told from a real map id of 0.
  return 0;
}

}  // namespace

// Brings an angle into the range from -180 up to 180, with a half turn becoming -180. The 3780 is
// ten full turns plus 180: 270 gives 4050, which leaves 90, minus 180 is -90. The added turns keep
// moderate negative angles positive for fmod, and the correction below handles the rest. Infinite
// or NaN input gives 0.
float NormalisePlacedOrientation(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  float turned = std::fmod(angle + 3780.0f, 360.0f);
  if (turned < 0.0f) turned += 360.0f;
  return turned - 180.0f;
}

// Needs no manager or maps. Ids are listed as stored, repeats included and without the
// replacements Create makes. After an error the list keeps the types found before it.
DWORD ListPlacedEntityTypes(const void* pData, DWORD dwSize, std::vector<DWORD>& typeIds) {
  typeIds.clear();
  return ForEachPlacedTopItem(pData, dwSize, [&](CChunkArchive& ar, DWORD id, DWORD size) {
    if (id != kPlacedEntity || !MapChunkIsBlock(ar, size)) return;
    bool seenCreation = false;
    MapChunkForEachChild(ar, [&](DWORD recordId, DWORD recordSize) {
      // As the reader: the first creation block of a record is its entity.
      if (recordId != kRecordCreate || !MapChunkIsBlock(ar, recordSize) || seenCreation) return;
      seenCreation = true;
      DWORD type = 0;
      EntityId stored;
      MapChunkForEachChild(ar, [&](DWORD leafId, DWORD leafSize) {
        const bool block = MapChunkIsBlock(ar, leafSize);
        if (leafId == kCreateType && !block) MapChunkReadValue(ar, type);
        if (leafId == kCreateId && block) ReadPlacedId(ar, stored);
      });
      // The same test as at the start of Create, so map entities and records without a type are
      // not listed.
      if (type != 0 && stored.kind != kPlacedMapKind) typeIds.push_back(type);
    });
  });
}

DWORD ReadPlacedEntities(const SPlacedEntityContext& context, const void* pData, DWORD dwSize) {
  CPlacedReader reader(context, false, 0, 0);
  return reader.Read(pData, dwSize);
}

DWORD ReadPlacedEntityUpdate(const SPlacedEntityContext& context, const void* pData, DWORD dwSize, SEntity* pEntity) {
  // Without this a null entity would select the plain read and make new entities.
  if (pEntity == nullptr) return XXX_E_BADFORMAT;
  CPlacedReader reader(context, false, 0, 0, pEntity);
  return reader.Read(pData, dwSize);
}

DWORD ImportPlacedEntities(const SPlacedEntityContext& context, const void* pData, DWORD dwSize, DWORD dwFromMap,
                           DWORD dwToMap) {
  // The stored numbers of the entities already there are forgotten, so that
  // the imported references link only among the imported entities.
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) e->dwScenarioId = 0;
  CPlacedReader reader(context, true, dwFromMap, dwToMap);
  return reader.Read(pData, dwSize);
}

namespace {

// Writes the creation block and no state block, so hit points, mana and references are not carried
// over. Blocks must be closed in the reverse order of opening.
void WritePlacedRecord(CChunkArchive& ar, const SPlacedEntityOut& out) {
  ar.BeginBlock(kPlacedEntity);
  ar.BeginBlock(kRecordCreate);
  MapChunkWriteValue(ar, kCreateType, out.dwType);
  ar.BeginBlock(kCreateId);
  MapChunkWriteValue(ar, 10, out.storedId.kind);
  MapChunkWriteValue(ar, 20, out.storedId.wId);
  MapChunkWriteValue(ar, 30, out.storedId.uqId);
  ar.EndBlock();
  MapChunkWriteValue(ar, kCreateOwner, out.ucOwner);
  MapChunkWriteValue(ar, kCreateMap, out.dwMapId);
  ar.BeginBlock(kCreateCell);
  MapChunkWriteValue(ar, 10, out.cell.x);
  MapChunkWriteValue(ar, 20, out.cell.level);
  MapChunkWriteValue(ar, 30, out.cell.y);
  ar.EndBlock();
  WritePlacedVec(ar, kCreatePosition, out.position);
  WritePlacedVec(ar, kCreateCentre, out.centre);
  MapChunkWriteValue(ar, kCreateTypeValue, out.dwTypeValue);
  if (out.fOrientation != 0.0f) MapChunkWriteValue(ar, kCreateOrientation, out.fOrientation);
  ar.EndBlock();
  ar.EndBlock();
}

// Wraps the body between the header with its version and the closing of the archive. The archive
// is closed before the bytes are taken, and they are copied because the stream ends with this
// function.
template <typename F>
std::vector<BYTE> WritePlacedStream(F&& body) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x10000);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  MapChunkWriteValue(ar, kPlacedVersion, kPlacedStreamVersion);
  body(ar);
  ar.Close();
  const BYTE* bytes = stream.GetBuffer();
  return std::vector<BYTE>(bytes, bytes + stream.GetSize());
}

void WritePlacedMap(CChunkArchive& ar, DWORD mapId) {
  ar.BeginBlock(kPlacedMapEntity);
  MapChunkWriteValue(ar, 10, mapId);
  ar.EndBlock();
}

}  // namespace

// Writes position, owner and heading but no type or map. It suits ReadPlacedEntityUpdate, which
// takes those from the existing entity.
std::vector<BYTE> WritePlacedEntityUpdate(const SEntity& e) {
  return WritePlacedStream([&](CChunkArchive& ar) {
    ar.BeginBlock(kPlacedEntity);
    ar.BeginBlock(kRecordCreate);
    WritePlacedVec(ar, kCreatePosition, Vec3{e.fpPos.x * 0.5f, e.fpPos.y * 0.5f, e.fpPos.z});
    MapChunkWriteValue(ar, kCreateOwner, e.Owner);
    if (e.Dir != 0.0f) MapChunkWriteValue(ar, kCreateOrientation, e.Dir);
    ar.EndBlock();
    ar.EndBlock();
  });
}

std::vector<BYTE> WritePlacedEntities(const CEntityManager& /*manager*/, const SMapChainOwner& maps) {
  return WritePlacedStream([&](CChunkArchive& ar) {
    // Maps go first, because on reading an entity is dropped when its map has no entity yet.
    for (CMap* m = maps.pFirstMap; m != nullptr; m = m->m_pNextMap)
      if (m->m_eidOwn.Resolve() != nullptr) WritePlacedMap(ar, m->m_dwMapId);
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next()) {
      // Skips entities without a type or a live map, and the map entities, which the loop above
      // has already written.
      if (e->pType == nullptr || e->Id.kind == kPlacedMapKind || e->mpPos.eidMap.Resolve() == nullptr) continue;
      SPlacedEntityOut out;
      out.dwType = e->pType->etiIndex.dwUniqueId;
      if (out.dwType == 0 || out.dwType == kPlayerEntityTypeUniqueId) continue;
      out.storedId = e->Id;
      // An entity that was loaded keeps its number, so one read as 42 is written as 42 whatever
      // its live id is now.
      if (e->dwScenarioId != 0) out.storedId.uqId = e->dwScenarioId;
      out.ucOwner = e->Owner;
      out.dwMapId = PlacedMapIdOf(*e, maps);
      // Halving loses the odd cell (5 gives 2, read back as 4), but the halved floats of position
      // and centre keep the fraction.
      out.cell = e->spPos.Halved();
      out.position = Vec3{e->fpPos.x * 0.5f, e->fpPos.y * 0.5f, e->fpPos.z};
      Vec3 centre{e->fpPos.x, e->fpPos.y, e->fpPos.z};
      // Create takes this offset off again, so both places must use the same fields in the same
      // way.
      if (e->pType->OnWorldShell) {
        centre.x += e->pType->OnWorldShell->fpCenterOffsetX;
        centre.y += e->pType->OnWorldShell->fpCenterOffsetZ;
      }
      out.centre = Vec3{centre.x * 0.5f, centre.y * 0.5f, centre.z};
      out.dwTypeValue = e->wTypeIndex;
      out.fOrientation = e->Dir;
      WritePlacedRecord(ar, out);
    }
  });
}

// Builds a stream from plain data with no live entities. Nothing is checked, so the caller must
// list the maps its entities stand on.
std::vector<BYTE> WritePlacedEntityList(const std::vector<DWORD>& mapIds,
                                        const std::vector<SPlacedEntityOut>& entities) {
  return WritePlacedStream([&](CChunkArchive& ar) {
    for (DWORD id : mapIds) WritePlacedMap(ar, id);
    for (const SPlacedEntityOut& out : entities) WritePlacedRecord(ar, out);
  });
}
