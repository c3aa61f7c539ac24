// The device's registry of shared 3-D objects: one object per (group, name),
// counted by its users and destroyed by the last release, with the passes
// that the program runs over a group between game phases (delete, reload,
// load what is still deferred, change the file provider).
#pragma once

#include <optional>
#include <vector>

#include "core/containers/XxxString.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/win32/Win32Types.h"

class CResourceSource;
class CW3Device;
class CW3Object;

// An object of the table and the number of its users.
struct SW3ObjectValue {
  CW3Object* pObject = nullptr;
  LONG nRefs = 0;
};

class CW3ObjectManager : public CW3DeviceResource {
 public:
  using PFN_PROGRESS = void (*)(void* context, float progress);

  CW3ObjectManager() = default;
  CW3ObjectManager(const CW3ObjectManager&) = delete;
  CW3ObjectManager& operator=(const CW3ObjectManager&) = delete;
  // Leaves the device's resource list and destroys every object.
  virtual ~CW3ObjectManager();

  // Nothing of the manager lives in video memory.
  DWORD ReleaseDeviceData() override { return 0x00048000u; }
  DWORD RestoreDeviceData() override { return 0x00048000u; }

  // Empties the table, keeps the device and joins its resource list.
  void Attach(CW3Device* pDevice);

  // The object of the key with one more user (*ppValue stays null), or a
  // new value record with one user and a new object that the caller sets up
  // and then enters with Insert (*ppObject null). 0x00048000.
  DWORD FindOrCreate(SW3ObjectValue** ppValue, CW3Object** ppObject, const char* pszName, INT_PTR group);
  // Enters the value under the key; an equal key gets the value instead of
  // its old one.
  void Insert(const char* pszName, INT_PTR group, SW3ObjectValue* pValue);
  // One user fewer; the last one destroys the object. An object that the
  // manager does not manage is destroyed at once; a managed object that is
  // not in the table is left alone. 0x00048000.
  DWORD Release(CW3Object* pObject);

  // The passes, over the objects of the group or (no group) all of them.
  // The progress receives 0, then after each treated object the share of
  // the entries visited before it, and 1.0 at the end.
  // Destroys the objects, whatever their number of users.
  void DeleteGroup(std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context);
  // Drops every object's contents; each reads its file again on first use.
  void ReloadGroup(std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context);
  // Reads now what is still waiting to be read.
  void LoadDeferred(std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context);
  // Every object in use reads its file again from the provider.
  void ChangeSource(CResourceSource* pProvider, std::optional<INT_PTR> group);
  // Every object's warm-up draw (realized first); answers how many drew.
  int DrawEachOnce();

  // Loads an object by name through the table: a cached object gains a
  // user; a new one is set up (CW3Object::Init) and entered under its
  // group and name. On a failure, or an exception (passed on unchanged),
  // the new object is destroyed and nothing stays in the table.
  DWORD LoadObject(CW3Object** ppObject, CResourceSource* pMain, const char* pszName, bool bLoadTextures,
                   INT_PTR group, bool bDeferred, CResourceSource* pFallback);

  int GetEntryCount() const { return m_nEntries; }
  int GetBucketCount() const { return static_cast<int>(m_Buckets.size()); }
  // The number of users of the object; 0 when it is not in the table.
  LONG GetUseCount(const CW3Object* pObject) const;
  // The key's hash: h = c + 5h over the name's bytes taken as signed,
  // shifted left by the group modulo 32.
  static DWORD Hash(const char* pszName, INT_PTR group);

 private:
  struct SEntry {
    INT_PTR group = 0;
    CXxxString strName;
    SW3ObjectValue* pValue = nullptr;
    DWORD dwHash = 0;
    SEntry* pNext = nullptr;
  };
  enum class EPass { Delete, Reload, LoadDeferred };

  SEntry** Find(const char* pszName, INT_PTR group, DWORD dwHash);
  void Grow();
  void RunPass(EPass pass, std::optional<INT_PTR> group, PFN_PROGRESS progress, void* context);
  void DestroyAll();

  std::vector<SEntry*> m_Buckets;
  int m_nEntries = 0;
  CW3Device* m_pDevice = nullptr;
};
