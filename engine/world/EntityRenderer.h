// The drawer of units, buildings and scenery with their marks. The world
// renderer writes its per-frame inputs (SEntityFrame) and calls its passes
// from the steps of the frame; every pass walks the draw list of the visual
// entities in order and keeps no list of its own.
#pragma once

#include <vector>

#include "engine/W3FogParams.h"
#include "engine/objects/W3Object.h"
#include "engine/world/EntityDrawRules.h"
#include "engine/world/EntityVisual.h"
#include "engine/world/SwayAnimator.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Types.h"

class CFogOfWarTexture;
class CFogShader;
class CGroundDecalRenderer;
class CMap;
class CResourceSource;
class CW3Device;
class CW3DebugShape;
class CW3Entity;
class CW3EntityDummy;
class CW3Texture;
class CWorldRenderer;
class IParticleValueSource;
struct SParticleDrawSettings;

// The status bar picture's pieces (left, top, right, bottom in pixels), in
// the order of EBarPiece.
inline constexpr RECT kEntityBarPieces[9] = {
    {0, 0, 46, 4},   {0, 4, 46, 8},   {0, 8, 46, 12}, {0, 12, 46, 16}, {0, 16, 46, 20},
    {0, 20, 46, 24}, {0, 24, 1, 25},  {47, 0, 56, 10}, {47, 10, 56, 20},
};
inline constexpr const char* kEntityMarkTextureNames[3] = {
    "gui\\other\\sm_256_000.gtex", "gui\\other\\sm_128_000.gtex", "gui\\other\\sm_64_000.gtex"};
inline constexpr const char* kEntityRankIconNames[2][4] = {
    {"gui\\other\\rank\\human_1.tga", "gui\\other\\rank\\human_2.tga", "gui\\other\\rank\\human_3.tga",
     "gui\\other\\rank\\human_4.tga"},
    {"gui\\other\\rank\\beast_1.tga", "gui\\other\\rank\\beast_2.tga", "gui\\other\\rank\\beast_3.tga",
     "gui\\other\\rank\\beast_4.tga"}};
inline constexpr const char* kEntityBarTextureName = "gui\\other\\entity2d.tga";

// What the world renderer writes before each frame.
struct SPlayerRecord;

// Light 0 from one of the world renderer's four light sets (on), or off.
class IEntityLightSelector {
 public:
  virtual ~IEntityLightSelector() = default;
  virtual void SelectLightSet(int set, bool on) = 0;
};

struct SEntityFrame {
  CW3Device* device = nullptr;
  // The world renderer's light sets (null: light 0 is left as it is).
  IEntityLightSelector* lights = nullptr;
  CGroundDecalRenderer* decals = nullptr;
  // The map's wind wave set and blend record (null: no wind).
  const SSwayWaveSet* wind = nullptr;
  const SSwayBlend* windBlend = nullptr;
  // The objects' light-set blocks (kEntityObjectLightSetFloats floats): A
  // with the entity light, B with light record 1.
  const float* lightSetA = nullptr;
  const float* lightSetB = nullptr;
  float lightSetValue = 0.0f;
  float otherLightFactor = 1.0f;
  float unitLightFactor = 1.0f;
  // The fog record: start, end and colour (0: no fog).
  SW3FogParams fog;
  D3DCOLOR fogColour = 0;
  SW3LightRecord light;
  const SW3MapProvider* shadowMap = nullptr;
  const SW3MapProvider* fogBinding = nullptr;
  // The world renderer's flying-unit ground mark ("gui\other\shadowmark.tga").
  CW3Texture* shadowMark = nullptr;
  // The camera's view direction in world space.
  D3DXVECTOR3 cameraDirection{0.0f, 0.0f, 1.0f};
  // The terrain light's direction (where the sun shines to), along which
  // the shadow volumes reach.
  D3DXVECTOR3 lightDirection{0.0f, -1.0f, 0.0f};
  DWORD now = 0;
  BYTE localPlayer = 0;
  // The fog shader's passes (null: no fog shader; the projected passes of
  // the lit structures and the masked footprint objects are left out).
  CFogShader* fogShader = nullptr;
  // The fog-of-war texture the footprint objects' own levels are drawn
  // into (null: none), with the visibility records it reads.
  CFogOfWarTexture* levelFog = nullptr;
  const SPlayerRecord* players = nullptr;
  // The flags of the map being drawn (bit 1: the lit structures whose type
  // has 0x800 in its second flags word are not drawn, and no fog pass).
  DWORD mapFlags = 0;
  // The terrain's light and shadow value per vertex of the map being drawn
  // (rows of vertexWidth values, vertexHeight rows; null: no light grid).
  const float* terrainLight = nullptr;
  const float* terrainShadow = nullptr;
  LONG vertexWidth = 0;
  LONG vertexHeight = 0;
};

