// The trigger editor's entry points for the rest of the editor: the path
// settings and the settings key, safe names, the location check with its
// three warnings, the renames that reach the dialog's texts, and that
// without the dialog nothing is done.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerEditorServices.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "editor/triggereditor/TriggerPathSettings.h"
#include "editor/triggers/TriggerReferences.h"
#include "editor/triggereditor/tests/TriggerBoxRecorder.h"
#include "world/scenario/Scenario.h"

namespace {
namespace trigservicestest {

using triggerboxes::SShownBox;

using triggerboxes::kWarningType;

// strncpy gets at most one byte less than the field holds, so a longer name is cut and the field's
// last byte isn't written here. A shorter name is padded with zeros up to that byte.
SMapLocation Location(const char* name) {
  SMapLocation location;
  std::strncpy(location.szName, name, sizeof location.szName - 1);
  return location;
}

// Builds the string from the stored length instead of stopping at the first zero, so a comparison
// covers the whole text, including anything after an embedded zero.
std::string Text(const CXxxString& text) {
  return std::string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

// Fixture for the tests that have a dialog: the default-constructed data owns one, and the
// recorder collects in boxes each message box that would be shown. The recorder holds the address
// of boxes, so it is removed in TearDown, while the vector still exists.
class TriggerEditorServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { triggerboxes::InstallBoxRecorder(&boxes); }
  void TearDown() override { triggerboxes::RemoveBoxRecorder(); }

  std::vector<SShownBox> boxes;
  TriggerEditorData data;
  // Bound while the fixture is constructed by dereferencing data's dialog, so it must stay
  // declared after data. Tests write the dialog's texts through it and then call data.
  TriggerEditorDialogTexts& texts = *data.GetDialog();
};

// One trigger with the kinds of quoted word the check must tell apart: 'Ford' as a real reference,
// 'Ford' inside a double-quoted message, and two reserved names in mixed case. The trigger lines
// are in lower case, so the check also has to find them regardless of case.
const char kGates[] =
    "trigger_start Trigger: \"Gates\"\n"
    "ACTION_START AND \"Action\"\n"
    "Order(Player1 'Ford')\n"
    "Say(\"It's 'Ford'\")\n"
    "Move(Player1 'AnyWhere' 'StartLocation3')\n"
    "ACTION_END AND \"Action\"\n"
    "trigger_end Trigger: \"Gates\"\n";

}  // namespace trigservicestest

using trigservicestest::TriggerEditorServicesTest;

TEST(TriggerPathSettingsTest, TheDataFolderIsKeptAsGivenAndComparedInLowerCaseWithSingleBackslashes) {
  struct SCase {
    const char* given;
    const char* key;
  };
  // In the third row four backslashes in a run become one, giving a\b, and the fourth does the
  // same with three. Forward slashes are neither turned round nor trimmed at the end; only the
  // letters change.
  const SCase cases[] = {
      {"Data\\\\Maps", "data\\maps"},
      {"Data\\Maps", "data\\maps"},
      {"A\\\\\\\\B", "a\\b"},
      {"A\\\\\\B", "a\\b"},
      {"/Home/User/DATA/", "/home/user/data/"},
      {"", ""},
  };
  for (const SCase& c : cases) {
    // The object is a temporary that is gone before the next line, so the folder has to live in
    // the static settings and not in the object that set it.
    TriggerEditorData(false).SetDataFolder(c.given);
    EXPECT_EQ(TriggerPathSettings::GetDataFolder(), c.given);
    EXPECT_EQ(TriggerPathSettings::GetDataFolderKey(), c.key) << c.given;
  }
  // A null folder reads back as an empty one. This also leaves the shared setting empty for
  // whatever runs next.
  TriggerPathSettings::SetDataFolder(nullptr);
  EXPECT_EQ(TriggerPathSettings::GetDataFolder(), "");
}

TEST(TriggerSettingsKeyTest, TheShellsKeyIsTakenWholeAndAnEmptyOneKeepsTheKey) {
  TriggerEditorData data(false);
  data.SetSettingsKey("Software\\Duskmere\\Morventa Scenario Editor\\Trigger Editor\\Settings\\");
  EXPECT_EQ(TriggerEditorSettings::GetSettingsKey(),
            "Software\\Duskmere\\Morventa Scenario Editor\\Trigger Editor\\Settings\\");
  // Neither an empty string nor a null pointer clears or replaces the key set above.
  data.SetSettingsKey("");
  data.SetSettingsKey(nullptr);
  EXPECT_EQ(TriggerEditorSettings::GetSettingsKey(),
            "Software\\Duskmere\\Morventa Scenario Editor\\Trigger Editor\\Settings\\");
  // The key is shared by the whole process, so it is put back for the other tests.
  TriggerEditorSettings::ResetSettingsKey();
}

TEST(TriggerSafeNameTest, QuotesBracketsAndAmpersandsGiveWayInPlace) {
  // An array and not a pointer to a literal, because the name is rewritten where it stands. Each
  // character gives way to exactly one other, so the length stays: the ampersand becomes a blank
  // between two blanks, which makes three.
  char name[] = "It's (a) & b";
  TriggerEditorData::MakeTriggerSafeName(name);
  EXPECT_STREQ(name, "It\"s [a]   b");
  // The tools' names go the same way; a camera's loses its quotes.
  EXPECT_EQ(SanitizeTriggerName("It's (a) & b"), "It\"s [a]   b");
  // Both kinds of quote are dropped from a camera's name instead of being exchanged, so the result
  // is shorter than the input.
  EXPECT_EQ(SanitizeCameraName("It's \"(a)\" & b"), "Its [a]   b");
}

TEST_F(TriggerEditorServicesTest, ExistingLocationsPassAndTheFirstMissingOneIsNamedWithItsTrigger) {
  texts.scenario = trigservicestest::kGates;
  const SMapLocation locations[] = {trigservicestest::Location("Ford"), trigservicestest::Location("Hill")};
  // The apostrophe inside the message is no location; the reserved names
  // and the start locations are.
  EXPECT_TRUE(data.CheckTriggerLocations(locations, 2));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(trigservicestest::Text(texts.lastInvalidLocation), "");

  // The array is read by its count only.
  EXPECT_FALSE(data.CheckTriggerLocations(locations + 1, 1));
  ASSERT_EQ(boxes.size(), 1u);
  // The two blanks before Trigger are expected: one belongs to the message, the other is the blank
  // behind trigger_start, which stays part of the trigger's name.
  EXPECT_EQ(boxes[0].text, "Ford is invalid location in  Trigger: \"Gates\" trigger!");
  EXPECT_EQ(boxes[0].type, trigservicestest::kWarningType);
  EXPECT_EQ(trigservicestest::Text(texts.lastInvalidLocation), "Ford");
  // A null array counts as no locations whatever its count says, and so does a negative count.
  // Each call refuses and shows its own box, which takes the total from one to three.
  EXPECT_FALSE(data.CheckTriggerLocations(nullptr, 5));
  EXPECT_FALSE(data.CheckTriggerLocations(locations, -1));
  EXPECT_EQ(boxes.size(), 3u);
}

// The maps the value lists give.
class CServicesTestLists : public ITriggerValueLists {
 public:
  std::vector<std::string> ColorNames() override { return {}; }
  std::vector<std::string> MapNames() override { return {"Cinder Ford"}; }
  const std::vector<STriggerListedType>& EntityTypes() override { return types; }
  const std::vector<STriggerListedSound>& Sounds() override { return sounds; }
  bool FindLiveEntityTypeName(DWORD, std::string*) override { return false; }
  // Members and not locals, since the two accessors above return references to them.
  std::vector<STriggerListedType> types;
  std::vector<STriggerListedSound> sounds;
};

TEST_F(TriggerEditorServicesTest, TheNamesTheGameReadsWithoutALocationPassInAnyCase) {
  CServicesTestLists lists;
  // The installed pointer refers to a local object, so it is taken out again at the end of the
  // test, before the object goes.
  SetTriggerValueLists(&lists);
  const SMapLocation ford = trigservicestest::Location("Ford");
  struct SCase {
    const char* word;
    bool known;
  };
  // A location's own name must match in case, so ford fails beside Ford, while the reserved words
  // and the map names match in any case. Start locations run from 0 to 14; 15, 123, a letter or no
  // number at all is refused. A map counts only by its full name, so Cinder alone fails.
  const SCase cases[] = {
      {"Ford", true},           {"ford", false},          {"anywhere", true},       {"AnyWhere", true},
      {"STARTLOCATION0", true}, {"StartLocation14", true}, {"StartLocation15", false}, {"StartLocation", false},
      {"StartLocationX", false}, {"startlocation123", false}, {"CINDER FORD", true},   {"Cinder", false},
  };
  for (const SCase& c : cases) {
    texts.scenario = ("TRIGGER_START T\nOrder('" + std::string(c.word) + "')\nTRIGGER_END T\n").c_str();
    EXPECT_EQ(data.CheckTriggerLocations(&ford, 1), c.known) << c.word;
  }
  SetTriggerValueLists(nullptr);
}

TEST_F(TriggerEditorServicesTest, APlaceholderLocationRefusesInTheLineOrInTheTriggersName) {
  const SMapLocation ford = trigservicestest::Location("Ford");
  texts.scenario =
      "TRIGGER_START Trigger: \"Gates\"\n"
      "Order(Player1 'UnknownLocation')\n"
      "TRIGGER_END Trigger: \"Gates\"\n";
  // The placeholder is refused with a message of its own that names the trigger but no location.
  EXPECT_FALSE(data.CheckTriggerLocations(&ford, 1));
  texts.scenario =
      "TRIGGER_START Trigger: \"Go 'UnknownLocation'\"\n"
      "Order(Player1 'Ford')\n"
      "TRIGGER_END Trigger: \"Go 'UnknownLocation'\"\n";
  // The order line is valid this time, so the refusal comes from the trigger's name alone.
  EXPECT_FALSE(data.CheckTriggerLocations(&ford, 1));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Invalid location in  Trigger: \"Gates\" trigger!");
  EXPECT_EQ(boxes[1].text, "Invalid trigger name:  Trigger: \"Go 'UnknownLocation'\"");
  EXPECT_EQ(boxes[1].type, trigservicestest::kWarningType);
  // An empty scenario text has nothing to check.
  texts.scenario = "";
  // Passes even with a null array, which fails as soon as the text holds a reference to look up.
  EXPECT_TRUE(data.CheckTriggerLocations(nullptr, 0));
}

