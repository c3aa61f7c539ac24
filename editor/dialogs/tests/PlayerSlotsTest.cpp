// The player slots without a window: the type cell's mapping and the
// relation steps as tables, the record's reading and writing of the
// scenario's player-setup block (a hand-made block whose entity-type change
// survives), and the page's edits on a fixture of twelve slots of mixed
// kinds, two forces and four start locations, with the user's answers
// scripted.
#include "editor/dialogs/PlayerSlots.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/ChunkArchive.h"

namespace edplayerslots {

TEST(PlayerTypeCell, EveryKindAndLevelShowsItsTextAndEveryChoiceGivesItsKindAndLevel) {
  struct SCase {
    DWORD kind;
    LONG level;
    const char* text;
  };
  // The level matters for kind 3 alone, where values outside 0 to 3 and -2 mean "Selectable AI".
  // Kinds other than 2, 3, 6 and 7 show "None", also unknown ones such as 99.
  const SCase cases[] = {
      {2, -1, "Selectable"},   {2, 3, "Selectable"},     {7, -1, "User only"},     {7, 2, "User only"},
      {3, 0, "Easy AI"},       {3, 1, "Medium AI"},      {3, 2, "Hard AI"},        {3, 3, "Very hard AI"},
      {3, -2, "Custom AI"},    {3, -1, "Selectable AI"}, {3, 4, "Selectable AI"},  {3, -3, "Selectable AI"},
      {6, -1, "Triggered AI"}, {6, 2, "Triggered AI"},   {4, -1, "None"},          {0, -1, "None"},
      {1, 2, "None"},          {5, 0, "None"},           {99, 0, "None"},
  };
  for (const SCase& c : cases)
    EXPECT_STREQ(PlayerTypeText(PlayerTypeChoice(c.kind, c.level)), c.text) << c.kind << " " << c.level;

  struct SChoice {
    int choice;
    DWORD kind;
    LONG level;
  };
  // The choice numbers are the positions in the type list. Kinds without a level get -1, and so
  // does choice 3, the computer whose level is left open.
  const SChoice choices[] = {{0, 4, -1}, {1, 2, -1}, {2, 7, -1}, {3, 3, -1}, {4, 3, 0},
                             {5, 3, 1},  {6, 3, 2},  {7, 3, 3},  {8, 3, -2}, {9, 6, -1}};
  for (const SChoice& c : choices) {
    DWORD kind = 0;
    LONG level = 0;
    ASSERT_TRUE(PlayerChoiceKind(c.choice, &kind, &level)) << c.choice;
    EXPECT_EQ(kind, c.kind) << c.choice;
    EXPECT_EQ(level, c.level) << c.choice;
    // Closes the circle: the kind and level made from a choice must lead back to the same choice,
    // or a cell would show another type than the one just picked.
    EXPECT_EQ(PlayerTypeChoice(kind, level), c.choice);
  }
  // 77 is no value that a choice produces, so finding it again proves that a refused choice leaves
  // both outputs untouched. -1 and 10 lie just outside the valid 0 to 9.
  DWORD kind = 77;
  LONG level = 77;
  EXPECT_FALSE(PlayerChoiceKind(-1, &kind, &level));
  EXPECT_FALSE(PlayerChoiceKind(10, &kind, &level));
  EXPECT_EQ(kind, 77u);
  EXPECT_EQ(level, 77);
}

TEST(StartRelations, ValuesStepNoneLowHighAndShowTheirTextAndPicture) {
  struct SCase {
    DWORD value;
    DWORD next;
    const char* text;
    int image;
  };
  // The step runs 0, 1, 2 and back to 0. An unknown value is shown as "None" but steps to 0 and
  // not to 1, so the first click merely brings it back into range.
  const SCase cases[] = {{0, 1, "None", 2}, {1, 2, "Low", 0}, {2, 0, "High", 1}, {3, 0, "None", 2}, {0xFFFFFFFF, 0, "None", 2}};
  for (const SCase& c : cases) {
    EXPECT_EQ(NextStartRelation(c.value), c.next) << c.value;
    EXPECT_STREQ(StartRelationText(c.value), c.text) << c.value;
    EXPECT_EQ(StartRelationImage(c.value), c.image) << c.value;
  }
}

TEST(StartRelations, TheDistanceInMapSizesGivesHighBelowHalfAndLowBelowSevenTenths) {
  struct SCase {
    SStartLocation a, b;
    LONG width, height;
    LONG relation;
  };
  // Each axis is divided by its own map side: 60 on a height of 200 is 0.3 and gives 2. The limits
  // belong to the lower relation, so 0.5 gives 1 and 0.7 gives 0. 60 and 60 on 100 x 100 make
  // about 0.85, hence 0, though each axis alone would give 1. Different maps, a negative
  // coordinate or a map without width give 0.
  const SCase cases[] = {
      {{0, 0, 1}, {40, 0, 1}, 100, 100, 2},   {{0, 0, 1}, {49, 0, 1}, 100, 100, 2},
      {{0, 0, 1}, {50, 0, 1}, 100, 100, 1},   {{0, 0, 1}, {69, 0, 1}, 100, 100, 1},
      {{0, 0, 1}, {70, 0, 1}, 100, 100, 0},   {{0, 0, 1}, {0, 60, 1}, 100, 200, 2},
      {{0, 0, 1}, {60, 60, 1}, 100, 100, 0},  {{0, 0, 1}, {10, 0, 2}, 100, 100, 0},
      {{-1, 0, 1}, {10, 0, 1}, 100, 100, 0},  {{0, 0, 1}, {10, 0, 1}, 0, 100, 0},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(StartRelationValue(c.a, c.b, c.width, c.height), c.relation) << c.b.iX << "," << c.b.iY;
}

// A block made byte by byte: the header, one player block (slot type 2 and
// one entity-type change block 40 holding the type index 5) and the end.
const std::vector<BYTE> kTypeChange = {0x31, 40, 8, 0, 0, 0, 0x00, 10, 4, 5, 0, 0, 0, 0x02};
std::vector<BYTE> HandMadeBlock() {
  std::vector<BYTE> block = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0};
  const std::vector<BYTE> type = {0x00, 25, 4, 2, 0, 0, 0};
  // The size counts the content and its closing byte but not the six bytes in front: 7 + 14 + 1 =
  // 22. It is stored in a single byte below, which holds as long as the content stays under 256
  // bytes.
  const DWORD size = static_cast<DWORD>(type.size() + kTypeChange.size() + 1);
  block.insert(block.end(), {0x31, 10, static_cast<BYTE>(size), 0, 0, 0});
  block.insert(block.end(), type.begin(), type.end());
  block.insert(block.end(), kTypeChange.begin(), kTypeChange.end());
  block.push_back(0x02);
  block.push_back(0x02);
  return block;
}

// Counts overlapping matches too. Adding to i, and not subtracting the sizes, keeps the loop from
// wrapping around when part is longer than bytes.
size_t Occurrences(const std::vector<BYTE>& bytes, const std::vector<BYTE>& part) {
  size_t count = 0;
  for (size_t i = 0; i + part.size() <= bytes.size(); ++i)
    if (std::equal(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) ++count;
  return count;
}

TEST(PlayerSheetRecord, TheEntityTypeChangesOfAReadBlockAreWrittenBackInTheirSlotsBlock) {
  CPlayerSheetData data;
  ASSERT_EQ(data.Read(HandMadeBlock()), XXX_OK);
  EXPECT_EQ(data.Setup(0).dwType, 2u);
  // The block describes slot 0 and no other, so slot 1 must come out closed, which is type 4.
  EXPECT_EQ(data.Setup(1).dwType, 4u);
  EXPECT_FALSE(data.Changed());
  // The field is assigned straight through the reference, with no setter to note the edit. Changed
  // therefore has to find it by comparing contents, and the reads through Setup above must not
  // count as edits.
  data.Setup(0).iColor = 3;
  ASSERT_TRUE(data.Changed());
  const std::vector<BYTE> written = data.Write();
  // Exactly once: 0 would mean that the change was lost on writing, 2 that it was both kept and
  // written anew.
  EXPECT_EQ(Occurrences(written, kTypeChange), 1u);
  // Read again: the block is whole, the change sits in slot 0's block and
  // the edit is kept.
  CPlayerSheetData again;
  ASSERT_EQ(again.Read(written), XXX_OK);
  EXPECT_EQ(again.Setup(0).iColor, 3);
  EXPECT_EQ(again.Setup(0).dwType, 2u);
  EXPECT_EQ(Occurrences(again.Write(), kTypeChange), 1u);
  // Reading and writing without an edit must give the same bytes, so repeated saving does not let
  // the block grow or drift.
  EXPECT_EQ(again.Write(), written);
}

TEST(PlayerSheetRecord, ADamagedBlockGivesItsCodeAndAFreshTable) {
  std::vector<BYTE> cut = HandMadeBlock();
  // The whole block has 37 bytes. Six fewer end it four bytes short of the end of the entity-type
  // change, after slot 0's type has already gone by.
  cut.resize(cut.size() - 6);
  CPlayerSheetData data;
  EXPECT_EQ(data.Read(cut), 0x80048001u);
  // Slot 0 is part of the loop: its type 2 stood in the readable part, and a refused read must not
  // leave it behind in the table.
  for (int slot = 0; slot < kPlayerSheetSlots; ++slot) EXPECT_EQ(data.Setup(slot).dwType, 4u) << slot;
  EXPECT_EQ(data.Table().forces.size(), 1u);
  // Nine bytes that do not begin with the archive's header get a code of their own, different from
  // that of a block cut short.
  std::vector<BYTE> notAnArchive = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(data.Read(notAnArchive), 0x80048811u);
}

// ---------------------------------------------------------------- the edits

class CScriptedUser final : public IPlayerPageUser {
 public:
  // Hands out the scripted answers in order and notes the question in any case. With no answer
  // left it says no, so an unexpected question declines the edit and still shows up in questions.
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Writes into the setup even when it reports Cancel, so an editor that handed over the live slot
  // without restoring it would be caught.
  bool EditAiDifficulty(SPlayerSetup& setup) override {
    ++aiDialogs;
    if (!aiOk) {
      setup.aucAIParams[0] = 7;  // what a cancelled dialog may have shown
      return false;
    }
    setup.aucAIParams[0] = 80;
    setup.aucAIParams[1] = 1;
    setup.aucAIParams[2] = 1;
    return true;
  }
  // Keeps the icon it was opened with for the test to check, and writes the answer on OK alone; an
  // answer of 0 stands for the default icon.
  bool ChooseIcon(DWORD current, DWORD* chosen) override {
    lastIcon = current;
    if (!iconOk) return false;
    *chosen = iconAnswer;
    return true;
  }
  std::string IconName(DWORD id) override { return id == 0x1234 ? "Crown" : ""; }
  void SlotRenamed(int slot, const std::string& name) override { renames.push_back(std::to_string(slot) + "=" + name); }

  std::deque<bool> answers;
  std::vector<std::string> questions;
  std::vector<std::string> renames;
  int aiDialogs = 0;
  bool aiOk = true;
  bool iconOk = true;
  DWORD iconAnswer = 0;
  DWORD lastIcon = 0;
};

// Clears the whole field first so that nothing of a longer name stays behind the new one, and
// copies at most size - 1 characters so that the last byte remains the terminator.
void Name(SPlayerSetup& setup, const char* name) {
  std::memset(setup.szName, 0, sizeof setup.szName);
  std::strncpy(setup.szName, name, sizeof setup.szName - 1);
}

class PlayerSlotEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.m_Races = {"Humans", "Orcs", "Elves"};
    data.m_Colours = {{"Red", 0xFF0000}, {"Blue", 0x0000FF}, {"Green", 0x00FF00}, {"Yellow", 0xFFFF00}};
    data.Table().forces.assign(2, CScenarioForce());
    data.Table().forces[0].m_strName = "North";
    data.Table().forces[1].m_strName = "South";
    // Twelve slots of mixed kinds: humans, user only, computers of each
    // level, custom, triggered and closed ones.
    const DWORD kinds[kPlayerSheetShownSlots] = {2, 7, 3, 3, 3, 6, 4, 2, 3, 4, 6, 2};
    // Only the entries of the kind 3 slots carry a meaning: slot 2 is easy, 3 very hard, 4 custom
    // and 8 selectable.
    const LONG levels[kPlayerSheetShownSlots] = {-1, -1, 0, 3, -2, -1, -1, -1, -1, -1, -1, -1};
    for (int slot = 0; slot < kPlayerSheetShownSlots; ++slot) {
      SPlayerSetup& setup = data.Setup(slot);
      setup.dwType = kinds[slot];
      setup.iAIScript = levels[slot];
      // Closed slots belong to no force. Once slot 11 has moved to the third force below, "South"
      // consists of slots 7, 8 and 10, which the start location test relies on.
      setup.iForce = kinds[slot] == 4 ? -1 : (slot < 6 ? 0 : 1);
      setup.iRace = slot % 3;
      setup.iColor = slot % 4;
      Name(setup, ("Slot " + std::to_string(slot + 1)).c_str());
    }
    data.Setup(4).aucAIParams[0] = 20;
    // Slot 11 is the only member of a third force.
    data.Table().forces.emplace_back();
    data.Table().forces[2].m_strName = "Alone";
    data.Setup(11).iForce = 2;
    // Four start locations on one 100 x 100 map.
    data.m_aStarts[0] = {10, 10, 1};
    data.m_aStarts[1] = {50, 10, 1};
    data.m_aStarts[2] = {10, 70, 1};
    data.m_aStarts[3] = {90, 90, 1};
    // Knows map 1 alone; for another id it reports failure, although it has filled in the sizes.
    data.m_MapSize = [](DWORD id, LONG* width, LONG* height) {
      *width = *height = 100;
      return id == 1;
    };
    // Needs the start locations and the map size set above. The mark comes last, so that building
    // the fixture does not count as an edit.
    data.ComputeRelations();
    data.MarkUnchanged();
  }
  CPlayerSheetData data;
  CScriptedUser user;
  // Has to stay declared after data and user, since members are built in the order of their
  // declaration and the editor is made from both.
  CPlayerSlotEditor editor{data, user};
};

