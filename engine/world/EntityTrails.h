// Entity trails: every visual entity in the visible 4 x 4-cell buckets of a
// map level adds its present ground position to the line strip of its
// track, and the trail layers of its track's effects (and of its own
// visual object) draw along that strip, laying their marks through the
// ground decal renderer. Units that bind other units get a link strip from
// the linking unit through the chain to the unit's target instead. A debug
// pass marks the entities with small boxes.
#pragma once

#include <vector>

#include "particles/effect/ParticleEffect.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CGroundDecalRenderer;
class CMap;
class CVisibleArea;
class CW3Device;
class CW3Entity;
class CW3LineStrip;
class CW3Object;
class CWorldAttribute;
class IWorldDebugDraw;
struct SEntity;

// The visual type identifiers of the units drawn joined to the units they
// bind.
inline constexpr DWORD kTrailLinkTypeIds[3] = {0xD0A5E8u, 0x485DF84u, 0x64E502u};
// Attachment flags: active (either bit); type flags: has trail layers, has
// none after all, fades with its fade count.
inline constexpr DWORD kTrailAttachmentActive = 0x1u;
inline constexpr DWORD kTrailAttachmentActiveAlso = 0x8000u;
inline constexpr DWORD kTrailTypeHasTrails = 0x40u;
inline constexpr DWORD kTrailTypeNoTrails = 0x800u;
inline constexpr DWORD kTrailTypeFades = 0x4u;
// The fade count at which a fading trail is gone.
inline constexpr DWORD kTrailFadeCountMax = 300;
// The entity's flag of explicit forward and up vectors (its type's flags).
inline constexpr DWORD kTrailExplicitAxes = 0x20000u;
// The debug boxes: half size and the colours of entities seen now or not.
inline constexpr float kTrailNodeBoxHalfSize = 0.15f;
inline constexpr DWORD kTrailNodeSeenColour = 0xFFC8C8C8u;
inline constexpr DWORD kTrailNodeUnseenColour = 0xFF6464FAu;

// The visible rectangle in cells, both corners included.
struct STrailCellRect {
  LONG left = 0;
  LONG top = 0;
  LONG right = -1;
  LONG bottom = -1;
};

// The type record of one effect attachment of a track.
struct STrailAttachmentType {
  DWORD dwFlags = 0;
  DWORD dwFadeCount = 0;
  float fTime = 0.0f;
};

// One effect attachment of a track: its flags, type, layer (the bit of
// that index in the mask), object and span of game time.
struct STrailAttachment {
  DWORD dwFlags = 0;
  const STrailAttachmentType* pType = nullptr;
  BYTE ucLayer = 0;
  DWORD dwLayerMask = 0;
  CW3Object* pObject = nullptr;
  DWORD dwStart = 0;
  DWORD dwEnd = 0;
};

// What the trails read of an entity's track.
struct SEntityTrack {
  bool bOn = false;
  DWORD dwStartTime = 0;
  DWORD dwColour = 0xFFFFFFFFu;
  // The track's own settings replace the second factor and the first
  // colour value of the entity's own trail.
  bool bOwnSettings = false;
  float fOwnFactor = 1.0f;
  INT iOwnColourValue = -1;
  std::vector<STrailAttachment> Attachments;
};

// The tracks of the entities and the trail manager's test.
class IEntityTrailTracks {
 public:
  virtual ~IEntityTrailTracks() = default;
  // The entity's track, or null when it has none.
  virtual SEntityTrack* FindTrack(CW3Entity* visual, SEntity* entity) = 0;
  // Whether the trail manager lets the track draw; show all relaxes it.
  virtual bool Accepts(SEntity* entity, const SEntityTrack& track, bool showAll) = 0;
  // The track's strip on the level, rebuilt from its nodes there; null
  // without one.
  virtual CW3LineStrip* GetStrip(CW3Entity* visual, SEntity* entity, SEntityTrack& track,
                                 CWorldAttribute* world) = 0;
};

// The links between units: the unit an entity is linked to, the chain it
// heads, and its present target.
class IEntityTrailLinks {
 public:
  virtual ~IEntityTrailLinks() = default;
  virtual SEntity* GetLinkedUnit(SEntity* entity) = 0;
  // False when the entity heads no chain; else the chain's units in order.
  virtual bool GetChain(SEntity* entity, std::vector<SEntity*>* units) = 0;
  virtual SEntity* GetTarget(SEntity* entity) = 0;
};

// Where a trail effect is drawn; the renderer's own draws it through the
// object's effect, tests record it.
class IEntityTrailSink {
 public:
  virtual ~IEntityTrailSink() = default;
  // time is the effect's frame value, age its milliseconds.
  virtual void DrawTrailEffect(CW3Object* object, CW3LineStrip* strip, INT time, INT age, DWORD colour,
                               SEntity* entity, const SParticleDrawSettings& parameters) = 0;
};

