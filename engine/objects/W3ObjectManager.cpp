/*
 * Keeps 3-D objects in a chained hash table keyed by name and group, with a count of users held in
 * a value record beside each object. LoadObject ties the steps together: FindOrCreate either adds
 * a user to a cached object or hands back a fresh record, Init fills the new object, and Insert
 * links it in. Release walks the table by object pointer and destroys the object with its last
 * user. The group passes share one walk, RunPass, which unlinks entries while it moves along the
 * chains.
 */
#include "engine/objects/W3ObjectManager.h"

#include <cstring>
#include <memory>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"

namespace {

// An empty optional means every group; 0 is an ordinary group number and matches only itself.
bool ObjectManagerInGroup(const std::optional<INT_PTR>& wanted, INT_PTR group) {
  return !wanted.has_value() || *wanted == group;
}

}  // namespace

CW3ObjectManager::~CW3ObjectManager() {
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
  DestroyAll();
}

// Ignores the user counts, so pointers still held outside dangle afterwards. Clearing the bucket
// vector makes the next Insert start again at 127 buckets.
void CW3ObjectManager::DestroyAll() {
  for (SEntry*& bucket : m_Buckets) {
    while (bucket != nullptr) {
      SEntry* entry = bucket;
      bucket = entry->pNext;
      delete entry->pValue->pObject;
      delete entry->pValue;
      delete entry;
    }
  }
  m_Buckets.clear();
  m_nEntries = 0;
}

void CW3ObjectManager::Attach(CW3Device* pDevice) {
  DestroyAll();
  m_pDevice = pDevice;
  if (pDevice != nullptr) pDevice->AddResource(this);
}

// For "ab" in group 0: 97, then 98 + 5 * 97 = 583; group 1 shifts that to 1166. Group 33 gives the
// same hash as group 1, which is why Find compares the group as well. A null name hashes like an
// empty one.
DWORD CW3ObjectManager::Hash(const char* pszName, INT_PTR group) {
  DWORD h = 0;
  for (const char* p = pszName; p != nullptr && *p != '\0'; ++p) {
    h = static_cast<DWORD>(static_cast<signed char>(*p)) + 5u * h;
  }
  return h << (static_cast<UINT_PTR>(group) % 32u);
}

// Answers the link that points at the entry, not the entry itself. The link is good only until
// Grow rebuilds the buckets. The name must not be null here, so callers replace null by "" first.
CW3ObjectManager::SEntry** CW3ObjectManager::Find(const char* pszName, INT_PTR group, DWORD dwHash) {
  if (m_Buckets.empty()) return nullptr;
  SEntry** link = &m_Buckets[dwHash % m_Buckets.size()];
  const std::size_t length = std::strlen(pszName);
  for (; *link != nullptr; link = &(*link)->pNext) {
    const SEntry* entry = *link;
    if (entry->dwHash == dwHash && entry->group == group &&
        static_cast<std::size_t>(entry->strName.GetLength()) == length &&
        std::memcmp(entry->strName.GetText(), pszName, length) == 0) {
      return link;
    }
  }
  return nullptr;
}

void CW3ObjectManager::Grow() {
  std::size_t count = 0;
  if (m_Buckets.empty()) {
    count = 127;
  } else if (static_cast<std::size_t>(m_nEntries) > m_Buckets.size()) {
    // Tested before the new entry is counted: with 127 buckets and 128 entries, the 129th
    // insertion grows the table to 255. Both sizes are odd, so hashes whose low bits the group
    // shift has cleared still spread.
    count = 2 * m_Buckets.size() + 1;
  } else {
    return;
  }
  std::vector<SEntry*> buckets(count, nullptr);
  for (SEntry* bucket : m_Buckets) {
    while (bucket != nullptr) {
      SEntry* entry = bucket;
      bucket = entry->pNext;
      // The stored hash places the entry again without reading its name. The entries are relinked,
      // not copied, so pointers to them stay good.
      SEntry*& head = buckets[entry->dwHash % count];
      entry->pNext = head;
      head = entry;
    }
  }
  m_Buckets.swap(buckets);
}

DWORD CW3ObjectManager::FindOrCreate(SW3ObjectValue** ppValue, CW3Object** ppObject, const char* pszName,
                                     INT_PTR group) {
  *ppValue = nullptr;
  *ppObject = nullptr;
  const char* name = pszName != nullptr ? pszName : "";
  if (SEntry** link = Find(name, group, Hash(name, group))) {
    ++(*link)->pValue->nRefs;
    *ppObject = (*link)->pValue->pObject;
    return XXX_OK;
  }
  // The smart pointer frees the record if creating the object throws. After release the record
  // belongs to the caller and is not yet in the table.
  auto value = std::make_unique<SW3ObjectValue>();
  value->pObject = new CW3Object;
  value->nRefs = 1;
  *ppValue = value.release();
  return XXX_OK;
}

void CW3ObjectManager::Insert(const char* pszName, INT_PTR group, SW3ObjectValue* pValue) {
  const char* name = pszName != nullptr ? pszName : "";
  const DWORD hash = Hash(name, group);
  if (SEntry** link = Find(name, group, hash)) {
    (*link)->pValue = pValue;
    return;
  }
  // Must come before the bucket is chosen: it changes the bucket count, and on an empty table it
  // creates the buckets that the modulo needs.
  Grow();
  auto entry = std::make_unique<SEntry>();
  entry->group = group;
  entry->strName = name;
  entry->pValue = pValue;
  entry->dwHash = hash;
  SEntry*& head = m_Buckets[hash % m_Buckets.size()];
  entry->pNext = head;
  head = entry.release();
  ++m_nEntries;
}