TEST_F(PlayerSlotEditorTest, TheNeutralSlotsNeverShowAndTheTwelveRowsFollowTheirSlots) {
  // 12 and 13 are the neutral slots; -1 and 14 lie outside the table and must be answered the same
  // way, without an access to a slot.
  for (int slot : {12, 13, -1, 14}) {
    EXPECT_EQ(editor.CellText(slot, kPlayerColumnName), "") << slot;
    for (int column = 0; column < kPlayerColumnCount; ++column) EXPECT_FALSE(editor.CanEdit(slot, column)) << slot;
  }
  EXPECT_EQ(editor.CellText(0, kPlayerColumnName), "Slot 1");
  EXPECT_EQ(editor.CellText(0, kPlayerColumnType), "Selectable");
  EXPECT_EQ(editor.CellText(3, kPlayerColumnType), "Very hard AI");
  EXPECT_EQ(editor.CellText(4, kPlayerColumnType), "Custom AI");
  EXPECT_EQ(editor.CellText(1, kPlayerColumnRace), "Orcs");
  EXPECT_EQ(editor.CellText(2, kPlayerColumnColor), "Green");
  EXPECT_EQ(editor.CellText(0, kPlayerColumnIcon), "Default");
  // Grey: the name of a non-computer slot, every cell but the type of a
  // closed one.
  EXPECT_TRUE(editor.CellGreyed(0, kPlayerColumnName));
  EXPECT_FALSE(editor.CellGreyed(2, kPlayerColumnName));
  EXPECT_TRUE(editor.CellGreyed(6, kPlayerColumnRace));
  EXPECT_FALSE(editor.CellGreyed(6, kPlayerColumnType));
  EXPECT_FALSE(editor.CanEdit(6, kPlayerColumnRace));
  EXPECT_TRUE(editor.CanEdit(6, kPlayerColumnType));
  EXPECT_FALSE(editor.CanEdit(0, kPlayerColumnName));
  EXPECT_TRUE(editor.CanEdit(5, kPlayerColumnName));
}

