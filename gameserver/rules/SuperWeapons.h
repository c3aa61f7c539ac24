// Super weapons: a player's rechargeable special attacks, each bound to one
// of the player's buildings. A weapon gains a charge every time its charge
// time has run (33 game milliseconds a frame), up to its maximum; a spell
// spends a charge against a target, and the firing building gets the firing
// item's entity trigger, which performs the attack.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CXxxMemStream;
class CSuperWeaponControl;
struct SEntity;
struct SEntityType;

// The parameter block a super-weapon research hands over (fifteen words).
struct SSuperWeaponParams {
  // The weapon building's type: index (per player) and unique id.
  LONG iWeaponTypeIndex = 0;
  LONG iWeaponTypeId = 0;
  // The item whose entity trigger the weapon type and building get (id 0:
  // none).
  LONG iItemTypeIndex = 0;
  LONG iItemTypeId = 0;
  // The item whose entity trigger the building gets when a charge is spent.
  LONG iFireItemTypeIndex = 0;
  LONG iFireItemTypeId = 0;
  // Seconds.
  LONG iInitialChargeTime = 0;
  LONG iChargeTime = 0;
  LONG iInitialCharges = 0;
  LONG iMaxCharges = 0;
  // Matched when a spell looks the weapon up.
  LONG iKind = 0;
  // Not 0: the weapon follows its target.
  DWORD dwTracking = 0;
  DWORD adwUnused[3] = {0, 0, 0};
};
static_assert(sizeof(SSuperWeaponParams) == 60);

// The charge values of a player's weapon type that the super-weapon panel
// shows (kept by the control: the type has no super-weapon shell).
struct SSuperWeaponShell {
  BYTE ucPlayer = 0;
  LONG iTypeIndex = 0;
  LONG iMaxCharges = 0;
  LONG iCharges = 0;
  LONG iKind = 0;
  // The picture of the weapon type's build button.
  LONG iIcon = 0;
};

// The charge counts a weapon building shows (kept by the control for the
// building's OnBuild data).
struct SSuperWeaponBuildingCharges {
  EntityId building;
  LONG iMaxCharges = 0;
  LONG iCharges = 0;
};

// The size of one saved weapon: the fixed record, then the building's and
// the target's ids in their saved form (see docs/formats-saves.md).
inline constexpr std::size_t kSuperWeaponRecordSize = 104;
inline constexpr std::size_t kSuperWeaponSavedSize = kSuperWeaponRecordSize + 16;
// The size of one saved blade store.
inline constexpr std::size_t kBladeStoreSavedSize = 16;
// Game milliseconds a frame adds to the charge timer.
inline constexpr LONG kSuperWeaponFrameMs = 33;
// The longest charge time a saved weapon may have (seconds), so that its
// milliseconds and a frame more fit the timer; the timer's largest value.
inline constexpr LONG kSuperWeaponMaxChargeTime = 2000000;
inline constexpr LONG kSuperWeaponMaxTimer = 0x7FFFFFFF - kSuperWeaponFrameMs;
// The most charges (initial or maximum) a saved weapon may have, so that
// the counts of the 16,000 weapons a list may hold, summed for the panel,
// fit a LONG.
inline constexpr LONG kSuperWeaponMaxCharges = 100000;

class CSuperWeapon {
 public:
  // Charges = initial charges, timer = initial charge time; the player's
  // weapon type and the weapon building (when found) take the counts and
  // the item's trigger. The control keeps the display values.
  CSuperWeapon(CSuperWeaponControl* control, BYTE player, const SSuperWeaponParams& params);
  CSuperWeapon(const CSuperWeapon&) = delete;
  CSuperWeapon& operator=(const CSuperWeapon&) = delete;

  // One server frame: tracking, then charging.
  void Think();
  // Spends one charge against the target; false (nothing changed) without
  // a charge.
  bool Fire(SEntity* target, LONG targetNumber);
  // Charge timer / charge time; 1.0 for a charge time of 0.
  float GetProgress() const;
  // The icon value of the player's weapon type that the panel shows.
  LONG GetIcon() const;
  // The weapon building: the cached one while it is live, else the first
  // finished, living building of the player's weapon type (cached, and
  // given the item's trigger).
  SEntity* FindBuilding();

