// The sample store: every sound file the game plays is loaded once and
// shared by name. A sample counts its users and goes when the last one lets
// go. It holds the device's decoded sample, or, in a store without a device
// (sound off), only the sound's length. Loading may wait for the first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CResourceSource;

namespace se {

class CSampleData;
class CSampleStore;
class CSoundDevice;

// The resource source has no file of that name.
inline constexpr DWORD SE_E_NOFILE = 0x80048801u;

class CSample {
 public:
  CSample(const CSample&) = delete;
  CSample& operator=(const CSample&) = delete;

  void AddRef() { ++m_nRefs; }
  // One user less; at 0 or below the store removes and destroys the sample.
  void Release();
  // n references more, then one less: a sample that n variants share keeps
  // exactly n after the one its load gave. Nothing for a null sample.
  static void AddRefs(CSample* pSample, int n);
  // The device's sample, loading the file first when the load was put off
  // and nothing is loaded yet (a failed one is tried again on every call).
  CSampleData* GetData();
  // Length in ms: loads first like GetData (0 when that fails); the device
  // sample's length when there is one, else the length a device-less load
  // found.
  DWORD GetDuration();
  // Loaded: device data or a length.
  bool IsLoaded() const { return m_pData != nullptr || m_dwDuration != 0; }

  bool m_bDeferred = false;
  CResourceSource* m_pSource = nullptr;
  CXxxString m_strName;
  CSoundDevice* m_pDevice = nullptr;
  CSampleStore* m_pStore = nullptr;
  LONG m_nRefs = 0;
  CSampleData* m_pData = nullptr;
  // 1: loaded for one game and released at its end; 0: kept for the run.
  int m_iScope = 0;
  // Length in ms, used only without a device.
  DWORD m_dwDuration = 0;

 private:
  friend class CSampleStore;
  CSample() = default;
  // Gives back the device's sample.
  ~CSample();
  // Reads the file through the source and keeps the device's sample (or,
  // without a device, the length). 0x00048000, SE_E_NOFILE without a file,
  // 0x80048001 for a file no sample kind takes.
  DWORD LoadFile();
};

// The length in ms of the named sound file, read through the source from
// the file alone (the same reader the device's and a device-less store's
// samples use), whatever device this machine has: every machine counts
// the same length for the same file. 0 without the source or the file, or
// for a file that no sample kind takes.
DWORD ReadSampleFileDuration(CResourceSource* pSource, const char* pszName);

class CSampleStore {
 public:
  // Bucket count of the first table.
  static constexpr DWORD FIRST_BUCKET_COUNT = 127;

  CSampleStore() = default;
  CSampleStore(const CSampleStore&) = delete;
  CSampleStore& operator=(const CSampleStore&) = delete;
  ~CSampleStore() { Release(); }

  // pDevice null: a device-less store that learns only lengths.
  DWORD Init(CSoundDevice* pDevice, CResourceSource* pSource);
  // The sample of the name with one more reference: the shared one when
  // the name is known; else a new one, loaded now unless bDeferred; null
  // when that load fails.
  CSample* Load(const char* pszName, bool bDeferred, int iScope);
  // Takes the sample's entry out of the table and destroys the sample.
  void Remove(CSample* pSample);
  // Destroys every sample and entry, then frees the table.
  void Release();

  // A file that is missing or that no sample kind takes: logged the first
  // time its name fails, silently after that (a put-off sample tries again
  // at every play).
  void ReportUnreadable(const char* pszName, DWORD dwCode);
  const std::vector<std::string>& GetReported() const { return m_Reported; }

  // The sample known by the name, or null (no reference is taken).
  CSample* Find(const char* pszName) const;
  DWORD GetBucketCount() const { return static_cast<DWORD>(m_Buckets.size()); }
  DWORD GetEntryCount() const { return m_dwEntries; }
  CSoundDevice* GetDevice() const { return m_pDevice; }

  // h = c + 5 x h over the name's characters taken as signed bytes
  // (32 bits, wrapping).
  static std::uint32_t HashName(const char* pszName);

 private:
  struct SNode {
    CXxxString strName;
    CSample* pSample = nullptr;
    std::uint32_t dwHash = 0;
    SNode* pNext = nullptr;
  };

  SNode* FindNode(const char* pszName, std::uint32_t dwHash) const;
  void Insert(const CXxxString& strName, CSample* pSample);
  void Rebuild(DWORD dwBuckets);

  CSoundDevice* m_pDevice = nullptr;
  CResourceSource* m_pSource = nullptr;
  std::vector<SNode*> m_Buckets;
  DWORD m_dwEntries = 0;
  // The names whose failure was logged.
  std::vector<std::string> m_Reported;
};

}  // namespace se
