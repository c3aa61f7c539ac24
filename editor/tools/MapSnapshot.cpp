/*
 * Turns a map's lights, texture records, colours, heights, cliff squares, passability and entities
 * into one packed byte run and puts them back. Taking a snapshot clears the buffer, lets the
 * section writer append the seven sections in their fixed order and then deflates the result in
 * place. Restoring inflates it and runs two separate passes: a parse that checks the bytes and
 * collects them in a local content object, and an apply step that writes the map and then rebuilds
 * cliffs and ground. Writer and parser mirror each other byte for byte, so a change to one section
 * has to be made in both. The byte buffer underneath keeps its packed state in the unpacked size,
 * where zero means not packed.
 */
#include "editor/tools/MapSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/Passability.h"
#include "editor/terrain/TileShaping.h"
#include "editor/tools/EntityChange.h"
#include "files/MemoryStream.h"
#include "files/Packer.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

// The pack and unpack functions copy a light as 18 words of 4 bytes, so the struct must be exactly
// 72 bytes without 64-bit fields.
static_assert(sizeof(MapLight) == kMapLightRecordSize, "a light record is 72 bytes of 32-bit fields");
static_assert(sizeof(SMapVertexColor) == 8, "a custom colour is 8 bytes");

namespace {

// Raised in the constructor and lowered in the destructor of CMapSnapshot; copying is deleted
// there, so the two stay in step. It is a plain int without locking.
int g_iLiveSnapshots = 0;

// Arguments of OpenWrite when packing. Unpacking passes the known unpacked size in place of the
// first.
constexpr int kPackInitial = 0x20000;
constexpr int kPackGrowth = 0x10000;

// Shifting byte by byte makes the result independent of the machine's byte order: 0x12345678 is
// stored as 78 56 34 12.
void StoreLE32(BYTE* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(v >> (8 * i));
}
std::uint32_t LoadLE32(const BYTE* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Vertices are the corners of the cells, one more than the cells each way: a 4 x 3 map has 5 * 4 =
// 20 vertices and 12 cells.
std::int32_t SnapshotVertices(const CMap* map) { return (map->m_iWidth + 1) * (map->m_iHeight + 1); }
std::int32_t SnapshotCells(const CMap* map) { return map->m_iWidth * map->m_iHeight; }

// Null when the map has no stored chunks; the writer then marks the section absent and the parser
// refuses a snapshot that has one.
std::vector<MapLight>* MapLights(CMap* map) {
  return map->m_pStoredChunks != nullptr ? &map->m_pStoredChunks->lights : nullptr;
}

// The terrain's vertex records when they cover the map's vertices.
TerrainVertex* TextureRecords(CMap* map) {
  CTerrain* terrain = map->m_pTerrain;
  if (terrain == nullptr || terrain->m_pVertices == nullptr) return nullptr;
  // Callers index the records from 0 to the vertex count without another check. Both sides are
  // compared rather than the product, because 5 x 4 and 4 x 5 records are equally many but laid
  // out differently.
  if (terrain->m_iColumns != map->m_iWidth + 1 || terrain->m_iRows != map->m_iHeight + 1) return nullptr;
  return terrain->m_pVertices;
}

void PutLayerList(CByteBuffer& buffer, const TerrainLayerList& list) {
  const DWORD count = list.Count();
  buffer.PutI32(static_cast<std::int32_t>(count));
  for (DWORD i = 0; i < count; ++i) {
    const STerrain* terrain = list.aEntries[i].pTerrain;
    // A null terrain is written as id 0, which GetTerrainListEntry turns back into null, so the
    // entry keeps its place and weight.
    buffer.PutU32(terrain != nullptr ? terrain->dwId : 0);
    buffer.PutF32(list.aEntries[i].fWeight);
  }
}

// Whether a snapshot holds the entity: one of the map's own, neither a
// dimension nor a ramp piece.
bool SnapshotTakes(const SEntity* entity, const DimensionGrid* grid) {
  if (entity == nullptr || entity->Id.kind == kSnapshotSkippedKind) return false;
  if (g_pEditorWorld->GetEntityGrid(entity) != grid) return false;
  // An entity without a type cannot be tested for the ramp flag and is taken.
  return entity->pType == nullptr || (entity->pType->dwFlags & kSnapshotRampPieceFlag) == 0;
}

// With forSnapshot the result leaves out ramp pieces and is sorted; without it ramp pieces are
// included and the order is that of the slots, which is what clearing the map needs. The list is
// empty when there is no editor world or the map has no grid.
std::vector<SEntity*> MapEntities(CMap* map, bool forSnapshot) {
  std::vector<SEntity*> out;
  DimensionGrid* grid = g_pEditorWorld != nullptr ? EditorMapGrid(map, false) : nullptr;
  if (grid == nullptr) return out;
  const DWORD highest = g_pEditorWorld->GetHighestSlot();
  // The highest slot is itself a valid slot, hence the inclusive end. Slots that are free or not
  // in use are passed over.
  for (DWORD slot = kEditorFirstSlot; slot <= highest; ++slot) {
    SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity == nullptr || !g_pEditorWorld->IsInUse(entity)) continue;
    if (forSnapshot ? SnapshotTakes(entity, grid)
                    : (entity->Id.kind != kSnapshotSkippedKind && g_pEditorWorld->GetEntityGrid(entity) == grid))
      out.push_back(entity);
  }
  if (forSnapshot)
    std::sort(out.begin(), out.end(), [](const SEntity* a, const SEntity* b) { return a->Id.uqId < b->Id.uqId; });
  return out;
}

// ------------------------------------------------------------ reading

// The sections as read, before anything is applied.
struct SSnapshotContent {
  // The section bits; each is set after its section has passed all its checks, and ApplyContent
  // goes by these bits alone.
  std::int32_t found = 0;
  std::vector<MapLight> lights;
  struct SList {
    DWORD count = 0;
    STerrainLayerEntry entries[kTerrainListCapacity]{};
  };
  std::vector<SList> textures;  // two per vertex
  // This pointer, like heights and passability below, points into the parsed buffer and is not a
  // copy, so that buffer must outlive the content.
  const BYTE* colours = nullptr;
  const BYTE* heights = nullptr;
  std::vector<SCliffSquare> squares;
  const BYTE* passability = nullptr;
  std::vector<SEntityChange> entities;

