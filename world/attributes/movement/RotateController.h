// The Rotate controller: turns entities towards an angle, a map position or
// another entity (which it keeps facing while that entity moves), and keeps
// the two smoothed visual values of each turning entity, the bend (a lean
// while it starts and stops) and the roll (a bank while it turns).
#pragma once

#include <string>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"

struct MoveShell;
struct Vec3;

// Waiter codes of the rotate part.
inline constexpr DWORD kRotateTurnEnded = 3;
inline constexpr DWORD kRotateTracking = 4;

// Flags of a turn.
inline constexpr DWORD kRotateAtOnce = 0x2;
inline constexpr DWORD kRotateFaceAway = 0x4;
inline constexpr DWORD kRotateStopWhenReached = 0x8;
inline constexpr DWORD kRotateForced = 0x10;

// The frames before a bend or a roll returns to 0.
inline constexpr BYTE kRotateReturnDelay = 5;
// Turns of at most this many degrees do not bank.
inline constexpr float kRotateRollThreshold = 15.0f;

// A value that moves towards its goal by a step each frame; a new goal may
// wait a countdown of frames first. Saved as its 24 bytes lie.
struct SSmoothedValue {
  float current = 0.0f;
  float goal = 0.0f;
  float step = 0.0f;
  BYTE countdown = 0;
  BYTE padding[3] = {0, 0, 0};
  float pendingGoal = 0.0f;
  float pendingStep = 0.0f;

  void Init(float value, float newStep);
  bool IsSettled() const { return current == goal && countdown == 0; }
  // delay 0 sets the goal now (a pending one is dropped); otherwise the goal
  // is taken after delay frames, unless exactly that is pending already.
  void SetGoal(float newGoal, float newStep, BYTE delay);
  // One frame.
  void Step();
  void Serialize(CWorldStream& stream);
};
inline constexpr std::size_t kSmoothedValueSize = 24;

// The turning values of a move shell.
struct SRotateShellValues {
  float turnSpeed = 2.0f;
  float bendDepth = 0.0f;
  float bendSpeed = 0.0f;
  float bendReturnSpeed = 0.0f;
  float rollAmount = 0.0f;
  float rollSpeed = 0.0f;
  float rollReturnSpeed = 0.0f;
};
SRotateShellValues RotateShellValues(const MoveShell* shell);

// a + b in (-180, 180].
float AddAngles(float a, float b);

class RotateTarget : public CAttributeTarget {
 public:
  enum : BYTE { TYPE_FIXED = 0, TYPE_FACE = 1 };
  explicit RotateTarget(CAttributePart* ownerPart) : CAttributeTarget("RotateTarget", ownerPart) {}
  void Dump(std::string& text) const override;
  // The base record, then the fixed angle.
  void Serialize(CWorldStream& stream) override;
  // Clears the target and ends the owner's turn.
  void Clear() override;

  // The heading from the position to what the target faces.
  float GetAngle(const Vec3& from) const;
  bool IsValid() const;

  float fixedAngle = 0.0f;
};

class RotatePart : public CAttributePart {
 public:
  // Idle, with an empty target; the waiters (none yet) are released with
  // code 3.
  RotatePart(SEntity* entity, AttributeControl* controller, const MoveShell* shell);
  void SerializePart(CWorldStream& stream) override;
  void Step() override;
  void Dump(std::string& text) const override;

  void SetRotateTarget(const Complexid* target, float angle, DWORD turnFlags);
  void StartBend();
  void EndBend();
  void StopRotate();
  void UpdateTargetState();
  RotateTarget* GetRotateTarget() const { return static_cast<RotateTarget*>(m_pTarget); }

  SSmoothedValue Bend;
  SSmoothedValue Roll;
  BYTE Active = 0;
  BYTE Tracking = 0;
  float GoalAngle = 0.0f;
  float TurnSpeed = 2.0f;

 private:
  // One frame of turning; true when the goal was reached in it.
  bool TurnStep();
  void Finish();

  SRotateShellValues m_Values;
  bool m_bHasShell = false;
};

class CARotate : public AttributeControl {
 public:
  explicit CARotate(AttributeContainer* container) : AttributeControl("Rotate", container) {}
  ~CARotate() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // A RotatePart for types with a move shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  const char* GetStateName(BYTE) const override { return "CARotate::NoActionStates!"; }
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game turns its entities in the saved order.
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  RotatePart* GetRotatePart(const SEntity* entity) const { return static_cast<RotatePart*>(GetPart(entity)); }

  void SetDirection(SEntity* entity, float angle, DWORD turnFlags);
  void RotateTo(SEntity* entity, const Complexid& target, DWORD turnFlags);
  void RotateToEntity(SEntity* entity, SEntity* target, DWORD turnFlags);
  void Stop(SEntity* entity);
  void StopUnlessForced(SEntity* entity);
  void StartBend(SEntity* entity);
  void EndBend(SEntity* entity);
  float GetGoalDirection(const SEntity* entity) const;
  float GetAngleLeft(const SEntity* entity) const;
  float AngleTo(const SEntity* entity, const Complexid& target) const;
  float GetBend(const SEntity* entity) const;
  float GetRoll(const SEntity* entity) const;
};
extern CARotate* g_pCARotate;
