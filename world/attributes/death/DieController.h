// The Die controller: the one door through which the game kills, removes,
// resurrects and converts entities. Every entity has Die data (a die part,
// DiePart.h) that runs its dying, lying dead, disappearing and removal.
#pragma once

#include <vector>

#include "world/attributes/control/AttributeControl.h"

class CDiePart;
class CMeasure;
class CRaceTable;

// Kill flags.
inline constexpr DWORD kDieForced = 0x02;
inline constexpr DWORD kDieRemoval = 0x04;
inline constexpr DWORD kDieCountsInStatistics = 0x08;
inline constexpr DWORD kDieNoProtection = 0x10;
inline constexpr DWORD kDieAtOnce = 0x20;
inline constexpr BYTE kDieNoPlayer = 255;

// Death kinds the kill stores.
inline constexpr BYTE kDeathKindStamp = 2;
inline constexpr BYTE kDeathKindHeavyLoss = 3;
inline constexpr BYTE kDeathKindSpecialCell = 4;
// The two terrain ids of the cells on which a class-4 entity dies kind 4.
inline constexpr DWORD kDieSpecialTerrainA = 0x075B1656;
inline constexpr DWORD kDieSpecialTerrainB = 0x0E2118C1;

// The names of the die-state measures, in order.
inline constexpr int kDieMeasureCount = 6;

class CADie : public AttributeControl {
 public:
  explicit CADie(AttributeContainer* container);
  ~CADie() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  void Think() override;
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its parts in the saved order (which decides the order
  // of the kills within a frame, their random draws and the order in which
  // removed entities free their slots).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  CDiePart* GetDiePart(const SEntity* entity) const;

  // See the source for the order of the steps.
  void Kill(SEntity* entity, BYTE kind, DWORD flags, SEntity* killer, BYTE killerPlayer);
  void ForceKill(SEntity* entity, DWORD flags);
  // Null does nothing.
  void Remove(SEntity* entity, DWORD flags);
  // Removes every entity of the controller but the sheltered ones, releasing
  // them at once.
  void KillAll();
  bool IsDead(const SEntity* entity) const;
  // A death has begun and the entity is not yet released or resurrected.
  bool IsDying(const SEntity* entity) const;
  void Resurrect(SEntity* entity);
  bool CanBeResurrected(const SEntity* entity) const;
  static bool IsTypeResurrectable(const SEntityType* type);
  static bool IsResurrectable(const SEntityType* type) { return IsTypeResurrectable(type); }
  void ChangeOwner(SEntity* entity, BYTE player);
  SEntity* ConvertOwner(SEntity* entity, BYTE player);
  // The change (the given value, unclamped, minus the old hit points) is
  // recorded and the new value handed to the Die data.
  void OnHpChanged(SEntity* entity, float newHp, float change);
  // The experience entry: one step of the level routine for the entity.
  void AddExperienceStep(SEntity* entity, float amount);
  void SetLevel(SEntity* entity, LONG level, float experience);
  float GetXpValue(const SEntity* entity) const;
  BYTE GetDeathKind(const SEntity* entity) const;
  // The death visual chosen at the kill (an index into the DieShell's visual
  // set, or -1: the default set); null without Die data.
  const CDiePart* GetDeathRecord(const SEntity* entity) const;
  SEntity* GetKiller(const SEntity* entity) const;
  // The time stamp (game milliseconds) of the last damage of kind 5; false
  // without Die data.
  virtual bool GetTimeStamp(const SEntity* entity, DWORD* stamp) const;
  // Set by the damage routine when an entity takes damage of kind 5.
  void SetTimeStamp(SEntity* entity, DWORD stamp);

  // The races whose experience factors GetXpValue reads (none: 1.0).
  static void SetRaceTable(const CRaceTable* races);

  CMeasure* GetMeasure(int index) const { return m_apMeasures[index]; }

  BYTE m_bKillAll = 0;

 private:
  CMeasure* m_apMeasures[kDieMeasureCount] = {};
};
extern CADie* g_pCADie;
extern CMeasure** g_ppDieMeasures;
