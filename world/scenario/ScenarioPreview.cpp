/*
 * Gathers a scenario's texts, player slot count and map previews from its package without building
 * a scenario. ScanFile fetches the bytes, ScanBytes opens the package and lays translated texts
 * over the stored ones, and ScanStream walks the chunks and passes settings and map blocks to
 * their readers. Those readers share m_Archive and rely on its current position. Call Reset before
 * scanning again with the same object: maps are appended, and a setting the stream lacks keeps its
 * former value.
 */
#include "world/scenario/ScenarioPreview.h"

#include <cstring>
#include <filesystem>

#include "core/errors/ResultCodes.h"
#include "core/system/BuildVariant.h"
#include "core/errors/XxxException.h"
#include "files/FileUtils.h"
#include "files/TextTable.h"
#include "gamedata/tables/GameData.h"
#include "world/map/MapChunk.h"
#include "world/map/MapChunkIo.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioChunkIo.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

// The second character is looked at only when the first is not the terminator, so an empty string
// is handled. "C:\a.scn" and "\a.scn" count as absolute, "Scenarios\a.scn" does not.
bool IsAbsoluteName(const char* path) {
  return path[0] == '/' || path[0] == '\\' || (path[0] != '\0' && path[1] == ':');
}

}  // namespace

// Each channel is scaled by shifting its value up, so full white 0xFFFF gives 31 * 8 = 248, 63 * 4
// = 252 and 248, that is 0x00F8FCF8 and not 0x00FFFFFF.
DWORD PreviewPixelToRgb(WORD wPixel) {
  const DWORD red = ((wPixel >> 11) & 0x1F) * 8u;
  const DWORD green = ((wPixel >> 5) & 0x3F) * 4u;
  const DWORD blue = (wPixel & 0x1F) * 8u;
  return (red << 16) | (green << 8) | blue;
}

void CScenarioPreview::Reset(int iWantPictures, void* pPlayerRecords, int iDefaultNames) {
  m_iWantPictures = iWantPictures;
  // The pointer is only borrowed, so the caller's records must outlive the scans that follow.
  m_pPlayerRecords = pPlayerRecords;
  m_iDefaultNames = iDefaultNames;
  m_iPackageSize = 0;
  // Failed until proven otherwise: only a scan that reaches the end of ScanBytes with success
  // clears this.
  m_ucFailed = 1;
  m_strName = "";
  m_strLoadingTitle = "";
  m_strDescription = "";
  m_strSuggestedPlayers = "";
  m_strAuthor = "";
  m_ScenarioId = GUID{};
  m_iPlayerSlots = 0;
  m_PlayerSetup.clear();
  m_ucUseScenarioSettings = 0;
  m_dwSelectableOptions = kScenarioAllOptions;
  m_Maps.clear();
}

DWORD CScenarioPreview::ScanFile(const char* pszPath) {
  std::vector<BYTE> bytes;
  DWORD result = XXX_OK;
  if (pszPath == nullptr || *pszPath == '\0') {
    result = XXX_E_OPENFAILED;
  } else if (!IsAbsoluteName(pszPath)) {
    // The name test comes first, so a relative path with ".." parts never gets to the resource
    // folders.
    if (!IsSafeScenarioName(pszPath) || !g_GameData.ReadDataFile(pszPath, bytes)) result = XXX_E_OPENFAILED;
  } else if (!FileExists(pszPath)) {
    result = XXX_E_OPENFAILED;
  } else {
    try {
      LoadFileToBuffer(pszPath, bytes);
    } catch (CXxxException& e) {
      result = e.GetCode();
    }
  }
  if (result == XXX_OK) result = ScanBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
  // ScanBytes sets the flag itself, but a file that was not found or not read never gets there;
  // without this line an earlier success would still show.
  if (static_cast<LONG>(result) < 0) m_ucFailed = 1;
  return result;
}

