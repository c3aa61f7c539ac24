// The allies' figures in a multiplayer game or a watched replay: one row
// per friend of the player one sees for (every player in a replay) with
// his colour, name, gold, wood, gem and supply. The columns of all rows
// line up, and the window widens to the widest row and never narrows.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiWindow.h"

class CGuiLabel;

inline constexpr char ALLIEDRESOURCE_NAME[] = "AlliedResourceWindow";
inline constexpr char ALLIEDRESOURCE_LAYOUT[] = "Gui\\GameUi\\AlliedResourceWindow.xml";
inline constexpr char ALLIEDRESOURCE_ROW_LAYOUT[] = "Gui\\GameUi\\AlliedResourceRow.xml";
// Added to the widest part of a row for the tab size.
inline constexpr INT kAlliedResourceTabPadding = 15;

// A whole resource figure: any fraction above about 1/2046 counts as the
// next unit. An amount past 32 bits, or NaN, gives 0x80000000.
LONG AlliedResourceFigure(float amount);
// A player's supply of his own nation: used and available (the smaller of
// provided and maximum).
void AlliedResourceSupply(int player, LONG& used, LONG& available);

class CAlliedResourceRow : public CGuiWindow {
 public:
  explicit CAlliedResourceRow(int slot);

  // The four parts (gold, wood, gem, supply) of the player's figures, tab
  // separated, the tab size the widest part plus the padding.
  void UpdateText();
  // The width of the text in the label's font with its tab size.
  INT GetTextWidth() const;
  // Widens the row and its figures to the right.
  void Widen(INT pixels);
  void SetTabSize(INT tabSize);
  INT GetTabSize() const;

  int GetPlayer() const { return m_iPlayer; }
  std::string GetText() const;
  CGuiLabel* GetResourceLabel() const { return m_pResourceLbl; }
  CGuiLabel* GetColorLabel() const { return m_pColorLbl; }
  CGuiLabel* GetNameLabel() const { return m_pNameLbl; }

 private:
  BYTE m_iPlayer = 0;
  CGuiLabel* m_pResourceLbl = nullptr;
  CGuiLabel* m_pColorLbl = nullptr;
  CGuiLabel* m_pNameLbl = nullptr;
};

class CAlliedResourceWindow : public CGuiWindow {
 public:
  CAlliedResourceWindow();
  ~CAlliedResourceWindow() override;

  // The rows again (nothing outside a multiplayer game or a replay).
  void Rebuild();
  // Every row's figures, the columns lined up, the window widened.
  void Refresh();

  const std::vector<CAlliedResourceRow*>& GetRows() const { return m_Rows; }
  INT GetTextWidth() const { return m_iTextWidth; }
  CGuiLabel* GetTitleLabel() const { return m_pTitleLbl; }

 private:
  void DestroyRows();

  INT m_iTextWidth = 0;
  CGuiLabel* m_pTitleLbl = nullptr;
  std::vector<CAlliedResourceRow*> m_Rows;
};
