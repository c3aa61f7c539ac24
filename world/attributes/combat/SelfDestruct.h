// The Self-destruct controller: entities that destroy themselves when they
// reach their target, above all the bullets that weapons launch. The part
// flies the entity to its target (through the World-move controller),
// applies its effect chain there (to the target or to an area), bounces on
// to further targets or back to the shooter, and finally kills the entity.
// While a bullet is under way the damage it will deal stands reserved on its
// target (the target's damage reserve), so that other attackers see how
// much health the target really has left.
#pragma once

#include <string>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/entities/EntityList.h"

class CMeasure;
class CWeapon;
class _TgActionChain;
class _TgActElement;
struct SelfDestructShell;
struct SBounce;

// The action states of the part.
inline constexpr BYTE kSelfDestructWorldMove = 0;
inline constexpr BYTE kSelfDestructPathMove = 1;
inline constexpr BYTE kSelfDestructExplode = 2;
inline constexpr BYTE kSelfDestructBounce = 3;
inline constexpr BYTE kSelfDestructBounceHome = 4;
inline constexpr int kSelfDestructStateCount = 5;
// The target flag of a flight that goes on from an earlier one (a bounce or
// the way home): the bounce progress stays.
inline constexpr DWORD kSelfDestructGoesOn = 0x2;
// The shell's kind of an area effect (every other kind hits the target).
inline constexpr BYTE kSelfDestructAreaEffect = 2;
// Bit of the bounce table's flags: return to the shooter after the last hit.
inline constexpr BYTE kSelfDestructReturnHome = 0x01;
// Bit of a bounce entry's flags: keep the effect chain, scaled.
inline constexpr BYTE kSelfDestructKeepChain = 0x02;
// The server message of an explosion and the kind of the entity's own death.
inline constexpr BYTE kSelfDestructExplodeMessage = 10;
inline constexpr BYTE kSelfDestructKillKind = 255;
// The part of the target's radius that a homing bullet may miss by.
inline constexpr float kSelfDestructReachFactor = 0.33f;
// The distance bound of the bounce target search.
inline constexpr float kSelfDestructNoBounceDistance = 99999.0f;
// The index of the damage reserve in the entity's motion words.
inline constexpr int kSelfDestructReserveWord = 1;
// The size of the part's saved record without its chain and its list: the
// part record (with its target's, the shooter id among it), the fields up to
// the chain, and the damage holder, flag 3 and the part's place among the
// controller's thinkers after the list.
inline constexpr std::size_t kSelfDestructPartFixedSize =
    2 + kAttributeTargetRecordSize + 8 + 4 + 1 + 4 + 1 + 4 + 1 + 28 + 4 + 8 + 8 + 1 + 4;

class SelfDestructTarget : public CAttributeTarget {
 public:
  explicit SelfDestructTarget(CAttributePart* ownerPart) : CAttributeTarget("SelfDestructTarget", ownerPart) {}
  // The base record, then the shooter's id.
  void Serialize(CWorldStream& stream) override;
  void Clear() override;

  EntityId shooterId;
};

class SelfDestructPart : public CAttributePart {
 public:
  // Idle in state 0, an empty target and list, a copy of the shell's chain.
  SelfDestructPart(SEntity* entity, AttributeControl* control, const SelfDestructShell* shell);
  // Releases the reserve, gives the bullet back to the shooter's charged
  // primary weapon and frees the chain.
  ~SelfDestructPart() override;

  // Starts a flight to the target (see the source).
  void Launch(const Complexid& target, BYTE targetType, DWORD targetFlags, _TgActElement* chain, SEntity* shooter,
              BYTE launchMask, const CWeapon* weapon);
  // One frame: the states 0, 2, 3 and 4 in that order.
  void Step() override;
  // Event 13 (the flight has ended): the explosion, or with flag 3 the end.
  void OnWaitEnd(CThinker* awaited, DWORD_PTR argument) override;
  void Stop();
  // The live entity recorded as the shooter, or null.
  SEntity* GetShooter() const;
  // The part record, the flight and bounce fields, the chain, the list of
  // hit entities, then the damage holder and flag 3 (see docs/formats-saves.md).
  void SerializePart(CWorldStream& stream) override;

  const SelfDestructShell* GetShell() const { return static_cast<const SelfDestructShell*>(m_pShell); }
  SelfDestructTarget* GetSelfDestructTarget() const { return static_cast<SelfDestructTarget*>(m_pTarget); }
  _TgActionChain* GetActionChain() const { return m_pChain; }
  // The number of entries of the shell's bounce table.
  int GetBounceEntryCount() const;

  void ReserveDamage();
  void ReleaseDamage();
  // The nearest entity that the current bounce entry may reach (see the
  // source); null when there is none.
  SEntity* FindBounceTarget();

  float ReservedDamage = 0.0f;
  BYTE LaunchMask = 0;
  CEntityList Bounced{"Bounced"};
  LONG BounceCount = 0;
  EntityId NextTarget;
  BYTE Exploded = 0;
  MapPos TargetPos;
  DWORD ShooterValue = 0;
  EntityId DamageHolder;
  BYTE Flag3 = 0;
  // Where the hit list is walked (BeginHits, NextHit); not saved.
  CEntityListNode* HitCursor = nullptr;

 private:
  void ThinkWorldMove();
  void ThinkExplode();
  void ThinkBounce();
  void ThinkBounceHome();
  void KillSelf();
  void ReleaseChain();

  _TgActionChain* m_pChain = nullptr;
};

class CASelfDestruct : public AttributeControl {
 public:
  // The measure group of the five states under the controller's measure
  // node.
  explicit CASelfDestruct(AttributeContainer* container);
  ~CASelfDestruct() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // Steps the awake parts, each under the measure of its state.
  void Think() override;
  // A part for types with a self-destruct shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  const char* GetStateName(BYTE) const override { return "CASelfDestruct::NoActionStates!"; }
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its parts in the saved order (which decides which of
  // two bullets ending in one frame hits, kills and draws first).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  SelfDestructPart* GetSelfDestructPart(const SEntity* entity) const {
    return static_cast<SelfDestructPart*>(GetPart(entity));
  }

  // Launches the entity at the target with the shooter's readied weapon;
  // false without a part.
  bool Launch(SEntity* entity, const Complexid& target, BYTE targetType, DWORD targetFlags, _TgActElement* chain,
              SEntity* shooter, BYTE launchMask);
  void Stop(SEntity* entity);
  SEntity* GetShooter(const SEntity* entity) const;
  _TgActionChain* GetActionChain(const SEntity* entity) const;
  // The part's target.
  SelfDestructTarget* GetPartObject(const SEntity* entity) const;
  // The entities the flight has hit: BeginHits starts the walk, NextHit
  // answers the next live one (null at the end).
  void BeginHits(const SEntity* entity);
  SEntity* NextHit(const SEntity* entity);
  bool HasShellEntries(const SEntity* entity) const;
  // The shell's range to explode; 0 without a part.
  float GetShellValue(const SEntity* entity) const;

  CMeasure* GetMeasure(int index) const { return m_apMeasures[index]; }

 private:
  CMeasure* m_apMeasures[kSelfDestructStateCount] = {};
};
extern CASelfDestruct* g_pCASelfDestruct;
// The controller's measure nodes while it exists.
extern CMeasure* const* g_pSelfDestructMeasureGroup;
