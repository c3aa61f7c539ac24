// The internet screen of an automatic match for one player: the game mode,
// the race and the accepted maps, Start and the search's status, and the
// way into the matched game once the automatch reports it ready. Shown as
// a panel of the internet main menu while logged in, else on the desktop
// by itself.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiComboBox.h"
#include "menus/AutoMatchScreenParts.h"


inline constexpr char AUTOPLAY_LAYOUT[] = "gui\\inet\\AutoPlay.xml";

// The checked rows' mask: 1 << (row data modulo 32) over the checked rows.
DWORD AutoPlayCheckedMask(const CGuiCheckListBox& list);
// Checks exactly the rows whose bit is in the mask.
void AutoPlaySetCheckedMask(CGuiCheckListBox& list, DWORD mask);
// The map's file: the install folder's "Scenario\Skirmish\<name>.scn"; where
// the installation has none, the data set's scenario of that name.
std::string AutoPlayMapPath(const std::string& name);
// The race's display name: the text of "Race.<name>", the name itself
// without one.
std::string AutoPlayRaceName(int race);

class CAutoPlayWaitScreen : public CAutoMatchScreen {
 public:
  CAutoPlayWaitScreen();
  ~CAutoPlayWaitScreen() override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;

  void FillModes();
  void UpdateControls();

  INT OnMenuFrame();
  INT OnChange();
  INT OnBack(CGuiButton* button);
  INT OnStart(CGuiButton* button);
  INT OnModeChanged(CGuiComboBox* combo, const char* text);
  INT OnRaceChanged(CGuiComboBox* combo, const char* text);
  INT OnBusy();
  INT OnIdle();
  INT OnMatchReady();
  INT OnLeave();
  INT OnDisconnected(DWORD code, const char* text);

  // For tests and the frame.
  CGuiComboBox* RaceBox() const { return m_pRace; }
  static DWORD RememberedMask();
  static void ForgetRemembered();

 private:
  void Build();
  void PreviewMap(const std::string& name);
  int SelectedMode() const;
  void StoreVariables();
  void Connect();
  void Disconnect();
  CGuiLabel* m_pName = nullptr;
  CGuiComboBox* m_pRace = nullptr;
  CEventSink<INT> m_FrameSink{this, &CAutoPlayWaitScreen::OnMenuFrame};
  CEventSink<INT> m_ChangeSink{this, &CAutoPlayWaitScreen::OnChange};
  CGuiButtonEventSink m_BackSink{this, &CAutoPlayWaitScreen::OnBack};
  CGuiButtonEventSink m_StartSink{this, &CAutoPlayWaitScreen::OnStart};
  CGuiComboEventSink m_ModeSink{this, &CAutoPlayWaitScreen::OnModeChanged};
  CGuiComboEventSink m_RaceSink{this, &CAutoPlayWaitScreen::OnRaceChanged};
  CEventSink<INT> m_BusySink{this, &CAutoPlayWaitScreen::OnBusy};
  CEventSink<INT> m_IdleSink{this, &CAutoPlayWaitScreen::OnIdle};
  CEventSink<INT> m_ReadySink{this, &CAutoPlayWaitScreen::OnMatchReady};
  CEventSink<INT, DWORD, const char*> m_DisconnectedSink{this, &CAutoPlayWaitScreen::OnDisconnected};
  CEventSink<INT> m_LeaveSink{this, &CAutoPlayWaitScreen::OnLeave};
};

extern CMenuScreen* g_pAutoPlayWaitScreen;
void RegisterAutoPlayWaitScreen();