const char* LookupScenarioLoadingTitle(const CTextTable& texts, const char* pszCurrent) {
  // The inner look-up runs first and its result is the default of the outer one. The pointer
  // returned can belong to the table or to the caller's title, so use it while both exist.
  return texts.Lookup("Scenario.LoadingTitle", texts.Lookup("Scenario.NameScenario.LoadingTitle", pszCurrent));
}

DWORD CScenarioPreview::ScanBytes(const void* pData, DWORD dwSize) {
  m_iPackageSize = static_cast<int>(dwSize);
  CTextTable texts;
  std::vector<BYTE> entry;
  // No scenario is passed, so a preview leaves the shared sound table alone and keeps no
  // localisation files.
  if (!OpenScenarioPackage(pData, dwSize, entry, nullptr, &texts, XxxFindLanguage(0)->langId)) {
    m_ucFailed = 1;
    return XXX_E_FAIL;
  }
  const DWORD result = ScanStream(entry.data(), static_cast<DWORD>(entry.size()));
  // The editor shows the stored texts, not the localised ones.
  if (static_cast<LONG>(result) >= 0 && !kXxxEditorBuild) {
    // Each stored text is the default of its own look-up, so a key the table lacks changes
    // nothing. The author's name is not translated.
    m_strName = texts.Lookup("Scenario.Name", m_strName);
    m_strLoadingTitle = LookupScenarioLoadingTitle(texts, m_strLoadingTitle);
    m_strDescription = texts.Lookup("Scenario.Description", m_strDescription);
    m_strSuggestedPlayers = texts.Lookup("Scenario.SuggestedPlayers", m_strSuggestedPlayers);
  }
  m_ucFailed = static_cast<LONG>(result) < 0 ? 1 : 0;
  return result;
}

DWORD CScenarioPreview::ScanStream(const void* pData, DWORD dwSize) {
  m_Stream.OpenRead(pData, static_cast<int>(dwSize));
  m_Archive.SetStream(&m_Stream);
  DWORD result = XXX_OK;
  try {
    // A non-zero result from ReadHeader means that the header was not accepted.
    if (m_Archive.ReadHeader()) {
      result = XXX_E_BADFORMAT;
    } else {
      MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
        // Leaves at the top level carry nothing the preview wants. A callback that returns without
        // reading relies on the walker to move on to the next chunk.
        if (!MapChunkIsBlock(m_Archive, size)) return;
        if (id == kScenarioChunkSettings) ReadSettings();
        if (id == kMapChunk) {
          SMapPreview& map = m_Maps.emplace_back();
          // The new element is already counted, so the first map is called "1. map". ReadMap
          // replaces this only when a name is stored.
          map.strName.Format("%d. map", static_cast<int>(m_Maps.size()));
          ReadMap(map);
        }
      });
    }
  } catch (CXxxException& e) {
    result = e.GetCode();
  }
  // Runs after a caught exception too. Archive and stream are members, while the bytes belong to
  // the caller's local buffer, so neither may stay attached to it.
  m_Archive.SetStream(nullptr);
  m_Stream.Close();
  return result;
}

void CScenarioPreview::ReadSettings() {
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(m_Archive, size)) return;
    switch (id) {
      case kSettingsSelectableOptions: MapChunkReadValue(m_Archive, m_dwSelectableOptions); break;
      case kSettingsName: m_Archive.ReadString(m_strName); break;
      case kSettingsLoadingTitle: m_Archive.ReadString(m_strLoadingTitle); break;
      case kSettingsSuggestedPlayers: m_Archive.ReadString(m_strSuggestedPlayers); break;
      case kSettingsDescription: m_Archive.ReadString(m_strDescription); break;
      case kSettingsAuthor: m_Archive.ReadString(m_strAuthor); break;
      case kSettingsScenarioId: ReadGuidLeaf(m_Archive, &m_ScenarioId); break;
      case kSettingsUseScenarioSettings: MapChunkReadValue(m_Archive, m_ucUseScenarioSettings); break;
      case kSettingsPlayerSetup:
        // The raw block is kept besides being decoded, so it remains available even when the
        // caller gave no records.
        m_PlayerSetup = ReadLeafBytes(m_Archive);
        ReadPlayerSlots(m_PlayerSetup);
        break;
      default: break;
    }
  });
}

