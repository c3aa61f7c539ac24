/*
 * Gathers the textures, objects and sounds a game will need and then loads each distinct name
 * once, handing the result to everyone who asked. The Add calls merge requests by name and
 * remember the address of each slot or sound item; LoadObjects later walks the merged requests and
 * writes through those addresses. All Add calls must therefore come before the load, and the
 * remembered slots and items must stay where they are until it has finished. Objects load first,
 * then textures, then the plain objects are realized, and sounds come last.
 */
#include "gamedata/preload/ResourceCollector.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/system/BuildVariant.h"
#include "files/IConsole.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameDataTables.h"

namespace {

// A console variable's value by name, or the value to take while the
// variable is not registered.
[[maybe_unused]] float PreloadVariable(const char* pszName, float fDefault) {
  // A missing console and an unregistered variable both give the default, so the preload also
  // works before the console is set up.
  IConsole* console = GetGameConsole();
  const int index = console != nullptr ? console->FindVariable(pszName) : -1;
  return index >= 0 ? console->GetVariableFloat(index) : fDefault;
}

// True for a path that contains "fx_" anywhere and ends in ".gobj", both in any case:
// "units/FX_fire.gobj" passes, "units/fire.gobj" does not.
bool IsPreloadParticlePath(const char* pszPath) {
  const std::size_t length = std::strlen(pszPath);
  bool bFx = false;
  // Written as i + 3 <= length because the length is unsigned: length - 3 would wrap to a huge
  // number for a path shorter than three characters.
  for (std::size_t i = 0; i + 3 <= length && !bFx; ++i) bFx = strncasecmp(pszPath + i, "fx_", 3) == 0;
  return bFx && length >= 5 && strcasecmp(pszPath + length - 5, ".gobj") == 0;
}

// The request of a name, made when the name is new.
template <class TRequest>
TRequest* FindOrAddPreloadRequest(CXxxHashMap<CXxxStringView, int, CPreloadNameTraits>& map,
                    std::vector<std::unique_ptr<TRequest>>& requests, const char* pszName, bool* pbNew) {
  const CXxxStringView key(pszName, static_cast<int>(std::strlen(pszName)));
  if (auto found = map.Find(key)) {
    *pbNew = false;
    return requests[static_cast<std::size_t>(found.Value())].get();
  }
  auto request = std::make_unique<TRequest>();
  request->strName = pszName;
  TRequest* stored = request.get();
  requests.push_back(std::move(request));
  // The map's key is a view, not a copy, so it must point at the request's own name and not at the
  // caller's text, which may be gone later. Requests sit on the heap, so growing the vector does
  // not move them; a stored name must never be changed.
  map.Set(stored->strName.GetView(), static_cast<int>(requests.size() - 1));
  *pbNew = true;
  return stored;
}

template <class TRequest>
const TRequest* FindPreloadRequest(const CXxxHashMap<CXxxStringView, int, CPreloadNameTraits>& map,
                            const std::vector<std::unique_ptr<TRequest>>& requests, const char* pszName) {
  const CXxxStringView key(pszName, static_cast<int>(std::strlen(pszName)));
  auto found = map.Find(key);
  return found ? requests[static_cast<std::size_t>(found.Value())].get() : nullptr;
}

}  // namespace

std::uint32_t CPreloadNameTraits::Hash(const CXxxStringView& key) {
  return XxxHashText(key.GetText(), key.GetLength());
}

// Names that differ only in case count as the same file. Equal names must also hash alike, so this
// comparison and Hash have to be changed together.
bool CPreloadNameTraits::Equal(const CXxxStringView& a, const CXxxStringView& b) {
  return a.GetLength() == b.GetLength() &&
         strncasecmp(a.GetText(), b.GetText(), static_cast<std::size_t>(a.GetLength())) == 0;
}

CResourceCollector::CResourceCollector(const SPreloadCollectorSetup& setup) : m_Setup(setup) {}

CResourceCollector::~CResourceCollector() = default;

// The first request for a name fixes its level, source and GUI flag; later ones only add their
// slot. If a name is asked for at level 0 and then at level 2, it loads once at level 0 and both
// slots get that texture. A null slot still causes the load.
void CResourceCollector::AddTexture(const char* pszName, int iLevel, CW3Texture** ppSlot, CResourceSource* pSource,
                                    bool bGui) {
  bool bNew = false;
  STextureRequest* request = FindOrAddPreloadRequest(m_TextureMap, m_Textures, pszName, &bNew);
  if (bNew) {
    request->iLevel = iLevel;
    request->pSource = pSource;
    request->bGui = bGui;
    request->bDefaultOnFailure = true;
  }
  if (ppSlot != nullptr) request->slots.push_back(ppSlot);
}

