#include "editor/data/EditorScenarioFile.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxVersion.h"
#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/data/ProgressMeter.h"
#include "editor/terrain/CliffSquareStacks.h"
#include "files/AtomicFile.h"
#include "files/ChunkArchive.h"
#include "files/FileUtils.h"
#include "files/VrnFileException.h"
#include "files/XxxFileHeader.h"
#include "files/XxxLanguage.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/MapChunk.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioChunkIo.h"
#include "world/scenario/ScenarioPackage.h"

const GUID kEditorFileAppUuid = {0x4C0C542C, 0x301B, 0x4694, {0xB5, 0x85, 0x87, 0x0E, 0x66, 0x79, 0x26, 0xBC}};

namespace {

IEditorScenarioSource* g_pSource = nullptr;
int g_iBackups = 0;
HWND g_Owner = nullptr;
CProgressMeter* g_pMeter = nullptr;
EEditorSaveFault g_Fault = EEditorSaveFault::kNone;
DWORD g_dwFaultCode = 0;

bool IsFailure(DWORD code) { return static_cast<LONG>(code) < 0; }
// The header reader's result for a newer file that may still be read.
constexpr DWORD kScenarioNewerMinor = 0x80048817u;

// A fault a test asked for, once.
void InjectFault(EEditorSaveFault where) {
  if (g_Fault != where) return;
  g_Fault = EEditorSaveFault::kNone;
  throw CVrnException(g_dwFaultCode);
}

// The map block's additions: the editor's maps, the base heights after the
// heights chunk, and their readers.
class CEditorMapChunks : public IMapChunkExtension {
 public:
  CMap* CreateMap(LONG width, LONG height, SMapChainOwner* scenario) override {
    return new CEditorMap(width, height, scenario);
  }
  void WriteAfterHeights(CChunkArchive& ar, CMap& map) override {
    if (auto* editorMap = dynamic_cast<CEditorMap*>(&map)) WriteBaseHeights(ar, *editorMap);
  }
  void OnHeightsRead(CMap& map) override {
    auto* editorMap = dynamic_cast<CEditorMap*>(&map);
    if (editorMap == nullptr) return;
    editorMap->m_BaseHeights.resize(map.m_dwVertexCount);
    for (DWORD i = 0; i < map.m_dwVertexCount; ++i) editorMap->m_BaseHeights[i] = map.m_pVertices[i].fHeight;
  }
  // The stack block's stacks are the editor map's cliff squares.
  bool OwnsStacks(const CMap& map) override {
    const auto* editorMap = dynamic_cast<const CEditorMap*>(&map);
    return editorMap != nullptr && editorMap->m_CliffSquares.size() == map.m_dwCellCount;
  }
  void GetStoredStack(const CMap& map, LONG x, LONG y, SStoredCellStack* stack) override {
    GetMasterStack(map, x, y, stack);
  }
  void PutStoredStack(CMap& map, LONG x, LONG y, const SStoredCellStack& stack) override {
    PutMasterStack(map, x, y, stack);
  }
  bool ReadItem(CChunkArchive& ar, CMap& map, DWORD id, DWORD size) override {
    if (id != kMapChunkEditorSparse && id != kMapChunkEditorDense) return false;
    auto* editorMap = dynamic_cast<CEditorMap*>(&map);
    if (editorMap == nullptr || size == 0xFFFFFFFFu) return false;
    const std::vector<BYTE> bytes = ReadLeafBytes(ar);
    if (id == kMapChunkEditorSparse)
      ReadBaseHeightsSparse(*editorMap, bytes.data(), static_cast<DWORD>(bytes.size()));
    else
      ReadBaseHeightsDense(*editorMap, bytes.data(), static_cast<DWORD>(bytes.size()));
    return true;
  }
};

// A save's source when no other is installed: the scenario's own trigger
// text, no entities, and the entity-type overrides and entity list the
// scenario was loaded with (written back unchanged, so that nothing read is
// lost), or empty archives for a scenario that has none.
class CNoSource : public IEditorScenarioSource {
 public:
  explicit CNoSource(const CScenario& scenario) : m_Scenario(scenario) {}
  const char* GetTriggerText() override { return m_Scenario.GetTriggerScript(); }
  void CollectEntities(std::vector<SEditorEntityInfo>&) override {}
  int GetEntityTypeCount() override { return 0; }
  void WriteTypeOverrides(std::vector<BYTE>& out) override {
    out = m_Scenario.m_EntityTypeData.empty() ? EmptyArchive() : m_Scenario.m_EntityTypeData;
  }
  void WriteEntityList(std::vector<BYTE>& out) override {
    out = m_Scenario.m_PlacedEntities.empty() ? EmptyArchive() : m_Scenario.m_PlacedEntities;
  }
  void RecalcLights(CEditorMap& map) override { EditorRecalcLights(map, {}); }
  bool HasCliffEntityInCell(CEditorMap&, LONG, LONG) override { return false; }

