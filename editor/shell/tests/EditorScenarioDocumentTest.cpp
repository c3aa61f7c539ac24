// The scenario document: a new scenario saved and read again, the checks
// and refusals of a save, the question before closing, the title and the
// start-location proximity table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/controlkit/ControlKit.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorPlayers.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/data/EditorEntityTypes.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "game/players/Player.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

namespace fs = std::filesystem;

// Drives scenario documents through new, save, load, open and close on real files in a temporary
// folder. A fake source supplies an empty world, a fake shell answers the dialogs, and a
// message-box answerer records the boxes and replies with a preset button. A test sets these
// answers first, runs the document or an editor command, then reads the recorded calls, the files
// and the globals. Players, folders, recent files and the active document are process-wide, so the
// fixture saves or resets them around a test. Documents are made with new and ended with Close,
// with no delete after it.
class CDocumentFakeSource : public IEditorScenarioSource {
 public:
  const char* GetTriggerText() override { return nullptr; }
  void CollectEntities(std::vector<SEditorEntityInfo>& out) override { out.clear(); }
  int GetEntityTypeCount() override { return 0; }
  void WriteTypeOverrides(std::vector<BYTE>& out) override { out.clear(); }
  void WriteEntityList(std::vector<BYTE>& out) override { out.clear(); }
  void RecalcLights(CEditorMap&) override {}
  bool HasCliffEntityInCell(CEditorMap&, LONG, LONG) override { return false; }
};

// The answers are plain fields that a test sets before the call, and the counters and lists show
// afterwards which dialogs were reached. With the defaults a document can be created, but the save
// dialog and the new-scenario dialog count as cancelled, because answer is empty and newSize is 0.
class CTestShell : public IEditorDocumentShell {
 public:
  bool CheckPlayerSettings(CEditorDocument&) override { return true; }
  bool AuthorUnknownChangeLater(CEditorDocument&) override {
    ++authorDialogs;
    return changeLater;
  }
  // The proposed path is recorded before the cancel check, so a cancelled dialog is still found in
  // dialogs, and an empty list proves that the dialog was not opened at all. On cancel the chosen
  // path is left untouched.
  bool ChooseSavePath(const char* filter, const char* extension, const char* proposed, std::string* chosen) override {
    dialogs.push_back(proposed);
    lastFilter = filter;
    lastExtension = extension;
    if (answer.empty()) return false;
    *chosen = answer;
    return true;
  }
  DWORD LoadTriggerFiles() override { return triggerFilesResult; }
  // This text and the one of TriggerStoreText differ on purpose of the checks: loadedTexts then
  // tells a new scenario, which loads "Melee: 1", from a file that was read, which loads "Stored:
  // 2".
  std::string MeleeTriggerText() override { return "Melee: 1"; }
  DWORD TriggerLoadText(const char* text) override {
    loadedTexts.push_back(text);
    return XXX_OK;
  }
  std::string TriggerStoreText() override { return "Stored: 2"; }
  void ReleaseUnusedTextures() override { ++textureReleases; }
  // A newSize of 0 stands for Cancel and leaves the values alone; another size is used for both
  // sides, so 32 gives a 32 x 32 map. The call is counted in both cases.
  bool NewScenarioDialog(SEditorNewScenario* values) override {
    ++newDialogs;
    if (newSize == 0) return false;
    values->width = values->height = newSize;
    return true;
  }
  int newDialogs = 0;
  LONG newSize = 0;
  int textureReleases = 0;

  std::vector<std::string> dialogs;
  std::string lastFilter;
  std::string lastExtension;
  std::string answer;
  bool changeLater = true;
  int authorDialogs = 0;
  DWORD triggerFilesResult = XXX_OK;
  std::vector<std::string> loadedTexts;
};

// Holds copies of the strings, since the pointers handed to the answerer need not outlive the
// call.
struct SShownBox {
  std::string text;
  std::string caption;
  UINT type;
};

// Declared ahead because SetUp installs it, while its body needs the complete fixture class.
int AnswerBox(void* context, HWND, LPCSTR text, LPCSTR caption, UINT type);