  SSnapshotContent() = default;
  SSnapshotContent(const SSnapshotContent&) = delete;
  SSnapshotContent& operator=(const SSnapshotContent&) = delete;
  // Releases the records' streams on each way out, including a parse that stops halfway through
  // the entities.
  ~SSnapshotContent() {
    for (SEntityChange& record : entities) record.ReleaseStream();
  }
};

// A fixed run of bytes at the read position (null past the end).
const BYTE* TakeBytes(CByteBuffer& in, std::int32_t n, const BYTE* base) {
  // The length is checked before the pointer is formed. base has to be the start of the same
  // buffer that in reads, or the position would not match it.
  if (n < 0 || in.Remaining() < n) return nullptr;
  const BYTE* at = base + in.ReadPosition();
  in.Skip(n);
  return at;
}

bool ReadLayerList(CByteBuffer& in, SSnapshotContent::SList* list) {
  std::int32_t count = 0;
  // The count is checked against the fixed array before anything is stored, as the loop below
  // writes that many entries.
  if (!in.GetI32(&count) || count < 0 || count > kTerrainListCapacity) return false;
  list->count = static_cast<DWORD>(count);
  for (std::int32_t i = 0; i < count; ++i) {
    if (!GetTerrainListEntry(in, &list->entries[i].pTerrain, &list->entries[i].fWeight)) return false;
  }
  return true;
}

// Collects the sections in out and leaves the map alone. A present byte other than 0 or 1 fails,
// and so does a section the map has no storage for, which lets ApplyContent use the map's pointers
// without testing them again.
DWORD ParseSections(CByteBuffer& in, const BYTE* base, CMap* map, SSnapshotContent& out) {
  const std::int32_t vertices = SnapshotVertices(map);
  const std::int32_t cells = SnapshotCells(map);
  BYTE present = 0;
  // Lights.
  if (!in.GetU8(&present) || present > 1) return XXX_E_BADFORMAT;
  if (present != 0) {
    std::int32_t n = 0;
    // The product is taken in 64 bits: 60,000,000 lights * 72 is 4,320,000,000, which would wrap
    // in 32 bits and pass. Checking it before the reserve also keeps a damaged count from asking
    // for a huge block.
    if (!in.GetI32(&n) || n < 0 || static_cast<std::int64_t>(n) * 72 > in.Remaining()) return XXX_E_BADFORMAT;
    if (MapLights(map) == nullptr) return XXX_E_BADFORMAT;
    out.lights.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      // TakeBytes cannot return null here, since the check above has made sure of 72 bytes for
      // each light.
      out.lights.push_back(UnpackMapLight(TakeBytes(in, 72, base)));
      if (!MapLightValuesFit(out.lights.back())) return XXX_E_BADFORMAT;
    }
    out.found |= kSnapshotLights;
  }
  // Texture records.
  if (!in.GetU8(&present) || present > 1) return XXX_E_BADFORMAT;
  if (present != 0) {
    std::int32_t n = 0;
    // The count must equal this map's own vertex count, so a snapshot of a map with another number
    // of vertices fails here.
    if (!in.GetI32(&n) || n != vertices || TextureRecords(map) == nullptr) return XXX_E_BADFORMAT;
    // A vertex takes at least 8 bytes, the two list counts, even when both lists are empty: 20
    // vertices need 160 bytes or more.
    if (static_cast<std::int64_t>(n) * 8 > in.Remaining()) return XXX_E_BADFORMAT;
    // The lists of vertex v lie at 2v (Ground) and 2v + 1 (Upper); vertex 3 has entries 6 and 7.
    out.textures.resize(static_cast<std::size_t>(n) * 2);
    for (std::size_t i = 0; i < out.textures.size(); ++i)
      if (!ReadLayerList(in, &out.textures[i])) return XXX_E_BADFORMAT;
    out.found |= kSnapshotTerrainTextures;
  }
  // Custom colours and heights: the map's own counts.
  if (!in.GetU8(&present) || present > 1) return XXX_E_BADFORMAT;
  if (present != 0) {
    if (map->m_pVertexColors == nullptr) return XXX_E_BADFORMAT;
    out.colours = TakeBytes(in, vertices * 8, base);
    if (out.colours == nullptr) return XXX_E_BADFORMAT;
    out.found |= kSnapshotCustomColors;
  }
  if (!in.GetU8(&present) || present > 1) return XXX_E_BADFORMAT;
  if (present != 0) {
    if (TerrainLayer(map) == nullptr) return XXX_E_BADFORMAT;
    out.heights = TakeBytes(in, vertices * 4, base);
    if (out.heights == nullptr) return XXX_E_BADFORMAT;
    // A NaN, an infinity or a height beyond the map's limit fails the whole content here, before
    // ApplyContent copies the bits unchecked.
    for (std::int32_t v = 0; v < vertices; ++v) {
      float height = 0.0f;
      const std::uint32_t bits = LoadLE32(out.heights + 4 * v);
      std::memcpy(&height, &bits, sizeof height);
      if (!std::isfinite(height) || std::fabs(height) > kMapMaxHeight) return XXX_E_BADFORMAT;
    }
    out.found |= kSnapshotRealHeights;
  }
  // Cliff squares.
  if (!in.GetU8(&present) || present > 1) return XXX_E_BADFORMAT;
  if (present != 0) {
    std::int32_t n = 0;
    if (!in.GetI32(&n) || n != cells || MapCliffSquares(map) == nullptr) return XXX_E_BADFORMAT;
    // A cell without levels still takes two bytes, the look and the level count.
    if (static_cast<std::int64_t>(n) * 2 > in.Remaining()) return XXX_E_BADFORMAT;
    out.squares.resize(static_cast<std::size_t>(n));
    for (SCliffSquare& square : out.squares) {
      // Starts from an empty square, so the level entries past k hold their initial values and not
      // leftovers.
      square = SCliffSquare{};
      BYTE look = 0, k = 0;
      if (!in.GetU8(&look) || look > 1 || !in.GetU8(&k) || k > kCliffStackMax) return XXX_E_BADFORMAT;
      square.levelCount = static_cast<std::int8_t>(k);
      for (int i = 0; i < k; ++i) {
        std::uint32_t handle = 0;
        // A handle that no longer resolves to a level fails the whole restore; squares are not
        // dropped one by one.
        if (!in.GetU32(&handle) || ResolveLevel(handle) == nullptr) return XXX_E_BADFORMAT;
        square.levels[i] = handle;
      }
      // Of the flags the bytes hold just the look; the changed flag is set on each square read,
      // and any other flag comes back clear.
      square.flags = static_cast<BYTE>((look != 0 ? kCliffSquareAltLook : 0) | kCliffSquareChanged);
    }
    out.found |= kSnapshotCliffSquares;
  }
  // Passability.
  if (!in.GetU8(&present) || present > 1) return XXX_E_BADFORMAT;
  if (present != 0) {
    if (PassabilityBytes(map) == nullptr) return XXX_E_BADFORMAT;
    out.passability = TakeBytes(in, cells, base);
    if (out.passability == nullptr) return XXX_E_BADFORMAT;
    out.found |= kSnapshotPassability;
  }
  // Entities.
  if (!in.GetU8(&present) || present > 1) return XXX_E_BADFORMAT;
  if (present != 0) {
    std::int32_t n = 0;
    if (!in.GetI32(&n) || n < 0 || static_cast<std::int64_t>(n) * static_cast<std::int64_t>(kEntityChangeWrittenSize) >
                                       in.Remaining())
      return XXX_E_BADFORMAT;
    if (g_pEditorWorld == nullptr || EditorMapGrid(map, false) == nullptr) return XXX_E_BADFORMAT;
    SEntityChangeBuffer records;
    // SEntityChange reads from its own buffer type with its own cursor, so the rest of the bytes
    // is copied into one; the cursor is carried over to in after the loop.
    records.bytes.assign(base + in.ReadPosition(), base + in.Size());
    out.entities.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      out.entities.emplace_back();
      SEntityChange& record = out.entities.back();
      // Set to null before Read can fail, because the content's destructor calls ReleaseStream on
      // this record in either case.
      record.stream = nullptr;
      if (record.Read(records) != XXX_OK) return XXX_E_BADFORMAT;
      for (float v : {record.position.x, record.position.y, record.position.z, record.facing})
        if (!std::isfinite(v) || std::fabs(v) > kMapMaxHeight) return XXX_E_BADFORMAT;
    }
    in.Skip(static_cast<std::int32_t>(records.cursor));
    out.found |= kSnapshotEntities;
  }
  // Bytes left over after the last section also count as damage.
  return in.Remaining() == 0 ? XXX_OK : XXX_E_BADFORMAT;
}

