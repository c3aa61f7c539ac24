/*
 * Builds the window shown at the end of a game, with one row per listed player, bars for the
 * chosen page's figures and buttons to change page and order. Fill creates the rows and summaries
 * and opens page 0 through OnPageClicked. Each Draw then calls CountUp, which raises the shared
 * progress from 0 to 1 and has RefreshValues pass the scaled figures to the rows. Sorting only
 * permutes m_Order, from which PlaceRows sets the rows' positions. A static initialiser registers
 * the window with the front end.
 */
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/StatisticsMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/containers/XxxString.h"
#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "game/dialogs/SaveReplayDialog.h"
#include "game/panels/PanelHud.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiRect.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "menus/FrontEnd.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr DWORD kStatOpaque = 0xFF000000u;
constexpr DWORD kStatKeyEscape = 27;
// The game control's flag that keeps the replay from being offered.
constexpr DWORD kStatNoReplayFlag = 0x100000;
// The largest bar total: figures are scaled below it together with their
// column's largest, so that the bar's float conversion stays in range.
constexpr LONGLONG kStatBarRange = 0x40000000LL;
// The bars' figures stand in their middle.
constexpr DWORD kStatBarTextAlign = GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER;
constexpr float kStatStartSpeed = 0.07f;
constexpr float kStatSpeedStep = 0.007f;
constexpr float kStatSlowestSpeed = 0.02f;

// The order is fixed: SetPlayer uses the nation id modulo 3 as the index into the first three.
constexpr const char* kStatIconNames[CStatisticsPlayerRow::kIcons] = {"HumanNationIcon_Lbl", "BeastNationIcon_Lbl",
                                                                       "FallenNationIcon_Lbl", "CustomIcon_Lbl"};

INT StatNameLength(const char* name) { return static_cast<INT>(std::strlen(name)); }

std::string StatNumberedName(const char* stem, int n) { return std::string(stem) + std::to_string(n); }

CGuiLabel* StatLabel(CGuiObject* parent, const char* name) {
  auto* label = new CGuiLabel(name, SRect{0, 0, 20, 20});
  parent->AddChild(label);
  return label;
}

CGuiButton* StatButton(CGuiObject* parent, const std::string& name, bool toggle) {
  auto* button = new CGuiButton(name.c_str(), SRect{0, 0, 100, 24});
  if (toggle) button->SetPropertyByName("ToggleButton", true);
  parent->AddChild(button);
  return button;
}

// Cuts the span into count equal widths and lays the objects side by
// side over it with the first one's top and bottom; the rest are hidden.
template <class T>
void StatLayOutSpan(T* const* objects, int total, INT left, INT right, int count) {
  // The division drops the remainder: a span from 0 to 700 cut into 3 gives widths of 233 and ends
  // at 699. A count of 0 hides everything without dividing.
  if (objects[0] == nullptr) return;
  const SRect first = objects[0]->GetObjectRect();
  const INT width = count > 0 ? (right - left) / count : 0;
  for (int i = 0; i < total; ++i) {
    if (objects[i] == nullptr) continue;
    if (i < count) {
      objects[i]->SetObjectRect(left + i * width, first.top, left + (i + 1) * width, first.bottom);
      objects[i]->SetVisible(true);
    } else {
      objects[i]->SetVisible(false);
    }
  }
}

// The span from the first object's left edge to the last one's right edge.
template <class T>
void StatSpanOf(T* const* objects, int total, INT& left, INT& right) {
  left = objects[0] != nullptr ? objects[0]->GetObjectRect().left : 0;
  right = objects[total - 1] != nullptr ? objects[total - 1]->GetObjectRect().right : left;
}

// An index outside the table gives 0, which the caller's OR with kStatOpaque turns into opaque
// black.
DWORD StatColorEntry(int index) {
  const SPlayerColorTable table = GetPlayerColorTable();
  if (table.pItems == nullptr || index < 0 || index >= table.iAll) return 0;
  return table.pItems[index].dwColor;
}

void StatSetText(CGuiObject* object, const std::string& text) {
  if (object != nullptr) object->SetPropertyByName("Text", text.c_str());
}

// The game's difficulty as the players' records name it: -1 (unset, as in
// a skirmish, where each computer player has its own) and the three levels;
// a value from elsewhere that names no level shows nothing.
std::string StatDifficultyName(int difficulty) {
  if (difficulty < -1 || difficulty > 2) return std::string();
  return CPlayer::GetDifficultyName(difficulty);
}

