// The engine's 3-D object: one model file (a GOBJ file or a particle effect
// file) read once, on first use, and drawn any number of times. The object
// keeps the model lists and animations of its file, the link to the file's
// cached entry (a changed file makes it read the file again), the named
// attachment points, and its device data, which a device reset takes away
// and gives back. An object whose file is an effect holds the effect
// through its effect link and forwards to it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "engine/W3FogParams.h"
#include "engine/W3SourceLink.h"
#include "engine/device/W3DeviceResource.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3Material.h"
#include "engine/objects/W3MeshPart.h"
#include "engine/objects/W3ModelContents.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3PassState.h"
#include "engine/objects/W3PointGroup.h"
#include "engine/objects/W3ShadowVolume.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CResourceSource;
class CW3Device;
class CW3Texture;
class CW3EffectLink;
class CW3MaterialPass;
class CW3Object;
class IW3PassController;
class CW3VertexRange;
struct SW3DrawRange;
struct SW3MaterialStateEntry;
struct SW3ShaderHandle;

// A handle record of AddInstance: its object and a value of the caller's.
struct CW3ObjectInstance {
  CW3Object* pObject = nullptr;
  LONG lUserValue = 0;
};

// Told of an object's draws and poses; also the node hook of its animation
// set, which may change every node matrix it computes.
class IW3DrawObserver : public IW3NodeHook {
 public:
  // Whether the mesh of part iPart is drawn.
  virtual bool OnMesh(LONG iPart, const CW3Mesh& mesh) = 0;
  virtual void OnMeshDone(LONG iPart, const CW3Mesh& mesh) = 0;
  virtual void OnBegin(CW3Object* pObject) = 0;
  virtual void OnFrame(LONG iFrame) = 0;
  virtual void OnWorldMatrix(const D3DMATRIX& matrix) = 0;
};

// Lets a caller choose the material and the shader of every range an
// object draws (the editor's and the tools' highlighting, for example).
class IW3MaterialOverride {
 public:
  virtual ~IW3MaterialOverride() = default;
  // Around every plain range list the object draws.
  virtual void BeginDraw() = 0;
  virtual void EndDraw() = 0;
  // The material to draw instead of pMaterial (null for none). *pbForce
  // comes in as 0 and *pbKeepPrevious as 1; both go on to the pass state.
  virtual CW3Material* SelectMaterial(CW3Material* pMaterial, BYTE* pbForce, BYTE* pbKeepPrevious) = 0;
  // The index into the material's shader entry for the variant flags.
  virtual LONG SelectShaderIndex(CW3Material* pMaterial, DWORD dwFlags) = 0;
};

// Four colours and a specular power that a caller lays over the object's
// own colours at each draw.
struct SW3ObjectColors {
  float afDiffuse[4];
  float afAmbient[4];
  float afSpecular[4];
  float afEmissive[4];
  float fPower;
};

// The transforms and lights of one draw, in the layout a caller may lend
// for a draw (only the view-projection and the transposed view are taken
// from a lent block).
struct SW3TransformBlock {
  D3DXMATRIX ViewProjection;
  D3DXMATRIX WorldViewProjectionT;
  D3DXMATRIX ViewT;
  float afLightDirection[4] = {};
  float afLightAmbient[4] = {};
  float afLightDiffuse[4] = {};
  float afLightSpecular[4] = {};
  float afFog[8] = {};
  float afHeightAlpha[4] = {};
};

// The colour registers of one draw and the terms of the shadow-map and
// invisible draws.
struct SW3ColourConstants {
  float c5[4] = {};
  float c6[4] = {};
  float c7[4] = {};
  float c8[4] = {};
  float afShadowDirection[4] = {};
  float afInvisibility[4] = {};
};

// The camera direction in object space and how far the object has faded
// out.
struct SW3InvisibilityRecord {
  float afDirection[3] = {};
  float fAmount = 0.0f;
};

// The light record the entity passes hand to their models.
struct SW3LightRecord {
  BYTE bEnabled = 1;
  float fFirst = 17.0f;
  float fSecond = 11.0f;
};

// Render modes of a draw.
inline constexpr LONG W3_RENDER_NORMAL = 0;
inline constexpr LONG W3_RENDER_FLAT = 1;
inline constexpr LONG W3_RENDER_DEPTH = 2;

// Vertex shader variant flags of the draws (the mesh's own are with the
// mesh parts).
inline constexpr DWORD W3_VARIANT_FLAT = 0x02;
inline constexpr DWORD W3_VARIANT_SHADOW_MAP = 0x04;
inline constexpr DWORD W3_VARIANT_DISTANCE_FOG = 0x08;
inline constexpr DWORD W3_VARIANT_INVISIBLE = 0x80;
inline constexpr DWORD W3_VARIANT_HEIGHT_FOG = 0x200;

