/*
 * Exercises the registry calls against a store of text files under the user's config folder, from
 * typed values and access rights to damaged files, parallel writers and enumeration. The fixture
 * points XDG_CONFIG_HOME at a temporary folder before a test touches a key, so the user's own
 * store stays out of it. Tests work through key handles and, where the file itself matters, read
 * or overwrite it directly. Write access to the machine root is a switch outside the fixture, so
 * it is turned off both before and after a test.
 */
#include "platform/win32/Win32Registry.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32Error.h"

namespace {

// Points the user's config folder at a fresh temporary folder for each test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Start("vorna-reg", {"XDG_CONFIG_HOME"});
    folder_ = environment_.Folder();
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    RegSetMachineWritable(FALSE);
  }
  void TearDown() override {
    // A test that stops at a failed assertion may leave the switch on, so it is reset here too.
    RegSetMachineWritable(FALSE);
    environment_.Finish();
  }

  // Spells the path out and does not ask RegGetStoreFolder, so a change in the file layout makes
  // tests fail.
  std::string StoreFile(const char* root) const {
    return folder_ + "/vorna/registry/" + root + ".reg";
  }

  // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
  // On failure the caller may get null. The caller closes the key.
  static HKEY Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    return key;
  }

  CTempFolderEnvironment environment_;
  std::string folder_;
};

