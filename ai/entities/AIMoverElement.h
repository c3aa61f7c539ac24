// The element of every unit that can move, fight or build: it links the
// unit to the computer player's military (its block of the military part
// and its army), carries the unit's combat micro, and answers what the
// armies ask of a unit in their care (is it engaged, at what is it
// ordered, does it take the extra range).
#pragma once

#include "ai/objects/AIE.h"
#include "ai/spells/AICombatMicro.h"
#include "platform/win32/Win32Types.h"

struct SEntity;


// The entry of each race's fixed table whose type takes the extra range.
inline constexpr int kAIExtraRangeEntries[3] = {19, 18, 25};
// What the extra range adds to the primary weapon's range.
inline constexpr float kAIExtraRangeBonus = 4.0f;
// The aggression the settings may give a unit.
inline constexpr BYTE kAIAggressive = 2;
// The entity trigger that marks a unit as engaged.
inline constexpr DWORD kAIEngagedTriggerId = 214310011;
// The entity kind that raises no watcher count.
inline constexpr int kAINoWatchKind = 13;

class CAIE_Army;

class CAIE_Mover : public CAIE {
 public:
  // For a unit of the player's own: an armed one is watched, an extra-range
  // type gets its extra range, any other may be made aggressive by the
  // settings.
  CAIE_Mover(SAIEntity* record, SEntity* entity);
  CAIE_Mover(const CAIE_Mover&) = delete;
  CAIE_Mover& operator=(const CAIE_Mover&) = delete;
  // Gives back the watcher count it raised, leaves its block and the
  // military part.
  ~CAIE_Mover() override;

  static const char* AIClassName() { return "CAIE_Mover"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Mover)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // After every set-up: a hostile unit of a type with type flag 1 is
  // tracked by the power part; an own unit without army is announced to
  // the new-unit listeners and then, a mobile fighter still without army,
  // looks for one through the military part.
  void Update() override;
  // A unit whose weapon hits the ground or the air.
  bool IsFightingUnit() const override;

  CAIP* GetUnitArmy() const override { return m_pArmy; }
  bool IsEngaged() const;
  bool IsExtraRangeType() const;
  SEntity* GetOrderTarget() const;
  bool HasRaisedWatch() const { return m_bWatching != 0; }

  CAICombatMicro m_Micro;
  // The military block the unit is in and its link there (none until the
  // blocks come), and the army.
  CAIP* m_pBlock = nullptr;
  CAIElementLink m_BlockLink;
  CAIP* m_pArmy = nullptr;
  BYTE m_bWatching = 0;
  // The unit's army element, made when it first joins an army (owned).
  CAIE_Army* m_pArmyElement = nullptr;
};

CAIE_Mover* AIMoverOf(const SAIEntity* record);
// The combat micro's times of a bound record: u8 1 when the record has a
// mover element and its unit lives, then its next think,
// next retreat and last retreat (u32 each, AI clock); u8 0 otherwise. Read into a record without a
// mover element, the times are passed over; a byte other than 0 or 1
// throws 0x80048811.
void AISerializeMoverState(CXxxMemStream& stream, SAIEntity& record);
CAIE* AICreateMoverElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
// The mover element of a unit read back as a saved army member. A unit that
// died before the save but has not left the game yet keeps its mover element
// (and with it its army place) in the running game until its entity goes;
// the loaded game's set-up gives a dead entity none, so the member read
// makes it again here. Null for a record with no entity that moves, attacks
// or builds.
CAIE_Mover* AIMoverOfLoadedMember(SAIEntity* record);
