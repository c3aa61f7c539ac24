/*
 * Lets the player choose which custom games are listed, by region, game type and observers. The
 * constructor makes the controls in code; the first show loads the layout and takes over the
 * controls it finds by name. Each time a hidden dialog is shown, its combos are refilled from the
 * console variables. Every choice carries its value as the item's user data, so a selection is
 * read back without looking at its text. The reading and range helpers also serve the custom game
 * list, which keeps its own filter panel on the same variables.
 */
#include "menus/CustomGameFilterDlg.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/system/XxxSystem.h"
#include "core/system/Countries.h"
#include "files/Console.h"
#include "game/settings/GameSettings.h"
#include "gui/Gui.h"
#include "gui/GuiInteraction.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuText.h"

CMenuScreen* g_pCustomGameFilterDlg = nullptr;

namespace {

CMenuScreen* MakeCustomGameFilterDlg() { return new CCustomGameFilterDlg(); }

std::string FilterText(const char* key) { return XxxGetLocalizedTextC(key, "").GetText(); }

// Without a console nothing is stored. Sixteen bytes hold any 32-bit number: the longest,
// "-2147483648", takes 11 characters and the terminator.
void SetFilterVariable(const char* name, int value) {
  if (g_pConsole == nullptr) return;
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  g_pConsole->SetVariableText(g_pConsole->FindVariable(name), text);
}

// User data is unsigned, so an "any" choice of -1 is held as 0xFFFFFFFF and the cast here turns it
// back into -1. The fallback serves a missing combo and one with nothing selected.
int SelectedData(CGuiComboBox* combo, int fallback) {
  const CGuiItem* item = combo != nullptr ? combo->GetSelectedItem() : nullptr;
  return item != nullptr ? static_cast<int>(item->GetUserData()) : fallback;
}

void AddFilterChoice(CGuiComboBox* combo, const std::string& text, int value) {
  if (CGuiItem* item = combo->AddItem(text.c_str(), nullptr)) item->SetUserData(static_cast<DWORD>(value));
}

}  // namespace

void RegisterCustomGameFilterDlg() { RegisterMenuScreen(&g_pCustomGameFilterDlg, &MakeCustomGameFilterDlg); }

int CustomGameFilterRegion(int stored, int regionCount) { return stored < 0 || stored >= regionCount ? 0 : stored; }
int CustomGameFilterGameType(int stored) { return stored < -1 || stored > 2 ? -1 : stored; }
int CustomGameFilterObservers(int stored) { return stored < -1 || stored > 3 ? -1 : stored; }

// An index of 0 or below counts as not found. The text is read up to its first non-digit, so "2x"
// gives 2 and "x" gives 0; a number beyond a million either way gives 0, which keeps the narrowing
// to int exact.
int CustomGameFilterVariable(const char* name) {
  if (g_pConsole == nullptr) return 0;
  const int index = g_pConsole->FindVariable(name);
  const char* text = index > 0 ? g_pConsole->GetVariableString(index) : nullptr;
  if (text == nullptr) return 0;
  const long value = std::strtol(text, nullptr, 10);
  return value < -1000000 || value > 1000000 ? 0 : static_cast<int>(value);
}

CCustomGameFilterDlg::CCustomGameFilterDlg() : CMenuScreen("CustomGameFilterDlg") {
  SetObjectRect(440, 362, 840, 662);
  // A dialog over the list, not a whole screen: it fills its own
  // background (in the layout's colour), as a plain window does.
  SetBackground(GuiGetControlTexture(39));
  m_pRegion = new CGuiComboBox("RegionCmb", SRect{20, 30, 380, 60});
  m_pGameType = new CGuiComboBox("GameTypeCmb", SRect{20, 90, 380, 120});
  m_pObservers = new CGuiComboBox("ObserversCmb", SRect{20, 150, 380, 180});
  m_pOk = new CGuiButton("OkBtn", SRect{20, 230, 190, 280});
  m_pCancel = new CGuiButton("CancelBtn", SRect{210, 230, 380, 280});
  AddChild(m_pRegion);
  AddChild(m_pGameType);
  AddChild(m_pObservers);
  AddChild(m_pOk);
  AddChild(m_pCancel);
  // The qualified call skips this class's own override, whose work belongs to a finished dialog.
  CGuiWindow::SetVisible(false);
}

// The sinks call back into this object, so they are detached before its members go.
CCustomGameFilterDlg::~CCustomGameFilterDlg() {
  m_OkSink.Reconnect(nullptr);
  m_CancelSink.Reconnect(nullptr);
  m_Closed.Clear();
}