// The entity types a document's world needs: the world entity's type and
// the maps' dimension type.
class CDocumentWorldTypes {
 public:
  // Three entries are made but a count of 2 is registered: types are numbered from 1, and entry 0
  // stays blank. The vector must not grow afterwards, as that could move the entries the global
  // list was given.
  CDocumentWorldTypes() : m_Types(3) {
    m_Types[1].etiIndex.dwUniqueId = 7301;
    m_Types[1].cType = 5;
    m_Types[1].szName = "World";
    m_Types[2].etiIndex.dwUniqueId = 7302;
    m_Types[2].cType = 6;
    m_Types[2].szName = "Ground Dimension";
    SetGlobalEntityTypes(m_Types.data(), 2);
  }
  // Runs before m_Types itself is destroyed, since members go after the destructor's body. The
  // player tables and the hash built for the types are released first and the global list is
  // cleared last, so no global refers to freed types.
  ~CDocumentWorldTypes() {
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
  // Not copyable: a copy's destructor would release the global tables while the first object's
  // types are still in use.
  CDocumentWorldTypes(const CDocumentWorldTypes&) = delete;
  CDocumentWorldTypes& operator=(const CDocumentWorldTypes&) = delete;

 private:
  std::vector<SEntityType> m_Types;
};

// A scenario package holding only a quick info whose official-map leaf (40)
// is set, made by hand.
void WriteOfficialMapPackage(const std::string& path) {
  CMemoryStream info;
  info.OpenWrite(0x100, 0x100);
  CChunkArchive ar;
  ar.SetStream(&info);
  ar.WriteHeader();
  const BYTE official = 1;
  ar.WriteChunk(40, &official, 1);
  // The inner archive is closed and detached from its stream before its buffer is packed, so the
  // package receives the finished bytes.
  ar.Close();
  ar.SetStream(nullptr);

  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CPackArchive package(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  package.AddPacker(&zlib);
  package.SetDefaultPacker(&zlib);
  package.SetStream(&stream);
  CMemoryStream input;
  input.OpenRead(info.GetBuffer(), static_cast<int>(info.GetSize()));
  package.AddFileFromMemory("quickinfo", &input, -1, nullptr);
  package.Flush();
  // Written in binary mode, so the packed bytes reach the disk unchanged, and only after the flush
  // has put the package into the memory stream.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.GetBuffer()), static_cast<std::streamsize>(stream.GetSize()));
}

class EditorScenarioDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolders = g_EditorFolders;
    // The kinds are saved for 14 slots but the relation values for 12, as the table is 12 x 12 and
    // slots 12 and 13 have no row in it.
    for (int i = 0; i < 14; ++i) savedKinds[i] = CPlayer::Get(i)->ScenarioDefinition().dwType;
    for (int i = 0; i < 12; ++i)
      std::memcpy(savedTable[i], CPlayer::Get(i)->ScenarioDefinition().adwSlotValues, sizeof(savedTable[i]));
    ApplyTestKinds();
    // The process number and the test's name make the folder unique, so test processes that run
    // side by side do not touch each other's files.
    folder = fs::temp_directory_path() / ("vorna-editor-doc-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process number may have left, as some tests expect
    // an empty scenario folder.
    fs::remove_all(folder);
    fs::create_directories(folder / "save" / "Scenario");
    fs::create_directories(folder / "other");
    // The trailing slash matters here and in the scenario folder below: ScenarioPath simply
    // appends the file name to the folder.
    std::snprintf(g_EditorFolders.save, sizeof(g_EditorFolders.save), "%s/save/", folder.c_str());
    std::snprintf(g_EditorFolders.scenario, sizeof(g_EditorFolders.scenario), "%s/save/Scenario/", folder.c_str());
    std::memset(g_RecentFiles, 0, sizeof(g_RecentFiles));
    SetEditorScenarioSource(&source);
    SetEditorScenarioBackups(0);
    SetEditorDocumentShell(&shell);
    XxxSetMessageBoxAnswerer(AnswerBox, this);
  }
  // The document is closed first, while the shell, the source and the box answerer are still
  // installed, because closing can call back into them; QuerySaveChanges, for one, releases
  // textures through the shell. The entity types are a member of the fixture and so outlive this
  // close as well.
  void TearDown() override {
    if (g_pActiveDocument != nullptr) g_pActiveDocument->Close();
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    SetEditorDocumentShell(nullptr);
    SetEditorScenarioSource(nullptr);
    // A test may end with a save fault still set, as the failed-save test does with its commit
    // fault; left in place it would break saves of the tests after it.
    SetEditorScenarioSaveFault(EEditorSaveFault::kNone, 0);
    for (int i = 0; i < 14; ++i) CPlayer::Get(i)->ScenarioDefinition().dwType = savedKinds[i];
    for (int i = 0; i < 12; ++i)
      std::memcpy(CPlayer::Get(i)->ScenarioDefinition().adwSlotValues, savedTable[i], sizeof(savedTable[i]));
    std::memset(g_RecentFiles, 0, sizeof(g_RecentFiles));
    g_EditorFolders = savedFolders;
    g_bEditorReopenLast = false;
    fs::remove_all(folder);
  }

  // Kind 2 in slot 0 passes the save's check for a user controlled player and kind 3 in the others
  // does not. One change of slot 0 to 3 is therefore enough to make a save refuse.
  static void ApplyTestKinds() {
    CPlayer::Get(0)->ScenarioDefinition().dwType = 2;
    for (int i = 1; i < 14; ++i) CPlayer::Get(i)->ScenarioDefinition().dwType = 3;
  }
  // Makes a square scenario and leaves it as the active document. New's result is checked with
  // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns one; the pointer is thus returned after a failed New too. The test or TearDown
  // ends the document with Close.
  CEditorDocument* NewDocument(LONG size = 64) {
    auto* document = new CEditorDocument;
    const DWORD code = document->New(size, size, 0, 0, 0);
    EXPECT_EQ(code, XXX_OK);
    // A new scenario's slots start empty; these tests' scenarios have a
    // user-controlled player 0, as a designer would set it.
    ApplyTestKinds();
    return document;
  }
  std::string ScenarioPath(const char* name) const { return std::string(g_EditorFolders.scenario) + name; }
  // A file that cannot be opened gives an empty vector, not an error, so an equality check on two
  // missing files would pass.
  static std::vector<BYTE> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 public:
  // Public because AnswerBox is a free function and reaches them through the fixture pointer given
  // as its context.
  std::vector<SShownBox> boxes;
  int boxAnswer = IDOK;

 protected:
  // As a fixture member this is built before SetUp and destroyed after TearDown, so the types
  // exist for as long as a test's document can be open.
  CDocumentWorldTypes types;
  SEditorFolders savedFolders{};
  DWORD savedKinds[14] = {};
  DWORD savedTable[12][12] = {};
  fs::path folder;
  CDocumentFakeSource source;
  CTestShell shell;
};

// Replies with the same button to each box until the test changes boxAnswer. A null text or
// caption is stored as an empty string, because building a std::string from a null pointer is
// undefined.
int AnswerBox(void* context, HWND, LPCSTR text, LPCSTR caption, UINT type) {
  auto* test = static_cast<EditorScenarioDocumentTest*>(context);
  test->boxes.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", type});
  return test->boxAnswer;
}

TEST_F(EditorScenarioDocumentTest, NewScenarioIsUntitledAndItsFirstSaveAsksForThePath) {
  CEditorDocument* document = NewDocument();
  EXPECT_EQ(g_pActiveDocument, document);
  EXPECT_TRUE(document->IsUntitled());
  EXPECT_STREQ(document->m_strFileName.GetText(), "Untitled.scn");
  EXPECT_EQ(document->title, "Untitled.scn - Morventa Scenario Editor");
  ASSERT_EQ(document->GetMapCount(), 1);
  EXPECT_EQ(document->GetMap(0)->m_iWidth, 64);
  EXPECT_EQ(shell.loadedTexts, std::vector<std::string>{"Melee: 1"});
  document->MarkModified();
  EXPECT_EQ(document->title, "Untitled.scn * - Morventa Scenario Editor");

  shell.answer = ScenarioPath("x.scn");
  // Save(false) opens the dialog just because the document is untitled. On success the document
  // takes over the chosen file: "x.scn" becomes its file name, "x" its name, the modified mark is
  // gone and the path heads the recent files.
  ASSERT_TRUE(document->Save(false));
  ASSERT_EQ(shell.dialogs.size(), 1u);
  EXPECT_EQ(shell.dialogs[0], ScenarioPath("Untitled.scn"));
  EXPECT_EQ(shell.lastFilter, "Vorna Scenarios (.scn)|*.scn|All Files (*.*)|*.*||");
  EXPECT_EQ(shell.lastExtension, ".scn");
  EXPECT_EQ(document->title, "x.scn - Morventa Scenario Editor");
  EXPECT_FALSE(document->IsUntitled());
  EXPECT_FALSE(document->IsModified());
  EXPECT_STREQ(document->m_strName.GetText(), "x");
  EXPECT_STREQ(document->m_strPath.GetText(), ScenarioPath("x.scn").c_str());
  EXPECT_TRUE(fs::is_regular_file(ScenarioPath("x.scn")));
  EXPECT_EQ(std::string(g_RecentFiles[0]), ScenarioPath("x.scn"));

  // A plain save of a titled document asks nothing and makes a new GUID.
  const GUID first = document->m_ScenarioId;
  ASSERT_TRUE(document->Save(false));
  EXPECT_EQ(shell.dialogs.size(), 1u);
  EXPECT_NE(std::memcmp(&first, &document->m_ScenarioId, sizeof(GUID)), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(document->meter.IsActive());
}

TEST_F(EditorScenarioDocumentTest, MeterIsClosedAfterEveryStepAlsoAFailedOne) {
  ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  CEditorDocument* document = NewDocument();
  EXPECT_FALSE(document->meter.IsActive());
  shell.answer = ScenarioPath("m.scn");
  // Makes the save fail while writing, after the path was chosen, so the meter is checked on the
  // error path before the same document saves successfully.
  SetEditorScenarioSaveFault(EEditorSaveFault::kWrite, 0x80048806u);
  EXPECT_FALSE(document->Save(false));
  EXPECT_FALSE(document->meter.IsActive());
  SetEditorScenarioSaveFault(EEditorSaveFault::kNone, 0);
  ASSERT_TRUE(document->Save(false));
  // The file's stages went through the meter: it reached the end.
  EXPECT_EQ(document->meter.GetLastShown(), 100);
  EXPECT_FALSE(document->meter.IsActive());
  document->Close();
  auto* broken = new CEditorDocument;
  std::ofstream(ScenarioPath("b.scn"), std::ios::binary) << "no";
  // The document stays allocated after a failed Load, so it still has to be closed.
  EXPECT_NE(broken->Load("b.scn"), XXX_OK);
  EXPECT_FALSE(broken->meter.IsActive());
  broken->Close();
  WXShutdown();
}

TEST_F(EditorScenarioDocumentTest, DocumentOwnsItsWorldAndGivesBackThePreviousOne) {
  // This world exists before the document and shows what a close does to the current one. A new
  // document makes its own world current; closing it then leaves none, and this world does not
  // come back by itself, so MakeCurrent is called on it further down.
  CEditorWorldHolder outside;
  ASSERT_EQ(outside.Create(false), 0);
  const int holders = GetEditorWorldHolderCount();
  CEditorDocument* document = NewDocument();
  ASSERT_NE(document->worldHolder, nullptr);
  EXPECT_EQ(g_pCurrentWorldHolder, document->worldHolder);
  EXPECT_NE(g_pEditorWorld, nullptr);
  EXPECT_EQ(GetEditorWorldHolderCount(), holders + 1);
  // There is one mark for each cell of the map, 64 x 64 = 4096 here; closing the document empties
  // them, and the 16 x 16 document later gets 256.
  EXPECT_EQ(EditorCellMarks().size(), 64u * 64u);
  // Closed while its own world is current: none is current afterwards.
  document->Close();
  EXPECT_EQ(GetEditorWorldHolderCount(), holders);
  EXPECT_EQ(g_pCurrentWorldHolder, nullptr);
  EXPECT_EQ(g_pEditorWorld, nullptr);

  EXPECT_TRUE(EditorCellMarks().empty());
  // Closed while another is current: that one stays current.
  document = NewDocument(16);
  EXPECT_EQ(EditorCellMarks().size(), 16u * 16u);
  outside.MakeCurrent();
  document->Close();
  EXPECT_EQ(GetEditorWorldHolderCount(), holders);
  EXPECT_EQ(g_pCurrentWorldHolder, &outside);
  EXPECT_EQ(g_pEditorWorld, outside.GetWorld());
}

TEST_F(EditorScenarioDocumentTest, SavedScenarioLoadsAgainWithTheSameChunks) {
  CEditorDocument* document = NewDocument(32);
  shell.answer = ScenarioPath("round.scn");
  ASSERT_TRUE(document->Save(false));
  // Copied, because the saved bytes belong to the document that is closed on the next line.
  const std::vector<BYTE> saved(document->GetSavedData(), document->GetSavedData() + document->GetSavedSize());
  document->Close();
  EXPECT_EQ(g_pActiveDocument, nullptr);

  auto* loaded = new CEditorDocument;
  ASSERT_EQ(loaded->Load("round.scn"), XXX_OK);
  EXPECT_EQ(g_pActiveDocument, loaded);
  EXPECT_FALSE(loaded->IsUntitled());
  EXPECT_EQ(loaded->title, "round.scn - Morventa Scenario Editor");
  ASSERT_EQ(loaded->GetMapCount(), 1);
  EXPECT_EQ(loaded->GetMap(0)->m_iWidth, 32);
  EXPECT_STREQ(loaded->m_strName.GetText(), "round");
  EXPECT_EQ(shell.loadedTexts.back(), "Stored: 2");
  // Saved again with the script the trigger editor was given, as a save
  // takes it back.
  loaded->SetTriggerScript(shell.loadedTexts.back().c_str());
  // Runs the stream step directly instead of Save, which would also write the file and give the
  // document a new GUID.
  ASSERT_EQ(SaveEditorScenarioStream(*loaded), XXX_OK);
  const std::vector<BYTE> again(loaded->GetSavedData(), loaded->GetSavedData() + loaded->GetSavedSize());
  // The sizes must match before the loop, which indexes both vectors by the length of one.
  // Comparing byte by byte then reports the position of the first difference.
  ASSERT_EQ(again.size(), saved.size());
  for (std::size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], saved[i]) << i;
}

// An opened map's derived cell data (mean heights, slopes, the height range
// and the vertex normals) is what a full recomputation from its heights and
// cell flags gives, whichever step of the open computed it: a hilly map with
// flat, fixed and turned diagonal cells, and a flat map (stored without its
// heights).
TEST_F(EditorScenarioDocumentTest, AnOpenedMapsCellsFollowItsHeightsAndCellFlags) {
  for (const bool hilly : {true, false}) {
    SCOPED_TRACE(hilly ? "hilly" : "flat");
    // (The open before took the players of its file.)
    CPlayer::Get(0)->ScenarioDefinition().dwType = 2;
    for (int i = 1; i < 14; ++i) CPlayer::Get(i)->ScenarioDefinition().dwType = 3;
    CEditorDocument* document = NewDocument(32);
    CMap* made = document->GetMap(0);
    if (hilly) {
      // The bounds are inclusive because there is one more vertex than cells in each direction: 32
      // x 32 cells have 33 x 33 vertices. The remainder runs from 0 to 10, so heights run from 0
      // to 2.5 in steps of 0.25, which a float holds exactly. Vertex (3, 0) gives 21 % 11 = 10 and
      // so 2.5, the highest value expected at the end.
      for (LONG y = 0; y <= made->m_iHeight; ++y)
        for (LONG x = 0; x <= made->m_iWidth; ++x)
          made->GetVertex(x, y)->fHeight = static_cast<float>((x * 7 + y * 3) % 11) * 0.25f;
      // This flat cell and its neighbour (7, 6) meet at vertices (7, 6) and (7, 7); the second of
      // these is the corner whose two normals are compared after the open.
      made->GetCell(6, 6)->ucFlags |= MAP_CELL_FLAT;
      made->GetCell(7, 6)->ucFlags |= MAP_CELL_FLAT;
      made->GetCell(12, 10)->ucFlags |= MAP_CELL_FIXED_DIAGONAL;
      // The exclusive or turns the cell's diagonal whichever way it was set before, while the
      // flags above are simply switched on.
      made->GetCell(20, 20)->ucFlags ^= MAP_CELL_DIAGONAL;
    }
    shell.answer = ScenarioPath("cells.scn");
    ASSERT_TRUE(document->Save(false)) << (boxes.empty() ? std::string() : boxes.back().text);
    document->Close();

    ASSERT_EQ(EditorOpenScenario(ScenarioPath("cells.scn").c_str()), 0);
    ASSERT_NE(g_pActiveDocument, nullptr);
    CMap* map = g_pActiveDocument->GetMap(0);
    ASSERT_NE(map, nullptr);
    if (hilly) {
      ASSERT_NE(map->GetCell(6, 6)->ucFlags & MAP_CELL_FLAT, 0);
      // (The fixture shows the difference between the lights' normals and
      // the map's at a corner of the flat cells.)
      Vec3 lit, shown;
      map->GetVertexNormal(&lit, 7, 7, 0);
      map->GetVertexNormal(&shown, 7, 7, 1);
      ASSERT_NE(lit.y, shown.y);
    }
    // Copies of what the open produced, taken before RecalcCells writes its results into the same
    // map.
    const std::vector<SMapVertex> vertices(map->m_pVertices, map->m_pVertices + map->m_dwVertexCount);
    std::vector<SMapCellSummary> summaries;
    for (LONG y = 0; y < map->m_iHeight; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x) summaries.push_back(*map->GetCellSummary(x, y));
    const float lowest = map->m_fLowestHeight;
    const float highest = map->m_fHighestHeight;

    map->RecalcCells(nullptr, nullptr);
    // Compared as raw bytes, so a difference that a float comparison would pass over, such as 0.0
    // against -0.0, counts too.
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i)
      ASSERT_EQ(std::memcmp(&vertices[i], &map->m_pVertices[i], sizeof(SMapVertex)), 0) << "vertex " << i;
    std::size_t at = 0;
    // Walks the cells in the same row order in which the summaries were stored, so that the
    // running index and the cell stay in step.
    for (LONG y = 0; y < map->m_iHeight; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x, ++at) {
        ASSERT_EQ(summaries[at].fAvgHeight, map->GetCellSummary(x, y)->fAvgHeight) << x << "," << y;
        ASSERT_EQ(summaries[at].ucSlope, map->GetCellSummary(x, y)->ucSlope) << x << "," << y;
      }
    // Exact comparison is right for these floats: the same heights go through the same
    // computation, so no rounding difference is allowed for. The flat map must give 0 for its
    // highest point.
    EXPECT_EQ(lowest, map->m_fLowestHeight);
    EXPECT_EQ(highest, map->m_fHighestHeight);
    EXPECT_EQ(highest, hilly ? 2.5f : 0.0f);
    g_pActiveDocument->Close();
  }
}