TEST_F(RegistryTest, StoreFolderFollowsXdgConfigHome) {
  char buffer[512];
  ASSERT_GT(RegGetStoreFolder(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(std::string(buffer), folder_ + "/vorna/registry");
  // Four bytes cannot hold the path, and the call reports that with 0 and not with a shortened
  // path.
  EXPECT_EQ(RegGetStoreFolder(buffer, 4), 0u);
}

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheStoreFile) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Vorna\\Settings");
  ASSERT_NE(key, nullptr);
  const char text[] = "C:\\Games\\Vorna";
  DWORD number = 0xDEADBEEF;
  // Holds a zero byte, a percent sign (0x25) and a line feed (0x0A), which would end a string,
  // start an escape or break a line if written to the text file as they are.
  const BYTE blob[] = {0, 1, 0xFF, 0x25, 0x0A};
  ASSERT_EQ(RegSetValueExA(key, "Install Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           sizeof(text)),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  // The name carries the same risk: an unescaped line feed would split the value's line in two.
  ASSERT_EQ(RegSetValueExA(key, "Odd %name\n", 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // A new handle reads what the file holds; names compare without case.
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\VORNA\\settings", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  DWORD type = 0;
  DWORD size = 0;
  // With no data buffer the call reports only the type and the size needed, which for text
  // includes the terminator.
  ASSERT_EQ(RegQueryValueExA(again, "install dir", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof(text));
  char readText[64] = {};
  // The size is the buffer's capacity on the way in and the data's length on the way out, so it
  // has to be set again before each query.
  size = sizeof(readText);
  ASSERT_EQ(RegQueryValueExA(again, "Install Dir", nullptr, &type,
                             reinterpret_cast<BYTE*>(readText), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(readText, text);
  DWORD readNumber = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueExA(again, "COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&readNumber),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(readNumber, 0xDEADBEEFu);
  BYTE readBlob[16] = {};
  size = sizeof(readBlob);
  ASSERT_EQ(RegQueryValueExA(again, "odd %NAME\n", nullptr, &type, readBlob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  // Stops the test on a wrong size, before the bytes are compared.
  ASSERT_EQ(size, sizeof(blob));
  EXPECT_EQ(std::memcmp(readBlob, blob, sizeof(blob)), 0);
  RegCloseKey(again);

  std::ifstream file(StoreFile("HKEY_CURRENT_USER"));
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first, "VornaRegistry 1");
}

TEST_F(RegistryTest, MissingKeysAndValuesGiveFileNotFound) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nowhere", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // The status is left in the thread's last error as well as returned.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  key = Create(HKEY_CURRENT_USER, "Software\\Here");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(key, "missing"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, SmallBufferGivesMoreDataAndTheSizeNeeded) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Vorna");
  const char text[] = "a longer text";
  ASSERT_EQ(RegSetValueExA(key, "t", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
            ERROR_SUCCESS);
  // The filler shows that a buffer that is too small is left alone and not partly filled.
  char small[4] = {'x', 'x', 'x', 'x'};
  DWORD size = sizeof(small);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  // The size comes back as the 14 bytes needed, 13 characters and the terminator, so a caller can
  // allocate and ask again.
  EXPECT_EQ(size, sizeof(text));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(small[0], 'x');
  RegCloseKey(key);
}

TEST_F(RegistryTest, CreateReportsDispositionAndDeleteNeedsAnEmptyKey) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Creates the missing parent A along with B. The deletions below rely on both being there.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  // The other spelling finds the same key, since key names compare without case.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  // A still holds B. Deleting does not take subkeys along, so the order has to be B first and then
  // A.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A\\B"), ERROR_SUCCESS);
  // The open handle now names a deleted key.
  DWORD value = 1;
  // The handle stays valid after the deletion, but a write through it is refused and does not
  // bring the key back.
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
            ERROR_KEY_DELETED);
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A\\B"), ERROR_FILE_NOT_FOUND);
  // Works now that B is gone, where the same call was refused above.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, LocalMachineIsReadOnlyUnlessTheStoreAllowsIt) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vorna", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  DWORD value = 7;
  // The root handle needs no opening, so it must be guarded as well as the keys under it.
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
            ERROR_ACCESS_DENIED);

  // Opened for a moment to store a value, so the read below has something to find once the switch
  // is off again.
  RegSetMachineWritable(TRUE);
  key = Create(HKEY_LOCAL_MACHINE, "Software\\Vorna");
  ASSERT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  RegSetMachineWritable(FALSE);

  // Full access is refused, read access works, and a write through it fails.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vorna", 0, KEY_ALL_ACCESS, &key),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vorna", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD read = 0;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(read, 7u);
  // Reading through this handle has just worked, so the refusal concerns writing and not the
  // handle.
  EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(key, "x"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, RootsAreSeparateStores) {
  HKEY a = Create(HKEY_CLASSES_ROOT, "Shared");
  RegCloseKey(a);
  HKEY b = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "Shared", 0, KEY_READ, &b), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Shared", 0, KEY_READ, &b), ERROR_FILE_NOT_FOUND);
  // The key is found in its own root under another spelling, so the two failures above come from
  // the separate roots.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "SHARED", 0, KEY_READ, &b), ERROR_SUCCESS);
  RegCloseKey(b);
}

TEST_F(RegistryTest, InvalidHandlesAndArgumentsAreRefused) {
  int notAKey = 0;
  // The address of a local variable was never given out as a key, so it must be recognized as
  // foreign and refused.
  HKEY bogus = reinterpret_cast<HKEY>(&notAKey);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  // No data with a length of 4 is a contradiction. The value name and the root are fine, so this
  // is what gets refused.
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_BINARY, nullptr, 4),
            ERROR_INVALID_PARAMETER);
  // Win32 limits a key name to 255 characters, and 300 is beyond that.
  std::string longName(300, 'k');
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  // The store lives in files, and a volatile key is refused here, not quietly stored for good.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "v", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ReadOnlyHandleCannotWrite) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Vorna"));
  HKEY key = nullptr;
  // The user's root is writable, so the refusal below can come only from the access this handle
  // was opened with.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vorna", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 1;
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFiles) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Vorna");
  // Several writes in a row give leftovers a chance to pile up.
  for (DWORD i = 0; i < 5; ++i) {
    ASSERT_EQ(RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4), ERROR_SUCCESS);
  }
  RegCloseKey(key);
  std::string dir = folder_ + "/vorna/registry";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int files = 0;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // The folder's own two entries are returned by readdir as well and are not files of the store.
    if (name == "." || name == "..") continue;
    ++files;
    EXPECT_EQ(name, "HKEY_CURRENT_USER.reg");
  }
  closedir(d);
  // One file in total also rules out a lock file left next to the store.
  EXPECT_EQ(files, 1);
}

// The game and the editor write to one store at once: four processes that
// each write 50 values to one key leave all 200, and the store file is whole
// whenever anyone reads it.
TEST_F(RegistryTest, ConcurrentProcessesLoseNoValues) {
  // Made before the fork, so the children only have to open the key and do not compete to create
  // it.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Vorna\\Shared"));
  constexpr int kProcesses = 4, kValues = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // The children inherit the environment, including XDG_CONFIG_HOME, so the four processes share
    // one store file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HKEY key = nullptr;
      int failures = 0;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vorna\\Shared", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        // Ends the child at once, without returning to the test runner, running the fixture's
        // cleanup or flushing output inherited from the parent. Code 2 means that the key could
        // not be opened, 1 that some write or read failed.
        _exit(2);
      }
      for (DWORD v = 0; v < kValues; ++v) {
        const std::string name = "p" + std::to_string(p) + "v" + std::to_string(v);
        // The number differs for each process and value, since v stays below 1000: process 2
        // writes 2007 for its value 7. A mix-up between processes would therefore show.
        const DWORD data = static_cast<DWORD>(p) * 1000 + v;
        failures += RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4) !=
                    ERROR_SUCCESS;
        // Every read between the writes sees a whole store.
        DWORD back = 0, size = 4;
        // A failed read and a wrong number count as one failure together, because the whole
        // condition is added as 0 or 1.
        failures += RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size) !=
                    ERROR_SUCCESS || back != data;
      }
      RegCloseKey(key);
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    // The parent waits for the children before counting, so the final check sees the finished
    // store.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is checked too, since a child ended by a signal has no exit code to go by.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vorna\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  int found = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (DWORD v = 0; v < kValues; ++v) {
      const std::string name = "p" + std::to_string(p) + "v" + std::to_string(v);
      DWORD back = 0, size = 4;
      // A value counts only if it is present and holds its own number, so a lost write and a
      // swapped one both lower the total of 200.
      if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size) ==
              ERROR_SUCCESS &&
          back == static_cast<DWORD>(p) * 1000 + v) {
        ++found;
      }
    }
  }
  RegCloseKey(key);
  EXPECT_EQ(found, kProcesses * kValues);
}

