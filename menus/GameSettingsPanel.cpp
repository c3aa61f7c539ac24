/*
 * Ties the controls of a settings window to a CGameSettings object, in both directions. Attach
 * finds the controls and connects their events, Refresh copies the settings into them, the change
 * handlers write single values back at once, and Apply writes everything together. The game type
 * on show, m_nShownType, steers the rest: it decides what the team list holds and which controls
 * SetLocked opens. A set m_pWindow means that all required controls were found, and the methods
 * that use those controls directly check it first.
 */
#include "menus/GameSettingsPanel.h"

#include <string>

#include "game/gamefiles/GameFile.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gui/GuiText.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/MenuText.h"
#include "net/NetSystem.h"

namespace {

// The value of the list's selected entry; -1 without one.
int SelectedValue(const CGuiComboBox* box) {
  // Covers a missing list as well as a list without a selection. Callers take -1 as "leave the
  // setting alone".
  const CGuiItem* item = box != nullptr ? box->GetSelectedItem() : nullptr;
  return item != nullptr ? static_cast<int>(item->GetUserData()) : -1;
}

// The number travels as the item's user data, so it is read back from there and the text shown can
// be in any wording.
void AddValue(CGuiComboBox* box, const std::string& text, int value) {
  box->AddItem(text.c_str(), nullptr)->SetUserData(static_cast<DWORD>(value));
}

// Null both when there is no such child and when it is of another class; Attach reports the two
// alike.
template <class T>
T* FindControl(CGuiWindow* window, const char* name) {
  return dynamic_cast<T*>(window->FindChild(name, true));
}

// Accepts null, so callers need not test the control first.
void Disable(CGuiObject* control, bool disabled) {
  if (control != nullptr) control->SetDisabled(disabled);
}

}  // namespace

// The bindings only learn their handler here; they are connected to no event until Attach gives
// them one.
CGameSettingsPanel::CGameSettingsPanel()
    : m_BasicOptionsBinding(this, &CGameSettingsPanel::OnBasicOptions),
      m_AdvancedOptionsBinding(this, &CGameSettingsPanel::OnAdvancedOptions),
      m_GameTypeBinding(this, &CGameSettingsPanel::OnGameTypeChanged),
      m_NumTeamsBinding(this, &CGameSettingsPanel::OnNumTeamsChanged),
      m_SpeedBinding(this, &CGameSettingsPanel::OnSpeedChanged),
      m_ObserversBinding(this, &CGameSettingsPanel::OnObserversChanged),
      m_VisibilityBinding(this, &CGameSettingsPanel::OnVisibilityChanged),
      m_FullSharedUnitControlBinding(this, &CGameSettingsPanel::OnFullSharedUnitControlChanged),
      m_LockTeamsBinding(this, &CGameSettingsPanel::OnLockTeamsChanged) {}

CGameSettingsPanel::~CGameSettingsPanel() = default;

// Resolved anew on each call, so without an object of its own the panel reads and writes the
// current settings of the game control directly.
CGameSettings& CGameSettingsPanel::Settings() const {
  return m_pSettings != nullptr ? *m_pSettings : g_GameControl.GetGameSettings();
}

void CGameSettingsPanel::DisconnectAll() {
  m_BasicOptionsBinding.Reconnect(nullptr);
  m_AdvancedOptionsBinding.Reconnect(nullptr);
  m_GameTypeBinding.Reconnect(nullptr);
  m_NumTeamsBinding.Reconnect(nullptr);
  m_SpeedBinding.Reconnect(nullptr);
  m_ObserversBinding.Reconnect(nullptr);
  m_VisibilityBinding.Reconnect(nullptr);
  m_FullSharedUnitControlBinding.Reconnect(nullptr);
  m_LockTeamsBinding.Reconnect(nullptr);
}

