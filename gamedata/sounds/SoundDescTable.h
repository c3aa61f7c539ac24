// The per-scenario overlay of the game's sound descriptors: copies of every
// sound event of the game data that the editor can change, extend and
// remove, the index of their samples, and the scenario's own sound files
// kept in memory by name.
#pragma once

#include <cstdint>
#include <strings.h>

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxHashMap.h"
#include "core/containers/XxxString.h"
#include "gamedata/sounds/SoundDesc.h"
#include "platform/win32/Win32Types.h"

class CScenario;
class CSoundEventTable;

// The bytes of one custom sound file (owned by the table).
struct SCustomSoundFile {
  BYTE* pData = nullptr;
  DWORD dwSize = 0;
};

// File names: hashed and compared without regard to letter case.
struct CSoundFileNameTraits {
  static std::uint32_t Hash(const CXxxString& key) { return key.Hash(); }
  static bool Equal(const CXxxString& a, const CXxxString& b) {
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), static_cast<size_t>(a.GetLength())) == 0;
  }
};

class CSoundDescTable {
 public:
  // An overlay of the given game sound events (not owned; may be null for
  // none).
  explicit CSoundDescTable(CSoundEventTable* pGameSounds);
  CSoundDescTable(const CSoundDescTable&) = delete;
  CSoundDescTable& operator=(const CSoundDescTable&) = delete;
  ~CSoundDescTable();

  // Empties everything, then copies every game sound event into an own
  // record (pTemplate names the game record) and indexes its samples.
  void InitFromGameData(CScenario* pOwner);

  SoundDesc* GetByIndex(int index);
  SoundDesc* FindByUniqueId(DWORD dwUniqueId);
  // 1-based position, 0 when none matches.
  int FindIndexById(DWORD dwUniqueId);
  const SSoundItem* FindSample(DWORD dwSampleId) const;
  void UpdateNextId();
  SoundDesc* CreateSound();
  // False (and nothing changes) for a record that is not an own record.
  bool RemoveSound(SoundDesc* pDesc);
  int GetCount() const { return m_Sounds.GetCount(); }

  // Reads the file; stores it when it is an accepted wave file.
  bool AddCustomSoundFile(const char* pszName, const char* pszPath);
  // Takes the buffer over (it must come from the memory controls). Data
  // that is not an accepted wave file is freed and refused.
  bool AddCustomSoundData(const char* pszName, BYTE* pData, DWORD dwSize);
  const SCustomSoundFile* FindCustomSound(const char* pszName) const;
  // Hands the stored bytes to the caller, who frees them with XxxFree.
  bool TakeCustomSound(const char* pszName, BYTE** ppData, DWORD* pdwSize);
  bool RemoveCustomSound(const char* pszName);

  CScenario* m_pOwner = nullptr;
  CXxxHashMap<DWORD, const SSoundItem*, CXxxValueKeyTraits<DWORD>> m_SampleIndex;
  CXxxDArray<SoundDesc*> m_Sounds;
  // A removed name keeps its node with no bytes until the next reset; such
  // a node counts as absent.
  CXxxHashMap<CXxxString, SCustomSoundFile, CSoundFileNameTraits> m_CustomFiles;
  DWORD m_dwNextId = 1;

 private:
  void FreeSounds();
  void FreeCustomFiles();
  void Store(const char* pszName, BYTE* pData, DWORD dwSize);

  CSoundEventTable* m_pGameSounds;
};