// The name the game's map is known by: the scenario's shown name, else the
// name of the map being played; empty without a scenario.
std::string StatMapName() {
  const CScenario* scenario = g_GameControl.GetScenario();
  if (scenario == nullptr) return std::string();
  if (scenario->m_strName.GetLength() > 0) return scenario->m_strName.GetText();
  const CMap* map = scenario->GetCurrentMap();
  // The map's name is read with its array size as the limit, so a name that fills the array
  // without a terminating zero is still handled.
  return map != nullptr ? std::string(map->m_szName, ::strnlen(map->m_szName, sizeof(map->m_szName))) : std::string();
}

}  // namespace

// ---- a row ------------------------------------------------------------------------

CStatisticsPlayerRow::CStatisticsPlayerRow() : CGuiWindow("PlayerRow", StatNameLength("PlayerRow"), SRect{0, 0, 1100, 60}) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  for (int i = 0; i < kIcons; ++i) m_pNationIcon[i] = StatLabel(this, kStatIconNames[i]);
  m_pNameLbl = StatLabel(this, "PlayerNameLbl");
  m_pTeamLbl = StatLabel(this, "TeamNrLbl");
  m_pLadderLbl = StatLabel(this, "LadderScoreLbl");
  for (int i = 0; i < kColumns; ++i) {
    m_pColumns[i] = new CGuiProgressBar(StatNumberedName("PColumn", i).c_str(), SRect{0, 0, 100, 20}, 100);
    m_pColumns[i]->ShowPercentText(false);
    m_pColumns[i]->SetTextAlign(kStatBarTextAlign);
    AddChild(m_pColumns[i]);
  }
  LoadLayout(STATISTICSROW_LAYOUT);
  const SRect human = m_pNationIcon[0]->GetObjectRect();
  m_pNationIcon[kCustomIcon]->SetObjectRect(human.left, human.top, human.right, human.bottom);
  // Measured here, before SetColumnCount starts moving the bars, so that every page is laid out
  // over the full width the layout gave them.
  StatSpanOf(m_pColumns, kColumns, m_SpanLeft, m_SpanRight);
}

// The slot is kept even when no player is found, and the row then stays unfilled. The nation index
// is brought into 0 to 2 for negative ids too: 4 gives 1, and -1 gives -1 + 3 = 2. Team numbers
// are shown counting from 1, and observers get an empty text.
void CStatisticsPlayerRow::SetPlayer(int slot) {
  m_iPlayer = static_cast<BYTE>(slot);
  const CPlayer* player = CPlayer::Get(slot);
  if (player == nullptr) return;
  CXxxString name(player->GetName());
  GuiFitText(name, m_pNameLbl->GetObjectRect().Width(), m_pNameLbl->GetFont());
  StatSetText(m_pNameLbl, name.GetText());
  StatSetText(m_pTeamLbl, player->GetTeam() == kTeamObservers ? std::string() : std::to_string(player->GetTeam() + 1));
  // The player's own icon, where he has one whose picture loads, stands in
  // place of his nation's.
  int shown = ((player->GetNationId() % 3) + 3) % 3;
  CW3Texture* custom = nullptr;
  if (player->GetCustomIcon()[0] != '\0' && !XxxFailed(GuiLoadTexture(&custom, player->GetCustomIcon(), 0, 6)) &&
      custom != nullptr) {
    m_pNationIcon[kCustomIcon]->SetBackground(custom);
    shown = kCustomIcon;
  }
  for (int i = 0; i < kIcons; ++i) m_pNationIcon[i]->SetVisible(i == shown);
  StatSetText(m_pLadderLbl, "");
  SetBarColor(kStatOpaque | player->GetColorEntry().dwColor);
}

void CStatisticsPlayerRow::SetColumnCount(int count) {
  StatLayOutSpan(m_pColumns, kColumns, m_SpanLeft, m_SpanRight, count);
}

// Only stores the figure and its text; the bar changes in SetColumnTotal, which has to follow once
// the column's largest value is known.
void CStatisticsPlayerRow::SetColumnValue(int column, LONGLONG value, const char* text) {
  if (column < 0 || column >= kColumns) return;
  m_iBarValue[column] = value;
  m_strText[column] = text != nullptr ? text : "";
}

