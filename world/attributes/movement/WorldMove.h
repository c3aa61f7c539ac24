// The World-move controller: free flights of entities through the 3-D world
// (thrown and launched objects, ballistic projectiles). An entity whose type
// has a world-move shell gets a world-move part, which flies it from its
// centre to a target entity or point on a straight line bent by parabolic
// and sine offsets, sideways and upward, optionally spinning. The controller
// also answers whether the air between an entity and its target is clear.
#pragma once

#include <string>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/math/Vectors.h"

class CMeasure;
class CWorldMoveDebugPage;
struct WorldMoveShell;

// Flags of a world-move shell.
inline constexpr BYTE kWorldMoveReversed = 0x08;
inline constexpr BYTE kWorldMoveOverEverything = 0x10;
inline constexpr BYTE kWorldMoveHoming = 0x20;
inline constexpr BYTE kWorldMoveAimAtCentre = 0x40;
// The shell flag that HasShellFlag3 answers.
inline constexpr BYTE kWorldMoveFlag3 = 0x08;
// Order flag of a flight that goes on past its target, leg after leg.
inline constexpr DWORD kWorldMoveGoOn = 0x4;
// dwFlags2 bit of an entity that has been launched.
inline constexpr DWORD kWorldMoveLaunchedFlag = 0x20000;
// The waiter code of a flight that ended.
inline constexpr DWORD kWorldMoveFlightEnded = 13;
// The speed factor is this over the shell's move time.
inline constexpr float kWorldMoveSpeedScale = 33.333332f;
// The clear-flight probe: its step and its lift above the start centre.
inline constexpr float kWorldMoveProbeStep = 3.0f;
inline constexpr float kWorldMoveProbeLift = 2.5f;
// The most probes of one clear-flight test (a line of 3,000,000 units).
inline constexpr int kWorldMoveMaxProbes = 1 << 20;
// The size of a part's saved record: the part record (with its target's),
// then the flight.
inline constexpr std::size_t kWorldMovePartRecordSize = 2 + kAttributeTargetRecordSize + 4 + 1 + 97;

class WorldMoveTarget : public CAttributeTarget {
 public:
  explicit WorldMoveTarget(CAttributePart* ownerPart) : CAttributeTarget("WorldMoveTarget", ownerPart) {}
  // The target is cleared; the flight itself flies on to its last aim point.
  void Clear() override;
};

class WorldMovePart : public CAttributePart {
 public:
  enum : BYTE { eThinkWorldMove = 0, eThinkBouncing = 1 };

  // Idle, with an empty target; speed factor, flags, sine repeats and
  // spins come from the shell.
  WorldMovePart(SEntity* entity, AttributeControl* control, const WorldMoveShell* shell);

  // Starts a flight to the target with the target's type and flags; the
  // aim point is scattered by up to scatter in x and y (three synchronised
  // random numbers; none when scatter is 0).
  void Launch(const Complexid& target, BYTE targetType, DWORD targetFlags, float scatter);
  // The flight position at the server frame; sets the progress.
  Vec3 GetFlightPos(DWORD frame);
  // One flight step in state 0; nothing in state 1.
  void Step() override;
  // Clears the target and goes idle in state 0.
  void Stop();
  // The part record, then the flight (see docs/formats-saves.md).
  void SerializePart(CWorldStream& stream) override;
  // Writes nothing.
  void Dump(std::string& text) const override {}

  const WorldMoveShell* GetShell() const { return static_cast<const WorldMoveShell*>(m_pShell); }
  WorldMoveTarget* GetWorldMoveTarget() const { return static_cast<WorldMoveTarget*>(m_pTarget); }

  DWORD StartFrame = 0;
  float SpeedFactor = 0.0f;
  float ProgressRate = 0.0f;
  Vec3 Start{0.0f, 0.0f, 0.0f};
  Vec3 FlightVector{0.0f, 0.0f, 0.0f};
  Vec3 SideVector{0.0f, 0.0f, 0.0f};
  float ParabolicX = 0.0f;
  float ParabolicY = 0.0f;
  float SinX = 0.0f;
  float SinY = 0.0f;
  float SinRepeatX = 0.0f;
  float SinRepeatY = 0.0f;
  float Progress = 0.0f;
  float SpinX = 0.0f;
  float SpinY = 0.0f;
  BYTE Flags = 0;
  Vec3 AimOffset{0.0f, 0.0f, 0.0f};

 private:
  // The side vector of the flight vector: (-vy, vx, 0) of length 1.
  void MakeSideVector();
  // The aim point of a live target entity: its centre, lifted by half its
  // height unless it walks on terrain 1 or the shell aims at the centre.
  Vec3 AimAtEntity(const SEntity* target) const;
  void EndFlight();
};

// The first live entity of an entity's first weapon list (the projectile it
// fires); set by the weapons, none without them.
using PFN_WORLDMOVEPROJECTILE = SEntity* (*)(const SEntity* entity);
void SetWorldMoveProjectileSource(PFN_WORLDMOVEPROJECTILE source);
SEntity* GetWorldMoveProjectile(const SEntity* entity);

class CAWorldMove : public AttributeControl {
 public:
  enum { kMeasureWorldMove = 0, kMeasureBouncing = 1, kMeasureCount = 2 };

  // The measure group and, with a debug centre, the "WorldMove" page.
  explicit CAWorldMove(AttributeContainer* container);
  ~CAWorldMove() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // Steps the awake parts, each under the measure of its state.
  void Think() override;
  // A world-move part for types with a world-move shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  WorldMovePart* GetWorldMovePart(const SEntity* entity) const {
    return static_cast<WorldMovePart*>(GetPart(entity));
  }

  // The flight entry points; false without a part.
  bool StartFlight(SEntity* entity, const Complexid& target, BYTE targetType, DWORD targetFlags, float scatter);
  // To a point of the entity's world (the map entity of its world, cell 0).
  bool StartFlightToPoint(SEntity* entity, float x, float y, float z, BYTE targetType, DWORD targetFlags);
  bool IsFlying(const SEntity* entity) const;
  // The part's speed factor; 0 without a part.
  float GetSpeedFactor(const SEntity* entity) const;
  bool HasShellFlag3(const SEntity* entity) const;
  void StopFlight(SEntity* entity);
  // Whether a projectile from the entity flies clear of the obstacles to
  // the target; the same answer from both ends of a line between entities.
  bool HasClearFlight(const SEntity* entity, const Complexid& target) const;

  CMeasure* GetMeasure(int index) const { return m_apMeasures[index]; }
  CWorldMoveDebugPage* GetDebugPage() const { return m_pDebugPage; }

  static constexpr const char* kStateNames[2] = {"eThinkWorldMove", "eThinkBouncing"};

 private:
  CMeasure* m_apMeasures[kMeasureCount] = {};
  CWorldMoveDebugPage* m_pDebugPage = nullptr;
};
extern CAWorldMove* g_pCAWorldMove;
// The World-move controller's measure nodes while it exists.
extern CMeasure* const* g_pWorldMoveMeasureGroup;
