// The attribute controllers whose own behaviour comes with their aspects:
// each has its name, its global, its place in the container's order and the
// entity record's pointer it answers for. They make no per-entity data yet,
// so every operation on them answers the neutral value.
#pragma once

#include <vector>

#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/control/MapControllers.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/areas/WorldArea.h"

class CAttackPart;
class CDebugNode;
class CWeapon;
class _TgActElement;
class CMapGrid;
class COnWorldAttribute;
class CWorldAttribute;
struct Vec3;

// A point of the ground that units walk around, with its radius, on a map
// grid.
struct SGroundObstaclePoint {
  float x;
  float y;
  float radius;
  CMapGrid* pGrid;
};

class CAreaDebugPage;

// The physics bounds rectangle of a scenario (world units).
struct SPhysicsBounds {
  float xmin;
  float ymin;
  float xmax;
  float ymax;
};

class AArea : public AttributeControl {
 public:
  // The world areas become the controller's thinkers; the measure group
  // and the "AreaDebug" page (with a debug centre) are made here.
  explicit AArea(AttributeContainer* container);
  ~AArea() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // Every active area thinks; areas with nothing to do go idle.
  void Think() override;
  const char* GetStateName(BYTE) const override { return "AArea::NoActionStates!"; }
  // The areas keep the per-entity state: the container gets none.
  void* GetEntityData(const SEntity* entity) const override;
  void OnEntityEvent(SEntity* entity, const SEntityType* type) override { PlaceEntity(entity, type); }
  // Takes the entity out of the areas. Its wall record stays: the entity
  // owns it until the entity itself is released (FreeEntityArea).
  void ReleaseEntityData(SEntity* entity) override;
  void CrashDump(CXxxString& sink) override;

  // A ground obstacle of radius 0.5 at the point in the area of the grid's
  // map that holds it (nothing where none does); the point is listed too.
  void AddGroundObstaclePoint(float x, float y, float radius, CMapGrid* grid);
  const std::vector<SGroundObstaclePoint>& GetGroundObstaclePoints() const { return m_GroundObstaclePoints; }

  // The world areas of the maps (world/areas/).
  void BuildAreas(SEntity* mapEntity, CMap* map, BYTE areaType, CMap* groundMap = nullptr,
                  const BYTE* walkGrid = nullptr) {
    m_Areas.BuildAreas(mapEntity, map, areaType, groundMap, walkGrid);
  }
  CWorldArea* FindArea(const CMap* map, Vec2 point) { return m_Areas.FindArea(map, point); }
  void RemoveMapAreas(const CMap* map) { m_Areas.RemoveMapAreas(map); }
  CWorldAreaSet& GetAreas() { return m_Areas; }
  // The point that decides the entity's area (see the source).
  static Vec2 GetAreaPosition(const SEntity* entity);
  // Once after creation and placing: a record, static obstacles or the
  // obstacles of every footprint cell (see the source).
  void PlaceEntity(SEntity* entity, const SEntityType* type);
  // Takes the entity's record and obstacles out of the areas.
  void ReleaseFromAreas(SEntity* entity);

  // Per-entity operations on the entity's area record; each does nothing
  // without one, and the getters answer 0, false or (0, 0).
  static AreaEntity* GetRecord(const SEntity* entity);
  void RemoveFromAreas(SEntity* entity);
  void Lock(SEntity* entity);
  void LockSmall(SEntity* entity);
  void LockForAttack(SEntity* entity);
  void Unlock(SEntity* entity);
  void UnlockAttack(SEntity* entity);
  void SetRadius(SEntity* entity, float radius);
  void UpdateRadius(SEntity* entity);
  void SetPosition(SEntity* entity, float x, float y, float z);
  void ClearAccelerations(SEntity* entity);
  void InitAccelerations(SEntity* entity);
  void SetTurnRate(SEntity* entity, float rate);
  void ResetTurnRate(SEntity* entity);
  float GetRadius(const SEntity* entity) const;
  // The air radius of the type's square-base shell, 0 without one.
  float GetAirRadius(const SEntity* entity) const;
  bool IsLocked(const SEntity* entity) const;
  bool IsIdleLocked(const SEntity* entity) const;
  bool IsAttackLocked(const SEntity* entity) const;
  bool IsPassiveMoving(const SEntity* entity) const;
  Vec2 GetVelocity(const SEntity* entity) const;
  // "\n Area" and the record's dump, or " No Area Entity!".
  void DumpAreaEntity(const SEntity* entity, std::string& text) const;

  CMeasure* GetMeasure(int index) const { return m_apMeasures[index]; }
  CAreaDebugPage* GetDebugPage() const { return m_pDebugPage; }

 private:
  std::vector<SGroundObstaclePoint> m_GroundObstaclePoints;
  CWorldAreaSet m_Areas;
  CMeasure* m_apMeasures[kAreaMeasureCount] = {};
  CAreaDebugPage* m_pDebugPage = nullptr;
};
// The physics bounds that a scenario action sets (null: none).
extern SPhysicsBounds* g_pPhysicsBounds;
void SetPhysicsBounds(float xmin, float ymin, float xmax, float ymax);
void ClearPhysicsBounds();
extern AArea* g_pAArea;

// Whether the local player may select the entity: live, with interface
// data, of a class below 4 and not dead (a dead shelter level still
// counts), with the entity layer's garrison and visibility tests.
bool IsEntitySelectable(SEntity* entity);
// The set-aside mark: the entity sits in a host while it stays selectable,
// so it must not appear selected.
bool IsEntitySetAside(const SEntity* entity);

