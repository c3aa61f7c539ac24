/*
 * Fills the automatch screens' combos and map list, keeps the last choices in console variables,
 * runs the automatch session and moves a screen on and off the display. The functions hold no
 * state of their own: the row last previewed and the mask last accepted live with the caller and
 * are passed by reference. AutoMatchFillMaps sets the row that AutoMatchCaretMoved later compares
 * with. AutoMatchBeginSession is paired with AutoMatchEndSession on the same setup and sink,
 * because the automatch refers to both in between.
 */
#include "menus/AutoMatchScreenParts.h"

#include <cstdlib>

#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/GameData.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiLabel.h"
#include "menus/AutoMatchGameSetup.h"
#include "menus/AutoPlayWaitScreen.h"
#include "menus/FrontEnd.h"
#include "menus/GamePreviewPanel.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuFrame.h"
#include "menus/MenuScreen.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/GameReport.h"

CAutoMatchScreen::CAutoMatchScreen(const char* name) : CMenuScreen(name) {}

// Defined here, where CAutoMatchGameSetup is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to delete it.
CAutoMatchScreen::~CAutoMatchScreen() = default;

std::string AutoMatchText(const char* key) {
  const std::string text = XxxGetLocalizedTextC(key, key).GetText();
  return text.empty() ? key : text;
}

const char* AutoMatchVariable(const char* name) {
  // An index of 0 or less counts as not found. Callers have to test the answer for null, as
  // AutoMatchRestoreMaps does.
  if (g_pConsole == nullptr) return nullptr;
  const int index = g_pConsole->FindVariable(name);
  return index > 0 ? g_pConsole->GetVariableString(index) : nullptr;
}

void AutoMatchStore(const char* name, const std::string& value) {
  if (g_pConsole == nullptr) return;
  int index = g_pConsole->FindVariable(name);
  if (index <= 0) {
    // Registering hands the new index back through the last argument; where it does not, the
    // variable is looked up once more. The text is then set in either case, so a new and an old
    // variable end up the same.
    g_pConsole->RegisterVariable(name, value.c_str(), 0, nullptr, nullptr, &index);
    if (index <= 0) index = g_pConsole->FindVariable(name);
  }
  if (index > 0) g_pConsole->SetVariableText(index, value.c_str());
}

void AutoMatchAddItem(CGuiComboBox* box, const std::string& text, int data) {
  if (CGuiItem* item = box->AddItem(text.c_str(), nullptr)) item->SetUserData(static_cast<DWORD>(data));
}

std::string AutoMatchSelectedText(const CGuiComboBox* box) {
  const CGuiItem* item = box != nullptr ? box->GetSelectedItem() : nullptr;
  return item != nullptr ? item->GetText().GetText() : std::string();
}

void AutoMatchSetText(CGuiObject* control, const std::string& text) {
  if (control != nullptr) control->SetPropertyByName("Text", text.c_str());
}

void AutoMatchFillRaces(CGuiComboBox* box) {
  box->Clear();
  // The data -1 is stored as 0xFFFFFFFF, so the selection below has to use the same cast to find
  // this row. The other rows carry the race's index in the game data.
  AutoMatchAddItem(box, AutoMatchText("Player.Race.Random.Name"), -1);
  for (int race = 0; race < g_GameData.m_Races.GetCount(); ++race) AutoMatchAddItem(box, AutoPlayRaceName(race), race);
  box->SelectByData(static_cast<DWORD>(-1));
}

void AutoMatchFrameScreen(CGuiWindow* screen) {
  screen->SetObjectRect(0, 0, 1280, 1024);
  screen->SetPropertyByName("Sizeable", static_cast<INT>(0));
  screen->SetPropertyByName("Moveable", static_cast<INT>(0));
  screen->SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
}

CGuiWindow* AutoMatchAddPreviewHost(CGuiWindow* parent, const SRect& rect, CGamePreviewPanel& preview,
                                    CGuiLabel** minimap) {
  auto* host = new CGuiWindow("GamePreview_Scenario", -1, rect);
  host->SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  parent->AddChild(host);
  CGuiLabel* label = new CPreviewMinimapLabel(&preview, "MinimapLbl");
  label->SetObjectRect(20, 20, 212, 212);
  host->AddChild(label);
  if (minimap != nullptr) *minimap = label;
  return host;
}

bool AutoMatchFillMaps(CGuiCheckListBox& maps, const CAutoMatch& automatch, int mode, int& previewedRow) {
  maps.ClearRows();
  if (mode >= 0)
    for (const SAutoMatchMap& map : automatch.GetMaps(mode))
      maps.AddCheckRow(map.strName.c_str(), false, true, static_cast<DWORD>(map.iBit));
  maps.SetCaretRow(0);
  // The caret is read back, not assumed to be 0, as the list may be empty. Since the row counts as
  // previewed from here on, AutoMatchCaretMoved will not report it: the caller previews the first
  // row itself.
  previewedRow = maps.GetCaretRow();
  return maps.GetRowCount() > 0;
}

bool AutoMatchPreviewMap(const std::string& name, CGamePreviewPanel& preview, std::string& previewed) {
  const std::string path = AutoPlayMapPath(name);
  // A path of 1023 characters still passes, one of 1024 does not. What is remembered as previewed
  // further down is this whole path, not the map's bare name.
  if (path.size() > 1023) return false;
  CGameFile& record = g_GameControl.GetGamePreview();
  if (XxxFailed(record.Load(path.c_str(), nullptr, 0, -1, false, nullptr, nullptr, nullptr, nullptr, false)))
    return false;
  previewed = path;
  preview.SetGameFile(&record);
  return true;
}

