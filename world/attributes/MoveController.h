// The Move controller with its per-entity part and target. The part holds
// what the check value and the save need so far: the move target (where the
// entity goes and how close it must come) and the anchored byte; the move
// machine itself joins later.
#pragma once

#include "world/attributes/AttributeControl.h"
#include "world/attributes/AttributeTarget.h"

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
};
extern CAMove* g_pCAMove;