// The events are disconnected before the pointers are dropped, so no handler runs for a window the
// panel has left. The game kind, the record, the shown type and the lock flags keep their values,
// and the window's visibility is not changed.
void CGameSettingsPanel::Detach() {
  DisconnectAll();
  m_pWindow = nullptr;
  m_pBasicWnd = m_pAdvancedWnd = nullptr;
  m_pBasicOptionsBtn = m_pAdvancedOptionsBtn = nullptr;
  m_pGameNameTxt = m_pGameDescTxt = nullptr;
  m_pGameTypeCmb = m_pNumTeamsCmb = m_pObserversCmb = m_pVisibilityCmb = nullptr;
  m_pGameSpeedScr = nullptr;
  m_pGameSpeedTagLbl2 = nullptr;
  m_pFullSharedUnitControlChk = m_pLockTeamsChk = m_pPrivateGameChk = nullptr;
}

// Starts from a detached panel, so a failed call leaves nothing of the former window behind. The
// two pages, their buttons and PrivateGameChk are optional; the ten controls in the table below
// are not, and the first one missing makes the call fail. The controls are connected and prepared
// here but not filled, which is left to Refresh.
bool CGameSettingsPanel::Attach(CGuiWindow* window, int gameKind, bool campaign) {
  Detach();
  m_nGameKind = gameKind;
  m_bCampaign = campaign;
  if (window == nullptr) return false;
  m_pBasicWnd = window->FindChild("BasicWnd", true);
  m_pAdvancedWnd = window->FindChild("AdvancedWnd", true);
  m_pBasicOptionsBtn = FindControl<CGuiButton>(window, "BasicOptionsBtn");
  m_pAdvancedOptionsBtn = FindControl<CGuiButton>(window, "AdvancedOptionsBtn");
  m_pGameTypeCmb = FindControl<CGuiComboBox>(window, "GameTypeCmb");
  m_pNumTeamsCmb = FindControl<CGuiComboBox>(window, "NumTeamsCmb");
  if (CGuiObject* unused = window->FindChild("GameNameTxt_2", true)) unused->SetVisible(false);
  m_pGameNameTxt = FindControl<CGuiTextBox>(window, "GameNameTxt");
  m_pGameDescTxt = FindControl<CGuiTextBox>(window, "GameDescTxt");
  m_pGameSpeedScr = FindControl<CGuiScrollBar>(window, "GameSpeedScr");
  m_pGameSpeedTagLbl2 = FindControl<CGuiLabel>(window, "GameSpeedTagLbl2");
  m_pObserversCmb = FindControl<CGuiComboBox>(window, "ObserversCmb");
  m_pVisibilityCmb = FindControl<CGuiComboBox>(window, "VisibilityCmb");
  m_pFullSharedUnitControlChk = FindControl<CGuiCheckBox>(window, "FullSharedUnitControlChk");
  m_pLockTeamsChk = FindControl<CGuiCheckBox>(window, "LockTeamsChk");
  m_pPrivateGameChk = FindControl<CGuiCheckBox>(window, "PrivateGameChk");

  // The controls are of different classes and are merely compared with null, which is why the
  // table holds them as plain void pointers.
  const struct {
    const char* name;
    const void* control;
  } required[] = {{"GameNameTxt", m_pGameNameTxt},
                  {"GameDescTxt", m_pGameDescTxt},
                  {"GameTypeCmb", m_pGameTypeCmb},
                  {"NumTeamsCmb", m_pNumTeamsCmb},
                  {"GameSpeedScr", m_pGameSpeedScr},
                  {"GameSpeedTagLbl2", m_pGameSpeedTagLbl2},
                  {"ObserversCmb", m_pObserversCmb},
                  {"VisibilityCmb", m_pVisibilityCmb},
                  {"FullSharedUnitControlChk", m_pFullSharedUnitControlChk},
                  {"LockTeamsChk", m_pLockTeamsChk}};
  for (const auto& control : required) {
    if (control.control != nullptr) continue;
    MenuLogWarning("game settings window \"%s\" has no control \"%s\" of its class: the settings are not shown",
                   window->GetName().GetText(), control.name);
    Detach();
    return false;
  }
  // Set after the check has passed: from here on the other methods may use the required controls
  // without testing each one.
  m_pWindow = window;

  if (m_pBasicOptionsBtn != nullptr) m_BasicOptionsBinding.Reconnect(&m_pBasicOptionsBtn->m_Clicked);
  if (m_pAdvancedOptionsBtn != nullptr) m_AdvancedOptionsBinding.Reconnect(&m_pAdvancedOptionsBtn->m_Clicked);
  m_GameTypeBinding.Reconnect(&m_pGameTypeCmb->m_OnChange);
  m_NumTeamsBinding.Reconnect(&m_pNumTeamsCmb->m_OnChange);
  m_SpeedBinding.Reconnect(&m_pGameSpeedScr->m_OnValueChanged);
  m_ObserversBinding.Reconnect(&m_pObserversCmb->m_OnChange);
  m_VisibilityBinding.Reconnect(&m_pVisibilityCmb->m_OnChange);
  m_FullSharedUnitControlBinding.Reconnect(&m_pFullSharedUnitControlChk->m_Clicked);
  m_LockTeamsBinding.Reconnect(&m_pLockTeamsChk->m_Clicked);

  m_pWindow->SetVisible(true);
  // The buttons act as tabs if there is a basic page to return to. Calling the handler directly
  // brings the window up on that page, with the advanced one hidden.
  if (m_pBasicWnd != nullptr) {
    if (m_pBasicOptionsBtn != nullptr) {
      m_pBasicOptionsBtn->SetPropertyByName("ToggleButton", true);
      OnBasicOptions(m_pBasicOptionsBtn);
    }
    if (m_pAdvancedOptionsBtn != nullptr) m_pAdvancedOptionsBtn->SetPropertyByName("ToggleButton", true);
  }
  m_pGameNameTxt->SetPropertyByName("LimitText", static_cast<DWORD>(GAMESETTINGSPANEL_NAME_LIMIT));
  m_pGameSpeedScr->SetPropertyByName("MaxValue", GAMESETTINGSPANEL_MAX_SPEED);
  if (m_pPrivateGameChk != nullptr) m_pPrivateGameChk->SetVisible(false);
  return true;
}

