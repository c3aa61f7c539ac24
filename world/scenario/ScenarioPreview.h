// The preview scan of a scenario package: the settings texts and, per map,
// its size, name and preview picture, read without loading the scenario.
#pragma once

#include <vector>

#include "core/containers/TextUtilities.h"
#include "core/containers/XxxString.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "files/XxxLanguage.h"

class CTextTable;

inline constexpr int kPreviewPictureSide = 192;
inline constexpr int kPreviewPicturePixels = kPreviewPictureSide * kPreviewPictureSide;

struct SMapPreview {
  CXxxString strName;
  LONG iWidth = 0;
  LONG iHeight = 0;
  LONG iPictureWidth = 0;
  LONG iPictureHeight = 0;
  std::vector<DWORD> picture;  // 0x00RRGGBB, rows of 192 pixels
};

// One R5G6B5 pixel as 0x00RRGGBB without filling the low bits.
DWORD PreviewPixelToRgb(WORD wPixel);

// The scenario's loading title from its text table: the text of
// "Scenario.LoadingTitle", else that of the older key
// "Scenario.NameScenario.LoadingTitle", else the current title.
const char* LookupScenarioLoadingTitle(const CTextTable& texts, const char* pszCurrent);

class CScenarioPreview {
 public:
  CScenarioPreview() { Reset(0, nullptr, 0); }
  CScenarioPreview(const CScenarioPreview&) = delete;
  CScenarioPreview& operator=(const CScenarioPreview&) = delete;

  // pPlayerRecords: none, or the 15 slot records (SPlayerRecord) the
  // scenario's player set-up is decoded into. Either way the set-up's
  // player slots (humans and computers) are counted into m_iPlayerSlots.
  void Reset(int iWantPictures, void* pPlayerRecords, int iDefaultNames);
  // A relative path is read through the game data's resource folders, an
  // absolute one from the disk; 0x80048806 when there is no such file.
  DWORD ScanFile(const char* pszPath);
  DWORD ScanBytes(const void* pData, DWORD dwSize);

  int m_iPackageSize = 0;
  int m_iWantPictures = 0;
  void* m_pPlayerRecords = nullptr;
  int m_iDefaultNames = 0;
  CXxxString m_strName;
  CXxxString m_strLoadingTitle;
  CXxxString m_strDescription;
  CXxxString m_strSuggestedPlayers;
  CXxxString m_strAuthor;
  GUID m_ScenarioId = {};
  int m_iPlayerSlots = 0;
  // The scenario's player-setup block as stored (empty when it has none),
  // for a game that takes its slots from it.
  std::vector<BYTE> m_PlayerSetup;
  BYTE m_ucUseScenarioSettings = 0;
  DWORD m_dwSelectableOptions = 127;
  CChunkArchive m_Archive;
  CMemoryStream m_Stream;
  BYTE m_ucFailed = 1;
  std::vector<SMapPreview> m_Maps;

 private:
  DWORD ScanStream(const void* pData, DWORD dwSize);
  void ReadSettings();
  void ReadPlayerSlots(const std::vector<BYTE>& bytes);
  void ReadMap(SMapPreview& map);
  void ReadPicture(SMapPreview& map);
};
