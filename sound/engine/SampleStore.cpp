/*
 * Keeps loaded sounds in a chained hash table keyed by file name and destroys each one when its
 * count runs out. Load either returns the sample already in the table or makes one, which reads
 * its file at once or, if deferred, at the first GetData or GetDuration. The last CSample::Release
 * goes back through the store's Remove, which unlinks the entry before deleting the sample. The
 * table itself holds no reference, so the counts belong to the callers alone. Init must come
 * before Load, since each sample copies the device and source pointers when it is made.
 */
#include "sound/engine/SampleStore.h"

#include <new>

#include "core/containers/XxxStringView.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "gamedata/resources/ResourceSource.h"
#include "sound/device/SampleData.h"
#include "sound/device/SoundDevice.h"

namespace se {

// ---------------------------------------------------------------------------
// Samples.

CSample::~CSample() {
  if (m_pData != nullptr) m_pData->Release();
}

void CSample::Release() {
  --m_nRefs;
  if (m_nRefs > 0) return;
  if (m_pStore != nullptr) {
    // Remove deletes this object, so no member may be touched after the call.
    m_pStore->Remove(this);
  } else {
    delete this;
  }
}

// The new references go in before the load's own is dropped, so the count cannot reach 0 on the
// way. With one reference from Load and n = 3 it goes 1, 4, 3.
void CSample::AddRefs(CSample* pSample, int n) {
  if (pSample == nullptr) return;
  for (int i = 0; i < n; ++i) pSample->AddRef();
  pSample->Release();
}

CSampleData* CSample::GetData() {
  if (m_bDeferred && !IsLoaded()) LoadFile();
  return m_pData;
}

DWORD CSample::GetDuration() {
  if (m_bDeferred && !IsLoaded() && XxxFailed(LoadFile())) return 0;
  if (m_pDevice != nullptr && m_pData != nullptr) return m_pData->GetFormat().dwDuration;
  return m_dwDuration;
}

DWORD CSample::LoadFile() {
  SResourceData* block = m_pSource != nullptr ? m_pSource->Open(m_strName.GetText()) : nullptr;
  if (block == nullptr) {
    if (m_pStore != nullptr) m_pStore->ReportUnreadable(m_strName.GetText(), SE_E_NOFILE);
    return SE_E_NOFILE;
  }
  bool loaded = false;
  if (block->data != nullptr && block->size > 0) {
    const DWORD size = static_cast<DWORD>(block->size);
    if (m_pDevice != nullptr) {
      CSampleData* data = nullptr;
      loaded = XxxSucceeded(m_pDevice->CreateSample(block->data, size, &data)) && data != nullptr;
      // The sample now owns this reference, and its destructor gives it back.
      if (loaded) m_pData = data;
    } else {
      m_dwDuration = GetSoundDuration(block->data, size);
      // A length of 0 counts as failure because IsLoaded tells a device-less sample's state from a
      // nonzero length.
      loaded = m_dwDuration != 0;
    }
  }
  // The bytes stay with the source; the sample keeps what it needs.
  block->Release();
  if (!loaded && m_pStore != nullptr) m_pStore->ReportUnreadable(m_strName.GetText(), XXX_E_FAIL);
  return loaded ? XXX_OK : XXX_E_FAIL;
}

DWORD ReadSampleFileDuration(CResourceSource* pSource, const char* pszName) {
  SResourceData* block = pSource != nullptr && pszName != nullptr ? pSource->Open(pszName) : nullptr;
  if (block == nullptr) return 0;
  DWORD duration = 0;
  if (block->data != nullptr && block->size > 0) duration = GetSoundDuration(block->data, static_cast<DWORD>(block->size));
  block->Release();
  return duration;
}

// ---------------------------------------------------------------------------
// The store.

std::uint32_t CSampleStore::HashName(const char* pszName) {
  std::uint32_t h = 0;
  if (pszName == nullptr) return h;
  for (const char* p = pszName; *p != '\0'; ++p) {
    // The sign extension is explicit so that bytes above 127 hash alike whether plain char is
    // signed or not. For "ab" h is 97, then 98 + 5 * 97 = 583, which is bucket 75 of 127.
    const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    h = c + 5u * h;
  }
  return h;
}

void CSampleStore::ReportUnreadable(const char* pszName, DWORD dwCode) {
  const std::string name = pszName != nullptr ? pszName : "";
  for (const std::string& known : m_Reported)
    if (known == name) return;
  m_Reported.push_back(name);
  XxxLog("Sound: (WARNING) the sound file \"%s\" %s (0x%08X); its sound plays nothing", name.c_str(),
         dwCode == SE_E_NOFILE ? "is missing" : "cannot be read", static_cast<unsigned>(dwCode));
}

DWORD CSampleStore::Init(CSoundDevice* pDevice, CResourceSource* pSource) {
  m_pDevice = pDevice;
  m_pSource = pSource;
  return XXX_OK;
}

CSampleStore::SNode* CSampleStore::FindNode(const char* pszName, std::uint32_t dwHash) const {
  // An empty table would make the modulo below divide by zero.
  if (m_Buckets.empty()) return nullptr;
  const CXxxStringView name = CXxxStringView::FromCStr(pszName);
  for (SNode* node = m_Buckets[dwHash % m_Buckets.size()]; node != nullptr; node = node->pNext) {
    if (node->dwHash == dwHash && node->strName.GetView().Compare(name, false) == 0) return node;
  }
  return nullptr;
}

CSample* CSampleStore::Find(const char* pszName) const {
  SNode* node = FindNode(pszName, HashName(pszName));
  return node != nullptr ? node->pSample : nullptr;
}

CSample* CSampleStore::Load(const char* pszName, bool bDeferred, int iScope) {
  if (pszName == nullptr) pszName = "";
  // A known sample comes back as it is: bDeferred and iScope count only for the call that creates
  // it.
  if (CSample* known = Find(pszName); known != nullptr) {
    known->AddRef();
    return known;
  }
  CSample* sample = new (std::nothrow) CSample;
  if (sample == nullptr) return nullptr;
  sample->m_pDevice = m_pDevice;
  sample->m_pSource = m_pSource;
  sample->m_pStore = this;
  sample->m_strName = pszName;
  sample->m_iScope = iScope;
  if (bDeferred) {
    sample->m_bDeferred = true;
  } else if (XxxFailed(sample->LoadFile())) {
    // Deleted directly because it is not in the table yet and has no references.
    delete sample;
    return nullptr;
  }
  sample->AddRef();
  Insert(sample->m_strName, sample);
  return sample;
}

// Moves the existing nodes by their stored hashes, without copying them. dwBuckets must not be 0.
void CSampleStore::Rebuild(DWORD dwBuckets) {
  std::vector<SNode*> buckets(dwBuckets, nullptr);
  for (SNode* head : m_Buckets) {
    while (head != nullptr) {
      SNode* next = head->pNext;
      SNode*& slot = buckets[head->dwHash % dwBuckets];
      head->pNext = slot;
      slot = head;
      head = next;
    }
  }
  m_Buckets.swap(buckets);
}

void CSampleStore::Insert(const CXxxString& strName, CSample* pSample) {
  if (m_Buckets.empty()) {
    Rebuild(FIRST_BUCKET_COUNT);
  } else if (m_Buckets.size() < m_dwEntries) {
    // Grows once entries outnumber buckets: with 127 buckets and 128 entries, the next insert
    // first rebuilds to 255.
    Rebuild(static_cast<DWORD>(2 * m_Buckets.size() + 1));
  }
  const std::uint32_t hash = HashName(strName.GetText());
  if (SNode* node = FindNode(strName.GetText(), hash); node != nullptr) {
    node->pSample = pSample;
    return;
  }
  auto* node = new SNode;
  node->strName = strName;
  node->pSample = pSample;
  node->dwHash = hash;
  SNode*& slot = m_Buckets[hash % m_Buckets.size()];
  node->pNext = slot;
  slot = node;
  ++m_dwEntries;
}

// The bucket is found by hashing m_strName again, so that name must not change while the sample is
// in the table.
void CSampleStore::Remove(CSample* pSample) {
  if (pSample == nullptr) return;
  if (!m_Buckets.empty()) {
    // The node that holds this very sample (another spelling of the name
    // may hash alike).
    SNode** link = &m_Buckets[HashName(pSample->m_strName.GetText()) % m_Buckets.size()];
    while (*link != nullptr && (*link)->pSample != pSample) link = &(*link)->pNext;
    if (*link != nullptr) {
      SNode* node = *link;
      *link = node->pNext;
      delete node;
      --m_dwEntries;
    }
  }
  delete pSample;
}

void CSampleStore::Release() {
  for (SNode* head : m_Buckets) {
    while (head != nullptr) {
      SNode* next = head->pNext;
      // Deleted whatever its count, so pointers still held outside are dead afterwards.
      // CSample::Release here would call Remove and unlink nodes from the chain being walked.
      delete head->pSample;
      delete head;
      head = next;
    }
  }
  m_Buckets.clear();
  m_Buckets.shrink_to_fit();
  m_dwEntries = 0;
}

}  // namespace se