// Value and total are shifted by the same count, so their ratio is kept except for the dropped
// bits: a total of 2^32 needs a shift of 2 to come down to 2^30, and a value of 2^31 becomes 2^29,
// still half. A negative value is shifted by its magnitude, because shifting it directly would
// round away from zero.
void CStatisticsPlayerRow::SetColumnTotal(int column, LONGLONG total) {
  if (column < 0 || column >= kColumns) return;
  int shift = 0;
  while ((total >> shift) > kStatBarRange) ++shift;
  const LONGLONG value = m_iBarValue[column] >= 0 ? m_iBarValue[column] >> shift : -((-m_iBarValue[column]) >> shift);
  m_pColumns[column]->SetTotal(static_cast<INT>(total >> shift));
  m_pColumns[column]->SetValueAndText(XxxCheckedFloatToInt(static_cast<float>(value)), m_strText[column].c_str());
}

LONGLONG CStatisticsPlayerRow::GetColumnValue(int column) const {
  return column >= 0 && column < kColumns ? m_iBarValue[column] : 0;
}

void CStatisticsPlayerRow::SetBarColor(DWORD colour) {
  // The figures are written in white over the bars: a light player colour
  // is darkened so that they stay legible on it.
  const DWORD shown = GuiDarkenUnderWhiteText(colour);
  for (CGuiProgressBar* bar : m_pColumns) bar->SetPropertyByName("ProgressColor", shown);
}

// ---- the window -------------------------------------------------------------------

CStatisticsMenu::CStatisticsMenu()
    : CGuiWindow(STATISTICSMENU_NAME, StatNameLength(STATISTICSMENU_NAME), SRect{0, 0, 1280, 1024}),
      m_PageSink(this, &CStatisticsMenu::OnPageClicked),
      m_ColumnSink(this, &CStatisticsMenu::OnColumnClicked),
      m_TeamsSink(this, &CStatisticsMenu::OnTeamsClicked),
      m_OkSink(this, &CStatisticsMenu::OnOkClicked),
      m_SaveReplaySink(this, &CStatisticsMenu::OnSaveReplayClicked),
      m_AllyColorSink(this, &CStatisticsMenu::OnAllyColorClicked) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  for (int i = 0; i < kPages; ++i) {
    m_pPageBtns[i] = StatButton(this, StatNumberedName("Page", i), true);
    // The user value holds the button's index; the shared page and column handlers read it to tell
    // the buttons apart.
    m_pPageBtns[i]->SetUserValue(i);
    m_pPageBtns[i]->m_Clicked.Add(&m_PageSink);
  }
  for (int i = 0; i < CStatisticsPlayerRow::kColumns; ++i) {
    m_pColumnBtns[i] = StatButton(this, StatNumberedName("Column", i), true);
    m_pColumnBtns[i]->SetUserValue(i);
    m_pColumnBtns[i]->m_Clicked.Add(&m_ColumnSink);
  }
  m_pAllyColorBtn = new CGuiCheckBox("AllyColorBtn", SRect{0, 0, 24, 24});
  AddChild(m_pAllyColorBtn);
  m_pAllyColorBtn->m_Clicked.Add(&m_AllyColorSink);
  m_pOkBtn = StatButton(this, "OkBtn", false);
  m_pOkBtn->m_Clicked.Add(&m_OkSink);
  m_pSaveReplayBtn = StatButton(this, "SaveReplayBtn", false);
  m_pSaveReplayBtn->m_Clicked.Add(&m_SaveReplaySink);
  m_pTeamsBtn = StatButton(this, "TeamsBtn", true);
  m_pTeamsBtn->m_Clicked.Add(&m_TeamsSink);
  m_bAscending = false;
  for (int& column : m_SortColumn) column = 0;
  for (int& row : m_RowOfPlayer) row = -1;
  LoadLayout(STATISTICSMENU_LAYOUT);
  StatSpanOf(m_pColumnBtns, CStatisticsPlayerRow::kColumns, m_HeadingLeft, m_HeadingRight);
}