// Replaces the map's entities with the recorded ones. The old ones go first, ramp pieces included;
// otherwise the map would hold both sets. They are gathered in a list beforehand, so removing them
// does not disturb the walk over the slots.
void ApplyEntities(CMap* map, SSnapshotContent& content) {
  DimensionGrid* grid = EditorMapGrid(map, false);
  for (SEntity* entity : MapEntities(map, false)) {
    EditorDetachEntity(entity, nullptr);
    g_pEditorWorld->RemoveEntity(entity);
  }
  for (SEntityChange& record : content.entities) {
    // A record whose type is not found for its owner is left out and the others are still placed;
    // the same goes for one that cannot be created.
    if (GetEditorPlayerEntityType(record.owner, record.typeIndex) == nullptr) continue;
    const float z = record.position.z;
    SEntity* entity = EditorCreateEntity(grid, record.typeIndex, record.position.x, record.position.y, z, true,
                                         record.facing, record.owner, record.variant, record.id.uqId, &z);
    if (entity == nullptr) continue;
    // The properties go on before EditorFinishEntity, so that it works on the restored entity and
    // not on a default one.
    record.RestoreProperties(entity);
    EditorFinishEntity(entity);
  }
}

// Writes the parsed sections into the map and then runs the rebuilds they call for. All raw data
// has to be in place before the first rebuild, which would otherwise work on a mix of old and new
// state.
void ApplyContent(CMap* map, SSnapshotContent& content) {
  const std::int32_t vertices = SnapshotVertices(map);
  if ((content.found & kSnapshotLights) != 0) *MapLights(map) = content.lights;
  if ((content.found & kSnapshotTerrainTextures) != 0) {
    TerrainVertex* records = TextureRecords(map);
    for (std::int32_t v = 0; v < vertices; ++v) {
      TerrainLayerList* lists[2] = {&records[v].Ground, &records[v].Upper};
      for (int l = 0; l < 2; ++l) {
        const SSnapshotContent::SList& from = content.textures[static_cast<std::size_t>(v) * 2 + l];
        lists[l]->dwCount = from.count;
        // Copies the used entries alone; older ones may remain past the count, which marks the end
        // of the list.
        std::memcpy(lists[l]->aEntries, from.entries, sizeof from.entries[0] * from.count);
      }
    }
  }
  if ((content.found & kSnapshotCustomColors) != 0)
    for (std::int32_t v = 0; v < vertices; ++v) {
      // Eight bytes per vertex, of which the last two are padding and ignored.
      const BYTE* in = content.colours + 8 * v;
      map->m_pVertexColors[v].dwColor = LoadLE32(in);
      map->m_pVertexColors[v].ucIntensity = in[4];
      map->m_pVertexColors[v].ucBlend = in[5];
    }
  if ((content.found & kSnapshotRealHeights) != 0) {
    float* heights = TerrainLayer(map);
    for (std::int32_t v = 0; v < vertices; ++v) {
      const std::uint32_t bits = LoadLE32(content.heights + 4 * v);
      std::memcpy(&heights[v], &bits, sizeof bits);
    }
  }
  if ((content.found & kSnapshotPassability) != 0)
    std::memcpy(PassabilityBytes(map), content.passability, static_cast<std::size_t>(SnapshotCells(map)));
  if ((content.found & kSnapshotCliffSquares) != 0) {
    // Done while the map still has its old squares; after the copy below the call would go by the
    // restored levels instead.
    ClearTileMarks(map, ETileMarkScope::TilesWithLevels);
    SCliffSquare* squares = MapCliffSquares(map);
    std::copy(content.squares.begin(), content.squares.end(), squares);
  }
  if ((content.found & kSnapshotEntities) != 0) ApplyEntities(map, content);
  // The follow-up: the cliffs rebuilt from the squares (or the heights
  // refreshed), the ground's textures and colours shown again.
  if ((content.found & (kSnapshotRealHeights | kSnapshotCliffSquares | kSnapshotEntities)) != 0) {
    // A snapshot taken with the entity bit alone has the mask 0x50, so with squares present it
    // goes the full way through RebuildAfterUndo. One with heights alone (0x08) refreshes just the
    // cliff heights.
    if ((content.found & kSnapshotCliffSquares) != 0)
      RebuildAfterUndo(map);
    else
      RebuildCliffHeights(map, true);  // the squares are as they were
  }
  if ((content.found & kSnapshotTerrainTextures) != 0) {
    // Needed where no squares were restored; with squares, RebuildAfterUndo has already run above.
    // The terrain is rebuilt last, from the final records.
    if ((content.found & kSnapshotCliffSquares) == 0) RefreshTerrainCells(map, false);
    map->m_pTerrain->RebuildAll();
  }
  if ((content.found & kSnapshotCustomColors) != 0) map->UpdateVertexColors(nullptr, nullptr);
}

}  // namespace

