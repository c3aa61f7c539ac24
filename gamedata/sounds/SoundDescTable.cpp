// The scenario's overlay of sound descriptors and its custom sound files.
#include "gamedata/sounds/SoundDescTable.h"

#include "core/memory/MemoryControl.h"
#include "core/objects/VirtualStruct.h"
#include "core/memory/XxxContainerAlloc.h"
#include "core/errors/XxxException.h"
#include "files/FileStream.h"
#include "files/Stream.h"
#include "gamedata/sounds/CustomSound.h"
#include "gamedata/sounds/SoundEventTable.h"

namespace {

constexpr int kSoundAllocLine = 1;
constexpr int kCustomFileAllocLine = 2;

// Records come from XxxNewStruct, so the destructor is run by hand and the block goes back through
// XxxStructFree instead of delete.
void DestroySound(SoundDesc* desc) {
  desc->~SoundDesc();
  XxxStructFree(desc);
}

}  // namespace

CSoundDescTable::CSoundDescTable(CSoundEventTable* pGameSounds) : m_pGameSounds(pGameSounds) {}

CSoundDescTable::~CSoundDescTable() {
  FreeSounds();
  FreeCustomFiles();
}

// The array holds plain pointers, so each record must be destroyed before the array drops its
// storage.
void CSoundDescTable::FreeSounds() {
  for (SoundDesc* desc : m_Sounds) DestroySound(desc);
  m_Sounds.DestroyAndFree();
}

// An entry has no destructor of its own, so its bytes are freed before the nodes go. Entries that
// were taken or removed carry a null pointer here.
void CSoundDescTable::FreeCustomFiles() {
  for (auto it = m_CustomFiles.Begin(); it; it.Next()) XxxFree(it.Value().pData);
  m_CustomFiles.RemoveAll();
}

// The copies' pTemplate and the sample index both point into the game table, so that table must
// outlive this overlay and keep its records in place. Without a game table the overlay just ends
// up empty.
void CSoundDescTable::InitFromGameData(CScenario* pOwner) {
  m_pOwner = pOwner;
  FreeCustomFiles();
  m_SampleIndex.RemoveAll();
  FreeSounds();
  if (m_pGameSounds == nullptr) return;
  const int count = m_pGameSounds->GetCount();
  m_Sounds.Reserve(count);
  for (int i = 0; i < count; ++i) {
    const SoundDesc* game = m_pGameSounds->GetAt(i);
    SoundDesc* copy = XxxNewStruct<SoundDesc>(kSoundAllocLine, *game);
    copy->pTemplate = game;
    // Until Add succeeds nothing else owns the copy, so a throw has to destroy it here.
    try {
      m_Sounds.Add(copy);
    } catch (...) {
      DestroySound(copy);
      throw;
    }
    // Indexing the game's items, not the copies', keeps these pointers valid when a copy's sound
    // list is edited.
    for (const SSoundItem& item : game->sounds) m_SampleIndex.Set(item.dwUniqueId, &item);
  }
}

// While there are no own records, the game's record itself is returned, and a write through it
// changes the game data. The first own record switches all lookups over: after one CreateSound on
// an empty overlay, index 3 gives null even if the game has 40 events.
SoundDesc* CSoundDescTable::GetByIndex(int index) {
  if (m_Sounds.GetCount() > 0) return index >= 0 && index < m_Sounds.GetCount() ? m_Sounds[index] : nullptr;
  return m_pGameSounds != nullptr ? m_pGameSounds->GetAt(index) : nullptr;
}

SoundDesc* CSoundDescTable::FindByUniqueId(DWORD dwUniqueId) {
  if (m_Sounds.GetCount() == 0) return m_pGameSounds != nullptr ? m_pGameSounds->FindByUniqueId(dwUniqueId) : nullptr;
  for (SoundDesc* desc : m_Sounds) {
    if (desc->dwUniqueId == dwUniqueId) return desc;
  }
  return nullptr;
}

int CSoundDescTable::FindIndexById(DWORD dwUniqueId) {
  if (m_Sounds.GetCount() > 0) {
    for (int i = 0; i < m_Sounds.GetCount(); ++i) {
      if (m_Sounds[i]->dwUniqueId == dwUniqueId) return i + 1;
    }
    return 0;
  }
  if (m_pGameSounds == nullptr) return 0;
  for (int i = 0; i < m_pGameSounds->GetCount(); ++i) {
    if (m_pGameSounds->GetAt(i)->dwUniqueId == dwUniqueId) return i + 1;
  }
  return 0;
}

const SSoundItem* CSoundDescTable::FindSample(DWORD dwSampleId) const {
  auto it = m_SampleIndex.Find(dwSampleId);
  return it ? it.Value() : nullptr;
}

