/*
 * Tests campaign packages on real files in a temporary folder: writing the catalogue, adding and
 * synchronising stage files, reopening, backups and a failed write. Each test gets a new fixture
 * with its own folder, session link and root entry titled "Tale". Tests add stages to that root,
 * write them through CCampaignFile, and check the result through a reopened package, a CGameFile
 * load or the files on disk.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/VrnFileException.h"
#include "game/gamefiles/CampaignFile.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

const GUID kCampaignUuid = TestGuid("{CA3B0000-1111-4222-8333-444455556666}");

// Gives the bytes of a real scenario package, so a stage file made from them can be loaded as a
// scenario. Each call uses the same scenario id.
std::vector<BYTE> StageScenario() {
  CScenario scenario(false);
  scenario.m_strAuthor = "First stage";
  scenario.m_ScenarioId = TestGuid("{5CE00000-1111-4222-8333-444455556666}");
  return BuildScenarioPackage(scenario);
}

// Lets tests compare entry names without depending on their order in the package.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class CampaignFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.install = tree.Folder("install");
    link.save = tree.Folder("save");
    link.app.Set("Vorna", "Vorna", kTestAppUuid, XxxVersion{}, XxxVersion{}, 0);
    folder = tree.Folder("work");
    path = folder + "Tale.cmp";
    root.Uuid = kCampaignUuid;
    root.SetTitle("Tale");
  }

  CTempTree tree;
  CTestSessionLink link;
  // Declared after link because it is built from it; members are destroyed in reverse order, so
  // link outlives it.
  CScopedSessionLink scoped{link};
  std::string folder;
  std::string path;
  CCampaignEntry root;
};

TEST_F(CampaignFileTest, WrittenPackageOpensAsACampaignWithItsCatalogue) {
  WriteFileBytes(folder + "One.scn", StageScenario());
  CCampaignEntry* one = root.AddStage();
  one->Type = 1;
  // Titles longer than the catalogue keeps: 40 characters come back as 31 and 60 as 47, as checked
  // after the load below.
  one->SetTitle(std::string(40, 't').c_str());
  one->SetSubtitle(std::string(60, 's').c_str());
  one->Path = ".\\One.scn";
  CCampaignEntry* two = root.AddStage();
  two->Type = 1;
  // This file is not created, so the stage is listed in the catalogue but has no file in the
  // package.
  two->Path = ".\\Missing.scn";
  CCampaignEntry* three = root.AddStage();
  three->Type = 4;
  CCampaignFile package;
  package.Open(path.c_str(), false);
  package.AddStageFile((folder + "One.scn").c_str());
  // A stage is passed here, not the root, yet the checks below expect the root's Uuid and all
  // three stages: the whole catalogue is written whichever of its entries is given.
  ASSERT_EQ(package.WriteCatalogue(0, *two, link.app), XXX_OK);
  EXPECT_EQ(Sorted(package.GetEntryNames()), (std::vector<std::string>{"Campaign.xml", "FileHeader.xml", "One.scn"}));

  CGameFileArchive archive;
  archive.ReadArchiveHeader(path.c_str());
  EXPECT_EQ(archive.GetKind(), 0);
  EXPECT_TRUE(archive.IsCampaign());
  EXPECT_STREQ(archive.GetHeader().fileInfo.type.GetText(), "Campaign");

  CGameFile file;
  CCampaignEntry read;
  // With -1 for both indexes no stage is chosen, so the load gives the catalogue and no scenario
  // information.
  ASSERT_EQ(file.Load(path.c_str(), nullptr, -1, -1, false, &read, nullptr, nullptr, nullptr, false), kGameFileLoaded);
  EXPECT_EQ(file.GetKind(), 0);
  EXPECT_TRUE(file.IsCampaign());
  EXPECT_FALSE(file.HasScenarioInfo());
  EXPECT_EQ(file.GetText(3).GetLength(), 0);
  EXPECT_EQ(file.GetMaxTeams(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(file.IsObserversAllowed(i));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(file.IsVisibilityAllowed(i));
  EXPECT_TRUE(std::memcmp(&file.GetCampaignUuid(), &kCampaignUuid, sizeof(GUID)) == 0);
  ASSERT_EQ(read.GetStageCount(), 3);
  EXPECT_EQ(std::string(read.GetStage(0)->GetTitle()), std::string(31, 't'));
  EXPECT_EQ(std::string(read.GetStage(0)->GetSubtitle()), std::string(47, 's'));
  // The first stage has its file in the package, the second names a file that was not added, and
  // the third has no path.
  EXPECT_EQ(file.GetStagePresence(), (std::vector<bool>{true, false, false}));

  // The stage inside the package.
  CCampaignEntry again;
  ASSERT_EQ(file.Load(path.c_str(), nullptr, 0, 0, false, &again, nullptr, nullptr, nullptr, true), kGameFileLoaded);
  EXPECT_TRUE(file.IsScenarioFromCampaign());
  EXPECT_STREQ(file.GetText(3).GetText(), ".\\One.scn");
  EXPECT_EQ(file.GetStageIndex(), 0);
  EXPECT_EQ(file.GetText(2).GetLength(), 0);  // campaigns keep no title text
  // The stage whose file the package lacks.
  bool scenarioMissing = false;
  // Stage 1 is "Missing.scn". The load reports the missing entry in its result and also sets the
  // flag, which starts false so that the check proves it was set.
  EXPECT_EQ(file.Load(path.c_str(), nullptr, 0, 1, false, &again, &scenarioMissing, nullptr, nullptr, true),
            kGameFileEntryMissing);
  EXPECT_TRUE(scenarioMissing);
}

TEST_F(CampaignFileTest, StagesWithoutPathsWriteNoPathAndAddNoFile) {
  CCampaignEntry* stage = root.AddStage();
  stage->Type = 1;
  stage->SetTitle("Cinematic");
  const std::vector<BYTE> bytes = WriteArchiveBytes(true, [&](IPropertyArchive& ar) { root.Save(ar); });
  const std::string xml(bytes.begin(), bytes.end());
  // Searches the whole XML text, so the name must not occur anywhere. The later search for "Title"
  // cannot be met by "Subtitle", whose t is small.
  EXPECT_EQ(xml.find("Path"), std::string::npos);
  EXPECT_EQ(xml.find("Subtitle"), std::string::npos);
  EXPECT_NE(xml.find("Title"), std::string::npos);
  CCampaignFile package;
  package.Open(path.c_str(), false);
  package.SyncStageFiles(root);
  // No catalogue has been written either, so the package has no entries at all.
  EXPECT_TRUE(package.GetEntryNames().empty());
}

TEST_F(CampaignFileTest, SynchronisingKeepsExactlyTheStageFilesUntilTheCatalogueIsWrittenAgain) {
  WriteFileBytes(folder + "One.scn", StageScenario());
  WriteFileBytes(folder + "Two.scn", StageScenario());
  CCampaignEntry* one = root.AddStage();
  one->Type = 1;
  one->Path = ".\\One.scn";
  CCampaignEntry* two = root.AddStage();
  two->Type = 1;
  two->Path = ".\\Two.scn";
  {
    CCampaignFile package;
    package.Open(path.c_str(), false);
    package.SyncStageFiles(root);
    ASSERT_EQ(package.WriteCatalogue(0, root, link.app), XXX_OK);
  }
  // Drops "Two.scn" from the catalogue; the next synchronisation must then take its file out of
  // the package.
  root.RemoveStage(1);
  // With the file gone from the folder, the copy already in the package is the only source left.
  std::filesystem::remove(folder + "One.scn");  // kept from the package
  CCampaignFile package;
  package.Open(path.c_str(), true);
  package.SyncStageFiles(root);
  // Synchronising also removes the catalogue and header entries; they return with the
  // WriteCatalogue below.
  EXPECT_EQ(package.GetEntryNames(), (std::vector<std::string>{"One.scn"}));
  ASSERT_EQ(package.WriteCatalogue(0, root, link.app), XXX_OK);
  EXPECT_EQ(Sorted(package.GetEntryNames()), (std::vector<std::string>{"Campaign.xml", "FileHeader.xml", "One.scn"}));
  // A stage file that is nowhere.
  CCampaignEntry* lost = root.AddStage();
  lost->Path = ".\\Lost.scn";
  // Starts at 0 so that a call that does not throw fails the comparison below.
  DWORD code = 0;
  try {
    package.SyncStageFiles(root);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_OPENFAILED);
}

TEST_F(CampaignFileTest, OpenOfAMissingPackageThatMustExistFails) {
  CCampaignFile package;
  DWORD code = 0;
  try {
    package.Open((folder + "None.cmp").c_str(), true);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, XXX_E_OPENFAILED);
  CCampaignEntry entry;
  // After the failed open the object can still be used: reading gives an error code instead of
  // throwing, and the entry has nothing to read.
  EXPECT_EQ(package.ReadCatalogue(entry), XXX_E_FAIL);
}

TEST_F(CampaignFileTest, WritingKeepsNumberedBackupsOfTheOldPackage) {
  CCampaignFile package;
  package.Open(path.c_str(), false);
  ASSERT_EQ(package.WriteCatalogue(2, root, link.app), XXX_OK);
  ASSERT_EQ(package.WriteCatalogue(2, root, link.app), XXX_OK);
  EXPECT_TRUE(std::filesystem::exists(path));
  int backups = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    backups += item.path().extension() == ".bkp" ? 1 : 0;
  // The first write finds no earlier package to keep, so two writes leave one backup, within the
  // limit of 2 passed.
  EXPECT_EQ(backups, 1);
  CCampaignFile reopened;
  reopened.Open(path.c_str(), true);
  CCampaignEntry read;
  EXPECT_EQ(reopened.ReadCatalogue(read), XXX_OK);
  EXPECT_STREQ(read.GetTitle(), "Tale");
}

// A file that cannot be opened gives an empty list, which is why the caller first asserts that the
// old bytes are not empty.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CampaignFileTest, AWriteThatFailsLeavesTheOldPackageAsItWas) {
  {
    CCampaignFile package;
    package.Open(path.c_str(), false);
    ASSERT_EQ(package.WriteCatalogue(0, root, link.app), XXX_OK);
  }
  const std::vector<char> before = FileBytes(path);
  ASSERT_FALSE(before.empty());
  // A stage file of bytes that do not pack makes the new package larger
  // than the writer may write.
  const std::string stage = folder + "Large.scn";
  {
    std::ofstream out(stage, std::ios::binary);
    // A fixed seed gives the same bytes on each run. The top 8 bits of each value are used because
    // the low bits of such a generator repeat after short periods.
    std::uint32_t seed = 7;
    for (int i = 0; i < 256 * 1024; ++i) {
      seed = seed * 1664525u + 1013904223u;
      out.put(static_cast<char>(seed >> 24));
    }
  }
  // The size limit applies to a whole process and could disturb the other tests, so the failing
  // write runs in a child.
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ ends the process. When it is ignored, a write past the limit fails with
    // an error that the package code can report.
    signal(SIGXFSZ, SIG_IGN);
    // Room for the old package and 4096 bytes more, far below the 262144 bytes of the stage file,
    // which hardly shrink.
    const rlim_t size = static_cast<rlim_t>(before.size()) + 4096;
    const rlimit limit{size, size};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code carries the outcome to the parent: 1 when nothing was thrown, 2 for the
    // expected file exception, 3 for anything else.
    int code = 1;
    try {
      CCampaignFile package;
      package.Open(path.c_str(), false);
      package.AddStageFile(stage.c_str());
      package.WriteCatalogue(0, root, link.app);
    } catch (const CVrnFileException&) {
      code = 2;
    } catch (...) {
      code = 3;
    }
    // _exit skips destructors and exit handlers, so the child does not remove the temporary folder
    // the parent still uses.
    _exit(code);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal ended the child; the exit code would then mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(FileBytes(path), before);
}

}  // namespace