// A false return can come after four or eight bytes have been consumed, and *weight may have been
// written, so a caller must stop there and not try the next entry.
bool GetTerrainListEntry(CByteBuffer& in, const STerrain** terrain, float* weight) {
  std::uint32_t id = 0;
  if (!in.GetU32(&id) || !in.GetF32(weight) || !std::isfinite(*weight)) return false;
  *terrain = id != 0 ? FindTerrainType(id) : nullptr;
  return id == 0 || *terrain != nullptr;
}

// ------------------------------------------------------------ CByteBuffer

void CByteBuffer::Reserve(std::int32_t n) {
  // n is the whole capacity wanted, not an addition, and the buffer does not shrink. The new block
  // is allocated before the old one is let go, so a failed allocation leaves the content intact.
  if (capacity_ >= n) return;
  std::unique_ptr<BYTE[]> block(new BYTE[static_cast<std::size_t>(n)]);
  if (size_ > 0) std::memcpy(block.get(), data_.get(), static_cast<std::size_t>(size_));
  data_ = std::move(block);
  capacity_ = n;
}

// The source must not lie in this buffer when it has to grow, because Reserve frees the old block
// before the copy.
void CByteBuffer::Append(const void* bytes, std::int32_t n) {
  if (n <= 0) return;
  // Growth is by a fixed step, not by doubling: the first 4 bytes put into an empty buffer with
  // the step 65536 give a capacity of 65540.
  if (size_ + n > capacity_) Reserve(capacity_ + growthStep_ + n);
  std::memcpy(data_.get() + size_, bytes, static_cast<std::size_t>(n));
  size_ += n;
}