// Indices count from 1: with 5 paths, 1 to 5 are accepted, while 0 and 6 set the slot to null and
// request nothing.
void CResourceCollector::AddTextureByIndex(LONG iIndex, CW3Texture** ppSlot, CResourceSource* pSource, bool bGui) {
  const CGameDataTables* tables = m_Setup.pTables;
  if (iIndex <= 0 || tables == nullptr || iIndex > tables->m_TexturePaths.GetCount()) {
    if (ppSlot != nullptr) *ppSlot = nullptr;
    return;
  }
  AddTexture(tables->GetTexturePath(iIndex), bGui ? m_Setup.iGuiLevel : m_Setup.iWorldLevel, ppSlot, pSource, bGui);
}

// As with textures, the first request decides the sources and whether loading is deferred. Each
// requester keeps its own animation index and later gets its own instance. The slot must not be
// null, as the load writes through it unchecked.
void CResourceCollector::AddObject(const char* pszName, CW3ObjectInstance** ppSlot, LONG iAnimIndex, bool bDynamic,
                                   CResourceSource* pSource, CResourceSource* pParticleSource) {
  bool bNew = false;
  SObjectRequest* request = FindOrAddPreloadRequest(m_ObjectMap, m_Objects, pszName, &bNew);
  if (bNew) {
    request->bDynamic = bDynamic;
    request->pSource = pSource;
    request->pSecondSource = pSource;
    request->pParticleSource = pParticleSource;
  }
  request->requesters.push_back({ppSlot, iAnimIndex});
}

void CResourceCollector::AddVisualItem(LONG iObjectIndex, LONG iAnimIndex, CW3ObjectInstance** ppSlot, bool bLoad,
                                       bool bDynamic) {
  const CGameDataTables* tables = m_Setup.pTables;
  // An index outside 1 to the path count leaves the slot untouched, unlike AddTextureByIndex,
  // which clears it.
  if (iObjectIndex <= 0 || tables == nullptr || iObjectIndex > tables->m_ObjectPaths.GetCount()) return;
  // An item that is not to be loaded gets the shared default instance itself at once, with no
  // request and no new instance.
  if (!bLoad) {
    *ppSlot = DefaultInstance();
    return;
  }
  const char* path = tables->GetObjectPath(iObjectIndex);
  AddObject(path, ppSlot, iAnimIndex, bDynamic, m_Setup.pSeasonSource,
            IsPreloadParticlePath(path) ? m_Setup.pParticleSource : nullptr);
}

void CResourceCollector::AddVisualItem(SVisualItem& item, bool bLoad, bool bDynamic) {
  AddVisualItem(item.iW3ObjectIndex, item.iAnimIndex, &item.pObject, bLoad, bDynamic);
}

void CResourceCollector::AddVisualItem(SVisualSubItem& item, bool bLoad, bool bDynamic) {
  AddVisualItem(item.iW3ObjectIndex, item.iAnimIndex, &item.pObject, bLoad, bDynamic);
}

// The flags apply to the whole set, each item and its sub-items alike. The slots are fields inside
// the set, so its lists must not be resized before the load.
void CResourceCollector::AddVisualSet(SVisualSet& set, bool bLoad, bool bDynamic) {
  for (SVisualItem& item : set.items) {
    AddVisualItem(item, bLoad, bDynamic);
    for (SVisualSubItem& sub : item.subItems) AddVisualItem(sub, bLoad, bDynamic);
  }
}

void CResourceCollector::AddSound(SSoundItem& item, bool bDynamic) {
  if (item.iSoundIndex.IsEmpty()) return;
  bool bNew = false;
  SSoundRequest* request = FindOrAddPreloadRequest(m_SoundMap, m_Sounds, item.iSoundIndex.GetText(), &bNew);
  // A sound stays deferred only while everyone asking for it agrees: requests of true, false, true
  // end as false, so one immediate user forces an immediate load.
  request->bDynamic = bNew ? bDynamic : request->bDynamic && bDynamic;
  request->items.push_back(&item);
}

void CResourceCollector::AddSoundDesc(int iIndex, bool bDynamic) {
  // The index counts from 1 and the table from 0, hence the subtraction; 0 or less means no
  // descriptor and is passed over.
  if (iIndex <= 0 || m_Setup.pSounds == nullptr) return;
  SoundDesc* desc = m_Setup.pSounds->GetByIndex(iIndex - 1);
  if (desc == nullptr) return;
  for (int i = 0; i < desc->sounds.GetCount(); ++i) AddSound(desc->sounds[i], bDynamic);
}

void CResourceCollector::AddSoundId(DWORD dwUniqueId, bool bDynamic) {
  if (m_Setup.pSounds == nullptr) return;
  AddSoundDesc(m_Setup.pSounds->FindIndexById(dwUniqueId), bDynamic);
}

const CResourceCollector::SObjectRequest* CResourceCollector::FindObjectRequest(const char* pszName) const {
  return FindPreloadRequest(m_ObjectMap, m_Objects, pszName);
}

const CResourceCollector::STextureRequest* CResourceCollector::FindTextureRequest(const char* pszName) const {
  return FindPreloadRequest(m_TextureMap, m_Textures, pszName);
}

const CResourceCollector::SSoundRequest* CResourceCollector::FindSoundRequest(const char* pszName) const {
  return FindPreloadRequest(m_SoundMap, m_Sounds, pszName);
}

