// What the local player has selected and the orders given to it. The
// selection (up to 15 units in priority order, with its current entry and
// focus subgroup), ten control groups and four super groups whose groups
// form one active list; every change that the peers must know goes out as
// a game message (9: the selection, 10: the active list), and every order
// is one game message built here and applied by each peer to the sender's
// list. Nothing here changes the simulation directly.
#pragma once

#include <vector>

#include "gamedata/entities/ShellArchive.h"
#include "platform/win32/Win32Types.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldIds.h"

class CShapePlacement;
struct SUiEntryCommander;
struct SEntity;
struct SEntityType;

inline constexpr int kUiGroupCount = 10;
inline constexpr int kUiSuperGroupCount = 4;
// Two selections of the same group within this time look at it.
inline constexpr DWORD kUiDoubleTapMs = 1000;
// Interface flags of the entity: shown as selected, member of the active
// list.
inline constexpr DWORD kUiFlagSelected = 0x1;
inline constexpr DWORD kUiFlagActiveList = 0x800;
// The interface data's flag of a type whose units never join a group.
inline constexpr DWORD kUiTypeNotGroupable = 0x4;
// Entity flags: carries items, is an item.
inline constexpr DWORD kEntityFlagCarriesItems = 0x8000;
inline constexpr DWORD kEntityFlagItem = 0x10000;
// The host flag of a host that moves its occupants along.
inline constexpr DWORD kHostFlagMobile = 0x4;
// Unique ids of the marker types: the site marker and the attack marker.
inline constexpr DWORD kUiSiteMarkerUniqueId = 213421220;
inline constexpr DWORD kUiAttackMarkerUniqueId = 174080001;

// Where the map view's building placement stands (filled by the view).
class IUiPlacement {
 public:
  virtual ~IUiPlacement() = default;
  // The position of the building being placed; false when none.
  virtual bool GetPlacementPos(MapPos* out) = 0;
  // The wall being dragged (null: none).
  virtual CShapePlacement* GetWallPlacement() = 0;
};

// Shows a marker: the visual of the type at the position. Set by the world
// renderer; without one no marker is shown.
using PFN_UI_SPAWN_MARKER = void (*)(const SEntityType* type, const MapPos& pos);

// The default order's codes.
enum EUiDefaultOrder : int {
  UI_ORDER_NONE = 0,
  UI_ORDER_PICKUP = 1,
  UI_ORDER_ATTACK = 2,
  UI_ORDER_MOVE = 3,
  UI_ORDER_REPAIR = 4,
  UI_ORDER_PATROL = 5,
  UI_ORDER_GARRISON = 6,
  UI_ORDER_RALLY = 7,
  UI_ORDER_HARVEST = 8,
  UI_ORDER_HARVEST_CARRY = 9,
  UI_ORDER_HARVEST_INSIDE = 10,
};

class CUiCommander {
 public:
  // ---- Selection, control groups and super groups (UiSelection.cpp).
  void Reset();
  void SetSelection(SEntityIdGroup group);
  void ClearSelection();
  void AddToSelection(SEntity* entity);
  void RemoveFromSelection(const EntityId& id);
  EntityId GetCurrent() const;
  bool SetFocusType(const SEntityTypeRef& type);
  bool SetFocusTypeOf(const SEntityType* type);
  void NextFocusType();
  // The local player's type for the current unit's group type (null: none).
  const SEntityType* GetCurrentType() const;
  int IndexOfCurrentType() const;
  SEntityTypeRef GetFocusType() const { return m_FocusType; }
  bool IsSelected(const EntityId& id) const;
  bool IsInAnyGroup(const SEntity* entity) const;
  bool IsInAnySuperGroup(const SEntity* entity) const;
  void CreateGroup(int number);
  void SelectGroup(int number);
  void SelectSuperGroup(int number);
  void ToggleGroupInSuperGroup(int number);
  void AddGroupToSuperGroup(int number);
  void RemoveGroupFromSuperGroup(int number);
  void RemoveFromActiveList(const EntityId& id);
  void PurgeGroups();
  MapPos GetSelectionCentre() const;

  const SEntityIdGroup& GetSelection() const { return m_Selection; }
  const SEntityIdGroup& GetSetAside() const { return m_SetAside; }
  // Group n (0-9; another number gives an empty group).
  const SEntityIdGroup& GetGroup(int number) const;
  const std::vector<EntityId>& GetActiveList() const { return m_ActiveList; }
  const std::vector<int>& GetSuperGroup(int number) const;
  int GetActiveSuperGroup() const { return m_iActiveSuperGroup; }
  int GetCurrentIndex() const { return m_iCurrent; }
  int GetLastGroup() const { return m_iLastGroup; }
  SEntityTypeRef GetGroupFocus(int number) const;
  // The state a saved game keeps (GameUiSave.cpp). The restore takes the
  // groups as stored, then selects the stored super group or selection,
  // which tells the peers.
  void SaveState(SUiEntryCommander& state) const;
  void RestoreState(const SUiEntryCommander& state);

