// The options dialog's settings on the sample layout: how each kind of
// control shows a console value, the changes that apply at once and what
// Cancel puts back, Apply, Reset, the locks while a game runs, the
// display-mode request of OK, the dependent controls, and values that the
// console's reader would cut or split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/world/W3Config.h"
#include "game/dialogs/tests/OptionsDialogTestSupport.h"
#include "game/interface/DynCamera.h"
#include "sound/SoundInterface.h"
#include "game/session/GameControl.h"

namespace {

using options_test::LineIndex;
using options_test::Lines;
using options_test::OptionsFixture;

// Opens the options dialog on a console made for the test and compares three things: what a
// control shows, what the variable holds, and which lines the dialog ran. A typical test writes a
// variable silently, lets Open or LoadSettings bring it into the controls, acts on a control and
// then looks at Value and at the log in Lines. That log is shared and Open empties it, so a test
// that counts lines clears it again just before the step it measures. Scroll bars and sliders
// apply as they move, while check boxes and Reset fill the pending map, which Apply or OK then
// runs.
class OptionsDialogTest : public OptionsFixture {};

TEST_F(OptionsDialogTest, EachKindOfControlShowsItsVariable) {
  struct Row {
    const char* name;
    const char* value;
    long position;    // scroll bar position, combo index or checked (1/0); -1: not checked
    const char* tip;  // null: not checked
  };
  // The gamma bar counts hundredths above 1.0, so 1.37 stands at 37, while a volume of 0.07 stands
  // at 7. Clamping concerns the position alone: gamma -5 stands at 0 with the tip -5, and a volume
  // of -1 stands at 0 with the tip -100 %. Text that is no number counts as 0.
  const Row rows[] = {
      {"gfx_Gamma", "1.0", 0, "1.0"},
      {"gfx_Gamma", "1.37", 37, "1.37"},
      {"gfx_Gamma", "-5", 0, "-5"},           // clamped at the start
      {"gfx_Gamma", "1e30", 100, "1e30"},     // clamped at the end
      {"snd_MusicVolume", "0.5", 50, "50 % "},
      {"snd_MusicVolume", "0.07", 7, "7 % "},
      {"snd_MusicVolume", "", 0, "0 % "},
      {"snd_MusicVolume", "loud", 0, "0 % "},
      {"snd_MusicVolume", "-1", 0, "-100 % "},
      {"cam_IdleMove", "1", 1, nullptr},
      {"cam_IdleMove", "0", 0, nullptr},
      {"cam_IdleMove", "yes", 0, nullptr},
      {"ui_Resolution", "1024", 1, nullptr},
      {"ui_Resolution", "1000", 0, nullptr},  // not in the list: item 0
      {"gfx_AnimationQuality", "2", 2, nullptr},
      {"gfx_AnimationQuality", "1", 1, nullptr},
      {"gfx_AnimationQuality", "9", 0, nullptr},
      {"gfx_AnimationQuality", "-3", 0, nullptr},
      {"gfx_AnimationQuality", "high", 0, nullptr},
  };
  COptionsDialog& dialog = Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " = \"" + row.value + "\"");
    SetSilent(row.name, row.value);
    // The variable changed behind a dialog that is already open, and this call makes the controls
    // read it again.
    dialog.LoadSettings();
    CGuiObject* control = Control<CGuiObject>(row.name);
    ASSERT_NE(control, nullptr);
    // The static casts below rely on this class type, so a control of a further kind has to end in
    // the default branch.
    switch (control->GetClassType()) {
      case GUI_CLASS_SCROLLBAR:
        EXPECT_EQ(static_cast<long>(static_cast<CGuiScrollBar*>(control)->GetValue()), row.position);
        break;
      case GUI_CLASS_CHECKBOX:
        EXPECT_EQ(static_cast<CGuiCheckBox*>(control)->IsChecked(), row.position != 0);
        break;
      case GUI_CLASS_COMBOBOX: {
        auto* combo = static_cast<CGuiComboBox*>(control);
        // Compares item pointers rather than texts, so a value outside the list, such as 1000,
        // must really select item 0 and not leave the list without a selection.
        EXPECT_EQ(combo->GetSelectedItem(), combo->GetRoot()->GetSubItem(static_cast<INT>(row.position)));
        break;
      }
      default:
        ADD_FAILURE() << "unexpected kind " << control->GetClassType();
    }
    if (row.tip != nullptr) { EXPECT_EQ(Tip(row.name), row.tip); }
    // Showing the values applies nothing of these kinds.
    EXPECT_EQ(LineIndex("Set " + std::string(row.name)), -1);
  }
}