TEST_F(PlayerSlotEditorTest, WithoutScenarioSettingsOnlyTheTypeOpensWithTwoChoicesAndOkWritesBothFlagsOff) {
  data.m_bUseScenarioSettings = false;
  for (int column = 0; column < kPlayerColumnCount; ++column)
    EXPECT_EQ(editor.CanEdit(2, column), column == kPlayerColumnType) << column;
  // The second half of a pair is the choice number that EndListEdit takes. Slot 2 is an easy AI,
  // so the list is the short one even though its present type is not in it.
  const auto choices = editor.Choices(2, kPlayerColumnType);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0], std::make_pair(std::string("None"), 0));
  EXPECT_EQ(choices[1], std::make_pair(std::string("Selectable"), 1));
  EXPECT_FALSE(editor.FlagsEnabled());
  // A choice that the list does not offer is refused, also when the caller passes it directly; the
  // level stays 0 and does not become 2.
  EXPECT_FALSE(editor.EndListEdit(2, kPlayerColumnType, kPlayerChoiceHardAi));
  EXPECT_EQ(data.Setup(2).iAIScript, 0);
  // The last two arguments are the two options. Without the scenario settings both are stored as 0
  // although both are passed as true; with them, the second call stores 1 and 0 as given.
  editor.Apply(false, true, true);
  EXPECT_EQ(data.Table().ucFirstOption, 0);
  EXPECT_EQ(data.Table().ucSecondOption, 0);
  data.m_bUseScenarioSettings = true;
  editor.Apply(false, true, false);
  EXPECT_EQ(data.Table().ucFirstOption, 1);
  EXPECT_EQ(data.Table().ucSecondOption, 0);
}

