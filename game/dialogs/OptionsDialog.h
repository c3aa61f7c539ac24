// The options dialog: made on first use and kept across games, an in-game
// dialog ("Options", "Gui\Options.xml", flags 0x0F). Every setting is a
// console variable shown in the control of the same name; changes wait
// until Apply or OK (sliders and scroll bars apply while moved and Cancel
// puts them back). The "Hotkeys" page binds keys to every bindable command
// of the catalogue (OptionsHotkeys.cpp, OptionsHotkeyCatalogue.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/XxxString.h"
#include "game/dialogs/GameDialog.h"
#include "game/dialogs/OptionsTextMap.h"
#include "gui/GuiEventSinks.h"
#include "gui/GuiKeyEvents.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/GuiScrollBar.h"
#include "gui/controls/GuiTextBox.h"

class CW3Font;
struct SEntityType;
class CEntityTypeTable;

inline constexpr char OPTIONSDIALOG_LAYOUT[] = "Gui\\Options.xml";
inline constexpr DWORD OPTIONSDIALOG_FLAGS = 0x0F;
inline constexpr int OPTIONS_CONTROL_COUNT = 36;
inline constexpr int OPTIONS_CATEGORY_COUNT = 11;

// The settings controls, each also the name of the variable it edits.
extern const char* const g_OptionsControlNames[OPTIONS_CONTROL_COUNT];
// Parallel to the names; filled when the layout is loaded (null for a
// name the layout lacks).
extern CGuiObject* g_OptionsControls[OPTIONS_CONTROL_COUNT];
// The controls that cannot change while a game starts or runs.
extern const char* const g_InGameLockedOptions[4];

// The race identifiers of the three playable races and of the neutral types.
inline constexpr DWORD OPTIONS_RACE_EMPIRE = 0x0CB88AD1u;
inline constexpr DWORD OPTIONS_RACE_BEAST = 0x0CB88AD2u;
inline constexpr DWORD OPTIONS_RACE_FALLEN = 0x0CB88AD3u;
inline constexpr DWORD OPTIONS_RACE_NEUTRAL = 2u;
// The flag of a type hidden from the player.
inline constexpr DWORD OPTIONS_TYPE_HIDDEN = 0x80000u;

// Removes decimal digits from the end of the text.
std::string StripTrailingDigits(const std::string& text);
// The interface's text of the key, or the English text when the table
// has none.
std::string OptionsUiText(const char* key, const char* english);

class COptionsDialog : public CGameDialog {
 public:
  COptionsDialog();
  ~COptionsDialog() override;

  bool LoadXmlText(const char* text) override;
  void SetVisible(bool visible) override;
  void OnCancel() override;
  void OnOk() override;

  // Saves the player's profile: the result of the save (0 when it worked).
  DWORD Apply();
  void ResetToDefaults();
  void EnableResolution(int enable);

  // The in-game menus pass whether the resolution may change (1) or not.
  void SetMode(int mode) {
    m_nMode = mode;
    EnableResolution(mode);
  }
  int GetMode() const { return m_nMode; }
  // Called by every use of the one dialog object; counts the calls.
  void Refresh() { ++m_nRefreshes; }
  int GetRefreshCount() const { return m_nRefreshes; }
  // Raised each time the shown dialog is hidden (closed by its buttons or
  // by its owner).
  CEventSinkList<INT> m_OnClosed;

  // The dialog itself (the main menu's options screen shows it).
  CGuiWindow* GetPage() { return this; }
  // "Cancel" of the layout; without a layout a button of the dialog's own
  // whose click cancels.
  CGuiButton& GetCloseButton() { return m_pCancelButton != nullptr ? *m_pCancelButton : m_FallbackClose; }

  // The console lines the dialog runs are also handed to this observer
  // (the settings trace; none by default).
  using PFNLINEOBSERVER = void (*)(const char* line);
  static void SetLineObserver(PFNLINEOBSERVER observer) { s_pfnLineObserver = observer; }