// The sample layout against the program's own settings: on a console with
// only what the program registers (the interface's, the renderers', the
// camera's and the sound's variables), every control of the layout edits a
// variable that exists, and shows the value in force, for each value its
// setting takes (the shadow level's five among them).
TEST_F(OptionsDialogTest, EveryControlShowsTheSettingInForce) {
  ui::globals::DeleteOptionsDialog();
  ui::ReleaseHotkeyEntityTypes();
  // Replaces the console that SetUp filled. Its RegisterIfMissing defaults would otherwise let
  // FindVariable succeed for a setting that the program itself does not register. The dialog is
  // deleted first because this call shuts the old console down.
  MakeConsole();
  ASSERT_FALSE(XxxFailed(g_W3Config.RegisterVariables()));
  CDynCamera::InitConsoleCommands();
  ASSERT_FALSE(XxxFailed(se::g_Interface.PreInit()));
  COptionsDialog& dialog = Open();
  int shown = 0;
  for (int i = 0; i < OPTIONS_CONTROL_COUNT; ++i) {
    CGuiObject* control = g_OptionsControls[i];
    if (control == nullptr) continue;
    const char* name = g_OptionsControlNames[i];
    SCOPED_TRACE(name);
    const int variable = g_pConsole->FindVariable(name);
    ASSERT_GT(variable, 0) << "the layout has a control for a setting the program does not keep";
    const std::string value = g_pConsole->GetVariableString(variable);
    if (control->GetClassType() == GUI_CLASS_CHECKBOX) {
      EXPECT_EQ(static_cast<CGuiCheckBox*>(control)->IsChecked(), std::atoi(value.c_str()) != 0) << value;
    } else if (control->GetClassType() == GUI_CLASS_COMBOBOX && std::strcmp(name, "ui_Resolution") != 0) {
      // ui_Resolution is kept out of this branch because its value is a width, not an item index:
      // 1024 selects item 1.
      auto* combo = static_cast<CGuiComboBox*>(control);
      // Checked before the comparison, so that a missing selection cannot equal a missing item.
      ASSERT_NE(combo->GetSelectedItem(), nullptr);
      EXPECT_EQ(combo->GetSelectedItem(), combo->GetRoot()->GetSubItem(std::atoi(value.c_str()))) << value;
    }
    ++shown;
  }
  // Controls absent from the layout are skipped above, so without this floor a nearly empty layout
  // would pass the loop.
  EXPECT_GE(shown, 30);
  // Each value a list's setting takes has its own item.
  const struct {
    const char* name;
    // The highest value, counted from 0: 4 gives the shadow level the five values 0 to 4.
    int last;
  } lists[] = {{"gfx_ShadowLevel", 4}, {"gfx_FogShaderDetail", 2}, {"gfx_TextureDetail", 2}, {"gfx_AnimationQuality", 2}};
  for (const auto& list : lists) {
    auto* combo = Control<CGuiComboBox>(list.name);
    ASSERT_NE(combo, nullptr) << list.name;
    for (int v = 0; v <= list.last; ++v) {
      SCOPED_TRACE(testing::Message() << list.name << " " << v);
      SetSilent(list.name, std::to_string(v).c_str());
      dialog.LoadSettings();
      ASSERT_NE(combo->GetRoot()->GetSubItem(v), nullptr);
      EXPECT_EQ(combo->GetSelectedItem(), combo->GetRoot()->GetSubItem(v));
    }
  }
}

