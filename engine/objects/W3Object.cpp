/*
 * Reads a named file into either a model or a particle effect, builds the device data a model is
 * drawn with, and takes it all down again. Load fills the model, and Realize then prepares
 * materials, mesh parts, buffers and shader entries in that order. ReleaseDeviceData and
 * RestoreDeviceData drop and remake the buffers alone, while Unload returns the object to its
 * unread state. The loaded, failed and realized marks decide which of these steps run. An object
 * with an effect link has no model to draw, so most model queries and settings pass it by.
 */
#include "engine/objects/W3Object.h"

#include <cstring>

#include <algorithm>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/texture/W3Texture.h"
#include "files/FileMemory.h"
#include "particles/effect/ParticleEffect.h"

namespace {

// Gives an opened file entry back when the load is over (also when a reader
// throws): one use fewer, and when no use is left the bytes go, to be read
// again by the next Open. Bytes that cannot be read again (a file handed to
// the provider in memory, without an archive entry) stay.
class CObjectEntryUse {
 public:
  // Takes over the use that Open counted; the entry must not be null.
  explicit CObjectEntryUse(CW3FileEntry* entry) : m_pEntry(entry) {}
  CObjectEntryUse(const CObjectEntryUse&) = delete;
  CObjectEntryUse& operator=(const CObjectEntryUse&) = delete;
  ~CObjectEntryUse() {
    m_pEntry->Release();
    if (m_pEntry->references <= 0 && m_pEntry->bHasEntry) {
      XxxFileFree(m_pEntry->data);
      m_pEntry->data = nullptr;
      m_pEntry->size = 0;
    }
  }

 private:
  CW3FileEntry* m_pEntry;
};

void ObjectReleaseLayerTextures(CW3Material* material) {
  // Covers the whole fallback chain and the flat pass of each material in it. All layer places are
  // visited, not just those within the layer count, and each pointer is cleared so that the
  // reference is not given back twice.
  for (; material != nullptr; material = material->m_pFallback.get()) {
    for (CW3Material* each : {material, material->m_pFlatPass.get()}) {
      if (each == nullptr) continue;
      for (SW3MaterialLayer& layer : each->m_Layers) {
        if (layer.pTexture != nullptr) layer.pTexture->Release();
        layer.pTexture = nullptr;
      }
    }
  }
}

}  // namespace

CW3Object::CW3Object() {
  D3DXMatrixIdentity(&m_LocalTransform);
  m_SourceLink.SetOwner(this, &CW3Object::SourceChangedCallback);
  ResetState();
}

CW3Object::~CW3Object() {
  // Texture references are left to the materials, which give them back when the model is cleared.
  Unload(false);
  m_Instances.clear();
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
}

void CW3Object::SourceChangedCallback(void* pOwner, CW3FileEntry* /*pEntry*/, CResourceSource* pProvider) {
  static_cast<CW3Object*>(pOwner)->OnSourceChanged(pProvider);
}

// ---------------------------------------------------------------------------
// Life cycle

void CW3Object::ResetState() {
  // Pointers lent by callers are only forgotten here, not released, and buffers must have been
  // freed before. The name, device, providers, group and fog values are not touched, nor are the
  // instances.
  m_dwRealizeResult = XXX_OK;
  m_fColorFactor = 1.0f;
  m_bHeightAlphaMesh = 0;
  m_bLoaded = 0;
  m_bLoadFailed = 0;
  m_bRealized = 0;
  // Gives Realize its two attempts again.
  m_nRealizeAttempts = 0;
  m_bHasLocalTransform = 0;
  m_pColors = nullptr;
  m_pLentBlock = nullptr;
  m_iMeshLevel = 0;
  m_bHeightAlpha = 0;
  m_pShadowMapProvider = nullptr;
  m_pFogMapProvider = nullptr;
  m_bHasFogMapLayer = 0;
  m_bUntextured = 0;
  m_bLightSetBlend = 0;
  m_iCurrentFrame = -1;
  m_iCurrentAnimation = -1;
  m_NamedNodes.Reset();
  m_iRuinLevel = -1;
  m_ShaderMasks.clear();
  m_fFogFactor = 1.0f;
  m_bPostPass = 0;
  m_pObserver = nullptr;
  m_AnimSet.SetNodeHook(nullptr);
  m_pMaterialOverride = nullptr;
  m_pVertexColourSet = nullptr;
  m_bVertexColourSetActive = 0;
  m_pVisibilityGrid = nullptr;
  m_pHeightGrid = nullptr;
  m_iCellGridWidth = 0;
  m_iCellGridHeight = 0;
}

