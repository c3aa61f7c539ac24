// Every writer that replaces a user's file does it in one step: under a
// file-size limit the write fails, the old file stays whole and no
// temporary file is left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "files/AtomicFile.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "files/TextTable.h"
#include "files/tests/ConsoleTestSupport.h"
#include "gamedata/resources/OrkArchive.h"

namespace {

constexpr rlim_t kSizeLimit = 20000;
constexpr int kLargeSize = 60000;

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

std::vector<unsigned char> Bytes(int size, unsigned seed) {
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  unsigned x = seed;
  for (unsigned char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

// Runs write in a child process whose files may not grow past kSizeLimit
// bytes (SIGXFSZ ignored, so such a write fails with EFBIG) and answers the
// code it returned; 0xFFFFFFFF when the child did not report one.
DWORD UnderSizeLimit(const std::function<DWORD()>& write) {
  int channel[2];
  if (pipe(channel) != 0) return 0xFFFFFFFFu;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kSizeLimit, kSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    const DWORD code = write();
    const ssize_t written = ::write(channel[1], &code, sizeof(code));
    _exit(written == sizeof(code) ? 0 : 1);
  }
  close(channel[1]);
  DWORD code = 0xFFFFFFFFu;
  if (read(channel[0], &code, sizeof(code)) != sizeof(code)) code = 0xFFFFFFFFu;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return code;
}

// Runs a tool of the build and answers its exit status (-1 when it did not
// exit normally).
DWORD RunTool(const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 0xFFFFFFFFu;
}

class AtomicWrite : public ConsoleTest {
 protected:
  // A packed archive "pack.pak" with one stored entry "big" of kLargeSize
  // bytes.
  std::string MakeArchive() {
    const std::string path = folder / "pack.pak";
    CPacker stored;
    CPackArchive archive(SequenceArchiveKey(1), SequenceArchiveKey(2), path.c_str());
    archive.AddPacker(&stored);
    archive.ReadDirectory();
    std::vector<unsigned char> bytes = Bytes(kLargeSize, 7);
    CMemoryStream input;
    input.OpenRead(bytes.data(), kLargeSize);
    archive.AddFileFromMemory("big", &input, -1, &stored);
    archive.Flush();
    return path;
  }
};

const std::vector<unsigned char> kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'};

// A file's bytes as a text, short in failure messages.
std::string Text(const std::string& path) {
  std::vector<unsigned char> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end()).substr(0, 40);
}

}  // namespace

TEST_F(AtomicWrite, HelperCreatesAndReplacesKeepingModeAndLinks) {
  const std::string target = folder / "a.bin";
  std::vector<unsigned char> first = Bytes(1000, 1);
  XxxWriteFileAtomic(target.c_str(), first.data(), static_cast<int>(first.size()));
  EXPECT_EQ(ReadBytes(target), first);
  // A replaced file keeps its permissions.
  chmod(target.c_str(), 0640);
  std::vector<unsigned char> second = Bytes(3000, 2);
  XxxWriteFileAtomic(target.c_str(), second.data(), static_cast<int>(second.size()));
  EXPECT_EQ(ReadBytes(target), second);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Through a symbolic link the file it points at is replaced; the link stays.
  const std::string link = folder / "link.bin";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  XxxWriteFileAtomic(link.c_str(), first.data(), static_cast<int>(first.size()));
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(target), first);
  // A program path with backslashes names the same file.
  std::filesystem::create_directory(folder / "Sub");
  XxxWriteFileAtomic((folder.Path() + "\\sub\\b.bin").c_str(), first.data(), 10);
  EXPECT_EQ(ReadBytes(folder / "Sub/b.bin").size(), 10u);
  EXPECT_EQ(Listing(folder.Path()), (std::set<std::string>{"a.bin", "link.bin", "Sub"}));
}

TEST_F(AtomicWrite, RefusalsLeaveEverythingAsItWas) {
  // A missing folder, a folder in the target's place, and a file that may
  // not be written (root may write anything, so that case needs a user).
  EXPECT_EQ(ThrownCode([&] { XxxWriteFileAtomic((folder / "none/a.bin").c_str(), "x", 1); }), 0x80048805u);
  std::filesystem::create_directory(folder / "dir");
  EXPECT_EQ(ThrownCode([&] { XxxWriteFileAtomic((folder / "dir").c_str(), "x", 1); }), 0x80048805u);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
  if (geteuid() != 0) {
    WriteBytes(folder / "ro.bin", kOld);
    chmod((folder / "ro.bin").c_str(), 0444);
    EXPECT_EQ(ThrownCode([&] { XxxWriteFileAtomic((folder / "ro.bin").c_str(), "x", 1); }), 0x80048805u);
    EXPECT_EQ(Text(folder / "ro.bin"), "old file\n");
  }
  // Dropped before Commit: the target is untouched and nothing is left.
  WriteBytes(folder / "kept.bin", kOld);
  {
    CAtomicFile file((folder / "kept.bin").c_str());
    file.Open();
    file.GetStream()->Write("new", 3);
    EXPECT_TRUE(std::filesystem::exists(file.GetTemporaryPath()));
  }
  EXPECT_EQ(Text(folder / "kept.bin"), "old file\n");
  std::set<std::string> expected = {"dir", "kept.bin"};
  if (geteuid() != 0) expected.insert("ro.bin");
  EXPECT_EQ(Listing(folder.Path()), expected);
}

