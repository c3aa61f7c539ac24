/*
 * Tests CXxxDataFile over each of its sources and targets: disk files, a caller's buffer, a buffer
 * of its own, a shared blob and an archive entry. The same rules come back throughout: a transfer
 * that does not fit moves what it can and answers false, while total still grows by the amount
 * asked for. The counting memory control shows who frees a block. The last tests cover _VDArray,
 * which keeps copies of elements of different sizes behind one header, and count living elements
 * to find leaks.
 */
#include "core/objects/XxxDataFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "core/memory/MemoryControl.h"
#include "files/PackArchiveReader.h"

namespace {

TEST(XxxDataFile, CountOnlyWritesNothing) {
  // The process id in the name keeps test runs at the same time from sharing a file.
  const std::string path = testing::TempDir() + "vorna-count-only-" + std::to_string(getpid()) + ".dat";
  CXxxDataFile data;
  ASSERT_TRUE(data.OpenWrite(path.c_str(), CXxxDataFile::kCountOnly));
  const BYTE bytes[10] = {};
  EXPECT_TRUE(data.Write(bytes, 10));
  EXPECT_TRUE(data.Write(bytes, 6));
  EXPECT_EQ(data.total, 16);
  data.Close();
  // The file exists but is empty: the mode adds up 10 + 6 = 16 in total without writing a byte.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), EOF);
  std::fclose(file);
  unlink(path.c_str());
}

TEST(XxxDataFile, FileRoundTripAndShortReads) {
  const std::string path = testing::TempDir() + "vorna-round-trip-" + std::to_string(getpid()) + ".dat";
  CXxxDataFile data;
  ASSERT_TRUE(data.OpenWrite(path.c_str(), CXxxDataFile::kWrite));
  DWORD header[2] = {3, 8};
  EXPECT_TRUE(data.Transfer(header, sizeof(header)));
  data.Close();
  ASSERT_TRUE(data.OpenRead(path.c_str()));
  DWORD back[3] = {1, 1, 1};
  // Asks for 12 bytes where 8 exist. The call fails, yet the first values have arrived and total
  // shows 12.
  EXPECT_FALSE(data.Read(back, sizeof(back)));  // only 8 bytes are there
  EXPECT_EQ(back[0], 3u);
  EXPECT_EQ(data.total, 12);
  data.Close();
  EXPECT_FALSE(data.OpenRead((path + ".missing").c_str()));
  EXPECT_FALSE(data.Read(back, 4));
  unlink(path.c_str());
}

// A folder of this process with "Game Data/SyncRand.dat" in it.
class DataFilePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testing::TempDir() + "vorna-datafile-paths-" + std::to_string(getpid());
    // A folder left over from an earlier run would change what the name searches find.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/Game Data");
    std::ofstream(root + "/Game Data/SyncRand.dat", std::ios::binary) << "SYNC";
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string root;
};

TEST_F(DataFilePaths, ProgramPathsOpenInAnyCase) {
  // Backslashes and a different case have to lead to the same file. A name that is one letter
  // short must not match it.
  struct Case {
    const char* path;
    bool opens;
  } cases[] = {
      {"\\GAME DATA\\syncrand.DAT", true},
      {"\\Game Data\\SyncRand.dat", true},
      {"/game data/SYNCRAND.dat", true},
      {"\\Game Data\\SyncRand.da", false},
      {"\\Other\\SyncRand.dat", false},
  };
  for (const Case& c : cases) {
    CXxxDataFile data;
    EXPECT_EQ(data.OpenRead((root + c.path).c_str()), c.opens) << c.path;
    // The fifth byte stays 0 and ends the text. After a failed open nothing is read, and the text
    // is empty.
    char bytes[5] = {};
    EXPECT_EQ(data.Read(bytes, 4), c.opens) << c.path;
    EXPECT_STREQ(bytes, c.opens ? "SYNC" : "") << c.path;
  }
  CXxxDataFile data;
  EXPECT_FALSE(data.OpenRead(""));
  EXPECT_EQ(data.file, -1);
}

TEST_F(DataFilePaths, WritingFindsTheFolderInAnyCaseAndReplacesTheFile) {
  CXxxDataFile data;
  // The existing file is found under its name on disk and replaced, so its size drops from 4 to 2
  // and no second spelling appears in the folder.
  ASSERT_TRUE(data.OpenWrite((root + "\\GAME DATA\\syncrand.DAT").c_str(), CXxxDataFile::kWrite));
  EXPECT_TRUE(data.Write("AB", 2));
  data.Close();
  ASSERT_TRUE(data.OpenWrite((root + "\\game data\\New.dat").c_str(), CXxxDataFile::kWrite));
  data.Close();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/Game Data")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"New.dat", "SyncRand.dat"}));
  EXPECT_EQ(std::filesystem::file_size(root + "/Game Data/SyncRand.dat"), 2u);
  // This can hold only where the file system tells upper from lower case; elsewhere the other
  // spelling would name the existing folder.
  EXPECT_FALSE(std::filesystem::exists(root + "/GAME DATA"));
}

