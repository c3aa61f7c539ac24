// Picking in the map view: the pick volume built from the camera (a ray
// through one pixel, or the frustum of a dragged box), the rules that turn
// the entities it meets into the picked list (box, hover), and the decision
// of what a commit does to the local player's selection.
//
// The rules read what they need of an entity through IPickWorld, so that the
// view, the tests and the benchmark can give the facts; the selection calls
// go through IPickSelection, the part of the selection the view uses.
#pragma once

#include <vector>

#include "engine/world/ModelPickSpheres.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;

// The bit of SEntity::dwFlags2 that marks an entity while the map view has
// it in its picked list.
inline constexpr DWORD kEntityPickedMark = 0x800;
// The most entities one pick or commit takes.
inline constexpr int kPickMaxEntities = 15;
// Priorities closer than this are one band.
inline constexpr LONG kPickBandWidth = 300;

class PickVolume {
 public:
  // Builds the volume for a rectangle of view pixels (x0, y0, x1, y1): a ray
  // through (x0, y0) when it has no width or no height, else the frustum
  // over it.
  void Setup(int width, int height, const D3DXMATRIX& projection, const D3DXMATRIX& view, const RECT& rect);
  // Ray: the line (both ways) meets the sphere. Box: the centre lies less
  // than the radius behind every plane.
  bool TestSphere(const D3DXVECTOR3& centre, float radius) const;
  // The entity's hit shape (PickEntitySpheres) meets the volume.
  bool TestEntity(const SEntity* entity, const SEntityType* type) const;

  D3DXVECTOR3 m_vRayDirection{0, 0, 0};  // twice the direction through the pixel
  D3DXVECTOR3 m_vRayOrigin{0, 0, 0};
  // Left, right, bottom, top, near, far; each normalised.
  D3DXPLANE m_aPlanes[6] = {};
  int m_iViewWidth = 0;
  int m_iViewHeight = 0;
  bool m_bBoxMode = false;
  float m_fDirectionLengthSq = 0.0f;
};

extern PickVolume g_PickVolume;

// The radius of the sphere a type is tested with: 0.75 times the larger
// footprint size; for a type whose footprint has no size (a unit), the
// radius of its selection circle.
float PickFallbackRadius(const SEntityType* type);

// One sphere of an entity's hit shape in world space.
using SPickSphere = SW3EntitySphere;
// The most spheres an entity is tested with.
inline constexpr int kPickMaxSpheres = kW3MaxPickSpheres;

// The spheres an entity of a type is tested with, into out (room for
// kPickMaxSpheres); their count. They are the bounding spheres of the model
// the entity's visual shows, scaled by the type's model scale and placed at
// the entity's centre moved by the type's model offset; an entity whose
// model is not loaded or gives no spheres has the type's fallback sphere
// (PickFallbackRadius, centred that far above the same point).
int PickEntitySpheres(const SEntity* entity, const SEntityType* type, SPickSphere* out);

// What the pick rules read of one entity.
struct SPickFacts {
  bool bSelectableNow = false;
  bool bNoBox = false;  // the type's interface record has flag 0x4
  bool bBridge = false;
  bool bBusyWorker = false;
  int iClass = 0;  // selection class for the local player: 0, 1 or 2
  LONG iPriority = 0;
  bool bFriendly = false;  // the local player's interface relation is not 0
  BYTE ucOwner = 0;
  float fHeight = 0.0f;  // fpPos z
  float fY = 0.0f;       // fpPos y
  // What the alike rule reads besides.
  bool bLocalPlayers = false;  // owned by the local player
  bool bActorLinked = false;
  bool bWallPiece = false;  // type flag 0x80000
  DWORD dwGroupKind = 0;    // the interface record's group value
  bool bHasHarvest = false;
  bool bHasBuild = false;
  bool bBuilding = false;
  bool bHasHarvestTarget = false;
  LONG iTargetKind = -1;
  bool bCarriesKind1 = false;
};

