/*
 * Shows console variables in the dialog's controls and writes the player's changes back as "Set"
 * lines. Showing the dialog runs LoadSettings, which reads each variable into the control of the
 * same name. The control handlers then collect changes in a pending map, and Apply runs them
 * through the console, applies the hotkeys and saves the profile. Sliders and scroll bars also
 * apply while they move, so their values at opening are kept in a second map for Cancel to run
 * again. The layout must be loaded first, because that step fills the global control table the
 * lookups use.
 */
#include "game/dialogs/OptionsDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/system/FloatRounding.h"
#include "files/Console.h"
#include "game/interface/UiGlobals.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "ui/UiTextTable.h"

// The position in this list is shared by g_OptionsControls, the sink arrays and each control's
// user value, so the order matters: ui_Resolution must stay at index 8, the value of
// kOptionsResolutionIndex. Names must also fill the whole array, since a shorter list would leave
// null pointers at the end for strcmp to read.
const char* const g_OptionsControlNames[OPTIONS_CONTROL_COUNT] = {
    "cam_IdleMove",           "cam_DynamicCamera",     "cam_StopRotation",
    "ui_DetailedTooltip",     "ui_ClearOnStartSelect", "ui_AllowEmptySelection",
    "ui_FullScreen",          "ui_DisableMapScroll",   "ui_Resolution",
    "ui_UnitPortraitOn",      "ui_UnitPortraitPicture", "ui_RightClickAttackMove",
    "ui_OneClickGarrison",    "ui_MapScrollSpeed",     "gfx_Gamma",
    "gfx_DrawHiddenEntities", "gfx_MipBiasForUnitPortrait", "gfx_Shadow",
    "gfx_UseVSync",           "gfx_UsePixelShader",    "gfx_FogShader",
    "gfx_DrawAllHPLinesAlly", "gfx_DrawAllHPLinesEnemy", "gfx_DrawAirEntityGroundPos",
    "gfx_AnimationQuality",   "gfx_FogShaderDetail",   "gfx_ShadowLevel",
    "gfx_TextureDetail",      "snd_SoundVolume",       "snd_MusicVolume",
    "snd_TalkVolume",         "snd_MuteSound",         "snd_MuteMusic",
    "snd_MuteTalk",           "snd_MuteAmbient",       "snd_UnitResponses",
};

// One table for the whole program, not one per dialog object. ConnectControls overwrites it and
// the destructor clears the entries that belong to the dying dialog.
CGuiObject* g_OptionsControls[OPTIONS_CONTROL_COUNT] = {};

const char* const g_InGameLockedOptions[4] = {"gfx_FogShaderDetail", "gfx_ShadowLevel", "ui_Resolution",
                                              "gfx_TextureDetail"};

COptionsDialog::PFNLINEOBSERVER COptionsDialog::s_pfnLineObserver = nullptr;

