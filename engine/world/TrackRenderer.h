// The drawer of ground tracks: the footprints walking units leave on a map
// level, the expanding rings of steps in water and the dust puffs of steps
// on marked ground, and a marker per record for debugging. Everything
// follows from the records' birth times and the game time: the drawer keeps
// no state between frames, so a paused game shows a still picture and a
// replay the same tracks.
#pragma once

#include <functional>
#include <map>

#include "platform/win32/Win32Types.h"
#include "world/terrain/FootprintPool.h"

class CGroundDecalRenderer;
class CMap;
class CResourceSource;
class CVisibleArea;
class CW3Device;
class CW3SpriteBatch;
class CW3Texture;
struct SEntityType;

// The three textures, in the order they are loaded.
inline constexpr const char* kTrackWaterRingTexture = "particle\\waterring.tga";
inline constexpr const char* kTrackDustTexture = "particle\\smoke.tga";
inline constexpr const char* kTrackNodeTexture = "particle\\DebugNode.tga";

// Life of each kind of track, in milliseconds of game time.
inline constexpr DWORD kTrackFootprintLife = 6000;
inline constexpr DWORD kTrackDustLife = 3000;
inline constexpr DWORD kTrackRingLife = 2400;

// Walks the records of a footprint pool bucket by bucket, row by row, over
// the buckets under a cell rectangle (or all of them). The next record is
// taken before the current one is handed out, so the current one may be
// removed from the pool.
class TrackNodeIterator {
 public:
  // The buckets under the cells x0..x1, y0..y1 (inclusive), kept inside
  // the pool.
  TrackNodeIterator(FootprintPool* pool, LONG x0, LONG y0, LONG x1, LONG y1);
  // Every bucket.
  explicit TrackNodeIterator(FootprintPool* pool);
  // The current record, null after the last one.
  FootprintPool::SRecord* Get() const { return m_pCurrent; }
  void Next();

 private:
  void Start();
  // The first record of the next bucket that has one, from the current
  // column and row on; null after the last row.
  FootprintPool::SRecord* NextFromBucket();

  FootprintPool* m_pPool;
  LONG m_lX0 = 0, m_lY0 = 0, m_lX1 = -1, m_lY1 = -1;
  LONG m_lColumn = 0, m_lRow = 0;
  FootprintPool::SRecord* m_pCurrent = nullptr;
  FootprintPool::SRecord* m_pNextNode = nullptr;
};

class CTrackRenderer {
 public:
  // The footprint texture of an entity type (null: none is bound). Without
  // one set, the type's footprint image is read from the game data's
  // texture paths through the resource source, once per image.
  using FootprintTextureResolver = std::function<CW3Texture*(const SEntityType*)>;

  CTrackRenderer() = default;
  CTrackRenderer(const CTrackRenderer&) = delete;
  CTrackRenderer& operator=(const CTrackRenderer&) = delete;
  ~CTrackRenderer();

  // Keeps the drawers and loads the water-ring, dust and node-marker
  // textures in that order; the first failing load's code, else 0x48000.
  DWORD Init(CW3Device* device, CGroundDecalRenderer* decals, CW3SpriteBatch* sprites, CResourceSource* source);
  void SetFootprintTextureResolver(FootprintTextureResolver resolver) { m_Resolver = std::move(resolver); }

  // The records in the visible cells of the view that the viewing player
  // sees: footprints on dry cells, rings on water cells, dust on dry cells
  // (these three age the records first), the markers of every record. A
  // map without footprints draws nothing.
  void DrawFootprints(DWORD now, CMap* map, const CVisibleArea* view, LONG viewingPlayer);
  void DrawWaterRings(DWORD now, CMap* map, const CVisibleArea* view, LONG viewingPlayer);
  void DrawDustPuffs(DWORD now, CMap* map, const CVisibleArea* view, LONG viewingPlayer);
  void DrawNodeDebug(DWORD now, CMap* map, const CVisibleArea* view, LONG viewingPlayer);

  // Clears the kinds whose time ran out; a record left without a kind goes
  // back to the map's pool (false), else true.
  bool AgeTrackNode(DWORD now, CMap* map, FootprintPool::SRecord* node);
  // The shared table of particle random values at the walk of the seed:
  // the same seed again reads the next entry, a new seed (or a restart)
  // starts at the seed's own entry.
  static float RandomTableValue(LONG seed);

  // The footprint alpha at an age (ms): 0.7 up to 4,499 ms, then fading to
  // 0 at 6,000 ms.
  static float FootprintAlpha(DWORD age);

  // One dust puff born at a time (the jitter of its node applied).
  struct SDustPuff {
    float x, y, z;
    float rotation;
    float size;
    BYTE alpha;
  };
  static SDustPuff MakeDustPuff(const FootprintPool::SRecord& node, DWORD now, DWORD birth, float jx, float jz);

  CW3Texture* GetTexture(int i) const { return i >= 0 && i < 3 ? m_apTextures[i] : nullptr; }

 private:
  // The pool of the map, null when it has none.
  static FootprintPool* PoolOf(CMap* map);
  // Whether the record stands in a visible cell the player sees.
  static bool IsNodeShown(CMap* map, const CVisibleArea& view, LONG player, const FootprintPool::SRecord& node);
  static bool IsWaterCell(CMap* map, const FootprintPool::SRecord& node);
  CW3Texture* FootprintTexture(const SEntityType* type);

  CW3Device* m_pDevice = nullptr;
  CGroundDecalRenderer* m_pDecals = nullptr;
  CW3SpriteBatch* m_pSprites = nullptr;
  // Water ring, dust, node marker.
  CW3Texture* m_apTextures[3] = {};
  FootprintTextureResolver m_Resolver;
  CResourceSource* m_pSource = nullptr;
  // Footprint textures read by image index (null: it could not be read).
  std::map<LONG, CW3Texture*> m_FootprintTextures;
};