void CGameSettingsPanel::Show(bool visible) {
  if (m_pWindow != nullptr) m_pWindow->SetVisible(visible);
}

// The order matters. FillGameType sets m_nShownType, on which the team list depends; SetLocked
// counts the entries of the lists, so they must be filled before it; and FillGameName comes last
// because it asks whether SetLocked has disabled the name box. The record is kept as a pointer and
// read again by later handlers, so it must stay valid until the next Refresh.
void CGameSettingsPanel::Refresh(const CGameFile* file) {
  if (m_pWindow == nullptr) return;
  m_pGameFile = file;
  FillGameDesc();
  FillGameType();
  FillNumTeams();
  FillSpeed();
  FillObservers();
  FillVisibility();
  RefreshFullSharedUnitControl();
  RefreshLockTeams();
  // The rules are open to change just for a record of game kind 0 outside a campaign.
  SetLocked(file == nullptr || m_nGameKind != 0 || m_bCampaign, true);
  FillGameName();
}

// Stores both flags even without a window, since OnGameTypeChanged passes them in again after the
// lists have changed. Each control is set from scratch, so the call can be repeated at any time
// and replaces what FillNumTeams set on the team list.
void CGameSettingsPanel::SetLocked(bool locked, bool lockSpeed) {
  m_bLocked = locked;
  m_bLockSpeed = lockSpeed;
  if (m_pWindow == nullptr) return;
  const bool created = (g_GameControl.GetFlags() & GAMECONTROL_FLAG_CREATED) != 0;
  const bool networked = NetIsMultiplayer();
  // A list with fewer than two entries offers no choice and is disabled. For type 0 the list has
  // one entry, so the type cannot be changed even when nothing is locked.
  Disable(m_pGameTypeCmb, locked || m_pGameTypeCmb->GetItemCount() < 2 || created);
  Disable(m_pNumTeamsCmb, locked || m_pNumTeamsCmb->GetItemCount() < 2 || created);
  // Name and description depend on the created flag alone: they can still be edited for a locked
  // record as long as the game has not been created.
  Disable(m_pGameNameTxt, created);
  m_pGameDescTxt->SetPropertyByName("ReadOnly", created);
  // All three conditions are needed, so the speed stays adjustable before the game is created,
  // even when the other rules are locked.
  const bool speedLocked = created && locked && lockSpeed;
  Disable(m_pGameSpeedScr, speedLocked);
  Disable(m_pGameSpeedTagLbl2, speedLocked);
  // Observers can be chosen only in a multiplayer game.
  Disable(m_pObserversCmb, !(networked && !locked && m_pObserversCmb->GetItemCount() >= 2));
  Disable(m_pVisibilityCmb, locked || m_pVisibilityCmb->GetItemCount() < 2);
  // Type 0 takes its rules from the scenario, so unit sharing is closed there. Locked teams are a
  // choice for type 1 alone; for type 2 the box is ticked by RefreshLockTeams and stays closed.
  Disable(m_pFullSharedUnitControlChk, locked || m_nShownType == 0);
  Disable(m_pLockTeamsChk, locked || m_nShownType != 1);
}

