// The Sight controller: makes and steps the sight parts, and is the door
// through which other code changes an entity's sight range, its sharing,
// its reveal bits and its fade, asks for its range and refreshes what it
// marks. Every operation accepts an entity without a sight part and then
// does nothing or answers 0 or false.
#pragma once

#include "gamedata/actions/ActionElement.h"
#include "world/attributes/control/AttributeControl.h"

class _EntityTriggerElement;

class CSightDebugNode;
class CSightPart;
struct SEntityType;

// The reveal bit that shows an entity to every player.
inline constexpr DWORD kSightRevealToAll = 0x8;
// The reveal bit the Die data drops.
inline constexpr DWORD kSightRevealBit2 = 0x4;
// Reveal bits of activity: built or harvested this frame, moving while
// showing an attack, moving, otherwise.
inline constexpr DWORD kSightRevealWorked = 0x100;
inline constexpr DWORD kSightRevealAttacking = 0x80;
inline constexpr DWORD kSightRevealMoving = 0x20;
inline constexpr DWORD kSightRevealStanding = 0x40;
// The type of the reveal marker, and the frames between two markers.
inline constexpr DWORD kRevealMarkerTypeUniqueId = 119780688;
inline constexpr DWORD kRevealMarkerMinFrames = 60;
// The repeat period of the marker's trigger (game milliseconds).
inline constexpr DWORD kRevealMarkerTriggerPeriod = 4900;

class CASight : public AttributeControl {
 public:
  // With the debug centre, the sight debug node is made here.
  explicit CASight(AttributeContainer* container);
  ~CASight() override;
  // The controller's global and the debug node's.
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "CASight::NoActionStates"; }
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // A sight part for types with a sight shell, then its reveal update.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  // Every part of a loaded game marks its view from the saved centre.
  void OnBlocksLoaded() override;
  // The players' exploration of the map grids (SightExplorationSave.h).
  void SerializeBlockTail(CWorldStream& stream) override;

  static CSightPart* GetSightPart(const SEntity* entity);

  LONG GetSightRange(const SEntity* entity) const;
  LONG GetSecondRange(const SEntity* entity) const;
  void UpdateSight(SEntity* entity);
  void ClearMarks(SEntity* entity);
  void SetRange(SEntity* entity, LONG range);
  void AddRange(SEntity* entity, LONG delta);
  void ResetRange(SEntity* entity);
  // A research: the type's sight shell and every sight part of an entity
  // of that type.
  void AddTypeRange(SEntityType* type, float delta);
  void ShareWith(SEntity* entity, BYTE player);
  void UnshareWith(SEntity* entity, BYTE player);
  void RebuildShares(SEntity* entity);
  // Mode 0 shares a's entities' sight with b and gives b a's exploration;
  // modes 1 and 2 stop sharing.
  void OnRelationChanged(BYTE a, BYTE b, LONG mode);
  void Enable(SEntity* entity);
  void Disable(SEntity* entity);
  void SetFadeIn(SEntity* entity, float on);
  void Restart(SEntity* entity);
  void Touch(SEntity* entity);
  void UpdateReveal(SEntity* entity);
  bool HasRevealBit2(const SEntity* entity) const;
  void AddRevealBits(SEntity* entity, DWORD bits);
  void RemoveRevealBit(SEntity* entity, DWORD bits);
  void DropRevealBit2(SEntity* entity);
  bool IsActivityRevealed(const SEntity* entity) const;
  // Makes a reveal marker for the player at the entity, with its trigger
  // (through the OnTrigger controller): an entity trigger that names the
  // marker, repeats every 4,900 ms and runs the marker's script, which
  // removes the marker once 4,900 ms of game time have passed. Answers the
  // marker (null when none was made).
  SEntity* RevealMarker(SEntity* entity, BYTE player);
  // A loaded reveal marker's trigger (saved without a definition, so loaded
  // without a script) gets its script back, so that the loaded marker still
  // goes 4,900 ms after it was made. True when the trigger was the
  // marker's.
  static bool RestoreRevealScript(const SEntity* marker, _EntityTriggerElement* trigger);
  // The view lasts 120 frames after death while the word is not 0 (the
  // Die data sets it).
  void SetKeepAfterDeath(SEntity* entity, DWORD word);

  // What the sight part tells of its entity (virtual: the visibility tests
  // put their own answers in).
  // Some bit of the mask is set in the part's reveal bits.
  virtual bool HasRevealBits(const SEntity* entity, DWORD mask) const;
  // The player is in the part's share list.
  virtual bool IsSharedWith(const SEntity* entity, int player) const;
  // Some of the reveal bits 0x20, 0x40, 0x80, 0x100 is set.
  virtual bool IsRevealing(const SEntity* entity) const;
  virtual float GetRevealFraction(const SEntity* entity) const;

  CSightDebugNode* GetDebugNode() const { return m_pDebugNode; }

 private:
  CSightDebugNode* m_pDebugNode = nullptr;
};
extern CASight* g_pCASight;

// The script of a reveal marker's trigger. The trigger runs it at once and
// then every 4,900 ms; in an acting run, once the running trigger has been
// attached for 4,900 ms of game time, its entity (the marker) is killed
// outright, which removes it.
class CRevealMarkerScript : public _TgActElement {
 public:
  CRevealMarkerScript() = default;
  CRevealMarkerScript(const CRevealMarkerScript&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CRevealMarkerScript, "_TgActElement")
  DWORD Execute(SActionContext* context) override;
};
