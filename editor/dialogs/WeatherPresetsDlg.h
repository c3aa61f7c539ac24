// The weather presets dialog (391) of the weather panel's "Presets...":
// the user presets of the registry and the built-in presets of the data
// files in one sorted list; "&Load" applies the selected one to the view's
// map (the first load of an opening records one undo step holding every
// map's weather), "&Save" stores the map's weather under a name asked by
// the name prompt (1288), "&Delete" removes a user preset.
#pragma once

#include <vector>

#include "editor/dialogs/WeatherPresets.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"

class CEditorView;

inline constexpr UINT kWeatherPresetsTemplate = 391;
inline constexpr int kPresetLoadButton = 2011;
inline constexpr int kPresetSaveButton = 2012;
inline constexpr int kPresetDeleteButton = 2014;
inline constexpr int kPresetList = 2013;
inline constexpr UINT kPresetNameTemplate = 1288;
inline constexpr int kPresetNameEdit = 2015;

inline constexpr char kPresetCantLoad[] = "Can't load!";
inline constexpr char kPresetUnreadable[] = "The preset could not be read.";
inline constexpr char kPresetCantSave[] = "Can't save!";
inline constexpr char kPresetCantDeleteBuiltIn[] = "Can't delete built in preset!";
inline constexpr char kPresetCantDelete[] = "Can't delete!";
inline constexpr char kPresetInvalidName[] = "Invalid name!";
inline constexpr char kPresetAreYouSure[] = "Are you sure?";

class CPresetNameDlg : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CPresetNameDlg(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnHelp() {}

  CString m_strName;
};

class CWeatherPresetsDlg : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CWeatherPresetsDlg(CEditorView* view, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  void OnLoad();
  void OnSave();
  void OnDelete();
  void OnHelp() {}

  // Applies a preset archive to the view's map: false (nothing changed)
  // when it cannot be read whole.
  bool Apply(const void* data, DWORD size);
  // The view's map weather as a preset archive; false when it cannot be
  // written.
  bool Serialize(std::vector<BYTE>* bytes) const;

  CListBox m_List;
  CButton m_Save;
  CButton m_Delete;

 private:
  // The name of a row, and whether it is built in.
  CString RowName(int row, bool* builtIn) const;

  CEditorView* m_pView;
  bool m_bUndoRecorded = false;
};

// Runs the dialog modally for the view (the weather panel's hook).
void RunWeatherPresetsDialog(CEditorView* view);
// Installs RunWeatherPresetsDialog as the weather panel's presets dialog.
void InstallWeatherPresetsDialog();