// Told of every model part a pass draws (tests and the frame statistics).
class IEntityDrawListener {
 public:
  virtual ~IEntityDrawListener() = default;
  virtual void OnEntityPart(EEntityPass pass, const CW3Entity* entity, const CW3Object* object) = 0;
  // One bounding sphere about to be drawn (world units) in its colour.
  virtual void OnBoundingSphere(const CW3Entity* entity, const D3DXVECTOR3& centre, float radius, D3DCOLOR colour) {
    (void)entity;
    (void)centre;
    (void)radius;
    (void)colour;
  }
};

class CEntityRenderer {
 public:
  CEntityRenderer() = default;
  ~CEntityRenderer();
  CEntityRenderer(const CEntityRenderer&) = delete;
  CEntityRenderer& operator=(const CEntityRenderer&) = delete;

  // Keeps the owner, takes the fog-of-war mask detail from
  // "gfx_FogShaderDetail" and, with the owner's device and resource
  // source, loads the mark textures (a failure is returned at once), the
  // rank icons (failures leave empty slots) and the status bar picture;
  // then, with the device, makes its own fog-of-war texture (the mask
  // detail as its mode) and fog shader, which the frame's fog passes use
  // (their failure is returned; out of memory gives 0x80048008).
  DWORD Init(CWorldRenderer* owner);
  CFogOfWarTexture* GetFogTexture() const { return m_pFogTexture; }
  CFogShader* GetFogShader() const { return m_pFogShader; }
  // The same loads for a device and source of the caller's.
  DWORD LoadTextures(CW3Device* device, CResourceSource* source);
  // Gives back every texture (before the device goes).
  void ReleaseTextures();
  void SetFrameFlags(DWORD flags) { m_dwFrameFlags = flags; }
  // The counts restart with the entity count each frame.
  void ResetEntityCount() {
    m_nEntities = 0;
    m_nRings = 0;
    m_nBarBatches = 0;
    m_dwSilhouetteOwners = 0;
  }
  // The owners (bit per player slot) whose hidden units marked the stencil
  // since the reset: only their silhouettes need filling.
  DWORD GetSilhouetteOwners() const { return m_dwSilhouetteOwners; }
  void NoteSilhouette(BYTE owner) {
    if (owner < 32) m_dwSilhouetteOwners |= 1u << owner;
  }
  DWORD GetEntityCount() const { return m_nEntities; }
  // Selection rings drawn and status-bar batches flushed since the reset.
  DWORD GetRingCount() const { return m_nRings; }
  DWORD GetBarBatchCount() const { return m_nBarBatches; }
  // The detail the fog-of-war texture of the footprint objects is made at.
  int GetMaskDetail() const { return m_iMaskDetail; }
  // Bends the swaying models; every swaying model of a frame updates it
  // right before it is drawn.
  CSwayAnimator& GetSway() { return m_Sway; }
  void SetGroundPass(bool on) { m_bGroundPass = on; }
  bool IsGroundPass() const { return m_bGroundPass; }
  // Set while lit structures are drawn with the stencil-marked ground.
  bool IsShading() const { return m_bShading; }
  void SetShading(bool on) { m_bShading = on; }