DWORD CW3Object::AttachToDevice(CW3Device* pDevice, const char* pszName) {
  m_strName = pszName != nullptr ? pszName : "";
  m_pDevice = pDevice;
  m_iCurrentFrame = -1;
  m_iCurrentAnimation = -1;
  m_bLoaded = 0;
  if (pDevice != nullptr) pDevice->AddResource(this);
  m_PassState.SetDevice(pDevice);
  return XXX_OK;
}

DWORD CW3Object::Init(CW3Device* pDevice, CResourceSource* pMain, const char* pszName, bool bLoadTextures,
                      INT_PTR group, bool bDeferred, CResourceSource* pFallback) {
  const DWORD attached = AttachToDevice(pDevice, pszName);
  if (XxxFailed(attached)) return attached;
  m_pMainProvider = pMain;
  m_pFallbackProvider = pFallback;
  m_bLoadTextures = bLoadTextures ? 1 : 0;
  m_bDeferred = bDeferred ? 1 : 0;
  m_Group = group;
  m_nTextureDetail = pDevice != nullptr ? pDevice->m_nTextureDetail : 1;
  m_bManaged = 1;
  // A deferred object reads its file on the first call that goes through EnsureLoaded, such as
  // Realize or a model query.
  return bDeferred ? XXX_OK : Load();
}

// Takes its own copy of the model and marks it loaded, so EnsureLoaded opens no file. The name
// indices are not filled here; ScanNamedNodes does that.
DWORD CW3Object::InitFromModel(CW3Device* pDevice, CResourceSource* pMain, const char* pszName,
                               const CW3ModelData& model, const std::vector<SW3Animation>& animations,
                               bool bLoadTextures, INT_PTR group, CResourceSource* pFallback) {
  const DWORD attached = AttachToDevice(pDevice, pszName);
  if (XxxFailed(attached)) return attached;
  W3CopyModel(model, &m_Model);
  m_AnimSet.m_Animations = animations;
  // Each place here that replaces or clears m_Animations makes this call next, to keep the node
  // cache in step with the list.
  m_AnimSet.ResizeNodeCache();
  m_pMainProvider = pMain;
  m_pFallbackProvider = pFallback;
  m_bLoadTextures = bLoadTextures ? 1 : 0;
  m_Group = group;
  m_nTextureDetail = pDevice != nullptr ? pDevice->m_nTextureDetail : 1;
  m_bLoaded = 1;
  m_bDeferred = 0;
  m_bLoadFailed = 0;
  m_bManaged = 0;
  return XXX_OK;
}

// Success does not mean that there is an effect: data of another kind also returns XXX_OK. The
// caller has to look at m_pEffectLink, which is null in that case and stays set when an effect
// fails to load.
DWORD CW3Object::TryLoadEffect(const void* pData, UINT uSize) {
  m_pEffectLink.reset();
  if (!CW3EffectLink::IsEffectData(pData, uSize)) return XXX_OK;
  m_pEffectLink = std::make_unique<CW3EffectLink>(this);
  return m_pEffectLink->Load(m_pDevice, m_pFallbackProvider, m_pMainProvider, pData, uSize, m_strName.GetText(),
                             m_Group);
}