TEST_F(PlayerSlotEditorTest, AMustFillSlotOffersTwoTypesAndMustFillOnAComputerMakesItSelectableWithItsNameReset) {
  // This flag is the must-fill mark. It takes the closed and the computer types off the list,
  // since such a slot has to be filled by a human.
  data.Setup(0).ucHumanPlayable = 1;
  const auto choices = editor.Choices(0, kPlayerColumnType);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].first, "Selectable");
  EXPECT_EQ(choices[1].first, "User only");
  EXPECT_FALSE(editor.EndListEdit(0, kPlayerColumnType, kPlayerChoiceEasyAi));
  EXPECT_EQ(data.Setup(0).dwType, 2u);

  // Slot 3 is a very hard AI. A computer cannot be a must-fill slot, so the edit also changes the
  // type to 2, sets the level to -1 and drops the computer's name.
  ASSERT_TRUE(editor.EndListEdit(3, kPlayerColumnMustFill, 1));
  EXPECT_EQ(data.Setup(3).dwType, 2u);
  EXPECT_EQ(data.Setup(3).ucHumanPlayable, 1);
  EXPECT_EQ(data.Setup(3).iAIScript, -1);
  EXPECT_STREQ(data.Setup(3).szName, "");  // no text table: the default name is empty
  // One message in all: the refused edit of slot 0 must not have reported a new name.
  ASSERT_EQ(user.renames.size(), 1u);
  EXPECT_EQ(user.renames[0], "3=");
  // On a human slot nothing but the flag changes.
  ASSERT_TRUE(editor.EndListEdit(7, kPlayerColumnMustFill, 1));
  EXPECT_STREQ(data.Setup(7).szName, "Slot 8");
}