// The limit belongs to the box: the message as formatted keeps the full name, and TriggerBoxText
// shortens it for display.
TEST_F(TriggerEditorServicesTest, ALongNameIsCutOnlyInTheBox) {
  const std::string name(2000, 'x');
  texts.scenario = ("TRIGGER_START " + name + "\nOrder('Gone')\nTRIGGER_END " + name + "\n").c_str();
  EXPECT_FALSE(data.CheckTriggerLocations(nullptr, 0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.size(), kTriggerBoxTextLimit);
  // The fixed words with Gone take 28 characters and the name's leading blank one, so nine of the
  // x's reach position 38.
  EXPECT_EQ(boxes[0].text.substr(0, 38), "Gone is invalid location in  xxxxxxxxx");
  EXPECT_EQ(boxes[0].text.substr(kTriggerBoxTextLimit - 3), "...");
  // The uncut message has 28 characters before the name, one blank, the 2000 of the name and 9 for
  // the closing word: 2038 in all.
  EXPECT_EQ(FormatTriggerMessage(kTriggerMissingLocationMessage, "Gone", " " + name).size(), name.size() + 38);
  // A text of exactly the limit is left as it is. One character more and it comes back at the
  // limit, with the three dots counted inside it.
  const std::string fits(kTriggerBoxTextLimit, 'y');
  EXPECT_EQ(TriggerBoxText(fits), fits);
  EXPECT_EQ(TriggerBoxText(fits + "y").size(), kTriggerBoxTextLimit);
}

TEST_F(TriggerEditorServicesTest, APickedLocationReplacesThePlaceholderOfTheEditedLineOnly) {
  texts.scenario = "Order('UnknownLocation')\nGuard('UnknownLocation' 2)\n";
  // The block is the line being edited. It decides which occurrence is renamed, so the same
  // placeholder in the Order line stays, and the block itself is updated to keep matching the
  // text.
  texts.scenarioBlock = "Guard('UnknownLocation' 2)";
  data.ReplaceUnknownLocation("Ford{ActiveItem}");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Order('UnknownLocation')\nGuard('Ford{ActiveItem}' 2)\n");
  EXPECT_EQ(trigservicestest::Text(texts.scenarioBlock), "Guard('Ford{ActiveItem}' 2)");

  // Without a placeholder the last invalid location is the old name.
  texts.scenario = "Order('Gone')\n";
  texts.scenarioBlock = "Order('Gone')";
  texts.lastInvalidLocation = "Gone";
  // With no placeholder in the block, the name the last check refused, Gone, is looked for
  // instead.
  data.ReplaceUnknownLocation("Hill");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Order('Hill')\n");
  // Nothing to rename: no old name, or no new one.
  texts.lastInvalidLocation = "";
  data.ReplaceUnknownLocation("Ford");
  texts.lastInvalidLocation = "Hill";
  data.ReplaceUnknownLocation("");
  data.ReplaceUnknownLocation(nullptr);
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Order('Hill')\n");
  // Another scenario's triggers keep nothing of the last one's pick or check.
  texts.lastInvalidLocation = "Hill";
  texts.scenarioBlock = "Order('Hill')";
  // Loading clears both the block and the last invalid name. The rename that follows therefore has
  // no old name to work from, although the text still contains Hill.
  ASSERT_EQ(data.TriggerLoadText("Order('Hill')\n"), 0);
  EXPECT_EQ(trigservicestest::Text(texts.lastInvalidLocation), "");
  EXPECT_EQ(trigservicestest::Text(texts.scenarioBlock), "");
  data.ReplaceUnknownLocation("Ford");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Order('Hill')\n");
}

TEST_F(TriggerEditorServicesTest, TheBlockRenameReachesEachTextThroughItsOwnBlock) {
  // Each text gets a line of its own, so a rename through the wrong block would find nothing. The
  // Other line added to each shows that references outside the block are left alone.
  const char* const lines[] = {"Order('Ford')\n", "Guard('Ford')\n", "Wait('Ford')\n", "Hold('Ford')\n"};
  CXxxString* targets[] = {&texts.scenario, &texts.userDefined, &texts.melee, &texts.campaign};
  CXxxString* blocks[] = {&texts.scenarioBlock, &texts.userDefinedBlock, &texts.meleeBlock, &texts.campaignBlock};
  for (int i = 0; i < 4; ++i) {
    *targets[i] = (std::string(lines[i]) + "Other('Ford')\n").c_str();
    *blocks[i] = lines[i];
  }
  // The campaign's block is another line: its text stays.
  texts.campaignBlock = "Unrelated('Ford')\n";
  data.RenameLocation("Ford", "Ferry");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Order('Ferry')\nOther('Ford')\n");
  EXPECT_EQ(trigservicestest::Text(texts.userDefined), "Guard('Ferry')\nOther('Ford')\n");
  EXPECT_EQ(trigservicestest::Text(texts.melee), "Wait('Ferry')\nOther('Ford')\n");
  EXPECT_EQ(trigservicestest::Text(texts.campaign), "Hold('Ford')\nOther('Ford')\n");
  // The block is renamed even though its line doesn't occur in the campaign text.
  EXPECT_EQ(trigservicestest::Text(texts.campaignBlock), "Unrelated('Ferry')\n");
  // The quoted rename reaches every reference.
  data.RenameInTriggerTexts("Ford", "Ferry");
  // This call doesn't go through the blocks, so it changes the Other lines and the campaign line
  // that the block rename had passed over.
  EXPECT_EQ(trigservicestest::Text(texts.campaign), "Hold('Ferry')\nOther('Ferry')\n");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Order('Ferry')\nOther('Ferry')\n");
}

TEST_F(TriggerEditorServicesTest, PickedUnitsReplaceTheUnitTypesWordOfTheEditedBlock) {
  texts.scenario = "Count(<Unittypes> 2)\nKill(<Unittypes>)\n";
  texts.scenarioBlock = "Kill(<Unittypes>)";
  // The picked text goes between the angle brackets, which stay. Only the Kill line changes,
  // because it is the one in the block.
  data.ReplaceUnitTypes("7-Archer at 3,4");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Count(<Unittypes> 2)\nKill(<7-Archer at 3,4>)\n");
  texts.scenario = "Kill(<Gone>)\n";
  texts.scenarioBlock = "Kill(<Gone>)";
  // No placeholder and no remembered name: the call has nothing to replace and the text stays.
  texts.lastInvalidLocation = "";
  data.ReplaceUnitTypes("Archer");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Kill(<Gone>)\n");
  // The field named for locations also supplies the old word for a unit reference.
  texts.lastInvalidLocation = "Gone";
  data.ReplaceUnitTypes("Archer");
  EXPECT_EQ(trigservicestest::Text(texts.scenario), "Kill(<Archer>)\n");
}

TEST_F(TriggerEditorServicesTest, TheModifiedMarkAndTheLibrariesAreTheDialogs) {
  EXPECT_FALSE(data.IsTriggerEditorModified());
  texts.modified = true;
  EXPECT_TRUE(data.IsTriggerEditorModified());
  // An empty library text is handed out as a null pointer and not as an empty string, so callers
  // must test for null.
  EXPECT_EQ(data.GetUserDefinedText(), nullptr);
  EXPECT_EQ(data.GetMeleeText(), nullptr);
  EXPECT_EQ(data.GetCampaignText(), nullptr);
  texts.userDefined = "U\n";
  texts.melee = "M\n";
  texts.campaign = "C\n";
  EXPECT_STREQ(data.GetUserDefinedText(), "U\n");
  EXPECT_STREQ(data.GetMeleeText(), "M\n");
  EXPECT_STREQ(data.GetCampaignText(), "C\n");
}

TEST(TriggerEditorWithoutDialogTest, EveryEntryPointDoesNothing) {
  std::vector<trigservicestest::SShownBox> boxes;
  triggerboxes::InstallBoxRecorder(&boxes);
  // The false argument builds the data without a dialog, the state in which each call below must
  // return quietly.
  TriggerEditorData data(false);
  ASSERT_EQ(data.GetDialog(), nullptr);
  EXPECT_FALSE(data.IsTriggerEditorModified());
  EXPECT_EQ(data.GetUserDefinedText(), nullptr);
  EXPECT_EQ(data.GetMeleeText(), nullptr);
  EXPECT_EQ(data.GetCampaignText(), nullptr);
  // Without a dialog there is no text to check, so the answer is true even for a null array with a
  // count, which the dialog's check refuses.
  EXPECT_TRUE(data.CheckTriggerLocations(nullptr, 3));
  data.ReplaceUnknownLocation("Ford");
  data.RenameLocation("Ford", "Ferry");
  data.RenameInTriggerTexts("Ford", "Ferry");
  data.RenameCameraInTriggerTexts("North", "South");
  data.ReplaceUnitTypes("Archer");
  data.RenameEntityTypeInTriggers("A", "B");
  data.RenameSoundInTriggers(STriggerListedSound{1, "", "Bell"}, nullptr);
  EXPECT_EQ(data.TriggerStoreText(), nullptr);
  EXPECT_TRUE(boxes.empty());
  // Removed before the local vector it points to goes out of scope.
  triggerboxes::RemoveBoxRecorder();
}

TEST_F(TriggerEditorServicesTest, TheSaveWarnsOnceAboutKeptLinesOfUnknownCommands) {
  STriggerConvertReport report;
  // A report that counts no unknown lines gives false and shows no box.
  EXPECT_FALSE(WarnUnknownTriggerCommands(report));
  report.unknownLines = 3;
  report.firstUnknown = "Frobnicate";
  EXPECT_TRUE(WarnUnknownTriggerCommands(report));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "3 trigger line(s) begin with a word that is no trigger command (the first: Frobnicate). They are saved "
            "as written.");
  EXPECT_EQ(boxes[0].type, trigservicestest::kWarningType);
}

}  // namespace