  // ---- Orders (UiOrders.cpp). Each answers 1 when the peer took the
  // message, else 0 (nothing sent: 0).
  int OrderMove(const Complexid& target, bool attackMove);
  int OrderStop();
  int OrderAttack(const Complexid& target);
  int OrderAttackWithWeapon(const Complexid& target, DWORD weaponTypeId);
  int OrderRepair(const Complexid& target);
  int OrderBuildAt(const Complexid& target, const SEntityType* type, LONG parameter);
  int OrderBuildWall(const SEntityType* type);
  int OrderBuildTwoSites(const Complexid& firstSite, const SEntityType* firstType, const Complexid& secondSite,
                         const SEntityType* secondType);
  int OrderProduce(const SEntityType* type);
  int OrderHarvest(const Complexid& target, bool option);
  int OrderGarrison(const Complexid& target, bool option);
  int OrderUnloadUnits(const SEntityIdGroup& units);
  int OrderUngarrison(const Complexid& position);
  int OrderSetRallyPoint(const Complexid& target);
  int OrderSelfKill(BYTE first, BYTE second);
  int OrderCancelProduction(BYTE slot);
  int OrderActivateWeapon(DWORD weaponTypeId);
  int OrderAutoCast(DWORD typeId, DWORD state);
  int OrderAutoRepair(BYTE state);
  int OrderHoldPosition();
  int OrderPatrol(const Complexid& target);
  int OrderPickUp(const Complexid& target);
  // The right click: 0 when nothing is selected or the deciding unit may
  // not be commanded, -1 when no rule gives an order, else the builder's
  // answer.
  int IssueDefaultOrder(const Complexid& target, const MapPos& pos);
  // The order code of the rules for the deciding unit; the target may turn
  // into a position.
  int ChooseDefaultOrder(SEntity* unit, Complexid& target, const MapPos& pos);
  bool CanAnyMove() const;
  bool CanAnyAttack() const;
  // The signal to the allies (kind 31).
  int SendSignal(BYTE signal, const Complexid& target);

  void SetPlacement(IUiPlacement* placement) { m_pPlacement = placement; }
  static void SetMarkerSpawner(PFN_UI_SPAWN_MARKER spawner);

  BYTE m_bQueue = 0;
  BYTE m_bDefaultOrder = 0;

 private:
  bool HasUnits() const { return m_Selection.iCount > 0 || !m_ActiveList.empty(); }
  DWORD OrderFlags(bool option) const;
  template <class T>
  int Send(const T& message) const;
  // The units the orders are for: the active list with a super group,
  // else the selection.
  std::vector<SEntity*> OrderUnitsLive() const;
  void ShowMarker(DWORD uniqueId, const MapPos& pos) const;
  void MarkTarget(const Complexid& target) const;
  void FeedbackAt(const Complexid& target, DWORD markerUniqueId) const;
  void SendSelection() const;
  // Marks the visual entities of the ids as the local player's selection
  // (their rings) and unmarks those of the last call.
  static void ShowSelectionRings(const std::vector<EntityId>& ids);
  static std::vector<EntityId> s_RingedSelection;
  void SendActiveList() const;
  void RebuildActiveList();
  void ClearActiveList();
  bool MayCommandGroup(const SEntityIdGroup& group) const;

  SEntityTypeRef m_GroupFocus[kUiGroupCount];
  SEntityTypeRef m_FocusType;
  int m_iCurrent = 0;
  SEntityIdGroup m_SetAside;
  SEntityIdGroup m_Selection;
  SEntityIdGroup m_Groups[kUiGroupCount];
  std::vector<EntityId> m_ActiveList;
  std::vector<int> m_SuperGroups[kUiSuperGroupCount];
  int m_iActiveSuperGroup = -1;
  DWORD m_dwSuperGroupTick = 0;
  DWORD m_dwGroupTick = 0;
  int m_iLastGroup = -1;
  int m_iLastSuperGroup = -1;
  IUiPlacement* m_pPlacement = nullptr;
};
extern CUiCommander g_UiCommander;

// The priority of a unit in the selection: its type's selection priority
// less its penalty (below). 0 for a unit without interface data.
LONG UiUnitPriority(const SEntity* entity);
// The penalty: 1 unbuilt, plus 1 when it refuses orders, less 1 with queued
// production. A unit may be the current entry while it is at most 0.
LONG UiUnitPenalty(const SEntity* entity);
// The group type of a unit's type (its own type when it names none).
SEntityTypeRef UiGroupTypeOf(const SEntityType* type);

// The game running and not paused, and no in-game animation playing.
bool UiGroupCommandsAllowed();
// Registers "g_CreateGroup", "g_SetActiveGroup" and "ui_SelectSuperGroup".
void UiRegisterGroupCommandHandlers();
