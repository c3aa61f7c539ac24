// The resource collector of one game's preload: every object, texture and
// sound file that the game's records name is requested by name (letter case
// does not matter), with the slots that want it; then each distinct file is
// loaded once and the result stored in every slot.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxHashMap.h"
#include "core/containers/XxxString.h"
#include "gamedata/preload/PreloadServices.h"
#include "platform/win32/Win32Types.h"

class CGameDataTables;
class CSoundDescTable;
struct SSoundItem;
struct SVisualItem;
struct SVisualSet;
struct SVisualSubItem;

// Text keys compared without regard to ASCII letter case.
struct CPreloadNameTraits {
  static std::uint32_t Hash(const CXxxStringView& key);
  static bool Equal(const CXxxStringView& a, const CXxxStringView& b);
};

// Where the collector finds names, sources and levels.
struct SPreloadCollectorSetup {
  IPreloadServices* pServices = nullptr;
  IPreloadProgress* pProgress = nullptr;
  // The texture and object path lists; null: no index names anything.
  const CGameDataTables* pTables = nullptr;
  // The sound descriptors that AddSoundDesc indexes; null: none.
  CSoundDescTable* pSounds = nullptr;
  CResourceSource* pSeasonSource = nullptr;
  CResourceSource* pGuiSource = nullptr;
  CResourceSource* pParticleSource = nullptr;
  int iWorldLevel = 0;
  int iGuiLevel = 0;
};

class CResourceCollector {
 public:
  struct SObjectRequester {
    CW3ObjectInstance** ppSlot = nullptr;
    LONG iAnimIndex = 0;
  };
  struct SObjectRequest {
    CXxxString strName;
    std::vector<SObjectRequester> requesters;
    bool bDynamic = false;
    CResourceSource* pSource = nullptr;
    CResourceSource* pSecondSource = nullptr;
    CResourceSource* pParticleSource = nullptr;
    CW3Object* pObject = nullptr;
  };
  struct STextureRequest {
    CXxxString strName;
    std::vector<CW3Texture**> slots;
    int iLevel = 0;
    bool bGui = false;
    bool bDefaultOnFailure = true;
    CResourceSource* pSource = nullptr;
  };
  struct SSoundRequest {
    CXxxString strName;
    std::vector<SSoundItem*> items;
    bool bDynamic = false;
  };

  explicit CResourceCollector(const SPreloadCollectorSetup& setup);
  CResourceCollector(const CResourceCollector&) = delete;
  CResourceCollector& operator=(const CResourceCollector&) = delete;
  ~CResourceCollector();

  // A slot (or none) for the named texture; the first request of a name
  // fixes its level, source and GUI flag.
  void AddTexture(const char* pszName, int iLevel, CW3Texture** ppSlot, CResourceSource* pSource, bool bGui);
  // Index 0 or less, or one past the texture path list, stores null and
  // registers nothing; else the path at the world level (the GUI level for
  // a GUI texture).
  void AddTextureByIndex(LONG iIndex, CW3Texture** ppSlot, CResourceSource* pSource, bool bGui);
  // A slot for an instance of the named object with the animation; the
  // first request fixes the dynamic flag and the sources.
  void AddObject(const char* pszName, CW3ObjectInstance** ppSlot, LONG iAnimIndex, bool bDynamic,
                 CResourceSource* pSource, CResourceSource* pParticleSource);
  // An item's object by its object path index (nothing for an index of 0
  // or less or past the list); without the load flag the slot gets the
  // default object at once.
  void AddVisualItem(SVisualItem& item, bool bLoad, bool bDynamic);
  void AddVisualItem(SVisualSubItem& item, bool bLoad, bool bDynamic);
  void AddVisualItem(LONG iObjectIndex, LONG iAnimIndex, CW3ObjectInstance** ppSlot, bool bLoad, bool bDynamic);
  // Every item of the set, each followed by its sub-items.
  void AddVisualSet(SVisualSet& set, bool bLoad, bool bDynamic);
  // A sound item for its file; a file stays dynamic only while every
  // request for it is dynamic. An item without a file name registers
  // nothing.
  void AddSound(SSoundItem& item, bool bDynamic);
  // Every sound item of the descriptor at the 1-based index (nothing for
  // 0 or less, or past the table).
  void AddSoundDesc(int iIndex, bool bDynamic);
  // The descriptor of the identifier (nothing when none has it).
  void AddSoundId(DWORD dwUniqueId, bool bDynamic);

  // Loads the objects, then the textures, realises the objects and loads
  // the sounds. 0, or the failure code of the object loader.
  DWORD LoadObjects();
  // The texture phase alone (never fails).
  DWORD LoadTextures();

  int GetObjectRequestCount() const { return m_ObjectMap.GetCount(); }
  int GetTextureRequestCount() const { return m_TextureMap.GetCount(); }
  int GetSoundRequestCount() const { return m_SoundMap.GetCount(); }
  const SObjectRequest* FindObjectRequest(const char* pszName) const;
  const STextureRequest* FindTextureRequest(const char* pszName) const;
  const SSoundRequest* FindSoundRequest(const char* pszName) const;
  const SPreloadCollectorSetup& GetSetup() const { return m_Setup; }

 private:
  using CRequestMap = CXxxHashMap<CXxxStringView, int, CPreloadNameTraits>;

  void BeginPhase(const char* pszText, int iSteps);
  void StepProgress();
  CW3ObjectInstance* DefaultInstance();

  SPreloadCollectorSetup m_Setup;
  CRequestMap m_ObjectMap;
  CRequestMap m_TextureMap;
  CRequestMap m_SoundMap;
  std::vector<std::unique_ptr<SObjectRequest>> m_Objects;
  std::vector<std::unique_ptr<STextureRequest>> m_Textures;
  std::vector<std::unique_ptr<SSoundRequest>> m_Sounds;
};