TEST_F(EditorScenarioDocumentTest, LoadOfAMissingFileFailsWithItsCode) {
  auto* document = new CEditorDocument;
  EXPECT_NE(document->Load("missing.scn"), XXX_OK);
  document->Close();
  EXPECT_EQ(g_pActiveDocument, nullptr);
}

TEST_F(EditorScenarioDocumentTest, NoUserControlledPlayerRefusesTheSave) {
  CEditorDocument* document = NewDocument();
  CPlayer::Get(0)->ScenarioDefinition().dwType = 3;
  // A path is ready although no dialog is expected: the player check comes before the dialog, so
  // the list of dialogs stays empty and no file appears.
  shell.answer = ScenarioPath("none.scn");
  EXPECT_FALSE(document->Save(false));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "At least one user controlled player is required!");
  EXPECT_EQ(boxes[0].caption, "Can't save file");
  EXPECT_TRUE(shell.dialogs.empty());
  EXPECT_FALSE(fs::exists(ScenarioPath("none.scn")));

  // Kind 7 counts as user controlled too, also in the neutral slots' range.
  boxes.clear();
  // Slot 0 still has kind 3 here, so slot 13 alone makes the check pass.
  CPlayer::Get(13)->ScenarioDefinition().dwType = 7;
  EXPECT_TRUE(document->CheckUserPlayers());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EditorScenarioDocumentTest, UnknownAuthorAsksAndChangeLaterSaves) {
  CEditorDocument* document = NewDocument();
  document->m_strAuthor = "unknown";
  shell.answer = ScenarioPath("a.scn");
  shell.changeLater = false;
  EXPECT_FALSE(document->Save(false));
  EXPECT_EQ(shell.authorDialogs, 1);
  // The author question comes before the path dialog, so a refusal there leaves the save without
  // asking for a file. The second attempt passes the question and reaches the dialog, as the
  // document is still untitled.
  EXPECT_TRUE(shell.dialogs.empty());
  shell.changeLater = true;
  EXPECT_TRUE(document->Save(false));
  EXPECT_EQ(shell.authorDialogs, 2);
  EXPECT_TRUE(fs::exists(ScenarioPath("a.scn")));
}

