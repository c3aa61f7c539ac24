// The two sound pickers. The sample picker (386) chooses one sample entry
// for a sound descriptor: a sample of the game's built-in sounds from the
// tree, or a sound file imported into the scenario from the list, whose
// files "&Import" adds (WAV or Ogg of the formats the store accepts) and
// "&Remove" takes out. The sound list (363) chooses a whole descriptor of
// the editor's sound table by its path text, as trigger arguments hold it
// ("Group\Name" with the name's spaces as underscores).
#pragma once

#include <string>

#include "gamedata/sounds/SoundDesc.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/mfc/MfcTreeCtrl.h"

class CSoundDescTable;
class CSoundEventTable;

inline constexpr UINT kSelectSoundTemplate = 386;
inline constexpr int kSelectSoundTree = 1988;
inline constexpr int kSelectSoundList = 1987;
inline constexpr int kSelectSoundImport = 1989;
inline constexpr int kSelectSoundRemove = 1990;
inline constexpr UINT kSoundListTemplate = 363;
inline constexpr int kSoundListTree = 1836;

// The key prefix of an imported file in the store.
inline constexpr char kCustomSoundPrefix[] = "cs\\";
inline constexpr char kSoundImportFilter[] =
    "Sounds (*.wav,*.ogg)|*.wav;*.ogg|Wav files (*.wav)|*.wav|Ogg files (*.ogg)|*.ogg||";
inline constexpr char kSoundImportRefused[] =
    "Could not import the file. (Maybe bad format? Supported formats: 44khz Stereo 16bit, 22khz Mono 16bit)";
inline constexpr char kSoundRemoveRefused[] = "Error removing file!";

// The tables the pickers and the sound editor work on: the editor's sound
// table (the scenario's, GetScenarioSoundTable, by default) and the game's
// built-in descriptors (the game data's). Null restores a default.
void SetSoundDialogTables(CSoundDescTable* editorTable, CSoundEventTable* builtIn);
CSoundDescTable* EditorSoundTable();
CSoundEventTable* BuiltInSoundTable();
// The path of the previous import (kept for the editor's run).
std::string& LastSoundImportPath();

// The file-name part of a path: the text after its last slash or backslash.
std::string SoundFileNameOf(const std::string& path);

class CSelectSoundDlg : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  // entry: the entry being replaced (null: none).
  CSelectSoundDlg(const SSoundItem* entry, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
  void OnListDoubleClick();
  void OnListSelChange();
  void OnImport();
  void OnRemove();
  void OnHelp() {}

  CTreeCtrl m_Tree;
  CListBox m_List;
  CButton m_Remove;
  // The choice after IDOK.
  SSoundItem m_Entry;

 private:
  bool ChooseFromTree();
  bool ChooseFromList();
  void EnableRemove();
};

class CSoundListDlg : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CSoundListDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnPick(NMHDR* header, LRESULT* result);
  void OnHelp() {}
  // The path of the tree's selected item as the result; false (the dialog
  // stays open) for a folder or a top item.
  bool Pick();

  // Set by the caller before running: the current value.
  CString m_strCurrent;
  // After IDOK: the chosen sound's path.
  CString m_strResult;
  CString m_strWork;

 private:
  CTreeCtrl m_Tree;
};

// Plain entries for callers without the class library's objects (the
// trigger tree's sound words): true with the choice after OK.
bool RunSelectSoundDialog(HWND parent, const SSoundItem* entry, SSoundItem* chosen);
bool RunSoundListDialog(HWND parent, const std::string& current, std::string* chosen);
