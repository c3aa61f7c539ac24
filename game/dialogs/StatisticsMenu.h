// The end-game statistics window: one row per player who took part, with
// up to six counting-up bars of figures on four pages (score, units,
// buildings, resources), sortable by any column or grouped by team, the
// bars coloured by player or by relation, and the map, difficulty and game
// time. The front end's end-game step makes it, fills it and runs frames
// until it disables itself ("OkBtn" or Escape).
#pragma once

#include <memory>
#include <string>

#include "game/dialogs/PlayerStatSummary.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"

class CGuiLabel;
class CGuiProgressBar;

inline constexpr char STATISTICSMENU_NAME[] = "EndGameMenu1280";
inline constexpr char STATISTICSMENU_LAYOUT[] = "Gui\\Statistics\\EndGameMenu1280.xml";
inline constexpr char STATISTICSROW_LAYOUT[] = "Gui\\Statistics\\PlayerRow.xml";
// Text number of the window's first column heading.
inline constexpr int kStatisticsFirstHeadingText = 196;
// Colour table entries of the relation colours.
inline constexpr int kStatisticsColorSelf = 15;
inline constexpr int kStatisticsColorAlly = 16;
inline constexpr int kStatisticsColorNeutral = 12;
inline constexpr int kStatisticsColorEnemy = 17;

class CStatisticsPlayerRow : public CGuiWindow {
 public:
  static constexpr int kColumns = 6;
  static constexpr int kIcons = 4;
  // The icon label of the player's own icon.
  static constexpr int kCustomIcon = 3;

  CStatisticsPlayerRow();

  void SetPlayer(int slot);
  void SetColumnCount(int count);
  void SetColumnValue(int column, LONGLONG value, const char* text);
  // The bar's total (x 1000); the figure and the total are scaled together
  // into the bar's range.
  void SetColumnTotal(int column, LONGLONG total);
  LONGLONG GetColumnValue(int column) const;
  void SetBarColor(DWORD colour);

  int GetPlayer() const { return m_iPlayer; }
  CGuiProgressBar* GetColumn(int column) const { return m_pColumns[column]; }
  CGuiLabel* GetNationIcon(int index) const { return m_pNationIcon[index]; }
  CGuiLabel* GetNameLabel() const { return m_pNameLbl; }
  CGuiLabel* GetTeamLabel() const { return m_pTeamLbl; }
  CGuiLabel* GetLadderLabel() const { return m_pLadderLbl; }

 private:
  CGuiLabel* m_pNationIcon[kIcons] = {};
  CGuiLabel* m_pNameLbl = nullptr;
  CGuiLabel* m_pTeamLbl = nullptr;
  CGuiLabel* m_pLadderLbl = nullptr;
  CGuiProgressBar* m_pColumns[kColumns] = {};
  // The figure behind each bar (x 1000, counted up), kept in 64 bits so
  // that large figures still sort right.
  LONGLONG m_iBarValue[kColumns] = {};
  std::string m_strText[kColumns];
  // The bars' span as the layout placed them.
  INT m_SpanLeft = 0;
  INT m_SpanRight = 0;
  BYTE m_iPlayer = 0;
};

class CStatisticsMenu : public CGuiWindow {
 public:
  static constexpr int kPages = 5;
  static constexpr int kMaxRows = 12;

  CStatisticsMenu();
  ~CStatisticsMenu() override;

  // The rows and texts of the game that ended; false when no player took
  // part (nothing to show).
  bool Fill();
  // Escape disables the window; other keys go to the base.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // One count-up step, then the drawing.
  INT Draw() override;

  // The handlers, as the buttons call them.
  INT OnPageClicked(CGuiButton* button);
  INT OnColumnClicked(CGuiButton* button);
  INT OnTeamsClicked(CGuiButton* button);
  INT OnOkClicked(CGuiButton* button);
  INT OnSaveReplayClicked(CGuiButton* button);
  INT OnAllyColorClicked(CGuiCheckBox* box);

  // One count-up step (what Draw does before drawing).
  void CountUp();

  int GetRowCount() const { return m_iRows; }
  CStatisticsPlayerRow* GetRow(int row) const { return row >= 0 && row < m_iRows ? m_Rows[row] : nullptr; }
  int GetRowOfPlayer(int slot) const { return slot >= 0 && slot < kMaxRows ? m_RowOfPlayer[slot] : -1; }
  const SPlayerStatSummary* GetSummary(int row) const { return GetRow(row) != nullptr ? m_Summaries[row].get() : nullptr; }
  // The rows from the top down as they are placed.
  int GetPlacedRow(int position) const { return position >= 0 && position < m_iRows ? m_Order[position] : -1; }
  int GetPage() const { return m_iPage; }
  bool IsAscending() const { return m_bAscending; }
  float GetProgress() const { return m_fProgress; }
  float GetSpeed() const { return m_fSpeed; }
  CGuiButton* GetPageButton(int page) const { return m_pPageBtns[page]; }
  CGuiButton* GetColumnButton(int column) const { return m_pColumnBtns[column]; }
  CGuiButton* GetOkButton() const { return m_pOkBtn; }
  CGuiButton* GetSaveReplayButton() const { return m_pSaveReplayBtn; }
  CGuiButton* GetTeamsButton() const { return m_pTeamsBtn; }
  CGuiCheckBox* GetAllyColorBox() const { return m_pAllyColorBtn; }

  // The text of a cell on the page (the summary's figure counted up to
  // the progress, and the balance behind the harvested resources).
  std::string CellText(int page, int column, int row) const;

 private:
  void RefreshValues();
  void SortByColumn(int column);
  void SortByTeam();
  void PlaceRows();
  void ApplyBarColors();
  void LayOutHeadings(int count);

  CGuiButton* m_pPageBtns[kPages] = {};
  CGuiButton* m_pColumnBtns[CStatisticsPlayerRow::kColumns] = {};
  CGuiButton* m_pOkBtn = nullptr;
  CGuiButton* m_pSaveReplayBtn = nullptr;
  CGuiButton* m_pTeamsBtn = nullptr;
  CGuiCheckBox* m_pAllyColorBtn = nullptr;
  CStatisticsPlayerRow* m_Rows[kMaxRows] = {};
  std::unique_ptr<SPlayerStatSummary> m_Summaries[kMaxRows];
  int m_RowOfPlayer[kMaxRows] = {};
  int m_Order[kMaxRows] = {};
  int m_iRows = 0;
  int m_SortColumn[kPages] = {};
  int m_iPage = 0;
  bool m_bAscending = false;
  float m_fProgress = 0.0f;
  float m_fSpeed = 0.0f;
  // The headings' span as the layout placed them.
  INT m_HeadingLeft = 0;
  INT m_HeadingRight = 0;
  CGuiButtonEventSink m_PageSink;
  CGuiButtonEventSink m_ColumnSink;
  CGuiButtonEventSink m_TeamsSink;
  CGuiButtonEventSink m_OkSink;
  CGuiButtonEventSink m_SaveReplaySink;
  CGuiCheckBoxEventSink m_AllyColorSink;
};

// The window made and filled for the front end's end-game step (null when
// no player took part).
CGuiWindow* MakeEndGameStatistics();
// Hands MakeEndGameStatistics to the front end's end-game step. The game's
// interface calls it when it is made: a registration at static start-up
// alone is dropped with the whole file when the program links nothing else
// of it.
void InstallEndGameStatistics();
