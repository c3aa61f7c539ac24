// The editor's reader of scenario packages: the input as a package through
// the editor's load and the preparation for editing, and as a bare chunk
// stream through the editor's stream reader. A scenario that loads is saved
// with the editor's writer and loaded again, and must give the same
// top-level items. Seeds: packages and streams of the editor's writer with
// two maps, sparse and dense base heights, and hand-made streams of each
// item the editor adds (base height chunks, per-player types, referenced
// types, a newer version, the developer-only flag, a stack block of cliff
// squares with every kind of stored stack), and the sample scenario as the
// editor saved it (editor/tests/fixtures/CinderFordSaved.scn). The cliff
// squares' levels come from a small tileset of two levels bound for the
// run, so that stored ids turn into squares.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/terrain/CliffModel.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzTarget.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/MapChunk.h"
#include "world/scenario/Scenario.h"

namespace {

// Writes back what the scenario keeps; no world, no lights.
class CKeepingSource : public IEditorScenarioSource {
 public:
  explicit CKeepingSource(CScenario& scenario) : m_Scenario(scenario) {}
  const char* GetTriggerText() override { return m_Scenario.GetTriggerScript(); }
  void CollectEntities(std::vector<SEditorEntityInfo>& out) override {
    out = {{100, 1, 3, 2, 1}, {200, 2, 1, 3, 1}};
  }
  int GetEntityTypeCount() override { return 4; }
  void WriteTypeOverrides(std::vector<BYTE>& out) override { out = m_Scenario.m_EntityTypeData; }
  void WriteEntityList(std::vector<BYTE>& out) override { out = m_Scenario.m_PlacedEntities; }
  void RecalcLights(CEditorMap&) override {}
  bool HasCliffEntityInCell(CEditorMap&, LONG x, LONG y) override { return ((x + y) & 3) == 0; }