// The sinks are members and are destroyed before the base window, so the buttons must let go of
// them first.
CStatisticsMenu::~CStatisticsMenu() {
  for (CGuiButton* button : m_pPageBtns) button->m_Clicked.Remove(&m_PageSink);
  for (CGuiButton* button : m_pColumnBtns) button->m_Clicked.Remove(&m_ColumnSink);
  m_pAllyColorBtn->m_Clicked.Remove(&m_AllyColorSink);
  m_pOkBtn->m_Clicked.Remove(&m_OkSink);
  m_pSaveReplayBtn->m_Clicked.Remove(&m_SaveReplaySink);
  m_pTeamsBtn->m_Clicked.Remove(&m_TeamsSink);
}

// Rows are numbered without gaps while slots may be skipped; m_RowOfPlayer maps a slot to its row,
// or to -1. With only slots 0 and 3 shown, slot 3 gets row 1. The result is false when no player
// is listed. The row count is not reset here, so one call per window is expected.
bool CStatisticsMenu::Fill() {
  for (int slot = 0; slot < kMaxRows; ++slot) {
    m_RowOfPlayer[slot] = -1;
    if (!StatisticsShowsPlayer(slot)) continue;
    if (m_iRows >= kMaxRows) break;
    const int row = m_iRows++;
    m_RowOfPlayer[slot] = row;
    m_Rows[row] = new CStatisticsPlayerRow();
    AddChild(m_Rows[row]);
    m_Rows[row]->SetPlayer(slot);
    m_Summaries[row] = std::make_unique<SPlayerStatSummary>(slot);
    m_Order[row] = row;
  }
  if (m_iRows == 0) return false;

  StatSetText(FindChild("GameTimeLbl", true), StatisticsGameTimeText(panels::GameTime()));
  StatSetText(FindChild("MapNameLbl", true), StatMapName());
  StatSetText(FindChild("Difficulty", true), StatDifficultyName(g_GameControl.GetGameSettings().GetDifficulty()));

  const bool replayOffered = (g_GameControl.GetFlags() & kStatNoReplayFlag) == 0 &&
                             DialogGameMode() == 0 && g_bSpecialScenario == 0;
  m_pSaveReplayBtn->SetVisible(replayOffered);

  // Page 0 starts on column 3, the other pages on column 0 from the constructor. This must be set
  // before OnPageClicked, which reads it for the pressed heading.
  m_SortColumn[0] = 3;
  OnPageClicked(m_pPageBtns[0]);
  if (g_pGui != nullptr) GuiSetFocus(m_pOkBtn);
  return true;
}

INT CStatisticsMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down != 0 && event.dwVirtualKey == kStatKeyEscape) {
    SetDisabled(true);
    return 1;
  }
  return CGuiWindow::OnKeyEvent(event, down);
}

INT CStatisticsMenu::Draw() {
  CountUp();
  return CGuiWindow::Draw();
}

// Runs once per Draw, so the length of the animation is counted in frames. The steps shrink by
// 0.007 from 0.07 until one is no longer above 0.02: the eighth step is 0.021 and those after it
// are 0.014, which reaches 1 on about the 54th draw. The clamp makes the last refresh use the full
// figures, after which the early return leaves the rows alone.
void CStatisticsMenu::CountUp() {
  if (m_fProgress >= 1.0f) return;
  m_fProgress += m_fSpeed;
  if (m_fSpeed > kStatSlowestSpeed) m_fSpeed -= kStatSpeedStep;
  if (m_fProgress > 1.0f) m_fProgress = 1.0f;
  RefreshValues();
}

std::string CStatisticsMenu::CellText(int page, int column, int row) const {
  const SPlayerStatSummary* summary = GetSummary(row);
  return summary != nullptr ? StatisticsCellText(*summary, page, column, m_fProgress) : std::string();
}

