/*
 * Resolves entity handles to records, turns map-relative positions into world positions, cells and
 * distances, and saves, sums and dumps both. A handle is looked up through the installed world
 * access, and a failed look-up yields null, false or the local value instead of an error. A
 * position holds its map's handle, a cell and a float position local to that map; adding the map's
 * origin gives world coordinates. A Complexid holds a handle or a position, chosen by its kind,
 * and passes its work on to that one. On loading, raw fields are read first and handles are
 * remapped afterwards.
 */
#include "world/math/WorldIds.h"

#include <cstdio>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/thinkers/Thinker.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/math/WorldStream.h"

namespace {

// The callers read info only after a true result.
bool GridInfoOf(const CMapGrid* grid, SMapGridInfo* info) {
  IWorldAccess* access = GetWorldAccess();
  return access && grid && access->GetMapGridInfo(grid, info);
}

SHORT Sum16(int a, int b) { return static_cast<SHORT>(a + b); }

// Division by 2 truncating toward zero, as the signed division does.
SHORT HalfTowardZero(int v) { return static_cast<SHORT>(v / 2); }

}  // namespace

// ---- EntityId -------------------------------------------------------------

// The entity table's own access answers the slot, the id (the record's
// own) and death from the table's records: read directly, as it would
// answer them, these look-ups (the commonest of a frame) make no calls.
// Each look-up asks for the installed access once.
namespace {

// The slot number finds the record and the unique id proves that it is still the same entity. If
// slot 7 held id 100 and now holds id 205, a handle {7, 100} yields null. A dead entity that still
// has its record is returned.
SEntity* IdRecordIn(IWorldAccess* access, const EntityId& id) {
  if (id.uqId == 0 || !access) return nullptr;
  if (IsEntityTableAccess(access)) {
    SEntity* entity = CEntityWorldAccess::TableSlot(id.wId);
    return entity != nullptr && entity->Id.uqId == id.uqId ? entity : nullptr;
  }
  SEntity* entity = access->GetSlot(id.wId);
  if (!entity || access->GetOwnId(entity).uqId != id.uqId) return nullptr;
  return entity;
}

// The access is passed in so that the record and its death are judged by the same one.
SEntity* IdLivingIn(IWorldAccess* access, const EntityId& id) {
  SEntity* entity = IdRecordIn(access, id);
  if (entity == nullptr) return nullptr;
  const bool dead = IsEntityTableAccess(access) ? CEntityWorldAccess::TableIsDead(entity) : access->IsDead(entity);
  return dead ? nullptr : entity;
}

}  // namespace

SEntity* EntityId::GetRecord() const { return IdRecordIn(GetWorldAccess(), *this); }

SEntity* EntityId::Resolve() const { return IdLivingIn(GetWorldAccess(), *this); }

// Sums the stored fields without a look-up, so the sum does not change when the entity dies.
ULONGLONG EntityId::GetSum() const {
  SSum64 sum;
  sum.AddUInt32(uqId);
  sum.AddUInt32(wId);
  sum.AddInt8(kind);
  return sum.Get();
}

SWorld* EntityId::GetWorld() const {
  IWorldAccess* access = GetWorldAccess();
  SEntity* entity = IdLivingIn(access, *this);
  if (entity == nullptr) return nullptr;
  return IsEntityTableAccess(access) ? CEntityWorldAccess::TableWorld(entity) : access->GetWorld(entity);
}

static_assert(kSavedEntityListLimit == kEntityTableSize, "a saved list holds at most one entry per slot");