class IPickWorld {
 public:
  // ownHits: the world answers the hit tests itself (TestHit) instead of the
  // pick volume.
  explicit IPickWorld(bool ownHits = false) : m_bOwnHits(ownHits) {}
  virtual ~IPickWorld() = default;
  // The facts of an entity, valid until the next call; null when its id is
  // stale.
  virtual const SPickFacts* GetFacts(SEntity* entity) = 0;
  // The pick volume meets the entity (g_PickVolume.TestEntity with the
  // entity's type, unless the world answers itself).
  bool Hit(SEntity* entity);

 protected:
  virtual bool TestHit(SEntity*) { return false; }

 private:
  bool m_bOwnHits;
};

// The rule settings of one pick.
struct SPickSettings {
  bool bSelectBusyWorkers = false;  // ui_SelectBusyWorkers
  bool bHideBridges = false;        // ui_HideBridges
};

// The selection class of an owner for the local player: 2 for the local
// player's own, else by the relation towards the owner (0 and 2 give 2, 1
// gives 1, any other 0).
int PickClass(BYTE localPlayer, BYTE owner, int relation);

bool PickSameBand(LONG priority, LONG best);
bool PickHigherBand(LONG priority, LONG best);

// The box rule over the drawn entities in drawing order: the picked list
// (at most 15), not yet marked.
std::vector<SEntity*> PickBox(IPickWorld& world, const std::vector<SEntity*>& drawn, const SPickSettings& settings);
// The entity under the cursor: the highest class, then the highest
// standing, then the largest y; null when the ray meets none.
SEntity* PickHover(IPickWorld& world, const std::vector<SEntity*>& drawn, const SPickSettings& settings);

// Whether a unit is like the clicked one for a double click: without
// harvest data on the clicked one always; else both busy or both not, both
// building or both not (when both can build), both with a harvest target or
// both without, and when their target kinds differ and one is kind 1,
// neither carries kind 1.
bool PickAlikeCompatible(const SPickFacts& clicked, const SPickFacts& other);
// The units like the clicked one among the candidates (at most 15, in
// order): selectable now, same owner and group, met by the pick volume and
// compatible. Empty when the clicked entity is not the local player's, is
// linked to an actor, is a wall piece or a bridge.
std::vector<SEntity*> PickAlike(IPickWorld& world, SEntity* clicked, const std::vector<SEntity*>& candidates);

// The part of the local player's selection that a commit reads and
// changes.
class IPickSelection {
 public:
  virtual ~IPickSelection() = default;
  // The selection's current entry when it resolves, else null.
  virtual SEntity* GetCurrent() = 0;
  virtual std::vector<EntityId> GetSelection() = 0;
  // The current control group (m_iLastGroup; -1 none) and its ids.
  virtual int GetLastGroup() = 0;
  virtual std::vector<EntityId> GetControlGroup(int group) = 0;
  // The active super group (-1 none) and its active list.
  virtual int GetActiveSuperGroup() = 0;
  virtual bool IsInActiveList(const EntityId& id) = 0;
  virtual void RemoveFromActiveList(const EntityId& id) = 0;
  virtual void SetSelection(const std::vector<EntityId>& ids) = 0;
  virtual void CreateGroup(int group) = 0;
  virtual void ClearSelection() = 0;
};

struct SCommitOptions {
  bool bAdd = false;
  bool bFromDoubleClick = false;
  bool bToControlGroup = false;
  bool bAllowEmptySelection = false;  // ui_AllowEmptySelection
};

// Turns the picked list into the selection; the picked entities lose their
// mark and the list is emptied whenever the selection is asked to change.
void PickCommit(IPickWorld& world, IPickSelection& selection, std::vector<SEntity*>& picked,
                const SCommitOptions& options);

// Sets or clears the picked mark of each entity.
void PickMark(const std::vector<SEntity*>& entities, bool on);
