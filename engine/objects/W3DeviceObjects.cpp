// The device's front ends of the shared 3-D objects.
#include "core/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/objects/W3Object.h"
#include "engine/objects/W3ObjectManager.h"

DWORD CW3Device::LoadObject(CW3Object** object, CResourceSource* mainProvider, const char* name, bool loadTextures,
                            INT_PTR group, bool deferred, CResourceSource* fallbackProvider) {
  *object = nullptr;
  if (m_pObjectManager == nullptr) return W3_E_NODEVICEOBJECT;
  return m_pObjectManager->LoadObject(object, mainProvider, name, loadTextures, group, deferred, fallbackProvider);
}

DWORD CW3Device::ReleaseObject(CW3Object* object) {
  if (m_pObjectManager == nullptr) return W3_E_NODEVICEOBJECT;
  return m_pObjectManager->Release(object);
}

DWORD CW3Device::DeleteObjectGroup(std::optional<INT_PTR> group, PFN_W3PROGRESS progress, void* context) {
  if (m_pObjectManager != nullptr) m_pObjectManager->DeleteGroup(group, progress, context);
  return XXX_OK;
}

DWORD CW3Device::ReloadObjectGroup(std::optional<INT_PTR> group, PFN_W3PROGRESS progress, void* context) {
  if (m_pObjectManager == nullptr) return W3_E_NODEVICEOBJECT;
  m_pObjectManager->ReloadGroup(group, progress, context);
  return XXX_OK;
}

DWORD CW3Device::LoadAllObjects(std::optional<INT_PTR> group, PFN_W3PROGRESS progress, void* context) {
  if (m_pObjectManager == nullptr) return W3_E_NODEVICEOBJECT;
  m_pObjectManager->LoadDeferred(group, progress, context);
  return XXX_OK;
}

DWORD CW3Device::ChangeObjectSource(CResourceSource* provider, std::optional<INT_PTR> group) {
  if (m_pObjectManager == nullptr) return W3_E_NODEVICEOBJECT;
  m_pObjectManager->ChangeSource(provider, group);
  return XXX_OK;
}