bool AutoMatchCaretMoved(const CGuiCheckListBox& maps, int& previewedRow) {
  if (maps.GetCaretRow() == previewedRow) return false;
  // The row is taken over even when it lies outside the list. With row 2 previewed, a caret of -1
  // answers false but is remembered, so going back to row 2 counts as a move and previews it
  // again.
  previewedRow = maps.GetCaretRow();
  return previewedRow >= 0 && previewedRow < maps.GetRowCount();
}

bool AutoMatchTakeMask(CGuiCheckListBox& maps, DWORD& accepted) {
  const DWORD mask = AutoPlayCheckedMask(maps);
  if (mask == accepted) return false;
  int checked = 0;
  for (INT row = 0; row < maps.GetRowCount(); ++row) checked += maps.IsRowChecked(row) ? 1 : 0;
  // Doubling the count avoids rounding with an odd number of maps: of 5 maps, 2 checked give 4 < 5
  // and are undone, 3 give 6 and are accepted. Of 4 maps, 2 are enough.
  if (2 * checked < maps.GetRowCount()) {
    AutoPlaySetCheckedMask(maps, accepted);
    return false;
  }
  accepted = mask;
  return true;
}

CAutoMatch* AutoMatchBeginSession(std::unique_ptr<CAutoMatchGameSetup>& setup, IEventSink<INT>& change) {
  CAutoMatch* automatch = &CAutoMatch::Instance();
  setup = std::make_unique<CAutoMatchGameSetup>(*automatch);
  // The setup and the change sink are in place before the automatch begins, so nothing it reports
  // from its first step on is missed.
  setup->Install();
  automatch->m_OnChange.Add(&change);
  automatch->Begin();
  return automatch;
}

void AutoMatchEndSession(CAutoMatch* automatch, std::unique_ptr<CAutoMatchGameSetup>& setup, IEventSink<INT>& change) {
  if (automatch != nullptr) {
    automatch->End();
    // The installed function captures the setup object, so it is taken out before the setup is
    // destroyed. The change sink stays bound through End and is released last.
    automatch->SetMatchSetup(nullptr);
  }
  setup.reset();
  change.Reconnect(nullptr);
}

bool AutoMatchCancelSearch(CAutoMatch& automatch) {
  if (!automatch.IsSearching()) return false;
  automatch.Cancel();
  return true;
}

void AutoMatchStoreChoices(const char* raceVar, const char* modeVar, const char* mapsVar, const CGuiComboBox* race,
                           const CGuiComboBox* mode, const CGuiCheckListBox& maps) {
  AutoMatchStore(raceVar, AutoMatchSelectedText(race));
  AutoMatchStore(modeVar, AutoMatchSelectedText(mode));
  // The mask is written in decimal, as AutoMatchRestoreMaps reads it: maps with the mask 5 are
  // stored as "5".
  AutoMatchStore(mapsVar, std::to_string(AutoPlayCheckedMask(maps)));
}

void AutoMatchRestoreMaps(CGuiCheckListBox& maps, const CGuiComboBox* mode, const char* storedMode,
                          const char* storedMaps) {
  // A mask has meaning only for the map list of its own mode, so another mode's mask is left
  // alone. The modes are compared by their shown text, and a stored mask that is no number reads
  // as 0.
  if (storedMode != nullptr && storedMaps != nullptr && AutoMatchSelectedText(mode) == storedMode)
    AutoPlaySetCheckedMask(maps, static_cast<DWORD>(std::strtoul(storedMaps, nullptr, 10)));
}

void AutoMatchShowScreen(CMenuScreen* screen, CInternetMainMenu* main, bool loggedIn) {
  if (loggedIn && main != nullptr) {
    main->ShowPanel(screen);
    return;
  }
  // The screen is added to the desktop only while it has no parent, so showing it again does not
  // add it twice. This way is also taken when logged in without an internet main menu.
  if (screen->GetParent() == nullptr && GuiGetActiveDesktop() != nullptr) GuiGetActiveDesktop()->AddChild(screen);
  // The qualified call runs the base's SetVisible, not the screen's override, so an override may
  // call this function without calling itself.
  screen->CMenuScreen::SetVisible(true);
}

void AutoMatchHideScreen(CMenuScreen* screen, CInternetMainMenu* main) {
  // The screen's actual parent decides, not the login, which may have changed since the screen was
  // shown.
  if (main != nullptr && screen->GetParent() == main)
    main->HidePanel(screen);
  else
    screen->CMenuScreen::SetVisible(false);
}

void AutoMatchEnterGame(CMenuScreen* screen) {
  // The game's report tells the automatch's game type.
  const int mode = CAutoMatch::Instance().GetMode();
  // The second argument is 1 for the modes 0 to 7 and 0 for the rest: mode 3 reports (3, 1), no
  // mode reports (-1, 0).
  GameSpyGameReport(mode, mode >= 0 && mode <= 7 ? 1 : 0);
  screen->SetDisabled(false);
  ui::PlayMenuMusic(-1);
  ui::FadeScreen(true, false, -1);
  if (g_pInternetMainMenu != nullptr) g_pInternetMainMenu->SetVisible(false);
  RequestMainPhase(2, g_pInternetMainMenu);
}