DWORD CW3Object::Load() {
  // Failure is assumed until the end, so an early return or an exception leaves the mark set and
  // EnsureLoaded does not open the file again. ResetState clears it.
  m_bLoadFailed = 1;
  CW3FileEntry* entry = m_pMainProvider != nullptr ? m_pMainProvider->Open(m_strName.GetText()) : nullptr;
  // The fallback provider is asked only when the main one has no such file.
  if (entry == nullptr && m_pFallbackProvider != nullptr) entry = m_pFallbackProvider->Open(m_strName.GetText());
  if (entry == nullptr) return XXX_E_OPENFAILED;
  // Attached before parsing, so the link stays in place even when the contents turn out to be
  // unreadable.
  m_SourceLink.Attach(entry);

  DWORD result = XXX_OK;
  {
    // The file bytes may be freed at the end of this block, so nothing kept in the model or the
    // effect may point into them.
    CObjectEntryUse use(entry);
    const UINT size = entry->size > 0 ? static_cast<UINT>(entry->size) : 0u;
    // An effect whose file cannot be read fails the object like a model
    // file that cannot be read.
    result = TryLoadEffect(entry->data, size);
    if (m_pEffectLink == nullptr) {
      result = W3ReadGobj(entry->data, size, &m_Model, &m_AnimSet);
      m_AnimSet.ResizeNodeCache();
    }
  }
  m_bLoaded = XxxFailed(result) ? 0 : 1;
  if (XxxFailed(result)) {
    // Nothing of a file that failed is kept.
    m_pEffectLink.reset();
    m_PointGroups.clear();
    W3ClearModel(&m_Model);
    m_AnimSet.m_Animations.clear();
    m_AnimSet.ResizeNodeCache();
    return result;
  }
  m_bLoadFailed = 0;
  m_NamedNodes.Reset();
  W3ScanNamedNodes(m_Model, &m_NamedNodes);
  BuildPointGroups();
  m_bHeightAlphaMesh = 0;
  for (const CW3Mesh& mesh : m_Model.m_Meshes) {
    if ((mesh.m_dwFlags & W3_MESH_HEIGHT_ALPHA) != 0) m_bHeightAlphaMesh = 1;
  }
  return XXX_OK;
}

// Tries a load at most once: a loaded object succeeds at once and a failed one gives E_FAIL until
// Unload or AttachToDevice with ResetState makes it unread again.
DWORD CW3Object::EnsureLoaded() {
  if (m_bLoaded != 0) return XXX_OK;
  if (m_bLoadFailed != 0) return static_cast<DWORD>(E_FAIL);
  return Load();
}

DWORD CW3Object::LoadPending() {
  m_bReloading = 0;
  return EnsureLoaded();
}

DWORD CW3Object::PrepareMaterials() {
  // Starts as untextured and is cleared by the first material that prepares successfully. When
  // textures are not wanted the mark stays set, which is no error.
  m_bUntextured = 1;
  m_bHasFogMapLayer = 0;
  if (m_bLoadTextures == 0) return XXX_OK;
  const bool reduced = m_pDevice != nullptr && m_pDevice->m_bReducedStages != 0;
  bool skinned = false;
  for (const CW3Mesh& mesh : m_Model.m_Meshes) skinned = skinned || W3IsSkinned(mesh);
  for (CW3Material& own : m_Model.m_Materials) {
    // On a reduced device the fallback stands in for the material where there is one, and only the
    // one chosen is prepared.
    CW3Material& material = reduced && own.m_pFallback != nullptr ? *own.m_pFallback : own;
    if (material.m_iLayerCount <= 0) continue;
    // Object-shaded materials take the fog from a map of their own in a
    // last stage; skinned models do not.
    if (!reduced && material.m_bObjectShading != 0 && !skinned && material.m_iLayerCount < 4) {
      // The new layer takes the next free place: with two layers it becomes m_Layers[2] and the
      // count 3. Materials with four or more layers get none.
      SW3MaterialLayer& layer = material.m_Layers[material.m_iLayerCount++];
      layer = SW3MaterialLayer();
      layer.strTexture = "<fogshadermap>";
      layer.dwMapping = 2;
      layer.dwColorOp = 3;
      layer.dwColorArg1 = 5;
      layer.dwColorArg2 = 0;
      layer.dwAlphaOp = 2;
      layer.dwAlphaArg1 = 5;
      layer.dwAlphaArg2 = 0;
    }
    // A texture that cannot be loaded leaves its layer without a texture;
    // it does not fail the object.
    const DWORD prepared = material.Prepare(m_pDevice, m_pMainProvider, static_cast<INT>(m_Group), m_nTextureDetail, false);
    material.UpdateLayerFlags();
    if (!XxxFailed(prepared)) m_bUntextured = 0;
    if (material.m_iFogMapLayer >= 0) m_bHasFogMapLayer = 1;
  }
  if (m_bUntextured == 0) BuildRuinVariants();
  return XXX_OK;
}

