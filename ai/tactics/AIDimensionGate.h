// The dimension gate of a Daravezaz computer player: two gate units and a
// worm, each in an army of its own ("Enter", "Exit", "Worm"). The tactic
// has the buildings the gate needs built, keeps the three armies manned
// through their compositions, looks for a free spot near the wanted place,
// sends the exit unit there inside the worm, and when both gate units
// have the mana opens the gate with them together.
#pragma once

#include <vector>

#include "ai/analysis/AIPlaceSearch.h"
#include "ai/objects/AIThink.h"
#include "world/math/WorldIds.h"

class CAIArmyComposition;
class CAIP_Army;
class CAIE_Army;
class CEntityRefArray;
struct SAIEntity;
struct SEntity;
struct SEntityType;

// What the gate asks of the player and the game (the game's own answers by
// default, a test's when set).
struct SAIGateFacts {
  // Entry K of the player's Daravezaz type table.
  const SEntityType* (*pfnRaceType)(const CAIPlayer* player, int entry) = nullptr;
  // The player's count of the type with the modules producing it, its own
  // finished live units of it, and the modules producing it now.
  DWORD (*pfnCount)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  DWORD (*pfnFinished)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  DWORD (*pfnPending)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  // The production part's order of one unit (no producer, flags 0, no
  // army) and the worker part's order of a building (flags 6).
  void (*pfnPlanProduction)(CAIPlayer* player, const SEntityType* type) = nullptr;
  void (*pfnPlanBuilding)(CAIPlayer* player, const SEntityType* type) = nullptr;
  // The entity has commands queued (list 0).
  bool (*pfnHasCommands)(const SEntity* entity) = nullptr;
  // The entity's order slot holds an order.
  bool (*pfnHasSlotOrder)(const SEntity* entity) = nullptr;
  // The entity the unit is ordered at; null.
  SEntity* (*pfnOrderTarget)(const SAIEntity* record) = nullptr;
  // The entity carries the gate's entity trigger.
  bool (*pfnHasGateTrigger)(const SEntity* entity) = nullptr;
  // The player's unit order (kind 13) with the target and the flags.
  void (*pfnQueueOrder)(CAIPlayer* player, SEntity* unit, const Complexid& target, DWORD first, DWORD second,
                        BYTE flag) = nullptr;
  // The identifier of the entity's weapon of that number; 0 for none.
  DWORD (*pfnWeaponId)(const SEntity* entity, BYTE number) = nullptr;
  // The command container's activate-weapon command for the list.
  void (*pfnActivateWeapon)(CAIPlayer* player, const CEntityRefArray& entities, DWORD weaponId) = nullptr;
  // The place searches' area test (radius 2.0, test mode 11). cache is
  // the search's memo of cell verdicts (CAIGateAreaCache), or null.
  bool (*pfnAreaFree)(const CAIPlayer* player, const MapPos& pos, void* cache) = nullptr;
  // The position walk of the spot search at the centre (mode 3, range
  // 60): open (null when no walk can be had), next, release.
  void* (*pfnWalkOpen)(const MapPos& centre) = nullptr;
  bool (*pfnWalkNext)(void* walk, MapPos* out) = nullptr;
  void (*pfnWalkRelease)(void* walk) = nullptr;
  // The clearance of a spot from the reach of the armed blocks registered
  // at it; null: ScoreGateSpot.
  float (*pfnScore)(const CAIPlayer* player, const MapPos& pos) = nullptr;
};
const SAIGateFacts& AIGetGateFacts();
void AISetGateFacts(const SAIGateFacts* facts);

// The verdicts of the placement test for the cells one spot search has
// tested (the grid does not change during a search): the areas of
// neighbouring even cells share most of their cells, so each is tested
// once. A window of cells around the search's centre; cells outside it
// are tested every time.
class CAIGateAreaCache {
 public:
  // The window reaches the search's range (in grid cells) and the area's
  // radius beyond it.
  static constexpr LONG kReach = 128;
  static constexpr LONG kSide = 2 * kReach + 1;

  explicit CAIGateAreaCache(const MapPos& centre);
  // The area test of radius 2.0 and test mode 11 for the player's basic
  // unit type at the position, every cell's verdict kept.
  bool IsAreaFree(const CAIPlayer& player, const MapPos& pos);

 private:
  MapPos m_Centre;
  // The player whose basic unit type is tested, and its context.
  const CAIPlayer* m_pPlayer = nullptr;
  SAIPlaceContext m_Context;
  // The area's cell offsets and the grid's size.
  const struct RangeCell* m_pCells = nullptr;
  LONG m_lCount = 0;
  LONG m_lWidth = 0;
  LONG m_lHeight = 0;
  // The area's cells as offsets into the verdict window, and how far the
  // area reaches from its cell: an area wholly inside the grid and the
  // window is looked up without per-cell bounds.
  std::vector<LONG> m_Offsets;
  LONG m_lExtent = 0;
  // 0 not tested, 1 passed, 2 refused.
  std::vector<BYTE> m_Verdicts;
};