TEST_F(OptionsDialogTest, MovedControlsApplyAtOnceAndCancelPutsThemBack) {
  struct Row {
    const char* name;
    const char* atOpen;
    double move;  // scroll bar position or slider value
    const char* line;
    const char* tip;
  };
  const Row rows[] = {
      {"gfx_Gamma", "1.0", 25, "Set gfx_Gamma 1.25", "1.25"},
      {"snd_MusicVolume", "0.5", 7, "Set snd_MusicVolume 0.07", "7 % "},
      {"ui_MapScrollSpeed", "1.0", 0.3, "Set ui_MapScrollSpeed 0.30", "0.30"},
      {"ui_MapScrollSpeed", "1.0", 1.05, "Set ui_MapScrollSpeed 1.05", "1.05"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Written before Open, because the value found at opening is the one that Cancel has to
    // restore.
    SetSilent(row.name, row.atOpen);
    COptionsDialog& dialog = Open();
    CGuiObject* control = Control<CGuiObject>(row.name);
    ASSERT_NE(control, nullptr);
    if (control->GetClassType() == GUI_CLASS_SLIDER) {
      static_cast<CGuiSlider*>(control)->SetSliderValue(static_cast<float>(row.move), true);
    } else {
      static_cast<CGuiScrollBar*>(control)->SetValue(static_cast<DWORD>(row.move), true);
    }
    // The whole log is compared, so the move has to run exactly one line and must not touch a
    // neighbouring setting.
    EXPECT_EQ(Lines(), std::vector<std::string>{row.line});
    // The expected value is the text after the last space of the line: "Set gfx_Gamma 1.25" gives
    // 1.25, which is 1.0 plus 25 hundredths.
    EXPECT_EQ(Value(row.name), std::string(row.line).substr(std::string(row.line).rfind(' ') + 1));
    EXPECT_EQ(Tip(row.name), row.tip);
    Lines().clear();
    dialog.OnCancel();
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_NE(LineIndex(std::string("Set ") + row.name + " " + row.atOpen), -1);
    // The text itself comes back, 1.0 and not a reformatted 1.00.
    EXPECT_EQ(Value(row.name), row.atOpen);
    EXPECT_TRUE(dialog.GetPendingSettings().IsEmpty());
  }
}

TEST_F(OptionsDialogTest, ApplyRunsThePendingValuesThenTheMutesAndSavesTheProfile) {
  COptionsDialog& dialog = Open();
  Control<CGuiCheckBox>("snd_MuteSound")->Check();
  Control<CGuiCheckBox>("cam_IdleMove")->Check();
  // The mute checked above has disabled this bar, yet a position set from code is still applied
  // and recorded.
  Control<CGuiScrollBar>("snd_SoundVolume")->SetValue(30, true);
  // Drops the line that the scroll bar ran while moving, so that the count below covers Apply
  // alone.
  Lines().clear();
  EXPECT_EQ(Value("cam_IdleMove"), "0") << "a check box waits for Apply";
  // Taken before Apply, which empties the map.
  const std::size_t pending = dialog.GetPendingSettings().GetCount();
  EXPECT_TRUE(XxxSucceeded(dialog.Apply()));
  // Every pending value once, and the mute again after all of them.
  ASSERT_EQ(Lines().size(), pending + 1);
  EXPECT_NE(LineIndex("Set cam_IdleMove 1"), -1);
  EXPECT_NE(LineIndex("Set snd_SoundVolume 0.30"), -1);
  EXPECT_LT(LineIndex("Set snd_MuteSound 1"), static_cast<int>(pending));
  EXPECT_EQ(Lines().back(), "Set snd_MuteSound 1");
  EXPECT_TRUE(dialog.GetPendingSettings().IsEmpty());
  EXPECT_EQ(Value("cam_IdleMove"), "1");
  EXPECT_TRUE(std::filesystem::exists(m_Folder / "Profile.bin"));
  // The applied volume is no longer undone by Cancel.
  Lines().clear();
  dialog.OnCancel();
  EXPECT_EQ(LineIndex("Set snd_SoundVolume"), -1);
  EXPECT_EQ(Value("snd_SoundVolume"), "0.30");
}

TEST_F(OptionsDialogTest, AppliedValuesAndKeysComeBackFromTheSavedConfiguration) {
  g_pConsole->SetScriptFolder(m_Folder.string().c_str());
  COptionsDialog& dialog = Open();
  Control<CGuiSlider>("ui_MapScrollSpeed")->SetSliderValue(0.3f, true);
  Control<CGuiCheckBox>("ui_RightClickAttackMove")->Check();
  // Bound on the console directly and not through the key editor, so the saved configuration has
  // to take its bindings from the console.
  Bind(KeyName(17), "Control", "set ui_CameraGoForward 1");
  dialog.OnOk();
  ASSERT_TRUE(std::filesystem::exists(m_Folder / "Config.con"));
  // Forget the values, then read the profile's configuration again.
  SetSilent("ui_MapScrollSpeed", "1.0");
  SetSilent("ui_RightClickAttackMove", "0");
  g_pConsole->Execute("unbindall");
  // Proves that the binding is really gone, so the match at the end can come only from the file.
  ASSERT_EQ(KeyOf("set ui_CameraGoForward 1", "Control"), "");
  // The fixture's profile folder ends in a slash, so the name becomes the folder followed by
  // Config, and the file on disk is Config.con.
  ASSERT_TRUE(XxxSucceeded(g_pConsole->Execute("Exec \"%sConfig\"", g_PlayerProfile.GetFolder().c_str())));
  EXPECT_EQ(Value("ui_MapScrollSpeed"), "0.30");
  EXPECT_EQ(Value("ui_RightClickAttackMove"), "1");
  EXPECT_EQ(KeyOf("set ui_CameraGoForward 1", "Control"), KeyName(17));
}

TEST_F(OptionsDialogTest, ResetRecordsEveryVisibleDefaultAndAppliesNothing) {
  SetSilent("gfx_Gamma", "1.5");
  SetSilent("cam_IdleMove", "1");
  SetSilent("ui_Resolution", "1024");
  SetSilent("ui_MapScrollSpeed", "1.5");
  // Opening with 0 forbids a change of resolution, and Reset must then pass over that control.
  COptionsDialog& dialog = Open(0);
  ASSERT_TRUE(Control<CGuiObject>("ui_Resolution")->IsDisabled());
  // A muted sound leaves its volume disabled: it is reset all the same.
  Control<CGuiCheckBox>("snd_MuteSound")->Check();
  ASSERT_TRUE(Control<CGuiObject>("snd_SoundVolume")->IsDisabled());
  std::vector<std::string> before;
  // Filled in the order of g_OptionsControlNames, so the loop below can use one index for both.
  for (const char* name : g_OptionsControlNames) before.push_back(Value(name));
  Lines().clear();
  dialog.ResetToDefaults();
  EXPECT_TRUE(Lines().empty());
  // A reference to the dialog's own map, so the last check sees the second Reset without fetching
  // it again.
  const COptionsTextMap& pending = dialog.GetPendingSettings();
  for (int i = 0; i < OPTIONS_CONTROL_COUNT; ++i) {
    const char* name = g_OptionsControlNames[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(Value(name), before[static_cast<std::size_t>(i)]) << "applied before Apply";
    if (std::string(name) == "ui_Resolution") continue;
    const std::string registered = g_pConsole->GetRegisteredDefault(name);
    // A setting without a control in the layout is left alone.
    if (registered.empty() || Control<CGuiObject>(name) == nullptr) {
      EXPECT_FALSE(pending.Has(name));
      continue;
    }
    // Recorded, also where the default equals the current value.
    ASSERT_TRUE(pending.Has(name));
    EXPECT_EQ(*pending.Find(name), registered);
  }
  EXPECT_FALSE(pending.Has("ui_Resolution"));
  EXPECT_EQ(std::string(Control<CGuiComboBox>("ui_Resolution")->GetSelectedItem()->GetText().GetText()), "1024");
  EXPECT_FALSE(Control<CGuiCheckBox>("cam_IdleMove")->IsChecked());
  // Reset also unchecked the mute, which releases the volume that depends on it.
  EXPECT_FALSE(Control<CGuiObject>("snd_SoundVolume")->IsDisabled());
  // With the resolution allowed it is reset too.
  dialog.EnableResolution(1);
  dialog.ResetToDefaults();
  EXPECT_EQ(*pending.Find("ui_Resolution"), g_pConsole->GetRegisteredDefault("ui_Resolution"));
}

TEST_F(OptionsDialogTest, AGameLocksTheDetailControlsAndReset) {
  struct Row {
    DWORD flags;
    int allowResolution;
    bool locked;
    bool resolutionLocked;
  };
  const Row rows[] = {{0, 1, false, false},
                      {GAMECONTROL_FLAG_STARTING, 0, true, true},
                      {GAMECONTROL_FLAG_RUNNING, 0, true, true},
                      // the caller's word decides the resolution after the lock
                      {GAMECONTROL_FLAG_RUNNING, 1, true, false},
                      {0, 0, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.flags << " " << row.allowResolution);
    // Clears every flag before setting the row's own, or the lock of an earlier row would carry
    // over into the last one.
    SetFlags(~0u, false);
    SetFlags(row.flags, true);
    // Hidden first, so that Open is a new showing, in which the locks are set from the current
    // flags.
    ui::globals::HideOptionsDialog();
    // Open shows the dialog and passes the permission afterwards. That order lets a running game
    // with permission 1 keep the resolution free while the detail lists stay locked.
    Open(row.allowResolution);
    for (const char* name : {"gfx_FogShaderDetail", "gfx_ShadowLevel", "gfx_TextureDetail"}) {
      EXPECT_EQ(Control<CGuiObject>(name)->IsDisabled(), row.locked) << name;
    }
    EXPECT_EQ(Control<CGuiObject>("ui_Resolution")->IsDisabled(), row.resolutionLocked);
    EXPECT_EQ(Child("Reset")->IsDisabled(), row.locked);
    EXPECT_FALSE(Control<CGuiObject>("gfx_Gamma")->IsDisabled());
  }
}

TEST_F(OptionsDialogTest, OkAsksForANewDisplayModeOnlyForAnotherWidth) {
  struct Row {
    const char* resolution;
    bool request;
  };
  const int desktop = ui::GetDesktopWidth();
  ASSERT_GT(desktop, 0);
  // The desktop's width with a height of 600: a different height alone must not ask for a new
  // mode. The first row points into this string, so it has to outlive the rows.
  const std::string same = std::to_string(desktop) + "x600";
  const Row rows[] = {{same.c_str(), false}, {"1024x768", true}, {"800", true},
                      // no width above 0
                      {"wide", false},       {"0x0", false},     {"-1024x768", false}, {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.resolution);
    // The flag is static and would otherwise keep the request of the row before.
    CPlayerProfile::s_bDisplayModeChange = false;
    COptionsDialog& dialog = Open();
    // Set after Open, when the list has already taken its selection, so the decision of OK follows
    // the variable and not the item shown.
    SetSilent("ui_Resolution", row.resolution);
    dialog.OnOk();
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(CPlayerProfile::s_bDisplayModeChange, row.request);
  }
}

TEST_F(OptionsDialogTest, CheckBoxesSwitchTheirDependentControls) {
  COptionsDialog& dialog = Open();
  const struct {
    const char* box;
    const char* dependent;
  } pairs[] = {{"snd_MuteSound", "snd_SoundVolume"},
               {"snd_MuteMusic", "snd_MusicVolume"},
               {"snd_MuteTalk", "snd_TalkVolume"},
               {"ui_DisableMapScroll", "ui_MapScrollSpeed"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.box);
    // The fixture registers these boxes with 0 unless the interface does so itself, and the
    // dependent control has to start enabled for the switch to mean anything.
    EXPECT_FALSE(Control<CGuiObject>(pair.dependent)->IsDisabled());
    Control<CGuiCheckBox>(pair.box)->Check();
    EXPECT_TRUE(Control<CGuiObject>(pair.dependent)->IsDisabled());
    EXPECT_EQ(*dialog.GetPendingSettings().Find(pair.box), "1");
  }
  // The portrait picture follows only the portrait box's own click.
  SetSilent("ui_UnitPortraitOn", "0");
  dialog.LoadSettings();
  EXPECT_FALSE(Control<CGuiObject>("ui_UnitPortraitPicture")->IsDisabled());
  // LoadSettings left the box unchecked with the picture still enabled, so this first click goes
  // to checked and the next one is the first to disable the picture.
  Control<CGuiCheckBox>("ui_UnitPortraitOn")->Check();
  EXPECT_FALSE(Control<CGuiObject>("ui_UnitPortraitPicture")->IsDisabled());
  Control<CGuiCheckBox>("ui_UnitPortraitOn")->Uncheck();
  EXPECT_TRUE(Control<CGuiObject>("ui_UnitPortraitPicture")->IsDisabled());
}

TEST_F(OptionsDialogTest, TheSoundsTabIsOffWithoutSound) {
  struct Row {
    const char* active;
    const char* failed;
    bool off;
  };
  const Row rows[] = {{"1", "0", false}, {"0", "0", true}, {"1", "1", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.active << " " << row.failed);
    // Deleted in each round, so that Open builds a new dialog after the sound state is written.
    // Either an inactive or a failed sound turns the tab off.
    ui::globals::DeleteOptionsDialog();
    SetSilent("snd_Active", row.active);
    SetSilent("snd_Failed", row.failed);
    Open();
    EXPECT_EQ(Child("Sounds")->IsDisabled(), row.off);
  }
}

TEST_F(OptionsDialogTest, TabButtonsShowTheirPanel) {
  COptionsDialog& dialog = Open();
  // The layout's first showing has the Controls page.
  EXPECT_TRUE(Child("ControlsTab")->IsVisible());
  EXPECT_FALSE(Child("VideoTab")->IsVisible());
  static_cast<CGuiButton*>(Child("Video"))->Click();
  for (const char* panel : {"GameTab", "ControlsTab", "SoundsTab"}) EXPECT_FALSE(Child(panel)->IsVisible());
  EXPECT_TRUE(Child("VideoTab")->IsVisible());
  EXPECT_TRUE(static_cast<CGuiButton*>(Child("Video"))->LooksPressed());
  EXPECT_FALSE(static_cast<CGuiButton*>(Child("Controls"))->LooksPressed());
  // A later showing keeps the page.
  dialog.OnCancel();
  Open();
  EXPECT_TRUE(Child("VideoTab")->IsVisible());
}

TEST_F(OptionsDialogTest, ValuesReachTheirVariableWhole) {
  struct Row {
    const char* typed;
  };
  // The plain word has to stay last, because the check after the loop reads the line that the
  // final round left in the log.
  const Row rows[] = {{"John Smith"}, {"a;b"}, {"say \"hi\""}, {"back\\slash"}, {"plain"}};
  COptionsDialog& dialog = Open();
  auto* box = Control<CGuiTextBox>("gfx_MipBiasForUnitPortrait");
  ASSERT_NE(box, nullptr);
  // Runs whatever opening left pending, so that each Apply in the loop has exactly one value to
  // run.
  dialog.Apply();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // Calls the change handler directly with the text, as if it had been typed into the box.
    dialog.OnTextBoxChanged(box, row.typed);
    Lines().clear();
    dialog.Apply();
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Value("gfx_MipBiasForUnitPortrait"), row.typed);
  }
  // A plain value keeps the plain line.
  EXPECT_EQ(Lines()[0], "Set gfx_MipBiasForUnitPortrait plain");
  // The split value ran no second statement.
  EXPECT_EQ(Value("cam_IdleMove"), "0");
}

TEST_F(OptionsDialogTest, TheSettingsMapGrowsAndWalksEveryEntry) {
  COptionsTextMap map;
  map.InitBuckets(3);
  for (int i = 0; i < 20; ++i) map.Set("k" + std::to_string(i), std::to_string(i));
  // Replaces the value of an existing key, so the count stays at 20.
  map.Set("k7", "seven");
  EXPECT_EQ(map.GetCount(), 20u);
  // 3 -> 7 -> 15 -> 31 buckets as the entries outnumbered them.
  EXPECT_EQ(map.GetBucketCount(), 31u);
  EXPECT_EQ(*map.Find("k7"), "seven");
  EXPECT_TRUE(map.Remove("k3"));
  EXPECT_FALSE(map.Remove("k3"));
  EXPECT_EQ(map.Entries().size(), 19u);
  COptionsTextMap fresh;
  // This map was never given a bucket count, and the first Set creates the starting number by
  // itself.
  fresh.Set("a", "1");
  EXPECT_EQ(fresh.GetBucketCount(), COptionsTextMap::FIRST_BUCKETS);
}

}  // namespace