void CGameSettingsPanel::FillGameName() {
  if (m_pWindow == nullptr) return;
  m_pGameNameTxt->Clear();
  CXxxString name(Settings().GetGameName());
  // A disabled box gets the name cut to its width, an editable one the full name. SetLocked must
  // therefore have run before this.
  if (m_pGameNameTxt->IsDisabled()) GuiFitText(name, m_pGameNameTxt->GetClientRect().Width(), m_pGameNameTxt->GetFont());
  m_pGameNameTxt->AddLine(name.GetText(), '\n');
}

void CGameSettingsPanel::FillGameDesc() {
  if (m_pWindow == nullptr) return;
  m_pGameDescTxt->Clear();
  m_pGameDescTxt->SetWrappedText(Settings().GetGameDesc().GetText());
}

// The record's own type goes first; without a record, or when its type is -1, the type in the
// settings is used. Type 0 stands alone in the list, while types 1 and 2 are offered together.
void CGameSettingsPanel::FillGameType() {
  if (m_pWindow == nullptr) return;
  m_nShownType = m_pGameFile != nullptr ? m_pGameFile->GetSettings().GetType() : -1;
  if (m_nShownType == -1) m_nShownType = Settings().GetType();
  m_pGameTypeCmb->Clear();
  if (m_nShownType == 0) {
    AddValue(m_pGameTypeCmb, CGameSettings::GetGameTypeName(0), 0);
  } else {
    AddValue(m_pGameTypeCmb, CGameSettings::GetGameTypeName(1), 1);
    // Team play needs at least three players. A scenario for two offers type 1 alone, and
    // SetLocked then disables the list; a record without scenario information is not restricted.
    const bool fewPlayers =
        m_pGameFile != nullptr && m_pGameFile->HasScenarioInfo() && m_pGameFile->GetScenarioPlayerCount() < 3;
    if (!fewPlayers) AddValue(m_pGameTypeCmb, CGameSettings::GetGameTypeName(2), 2);
  }
  m_pGameTypeCmb->SelectByData(static_cast<DWORD>(m_nShownType));
  // The team list belongs to the type just determined and has to follow it.
  FillNumTeams();
}

// Offers 2 up to the limit, for type 2 only. A limit of 4 gives the entries 2, 3 and 4; a limit of
// 2 gives a single one, and the list is disabled. For the other types the list stays empty, so
// Apply finds no selection and keeps the stored number of teams.
void CGameSettingsPanel::FillNumTeams() {
  if (m_pWindow == nullptr) return;
  m_pNumTeamsCmb->Clear();
  if (m_nShownType == 2) {
    const int limit = m_pGameFile != nullptr && m_pGameFile->HasScenarioInfo() ? m_pGameFile->GetMaxTeams()
                                                                             : GAMESETTINGSPANEL_TEAM_LIMIT;
    for (int teams = 2; teams <= limit; ++teams) AddValue(m_pNumTeamsCmb, std::to_string(teams), teams);
    m_pNumTeamsCmb->SelectByData(static_cast<DWORD>(Settings().GetNumTeams()));
  }
  m_pNumTeamsCmb->SetDisabled(!(m_nShownType == 2 && m_pNumTeamsCmb->GetItemCount() >= 2));
}

