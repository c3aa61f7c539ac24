// The command card's side of the interface: what a "Spec" button holds,
// what the card and the map commands ask of the map view beyond the calls
// of IUiMapView, and the sounds of their refusals.
#pragma once

#include <vector>

#include "gamedata/entities/ShellArchive.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CMapView;
class CWeapon;
struct SEntity;
struct SEntityType;

// The code of a "Spec" button: kind = code mod 8, value = code div 8.
inline constexpr DWORD kSpecKindInstant = 1;
inline constexpr DWORD kSpecKindAimed = 2;
inline constexpr DWORD kSpecKindBuild = 3;
inline constexpr DWORD kSpecKindProduce = 4;
inline constexpr DWORD kSpecKindPage = 5;
inline constexpr DWORD SpecCode(DWORD kind, DWORD value) { return kind + 8 * value; }

// Command slots of the command buttons (the buttons' ids).
enum EGameUiCommandSlot : int {
  kSlotNone = 0,
  kSlotAttack = 1,
  kSlotMove = 2,
  kSlotRepair = 3,
  kSlotPatrol = 4,
  kSlotGarrison = 5,
  kSlotRally = 6,
  kSlotHarvest = 7,
  kSlotGarrisonTo = 8,
  kSlotAttackGround = 9,
  kSlotDropTo = 10,
  kSlotUnGarrison = 11,
  kSlotHoldPos = 12,
  kSlotStop = 13,
  kSlotCancel = 14,
  kSlotBackToWork = 15,
  kSlotPutSignal = 16,
};
// The name of the button of a slot (null: the slot has no button).
const char* GameUiCommandButtonName(int slot);

// What a "Spec" button holds besides its caption: its code, the unit it
// acts for, the weapon slot of a spell and the type of a building or a
// product.
struct SGameUiSpecContent {
  DWORD dwCode = 0;
  EntityId unit;
  int iWeaponSlot = -1;
  const SEntityType* pType = nullptr;
};

// The map view's placement and aiming as the command card starts them and
// the map commands read them.
class IUiCommandView {
 public:
  virtual ~IUiCommandView() = default;
  virtual void BeginPlacement(const SEntityType* type) = 0;
  virtual void BeginWallPlacement(const SEntityType* type) = 0;
  virtual void BeginPairedPlacement(const SEntityType* type) = 0;
  virtual void BeginSpellTargeting(CWeapon* weapon) = 0;
  virtual const SEntityType* GetPlacementType() = 0;
  virtual bool IsPlacementValid() = 0;
  virtual bool HasWallBuilder() = 0;
  virtual const SEntityType* GetPairedType() = 0;
  // The first site of a paired building (kind none until it is stored).
  virtual Complexid GetPairedSite() = 0;
  virtual void SetPairedSite(const Complexid& site) = 0;
  virtual LONG GetPlacementModelIndex() = 0;
  // Both minimaps take (or leave) their pick mode.
  virtual void SetMinimapPickMode(bool on) = 0;
};

// The map view of the game as the command card's view.
class CMapViewCommandCalls : public IUiCommandView {
 public:
  explicit CMapViewCommandCalls(CMapView* view) : m_pView(view) {}
  void BeginPlacement(const SEntityType* type) override;
  void BeginWallPlacement(const SEntityType* type) override;
  void BeginPairedPlacement(const SEntityType* type) override;
  void BeginSpellTargeting(CWeapon* weapon) override;
  const SEntityType* GetPlacementType() override;
  bool IsPlacementValid() override;
  bool HasWallBuilder() override;
  const SEntityType* GetPairedType() override;
  Complexid GetPairedSite() override;
  void SetPairedSite(const Complexid& site) override;
  LONG GetPlacementModelIndex() override;
  void SetMinimapPickMode(bool) override {}

 private:
  CMapView* m_pView;
};

// The sounds of the card's refusals; the default hands them to the game's
// sound events (the throttled announcements of the lacking resource and
// food, the refused site's sound).
class IUiCommandSounds {
 public:
  virtual ~IUiCommandSounds() = default;
  virtual void PlayResourceLacking(int resource);
  virtual void PlayFoodLacking(const SEntity* unit);
  virtual void PlayPlacementFailed();
};

// Whether the acting player sees the fog cell of the position (half its
// grid coordinates) in its map's visibility grid.
bool GameUiSeesFogCell(BYTE player, const MapPos& pos);
// Replaces the look-up (null restores the map grid's).
using PFN_GameUiSeesFogCell = bool (*)(BYTE player, const MapPos& pos);
void SetGameUiFogLookup(PFN_GameUiSeesFogCell lookup);

// The owner's resurrection list as the command card walks it: the types of
// its entries in order. The game server keeps no such list yet: the default
// answers an empty one.
using PFN_GameUiResurrectionList = std::vector<SEntityTypeRef> (*)(BYTE owner);
void SetGameUiResurrectionList(PFN_GameUiResurrectionList list);
std::vector<SEntityTypeRef> GameUiResurrectionList(BYTE owner);