class CAITactics_DimensionGate : public CAITactics {
 public:
  static constexpr DWORD kThinkInterval = 1500;
  static constexpr DWORD kSearchInterval = 8000;
  static constexpr DWORD kWormOrderInterval = 2000;
  static constexpr DWORD kCompositionChoice = 11;
  // Entries of the Daravezaz table.
  static constexpr int kGateUnitEntry = 16;
  static constexpr int kWormEntry = 28;
  static constexpr int kFirstBuildingEntry = 33;
  static constexpr int kSecondBuildingEntry = 34;
  static constexpr int kThirdBuildingEntry = 35;
  static constexpr int kGateBuildingEntry = 42;
  static constexpr int kGateSupportEntry = 62;
  // Mana limits.
  static constexpr float kLowMana = 140.0f;
  static constexpr float kHighMana = 199.0f;
  // The spot search.
  static constexpr float kSearchRange = 60.0f;
  static constexpr float kNoBlockScore = 999.0f;
  static constexpr float kEnoughClearance = 2.0f;
  static constexpr float kAtTargetDistance = 3.0f;
  // The gate's trigger and its weapon.
  static constexpr DWORD kGateTriggerId = 214310011;
  static constexpr BYTE kGateWeapon = 2;
  static constexpr DWORD kDebugColour = 0xFF000FFF;

  // The tactic base (1500 ms), the three compositions, everything cleared,
  // active, the search timer of 8000 ms.
  explicit CAITactics_DimensionGate(CAIPlayer* player);
  // The tactic base, the compositions (Worm, Enter, Exit), then SaveLoad.
  CAITactics_DimensionGate(SAILoad, CXxxMemStream& stream);
  CAITactics_DimensionGate(const CAITactics_DimensionGate&) = delete;
  // Destroys the compositions (Exit, Enter, Worm); the armies stay.
  ~CAITactics_DimensionGate() override;

  static const char* AIClassName() { return "CAITactics_DimensionGate"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_DimensionGate)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  bool IsCorrupt() const override { return false; }
  // Saving: the tactic base and the compositions, then SaveLoad.
  void SerializeState(CXxxMemStream& stream) override;
  void Think() override;
  int GetDebugText(char* buffer, int size) const override;
  void DebugDraw(CAIDebugGfx* view) override;

  // ---- What the player's ally commands and the campaign attack army ask.
  bool IsPrepared() const;
  void SetGateArea(const MapPos& pos);
  void SetGo(bool go);
  void SetArmyTargets(const MapPos& pos);
  void SetEnterTarget(const MapPos& pos);
  bool IsGateOpen() const;
  bool IsReadyToBoard() const;

  // ---- The steps of the think.
  bool PrepareBuildings();
  void CreateForces();
  void UpdateCompositions();
  bool IsExitAtTarget() const;
  bool IsExitBoundForWorm() const;
  void AssignRoles();
  void BoardWorm();
  bool IsWormBusy() const;
  void SendWorm(const MapPos& target);
  void UnloadWorm();
  void OpenGate();
  void SearchGateTarget();
  MapPos FindGateSpot(const MapPos& centre) const;
  float ScoreGateSpot(const MapPos& pos) const;

  // The handles, the three positions (26 bytes each), the search timer,
  // the last worm order's time and the two bytes. A position whose map id
  // names no entity kind throws XXX_E_BADFORMAT; bytes that end early
  // 0x80048005.
  void SaveLoad(CXxxMemStream& stream);

  CAIP_Army* GetWormArmy() const;
  CAIP_Army* GetEnterArmy() const;
  CAIP_Army* GetExitArmy() const;
  static bool IsManned(const CAIP_Army* army);
  const SEntityType* RaceType(int entry) const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CAIArmyComposition* m_pWormComposition = nullptr;
  CAIArmyComposition* m_pEnterComposition = nullptr;
  CAIArmyComposition* m_pExitComposition = nullptr;
  CXxxObjectHandle m_hWorm;
  CXxxObjectHandle m_hEnter;
  CXxxObjectHandle m_hExit;
  MapPos m_SearchCentre;
  MapPos m_GateTarget;
  MapPos m_RallyPos;
  CAITimer m_SearchTimer;
  DWORD m_dwLastOrderTime = 0;
  BYTE m_bForcesMade = 0;
  BYTE m_bGo = 0;
};

// The 26-byte stream form of a position on the AI stream: the map's raw
// id, the cell and the float position. A read id whose kind names no
// entity kind throws XXX_E_BADFORMAT.
void AISerializeMapPos26(CXxxMemStream& stream, MapPos& pos);