TEST_F(EditorScenarioDocumentTest, CancelledDialogSavesNothing) {
  CEditorDocument* document = NewDocument();
  document->MarkModified();
  EXPECT_FALSE(document->Save(false));
  EXPECT_TRUE(document->IsUntitled());
  EXPECT_TRUE(document->IsModified());
  // An empty folder also shows that the cancelled save left no partial file behind.
  EXPECT_TRUE(fs::is_empty(g_EditorFolders.scenario));
}

TEST_F(EditorScenarioDocumentTest, FailedSaveKeepsTheOldFileTheNamesAndTheModifiedState) {
  CEditorDocument* document = NewDocument();
  shell.answer = ScenarioPath("keep.scn");
  ASSERT_TRUE(document->Save(false));
  const std::string keep = ScenarioPath("keep.scn");
  // Kept as a copy because a save into another folder changes this global, and the document's
  // folder is compared with the old value after the failure.
  const std::string oldFolder = g_EditorFolders.scenario;
  const std::vector<BYTE> before = ReadAll(keep);
  document->MarkModified();

  shell.answer = folder.string() + "/other/moved.scn";
  SetEditorScenarioSaveFault(EEditorSaveFault::kWrite, 0x80048806u);
  // Save(true) asks for a path although the document has one, and the fault strikes after the new
  // path was chosen. Name, path and folder must therefore still be those of keep.scn, and no
  // moved.scn may exist.
  EXPECT_FALSE(document->Save(true));
  EXPECT_STREQ(document->m_strFileName.GetText(), "keep.scn");
  EXPECT_STREQ(document->m_strPath.GetText(), keep.c_str());
  EXPECT_STREQ(document->m_strFolder.GetText(), oldFolder.c_str());
  EXPECT_TRUE(document->IsModified());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, XxxGetErrorText(0x80048806u));
  EXPECT_FALSE(fs::exists(folder / "other" / "moved.scn"));

  // A plain save after the failure writes the old file again.
  SetEditorScenarioSaveFault(EEditorSaveFault::kNone, 0);
  // This fault comes at the commit, so the save has a file to replace; the bytes of the earlier
  // successful save must still be on disk afterwards.
  SetEditorScenarioSaveFault(EEditorSaveFault::kCommit, 0x8004880Du);
  EXPECT_FALSE(document->Save(false));
  EXPECT_EQ(ReadAll(keep), before);
  EXPECT_TRUE(document->IsModified());
}

