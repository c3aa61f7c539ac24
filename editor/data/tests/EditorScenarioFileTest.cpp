// Scenario packages as the editor saves and loads them: the round trip of a
// scenario with two maps, the package's entry order and file header, the
// progress stages, the computed items, the version checks and refusals,
// backups and the save that never loses the old file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/controlkit/ControlKit.h"
#include "core/errors/ResultCodes.h"
#include "editor/data/EditorMap.h"
#include "VornaTestPaths.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/data/EntityRecords.h"
#include "editor/data/ProgressMeter.h"
#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/MapChunk.h"
#include "files/TextTable.h"
#include "files/XxxLanguage.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/ScenarioPreview.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

namespace fs = std::filesystem;

// A nested chunk archive with one leaf, as the editor's writers make them.
std::vector<BYTE> Archive(DWORD leaf, DWORD value) {
  // Builds the archive in memory and copies the bytes out before the stream goes out of scope. The
  // archive is closed first and then detached from the stream, so the copy holds the finished
  // data. The leaf's payload is the four bytes of value.
  CMemoryStream stream;
  stream.OpenWrite(0x100, 0x100);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  ar.WriteChunk(leaf, &value, 4);
  ar.Close();
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Answers the save's questions about entities, types and triggers from plain fields, so a test
// sets what the editor would hold and then looks at what reaches the file. The fixture registers
// one instance for every test. WriteTypeOverrides and WriteEntityList hand out their bytes
// unchanged, which lets tests compare them with the loaded items byte for byte.
class CFakeSource : public IEditorScenarioSource {
 public:
  const char* GetTriggerText() override { return text.c_str(); }
  void CollectEntities(std::vector<SEditorEntityInfo>& out) override { out = entities; }
  int GetEntityTypeCount() override { return 20; }
  void WriteTypeOverrides(std::vector<BYTE>& out) override { out = overrides; }
  void WriteEntityList(std::vector<BYTE>& out) override { out = entityList; }
  void RecalcLights(CEditorMap&) override { ++lightRecalcs; }
  // True for cell (1, 2) alone and on any map. The last part of
  // PrepareForEditingChoosesTheStartMap relies on this one cell.
  bool HasCliffEntityInCell(CEditorMap&, LONG x, LONG y) override { return x == 1 && y == 2; }

  std::string text;
  std::vector<SEditorEntityInfo> entities;
  // The two archives differ in leaf id and value, so a save or load that swapped the overrides and
  // the entity list would show up in the comparisons.
  std::vector<BYTE> overrides = Archive(10, 77);
  std::vector<BYTE> entityList = Archive(2, 1);
  // Counts calls rather than doing any lighting; the round trip expects one call for each map
  // saved.
  int lightRecalcs = 0;
};

// The top-level items of a chunk stream: id and bytes (blocks as bodies).
struct SItem {
  DWORD id;
  std::vector<BYTE> bytes;
};
// Walks only the outermost level: a block is taken as one run of raw bytes and its inner chunks
// are not opened. That lets a test compare or copy a block without knowing its layout. The result
// owns its bytes, so it stays valid after the input buffer is gone.
std::vector<SItem> TopLevel(const BYTE* data, DWORD size) {
  std::vector<SItem> items;
  CMemoryStream input;
  input.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar;
  ar.SetStream(&input);
  // ReadHeader returns false (zero) when the header is good. The check does not stop the walk, it
  // only marks the test as failed.
  EXPECT_FALSE(ar.ReadHeader());
  DWORD chunk = 0;
  // An id of 0 ends the stream, so no item with that id can be returned.
  while (DWORD id = ar.ReadChunkHeader(&chunk)) {
    SItem item{id, {}};
    item.bytes.resize(ar.GetPendingSize());
    // A chunk without payload is kept as an item with no bytes; the read is left out because an
    // empty vector may have no buffer to read into.
    if (!item.bytes.empty()) ar.ReadData(item.bytes.data());
    items.push_back(std::move(item));
    ar.SkipChunk();
  }
  ar.SetStream(nullptr);
  return items;
}

std::vector<BYTE> ReadAll(const fs::path& path) {
  // A file that cannot be opened gives an empty vector instead of an error. Entry passes that on
  // as an empty result, so callers check for emptiness.
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The package's entries by name; empty for a missing one.
std::vector<BYTE> Entry(const std::vector<BYTE>& package, const char* name, DWORD* position = nullptr) {
  // On this early return, and when the name is not found, *position keeps the caller's value. The
  // order test counts on that: it presets 0, which can never be greater than the previous
  // position.
  if (package.empty()) return {};
  CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  // The packer is registered before the directory and the entry are read, since the reader needs
  // it to unpack zlib entries.
  reader.AddPacker(&zlib);
  CMemoryStream stream;
  stream.OpenRead(package.data(), static_cast<int>(package.size()));
  reader.SetStream(&stream);
  reader.ReadDirectory();
  const CPackArchiveReader::SEntry* entry = reader.Find(name);
  if (entry == nullptr) return {};
  // The place of the entry's data in the package, used to compare the order in which entries were
  // written.
  if (position != nullptr) *position = entry->record.dwWritePosition;
  DWORD size = 0;
  void* bytes = reader.ReadFile(name, &size);
  // The buffer from ReadFile belongs to the caller and has its own release function, so the bytes
  // are copied into the vector first and the buffer is freed after that.
  std::vector<BYTE> out(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + size);
  XxxFileFree(bytes);
  return out;
}

// Gives each test its own folder, a registered source and backups turned off. The source, backup
// count, meter, save fault and message box answerer are set through free functions and outlive a
// single test, so TearDown has to put each of them back.
class EditorScenarioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loader and saver get a pointer to this member. TearDown clears it before the fixture,
    // and the source with it, is destroyed.
    SetEditorScenarioSource(&source);
    SetEditorScenarioBackups(0);
    // Process id and test name together keep runs that go on at the same time out of each other's
    // folder. The folder is removed first because a process id can come round again after a run
    // that ended without its TearDown.
    folder = fs::temp_directory_path() / ("vorna-editor-scn-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "Test.scn").string();
  }
  void TearDown() override {
    // Runs even when an ASSERT has ended the test early, so a fault or answerer set halfway
    // through does not leak into the next test.
    SetEditorScenarioSource(nullptr);
    SetEditorScenarioBackups(0);
    SetEditorScenarioMeter(nullptr);
    SetEditorScenarioSaveFault(EEditorSaveFault::kNone, 0);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    fs::remove_all(folder);
  }

  // A map with heights that are not whole thousandths and a changed base.
  CEditorMap* AddMap(CScenario& scenario, LONG size, DWORD id, const char* name) {
    auto* map = new CEditorMap(size, size, &scenario);
    map->m_dwMapId = id;
    map->SetName(name);
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i) {
      // The pattern repeats every 13 vertices, from -0.5 up to about 0.981. Vertex 1, for example,
      // gets 0.1234567 - 0.5 = -0.3765433, which rounding to thousandths would change to -0.377,
      // so any rounding in the save or load is noticed.
      map->m_pVertices[i].fHeight = 0.1234567f * static_cast<float>(i % 13) - 0.5f;
      map->m_BaseHeights[i] = map->m_pVertices[i].fHeight;
    }
    // Vertex 3 is the only one whose base height (1.0) differs from its height (about -0.13).
    // Tests that compare base layers treat index 3 as the exception.
    map->m_BaseHeights[3] = 1.0f;
    scenario.AppendMap(map);
    return map;
  }

  // The maps differ in size, id and name, so mixing them up cannot pass. German.xml is put in
  // before French.xml on purpose of order checks: the package lists them by name, not by
  // insertion.
  void Fill(CScenario& scenario) {
    AddMap(scenario, 16, 0x101, "First");
    AddMap(scenario, 24, 0x202, "Second");
    scenario.m_strName = "Two maps";
    scenario.m_LocalisationFiles["German.xml"] = {1, 2, 3};
    scenario.m_LocalisationFiles["French.xml"] = {4, 5};
    scenario.m_ExtraSoundIds = {0x5000, 0x5001};
    // The first value of an entity is its type id and the fourth the player: 100 ends up in the
    // list of player 2 and 200 in that of player 3. The trigger text below adds type 12 to the
    // needed types.
    source.entities = {{100, 1, 3, 2, 1}, {200, 2, 1, 3, 1}};
    source.text = "Create Type: 12";
  }

  CFakeSource source;
  fs::path folder;
  std::string path;
};