namespace {

// Each name is both a tab button in the layout and, with "Tab" added, the name of its page.
constexpr const char* kOptionsTabNames[4] = {"Game", "Controls", "Video", "Sounds"};
constexpr const char* kOptionsMuteNames[4] = {"snd_MuteSound", "snd_MuteMusic", "snd_MuteTalk", "snd_MuteAmbient"};
constexpr int kOptionsResolutionIndex = 8;
// Subtracted before rounding to the nearest whole number, which gives a round down that forgives
// tiny errors. 0.57 * 100 is 56.99999999999999 in a double; less this value it is about 56.5005,
// which rounds to 57, while 57.9 becomes about 57.4005 and also gives 57.
constexpr double kOptionsScrollRoundDown = 0.4995112414467253;
// Added before rounding to nearest, so that a value a hair under a half still goes up.
constexpr double kOptionsSliderRoundBias = 0.000488758552819491;
// Numbers beyond this are clamped before they become positions.
constexpr double kOptionsLargestSetting = 1.0e7;

// The text's leading decimal number (0 for none, for a non-finite one and
// for a null text).
double OptionsLeadingNumber(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  // A digit must follow the sign or the point before strtod is asked, because strtod would also
  // accept words such as "inf" and "nan". Text after the number is ignored: "1024x768" gives 1024.
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return 0.0;
  const double value = std::strtod(start, nullptr);
  return std::isfinite(value) ? value : 0.0;
}

// n / 100 with two decimals (the sign in front): 105 -> "1.05".
std::string OptionsHundredths(long n) {
  const bool negative = n < 0;
  // The magnitude is taken in unsigned arithmetic because negating the lowest long would overflow.
  // The sign is printed apart, since -5 / 100 is 0 and would lose it: -5 gives "-0.05".
  const unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  char text[48];
  std::snprintf(text, sizeof(text), "%s%lu.%02lu", negative ? "-" : "", magnitude / 100, magnitude % 100);
  return text;
}

const char* OptionsControlName(const CGuiObject* control) { return control->GetName().GetText(); }

bool IsOptionsControl(const CGuiObject* control, const char* name) { return std::strcmp(OptionsControlName(control), name) == 0; }

// Looks the name up in the list and returns the entry at the same index. Null means either an
// unknown name or a control the loaded layout lacks, so callers must test it.
CGuiObject* OptionsControl(const char* name) {
  for (int i = 0; i < OPTIONS_CONTROL_COUNT; ++i) {
    if (std::strcmp(g_OptionsControlNames[i], name) == 0) return g_OptionsControls[i];
  }
  return nullptr;
}

// The class type is tested before the static_cast, so a layout that uses another kind of control
// under this name gives null.
CGuiCheckBox* OptionsCheckBoxOf(const char* name) {
  CGuiObject* control = OptionsControl(name);
  return control != nullptr && control->GetClassType() == GUI_CLASS_CHECKBOX ? static_cast<CGuiCheckBox*>(control)
                                                                             : nullptr;
}

// A variable's number, or fallback when the console lacks it.
float OptionsVariableNumber(const char* name, float fallback) {
  if (g_pConsole == nullptr) return fallback;
  const int index = g_pConsole->FindVariable(name);
  return index > 0 ? g_pConsole->GetVariableFloat(index) : fallback;
}

// The word as the console's reader gives it back whole: as it stands when
// it holds nothing that would end or split it, else in the escaped quoted
// form (\" ... " with \\ \" \n \r \t).
std::string OptionsConsoleWord(const std::string& text) {
  // An empty text counts as not plain, so it is sent as an empty quoted word instead of vanishing
  // from the line.
  bool plain = !text.empty();
  // Read as unsigned char so that bytes above 127 do not turn negative and pass for control
  // characters in the comparison with the space.
  for (unsigned char c : text) {
    if (c <= ' ' || c == '"' || c == ';' || c == '\\' || c == '/' || c == '{' || c == '}') plain = false;
  }
  if (plain) return text;
  // The opening mark is a backslash and a quote, the closing one a bare quote: the text a b
  // becomes \"a b" while 1.05 is returned unchanged.
  std::string out = "\\\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c; break;
    }
  }
  return out + "\"";
}

}  // namespace

// Works back from the end, so digits inside the text stay: "a1b23" gives "a1b", and a text of
// digits alone gives an empty one.
std::string StripTrailingDigits(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9') --end;
  return text.substr(0, end);
}

// The key is turned into a table number through the default rows, and the text is fetched by that
// number. The search ends at the first row with the key, so an empty text there leads straight to
// the English one.
std::string OptionsUiText(const char* key, const char* english) {
  for (const SUiTextDefault& row : UiTextDefaults()) {
    if (std::strcmp(row.key, key) != 0) continue;
    CXxxString text;
    CUiTextTable::Get(text, row.number);
    if (!text.IsEmpty()) return text.GetText();
    break;
  }
  return english;
}

