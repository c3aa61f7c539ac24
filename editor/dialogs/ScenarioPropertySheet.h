// The "Scenario properties" sheet: the game type and the options a scenario
// may impose (page "General", 1286), the order and names of its maps
// ("Maps", 361) and its texts ("Info", 311). The pages edit a settings
// record that the scenario properties action applies after OK as one undo
// step. The "Warning" dialog (384) runs when a scenario is saved while its
// author is still "Unknown".
#pragma once

#include <string>
#include <vector>

#include "editor/controls/SmallControls.h"
#include "editor/tools/PropertyChanges.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcListCtrl.h"
#include "platform/mfc/MfcPropertySheet.h"

class CEditorDocument;
class CEditorView;

// The record the sheet edits: filled from the scenario (LoadFrom is
// ScenarioPropertySet::FromDocument), applied to it (ApplyTo is
// ApplyScenarioProperties).
using CScenarioSettings = ScenarioPropertySet;

inline constexpr char kScenarioSheetCaption[] = "Scenario properties";
inline constexpr UINT kScenarioGeneralPage = 1286;
inline constexpr UINT kScenarioMapsPage = 361;
inline constexpr UINT kScenarioInfoPage = 311;
inline constexpr UINT kAuthorWarningDialog = 384;
inline constexpr UINT kScenarioInfoPageIndex = 2;

// "General".
inline constexpr int kScenarioDeveloperOnlyBox = 2023;
inline constexpr int kScenarioSeasonCombo = 1757;
inline constexpr int kScenarioUseSettingsBox = 1031;
inline constexpr int kScenarioTypeCombo = 1758;
inline constexpr int kScenarioOptionBoxes[7] = {1948, 1949, 1950, 1952, 1953, 1954, 1955};
inline constexpr const char* kScenarioGameTypes[3] = {"Single & multi player", "Single player", "Multi player"};
// "Maps".
inline constexpr int kScenarioMapList = 1901;
inline constexpr int kScenarioMapUp = 1902;
inline constexpr int kScenarioMapDown = 1904;
// The buttons' arrows; white is left out of them.
inline constexpr UINT kScenarioMapUpBitmap = 378;
inline constexpr UINT kScenarioMapDownBitmap = 377;
inline constexpr COLORREF kScenarioMapArrowTransparent = 0xFFFFFF;
inline constexpr int kScenarioMapNameLimit = 32;  // a name is shorter than this
// "Info".
inline constexpr int kScenarioNameEdit = 1033;
inline constexpr int kScenarioLoadingTitleEdit = 1006;
inline constexpr int kScenarioDescriptionEdit = 1746;
inline constexpr int kScenarioSuggestedPlayersEdit = 1034;
inline constexpr int kScenarioAuthorEdit = 1032;
// "Warning".
inline constexpr int kAuthorWarningText = 1982;
inline constexpr char kUnknownAuthor[] = "Unknown";

// A map label the "Maps" page accepts for the item: not empty, shorter than
// 32 characters and, ignoring case, the label of no other item.
bool IsMapLabelAccepted(const std::vector<std::string>& labels, int item, const std::string& label);
// The order after moving the selected items one place up or down (an item
// at the edge stays, and so do the selected items behind it).
std::vector<int> MoveSelectedMaps(const std::vector<bool>& selected, bool up);

class CScenarioGeneralPage final : public CPropertyPage {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CScenarioGeneralPage(CScenarioSettings& settings);
  BOOL OnInitDialog() override;
  void OnOK() override;

  CScenarioSettings& m_Settings;

 private:
  void OnUseSettings();
  void EnableSettings();
  void OnHelpCommand() {}
};

class CScenarioMapsPage final : public CPropertyPage {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CScenarioMapsPage(CScenarioSettings& settings);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The selected items one place up or down, the list keeping the focus.
  void Move(bool up);
  // A finished label edit: true when the new label stays.
  bool EndLabelEdit(int item, const char* text);

  CScenarioSettings& m_Settings;
  CListCtrl m_List;
  CBitmapPushButton m_Up;
  CBitmapPushButton m_Down;

 private:
  std::vector<std::string> Labels() const;
  void OnUp() { Move(true); }
  void OnDown() { Move(false); }
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);
  void OnListKeyDown(NMHDR* header, LRESULT* result);
  void OnHelpCommand() {}
};

class CScenarioInfoPage final : public CPropertyPage {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CScenarioInfoPage(CScenarioSettings& settings);
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  CScenarioSettings& m_Settings;
  CString m_aTexts[5];

 private:
  void OnHelpCommand() {}
};

class CScenarioPropertySheet final : public CPropertySheet {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CScenarioPropertySheet(CScenarioSettings& settings, LPCSTR caption = kScenarioSheetCaption, CWnd* parent = nullptr,
                         UINT startPage = 0);
  INT_PTR DoModal() override;

  CScenarioSettings& m_Settings;
  CScenarioGeneralPage m_GeneralPage;
  CScenarioMapsPage m_MapsPage;
  CScenarioInfoPage m_InfoPage;

 private:
  void OnHelpCommand() {}
};

class CAuthorWarningDialog final : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CAuthorWarningDialog(CWnd* parent = nullptr) : CDialog(kAuthorWarningDialog, parent) {}

 private:
  void OnHelpCommand() {}
};

// The sheet over the main window on the settings, on "Info" when asked:
// true for OK.
bool RunScenarioPropertySheet(CEditorView* view, CScenarioSettings& settings, bool infoPage);
// The save's check of the author: true when the save must stop (the author
// is exactly "Unknown" and "&Change now" was chosen, which opens the sheet
// on "Info").
bool WarnUnknownAuthor(CEditorDocument& document);