TEST_F(EditorScenarioFileTest, RoundTripKeepsHeightsBitForBitAndTheKeptItems) {
  CScenario scenario(false);
  Fill(scenario);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  // The save recalculates the lights once for each of the two maps.
  EXPECT_EQ(source.lightRecalcs, 2);

  CScenario loaded(false);
  ASSERT_EQ(loaded.LoadFromFile(path.c_str()), XXX_OK);
  ASSERT_EQ(loaded.GetMapCount(), 2);
  for (int m = 0; m < 2; ++m) {
    // GetMap returns the base type. The cast also proves that loading created editor maps, which
    // carry the base heights, and not plain game maps.
    auto* saved = dynamic_cast<CEditorMap*>(scenario.GetMap(m));
    auto* read = dynamic_cast<CEditorMap*>(loaded.GetMap(m));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_dwVertexCount, saved->m_dwVertexCount);
    EXPECT_EQ(read->m_dwMapId, saved->m_dwMapId);
    for (DWORD i = 0; i < read->m_dwVertexCount; ++i) {
      // Compares the four bytes rather than the values, so even a difference such as 0.0 against
      // -0.0 would fail.
      ASSERT_EQ(std::memcmp(&read->m_pVertices[i].fHeight, &saved->m_pVertices[i].fHeight, 4), 0) << i;
      // Where the base was never changed it must come back exactly equal to the height, without
      // the loss that stored base values have.
      if (i != 3) {
        ASSERT_EQ(read->m_BaseHeights[i], saved->m_pVertices[i].fHeight) << i;
      }
    }
    // Changed base heights are stored as 16 bit steps of 50 / 32767. 1.0 is 655.34 steps, stored
    // as 655, and 655 * 50 / 32767 gives 0.99948, so this vertex can only be near its old value.
    EXPECT_NEAR(read->m_BaseHeights[3], 0.99948f, 0.00001f);
    // Boundaries stay in cells.
    EXPECT_EQ(read->m_PlayRect.x1, saved->m_PlayRect.x1);
    // Both rectangles of the loaded map are compared with the saved map's first one: loading sets
    // the second from the same stored boundary.
    EXPECT_EQ(read->m_PlayRect2.x1, saved->m_PlayRect.x1);
  }
  EXPECT_EQ(loaded.m_PlacedEntities, source.entityList);
  EXPECT_EQ(loaded.m_EntityTypeData, source.overrides);
  // The order counts: type 100 from the entities comes first, then 12 from the trigger text. Type
  // 200 is placed too, but does not belong in this list.
  EXPECT_EQ(loaded.m_NeededTypeIds, (std::vector<DWORD>{100, 12}));
  EXPECT_EQ(loaded.m_aPlayerTypeIds[2], (std::vector<DWORD>{100}));
  EXPECT_EQ(loaded.m_aPlayerTypeIds[3], (std::vector<DWORD>{200}));
  EXPECT_EQ(loaded.m_ExtraSoundIds, (std::vector<DWORD>{0x5000, 0x5001}));
  EXPECT_EQ(loaded.m_LocalisationFiles, scenario.m_LocalisationFiles);
  EXPECT_STREQ(loaded.m_strName.GetText(), "Two maps");

  // Saving the loaded scenario again gives the same chunk stream.
  const std::vector<BYTE> first(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
  // The stored base height has to be stable as well: the loaded 0.99948 must turn into 655 again,
  // or the second stream would differ from the first. The source is still registered, so the
  // computed items come from the same answers.
  ASSERT_EQ(SaveEditorScenarioStream(loaded), XXX_OK);
  const std::vector<BYTE> second(loaded.GetSavedData(), loaded.GetSavedData() + loaded.GetSavedSize());
  EXPECT_EQ(second, first);
}