// Each writer that replaces a user's file, first under the size limit (it
// fails with its own code, the old file stays, nothing else appears), then
// without it (the new file is larger than the limit).
TEST_F(AtomicWrite, EveryWriterUnderAFileSizeLimit) {
  const std::vector<unsigned char> large = Bytes(kLargeSize, 3);
  WriteBytes(folder / "source.bin", large);
  const std::string archive = MakeArchive();
  CTextTable table;
  for (int i = 0; i < 300; ++i) {
    const std::string id = "Menu.Text" + std::to_string(i);
    table.AddText(id.c_str(), std::string(80, static_cast<char>('a' + i % 26)).c_str(), "", "");
  }
  for (int i = 0; i < 300; ++i) {
    const std::string name = "alias" + std::to_string(i);
    ASSERT_EQ(console->SetAliasText(name.c_str(), std::string(90, 'x').c_str(), true), 0x00048000u);
  }

  struct Case {
    const char* name;
    const char* file;
    std::function<DWORD(const std::string& target)> write;
    DWORD failure;
  };
  const std::vector<Case> cases = {
      {"atomic helper", "helper.bin",
       [&](const std::string& t) {
         return ThrownCode([&] { XxxWriteFileAtomic(t.c_str(), large.data(), kLargeSize); });
       },
       0x8004881Bu},
      {"stream SaveToFile", "stream.bin",
       [&](const std::string& t) {
         CMemoryStream s;
         s.OpenWrite(16, 4096);
         s.Write(large.data(), kLargeSize);
         s.Close();
         return ThrownCode([&] { s.SaveToFile(t.c_str()); });
       },
       0x8004881Bu},
      {"CopyFileForced", "copy.bin",
       [&](const std::string& t) {
         return ThrownCode([&] { CopyFileForced(t.c_str(), (folder / "source.bin").c_str()); });
       },
       0x8004880Au},
      {"text-table export", "table.xml",
       [&](const std::string& t) { return ThrownCode([&] { table.ExportExcelXml(t.c_str(), true); }); },
       0x8004880Du},
      {"SaveConfig", "Config.con", [&](const std::string&) { return console->SaveConfig("Config", false); },
       0x8004880Du},
      {"archive reader ExtractToFile", "extracted.bin",
       [&](const std::string& t) {
         CPacker stored;
         CPackArchiveReader reader(SequenceArchiveKey(1), SequenceArchiveKey(2), archive.c_str());
         reader.AddPacker(&stored);
         reader.ReadDirectory();
         return ThrownCode([&] { reader.ExtractToFile(reader.Find("big")->record, t.c_str()); });
       },
       0x8004881Bu},
      {"packtool extract", "tool.bin",
       [&](const std::string& t) {
         return RunTool({VornaBuildPath("/packtool"), SequenceArchiveKeyText(1), SequenceArchiveKeyText(2), archive, "extract", "big", t});
       },
       1u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder / c.file;
    WriteBytes(target, kOld);
    const std::set<std::string> before = Listing(folder.Path());
    EXPECT_EQ(UnderSizeLimit([&] { return c.write(target); }), c.failure);
    EXPECT_EQ(Text(target), "old file\n");
    EXPECT_EQ(Listing(folder.Path()), before);
    EXPECT_EQ(c.write(target), 0u);
    EXPECT_GT(ReadBytes(target).size(), kSizeLimit);
    EXPECT_EQ(Listing(folder.Path()), before);
  }
}

// The archive writers that rebuild a whole archive: a packed archive that
// takes a large entry (Flush rewrites it) and an ".ork" archive written
// anew. Under the limit the write fails with the stream's write code, the
// old archive is byte for byte as it was (and still reads) and the folder
// holds no temporary file; without the limit the same write succeeds. A
// user's file named like the archive with ".tmp" added is never touched.
TEST_F(AtomicWrite, ArchiveWritersUnderAFileSizeLimit) {
  const std::vector<unsigned char> large = Bytes(kLargeSize, 5);
  const std::vector<unsigned char> small = Bytes(100, 6);
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const std::string& target, const std::vector<unsigned char>& bytes)> write;
    // The entry names of the archive at target, in order.
    std::function<std::vector<std::string>(const std::string& target)> names;
  };
  const std::vector<Case> cases = {
      {"packed archive Flush", "rewrite.pak",
       [](const std::string& t, const std::vector<unsigned char>& bytes) {
         CPacker stored;
         CPackArchive archive(SequenceArchiveKey(1), SequenceArchiveKey(2), t.c_str());
         archive.AddPacker(&stored);
         archive.ReadDirectory();
         CMemoryStream input;
         input.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
         archive.AddFileFromMemory(bytes.size() > 1000 ? "big" : "small", &input, -1, &stored);
         archive.Flush();
       },
       [](const std::string& t) {
         CPacker stored;
         CPackArchiveReader reader(SequenceArchiveKey(1), SequenceArchiveKey(2), t.c_str());
         reader.AddPacker(&stored);
         reader.ReadDirectory();
         std::vector<std::string> names;
         for (const char* name : {"small", "big"})
           if (reader.Find(name) != nullptr) names.push_back(name);
         return names;
       }},
      {"ork writer", "data.ork",
       [&](const std::string& t, const std::vector<unsigned char>& bytes) {
         COrkArchiveWriter writer;
         writer.Add("small.txt", small.data(), static_cast<int>(small.size()), false);
         if (bytes.size() > 1000) writer.Add("big.bin", bytes.data(), static_cast<int>(bytes.size()), false);
         writer.Write(t.c_str());
       },
       [](const std::string& t) {
         CFileStream stream(t.c_str());
         stream.Open(STREAM_READ);
         std::vector<SOrkDirectoryEntry> entries;
         XxxReadOrkDirectory(&stream, t.c_str(), entries);
         std::vector<std::string> names;
         for (const SOrkDirectoryEntry& entry : entries) names.push_back(entry.strName);
         return names;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder / c.file;
    WriteBytes(target + ".tmp", kOld);
    ASSERT_EQ(ThrownCode([&] { c.write(target, small); }), 0u);
    const std::vector<unsigned char> old = ReadBytes(target);
    const std::vector<std::string> oldNames = c.names(target);
    ASSERT_EQ(oldNames.size(), 1u);
    const std::set<std::string> before = Listing(folder.Path());
    EXPECT_EQ(UnderSizeLimit([&] { return ThrownCode([&] { c.write(target, large); }); }), 0x8004881Bu);
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(c.names(target), oldNames);
    EXPECT_EQ(Listing(folder.Path()), before);
    EXPECT_EQ(ThrownCode([&] { c.write(target, large); }), 0u);
    EXPECT_GT(ReadBytes(target).size(), kSizeLimit);
    EXPECT_EQ(c.names(target).size(), 2u);
    EXPECT_EQ(Listing(folder.Path()), before);
    EXPECT_EQ(Text(target + ".tmp"), "old file\n");
  }
}

// The system's reason of a failure is kept beside the thrown code: a folder
// in the target's place, a missing folder, and a file size limit met in
// Commit (the bytes still in the buffer) or in the write itself.
TEST_F(AtomicWrite, TheFailingErrnoIsKept) {
  std::filesystem::create_directory(folder / "dir");
  struct Refused {
    std::string path;
    int err;
  };
  for (const Refused& r : {Refused{folder / "dir", EISDIR}, Refused{folder / "none/a.bin", ENOENT}}) {
    SCOPED_TRACE(r.path);
    CAtomicFile file(r.path.c_str());
    CVrnFileException error;
    EXPECT_TRUE(file.TryOpen(error));
    EXPECT_EQ(file.GetErrno(), r.err);
  }
  // Past the stream's buffer of 65536 bytes the write itself fails.
  const std::vector<unsigned char> large = Bytes(70000, 4);
  for (const int size : {static_cast<int>(kSizeLimit) + 1, 70000}) {
    SCOPED_TRACE(size);
    const std::string target = folder / "limited.bin";
    EXPECT_EQ(UnderSizeLimit([&]() -> DWORD {
                CAtomicFile file(target.c_str());
                file.Open();
                if (file.GetErrno() != 0) return 1;
                try {
                  file.GetStream()->Write(large.data(), size);
                  file.Commit();
                } catch (const CVrnFileException&) {
                  return static_cast<DWORD>(file.GetErrno());
                }
                return 0;
              }),
              static_cast<DWORD>(EFBIG));
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}
