// The diplomacy window of a running game: one row for every computer
// player and every remote player, in which the local player sets
// alliance, shared vision and shared unit control and marks gold, wood
// and gem to give. Nothing takes effect until "OK", which sends every
// change as a game message; "Cancel" and Escape drop the marks.
#pragma once

#include <string>
#include <vector>

#include "game/dialogs/GameDialog.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"

class CGuiLabel;

inline constexpr char ALLYWINDOW_NAME[] = "AllyWindow";
inline constexpr char ALLYWINDOW_LAYOUT[] = "Gui\\AllyWindow.xml";
inline constexpr char ALLYWINDOW_ROW_LAYOUT[] = "Gui\\AllyWindowRow.xml";
// The colour mark before the names of rows that cannot be changed.
inline constexpr char ALLYWINDOW_DISABLED_MARK[] = "\bFFCBC5B1";
// The resource kinds of the gifts (and the pool's indices).
inline constexpr int kGiftGold = 0;
inline constexpr int kGiftWood = 1;
inline constexpr int kGiftGem = 3;

// The icon of a resource in the GUI fonts (U+E000 + 3 x column + race, as
// UTF-8): column 0 gold, 1 wood, 2 gem; race 0 to 2 of the HUD skin.
std::string ResourceIconText(int column, int race);
// The HUD skin's race: the local player's, 0 for one outside 0 to 2.
int HudSkinRace();

// A button that marks an amount of one resource for a gift: a left click
// takes 100 from the shared pool (10 with Shift, 1000 with Ctrl), a right
// click gives it back. Its click event is never raised.
class CResourceGiftButton : public CGuiButton {
 public:
  CResourceGiftButton(const char* name, int kind, int* pool);
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  void OnClick(const SGuiMouseEvent& event) override;
  void SetAmount(int amount);

  int GetAmount() const { return m_nAmount; }
  int GetKind() const { return m_nKind; }
  bool IsChanged() const { return m_bChanged; }

 private:
  int m_nAmount = 0;
  BYTE m_nKind = 0;
  int* m_pPool = nullptr;
  bool m_bChanged = false;
};

class CAllyWindowRow : public CGuiWindow {
 public:
  explicit CAllyWindowRow(int* pool);
  ~CAllyWindowRow() override;

  void Setup(int slot, bool observer, bool locked);
  void Refresh();
  void DisableAll();
  INT OnAllyClicked(CGuiCheckBox* box);

  BYTE GetPlayerId() const { return m_nPlayerId; }
  CGuiLabel* GetNameLabel() const { return m_pName; }
  CGuiCheckBox* GetAlly() const { return m_pAlly; }
  CGuiCheckBox* GetVision() const { return m_pVision; }
  CGuiCheckBox* GetUnit() const { return m_pUnit; }
  CResourceGiftButton* GetGift(int column) const { return m_apGifts[column]; }

 private:
  BYTE m_nPlayerId = 0;
  CGuiLabel* m_pName = nullptr;
  CGuiCheckBox* m_pAlly = nullptr;
  CGuiCheckBox* m_pVision = nullptr;
  CGuiCheckBox* m_pUnit = nullptr;
  CResourceGiftButton* m_apGifts[3] = {};
  int* m_pPool = nullptr;
  CGuiCheckBoxEventSink m_AllySink;
};

class CAllyWindow : public CGameDialog {
 public:
  CAllyWindow();
  ~CAllyWindow() override;

  // Once at the start of the game: the rows of the players the local
  // player can deal with, the buttons under them, the window centred.
  void BuildRows();
  // Every row from the current relations, no gifts marked, the pool from
  // the resources of the side the local player plays.
  void Refresh();
  // Sends the gifts and changed settings of every row, then hides.
  void Apply();
  void OnCancel() override;
  void OnOk() override;
  // A showing starts from the current relations.
  void SetVisible(bool visible) override;

  const std::vector<CAllyWindowRow*>& GetRows() const { return m_Rows; }
  CAllyWindowRow* FindRow(int slot);
  CGuiButton* GetOkButton() const { return m_pOkButton; }
  CGuiButton* GetCancelButton() const { return m_pCancelButton; }
  int GetPool(int kind) const { return m_Pool[kind]; }

 private:
  INT OnOkClicked(CGuiButton* button);
  INT OnCancelClicked(CGuiButton* button);

  CGuiButton* m_pOkButton = nullptr;
  CGuiButton* m_pCancelButton = nullptr;
  std::vector<CAllyWindowRow*> m_Rows;
  int m_Pool[4] = {};
  CGuiButtonEventSink m_OkSink;
  CGuiButtonEventSink m_CancelSink;
};