TEST_F(PlayerSlotEditorTest, CustomAiCancelledLeavesTheSlotExactlyAsItWasAndOkMakesACustomComputer) {
  // The written bytes serve as a picture of the whole record, so the comparison after Cancel also
  // catches a change in a field that has no check of its own.
  const std::vector<BYTE> before = data.Write();
  user.aiOk = false;
  EXPECT_FALSE(editor.EndListEdit(2, kPlayerColumnType, kPlayerChoiceCustomAi));
  EXPECT_EQ(user.aiDialogs, 1);
  EXPECT_EQ(data.Write(), before);
  // The scripted dialog had put 7 here before it returned false; the default 50 must be back.
  EXPECT_EQ(data.Setup(2).aucAIParams[0], 50);

  user.aiOk = true;
  // Slot 7 was a human slot. The choice turns it into kind 3 with level -2, but not before the
  // dialog has returned OK with 80, 1, 1.
  ASSERT_TRUE(editor.EndListEdit(7, kPlayerColumnType, kPlayerChoiceCustomAi));
  EXPECT_EQ(data.Setup(7).dwType, 3u);
  EXPECT_EQ(data.Setup(7).iAIScript, -2);
  EXPECT_EQ(data.Setup(7).aucAIParams[0], 80);
  EXPECT_EQ(data.Setup(7).aucAIParams[1], 1);
  EXPECT_EQ(data.Setup(7).aucAIParams[2], 1);
  EXPECT_EQ(editor.CellText(7, kPlayerColumnType), "Custom AI");
  // Another level resets the custom settings.
  ASSERT_TRUE(editor.EndListEdit(7, kPlayerColumnType, kPlayerChoiceHardAi));
  // The three settings belong to the custom level. Picking a fixed level puts the defaults 50 and
  // 0 back, so the old 80 cannot return unseen later.
  EXPECT_EQ(data.Setup(7).iAIScript, 2);
  EXPECT_EQ(data.Setup(7).aucAIParams[0], 50);
  EXPECT_EQ(data.Setup(7).aucAIParams[1], 0);
}

TEST_F(PlayerSlotEditorTest, ATriggeredComputerOffersNoSelectableRaceAndASelectableRaceBecomesRaceZero) {
  // Random and the three races make four entries. Slot 0 below gets five, as "Selectable" with the
  // value -1 comes on top.
  const auto races = editor.Choices(5, kPlayerColumnRace);
  ASSERT_EQ(races.size(), 4u);
  EXPECT_EQ(races[0], std::make_pair(std::string("Random"), -2));
  EXPECT_EQ(races[1], std::make_pair(std::string("Humans"), 0));
  EXPECT_FALSE(editor.EndListEdit(5, kPlayerColumnRace, -1));
  EXPECT_EQ(editor.Choices(0, kPlayerColumnRace).size(), 5u);
  // A race of -1 is no longer offered once the slot is triggered, so the type change has to
  // replace it. Random, -2, stays valid and is kept for slot 7 below.
  data.Setup(0).iRace = -1;
  ASSERT_TRUE(editor.EndListEdit(0, kPlayerColumnType, kPlayerChoiceTriggeredAi));
  EXPECT_EQ(data.Setup(0).dwType, 6u);
  EXPECT_EQ(data.Setup(0).iRace, 0);
  data.Setup(7).iRace = -2;
  ASSERT_TRUE(editor.EndListEdit(7, kPlayerColumnType, kPlayerChoiceTriggeredAi));
  EXPECT_EQ(data.Setup(7).iRace, -2);
}

