// What the tactics of a computer player's bases ask beyond the expansion's
// questions: the counts and plan entries of a base, the workers near it and
// their fights, the armies asking for a detector, and the detector tactics
// of the army part. The game's answers are installed by default; where the
// part that answers is not there the answer is none (see the source).
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
class CAIP;
class CAIP_Army;
class CAIP_Base;
class CAITactics;
struct SAIEntity;
struct SEntity;
struct SEntityType;

// A worker near a protected base as the protection walks it.
struct SAIProtectWorker {
  SAIEntity* pRecord = nullptr;
  SEntity* pEntity = nullptr;
  // Cell distance between the worker's shape and the anchor's shape.
  float fAnchorDistance = 0.0f;
  // The worker's entity has a current command.
  bool bHasCommand = false;
  // It attacks: a target whose state word is set, attack state 1.
  bool bAttacking = false;
};

// The detector tactic of an army as the detector control keeps it.
class IAIDetectorEscort {
 public:
  // Its detector army is current and has members; its distance to the
  // anchor.
  virtual bool HasDetectorArmy() const = 0;
  virtual float DistanceToAnchor(const CAIP* anchor) const = 0;
  virtual DWORD GetAssignedAt() const = 0;
  virtual void SetAssignedAt(DWORD clock) = 0;
  // The anchor to escort.
  virtual void SetEscorted(CAIP* anchor) = 0;

 protected:
  ~IAIDetectorEscort() = default;
};

struct SAIBaseTacticsWorld {
  // ---- Base defence.
  DWORD (*pfnPlannedMembers)(CAIPlayer& player, CAIP_Base* base) = nullptr;
  DWORD (*pfnMembersAndPlansOfType)(CAIPlayer& player, CAIP_Base* base, const SEntityType* type) = nullptr;
  DWORD (*pfnBaseCount)(CAIPlayer& player) = nullptr;
  // The base plan's defence building type of the base.
  const SEntityType* (*pfnDefenceType)(CAIPlayer& player, CAIP_Base* base) = nullptr;
  // The units the base plan keeps at the base's buildings, produced again
  // where their producer can (the refill).
  void (*pfnRefillUnits)(CAIPlayer& player, CAIP_Base* base) = nullptr;
  // ---- Worker protection.
  // The workers of the harvester list whose nearest own base is the base,
  // within 20 of it and without a pending job, in list order, with their
  // distances to the anchor.
  void (*pfnProtectWorkers)(CAIPlayer& player, CAIP_Base* base, std::vector<SAIProtectWorker>& out) = nullptr;
  // A hostile entity within 5 of the worker that the worker's Grasp action
  // accepts and nobody of its type attacks yet; its cell distance to the
  // anchor.
  SEntity* (*pfnFindGraspTarget)(CAIPlayer& player, const SAIProtectWorker& worker, CAIP_Base* base,
                                 float* anchorDistance) = nullptr;
  // The entity has a current command (a grasper stays in the army).
  bool (*pfnHasCommand)(const SEntity* entity) = nullptr;
  // ---- Detector control.
  // The army asks for detection (bit 2 or 3 of its request flags).
  bool (*pfnWantsDetector)(const CAIP_Army* army) = nullptr;
  // A new detector tactic of the player (null when the army part has
  // none).
  CAITactics* (*pfnNewDetectorTactic)(CAIPlayer& player) = nullptr;
  // The detector view of a tactic of the chain; null for another class.
  IAIDetectorEscort* (*pfnEscortOf)(CAITactics* tactic) = nullptr;
};

const SAIBaseTacticsWorld& AIGameBaseTacticsWorld();
void AISetBaseTacticsWorld(const SAIBaseTacticsWorld* world);
const SAIBaseTacticsWorld& AIGetBaseTacticsWorld();
