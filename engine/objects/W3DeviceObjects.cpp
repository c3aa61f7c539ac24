// The device's front ends of the shared 3-D objects.
#include <new>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/objects/W3Object.h"
#include "engine/objects/W3ObjectManager.h"

// Clears the caller's pointer before anything can fail, so a failure code never comes with a stale
// object.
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

// Without a manager there is nothing to delete, so this returns success where the other group
// calls return W3_E_NODEVICEOBJECT.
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

// Makes the object here instead of asking m_pObjectManager, whose presence is not tested. The
// caller's pointer is set only once InitFromModel has succeeded.
DWORD CW3Device::CreateObjectFromModel(CW3Object** object, CResourceSource* provider, const char* name,
                                       const CW3ModelData& model, const std::vector<SW3Animation>& animations) {
  *object = nullptr;
  auto* made = new CW3Object;
  const DWORD result = made->InitFromModel(this, provider, name, model, animations, true, 0, nullptr);
  if (XxxFailed(result)) {
    // The half-initialised object is destroyed here, and *object is still null from the start of
    // the call.
    delete made;
    return result;
  }
  *object = made;
  return result;
}

DWORD CW3Device::PreviewObjects(int* drawn) {
  // The count is zeroed first, so every failure below reports 0 drawn. A null pointer means the
  // caller does not want the count.
  if (drawn != nullptr) *drawn = 0;
  if (m_pObjectManager == nullptr) return W3_E_NODEVICEOBJECT;
  IDirect3DDevice9* d3d = GetD3DDevice();
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light.Direction = D3DVECTOR{0.0f, -1.0f, 0.0f};
  // Light 0 becomes a white directional light shining straight down the y axis. It replaces
  // whatever that slot held and is still enabled when the call returns.
  HRESULT hr = d3d->SetLight(0, &light);
  if (SUCCEEDED(hr)) hr = d3d->LightEnable(0, TRUE);
  if (FAILED(hr)) return W3MapD3DError(hr);
  const int count = m_pObjectManager->DrawEachOnce();
  if (drawn != nullptr) *drawn = count;
  return XXX_OK;
}

DWORD CW3Device::RecreateObjectManager() {
  // The manager leaves the resource list as it goes, with every object.
  delete m_pObjectManager;
  // The pointer is cleared before the allocation, because a throwing constructor would otherwise
  // leave the device holding the deleted manager, and the null tests in the methods above would
  // let it through.
  m_pObjectManager = nullptr;
  try {
    m_pObjectManager = new CW3ObjectManager;
  } catch (const std::bad_alloc&) {
    return XXX_E_OUTOFMEMORY;
  } catch (const CXxxException&) {
    return XXX_E_OUTOFMEMORY;
  }
  m_pObjectManager->Attach(this);
  return XXX_OK;
}