  // The record (kSuperWeaponSavedSize bytes). Reading checks every value
  // and changes nothing on a bad record: 0x80048005 when cut, 0x80048811
  // for a value no weapon can have.
  void Serialize(CXxxMemStream& stream);
  // The display values again from the current charges (after reading).
  void RestoreDisplay();

  const SSuperWeaponParams& GetParams() const { return m_Params; }
  BYTE GetPlayer() const { return m_ucPlayer; }
  LONG GetCharges() const { return m_iCharges; }
  LONG GetChargeTimer() const { return m_iChargeTimer; }
  LONG GetTargetNumber() const { return m_iTargetNumber; }
  const EntityId& GetBuildingId() const { return m_Building; }
  const EntityId& GetTargetId() const { return m_Target; }

 private:
  friend class CSuperWeaponControl;
  // For reading: the values come from the stream.
  explicit CSuperWeapon(CSuperWeaponControl* control) : m_pControl(control) {}
  void SetUpBuilding(SEntity* building);
  void ChangeCounts(SEntity* building, LONG change);

  CSuperWeaponControl* m_pControl;
  SSuperWeaponParams m_Params;
  BYTE m_ucPlayer = 0;
  LONG m_iCharges = 0;
  LONG m_iChargeTimer = 0;
  LONG m_iTargetNumber = 0;
  EntityId m_Building;
  EntityId m_Target;
};

// The server's list of every super weapon, stepped once a frame and saved
// in "GameServer.bin".
class CSuperWeaponControl {
 public:
  CSuperWeaponControl() = default;
  CSuperWeaponControl(const CSuperWeaponControl&) = delete;
  CSuperWeaponControl& operator=(const CSuperWeaponControl&) = delete;

  // A new weapon of the player (the research's completion), appended.
  CSuperWeapon* Add(BYTE player, const SSuperWeaponParams& params);
  // The player's first weapon of that kind, or null.
  CSuperWeapon* Find(BYTE player, LONG kind) const;
  // Every weapon in list order.
  void Think();
  int GetCount() const { return static_cast<int>(m_Weapons.size()); }
  CSuperWeapon* GetAt(int index) const;

  // The count, then every weapon's record. Reading builds the whole list
  // first: a bad list throws and leaves the held one as it was.
  void Serialize(CXxxMemStream& stream);
  // The blade stores of the weapon buildings, which spells fill and empty
  // beyond the weapons' charges: the count, then per store the building's
  // id in its saved form, the limit and the count (16 bytes each). Read
  // after the list, whose reading set the stores from the charges: the
  // saved counts replace those. The whole list is read and checked first:
  // 0x80048005 when cut, 0x80048811 for a count above 16,000 or a value
  // outside 0 to 100,000, and nothing changes then. A store whose building
  // is gone is read and passed over.
  void SerializeBladeStores(CXxxMemStream& stream);

  // The display values: null when none were set.
  const SSuperWeaponShell* GetShell(BYTE player, LONG typeIndex) const;
  const SSuperWeaponBuildingCharges* GetBuildingCharges(const EntityId& building) const;
  SSuperWeaponShell& TakeShell(BYTE player, LONG typeIndex);
  SSuperWeaponBuildingCharges& TakeBuildingCharges(const EntityId& building);

 private:
  std::vector<std::unique_ptr<CSuperWeapon>> m_Weapons;
  std::vector<SSuperWeaponShell> m_Shells;
  std::vector<SSuperWeaponBuildingCharges> m_Buildings;
};

// The super-weapon research has completed for the player: a new weapon in
// the server's list. Nothing while a saved game is being loaded (its
// weapons come from the saved list) or without a server.
CSuperWeapon* SuperWeaponResearchComplete(BYTE player, const SSuperWeaponParams& params);
// The super-weapon spell: the caster's player's weapon of that kind spends
// a charge with the caster and its aim value as the target; false without
// such a weapon or without a charge.
bool LaunchSuperWeapon(SEntity* caster, LONG kind, LONG aim);
