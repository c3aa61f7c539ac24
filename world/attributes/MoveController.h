// The Move controller with its per-entity part and target. The part holds
// what the check value and the save need so far: the move target (where the
// entity goes and how close it must come) and the anchored byte; the move
// machine itself joins later.
#pragma once

#include "world/attributes/AttributeControl.h"
#include "world/attributes/AttributeTarget.h"

struct MoveShell;

class MoveTarget : public CAttributeTarget {
 public:
  explicit MoveTarget(CAttributePart* ownerPart) : CAttributeTarget("MoveTarget", ownerPart) {}
  void Dump(std::string& text) const override;
  // The base record, then MinRange and MaxRange (a move in progress keeps
  // its ranges over a load).
  void Serialize(CWorldStream& stream) override;
  void Clear() override { ClearTarget(); }

  float MinRange = 0.0f;
  float MaxRange = 0.0f;
};

class MovePart : public CAttributePart {
 public:
  // Idle, with an empty target.
  MovePart(SEntity* entity, AttributeControl* controller, const void* shell);
  // The part record, then the anchored byte.
  void SerializePart(CWorldStream& stream) override;
  // Without a target the part has nothing to do and goes idle.
  void Step() override;
  MoveTarget* GetMoveTarget() const { return static_cast<MoveTarget*>(m_pTarget); }

  BYTE HoldPosition = 0;
  // The movement values the area steps read (the move machine sets them).
  // Speed factor less 1, the climb factor of the ground under the entity,
  // the hurry byte and the flag byte of the path record.
  float Speed = 0.0f;
  float ClimbFactor = 1.0f;
  BYTE Hurry = 0;
  BYTE PathFlag = 0;
  // The formation the entity walks in (0 none, 1 alone by command), the
  // frame of the part's last position update and the goal of its path.
  BYTE FormationId = 0;
  DWORD LastPositionFrame = 0;
  float PathGoal[2] = {0.0f, 0.0f};
  // The stop direction (1000.0: none) and whether the part stands passively.
  float StopAngle = 1000.0f;
  BYTE StandingPassive = 0;
};

class CAMove : public AttributeControl {
 public:
  enum : BYTE {
    eThinkPathFinding,
    eThinkCheckPath,
    eThinkMoving,
    eThinkInverseMoving,
    eThinkPassiveMoving,
    eThinkArrived,
    kStateCount
  };

  explicit CAMove(AttributeContainer* container) : AttributeControl("Move", container) {}
  ~CAMove() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // A MovePart for types with a move shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;

  MovePart* GetMovePart(const SEntity* entity) const { return static_cast<MovePart*>(GetPart(entity)); }
  bool IsAnchored(const SEntity* entity) const;
  void SetAnchored(SEntity* entity, bool anchored);

  // The movement queries (MoveQueries.cpp); each answers the neutral value
  // for an entity without a part.
  // (Speed + 1) x the shell's move speed x the climb factor.
  float GetSpeed(const SEntity* entity) const;
  float GetSpeedFactor(const SEntity* entity) const;
  bool IsHurrying(const SEntity* entity) const;
  bool GetPathFlag(const SEntity* entity) const;
  // The part's thinker is in ACTION.
  bool IsMoving(const SEntity* entity) const;
  bool IsClearingSite(const SEntity* entity) const;
  // The formation link is not there yet: false.
  bool FormationLeaderFlag(const SEntity* entity) const;
  bool IsFollowWaiting(const SEntity* entity) const;
  bool CanShareFormation(const SEntity* entity, const SEntity* other) const;
  const MoveShell* GetShell(const SEntity* entity) const;
  void SetNotMoving(SEntity* entity);
  void ClearFormation(SEntity* entity);
};
extern CAMove* g_pCAMove;