// Counts the blocks a memory control hands out and takes back.
class CDataFileCountingControl : public CGlobalMemoryControl {
 public:
  // Notes the request and passes it on, so the blocks are real ones and behave as usual.
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override {
    ++allocated;
    lastSize = size;
    lastLine = line;
    return CGlobalMemoryControl::Alloc(size, flags, file, line, tag);
  }
  void Free(SXxxBlockHeader* header) override {
    ++freed;
    CGlobalMemoryControl::Free(header);
  }
  int allocated = 0, freed = 0, lastLine = 0;
  DWORD lastSize = 0;
};

// Puts a counting control in the place of the global one. TearDown has to restore the old one,
// since the counting control ends with the fixture and the global pointer would be left dangling.
class NewBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_pMemoryControl;
    g_pMemoryControl = &control;
  }
  void TearDown() override { g_pMemoryControl = saved; }
  CDataFileCountingControl control;
  CMemoryControl* saved = nullptr;
};

TEST_F(NewBufferTest, WritesIntoANewBlockUpToItsSize) {
  CXxxDataFile data;
  data.OpenNewBuffer(8);
  EXPECT_EQ(control.allocated, 1);
  EXPECT_EQ(control.lastLine, 77);
  EXPECT_FALSE(data.reading);
  EXPECT_EQ(data.writeMode, CXxxDataFile::kWrite);
  EXPECT_EQ(data.file, -1);
  ASSERT_NE(data.bufferStart, nullptr);
  EXPECT_EQ(data.cursor, data.bufferStart);
  EXPECT_TRUE(data.Write("ABCDEF", 6));
  // The block holds 8 bytes and 6 are used, so G and H go in and the call fails. Total becomes 6 +
  // 4 = 10.
  EXPECT_FALSE(data.Write("GHIJ", 4));  // two bytes fit
  EXPECT_EQ(data.total, 10);
  EXPECT_EQ(std::memcmp(data.bufferStart, "ABCDEFGH", 8), 0);
  // Taking the buffer hands its ownership to the caller, so a second call gives null and Close
  // leaves the block alone. The pointer bufferStart itself stays as it was.
  BYTE* buffer = data.TakeBuffer();
  EXPECT_EQ(buffer, data.bufferStart);
  EXPECT_EQ(data.TakeBuffer(), nullptr);
  data.Close();
  EXPECT_EQ(control.freed, 0);  // the caller keeps it
  EXPECT_EQ(std::memcmp(buffer, "ABCDEFGH", 8), 0);
  XxxFree(buffer);
  EXPECT_EQ(control.freed, 1);
}

TEST_F(NewBufferTest, ABlockNotTakenIsFreedByCloseOrTheNextOpen) {
  {
    CXxxDataFile data;
    data.OpenNewBuffer(16);
    // A size of 0 still allocates a block, the second one counted below, though not one byte can
    // be written to it.
    data.OpenNewBuffer(0);  // the first block goes back
    EXPECT_EQ(control.freed, 1);
    EXPECT_FALSE(data.Write("A", 1));
    EXPECT_EQ(data.total, 1);
  }
  // The second block was freed when data went out of scope, without a call of Close.
  EXPECT_EQ(control.allocated, 2);
  EXPECT_EQ(control.freed, 2);
}

