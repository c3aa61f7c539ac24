/*
 * Shows a row of figures per listed player, and keeps the rows' columns aligned while the numbers
 * grow. The window's constructor loads its layout and calls Rebuild, which picks the players,
 * creates a row for each and stacks them under the title; Refresh then has every row read its
 * player's figures again and spreads the widest tab size and text width over all rows. A row
 * stores just its slot number and looks the player up on each update, so it holds no player
 * pointer that could go stale.
 */
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/AlliedResourceWindow.h"

#include <algorithm>
#include <cstring>

#include "core/containers/XxxString.h"
#include "core/system/FloatRounding.h"
#include "engine/texture/W3Texture.h"
#include "game/dialogs/AllyWindow.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "game/session/GameControl.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"

namespace {

constexpr DWORD kAlliedOpaque = 0xFF000000u;
constexpr int kAlliedModeReplay = 2;
// The frame of the background whose height closes the window below.
constexpr INT kAlliedBottomFrame = 5;
// The columns of the icon table: gold, wood, gem, supply.
constexpr int kAlliedColumns = 4;
// Resource kinds for icon columns 0 to 2. Column and kind differ for the third, which shows kind
// 3; the fourth column is supply and has no entry here.
constexpr int kAlliedResources[3] = {0, 1, 3};
constexpr char kAlliedRowName[] = "AlliedResourceRow";

INT AlliedMeasure(const CGuiLabel* label, const std::string& text, INT tabSize) {
  return GuiMeasureText(label->GetFont(), text.c_str(), -1, tabSize, 0).x;
}

// A nation usable as an icon table index: a missing player or a number out of range falls back to
// 0.
int AlliedNation(const CPlayer* player) {
  const LONG nation = player != nullptr ? player->GetNationId() : 0;
  return nation >= 0 && nation < kPlayerRaceCount ? static_cast<int>(nation) : 0;
}

}  // namespace

LONG AlliedResourceFigure(float amount) { return XxxCheckedFloatToInt(amount + kXxxRoundDownBias); }

// Both results are zeroed first, so a free slot, a player without a record or a nation outside the
// headroom arrays reads as 0/0. With 120 provided and a maximum of 100, available is 100.
void AlliedResourceSupply(int player, LONG& used, LONG& available) {
  used = 0;
  available = 0;
  const CPlayer* p = CPlayer::Get(player);
  const SPlayerRecord* record = p != nullptr ? p->SlotRecord() : nullptr;
  if (record == nullptr) return;
  const LONG nation = p->GetNationId();
  if (nation < 0 || nation >= kHeadroomKindCount) return;
  used = record->aiHeadroomUsed[nation];
  available = std::min(record->aiHeadroomProvided[nation], record->aiHeadroomMax[nation]);
}

// ---- a row ------------------------------------------------------------------------

CAlliedResourceRow::CAlliedResourceRow(int slot)
    : CGuiWindow(kAlliedRowName, static_cast<INT>(std::strlen(kAlliedRowName)), SRect{0, 0, 300, 22}),
      m_iPlayer(static_cast<BYTE>(slot)) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  m_pResourceLbl = new CGuiLabel("ResourceLbl", SRect{0, 0, 200, 22});
  AddChild(m_pResourceLbl);
  m_pColorLbl = new CGuiLabel("PlayerColorLbl", SRect{0, 0, 12, 12});
  AddChild(m_pColorLbl);
  m_pNameLbl = new CGuiLabel("PlayerNameLbl", SRect{0, 0, 80, 22});
  AddChild(m_pNameLbl);
  // The layout comes before the texts because the name is cut to the label's width and font, and
  // the figures are measured in the label's font.
  LoadLayout(ALLIEDRESOURCE_ROW_LAYOUT);
  UpdateText();
  const CPlayer* player = CPlayer::Get(slot);
  if (player == nullptr) return;
  // The colour table's value gets full alpha, whatever its top byte holds.
  m_pColorLbl->SetBackgroundColor(kAlliedOpaque | player->GetColorEntry().dwColor);
  CXxxString name(player->GetName());
  GuiFitText(name, m_pNameLbl->GetObjectRect().Width(), m_pNameLbl->GetFont());
  m_pNameLbl->SetPropertyByName("Text", name.GetText());
}

// Each call sets the tab size from this row's parts alone, undoing a size shared with other rows;
// Refresh therefore evens the sizes out afterwards. Parts 60, 48, 52 and 40 wide give a tab size
// of 60 + 15 = 75.
void CAlliedResourceRow::UpdateText() {
  const int nation = AlliedNation(CPlayer::Get(m_iPlayer));
  std::string parts[kAlliedColumns];
  for (int i = 0; i < 3; ++i) {
    parts[i] = ResourceIconText(i, nation) + " " +
               std::to_string(AlliedResourceFigure(CPlayer::GetResource(m_iPlayer, kAlliedResources[i])));
  }
  LONG used = 0;
  LONG available = 0;
  AlliedResourceSupply(m_iPlayer, used, available);
  parts[3] = ResourceIconText(3, nation) + " " + std::to_string(used) + "/" + std::to_string(available);
  std::string text;
  INT widest = 0;
  for (int i = 0; i < kAlliedColumns; ++i) {
    widest = std::max(widest, AlliedMeasure(m_pResourceLbl, parts[i], GetTabSize()));
    text += parts[i];
    if (i + 1 < kAlliedColumns) text += '\t';
  }
  m_pResourceLbl->SetPropertyByName("Text", text.c_str());
  SetTabSize(widest + kAlliedResourceTabPadding);
}

