// The "AI difficulty" dialog (template 381): the custom computer settings
// of one player slot, the micro-management in percent on a track bar and
// the two strategy switches. The tactics combo shows the tactics but is
// never enabled. Only OK writes the settings.
#pragma once

#include "gameserver/players/PlayerRecords.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"

inline constexpr UINT kAiDifficultyTemplate = 381;
inline constexpr int kAiMicroTrackBar = 1949;
inline constexpr int kAiMicroText = 1246;
inline constexpr int kAiTacticsCombo = 1952;
inline constexpr int kAiAdvancedStrategyBox = 1950;
inline constexpr int kAiHideTacticsBox = 1951;
inline constexpr const char* kAiTactics[6] = {"Race random", "Race balanced", "Race rush",
                                              "Race spec1",  "Race spec2",    "Race spec3"};

class CDlgAiDifficulty final : public CDialog {
 public:
  // The settings are the slot's micro, advanced strategy and hide tactics
  // bytes (SPlayerSetup::aucAIParams).
  CDlgAiDifficulty(SPlayerSetup& settings, CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void ShowMicro();

  SPlayerSetup& m_Settings;
  int m_iAdvancedStrategy = 0;
  int m_iHideTactics = 0;
  CSliderCtrl m_Micro;
  CComboBox m_Tactics;
};