class CAPhysics : public AttributeControl {
 public:
  explicit CAPhysics(AttributeContainer* container) : AttributeControl("Physics", container) {}
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "CAPhysics::NoActionStates!"; }
  void* GetEntityData(const SEntity* entity) const override;
  // Behind the block's 8 zero bytes, only while a saved entity is a body:
  // the tag FF FF 50 42 and the bodies in the order the areas step them
  // (count, then per body the entity's id, its area's number, its place in
  // the area's list of bodies and its area record's fields). Read whole,
  // each body takes its fields and its place. A count above 16,000, an
  // area past the last, a record that is not a body's or a body named twice
  // is refused with 0x80048811, a count the bytes left cannot hold with
  // 0x80048005; nothing changes then.
  void SerializeBlockTail(CWorldStream& stream) override;

  // The physics entry points (PhysicsController.cpp); each does nothing
  // for an entity whose type has no physics shell.
  // Makes the entity a moving physics body with the impulse.
  void Push(SEntity* entity, const Vec3& impulse);
  // The Area data is a body (resting or moving).
  bool IsFlying(const SEntity* entity) const;
  // Throws the explosion debris; answers the pieces made.
  int Explode(SEntity* entity);
  // Throws the hit debris when the drawn chance allows; answers the pieces.
  int OnHit(SEntity* entity, const SEntity* attacker);
  // Explodes when the shell's flags hold 0x20.
  int Cancel(SEntity* entity);
  // The Area data's physics flags (the shell's dwFlags); 0 without Area
  // data or shell.
  DWORD GetAreaFlags(const SEntity* entity) const;
  // The Area data is a moving body (state ePhysicsMove).
  bool IsState9(const SEntity* entity) const;
  // The record's velocity with its vertical speed doubled: (x, y, 2 z).
  static Vec3 GetAreaVelocity(const AreaEntity& record);
  // Creates up to count pieces of the type at the point on the world's
  // level (see the source); answers the pieces made.
  int SpawnPieces(WORD typeIndex, CWorldAttribute* world, Vec3 point, int count, float mean, float spread,
                  const Vec3* offset, float speed);
};
extern CAPhysics* g_pCAPhysics;

class CAOnWorld : public AttributeControl {
 public:
  explicit CAOnWorld(AttributeContainer* container) : AttributeControl("OnWorld", container) {}
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "CAOnWorld::NoActionStates!"; }
  void* GetEntityData(const SEntity* entity) const override;
  void ReleaseEntityData(SEntity* entity) override;
  void SerializeEntityData(SEntity* entity, CWorldStream& stream) override;
  // One entry per entity with OnWorld data, in slot order: its id and its
  // record; 8 zero bytes end them. An entry whose entity has no OnWorld
  // data is refused with 0x80048811.
  void SerializeBlock(CWorldStream& stream, bool allEntities) override;

  // Placement on the world grids (OnWorld.cpp). The OnWorld data is made
  // first for every entity; none when the entity already has it.
  static COnWorldAttribute* CreateOnWorldData(SEntity* entity, CWorldAttribute* world);
  // Takes the entity out of the grid and deletes its OnWorld data.
  static void DeleteOnWorldData(SEntity* entity);
  static void PlaceEntity(SEntity* entity, const Vec3& position, bool recomputeHeight, CWorldAttribute* world);
  static void RelocateEntity(SEntity* entity, const Vec3& position, CWorldAttribute* world);
  static void SetEntityPos(SEntity* entity, const MapPos& pos);
  static void TeleportEntity(SEntity* entity, const MapPos& pos);
  static void SetPosition(SEntity* entity, const Vec3& position, CWorldAttribute* world, bool recomputeHeight);
  static void AddToCells(SEntity* entity);
  static void RemoveFromCells(SEntity* entity);
  static void Unregister(SEntity* entity) { RemoveFromCells(entity); }
  static float GetGroundHeight(SEntity* entity);
  static Vec3 ToLocal(const Vec3& position, const SEntity* entity);
  static Vec3 ToWorld(const Vec3& position, const SEntity* entity);
  // Writes the type's OnWorld shell centre offset (x and the second ground
  // axis) once when the types are set up (OnWorldCentre.cpp): the centre of
  // the square base's footprint; 0, 0 for class 4; else twice the centre of
  // the OnWorld footprint (rotation 0 each; 0, 0 without a shape). Nothing
  // without an OnWorld shell.
  static void InitShellCentreOffset(SEntityType& type);
};
extern CAOnWorld* g_pCAOnWorld;


class AWorld : public AttributeControl {
 public:
  explicit AWorld(AttributeContainer* container) : AttributeControl("World", container) {}
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "AWorld:no action state names!"; }
  // The world grid is reached through the map entity, never as controller
  // data.
  void* GetEntityData(const SEntity* entity) const override;
  void ReleaseEntityData(SEntity* entity) override;
  void SerializeEntityData(SEntity*, CWorldStream&) override {}

  // The world grid of a map entity, stored in its World pointer (WorldController.cpp).
  // A size that is not a multiple of 8 throws 0x80048811.
  static CWorldAttribute* CreateWorld(SEntity* mapEntity, LONG width, LONG height);
  static void DeleteWorld(SEntity* mapEntity);
  // Walking the worlds from the first made, the first one of the other kind
  // (plain or not) than the given one; none when there is none.
  static CWorldAttribute* NextLevelOfOtherKind(CWorldAttribute* world);
};
extern AWorld* g_pAWorld;