  SEntityFrame& Frame() { return m_Frame; }
  // The visual entities to walk (null: the visual side's draw list).
  void SetDrawList(const std::vector<CW3Entity*>* list) { m_pList = list; }
  void SetListener(IEntityDrawListener* listener) { m_pListener = listener; }
  // The view x projection and its transpose from the device, and the fog
  // line from the fog record; the model passes take it again on entry, so
  // that each sees the device's transforms of its own step.
  void UpdateShaderConstants();
  const SW3TransformBlock& GetConstants() const { return m_Constants; }
  CW3Texture* GetMarkTexture(int index) const { return index >= 0 && index < 3 ? m_apMarks[index] : nullptr; }
  CW3Texture* GetRankIcon(int list, int index) const;
  CW3Texture* GetBarTexture() const { return m_pBars; }
  // The debug meshes of the bounding volumes and the footprint grid.
  void SetDebugShapes(CW3DebugShape* sphere, CW3DebugShape* cube) {
    m_pSphereShape = sphere;
    m_pCubeShape = cube;
  }
  const CW3DebugShape* GetSphereShape() const { return m_pSphereShape; }
  const CW3DebugShape* GetCubeShape() const { return m_pCubeShape; }

  void DrawModelGroundDecals();
  // The structures lit by the ground's light under them: with projectDecals
  // the frame's queued ground decals projected onto them (needs the fog
  // shader), else with stage the fog-of-war pass under the stencil marks,
  // without it the plain draw.
  void DrawLitStructures(int stage, int projectDecals);
  // The objects carrying a level of their own: with withMask (needs the
  // fog shader) darkened by their own level's fog of war and flashed in
  // white fog, without it the plain draw. Each drawn entity is counted.
  void DrawFootprintObjects(int withMask);
  DWORD GetLevelFogFrame() const { return m_dwLevelFogFrame; }
  void DrawDyingFade();
  void DrawBlobShadows();
  // The half-cell flag grid of the view rectangle of cells (left, top,
  // right, bottom) doubled, one cube a flagged half-cell (half-cells
  // outside the grid are skipped); heights from the map (0 without one).
  // The count of cubes drawn.
  LONG DrawFootprintGrid(const SHalfCellGrid& grid, const CMap* map, const RECT& view, float originX, float originZ);
  void DrawEntities(bool unitPass, bool parity);
  void DrawSelectionMarks(bool flyingPass, bool = false);
  void DrawAttachments(bool parity);
  void DrawHiddenSilhouettes(bool = false);
  void DrawTransparentEntities(bool parity);
  void DrawAirGroundMarks(bool = false);
  void DrawGroundEffects(bool parity);
  void DrawRankIcons(bool parity);
  void DrawBoundingVolumes(bool parity);
  // The stencil shadow volumes of the models toward the frame's light
  // direction (with whatever stencil states are set) and the shadow-map
  // casters; true when any was drawn.
  bool DrawShadowVolumes();
  bool DrawShadowCasters();

  // Calls visit for every visual entity of the draw list that the pass's
  // filter takes with its argument (the passes of other files walk the
  // entities this way; nothing is allocated).
  using PFN_ENTITYVISIT = void (*)(void* context, const SEntityVisual& visual);
  void VisitEntities(EEntityPass pass, bool arg, PFN_ENTITYVISIT visit, void* context);
  // One model part (a body or an attachment, null for the body) with the
  // entity's settings; an effect system is handed its parameters for the
  // draw, and its "get" asks the entity's value source meanwhile. Whether
  // it was drawn.
  bool DrawEntityPart(EEntityPass pass, const SEntityVisual& v, CW3Object* object, LONG animation, float animPos,
                      const D3DXMATRIX& world, bool highlight, const CW3EntityDummy* attachment = nullptr);
  // The parameters of an effect system on the entity (or on one of its
  // attachments): the pass it draws in (1, or 3 in the ground pass) and its
  // layer, its fade and fade time, the wind's first two values, the body
  // model with its animation, frame and blend, and the value source.
  SParticleDrawSettings EffectParameters(const SEntityVisual& v, const CW3EntityDummy* attachment,
                                         IParticleValueSource* source) const;
  // The rank icon shown over an entity (null: none).
  CW3Texture* RankIconFor(const SEntityVisual& v) const;
  // The bars over one entity; the count of quads added.
  LONG DrawStatusBars(const SEntityVisual& v);
  // The ground decal of a mark: kind 0 (on the terrain) for flat 0, kind 3
  // (a flat quad) for flat 1; any other flat value draws nothing and
  // answers flat - 1, else the decal drawer's result.
  DWORD DrawMark(const D3DXVECTOR3& position, float size, LONG flat, D3DCOLOR colour, CW3Texture* texture);

