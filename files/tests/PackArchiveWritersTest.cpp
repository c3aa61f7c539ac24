// Several writers of one packed archive at once, in one process and as
// separate runs of the archive tool: every entry that any of them added is
// kept, every removal holds, and readers meanwhile always find a whole
// archive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "files/AtomicFile.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "files/tests/FilesTestSupport.h"

namespace {

// The contents of an entry, told apart by its name: a few thousand bytes,
// partly repetitive so that zlib has something to do.
std::string Contents(const std::string& name) {
  std::string text;
  unsigned x = 7;
  for (char c : name) x = x * 31 + static_cast<unsigned char>(c);
  while (text.size() < 3000) {
    x = x * 1103515245u + 12345u;
    text += name;
    text += static_cast<char>('a' + (x >> 16) % 26);
  }
  return text;
}

// The entries of the archive at the path with their contents, through the
// read-only reader; throws what the reader throws.
std::map<std::string, std::string> ReadAll(const std::string& path, const std::vector<std::string>& names) {
  TestPackers packers;
  CPackArchiveReader reader(SequenceArchiveKey(1), SequenceArchiveKey(2), path.c_str());
  reader.AddPacker(&packers.zlib);
  reader.AddPacker(&packers.stored);
  reader.ReadDirectory();
  std::map<std::string, std::string> entries;
  for (const std::string& name : names) {
    if (reader.Find(name.c_str()) == nullptr) continue;
    DWORD size = 0;
    void* data = reader.ReadFile(name.c_str(), &size);
    entries[name] = std::string(static_cast<const char*>(data), size);
    XxxFileFree(data);
  }
  return entries;
}

std::set<std::string> Names(const std::map<std::string, std::string>& entries) {
  std::set<std::string> names;
  for (const auto& [name, contents] : entries) names.insert(name);
  return names;
}

void Add(CPackArchive& archive, const std::string& name, const std::string& contents) {
  CMemoryStream input;
  input.OpenRead(contents.data(), static_cast<int>(contents.size()));
  archive.AddFileFromMemory(name.c_str(), &input, -1, nullptr);
  archive.Flush();
}

// Starts every command at once (each child waits until all are made, then
// runs its program), calls whileRunning until all have ended, and answers
// their exit statuses (-1: did not exit normally).
std::vector<int> RunAtOnce(const std::vector<std::vector<std::string>>& commands,
                           const std::function<void()>& whileRunning) {
  int gate[2];
  if (pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (const std::vector<std::string>& command : commands) {
    const pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      std::vector<char*> argv;
      for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<int> statuses(children.size(), -2);
  for (size_t left = children.size(); left > 0;) {
    whileRunning();
    usleep(500);
    for (size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      if (statuses[i] != -2 || waitpid(children[i], &status, WNOHANG) != children[i]) continue;
      statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      --left;
    }
  }
  return statuses;
}

class ArchiveWriters : public ::testing::Test {
 protected:
  std::vector<std::string> Tool(const std::vector<std::string>& args) {
    std::vector<std::string> command = {VornaBuildPath("/packtool"), SequenceArchiveKeyText(1), SequenceArchiveKeyText(2), archive};
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

  // A source file "<stem>.src" with the entry's contents.
  std::string Source(const std::string& stem, const std::string& entry) {
    const std::string path = folder / (stem + ".src");
    const std::string contents = Contents(entry);
    WriteBytes(path, std::vector<unsigned char>(contents.begin(), contents.end()));
    return path;
  }

  // Runs the commands at once while reading the archive over and over: each
  // read must find a whole archive whose entries have their own contents.
  // Answers the exit statuses.
  std::vector<int> RunWhileReading(const std::vector<std::vector<std::string>>& commands,
                                   const std::vector<std::string>& names) {
    return RunAtOnce(commands, [&] {
      std::map<std::string, std::string> entries;
      const DWORD code = ThrownCode([&] { entries = ReadAll(archive, names); });
      EXPECT_EQ(code, 0u) << "a reader found a broken archive";
      for (const auto& [name, contents] : entries) EXPECT_EQ(contents, Contents(name)) << name;
    });
  }

  ScratchFolder folder;
  std::string archive = folder / "shared.pak";
};

}  // namespace

// Tool runs started together on a new archive and then on the archive they
// made: each run's entry is there and intact.
TEST_F(ArchiveWriters, ToolRunsAtOnceKeepEveryAddition) {
  constexpr int kWriters = 6;
  std::vector<std::string> all;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::vector<std::string>> commands;
    for (int i = 0; i < kWriters; ++i) {
      const std::string stem = "r" + std::to_string(round) + "e" + std::to_string(i);
      const std::string name = "Round" + std::to_string(round) + "\\Entry" + std::to_string(i);
      all.push_back(name);
      commands.push_back(Tool({"add", name, Source(stem, name)}));
    }
    const std::vector<int> statuses = RunWhileReading(commands, all);
    EXPECT_EQ(statuses, std::vector<int>(kWriters, 0)) << "round " << round;
    const std::map<std::string, std::string> entries = ReadAll(archive, all);
    EXPECT_EQ(Names(entries), std::set<std::string>(all.begin(), all.end())) << "round " << round;
    for (const auto& [name, contents] : entries) EXPECT_EQ(contents, Contents(name)) << name;
  }
  // Nothing but the archive and the sources is left in the folder.
  int others = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder.Path())) {
    const std::string file = item.path().filename().string();
    if (file != "shared.pak" && file.find(".src") == std::string::npos) ++others;
  }
  EXPECT_EQ(others, 0);
}