  // --- Settings --------------------------------------------------------------------
  void LoadSettings();
  void SetControlValue(CGuiObject* control, const char* text, bool remember);
  bool UpdateDependentControls();
  // Runs "Set <name> <value>"; a value that the console's reader would cut
  // or split goes in its escaped quoted form.
  void ApplySetting(const char* name, const char* value);
  INT OnTabClicked(CGuiButton* button);
  INT OnButtonClicked(CGuiButton* button);
  INT OnCheckBoxChanged(CGuiCheckBox* control);
  INT OnTextBoxChanged(CGuiTextBox* control, const char* text);
  INT OnComboBoxChanged(CGuiComboBox* control, const char* itemText);
  INT OnSliderChanged(CGuiSlider* control);
  INT OnScrollBarChanged(CGuiScrollBar* control, DWORD position);

  const COptionsTextMap& GetPendingSettings() const { return m_mapPendingSettings; }
  const COptionsTextMap& GetSettingsAtOpen() const { return m_mapSettingsAtOpen; }
  const COptionsTextMap& GetPendingHotkeys() const { return m_mapPendingHotkeys; }

  // --- Hotkey editor --------------------------------------------------------------
  INT OnHotkeySubCategorySelected(CGuiItemView* list, CGuiItem* subCategory);
  void RefreshHotkeyList();
  INT OnHotkeySelected(CGuiItemView* list, CGuiItem* row);
  INT OnHotkeyKeyEvent(SGuiKeyEvent event, INT down);
  INT OnHotkeyBoxChanged(CGuiTextBox* box, const char* text);
  INT AssignHotkey(CGuiButton* button = nullptr);
  INT DefaultHotkey(CGuiButton* button = nullptr);
  void ApplyHotkeys();
  // (command, group) of a command item.
  std::pair<std::string, std::string> GetHotkeyCommand(const CGuiItem* commandItem) const;
  CXxxString KeyTextToDisplay(const char* text) const;
  // A command's name for its row, shortened to end before the key column.
  std::string HotkeyRowName(const char* name, const char* key) const;
  const std::string& GetCapturedKey() const { return m_strCapturedKey; }
  const std::string& GetCapturedKeyText() const { return m_strCapturedKeyText; }
  const std::vector<std::string>& GetConflicts() const { return m_aConflicts; }
  // The command item of a row of "Hotkeys" (null for none).
  CGuiItem* CommandItemOfRow(const CGuiItem* row) const;

  // --- Catalogue ------------------------------------------------------------------
  void FillHotkeyCategories();
  INT OnHotkeyCategorySelected(CGuiItemView* list, CGuiItem* category);
  void BuildHotkeyTables();
  void BuildEntityCommandNames();
  CGuiItem& GetCategoryRoot() { return m_CategoryRoot; }
  CGuiItem& GetSubCategoryRoot() { return m_SubCategoryRoot; }
  CGuiItem& GetHotkeyRoot() { return m_HotkeyRoot; }
  const COptionsTextMap& GetCommandNames() const { return m_mapCommandName; }
  const COptionsTextMap& GetCommandPaths() const { return m_mapCommandPath; }
  const COptionsTextMap& GetGroupPaths() const { return m_mapGroupPath; }
  const COptionsTextMap& GetProducedTypeIds() const { return m_mapProducedTypeId; }
  // The sub-categories of a category, built under a root of the caller's
  // (the lists' own builder).
  void BuildSubCategories(int category, CGuiItem* root);

  CGuiItemView* GetCategoryList() const { return m_pHotkeyCategories; }
  CGuiItemView* GetSubCategoryList() const { return m_pHotkeySubCategories; }
  CGuiItemView* GetHotkeyList() const { return m_pHotkeys; }
  CGuiTextBox* GetHotkeyBox() const { return m_pHotkeyBox; }

 private:
  void ConnectControls();
  void RecordChange(const char* name, const std::string& value);
  void RunLine(const std::string& line);
  void SetControlDisabled(const char* name, bool disabled);
  bool GameStartsOrRuns() const;