TEST_F(PlayerSlotEditorTest, ClosingASlotClearsEverySettingAndOpeningItGivesTheFirstForce) {
  // Set to values other than those of a closed slot, so that the checks below see a reset and not
  // a default that was there before.
  data.Setup(2).ucFirstFlag = 0;
  data.Setup(2).dwLinkedId = 0x1234;
  ASSERT_TRUE(editor.EndListEdit(2, kPlayerColumnType, kPlayerChoiceNone));
  const SPlayerSetup& closed = data.Setup(2);
  EXPECT_EQ(closed.dwType, 4u);
  EXPECT_EQ(closed.iRace, -1);
  EXPECT_EQ(closed.iAIScript, -1);
  EXPECT_EQ(closed.iColor, -1);
  EXPECT_EQ(closed.ucFirstFlag, 1);
  EXPECT_EQ(closed.ucHumanPlayable, 0);
  EXPECT_EQ(closed.ucSecondFlag, 1);
  EXPECT_EQ(closed.dwLinkedId, 0u);
  EXPECT_EQ(closed.iForce, -1);
  // A closed slot has force -1, which an open one cannot keep, so opening it puts it into force 0.
  ASSERT_TRUE(editor.EndListEdit(2, kPlayerColumnType, kPlayerChoiceSelectable));
  EXPECT_EQ(data.Setup(2).iForce, 0);
}

TEST_F(PlayerSlotEditorTest, ARelationClickAsksForCustomModeAndStepsOnlyTheSelectedSlotsValue) {
  ASSERT_FALSE(data.m_bCustomRelations);
  // Computed from the start locations: 1 and 2 are 0.4 apart (high), 1
  // and 3 0.6 (low), 1 and 4 far (none).
  EXPECT_EQ(data.Setup(0).adwSlotValues[1], 2u);
  EXPECT_EQ(data.Setup(0).adwSlotValues[2], 1u);
  EXPECT_EQ(data.Setup(0).adwSlotValues[3], 0u);
  const std::vector<BYTE> before = data.Write();
  // A no ends the click before anything is done: neither the mode nor the value moves, and the
  // written bytes stay the same.
  user.answers = {false};
  EXPECT_FALSE(editor.ClickRelation(0, 3));
  EXPECT_EQ(user.questions.back(), kPlayerCustomModeQuestion);
  EXPECT_FALSE(data.m_bCustomRelations);
  EXPECT_EQ(data.Write(), before);
  // After a yes the same click goes on to step the value from 0 to 1; the user does not have to
  // click again.
  user.answers = {true};
  ASSERT_TRUE(editor.ClickRelation(0, 3));
  EXPECT_TRUE(data.m_bCustomRelations);
  EXPECT_EQ(data.Setup(0).adwSlotValues[3], 1u);
  // Relations have a direction: slot 0's value towards slot 3 changes, slot 3's value towards slot
  // 0 does not.
  EXPECT_EQ(data.Setup(3).adwSlotValues[0], 0u);
  // In custom mode no question: low, high, none.
  const size_t asked = user.questions.size();
  ASSERT_TRUE(editor.ClickRelation(0, 3));
  EXPECT_EQ(data.Setup(0).adwSlotValues[3], 2u);
  ASSERT_TRUE(editor.ClickRelation(0, 3));
  EXPECT_EQ(data.Setup(0).adwSlotValues[3], 0u);
  EXPECT_EQ(user.questions.size(), asked);
  // Its own row and the neutral slots do nothing.
  EXPECT_FALSE(editor.ClickRelation(0, 0));
  EXPECT_FALSE(editor.ClickRelation(0, 12));
}