TEST_F(RegistryTest, DamagedStoreIsReportedAndNotOverwritten) {
  // Creates the store's folder and file, which the stream below then overwrites. A stream cannot
  // create a missing folder.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Vorna"));
  // Each content breaks one rule of the format. Damage in a single line is enough to refuse the
  // whole file, even if the lines before it are good.
  const char* damaged[] = {
      "not a store\n",
      "VornaRegistry 1\nV 1 =x 00\n",               // value before any key
      "VornaRegistry 1\nK Software\nV 1 =x 0\n",    // odd hex digits
      "VornaRegistry 1\nK Soft%4\n",                // cut escape
      "VornaRegistry 1\nK a\nV 99999999999 =x 00\n",  // type out of range
      "VornaRegistry 1\nQ what\n",
  };
  for (const char* content : damaged) {
    {
      // The inner block closes the stream, so the content is on disk before the registry reads it.
      std::ofstream out(StoreFile("HKEY_CURRENT_USER"), std::ios::binary | std::ios::trunc);
      out << content;
    }
    HKEY key = nullptr;
    // A damaged store has a status of its own. Reporting a missing key would invite a caller to
    // create it anew.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_BADDB)
        << content;
    DWORD value = 1;
    // A write must fail too. If it started from an empty store, saving would replace whatever
    // could still be rescued from the file.
    EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              ERROR_BADDB);
    std::ifstream in(StoreFile("HKEY_CURRENT_USER"), std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), content);
  }
}

}  // namespace

namespace {

// Walks the values by index until the end is reported, then checks how the first one behaves with
// buffers that are too small.
TEST_F(RegistryTest, ValuesAreEnumeratedByNameWithoutRegardToCase) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Vorna\\Enum");
  // The names are stored out of order, so the sorted result cannot come from the order of writing.
  for (const char* name : {"b", "A", "c"}) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), 2), ERROR_SUCCESS);
  }
  std::vector<std::string> names;
  // The loop has no limit of its own and ends only when the call reports that no items are left.
  for (DWORD index = 0;; ++index) {
    char name[8] = "";
    // Both sizes are replaced by the lengths found, so they are set to the full capacity again for
    // each index.
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    BYTE data[4] = {};
    DWORD dataSize = sizeof data;
    const LSTATUS status = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    // The name's length leaves out the terminator, while the size of the string data counts it: 1
    // and 2 for the same letter.
    EXPECT_EQ(nameSize, 1u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(dataSize, 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), name);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  // A name buffer of 1 byte holds no name: nothing is written into it.
  struct Case {
    DWORD nameSize;
    DWORD dataSize;
    LSTATUS status;
  };
  // Index 0 is "A", which needs 2 bytes for the name and 2 for the data. The first case is short
  // on the name and the third on the data.
  const Case cases[] = {{1, 4, ERROR_MORE_DATA}, {2, 4, ERROR_SUCCESS}, {2, 1, ERROR_MORE_DATA}, {2, 2, ERROR_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameSize * 10 + c.dataSize);
    char name[4] = {'x', 'x', 'x', 'x'};
    BYTE data[4] = {9, 9, 9, 9};
    DWORD nameSize = c.nameSize, dataSize = c.dataSize;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, data, &dataSize), c.status);
    if (c.status == ERROR_MORE_DATA) {
      // Both buffers stay untouched even if only one is too small: with sizes 2 and 1 the name
      // would fit but is not written.
      EXPECT_EQ(name[0], 'x');
      EXPECT_EQ(data[0], 9);
    } else {
      EXPECT_STREQ(name, "A");
    }
  }
  DWORD nameSize = 4;
  char name[4];
  // Three values have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(RegEnumValueA(key, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

}  // namespace