// The fixed sinks are bound to their handlers here, but attached to the layout's controls later,
// in ConnectControls. The list font is also fetched here for that step to use.
COptionsDialog::COptionsDialog()
    : CGameDialog(CXxxString("Options"), CXxxString(OPTIONSDIALOG_LAYOUT), OPTIONSDIALOG_FLAGS),
      m_CategorySink(this, &COptionsDialog::OnHotkeyCategorySelected),
      m_SubCategorySink(this, &COptionsDialog::OnHotkeySubCategorySelected),
      m_KeyHook(this, &COptionsDialog::OnHotkeyKeyEvent),
      m_TabSinks{{this, &COptionsDialog::OnTabClicked},
                 {this, &COptionsDialog::OnTabClicked},
                 {this, &COptionsDialog::OnTabClicked},
                 {this, &COptionsDialog::OnTabClicked}},
      m_ButtonSinks{{this, &COptionsDialog::OnButtonClicked},
                    {this, &COptionsDialog::OnButtonClicked},
                    {this, &COptionsDialog::OnButtonClicked},
                    {this, &COptionsDialog::OnButtonClicked}},
      m_AssignSink(this, &COptionsDialog::AssignHotkey),
      m_DefaultSink(this, &COptionsDialog::DefaultHotkey),
      m_FallbackSink(this, &COptionsDialog::OnButtonClicked),
      m_HotkeyBoxSink(this, &COptionsDialog::OnHotkeyBoxChanged),
      m_HotkeyClickSink(this, &COptionsDialog::OnHotkeySelected),
      m_FallbackClose("Cancel", SRect{0, 0, 0, 0}) {
  m_mapPendingSettings.InitBuckets(61);
  m_mapSettingsAtOpen.InitBuckets(61);
  m_pListFont = GuiGetFont("GameFontNormal");
  // This button stands in when the layout has no "Cancel". Its click arrives at OnButtonClicked,
  // which recognises it by address.
  m_FallbackClose.m_Clicked.Add(&m_FallbackSink);
  BuildHotkeyTables();
  BuildEntityCommandNames();
}

// The order matters: the key hook goes first so that no key reaches a dying dialog, then the list
// views let go of the root items, and only then are the items under those roots deleted.
COptionsDialog::~COptionsDialog() {
  GuiGetKeyHooks().Remove(&m_KeyHook);
  ClearConflictList();
  for (CGuiItemView* list : {m_pHotkeyCategories, m_pHotkeySubCategories, m_pHotkeys}) {
    if (list != nullptr) list->SetRootItem(nullptr);
  }
  for (CGuiItem* root : {&m_HotkeyRoot, &m_SubCategoryRoot, &m_CategoryRoot}) {
    while (root->GetSubItemCount() > 0) {
      // Each item is unlinked from both sides before it is deleted, so its destruction cannot
      // reach back into the parent's list while that is being emptied.
      CGuiItem* last = root->m_SubItems.back();
      root->m_SubItems.pop_back();
      last->m_pParent = nullptr;
      delete last;
    }
  }
  for (CGuiObject*& control : g_OptionsControls) {
    // Only controls inside this dialog are cleared; entries filled from another dialog object stay
    // valid.
    if (control != nullptr && control->IsDescendantOf(this)) control = nullptr;
  }
}

bool COptionsDialog::GameStartsOrRuns() const {
  return (g_GameControl.GetFlags() & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_RUNNING)) != 0;
}

// Controls are connected first because filling the hotkey categories and choosing a tab need them.
// "Controls" is the tab shown at the start.
bool COptionsDialog::LoadXmlText(const char* text) {
  const bool loaded = CGuiWindow::LoadXmlText(text);
  if (!loaded) return loaded;
  ConnectControls();
  FillHotkeyCategories();
  if (auto* controls = dynamic_cast<CGuiButton*>(FindChild("Controls", true))) OnTabClicked(controls);
  if (auto* sounds = FindChild("Sounds", true)) {
    // The defaults leave sound available: a missing snd_Active counts as 1 and a missing
    // snd_Failed as 0. The tab is disabled if the first is 0 or the second is not.
    const bool off = OptionsVariableNumber("snd_Active", 1.0f) == 0.0f || OptionsVariableNumber("snd_Failed", 0.0f) != 0.0f;
    sounds->SetDisabled(off);
  }
  return loaded;
}