TEST_F(EditorScenarioDocumentTest, OfficialMapIsNotOverwritten) {
  CEditorDocument* document = NewDocument();
  const std::string official = ScenarioPath("official.scn");
  WriteOfficialMapPackage(official);
  const std::vector<BYTE> before = ReadAll(official);
  shell.answer = official;
  // The refusal depends on the file at the chosen path, not on the document, which is an ordinary
  // new scenario. It comes after the dialog, so the document must stay untitled and the target's
  // bytes unchanged.
  EXPECT_FALSE(document->Save(false));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Can't overwrite official map!\nYou should save with a different file name.");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(ReadAll(official), before);
  EXPECT_STREQ(document->m_strFileName.GetText(), "Untitled.scn");
  EXPECT_TRUE(document->IsUntitled());
}

TEST_F(EditorScenarioDocumentTest, RedirectFlagProposesTheSaveFolderAndSavesAs) {
  CEditorDocument* document = NewDocument();
  shell.answer = folder.string() + "/other/r.scn";
  ASSERT_TRUE(document->Save(false));
  // The dialog's folder became the current scenario folder.
  EXPECT_EQ(document->title, "r.scn - Morventa Scenario Editor");
  document->m_ucOption9500 = 1;
  // ScenarioPath follows the folder global, which has been the "other" folder since the first
  // save, so r2.scn is written next to r.scn.
  shell.answer = ScenarioPath("r2.scn");
  ASSERT_TRUE(document->Save(false));
  ASSERT_EQ(shell.dialogs.size(), 2u);
  // The document has a path, yet the flag makes a plain save ask, and it proposes the "Scenario"
  // folder below the save folder instead of the folder of r.scn. A successful save clears the flag
  // again.
  EXPECT_EQ(shell.dialogs[1], std::string(g_EditorFolders.save) + "Scenario/r.scn");
  EXPECT_EQ(document->m_ucOption9500, 0);
  EXPECT_TRUE(fs::exists(ScenarioPath("r2.scn")));
}

TEST_F(EditorScenarioDocumentTest, TitleShowsThePathOutsideTheScenarioFolder) {
  CEditorDocument* document = NewDocument();
  const std::string other = folder.string() + "/other/";
  document->UpdateTitle("y.scn", other.c_str(), (other + "y.scn").c_str(), true);
  EXPECT_EQ(document->title, other + "y.scn * - Morventa Scenario Editor");
  // The scenario folder in other letter case and separators is the same.
  std::string same = g_EditorFolders.scenario;
  // Turns "/tmp/a/" into "\TMP\A\", for example. The cast to unsigned char is needed because
  // toupper is undefined for negative values other than EOF, which a plain char may hold.
  for (char& c : same) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  document->UpdateTitle("y.scn", same.c_str(), "ignored", false);
  EXPECT_EQ(document->title, "y.scn - Morventa Scenario Editor");
  document->UpdateTitle("", "", "", false);
  EXPECT_EQ(document->title, "Morventa Scenario Editor");
}

