// The sound editor (385): the scenario's sound descriptors in folders on
// the left (built-in ones under "Built in" by their group path, the
// scenario's own under "Custom"), the selected one's properties on the
// right. Every change goes straight into the editor's sound table; OK and
// Cancel only close. Custom sounds are added from the "Custom" row's menu,
// renamed in place and deleted with the Delete key; renames and deletes
// carry into the trigger texts.
#pragma once

#include <functional>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "gamedata/sounds/SoundDesc.h"
#include "platform/mfc/MfcDialog.h"

class CSoundDescTable;
class CSoundPropertyCtrl;

inline constexpr UINT kSoundEditorTemplate = 385;
inline constexpr int kSoundEditorTree = 1983;
inline constexpr int kSoundEditorProperties = 1984;

// Row kinds of the sound list, and the property list's sample rows.
inline constexpr int kSoundRowFolder = 27;
inline constexpr int kSoundRowCustomRoot = 28;
inline constexpr int kSoundRowSound = 29;
inline constexpr int kSoundRowSample = 27;
// The property rows' ids (kept in the rows' user data).
enum ESoundPropertyRow : int {
  kSoundPropVolume = 29,
  kSoundPropFadeIn = 30,
  kSoundPropFadeOut = 31,
  kSoundPropLoop = 32,
  kSoundPropLoopDependOnTime = 33,
  kSoundPropChannelType = 34,
  kSoundPropMinDistance = 35,
  kSoundPropMaxDistance = 36,
  kSoundPropCutoffDistance = 37,
  kSoundPropMute = 38,
  kSoundPropSounds = 39
};
inline constexpr COLORREF kSoundModifiedColour = 128;  // RGB(128, 0, 0)
inline constexpr DWORD kSoundFadeMax = 100000;
inline constexpr char kNewSampleText[] = "...";
// The sound list's menu commands.
inline constexpr UINT kSoundMenuAdd = 1;
inline constexpr UINT kSoundMenuReset = 1;
inline constexpr UINT kSoundMenuRename = 2;

class CSoundTreeCtrl : public CTreeListCtrl {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  void Fill(CSoundDescTable* table);
  TLitem* FindOrAddFolderPath(TLitem* parent, const char* path);
  // The row of a sound (null when none).
  TLitem* RowOfSound(const SoundDesc* sound);
  void UpdateSoundColour(const SoundDesc* sound);

  // The menu's commands and the Delete key, for a row.
  SoundDesc* AddSound();
  void ResetSound(TLitem* row);
  bool DeleteSound(TLitem* row);
  // A rename of a sound row's name (the in-place text editor's commit).
  void CommitRename(TLitem* row, const char* text);

  void SetCellText(TLitem* item, int column, const char* text) override;
  void OnSelectionChanged(TLitem* item) override;
  void OnContextMenu(TLitem* item, int x, int y) override;
  bool CanDrag(TLitem* /*item*/) override { return false; }
  void SortByColumn(int /*column*/) override {}
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // The list view's item-changed note: a new selection is shown.
  void OnItemChanged(NMHDR* header, LRESULT* result);

  CSoundPropertyCtrl* m_pProperties = nullptr;
  CSoundDescTable* m_pTable = nullptr;
  TLitem* m_pBuiltIn = nullptr;
  TLitem* m_pCustom = nullptr;
};

class CSoundPropertyCtrl : public CTreeListCtrl {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CSoundPropertyCtrl();
  void Setup();
  void ShowSound(SoundDesc* sound);
  void AddDistanceRows(TLitem* channel);
  void UpdateColours();
  // The sample entry of a "Sound" row (null for the "..." row or another).
  SSoundItem* EntryOfRow(TLitem* row);
  // A sample row's choice: after OK the entry (appended for "...") takes
  // the chosen one. False when nothing was chosen.
  bool ChooseSample(TLitem* row);
  bool DeleteSelectedEntry();
  // The commit of a Value cell's text; false when it is refused or
  // changes nothing.
  bool CommitValue(TLitem* row, const char* text);
  TLitem* FindRow(int id);

  CWnd* CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) override;
  void SetCellText(TLitem* item, int column, const char* text) override;
  bool CanDrag(TLitem* /*item*/) override { return false; }
  void SortByColumn(int /*column*/) override {}
  void OnKeyDown(UINT key, UINT repeat, UINT flags);

  CSoundTreeCtrl* m_pTree = nullptr;
  SoundDesc* m_pSound = nullptr;
  DefineFile m_ChannelTypes;
  // Chooses a sample for the entry (null: a new one); the Select sound
  // dialog by default.
  std::function<bool(const SSoundItem* entry, SSoundItem* chosen)> chooseSample;

 private:
  TLitem* AddRow(const char* name, TLitem* parent, int id, int kind, bool expanded, void* value);
  void ShowValue(TLitem* row);
  TLitem* SoundsRow();
};

class CSoundEditorDlg : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CSoundEditorDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnHelp() {}

  CSoundTreeCtrl m_Tree;
  CSoundPropertyCtrl m_Properties;
};

// Runs the sound editor modally over the editor's sound table (the sound
// editor command's dialog).
void RunSoundEditorDialog();

// The channel type's text ("General (3d)" ...); "" for another value.
const char* SoundChannelTypeText(DWORD type);