// Figures are multiplied by 1000 so that small ones still grow smoothly: a 3 at progress 0.5 is
// about 1500 of 3000. The totals use the final figures, not the counted ones, so a bar grows
// towards its share of the column's largest; that is known only after all rows are read, hence the
// second pass.
void CStatisticsMenu::RefreshValues() {
  LONGLONG largest[CStatisticsPlayerRow::kColumns] = {};
  for (int r = 0; r < m_iRows; ++r) {
    CStatisticsPlayerRow* row = m_Rows[r];
    row->SetColumnCount(StatisticsPageColumns(m_iPage));
    for (int c = 0; c < CStatisticsPlayerRow::kColumns; ++c) {
      const int field = StatisticsCellField(m_iPage, c);
      const LONGLONG v = field >= 0 ? m_Summaries[r]->Field(field) : 0;
      const double scaled = static_cast<double>(v) * 1000.0 * static_cast<double>(m_fProgress) + kXxxRoundBiasDouble;
      row->SetColumnValue(c, static_cast<LONGLONG>(std::llrint(scaled)), CellText(m_iPage, c, r).c_str());
      largest[c] = std::max(largest[c], v * 1000);
    }
  }
  for (int r = 0; r < m_iRows; ++r) {
    for (int c = 0; c < CStatisticsPlayerRow::kColumns; ++c) m_Rows[r]->SetColumnTotal(c, largest[c]);
  }
}

void CStatisticsMenu::LayOutHeadings(int count) {
  StatLayOutSpan(m_pColumnBtns, CStatisticsPlayerRow::kColumns, m_HeadingLeft, m_HeadingRight, count);
}

// Also called directly by Fill. The progress goes back to 0 so that the new page counts up afresh,
// and m_iPage has to be set before RefreshValues and the steps below, which depend on it.
INT CStatisticsMenu::OnPageClicked(CGuiButton* button) {
  if (button == nullptr) return 1;
  const int index = static_cast<int>(button->GetUserValue());
  if (index < 0 || index >= kPages) return 1;
  m_fProgress = 0.0f;
  m_fSpeed = kStatStartSpeed;
  m_iPage = index;
  RefreshValues();
  const int sortColumn = m_SortColumn[m_iPage];
  for (int i = 0; i < CStatisticsPlayerRow::kColumns; ++i) m_pColumnBtns[i]->SetPressed(i == sortColumn);
  for (int i = 0; i < kPages; ++i) m_pPageBtns[i]->SetPressed(i == m_iPage);
  const int columns = StatisticsPageColumns(m_iPage);
  for (int i = 0; i < columns; ++i) StatSetText(m_pColumnBtns[i], panels::UiText(StatisticsHeadingText(m_iPage, i)));
  LayOutHeadings(columns);
  SortByColumn(sortColumn);
  return 1;
}

INT CStatisticsMenu::OnColumnClicked(CGuiButton* button) {
  if (button == nullptr) return 1;
  const int index = static_cast<int>(button->GetUserValue());
  if (index < 0 || index >= CStatisticsPlayerRow::kColumns) return 1;
  // A click on the current sort column flips the direction, while another column starts
  // descending: coming from column 0, two clicks on column 2 give descending, then ascending. The
  // comparison has to come before the new column is stored.
  m_bAscending = index == m_SortColumn[m_iPage] && !m_bAscending;
  m_SortColumn[m_iPage] = index;
  for (int i = 0; i < CStatisticsPlayerRow::kColumns; ++i) m_pColumnBtns[i]->SetPressed(i == index);
  m_pTeamsBtn->SetPressed(false);
  SortByColumn(index);
  return 1;
}

INT CStatisticsMenu::OnTeamsClicked(CGuiButton*) {
  m_pTeamsBtn->SetPressed(true);
  for (CGuiButton* column : m_pColumnBtns) column->SetPressed(false);
  SortByTeam();
  return 1;
}

INT CStatisticsMenu::OnOkClicked(CGuiButton*) {
  SetDisabled(true);
  return 1;
}

INT CStatisticsMenu::OnSaveReplayClicked(CGuiButton*) {
  // The dialog deletes itself when it is done.
  auto* dialog = new CSaveReplayDialog();
  dialog->SetVisible(true);
  return 1;
}

INT CStatisticsMenu::OnAllyColorClicked(CGuiCheckBox*) {
  ApplyBarColors();
  return 1;
}