// Mesh flags read by the draws.
inline constexpr DWORD W3_MESH_SHADOW_ONLY = 0x01;
inline constexpr DWORD W3_MESH_DEPTH = 0x02;
inline constexpr DWORD W3_MESH_NO_SHADOW = 0x04;
inline constexpr DWORD W3_MESH_DARK = 0x10;

// The cell grid a lit structure samples the ground's light over: width and
// depth in cells and the grid's offsets in cells (no cells: no grid).
struct SW3LightGrid {
  LONG lWidth = 0;
  LONG lDepth = 0;
  float fOffsetX = 0.0f;
  float fOffsetZ = 0.0f;
};

// Model flags.
inline constexpr DWORD W3_MODEL_BRIGHT_ON_GRID = 0x01;
inline constexpr DWORD W3_MODEL_SHADOW_CASTER = 0x02;
inline constexpr DWORD W3_MODEL_SHADOW_MESHES_ONLY = 0x04;
inline constexpr DWORD W3_MODEL_FLAG3 = 0x08;
inline constexpr DWORD W3_MODEL_FLAG4 = 0x10;
inline constexpr DWORD W3_MODEL_PORTRAIT_LIGHTS = 0x20;
inline constexpr DWORD W3_MODEL_NO_FOG = 0x40;
// Mesh flag of height-alpha meshes.
inline constexpr DWORD W3_MESH_HEIGHT_ALPHA = 0x08;

// The usage and size of the shared vertex-colour buffer.
inline constexpr DWORD W3_VERTEX_COLOR_USAGE = 0x208;
inline constexpr UINT W3_VERTEX_COLOR_BYTES = 0x80000;
inline constexpr UINT W3_VERTEX_COLOR_STRIDE = 44;

// Floats of the current light set.
inline constexpr int W3_LIGHT_SET_FLOATS = 22;

// A material as a damaged building shows it: a copy of the model's
// material with one more layer at the insert position, whose texture is one
// of the three ruin textures the variant holds (null where missing).
struct SW3RuinVariant {
  SW3RuinVariant() = default;
  SW3RuinVariant(const SW3RuinVariant&) = delete;
  SW3RuinVariant& operator=(const SW3RuinVariant&) = delete;
  ~SW3RuinVariant();
  CW3Material Material;
  LONG iInsert = 0;
  CW3Texture* apRuin[3] = {};
};

// A named sequence of full-screen images of an object (a cinematic's
// pictures, one per 33 ms). Objects read from files carry none.
struct SW3ImageSet {
  CXxxString strName;
  std::vector<CW3Texture*> images;
};

class CW3Object : public CW3DeviceResource {
 public:
  CW3Object();
  CW3Object(const CW3Object&) = delete;
  CW3Object& operator=(const CW3Object&) = delete;
  // Unloads (textures kept by the texture table), frees the instance
  // records and leaves the device's resource list.
  virtual ~CW3Object();

  // Device data: the vertex-colour buffer and the mesh buffers.
  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // The per-load state back to its defaults (see the members).
  void ResetState();
  // Takes the name and the device, joins the device's resource list.
  DWORD AttachToDevice(CW3Device* pDevice, const char* pszName);
  // Sets the object up to read its file through the main provider (else the
  // fallback); reads it at once unless deferred. Marks the object managed.
  DWORD Init(CW3Device* pDevice, CResourceSource* pMain, const char* pszName, bool bLoadTextures, INT_PTR group,
             bool bDeferred, CResourceSource* pFallback);
  // Sets the object up from a model held in memory: a deep copy of the
  // model and the animations; loaded at once, not managed, without named
  // nodes or point groups.
  DWORD InitFromModel(CW3Device* pDevice, CResourceSource* pMain, const char* pszName, const CW3ModelData& model,
                      const std::vector<SW3Animation>& animations, bool bLoadTextures, INT_PTR group,
                      CResourceSource* pFallback);

  // Reads the file: 0x00048000; 0x80048806 when no provider has it; the
  // GOBJ reader's code or the effect's; exceptions of the providers and
  // readers pass through. A failure marks the object failed.
  DWORD Load();
  // 0x00048000 when loaded, E_FAIL (0x80004005) after a failed load, else
  // Load.
  DWORD EnsureLoaded();
  // The object manager's pass over deferred objects: EnsureLoaded.
  DWORD LoadPending();
  // Prepares the materials and makes the device data; tried twice at most,
  // after that the cached result of the last try is answered.
  DWORD Realize();
  // Drops the model, the effect and the device data; the object is attached
  // again, not loaded.
  void Unload(bool bReleaseTextures);
  // Unload, then attached again with the same settings and deferred: the
  // file is read again on first use.
  DWORD Reload();
  // The file changed: read it again from the provider (later, when
  // deferred).
  DWORD OnSourceChanged(CResourceSource* pProvider);