 private:
  static std::vector<BYTE> EmptyArchive() {
    CMemoryStream stream;
    stream.OpenWrite(0x8000, 0x10000);
    CChunkArchive archive;
    archive.SetStream(&stream);
    archive.WriteHeader();
    archive.Close();
    archive.SetStream(nullptr);
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  }
  const CScenario& m_Scenario;
};

class CEditorSaveItems : public IScenarioSaveExtension {
 public:
  explicit CEditorSaveItems(IEditorScenarioSource& source) : m_Source(source) {}
  void WriteMap(CScenario& scenario, CMap& map) override { scenario.WriteMap(map); }
  void ComputeItems(CScenario& scenario) override {
    m_Source.WriteTypeOverrides(scenario.m_EntityTypeData);
    m_Source.WriteEntityList(scenario.m_PlacedEntities);
    std::vector<SEditorEntityInfo> entities;
    m_Source.CollectEntities(entities);
    scenario.m_NeededTypeIds = CollectReferencedTypes(entities, m_Source.GetTriggerText());
    CollectPlayerTypes(entities, m_Source.GetEntityTypeCount(), scenario.m_aPlayerTypeIds);
  }

 private:
  IEditorScenarioSource& m_Source;
};

// The editor's readers and writers installed for one load or save, the
// previous ones given back afterwards; the meter follows the save's steps.
class CEditorFileScope {
 public:
  CEditorFileScope(CScenario& scenario, IEditorScenarioSource& source)
      : m_Scenario(scenario),
        m_Items(source),
        m_pPreviousMap(GetMapChunkExtension()),
        m_pPreviousSave(GetScenarioSaveExtension()) {
    SetMapChunkExtension(&m_MapChunks);
    SetScenarioSaveExtension(&m_Items);
    if (g_pMeter != nullptr) m_Scenario.m_pProgress->SetListener(g_pMeter);
  }
  ~CEditorFileScope() {
    m_Scenario.m_pProgress->SetListener(nullptr);
    SetScenarioSaveExtension(m_pPreviousSave);
    SetMapChunkExtension(m_pPreviousMap);
  }
  CEditorFileScope(const CEditorFileScope&) = delete;
  CEditorFileScope& operator=(const CEditorFileScope&) = delete;

 private:
  CScenario& m_Scenario;
  CEditorMapChunks m_MapChunks;
  CEditorSaveItems m_Items;
  IMapChunkExtension* m_pPreviousMap;
  IScenarioSaveExtension* m_pPreviousSave;
};

// The backup CreateBackupFile made last: the highest "<file>.<n>.bkp".
std::string NewestBackup(const char* pszPath) {
  const std::filesystem::path host(XxxHostPath(pszPath));
  const std::string prefix = host.filename().string() + ".";
  std::string best;
  long long bestNumber = -1;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(host.parent_path().empty() ? "." : host.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".bkp") != 0)
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long long number = std::stoll(digits);
    if (number > bestNumber) {
      bestNumber = number;
      best = entry.path().string();
    }
  }
  return best;
}

DWORD CodeOf(CXxxException& e) {
  const DWORD code = e.GetCode();
  return IsFailure(code) ? code : XXX_E_BADFORMAT;
}

}  // namespace

const CXxxAppInfo& EditorFileAppInfo() {
  static const CXxxAppInfo info = [] {
    XxxVersion version{};
    version.Parse(kEditorFileAppVersion);
    return CXxxAppInfo(kEditorFileAppName, kEditorFileAppShortName, kEditorFileAppUuid, version, version, 0);
  }();
  return info;
}

void SetEditorScenarioSource(IEditorScenarioSource* source) { g_pSource = source; }
IEditorScenarioSource* GetEditorScenarioSource() { return g_pSource; }
void SetEditorScenarioBackups(int count) { g_iBackups = count < 0 ? 0 : (count > kEditorMaxBackups ? kEditorMaxBackups : count); }
int GetEditorScenarioBackups() { return g_iBackups; }
void SetEditorScenarioOwner(HWND owner) { g_Owner = owner; }
void SetEditorScenarioMeter(CProgressMeter* meter) { g_pMeter = meter; }
void SetEditorScenarioSaveFault(EEditorSaveFault fault, DWORD code) {
  g_Fault = fault;
  g_dwFaultCode = code;
}