 private:
  CScenario& m_Scenario;
};

int AnswerOk(void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// The tileset whose levels the cliff squares name: rock (170918) and water
// (237050049), bound while an input runs.
constexpr DWORD kRockId = 170918u;
constexpr DWORD kWaterId = 237050049u;
class CCliffLevels {
 public:
  CCliffLevels() {
    table_.SetNumLevels(2);
    table_.SetNumTilesets(1);
    const DWORD ids[2] = {kRockId, kWaterId};
    for (int i = 0; i < 2; ++i) {
      table_.GetLevel(i)->dwId = ids[i];
      table_.GetLevel(i)->fHeight = i == 0 ? 1.5f : -1.0f;
      table_.GetTileset(0)->LevelReferences.Add(table_.GetLevel(i));
    }
    BindCliffTileset(table_.GetTileset(0), &table_);
  }
  ~CCliffLevels() { UnbindCliffTileset(); }
  CCliffLevels(const CCliffLevels&) = delete;
  CCliffLevels& operator=(const CCliffLevels&) = delete;

 private:
  CTilesetTable table_;
};

std::vector<DWORD> TopLevelIds(const BYTE* data, DWORD size) {
  std::vector<DWORD> ids;
  CMemoryStream input;
  input.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar;
  ar.SetStream(&input);
  if (!ar.ReadHeader()) {
    DWORD chunk = 0;
    while (DWORD id = ar.ReadChunkHeader(&chunk)) {
      ids.push_back(id);
      ar.SkipChunk();
    }
  }
  ar.SetStream(nullptr);
  return ids;
}

// Saves the loaded scenario and loads the stream again: the same items.
void CheckResave(CScenario& scenario, CKeepingSource& source) {
  SetEditorScenarioSource(&source);
  if (static_cast<LONG>(SaveEditorScenarioStream(scenario)) < 0) return;
  const std::vector<BYTE> first(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
  CScenario again(false);
  CKeepingSource againSource(again);
  SetEditorScenarioSource(&againSource);
  const DWORD code = LoadEditorScenarioStream(again, first.data(), static_cast<DWORD>(first.size()));
  if (static_cast<LONG>(code) < 0 || again.GetMapCount() != scenario.GetMapCount()) std::abort();
  if (static_cast<LONG>(SaveEditorScenarioStream(again)) < 0) std::abort();
  if (TopLevelIds(first.data(), static_cast<DWORD>(first.size())) != TopLevelIds(again.GetSavedData(), again.GetSavedSize()))
    std::abort();
}

bool ReadPackage(const std::uint8_t* data, std::size_t size) {
  CScenario scenario(false);
  CKeepingSource source(scenario);
  SetEditorScenarioSource(&source);
  const DWORD code = LoadEditorScenarioFromMemory(scenario, data, static_cast<DWORD>(size));
  if (static_cast<LONG>(code) < 0) return false;
  scenario.PrepareForEditing(0);
  CheckResave(scenario, source);
  return true;
}

bool ReadStream(const std::uint8_t* data, std::size_t size) {
  CScenario scenario(false);
  CKeepingSource source(scenario);
  SetEditorScenarioSource(&source);
  const DWORD code = LoadEditorScenarioStream(scenario, data, static_cast<DWORD>(size));
  if (static_cast<LONG>(code) < 0) return false;
  scenario.PrepareForEditing(1);
  CheckResave(scenario, source);
  return true;
}

FuzzBytes Bytes(CMemoryStream& stream) {
  return FuzzBytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A stream of the header (required, version), the settings and the items
// the callback writes.
template <class F>
FuzzBytes HandMade(DWORD required, DWORD version, F items) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  const DWORD words[4] = {0, 0, required, version};
  ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  ar.BeginBlock(kScenarioChunkSettings);
  ar.WriteChunk(kSettingsName, "Seed", 5);
  ar.EndBlock();
  items(ar);
  ar.Close();
  ar.SetStream(nullptr);
  return Bytes(stream);
}

}  // namespace

VORNA_FUZZ_TARGET(editor_scenario) {
  XxxSetMessageBoxAnswerer(&AnswerOk, nullptr);
  const CCliffLevels levels;
  bool accepted = false;
  try {
    accepted = ReadPackage(data, size);
  } catch (CXxxCException&) {
  }
  try {
    accepted = ReadStream(data, size) || accepted;
  } catch (CXxxCException&) {
  }
  SetEditorScenarioSource(nullptr);
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  if (accepted) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(editor_scenario) {
  FuzzSeeds seeds;
  const CCliffLevels levels;
  CScenario scenario(false);
  CKeepingSource source(scenario);
  SetEditorScenarioSource(&source);
  scenario.SetTriggerScript("Create Type: 12 in: 3 Type 5 ");
  scenario.m_ExtraSoundIds = {0x5000};
  scenario.m_LocalisationFiles["German.xml"] = {1, 2, 3};
  auto* sparse = new CEditorMap(16, 16, &scenario);
  sparse->m_dwMapId = 1;
  sparse->m_BaseHeights[20] = 1.0f;
  scenario.AppendMap(sparse);
  auto* dense = new CEditorMap(8, 8, &scenario);
  dense->m_dwMapId = 2;
  for (float& h : dense->m_BaseHeights) h = -2.5f;
  scenario.AppendMap(dense);
  // Cliff squares: two equal stacks (the second stored by index), the ramp,
  // and the alternative look.
  for (LONG x : {1, 3, 9}) {
    SCliffSquare* square = MapCliffSquare(sparse, x, 1);
    square->PushHandle(1);
    square->PushHandle(2);
    CopyMasterToSiblings(sparse, x, 1);
  }
  MapCliffSquare(sparse, 5, 5)->PushHandle(kRampLevelHandle);
  MapCliffSquare(sparse, 7, 5)->PushHandle(1);
  MapCliffSquare(sparse, 7, 5)->flags = kCliffSquareAltLook;
  try {
    if (static_cast<LONG>(SaveEditorScenarioStream(scenario)) >= 0) {
      seeds.emplace_back(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
      const std::vector<BYTE> package = BuildEditorScenarioPackage(scenario);
      seeds.emplace_back(package.begin(), package.end());
    }
  } catch (CXxxCException&) {
  }
  SetEditorScenarioSource(nullptr);
  // The sample scenario as the editor saved it in the tests' session.
  {
    std::ifstream in(VornaSourcePath("/editor/tests/fixtures/CinderFordSaved.scn"), std::ios::binary);
    const std::vector<BYTE> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!saved.empty()) seeds.push_back(saved);
  }
  // Hand-made items: a map with a sparse and a short dense base chunk, the
  // per-player and referenced types, a newer file, the developer flag.
  seeds.push_back(HandMade(23, 25, [](CChunkArchive& ar) {
    ar.BeginBlock(kMapChunk);
    BYTE create[48] = {8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 'M', 0};
    ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
    std::vector<BYTE> heights(81 * 4, 0);
    ar.WriteChunk(kMapChunkHeights, heights.data(), static_cast<DWORD>(heights.size()));
    const BYTE sparseRecords[12] = {1, 0, 1, 0, 0x8F, 0x02, 9, 0, 0, 0, 1, 0};
    ar.WriteChunk(kMapChunkEditorSparse, sparseRecords, sizeof(sparseRecords));
    std::vector<BYTE> shortDense(80 * 2, 0x11);
    ar.WriteChunk(kMapChunkEditorDense, shortDense.data(), static_cast<DWORD>(shortDense.size()));
    ar.EndBlock();
    ar.BeginBlock(kScenarioChunkPlayerTypes);
    const BYTE slot = 3;
    ar.WriteChunk(10, &slot, 1);
    const DWORD ids[2] = {100, 200};
    ar.WriteChunk(20, ids, sizeof(ids));
    ar.EndBlock();
    ar.WriteChunk(kScenarioChunkNeededTypes, ids, sizeof(ids));
  }));
  // A stack block made by hand for an 8 x 8 map: water on rock with the
  // mark, the same by the index of cell 9, an empty stack, the ramp, an id
  // no tileset lists, and a stack naming a later position (refused).
  seeds.push_back(HandMade(23, 25, [](CChunkArchive& ar) {
    ar.BeginBlock(kMapChunk);
    BYTE create[48] = {8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 'C', 0};
    ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
    ar.BeginBlock(kMapChunkStacks);
    const BYTE rockWater[9] = {2, 0xA6, 0x9B, 0x02, 0x00, 0xC1, 0x18, 0x21, 0x0E};
    const BYTE mark = 1;
    const BYTE earlier[4] = {9, 0, 0, 0};
    const BYTE ramp[5] = {1, 1, 0, 0, 0};
    const BYTE unknown[5] = {1, 0x31, 0xD4, 0, 0};
    const BYTE later[4] = {43, 0, 0, 0};
    ar.BeginBlock(30);
    ar.WriteChunk(20, rockWater, sizeof(rockWater));
    ar.WriteChunk(40, &mark, 1);
    ar.EndBlock();
    ar.BeginBlock(30);
    ar.WriteChunk(30, earlier, sizeof(earlier));
    ar.EndBlock();
    ar.BeginBlock(30);
    ar.EndBlock();
    ar.BeginBlock(30);
    ar.WriteChunk(20, ramp, sizeof(ramp));
    ar.EndBlock();
    ar.BeginBlock(30);
    ar.WriteChunk(20, unknown, sizeof(unknown));
    ar.EndBlock();
    ar.EndBlock();
    ar.EndBlock();
    ar.BeginBlock(kMapChunk);
    ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
    ar.BeginBlock(kMapChunkStacks);
    ar.BeginBlock(30);
    ar.WriteChunk(30, later, sizeof(later));
    ar.EndBlock();
    ar.EndBlock();
    ar.EndBlock();
  }));
  seeds.push_back(HandMade(25, 26, [](CChunkArchive&) {}));
  seeds.push_back(HandMade(23, 25, [](CChunkArchive& ar) {
    ar.BeginBlock(kScenarioChunkSettings);
    const BYTE flag = 1;
    ar.WriteChunk(kSettingsDeveloperOnly, &flag, 1);
    ar.EndBlock();
  }));
  return seeds;
}