// With player records given the block is decoded into them (with their
// names when the default names are asked for); without, into records of
// its own, only to count the slots. A damaged block fails the scan; an
// empty leaf holds no slots.
void CScenarioPreview::ReadPlayerSlots(const std::vector<BYTE>& bytes) {
  m_iPlayerSlots = 0;
  if (bytes.empty()) return;
  std::vector<SPlayerRecord> own;
  SPlayerRecord* records = static_cast<SPlayerRecord*>(m_pPlayerRecords);
  DWORD flags = kPlayerSetupApplySetup | (m_iDefaultNames != 0 ? kPlayerSetupApplyNames : 0);
  if (records == nullptr) {
    own.resize(kPlayerSlotCount);
    // Records made here have to be given their slot numbers, 0 up to kPlayerSlotCount - 1; the
    // caller's records are used with the numbers they bring.
    for (int i = 0; i < kPlayerSlotCount; ++i) own[static_cast<std::size_t>(i)].ucSlot = static_cast<BYTE>(i);
    records = own.data();
    flags = kPlayerSetupApplyNames;
  }
  SPlayerSetupTable table(records);
  int count = 0;
  const DWORD result =
      ReadPlayerSetup(nullptr, bytes.data(), static_cast<DWORD>(bytes.size()), table, flags, &count);
  // The exception leaves the chunk walk at once and ScanStream turns it back into this code. The
  // slot count stays 0.
  if (static_cast<LONG>(result) < 0) throw CXxxException(result);
  m_iPlayerSlots = count;
}

void CScenarioPreview::ReadMap(SMapPreview& map) {
  MapChunkForEachChild(m_Archive, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(m_Archive, size)) return;
    if (id == kMapChunkCreate) {
      // The width is in bytes 0 to 3 and the height in bytes 4 to 7; the remaining eight are read
      // but not used. The copies of four bytes rely on LONG having that size.
      BYTE record[16] = {};
      m_Archive.ReadDataTo(record, sizeof(record));
      std::memcpy(&map.iWidth, record, 4);
      std::memcpy(&map.iHeight, record + 4, 4);
    } else if (id == kMapChunkName) {
      CXxxString name;
      m_Archive.ReadString(name);
      if (name.GetLength() != 0) map.strName = name;
    } else if (id == kMapChunkPreview && m_iWantPictures != 0) {
      ReadPicture(map);
    }
  });
}

// The picture needs its whole leaf: two 16-bit sizes within 192, then
// 192 x 192 R5G6B5 pixels.
void CScenarioPreview::ReadPicture(SMapPreview& map) {
  // This test guards the indexing below, which reaches byte 4 + 2 * 36864 - 1 = 73731. A leaf of
  // another size leaves the map without a picture.
  if (m_Archive.GetPendingSize() != kMapPreviewChunkSize) return;
  const std::vector<BYTE> leaf = ReadLeafBytes(m_Archive);
  const WORD width = static_cast<WORD>(leaf[0] | (leaf[1] << 8));
  const WORD height = static_cast<WORD>(leaf[2] | (leaf[3] << 8));
  if (width > kPreviewPictureSide || height > kPreviewPictureSide) return;
  map.iPictureWidth = width;
  map.iPictureHeight = height;
  // The buffer has the full 192 x 192 pixels whatever the stored width and height, so rows are
  // always 192 apart: pixel x = 3, y = 2 is at index 2 * 192 + 3 = 387 and comes from leaf bytes
  // 778 and 779.
  map.picture.assign(kPreviewPicturePixels, 0);
  for (int i = 0; i < kPreviewPicturePixels; ++i)
    map.picture[static_cast<std::size_t>(i)] =
        PreviewPixelToRgb(static_cast<WORD>(leaf[4 + 2 * i] | (leaf[5 + 2 * i] << 8)));
}