void CByteBuffer::PutU32(std::uint32_t v) {
  BYTE bytes[4];
  StoreLE32(bytes, v);
  Append(bytes, 4);
}

// The low word goes first, which keeps all eight bytes little-endian: 0x0000000100000002 becomes
// 02 00 00 00 01 00 00 00.
void CByteBuffer::PutI64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  PutU32(static_cast<std::uint32_t>(u));
  PutU32(static_cast<std::uint32_t>(u >> 32));
}

// Stores the bit pattern, so a value comes back exactly, -0.0 and NaN included.
void CByteBuffer::PutF32(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(bits);
}

bool CByteBuffer::Read(void* out, std::int32_t n) {
  // Compares with what is left instead of adding to the position, so a large n cannot overflow the
  // sum.
  if (n < 0 || Remaining() < n) return false;
  if (n > 0) std::memcpy(out, data_.get() + readPosition_, static_cast<std::size_t>(n));
  readPosition_ += n;
  return true;
}

bool CByteBuffer::Skip(std::int32_t n) {
  if (n < 0 || Remaining() < n) return false;
  readPosition_ += n;
  return true;
}

bool CByteBuffer::GetU32(std::uint32_t* v) {
  BYTE bytes[4];
  if (!Read(bytes, 4)) return false;
  *v = LoadLE32(bytes);
  return true;
}