// The tracks of the landed simulation: an entity has a track while it has
// a track part; the track is on, starts with the visual and wears the
// entity's colour; the trail manager accepts every track; the strip is the
// visual's strip of its track nodes on the level.
class CLandedTrailTracks final : public IEntityTrailTracks {
 public:
  SEntityTrack* FindTrack(CW3Entity* visual, SEntity* entity) override;
  bool Accepts(SEntity* entity, const SEntityTrack& track, bool showAll) override;
  CW3LineStrip* GetStrip(CW3Entity* visual, SEntity* entity, SEntityTrack& track, CWorldAttribute* world) override;

 private:
  SEntityTrack m_Track;
};

// No unit is linked to another until the link controller exists.
class CNoTrailLinks final : public IEntityTrailLinks {
 public:
  SEntity* GetLinkedUnit(SEntity*) override { return nullptr; }
  bool GetChain(SEntity*, std::vector<SEntity*>*) override { return false; }
  SEntity* GetTarget(SEntity*) override { return nullptr; }
};

// The visibility tests of the walks (replaceable by tests): the player has
// not explored the entity's cells; the player does not see them now.
struct STrailVisibility {
  bool (*pfnUnexplored)(SEntity* entity, int player) = nullptr;
  bool (*pfnUnseen)(SEntity* entity, int player) = nullptr;
};

// The entity's ground centre in world units: half its position plus the
// visual offsets, the map's y turned into -z, the height plus the height
// offset.
D3DXVECTOR3 GetGroundCentre(const SEntity* entity);
// The world matrix of the entity's visual at its ground centre.
D3DXMATRIX BuildEntityMatrix(const SEntity* entity);
// The bounding rectangle of the view's visible cells; empty without a view.
STrailCellRect TrailRectOfView(const CVisibleArea* view);
// The level whose placement map is the map; null when none.
CWorldAttribute* TrailWorldOfMap(CMap* map);

class CEntityTrailRenderer {
 public:
  CEntityTrailRenderer();
  CEntityTrailRenderer(const CEntityTrailRenderer&) = delete;
  CEntityTrailRenderer& operator=(const CEntityTrailRenderer&) = delete;

  // The drawers: the device the debug strips draw on, the decal renderer
  // the effects mark the ground through, the debug drawer of the boxes.
  void Init(CW3Device* device, CGroundDecalRenderer* decals, IWorldDebugDraw* debug);
  // Null puts back the landed sources, the renderer's own sink and the
  // simulation's visibility answers.
  void SetTracks(IEntityTrailTracks* tracks) { m_pTracks = tracks != nullptr ? tracks : &m_LandedTracks; }
  void SetLinks(IEntityTrailLinks* links) { m_pLinks = links != nullptr ? links : &m_NoLinks; }
  void SetSink(IEntityTrailSink* sink) { m_pSink = sink; }
  void SetVisibility(const STrailVisibility& visibility);

  // The trails of the entities in the visible buckets of the level of the
  // map, as the player sees them (every entity with show all); the game
  // time is in milliseconds.
  void DrawEntityTrails(DWORD now, CMap* map, const STrailCellRect& rect, int player, bool showAll);
  void DrawEntityTrailNodes(CMap* map, const STrailCellRect& rect, int player);
  // The strip of a linking unit: from the unit it is linked to (or that
  // unit's first attachment point), through its chain, to its target.
  void BuildLinkStrip(SEntity* entity, CW3LineStrip* strip);
  // Draws one object's trail layers along the strip: nothing unless the
  // object loads as an effect that follows its track.
  void DrawTrailEffect(CW3Object* object, CW3LineStrip* strip, INT time, INT age, DWORD colour, SEntity* entity,
                       const SParticleDrawSettings& parameters);

 private:
  // Calls fn(visual, entity) once for each visual entity with a live
  // server entity in the buckets under the rectangle.
  template <typename F>
  void WalkBuckets(CWorldAttribute* world, const STrailCellRect& rect, F&& fn);
  void DrawEntity(DWORD now, CW3Entity* visual, SEntity* entity, CWorldAttribute* world, bool showAll);
  void Draw(CW3Object* object, CW3LineStrip* strip, INT time, INT age, DWORD colour, SEntity* entity,
            const SParticleDrawSettings& parameters);

  CW3Device* m_pDevice = nullptr;
  CGroundDecalRenderer* m_pDecals = nullptr;
  IWorldDebugDraw* m_pDebug = nullptr;
  CLandedTrailTracks m_LandedTracks;
  CNoTrailLinks m_NoLinks;
  IEntityTrailTracks* m_pTracks = &m_LandedTracks;
  IEntityTrailLinks* m_pLinks = &m_NoLinks;
  IEntityTrailSink* m_pSink = nullptr;
  STrailVisibility m_Visibility;
};