void CCustomGameFilterDlg::SetVisible(bool visible) {
  if (!visible) {
    CMenuScreen::SetVisible(false);
    return;
  }
  if (!m_bLoaded) {
    if (!LoadLayout(CUSTOMGAMEFILTER_LAYOUT)) MenuLogWarning("no filter dialog layout %s", CUSTOMGAMEFILTER_LAYOUT);
    if (g_pInternetMainMenu != nullptr && GetParent() != g_pInternetMainMenu) g_pInternetMainMenu->AddChild(this);
    // A control missing from the layout keeps the one made in the constructor, so the pointers
    // stay usable even when no layout loads. The click sinks are added only after this, so that
    // they sit on the buttons finally chosen.
    if (auto* found = dynamic_cast<CGuiButton*>(FindChild("OkBtn", true))) m_pOk = found;
    if (auto* found = dynamic_cast<CGuiButton*>(FindChild("CancelBtn", true))) m_pCancel = found;
    if (auto* found = dynamic_cast<CGuiComboBox*>(FindChild("RegionCmb", true))) m_pRegion = found;
    if (auto* found = dynamic_cast<CGuiComboBox*>(FindChild("GameTypeCmb", true))) m_pGameType = found;
    if (auto* found = dynamic_cast<CGuiComboBox*>(FindChild("ObserversCmb", true))) m_pObservers = found;
    m_pOk->m_Clicked.Add(&m_OkSink);
    m_pCancel->m_Clicked.Add(&m_CancelSink);
    m_bLoaded = true;
  }
  // A dialog already on screen is not refilled, so showing it again keeps choices the player has
  // not confirmed yet.
  if (!IsVisible()) {
    Fill();
    CMenuScreen::SetVisible(true);
  }
  GuiSetFocus(m_pOk);
  if (GetParent() != nullptr) GetParent()->BringChildToTop(this);
}

// Each combo is cleared first, or a second opening would double its choices. Regions are stored by
// table index, not by flag.
void CCustomGameFilterDlg::Fill() {
  const SXxxRegion* regions = XxxGetRegionTable();
  const int region = CustomGameFilterRegion(CustomGameFilterVariable("g_InetCustomGameFilter_Region"), XXX_REGION_COUNT);
  m_pRegion->Clear();
  for (int k = 0; k < XXX_REGION_COUNT; ++k)
    AddFilterChoice(m_pRegion, k == 0 ? FilterText("Region.Any.Name") : XxxGetRegionName(regions[k].flag).GetText(), k);
  m_pRegion->SelectByData(static_cast<DWORD>(region));
  const int type = CustomGameFilterGameType(CustomGameFilterVariable("g_InetCustomGameFilter_GameType"));
  m_pGameType->Clear();
  AddFilterChoice(m_pGameType, FilterText("GameSettings.Type.Any.Name"), -1);
  for (int t = 0; t <= 2; ++t) AddFilterChoice(m_pGameType, CGameSettings::GetGameTypeName(t), t);
  m_pGameType->SelectByData(static_cast<DWORD>(type));
  const int observers = CustomGameFilterObservers(CustomGameFilterVariable("g_InetCustomGameFilter_Observers"));
  m_pObservers->Clear();
  AddFilterChoice(m_pObservers, FilterText("GameSettings.Observers.Any.Name"), -1);
  for (int o = 0; o <= 3; ++o) AddFilterChoice(m_pObservers, CGameSettings::GetObserversName(o), o);
  m_pObservers->SelectByData(static_cast<DWORD>(observers));
}

INT CCustomGameFilterDlg::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  return MenuPressKeyButton(event, down, m_pOk, m_pCancel) ? 1 : 0;
}

// The variables are written before the listeners are told, because the custom game list answers a
// confirmation by reading them back.
INT CCustomGameFilterDlg::OnOk(CGuiButton*) {
  SetFilterVariable("g_InetCustomGameFilter_Region", SelectedData(m_pRegion, 0));
  SetFilterVariable("g_InetCustomGameFilter_GameType", SelectedData(m_pGameType, -1));
  SetFilterVariable("g_InetCustomGameFilter_Observers", SelectedData(m_pObservers, -1));
  SetVisible(false);
  m_Closed.Broadcast<CCollectAll<INT>>(true);
  return 0;
}

INT CCustomGameFilterDlg::OnCancel(CGuiButton*) {
  SetVisible(false);
  m_Closed.Broadcast<CCollectAll<INT>>(false);
  return 0;
}