// Finds the controls by name and attaches the sinks. A name the layout lacks, or one of another
// control type, is skipped, so the member pointers may stay null and later code tests them.
void COptionsDialog::ConnectControls() {
  for (int i = 0; i < 4; ++i) {
    if (auto* tab = dynamic_cast<CGuiButton*>(FindChild(kOptionsTabNames[i], true))) tab->m_Clicked.Add(&m_TabSinks[i]);
  }
  if (auto* assign = dynamic_cast<CGuiButton*>(FindChild("Assign", true))) assign->m_Clicked.Add(&m_AssignSink);
  if (auto* reset = dynamic_cast<CGuiButton*>(FindChild("Default", true))) reset->m_Clicked.Add(&m_DefaultSink);
  // The two arrays run in parallel, and the entries must keep the same order in both.
  CGuiButton** buttons[4] = {&m_pOkButton, &m_pCancelButton, &m_pResetButton, &m_pApplyButton};
  const char* buttonNames[4] = {"OK", "Cancel", "Reset", "ApplyBtn"};
  for (int i = 0; i < 4; ++i) {
    *buttons[i] = dynamic_cast<CGuiButton*>(FindChild(buttonNames[i], true));
    if (*buttons[i] != nullptr) (*buttons[i])->m_Clicked.Add(&m_ButtonSinks[i]);
  }
  m_pHotkeyCategories = dynamic_cast<CGuiItemView*>(FindChild("HotkeyCategories", true));
  m_pHotkeySubCategories = dynamic_cast<CGuiItemView*>(FindChild("HotkeySubCategories", true));
  m_pHotkeys = dynamic_cast<CGuiItemView*>(FindChild("Hotkeys", true));
  m_pHotkeyBox = dynamic_cast<CGuiTextBox*>(FindChild("Hotkey", true));
  for (CGuiItemView* list : {m_pHotkeyCategories, m_pHotkeySubCategories, m_pHotkeys}) {
    if (list == nullptr) continue;
    list->SetMouseFolding(false);
    if (m_pListFont != nullptr) list->SetPropertyByName("Font", m_pListFont);
  }
  if (m_pHotkeys != nullptr) {
    m_pHotkeys->SetTabColumns(true);
    m_pHotkeys->m_OnClick.Add(&m_HotkeyClickSink);
  }
  if (m_pHotkeyBox != nullptr) {
    m_pHotkeyBox->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_STRONG));
    m_pHotkeyBox->SetPropertyByName("ReadOnly", false);
    m_pHotkeyBox->m_TextChanged.Add(&m_HotkeyBoxSink);
  }
  for (int i = 0; i < OPTIONS_CONTROL_COUNT; ++i) {
    CGuiObject* control = FindChild(g_OptionsControlNames[i], true);
    g_OptionsControls[i] = control;
    if (control == nullptr) continue;
    control->SetUserValue(i);
    // The sinks are owned by the dialog and the controls hold plain pointers to them. Which array
    // is filled depends on the class type; sliders and scroll bars share m_apScrollSinks but have
    // different handlers.
    switch (control->GetClassType()) {
      case GUI_CLASS_CHECKBOX:
        m_apCheckSinks[i] = std::make_unique<CGuiCheckBoxEventSink>(this, &COptionsDialog::OnCheckBoxChanged);
        static_cast<CGuiCheckBox*>(control)->m_Clicked.Add(m_apCheckSinks[i].get());
        break;
      case GUI_CLASS_TEXTBOX:
        m_apTextSinks[i] = std::make_unique<CGuiTextBoxEventSink>(this, &COptionsDialog::OnTextBoxChanged);
        // A typed text is recorded when Enter is pressed, not at each keystroke.
        static_cast<CGuiTextBox*>(control)->m_EnterPressed.Add(m_apTextSinks[i].get());
        break;
      case GUI_CLASS_COMBOBOX:
        m_apComboSinks[i] = std::make_unique<CGuiComboEventSink>(this, &COptionsDialog::OnComboBoxChanged);
        static_cast<CGuiComboBox*>(control)->m_OnChange.Add(m_apComboSinks[i].get());
        break;
      case GUI_CLASS_SLIDER:
        // Every change of the position, by the program with notification
        // or by the player, reaches the slider's handler.
        m_apScrollSinks[i] = std::make_unique<CGuiScrollBarEventSink>(this, &COptionsDialog::OnSliderPosition);
        static_cast<CGuiSlider*>(control)->m_OnValueChanged.Add(m_apScrollSinks[i].get());
        break;
      case GUI_CLASS_SCROLLBAR:
        m_apScrollSinks[i] = std::make_unique<CGuiScrollBarEventSink>(this, &COptionsDialog::OnScrollBarChanged);
        static_cast<CGuiScrollBar*>(control)->m_OnValueChanged.Add(m_apScrollSinks[i].get());
        break;
      default:
        break;
    }
  }
}

