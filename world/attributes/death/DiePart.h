// The die part: every entity's Die data. It keeps what the game must know of
// an entity's death before it happens (recent hit-point changes, stand-by
// hit points, bounty, damage levels and damage stages) and, once the entity
// is killed, runs its states: dying, lying dead, disappearing, eradication,
// final removal, and resurrection.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "world/attributes/control/AttributeTarget.h"

struct DieShell;
struct SDieItem;

// Action states of the die part.
enum EDieState : BYTE {
  eThinkDying = 0,
  eThinkDead = 1,
  eThinkDisappear = 2,
  eThinkEradicate = 3,
  eThinkResurrect = 4,
  eDieResurrecting = 5,
};

// Hit-point changes older than this (game milliseconds) are dropped.
inline constexpr DWORD kDieHpChangeWindow = 1500;
// A kill this soon (game milliseconds) after the time stamp is kind 2.
inline constexpr DWORD kDieStampWindow = 500;
// Hit-point changes of the window that add up below this give kind 3.
inline constexpr float kDieHeavyLoss = -60.0f;
// Frames a corpse disappears after its corpse time, and the frames after
// its corpse time at which it is removed.
inline constexpr DWORD kDieDisappearFrames = 450;
inline constexpr DWORD kDieEradicateFrames = 570;
// The knock-back: the scale of the vector from the killer, its height and
// the second physics value.
inline constexpr float kDieKnockBackScale = 0.3f;
inline constexpr float kDieKnockBackHeight = 0.25f;
inline constexpr float kDieKnockBackSecond = 0.6f;
// The weapon-shell flag that knocks a victim back.
inline constexpr DWORD kDieKnockBackWeaponFlag = 0x200000;
// DieShell flags.
inline constexpr BYTE kDieShellResurrectable = 0x01;
inline constexpr BYTE kDieShellRandomVisual = 0x02;
inline constexpr BYTE kDieShellKeepCorpse = 0x04;
inline constexpr BYTE kDieShellRefuse = 0x08;
// The server messages the die part posts.
inline constexpr BYTE kDieMsgDied = 1;
inline constexpr BYTE kDieMsgKilled = 2;
inline constexpr BYTE kDieMsgRemoved = 3;
inline constexpr BYTE kDieMsgRemovedFlagged = 5;
inline constexpr BYTE kDieMsgOwnerChanged = 8;
inline constexpr BYTE kDieMsgResurrected = 13;
inline constexpr BYTE kDieMsgDamageLevel = 34;
inline constexpr BYTE kDieMsgEradicated = 39;
// The cells around a dying gap-filling object whose fillers go with it, and
// around a dying resource whose units update their view.
inline constexpr int kDieGapFillerCells = 2;
inline constexpr int kDieResourceSightCells = 15;
// A dead building's map mark: its kind, and the frames over which it fades.
inline constexpr DWORD kDieRuinMark = 0xFFFFFFFF;
inline constexpr float kDieMarkFadeFrames = 60.0f;
// The resource-add reason of a bounty.
inline constexpr DWORD kDieBountyReason = 10;
// The saved record: bounty (16), the part record (65), then the part's own
// fields (37) and its place among the controller's thinkers (4): 122 bytes
// in all.
inline constexpr std::size_t kDieOwnFieldsSize = 4 + 4 + 4 + 1 + 4 + 4 + 4 + 4 + 8 + 4;
// The damage level a part starts with.
inline constexpr LONG kDieFirstDamageLevel = 3;
inline constexpr std::size_t kDieRecordSize = 16 + 2 + kAttributeTargetRecordSize + 4 + 1 + kDieOwnFieldsSize;

class DieTarget : public CAttributeTarget {
 public:
  explicit DieTarget(CAttributePart* ownerPart) : CAttributeTarget("DieTarget", ownerPart) {}
  void Clear() override { ClearTarget(); }
};

struct SDieHpChange {
  DWORD dwTime;
  float fAmount;
};

class CDiePart : public CAttributePart {
 public:
  CDiePart(SEntity* entity, AttributeControl* control, const DieShell* shell);
  ~CDiePart() override;

  const DieShell* Shell() const { return static_cast<const DieShell*>(m_pShell); }
  DieTarget* GetDieTarget() const { return static_cast<DieTarget*>(m_pTarget); }

  // Starts a death. With flag 0x04 or 0x20 the dying step runs at once (a
  // final removal then waits for the controller's next step); otherwise
  // action state 0 wakes the part.
  void Die(BYTE kind, DWORD flags, SEntity* killer, BYTE killerPlayer);
  void Step() override;
  // The death routine; false when the death was refused.
  bool Kill();
  void Resurrect();
  void OnHpChanged(float hp);
  void AddHpChange(float amount);
  float GetRecentHpChange();
  void ChangeOwner(BYTE player);
  SEntity* ConvertOwner(BYTE player);
  void AddExperienceStep(float amount);
  // Bounty first, then the part record and the part's own fields. Reading
  // in mode 3 an entity that was dead rebuilds its own world state (see the
  // source). A short or bad record throws and leaves the part as it was.
  void SerializePart(CWorldStream& stream) override;
  // Reading refuses (0x80048811), before anything of the part changes, an
  // action-state, death or resurrection frame after the save's frame, a
  // corpse time above kSavedFrameSpanLimit and a damage level above both
  // the shell's number of damage steps and the level a part starts with.
  void CheckRecord(const CWorldStream& stream) const;
  // The damage steps of the shell: its burning phases (one more unless its
  // flags have bit 1), 4 without them.
  LONG DamageSteps() const;
  void Dump(std::string& text) const override;

  SEntity* GetKillerEntity() const;

  float m_fStandByHp = 0.0f;
  DWORD m_dwSavedWord = 0;
  DWORD m_dwTimeStamp = 0;
  float m_afBounty[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  BYTE m_ucDeathKind = 0;
  std::vector<SDieHpChange> m_HpChanges;
  BYTE m_ucFollowUp = 0;
  EntityId m_Killer;
  BYTE m_ucKillerPlayer = 255;
  LONG m_iCorpseFrames = 0;
  DWORD m_dwDeathFrame = 0;
  DWORD m_dwResurrectFrame = 0;
  LONG m_iDamageLevel = kDieFirstDamageLevel;
  const SDieItem* m_pDamageStage = nullptr;
  BYTE m_bHasDamageStages = 0;
  // The death visual: an index of the DieShell's visual set, -1 the
  // OnWorld data's default set.
  int m_iDeathVisual = -1;
  // Set while a dying step started from a kill call runs: a final removal
  // then waits for the controller's step.
  bool m_bInKillCall = false;

 private:
  void ThinkDying();
  void FinalRemoval();
  void DropOldHpChanges();
  // Hit points, footprint, areas, sight and the aiming targets of a dead
  // entity, without touching other entities, players, messages or random
  // numbers.
  void RebuildDeadState();
  void RunDamageStages(float hp);
};

// The corpse frames of a decay value: duration x 0.033333 - 0.4995, rounded
// to the nearest integer.
LONG DieCorpseFrames(DWORD dieDuration);
