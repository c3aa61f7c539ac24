// The "Techtree" page (308) of the "Player properties" sheet: the players
// to edit on the left, the races with their groups and entity types in the
// middle (each type with its availability square for those players), and
// the entity-type property list of the shown type on the right. All three
// work on the sheet's tech-tree record; every edit goes straight into the
// player and global tables, which the sheet's opener keeps after OK or
// takes back after Cancel.
#pragma once

#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "editor/dialogs/EntityTypePropertyList.h"
#include "editor/dialogs/TechTreeData.h"
#include "platform/mfc/MfcListCtrl.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/win32/Win32CommonControls.h"

inline constexpr UINT kTechTreePageTemplate = 308;
inline constexpr int kTechTreePlayerList = 1751;
inline constexpr int kTechTreeRaceList = 1737;
inline constexpr int kTechTreePropertyList = 1753;
// The availability squares: yellow (available), green (researched), red
// (not available) and a white one with "?" (mixed), 14 x 14 each.
inline constexpr UINT kTechTreeChecksBitmap = 311;
// Row kinds of the race and unit list.
inline constexpr int kRaceRowGroup = 27;
inline constexpr int kRaceRowType = 28;
// The groups under a race, in their order.
inline constexpr const char* kRaceGroupNames[4] = {"Units", "Heroes", "Buildings", "Researches"};
inline constexpr int kRaceGroupKeys[4] = {29, 30, 31, 32};
inline constexpr DWORD kNeutralRaceId = 2;
inline constexpr DWORD kTypeFlagExtraHero = 0x4;
// The commands of the lists' menus.
inline constexpr UINT kTechTreeResetCommand = 1;
inline constexpr UINT kTechTreeRenameCommand = 2;

class CRaceUnitList;

// The group a global type is listed under (0 Units .. 3 Researches); -1 for
// a type of a kind that is not listed.
int RaceGroupOf(const SEntityType& type);

// The players: one item per listable slot with the slot in its data.
class CTechTreePlayerList final : public CListCtrl {
 public:
  CTechTreePlayerList(CTechTreeData* data, CRaceUnitList* races, CEntityTypePropertyList* properties)
      : m_pData(data), m_pRaces(races), m_pProperties(properties) {}
  void InitPlayerList();
  bool IsInitialised() const { return m_bInitialised; }
  // The item of a slot; -1 when the slot is not listed.
  int ItemOfSlot(int slot) const;
  void SetPlayerName(int slot, const char* name);
  // An item's selected state changed.
  void OnItemChanged(const NMLISTVIEW& change);
  // The item's own drawing (its custom draw); the answer to the stage.
  LRESULT OnCustomDraw(const NMLVCUSTOMDRAW& draw);
  // The right button's menu command "Reset".
  void ResetSelectedPlayers();
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  const char* NameOf(int slot) const;
  CTechTreeData* m_pData;
  CRaceUnitList* m_pRaces;
  CEntityTypePropertyList* m_pProperties;
  bool m_bInitialised = false;
};

// The races with their groups and types.
class CRaceUnitList final : public CTreeListCtrl {
 public:
  CRaceUnitList(CTechTreeData* data, CEntityTypePropertyList* properties) : m_pData(data), m_pProperties(properties) {}
  ~CRaceUnitList() override = default;
  void InitRaceList();
  void FillRaceList();
  bool IsInitialised() const { return m_bInitialised; }
  // Every type row takes its combined availability.
  void UpdateChecks();
  // The data of the focused row (-1 for none, a race or a group).
  int FocusedType();
  // The type row of a global index (null when not listed).
  TLitem* RowOfType(int index);
  // The menu commands on a row.
  void ResetRow(TLitem* row);
  void RenameRow(TLitem* row);
  // The square's click on a type row (also the Space key): false, so that
  // the click goes on selecting the row; true on a row without a square.
  bool CycleRow(TLitem* row);

  void GetCellText(CString& text, TLitem* item, int column) override;
  void SortByColumn(int) override {}
  void SetCellText(TLitem* item, int column, const char* text) override;
  bool OnImageClick(TLitem* item, int row, int column) override;
  void OnContextMenu(TLitem* item, int x, int y) override;
  void OnSelectionChanged(TLitem* item) override;
  bool CanDrag(TLitem*) override { return false; }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  TLitem* GroupOf(TLitem* root, int group);
  CTechTreeData* m_pData;
  CEntityTypePropertyList* m_pProperties;
  bool m_bInitialised = false;
};

class CTechTreePage final : public CPropertyPage {
  XXX_DECLARE_RUNTIME_CLASS(CTechTreePage)

 public:
  explicit CTechTreePage(CTechTreeData* data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnSetActive() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The sheet's "Reset", confirmed: every player back to the game data's.
  void ResetTechTree();
  // A slot renamed on the players page.
  void SetPlayerName(int slot, const char* name);

  CTechTreeData* m_pData;
  CEntityTypePropertyList m_Properties;
  CRaceUnitList m_Races;
  CTechTreePlayerList m_Players;
};
