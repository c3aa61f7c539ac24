// The record of a moving entity inside a world area: where it stands, how it
// moves and what steers it. The unit lists hold these records by value and
// copy them bytewise when they move.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

struct CAreaObstacle;
class CMap;
class CWorldArea;
struct SEntity;
struct SEntityType;

// States of an area record (the dump prints their names).
enum EAreaEntityState : BYTE {
  eInvalid = 0,
  eIdle = 1,
  eIdleLocked = 2,
  eIdleAttackLocked = 3,
  eAction = 4,
  eArrived = 5,
  ePassiveMoving = 6,
  eMovingBack = 7,
  ePhysicsIdle = 8,
  ePhysicsMove = 9,
};

// Kinds of record: the unit list that holds it.
inline constexpr BYTE kAreaRecordGround = 0;
inline constexpr BYTE kAreaRecordAir = 1;
inline constexpr BYTE kAreaRecordPhysics = 2;
inline constexpr float kAreaMaxUnitRadius = 6.0f;
// Issues a passive move command for the entity alone (the command
// container installs it; null: no command is issued).
using PFN_AREAISSUEPASSIVEMOVE = void (*)(SEntity* entity);
extern PFN_AREAISSUEPASSIVEMOVE g_pfnAreaIssuePassiveMove;
// The relation of a player towards another (0 allied, 1 neutral, 2 enemy)
// as the game keeps it; null: every pair is neutral.
using PFN_AREARELATION = LONG (*)(int player, int other);
extern PFN_AREARELATION g_pfnAreaRelation;
// The state names of the records' dumps.
const char* AreaEntityStateName(BYTE state);

// The fields the unit pushes read of every record in reach come first: a
// record starts a cache line, so a pair that is far apart costs one line of
// the other record.
struct alignas(64) AreaEntity {
  SEntity* pOwner = nullptr;
  float Position[2] = {0, 0};
  float Radius = 0;
  float fEnemyRadius = 0;
  float fLockedRadius = 0;
  BYTE ucState = eInvalid;
  BYTE ucKind = kAreaRecordGround;
  BYTE NumRightEvade = 0;
  BYTE NumLeftEvade = 0;
  float Speed[2] = {0, 0};
  float fSpeedLimit = 0;
  DWORD NumStopping = 0;
  float afPush[2] = {0, 0};
  BYTE NumStaticEvade = 0;
  BYTE FormationStop = 0;
  DWORD dwLastStepFrame = 0;
  float fClosestApproach = 0;
  DWORD dwPhysicsStartFrame = 0;
  DWORD dwAvoidanceCalls = 0;
  float afSteeringA[2] = {0, 0};
  float afSteeringB[2] = {0, 0};
  DWORD dwMoveFlags = 0;
  float fCurrentSpeed = 0;
  float fTurnRate = 0;
  float fAcceleration = 0;
  float fBraking = 0;
  float Target[2] = {0, 0};
  float MinRange = 0;
  float MaxRange = 0;
  CWorldArea* pOwnerArea = nullptr;
  CWorldArea* pNextArea = nullptr;
  DWORD Total = 0;
  DWORD dwGoalFrame = 0;
  float fHeight = 0;
  float fHeightOffset = 0;
  float fVerticalSpeed = 0;
  float fGravityStep = 0;
  DWORD dwPhysicsFlags = 0;
  DWORD dwMovingBackFrame = 0;

  // Full set-up for an entity entering an area (see the source).
  void Init(SEntity* entity, const SEntityType* type, BYTE kind, CWorldArea* area);
  // The whole record, owned by another area.
  void CopyFrom(const AreaEntity& other, CWorldArea* area);
  // The owner area takes the record out of its list.
  void RemoveFromArea();
  // Radius from the type: physics radius for bodies, the square-base air or
  // ground radius (at most kAreaMaxUnitRadius) for units.
  void UpdateRadius();
  // Locked in place with the square-base half size + 1.
  void Lock();
  // The collision response against another record or an obstacle.
  void Collide(AreaEntity* other, const CAreaObstacle* obstacle);
  // The response against another record (AreaEntityPhysics.cpp).
  void CollideRecord(AreaEntity* other);
  // After a step: into the next area a portal named, else, once the owner
  // area no longer holds the position, into the neighbour that does. The
  // record may move: the entity's pAreaEntity follows it.
  void CheckArea();
  // Starts a steered move to the point (see the source).
  void SetGoal(float x, float y, DWORD flags, float minRange, float maxRange);
  void StartAction();
  // Unless already arrived: one more NumStopping, eArrived, standing still.
  void Arrive();
  // Stands as a stopped formation member where it is.
  void StopHere();
  // Stands; a passive move ends first.
  void SetIdle();
  void StartMovingBack();
  // The steering step of eAction and eMovingBack, once a server frame.
  void Move();
  // The steps of ePassiveMoving for ground and air records.
  void MovePassiveGround();
  void MovePassiveAir();
  // Asks the entity to step aside for the asking record.
  void MakeRoom(AreaEntity* asking);
  // Makes the record a moving physics body; a unit record hands over to a
  // new physics record of its area (this one is removed).
  void StartPhysics();
  // velocity (x, y), vertical speed z, then StartPhysics.
  void Push(float x, float y, float z);
  // The step of ePhysicsMove.
  void MovePhysics();
  // Rough length of the velocity.
  float GetSpeed() const;
  bool IsEvadeBlocked() const { return NumRightEvade != 0 && NumLeftEvade != 0; }
  void Dump(std::string& text) const;
  CMap* GetMap() const;
  bool IsOnBridge() const;

  bool IsLockedState() const { return ucState == eIdleLocked || ucState == eIdleAttackLocked; }
  // The radius the record keeps in its current state: the locked radius
  // while locked in place, else its collision radius.
  float GetCoreRadius() const { return IsLockedState() ? fLockedRadius : Radius; }
  // The layer of the owner entity (0 ground, 1 air); 0 without owner.
  BYTE GetLayer() const;
};