TEST(XxxDataFile, BuffersAndBlobsNeverPassTheirEnd) {
  BYTE buffer[4] = {};
  CXxxDataFile data;
  data.OpenWriteBuffer(buffer, sizeof(buffer), CXxxDataFile::kWrite);
  const BYTE bytes[6] = {1, 2, 3, 4, 5, 6};
  // The first four bytes are stored and the other two dropped.
  EXPECT_FALSE(data.Write(bytes, 6));
  EXPECT_EQ(buffer[3], 4);

  CXxxSharedBuffer blob;
  blob.data = XxxAlloc(3, XXX_ALLOC_ZEROFILL, "", 1, nullptr, nullptr);
  std::memcpy(blob.data, "abc", 3);
  blob.size = 3;
  // One reference is for the data file, which gives it up in Close, and one for the test, which
  // releases it at the end.
  blob.refCount = 2;
  ASSERT_TRUE(data.OpenBlob(&blob));
  char out[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_FALSE(data.Read(out, 5));
  // The bytes behind the end are set to 0, so the x characters are gone. The explicit length keeps
  // the zeros in the comparison.
  EXPECT_EQ(std::string(out, 5), std::string("abc\0\0", 5));
  data.Close();  // releases one reference: the data stays
  EXPECT_EQ(blob.refCount, 1);
  EXPECT_NE(blob.data, nullptr);
  blob.Release();
  EXPECT_EQ(blob.data, nullptr);
  EXPECT_EQ(blob.size, 0);
}

TEST(XxxDataFile, ResourceReadsTheArchiveEntryAndNoFile) {
  const std::string folder = testing::TempDir() + "vorna-resource-" + std::to_string(getpid());
  std::filesystem::create_directories(folder + "/Data");
  std::ofstream(folder + "/Data/Table.bin", std::ios::binary) << "wxyz";
  std::ofstream(folder + "/Data/Empty.bin", std::ios::binary);
  CFolderArchive archive(folder.c_str());

  CXxxDataFile data;
  ASSERT_TRUE(data.OpenResource(&archive, "Data\\Table.bin"));
  EXPECT_TRUE(data.reading);
  EXPECT_EQ(data.file, -1);
  char out[6] = {'-', '-', '-', '-', '-', '-'};
  EXPECT_TRUE(data.Read(out, 2));
  // Gets y and z, and zeros for the two bytes that are not there.
  EXPECT_FALSE(data.Read(out + 2, 4));  // 2 bytes are left
  EXPECT_EQ(std::string(out, 6), std::string("wxyz\0\0", 6));
  EXPECT_EQ(data.total, 6);
  data.Close();  // frees the entry's bytes
  EXPECT_EQ(data.blob, nullptr);

  // Missing (the folder archive throws), empty, no name.
  for (const char* path : {"Data\\Missing.bin", "Data\\Empty.bin", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path != nullptr ? path : "(null)");
    // The three cases end the same way: no exception comes out, the open answers false and the
    // cursor is null, so a read fails.
    EXPECT_FALSE(data.OpenResource(&archive, path));
    EXPECT_EQ(data.cursor, nullptr);
    EXPECT_FALSE(data.Read(out, 1));
  }
  EXPECT_FALSE(data.OpenResource(nullptr, "Data\\Table.bin"));
  std::filesystem::remove_all(folder);
}

// Constructors add one and the destructor takes one off, so a count that does not return to 0
// shows a leak or a double delete.
int g_liveElements = 0;

class SmallElement : public _VirtualStruct {
 public:
  explicit SmallElement(int v = 0) : value(v) { ++g_liveElements; }
  // The array fills itself with copies, so the copy constructor has to count too.
  SmallElement(const SmallElement& other) : _VirtualStruct(other), value(other.value) { ++g_liveElements; }
  ~SmallElement() override { --g_liveElements; }
  XXX_DECLARE_VIRTUAL_STRUCT(SmallElement, "SmallElement")
  int value;
};

// Larger than its base, so a walk that steps by one fixed size would miss the element behind it.
class LargeElement : public SmallElement {
 public:
  explicit LargeElement(int v = 0) : SmallElement(v) {}
  XXX_DECLARE_VIRTUAL_STRUCT(LargeElement, "LargeElement")
  double extra[3] = {1.5, 2.5, 3.5};
};

std::vector<int> Values(const _VDArray& array) {
  std::vector<int> values;
  for (_VirtualStruct* e = array.GetFirst(); e != nullptr; e = array.GetNext(e)) {
    values.push_back(dynamic_cast<SmallElement&>(*e).value);
  }
  return values;
}

TEST(VDArray, ElementsOfMixedSizesFollowTheHeader) {
  {
    SmallElement a(1), c(4);
    LargeElement b(2);
    const _VirtualStruct* elements[] = {&a, &b, nullptr, &c};
    _VDArray* array = _VDArray::Create(elements, 4);
    // Three locals and three copies in the array; the null pointer in the list is skipped.
    EXPECT_EQ(g_liveElements, 6);
    EXPECT_EQ(array->GetSize(), _VDArray::kHeaderSize + 2 * sizeof(SmallElement) + sizeof(LargeElement));
    EXPECT_EQ(reinterpret_cast<BYTE*>(array->GetFirst()), reinterpret_cast<BYTE*>(array) + _VDArray::kHeaderSize);
    EXPECT_EQ(Values(*array), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(array->GetCount(), 3);
    EXPECT_EQ(array->GetVersion(), 1002u);
    EXPECT_STREQ(array->GetClassName(), "_VDArray");
    // The extra numbers arrive as well, so the element was copied as its full type and not cut to
    // SmallElement.
    EXPECT_EQ(dynamic_cast<LargeElement&>(*array->GetNext(array->GetFirst())).extra[2], 3.5);

    _VirtualStruct* copy = array->Clone();
    array->Delete();
    // Clone raised the count from 6 to 9, and deleting the first array took its three elements
    // away again.
    EXPECT_EQ(g_liveElements, 6);
    EXPECT_EQ(Values(dynamic_cast<_VDArray&>(*copy)), (std::vector<int>{1, 2, 4}));
    copy->Delete();
    EXPECT_EQ(g_liveElements, 3);
  }
  EXPECT_EQ(g_liveElements, 0);
}

TEST(VDArray, EmptyArrayIsTheHeaderAlone) {
  // No elements need no list, so null is accepted with a count of 0.
  _VDArray* array = _VDArray::Create(nullptr, 0);
  EXPECT_EQ(array->GetSize(), _VDArray::kHeaderSize);
  EXPECT_EQ(array->GetFirst(), nullptr);
  EXPECT_EQ(array->GetNext(nullptr), nullptr);
  EXPECT_EQ(array->GetCount(), 0);
  array->Delete();
}

}  // namespace
