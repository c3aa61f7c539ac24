/*
 * Keeps a small window of further supply lines in step with the player the local user sees for.
 * Refresh reads used and available supply per nation, counts the nations that have either, and
 * passes the count to SetKindCount and then the figures to SetLine. That order matters, because
 * the label a nation's text goes to depends on m_iKindsShown and m_iOtherKind, which must be
 * settled first. Both only move forward, so lines do not shuffle when supply is lost.
 */
#include "game/dialogs/SupplyWindow.h"

#include <algorithm>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "engine/texture/W3Texture.h"
#include "game/players/Player.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/GuiDrawing.h"
#include "gui/controls/GuiLabel.h"

namespace {

CGuiLabel* SupplyLabel(CGuiObject* parent, const char* name) {
  auto* label = new CGuiLabel(name, SRect{0, 0, 60, 16});
  parent->AddChild(label);
  return label;
}

// Available supply is what is provided, capped at the maximum: 30 provided with a maximum of 20
// gives 20. Without a record both figures are 0, which Refresh takes as a nation without supply.
void SupplyOf(const SPlayerRecord* record, int nation, LONG& used, LONG& available) {
  used = record != nullptr ? record->aiHeadroomUsed[nation] : 0;
  available = record != nullptr ? std::min(record->aiHeadroomProvided[nation], record->aiHeadroomMax[nation]) : 0;
}

void SupplyBringToTop(CGuiObject* window) {
  if (window->GetParent() != nullptr) window->GetParent()->BringChildToTop(window);
}

}  // namespace

// The labels must exist before LoadLayout, which places them by name. The line height is read from
// the sizer only afterwards, since until then it has the 16 it was made with.
CSupplyWindow::CSupplyWindow()
    : CGuiWindow(SUPPLYWINDOW_NAME, static_cast<INT>(std::strlen(SUPPLYWINDOW_NAME)), SRect{0, 0, 0, 0}) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  CGuiLabel* sizer = SupplyLabel(this, "Sizer");
  m_pSupply2Lbl = SupplyLabel(this, "Supply2Lbl");
  m_pSupply3Lbl = SupplyLabel(this, "Supply3Lbl");
  m_pSupplyIcon1 = SupplyLabel(this, "Supplyicon1");
  m_pSupplyIcon2 = SupplyLabel(this, "Supplyicon2");
  m_pSupplyIcon3 = SupplyLabel(this, "Supplyicon3");
  for (CGuiLabel* icon : {m_pSupplyIcon1, m_pSupplyIcon2, m_pSupplyIcon3}) icon->SetUserValue(-1);
  // Hidden until a second nation has supply.
  SetVisible(false);
  LoadLayout(SUPPLYWINDOW_LAYOUT);
  m_iLineHeight = sizer->GetObjectRect().Height();
  m_pIconTex = m_pSupplyIcon1->GetBackground();
  // The first frame is the texture itself, which a background with further
  // frames would draw as a row of its pieces: the frame alone is the whole
  // picture as a piece of it.
  if (m_pIconTex != nullptr && m_pIconTex->GetWidth() > 0 && m_pIconTex->GetHeight() > 0) {
    const RECT whole{0, 0, m_pIconTex->GetWidth(), m_pIconTex->GetHeight()};
    // On failure the frame stays null, so an icon for nation 0 is given no background.
    if (XxxFailed(m_pIconTex->GetSubTexture(whole, &m_pFirstFrame))) m_pFirstFrame = nullptr;
  }
  SupplyBringToTop(this);
}

// The icons let go of the first frame before it is released, so none is left pointing at it. Icon
// 1 is left out because ShowIconFrame is never called for it.
CSupplyWindow::~CSupplyWindow() {
  for (CGuiLabel* icon : {m_pSupplyIcon2, m_pSupplyIcon3}) {
    if (icon->GetBackground() == m_pFirstFrame) icon->SetBackground(nullptr);
  }
  if (m_pFirstFrame != nullptr) m_pFirstFrame->Release();
}

// Falls back to 0 without a player or with a nation out of range, so the result can always index
// the supply arrays.
int CSupplyWindow::OwnNation() const {
  const CPlayer* player = CPlayer::Get(CPlayer::GetLocalVisionId());
  const LONG nation = player != nullptr ? player->GetNationId() : 0;
  return nation >= 0 && nation < kHeadroomKindCount ? static_cast<int>(nation) : 0;
}