  // The visual entities the passes walk (the draw list unless one is set).
  const std::vector<CW3Entity*>& List() const;

 private:
  template <class Fn>
  void Walk(EEntityPass pass, bool arg, Fn&& fn);
  void Notify(EEntityPass pass, const SEntityVisual& v, const CW3Object* object) {
    if (m_pListener != nullptr) m_pListener->OnEntityPart(pass, v.entity, object);
  }
  void DrawEntity(const SEntityVisual& v, int unitPass, bool parity, EEntityPass pass);
  void DrawBody(EEntityPass pass, const SEntityVisual& v);
  // The body's blend with its second animation is shown.
  bool BlendApplies(const SEntityVisual& v) const;
  // Bends a model with sway bones by the frame's wind at its place: the
  // sway animator becomes its draw observer (the caller puts the old one
  // back); false for a model without sway bones.
  bool InstallSway(const SEntityVisual& v, CW3Object* object, const D3DXMATRIX& world);
  void DrawAttachmentList(EEntityPass pass, const SEntityVisual& v, bool effects, bool marked);
  bool SetupLight(const SEntityVisual& v, CW3Object* object, bool tint);
  void RestoreLight(int lightMode, CW3Object* object);
  void DrawEntityMark(const SEntityVisual& v, D3DCOLOR colour);
  bool ProjectToScreen(const D3DXVECTOR3& world, LONG* x, LONG* y) const;
  // The plain draw of a lit structure or footprint object, with the
  // frame's fog-of-war binding or without it.
  void DrawPlain(const SEntityVisual& v, bool fogBinding);
  void DrawWithPass(const SEntityVisual& v, int pass, const SW3MapProvider* binding, D3DCOLOR colour, float opacity);
  void ProjectDecals(const SEntityVisual& v);

  CWorldRenderer* m_pOwner = nullptr;
  DWORD m_dwFrameFlags = 0;
  bool m_bGroundPass = false;
  bool m_bShading = false;
  bool m_bLitPass = false;
  bool m_bLightChanged = false;
  DWORD m_nEntities = 0;
  DWORD m_nRings = 0;
  DWORD m_nBarBatches = 0;
  DWORD m_dwSilhouetteOwners = 0;
  DWORD m_dwLevelFogFrame = 0;
  int m_iMaskDetail = 1;
  // Gives back the fog-of-war texture and the fog shader (the frame's
  // pointers to them too).
  void ReleaseFogObjects();
  // Made by Init, owned.
  CFogOfWarTexture* m_pFogTexture = nullptr;
  CFogShader* m_pFogShader = nullptr;
  CSwayAnimator m_Sway;
  SEntityFrame m_Frame;
  SW3TransformBlock m_Constants;
  const std::vector<CW3Entity*>* m_pList = nullptr;
  IEntityDrawListener* m_pListener = nullptr;
  CW3Texture* m_apMarks[3] = {};
  CW3Texture* m_apRanks[2][4] = {};
  CW3Texture* m_pBars = nullptr;
  CW3DebugShape* m_pSphereShape = nullptr;
  CW3DebugShape* m_pCubeShape = nullptr;
  D3DLIGHT9 m_SavedLight{};
};
