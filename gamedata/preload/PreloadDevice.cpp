/*
 * Carries out the preload's requests on the 3-D device, the GUI texture cache and the sample
 * store, and turns their result codes into the simple answers the preload works with: a usable
 * pointer, or null for a file that did not load. The calls share the pointers given at
 * construction, and most of them check the device or store for null first. Textures and objects
 * can fall back to the folder files when their own source lacks them.
 */
#include "gamedata/preload/PreloadDevice.h"

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/W3Config.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/GuiTextureCache.h"
#include "sound/engine/SampleStore.h"

// Keeps the pointers without taking ownership, so what they point to must outlive this object.
CDevicePreloadServices::CDevicePreloadServices(CW3Device* pDevice, se::CSampleStore* pSamples,
                                               CW3Texture* pDefaultTexture, CW3ObjectInstance* pDefaultInstance,
                                               CResourceSource* pFolderFiles)
    : m_pDevice(pDevice),
      m_pSamples(pSamples),
      m_pDefaultTexture(pDefaultTexture),
      m_pDefaultInstance(pDefaultInstance),
      m_pFolderFiles(pFolderFiles) {}

CW3Object* CDevicePreloadServices::GetDefaultObject() {
  return m_pDefaultInstance != nullptr ? m_pDefaultInstance->pObject : nullptr;
}

void CDevicePreloadServices::SetTextureLevel(int iLevel) {
  if (m_pDevice != nullptr) m_pDevice->m_nTextureDetail = iLevel;
}

void CDevicePreloadServices::ApplyTextureDetail() {
  if (m_pDevice != nullptr) g_W3Config.ApplyTextureDetail(m_pDevice);
}

void CDevicePreloadServices::SetCompressTextures(bool bCompress) {
  if (m_pDevice != nullptr) m_pDevice->m_bCompressTextures = bCompress ? 1 : 0;
}

// Reports only failures that must stop the preload; after any other failure the result is XXX_OK
// with a null object, so callers must test the pointer as well as the code.
DWORD CDevicePreloadServices::LoadObject(CW3Object** ppObject, const char* pszName, CResourceSource* pSource,
                                         bool bDynamic, CResourceSource* pParticleSource) {
  *ppObject = nullptr;
  if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
  // An effect's second source is the particle folder, any other object's
  // the data folder: an object deferred to its first use must find its
  // file then, and the object stays shared under its name for every later
  // load of it.
  CResourceSource* second = pParticleSource != nullptr ? pParticleSource : m_pFolderFiles;
  const DWORD result = m_pDevice->LoadObject(ppObject, pSource, pszName, true, 0, bDynamic, second);
  if (!XxxFailed(result)) return XXX_OK;
  *ppObject = nullptr;
  // The loader itself failing ends the preload; a file that is missing or
  // damaged is stood in for.
  return result == W3_E_NODEVICEOBJECT || result == XXX_E_OUTOFMEMORY ? result : XXX_OK;
}

LONG CDevicePreloadServices::GetAnimCount(CW3Object* pObject) { return pObject->GetAnimCount(); }

// Needs a non-null object, since it is dereferenced unchecked; the result may be null, and the
// index is then dropped.
CW3ObjectInstance* CDevicePreloadServices::AddInstance(CW3Object* pObject, LONG iAnimIndex) {
  CW3ObjectInstance* instance = pObject->AddInstance();
  if (instance != nullptr) instance->lUserValue = iAnimIndex;
  return instance;
}

void CDevicePreloadServices::Realize(CW3Object* pObject) { (void)pObject->Realize(); }

CW3Texture* CDevicePreloadServices::LoadTexture(const char* pszName, CResourceSource* pSource, int iLevel, bool bGui) {
  CW3Texture* texture = nullptr;
  // On this path pSource is ignored, and a failure gives null without trying the device.
  if (bGui && GuiGetTextureCache() != nullptr) {
    const DWORD result = GuiLoadTexture(&texture, pszName, 0, iLevel);
    return XxxFailed(result) ? nullptr : texture;
  }
  if (m_pDevice == nullptr) return nullptr;
  // The source is swapped only when it lacks the file and the folder has it. If neither has it,
  // the named source stays and the load below fails by itself.
  if (pSource != nullptr && m_pFolderFiles != nullptr && pszName != nullptr && !pSource->Exists(pszName) &&
      m_pFolderFiles->Exists(pszName))
    pSource = m_pFolderFiles;
  const DWORD result = m_pDevice->LoadTexture(&texture, pSource, pszName, 0, iLevel, false);
  if (XxxFailed(result)) {
    // A failed load can still hand back a texture, so its reference is given up before null is
    // returned.
    if (texture != nullptr) texture->Release();
    return nullptr;
  }
  return texture;
}

bool CDevicePreloadServices::GetTextureSizes(CW3Texture* pTexture, SPreloadTextureSizes& sizes) {
  // The texture is loaded first because its sizes are read from the loaded data. Any result other
  // than XXX_OK gives false and leaves the sizes as they were.
  if (pTexture == nullptr || pTexture->EnsureLoaded() != XXX_OK) return false;
  sizes.uFileWidth = pTexture->GetImageInfo().Width;
  sizes.uFileHeight = pTexture->GetImageInfo().Height;
  sizes.uSurfaceWidth = pTexture->GetLevelDesc().Width;
  sizes.uSurfaceHeight = pTexture->GetLevelDesc().Height;
  return true;
}

// Without a store the result is null, the same answer as for a file that does not load.
se::CSample* CDevicePreloadServices::LoadSample(const char* pszName, bool bDynamic) {
  return m_pSamples != nullptr ? m_pSamples->Load(pszName, bDynamic, 1) : nullptr;
}

void CDevicePreloadServices::AddSampleRefs(se::CSample* pSample, int n) { se::CSample::AddRefs(pSample, n); }