void CSupplyWindow::Refresh() {
  const CPlayer* player = CPlayer::Get(CPlayer::GetLocalVisionId());
  const SPlayerRecord* record = player != nullptr ? player->SlotRecord() : nullptr;
  LONG used[kHeadroomKindCount] = {};
  LONG available[kHeadroomKindCount] = {};
  int present = 0;
  const int own = OwnNation();
  for (int nation = 0; nation < kHeadroomKindCount; ++nation) {
    SupplyOf(record, nation, used[nation], available[nation]);
    if (used[nation] == 0 && available[nation] == 0) continue;
    ++present;
    // Set once, to the lowest foreign nation with supply at that moment, and then kept: if nation
    // 2 came first, a later nation 1 does not replace it.
    if (m_iOtherKind == -1 && nation != own) m_iOtherKind = nation;
  }
  SetKindCount(present);
  for (int nation = 0; nation < kHeadroomKindCount; ++nation) SetLine(nation, used[nation], available[nation]);
}

void CSupplyWindow::ShowIconFrame(CGuiLabel* icon, int nation) {
  // The icon texture holds one frame per nation; a texture with fewer
  // frames shows none for the others.
  icon->SetBackground(nation == 0 ? m_pFirstFrame : GuiGetTexturePiece(m_pIconTex, nation));
  icon->SetUserValue(nation);
}

void CSupplyWindow::SetKindCount(int count) {
  // Makes growth one-way. As m_iKindsShown starts at 1, a count of 0 or 1 leaves the window
  // hidden.
  if (count <= m_iKindsShown) return;
  const int own = OwnNation();
  const SRect r = GetObjectRect();
  if (count == 2) {
    // Top and bottom move together, so the window shifts up one line at the same height. The third
    // nation undoes this below, but only if the shift took place.
    SetObjectRect(r.left, r.top - m_iLineHeight, r.right, r.bottom - m_iLineHeight);
    ShowIconFrame(m_pSupplyIcon2, own);
    ShowIconFrame(m_pSupplyIcon3, m_iOtherKind);
  } else if (count == 3) {
    if (m_iKindsShown == 2) SetObjectRect(r.left, r.top + m_iLineHeight, r.right, r.bottom + m_iLineHeight);
    ShowIconFrame(m_pSupplyIcon2, m_iOtherKind);
    // The nations 0, 1 and 2 add up to 3, so subtracting two of them leaves the third: own 0 and
    // other 2 give 1.
    ShowIconFrame(m_pSupplyIcon3, 3 - own - m_iOtherKind);
  }
  m_iKindsShown = count;
  SetVisible(true);
  SupplyBringToTop(this);
}

void CSupplyWindow::SetLine(int nation, LONG used, LONG available) {
  // Skipping a nation at 0/0 is what lets its line keep the last text.
  if ((used == 0 && available == 0) || m_iOtherKind == -1) return;
  std::string text = used > available ? SUPPLYWINDOW_RED : "";
  text += std::to_string(used) + "/" + std::to_string(available);
  const int own = OwnNation();
  CGuiLabel* line = nullptr;
  // With two nations the own one takes the first line. With three it gives up its place, and both
  // lines go to the foreign nations.
  if (m_iKindsShown == 2) {
    if (nation == own) line = m_pSupply2Lbl;
    else if (nation == m_iOtherKind) line = m_pSupply3Lbl;
  } else if (m_iKindsShown == 3) {
    if (nation == m_iOtherKind) line = m_pSupply2Lbl;
    else if (nation != own) line = m_pSupply3Lbl;
  }
  if (line != nullptr) line->SetPropertyByName("Text", text.c_str());
}

std::string CSupplyWindow::GetLineText(int index) const {
  const char* text = GetLine(index)->GetText().GetText();
  return text != nullptr ? text : "";
}

int CSupplyWindow::GetIconFrame(int icon) const {
  const CGuiLabel* labels[3] = {m_pSupplyIcon1, m_pSupplyIcon2, m_pSupplyIcon3};
  return icon >= 0 && icon < 3 ? static_cast<int>(labels[icon]->GetUserValue()) : -1;
}
