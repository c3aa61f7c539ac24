// The preload's services over the game's 3-D device, the GUI's texture
// cache and the sound engine's sample store.
#pragma once

#include "gamedata/preload/PreloadServices.h"

class CResourceSource;
class CW3Device;

namespace se {
class CSampleStore;
}

class CDevicePreloadServices : public IPreloadServices {
 public:
  // The device and the store may be null (nothing loads then); the
  // defaults are the game data's. The data folder's files (null: none) are
  // where an object or texture is read from when the source a record names
  // it by does not have it, as the running game's world reads its files.
  CDevicePreloadServices(CW3Device* pDevice, se::CSampleStore* pSamples, CW3Texture* pDefaultTexture,
                         CW3ObjectInstance* pDefaultInstance, CResourceSource* pFolderFiles = nullptr);

  CW3Texture* GetDefaultTexture() override { return m_pDefaultTexture; }
  CW3Object* GetDefaultObject() override;
  CW3ObjectInstance* GetDefaultInstance() override { return m_pDefaultInstance; }
  void SetTextureLevel(int iLevel) override;
  void ApplyTextureDetail() override;
  void SetCompressTextures(bool bCompress) override;
  // A file the device's object manager cannot read gives 0 and null; its
  // missing object manager or memory running out give their codes.
  DWORD LoadObject(CW3Object** ppObject, const char* pszName, CResourceSource* pSource, bool bDynamic,
                   CResourceSource* pParticleSource) override;
  LONG GetAnimCount(CW3Object* pObject) override;
  // The instance's user value is the animation index.
  CW3ObjectInstance* AddInstance(CW3Object* pObject, LONG iAnimIndex) override;
  void Realize(CW3Object* pObject) override;
  // GUI textures go through the GUI's cache while it has one, else through
  // the device like the others.
  CW3Texture* LoadTexture(const char* pszName, CResourceSource* pSource, int iLevel, bool bGui) override;
  bool GetTextureSizes(CW3Texture* pTexture, SPreloadTextureSizes& sizes) override;
  // Loaded for the running game (scope 1); dynamic: on first use.
  se::CSample* LoadSample(const char* pszName, bool bDynamic) override;
  void AddSampleRefs(se::CSample* pSample, int n) override;

 private:
  CW3Device* m_pDevice;
  se::CSampleStore* m_pSamples;
  CW3Texture* m_pDefaultTexture;
  CW3ObjectInstance* m_pDefaultInstance;
  CResourceSource* m_pFolderFiles;
};