// The page follows from the button's name: "Video" shows "VideoTab" and hides the other three.
// LoadXmlText calls this directly to choose the first page.
INT COptionsDialog::OnTabClicked(CGuiButton* button) {
  if (button == nullptr) return 0;
  for (const char* name : kOptionsTabNames) {
    if (auto* tab = dynamic_cast<CGuiButton*>(FindChild(name, true))) tab->SetPressed(false);
  }
  button->SetPressed(true);
  const std::string shown = std::string(OptionsControlName(button)) + "Tab";
  for (const char* name : kOptionsTabNames) {
    const std::string panel = std::string(name) + "Tab";
    if (CGuiObject* page = FindChild(panel.c_str(), true)) page->SetVisible(panel == shown);
  }
  return 1;
}

INT COptionsDialog::OnButtonClicked(CGuiButton* button) {
  // This test also keeps a button the layout lacks, whose member is null, from matching below.
  if (button == nullptr) return 0;
  if (button == m_pOkButton) {
    OnOk();
  } else if (button == m_pApplyButton) {
    Apply();
  } else if (button == m_pResetButton) {
    ResetToDefaults();
  } else if (button == m_pCancelButton || button == &m_FallbackClose) {
    OnCancel();
  }
  return 1;
}

void COptionsDialog::SetVisible(bool visible) {
  // A call that changes nothing stops here, so hiding a hidden dialog does not raise m_OnClosed
  // again.
  if (IsVisible() == visible) return;
  if (visible) {
    GuiGetKeyHooks().Add(&m_KeyHook);
  } else {
    GuiGetKeyHooks().Remove(&m_KeyHook);
  }
  CGameDialog::SetVisible(visible);
  if (!visible) {
    m_OnClosed.Broadcast<CCollectAll<INT>>();
    return;
  }
  // Settings are read only once the base class has really shown the dialog.
  if (!IsVisible()) return;
  LoadSettings();
  RefreshHotkeyList();
  if (m_pResetButton != nullptr) m_pResetButton->SetDisabled(GameStartsOrRuns());
}

void COptionsDialog::LoadSettings() {
  for (int i = 0; i < OPTIONS_CONTROL_COUNT; ++i) {
    CGuiObject* control = g_OptionsControls[i];
    if (control == nullptr) continue;
    // A copy: a slider that moves applies its value at once, which
    // replaces the console's text.
    std::string text;
    if (g_pConsole != nullptr) {
      const int index = g_pConsole->FindVariable(g_OptionsControlNames[i]);
      const char* current = index > 0 ? g_pConsole->GetVariableString(index) : nullptr;
      if (current != nullptr) text = current;
    }
    SetControlValue(control, text.c_str(), true);
  }
  // The locks and dependent controls come after the values, since the mute boxes must already hold
  // their state when their volumes are enabled or disabled.
  const bool locked = GameStartsOrRuns();
  for (const char* name : g_InGameLockedOptions) SetControlDisabled(name, locked);
  UpdateDependentControls();
}

void COptionsDialog::SetControlDisabled(const char* name, bool disabled) {
  if (CGuiObject* control = OptionsControl(name)) control->SetDisabled(disabled);
}

