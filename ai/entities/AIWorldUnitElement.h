// The element of a unit that stands in a world: it keeps the unit's share
// of the computer player's power grid (its half cell, world, ranges and
// weights, and the copy last applied), sits in the power part's tracked and
// watched lists while it is there, and hands the neutral player's critters
// to their guiding tactic.
#pragma once

#include "ai/analysis/AIWorldElement.h"
#include "ai/objects/AIE.h"
#include "platform/win32/Win32Types.h"

class CAIP_Power;
class CAIThink;
struct SEntityType;

// One spell-cast think's watch on a unit: a link in the unit's world-unit
// element's chain that names the think. The think owns its links; the
// element only unlinks them (and tells them) when it goes first.
class CAISpellWatchLink : public _VElement {
 public:
  explicit CAISpellWatchLink(CAIThink* think) : m_pThink(think) {}
  CAISpellWatchLink(const CAISpellWatchLink&) = delete;
  CAISpellWatchLink& operator=(const CAISpellWatchLink&) = delete;
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAISpellWatchLink)); }
  _VirtualStruct* Clone() const override { return nullptr; }
  void Delete() override {}
  void Serialize(CXxxMemStream& stream) override {}

  CAIThink* m_pThink;
  // The chain the link is in; null while it is in none.
  _VElementChain* m_pChain = nullptr;
};

// The unique ids of the critter types.
inline constexpr DWORD kAICritterTypeIds[] = {213420474, 213420493, 213420512, 11776744, 11778376, 57674488};
// The tactic that guides the critters, found by its class name.
inline constexpr const char* kAIGuideCrittersClass = "CAITactics_GuideCritters";

// What the guiding tactic of the critters takes: a critter's record for its
// heap of entity ids.
class IAICritterGuide {
 public:
  virtual ~IAICritterGuide() = default;
  virtual void AddCritter(SAIEntity* record) = 0;
};

class CAIE_WorldUnit : public CAIE {
 public:
  // Registers with the world-unit register; a detector of the player's own
  // is watched; a critter of the neutral player goes to the guiding tactic.
  CAIE_WorldUnit(SAIEntity* record, SEntity* entity);
  CAIE_WorldUnit(const CAIE_WorldUnit&) = delete;
  CAIE_WorldUnit& operator=(const CAIE_WorldUnit&) = delete;
  // Leaves the tracked and watched lists (its power leaves the grid) and
  // the register.
  ~CAIE_WorldUnit() override;

  static const char* AIClassName() { return "CAIE_WorldUnit"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_WorldUnit)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // Recomputes the wanted values; when the unit is not registered or they
  // differ from the applied copy, its power goes into its world's grid
  // anew. A unit on a world without an element adds nothing.
  void Update() override;
  // The values the unit wants now.
  SAIUnitPower ComputePower() const;

  bool IsRegistered() const { return m_bRegistered != 0; }
  bool IsTracked() const { return m_bTracked != 0; }
  bool IsWatched() const { return m_bWatched != 0; }

  SAIUnitPower m_Wanted;
  SAIUnitPower m_Applied;
  BYTE m_bRegistered = 0;
  BYTE m_bQueued = 0;
  BYTE m_bTracked = 0;
  BYTE m_bWatched = 0;
  // The unit's place in its power part's array of tracked units, while
  // tracked.
  DWORD m_dwTrackIndex = 0;
  // The links of the world's registered units, the tracked list and the
  // watch list.
  CAIElementLink m_GridLink;
  CAIElementLink m_TrackLink;
  CAIElementLink m_WatchLink;
  // The watch links of the spell-cast thinks that watch the unit.
  CAILinkChain m_SpellWatches;
  // The type whose power value the element last computed, and the value.
  mutable const SEntityType* m_pValueType = nullptr;
  mutable float m_fTypeValue = 0.0f;
};

// The type is one of the six critter types.
bool AIIsCritterType(const SEntityType* type);
// The world-unit element of the record; null.
CAIE_WorldUnit* AIWorldUnitOf(const SAIEntity* record);
// The element set-up's factory.
CAIE* AICreateWorldUnitElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
