// What the two automatch screens (one player's and a team's) have in
// common: their texts, the console variables of the last choices, the
// combo rows, the map list with its preview, and how a screen shows
// itself, hides and goes into the matched game; and the screens' base,
// the controls and the session both have.
#pragma once

#include <memory>
#include <string>

#include "gui/GuiEventSinks.h"
#include "menus/GamePreviewPanel.h"
#include "menus/MenuScreen.h"
#include "platform/win32/Win32Types.h"

class CAutoMatch;
class CAutoMatchGameSetup;
class CGuiCheckListBox;
class CGuiComboBox;
class CGuiLabel;
class CGuiButton;
class CGuiObject;
class CGuiWindow;
class CInternetMainMenu;
class CInetPanel;
struct SRect;

// The key's text; the key itself where it has none.
std::string AutoMatchText(const char* key);
// The console variable's text; null without the console or the variable.
const char* AutoMatchVariable(const char* name);
// Sets the console variable, registering it first where it is missing.
void AutoMatchStore(const char* name, const std::string& value);
// Adds a row of that text with the data as its user data.
void AutoMatchAddItem(CGuiComboBox* box, const std::string& text, int data);
// The selected row's text; empty without one.
std::string AutoMatchSelectedText(const CGuiComboBox* box);
// Sets the control's "Text" (no control: nothing).
void AutoMatchSetText(CGuiObject* control, const std::string& text);
// Random (-1) and every race by its display name; Random selected.
void AutoMatchFillRaces(CGuiComboBox* box);

// The screen's frame: the whole 1280x1024 desktop, fixed and without a
// title bar.
void AutoMatchFrameScreen(CGuiWindow* screen);
// Adds the map preview's host window at the rectangle of the parent with
// its minimap label; returns the host.
CGuiWindow* AutoMatchAddPreviewHost(CGuiWindow* parent, const SRect& rect, CGamePreviewPanel& preview,
                                    CGuiLabel** minimap);

// Refills the list with the mode's maps, all unchecked (no mode, -1: none);
// the caret on the first row, which becomes the row previewed. True where
// the list has a first row to preview.
bool AutoMatchFillMaps(CGuiCheckListBox& maps, const CAutoMatch& automatch, int mode, int& previewedRow);
// Loads the map of that name into the game's preview record and shows it;
// false (nothing changed) where the path is too long or the load fails.
bool AutoMatchPreviewMap(const std::string& name, CGamePreviewPanel& preview, std::string& previewed);
// True where the caret has moved off the row last previewed onto a row;
// the row follows the caret either way.
bool AutoMatchCaretMoved(const CGuiCheckListBox& maps, int& previewedRow);
// Follows the player's checks: where they changed and at least half of the
// maps stay checked, the new mask becomes the accepted one (true); with
// fewer, the accepted mask is checked again (false).
bool AutoMatchTakeMask(CGuiCheckListBox& maps, DWORD& accepted);

// The screen's session of the automatch: its game setup installed, the
// change sink bound and the automatch begun; returns the automatch.
CAutoMatch* AutoMatchBeginSession(std::unique_ptr<CAutoMatchGameSetup>& setup, IEventSink<INT>& change);
// Ends the session (no automatch: only the setup and the sink go).
void AutoMatchEndSession(CAutoMatch* automatch, std::unique_ptr<CAutoMatchGameSetup>& setup, IEventSink<INT>& change);
// Start while searching: cancels the search (true); false otherwise.
bool AutoMatchCancelSearch(CAutoMatch& automatch);

// Stores the last choices (race and mode by their texts, the maps' mask).
void AutoMatchStoreChoices(const char* raceVar, const char* modeVar, const char* mapsVar, const CGuiComboBox* race,
                           const CGuiComboBox* mode, const CGuiCheckListBox& maps);
// Checks the stored maps where the mode selected is the stored one.
void AutoMatchRestoreMaps(CGuiCheckListBox& maps, const CGuiComboBox* mode, const char* storedMode,
                          const char* storedMaps);

// Shows the screen: as the internet main menu's panel while logged in,
// else on the active desktop by itself.
void AutoMatchShowScreen(CMenuScreen* screen, CInternetMainMenu* main, bool loggedIn);
// Hides the screen as a panel of the internet main menu or by itself.
void AutoMatchHideScreen(CMenuScreen* screen, CInternetMainMenu* main);
// The match is ready: music and fade, the internet main menu goes and the
// main loop turns to the game.
void AutoMatchEnterGame(CMenuScreen* screen);

// The base of the automatch screens: the main panel with the map preview,
// the mode, the map list, the status, Start and Back, and the automatch
// while shown with its game setup.
class CAutoMatchScreen : public CMenuScreen {
 public:
  explicit CAutoMatchScreen(const char* name);
  ~CAutoMatchScreen() override;
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }

  // For tests and the frame.
  CGuiButton* StartButton() const { return m_pStart; }
  CGuiButton* BackButton() const { return m_pBack; }
  CGuiComboBox* ModeBox() const { return m_pType; }
  CGuiCheckListBox* MapList() const { return m_pMaps; }
  CGuiLabel* StatusLabel() const { return m_pStatus; }
  const std::string& PreviewedMap() const { return m_strPreviewed; }

 protected:
  CGuiLabel* m_pStatus = nullptr;
  CGuiCheckListBox* m_pMaps = nullptr;
  CInetPanel* m_pMain = nullptr;
  CGuiWindow* m_pPreviewHost = nullptr;
  CGuiLabel* m_pMinimap = nullptr;
  CGamePreviewPanel m_Preview;
  CGuiButton* m_pStart = nullptr;
  CGuiButton* m_pBack = nullptr;
  CGuiComboBox* m_pType = nullptr;
  CAutoMatch* m_pAutoMatch = nullptr;
  // Turns the automatch's match into the game while the screen is shown.
  std::unique_ptr<CAutoMatchGameSetup> m_pSetup;
  std::string m_strPreviewed;
};