bool CByteBuffer::GetI32(std::int32_t* v) {
  std::uint32_t u = 0;
  if (!GetU32(&u)) return false;
  *v = static_cast<std::int32_t>(u);
  return true;
}

bool CByteBuffer::GetI64(std::int64_t* v) {
  // Checked for all eight bytes at once; otherwise a buffer with four left would lose the low word
  // before the high one failed.
  if (Remaining() < 8) return false;
  std::uint32_t low = 0, high = 0;
  GetU32(&low);
  GetU32(&high);
  *v = static_cast<std::int64_t>(static_cast<std::uint64_t>(high) << 32 | low);
  return true;
}

// Any bit pattern is accepted, so callers that need a finite number test it themselves.
bool CByteBuffer::GetF32(float* v) {
  std::uint32_t bits = 0;
  if (!GetU32(&bits)) return false;
  std::memcpy(v, &bits, sizeof bits);
  return true;
}

// Frees the block and also ends the packed state, so the buffer can be filled and packed anew. The
// growth step is kept.
void CByteBuffer::Clear() {
  data_.reset();
  size_ = capacity_ = readPosition_ = unpackedSize_ = 0;
}

bool CByteBuffer::Pack() {
  // A buffer that is already packed is refused; packing again would lose the real unpacked size.
  if (unpackedSize_ != 0) return false;
  try {
    CMemoryStream source;
    source.OpenRead(data_.get(), size_);
    CMemoryStream target;
    target.OpenWrite(kPackInitial, kPackGrowth);
    CZlibPacker packer;
    packer.Pack(&target, &source, size_);
    int size = 0, capacity = 0;
    BYTE* block = target.DetachBuffer(&size, &capacity);
    if (block == nullptr && size_ > 0) return false;
    // Must come before size_ takes the packed length below. From here on the block belongs to
    // data_, which frees it with delete[].
    unpackedSize_ = size_;
    data_.reset(block);
    size_ = size;
    capacity_ = capacity;
    readPosition_ = 0;
    return true;
  } catch (const std::exception&) {
    // The members are changed after the last call that can throw, so the content is still the
    // unpacked one here.
    return false;
  }
}