DWORD CW3Object::Realize() {
  if (m_bRealized != 0) return XXX_OK;
  // At most two attempts are made; after that the stored result is returned without any work.
  if (m_nRealizeAttempts >= 2) return m_dwRealizeResult;
  ++m_nRealizeAttempts;
  const DWORD loaded = EnsureLoaded();
  if (XxxFailed(loaded)) return loaded;

  // An effect has no buffers of its own here, so realizing it means realizing the objects of its
  // layers. The loop stops at the first failure, and layers without an object are skipped.
  if (m_pEffectLink != nullptr) {
    DWORD result = XXX_OK;
    CParticleEffect* effect = m_pEffectLink->GetEffect();
    for (int i = 0; effect != nullptr && i < effect->GetLayerCount() && !XxxFailed(result); ++i) {
      if (CW3Object* layerObject = effect->GetLayerObject(i)) result = layerObject->Realize();
    }
    if (!XxxFailed(result)) m_bRealized = 1;
    m_dwRealizeResult = result;
    return result;
  }

  DWORD result = PrepareMaterials();
  if (XxxFailed(result)) {
    m_dwRealizeResult = result;
    return result;
  }
  BuildMeshParts();
  // Has to be set before RestoreDeviceData, which returns XXX_OK without making anything for an
  // object that is not realized. A failure there takes the mark back.
  m_bRealized = 1;
  // A model without light sets starts from a zeroed light set.
  std::fill(std::begin(m_afLightSet), std::end(m_afLightSet), 0.0f);
  if (!m_Model.m_LightSets.empty()) {
    std::copy(std::begin(m_Model.m_LightSets[0].af), std::end(m_Model.m_LightSets[0].af), m_afLightSet);
  }
  result = RestoreDeviceData();
  if (XxxFailed(result)) {
    m_bRealized = 0;
    m_dwRealizeResult = result;
    return result;
  }
  // The shader entries are acquired once per realization; ReleaseDeviceData leaves them alone, so
  // RestoreDeviceData does not have to fetch them again.
  AcquireShaderEntries();
  m_dwRealizeResult = result;
  return result;
}

// Frees the buffers only. Parts, textures and the realized mark stay, and that mark is what lets
// RestoreDeviceData rebuild the buffers later.
DWORD CW3Object::ReleaseDeviceData() {
  if (m_bLoaded == 0 || m_bLoadFailed != 0 || m_bRealized == 0 || m_pEffectLink != nullptr) return XXX_OK;
  if (m_pVertexColorRange != nullptr) {
    m_pVertexColorRange->Free();
    m_pVertexColorRange = nullptr;
  }
  for (std::unique_ptr<CW3MeshPart>& part : m_Parts) part->ReleaseBuffers();
  return XXX_OK;
}