// Copies of game events don't count here. Scenario records 5 and 9 give 10 as the next identifier;
// with none the numbering starts again at 1.
void CSoundDescTable::UpdateNextId() {
  DWORD highest = 0;
  for (const SoundDesc* desc : m_Sounds) {
    if (desc->bMadeInScenario && desc->dwUniqueId > highest) highest = desc->dwUniqueId;
  }
  m_dwNextId = highest + 1;
}

// The new record gets no template, so it is compared with the static defaults.
SoundDesc* CSoundDescTable::CreateSound() {
  SoundDesc* desc = XxxNewStruct<SoundDesc>(kSoundAllocLine);
  desc->pszName = "Unnamed sound";
  desc->bMadeInScenario = true;
  desc->dwUniqueId = m_dwNextId;
  try {
    m_Sounds.Add(desc);
  } catch (...) {
    DestroySound(desc);
    throw;
  }
  // Advanced after the record is stored, so a failed Add uses up no identifier.
  ++m_dwNextId;
  return desc;
}

// Matches by address and leaves a foreign record untouched. Records behind the removed one move
// down, so their indexes change.
bool CSoundDescTable::RemoveSound(SoundDesc* pDesc) {
  for (int i = 0; i < m_Sounds.GetCount(); ++i) {
    if (m_Sounds[i] == pDesc) {
      m_Sounds.RemoveAt(i);
      DestroySound(pDesc);
      return true;
    }
  }
  return false;
}

// Owns pData from the call on: it is stored, or freed if the map throws.
void CSoundDescTable::Store(const char* pszName, BYTE* pData, DWORD dwSize) {
  const CXxxString name(pszName);
  auto it = m_CustomFiles.Find(name);
  // An emptied node is found here as well and filled again, so a name keeps one node whatever its
  // letter case.
  if (it) {
    XxxFree(it.Value().pData);
    it.Value() = SCustomSoundFile{pData, dwSize};
    return;
  }
  try {
    m_CustomFiles.Set(name, SCustomSoundFile{pData, dwSize});
  } catch (...) {
    XxxFree(pData);
    throw;
  }
}

bool CSoundDescTable::AddCustomSoundFile(const char* pszName, const char* pszPath) {
  if (pszName == nullptr || pszPath == nullptr) return false;
  // Declared outside the try block so that the handler can free a buffer whose read failed.
  BYTE* data = nullptr;
  DWORD size = 0;
  try {
    CFileStream file(pszPath);
    file.Open(STREAM_READ);
    const int length = file.GetSize();
    // An empty file leaves data null and is refused below.
    if (length > 0) {
      size = static_cast<DWORD>(length);
      data = static_cast<BYTE*>(XxxContainerAlloc(size, 0, kCustomFileAllocLine, false));
      file.Read(data, length);
    }
    file.Close();
  } catch (CXxxCException&) {
    XxxFree(data);
    return false;
  }
  if (data == nullptr || !IsAcceptedCustomSound(data, size)) {
    XxxFree(data);
    return false;
  }
  Store(pszName, data, size);
  return true;
}

bool CSoundDescTable::AddCustomSoundData(const char* pszName, BYTE* pData, DWORD dwSize) {
  if (pData == nullptr || dwSize == 0) return false;
  if (pszName == nullptr || !IsAcceptedCustomSound(pData, dwSize)) {
    XxxFree(pData);
    return false;
  }
  Store(pszName, pData, dwSize);
  return true;
}

// The result points into the map's node, so storing, taking or removing the same name later
// changes what it shows.
const SCustomSoundFile* CSoundDescTable::FindCustomSound(const char* pszName) const {
  if (pszName == nullptr) return nullptr;
  auto it = m_CustomFiles.Find(CXxxString(pszName));
  if (!it || it.Value().pData == nullptr) return nullptr;
  return &it.Value();
}

bool CSoundDescTable::TakeCustomSound(const char* pszName, BYTE** ppData, DWORD* pdwSize) {
  if (pszName == nullptr || ppData == nullptr || pdwSize == nullptr) return false;
  auto it = m_CustomFiles.Find(CXxxString(pszName));
  if (!it || it.Value().pData == nullptr) return false;
  *ppData = it.Value().pData;
  *pdwSize = it.Value().dwSize;
  // Clearing the entry completes the handover; otherwise FreeCustomFiles would free the caller's
  // bytes a second time.
  it.Value() = SCustomSoundFile{};
  return true;
}

bool CSoundDescTable::RemoveCustomSound(const char* pszName) {
  if (pszName == nullptr) return false;
  auto it = m_CustomFiles.Find(CXxxString(pszName));
  if (!it || it.Value().pData == nullptr) return false;
  XxxFree(it.Value().pData);
  it.Value() = SCustomSoundFile{};
  return true;
}