TEST_F(EditorScenarioDocumentTest, QuerySaveChangesAsksOnlyWhenModified) {
  CEditorDocument* document = NewDocument();
  // This call leaves the document open, as the lines below go on using it; the later calls pass
  // false as the second argument, and the document is closed when the answer allows it.
  EXPECT_TRUE(document->QuerySaveChanges(false, true, false));
  EXPECT_TRUE(boxes.empty());

  document->MarkModified();
  boxAnswer = IDCANCEL;
  EXPECT_FALSE(document->QuerySaveChanges(true, false, false));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Save changes?");
  EXPECT_EQ(boxes[0].caption, "Scenario");
  EXPECT_EQ(boxes[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(g_pActiveDocument, document);

  // Yes with a cancelled save dialog keeps the document.
  boxAnswer = IDYES;
  // Yes leads into a save, and the untitled document needs a path; the shell's answer is still
  // empty, so the dialog counts as cancelled and the result is false.
  EXPECT_FALSE(document->QuerySaveChanges(true, false, false));
  EXPECT_EQ(g_pActiveDocument, document);

  shell.answer = ScenarioPath("q.scn");
  ASSERT_TRUE(document->Save(false));
  document->MarkModified();
  boxes.clear();
  boxAnswer = IDNO;
  // Quitting (no flag) closes a titled document to be reopened.
  EXPECT_TRUE(document->QuerySaveChanges(false, false, false));
  ASSERT_EQ(boxes.size(), 1u);
  // A titled document is named by its full path in the question, while the untitled one above was
  // asked about with "Save changes?" alone.
  EXPECT_EQ(boxes[0].text, "Save changes to " + ScenarioPath("q.scn") + "?");
  EXPECT_EQ(g_pActiveDocument, nullptr);
  EXPECT_TRUE(g_bEditorReopenLast);
  // The two refused attempts must not have released textures: the count of 1 comes from the close
  // that went through.
  EXPECT_EQ(shell.textureReleases, 1);
}

TEST_F(EditorScenarioDocumentTest, CloseCommandAndUntitledDocumentsAreNotReopened) {
  CEditorDocument* document = NewDocument();
  shell.answer = ScenarioPath("c.scn");
  ASSERT_TRUE(document->Save(false));
  // Set to true before both calls, so that the false found afterwards must have been written by
  // the call. The second call quits in the way that marks a titled document for reopening, but an
  // untitled one has no file to reopen.
  g_bEditorReopenLast = true;
  EXPECT_TRUE(document->QuerySaveChanges(true, false, false));
  EXPECT_FALSE(g_bEditorReopenLast);
  document = NewDocument();
  g_bEditorReopenLast = true;
  EXPECT_TRUE(document->QuerySaveChanges(false, false, false));
  EXPECT_FALSE(g_bEditorReopenLast);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EditorScenarioDocumentTest, MissingTriggerFilesRefuseNew) {
  shell.triggerFilesResult = 0x80048806u;
  auto* document = new CEditorDocument;
  EXPECT_EQ(document->New(64, 64, 0, 0, 0), 0x80048806u);
  document->Close();
  EXPECT_EQ(g_pActiveDocument, nullptr);
}

TEST_F(EditorScenarioDocumentTest, ViewShowsTheMapsAndKeepsItsCameraForUndo) {
  CEditorDocument* document = NewDocument(16);
  CEditorView* view = document->GetView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->CameraRecords().size(), 1u);
  EXPECT_EQ(view->CameraRecords()[0].map, document->GetMap(0));
  EXPECT_EQ(view->GetMap(), document->GetMap(0));
  EXPECT_EQ(view->ShownMapIndex(), 0);
  view->SetCameraPosition(3.0f, 0.0f, 4.0f);
  float point[3] = {};
  // Starts at -1, so the 0 expected below proves that the index of the shown map was written.
  std::int32_t map = -1;
  document->SaveViewState(point, &map);
  EXPECT_EQ(point[0], 3.0f);
  EXPECT_EQ(point[2], 4.0f);
  EXPECT_EQ(map, 0);
  view->SetCameraPosition(9.0f, 0.0f, 9.0f);
  document->RestoreViewState(point, 5);  // no such map: the shown one stays
  // The camera target is restored to the saved 3 even though the map index was not usable, so the
  // two parts of the view state are applied independently.
  EXPECT_EQ(view->Camera().m_vTarget.x, 3.0f);
  EXPECT_EQ(view->ShownMapIndex(), 0);
}

TEST_F(EditorScenarioDocumentTest, MapSizeFromOneToTheLargest) {
  // Both sides must lie from 1 to 512 and are checked separately: 513 fails in either place, while
  // 512 x 8 is accepted. A refused document is closed in the same way as an accepted one.
  const struct {
    LONG width, height;
    DWORD expected;
  } cases[] = {{0, 64, XXX_E_FAIL}, {64, 0, XXX_E_FAIL}, {-1, 64, XXX_E_FAIL}, {513, 64, XXX_E_FAIL},
               {64, 513, XXX_E_FAIL}, {1, 1, XXX_OK},      {512, 8, XXX_OK}};
  for (const auto& c : cases) {
    auto* document = new CEditorDocument;
    EXPECT_EQ(document->New(c.width, c.height, 0, 0, 0), c.expected) << c.width << " x " << c.height;
    if (c.expected == XXX_OK) EXPECT_EQ(document->GetMap(0)->m_iWidth, c.width);
    document->Close();
  }
  EXPECT_EQ(g_pActiveDocument, nullptr);
}

TEST_F(EditorScenarioDocumentTest, CameraNamesAndIds) {
  CEditorDocument* document = NewDocument();
  EXPECT_TRUE(document->IsCameraNameFree("Unnamed camera"));
  SScenarioCamera camera;
  camera.strName = "Unnamed camera";
  camera.dwNumber = 1;
  document->m_Cameras.push_back(camera);
  EXPECT_FALSE(document->IsCameraNameFree("Unnamed camera"));
  // Names are compared as a whole: neither a longer name that begins with the taken one nor one
  // cut short by a letter counts as used.
  EXPECT_TRUE(document->IsCameraNameFree("Unnamed camera #2"));
  EXPECT_TRUE(document->IsCameraNameFree("Unnamed camer"));
  EXPECT_FALSE(document->IsCameraIdFree(1));
  EXPECT_TRUE(document->IsCameraIdFree(2));
}

struct SProximityCase {
  LONG x0, y0, x1, y1;
  bool secondOnOtherMap;
  // Written as an x of -1, which marks a slot without a start location.
  bool secondMissing;
  LONG expected;
};

TEST_F(EditorScenarioDocumentTest, ProximityTableFromNormalisedDistances) {
  CEditorDocument* document = NewDocument(100);
  const DWORD mapId = document->GetMap(0)->m_dwMapId;
  const SProximityCase cases[] = {
      {0, 0, 60, 0, false, false, 1},  {0, 0, 50, 0, false, false, 1}, {0, 0, 70, 0, false, false, 0},
      {0, 0, 30, 40, false, false, 1}, {0, 0, 30, 30, false, false, 2}, {10, 10, 10, 10, false, false, 2}, {0, 0, 49, 0, false, false, 2},
      {0, 0, 10, 0, true, false, 0},   {0, 0, 10, 0, false, true, 0},
  };
  // On the 100 x 100 map a distance of 49 gives 2 and 50 gives 1. The offset (30, 40) is 50 long
  // and gives 1, (30, 30) is about 42.4 long and gives 2; 60 still gives 1, and 70 gives 0. A
  // missing location or one on another map gives 0 even at distance 10.
  for (const SProximityCase& c : cases) {
    // Clears the row before, so that slots 2 and 5 are the only ones placed and the other slots
    // must read 0.
    for (SStartLocation& location : document->m_aStartLocations) location = SStartLocation{};
    document->m_aStartLocations[2] = {c.x0, c.y0, mapId};
    // Adding 77 merely makes an id that differs from this map's own.
    document->m_aStartLocations[5] = {c.secondMissing ? -1 : c.x1, c.y1, c.secondOnOtherMap ? mapId + 77 : mapId};
    document->CheckStartLocations(false);
    EXPECT_EQ(LONG(CPlayer::Get(2)->ScenarioDefinition().adwSlotValues[5]), c.expected) << c.x1 << "," << c.y1;
    // The relation is stored in both directions, so slot 5 must hold the same value for slot 2; a
    // slot's entry for itself stays 0.
    EXPECT_EQ(LONG(CPlayer::Get(5)->ScenarioDefinition().adwSlotValues[2]), c.expected) << c.x1 << "," << c.y1;
    EXPECT_EQ(CPlayer::Get(2)->ScenarioDefinition().adwSlotValues[2], 0u);
    EXPECT_EQ(CPlayer::Get(0)->ScenarioDefinition().adwSlotValues[2], 0u);
  }

  // The fixed-relations option keeps the stored table unless forced.
  document->m_aStartLocations[2] = {0, 0, mapId};
  document->m_aStartLocations[5] = {90, 0, mapId};
  // Put in by hand against the distance: 90 cells would give 0. A 2 that survives shows that the
  // table was kept, and the 0 after the forced call shows that it was computed anew.
  CPlayer::Get(2)->ScenarioDefinition().adwSlotValues[5] = 2;
  document->m_ucPlayerSetupOption = 1;
  document->CheckStartLocations(false);
  EXPECT_EQ(CPlayer::Get(2)->ScenarioDefinition().adwSlotValues[5], 2u);
  document->CheckStartLocations(true);
  EXPECT_EQ(CPlayer::Get(2)->ScenarioDefinition().adwSlotValues[5], 0u);
}

TEST_F(EditorScenarioDocumentTest, OpenScenarioByPathReplacesTheDocument) {
  CEditorDocument* first = NewDocument();
  shell.answer = folder.string() + "/other/o.scn";
  ASSERT_TRUE(first->Save(false));
  // The save has moved the current folder to "other"; it is put back so that the check below
  // proves that the open itself switched it.
  std::snprintf(g_EditorFolders.scenario, sizeof(g_EditorFolders.scenario), "%s/save/Scenario/", folder.c_str());

  // The unmodified document is replaced without a question, so first must not be used after this
  // line.
  ASSERT_EQ(EditorOpenScenario((folder.string() + "/other/o.scn").c_str()), 0);
  ASSERT_NE(g_pActiveDocument, nullptr);
  EXPECT_STREQ(g_pActiveDocument->m_strFileName.GetText(), "o.scn");
  EXPECT_EQ(std::string(g_EditorFolders.scenario), folder.string() + "/other/");
  EXPECT_EQ(g_pActiveDocument->title, "o.scn - Morventa Scenario Editor");
  EXPECT_TRUE(g_bEditorReopenLast);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EditorScenarioDocumentTest, OpenOfABrokenFileShowsItsCodeAndLeavesNoDocument) {
  const std::string broken = ScenarioPath("broken.scn");
  std::ofstream(broken, std::ios::binary) << "not a package";
  // A failed open gives -1, whereas an open cancelled in the save question gives 0, as the next
  // test shows.
  EXPECT_EQ(EditorOpenScenario(broken.c_str()), -1);
  EXPECT_EQ(g_pActiveDocument, nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
}

TEST_F(EditorScenarioDocumentTest, OpenCancelledInTheQuestionKeepsTheDocument) {
  CEditorDocument* document = NewDocument();
  document->MarkModified();
  boxAnswer = IDCANCEL;
  // The file does not exist, yet there is no error: the question about the open document comes
  // first, and Cancel ends the command before the path is used.
  EXPECT_EQ(EditorOpenScenario(ScenarioPath("whatever.scn").c_str()), 0);
  EXPECT_EQ(g_pActiveDocument, document);
}

TEST_F(EditorScenarioDocumentTest, NewScenarioRefusedByMissingTriggerFilesKeepsRunning) {
  shell.triggerFilesResult = 0x80048806u;
  // Unlike the document's own New, the command also shows the error text in a box and leaves no
  // document to close, so it can simply be tried again once the files load.
  EXPECT_EQ(EditorNewScenario(64, 64, 0, 0, 0), 0x80048806u);
  EXPECT_EQ(g_pActiveDocument, nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, XxxGetErrorText(0x80048806u));
  shell.triggerFilesResult = XXX_OK;
  EXPECT_EQ(EditorNewScenario(16, 16, 0, 0, 0), XXX_OK);
  ASSERT_NE(g_pActiveDocument, nullptr);
  EXPECT_FALSE(EditorSaveActive(false));  // the dialog is cancelled
}

TEST_F(EditorScenarioDocumentTest, NewCommandAsksOnceThenMakesTheChosenSize) {
  CEditorDocument* document = NewDocument();
  document->MarkModified();
  boxAnswer = IDCANCEL;
  EditorNewScenarioDialog();
  // The question about changes precedes the size dialog, so Cancel there means that the dialog is
  // not reached.
  EXPECT_EQ(shell.newDialogs, 0);
  EXPECT_EQ(g_pActiveDocument, document);

  // The dialog cancelled: the document stays.
  boxAnswer = IDNO;
  EditorNewScenarioDialog();
  EXPECT_EQ(shell.newDialogs, 1);
  // Answering No does not drop the changes at once; the old document is closed only when a size
  // has been chosen.
  EXPECT_EQ(g_pActiveDocument, document);

  boxes.clear();
  shell.newSize = 32;
  EditorNewScenarioDialog();
  EXPECT_EQ(boxes.size(), 1u);  // asked once, not again when closing
  ASSERT_NE(g_pActiveDocument, nullptr);
  EXPECT_EQ(g_pActiveDocument->GetMap(0)->m_iWidth, 32);
  EXPECT_FALSE(g_bEditorReopenLast);
}

TEST_F(EditorScenarioDocumentTest, OutOfVideoMemoryHasItsAdvice) {
  EditorErrorBox(0x80049004u);
  ASSERT_EQ(boxes.size(), 1u);
  // Searching backwards from position 0 can match just at the start, so this tests the beginning
  // of the text.
  EXPECT_EQ(boxes[0].text.rfind("Out of video memory.\n\nYou may increase Morventa Scenario Editor performance", 0), 0u);
  EXPECT_NE(boxes[0].text.find("and restart Scenario Editor."), std::string::npos);
}

}  // namespace

TEST_F(EditorScenarioDocumentTest, NewScenarioPlayersTakeTheSlotDefaultsNotThePreviousScenarios) {
  // What the slots are called and coloured when nothing has set them.
  ResetPlayerTable();
  std::vector<std::string> defaults;
  std::vector<LONG> colours;
  // The defaults are read from the reset table instead of being written into the test, which thus
  // holds whatever the slots are called.
  for (int i = 0; i < 14; ++i) {
    defaults.emplace_back(CPlayer::Get(i)->GetName());
    colours.push_back(CPlayer::Get(i)->GetColorId());
  }
  // The scenario open before named and coloured its players.
  CEditorDocument* first = NewDocument();
  CPlayer::Get(0)->SetName("Ada");
  CPlayer::Get(1)->SetName("Meadow Lord");
  CPlayer::Get(1)->SetColorId(5);
  first->Close();

  CEditorDocument* document = NewDocument();
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(std::string(CPlayer::Get(i)->GetName()), defaults[static_cast<std::size_t>(i)]) << "slot " << i;
    EXPECT_EQ(CPlayer::Get(i)->GetColorId(), colours[static_cast<std::size_t>(i)]) << "slot " << i;
  }
  EXPECT_NE(std::string(CPlayer::Get(1)->GetName()), "Meadow Lord");
  document->Close();
}