DWORD CW3Object::RestoreDeviceData() {
  if (m_bLoaded == 0 || m_bLoadFailed != 0 || m_bRealized == 0 || m_pEffectLink != nullptr) return XXX_OK;
  // Makes the call valid while buffers still exist: the old ones are freed before their pointers
  // are overwritten.
  ReleaseDeviceData();
  std::size_t largest = 0;
  for (const CW3Mesh& mesh : m_Model.m_Meshes) largest = std::max(largest, mesh.m_Corners.size());
  // The range is shared by the meshes, so the one with the most corners decides. If its vertices
  // do not fit below the fixed size, no range is made and m_pVertexColorRange stays null, which is
  // not a failure.
  if (largest * W3_VERTEX_COLOR_STRIDE < W3_VERTEX_COLOR_BYTES) {
    if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
    CW3VertexRange* range = nullptr;
    const DWORD allocated = m_pDevice->AllocVertexRange(W3_VERTEX_COLOR_BYTES, W3_VERTEX_COLOR_USAGE, 0,
                                                        D3DPOOL_DEFAULT, W3_VERTEX_COLOR_STRIDE, &range);
    if (XxxFailed(allocated)) return allocated;
    m_pVertexColorRange = range;
  }
  ComputePartFlags();
  const DWORD created = CreateMeshBuffers();
  if (XxxFailed(created)) {
    // Realize clears the realized mark after this failure, and then device
    // resets pass the object by: nothing made here may stay behind.
    for (std::unique_ptr<CW3MeshPart>& part : m_Parts) part->ReleaseBuffers();
    if (m_pVertexColorRange != nullptr) {
      m_pVertexColorRange->Free();
      m_pVertexColorRange = nullptr;
    }
    return created;
  }
  // No frame or animation counts as current once the buffers are new.
  m_iCurrentFrame = -1;
  m_iCurrentAnimation = -1;
  return XXX_OK;
}

// Works in any state, also on an object that was never loaded. The order runs from what depends on
// the model to the model itself, and the marks are reset last because ReleaseDeviceData still
// reads them.
void CW3Object::Unload(bool bReleaseTextures) {
  if (m_pEffectLink != nullptr) {
    m_pEffectLink->Release();
    m_pEffectLink.reset();
  }
  ReleaseDeviceData();
  // ReleaseDeviceData does nothing for an object that is not realized, so a range still held is
  // freed here.
  if (m_pVertexColorRange != nullptr) {
    m_pVertexColorRange->Free();
    m_pVertexColorRange = nullptr;
  }
  if (bReleaseTextures) {
    for (CW3Material& material : m_Model.m_Materials) ObjectReleaseLayerTextures(&material);
  }
  // Runs while the model's materials still exist; W3ClearModel below destroys them.
  ReleaseShaderEntries();
  // Ruin variants hold references on the model's textures; parts point
  // into the model's meshes: both go first.
  m_RuinVariants.clear();
  m_Parts.clear();
  m_PointGroups.clear();
  m_AnimSet.m_Animations.clear();
  m_AnimSet.ResizeNodeCache();
  W3ClearModel(&m_Model);
  // With the loaded and failed marks cleared, the next EnsureLoaded reads the file anew. Instances
  // are kept and go on pointing to this object.
  ResetState();
}

// Reads nothing itself: the object is left unread and deferred, and LoadPending or the first use
// loads it. Being deferred from now on, it also waits for first use after a later OnSourceChanged.
DWORD CW3Object::Reload() {
  CResourceSource* main = m_pMainProvider;
  CResourceSource* fallback = m_pFallbackProvider;
  const INT_PTR group = m_Group;
  const BYTE loadTextures = m_bLoadTextures;
  m_bReloading = 1;
  Unload(true);
  // The copy keeps the text alive while AttachToDevice assigns m_strName from a pointer into it.
  const CXxxString name = m_strName;
  const DWORD attached = AttachToDevice(m_pDevice, name.GetText());
  if (XxxFailed(attached)) return attached;
  m_pMainProvider = main;
  m_pFallbackProvider = fallback;
  m_Group = group;
  m_bLoadTextures = loadTextures;
  m_nTextureDetail = m_pDevice != nullptr ? m_pDevice->m_nTextureDetail : 1;
  m_bManaged = 1;
  m_bDeferred = 1;
  return XXX_OK;
}