  // Queries. Each reads the model first when it is not loaded yet and
  // answers empty when it cannot be read or the object is an effect.
  const char* GetName();
  INT_PTR GetGroup();
  CW3ObjectInstance* AddInstance();
  // Gives the object back to the device (destroyed when its last user
  // releases it).
  DWORD Release();
  DWORD GetEffectLength();
  bool IsShadowCaster();
  bool HasFlag3();
  bool HasFlag4();
  bool HasFogMapLayer();
  // No material was prepared (or textures are not loaded).
  bool IsUntextured() const { return m_bUntextured != 0; }
  LONG GetModelValue();
  const std::vector<SW3OverlayRecord>* GetTerrainOverlaySet(int iIndex);
  const CW3NamedTrack* FindNamedTrack(const char* pszName);
  // The object's image sets (not owned textures; the filler keeps them).
  std::vector<SW3ImageSet>& GetImageSets() { return m_ImageSets; }
  // The image set of the name; null without one.
  const SW3ImageSet* FindImageSet(const char* pszName) const;
  // Named attachment points: node indices, -1 when absent.
  // Reads the named nodes of the held model again (an object set up from a
  // model in memory has none until then).
  void ScanNamedNodes();
  LONG GetSlotNode(int iSlot) const;
  LONG GetDslotNode(int iSlot) const;
  LONG GetRflagNode() const { return m_NamedNodes.iRflag; }
  LONG GetPivotNode() const { return m_NamedNodes.iPivot; }
  // The model and the animations as read (empty when not loaded).
  const CW3ModelData& GetModel() const { return m_Model; }
  const CW3AnimSet& GetAnimSet() const { return m_AnimSet; }

  // Animation position. An effect object has length x 30 / 1000 frames
  // and passes frames to its effect's clock.
  LONG GetAnimCount();
  LONG GetAnimFrameCount(LONG iAnimation);
  // Poses the object: frame limited to 0..count - 1, every skinned part's
  // palette filled for the new state (the secondary animation blended in).
  DWORD SetAnimFrame(LONG iAnimation, LONG iFrame, LONG iMaterialTime);
  DWORD SetAnimPosition(LONG iAnimation, float fPosition, LONG iMaterialTime);
  // The secondary animation and its weight; a negative index clears it.
  // Applied by the next SetAnimFrame.
  DWORD SetBlendAnim(LONG iAnimation, LONG iFrame, float fBlend);
  DWORD SetBlendAnimPosition(LONG iAnimation, float fPosition, float fBlend);
  // The node's matrix at the animation's frame without blending; frames at
  // or past the end give the last frame. Null when the model cannot be read
  // or the object is an effect.
  const D3DXMATRIX* EvalAnim(LONG iAnimation, LONG iFrame, int iNode);
  // Every node evaluated again on the next pose (SetAnimFrame clears the
  // object's request, not the animation set's recompute switch).
  void RequestAnimReset();
  bool IsAnimResetRequested() const { return m_bAnimResetRequested != 0; }
  // The observer of draws and poses (null: none), also installed as the
  // animation set's node hook. Effects hand it to their layer objects.
  // Extra passes (not owned) drawn over every range of the plain draws
  // after the range's own material, each between its controller's
  // BeginPass and EndPass with the material SetupPass gives.
  void AddMaterialPass(CW3MaterialPass* pPass, IW3PassController* pController) {
    m_ExtraPasses.push_back({pPass, pController});
  }
  void ClearMaterialPasses() { m_ExtraPasses.clear(); }
  // While on, the plain draws set up each range's own material but draw
  // only its extra passes: an overlay on the object as it was drawn before
  // (the ranges' own materials are not drawn a second time).
  void SetExtraPassesOnly(bool on) { m_bExtraPassesOnly = on; }
  bool IsExtraPassesOnly() const { return m_bExtraPassesOnly; }
  // The shadow volumes of the model's meshes (their edge lists made on the
  // first call) toward a light shining along lightDirection (world space),
  // extruded by distance and drawn as untextured triangles through the
  // world matrix with whatever stencil states are set; whether any
  // silhouette was drawn.
  bool DrawShadowVolume(const D3DMATRIX& world, const D3DXVECTOR3& lightDirection, float distance);
  std::size_t GetMaterialPassCount() const { return m_ExtraPasses.size(); }
  void SetObserver(IW3DrawObserver* pObserver);
  IW3DrawObserver* GetObserver() const { return m_pObserver; }
  // The current light set blended from light sets b and c (t the weight of
  // b); null when it did not blend (off, an effect, fewer than two light
  // sets, or an index outside the model's light sets).
  const float* BlendLightSets(bool bOn, LONG iLightSetB, LONG iLightSetC, float fWeight);
  const SW3AnimState& GetAnimState() const { return m_AnimState; }
  bool IsLightSetBlendOn() const { return m_bLightSetBlend != 0; }
  LONG GetLowerLightSet() const { return m_iLowerLightSet; }
  LONG GetHigherLightSet() const { return m_iHigherLightSet; }
  float GetLowerLightSetWeight() const { return m_fLowerLightSetWeight; }