// ---------------------------------------------------------------- save

void CScenario::WriteMap(CMap& map) {
  // The derived data is brought up to date before the block is written
  // (the cells' heights and slopes; the block holds no vertex normals, and
  // the static lights compute the normals they read themselves).
  map.RecalcCellSummaries(nullptr, nullptr);
  if (m_Environment.IsReady()) {
    m_Environment.InvalidateEntries();
    m_Environment.SelectMap(&map, 0);
  }
  // (The vertices' colours are made once, after the edge frame: the static
  // lights read none of them.)
  auto* editorMap = dynamic_cast<CEditorMap*>(&map);
  if (editorMap != nullptr) {
    CNoSource fallback(*this);
    IEditorScenarioSource& source = g_pSource != nullptr ? *g_pSource : fallback;
    source.RecalcLights(*editorMap);
    if ((map.m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) == 0) editorMap->ApplyEdgeFrame();
  }
  map.UpdateVertexColors(nullptr, nullptr);
  WriteMapChunk(m_Archive, map);
}

DWORD SaveEditorScenarioStream(CScenario& scenario) {
  CNoSource fallback(scenario);
  IEditorScenarioSource& source = g_pSource != nullptr ? *g_pSource : fallback;
  const CEditorFileScope scope(scenario, source);
  return scenario.Save();
}

std::vector<BYTE> BuildEditorScenarioPackage(CScenario& scenario) {
  const SXxxLanguage* english = XxxFindLanguage(XXX_LANG_ENGLISH_US);
  scenario.m_pQuickInfo->SetName(english != nullptr ? english->langId : XXX_LANG_ENGLISH_US, scenario.m_strName.GetText());
  SScenarioPackageStyle style;
  style.bStreamLast = true;
  style.pAppInfo = &EditorFileAppInfo();
  style.fileVersion.m_byMajor = 1;
  style.pProgress = scenario.m_pProgress.get();
  if (g_pMeter != nullptr) scenario.m_pProgress->SetListener(g_pMeter);
  std::vector<BYTE> bytes;
  try {
    bytes = BuildScenarioPackageBytes(scenario, style);
  } catch (...) {
    scenario.m_pProgress->SetListener(nullptr);
    throw;
  }
  scenario.m_pProgress->SetListener(nullptr);
  return bytes;
}

DWORD CScenario::SaveToFile(const char* pszPath) {
  if (pszPath == nullptr || *pszPath == '\0') return XXX_E_OPENFAILED;
  DWORD code = XXX_OK;
  try {
    code = SaveEditorScenarioStream(*this);
  } catch (CXxxException& e) {
    code = CodeOf(e);
  } catch (std::bad_alloc&) {
    code = XXX_E_OUTOFMEMORY;
  }
  // A failed chunk stream leaves the file untouched.
  if (IsFailure(code)) return code;
  bool backedUp = false;
  std::string backup;
  try {
    m_pProgress->Step(14);
    if (g_pMeter != nullptr) g_pMeter->Step(14);
    InjectFault(EEditorSaveFault::kPackage);
    const std::vector<BYTE> bytes = BuildEditorScenarioPackage(*this);
    // The whole package goes to a temporary file beside the old one; the
    // old file is backed up and replaced only once that was written.
    CAtomicFile file(pszPath);
    file.Open();
    const int half = static_cast<int>(bytes.size() / 2);
    file.GetStream()->Write(bytes.data(), half);
    InjectFault(EEditorSaveFault::kWrite);
    file.GetStream()->Write(bytes.data() + half, static_cast<int>(bytes.size()) - half);
    if (g_iBackups > 0 && CreateBackupFile(pszPath, g_iBackups)) {
      backedUp = true;
      backup = NewestBackup(pszPath);
    }
    try {
      InjectFault(EEditorSaveFault::kCommit);
      file.Commit();
    } catch (...) {
      file.Discard();
      // The old file comes back from its backup.
      if (backedUp && !backup.empty()) {
        std::error_code error;
        std::filesystem::rename(backup, XxxHostPath(pszPath), error);
      }
      throw;
    }
  } catch (CXxxException& e) {
    return CodeOf(e);
  } catch (std::bad_alloc&) {
    return XXX_E_OUTOFMEMORY;
  }
  return XXX_OK;
}