// Shows a text in the control in the form its class needs. With remember set, sliders and scroll
// bars also store the text for Cancel; the other kinds need no such entry because they apply
// nothing before Apply.
void COptionsDialog::SetControlValue(CGuiObject* control, const char* text, bool remember) {
  if (control == nullptr) return;
  // The copy keeps the text alive if the caller's pointer leads into something that the slider's
  // notification below changes.
  const std::string value = text != nullptr ? text : "";
  text = value.c_str();
  const char* name = OptionsControlName(control);
  switch (control->GetClassType()) {
    case GUI_CLASS_TEXTBOX:
      ui::SetControlText(control, text, 10);
      break;
    case GUI_CLASS_CHECKBOX:
      static_cast<CGuiCheckBox*>(control)->SetChecked(std::atoi(text) != 0);
      break;
    case GUI_CLASS_COMBOBOX: {
      auto* combo = static_cast<CGuiComboBox*>(control);
      // The resolution is held as an item's text, while every other combo box holds the index of
      // its item.
      if (std::strcmp(name, g_OptionsControlNames[kOptionsResolutionIndex]) == 0) {
        combo->SelectIndex(0);
        combo->SelectByText(text);
      } else {
        const int index = std::atoi(text);
        // An index outside the items shows the first.
        combo->SelectIndex(index >= 0 && index < combo->GetItemCount() ? index : 0);
      }
      break;
    }
    case GUI_CLASS_SLIDER: {
      auto* slider = static_cast<CGuiSlider*>(control);
      // Moving the slider can run OnSliderChanged, which applies a value with two decimals and
      // sets its tooltip. The text stored and shown afterwards is therefore the original one, such
      // as "0.5" and not "0.50".
      slider->SetSliderValue(static_cast<float>(OptionsLeadingNumber(text)), true);
      if (remember) m_mapSettingsAtOpen.Set(name, text);
      slider->SetToolTip(text);
      break;
    }
    case GUI_CLASS_SCROLLBAR: {
      auto* bar = static_cast<CGuiScrollBar*>(control);
      double number = OptionsLeadingNumber(text);
      // The clamp keeps the result within a 32-bit long: 1.0e7 * 100 is 1.0e9.
      if (number > kOptionsLargestSetting) number = kOptionsLargestSetting;
      if (number < -kOptionsLargestSetting) number = -kOptionsLargestSetting;
      const long percent = std::lrint(number * 100.0 - kOptionsScrollRoundDown);
      const bool gamma = std::strcmp(name, "gfx_Gamma") == 0;
      // Gamma positions start at 1.00: "1.05" gives percent 105 and position 5, with the tooltip
      // "1.05". Other bars use the percent itself: "0.5" gives position 50 and "50 % ".
      long position = gamma ? percent - 100 : percent;
      std::string tip = gamma ? std::string(text) : std::to_string(percent) + " % ";
      if (remember) m_mapSettingsAtOpen.Set(name, text);
      if (position < 0) position = 0;
      if (position > static_cast<long>(bar->GetMaxValue())) position = static_cast<long>(bar->GetMaxValue());
      // Set without notification, unlike the slider. ResetToDefaults depends on this, as it
      // detaches only the sliders' sinks.
      bar->SetValue(static_cast<DWORD>(position), false);
      bar->SetToolTip(tip.c_str());
      break;
    }
    default:
      break;
  }
}

// Disables each volume or speed control while its box is checked. A pair whose box is missing is
// left as it is, and the result tells whether at least one box was found.
bool COptionsDialog::UpdateDependentControls() {
  static constexpr const char* kPairs[4][2] = {{"snd_MuteSound", "snd_SoundVolume"},
                                               {"snd_MuteMusic", "snd_MusicVolume"},
                                               {"snd_MuteTalk", "snd_TalkVolume"},
                                               {"ui_DisableMapScroll", "ui_MapScrollSpeed"}};
  bool found = false;
  for (const auto& pair : kPairs) {
    CGuiCheckBox* box = OptionsCheckBoxOf(pair[0]);
    if (box == nullptr) continue;
    found = true;
    SetControlDisabled(pair[1], box->IsChecked());
  }
  return found;
}

// An empty value is dropped, so a variable without a known value is not overwritten with nothing.
// Recording also moves the focus to OK.
void COptionsDialog::RecordChange(const char* name, const std::string& value) {
  if (value.empty()) return;
  m_mapPendingSettings.Set(name, value);
  if (m_pOkButton != nullptr) GuiSetFocus(m_pOkButton);
}