// Checks a stored count before the caller relies on it: first against the limit, then against the
// bytes left in the stream. The product is taken in 64 bits because 0x20000000 entries of 8 bytes
// would come to 0 in 32 bits.
DWORD ReadSavedCount(CWorldStream& stream, std::size_t entryBytes, DWORD limit) {
  DWORD count = 0;
  stream.SerializeU32(count);
  if (count > limit) throw CXxxException(XXX_E_BADFORMAT);
  if (static_cast<unsigned long long>(count) * entryBytes > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  return count;
}

// 8 is the stored size of one handle as SerializeEntityIdRaw lays it out: 1 byte of kind, 1 of
// padding, 2 of wId and 4 of uqId.
DWORD ReadSavedIdCount(CWorldStream& stream) { return ReadSavedCount(stream, 8, kSavedEntityListLimit); }

void CheckSavedPastFrame(const CWorldStream& stream, DWORD frame) {
  // The frame is checked only in this stream mode with both globals set; otherwise any value
  // passes. A frame equal to the current one is accepted.
  if (stream.GetMode() != 3 || g_pfnGameServerFrame == nullptr || g_pLoadRemap == nullptr) return;
  if (frame > XxxGetGameServerFrame()) throw CXxxException(XXX_E_BADFORMAT);
}

void CheckSavedFrameAhead(const CWorldStream& stream, DWORD frame, DWORD span) {
  if (stream.GetMode() != 3 || g_pfnGameServerFrame == nullptr || g_pLoadRemap == nullptr) return;
  const DWORD now = XxxGetGameServerFrame();
  // The first test guards the unsigned subtraction, which would wrap for a frame in the past. With
  // now at 1000 and a span of 50, 1050 passes, 1051 throws and 400 passes.
  if (frame > now && frame - now > span) throw CXxxException(XXX_E_BADFORMAT);
}

void CSavedIdSet::Add(const EntityId& id) {
  // Empty handles are not recorded, so they may occur repeatedly.
  if (id.wId == 0) return;
  // The slot fills the upper half and the unique id the lower, so different pairs cannot share a
  // key: slot 2 with id 5 gives 0x0000000200000005. The kind plays no part.
  const ULONGLONG key = (static_cast<ULONGLONG>(id.wId) << 32) | id.uqId;
  if (!m_Seen.insert(key).second) throw CXxxException(XXX_E_BADFORMAT);
}

// The same calls serve reading and writing, so their order and widths are the stored format.
void SerializeEntityIdRaw(CWorldStream& stream, EntityId& id) {
  stream.SerializeI8(id.kind);
  stream.SerializePadding(1);
  stream.SerializeU16(id.wId);
  stream.SerializeU32(id.uqId);
}

void EntityId::Serialize(CWorldStream& stream) {
  if (stream.IsWriting()) {
    // A handle that fails IsValid is stored as an empty one. The copy leaves this object
    // unchanged, since the raw routine takes a reference it may write to.
    EntityId saved = IsValid() ? *this : EntityId();
    SerializeEntityIdRaw(stream, saved);
    return;
  }
  SerializeEntityIdRaw(stream, *this);
  IWorldAccess* access = GetWorldAccess();
  // The remap works on the handle just read, so it has to follow the raw fields; an empty slot has
  // nothing to remap.
  if (wId != 0 && access) access->RemapLoadedId(this);
}

void EntityId::Print(std::string& text) const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " wId:%u uqId:%u - ", static_cast<unsigned>(wId),
                static_cast<unsigned>(uqId));
  text += buffer;
  // GetRecord rather than Resolve, so a dead entity still shows its name. A record found implies
  // an installed access, hence no test of it.
  if (SEntity* entity = GetRecord()) AppendDumpString(text, GetWorldAccess()->GetName(entity));
}

// ---- CellPos --------------------------------------------------------------

