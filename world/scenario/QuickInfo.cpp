/*
 * Keeps a scenario's short description (id, player slots, game type and names by language) and
 * moves it to and from one chunk-archive entry of the scenario package. Writing builds the entry
 * in memory and adds it to the package; reading extracts the entry and hands its bytes to the
 * parser. The selected name is an index into the name list, so adding names or clearing resets it
 * to -1, and a language must be selected again after loading.
 */
#include "world/scenario/QuickInfo.h"

#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "world/map/MapChunkIo.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioChunkIo.h"
#include "world/scenario/ScenarioPackage.h"

// Replacing a text keeps the selection, because no index moves. A null text is stored as an empty
// one.
void CScenarioQuickInfo::SetName(DWORD dwLangId, const char* pszText) {
  for (SQuickInfoName& name : m_Names) {
    if (name.dwLangId == dwLangId) {
      name.strText = pszText != nullptr ? pszText : "";
      return;
    }
  }
  SQuickInfoName& name = m_Names.emplace_back();
  name.dwLangId = dwLangId;
  name.strText = pszText != nullptr ? pszText : "";
  m_iSelected = -1;
}

void CScenarioQuickInfo::Clear() {
  m_Names.clear();
  m_iSelected = -1;
  m_ScenarioId = GUID{};
  m_dwPlayerSlots = 0;
  m_ucFlag40 = 0;
  m_dwGameType = 0;
}

// Adds to what the object already holds: call Clear first when reusing one, or names pile up.
// Empty input changes nothing, and the size cap keeps the cast to int in range.
void CScenarioQuickInfo::Parse(const void* pData, DWORD dwSize) {
  if (pData == nullptr || dwSize == 0 || dwSize > 0x7FFFFFFFu) return;
  CMemoryStream stream;
  stream.OpenRead(pData, static_cast<int>(dwSize));
  CChunkArchive ar(&stream);
  if (ar.ReadHeader()) {
    ar.SetStream(nullptr);
    return;
  }
  try {
    MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
      const bool block = MapChunkIsBlock(ar, size);
      // A block 50 pairs a language id (10) with its text (20). A leaf 20 at top level has no
      // language, so it is filed as US English.
      if (id == 50 && block) {
        m_iSelected = -1;
        SQuickInfoName& name = m_Names.emplace_back();
        MapChunkForEachChild(ar, [&](DWORD child, DWORD childSize) {
          if (MapChunkIsBlock(ar, childSize)) return;
          if (child == 10) MapChunkReadValue(ar, name.dwLangId);
          if (child == 20) ar.ReadString(name.strText);
        });
        return;
      }
      if (block) return;
      switch (id) {
        case 10: ReadGuidLeaf(ar, &m_ScenarioId); break;
        case 20: {
          m_iSelected = -1;
          SQuickInfoName& name = m_Names.emplace_back();
          name.dwLangId = XXX_LANG_ENGLISH_US;
          ar.ReadString(name.strText);
          break;
        }
        case 30: MapChunkReadValue(ar, m_dwPlayerSlots); break;
        case 40: MapChunkReadValue(ar, m_ucFlag40); break;
        case 60: {
          BYTE type = 0;
          MapChunkReadValue(ar, type);
          m_dwGameType = type;
          break;
        }
        default: break;
      }
    });
  } catch (...) {
    ar.SetStream(nullptr);
    throw;
  }
  ar.SetStream(nullptr);
}

// Offers each known language at most once, however many names carry it, then selects the first
// name in the chosen language. False leaves the selection at -1.
bool CScenarioQuickInfo::SelectLanguage(LANGID langId) {
  m_iSelected = -1;
  std::vector<const SXxxLanguage*> present;
  for (int i = 0; i < XxxGetLanguageCount(); ++i) {
    const SXxxLanguage* language = &XxxGetLanguages()[i];
    for (const SQuickInfoName& name : m_Names) {
      if (name.dwLangId == language->langId) {
        present.push_back(language);
        break;
      }
    }
  }
  const SXxxLanguage* chosen = XxxChooseLanguage(present.data(), static_cast<int>(present.size()), langId);
  if (chosen == nullptr) return false;
  for (std::size_t i = 0; i < m_Names.size(); ++i) {
    if (m_Names[i].dwLangId == chosen->langId) {
      m_iSelected = static_cast<int>(i);
      break;
    }
  }
  return m_iSelected >= 0;
}

void WriteScenarioQuickInfo(const CScenarioQuickInfo& info, const CScenario& scenario, CPackArchive& package) {
  CMemoryStream stream;
  stream.OpenWrite(0x8000, 0x10000);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  WriteGuidLeaf(ar, 10, scenario.m_ScenarioId);
  MapChunkWriteValue(ar, 30, info.m_dwPlayerSlots);
  for (const SQuickInfoName& name : info.m_Names) {
    ar.BeginBlock(50);
    MapChunkWriteValue(ar, 10, name.dwLangId);
    WriteTextLeaf(ar, 20, name.strText);
    ar.EndBlock();
  }
  // Without this leaf a reader keeps its previous game type, which is 0 after Clear.
  if (scenario.m_ucUseScenarioSettings != 0) MapChunkWriteValue(ar, 60, scenario.m_ucGameType);
  // The archive is closed before the buffer and its size are taken.
  ar.Close();
  ar.SetStream(nullptr);
  CMemoryStream input;
  input.OpenRead(stream.GetBuffer(), stream.GetSize());
  package.AddFileFromMemory(kScenarioEntryQuickInfo, &input, -1, nullptr);
  package.Flush();
}

// True also for a file that is not a packed archive, with info untouched. False means a
// CXxxException; fields parsed before it stay set.
bool ReadScenarioQuickInfo(CScenarioQuickInfo& info, const char* pszPath) {
  if (!CPackArchive::IsPackedArchive(pszPath)) return true;
  try {
    CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, pszPath);
    CZlibPacker zlib;
    reader.AddPacker(&zlib);
    reader.ReadDirectory();
    DWORD size = 0;
    void* bytes = reader.ReadFile(kScenarioEntryQuickInfo, &size);
    try {
      info.Parse(bytes, size);
    } catch (...) {
      XxxFileFree(bytes);
      throw;
    }
    XxxFileFree(bytes);
  } catch (CXxxException&) {
    return false;
  }
  return true;
}
