// The timing and firing of entity triggers, and the bit positions of the
// trigger definitions. An instance takes its interval, limit and flags from
// its definition; the firing step decides from them whether its action chain
// runs now. Every definition owns one bit of the 1,024-bit set in each
// entity's OnTrigger data, handed out at every game start in a fixed order.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class _EntityTriggerElement;
struct EntityItemType;
struct SEntity;
struct SEntityType;

// Flags of a definition and its instances.
inline constexpr DWORD kEntityTriggerLimited = 0x4;
inline constexpr DWORD kEntityTriggerFixedShort = 0x10;
inline constexpr DWORD kEntityTriggerFixedAura = 0x20;
inline constexpr DWORD kEntityTriggerEventPass = 0x30;
inline constexpr DWORD kEntityTriggerNeedsMarkedCell = 0x100;
inline constexpr DWORD kEntityTriggerWhileDying = 0x8000;
inline constexpr DWORD kEntityTriggerFollowsAttack = 0x10000;
// The fixed timing: interval and limit (game milliseconds).
inline constexpr LONG kEntityTriggerFixedInterval = 500;
inline constexpr LONG kEntityTriggerFixedAuraLimit = 550;
// Result flags of the action chain: stop the walk, or ask the controller
// to act (the first out flag).
inline constexpr DWORD kEntityTriggerResultStop = 0x1000;
inline constexpr DWORD kEntityTriggerResultAct = 0x2C00;
// The positions of the OnTrigger bit set: 128 bytes.
inline constexpr int kTriggerBitBytes = 128;

// The timing the flags impose: 0x20 gives interval 500 and limit 550, 0x10
// interval 500 and limit 0; 0x10 wins when both are set.
void ApplyEntityTriggerTiming(DWORD flags, LONG* interval, LONG* limit);

// A new instance from an item type's trigger definition: the definition's
// interval, limit (its life time) and full flags with the fixed timing, a
// copy of its action chain, firing count 0. Null for a type without one.
_EntityTriggerElement* CreateEntityTrigger(const SEntityType* definition, const EntityId& creator);

// What the firing step asks of the OnTrigger controller and the map.
struct SEntityTriggerFireContext {
  // The controller's event pass is running (triggers with flag 0x30 fire
  // only then).
  bool bEventPass = false;
  // Does the entity's footprint touch a cell marked for its owner (flag
  // 0x100)? Null: the type's footprint at the entity's map position on the
  // flagged cells of the world grid.
  bool (*pfnTouchesMarkedCell)(const SEntity* entity) = nullptr;
};

// The firing step: both flags are cleared, then the checks run in order and
// the action chain fires when due. Answers false only when the chain asks
// the walk to stop; *first asks the controller to act on the entity, both
// flags together tell that the attack target of a following trigger is
// gone.
bool CheckEntityTriggerFire(_EntityTriggerElement& trigger, SEntity* entity, bool* first, bool* second,
                            const SEntityTriggerFireContext& context);

// The cursor of the bit positions: a byte index and a mask.
struct TriggerBitCursor {
  BYTE ucByteIndex = 0;
  BYTE ucMask = 0;
  // The mask doubles; past 0x80 the next byte's first bit.
  void Advance();
  bool operator==(const TriggerBitCursor&) const = default;
};

// One definition's position and owner.
struct STriggerBitAssignment {
  TriggerBitCursor Position;
  const SEntityType* pOwner = nullptr;
  // The item record of an entity type's definition (shared by the players'
  // copies of the type); null for the table's fixed definitions.
  const EntityItemType* pRecord = nullptr;
  // False when the set had no position left for it (it addresses no bit).
  bool bAssigned = false;
};

// The global table of trigger definitions, as far as the bit positions go.
class CTriggerDefinitionTable {
 public:
  // Every game start: the cursor to byte 0, mask 1; the table's fixed
  // definitions in table order, then every entity type with a trigger
  // definition in type-index order from 1. Positions therefore never
  // depend on an earlier game.
  void StartGame(int fixedDefinitions, const SEntityType* types, WORD typeCount);
  // The first half of StartGame: the cursor and the fixed definitions; the
  // entity types' definitions follow through AssignItemBit, in type order.
  void BeginGame(int fixedDefinitions);
  // The position of an entity type's item record: the one it already holds
  // in this game, else AssignTriggerBit's. Null when the set had no
  // position left (logged once, when it was refused).
  const STriggerBitAssignment* AssignItemBit(const EntityItemType* record, const SEntityType* owner);
  // The position of an item record in this game; null when it has none.
  const STriggerBitAssignment* FindItemBit(const EntityItemType* record) const;
  // The 16-bit item key of a record (byte index low, mask high); 0, which
  // addresses no bit, when it has no position.
  WORD GetItemKey(const EntityItemType* record) const;
  // How many item records asked for a position in this game.
  std::size_t GetItemCount() const { return m_Types.size(); }
  // The cursor's position for the definition, the cursor advances, the
  // owner is kept. A position past the bit set is refused with a log line:
  // the definition gets none (false).
  bool AssignTriggerBit(STriggerBitAssignment* definition, const SEntityType* owner);

  const TriggerBitCursor& GetCursor() const { return m_Cursor; }
  void SetCursor(const TriggerBitCursor& cursor) { m_Cursor = cursor; }
  const std::vector<STriggerBitAssignment>& GetFixed() const { return m_Fixed; }
  // The position of the type's definition; null for a type without one.
  const STriggerBitAssignment* FindTypeBit(const SEntityType* type) const;

 private:
  TriggerBitCursor m_Cursor;
  std::vector<STriggerBitAssignment> m_Fixed;
  std::vector<STriggerBitAssignment> m_Types;
};

CTriggerDefinitionTable& GetTriggerDefinitionTable();
