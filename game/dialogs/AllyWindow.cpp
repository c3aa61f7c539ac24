/*
 * Lets the player set alliance, shared vision and shared control towards each other player and
 * hand out gold, wood and gem. BuildRows creates the rows, and Refresh fills them from the current
 * game state each time the window opens. Clicks change only the controls and the window's pool of
 * resources, an array every row's gift buttons share, so an amount put into one gift is no longer
 * there for another. Nothing is sent until Apply walks the rows and passes their state on;
 * cancelling just hides the window.
 */
#include "game/dialogs/AllyWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/containers/XxxString.h"
#include "game/interface/UiMessages.h"
#include "game/interface/UiSend.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"

namespace {

constexpr DWORD kAllyWindowFlags =
    GAMEDIALOG_HOLD_GAME | GAMEDIALOG_MODAL | GAMEDIALOG_BIND_GROUP | GAMEDIALOG_DESKTOP_WHILE_SHOWN;
// The game type whose teams are fixed.
constexpr int kGameTypeTeamMelee = 2;
// Rows overlap by this much.
constexpr INT kRowOverlap = 5;
// Without "Player1" in the layout.
constexpr INT kDefaultRowX = 30;
constexpr INT kDefaultRowY = 110;
constexpr INT kDefaultGap = 15;
constexpr INT kDefaultMargin = 15;
constexpr DWORD kOpaque = 0xFF000000u;
// Resource kinds in the order of the gift buttons, paired by index with the names below. They also
// index the pool, so it needs an entry for the largest of them.
constexpr int kGiftKinds[3] = {kGiftGold, kGiftWood, kGiftGem};
constexpr const char* kGiftNames[3] = {"Gold", "Wood", "Gem"};
constexpr const char* kRaceLabels[kPlayerRaceCount] = {"HumanRaceLbl", "BeastRaceLbl", "FallenRaceLbl"};

// Column of a resource kind in the icon table.
int GiftColumn(int kind) { return kind == kGiftGem ? 2 : kind; }

// Appends one code of up to 0xFFFF as UTF-8 in one, two or three bytes. The icon codes from 0xE000
// on take three: 0xE007 becomes EE 80 87.
void AppendUtf8(std::string& out, DWORD code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Without a local player the answer is no, so the rows stay usable.
bool LocalIsObserver() {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  return local != nullptr && local->IsExistingObserver();
}

bool IsDefeated(int id) {
  const CPlayer* player = CPlayer::Get(id);
  return player != nullptr && player->HasFlag(kPlayerFlagDefeated);
}

const CGameSettings& Settings() { return g_GameControl.GetGameSettings(); }

CGuiCheckBox* MakeCheckBox(CGuiObject* parent, const char* name) {
  auto* box = new CGuiCheckBox(name, SRect{0, 0, 20, 20});
  parent->AddChild(box);
  return box;
}

// A whole amount of a resource: the float plus 0.4995, to the nearest.
int WholeAmount(float value) { return static_cast<int>(std::lrint(static_cast<double>(value) + 0.4995)); }

}  // namespace

// Icons are font characters, three races to a column: column 2 and race 1 give 0xE000 + 7. A race
// of 3 would land on the next column's first icon, so callers limit the race beforehand.
std::string ResourceIconText(int column, int race) {
  std::string out;
  AppendUtf8(out, 0xE000u + static_cast<DWORD>(3 * column + race));
  return out;
}

// The local player's race, which picks the look of the gift icons; a missing player or unknown
// race counts as 0.
int HudSkinRace() {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  const LONG race = local != nullptr ? local->GetNationId() : 0;
  return race >= 0 && race < kPlayerRaceCount ? static_cast<int>(race) : 0;
}

// ---- the gift button ----------------------------------------------------------

CResourceGiftButton::CResourceGiftButton(const char* name, int kind, int* pool)
    : CGuiButton(name, SRect{0, 0, 60, 20}), m_nKind(static_cast<BYTE>(kind)), m_pPool(pool) {
  // Writes the icon and a zero as the button's text. It reads the kind, which the initialiser list
  // has already set.
  SetAmount(0);
  m_bChanged = false;
}

// Left empty because OnMouseEvent does the work: it needs the modifier keys and the right button
// as well.
void CResourceGiftButton::OnClick(const SGuiMouseEvent&) {}

INT CResourceGiftButton::OnMouseEvent(const SGuiMouseEvent& event) {
  if (IsDisabled() || m_pPool == nullptr) return 1;
  const bool ctrl = event.abModifiers[0] != 0;
  const bool shift = event.abModifiers[1] != 0;
  // Shift wins when both keys are held.
  const int step = shift ? 10 : (ctrl ? 1000 : 100);
  int& pool = m_pPool[m_nKind];
  if (event.bLeftPressed != 0) {
    // Takes no more than the pool holds, and nothing from a pool at or below zero: with 250 left,
    // three plain clicks move 100, 100 and 50. Pool and gifts together keep the same sum, here and
    // for the right button below.
    const int moved = std::max(0, std::min(step, pool));
    pool -= moved;
    SetAmount(m_nAmount + moved);
    m_bChanged = true;
  }
  if (event.bRightPressed != 0) {
    const int moved = std::max(0, std::min(step, m_nAmount));
    pool += moved;
    SetAmount(m_nAmount - moved);
    m_bChanged = true;
  }
  return 1;
}

// Changes the shown amount alone. The pool is the caller's business: OnMouseEvent adjusts it
// alongside, and the window's Refresh reloads it after the rows have zeroed their gifts.
void CResourceGiftButton::SetAmount(int amount) {
  m_nAmount = amount;
  const std::string text = ResourceIconText(GiftColumn(m_nKind), HudSkinRace()) + " " + std::to_string(amount);
  SetPropertyByName("Text", text.c_str());
}

// ---- a row ------------------------------------------------------------------------

CAllyWindowRow::CAllyWindowRow(int* pool)
    : CGuiWindow("PlayerRow", 9, SRect{0, 0, 500, 40}), m_pPool(pool), m_AllySink(this, &CAllyWindowRow::OnAllyClicked) {
  m_CloseButton.SetVisible(false);
  m_pName = new CGuiLabel("Name", SRect{0, 0, 120, 20});
  AddChild(m_pName);
  m_pAlly = MakeCheckBox(this, "Ally");
  m_pVision = MakeCheckBox(this, "Vision");
  m_pUnit = MakeCheckBox(this, "Unit");
  for (int i = 0; i < 3; ++i) {
    m_apGifts[i] = new CResourceGiftButton(kGiftNames[i], kGiftKinds[i], pool);
    AddChild(m_apGifts[i]);
  }
  m_pAlly->m_Clicked.Add(&m_AllySink);
}

// The sink is a member of the row, so it is taken off the check box before it goes; otherwise the
// box would keep a dangling pointer.
CAllyWindowRow::~CAllyWindowRow() { m_pAlly->m_Clicked.Remove(&m_AllySink); }

void CAllyWindowRow::Setup(int slot, bool observer, bool locked) {
  const CPlayer* own = CPlayer::Get(slot);
  const CPlayer* p = own;
  // A player who impersonates another is shown with the other's name, colour and race, and the
  // row's id, which Apply sends, is the other's too. The row's name keeps the real slot, which is
  // what FindRow looks for.
  if (own != nullptr && own->GetImpersonated() < kPlayerNone) p = CPlayer::Get(own->GetImpersonated());
  if (p == nullptr) p = own;
  m_nPlayerId = p != nullptr ? p->GetId() : static_cast<BYTE>(slot);
  char name[24];
  std::snprintf(name, sizeof(name), "PlayerRow%d", slot);
  m_Name = name;
  for (CGuiCheckBox* box : {m_pAlly, m_pVision, m_pUnit}) box->SetPropertyByName("Text", "");
  CXxxString shown(p != nullptr ? p->GetName() : "");
  // Cuts the name to the label's width, so the row's layout has to be loaded before Setup runs.
  GuiFitText(shown, m_pName->GetObjectRect().Width(), m_pName->GetFont());
  m_pName->SetPropertyByName("Text", shown.GetText());
  // This label and the race labels below come from the layout alone; where one is missing, it is
  // passed over.
  if (CGuiObject* colour = FindChild("PlayerColorLbl", true); colour != nullptr && p != nullptr) {
    colour->SetBackgroundColor(kOpaque | p->GetDisplayColorEntry().dwColor);
  }
  const LONG race = p != nullptr ? p->GetNationId() : 0;
  const int shownRace = race >= 0 && race < kPlayerRaceCount ? static_cast<int>(race) : 0;
  for (int i = 0; i < kPlayerRaceCount; ++i) {
    if (CGuiObject* label = FindChild(kRaceLabels[i], true)) label->SetVisible(i == shownRace);
  }
  if (observer) {
    DisableAll();
  } else if (locked) {
    m_pAlly->SetDisabled(true);
  }
}

// Reads relation, vision and control as the viewed player grants them to the row's player, and
// drops any unsent edits.
void CAllyWindowRow::Refresh() {
  const BYTE view = ui::ViewPlayer();
  const bool locked = Settings().GetType() == kGameTypeTeamMelee || Settings().IsLockTeams();
  const bool allied = CPlayer::GetRelation(view, m_nPlayerId) == kRelationAlly;
  m_pAlly->SetChecked(allied);
  m_pAlly->SetDisabled(locked);
  m_pVision->SetChecked(CPlayer::GetVisionGives(view, m_nPlayerId) != 0);
  m_pVision->SetDisabled(locked);
  m_pUnit->SetChecked(CPlayer::GetControlGives(view, m_nPlayerId) != 0);
  // Control can be shared only with an ally, and not while teams are locked.
  m_pUnit->SetDisabled(locked || !allied);
  for (CResourceGiftButton* gift : m_apGifts) gift->SetAmount(0);
  // Has to stay last: the SetDisabled calls above would switch the boxes on again.
  if (LocalIsObserver() || IsDefeated(view) || IsDefeated(m_nPlayerId)) DisableAll();
}

void CAllyWindowRow::DisableAll() {
  for (CGuiCheckBox* box : {m_pAlly, m_pVision, m_pUnit}) box->SetDisabled(true);
  for (CResourceGiftButton* gift : m_apGifts) gift->SetDisabled(true);
  const char* text = m_pName->GetText().GetText();
  if (text == nullptr) text = "";
  // Setup and every Refresh can come through here, so the mark is added only if the name doesn't
  // already start with it.
  if (std::strncmp(text, ALLYWINDOW_DISABLED_MARK, std::strlen(ALLYWINDOW_DISABLED_MARK)) != 0) {
    const std::string marked = std::string(ALLYWINDOW_DISABLED_MARK) + text;
    m_pName->SetPropertyByName("Text", marked.c_str());
  }
}

// Ticking Ally also ticks Vision and frees Unit; unticking it clears both and blocks Unit. Unit
// starts unticked either way, so shared control always takes a click of its own.
INT CAllyWindowRow::OnAllyClicked(CGuiCheckBox*) {
  const bool allied = m_pAlly->IsChecked();
  m_pVision->SetChecked(allied);
  m_pUnit->SetChecked(false);
  m_pUnit->SetDisabled(!allied);
  return 1;
}

// ---- the window -----------------------------------------------------------------

CAllyWindow::CAllyWindow()
    : CGameDialog(CXxxString(ALLYWINDOW_NAME), CXxxString(ALLYWINDOW_LAYOUT), kAllyWindowFlags),
      m_OkSink(this, &CAllyWindow::OnOkClicked),
      m_CancelSink(this, &CAllyWindow::OnCancelClicked) {
  m_pOkButton = new CGuiButton("OK", SRect{30, 160, 130, 190});
  AddChild(m_pOkButton);
  m_pCancelButton = new CGuiButton("Cancel", SRect{150, 160, 250, 190});
  AddChild(m_pCancelButton);
  m_pOkButton->m_Clicked.Add(&m_OkSink);
  m_pCancelButton->m_Clicked.Add(&m_CancelSink);
  EnsureLayoutLoaded();
}

// Both sinks are members of this window and must leave the buttons' lists before they are
// destroyed.
CAllyWindow::~CAllyWindow() {
  m_pOkButton->m_Clicked.Remove(&m_OkSink);
  m_pCancelButton->m_Clicked.Remove(&m_CancelSink);
}

INT CAllyWindow::OnOkClicked(CGuiButton*) {
  Apply();
  return 1;
}

// Sends nothing. The edits left in the controls are overwritten when the window is next shown.
INT CAllyWindow::OnCancelClicked(CGuiButton*) {
  SetVisible(false);
  return 1;
}

void CAllyWindow::OnCancel() { SetVisible(false); }

void CAllyWindow::OnOk() { Apply(); }

void CAllyWindow::SetVisible(bool visible) {
  // Only the step from hidden to shown reloads the rows. Showing a window that is already open
  // must not wipe the choices the player hasn't confirmed.
  if (visible && !IsVisible()) Refresh();
  CGameDialog::SetVisible(visible);
}

// Matches the name Setup gave the row. Null for a slot without a row, such as the local player's.
CAllyWindowRow* CAllyWindow::FindRow(int slot) {
  char name[24];
  std::snprintf(name, sizeof(name), "PlayerRow%d", slot);
  for (CAllyWindowRow* row : m_Rows) {
    if (std::strcmp(row->GetName().GetText(), name) == 0) return row;
  }
  return nullptr;
}

void CAllyWindow::BuildRows() {
  CXxxString rowLayout;
  GuiReadFile(ALLYWINDOW_ROW_LAYOUT, rowLayout);
  INT x = kDefaultRowX, y = kDefaultRowY, gap = kDefaultGap, margin = kDefaultMargin;
  const SRect client = GetClientRect();
  // The layout's "Player1" serves as the pattern for the first row's place and the spacing around
  // the buttons. It is measured before the buttons move: with its bottom at 150 and the OK
  // button's top at 160, the gap is 10.
  if (CGuiObject* first = FindChild("Player1", true)) {
    const SRect r = first->GetObjectRect();
    x = r.left;
    y = r.top;
    gap = m_pOkButton->GetObjectRect().top - r.bottom;
    margin = client.bottom - m_pOkButton->GetObjectRect().bottom;
  }
  const bool observer = LocalIsObserver();
  const bool locked = Settings().GetType() == kGameTypeTeamMelee;
  for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
    const CPlayer* player = CPlayer::Get(slot);
    if (player == nullptr || !player->IsValid() || !player->HasFlag(kPlayerFlagExisting)) continue;
    if (player->IsExistingObserver()) continue;
    const DWORD type = player->GetType();
    const bool computer = type == kPlayerTypeSkirmishAI || type == kPlayerTypeCampaignAI;
    // Computer players and remote people get a row; the local player doesn't need one.
    if (!computer && player->GetLocation() != kPlayerRemote) continue;
    auto* row = new CAllyWindowRow(m_Pool);
    AddChild(row);
    // Comes before Setup, which looks up labels by name and measures the name label. If the file
    // gave no text, the row keeps its built-in size.
    if (rowLayout.GetLength() > 0) row->LoadXmlText(rowLayout.GetText());
    row->Setup(slot, observer, locked);
    row->Refresh();
    const SRect r = row->GetObjectRect();
    row->SetObjectRect(x, y, x + r.Width(), y + r.Height());
    m_Rows.push_back(row);
    // The next row starts 5 above this one's bottom: rows 40 high from 110 on start at 110, 145
    // and 180.
    y += r.Height() - kRowOverlap;
  }
  for (CGuiButton* button : {m_pOkButton, m_pCancelButton}) {
    const SRect r = button->GetObjectRect();
    // The buttons move to the gap below y, keeping their left edge and size. With no rows, y is
    // still the first row's top.
    button->SetObjectRect(r.left, y + gap, r.left + r.Width(), y + gap + r.Height());
  }
  const SRect outer = GetObjectRect();
  // What the window's border adds to the client height, taken before resizing. An OK button ending
  // at 225, a margin of 15 and a frame of 20 give a height of 260.
  const INT frame = outer.Height() - GetClientRect().Height();
  const INT height = m_pOkButton->GetObjectRect().bottom + margin + frame;
  SRect rect{outer.left, outer.top, outer.right, outer.top + height};
  if (CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr) {
    const SRect d = desktop->GetObjectRect();
    // Centres the window within the desktop's size, measured from 0, 0. Without a desktop it keeps
    // its upper left corner.
    rect.AlignIn(SRect{0, 0, d.Width(), d.Height()}, GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER);
  }
  SetObjectRect(rect.left, rect.top, rect.right, rect.bottom);
}

void CAllyWindow::Refresh() {
  for (CAllyWindowRow* row : m_Rows) row->Refresh();
  const BYTE view = ui::ViewPlayer();
  // Refilled once all gifts are back at zero, so that the pool stands for everything the viewed
  // player has.
  for (int kind : kGiftKinds) m_Pool[kind] = WholeAmount(CPlayer::GetResource(view, kind));
}

// Sends every row in full, changed or not, including gifts of 0. A box that isn't ticked is sent
// as well: an unticked Ally means enemy, with no neutral choice.
void CAllyWindow::Apply() {
  for (CAllyWindowRow* row : m_Rows) {
    const BYTE id = row->GetPlayerId();
    for (int i = 0; i < 3; ++i) {
      ui::GiveResources(id, static_cast<BYTE>(kGiftKinds[i]), row->GetGift(i)->GetAmount());
    }
    ui::SetRelation(id, row->GetAlly()->IsChecked() ? kRelationAlly : kRelationEnemy);
    ui::SetSharedVision(id, row->GetVision()->IsChecked() ? 1 : 0);
    ui::SetSharedControl(id, row->GetUnit()->IsChecked() ? 1 : 0);
  }
  SetVisible(false);
}
