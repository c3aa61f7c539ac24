// What a game's resource preload needs of the parts above the game data:
// the 3-D device (objects, textures, texture levels), the GUI's texture
// cache, the sound engine's samples and the load screen's progress. The
// game hands real ones over (gamedata/preload/PreloadDevice.h); tests may
// hand their own.
#pragma once

#include "platform/win32/Win32Types.h"

class CResourceSource;
class CW3Object;
class CW3Texture;
struct CW3ObjectInstance;

namespace se {
class CSample;
}

// The load screen's progress: a phase with its text and number of steps,
// then one step at a time.
class IPreloadProgress {
 public:
  virtual ~IPreloadProgress() = default;
  virtual void BeginPhase(const char* pszText, int iSteps) = 0;
  virtual void Step() = 0;
};

// The pixel sizes of a loaded texture: as its file gives them and as its
// surface holds them (smaller when the texture detail shrank it).
struct SPreloadTextureSizes {
  UINT uFileWidth = 0;
  UINT uFileHeight = 0;
  UINT uSurfaceWidth = 0;
  UINT uSurfaceHeight = 0;
};

class IPreloadServices {
 public:
  virtual ~IPreloadServices() = default;

  // The texture and the object that stand in for a file that does not load
  // (null when there are none).
  virtual CW3Texture* GetDefaultTexture() = 0;
  virtual CW3Object* GetDefaultObject() = 0;
  // The game data's own instance of the default object, which a record
  // that is not to be loaded gets.
  virtual CW3ObjectInstance* GetDefaultInstance() = 0;

  // The device's texture level for what loads next and its
  // texture-compression switch.
  virtual void SetTextureLevel(int iLevel) = 0;
  // The device's largest texture size from the graphics settings' texture
  // detail, by the settings' own rule (a value outside 0 .. 2 is written
  // back as the nearest end).
  virtual void ApplyTextureDetail() = 0;
  virtual void SetCompressTextures(bool bCompress) = 0;

  // Loads a shared object from the source (and the particle source, or
  // null); bDynamic lets the loader put the file's reading off until first
  // use. 0 with the object, 0 with null when the file cannot be loaded
  // (missing or damaged: the default stands in), or the failure code of
  // the loader itself, which ends the preload.
  virtual DWORD LoadObject(CW3Object** ppObject, const char* pszName, CResourceSource* pSource, bool bDynamic,
                           CResourceSource* pParticleSource) = 0;
  // Animations of a loaded object (0 for none).
  virtual LONG GetAnimCount(CW3Object* pObject) = 0;
  // A new instance of the object showing the animation.
  virtual CW3ObjectInstance* AddInstance(CW3Object* pObject, LONG iAnimIndex) = 0;
  virtual void Realize(CW3Object* pObject) = 0;

  // Loads a texture at the detail level: through the GUI's texture cache
  // when bGui is set, else through the device from the source. Null when it
  // does not load.
  virtual CW3Texture* LoadTexture(const char* pszName, CResourceSource* pSource, int iLevel, bool bGui) = 0;
  // False for a texture whose sizes are not known.
  virtual bool GetTextureSizes(CW3Texture* pTexture, SPreloadTextureSizes& sizes) = 0;

  // The sample of a sound file for the running game with one reference
  // (null when it does not load); n references for n users.
  virtual se::CSample* LoadSample(const char* pszName, bool bDynamic) = 0;
  virtual void AddSampleRefs(se::CSample* pSample, int n) = 0;
};

// The services that objects loaded outside a preload go through
// (CGameData::LoadObjectInstance); null: none, such loads give null.
void SetPreloadServices(IPreloadServices* pServices);
IPreloadServices* GetPreloadServices();