TEST_F(PlayerSlotEditorTest, UncheckingCustomModeAskedNoKeepsTheHandMadeRelationsAndYesComputesThemAgain) {
  data.m_bCustomRelations = true;
  // Both values are the opposite of what the start locations give, 0 for slot 3 and 2 for slot 1,
  // so a recomputation cannot go unnoticed.
  data.Setup(0).adwSlotValues[3] = 2;
  data.Setup(0).adwSlotValues[1] = 0;
  user.answers = {false};
  EXPECT_FALSE(editor.UncheckCustom());
  EXPECT_EQ(user.questions.back(), kPlayerRevertQuestion);
  EXPECT_TRUE(editor.CustomChecked());
  EXPECT_EQ(data.Setup(0).adwSlotValues[3], 2u);
  EXPECT_EQ(data.Setup(0).adwSlotValues[1], 0u);
  user.answers = {true};
  // After a yes the hand-made values are lost, and the computed 0 and 2 take their place at once.
  ASSERT_TRUE(editor.UncheckCustom());
  EXPECT_FALSE(editor.CustomChecked());
  EXPECT_EQ(data.Setup(0).adwSlotValues[3], 0u);
  EXPECT_EQ(data.Setup(0).adwSlotValues[1], 2u);
}

TEST_F(PlayerSlotEditorTest, AStartLocationChangeAsksAboutTheForceOnlyWhenItHasOtherMembers) {
  // Slot 11 is alone in its force, so there is nobody to ask about. The cell's value 0 is stored
  // in ucFirstFlag.
  ASSERT_TRUE(editor.EndListEdit(11, kPlayerColumnStart, 0));
  EXPECT_TRUE(user.questions.empty());
  EXPECT_EQ(data.Setup(11).ucFirstFlag, 0);
  user.answers = {true};
  ASSERT_TRUE(editor.EndListEdit(7, kPlayerColumnStart, 0));
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_EQ(user.questions[0], "Apply to all players in Force: South?");
  // The other members of "South" that are not closed take it; slot 9 (closed)
  // and the other forces do not.
  for (int slot : {6, 8, 10}) EXPECT_EQ(data.Setup(slot).ucFirstFlag, slot == 6 ? 1 : 0) << slot;
  // The yes was for "South"; slot 0 belongs to "North" and keeps its 1.
  EXPECT_EQ(data.Setup(0).ucFirstFlag, 1);
  user.answers = {false};
  // A no limits the change to the edited slot but does not cancel it: the edit still succeeds, and
  // slot 10 keeps the 0 from the round before.
  ASSERT_TRUE(editor.EndListEdit(8, kPlayerColumnStart, 1));
  EXPECT_EQ(data.Setup(8).ucFirstFlag, 1);
  EXPECT_EQ(data.Setup(10).ucFirstFlag, 0);
}

TEST_F(PlayerSlotEditorTest, ANameIsStoredAsTypedAndCutAtTheRecordsLength) {
  // A name with percent signs comes back altered if it is ever used as a format string, so it is
  // checked in the record, in the cell and in the message to the user.
  ASSERT_TRUE(editor.EndNameEdit(2, "%n%s"));
  EXPECT_STREQ(data.Setup(2).szName, "%n%s");
  EXPECT_EQ(editor.CellText(2, kPlayerColumnName), "%n%s");
  EXPECT_EQ(user.renames.back(), "2=%n%s");
  // The longest name that fits, as one byte of the field is needed for the terminator. With "yz"
  // added the edit still succeeds, and the two extra characters are dropped.
  const std::string longest(kPlayerSetupNameSize - 1, 'x');
  ASSERT_TRUE(editor.EndNameEdit(2, longest));
  EXPECT_EQ(editor.CellText(2, kPlayerColumnName), longest);
  ASSERT_TRUE(editor.EndNameEdit(2, longest + "yz"));
  EXPECT_EQ(editor.CellText(2, kPlayerColumnName), longest);
  // A human slot's name does not open.
  EXPECT_FALSE(editor.EndNameEdit(0, "Other"));
  EXPECT_STREQ(data.Setup(0).szName, "Slot 1");
}

TEST_F(PlayerSlotEditorTest, TheIconCellTakesTheChosenIconAndCancelOrDefaultAsTheyAre) {
  user.iconAnswer = 0x1234;
  ASSERT_TRUE(editor.EditIcon(0));
  EXPECT_EQ(data.Setup(0).dwLinkedId, 0x1234u);
  EXPECT_EQ(editor.CellText(0, kPlayerColumnIcon), "Crown");
  // The scripted answer is still set, but Cancel must not store it. lastIcon shows that the dialog
  // was opened with the slot's present icon.
  user.iconOk = false;
  EXPECT_FALSE(editor.EditIcon(0));
  EXPECT_EQ(user.lastIcon, 0x1234u);
  EXPECT_EQ(data.Setup(0).dwLinkedId, 0x1234u);
  user.iconOk = true;
  // With OK, 0 is a valid answer that removes the icon, so the edit returns true, unlike a
  // cancelled one.
  user.iconAnswer = 0;
  ASSERT_TRUE(editor.EditIcon(0));
  EXPECT_EQ(editor.CellText(0, kPlayerColumnIcon), "Default");
}