DWORD CW3Object::OnSourceChanged(CResourceSource* pProvider) {
  if (m_pEffectLink != nullptr) {
    // The link and its effect stay; the new provider is passed to each layer's object until one
    // fails.
    CParticleEffect* effect = m_pEffectLink->GetEffect();
    for (int i = 0; effect != nullptr && i < effect->GetLayerCount(); ++i) {
      if (CW3Object* layerObject = effect->GetLayerObject(i)) {
        const DWORD result = layerObject->OnSourceChanged(pProvider);
        if (XxxFailed(result)) return result;
      }
    }
    return XXX_OK;
  }
  // Per-draw settings such as colours, map providers and height alpha are lost with the model and
  // have to be set again. Only the main provider is replaced; the fallback remains.
  Unload(false);
  m_pMainProvider = pProvider;
  return m_bDeferred != 0 ? XXX_OK : Load();
}

// ---------------------------------------------------------------------------
// Queries

bool CW3Object::ModelReady() { return !XxxFailed(EnsureLoaded()) && m_pEffectLink == nullptr; }

// Does not load the file, so a deferred effect answers with the object's own name until it has
// been read.
const char* CW3Object::GetName() {
  if (m_pEffectLink != nullptr && m_pEffectLink->GetEffect() != nullptr) {
    return m_pEffectLink->GetEffect()->GetName().GetText();
  }
  return m_strName.GetText();
}

INT_PTR CW3Object::GetGroup() {
  if (m_pEffectLink != nullptr && m_pEffectLink->GetEffect() != nullptr) return m_pEffectLink->GetEffect()->GetGroup();
  return m_Group;
}

// The object owns the instance. Each one is allocated separately, so the returned pointer stays
// valid while the list grows, up to the object's destruction at the latest. Null when the file
// cannot be loaded.
CW3ObjectInstance* CW3Object::AddInstance() {
  if (XxxFailed(EnsureLoaded())) return nullptr;
  auto instance = std::make_unique<CW3ObjectInstance>();
  instance->pObject = this;
  m_Instances.push_back(std::move(instance));
  return m_Instances.back().get();
}

DWORD CW3Object::Release() {
  if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
  return m_pDevice->ReleaseObject(this);
}

// Can trigger the load of a deferred object. A plain model or a failed load gives 0.
DWORD CW3Object::GetEffectLength() {
  if (XxxFailed(EnsureLoaded()) || m_pEffectLink == nullptr || m_pEffectLink->GetEffect() == nullptr) return 0;
  return m_pEffectLink->GetEffect()->GetLength();
}

bool CW3Object::IsShadowCaster() {
  if (m_pEffectLink != nullptr) return false;
  // ModelReady may read the file here, as in the queries below; a failed load or an effect gives
  // the same answer as a flag that is not set.
  return ModelReady() && (m_Model.m_dwFlags & W3_MODEL_SHADOW_CASTER) != 0;
}

bool CW3Object::HasFlag3() { return ModelReady() && (m_Model.m_dwFlags & W3_MODEL_FLAG3) != 0; }

bool CW3Object::HasFlag4() { return ModelReady() && (m_Model.m_dwFlags & W3_MODEL_FLAG4) != 0; }

bool CW3Object::HasFogMapLayer() { return ModelReady() && m_bHasFogMapLayer != 0; }

LONG CW3Object::GetModelValue() { return ModelReady() ? m_Model.m_iValue : 0; }

const std::vector<SW3OverlayRecord>* CW3Object::GetTerrainOverlaySet(int iIndex) {
  if (!ModelReady() || iIndex < 0 || static_cast<std::size_t>(iIndex) >= m_Model.m_OverlaySets.size()) return nullptr;
  // Points into the model, so Unload, Reload or a changed source ends its validity.
  return &m_Model.m_OverlaySets[static_cast<std::size_t>(iIndex)];
}