DWORD CW3ObjectManager::Release(CW3Object* pObject) {
  if (pObject == nullptr) return XXX_OK;
  if (!pObject->IsManaged()) {
    delete pObject;
    return XXX_OK;
  }
  for (SEntry*& bucket : m_Buckets) {
    for (SEntry** link = &bucket; *link != nullptr; link = &(*link)->pNext) {
      SEntry* entry = *link;
      if (entry->pValue->pObject != pObject) continue;
      // The entry is unlinked before it is freed, and the method returns at once because the
      // loop's link would otherwise be read from freed memory.
      if (--entry->pValue->nRefs <= 0) {
        *link = entry->pNext;
        --m_nEntries;
        delete entry->pValue->pObject;
        delete entry->pValue;
        delete entry;
      }
      return XXX_OK;
    }
  }
  return XXX_OK;
}

LONG CW3ObjectManager::GetUseCount(const CW3Object* pObject) const {
  for (SEntry* entry : m_Buckets) {
    for (; entry != nullptr; entry = entry->pNext) {
      if (entry->pValue->pObject == pObject) return entry->pValue->nRefs;
    }
  }
  return 0;
}

void CW3ObjectManager::RunPass(EPass pass, std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context) {
  if (progress != nullptr) progress(context, 0.0f);
  // Fixed before the walk, since a delete pass lowers m_nEntries as it goes. With four entries,
  // all treated, the reports are 0, then 0, 0.25, 0.5, 0.75, then 1.
  const float share = m_nEntries > 0 ? 1.0f / static_cast<float>(m_nEntries) : 0.0f;
  int visited = 0;
  for (SEntry*& bucket : m_Buckets) {
    SEntry** link = &bucket;
    while (*link != nullptr) {
      SEntry* entry = *link;
      const int before = visited++;
      CW3Object* object = entry->pValue->pObject;
      const bool treat = ObjectManagerInGroup(group, object->GetGroup()) &&
                         (pass == EPass::Delete || entry->pValue->nRefs > 0);
      if (!treat) {
        link = &entry->pNext;
        continue;
      }
      // After unlinking, the same link already names the next entry, so it is not advanced in this
      // branch.
      if (pass == EPass::Delete) {
        *link = entry->pNext;
        --m_nEntries;
        delete object;
        delete entry->pValue;
        delete entry;
      } else {
        if (pass == EPass::Reload) {
          object->Reload();
        } else if (object->IsLoadPending()) {
          object->LoadPending();
        }
        link = &entry->pNext;
      }
      if (progress != nullptr) progress(context, static_cast<float>(before) * share);
    }
  }
  if (progress != nullptr) progress(context, 1.0f);
}

int CW3ObjectManager::DrawEachOnce() {
  int drawn = 0;
  for (SEntry* bucket : m_Buckets) {
    for (SEntry* entry = bucket; entry != nullptr; entry = entry->pNext) {
      if (!XxxFailed(entry->pValue->pObject->DrawOnce())) ++drawn;
    }
  }
  return drawn;
}

void CW3ObjectManager::DeleteGroup(std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context) {
  RunPass(EPass::Delete, group, progress, context);
}

void CW3ObjectManager::ReloadGroup(std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context) {
  RunPass(EPass::Reload, group, progress, context);
}

void CW3ObjectManager::LoadDeferred(std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context) {
  RunPass(EPass::LoadDeferred, group, progress, context);
}

void CW3ObjectManager::ChangeSource(CResourceSource* pProvider, std::optional<INT_PTR> group) {
  for (SEntry* entry : m_Buckets) {
    for (; entry != nullptr; entry = entry->pNext) {
      CW3Object* object = entry->pValue->pObject;
      if (entry->pValue->nRefs > 0 && ObjectManagerInGroup(group, object->GetGroup())) {
        object->OnSourceChanged(pProvider);
      }
    }
  }
}

DWORD CW3ObjectManager::LoadObject(CW3Object** ppObject, CResourceSource* pMain, const char* pszName,
                                   bool bLoadTextures, INT_PTR group, bool bDeferred, CResourceSource* pFallback) {
  *ppObject = nullptr;
  SW3ObjectValue* created = nullptr;
  CW3Object* cached = nullptr;
  FindOrCreate(&created, &cached, pszName, group);
  if (cached != nullptr) {
    *ppObject = cached;
    return XXX_OK;
  }
  std::unique_ptr<SW3ObjectValue> value(created);
  // Declared after the record, so on a failed Init the object is destroyed first and the record
  // second. Both stay owned here until Insert has returned, which covers an exception from it too.
  std::unique_ptr<CW3Object> object(value->pObject);
  const DWORD result = object->Init(m_pDevice, pMain, pszName, bLoadTextures, group, bDeferred, pFallback);
  if (XxxFailed(result)) return result;
  // The table holds the object under its own name.
  const CXxxString name(object->GetName());
  Insert(name.GetText(), group, value.get());
  value.release();
  *ppObject = object.release();
  return XXX_OK;
}