  // Catalogue helpers.
  CGuiItem* AddSubCategory(CGuiItem* root, const char* text, const char* group);
  CGuiItem* AddCommand(CGuiItem* subCategory, const std::string& text, const std::string& command, const char* group);
  DWORD GroupValue(const char* name);
  void AddMiscellaneousHotkeys(CGuiItem* root);
  void AddSelectionHotkeys(CGuiItem* root);
  void AddFindHotkeys(CGuiItem* root);
  void AddEntityHotkeys(CGuiItem* root, DWORD race, int kind);
  void FillFromRoot(CGuiItem* root, const std::string& category);
  std::string ConflictLabel(const std::string& entry, const std::string& group) const;
  void ShowConflicts(const std::string& command, const std::string& group, std::vector<std::string> list);
  void RemoveChainLevels(std::vector<std::string>& list, const std::string& command, const std::string& group) const;
  void ClearConflictList();
  void SetHotkeyBoxText(const std::string& text);

  // Bindings.
  CGuiItemEventSink m_CategorySink;
  CGuiItemEventSink m_SubCategorySink;
  CGuiKeyHook m_KeyHook;
  CGuiButtonEventSink m_TabSinks[4];
  CGuiButtonEventSink m_ButtonSinks[4];
  CGuiButtonEventSink m_AssignSink;
  CGuiButtonEventSink m_DefaultSink;
  CGuiButtonEventSink m_FallbackSink;
  CGuiTextBoxEventSink m_HotkeyBoxSink;
  CGuiItemEventSink m_HotkeyClickSink;
  std::unique_ptr<CGuiCheckBoxEventSink> m_apCheckSinks[OPTIONS_CONTROL_COUNT];
  std::unique_ptr<CGuiTextBoxEventSink> m_apTextSinks[OPTIONS_CONTROL_COUNT];
  std::unique_ptr<CGuiComboEventSink> m_apComboSinks[OPTIONS_CONTROL_COUNT];
  std::unique_ptr<CGuiScrollBarEventSink> m_apScrollSinks[OPTIONS_CONTROL_COUNT];
  INT OnSliderPosition(CGuiScrollBar* control, DWORD position);

  CGuiButton* m_pOkButton = nullptr;
  CGuiButton* m_pApplyButton = nullptr;
  CGuiButton* m_pResetButton = nullptr;
  CGuiButton* m_pCancelButton = nullptr;
  CGuiItemView* m_pHotkeyCategories = nullptr;
  CGuiItemView* m_pHotkeySubCategories = nullptr;
  CGuiItemView* m_pHotkeys = nullptr;
  CGuiItem m_CategoryRoot;
  CGuiItem m_SubCategoryRoot;
  CGuiItem m_HotkeyRoot;
  CGuiItem* m_pConflictRoot = nullptr;
  CGuiTextBox* m_pHotkeyBox = nullptr;
  CW3Font* m_pListFont = nullptr;
  std::string m_strCapturedKey;
  std::string m_strCapturedKeyText;
  COptionsTextMap m_mapPendingSettings;
  COptionsTextMap m_mapSettingsAtOpen;
  COptionsTextMap m_mapPendingHotkeys;
  std::vector<std::string> m_aConflicts;
  COptionsTextMap m_mapCommandPath;
  COptionsTextMap m_mapGroupPath;
  COptionsTextMap m_mapCommandName;
  COptionsTextMap m_mapProducedTypeId;

  // The bind groups the items name (user value: index + 1), and the
  // command items of the rows of "Hotkeys" (user value: index + 1).
  std::vector<std::string> m_aGroupNames;
  std::vector<CGuiItem*> m_aRowCommands;
  bool m_bFillingHotkeys = false;

  CGuiButton m_FallbackClose;
  int m_nMode = 1;
  int m_nRefreshes = 0;
  static PFNLINEOBSERVER s_pfnLineObserver;
};

