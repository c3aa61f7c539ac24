/*
 * Runs the life of player profiles on a real save folder: creating, copying, selecting, renaming,
 * deleting, saving and loading them, and choosing one at start-up. The fixture's helpers put files
 * into the save folder or the game data, the profile calls work on them, and the tests then look
 * at result codes, at the files, or at a second profile loaded from disk. Selecting a profile
 * changes global state, namely g_PlayerProfile, the console's variables and the start-up settings,
 * so tests that go through several starts reset it between rounds. The last tests drive the same
 * code from outside, through the phase loop and the trigger hooks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "game/profile/tests/ProfileTestSupport.h"
#include "game/gamefiles/GamePaths.h"
#include "game/phases/MainPhases.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "game/startup/StartupSteps.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/TriggerGameResults.h"

namespace {

using PlayerProfileTest = ProfileFixture;

// Tells whether a file was replaced: a file written anew and moved into place has another inode,
// while an untouched one keeps its number. Answers 0 if the file is missing.
ino_t Inode(const std::filesystem::path& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Only the permission bits are kept, without the file type. A missing file gives 0, which cannot
// pass for one of the modes expected here.
mode_t Mode(const std::filesystem::path& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

bool IsZero(const GUID& uuid) {
  static const GUID zero = {};
  return std::memcmp(&uuid, &zero, sizeof(GUID)) == 0;
}

// Lists the names in the order in which the profiles are enumerated, unsorted, so the comparisons
// below check that order too.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  CPlayerProfile::EnumProfiles(
      [](const CPlayerProfile& p, void* user) {
        // The callback is a plain function without captures, so the vector travels through the
        // user pointer.
        static_cast<std::vector<std::string>*>(user)->push_back(p.GetName());
        return true;
      },
      &names);
  return names;
}

// The cases share one save folder and run in order: profiles made by earlier cases stay and are
// part of what later ones meet. Each operation has to tell a bad name, an unknown name and a name
// in use apart.
TEST_F(PlayerProfileTest, OperationsAnswerTheirCodes) {
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Bert"), PROFILE_OK);
  // The two sides of the length limit: 60 characters are accepted, 61 are not.
  const std::string sixty(60, 'x');
  const std::string sixtyOne(61, 'x');
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture; the name is handed in, and any
    // second name is written into the lambda.
    DWORD (*run)(const std::string&);
    std::string name;
    DWORD code;
  } cases[] = {
      {"create 61 characters", [](const std::string& n) { return CPlayerProfile::Create(nullptr, n.c_str()); },
       sixtyOne, PROFILE_E_BADNAME},
      {"create blanks", [](const std::string& n) { return CPlayerProfile::Create(nullptr, n.c_str()); }, "   ",
       PROFILE_E_BADNAME},
      {"create empty", [](const std::string& n) { return CPlayerProfile::Create(nullptr, n.c_str()); }, "",
       PROFILE_E_BADNAME},
      {"create 60 characters", [](const std::string& n) { return CPlayerProfile::Create(nullptr, n.c_str()); }, sixty,
       PROFILE_OK},
      {"create an existing name", [](const std::string& n) { return CPlayerProfile::Create(nullptr, n.c_str()); },
       "Anna", PROFILE_E_NAMEUSED},
      {"names differ by case", [](const std::string& n) { return CPlayerProfile::Create(nullptr, n.c_str()); },
       "anna", PROFILE_OK},
      {"copy of a missing source", [](const std::string& n) { return CPlayerProfile::Create("Nobody", n.c_str()); },
       "Carl", PROFILE_E_NOSOURCE},
      {"select unknown", [](const std::string& n) { return CPlayerProfile::Select(n.c_str()); }, "Nobody",
       PROFILE_E_NOTFOUND},
      {"select invalid", [](const std::string& n) { return CPlayerProfile::Select(n.c_str()); }, " ",
       PROFILE_E_BADNAME},
      {"rename to an existing name", [](const std::string& n) { return CPlayerProfile::Rename("Anna", n.c_str()); },
       "Bert", PROFILE_E_NAMEUSED},
      {"rename an unknown one", [](const std::string& n) { return CPlayerProfile::Rename("Nobody", n.c_str()); },
       "Dora", PROFILE_E_NOTFOUND},
      {"rename to an invalid name", [](const std::string& n) { return CPlayerProfile::Rename("Anna", n.c_str()); },
       sixtyOne, PROFILE_E_BADNAME},
      {"delete unknown", [](const std::string& n) { return CPlayerProfile::Delete(n.c_str()); }, "Nobody",
       PROFILE_E_NOTFOUND},
      {"delete invalid", [](const std::string& n) { return CPlayerProfile::Delete(n.c_str()); }, "", PROFILE_E_BADNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(c.name), c.code);
  }
  // Two profiles from the start and two from the cases, the 60 characters and the lower-case
  // "anna". The refused renames left "Anna" and "Bert" as they were.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert", sixty, "anna"}));
  // The failed copy left no folder behind.
  EXPECT_FALSE(std::filesystem::exists(Save("Profile5")));
  // No profile was selected in this test, and the nameless default one cannot be reloaded.
  EXPECT_EQ(CPlayerProfile::Reload(), PROFILE_E_NONAME);
}

// A new folder gets the largest number in use plus 1, so gaps are not filled. Only real folders
// whose name is "Profile" and a usable number take part.
TEST_F(PlayerProfileTest, NewFoldersFollowTheLargestNumber) {
  // With no profile folder there the numbering starts at 1.
  EXPECT_EQ(CPlayerProfile::NewProfileFolder(), std::string(g_Startup.szSavePath) + "Profile1\\");
  std::filesystem::create_directories(Save("Profile12"));
  // This name and the next two must not count: letters follow the number, the number does not fit
  // into 32 bits, or the entry is a file. That leaves 12 as the largest, and the next folder is
  // 13.
  std::filesystem::create_directories(Save("Profile7x"));
  std::filesystem::create_directories(Save("Profile99999999999"));
  WriteFile(Save("Profile30"), "a file, not a folder");
  EXPECT_EQ(CPlayerProfile::NewProfileFolder(), std::string(g_Startup.szSavePath) + "Profile13\\");
  // A readable profile in a folder that is no profile folder is not listed.
  WriteFile(Save("Profile7x/Profile.txt"), "Seven\r\nx\r\n0f000000-0000-4000-8000-000000000007\r\n");
  WriteFile(Save("Profile12/Profile.txt"), "Twelve\r\nx\r\n0f000000-0000-4000-8000-000000000012\r\n");
  // Both folders hold a complete text profile, so it is the folder's name alone that keeps "Seven"
  // off the list.
  EXPECT_EQ(Names(), std::vector<std::string>{"Twelve"});
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  // Create must use the same numbering as the call above.
  EXPECT_EQ(Folder("Anna"), std::string(g_Startup.szSavePath) + "Profile13\\");
}

// Without a source the new profile starts from the default profile's files in the game data; with
// one it starts from the source's folder and progress.
TEST_F(PlayerProfileTest, CreateGivesFilesOfTheDefaultProfileOrOfTheSource) {
  WriteData({{"Startup.con", "// new start\r\n"}, {"Config.con", "// new config\r\n"}});
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  EXPECT_EQ(ReadFile(Save("Profile1/Startup.con")), "// new start\r\n");
  EXPECT_EQ(ReadFile(Save("Profile1/Config.con")), "// new config\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(Save("Profile1/SavedGame/Singleplayer")));
  EXPECT_TRUE(std::filesystem::is_directory(Save("Profile1/SavedGame/Multiplayer")));
  // Folder and files are open to their owner only, whatever the umask of the process would have
  // allowed.
  EXPECT_EQ(Mode(Save("Profile1")), 0700u);
  EXPECT_EQ(Mode(Save("Profile1/Profile.bin")), 0600u);
  EXPECT_EQ(Mode(Save("Profile1/Startup.con")), 0600u);

  // The source's progress, start parameters and account fields go over;
  // its files and saved games too; the new profile has a Uuid of its own.
  CPlayerProfile anna;
  // Find fills a separate object. Changes to it reach the disk only through its Save, which has to
  // come before the copy is made, as Create works from a name and not from this object.
  ASSERT_TRUE(CPlayerProfile::Find("Anna", &anna));
  auto entry = std::make_unique<CCampaignData>();
  entry->Uuid = XxxNewGuid();
  entry->StageCompleted = 3;
  entry->TriggerData = {1, 2, 3};
  anna.GetCampaignData().push_back(std::move(entry));
  anna.GetStartParams().GameMode = 1;
  // The path macro must go over as text; an expanded path would tie the copy to one place.
  anna.GetStartParams().GameFilePath = "$SavePath$\\x.sav";
  anna.SetAccount("nick", "a@b.c");
  anna.Save();
  // Now differs from the default's "// new start", so the check on the copy shows which of the two
  // files was taken.
  WriteFile(Save("Profile1/Startup.con"), "// anna's own\r\n");
  WriteFile(Save("Profile1/SavedGame/Singleplayer/one.sav"), "saved");

  ASSERT_EQ(CPlayerProfile::Create("Anna", "Bert"), PROFILE_OK);
  CPlayerProfile bert;
  ASSERT_TRUE(CPlayerProfile::Find("Bert", &bert));
  EXPECT_EQ(bert.GetFolder(), std::string(g_Startup.szSavePath) + "Profile2\\");
  // Two profiles with the same Uuid could not be told apart, so this is the one value that is not
  // copied.
  EXPECT_NE(std::memcmp(&bert.Uuid, &anna.Uuid, sizeof(GUID)), 0);
  ASSERT_EQ(bert.GetCampaignData().size(), 1u);
  EXPECT_EQ(bert.GetCampaignData()[0]->StageCompleted, 3);
  EXPECT_EQ(bert.GetCampaignData()[0]->TriggerData, (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(bert.GetStartParams().GameMode, 1);
  EXPECT_STREQ(bert.GetStartParams().GameFilePath.GetText(), "$SavePath$\\x.sav");
  EXPECT_STREQ(bert.GetNick(), "nick");
  EXPECT_STREQ(bert.GetEMail(), "a@b.c");
  EXPECT_EQ(ReadFile(Save("Profile2/Startup.con")), "// anna's own\r\n");
  EXPECT_EQ(ReadFile(Save("Profile2/SavedGame/Singleplayer/one.sav")), "saved");
}

TEST_F(PlayerProfileTest, FailedCreateRemovesTheHalfMadeFolder) {
  // The data's "SavedGame" is a file, which cannot take the place of the
  // new profile's saved-games folder.
  WriteData({{"Startup.con", "// s\r\n"}, {"SavedGame", "not a folder"}});
  EXPECT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_E_WRITE);
  // A folder left behind would also count for the numbering and push the next profile to Profile2.
  EXPECT_FALSE(std::filesystem::exists(Save("Profile1")));
  EXPECT_TRUE(Names().empty());
}

// Two things happen on a rename: the profile's file is written anew, and g_LastUserProfile follows
// if the profile is the current one and remembering is allowed.
TEST_F(PlayerProfileTest, RenameSavesAndRemembersTheCurrentProfile) {
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Bert"), PROFILE_OK);
  const ino_t before = Inode(Save("Profile1/Profile.bin"));
  EXPECT_EQ(CPlayerProfile::Rename("Anna", "Anna"), PROFILE_OK);
  // Renaming to the same name succeeds without writing: the inode is still the old one.
  EXPECT_EQ(Inode(Save("Profile1/Profile.bin")), before);

  // Not the current one: renamed on disk, nothing remembered.
  EXPECT_EQ(CPlayerProfile::Rename("Bert", "Berta"), PROFILE_OK);
  EXPECT_EQ(Variable("g_LastUserProfile"), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Berta"}));

  ASSERT_EQ(CPlayerProfile::Select("Anna"), PROFILE_OK);
  EXPECT_EQ(Variable("g_LastUserProfile"), "Anna");
  EXPECT_EQ(CPlayerProfile::Rename("Anna", "Ann"), PROFILE_OK);
  EXPECT_STREQ(g_PlayerProfile.GetName(), "Ann");
  EXPECT_EQ(Variable("g_LastUserProfile"), "Ann");
  // The profile's file was replaced by a new one instead of being changed in place.
  EXPECT_NE(Inode(Save("Profile1/Profile.bin")), before);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Berta"}));

  // The "lp" switch took the permission: the name is not remembered.
  g_Startup.commandLine.bRememberProfile = false;
  EXPECT_EQ(CPlayerProfile::Rename("Ann", "Anne"), PROFILE_OK);
  // The variable keeps "Ann" although the profile is now called "Anne"; the selection below must
  // leave it alone as well.
  EXPECT_EQ(Variable("g_LastUserProfile"), "Ann");
  EXPECT_EQ(CPlayerProfile::Select("Berta"), PROFILE_OK);
  EXPECT_EQ(Variable("g_LastUserProfile"), "Ann");
}

// Deleting must not leave the game with a current profile whose folder is gone, so the default
// profile takes its place. Deleting another profile does not touch the current one.
TEST_F(PlayerProfileTest, DeletingTheCurrentProfileSelectsTheDefaultOne) {
  // The text form has the name on the first line and the Uuid on the third. The Uuid is compared
  // below to show that the default was really loaded and not just left empty.
  WriteData({{"Profile.txt", "Default\r\n-\r\n3e9d7c20-41b5-4f0a-8a62-5c1d2e3f4a60\r\n"}});
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Bert"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Select("Anna"), PROFILE_OK);
  // The game's paths name the current profile's folder.
  EXPECT_EQ(ExpandPathMacros("$ProfilePath$\\Game.sav"), g_PlayerProfile.GetFolder() + "Game.sav");
  // Searching backwards from position 0 finds a match only at the very start, so this checks that
  // the folder begins with the path of Profile1.
  EXPECT_EQ(g_PlayerProfile.GetFolder().rfind(Save("Profile1").string(), 0), 0u);
  EXPECT_EQ(CPlayerProfile::Delete("Bert"), PROFILE_OK);
  EXPECT_STREQ(g_PlayerProfile.GetName(), "Anna");
  EXPECT_FALSE(std::filesystem::exists(Save("Profile2")));

  EXPECT_EQ(CPlayerProfile::Delete("Anna"), PROFILE_OK);
  EXPECT_FALSE(std::filesystem::exists(Save("Profile1")));
  // The default profile has no name, although its text says "Default", and no folder either, so
  // the path macro expands to nothing and "Game.sav" stands alone.
  EXPECT_TRUE(g_PlayerProfile.IsDefault());
  EXPECT_STREQ(g_PlayerProfile.GetName(), "");
  EXPECT_EQ(ExpandPathMacros("$ProfilePath$\\Game.sav"), "Game.sav");
  GUID expected;
  ASSERT_TRUE(XxxParseGuid(&expected, "3e9d7c20-41b5-4f0a-8a62-5c1d2e3f4a60"));
  EXPECT_EQ(std::memcmp(&g_PlayerProfile.Uuid, &expected, sizeof(GUID)), 0);
  // The default profile is never written.
  EXPECT_EQ(g_PlayerProfile.SaveAll(), PROFILE_E_NONAME);
  // Gives no code to look at; the empty list below shows that no profile came of it.
  g_PlayerProfile.Save();
  EXPECT_TRUE(Names().empty());
}

// A save always writes Profile.bin and then removes an XML file beside it, so the two forms cannot
// drift apart.
TEST_F(PlayerProfileTest, SaveLeavesOnlyTheBinaryForm) {
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  CPlayerProfile anna;
  ASSERT_TRUE(CPlayerProfile::Find("Anna", &anna));
  // An older folder that holds only the XML form.
  const std::vector<BYTE> xml = WritePropertyArchiveBytes(true, [&](IPropertyArchive& a) { anna.WriteArchive(a); });
  // With the binary file gone, the XML file is the only source that Find can have read the Uuid
  // from.
  std::filesystem::remove(Save("Profile1/Profile.bin"));
  WriteFile(Save("Profile1/Profile.xml"), std::string(xml.begin(), xml.end()));
  CPlayerProfile fromXml;
  ASSERT_TRUE(CPlayerProfile::Find("Anna", &fromXml));
  EXPECT_EQ(std::memcmp(&fromXml.Uuid, &anna.Uuid, sizeof(GUID)), 0);
  fromXml.Save();
  EXPECT_TRUE(std::filesystem::exists(Save("Profile1/Profile.bin")));
  EXPECT_FALSE(std::filesystem::exists(Save("Profile1/Profile.xml")));
  std::vector<std::string> files;
  // The order of a directory listing is not defined, hence the sort before comparing.
  for (const auto& e : std::filesystem::directory_iterator(Save("Profile1"))) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  // The exact list also proves that the save left no temporary file in the folder.
  EXPECT_EQ(files, (std::vector<std::string>{"Profile.bin", "SavedGame"}));
}

// A profile needs both a Uuid and a name that is not blank. Loading a broken one directly throws,
// while the enumeration passes over it, so one bad folder does not hide the others or stop the
// game.
TEST_F(PlayerProfileTest, BrokenArchivesAreLeftOutOfTheList) {
  const GUID uuid = XxxNewGuid();
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(uuid, text, sizeof(text));
  struct Case {
    const char* what;
    bool xml;
    // A std::function and not a plain pointer, because some of these writers capture the Uuid's
    // text.
    std::function<void(IPropertyArchive&)> write;
  } cases[] = {
      {"no Uuid", false, [](IPropertyArchive& a) { a.WriteString(100, "Name", "Anna"); }},
      {"no Uuid (xml)", true, [](IPropertyArchive& a) { a.WriteString(100, "Name", "Anna"); }},
      {"no name", false, [&](IPropertyArchive& a) { a.WriteString(200, "Uuid", text); }},
      {"a blank name", false,
       [&](IPropertyArchive& a) {
         a.WriteString(100, "Name", "  ");
         a.WriteString(200, "Uuid", text);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> bytes = WritePropertyArchiveBytes(c.xml, c.write);
    // Removes the file of the previous case; otherwise a binary and an XML file would lie side by
    // side and the case could be judged by the wrong one.
    std::filesystem::remove_all(Save("Profile1"));
    WriteFile(Save(c.xml ? "Profile1/Profile.xml" : "Profile1/Profile.bin"), std::string(bytes.begin(), bytes.end()));
    CPlayerProfile profile;
    profile.SetFolder((std::string(g_Startup.szSavePath) + "Profile1\\").c_str());
    try {
      profile.Load();
      // Reached only if Load did not throw, which is the failure being looked for.
      ADD_FAILURE() << "loaded";
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), PROFILE_E_FORMAT);
    }
    EXPECT_TRUE(Names().empty());
  }
  // Not an archive at all.
  WriteFile(Save("Profile1/Profile.bin"), "Name=Anna");
  std::filesystem::remove(Save("Profile1/Profile.xml"));
  // Text under the name of the binary archive does not make the enumeration fail either.
  EXPECT_TRUE(Names().empty());
}

// The name ends at the first blank, so "Anna Maria" loads as "Anna". A Uuid that cannot be parsed
// is replaced by another one, but if the text ends before it, the profile is refused.
TEST_F(PlayerProfileTest, TheTextFormIsReadWithoutAnArchive) {
  struct Case {
    const char* text;
    const char* name;      // null: refused
    DWORD code;
    bool sameUuid;
  } cases[] = {
      {"Anna Maria\r\nx\r\n0f000000-0000-4000-8000-000000000001\r\n", "Anna", 0, false},
      {"Anna\r\nx\r\n0f000000-0000-4000-8000-000000000001\r\n", "Anna", 0, true},
      {"Anna\r\nx\r\nnot-a-guid\r\n", "Anna", 0, false},
      {"Anna\r\nx\r\n", nullptr, PROFILE_E_FORMAT, false},
      {"", nullptr, PROFILE_E_FORMAT, false},
  };
  GUID expected;
  ASSERT_TRUE(XxxParseGuid(&expected, "0f000000-0000-4000-8000-000000000001"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts each case with nothing but the text file, since loading could otherwise find
    // something else.
    std::filesystem::remove_all(Save("Profile1"));
    WriteFile(Save("Profile1/Profile.txt"), c.text);
    CPlayerProfile profile;
    profile.SetFolder((std::string(g_Startup.szSavePath) + "Profile1\\").c_str());
    try {
      profile.Load();
      ASSERT_NE(c.name, nullptr);
      EXPECT_STREQ(profile.GetName(), c.name);
      // Whatever the text held, a loaded profile must have a usable Uuid.
      EXPECT_FALSE(IsZero(profile.Uuid));
      // With a blank inside the name only the name and a Uuid that is not zero are required; which
      // Uuid it gets is left open.
      if (std::strstr(c.text, "Maria") == nullptr) {
        EXPECT_EQ(std::memcmp(&profile.Uuid, &expected, sizeof(GUID)) == 0, c.sameUuid);
      }
    } catch (CXxxException& e) {
      EXPECT_EQ(c.name, nullptr);
      // Cases that load have 0 as their code, so an unexpected exception fails here as well as on
      // the name.
      EXPECT_EQ(e.GetCode(), c.code);
    }
  }
  // Neither archive nor text.
  std::filesystem::remove_all(Save("Profile1"));
  std::filesystem::create_directories(Save("Profile1"));
  CPlayerProfile missing;
  missing.SetFolder((std::string(g_Startup.szSavePath) + "Profile1\\").c_str());
  try {
    missing.Load();
    ADD_FAILURE() << "loaded";
  } catch (CXxxException& e) {
    // An empty folder is a different failure from an unreadable file, and callers can tell them
    // apart by the code.
    EXPECT_EQ(e.GetCode(), PROFILE_E_NOTFOUND);
  }
}

// Without a folder set, Load takes the default profile from the game data. The binary file wins
// over the text file, as the Uuid shows, and the name stored in it, "Someone", is dropped.
TEST_F(PlayerProfileTest, TheDefaultProfileLoadsFromTheDataWithoutAName) {
  const GUID uuid = XxxNewGuid();
  char text[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(uuid, text, sizeof(text));
  const std::vector<BYTE> bytes = WritePropertyArchiveBytes(false, [&](IPropertyArchive& a) {
    a.WriteString(100, "Name", "Someone");
    a.WriteString(200, "Uuid", text);
  });
  WriteData({{"Profile.bin", std::string(bytes.begin(), bytes.end())},
             {"Profile.txt", "Other\r\nx\r\n0f000000-0000-4000-8000-000000000001\r\n"}});
  CPlayerProfile profile;
  profile.Load();
  EXPECT_STREQ(profile.GetName(), "");
  EXPECT_EQ(std::memcmp(&profile.Uuid, &uuid, sizeof(GUID)), 0);
}

// A binary profile archive made byte by byte: the chunk archive's magic and
// version, the name, the Uuid, one CampaignData block with a guarded stage
// word, and the end marker.
TEST_F(PlayerProfileTest, ReadsAHandMadeBinaryArchive) {
  const char uuidText[] = "0f000000-0000-4000-8000-0000000000aa";
  const char campaignText[] = "0f000000-0000-4000-8000-0000000000bb";
  GUID campaign;
  ASSERT_TRUE(XxxParseGuid(&campaign, campaignText));
  // The guarded form of stage 1 with the random byte 0x5a for this Uuid.
  const DWORD word = 0x2cb8e05au;
  // Ties the constant to the function, so a change to the guard fails here and not as a puzzling
  // load error further down.
  ASSERT_EQ(XxxGuardStageValue(1, campaign, 0x5a), word);
  std::vector<BYTE> bytes = {0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00,
                             // data, 2-byte id 100, 1-byte size 5: "Anna\0"
                             0x04, 0x64, 0x00, 0x05, 'A', 'n', 'n', 'a', 0x00,
                             // data, id 200, size 37: the Uuid text
                             0x04, 0xC8, 0x00, 37};
  // 37 bytes are the 36 characters of the text and its closing zero, which the stored size
  // includes.
  bytes.insert(bytes.end(), uuidText, uuidText + 37);
  // block 1000 with its 4-byte size (everything up to and including its end)
  std::vector<BYTE> block = {0x04, 0xC8, 0x00, 37};
  block.insert(block.end(), campaignText, campaignText + 37);
  // The word is stored with its lowest byte first: 0x2cb8e05a goes out as 5a, e0, b8, 2c.
  block.insert(block.end(), {0x04, 0x2C, 0x01, 0x04, static_cast<BYTE>(word), static_cast<BYTE>(word >> 8),
                             static_cast<BYTE>(word >> 16), static_cast<BYTE>(word >> 24), 0x02});
  // The size is taken only once the block is complete: 4 + 37 bytes for the Uuid and 9 for the
  // stage word and the end marker give 50.
  const DWORD size = static_cast<DWORD>(block.size());
  // block begin: type 1, 2-byte id, 4-byte size
  bytes.insert(bytes.end(), {0x35, 0xE8, 0x03, static_cast<BYTE>(size), static_cast<BYTE>(size >> 8),
                             static_cast<BYTE>(size >> 16), static_cast<BYTE>(size >> 24)});
  bytes.insert(bytes.end(), block.begin(), block.end());
  bytes.push_back(0x02);

  CPlayerProfile profile;
  // Given a folder so that the profile is not treated as the default one, whose name would be
  // dropped. Nothing is read from it, as the bytes come from memory.
  profile.SetFolder("x\\");
  try {
    profile.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), false, false);
  } catch (CXxxException& e) {
    // Prints the code and text of the exception, which would otherwise be lost in a bare failure.
    FAIL() << std::hex << e.GetCode() << " " << e.GetText();
  }
  EXPECT_STREQ(profile.GetName(), "Anna");
  GUID expected;
  ASSERT_TRUE(XxxParseGuid(&expected, uuidText));
  EXPECT_EQ(std::memcmp(&profile.Uuid, &expected, sizeof(GUID)), 0);
  ASSERT_EQ(profile.GetCampaignData().size(), 1u);
  EXPECT_EQ(std::memcmp(&profile.GetCampaignData()[0]->Uuid, &campaign, sizeof(GUID)), 0);
  EXPECT_EQ(profile.GetCampaignData()[0]->StageCompleted, 1);
  // The block has no element for this, so the value must stay at its default.
  EXPECT_FALSE(profile.GetCampaignData()[0]->Started);

  // Cut anywhere, the archive is refused, never read past its end.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CPlayerProfile cutProfile;
    cutProfile.SetFolder("x\\");
    EXPECT_THROW(cutProfile.LoadFromMemory(bytes.data(), static_cast<DWORD>(cut), false, false), CXxxCException)
        << cut;
  }
}

// An old password must still be readable, but the first save drops it from the file and from
// memory, while nick and e-mail address stay.
TEST_F(PlayerProfileTest, ThePasswordOfAnOlderProfileIsReadButNotWritten) {
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  CPlayerProfile anna;
  ASSERT_TRUE(CPlayerProfile::Find("Anna", &anna));
  BYTE value[kProfileAccountValueSize];
  // Nick and e-mail address are part of the key, so they must be the same texts that the block
  // below stores.
  XxxScrambleAccountValue("secret", "nick", "a@b.c", 0x12345678u, value);
  // The value counts only at its full length of 39 bytes. One byte less gives an empty password,
  // but the rest of the account is still read.
  struct Case {
    const char* what;
    DWORD length;
    const char* password;
  } cases[] = {{"39 bytes", 39, "secret"}, {"38 bytes", 38, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> bytes = WritePropertyArchiveBytes(false, [&](IPropertyArchive& a) {
      anna.WriteArchive(a);
      a.BeginBlock(400, "NetAccount");
      a.WriteString(100, "Nick", "nick");
      // Stands before the e-mail address on purpose: the password can be worked out only when the
      // whole block is read, since its key is not complete earlier.
      a.WriteData(300, "Password", value, c.length);
      a.WriteString(200, "EMail", "a@b.c");
      a.EndBlock();
    });
    WriteFile(Save("Profile1/Profile.bin"), std::string(bytes.begin(), bytes.end()));
    CPlayerProfile older;
    ASSERT_TRUE(CPlayerProfile::Find("Anna", &older));
    EXPECT_STREQ(older.GetPassword(), c.password);
    EXPECT_STREQ(older.GetNick(), "nick");
    // Clears the password in this object too, not just in the file.
    older.Save();
    EXPECT_STREQ(older.GetPassword(), "");
    const std::string file = ReadFile(Save("Profile1/Profile.bin"));
    EXPECT_NE(file.find("a@b.c"), std::string::npos);
    // Looks for the first 8 scrambled bytes, because a search for the plain password would find
    // nothing even if the value had been written.
    EXPECT_EQ(file.find(std::string(reinterpret_cast<const char*>(value), 8)), std::string::npos);
    CPlayerProfile again;
    ASSERT_TRUE(CPlayerProfile::Find("Anna", &again));
    EXPECT_STREQ(again.GetPassword(), "");
    EXPECT_STREQ(again.GetEMail(), "a@b.c");
  }
  // Other keys give other bytes.
  BYTE other[kProfileAccountValueSize];
  XxxScrambleAccountValue("secret", "nick2", "a@b.c", 0x12345678u, other);
  EXPECT_NE(std::memcmp(value, other, sizeof(value)), 0);
  char back[kProfilePasswordSize];
  // The number used for scrambling is not passed in, so the stored value itself must carry
  // whatever is needed to undo it.
  XxxUnscrambleAccountValue(other, "nick2", "a@b.c", back, sizeof(back));
  EXPECT_STREQ(back, "secret");
}

// The scripts' calls in order, recorded by a command of the test.
std::vector<std::string> g_Marks;
// Notes its first argument, or an empty text if there is none. The marks are global and pile up,
// so the test clears them before each run it wants to look at.
DWORD MarkCommand(int argc, const char** argv, void*) {
  g_Marks.push_back(argc > 1 ? argv[1] : "");
  return 0;
}

// Selecting a profile runs four scripts, from the general to the particular: the one for all
// profiles, the hotkeys, the configuration and the start-up script. Later ones can override what
// earlier ones set, so the order is part of the behaviour.
TEST_F(PlayerProfileTest, ScriptsRunInTheirOrder) {
  ASSERT_EQ(g_pConsole->RegisterCommand("mark", MarkCommand, nullptr, 0, nullptr), 0u);
  // Registered for testers only. The profile's configuration calls it, and it must leave no second
  // "Config" mark.
  ASSERT_EQ(g_pConsole->RegisterCommand("secret", MarkCommand, nullptr, CONSOLE_FLAG_TESTER, nullptr), 0u);
  WriteData({{"Hotkeys.con", "mark Hotkeys\r\nBind F9 common \"mark key\"\r\n"},
             {"Config.con", "mark DefaultConfig\r\n"},
             {"Startup.con", "mark DefaultStartup\r\n"}});
  WriteFile(Save("AllProfiles/Startup.con"), "mark AllProfiles\r\n");
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  // Overwrites the copies that Create took from the default files, so the marks tell the profile's
  // scripts from the default ones.
  WriteFile(Save("Profile1/Config.con"), "mark Config\r\nsecret Config\r\nBind F8 common \"mark own\"\r\n");
  WriteFile(Save("Profile1/Startup.con"), "mark Startup\r\n");

  g_Marks.clear();
  ASSERT_EQ(CPlayerProfile::Select("Anna"), PROFILE_OK);
  // The profile's own configuration and start-up script run in place of the default ones, not
  // after them.
  EXPECT_EQ(g_Marks, (std::vector<std::string>{"AllProfiles", "Hotkeys", "Config", "Startup"}));

  // The default bindings stay out of the saved configuration; the
  // profile's own are kept.
  ASSERT_EQ(g_PlayerProfile.SaveAll(), PROFILE_OK);
  const std::string config = ReadFile(Save("Profile1/Config.con"));
  EXPECT_NE(config.find("mark own"), std::string::npos);
  // The F9 binding came from the hotkeys script. Saved with the profile, it would freeze today's
  // default and hide later changes to it.
  EXPECT_EQ(config.find("mark key"), std::string::npos);

  g_Marks.clear();
  // Null selects the default profile, which runs the scripts of the game data instead.
  ASSERT_EQ(CPlayerProfile::Select(nullptr), PROFILE_OK);
  EXPECT_EQ(g_Marks, (std::vector<std::string>{"AllProfiles", "Hotkeys", "DefaultConfig", "DefaultStartup"}));
  g_Marks.clear();
  ASSERT_EQ(CPlayerProfile::Reload(), PROFILE_E_NONAME);
  // A refused reload must stop before it runs any script.
  EXPECT_TRUE(g_Marks.empty());
}

// A save must also work in a folder that has lost parts: it makes the saved-game folders again and
// writes the console's variables into the configuration.
TEST_F(PlayerProfileTest, SaveAllMakesTheSavedGameFoldersAndTheConfig) {
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Select("Anna"), PROFILE_OK);
  std::filesystem::remove_all(Save("Profile1/SavedGame"));
  g_pConsole->RegisterVariable("g_Probe", "1", 0, nullptr, nullptr, nullptr);
  // Moves the variable away from its default of "1", so there is a changed value to be saved.
  g_pConsole->SetVariable(g_pConsole->FindVariable("g_Probe"), "%s", "7");
  ASSERT_EQ(g_PlayerProfile.SaveAll(), PROFILE_OK);
  EXPECT_TRUE(std::filesystem::is_directory(Save("Profile1/SavedGame/Singleplayer")));
  EXPECT_TRUE(std::filesystem::is_directory(Save("Profile1/SavedGame/Multiplayer")));
  EXPECT_NE(ReadFile(Save("Profile1/Config.con")).find("g_Probe"), std::string::npos);
  // Succeeds because a named profile is current, unlike after selecting the default one.
  EXPECT_EQ(CPlayerProfile::Reload(), PROFILE_OK);
}

// Gives a fixed desktop width, so the test does not depend on a real screen.
class CWidthCalls : public IGameControlCalls {
 public:
  int GetDesktopWidth() override { return 1024; }
};

// The flag is raised if the resolution variable differs from the desktop's width at the time of
// selection: 1024 against 1024 leaves it down, 1280 against 1024 raises it.
TEST_F(PlayerProfileTest, SelectionAsksForADisplayModeChangeWhenTheWidthDiffers) {
  CWidthCalls calls;
  SetGameControlCalls(&calls);
  int resolution = 0;
  // After this call resolution holds the variable's handle, not a width; the calls below pass it
  // to SetVariable.
  g_pConsole->RegisterVariable("ui_Resolution", "1280", 0, nullptr, nullptr, &resolution);
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Bert"), PROFILE_OK);
  g_pConsole->SetVariable(resolution, "%d", 1024);
  EXPECT_EQ(CPlayerProfile::Select("Anna"), PROFILE_OK);
  EXPECT_FALSE(CPlayerProfile::s_bDisplayModeChange);
  g_pConsole->SetVariable(resolution, "%d", 1280);
  EXPECT_EQ(CPlayerProfile::Select("Bert"), PROFILE_OK);
  EXPECT_TRUE(CPlayerProfile::s_bDisplayModeChange);
  // The object lives on this test's stack, so the global pointer must be taken back before it
  // goes.
  SetGameControlCalls(nullptr);
}

// Start-up takes the profile of "lp", else the last one, else the first
// profile of the save folder; "lp" does not change the remembered one.
TEST_F(PlayerProfileTest, StartUpSelectsTheNamedProfileElseTheFirstOne) {
  WriteData({{"Profile.txt", "Default\r\n-\r\n3e9d7c20-41b5-4f0a-8a62-5c1d2e3f4a60\r\n"}});
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Bert"), PROFILE_OK);
  const int last = g_pConsole->FindVariable("g_LastUserProfile");
  const struct {
    const char* last;
    const char* lp;  // the "lp" switch's profile, or null
    const char* selected;
    const char* remembered;
  } cases[] = {{"Bert", nullptr, "Bert", "Bert"},     {"Nobody", nullptr, "Anna", "Anna"},
               {"", nullptr, "Anna", "Anna"},         {"   ", nullptr, "Anna", "Anna"},
               {"", "Bert", "Bert", ""},              {"Bert", "Nobody", "Anna", "Bert"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.last) + "/" + (c.lp != nullptr ? c.lp : "-"));
    // Each case is a start of its own and must not see the profile that the previous one selected.
    ResetCurrent();
    g_pConsole->SetVariableText(last, c.last);
    g_Startup.commandLine.bProfileGiven = c.lp != nullptr;
    // Naming a profile by the switch takes away the permission to remember it, which is why the
    // two flags are opposites here.
    g_Startup.commandLine.bRememberProfile = c.lp == nullptr;
    std::snprintf(g_Startup.commandLine.szProfile, sizeof(g_Startup.commandLine.szProfile), "%s",
                  c.lp != nullptr ? c.lp : "");
    LoadPlayerProfile();
    EXPECT_STREQ(g_PlayerProfile.GetName(), c.selected);
    EXPECT_EQ(g_PlayerProfile.GetFolder(), Folder(c.selected));
    EXPECT_EQ(Variable("g_LastUserProfile"), c.remembered);
    EXPECT_EQ(CPlayerProfile::Reload(), PROFILE_OK);
  }
  // No case made a new profile: the folder had some to choose from each time.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert"}));
  // These settings are global, so they are put back to a start without the switch.
  g_Startup.commandLine.bProfileGiven = false;
  g_Startup.commandLine.bRememberProfile = true;
  g_Startup.commandLine.szProfile[0] = '\0';
}

// A save folder without a profile gets its first one from the default
// profile's files, and the next start finds it again.
TEST_F(PlayerProfileTest, TheFirstStartMakesAProfileTheNextReusesIt) {
  WriteData({{"Profile.txt", "Default\r\n-\r\n3e9d7c20-41b5-4f0a-8a62-5c1d2e3f4a60\r\n"},
             {"Config.con", "Set g_Probe 3\n"},
             {"Startup.con", "// first start\n"}});
  // The first round begins with nothing remembered and makes the profile. The second begins with
  // its name remembered, as a real next start would, and must find it instead of making another.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ResetCurrent();
    g_pConsole->SetVariableText(g_pConsole->FindVariable("g_LastUserProfile"), start == 0 ? "" : kFirstProfileName);
    LoadPlayerProfile();
    EXPECT_STREQ(g_PlayerProfile.GetName(), kFirstProfileName);
    EXPECT_EQ(g_PlayerProfile.GetFolder(), std::string(g_Startup.szSavePath) + "Profile1\\");
    EXPECT_EQ(Variable("g_LastUserProfile"), kFirstProfileName);
    EXPECT_EQ(CPlayerProfile::Reload(), PROFILE_OK);
  }
  // One profile after two starts; a second one would have gone to Profile2.
  EXPECT_EQ(Names(), std::vector<std::string>{kFirstProfileName});
  EXPECT_FALSE(std::filesystem::exists(Save("Profile2")));
  EXPECT_TRUE(std::filesystem::is_regular_file(Save("Profile1/Profile.bin")));
  EXPECT_TRUE(std::filesystem::is_directory(Save("Profile1/SavedGame/Singleplayer")));
  EXPECT_TRUE(std::filesystem::is_directory(Save("Profile1/SavedGame/Multiplayer")));
  // The configuration is still the exact copy of the default file: neither start wrote the
  // console's variables over it.
  EXPECT_EQ(ReadFile(Save("Profile1/Config.con")), "Set g_Probe 3\n");
  EXPECT_EQ(ReadFile(Save("Profile1/Startup.con")), "// first start\n");
  EXPECT_EQ(Mode(Save("Profile1")), 0700u);
}

// A profile folder that cannot be read is left alone and does not count:
// start-up makes the first profile beside it. One that reads is taken.
TEST_F(PlayerProfileTest, StartUpPassesOverAnUnreadableProfileFolder) {
  // A text without a Uuid, an empty text and an empty folder are all unreadable. Profile1 still
  // counts for the numbering, so the new profile goes to Profile2; only the complete text is
  // selected where it lies.
  const struct {
    const char* text;  // "Profile.txt" of Profile1; null: the folder is empty
    const char* selected;
    const char* folder;
  } cases[] = {
      {"Anna\r\nx\r\n", kFirstProfileName, "Profile2"},
      {"", kFirstProfileName, "Profile2"},
      {nullptr, kFirstProfileName, "Profile2"},
      {"Anna\r\nx\r\n0f000000-0000-4000-8000-000000000001\r\n", "Anna", "Profile1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "<none>");
    // Both folders go, as the previous case may have made the second one.
    std::filesystem::remove_all(Save("Profile1"));
    std::filesystem::remove_all(Save("Profile2"));
    std::filesystem::create_directories(Save("Profile1"));
    if (c.text != nullptr) WriteFile(Save("Profile1/Profile.txt"), c.text);
    ResetCurrent();
    // The remembered name matches what the broken text says, so the test also shows that a name in
    // an unreadable folder is not enough to select it.
    g_pConsole->SetVariableText(g_pConsole->FindVariable("g_LastUserProfile"), "Anna");
    LoadPlayerProfile();
    EXPECT_STREQ(g_PlayerProfile.GetName(), c.selected);
    EXPECT_EQ(g_PlayerProfile.GetFolder(), std::string(g_Startup.szSavePath) + c.folder + "\\");
    // The unreadable folder keeps exactly what it held.
    EXPECT_EQ(ReadFile(Save("Profile1/Profile.txt")), c.text != nullptr ? c.text : "");
    // Holds for the readable case too: selecting a profile in text form does not turn it into the
    // binary form.
    EXPECT_EQ(std::filesystem::exists(Save("Profile1/Profile.bin")), false);
  }
}

// Without a save folder no profile is made anywhere: the default profile
// is selected, and saving it is refused.
TEST_F(PlayerProfileTest, WithoutASaveFolderStartUpKeepsTheDefaultProfile) {
  const std::filesystem::path work = Save("work");
  std::filesystem::create_directories(work);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work);
  g_Startup.szSavePath[0] = '\0';
  LoadPlayerProfile();
  // Put back before the checks, so that a failing one cannot leave later tests in the wrong
  // directory.
  std::filesystem::current_path(before);
  EXPECT_TRUE(g_PlayerProfile.IsDefault());
  EXPECT_STREQ(g_PlayerProfile.GetName(), "");
  EXPECT_TRUE(std::filesystem::is_empty(work));
  // Asking for a profile outright fails with a code of its own, since there is no place for its
  // folder.
  EXPECT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_E_MKDIR);
  EXPECT_EQ(g_PlayerProfile.SaveAll(), PROFILE_E_NONAME);
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

// The game data's catalogue with one campaign of three stages.
CCampaignEntry* CatalogueOfThreeStages() {
  g_GameData.m_CampaignRoot.Clear();
  CCampaignEntry* campaign = g_GameData.m_CampaignRoot.AddStage();
  campaign->Uuid = XxxNewGuid();
  for (int i = 0; i < 3; ++i) campaign->AddStage()->Type = 1;
  return campaign;
}

// The phase loop records a finished stage in the current profile and saves
// it at once; the next stage is then reached. The catalogue's top node has
// no Uuid here: the campaign's entry is kept at the top level.
TEST_F(PlayerProfileTest, ThePhaseLoopRecordsStagesInTheCurrentProfile) {
  CCampaignEntry* campaign = CatalogueOfThreeStages();
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Select("Anna"), PROFILE_OK);
  IMainPhaseCalls& calls = MainPhaseProgramCalls();
  // The calls take positions in the catalogue, first the campaign and then the stage, both counted
  // from 0. The first stage is open without any progress.
  EXPECT_TRUE(calls.ProfileReachedStage(0, 0));
  EXPECT_FALSE(calls.ProfileReachedStage(0, 2));
  // Completing stage 1 opens stage 2. Index 3 stays closed, as the campaign has only the stages 0
  // to 2.
  calls.RecordStage(0, 1);
  EXPECT_TRUE(calls.ProfileReachedStage(0, 2));
  EXPECT_FALSE(calls.ProfileReachedStage(0, 3));
  calls.RecordStage(4, 0);  // no such campaign: nothing
  CPlayerProfile saved;
  // Loads the profile from disk, so the stage is found only if it was saved at once and not merely
  // noted in the current profile.
  ASSERT_TRUE(CPlayerProfile::Find("Anna", &saved));
  ASSERT_NE(saved.FindCampaignData(campaign->Uuid), nullptr);
  EXPECT_EQ(saved.FindCampaignData(campaign->Uuid)->StageCompleted, 1);
  g_GameData.m_CampaignRoot.Clear();
}

// A scenario's win of the local player in a campaign game, given through
// the game's own hooks: the stage being played is done in the current
// profile, which is saved; the win that asks for it skips the statistics
// screen once. Outside a campaign game the progress stays as it was.
TEST_F(PlayerProfileTest, ACampaignWinThroughTheTriggersRecordsTheStageAndSkipsTheStatisticsOnce) {
  CCampaignEntry* campaign = CatalogueOfThreeStages();
  ASSERT_EQ(CPlayerProfile::Create(nullptr, "Anna"), PROFILE_OK);
  ASSERT_EQ(CPlayerProfile::Select("Anna"), PROFILE_OK);
  // The hooks are global; the copy allows them to be put back at the end, whatever was installed
  // before.
  const STriggerGameHooks kept = g_TriggerGameHooks;
  InstallPlayerTriggerHooks();
  // Stage 1 is the one being played, so that is the index a recorded win must leave in
  // StageCompleted.
  g_GameControl.SetCampaign(campaign, true, 1);
  // Reads the progress from disk each time, so an unsaved change does not count. The values -99
  // for no profile and -98 for no entry cannot be mistaken for a stage.
  auto stageCompleted = [&] {
    CPlayerProfile saved;
    if (!CPlayerProfile::Find("Anna", &saved)) return -99;
    const CCampaignData* data = saved.FindCampaignData(campaign->Uuid);
    return data != nullptr ? static_cast<int>(data->StageCompleted) : -98;
  };
  const int before = stageCompleted();
  const BYTE local = g_ucLocalPlayerSlot;
  // Each win goes to another slot, none of which has a result yet.
  // Not a campaign game: no progress, but the skip is asked for.
  g_ucLocalPlayerSlot = 3;
  // Only the flag is taken away; campaign and stage stay set. This shows that the flag decides,
  // not the presence of a campaign.
  g_GameControl.SetFlag(GAMECONTROL_FLAG_CAMPAIGN, false);
  SetPlayerGameResult(3, 0, true, true, false);
  EXPECT_EQ(stageCompleted(), before);
  // Taking the request also clears it, so the second call answers false and the statistics screen
  // is skipped once.
  EXPECT_TRUE(g_GameControl.TakeSkipStatistics());
  EXPECT_FALSE(g_GameControl.TakeSkipStatistics());
  // A campaign game: another player's win changes no progress; the local
  // player's completes stage 1 and saves it.
  g_GameControl.SetFlag(GAMECONTROL_FLAG_CAMPAIGN, true);
  // This win does not ask for the skip either, so the request must stay unset.
  SetPlayerGameResult(4, 0, true, false, false);
  EXPECT_EQ(stageCompleted(), before);
  EXPECT_FALSE(g_GameControl.TakeSkipStatistics());
  g_ucLocalPlayerSlot = 5;
  // Slot -1 means the local player, whose slot was set to 5 just above, so this win counts for the
  // profile.
  SetPlayerGameResult(-1, 0, true, true, false);
  EXPECT_EQ(stageCompleted(), 1);
  EXPECT_TRUE(g_GameControl.TakeSkipStatistics());
  g_ucLocalPlayerSlot = local;
  g_GameControl.SetFlag(GAMECONTROL_FLAG_CAMPAIGN, false);
  // The game control still points at the campaign, so it must let go before the catalogue is
  // cleared below.
  g_GameControl.SetCampaign(nullptr, false, -1);
  g_TriggerGameHooks = kept;
  g_GameData.m_CampaignRoot.Clear();
}

}  // namespace