TEST_F(EditorScenarioFileTest, EntriesInTheEditorsOrderWithItsFileHeader) {
  CScenario scenario(false);
  Fill(scenario);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  const std::vector<BYTE> package = ReadAll(path);
  const char* order[] = {"quickinfo", "loc\\French.xml", "loc\\German.xml", "FileHeader.xml", "Scenario.scn"};
  // Starting at 0 means that the first entry must lie beyond the start of the package too, behind
  // whatever the package puts in front.
  DWORD previous = 0;
  for (const char* name : order) {
    DWORD position = 0;
    EXPECT_FALSE(Entry(package, name, &position).empty()) << name;
    EXPECT_GT(position, previous) << name;
    previous = position;
  }
  const std::vector<BYTE> header = Entry(package, "FileHeader.xml");
  const std::string text(header.begin(), header.end());
  for (const char* expected : {"Morventa Scenario Editor", "VornaScnEditor", "4c0c542c-301b-4694-b585-870e667926bc",
                               "1.0b.743", "Scenario", "1.0.0"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The closing quote is part of the search, so "VornaScnEditor" may stand in the header while a
  // value that ends in plain "Vorna" may not.
  EXPECT_EQ(text.find("Vorna\""), std::string::npos) << text;

  // A second save of the unchanged scenario has another FileInfo Uuid.
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  // Because of this, two packages of the same scenario are never compared as whole files; other
  // tests compare the unpacked "Scenario.scn" or the chunk stream.
  const std::vector<BYTE> again = Entry(ReadAll(path), "FileHeader.xml");
  EXPECT_NE(std::string(again.begin(), again.end()), text);
}

TEST_F(EditorScenarioFileTest, TopLevelItemsInOrderAndTheComputedOnesWhenEmpty) {
  CScenario scenario(false);
  AddMap(scenario, 16, 1, "A");
  ASSERT_EQ(SaveEditorScenarioStream(scenario), XXX_OK);
  std::vector<DWORD> ids;
  for (const SItem& item : TopLevel(scenario.GetSavedData(), scenario.GetSavedSize())) ids.push_back(item.id);
  // No referenced types and no trigger sounds: no 0x9090000, no 0x90A3000;
  // the per-player block is there, empty.
  const std::vector<DWORD> expected = {kScenarioChunkHeader,         kScenarioChunkSettings,   kScenarioChunkMap,
                                       kScenarioChunkEntityTypeData, kScenarioChunkPlacedEntities,
                                       kScenarioChunkPlayerTypes,    kScenarioChunkStartLocations,
                                       kScenarioChunkWater,          kScenarioChunkCameras};
  EXPECT_EQ(ids, expected);
  const std::vector<SItem> items = TopLevel(scenario.GetSavedData(), scenario.GetSavedSize());
  // Stops here if the header is short, since the copy below reads 16 bytes from it.
  ASSERT_EQ(items[0].bytes.size(), 16u);
  DWORD words[4];
  std::memcpy(words, items[0].bytes.data(), 16);
  // Words 2 and 3 are the version a reader must at least support and the version of the file, in
  // the order in which Stream writes them. The editor writes 23 and 25.
  EXPECT_EQ(words[2], 23u);
  EXPECT_EQ(words[3], 25u);
  // The per-player block is empty: its end mark alone.
  EXPECT_EQ(items[5].bytes.size(), 1u);
}

TEST_F(EditorScenarioFileTest, ThreeMapsInChainOrderWithTheProgressOfTheirStage) {
  // The meter shows a real dialog, so the window library must be up before Open. It is shut down
  // again only after the meter has closed its dialog.
  ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  CScenario scenario(false);
  AddMap(scenario, 8, 1, "One");
  AddMap(scenario, 8, 2, "Two");
  AddMap(scenario, 8, 3, "Three");
  CProgressMeter meter;
  meter.Open(nullptr, "Saving...");
  ASSERT_TRUE(meter.IsActive());
  // No step is taken in this stage, yet its share of 10 moves the base: the save's first stage
  // then starts at 10 and not at 0.
  meter.BeginStage("Saving triggers", 10, 1);
  // Stands between the save and the meter to record what it shows.
  struct CSteps : CScenarioProgress::IListener {
    explicit CSteps(CProgressMeter& m) : meter(m) {}
    void OnPhase(const char* text, int share, int steps) override {
      // The meter gets the call first and the record is made after it, so GetLastShown already
      // holds the value for this very step.
      meter.OnPhase(text, share, steps);
      phases.push_back(text);
    }
    void OnStep(int step) override {
      meter.OnStep(step);
      shown.push_back(meter.GetLastShown());
    }
    CProgressMeter& meter;
    std::vector<std::string> phases;
    std::vector<int> shown;
  } steps(meter);
  scenario.m_pProgress->SetListener(&steps);
  ASSERT_EQ(SaveEditorScenarioStream(scenario), XXX_OK);
  ASSERT_GE(steps.shown.size(), 3u);
  // The map stage has a share of 70 in three steps, with integer division: 10 + 70 / 3 = 33, then
  // 10 + 140 / 3 = 56, and the last step reaches the full 10 + 70 = 80.
  EXPECT_EQ(steps.shown[0], 10 + 70 * 1 / 3);
  EXPECT_EQ(steps.shown[1], 10 + 70 * 2 / 3);
  EXPECT_EQ(steps.shown[2], 80);
  EXPECT_EQ(steps.phases.front(), "Saving map(s)");
  char text[256] = {};
  GetDlgItemTextA(WXGetProgressDialog(), WX_IDC_PROGRESS_TEXT, text, sizeof text);
  // The dialog keeps the text of the latest phase, so after the save it no longer shows the maps'
  // phase that came first.
  EXPECT_STREQ(text, "Saving scenario");
  EXPECT_EQ(SendDlgItemMessageA(WXGetProgressDialog(), WX_IDC_PROGRESS_STEP, PBM_GETPOS, 0, 0), meter.GetLastShown());
  meter.Close();
  EXPECT_FALSE(meter.IsActive());
  EXPECT_EQ(WXGetProgressDialog(), nullptr);
  WXShutdown();

  CScenario loaded(false);
  // Reads the chunk stream directly, without a package around it. The maps must come back in the
  // order in which they were appended.
  ASSERT_EQ(LoadEditorScenarioStream(loaded, scenario.GetSavedData(), scenario.GetSavedSize()), XXX_OK);
  ASSERT_EQ(loaded.GetMapCount(), 3);
  EXPECT_STREQ(loaded.GetMap(0)->m_szName, "One");
  EXPECT_STREQ(loaded.GetMap(1)->m_szName, "Two");
  EXPECT_STREQ(loaded.GetMap(2)->m_szName, "Three");
}

TEST(EditorProgressMeter, StagesClampAndStepsDivide) {
  ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  CProgressMeter meter;
  meter.Step(3);  // before any stage and while closed: nothing
  // -1 means that nothing has been shown yet. Open leaves it so; the first BeginStage is what
  // shows a value.
  EXPECT_EQ(meter.GetLastShown(), -1);
  meter.Open(nullptr, "Loading...");
  EXPECT_EQ(meter.GetLastShown(), -1);
  // With 0 steps the division in Step would have no valid divisor. Taken as 1, the first step
  // shows the whole share: 0 + 5 * 1 / 1 = 5.
  meter.BeginStage("Loading scenario", 5, 0);  // steps below 1 become 1
  EXPECT_EQ(meter.GetLastShown(), 0);
  meter.Step(1);
  EXPECT_EQ(meter.GetLastShown(), 5);
  meter.BeginStage("Initializing map(s)", -3, 1);  // negative span: 0
  EXPECT_EQ(meter.GetBase(), 5);
  meter.Step(1);
  EXPECT_EQ(meter.GetLastShown(), 5);
  meter.BeginStage("Big", 500, 2);
  meter.Step(1);
  // The share itself is not cut to what is left: 5 + 500 * 1 / 2 = 255, and only the result is
  // held to 100. A share cut to 95 would have shown 52 here.
  EXPECT_EQ(meter.GetLastShown(), 100);
  meter.BeginStage("After", 10, 1);
  // The base of the next stage is held to 100 in the same way, although 5 + 500 would be 505.
  EXPECT_EQ(meter.GetBase(), 100);
  meter.Close();
  // Closing a closed meter must do nothing, so callers need not track whether it is still open.
  meter.Close();
  WXShutdown();
}

// Makes a small scenario stream with header and settings as options. The required and file
// versions go into words 2 and 3 of the header, where the loader's version checks find them.
std::vector<BYTE> Stream(DWORD required, DWORD version, bool header, bool settings) {
  CMemoryStream stream;
  stream.OpenWrite(0x100, 0x100);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  if (header) {
    const DWORD words[4] = {0, 0, required, version};
    ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  }
  if (settings) {
    ar.BeginBlock(kScenarioChunkSettings);
    // The length of 4 includes the terminating zero of "Old".
    ar.WriteChunk(kSettingsName, "Old", 4);
    ar.EndBlock();
  }
  // An id the loader does not know. The cases that expect XXX_OK also show that such a chunk is
  // passed over and does not make the load fail.
  ar.WriteChunk(0x1234567, "x", 1);
  ar.Close();
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// The answerer is a plain function, so it reports through these globals. The count is reset for
// each case, while the text stays until the next warning.
int g_iWarnings = 0;
std::string g_strWarning;
int CountBoxes(void*, HWND, LPCSTR text, LPCSTR caption, UINT type) {
  ++g_iWarnings;
  g_strWarning = std::string(caption) + "|" + text + "|" + std::to_string(type);
  // Answers at once, so the test never waits for someone to press a button.
  return IDOK;
}

TEST_F(EditorScenarioFileTest, VersionsAndRefusals) {
  XxxSetMessageBoxAnswerer(&CountBoxes, nullptr);
  struct SCase {
    DWORD required, version;
    bool header, settings;
    DWORD code;
    int warnings;
  };
  // The reader's own version is 25. A file of version 26 that requires only 25 loads with one
  // warning, while one that requires 26 is refused without a warning. At the lower end 15 is still
  // read and 14 is not. The last case has neither header nor settings and counts as a bad format.
  const SCase cases[] = {
      {25, 26, true, true, XXX_OK, 1},
      {23, 25, true, true, XXX_OK, 0},
      {26, 26, true, true, XXX_E_VERSIONTOONEW, 0},
      {23, 14, true, true, XXX_E_VERSIONTOOOLD, 0},
      {23, 15, true, true, XXX_OK, 0},
      {23, 25, false, false, XXX_E_BADFORMAT, 0},
  };
  for (const SCase& c : cases) {
    g_iWarnings = 0;
    const std::vector<BYTE> bytes = Stream(c.required, c.version, c.header, c.settings);
    CScenario scenario(false);
    EXPECT_EQ(LoadEditorScenarioStream(scenario, bytes.data(), static_cast<DWORD>(bytes.size())), c.code)
        << c.required << " " << c.version;
    EXPECT_EQ(g_iWarnings, c.warnings) << c.version;
    EXPECT_EQ(scenario.GetMapCount(), 0);
  }
  // Only the first case warns, so the text still there after the loop is from that case.
  EXPECT_EQ(g_strWarning, std::string("Warning|") + kEditorNewerFileText + "|" + std::to_string(MB_ICONEXCLAMATION | MB_OK));

  // A stream with maps but neither header nor settings keeps no maps.
  CScenario withMaps(false);
  AddMap(withMaps, 8, 1, "M");
  ASSERT_EQ(SaveEditorScenarioStream(withMaps), XXX_OK);
  std::vector<BYTE> mapsOnly;
  {
    CMemoryStream stream;
    stream.OpenWrite(0x1000, 0x1000);
    CChunkArchive ar;
    ar.SetStream(&stream);
    ar.WriteHeader();
    for (const SItem& item : TopLevel(withMaps.GetSavedData(), withMaps.GetSavedSize())) {
      if (item.id != kScenarioChunkMap) continue;
      // The body is already encoded, with its inner chunks, so only the chunk header is made anew
      // and the bytes go straight to the stream behind it.
      ar.WriteChunkHeader(1, item.id, static_cast<DWORD>(item.bytes.size()));
      stream.Write(item.bytes.data(), static_cast<int>(item.bytes.size()));
    }
    ar.Close();
    ar.SetStream(nullptr);
    // Copied inside the scope, while the stream that owns the buffer still exists.
    mapsOnly.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  }
  CScenario noHeader(false);
  EXPECT_EQ(LoadEditorScenarioStream(noHeader, mapsOnly.data(), static_cast<DWORD>(mapsOnly.size())), XXX_E_BADFORMAT);
  // The error alone is not enough: maps read before the load is found to be bad must be gone from
  // the scenario as well.
  EXPECT_EQ(noHeader.GetMapCount(), 0);

  // Not a package, a package without "Scenario.scn", a missing file.
  CScenario other(false);
  const BYTE junk[40] = {1, 2, 3};
  EXPECT_EQ(LoadEditorScenarioFromMemory(other, junk, sizeof(junk)), XXX_E_BADFORMAT);
  // A correct chunk stream is still not a package: LoadEditorScenarioFromMemory expects the
  // archive around it, and LoadEditorScenarioStream the bare stream.
  EXPECT_EQ(LoadEditorScenarioFromMemory(other, mapsOnly.data(), static_cast<DWORD>(mapsOnly.size())), XXX_E_BADFORMAT);
  EXPECT_EQ(other.LoadFromFile((folder / "missing.scn").string().c_str()), XXX_E_OPENFAILED);
  EXPECT_EQ(other.GetMapCount(), 0);
}

// A map block made by hand: an 8 x 8 map with dense heights, then the given
// base height chunks.
std::vector<BYTE> HandMadeMap(const std::vector<std::pair<DWORD, std::vector<BYTE>>>& chunks, bool withHeights) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  const DWORD words[4] = {0, 0, 23, 25};
  ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  ar.BeginBlock(kMapChunk);
  // Width and height are the first two 32 bit values, low byte first, both 8 here. HandMadeWideMap
  // fills the same 48 byte record, with its sizes copied in at offsets 0 and 4.
  BYTE create[48] = {8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 'H', 0};
  ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
  if (withHeights) {
    // An 8 x 8 map has 9 x 9 = 81 vertices. The heights rise by 0.0001, so rounding to thousandths
    // would flatten neighbours into the same value.
    std::vector<float> heights(81);
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = 0.0001f * static_cast<float>(i);
    ar.WriteChunk(kMapChunkHeights, heights.data(), static_cast<DWORD>(heights.size() * 4));
  }
  // The chunks follow the heights in the order given, whatever their size, so a test can also pass
  // in chunks that do not fit the map.
  for (const auto& [id, bytes] : chunks) ar.WriteChunk(id, bytes.data(), static_cast<DWORD>(bytes.size()));
  ar.EndBlock();
  ar.Close();
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A map block made by hand of a w x h map with dense heights (vertex i at
// (i % 7) / 4) in a scenario stream.
std::vector<BYTE> HandMadeWideMap(LONG w, LONG h) {
  CMemoryStream stream;
  stream.OpenWrite(0x100000, 0x100000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  const DWORD words[4] = {0, 0, 23, 25};
  ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  ar.BeginBlock(kMapChunk);
  BYTE create[48] = {};
  std::memcpy(create, &w, 4);
  std::memcpy(create + 4, &h, 4);
  create[12] = 16;
  create[16] = 'W';
  ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
  // One more vertex than cells in each direction: 512 x 512 cells need 513 * 513 = 263169 heights.
  std::vector<float> heights(static_cast<std::size_t>((w + 1) * (h + 1)));
  // Quarters from 0 to 1.5 have an exact float form, so the test can compare them with plain
  // equality.
  for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<float>(i % 7) / 4.0f;
  ar.WriteChunk(kMapChunkHeights, heights.data(), static_cast<DWORD>(heights.size() * 4));
  ar.EndBlock();
  ar.Close();
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// The widest map the editor takes is 512 cells (the height and colour
// tools' row buffers are per call, but no wider map reaches them): a file's
// map of 513 or 600 is refused with nothing read; 512 is read whole.
TEST_F(EditorScenarioFileTest, AHandMadeMapWiderThan512IsRefusedAndOneOf512IsReadWhole) {
  // 513 is the first width over the limit, 600 one well beyond it.
  for (const LONG w : {600, 513}) {
    const std::vector<BYTE> bytes = HandMadeWideMap(w, w);
    CScenario scenario(false);
    EXPECT_EQ(LoadEditorScenarioStream(scenario, bytes.data(), static_cast<DWORD>(bytes.size())), XXX_E_BADFORMAT) << w;
    EXPECT_EQ(scenario.GetMapCount(), 0) << w;
  }
  const std::vector<BYTE> bytes = HandMadeWideMap(512, 512);
  CScenario scenario(false);
  ASSERT_EQ(LoadEditorScenarioStream(scenario, bytes.data(), static_cast<DWORD>(bytes.size())), XXX_OK);
  auto* map = dynamic_cast<CEditorMap*>(scenario.GetFirstMap());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_iWidth, 512);
  EXPECT_EQ(map->m_iHeight, 512);
  ASSERT_EQ(map->m_dwVertexCount, 513u * 513u);
  // The last index shows that the data was read to its end: 263168 % 7 is 3, so the height there
  // must be 0.75.
  for (const DWORD i : {0u, 1u, 6u, 513u * 513u - 1u}) EXPECT_EQ(map->m_pVertices[i].fHeight, static_cast<float>(i % 7) / 4.0f) << i;
}

TEST_F(EditorScenarioFileTest, HandMadeBaseHeightChunksInAMapBlock) {
  // Sparse: (1, 1) = 655 and (9, 0) past the last column; dense of 80
  // values for 81 vertices: ignored.
  const std::vector<BYTE> bytes = HandMadeMap(
      {{kMapChunkEditorSparse, {1, 0, 1, 0, 0x8F, 0x02, 9, 0, 0, 0, 1, 0}},
       {kMapChunkEditorDense, std::vector<BYTE>(160, 0x11)}},
      true);
  CScenario scenario(false);
  ASSERT_EQ(LoadEditorScenarioStream(scenario, bytes.data(), static_cast<DWORD>(bytes.size())), XXX_OK);
  auto* map = dynamic_cast<CEditorMap*>(scenario.GetFirstMap());
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->m_BaseHeights.size(), 81u);
  for (DWORD i = 0; i < 81; ++i) {
    // Heights kept as stored (the game's reader rounds to thousandths).
    ASSERT_EQ(map->m_pVertices[i].fHeight, 0.0001f * static_cast<float>(i)) << i;
    // Vertex 10 is (1, 1) in rows of 9: 1 * 9 + 1. The entry at (9, 0) would land on index 9, the
    // start of the next row, if its column were not checked, and this loop would see it. The too
    // short dense chunk would show on all vertices.
    if (i != 10) {
      ASSERT_EQ(map->m_BaseHeights[i], map->m_pVertices[i].fHeight) << i;
    }
  }
  // The sparse entry's bytes 0x8F 0x02 are 0x028F = 655, and 655 * 50 / 32767 is 0.99948.
  EXPECT_NEAR(map->m_BaseHeights[10], 0.99948f, 0.00001f);

  // A dense chunk of the right size sets every vertex.
  std::vector<BYTE> dense(162, 0);
  dense[2 * 80] = 0xFF;
  dense[2 * 80 + 1] = 0x7F;
  const std::vector<BYTE> denseBytes = HandMadeMap({{kMapChunkEditorDense, dense}}, true);
  CScenario denseScenario(false);
  ASSERT_EQ(LoadEditorScenarioStream(denseScenario, denseBytes.data(), static_cast<DWORD>(denseBytes.size())), XXX_OK);
  auto* denseMap = dynamic_cast<CEditorMap*>(denseScenario.GetFirstMap());
  ASSERT_NE(denseMap, nullptr);
  // The height at vertex 3 is 0.0003, so a base of 0 proves that a zero in the dense chunk is
  // applied and not taken as "unchanged".
  EXPECT_EQ(denseMap->m_BaseHeights[3], 0.0f);
  // 32767 steps are the top of the range, a base height of about 50.
  EXPECT_FLOAT_EQ(denseMap->m_BaseHeights[80], 32767.0f * 3.0518509e-05f * 50.0f);

  // Without a heights chunk the base layer stays zero.
  const std::vector<BYTE> bare = HandMadeMap({}, false);
  CScenario bareScenario(false);
  ASSERT_EQ(LoadEditorScenarioStream(bareScenario, bare.data(), static_cast<DWORD>(bare.size())), XXX_OK);
  auto* bareMap = dynamic_cast<CEditorMap*>(bareScenario.GetFirstMap());
  ASSERT_NE(bareMap, nullptr);
  for (float h : bareMap->m_BaseHeights) ASSERT_EQ(h, 0.0f);
}

// The file the game's reader tests read (world/scenario/tests): two maps
// with boundaries in cells and an entity list of two units, as the editor
// writes them. Its chunk stream must stay what the writer makes; when the
// writer changes on purpose, the new file is left beside the test's folder
// to replace the fixture.
TEST_F(EditorScenarioFileTest, GameFixtureIsWhatTheEditorWrites) {
  CScenario scenario(false);
  CEditorMap* first = AddMap(scenario, 16, 0x101, "North");
  first->SetPlayableRect({1, 2, 13, 12});
  CEditorMap* second = AddMap(scenario, 8, 0x202, "South");
  second->SetPlayableRect({0, 0, 8, 8});
  scenario.m_strName = "Editor fixture";
  SEntityRecordData a;
  a.dwTypeUniqueId = 98;
  a.id = {1, 2, 501};
  a.ucOwner = 0;
  a.dwMapId = 0x101;
  a.cell = {4, 5, 0};
  a.position = {4.0f, 5.0f, 0.0f};
  a.centre = {4.5f, 5.5f, 0.0f};
  a.fHp = 10.0f;
  // b starts as a copy, so it shares map, cell, position and hit points with a. Its reference 501
  // is the last part of a's id.
  SEntityRecordData b = a;
  b.dwTypeUniqueId = 50;
  b.id = {1, 3, 502};
  b.ucOwner = 1;
  b.cColour = 2;
  b.references = {501};
  // Replaces the small default archive before the save, since the writer takes the entity list
  // from the source as it is at that moment.
  source.entityList = WriteEntityList(1, {"", "Hall"}, {0x101, 0x202}, {a, b});
  const std::string written = (folder / "EditorSaved.scn").string();
  ASSERT_EQ(scenario.SaveToFile(written.c_str()), XXX_OK);
  const std::string fixture = VornaSourcePath("/world/scenario/tests/fixtures/EditorSaved.scn");
  // Only the scenario entry is compared, because the file header gets a new Uuid with every save.
  // If the fixture cannot be read, expected is empty and the branch below reports the difference.
  const std::vector<BYTE> expected = Entry(ReadAll(fixture), "Scenario.scn");
  const std::vector<BYTE> actual = Entry(ReadAll(written), "Scenario.scn");
  // Without this, a failed read of both files would compare two empty vectors and pass.
  ASSERT_FALSE(actual.empty());
  if (actual != expected) {
    // Kept outside the test's folder, because TearDown deletes that folder with all it holds.
    const fs::path kept = fs::temp_directory_path() / "EditorSaved.scn.new";
    fs::copy_file(written, kept, fs::copy_options::overwrite_existing);
    FAIL() << "the editor's writer no longer makes " << fixture << "; its new output is " << kept;
  }
}

TEST_F(EditorScenarioFileTest, PreviewShowsTheStoredTextsNotTheLocalisedOnes) {
  CScenario scenario(false);
  AddMap(scenario, 8, 1, "M");
  scenario.m_strName = "Stored";
  CTextTable table;
  table.AddText("Scenario.Name", "Localised", "", "Scenario Data");
  // Find gives access to the stored entry; the test changes a copy and puts it back with SetEntry,
  // marked as translated so that it counts as a real translation.
  STextEntry entry = *table.Find("Scenario.Name");
  entry.translation = "Localised";
  entry.state = TEXT_STATE_TRANSLATED;
  table.SetEntry("Scenario.Name", entry);
  std::vector<char> xml;
  table.ExportExcelXmlToMemory(xml, false);
  // Stored under the file name of language 0, so the package really holds a localised name that
  // differs from the stored one.
  scenario.m_LocalisationFiles[XxxFindLanguage(0)->GetFileName().GetText()] = std::vector<BYTE>(xml.begin(), xml.end());
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  CScenarioPreview preview;
  ASSERT_EQ(preview.ScanFile(path.c_str()), XXX_OK);
  EXPECT_STREQ(preview.m_strName.GetText(), "Stored");
  EXPECT_EQ(preview.m_ucFailed, 0);
  ASSERT_EQ(preview.m_Maps.size(), 1u);
  // A package without "Scenario.scn".
  CScenarioPreview none;
  const BYTE junk[16] = {};
  EXPECT_EQ(none.ScanBytes(junk, sizeof(junk)), XXX_E_FAIL);
  // The flag is set along with the error code, so a preview that failed can be recognised later
  // without the code.
  EXPECT_EQ(none.m_ucFailed, 1);
}

TEST_F(EditorScenarioFileTest, WithoutASourceTheKeptItemsAreWrittenBack) {
  CScenario scenario(false);
  Fill(scenario);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  // Removed before the load, so the next save has no source to ask and must use what the load kept
  // in the scenario.
  SetEditorScenarioSource(nullptr);
  CScenario loaded(false);
  ASSERT_EQ(loaded.LoadFromFile(path.c_str()), XXX_OK);
  ASSERT_EQ(SaveEditorScenarioStream(loaded), XXX_OK);
  CScenario again(false);
  ASSERT_EQ(LoadEditorScenarioStream(again, loaded.GetSavedData(), loaded.GetSavedSize()), XXX_OK);
  EXPECT_EQ(again.m_PlacedEntities, source.entityList);
  EXPECT_EQ(again.m_EntityTypeData, source.overrides);
  // A new scenario gets empty archives for both.
  CScenario fresh(false);
  AddMap(fresh, 8, 1, "M");
  ASSERT_EQ(SaveEditorScenarioStream(fresh), XXX_OK);
  CScenario freshLoaded(false);
  ASSERT_EQ(LoadEditorScenarioStream(freshLoaded, fresh.GetSavedData(), fresh.GetSavedSize()), XXX_OK);
  EXPECT_FALSE(freshLoaded.m_PlacedEntities.empty());
  // An archive with no content still has bytes of its own, and both items get the same ones, so
  // equal and not empty is the expected state.
  EXPECT_EQ(freshLoaded.m_PlacedEntities, freshLoaded.m_EntityTypeData);
}

TEST_F(EditorScenarioFileTest, DeveloperOnlyScenariosAreRefused) {
  CMemoryStream stream;
  stream.OpenWrite(0x100, 0x100);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  const DWORD words[4] = {0, 0, 23, 25};
  ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  ar.BeginBlock(kScenarioChunkSettings);
  const BYTE flag = 1;
  ar.WriteChunk(kSettingsDeveloperOnly, &flag, 1);
  ar.EndBlock();
  ar.Close();
  ar.SetStream(nullptr);
  CScenario scenario(false);
  // The refusal has its own code, different from the format and version errors in
  // VersionsAndRefusals.
  EXPECT_EQ(LoadEditorScenarioStream(scenario, stream.GetBuffer(), static_cast<DWORD>(stream.GetSize())), 0xFFFFFFFFu);
  // The editor never writes the flag.
  scenario.m_ucDeveloperOnly = 1;
  AddMap(scenario, 8, 1, "M");
  ASSERT_EQ(SaveEditorScenarioStream(scenario), XXX_OK);
  CScenario again(false);
  // The flag was set in memory before the save. Since a stream with it would be refused, a
  // successful load shows that it was left out.
  EXPECT_EQ(LoadEditorScenarioStream(again, scenario.GetSavedData(), scenario.GetSavedSize()), XXX_OK);
}

TEST_F(EditorScenarioFileTest, BackupsAreNumberedAndAtMostTheSettingRemain) {
  CScenario scenario(false);
  AddMap(scenario, 8, 1, "M");
  SetEditorScenarioBackups(0);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  // Directory order is not defined, so the names are sorted before they are compared.
  auto backups = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".bkp") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_TRUE(backups().empty());
  SetEditorScenarioBackups(2);
  // Read before the save. Every save writes a new Uuid, so the old and new files differ and the
  // comparison shows that the backup holds the earlier one.
  const std::vector<BYTE> old = ReadAll(path);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  ASSERT_EQ(backups(), (std::vector<std::string>{"Test.scn.1.bkp"}));
  EXPECT_EQ(ReadAll(folder / "Test.scn.1.bkp"), old);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  // Three saves with a limit of 2 make the backups 1, 2 and 3, and the oldest is deleted. Numbers
  // go on rising and are not used again for the remaining files.
  EXPECT_EQ(backups(), (std::vector<std::string>{"Test.scn.2.bkp", "Test.scn.3.bkp"}));
  // The setting is held to 0 .. 100.
  SetEditorScenarioBackups(101);
  EXPECT_EQ(GetEditorScenarioBackups(), 100);
  SetEditorScenarioBackups(-1);
  EXPECT_EQ(GetEditorScenarioBackups(), 0);
}

TEST_F(EditorScenarioFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  CScenario scenario(false);
  AddMap(scenario, 8, 1, "M");
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  const std::vector<BYTE> old = ReadAll(path);
  scenario.m_strName = "Changed";
  struct SCase {
    EEditorSaveFault fault;
    DWORD code;
    int backups;
  };
  // Each case stops the save at another stage and gives the code that SaveToFile must return
  // unchanged. The cases with 3 backups show that a failed save does not leave a new backup
  // either.
  const SCase cases[] = {{EEditorSaveFault::kPackage, XXX_E_OUTOFMEMORY, 0},
                         {EEditorSaveFault::kWrite, 0x80070070u, 0},
                         {EEditorSaveFault::kCommit, 0x8004881Bu, 0},
                         {EEditorSaveFault::kCommit, 0x8004881Bu, 3},
                         {EEditorSaveFault::kWrite, 0x80070070u, 3}};
  for (const SCase& c : cases) {
    SetEditorScenarioBackups(c.backups);
    SetEditorScenarioSaveFault(c.fault, c.code);
    EXPECT_EQ(scenario.SaveToFile(path.c_str()), c.code);
    EXPECT_EQ(ReadAll(path), old);
    // Goes through the whole folder, so any extra file fails the test, whatever its name.
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_TRUE(entry.path().filename() == "Test.scn") << entry.path();
  }
  // A folder that does not exist: the open fails, nothing is made.
  SetEditorScenarioSaveFault(EEditorSaveFault::kNone, 0);
  // The fault is turned off first, so this error comes from the real attempt to open the file.
  EXPECT_EQ(scenario.SaveToFile((folder / "none" / "x.scn").string().c_str()), 0x80048805u);
  EXPECT_FALSE(fs::exists(folder / "none"));
  // And the next save goes through.
  ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  EXPECT_NE(ReadAll(path), old);
}

TEST_F(EditorScenarioFileTest, PrepareForEditingChoosesTheStartMap) {
  CScenario scenario(false);
  CEditorMap* a = AddMap(scenario, 16, 0x11, "A");
  CEditorMap* b = AddMap(scenario, 8, 0x22, "B");
  // Cell x, cell y and the id of the map: player 1 starts on map B at (5, 6).
  scenario.m_aStartLocations[1] = {5, 6, 0x22};
  scenario.PrepareForEditing(1);
  // -1 marks a map without a camera start. Each call sets all maps anew, so the start from an
  // earlier call does not stay behind.
  EXPECT_EQ(a->m_fCameraStartX, -1.0f);
  EXPECT_EQ(b->m_fCameraStartX, 5.0f);
  EXPECT_EQ(b->m_fCameraStartY, 6.0f);
  scenario.PrepareForEditing(0);  // unset: the first map's centre
  // Map A is 16 cells wide, so its centre is at 8.
  EXPECT_EQ(a->m_fCameraStartX, 8.0f);
  EXPECT_EQ(b->m_fCameraStartX, -1.0f);
  scenario.m_aStartLocations[2] = {1, 1, 0x99};  // a map that is gone: none
  scenario.PrepareForEditing(2);
  // A start location that is set but names no existing map does not fall back to the first map's
  // centre; only an unset one does.
  EXPECT_EQ(a->m_fCameraStartX, -1.0f);
  EXPECT_EQ(b->m_fCameraStartX, -1.0f);
  // Old files get the cell flag 0x10 from the entities standing there.
  a->GetCell(1, 2)->ucFlags = 0;
  // The flags begin the wrong way round: the cell with the cliff entity lacks 0x10 and this one
  // has it without reason. Both must change, so the pass has to clear flags as well as set them.
  a->GetCell(3, 3)->ucFlags = 0x10;
  // The low file version is what makes the flags be worked out again, with the source's
  // HasCliffEntityInCell giving the answer for each cell.
  scenario.m_dwFileVersion = 8;
  scenario.PrepareForEditing(0);
  EXPECT_EQ(a->GetCell(1, 2)->ucFlags & 0x10, 0x10);
  EXPECT_EQ(a->GetCell(3, 3)->ucFlags & 0x10, 0);
}

}  // namespace