// With the box checked, the colours follow each player's relation to the local vision id;
// unchecked, they go back to the players' own.
void CStatisticsMenu::ApplyBarColors() {
  const bool byRelation = m_pAllyColorBtn->IsChecked();
  const BYTE vision = CPlayer::GetLocalVisionId();
  for (int r = 0; r < m_iRows; ++r) {
    CStatisticsPlayerRow* row = m_Rows[r];
    const CPlayer* player = CPlayer::Get(row->GetPlayer());
    if (player == nullptr) continue;
    if (!byRelation) {
      row->SetBarColor(kStatOpaque | player->GetColorEntry().dwColor);
      continue;
    }
    // -1 means that no relation colour applies, and the row keeps the colour it has.
    int entry = -1;
    if (row->GetPlayer() == vision) {
      entry = kStatisticsColorSelf;
    } else {
      switch (CPlayer::GetRelation(vision, row->GetPlayer())) {
        case kRelationAlly: entry = kStatisticsColorAlly; break;
        case kRelationNeutral: entry = kStatisticsColorNeutral; break;
        case kRelationEnemy: entry = kStatisticsColorEnemy; break;
        default: break;
      }
    }
    if (entry >= 0) row->SetBarColor(kStatOpaque | StatColorEntry(entry));
  }
}

// Exchange sort over m_Order, which maps a place on the screen to a row; m_Rows itself stays as it
// is. It compares the figures the rows hold at the moment, and equal ones are not swapped.
// Descending with 5, 9, 7: the first pass brings 9 to the front, the second swaps 5 and 7, giving
// rows 1, 2, 0.
void CStatisticsMenu::SortByColumn(int column) {
  for (int i = 0; i < m_iRows; ++i) m_Order[i] = i;
  for (int p = 0; p + 1 < m_iRows; ++p) {
    for (int b = p + 1; b < m_iRows; ++b) {
      const LONGLONG atP = m_Rows[m_Order[p]]->GetColumnValue(column);
      const LONGLONG atB = m_Rows[m_Order[b]]->GetColumnValue(column);
      if (m_bAscending ? atB < atP : atP < atB) std::swap(m_Order[p], m_Order[b]);
    }
  }
  PlaceRows();
}

void CStatisticsMenu::SortByTeam() {
  for (int i = 0; i < m_iRows; ++i) m_Order[i] = i;
  // The cast makes the comparison unsigned, so a negative team number would sort last. A row whose
  // player is not found is grouped with the observers.
  auto team = [this](int row) {
    const CPlayer* player = CPlayer::Get(m_Rows[row]->GetPlayer());
    return player != nullptr ? static_cast<DWORD>(player->GetTeam()) : static_cast<DWORD>(kTeamObservers);
  };
  for (int p = 0; p + 1 < m_iRows; ++p) {
    for (int b = p + 1; b < m_iRows; ++b) {
      if (team(m_Order[b]) < team(m_Order[p])) std::swap(m_Order[p], m_Order[b]);
    }
  }
  PlaceRows();
}

// The space between the two designs is divided for kMaxRows whatever the number of rows, so their
// distance stays the same. With a slot of 60 and a row 50 high, the third row starts at first +
// 120 + 5.
void CStatisticsMenu::PlaceRows() {
  CGuiObject* top = FindChild("TopDesign2", true);
  CGuiObject* bottom = FindChild("BottomDesign", true);
  const INT first = top != nullptr ? top->GetObjectRect().bottom : 0;
  const INT last = bottom != nullptr ? bottom->GetObjectRect().top : 0;
  const INT slot = (last - first) / kMaxRows;
  for (int k = 0; k < m_iRows; ++k) {
    CStatisticsPlayerRow* row = m_Rows[m_Order[k]];
    const SRect r = row->GetObjectRect();
    const INT y = first + k * slot + (slot - r.Height()) / 2;
    row->SetObjectRect(r.left, y, r.right, y + r.Height());
  }
}

// Returns null when there is no player to list; otherwise the caller takes over the new window.
CGuiWindow* MakeEndGameStatistics() {
  auto* menu = new CStatisticsMenu();
  if (!menu->Fill()) {
    delete menu;
    return nullptr;
  }
  return menu;
}

namespace {

// Needed because a pointer to a function returning CGuiWindow* does not convert to one returning
// CGuiObject*.
CGuiObject* MakeEndGameStatisticsObject() { return MakeEndGameStatistics(); }

// The front end's end-game step shows this window.
[[maybe_unused]] const bool g_bStatisticsMenuInstalled = (ui::SetEndGameMenuMaker(&MakeEndGameStatisticsObject), true);

}  // namespace

// Does the same as the initialiser above. A call to it also makes the linker take this object file
// from a static library, which could otherwise leave the initialiser out.
void InstallEndGameStatistics() { ui::SetEndGameMenuMaker(&MakeEndGameStatisticsObject); }