  // Point groups, one per distinct key of the model's points in the order
  // the keys first appear (made by Load).
  void BuildPointGroups();
  std::size_t GetPointGroupCount() const { return m_PointGroups.size(); }
  const CW3PointGroup* GetPointGroup(std::size_t i) const {
    return i < m_PointGroups.size() ? &m_PointGroups[i] : nullptr;
  }
  // The group's points through the matrix; null when no group has the key
  // (nothing changes then).
  const std::vector<D3DXVECTOR3>* TransformPointGroup(const D3DMATRIX& matrix, DWORD dwKey);
  // The same with the placement matrix of position, scale and rotation in
  // degrees.
  const std::vector<D3DXVECTOR3>* TransformPointGroupAt(const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
                                                        const D3DXVECTOR3& rotation, DWORD dwKey);
  // Distance along the direction to the nearest collision triangle the ray
  // meets in front of its origin (or at it), and the hit point; -1.0 when
  // none is met. Triangles parallel to the ray are not met.
  float RayHit(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* pHit);
  // The camera of a named track at a frame of an animation (frames at or
  // past the end read the last); the field of view in degrees. False for a
  // null track or when the model cannot answer.
  bool GetNamedTrackCamera(const CW3NamedTrack* pTrack, LONG iAnimation, LONG iFrame, D3DXVECTOR3* pEye,
                           D3DXVECTOR3* pDirection, D3DXVECTOR3* pUp, float* pFovDegrees, float* pNear,
                           float* pFar);
  // The value track of the first named track with the track's name.
  bool HasNamedTrackValue(const CW3NamedTrack* pTrack, LONG iAnimation);
  LONG GetNamedTrackValue(const CW3NamedTrack* pTrack, LONG iAnimation, LONG iFrame);
  // The object drawn behind the portrait (not owned; null: none).
  void SetBackgroundObject(CW3Object* pObject) { m_pBackgroundObject = pObject; }
  CW3Object* GetBackgroundObject() const { return m_pBackgroundObject; }
  // The background's frame now: (milliseconds since start / 33) modulo the
  // frame count of the background's first animation; 0 without one.
  LONG GetBackgroundFrame();
  // Projection and view of the portrait camera through the state cache:
  // the field of view in degrees, the aspect ratio, the near and far
  // planes; the look-at view from the eye, direction and up as they are.
  DWORD SetPortraitCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, const D3DXVECTOR3& up,
                          float fFovDegrees, float fAspect, float fNear, float fFar);
  // Directional light 0 from a light set (set and enabled) and the colour
  // record made from its colours; the device's result.
  DWORD ApplyLightSet(const float* pLightSet);
  const SW3ObjectColors* GetColors() const { return m_pColors; }
  float GetColorFactor() const { return m_fColorFactor; }

  // Draws. Each loads and realizes the object first and answers that
  // failure (nothing drawn); an effect object forwards to its effect.
  // The normal draw: the world matrix, the draw colour (the untextured
  // tint), brightness and alpha.
  DWORD Draw(const D3DMATRIX& world, D3DCOLOR dwColour, float fBrightness, float fAlpha);
  // Draw at the placement of position, scale and rotation in degrees.
  DWORD DrawAt(const D3DXVECTOR3& position, const D3DXVECTOR3& scale, const D3DXVECTOR3& rotation, D3DCOLOR dwColour,
               float fBrightness, float fAlpha);
  // The flat-colour shadow draw (nothing for shadow casters, model flag
  // 0x02), shaded by fShade: its colour is light 0's ambient times fShade
  // (black without light), so that a caster drawn into the shadow map
  // leaves the map's shadow grey, lighter as the entity fades.
  DWORD DrawShadow(const D3DMATRIX& world, float fShade);
  // The depth-only draw of a shadow caster for a light of the direction.
  DWORD DrawShadowMap(const D3DMATRIX& world, const D3DXVECTOR3& lightDirection);
  // Flat-colour geometry of the colour (the pass state's mark mode).
  DWORD DrawMarkPass(const D3DMATRIX& world, D3DCOLOR dwValue);
  // Animation 0 at frame 0 drawn at the identity (the warm-up pass).
  DWORD DrawOnce();
  // The object seen through the camera of its named track (after the
  // background object, when one is set); whether it drew.
  bool DrawPortrait(const char* pszTrack, float fAspect, LONG iAnimation, LONG iFrame, LONG iMaterialTime);
  // The interface that chooses materials and shaders (null: none).
  void SetMaterialOverride(IW3MaterialOverride* pOverride) {
    if (m_pEffectLink == nullptr) m_pMaterialOverride = pOverride;
  }
  // The shaders of the depth-only draw (held while realized, by shadow
  // casters only).
  SW3MaterialStateEntry* GetDepthEntry() const { return m_pDepthEntry; }

  // Draw set-up. A lent block gives the view-projection and the view of
  // the next draw (null: the device's matrices); the draw clears it.
  void SetTransformBlock(const SW3TransformBlock* pBlock) { m_pLentBlock = pBlock; }
  void SetInvisibility(const SW3InvisibilityRecord* pRecord) {
    if (m_pEffectLink == nullptr) m_pInvisibility = pRecord;
  }
  void SetRenderMode(LONG iMode) { m_iRenderMode = iMode; }
  LONG GetRenderMode() const { return m_iRenderMode; }
  // The object colours of a normal draw from the colour record (or plain
  // grey b) with brightness b and alpha a.
  void ApplyDrawColours(float fBrightness, float fAlpha);
  const SW3ObjectColors& GetObjectColours() const { return m_ObjectColours; }
  // Fills the object's own block for the world matrix: transforms, light 0
  // of the device (its direction into object space when asked), fog and
  // height-alpha constants.
  DWORD SetupTransforms(const D3DMATRIX& world, bool bRecomputeLightDirection = true);
  const SW3TransformBlock& GetTransformBlock() const { return m_Block; }
  // c5-c8 and the invisibility term from the block's light and the object
  // colours; bUntextured uses the pass state's object colour instead.
  void ComputeColourConstants(bool bUntextured);
  const SW3ColourConstants& GetColourConstants() const { return m_Colours; }
  // Whether the mesh of a part is drawn in the current render mode
  // (visibility track, mesh level, mesh flags).
  bool IsMeshDrawn(const CW3Mesh& mesh);
  // The colour registers of one mesh from the copy made for the draw:
  // light-set layers, the alpha and tint tracks, dark meshes and meshes of
  // a mesh level of their own. False when the light-set layers leave the
  // mesh out of this pass.
  bool MeshColourConstants(const CW3Mesh& mesh, const SW3ColourConstants& copy, SW3ColourConstants* pOut);
  // The pass that draws only the "post" meshes of blended light sets.
  void SetPostPass(bool bOn) { m_bPostPass = bOn ? 1 : 0; }
  // Ruin variants of the materials whose first texture has ruin textures
  // "<name>_ruin1.tga" to "_ruin3.tga" beside it (made by Realize).
  void BuildRuinVariants();
  const SW3RuinVariant* GetRuinVariant(std::size_t i) const {
    return i < m_RuinVariants.size() ? m_RuinVariants[i].get() : nullptr;
  }
  // The level of damage the next draws show (-1: none).
  void SetRuinLevel(LONG iLevel) {
    if (m_pEffectLink == nullptr) m_iRuinLevel = iLevel;
  }
  // The material drawn for a material index: with ruins, the ruin variant
  // showing the ruin level's texture; the fallback material while the
  // device's reduced texture-stage mode is on. Null for an index outside
  // the model's materials.
  CW3Material* MaterialFor(LONG iMaterial, bool bWithRuins);
  // The variant flags of the mesh's ranges in the current draw.
  DWORD MeshVariantFlags(const CW3Mesh& mesh, bool bVertexColours) const;

  // Mesh parts (made by Realize, their buffers by RestoreDeviceData).
  void BuildMeshParts();
  void ComputePartFlags();
  DWORD CreateMeshBuffers();
  // Refills a morphing part's dynamic vertices for the current pose; false
  // when the lock failed (the old contents stay).
  bool FillMorphedVertices(CW3MeshPart& part);
  // Writes part i's corners with the active set's colours into the
  // vertex-colour buffer; false when refused (see the .cpp).
  bool FillVertexColours(LONG iPart, const CW3Mesh& mesh, float fBrightness);
  // Selects the vertex-colour set of the next draws (null clears it);
  // whether it took effect.
  bool SetVertexColours(const SW3VertexColourSet* pSet);
  void FillBonePalette(CW3MeshPart& part, LONG iFrame);
  std::size_t GetPartCount() const { return m_Parts.size(); }
  CW3MeshPart* GetPart(std::size_t i) const { return i < m_Parts.size() ? m_Parts[i].get() : nullptr; }
  const std::vector<DWORD>& GetShaderMasks() const { return m_ShaderMasks; }
  bool IsVertexColourSetActive() const { return m_bVertexColourSetActive != 0; }
  LONG GetColouredBaseVertex() const { return m_iColouredBaseVertex; }

  // Terrain cell grid. The grids are row-major with the given width and
  // height in cells; a grid's stride is at least its width. A cell outside
  // a grid reads as visible and at height 0.
  void ComputeCellGrid(CW3Mesh& mesh);
  void SetVisibilityGrid(const BYTE* pGrid, LONG nWidth, LONG nHeight, LONG iOriginX, LONG iOriginY,
                         LONG iStrideMinusOne, float fHeading);
  // The origin from the object's placement at (x, z) and its heading.
  void PlaceVisibilityGrid(const BYTE* pGrid, LONG nWidth, LONG nHeight, float fX, float fZ, LONG iStrideMinusOne,
                           float fHeading);
  void SetHeightGrid(const float* pGrid, LONG nWidth, LONG nHeight, LONG iOriginX, LONG iOriginY, LONG iStride,
                     float fHeading);
  // One constant (visibility, height, 0, 1) per cell of the mesh, from
  // register uFirstRegister on; cells past the table's 64 registers are not
  // written. The device's result.
  DWORD UploadCellConstants(const CW3Mesh& mesh, UINT uFirstRegister);
  LONG GetCellGridWidth() const { return m_iCellGridWidth; }
  LONG GetCellGridHeight() const { return m_iCellGridHeight; }
  float GetCellGridCentreX() const { return m_fCellGridCentreX; }
  float GetCellGridCentreZ() const { return m_fCellGridCentreZ; }
  LONG GetVisibilityOriginX() const { return m_iVisibilityOriginX; }
  LONG GetVisibilityOriginY() const { return m_iVisibilityOriginY; }
  float GetHeading() const { return m_fHeading; }

  // Per-draw settings (nothing on an effect object, except the fog, which
  // the effect also gets).
  void SetLocalTransform(const D3DMATRIX* pMatrix);
  // A negative factor counts as 1.0.
  void SetColors(const SW3ObjectColors* pColors, float fFactor);
  void SetMeshLevel(LONG iLevel);
  // Ignored with model flag 0x40; null switches the fog off.
  void SetFog(const SW3FogParams* pFog);
  void SetShadowMapProvider(const SW3MapProvider* pProvider);
  void SetFogMapProvider(const SW3MapProvider* pProvider);
  const SW3MapProvider* GetFogMapProvider() const { return m_pFogMapProvider; }
  void SetHeightAlpha(bool bOn, float fLower, float fUpper);

  // Entity drawing: the stencil group of the next draws (0: none), the
  // light record (enable flag and two light terms; null: none), whether
  // the object is drawn with the transparent entities and whether it is
  // drawn at full light whatever the light factor.
  void SetStencilGroup(LONG iGroup) { m_iStencilGroup = iGroup; }
  LONG GetStencilGroup() const { return m_iStencilGroup; }
  void SetLightRecord(const SW3LightRecord* pRecord) { m_pLightRecord = pRecord; }
  const SW3LightRecord* GetLightRecord() const { return m_pLightRecord; }
  void SetTransparent(bool bOn) { m_bTransparent = bOn ? 1 : 0; }
  bool IsTransparent() const { return m_bTransparent != 0; }
  void SetFullLight(bool bOn) { m_bFullLight = bOn ? 1 : 0; }
  bool IsFullLight() const { return m_bFullLight != 0; }
  // The light grid of a lit structure, and the 8 x 8 block of the ground's
  // light under the placed object (row by row, not owned, null: none) with
  // the placement's rotation in degrees, lent for the next draws.
  void SetLightGrid(const SW3LightGrid& grid) { m_LightGrid = grid; }
  const SW3LightGrid& GetLightGrid() const { return m_LightGrid; }
  bool HasLightGrid() const { return m_LightGrid.lWidth > 0 && m_LightGrid.lDepth > 0; }
  void SetLightBlock(const float* pBlock, float fRotation) {
    m_pLightBlock = pBlock;
    m_fLightBlockRotation = pBlock != nullptr ? fRotation : 0.0f;
  }
  const float* GetLightBlock() const { return m_pLightBlock; }
  float GetLightBlockRotation() const { return m_fLightBlockRotation; }

  const SW3FogParams& GetFog() const { return m_Fog; }
  CW3EffectLink* GetEffectLink() const { return m_pEffectLink.get(); }
  CW3Device* GetDevice() const { return m_pDevice; }
  bool IsManaged() const { return m_bManaged != 0; }
  bool IsLoaded() const { return m_bLoaded != 0; }
  bool HasLoadFailed() const { return m_bLoadFailed != 0; }
  bool IsRealized() const { return m_bRealized != 0; }
  bool IsDeferred() const { return m_bDeferred != 0; }
  // Not loaded and not failed: a deferred object still waiting for its file.
  bool IsLoadPending() const { return m_bLoaded == 0 && m_bLoadFailed == 0; }
  bool IsReloading() const { return m_bReloading != 0; }
  LONG GetRealizeAttempts() const { return m_nRealizeAttempts; }
  const float* GetCurrentLightSet() const { return m_afLightSet; }
  CW3VertexRange* GetVertexColorRange() const { return m_pVertexColorRange; }
  bool HasHeightAlphaMesh() const { return m_bHeightAlphaMesh != 0; }
  LONG GetCurrentFrame() const { return m_iCurrentFrame; }
  LONG GetCurrentAnimation() const { return m_iCurrentAnimation; }
  CResourceSource* GetMainProvider() const { return m_pMainProvider; }
  CResourceSource* GetFallbackProvider() const { return m_pFallbackProvider; }
  bool GetLoadTextures() const { return m_bLoadTextures != 0; }
  CW3SourceLink& GetSourceLink() { return m_SourceLink; }

 private:
  // EnsureLoaded, then Realize when the device data is not made yet.
  DWORD LoadAndRealize();
  static void SourceChangedCallback(void* pOwner, CW3FileEntry* pEntry, CResourceSource* pProvider);
  // Makes the effect link when the data is an effect file.
  DWORD TryLoadEffect(const void* pData, UINT uSize);
  // Whether the model can answer: loaded now or before, and not an effect.
  bool ModelReady();
  // The materials' one-time preparation before the device data is made.
  DWORD PrepareMaterials();
  // Every drawn material's entry in the device's material state cache (for
  // its shader mask), and the depth entry of a shadow caster; given back
  // by the unload.
  void AcquireShaderEntries();
  void ReleaseShaderEntries();
  // The draw loop over the parts and the four ways a part's ranges are
  // drawn.
  void DrawModel(const D3DMATRIX& world, float fBrightness, bool bRecomputeLightDirection);
  void DrawRanges(const CW3MeshPart& part);
  void DrawAllTransparent(const CW3MeshPart& part);
  void DrawMixed(const CW3MeshPart& part);
  void DrawWithDepthPass(const CW3MeshPart& part, bool bOnlyBlended);
  void DrawInvisible(const CW3MeshPart& part);
  // One range: its material and shader chosen and its constants set;
  // false when it has no shader and is not drawn.
  bool PrepareRange(const CW3MeshPart& part, const SW3DrawRange& range);
  CW3Material* SelectMaterial(LONG iMaterial);
  bool SetMeshShader(const CW3MeshPart& part, const SW3DrawRange& range, CW3Material* pMaterial);
  // The range's DrawIndexedPrimitive after the cached states are sent.
  void DrawRange(const SW3DrawRange& range);
  // The pass-state start shared by the draws; the clocks from the pose.
  void BeginPass(DWORD dwPassKind, const SW3MapProvider* pShadow, const SW3MapProvider* pFog, const D3DMATRIX& world);
  // The flat-colour draws (shadow, shadow map, mark pass) after Begin.
  void FlatDrawSetup(D3DCOLOR dwFlat, float fAmbient);

  CXxxString m_strName;
  CW3ModelData m_Model;
  LONG m_iCurrentFrame = -1;
  LONG m_iCurrentAnimation = -1;
  CW3Device* m_pDevice = nullptr;
  BYTE m_bHasLocalTransform = 0;
  D3DXMATRIX m_LocalTransform;
  const SW3ObjectColors* m_pColors = nullptr;
  float m_fColorFactor = 1.0f;
  LONG m_iMeshLevel = 0;
  SW3FogParams m_Fog;
  LONG m_iMaterialTime = 0;
  CW3SourceLink m_SourceLink;
  std::unique_ptr<CW3EffectLink> m_pEffectLink;
  CW3PassState m_PassState;
  float m_fFogFactor = 1.0f;
  // The vertex-colour buffer shared by the meshes' per-draw colours.
  CW3VertexRange* m_pVertexColorRange = nullptr;
  float m_afLightSet[W3_LIGHT_SET_FLOATS] = {};
  BYTE m_bLightSetBlend = 0;
  SW3NamedNodeIndices m_NamedNodes;
  SW3AnimState m_AnimState;
  BYTE m_bManaged = 0;
  BYTE m_bHeightAlphaMesh = 0;
  BYTE m_bHasFogMapLayer = 0;
  BYTE m_bUntextured = 0;
  BYTE m_bHeightAlpha = 0;
  float m_fHeightAlphaLower = 0.0f;
  float m_fHeightAlphaUpper = 0.0f;
  const SW3MapProvider* m_pShadowMapProvider = nullptr;
  const SW3MapProvider* m_pFogMapProvider = nullptr;
  LONG m_iRuinLevel = -1;
  INT m_nTextureDetail = 1;
  BYTE m_bDeferred = 0;
  BYTE m_bLoaded = 0;
  BYTE m_bLoadFailed = 0;
  BYTE m_bRealized = 0;
  CResourceSource* m_pMainProvider = nullptr;
  CResourceSource* m_pFallbackProvider = nullptr;
  INT_PTR m_Group = 0;
  std::vector<SW3ImageSet> m_ImageSets;
  BYTE m_bLoadTextures = 1;
  LONG m_nRealizeAttempts = 0;
  DWORD m_dwRealizeResult = 0x00048000u;
  BYTE m_bReloading = 0;
  CW3AnimSet m_AnimSet;
  BYTE m_bAnimResetRequested = 0;
  std::vector<std::unique_ptr<CW3ObjectInstance>> m_Instances;
  std::vector<DWORD> m_ShaderMasks;
  std::vector<std::unique_ptr<CW3MeshPart>> m_Parts;
  IW3DrawObserver* m_pObserver = nullptr;
  struct SW3ExtraPass {
    CW3MaterialPass* pPass;
    IW3PassController* pController;
  };
  std::vector<SW3ExtraPass> m_ExtraPasses;
  bool m_bExtraPassesOnly = false;
  // The controller of the pass being drawn: it adjusts the variant flags.
  IW3PassController* m_pFlagController = nullptr;
  std::vector<CW3ShadowVolume> m_ShadowVolumes;
  bool m_bShadowVolumesBuilt = false;
  void DrawExtraPasses(const CW3MeshPart& part, const SW3DrawRange& range);
  // Light-set blending.
  BYTE m_bPostPass = 0;
  LONG m_iLowerLightSet = -1;
  LONG m_iHigherLightSet = -1;
  float m_fLowerLightSetWeight = 1.0f;
  // Vertex colours.
  const SW3VertexColourSet* m_pVertexColourSet = nullptr;
  BYTE m_bVertexColourSetActive = 0;
  LONG m_iColouredBaseVertex = 0;
  // Draw set-up.
  const SW3TransformBlock* m_pLentBlock = nullptr;
  SW3TransformBlock m_Block;
  SW3ColourConstants m_Colours;
  SW3ObjectColors m_ObjectColours = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 10.0f};
  const SW3InvisibilityRecord* m_pInvisibility = nullptr;
  LONG m_iStencilGroup = 0;
  const SW3LightRecord* m_pLightRecord = nullptr;
  BYTE m_bTransparent = 0;
  BYTE m_bFullLight = 0;
  SW3LightGrid m_LightGrid;
  const float* m_pLightBlock = nullptr;
  float m_fLightBlockRotation = 0.0f;
  LONG m_iRenderMode = W3_RENDER_NORMAL;
  IW3MaterialOverride* m_pMaterialOverride = nullptr;
  SW3MaterialStateEntry* m_pDepthEntry = nullptr;
  // The part being drawn: its base vertex and whether its vertices carry
  // colours.
  LONG m_iPartBaseVertex = 0;
  BYTE m_bPartVertexColours = 0;
  // A portrait draw is under way (a background that leads back here is
  // not drawn again).
  BYTE m_bInPortrait = 0;
  std::vector<std::unique_ptr<SW3RuinVariant>> m_RuinVariants;
  // Point groups, the portrait's background and its colour record.
  std::vector<CW3PointGroup> m_PointGroups;
  CW3Object* m_pBackgroundObject = nullptr;
  SW3ObjectColors m_LightSetColors = {};
  // Terrain grids and the footprint of the last grid mesh.
  const BYTE* m_pVisibilityGrid = nullptr;
  LONG m_nVisibilityWidth = 0;
  LONG m_nVisibilityHeight = 0;
  LONG m_iVisibilityOriginX = 0;
  LONG m_iVisibilityOriginY = 0;
  LONG m_iVisibilityStrideMinusOne = 0;
  float m_fHeading = 0.0f;
  const float* m_pHeightGrid = nullptr;
  LONG m_nHeightWidth = 0;
  LONG m_nHeightHeight = 0;
  LONG m_iHeightOriginX = 0;
  LONG m_iHeightOriginY = 0;
  LONG m_iHeightStride = 0;
  LONG m_iCellGridWidth = 0;
  LONG m_iCellGridHeight = 0;
  float m_fCellGridCentreX = 0.0f;
  float m_fCellGridCentreZ = 0.0f;
};