void COptionsDialog::RunLine(const std::string& line) {
  if (s_pfnLineObserver != nullptr) s_pfnLineObserver(line.c_str());
  // The line is passed as an argument to "%s" so that a percent sign in a value is not read as a
  // format.
  if (g_pConsole != nullptr) g_pConsole->ExecuteAsUser("%s", line.c_str());
}

void COptionsDialog::ApplySetting(const char* name, const char* value) {
  RunLine(std::string("Set ") + name + " " + OptionsConsoleWord(value != nullptr ? value : ""));
}

INT COptionsDialog::OnCheckBoxChanged(CGuiCheckBox* control) {
  if (control == nullptr) return 0;
  const bool checked = control->IsChecked();
  UpdateDependentControls();
  // This pair works the other way round from those in UpdateDependentControls: the picture is
  // disabled while the box is not checked.
  if (IsOptionsControl(control, "ui_UnitPortraitOn")) SetControlDisabled("ui_UnitPortraitPicture", !checked);
  RecordChange(OptionsControlName(control), checked ? "1" : "0");
  return 1;
}

INT COptionsDialog::OnTextBoxChanged(CGuiTextBox* control, const char* text) {
  if (control == nullptr) return 0;
  RecordChange(OptionsControlName(control), text != nullptr ? text : "");
  return 1;
}

// Records what SetControlValue reads back: the item's text for the resolution, the index for the
// rest, so the third item is recorded as "2". A text that matches no item records nothing.
INT COptionsDialog::OnComboBoxChanged(CGuiComboBox* control, const char* itemText) {
  if (control == nullptr) return 0;
  const char* text = itemText != nullptr ? itemText : "";
  if (IsOptionsControl(control, g_OptionsControlNames[kOptionsResolutionIndex])) {
    const CGuiItem* selected = control->GetSelectedItem();
    RecordChange(OptionsControlName(control), selected != nullptr ? selected->GetText().GetText() : text);
    return 1;
  }
  CGuiItem* item = control->FindComboItemByText(text);
  if (item == nullptr) return 1;
  for (INT i = 0; i < control->GetItemCount(); ++i) {
    if (control->GetRoot()->GetSubItem(i) == item) RecordChange(OptionsControlName(control), std::to_string(i));
  }
  return 1;
}

INT COptionsDialog::OnSliderPosition(CGuiScrollBar* control, DWORD) {
  // The cast gives null for a scroll bar that is not a slider, and OnSliderChanged then returns 0.
  return OnSliderChanged(dynamic_cast<CGuiSlider*>(control));
}

// Turns the position into a value between the bounds, then applies and records it at once. With
// bounds 0.5 and 2.5, a maximum of 100 and position 25, the ratio is 0.25, the offset is 50
// hundredths and the text is "1.00".
INT COptionsDialog::OnSliderChanged(CGuiSlider* control) {
  if (control == nullptr) return 0;
  // The slider's value at its position (its own reckoning: hundredths of
  // the span above the low bound).
  const DWORD max = control->GetMaxValue();
  // A slider without a range stands at its low bound, which also avoids dividing by zero.
  const double ratio = max != 0 ? static_cast<double>(control->GetValue()) / max : 0.0;
  const double span = static_cast<double>(control->GetHighBound()) - control->GetLowBound();
  const float value =
      static_cast<float>(control->GetLowBound() + GuiRoundBiased(ratio * span * 100.0) * 0.01);
  const std::string text = OptionsHundredths(std::lrint(static_cast<double>(value) * 100.0 + kOptionsSliderRoundBias));
  ApplySetting(OptionsControlName(control), text.c_str());
  RecordChange(OptionsControlName(control), text);
  control->SetToolTip(text.c_str());
  return 1;
}