// ---------------------------------------------------------------- load

DWORD LoadEditorScenarioStream(CScenario& scenario, const void* pData, DWORD dwSize) {
  CNoSource fallback(scenario);
  IEditorScenarioSource& source = g_pSource != nullptr ? *g_pSource : fallback;
  DWORD result = XXX_E_BADFORMAT;
  {
    const CEditorFileScope scope(scenario, source);
    try {
      result = scenario.Load(pData, dwSize);
    } catch (std::bad_alloc&) {
      result = XXX_E_OUTOFMEMORY;
    }
  }
  if ((result == XXX_OK || result == kScenarioNewerMinor) && scenario.m_dwFileVersion > kScenarioVersion)
    MessageBoxA(g_Owner, kEditorNewerFileText, "Warning", MB_ICONEXCLAMATION | MB_OK);
  return result;
}

DWORD LoadEditorScenarioFromMemory(CScenario& scenario, const void* pData, DWORD dwSize) {
  std::vector<BYTE> entry;
  if (!OpenScenarioPackage(pData, dwSize, entry, &scenario, nullptr, 0)) return XXX_E_BADFORMAT;
  return LoadEditorScenarioStream(scenario, entry.data(), static_cast<DWORD>(entry.size()));
}

DWORD CScenario::LoadFromFile(const char* pszPath) {
  std::vector<BYTE> buffer;
  try {
    LoadFileToBuffer(pszPath, buffer);
  } catch (CXxxException& e) {
    return CodeOf(e);
  } catch (std::bad_alloc&) {
    return XXX_E_OUTOFMEMORY;
  }
  return LoadEditorScenarioFromMemory(*this, buffer.data(), static_cast<DWORD>(buffer.size()));
}

void CScenario::PrepareForEditing(int iLocalStartLocation) {
  SStartLocation start;
  if (iLocalStartLocation >= 0 && iLocalStartLocation < kScenarioPlayerSlots)
    start = m_aStartLocations[iLocalStartLocation];
  // An unset start location starts on the first map; one whose map is gone
  // starts on none.
  CMap* startMap = start.iX == -1 ? pFirstMap : FindMapById(start.dwMapId);
  CNoSource fallback(*this);
  IEditorScenarioSource& source = g_pSource != nullptr ? *g_pSource : fallback;
  for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
    if (m == startMap) {
      m->m_fCameraStartX = start.iX == -1 ? static_cast<float>(m->m_iWidth) * 0.5f : static_cast<float>(start.iX);
      m->m_fCameraStartY = start.iX == -1 ? static_cast<float>(m->m_iHeight) * 0.5f : static_cast<float>(start.iY);
    } else {
      m->m_fCameraStartX = -1.0f;
      m->m_fCameraStartY = -1.0f;
    }
  }
  if (m_dwFileVersion < 9) {
    for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
      auto* editorMap = dynamic_cast<CEditorMap*>(m);
      if (editorMap == nullptr) continue;
      for (LONG y = 0; y < m->m_iHeight; ++y)
        for (LONG x = 0; x < m->m_iWidth; ++x) {
          BYTE& flags = m->GetCell(x, y)->ucFlags;
          flags = static_cast<BYTE>(source.HasCliffEntityInCell(*editorMap, x, y) ? (flags | 0x10) : (flags & ~0x10));
        }
    }
  }
  SMinimapStart starts[kMinimapStartCount];
  for (int i = 0; i < kMinimapStartCount && i < kScenarioPlayerSlots; ++i)
    starts[i] = {m_aStartLocations[i].iX, m_aStartLocations[i].iY, m_aStartLocations[i].dwMapId};
  for (CMap* m = pFirstMap; m != nullptr; m = m->m_pNextMap) {
    m->UpdateVertexColors(nullptr, nullptr);
    // The reader left the cells' heights and slopes those of the heights it
    // read (a map without heights is flat at 0, whose zeroes are right
    // already) and no normals: they are computed here, once, with the cell
    // flags as they stand now (the static lights leave normals of their own
    // on the vertices they lit).
    if (m->m_pVertices != nullptr && m->m_pCellSummaries != nullptr && m->m_pCells != nullptr)
      m->RecalcNormals({0, 0, m->m_iWidth - 1, m->m_iHeight - 1}, 1);
    m->m_bChanged = 1;
    m->GetMinimap().SetStartLocations(starts, kMinimapStartCount);
  }
}