INT CAlliedResourceRow::GetTextWidth() const { return AlliedMeasure(m_pResourceLbl, GetText(), GetTabSize()); }

// Just the figures' label grows with the row; the colour and name labels keep their places.
void CAlliedResourceRow::Widen(INT pixels) {
  const SRect r = GetObjectRect();
  SetObjectRect(r.left, r.top, r.right + pixels, r.bottom);
  const SRect l = m_pResourceLbl->GetObjectRect();
  m_pResourceLbl->SetObjectRect(l.left, l.top, l.right + pixels, l.bottom);
}

void CAlliedResourceRow::SetTabSize(INT tabSize) { m_pResourceLbl->SetPropertyByName("TabSize", tabSize); }

INT CAlliedResourceRow::GetTabSize() const { return m_pResourceLbl->GetTabSize(); }

std::string CAlliedResourceRow::GetText() const {
  const char* text = m_pResourceLbl->GetText().GetText();
  // A std::string must not be built from a null pointer, so a label without text gives an empty
  // one.
  return text != nullptr ? text : "";
}

// ---- the window -------------------------------------------------------------------

CAlliedResourceWindow::CAlliedResourceWindow()
    : CGuiWindow(ALLIEDRESOURCE_NAME, static_cast<INT>(std::strlen(ALLIEDRESOURCE_NAME)), SRect{0, 0, 0, 0}) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  m_pTitleLbl = new CGuiLabel("TitleLbl", SRect{0, 0, 0, 0});
  AddChild(m_pTitleLbl);
  LoadLayout(ALLIEDRESOURCE_LAYOUT);
  // Needs the loaded layout, since the rows start at the title's bottom edge.
  Rebuild();
  SetVisible(false);
}

CAlliedResourceWindow::~CAlliedResourceWindow() { DestroyRows(); }

// The window owns the rows it made with new. The list is emptied too, so that Refresh can't reach
// a deleted row.
void CAlliedResourceWindow::DestroyRows() {
  for (CAlliedResourceRow* row : m_Rows) delete row;
  m_Rows.clear();
}

void CAlliedResourceWindow::Rebuild() {
  const bool multiplayer = g_GameControl.IsMultiplayer();
  // Leaves before the old rows are deleted, so outside these modes whatever rows exist stay as
  // they are.
  if (!multiplayer && DialogGameMode() != kAlliedModeReplay) return;
  DestroyRows();
  INT y = m_pTitleLbl->GetObjectRect().bottom;
  const CPlayer* vision = CPlayer::Get(CPlayer::GetLocalVisionId());
  for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
    const CPlayer* player = CPlayer::Get(slot);
    if (!player->IsValid() || !player->HasFlag(kPlayerFlagExisting)) continue;
    const DWORD type = player->GetType();
    // Computer players pass wherever they run; others must be remote, which leaves out the person
    // at this machine.
    if (type != kPlayerTypeSkirmishAI && type != kPlayerTypeCampaignAI && player->GetLocation() != kPlayerRemote)
      continue;
    // Friendship is asked from the listed player's side. Without a player to see for, a
    // multiplayer game lists nobody; a replay skips this test.
    if (multiplayer && (vision == nullptr || !player->IsFriendOf(*vision))) continue;
    auto* row = new CAlliedResourceRow(slot);
    AddChild(row);
    m_Rows.push_back(row);
    const SRect r = row->GetObjectRect();
    // Rows keep their layout's left, right and height and are stacked without gaps: under a title
    // ending at 20, rows 22 high cover 20 to 42 and 42 to 64.
    row->SetObjectRect(r.left, y, r.right, y + r.Height());
    y += r.Height();
  }
  CW3Texture* background = GetBackground();
  const INT closing = background != nullptr && background->GetFrameCount() > kAlliedBottomFrame ? background->GetHeight() : 0;
  const SRect outer = GetObjectRect();
  const INT clientTop = GetClientRect().top;
  // The stack's end is counted from the client area's top, so that offset is added: rows ending at
  // 64, a client top of 4 and a closing piece of 10 make the window 78 high.
  SetObjectRect(outer.left, outer.top, outer.right, outer.top + y + clientTop + closing);
}

void CAlliedResourceWindow::Refresh() {
  if (m_Rows.empty()) return;
  // The starting width is taken from the first row's text before it is updated; later growth is
  // counted from there.
  if (m_iTextWidth == 0) m_iTextWidth = m_Rows.front()->GetTextWidth();
  INT widest = 0;
  INT tab = 0;
  for (CAlliedResourceRow* row : m_Rows) {
    row->UpdateText();
    widest = std::max(widest, row->GetTextWidth());
    tab = std::max(tab, row->GetTabSize());
  }
  // A second pass, because the largest tab size is known only after every row has been updated.
  for (CAlliedResourceRow* row : m_Rows) row->SetTabSize(tab);
  const INT grow = widest - m_iTextWidth;
  if (grow <= 0) return;
  for (CAlliedResourceRow* row : m_Rows) row->Widen(grow);
  const SRect outer = GetObjectRect();
  // The left edge moves out and the right edge stays. From a width of 200, a widest text of 230
  // moves it 30 to the left; a later 210 gives -20 and returns above, so the window doesn't shrink
  // back.
  SetObjectRect(outer.left - grow, outer.top, outer.right, outer.bottom);
  const SRect title = m_pTitleLbl->GetObjectRect();
  m_pTitleLbl->SetObjectRect(title.left, title.top, title.right + grow, title.bottom);
  m_iTextWidth += grow;
}