TEST_F(PlayerSlotEditorTest, ValuesOutOfRangeShowTheFirstChoiceAndAreWrittenOnlyWhenChanged) {
  // There are three races and four colours, so 9 and 40 point past both lists. The cells fall back
  // to the first text, but the stored numbers have to survive being shown.
  data.Setup(0).iRace = 9;
  data.Setup(0).iColor = 40;
  data.MarkUnchanged();
  EXPECT_EQ(editor.CellText(0, kPlayerColumnRace), "Selectable");
  EXPECT_EQ(editor.CellText(0, kPlayerColumnColor), "Selectable");
  EXPECT_FALSE(data.Changed());
  // 4 is one past the last colour index. The refusal keeps the odd 40 and does not quietly swap it
  // for a valid value.
  EXPECT_FALSE(editor.EndListEdit(0, kPlayerColumnColor, 4));
  EXPECT_EQ(data.Setup(0).iColor, 40);
  ASSERT_TRUE(editor.EndListEdit(0, kPlayerColumnColor, 3));
  EXPECT_EQ(data.Setup(0).iColor, 3);
  EXPECT_TRUE(data.Changed());
}

TEST_F(PlayerSlotEditorTest, ResetGivesOneDefaultForceTheDefaultFlagsAndHumanSlots) {
  // Both options are set to the opposite of their defaults, so that Reset has to write them and
  // cannot pass by leaving them alone.
  data.Table().ucFirstOption = 1;
  data.Table().ucSecondOption = 0;
  editor.Reset();
  ASSERT_EQ(data.Table().forces.size(), 1u);
  EXPECT_EQ(data.Table().ucFirstOption, 0);
  EXPECT_EQ(data.Table().ucSecondOption, 1);
  EXPECT_FALSE(editor.HandicapChange());
  EXPECT_TRUE(editor.TeamChange());
  for (int slot = 0; slot < kPlayerSheetShownSlots; ++slot) {
    // Slots 6 and 9 were closed and stay so without a force. The others become type 2 in the first
    // force, whether they were human, computer or triggered before.
    const DWORD expected = slot == 6 || slot == 9 ? 4u : 2u;
    EXPECT_EQ(data.Setup(slot).dwType, expected) << slot;
    EXPECT_EQ(data.Setup(slot).iForce, expected == 4u ? -1 : 0) << slot;
  }
  // The relations still match the start locations after the reset: 0.4 between slots 0 and 1 is
  // high.
  EXPECT_EQ(data.Setup(0).adwSlotValues[1], 2u);
}

}  // namespace edplayerslots

namespace edplayerslots {

// Every cut of the hand-made block and every flipped byte: a read either
// takes the block whole or refuses it with the reader's code and leaves a
// fresh table; what it writes afterwards reads back whole.
TEST(PlayerSheetRecord, CutAndFlippedBlocksAreRefusedWithTheReadersCodesOrReadWhole) {
  const std::vector<BYTE> whole = HandMadeBlock();
  for (size_t length = 1; length < whole.size(); ++length) {
    CPlayerSheetData data;
    const std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    const DWORD code = data.Read(cut);
    // A cut may be accepted, but then slot 0's type must have been read. A refused one must show
    // the fresh table's type 4, so nothing in between is allowed.
    if (code == XXX_OK) {
      EXPECT_EQ(data.Setup(0).dwType, 2u) << length;
    } else {
      EXPECT_TRUE(code == 0x80048001u || code == 0x80048811u) << length << " " << std::hex << code;
      EXPECT_EQ(data.Setup(0).dwType, 4u) << length;
    }
    // Whatever the first read did, the record must be fit to save: the bytes it writes have to be
    // readable again.
    CPlayerSheetData again;
    EXPECT_EQ(again.Read(data.Write()), XXX_OK) << length;
  }
  for (size_t at = 0; at < whole.size(); ++at) {
    std::vector<BYTE> flipped = whole;
    // Turns over all eight bits, so the byte is certain to differ from the original.
    flipped[at] ^= 0xFF;
    CPlayerSheetData data;
    const DWORD code = data.Read(flipped);
    // Success is allowed here, as a flipped byte inside a value can still leave a well-formed
    // block. What was read is not compared; the point is that no other code appears.
    EXPECT_TRUE(code == XXX_OK || code == 0x80048001u || code == 0x80048811u) << at << " " << std::hex << code;
    CPlayerSheetData again;
    EXPECT_EQ(again.Read(data.Write()), XXX_OK) << at;
  }
}

}  // namespace edplayerslots