void CResourceCollector::BeginPhase(const char* pszText, int iSteps) {
  if (m_Setup.pProgress != nullptr) m_Setup.pProgress->BeginPhase(pszText, iSteps);
}

void CResourceCollector::StepProgress() {
  if (m_Setup.pProgress != nullptr) m_Setup.pProgress->Step();
}

CW3ObjectInstance* CResourceCollector::DefaultInstance() {
  return m_Setup.pServices != nullptr ? m_Setup.pServices->GetDefaultInstance() : nullptr;
}

// Returns early only without services or when the loader itself fails. In the second case the
// objects already handled keep their instances, while later objects, all textures and all sounds
// are left unloaded.
DWORD CResourceCollector::LoadObjects() {
  IPreloadServices* services = m_Setup.pServices;
  if (services == nullptr) return XXX_E_FAIL;
  services->ApplyTextureDetail();

  BeginPhase("Loading objects", m_ObjectMap.GetCount());
  for (auto it = m_ObjectMap.Begin(); it; it.Next()) {
    SObjectRequest& request = *m_Objects[static_cast<std::size_t>(it.Value())];
    services->SetTextureLevel(m_Setup.iWorldLevel);
    CW3Object* object = nullptr;
    const DWORD result = services->LoadObject(&object, request.strName.GetText(), request.pSource, request.bDynamic,
                                              request.pParticleSource);
    // Put back before the result is checked, so that a failing load does not leave the world level
    // set on the device.
    services->SetTextureLevel(1);
    if (XxxFailed(result)) return result;
    // A deferred object is not checked, as its file may not have been read yet. For the others,
    // one bad animation index rejects the object for everybody: with 3 animations and requesters
    // asking for 0, 2 and 3, the 3 is out of range and all three get the default object. An object
    // with no animations skips the check.
    if (object != nullptr && !request.bDynamic) {
      const LONG count = services->GetAnimCount(object);
      if (count > 0) {
        for (const SObjectRequester& requester : request.requesters) {
          if (requester.iAnimIndex < 0 || requester.iAnimIndex >= count) {
            object = nullptr;
            break;
          }
        }
      }
    }
    const bool bDefault = object == nullptr;
    if (bDefault) object = services->GetDefaultObject();
    request.pObject = object;
    // Each requester gets a separate instance. On the default object the animation is forced to 0,
    // because the requested index was meant for another object.
    for (const SObjectRequester& requester : request.requesters) {
      *requester.ppSlot = object != nullptr ? services->AddInstance(object, bDefault ? 0 : requester.iAnimIndex)
                                            : nullptr;
    }
    StepProgress();
  }

  // The editor's build loads the textures as they are, without the
  // console's compression switch.
  if constexpr (!kXxxEditorBuild) services->SetCompressTextures(PreloadVariable("gfx_CompressTextures", 1.0f) != 0.0f);
  // Runs between the two compression calls, so the console's switch affects these textures and is
  // off again afterwards.
  LoadTextures();
  if constexpr (!kXxxEditorBuild) services->SetCompressTextures(false);

  BeginPhase("Finalizing objects", m_ObjectMap.GetCount());
  for (auto it = m_ObjectMap.Begin(); it; it.Next()) {
    const SObjectRequest& request = *m_Objects[static_cast<std::size_t>(it.Value())];
    // Deferred objects are left out, as realizing them belongs to their first use.
    if (!request.bDynamic && request.pObject != nullptr) services->Realize(request.pObject);
    StepProgress();
  }

  // The editor plays no sounds of the types it shows.
  if constexpr (kXxxEditorBuild) return XXX_OK;
  for (auto it = m_SoundMap.Begin(); it; it.Next()) {
    const SSoundRequest& request = *m_Sounds[static_cast<std::size_t>(it.Value())];
    se::CSample* sample = services->LoadSample(request.strName.GetText(), request.bDynamic);
    // One sample serves all items of the name, so it is given as many references as there are
    // items before they receive the pointer. A sound that does not load leaves null in each of
    // them.
    services->AddSampleRefs(sample, static_cast<int>(request.items.size()));
    for (SSoundItem* item : request.items) item->pSample = sample;
  }
  return XXX_OK;
}

// A texture that fails is replaced by the default one and never stops the preload. The slots get
// null only when there is no default either.
DWORD CResourceCollector::LoadTextures() {
  IPreloadServices* services = m_Setup.pServices;
  if (services == nullptr) return XXX_OK;
  BeginPhase("Loading textures", m_TextureMap.GetCount());
  for (auto it = m_TextureMap.Begin(); it; it.Next()) {
    const STextureRequest& request = *m_Textures[static_cast<std::size_t>(it.Value())];
    CW3Texture* texture = services->LoadTexture(request.strName.GetText(), request.pSource, request.iLevel,
                                                request.bGui);
    if (texture == nullptr && request.bDefaultOnFailure) texture = services->GetDefaultTexture();
    for (CW3Texture** slot : request.slots) *slot = texture;
    StepProgress();
  }
  return XXX_OK;
}