void CellPos::FromDirection(int direction) {
  // Eight steps of 45 degrees starting at +y and turning towards +x, in line with the angle
  // convention: direction 2 is (1, 0).
  static const SHORT kSteps[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
  level = 0;
  // An unknown direction leaves x and y as they were; only the level has been cleared.
  if (direction < 0 || direction > 7) return;
  x = kSteps[direction][0];
  y = kSteps[direction][1];
}

// The level is taken from the left operand and the other's is ignored.
CellPos CellPos::Subtract(const CellPos& other) const {
  return {static_cast<SHORT>(x - other.x), static_cast<SHORT>(y - other.y), level};
}
CellPos CellPos::AddScalar(int s) const { return {Sum16(x, s), Sum16(y, s), level}; }
CellPos CellPos::SubtractScalar(int s) const { return {Sum16(x, -s), Sum16(y, -s), level}; }
CellPos CellPos::Scale(int s) const { return {static_cast<SHORT>(x * s), static_cast<SHORT>(y * s), level}; }
CellPos CellPos::FromPair(SHORT px, SHORT py) { return {px, py, 0}; }

// Truncation makes -3 into -1 and sends both -1 and 1 to 0.
void CellPos::Halve() {
  x = HalfTowardZero(x);
  y = HalfTowardZero(y);
}

CellPos CellPos::Halved() const {
  CellPos half = *this;
  half.Halve();
  return half;
}

CellPos CellPos::Doubled() const { return {static_cast<SHORT>(x * 2), static_cast<SHORT>(y * 2), level}; }

void CellPosFromVec3(CellPos* cell, const Vec3& position) {
  cell->x = static_cast<SHORT>(XxxFloatToInt(position.x));
  cell->y = static_cast<SHORT>(XxxFloatToInt(position.y));
  cell->level = static_cast<SHORT>(XxxFloatToInt(position.z));
}

// Rounding down keeps cells equally wide across zero: -0.25 lies in cell -1, not in cell 0.
void CellPosFromVec3Floor(CellPos* cell, const Vec3& position) {
  cell->x = static_cast<SHORT>(XxxFloatToIntDown(position.x));
  cell->y = static_cast<SHORT>(XxxFloatToIntDown(position.y));
  cell->level = static_cast<SHORT>(XxxFloatToIntDown(position.z));
}

// ---- MapPos ---------------------------------------------------------------

void MapPos::FromCell(const EntityId& map, SHORT x, SHORT y) {
  eidMap = map;
  sp = {x, y, 0};
  // The float position is cleared, not derived from the cell, so GetWorldPos then gives the
  // position of the map itself.
  fp = {0.0f, 0.0f, 0.0f};
}

// Compares map and cell only; the level and the float position may differ.
bool MapPos::Equals(const MapPos& other) const {
  return eidMap.SameEntity(other.eidMap) && sp.x == other.sp.x && sp.y == other.sp.y;
}

CMapGrid* MapPos::GetMapGrid() const {
  IWorldAccess* access = GetWorldAccess();
  SEntity* map = IdLivingIn(access, eidMap);
  return map ? access->GetShelterMapGrid(map) : nullptr;
}

SWorld* MapPos::GetWorld() const { return eidMap.GetWorld(); }

float MapPos::CellDistance(const MapPos& a, const MapPos& b) {
  // A fixed large distance stands for different worlds. Two positions that both lack a world
  // compare equal here and go on to be measured.
  if (a.GetWorld() != b.GetWorld()) return 999.0f;
  SMapGridInfo infoA;
  SMapGridInfo infoB;
  const bool hasA = GridInfoOf(a.GetMapGrid(), &infoA);
  const bool hasB = GridInfoOf(b.GetMapGrid(), &infoB);
  // The grid origins bring both cells into one coordinate system, in int so that nothing is cut to
  // 16 bits. Cell 3 on a grid at 100 and cell 110 on a grid at 0 differ by 103 - 110 = -7. A
  // missing grid counts as origin 0.
  const int ax = a.sp.x + (hasA ? infoA.originX : 0);
  const int ay = a.sp.y + (hasA ? infoA.originY : 0);
  const int bx = b.sp.x + (hasB ? infoB.originX : 0);
  const int by = b.sp.y + (hasB ? infoB.originY : 0);
  return CellDistanceLookup(ax - bx, ay - by);
}

CMap* MapPos::GetMap() const {
  SMapGridInfo info;
  return GridInfoOf(GetMapGrid(), &info) ? info.pMap : nullptr;
}

bool MapPos::IsValid() const {
  SMapGridInfo info;
  if (!GridInfoOf(GetMapGrid(), &info)) return false;
  // The upper bounds are exclusive: a width of 40 allows x from 0 to 39.
  return sp.x >= 0 && sp.x < info.width && sp.y >= 0 && sp.y < info.height;
}

bool MapPos::IsOnGrid() const { return IsValid(); }

bool MapPos::IsInPlayableArea(int margin) const {
  CMap* map = GetMap();
  SPlayableRect rect;
  if (!map || !GetWorldAccess()->GetPlayableRect(map, &rect)) return false;
  auto inside = [&rect](LONG x, LONG y) { return rect.x0 <= x && x <= rect.x1 && rect.y0 <= y && y <= rect.y1; };
  if (!inside(sp.x, sp.y)) return false;
  // For a positive margin the cell and its diagonal opposite are enough, because a rectangle that
  // holds both holds the square between them. The edges count as inside: with x1 = 50 and margin
  // 3, x = 47 passes and 48 fails.
  return margin == 0 || inside(sp.x + margin, sp.y + margin);
}

bool MapPos::IsWithinCells(WORD r, const MapPos& other) const {
  if (!eidMap.SameEntity(other.eidMap)) return false;
  // A negative difference wraps as unsigned but squares correctly: -3 becomes 0xFFFFFFFD, whose
  // square is 9 in 32 bits.
  const DWORD dx = static_cast<DWORD>(sp.x - other.sp.x);
  const DWORD dy = static_cast<DWORD>(sp.y - other.sp.y);
  // Widened before squaring, since a WORD would be promoted to a signed int that a large radius
  // overflows.
  const DWORD radius = r;
  return dx * dx + dy * dy <= radius * radius;
}

SMapCellInfo* MapPos::GetMapCellInfo() const {
  CMap* map = GetMap();
  if (!map) return nullptr;
  IWorldAccess* access = GetWorldAccess();
  const LONG width = access->GetMapCellWidth(map);
  // One map cell spans two cells each way, and the records lie row by row. Cell (7, 5) on a map 20
  // wide is map cell (3, 2), index 43.
  const LONG mx = sp.x / 2;
  const LONG my = sp.y / 2;
  // Without the width test, a column past the edge would select a record of the next row.
  if (mx < 0 || my < 0 || mx >= width) return nullptr;
  return access->GetMapCellInfoAt(map, my * width + mx);
}

CellPos MapPos::GetCell() const {
  SMapGridInfo info;
  if (!GridInfoOf(GetMapGrid(), &info)) return {sp.x, sp.y, 0};
  return {Sum16(info.originX, sp.x), Sum16(info.originY, sp.y), 0};
}

CellPos MapPos::GetHalfCell() const {
  SMapGridInfo info;
  if (!GridInfoOf(GetMapGrid(), &info)) return {HalfTowardZero(sp.x), HalfTowardZero(sp.y), 0};
  // The origin is added before halving because halving each part loses the odd halves: origin 3
  // and cell 1 give 2, not 1 + 0.
  return {HalfTowardZero(info.originX + sp.x), HalfTowardZero(info.originY + sp.y), 0};
}

// Uses the cell of the map's entity, not the grid's origin, so no grid is needed and the level
// comes from the entity. Without a live map the local cell is returned, level included.
CellPos MapPos::GetCellFromMapEntity() const {
  SEntity* map = eidMap.Resolve();
  if (!map) return sp;
  const CellPos origin = GetWorldAccess()->GetCellPos(map);
  return {Sum16(origin.x, sp.x), Sum16(origin.y, sp.y), origin.level};
}

Vec3 MapPos::GetWorldPos() const {
  SEntity* map = eidMap.Resolve();
  if (!map) return fp;
  const Vec3 origin = GetWorldAccess()->GetPos(map);
  return {fp.x + origin.x, fp.y + origin.y, fp.z + origin.z};
}

// Replaces the position but not the map handle, so a second call adds the origin again.
void MapPos::AddMapOrigin() {
  // Without a live map there is no origin to add; the position stays local.
  fp = GetWorldPos();
}

void MapPos::CellFromFloatFloor() {
  sp.x = static_cast<SHORT>(XxxFloatToIntDown(fp.x));
  sp.y = static_cast<SHORT>(XxxFloatToIntDown(fp.y));
}

void MapPos::CellFromFloatRound() {
  sp.x = static_cast<SHORT>(XxxFloatToInt(fp.x));
  sp.y = static_cast<SHORT>(XxxFloatToInt(fp.y));
}

float MapPos::Distance(const MapPos& other) const {
  // On one map the origins cancel out, so the local positions are enough and the map need not be
  // alive.
  if (eidMap.uqId == other.eidMap.uqId) return Vec3Length(Vec3::Subtract(fp, other.fp));
  if (GetWorld() != other.GetWorld()) return 99999.0f;
  return Vec3Length(Vec3::Subtract(GetWorldPos(), other.GetWorldPos()));
}

MapPos MapPos::ToWorldMap() const {
  MapPos result = *this;
  SWorld* world = GetWorld();
  if (!world) return result;
  // The world position has to be taken while the handle still names the old map, and the cell
  // follows from it. With the map at (100, 50), a local (2.5, 3.5) becomes (102.5, 53.5) in cell
  // (102, 53). Without a world the copy is returned unchanged.
  result.fp = GetWorldPos();
  result.eidMap = world->eidBaseMap;
  result.CellFromFloatFloor();
  result.sp.level = 0;
  return result;
}

ULONGLONG MapPos::GetSum() const {
  SSum64 sum;
  Sum64Add(sum, eidMap.GetSum());
  sum.AddInt32(sp.x);
  sum.AddInt32(sp.y);
  // Floats are summed by their bits, so 0.0 and -0.0 differ. The height and the cell's level are
  // left out.
  sum.AddUInt32(FloatBits(fp.x));
  sum.AddUInt32(FloatBits(fp.y));
  return sum.Get();
}

void MapPos::Dump(std::string& text) const {
  eidMap.Print(text);
  text += " sp:";
  AppendDumpCellPair(text, sp);
  text += " fp:";
  AppendDumpVector(text, fp);
}

namespace {

void SerializeCellPos(CWorldStream& stream, CellPos& cell) {
  stream.SerializeI16(cell.x);
  stream.SerializeI16(cell.y);
  stream.SerializeI16(cell.level);
}

void SerializeVec3(CWorldStream& stream, Vec3& v) {
  stream.SerializeFloat(v.x);
  stream.SerializeFloat(v.y);
  stream.SerializeFloat(v.z);
}

}  // namespace

void SerializeMapPos(CWorldStream& stream, MapPos& pos) {
  // Writes the handle as it stands, without the validity test of EntityId::Serialize.
  SerializeEntityIdRaw(stream, pos.eidMap);
  SerializeCellPos(stream, pos.sp);
  SerializeVec3(stream, pos.fp);
  IWorldAccess* access = GetWorldAccess();
  if (!stream.IsWriting() && pos.eidMap.wId != 0 && access) access->RemapLoadedId(&pos.eidMap);
}

// ---- Complexid ------------------------------------------------------------

void Complexid::AssignEntity(const SEntity* entity) {
  IWorldAccess* access = GetWorldAccess();
  // A null entity still sets the kind to entity, with an empty handle.
  AssignEntityId(entity && access ? access->GetOwnId(entity) : EntityId());
}

void Complexid::AssignEntityId(const EntityId& id) {
  Clear();
  kind = KIND_ENTITY;
  eid = id;
}

void Complexid::AssignMapPos(const MapPos& pos) {
  Clear();
  kind = KIND_MAPPOS;
  mpPos = pos;
}

bool Complexid::IsValid() const {
  if (kind == KIND_ENTITY) return eid.IsLive();
  // Only the map has to be alive; the cell is not checked against its grid.
  if (kind == KIND_MAPPOS) return mpPos.eidMap.IsLive();
  return false;
}

bool Complexid::IsLiveEntity() const { return kind == KIND_ENTITY && eid.IsLive(); }

bool Complexid::Equals(const Complexid& other) const {
  if (kind != other.kind) return false;
  if (kind == KIND_ENTITY) return eid.SameEntity(other.eid);
  if (kind == KIND_MAPPOS) return mpPos.Equals(other.mpPos);
  // With any other kind nothing is equal, not even the object to itself.
  return false;
}

SEntity* Complexid::GetEntity() const { return kind == KIND_ENTITY ? eid.Resolve() : nullptr; }

bool Complexid::GetMapPos(MapPos* out) const {
  if (SEntity* entity = GetEntity()) {
    *out = GetWorldAccess()->GetMapPos(entity);
    return true;
  }
  // A stored position is returned even if its map is gone. A dead entity ends in false, with out
  // left untouched.
  if (kind == KIND_MAPPOS) {
    *out = mpPos;
    return true;
  }
  return false;
}

Vec3 Complexid::GetWorldPos() const {
  if (SEntity* entity = GetEntity()) return GetWorldAccess()->GetCenterPos(entity);
  MapPos pos;
  // The zero vector also stands for no position, so a caller that must tell them apart asks
  // IsValid first.
  if (!GetMapPos(&pos)) return {0.0f, 0.0f, 0.0f};
  return pos.GetWorldPos();
}

MapPos Complexid::GetCenterMapPos() const {
  SEntity* entity = GetEntity();
  if (!entity) return mpPos;
  IWorldAccess* access = GetWorldAccess();
  MapPos centre = access->GetMapPos(entity);
  float sizeX = 0.0f;
  float sizeY = 0.0f;
  // The entity's position is treated as the corner of its base, and half the size leads to the
  // centre. The cell is worked out last since the shift can cross into another: (10, 20) with size
  // 3 × 2 gives (11.5, 21) and cell (11, 21).
  if (access->GetSquareBaseSize(entity, &sizeX, &sizeY)) {
    centre.fp.x += sizeX * 0.5f;
    centre.fp.y += sizeY * 0.5f;
  }
  centre.CellFromFloatFloor();
  return centre;
}

void Complexid::ToWorldMap() {
  if (kind != KIND_MAPPOS) return;
  SWorld* world = mpPos.GetWorld();
  if (!world) return;
  MapPos baseMap;
  baseMap.eidMap = world->eidBaseMap;
  SMapGridInfo info;
  // The checks come before the first change, so a failed look-up leaves the position whole.
  if (!GridInfoOf(baseMap.GetMapGrid(), &info)) return;
  // Must come before the handle changes, because the old map's origin is what gets added.
  mpPos.fp = mpPos.GetWorldPos();
  mpPos.eidMap = info.eidMap;
  mpPos.CellFromFloatFloor();
}

ULONGLONG Complexid::GetSum() const {
  SSum64 sum;
  sum.AddUInt32(kind);
  if (kind == KIND_ENTITY) Sum64Add(sum, eid.GetSum());
  if (kind == KIND_MAPPOS) Sum64Add(sum, mpPos.GetSum());
  return sum.Get();
}

void Complexid::Serialize(CWorldStream& stream) {
  // Both forms are stored whatever the kind, which keeps the record at 1 + 28 + 8 = 37 bytes. On
  // loading, only the entity handle is remapped.
  stream.SerializeU8(kind);
  // The position block of 28 bytes: the map id is kept as stored.
  SerializeEntityIdRaw(stream, mpPos.eidMap);
  SerializeCellPos(stream, mpPos.sp);
  stream.SerializePadding(2);
  SerializeVec3(stream, mpPos.fp);
  eid.Serialize(stream);
}

void Complexid::Dump(std::string& text) const {
  if (!IsValid()) {
    text += " Invalid Complexid!:";
    return;
  }
  if (kind == KIND_ENTITY) {
    text += " eid:";
    eid.Print(text);
  } else {
    text += " mpPos:";
    mpPos.Dump(text);
  }
}

// ---- Entity-handle arrays -------------------------------------------------

SEntity* EntityRefArrayGetEntity(const EntityId* entries, int count, int n) {
  // Null can also mean that the entry's entity is dead or its slot reused.
  if (!entries || n < 0 || n >= count) return nullptr;
  return entries[n].Resolve();
}

int EntityRefArrayIndexOf(const EntityId* entries, int count, const EntityId& id) {
  if (!entries) return -1;
  for (int i = 0; i < count; ++i) {
    if (entries[i].SameEntity(id)) return i;
  }
  return -1;
}

// ---- Dump text ------------------------------------------------------------

std::string& AppendDumpString(std::string& text, const char* value) {
  // A failed append, such as one out of memory, is swallowed: the text keeps what it had and the
  // dump goes on.
  try {
    text += value ? value : " NULL ";
  } catch (...) {
  }
  return text;
}

std::string& AppendDumpInt(std::string& text, int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return AppendDumpString(text, buffer);
}

std::string& AppendDumpFloat(std::string& text, float value) {
  char buffer[96];
  // The bits show differences that six decimals hide: 1.0 prints as 1.000000 (0x3f800000). The
  // longest float takes 60 characters, which fits the buffer.
  std::snprintf(buffer, sizeof buffer, "%f (0x%x)", static_cast<double>(value), FloatBits(value));
  return AppendDumpString(text, buffer);
}

// The components are printed in the order x, z, y.
std::string& AppendDumpVector(std::string& text, const Vec3& v) {
  AppendDumpString(text, " (");
  AppendDumpFloat(text, v.x);
  AppendDumpString(text, ",");
  AppendDumpFloat(text, v.z);
  AppendDumpString(text, ",");
  AppendDumpFloat(text, v.y);
  return AppendDumpString(text, ")");
}

std::string& AppendDumpCellPair(std::string& text, const CellPos& cell) {
  AppendDumpString(text, " (");
  AppendDumpInt(text, cell.x);
  AppendDumpString(text, ",");
  AppendDumpInt(text, cell.y);
  return AppendDumpString(text, ")");
}