// Shared by the observer and visibility lists. The values run from 0 to count - 1, and the allowed
// member function filters them when the scenario fixes its settings; otherwise all are offered.
void CGameSettingsPanel::FillModes(CGuiComboBox* box, int count, bool (CGameFile::*allowed)(int) const, int current,
                                   std::string (*name)(int)) {
  const bool restricted =
      m_pGameFile != nullptr && m_pGameFile->HasScenarioInfo() && m_pGameFile->ScenarioFixesSettings();
  box->Clear();
  int selected = -1;
  for (int value = 0; value < count; ++value) {
    if (restricted && !(m_pGameFile->*allowed)(value)) continue;
    AddValue(box, name(value), value);
    // Takes the first value offered and replaces it if the current one turns up. With 1 and 3
    // allowed, a current value of 3 selects 3, while a current value of 0 falls back to 1. If
    // nothing is allowed, the list stays empty and nothing is selected.
    if (selected < 0 || value == current) selected = value;
  }
  if (selected >= 0) box->SelectByData(static_cast<DWORD>(selected));
}

void CGameSettingsPanel::FillObservers() {
  if (m_pWindow == nullptr) return;
  FillModes(m_pObserversCmb, 4, &CGameFile::IsObserversAllowed, Settings().GetObservers(),
            &CGameSettings::GetObserversName);
}

void CGameSettingsPanel::FillVisibility() {
  if (m_pWindow == nullptr) return;
  FillModes(m_pVisibilityCmb, 3, &CGameFile::IsVisibilityAllowed, Settings().GetVisibility(),
            &CGameSettings::GetVisibilityName);
}

// Sets the bar and the label beside it together, as the label does not follow the bar by itself;
// OnSpeedChanged does the same for a move of the bar.
void CGameSettingsPanel::FillSpeed() {
  if (m_pWindow == nullptr) return;
  const int speed = Settings().GetSpeed();
  m_pGameSpeedScr->SetValue(static_cast<DWORD>(speed), false);
  SetMenuLabelText(m_pGameSpeedTagLbl2, CGameSettings::GetSpeedName(speed).c_str());
}

void CGameSettingsPanel::RefreshFullSharedUnitControl() {
  if (m_pWindow != nullptr) m_pFullSharedUnitControlChk->SetChecked(Settings().IsFullSharedUnitControl());
}

// Asks the settings for the type, not m_nShownType, so a changed type has to be stored there
// before this is called.
void CGameSettingsPanel::RefreshLockTeams() {
  // A team game always shows locked teams.
  if (m_pWindow != nullptr) m_pLockTeamsChk->SetChecked(Settings().GetType() == 2 || Settings().IsLockTeams());
}

// An empty string when no window is attached; otherwise the first line of the box.
CXxxString CGameSettingsPanel::GetGameName() const {
  return m_pGameNameTxt != nullptr ? m_pGameNameTxt->GetLine(0) : CXxxString("");
}

CXxxString CGameSettingsPanel::GetGameDesc() const {
  return m_pGameDescTxt != nullptr ? m_pGameDescTxt->GetText('\n') : CXxxString("");
}

// Carries the state of all controls into the settings, whether or not a handler has already done
// so. This also stores values that FillModes selected as a fallback. A list without a selection
// yields -1 and leaves its setting as it is.
void CGameSettingsPanel::Apply() {
  if (m_pWindow == nullptr) return;
  CGameSettings& settings = Settings();
  settings.SetGameName(GetGameName().GetText());
  settings.SetGameDesc(GetGameDesc().GetText());
  const int type = SelectedValue(m_pGameTypeCmb);
  // Type 0 (the scenario's own settings) never becomes the remembered default.
  if (type >= 0) settings.SetType(type, type == 0);
  const int teams = SelectedValue(m_pNumTeamsCmb);
  if (teams >= 0) settings.SetNumTeams(teams);
  settings.SetSpeed(static_cast<int>(m_pGameSpeedScr->GetValue()));
  const int observers = SelectedValue(m_pObserversCmb);
  if (observers >= 0) settings.SetObservers(observers);
  const int visibility = SelectedValue(m_pVisibilityCmb);
  if (visibility >= 0) settings.SetVisibility(visibility);
  settings.SetFullSharedUnitControl(m_pFullSharedUnitControlChk->IsChecked());
  // For type 2 the tick is forced by RefreshLockTeams and is not the player's choice, so it must
  // not overwrite the stored value.
  if (m_nShownType != 2) settings.SetLockTeams(m_pLockTeamsChk->IsChecked());
}