const CW3NamedTrack* CW3Object::FindNamedTrack(const char* pszName) {
  return ModelReady() ? W3FindNamedTrack(m_Model, pszName) : nullptr;
}

const SW3ImageSet* CW3Object::FindImageSet(const char* pszName) const {
  if (pszName == nullptr) return nullptr;
  for (const SW3ImageSet& set : m_ImageSets) {
    if (std::strcmp(set.strName.GetText() != nullptr ? set.strName.GetText() : "", pszName) == 0) return &set;
  }
  return nullptr;
}

void CW3Object::ScanNamedNodes() {
  // The scan writes only the entries it finds a node for, so without the reset indices from
  // earlier nodes would remain.
  m_NamedNodes.Reset();
  W3ScanNamedNodes(m_Model, &m_NamedNodes);
}

// -1 stands for a number outside 0 to 15, for a missing node and for a model not read yet, since
// no load is started here.
LONG CW3Object::GetSlotNode(int iSlot) const {
  return iSlot >= 0 && iSlot < W3_NAMED_SLOTS ? m_NamedNodes.aiSlot[iSlot] : -1;
}

LONG CW3Object::GetDslotNode(int iSlot) const {
  return iSlot >= 0 && iSlot < W3_NAMED_SLOTS ? m_NamedNodes.aiDslot[iSlot] : -1;
}

// ---------------------------------------------------------------------------
// Per-draw settings

void CW3Object::SetLocalTransform(const D3DMATRIX* pMatrix) {
  if (m_pEffectLink != nullptr) return;
  // Null switches the transform off but leaves the last matrix stored.
  m_bHasLocalTransform = pMatrix != nullptr ? 1 : 0;
  if (pMatrix != nullptr) m_LocalTransform = *pMatrix;
}

void CW3Object::SetColors(const SW3ObjectColors* pColors, float fFactor) {
  if (m_pEffectLink != nullptr) return;
  // The colours are not copied: they must outlive their use here, until another call replaces them
  // or ResetState forgets them.
  m_pColors = pColors;
  // A negative factor means 1, so -0.5 becomes 1.0, while 0 and 0.25 are kept.
  m_fColorFactor = fFactor < 0.0f ? 1.0f : fFactor;
}

void CW3Object::SetMeshLevel(LONG iLevel) {
  if (m_pEffectLink == nullptr) m_iMeshLevel = iLevel;
}

void CW3Object::SetFog(const SW3FogParams* pFog) {
  // A model with this flag ignores the whole call, so even null leaves m_Fog as it was.
  if (m_pEffectLink == nullptr && (m_Model.m_dwFlags & W3_MODEL_NO_FOG) != 0) return;
  if (pFog != nullptr) {
    m_Fog = *pFog;
  } else {
    // Only the switch is cleared; the other fog values remain from the last call.
    m_Fog.iEnabled = 0;
  }
  if (m_pEffectLink != nullptr && m_pEffectLink->GetEffect() != nullptr) m_pEffectLink->GetEffect()->SetFog(pFog);
}

void CW3Object::SetShadowMapProvider(const SW3MapProvider* pProvider) {
  // Held as a bare pointer, as is the fog map provider below, so the provider must stay alive
  // until it is replaced or the object is unloaded.
  if (m_pEffectLink == nullptr) m_pShadowMapProvider = pProvider;
}

void CW3Object::SetFogMapProvider(const SW3MapProvider* pProvider) {
  if (m_pEffectLink == nullptr) m_pFogMapProvider = pProvider;
}

void CW3Object::SetHeightAlpha(bool bOn, float fLower, float fUpper) {
  if (m_pEffectLink != nullptr) return;
  m_bHeightAlpha = bOn ? 1 : 0;
  // The bounds are stored as given, also when switching off, with no check that the lower one is
  // below the upper.
  m_fHeightAlphaLower = fLower;
  m_fHeightAlphaUpper = fUpper;
}