// Removals and additions at once: every removed entry is gone, every added
// one is there, and the entries nobody touched stay.
TEST_F(ArchiveWriters, ToolRemovalsAndAdditionsAtOnceAllHold) {
  constexpr int kEach = 5;
  std::vector<std::string> all = {"Kept"};
  {
    TestPackers packers;
    CPackArchive setup(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
    setup.AddPacker(&packers.zlib);
    setup.AddPacker(&packers.stored);
    setup.ReadDirectory();
    Add(setup, "Kept", Contents("Kept"));
    for (int i = 0; i < kEach; ++i) {
      all.push_back("Old" + std::to_string(i));
      Add(setup, all.back(), Contents(all.back()));
    }
  }
  std::vector<std::vector<std::string>> commands;
  std::set<std::string> expected = {"Kept"};
  for (int i = 0; i < kEach; ++i) {
    commands.push_back(Tool({"remove", "old" + std::to_string(i)}));
    const std::string name = "New" + std::to_string(i);
    all.push_back(name);
    expected.insert(name);
    std::vector<std::string> add = {"add", name, Source(name, name)};
    if (i % 2 == 0) add.push_back("stored");
    commands.push_back(Tool(add));
  }
  const std::vector<int> statuses = RunWhileReading(commands, all);
  EXPECT_EQ(statuses, std::vector<int>(commands.size(), 0));
  const std::map<std::string, std::string> entries = ReadAll(archive, all);
  EXPECT_EQ(Names(entries), expected);
  for (const auto& [name, contents] : entries) EXPECT_EQ(contents, Contents(name)) << name;
}

// Two archive objects of one file in one process, the second writing
// between the first's reading and its writing: the first's change is made
// to what the second wrote. Each row: what the second does, what the first
// does, and the entries that must be there afterwards.
TEST_F(ArchiveWriters, AWriterThatReadAnOlderFileKeepsTheOtherWritersChanges) {
  struct SCase {
    const char* what;
    bool bStartEmpty;  // no file before either writer
    std::function<void(CPackArchive&)> second;
    std::function<void(CPackArchive&)> first;
    std::set<std::string> expected;
  };
  const std::vector<SCase> cases = {
      {"both add", false, [](CPackArchive& a) { Add(a, "B", Contents("B")); },
       [](CPackArchive& a) { Add(a, "A", Contents("A")); }, {"Seed", "Other", "A", "B"}},
      {"the other removes, this adds", false, [](CPackArchive& a) { EXPECT_EQ(a.RemoveFile("Seed"), 1); },
       [](CPackArchive& a) { Add(a, "A", Contents("A")); }, {"Other", "A"}},
      {"the other adds, this removes", false, [](CPackArchive& a) { Add(a, "B", Contents("B")); },
       [](CPackArchive& a) { EXPECT_EQ(a.RemoveFile("Other"), 1); }, {"Seed", "B"}},
      {"both replace one entry: the later one holds", false,
       [](CPackArchive& a) { Add(a, "Seed", Contents("B")); }, [](CPackArchive& a) { Add(a, "seed", Contents("A")); },
       {"seed", "Other"}},
      {"the other makes the file", true, [](CPackArchive& a) { Add(a, "B", Contents("B")); },
       [](CPackArchive& a) { Add(a, "A", Contents("A")); }, {"A", "B"}},
      {"the other removes the file", false, [&](CPackArchive&) { std::filesystem::remove(archive); },
       [](CPackArchive& a) { Add(a, "A", Contents("A")); }, {"A"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(archive);
    if (!c.bStartEmpty) {
      TestPackers packers;
      CPackArchive setup(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
      setup.AddPacker(&packers.zlib);
      setup.ReadDirectory();
      Add(setup, "Seed", Contents("Seed"));
      Add(setup, "Other", Contents("Other"));
    }
    TestPackers firstPackers;
    TestPackers secondPackers;
    CPackArchive first(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
    CPackArchive second(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
    first.AddPacker(&firstPackers.zlib);
    second.AddPacker(&secondPackers.zlib);
    first.ReadDirectory();
    second.ReadDirectory();
    c.second(second);
    c.first(first);

    std::set<std::string> listed;
    for (const SFileInfo& info : first.GetDirectory()) listed.insert(info.strFileName.GetText());
    EXPECT_EQ(listed, c.expected);
    const std::vector<std::string> names(c.expected.begin(), c.expected.end());
    const std::map<std::string, std::string> entries = ReadAll(archive, names);
    EXPECT_EQ(Names(entries), c.expected);
    // The first archive reads what it now lists from the file it wrote.
    for (const std::string& name : c.expected) {
      DWORD size = 0;
      void* data = first.ReadFile(name.c_str(), &size);
      const std::string contents(static_cast<const char*>(data), size);
      XxxFileFree(data);
      EXPECT_EQ(contents, entries.at(name)) << name;
    }
    if (c.expected.count("B") != 0) {
      EXPECT_EQ(entries.at("B"), Contents("B"));
    }
    if (c.expected.count("seed") != 0) {
      EXPECT_EQ(entries.at("seed"), Contents("A"));
    }
  }
}

// A new file is put in place only while there is none: a file that appeared
// meanwhile is left as it is, and nothing of the attempt stays behind.
TEST_F(ArchiveWriters, CommitNewNeverReplacesAFileThatAppeared) {
  const std::string target = folder / "new.bin";
  {
    CAtomicFile file(target.c_str());
    file.Open();
    file.GetStream()->Write("mine", 4);
    WriteBytes(target, {'t', 'h', 'e', 'i', 'r', 's'});
    EXPECT_FALSE(file.CommitNew());
    EXPECT_FALSE(std::filesystem::exists(file.GetTemporaryPath()));
  }
  EXPECT_EQ(ReadBytes(target), (std::vector<unsigned char>{'t', 'h', 'e', 'i', 'r', 's'}));
  std::filesystem::remove(target);
  {
    CAtomicFile file(target.c_str());
    file.Open();
    file.GetStream()->Write("mine", 4);
    EXPECT_TRUE(file.CommitNew());
  }
  EXPECT_EQ(ReadBytes(target), (std::vector<unsigned char>{'m', 'i', 'n', 'e'}));
  // A symbolic link that leads nowhere is no file: it is replaced.
  const std::string link = folder / "dangling.bin";
  ASSERT_EQ(symlink((folder / "nowhere/x").c_str(), link.c_str()), 0);
  {
    CAtomicFile file(link.c_str());
    file.Open();
    file.GetStream()->Write("mine", 4);
    EXPECT_TRUE(file.CommitNew());
  }
  EXPECT_EQ(ReadBytes(link), (std::vector<unsigned char>{'m', 'i', 'n', 'e'}));
  std::set<std::string> listing;
  for (const auto& item : std::filesystem::directory_iterator(folder.Path()))
    listing.insert(item.path().filename().string());
  EXPECT_EQ(listing, (std::set<std::string>{"new.bin", "dangling.bin"}));
}

// The lock of a file that another writer replaces while one waits ends up
// on the file now at the path; with no file there is nothing to lock.
TEST_F(ArchiveWriters, ReplaceLockFollowsTheReplacement) {
  const std::string target = folder / "locked.bin";
  CFileReplaceLock none(target.c_str());
  EXPECT_FALSE(none.Acquire());
  EXPECT_FALSE(none.IsHeld());
  WriteBytes(target, {1, 2, 3});

  CFileReplaceLock held(target.c_str());
  ASSERT_TRUE(held.Acquire());
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    CFileReplaceLock waiting(target.c_str());
    const bool locked = waiting.Acquire();
    const ino_t inode = locked ? waiting.GetVersion().inode : 0;
    _exit(write(report[1], &inode, sizeof(inode)) == sizeof(inode) ? 0 : 1);
  }
  close(report[1]);
  // Replaced while the lock is held, then let go.
  XxxWriteFileAtomic(target.c_str(), "new contents", 12);
  struct stat now;
  ASSERT_EQ(stat(target.c_str(), &now), 0);
  held.Release();
  ino_t inode = 0;
  EXPECT_EQ(read(report[0], &inode, sizeof(inode)), static_cast<ssize_t>(sizeof(inode)));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(inode, now.st_ino);
  // A folder at the path is not locked.
  std::filesystem::create_directory(folder / "dir");
  CFileReplaceLock folderLock((folder / "dir").c_str());
  EXPECT_FALSE(folderLock.Acquire());
}

// A writer that cannot read the file another writer left refuses to write
// with the reading's code, and the file stays as that writer left it.
TEST_F(ArchiveWriters, AnUnreadableNewerFileIsRefusedAndLeftAsItIs) {
  TestPackers packers;
  {
    CPackArchive setup(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
    setup.AddPacker(&packers.zlib);
    setup.ReadDirectory();
    Add(setup, "Seed", Contents("Seed"));
  }
  struct SCase {
    const char* what;
    std::function<void()> replace;
    DWORD code;
  };
  const std::vector<SCase> cases = {
      {"not an archive", [&] { XxxWriteFileAtomic(archive.c_str(), "not an archive at all", 21); }, 0x80048811u},
      {"an entry of a packer this writer lacks",
       [&] {
         TestPackers others;
         CPackArchive other(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
         other.AddPacker(&others.zlib);
         other.AddPacker(&others.stored);
         other.ReadDirectory();
         CMemoryStream input;
         input.OpenRead("stored bytes", 12);
         other.AddFileFromMemory("Stored", &input, -1, &others.stored);
         other.Flush();
       },
       0x80048818u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CPackArchive writer(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
    writer.AddPacker(&packers.zlib);
    writer.ReadDirectory();
    c.replace();
    const std::vector<unsigned char> before = ReadBytes(archive);
    CMemoryStream input;
    input.OpenRead("mine", 4);
    writer.AddFileFromMemory("Mine", &input, -1, nullptr);
    EXPECT_EQ(ThrownCode([&] { writer.Flush(); }), c.code);
    EXPECT_EQ(ReadBytes(archive), before);
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder.Path())) files += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    // Restored for the next row.
    std::filesystem::remove(archive);
    CPackArchive setup(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
    setup.AddPacker(&packers.zlib);
    setup.ReadDirectory();
    Add(setup, "Seed", Contents("Seed"));
  }
}

// An archive the user may read but not write is listed and extracted: the
// archive's file is only ever replaced whole, so reading it asks for no right
// to write it. The tool runs as an ordinary user (root may write anything).
TEST_F(ArchiveWriters, AnArchiveTheUserMayNotWriteIsStillRead) {
  {
    TestPackers packers;
    CPackArchive writer(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
    writer.AddPacker(&packers.zlib);
    Add(writer, "A", Contents("A"));
  }
  ASSERT_EQ(chmod(archive.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
  const std::string output = folder / "A.out";
  const std::vector<std::string> command = Tool({"extract", "A", output});
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<unsigned char> bytes = ReadBytes(output);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Contents("A"));
}