bool CByteBuffer::Unpack() {
  // Not packed counts as success, which lets Restore run again on a snapshot it has already
  // inflated.
  if (unpackedSize_ == 0) return true;
  try {
    CMemoryStream source;
    source.OpenRead(data_.get(), size_);
    CMemoryStream target;
    target.OpenWrite(unpackedSize_, kPackGrowth);
    CZlibPacker packer;
    const int produced = packer.Unpack(&target, &source, size_);
    // Both the packer's count and the stream's length must match the size noted by Pack; a shorter
    // or longer result means damaged bytes, and the packed block stays.
    if (produced != unpackedSize_ || target.GetSize() != unpackedSize_) return false;
    int size = 0, capacity = 0;
    BYTE* block = target.DetachBuffer(&size, &capacity);
    if (block == nullptr) return false;
    data_.reset(block);
    size_ = size;
    capacity_ = capacity;
    readPosition_ = 0;
    unpackedSize_ = 0;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ------------------------------------------------------------ lights

bool MapLightValuesFit(const MapLight& light) {
  // The two stored words the map adds to the ground's height when it
  // places the light; the placed height is the ground's (at most the map's
  // highest) and both of them, so a light read back after its map placed
  // it fits again.
  float offsets[2] = {0.0f, 0.0f};
  std::memcpy(offsets, light.adwStored, sizeof offsets);
  // The height afPos[1] is left out of this loop because it has a wider limit of its own.
  for (float v : {light.afPos[0], light.afPos[2], light.fMinRadius, light.fMaxRadius, offsets[0], offsets[1]})
    if (!std::isfinite(v) || std::fabs(v) > kMapLightValueLimit) return false;
  // Each offset may reach 1,000,000, so the placed height may lie up to 2,000,000 beyond the map's
  // highest ground.
  return std::isfinite(light.afPos[1]) && std::fabs(light.afPos[1]) <= kMapMaxHeight + 2 * kMapLightValueLimit;
}

// Works on a copy, so the map's light keeps its selection. With the low byte of dwSpare cleared,
// two lights that differ in that byte alone give the same bytes and compare equal.
void PackMapLight(const MapLight& light, BYTE* out) {
  MapLight copy = light;
  copy.dwSpare &= ~0xFFu;
  std::uint32_t words[18];
  std::memcpy(words, &copy, sizeof words);
  for (int i = 0; i < 18; ++i) StoreLE32(out + 4 * i, words[i]);
}

MapLight UnpackMapLight(const BYTE* in) {
  std::uint32_t words[18];
  for (int i = 0; i < 18; ++i) words[i] = LoadLE32(in + 4 * i);
  MapLight light;
  std::memcpy(&light, words, sizeof words);
  // Cleared on the way in as well, since the bytes may come from a source other than PackMapLight.
  light.dwSpare &= ~0xFFu;
  light.ComputeDerived();
  return light;
}

// ------------------------------------------------------------ sections

void WriteSnapshotSections(CByteBuffer& buffer, CMap* map, std::int32_t mask) {
  const std::int32_t vertices = SnapshotVertices(map);
  const std::int32_t cells = SnapshotCells(map);
  std::vector<MapLight>* lights = MapLights(map);
  // A section is written when the mask asks for it and the map has the data; otherwise it shrinks
  // to a single 0 byte. With the mask 0 the whole content is seven zero bytes.
  const bool takeLights = (mask & kSnapshotLights) != 0 && lights != nullptr;
  buffer.PutU8(takeLights ? 1 : 0);
  if (takeLights) {
    buffer.PutI32(static_cast<std::int32_t>(lights->size()));
    BYTE record[kMapLightRecordSize];
    for (const MapLight& light : *lights) {
      PackMapLight(light, record);
      buffer.Append(record, kMapLightRecordSize);
    }
  }
  const TerrainVertex* textures = (mask & kSnapshotTerrainTextures) != 0 ? TextureRecords(map) : nullptr;
  buffer.PutU8(textures != nullptr ? 1 : 0);
  if (textures != nullptr) {
    buffer.PutI32(vertices);
    for (std::int32_t v = 0; v < vertices; ++v) {
      PutLayerList(buffer, textures[v].Ground);
      PutLayerList(buffer, textures[v].Upper);
    }
  }
  const SMapVertexColor* colours = (mask & kSnapshotCustomColors) != 0 ? map->m_pVertexColors : nullptr;
  buffer.PutU8(colours != nullptr ? 1 : 0);
  if (colours != nullptr)
    for (std::int32_t v = 0; v < vertices; ++v) {
      // Zeroed first, so that bytes 6 and 7 are the same each time and do not upset the byte
      // comparison in Equals.
      BYTE bytes[8] = {};
      StoreLE32(bytes, colours[v].dwColor);
      bytes[4] = colours[v].ucIntensity;
      bytes[5] = colours[v].ucBlend;
      buffer.Append(bytes, 8);
    }
  const float* heights = (mask & kSnapshotRealHeights) != 0 ? TerrainLayer(map) : nullptr;
  buffer.PutU8(heights != nullptr ? 1 : 0);
  if (heights != nullptr)
    for (std::int32_t v = 0; v < vertices; ++v) buffer.PutF32(heights[v]);
  const SCliffSquare* squares = (mask & kSnapshotCliffSquares) != 0 ? MapCliffSquares(map) : nullptr;
  buffer.PutU8(squares != nullptr ? 1 : 0);
  if (squares != nullptr) {
    buffer.PutI32(cells);
    for (std::int32_t c = 0; c < cells; ++c) {
      const SCliffSquare& square = squares[c];
      // levelCount is signed; the clamp keeps the loop inside the levels array and the written
      // count in the range the parser accepts. A square with two levels takes 1 + 1 + 8 = 10
      // bytes.
      const int k = std::clamp<int>(square.levelCount, 0, kCliffStackMax);
      buffer.PutU8((square.flags & kCliffSquareAltLook) != 0 ? 1 : 0);
      buffer.PutU8(static_cast<BYTE>(k));
      for (int i = 0; i < k; ++i) buffer.PutU32(square.levels[i]);
    }
  }
  const BYTE* passability = (mask & kSnapshotPassability) != 0 ? PassabilityBytes(map) : nullptr;
  buffer.PutU8(passability != nullptr ? 1 : 0);
  if (passability != nullptr) buffer.Append(passability, cells);
  const bool takeEntities =
      (mask & kSnapshotEntities) != 0 && g_pEditorWorld != nullptr && EditorMapGrid(map, false) != nullptr;
  buffer.PutU8(takeEntities ? 1 : 0);
  if (takeEntities) {
    const std::vector<SEntity*> entities = MapEntities(map, true);
    buffer.PutI32(static_cast<std::int32_t>(entities.size()));
    // One record serves all entities in turn, so its stream is released once, after the loop.
    SEntityChange record;
    SEntityChangeBuffer bytes;
    for (const SEntity* entity : entities) {
      record.SetSnapshot(entity);
      // Emptied for each entity, so that the append below carries this record alone.
      bytes.bytes.clear();
      record.Write(bytes);
      buffer.Append(bytes.bytes.data(), static_cast<std::int32_t>(bytes.bytes.size()));
    }
    record.ReleaseStream();
  }
}

// With apply false this is a pure check of the content. Sizes above 0x7FFFFFFF are refused because
// the buffer counts in signed 32 bits.
DWORD ReadSnapshotSections(const BYTE* bytes, std::size_t size, CMap* map, bool apply) {
  if (map == nullptr || bytes == nullptr || size > 0x7FFFFFFF) return XXX_E_BADFORMAT;
  CByteBuffer in;
  in.Append(bytes, static_cast<std::int32_t>(size));
  // Declared after the buffer and so destroyed before it, as the content holds pointers into the
  // buffer's block.
  SSnapshotContent content;
  const DWORD parsed = ParseSections(in, in.Data(), map, content);
  if (parsed != XXX_OK || !apply) return parsed;
  ApplyContent(map, content);
  return XXX_OK;
}

// ------------------------------------------------------------ CMapSnapshot

CMapSnapshot::CMapSnapshot() : buffer_(65536) { ++g_iLiveSnapshots; }
CMapSnapshot::~CMapSnapshot() { --g_iLiveSnapshots; }

int CMapSnapshot::LiveCount() { return g_iLiveSnapshots; }

bool CMapSnapshot::Take(CMap* map, std::int32_t mask) {
  if (map == nullptr || map->m_iWidth <= 0 || map->m_iHeight <= 0) return false;
  // Either bit brings in both, 0x10 or 0x40 becoming 0x50: restoring entities also removes the
  // ramp pieces, which have to be laid again from the squares.
  if ((mask & (kSnapshotCliffSquares | kSnapshotEntities)) != 0) mask |= kSnapshotCliffSquares | kSnapshotEntities;
  mask_ = mask;
  // Needed when a snapshot is taken again, as Pack refuses a buffer still marked as packed.
  buffer_.Clear();
  // Starts at 2 MiB, with a step of 256 KiB after that, to keep the many small appends from
  // copying the block over and over.
  buffer_.Reserve(kSnapshotReserve);
  buffer_.SetGrowthStep(kSnapshotGrowth);
  WriteSnapshotSections(buffer_, map, mask);
  return buffer_.Pack();
}

// The buffer stays inflated afterwards, so a second Restore goes straight to the sections at the
// cost of the larger block in memory.
DWORD CMapSnapshot::Restore(CMap* map) {
  if (map == nullptr || !buffer_.Unpack()) return XXX_E_BADFORMAT;
  return ReadSnapshotSections(buffer_.Data(), static_cast<std::size_t>(buffer_.Size()), map, true);
}

bool CMapSnapshot::Equals(const CMapSnapshot& other) const {
  // The unpacked size takes part too, so a snapshot that Restore has inflated (unpacked size 0)
  // differs from one still packed, even of the same map.
  if (buffer_.Size() != other.buffer_.Size() || buffer_.UnpackedSize() != other.buffer_.UnpackedSize()) return false;
  // Two empty buffers are equal without a memcmp, as their data pointers may be null.
  return buffer_.Size() == 0 ||
         std::memcmp(buffer_.Data(), other.buffer_.Data(), static_cast<std::size_t>(buffer_.Size())) == 0;
}