// The reverse of the scroll bar case in SetControlValue: gamma position 5 becomes 105 and "1.05",
// while position 57 of another bar becomes "0.57" with the tooltip "57 % ".
INT COptionsDialog::OnScrollBarChanged(CGuiScrollBar* control, DWORD position) {
  if (control == nullptr) return 0;
  const bool gamma = IsOptionsControl(control, "gfx_Gamma");
  const long b = static_cast<long>(position) + (gamma ? 100 : 0);
  const std::string text = OptionsHundredths(b);
  const std::string tip = gamma ? text : std::to_string(b) + " % ";
  control->SetToolTip(tip.c_str());
  ApplySetting(OptionsControlName(control), text.c_str());
  RecordChange(OptionsControlName(control), text);
  return 1;
}

// Settings and hotkeys are put in place before the profile is saved, and the save's result is
// returned.
DWORD COptionsDialog::Apply() {
  for (const auto& [name, value] : m_mapPendingSettings.Entries()) {
    ApplySetting(name.c_str(), value.c_str());
    // An applied setting no longer belongs to what Cancel puts back.
    m_mapSettingsAtOpen.Remove(name);
  }
  // A mute wins over a volume applied after it above.
  for (const char* mute : kOptionsMuteNames) {
    if (const std::string* value = m_mapPendingSettings.Find(mute)) ApplySetting(mute, value->c_str());
  }
  m_mapPendingSettings.RemoveAll();
  ApplyHotkeys();
  return g_PlayerProfile.SaveAll();
}

void COptionsDialog::OnOk() {
  Apply();
  SetVisible(false);
  // A resolution is a text whose leading number is the screen width; one
  // without a width above 0 asks for nothing.
  const float width = OptionsVariableNumber("ui_Resolution", 0.0f);
  // Written as a negated range so that a value that is not a number fails it too. The upper limit
  // keeps the cast to int in range.
  if (!(width >= 1.0f && width < 1.0e6f)) return;
  if (static_cast<int>(width) != ui::GetDesktopWidth()) CPlayerProfile::s_bDisplayModeChange = true;
}

void COptionsDialog::OnCancel() {
  // Runs every remembered value again, moved or not, because sliders and scroll bars have already
  // changed the console. Settings that were only pending need no undoing and are simply dropped.
  for (const auto& [name, value] : m_mapSettingsAtOpen.Entries()) ApplySetting(name.c_str(), value.c_str());
  m_mapPendingSettings.RemoveAll();
  m_mapPendingHotkeys.RemoveAll();
  SetVisible(false);
}

// Puts the registered defaults into the controls and the pending map. The values at opening are
// not touched, since remember is false, so Cancel still returns to them.
void COptionsDialog::ResetToDefaults() {
  for (int i = 0; i < OPTIONS_CONTROL_COUNT; ++i) {
    const char* name = g_OptionsControlNames[i];
    const char* registered = g_pConsole != nullptr ? g_pConsole->GetRegisteredDefault(name) : nullptr;
    const std::string value = registered != nullptr ? registered : "";
    CGuiObject* control = g_OptionsControls[i];
    // Controls that are not visible keep their values, and so does the resolution while it is
    // locked.
    if (control == nullptr || !control->IsVisible()) continue;
    if (i == kOptionsResolutionIndex && control->IsDisabled()) continue;
    // A slider that moves here applies nothing: Reset applies nothing
    // before Apply.
    CGuiScrollBarEventSink* sliderSink = m_apScrollSinks[i].get();
    const bool slider = control->GetClassType() == GUI_CLASS_SLIDER && sliderSink != nullptr;
    if (slider) static_cast<CGuiSlider*>(control)->m_OnValueChanged.Remove(sliderSink);
    SetControlValue(control, value.c_str(), false);
    if (slider) static_cast<CGuiSlider*>(control)->m_OnValueChanged.Add(sliderSink);
    // Recorded here because the detached slider sink and the silent scroll bar do not do it. A
    // variable without a default has an empty value, which RecordChange ignores.
    RecordChange(name, value);
  }
  UpdateDependentControls();
}

// LoadSettings sets the same state each time the dialog is shown, so a call made while it is
// hidden holds only until then.
void COptionsDialog::EnableResolution(int enable) {
  if (CGuiObject* control = g_OptionsControls[kOptionsResolutionIndex]) control->SetDisabled(enable == 0);
}