// Sets both buttons and both pages, so that one page replaces the other whichever was open. Attach
// also calls it for the first display, and each part is tested because all four are optional.
INT CGameSettingsPanel::OnBasicOptions(CGuiButton*) {
  if (m_pBasicOptionsBtn != nullptr) m_pBasicOptionsBtn->SetPressed(true);
  if (m_pBasicWnd != nullptr) m_pBasicWnd->SetVisible(true);
  if (m_pAdvancedOptionsBtn != nullptr) m_pAdvancedOptionsBtn->SetPressed(false);
  if (m_pAdvancedWnd != nullptr) m_pAdvancedWnd->SetVisible(false);
  return 0;
}

INT CGameSettingsPanel::OnAdvancedOptions(CGuiButton*) {
  if (m_pBasicOptionsBtn != nullptr) m_pBasicOptionsBtn->SetPressed(false);
  if (m_pBasicWnd != nullptr) m_pBasicWnd->SetVisible(false);
  if (m_pAdvancedOptionsBtn != nullptr) m_pAdvancedOptionsBtn->SetPressed(true);
  if (m_pAdvancedWnd != nullptr) m_pAdvancedWnd->SetVisible(true);
  return 0;
}

// The steps build on each other: the type is stored before RefreshLockTeams reads it, and the team
// list is filled before SetLocked counts it. Going from type 1 to 2 fills the team list and ticks
// and closes the locked-teams box; going back empties the list again.
INT CGameSettingsPanel::OnGameTypeChanged(CGuiComboBox* box, const char*) {
  const int type = SelectedValue(box);
  if (m_pWindow == nullptr || type < 0) return 0;
  m_nShownType = type;
  Settings().SetType(type);
  FillNumTeams();
  RefreshLockTeams();
  // The same flags as before, applied again because the shown type and the number of entries have
  // changed.
  SetLocked(m_bLocked, m_bLockSpeed);
  return 0;
}

// A list without a selection reports -1, which must not reach the settings as a number of teams.
INT CGameSettingsPanel::OnNumTeamsChanged(CGuiComboBox* box, const char*) {
  const int teams = SelectedValue(box);
  if (teams >= 0) Settings().SetNumTeams(teams);
  return 0;
}

// Uses the value handed over by the event, so the label and the settings get the same speed.
INT CGameSettingsPanel::OnSpeedChanged(CGuiScrollBar*, DWORD value) {
  const int speed = static_cast<int>(value);
  SetMenuLabelText(m_pGameSpeedTagLbl2, CGameSettings::GetSpeedName(speed).c_str());
  Settings().SetSpeed(speed);
  return 0;
}

INT CGameSettingsPanel::OnObserversChanged(CGuiComboBox* box, const char*) {
  const int observers = SelectedValue(box);
  if (observers >= 0) Settings().SetObservers(observers);
  return 0;
}

INT CGameSettingsPanel::OnVisibilityChanged(CGuiComboBox* box, const char*) {
  const int visibility = SelectedValue(box);
  if (visibility >= 0) Settings().SetVisibility(visibility);
  return 0;
}

INT CGameSettingsPanel::OnFullSharedUnitControlChanged(CGuiCheckBox* box) {
  Settings().SetFullSharedUnitControl(box->IsChecked());
  return 0;
}

// SetLocked enables this box for type 1 only, so what is stored here is a real choice and not the
// forced tick of a team game.
INT CGameSettingsPanel::OnLockTeamsChanged(CGuiCheckBox* box) {
  Settings().SetLockTeams(box->IsChecked());
  return 0;
}