// A new scenario's map is known by the unique number of its dimension in
// the world, never by 0, which the scenario file reads as "no map": start
// locations set on it come back through the game's reader as set, on that
// map. A second new scenario's map has its own dimension and id again.
TEST_F(EditorScenarioDocumentTest, NewMapIsKnownByItsDimensionsNumberAndKeepsItsStartLocations) {
  for (const char* name : {"first.scn", "second.scn"}) {
    SCOPED_TRACE(name);
    CEditorDocument* document = NewDocument(48);
    CMap* map = document->GetMap(0);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->m_dwMapId, 0u);
    ASSERT_NE(g_pEditorWorld, nullptr);
    // The map's own entity id gives the slot in the world. A slot number alone could belong to
    // another entity, so the unique number is compared as well.
    SEntity* dimension = g_pEditorWorld->GetAt(map->m_eidOwn.wId);
    ASSERT_TRUE(g_pEditorWorld->IsInUse(dimension));
    EXPECT_EQ(dimension->Id.uqId, map->m_eidOwn.uqId);
    EXPECT_EQ(dimension->Id.kind, kEditorDimensionKind);
    EXPECT_EQ(map->m_dwMapId, dimension->Id.uqId);
    DimensionGrid* grid = g_pEditorWorld->GetDimensionGrid(dimension);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetMap(), map);
    EXPECT_EQ(grid->GetMapId(), map->m_dwMapId);
    EXPECT_EQ(document->FindMapById(map->m_dwMapId), map);

    // Two start locations, as the start-location tool sets them: the cell
    // and the id of the map shown.
    document->m_aStartLocations[0] = {30, 31, map->m_dwMapId};
    document->m_aStartLocations[1] = {17, 12, map->m_dwMapId};
    shell.answer = ScenarioPath(name);
    ASSERT_TRUE(document->Save(false));
    // Copied before Close, after which the map must not be touched.
    const DWORD mapId = map->m_dwMapId;
    document->Close();

    // Reads the file with the game's scenario class instead of the editor's document, so the id
    // and the locations are checked as the game gets them.
    CScenario game(false);
    ASSERT_EQ(game.LoadFromFile(ScenarioPath(name).c_str(), nullptr, 0), XXX_OK);
    ASSERT_EQ(game.GetMapCount(), 1);
    EXPECT_EQ(game.GetFirstMap()->m_dwMapId, mapId);
    const struct {
      int slot;
      LONG x, y;
    } expected[] = {{0, 30, 31}, {1, 17, 12}, {2, -1, 0}};
    // Slots 0 and 1 must come back with their cells and the map's id. Slot 2 was not set and must
    // read -1 as its x; its other fields are then skipped.
    for (const auto& e : expected) {
      const SStartLocation& start = game.m_aStartLocations[e.slot];
      EXPECT_EQ(start.iX, e.x) << "slot " << e.slot;
      if (e.x == -1) continue;
      EXPECT_EQ(start.iY, e.y) << "slot " << e.slot;
      EXPECT_EQ(start.dwMapId, mapId) << "slot " << e.slot;
      EXPECT_EQ(game.FindMapById(start.dwMapId), game.GetFirstMap()) << "slot " << e.slot;
    }
  }
}
