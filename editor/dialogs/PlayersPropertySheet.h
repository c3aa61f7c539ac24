// The "Player properties" sheet: the players page (306, "Player
// Properties") with the twelve-row grid of the player slots and the
// start-location relations of the selected slot, and a "Reset" button of
// the sheet's own (1100) that resets the active page after "Are you sure?",
// and the "Techtree" page (TechTreePage.h) on the slots' own entity types.
// The pages edit a CPlayerSheetData record; the opener applies it to the
// document after OK as one undo step (the player properties action).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/dialogs/PlayerSlots.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcListCtrl.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/win32/Win32CommonControls.h"

class CEditorView;
class CPlayersPage;
class CTechTreeData;
class CTechTreePage;

inline constexpr UINT kPlayersPageTemplate = 306;
inline constexpr int kPlayerGrid = 1736;
inline constexpr int kPlayerCustomRelationsBox = 1914;
inline constexpr int kPlayerRelationList = 1913;
inline constexpr int kPlayerHandicapBox = 1946;
inline constexpr int kPlayerTeamBox = 1947;
inline constexpr int kPlayerSheetResetButton = 1100;
inline constexpr UINT kPlayerRelationIconsBitmap = 309;
inline constexpr char kPlayerSheetCaption[] = "Player properties";
inline constexpr char kPlayerSheetResetQuestion[] = "Are you sure?";

// The item selection dialog in icon mode, reached through the opener: the
// chosen icon (0: "Default") and the names of icons.
struct SPlayerIconHooks {
  std::function<bool(DWORD current, DWORD* chosen)> choose;
  std::function<std::string(DWORD id)> name;
};

// The grid: one row per shown slot (the slot in the row's user data).
class CPlayerSlotGrid final : public CTreeListCtrl {
 public:
  explicit CPlayerSlotGrid(CPlayersPage& page) : m_Page(page) {}
  CWnd* CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) override;
  void SetCellText(TLitem* item, int column, const char* text) override;
  void OnSelectionChanged(TLitem* item) override;
  // The colour cell draws the chosen colour's square before its name.
  void DrawCell(CDC* dc, const CRect& rect, TLitem* item, int column) override;
  bool CanDrag(TLitem*) override { return false; }
  TLitem* RowOfSlot(int slot);

 private:
  CPlayersPage& m_Page;
  DefineFile m_EditList;
};

// The relations of the list's slot towards every other shown slot.
class CStartRelationList final : public CListCtrl {
 public:
  explicit CStartRelationList(CPlayersPage& page) : m_Page(page) {}
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  int m_iSlot = -1;

 private:
  CPlayersPage& m_Page;
};

class CPlayersPage final : public CPropertyPage, public IPlayerPageUser {
 public:
  CPlayersPage(CPlayerSheetData& data, SPlayerIconHooks hooks);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnSetActive() override;
  void OnOK() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The sheet's "Reset", confirmed.
  void Reset();

  // IPlayerPageUser.
  bool Ask(const std::string& question) override;
  bool EditAiDifficulty(SPlayerSetup& setup) override;
  bool ChooseIcon(DWORD current, DWORD* chosen) override;
  std::string IconName(DWORD id) override;
  void SlotRenamed(int slot, const std::string& name) override;

  // The grid's and the relation list's events.
  void FillRow(int slot);
  void FillRows();
  void SelectSlot(int slot);
  void FillRelations();
  void RelationClicked(POINT point);
  // The relation list's item drawn by the page (its custom draw).
  void DrawRelation(const NMLVCUSTOMDRAW& draw);
  // A changed slot name for the tech tree page.
  std::function<void(int slot, const std::string& name)> m_SlotRenamed;

  CPlayerSheetData& m_Data;
  CPlayerSlotEditor m_Editor;
  CPlayerSlotGrid m_Grid;
  CStartRelationList m_Relations;

 private:
  SPlayerIconHooks m_Hooks;
  CImageList m_RelationImages;
  CImageList m_RelationIcons;
};

class CPlayersPropertySheet final : public CPropertySheet {
 public:
  // techTree: the record of the "Techtree" page (none: the sheet has only
  // the players page).
  CPlayersPropertySheet(CPlayerSheetData& data, SPlayerIconHooks hooks, LPCSTR caption, CWnd* parent,
                        UINT startPage, CTechTreeData* techTree = nullptr);
  ~CPlayersPropertySheet() override;
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CPlayersPage m_PlayersPage;
  std::unique_ptr<CTechTreePage> m_pTechTreePage;
  CButton m_Reset;
  // Run after OK, after the tech tree record normalised its researched
  // researches.
  std::function<void()> m_AfterOk;

 private:
  CPlayerSheetData& m_Data;
};

// The player properties command's sheet: the record filled from the view's
// document, every slot given its own copy of the game's entity types for
// the tech tree page, the sheet run, and after OK the record applied to the
// document; after Cancel the global types' shared properties the page
// changed are taken back. True for OK.
bool RunPlayersPropertySheet(CEditorView* view, const SPlayerIconHooks& hooks);
// The icon hooks the player properties command gives its sheet (none: the
// icon cell offers no choice).
void SetPlayerIconHooks(const SPlayerIconHooks& hooks);
