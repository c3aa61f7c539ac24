/*
 * Draws one frame of the game world by walking a fixed table of numbered passes over terrain,
 * entity, decal, track, weather and debug drawers that it creates and owns. Draw copies the
 * environment into light, fog and shadow members, prepares terrain and decals, renders the shadow
 * map, fills the entity renderer's frame record and then calls RunPass for each table entry.
 * Passes hand work to later ones through stencil bits, cached device states and the decal queue,
 * so their order matters. LoadResources builds the drawers and ReleaseResources frees them; Draw
 * checks for absent ones.
 */
#include "engine/world/WorldRenderer.h"

#include "core/system/BuildVariant.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/FloatRounding.h"
#include "core/system/Paths.h"
#include "engine/W3FogParams.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3DebugShape.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/DebugShapeRenderer.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/EntityTrails.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/FrameStatistics.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/ShadowMap.h"
#include "engine/world/SoundDebugOverlay.h"
#include "engine/world/StencilShadows.h"
#include "gameserver/grid/MapGrid.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/TrackRenderer.h"
#include "engine/world/W3Config.h"
#include "engine/world/WeatherRenderer.h"
#include "engine/world/WorldEffects.h"
#include "files/IConsole.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/win32/Win32Time.h"
#include "world/entities/Entity.h"
#include "world/map/VisibleArea.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/MapObjectLists.h"
#include "world/textmaps/StartUnits.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"

// Draw runs the entries from first to last and stops at code 0, so the closing {0, 0} must stay
// last. A code may recur with other flags. Some entries belong together: 6 opens the decal queue,
// 7 closes it and 9 draws it, while 34 leaves the stencil test on for the entries up to 35. Moving
// one of such a group changes what the entries between them draw.
const SWorldPass g_aWorldPasses[kWorldPassCount + 1] = {
    {1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {8, 0},  {7, 0},  {9, 0},  {4, 2},    {10, 0},
    {12, 0}, {36, 0}, {33, 0}, {34, 0}, {14, 0}, {13, 0}, {4, 1},  {5, 1},  {35, 0}, {15, 0},   {6, 0},
    {16, 0}, {19, 0}, {16, 4}, {7, 0},  {9, 0},  {4, 2},  {16, 4}, {29, 0}, {37, 0}, {16, 0},   {27, 0},
    {28, 0}, {31, 0}, {32, 0}, {10, 1}, {14, 0x10}, {13, 0x10}, {6, 1}, {16, 1}, {24, 1}, {16, 5}, {19, 1},
    {20, 1}, {17, 1}, {7, 1},  {9, 1},  {4, 3},  {16, 5}, {16, 1}, {21, 0}, {22, 1}, {23, 1},   {17, 9},
    {19, 1}, {11, 1}, {25, 1}, {26, 1}, {27, 1}, {0, 0},
};

// Points to the renderer constructed last. A destructor clears it only when it still points to the
// object being destroyed, so an older renderer can go without unhooking a newer one.
CWorldRenderer* g_pWorldRenderer = nullptr;
// Draw rewrites this in each frame that gets past its early exits: 0 when the fog shader is on and
// the map allows fog, else 1. Pass 25 hands it to the entity trails.
BYTE fogOfWarOff = 0;

namespace {

// A new object, or null when memory runs out.
template <class T, class... A>
T* MakeOrNull(A&&... args) {
  // Both kinds of failure become null, so the loader needs one null test per drawer. Any other
  // exception type still passes through to the caller.
  try {
    return new T(std::forward<A>(args)...);
  } catch (CXxxException&) {
    return nullptr;
  } catch (std::bad_alloc&) {
    return nullptr;
  }
}

// Deleting null does nothing, and the pointer is cleared afterwards. That is what lets
// ReleaseResources run after a partial load, or twice in a row.
template <class T>
void DeleteAndClear(T*& object) {
  delete object;
  object = nullptr;
}

void SetColour(D3DCOLORVALUE& out, const float in[4]) { out = {in[0], in[1], in[2], in[3]}; }

void CopyLightBlock(SWorldLightBlock& out, const SEnvLight& in) {
  for (int i = 0; i < 4; ++i) {
    out.ambient[i] = in.afAmbient[i];
    out.diffuse[i] = in.afDiffuse[i];
    out.specular[i] = in.afSpecular[i];
  }
  for (int i = 0; i < 3; ++i) out.direction[i] = in.afDirection[i];
  // The loop above also copied the source's fourth components; they are replaced here, so the
  // alpha of a light block is 1 whatever the environment holds.
  out.ambient[3] = out.diffuse[3] = out.specular[3] = 1.0f;
}

// Packs three floats as 0x00RRGGBB, first component highest, top byte zero. Values are cut off,
// not rounded: {1.0, 0.5, 0.0} gives 255, 127 and 0, which is 0x00FF7F00.
DWORD ColourWord(const float rgb[3]) {
  DWORD word = 0;
  for (int i = 0; i < 3; ++i) {
    float v = rgb[i] * 255.0f;
    // Written as a negated test so that a NaN also becomes 0; a plain v < 0 would let it reach the
    // integer cast.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    word = (word << 8) | static_cast<DWORD>(v);
  }
  return word;
}

// The quad that covers the render target, in screen coordinates.
struct SScreenVertex {
  // The member order has to match D3DFVF_XYZRHW, the vertex format pass 36 sets before drawing.
  // With rhw at 1 the positions are taken as finished pixel coordinates and no transform is
  // applied.
  float x, y, z, rhw;
};

}  // namespace

// Gives the lights usable values before any environment is known. A null device is accepted here
// and merely skips the registration; loading, in contrast, needs a device.
CWorldRenderer::CWorldRenderer(CW3Device* device) : m_pDevice(device) {
  m_LightSelector.owner = this;
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (D3DLIGHT9* record : {&m_LightRecord1, &m_LightRecord2}) {
    record->Type = D3DLIGHT_DIRECTIONAL;
    record->Direction = {0.0f, 0.0f, 1.0f};
    record->Diffuse.a = 1.0f;
    record->Specular.a = 1.0f;
  }
  // Only a starting value: SetLightRecord1 copies m_afLightColor again each time it switches the
  // light on, because CopyEnvironment changes that colour per frame.
  SetColour(m_LightRecord1.Ambient, m_afLightColor);
  m_LightRecord2.Ambient.a = 1.0f;
  m_LightSetB.diffuse[3] = 1.0f;
  for (float& v : m_LightSetB.ambient) v = 1.0f;
  m_LightSetB.specular[3] = 1.0f;
  for (SWorldLightBlock* block : {&m_TerrainLight, &m_EntityLight}) {
    std::memcpy(block->ambient, kWhite, sizeof kWhite);
    block->direction[2] = 1.0f;
  }
  // Registers this object with the device; the destructor takes it off the list again.
  if (m_pDevice != nullptr) m_pDevice->AddResource(this);
  g_pWorldRenderer = this;
}

CWorldRenderer::~CWorldRenderer() {
  if (g_pWorldRenderer == this) g_pWorldRenderer = nullptr;
  if (g_pRenderCurrentMap == m_pMap) g_pRenderCurrentMap = nullptr;
  // Runs while the device pointer is still usable, since stopping a capture and releasing the
  // background object both go through the device.
  ReleaseResources();
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
}

// The terrain exists only after loading. Before that the number is merely stored, and
// LoadResourceParts replaces it with its own argument.
void CWorldRenderer::SetViewingPlayer(LONG player) {
  m_lViewingPlayer = player;
  if (m_pTerrain != nullptr) m_pTerrain->SetViewingPlayer(player);
}

// The map is not owned. Set before loading, it is kept here and given to the terrain once that is
// made; Draw also compares the terrain's map with this one and corrects it.
DWORD CWorldRenderer::SetMap(CMap* map) {
  m_pMap = map;
  if (m_pTerrain != nullptr) m_pTerrain->SetMap(map);
  return XXX_OK;
}

// Null until loading has reached the debug shapes, and null again after ReleaseResources.
IWorldDebugDraw* CWorldRenderer::GetDebugDraw() { return m_pDebugShapes; }

// ---------------------------------------------------------------- resources

DWORD CWorldRenderer::LoadResources(SPlayerRecord* players, LONG viewingPlayer) {
  // Memory that runs out inside a drawer's own set-up ends loading with the
  // same code as a drawer that cannot be made.
  try {
    // A failure half way leaves the drawers made so far in their members; ReleaseResources is what
    // frees them. Loading overwrites the pointers without deleting old objects, so a second load
    // has to be preceded by a release.
    return LoadResourceParts(players, viewingPlayer);
  } catch (CXxxException& e) {
    return e.GetCode();
  } catch (std::bad_alloc&) {
    return XXX_E_OUTOFMEMORY;
  }
}

// Creates the drawers in dependency order: terrain before decals, debug meshes, decals and sprites
// before the debug shapes, decals and sprites before tracks, and the entity renderer last because
// it is given this whole renderer. It stops at the first essential part that fails and returns
// that code. The shadow map target, the background object and the debug texture are optional.
DWORD CWorldRenderer::LoadResourceParts(SPlayerRecord* players, LONG viewingPlayer) {
  constexpr DWORD kNoMemory = 0x80048008u;
  m_pEffects = MakeOrNull<CWorldEffectChain>();
  if (m_pEffects == nullptr) return kNoMemory;
  m_pPlayers = players;
  m_lViewingPlayer = viewingPlayer;
  const bool pixelShaders = g_W3Config.UsePixelShaders(m_pDevice);

  m_pTerrain = MakeOrNull<CTerrainRenderer>(m_pDevice);
  if (m_pTerrain == nullptr) return kNoMemory;
  m_pTerrain->SetResourceSource(m_pSource);
  DWORD result = m_pTerrain->Init(players, viewingPlayer, pixelShaders);
  if (XxxFailed(result)) return result;
  // Covers a SetMap call that came before the terrain existed.
  if (m_pMap != nullptr) m_pTerrain->SetMap(m_pMap);

  // The position in this list counts, not just the kind: elements 2 and 1 are later handed to the
  // entity renderer by index.
  static constexpr INT kMeshKinds[3] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) {
    m_apDebugMeshes[i] = MakeOrNull<CW3DebugShape>();
    if (m_apDebugMeshes[i] == nullptr) return kNoMemory;
    m_apDebugMeshes[i]->Attach(m_pDevice, kMeshKinds[i]);
    m_apDebugMeshes[i]->RestoreDeviceData();
  }

  // Shadow level: out of 0..4 (or no number) is 0.
  const float level = g_W3Config.Value(kW3cShadowLevel);
  // The range is tested on the float before the cast, so NaN fails and gives 0. The cast drops the
  // fraction: 2.7 becomes 2, 4.9 becomes 4, and 5.0 is out of range and becomes 0.
  m_lShadowLevel = level >= 0.0f && level < 5.0f ? static_cast<LONG>(level) : 0;
  // Only levels 2 to 4 use a shadow map; level 2 takes a size of 1024, levels 3 and 4 take 2048.
  // If the target cannot be created the level drops to 1, the blob shadows, and the setting's text
  // is changed to agree with it. Failing to allocate the object itself still ends loading.
  if (m_lShadowLevel >= 2) {
    m_pShadowMap = MakeOrNull<CShadowMap>(m_pDevice);
    if (m_pShadowMap == nullptr) return kNoMemory;
    if (XxxFailed(m_pShadowMap->Create(m_lShadowLevel == 2 ? 1024 : 2048))) {
      DeleteAndClear(m_pShadowMap);
      m_lShadowLevel = 1;
      g_W3Config.SetText(kW3cShadowLevel, "1");
    }
  }

  m_pSprites = MakeOrNull<CW3SpriteBatch>();
  if (m_pSprites == nullptr) return kNoMemory;
  result = m_pSprites->Init(m_pDevice, 2000);
  if (XxxFailed(result)) return result;

  for (int i = 0; i < 3; ++i) {
    // Unlike the background object, these textures are required. Pass 31 uses element 1 for
    // placement and pass 29 uses element 2 for siege sectors.
    result = m_pDevice->LoadTexture(&m_apMarkTextures[i], m_pSource, kWorldMarkTextureNames[i], kWorldTextureGroup,
                                    0, true);
    if (XxxFailed(result)) return result;
  }

  IGameConsole* console = GetGameConsole();
  const int heads = console != nullptr ? console->FindVariable("load_EntityHeads") : 0;
  // The console pointer needs no test of its own: heads stays 0 when there is no console, and the
  // first condition then ends the evaluation.
  if (heads > 0 && console->GetVariableFloat(heads) > 0.0f && m_pSource != nullptr) {
    // The result is not looked at, so a failed load leaves the renderer without this object and
    // loading continues.
    m_pDevice->LoadObject(&m_pBackgroundObject, m_pSource, kWorldBackgroundObjectName, true, 0, true, nullptr);
  }

  m_pDecals = MakeOrNull<CGroundDecalRenderer>();
  if (m_pDecals == nullptr) return kNoMemory;
  result = m_pDecals->Init(m_pDevice);
  if (XxxFailed(result)) return result;
  m_pDecals->SetTerrain(m_pTerrain);

  m_pBillboard = MakeOrNull<CW3BillboardQuad>();
  if (m_pBillboard == nullptr) return kNoMemory;
  result = m_pBillboard->Attach(m_pDevice);
  if (XxxFailed(result)) return result;
  m_pTracks = MakeOrNull<CTrackRenderer>();
  if (m_pTracks == nullptr) return kNoMemory;
  // Tracks keep no drawers of their own here but are given the shared decals and sprites, so both
  // must be initialised by this point.
  result = m_pTracks->Init(m_pDevice, m_pDecals, m_pSprites, m_pSource);
  if (XxxFailed(result)) return result;
  m_pWeather = MakeOrNull<CWeatherRenderer>();
  if (m_pWeather == nullptr) return kNoMemory;
  result = m_pWeather->Init(m_pDevice, m_pSprites, m_pSource);
  if (XxxFailed(result)) return result;
  m_pDebugShapes = MakeOrNull<CDebugShapeRenderer>();
  if (m_pDebugShapes == nullptr) return kNoMemory;
  m_pDebugShapes->Init(this, m_pDevice);
  m_pDebugShapes->SetShapes(m_apDebugMeshes, m_pDecals, m_pSprites);
  result = m_pDebugShapes->LoadTextures(m_pSource);
  // The flag is not reset by ReleaseResources, so the message appears at most once in the life of
  // a renderer, however often it is reloaded.
  if (XxxFailed(result) && !m_bDebugTextureLogged) {
    // A debug aid: loading goes on without its texture.
    m_bDebugTextureLogged = true;
    XxxLog("W3Main: debug shape texture not loaded (0x%08X)\n", static_cast<unsigned>(result));
  }
  m_pTrails = MakeOrNull<CEntityTrailRenderer>();
  if (m_pTrails == nullptr) return kNoMemory;
  m_pTrails->Init(m_pDevice, m_pDecals, m_pDebugShapes);

  m_pEntities = MakeOrNull<CEntityRenderer>();
  if (m_pEntities == nullptr) return kNoMemory;
  result = m_pEntities->Init(this);
  if (XxxFailed(result)) return result;
  // The debug meshes are made in the order bell, box, sphere.
  m_pEntities->SetDebugShapes(m_apDebugMeshes[2], m_apDebugMeshes[1]);

  m_bPendingTouch = true;
  // The font is looked up only when a GUI exists; otherwise the pointer is null.
  m_pTextFont = g_pGui != nullptr ? GuiGetFont("GameFontBig") : nullptr;
  return 0;
}

// Clears the flag even without a device, so UpdateCapture can start afresh later. Calling it with
// no capture running changes nothing.
void CWorldRenderer::StopCapture() {
  if (m_bCapturing && m_pDevice != nullptr) m_pDevice->SetCapture(nullptr, 0, 0);
  m_bCapturing = false;
}

// Frees what loading made and clears each pointer, which makes a repeated call harmless. The
// entity renderer goes first, while the renderer and the drawers it was given at set-up still
// exist.
void CWorldRenderer::ReleaseResources() {
  DeleteAndClear(m_pEntities);
  // The chain is emptied through DeleteAll before the chain object itself is deleted.
  if (m_pEffects != nullptr) m_pEffects->DeleteAll();
  DeleteAndClear(m_pEffects);
  StopCapture();
  // Without this, UpdateCapture would still find the old prefix in the settings and start
  // capturing again in the first frame after a reload.
  g_W3Config.SetText(kW3cCapture, "0");
  if (m_pBackgroundObject != nullptr) {
    m_pDevice->ReleaseObject(m_pBackgroundObject);
    m_pBackgroundObject = nullptr;
  }
  DeleteAndClear(m_pShadowMap);
  DeleteAndClear(m_pTerrain);
  for (CW3DebugShape*& mesh : m_apDebugMeshes) DeleteAndClear(mesh);
  DeleteAndClear(m_pStatistics);
  DeleteAndClear(m_pDecals);
  DeleteAndClear(m_pBillboard);
  DeleteAndClear(m_pSprites);
  DeleteAndClear(m_pTracks);
  DeleteAndClear(m_pWeather);
  DeleteAndClear(m_pDebugShapes);
  DeleteAndClear(m_pTrails);
  DeleteAndClear(m_pSoundOverlay);
  for (CW3Texture*& texture : m_apMarkTextures) {
    // Textures are given back with Release, not delete, unlike the drawers above.
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
}

// ---------------------------------------------------------------- lights

void CWorldRenderer::ApplyLight(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float direction[3]) {
  // Starts from all zeros, so the members that are not filled in below have a defined value. A
  // directional light in Direct3D does not use position, range or attenuation.
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  SetColour(light.Ambient, ambient);
  SetColour(light.Diffuse, diffuse);
  SetColour(light.Specular, specular);
  light.Direction = {direction[0], direction[1], direction[2]};
  // The light setters here share slot 0, so setting one light replaces the one before it.
  m_pDevice->SetLight(0, &light);
  m_pDevice->LightEnable(0, 1);
}

// Switching off disables slot 0 whichever light was last put there; the other setters call this
// with false for exactly that purpose.
void CWorldRenderer::SetTerrainLight(bool on) {
  if (!on) {
    m_pDevice->LightEnable(0, 0);
    return;
  }
  ApplyLight(m_TerrainLight.ambient, m_TerrainLight.diffuse, m_TerrainLight.specular, m_TerrainLight.direction);
}

// Slot 0 is disabled first in either case, so false ends with no light at all and does not bring
// the terrain light back.
void CWorldRenderer::SetEntityLight(bool on) {
  SetTerrainLight(false);
  if (on) ApplyLight(m_EntityLight.ambient, m_EntityLight.diffuse, m_EntityLight.specular, m_EntityLight.direction);
}

void CWorldRenderer::SetLightRecord1(bool on) {
  SetTerrainLight(false);
  if (!on) return;
  // The record was built in the constructor, but the colour follows the environment and has to be
  // refreshed before the light is sent to the device.
  SetColour(m_LightRecord1.Ambient, m_afLightColor);
  m_pDevice->SetLight(0, &m_LightRecord1);
  m_pDevice->LightEnable(0, 1);
}

void CWorldRenderer::SetLightRecord2(bool on) {
  SetTerrainLight(false);
  if (!on) return;
  m_pDevice->SetLight(0, &m_LightRecord2);
  m_pDevice->LightEnable(0, 1);
}

// Maps 0 to the terrain light, 1 to the entity light, 2 and 3 to the two light records. Any other
// number leaves the current light as it is.
void CWorldRenderer::SelectLightSet(int set, bool on) {
  switch (set) {
    case 0:
      SetTerrainLight(on);
      break;
    case 1:
      SetEntityLight(on);
      break;
    case 2:
      SetLightRecord1(on);
      break;
    case 3:
      SetLightRecord2(on);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- camera

float CWorldRenderer::ProximityOfDistance(float d) {
  // Turns a squared distance into a closeness of 0 to 1, about 1 - sqrt(d) / 10, so anything more
  // than 10 units away gives 0. For d = 25, b is 0.25, its root 0.5 and the result 0.5. A negative
  // d, which the caller uses for no entity found, gives 0.
  if (d > 0.0f) {
    const float b = d * 0.01f;
    if (!(b > 0.0f && b <= 1.0f)) return 0.0f;
    // The quick square root on the float's bits.
    LONG bits;
    std::memcpy(&bits, &b, sizeof bits);
    // 0x3F800000 is the bit pattern of 1.0f. Halving the offset from it halves the exponent, which
    // approximates a square root. For 0.25 (0x3E800000) the offset is -0x01000000, half is
    // -0x00800000, and the sum 0x3F000000 is exactly 0.5; most values between powers of four come
    // out slightly off.
    bits = ((bits - 0x3F800000) >> 1) + 0x3F800000;
    float s;
    std::memcpy(&s, &bits, sizeof s);
    d = 1.0f - s;
  }
  return d >= 0.0f ? d : 0.0f;
}

void CWorldRenderer::UpdateCameraProximity() {
  if (m_pCamera == nullptr) return;
  const D3DXVECTOR3 eye = m_pCamera->GetEyePosition();
  const D3DXVECTOR3 dir = m_pCamera->GetForward();
  // A squared distance cannot be negative, so -1 can stand for nothing found yet.
  float d = -1.0f;
  for (CW3Entity* visual : g_W3EntityControl.GetDrawList()) {
    // An empty entry ends the walk instead of being skipped, as does a visual without a server
    // entity; entries after it are not looked at.
    if (visual == nullptr) break;
    const SEntity* entity = visual->GetServerEntity();
    if (entity == nullptr) break;
    if ((entity->dwFlags2 & kEntityFlagCameraProximity) == 0) continue;
    const float vx = visual->m_Centre.x - eye.x;
    const float vy = visual->m_Centre.y - eye.y;
    const float vz = visual->m_Centre.z - eye.z;
    // t is how far along the view direction the entity's centre lies, and q below is the squared
    // distance from the centre to the line of sight. This relies on a forward vector of length 1.
    // With the eye at the origin looking along z and a centre at (3, 4, 50), t is 50 and q is 9 +
    // 16 = 25.
    const float t = vx * dir.x + vy * dir.y + vz * dir.z;
    const float qx = t * dir.x - vx;
    const float qy = t * dir.y - vy;
    const float qz = t * dir.z - vz;
    const float q = qx * qx + qy * qy + qz * qz;
    if (d == -1.0f || q < d) d = q;
  }
  // Written in each frame, so the value falls back to 0 when no flagged entity remains near the
  // line of sight.
  m_pCamera->m_fProximity = ProximityOfDistance(d);
}

// Collects the shelter maps of entities standing on the drawn map, so that decals can also be laid
// on them. Draw calls it straight after the decal drawer's BeginFrame.
void CWorldRenderer::RegisterBuildingBases() {
  m_FrameBases.clear();
  if (m_pDecals == nullptr || m_pEntities == nullptr || m_pMap == nullptr) return;
  for (CW3Entity* visual : m_pEntities->List()) {
    const SEntity* entity = visual != nullptr ? visual->GetServerEntity() : nullptr;
    const SOnShelterData* shelter = entity != nullptr ? entity->GetOnShelter() : nullptr;
    const CMap* own = shelter != nullptr ? shelter->pShelterMap : nullptr;
    // A base is used only when its shelter map is a different map from the drawn one, is placed in
    // the world and has both cells and vertices. The last test drops entities that stand on some
    // other map.
    if (own == nullptr || own == m_pMap || !own->IsPlacedInWorld() || own->m_pCells == nullptr ||
        own->m_pVertices == nullptr || !entity->mpPos.eidMap.SameEntity(m_pMap->m_eidOwn))
      continue;
    // A grid has one more vertex than cells in each direction: 4 by 3 cells have 5 * 4 = 20
    // vertices. Marks are passed on only if the array holds at least that many, otherwise null, so
    // that a short array is not read past its end.
    const std::size_t vertices =
        static_cast<std::size_t>(own->m_iWidth + 1) * static_cast<std::size_t>(own->m_iHeight + 1);
    SDecalBuildingBase base;
    base.level = entity->fpPos.z;
    base.linkWidth = own->m_LinkGrid.lWidth;
    base.linkHeight = own->m_LinkGrid.lHeight;
    base.map = own;
    base.marks = own->m_LinkGrid.marks.size() >= vertices ? own->m_LinkGrid.marks.data() : nullptr;
    m_FrameBases.push_back(base);
  }
  // Registered once the list is complete: the decals keep pointers into it.
  for (const SDecalBuildingBase& base : m_FrameBases) m_pDecals->AddBase(&base);
}

// ---------------------------------------------------------------- frame

int CWorldRenderer::StencilBits(CW3Device* device) { return device != nullptr ? device->GetStencilBits() : 0; }

// The prefix becomes the start of a file name inside the capture folder. Separators, a drive colon
// or two dots could lead out of that folder and are refused: "shot1" passes, while "a/b", "c:x"
// and "..x" do not. The two dots are refused anywhere in the text.
bool CWorldRenderer::IsCapturePrefixAllowed(const char* prefix) {
  if (prefix == nullptr) return false;
  const std::size_t length = std::strlen(prefix);
  if (length == 0 || length > kWorldCapturePrefixMax) return false;
  if (std::strchr(prefix, '/') != nullptr || std::strchr(prefix, '\\') != nullptr) return false;
  if (std::strchr(prefix, ':') != nullptr || std::strstr(prefix, "..") != nullptr) return false;
  return true;
}

INT CWorldRenderer::DesktopWidth() const {
  // A value of 0 or more overrides the GUI; a negative one means that the active desktop is asked.
  // Without a desktop the width is 0.
  if (m_nDesktopWidth >= 0) return m_nDesktopWidth;
  if (g_pGui == nullptr || g_pGui->m_pActiveDesktop == nullptr) return 0;
  return g_pGui->m_pActiveDesktop->GetObjectRect().Width();
}

void CWorldRenderer::SetMipStates(float bias) {
  for (DWORD stage = 0; stage < 2; ++stage) {
    m_pDevice->SetSamplerStateCached(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // Direct3D 9 takes the bias through a DWORD state that holds the bits of the float, so a
    // numeric conversion would give a different bias.
    m_pDevice->SetSamplerStateCached(stage, D3DSAMP_MIPMAPLODBIAS, XxxD3DFloatBits(bias));
  }
}

// Sets the filter again after passes 12, 26 and 36, but not the bias. If Draw left the mip states
// alone this frame, it does nothing.
void CWorldRenderer::RestoreMipFilter() {
  if (!m_bMipStatesSet) return;
  for (DWORD stage = 0; stage < 2; ++stage) m_pDevice->SetSamplerStateCached(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}

void CWorldRenderer::StencilOff() { m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE); }

// Follows the capture setting once per frame: a text that is empty or starts with '0' means off,
// any other text is the file prefix. The prefix is read only at the start of a capture, so
// changing it during one has no effect until capturing has been switched off.
void CWorldRenderer::UpdateCapture() {
  const char* text = g_W3Config.Text(kW3cCapture);
  const bool wanted = text[0] != '\0' && text[0] != '0';
  if (wanted && !m_bCapturing) {
    if (!IsCapturePrefixAllowed(text)) {
      XxxLog("W3Main: capture prefix refused: %.64s\n", text);
      // The state stays off, so a refused prefix is tested and logged again each frame until the
      // setting changes.
      return;
    }
    std::string folder = m_strSaveFolder;
    // Adds a separator only where one is lacking, and not to an empty save folder, because a
    // leading backslash would turn the path into one from the drive's root.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += kWorldCaptureFolder;
    XxxCreatePath(folder.c_str());
    const std::string prefix = folder + "\\" + text;
    const INT rows = static_cast<INT>(m_pDevice->GetPresentParameters().BackBufferHeight);
    // The rate is read, but every frame is grabbed.
    (void)g_W3Config.Value(kW3cCaptureRate);
    // The flag is set only on success; after a failure the next frame tries again.
    if (!XxxFailed(m_pDevice->SetCapture(prefix.c_str(), 0, rows))) {
      m_bCapturing = true;
      m_strCapturePrefix = prefix;
    }
  } else if (!wanted && m_bCapturing) {
    StopCapture();
  }
}

void CWorldRenderer::CopyEnvironment() {
  const MapEnvironmentEntry* env = m_pEnvironment;
  // Without an environment only the scalar factors, the light index and the light colour get
  // defaults. The two light blocks and light set A keep their earlier contents.
  if (env == nullptr) {
    m_fShadowIntensity = 0.5f;
    m_fUnitLightFactor = 1.0f;
    m_fOtherLightFactor = 1.0f;
    m_lLightIndex = -1;
    for (float& v : m_afLightColor) v = 1.0f;
    return;
  }
  CopyLightBlock(m_TerrainLight, env->Light1);
  CopyLightBlock(m_EntityLight, env->Light2);
  const SEnvMaterial& m = env->Material;
  for (int i = 0; i < 4; ++i) {
    m_LightSetA.diffuse[i] = m.afDiffuse[i];
    m_LightSetA.ambient[i] = m.afAmbient[i];
    m_LightSetA.specular[i] = m.afSpecular[i];
    m_LightSetA.emissive[i] = m.afEmissive[i];
  }
  m_LightSetA.power = m.fPower;
  // Alpha is forced to 1 for three of the four colours; emissive keeps the alpha of the material.
  m_LightSetA.diffuse[3] = m_LightSetA.ambient[3] = m_LightSetA.specular[3] = 1.0f;
  m_fShadowIntensity = env->fShadow;
  m_fUnitLightFactor = env->afFactorPair[0];
  m_fOtherLightFactor = env->afFactorPair[1];
  // -1 means no object light set; the stored index counts only when the environment marks it as
  // present.
  m_lLightIndex = env->bObjectLightSetPresent != 0 ? static_cast<LONG>(env->dwObjectLightSetA) : -1;
  for (int i = 0; i < 3; ++i) m_afLightColor[i] = env->afAmbient[i];
  m_afLightColor[3] = 1.0f;
}

void CWorldRenderer::Draw(LONG level, const SWorldView& view, DWORD, DWORD flags) {
  // Stored before the early exits below, so the view is current even in a frame that draws
  // nothing.
  m_View = view;
  // (The editor draws its maps with no game running.)
  if (g_W3Config.Value(kW3cDontDraw) != 0.0f || (!kXxxEditorBuild && GetServerFrame() < 2) || m_pDevice == nullptr)
    return;
  // Serves both as the time stamp the entity passes read and as the start of the frame time
  // measured at the end.
  const DWORD start = GetTickCount();
  m_bDrawAirGroundPos = g_W3Config.Value(kW3cDrawAirEntityGroundPos) > 0.0f;

  // Environment, lights and the map being drawn.
  CopyEnvironment();
  g_pRenderCurrentMap = m_pMap;

  // Has to come before SetCamera, since it writes the proximity into the camera that is then
  // handed to the device.
  UpdateCameraProximity();
  if (m_pCamera != nullptr) m_pDevice->SetCamera(m_pCamera);
  if (m_bPendingTouch) {
    m_bPendingTouch = false;
    (void)g_W3Config.Value(kW3cTouchObjects);
  }

  // Fog of war and the fog flags.
  IGameConsole* console = GetGameConsole();
  const int fogShader = console != nullptr ? console->FindVariable("gfx_Fogshader") : 0;
  const bool fogShaderOn = fogShader > 0 && console->GetVariableFloat(fogShader) != 0.0f;
  const bool noFog = m_pMap != nullptr && (m_pMap->m_dwFlags & kMapFlagNoFog) != 0;
  // The caller's fog of war bit is dropped and worked out again from the console variable and the
  // map's own flag. The other bits pass through unchanged.
  flags &= ~kWorldFrameFogOfWar;
  if (fogShaderOn && !noFog) {
    flags |= kWorldFrameFogOfWar;
    fogOfWarOff = 0;
  } else {
    fogOfWarOff = 1;
  }

  // Texture filtering.
  const bool allAtOne = g_W3Config.Value(kW3cMipLevelForOther) == 1.0f &&
                        g_W3Config.Value(kW3cMipLevelForTerrain) == 1.0f &&
                        g_W3Config.Value(kW3cMipLevelForUnit) == 1.0f;
  // The mip states are touched only if at least one of the three levels differs from exactly 1.
  // The flag tells RestoreMipFilter and the end of Draw whether there is anything to put back.
  m_bMipStatesSet = false;
  if (!allAtOne) {
    // A desktop 1024 wide gets the fixed bias -0.1; other widths take the configured one.
    SetMipStates(DesktopWidth() == 1024 ? -0.1f : g_W3Config.Value(kW3cMipBias));
    m_bMipStatesSet = true;
  }

  UpdateCapture();
  if (m_pBillboard != nullptr) m_pBillboard->FaceCamera();

  // Bit 0 says the fog of war is drawn by the shader, bit 1 asks for its detail. A map flagged as
  // having no fog clears both.
  m_dwFogFlags = 0;
  if (fogShaderOn && !noFog) m_dwFogFlags |= 1;
  if (g_W3Config.Value(kW3cFogShaderDetail) > 0.0f && !noFog) m_dwFogFlags |= 2;
  if (m_pEntities != nullptr) m_pEntities->SetFrameFlags(flags);

  // Passes 21 and 37 work with stencil bits 0x3E and 0x40, which do not fit into a 4-bit buffer,
  // so more than 4 bits are needed.
  m_bStencilSilhouettes = StencilBits(m_pDevice) > 4 && g_W3Config.Value(kW3cDrawHiddenEntities) > 0.0f;

  // Terrain, decals and the fog of war.
  if (m_pTerrain != nullptr) {
    if (m_pMap != m_pTerrain->GetMap()) m_pTerrain->SetMap(m_pMap);
    m_pTerrain->SetStaticLights(m_pMap != nullptr ? m_pMap->m_pStaticLights : nullptr);
    m_pTerrain->SetLighting(m_TerrainLight, m_LightSetA);
    m_pTerrain->SetView(m_pMap, m_View);
  }
  if (m_pDecals != nullptr) {
    // The frame is begun before the bases are added, so that they belong to this frame.
    m_pDecals->BeginFrame(m_pMap, m_View);
    m_pDecals->SetLevelShift(m_pMap != nullptr ? m_pMap->m_LinkGrid.lWidth : 0,
                             m_pMap != nullptr ? m_pMap->m_LinkGrid.lHeight : 0);
    RegisterBuildingBases();
  }
  if (m_pTerrain != nullptr) {
    // Must be done before FillFrameBindings, which takes the finished fog texture and its matrix
    // for the entity passes.
    m_pTerrain->UpdateFogOfWar(m_pMap, m_View, static_cast<LONG>(g_ucLocalPlayerSlot), m_pPlayers,
                               (m_dwFogFlags & 1) != 0);
  }

  // The shadow target: the ground under the viewport's centre, else the
  // centre of the visible rectangle at height 0.
  const D3DVIEWPORT9& port = m_pDevice->GetD3DViewport();
  D3DVECTOR ground{};
  POINT groundCell{};
  if (PickTerrain(static_cast<LONG>(port.X + port.Width / 2), static_cast<LONG>(port.Y + port.Height / 2), &groundCell,
                  &ground, nullptr, false, 0.0f)) {
    m_ShadowTarget.x = ground.x;
    m_ShadowTarget.y = ground.y;
    m_ShadowTarget.z = ground.z;
  } else {
    m_ShadowTarget.x = m_View.x0 + (m_View.x1 - m_View.x0) / 2.0f;
    m_ShadowTarget.y = 0.0f;
    // The view's y runs against the world's z, hence the minus sign: y0 = 10 and y1 = 30 give z =
    // -20.
    m_ShadowTarget.z = -(m_View.y0 + (m_View.y1 - m_View.y0) / 2.0f);
  }

  m_dwSunColor = ColourWord(m_TerrainLight.diffuse);
  m_dwWeatherLightColor = ColourWord(m_afLightColor);

  // The sun's camera over the visible rectangle.
  if (m_pShadowMap != nullptr) {
    const float w = m_View.x1 - m_View.x0;
    const float h = m_View.y1 - m_View.y0;
    // The diagonal is used for both sides, so the sun's camera covers the visible rectangle
    // however it is turned: a view of 30 by 40 gives 50 by 50.
    const float diagonal = std::sqrt(w * w + h * h);
    (void)m_pShadowMap->Setup(m_ShadowTarget.x, 0.0f, m_ShadowTarget.z, diagonal, diagonal,
                              g_W3Config.Value(kW3cShadowCameraHeight), m_TerrainLight.direction[0],
                              m_TerrainLight.direction[1], m_TerrainLight.direction[2], m_fShadowIntensity);
  }
  if (m_pTerrain != nullptr) m_pTerrain->SetShadowMap(m_lShadowLevel >= 2 ? m_pShadowMap : nullptr);

  // Distance fog.
  m_Fog = SWorldFogRecord{};
  if (m_pEnvironment != nullptr && !(g_W3Config.Value(kW3cDisableDistanceFog) > 0.001f)) {
    m_Fog.start = m_pEnvironment->fFogStart;
    m_Fog.end = m_pEnvironment->fFogEnd;
    m_Fog.colour = m_pEnvironment->dwFogColor;
    m_Fog.enabled = m_pEnvironment->bFogEnable;
  }
  if (m_pEntities != nullptr) {
    // What the entity passes read of this frame.
    SEntityFrame& frame = m_pEntities->Frame();
    // The record belongs to the entity renderer and lives on between frames, so values here have
    // to be written anew each time. FillFrameInputs and FillFrameBindings set the rest.
    frame.device = m_pDevice;
    frame.decals = m_pDecals;
    frame.fog.fStart = m_Fog.start;
    frame.fog.fEnd = m_Fog.end;
    frame.fog.iEnabled = m_Fog.enabled;
    frame.fogColour = m_Fog.colour;
    frame.unitLightFactor = m_fUnitLightFactor;
    frame.otherLightFactor = m_fOtherLightFactor;
    frame.light = SW3LightRecord{};
    frame.localPlayer = g_ucLocalPlayerSlot;
    frame.now = start;
    frame.players = m_pPlayers;
    frame.mapFlags = m_pMap != nullptr ? m_pMap->m_dwFlags : 0;
    // Bars and outlines of hidden units are turned by where the camera looks.
    if (m_pCamera != nullptr) frame.cameraDirection = m_pCamera->GetForward();
    frame.lightDirection = D3DXVECTOR3(m_TerrainLight.direction[0], m_TerrainLight.direction[1],
                                       m_TerrainLight.direction[2]);
    FillFrameInputs(frame);
    m_pEntities->ResetEntityCount();
  }
  // Colour 0 leaves the fog colour state as it was.
  if (m_Fog.colour != 0) m_pDevice->SetRenderStateCached(D3DRS_FOGCOLOR, m_Fog.colour);

  if (m_CameraTrack.IsRunning()) m_CameraTrack.AnimateObject();
  SetTerrainLight(true);
  (void)RenderShadowMap(flags);

  UpdateWorldToScreen();
  // The switches are read once here, so that all passes of a frame agree even if a setting changes
  // meanwhile.
  m_bSkipTerrain = g_W3Config.Value(kW3cDontDrawTerrain) > 0.0f;
  m_bSkipEntities = g_W3Config.Value(kW3cDontDrawEntities) > 0.0f;
  m_bFootStepDebug = g_W3Config.Value(kW3cDrawFootStepDebug) > 0.0f;
  m_dwFrameFlags = flags;

  // Effects drawn by the passes lay their ground quads through this frame's
  // decal drawer, and through none once the frame is over.
  struct SEffectDecalsScope {
    explicit SEffectDecalsScope(CGroundDecalRenderer* decals) { CW3EffectLink::SetGroundDecals(decals); }
    ~SEffectDecalsScope() { CW3EffectLink::SetGroundDecals(nullptr); }
    // Not copyable, because the destructor of a copy would detach the decals while the passes
    // still need them.
    SEffectDecalsScope(const SEffectDecalsScope&) = delete;
    SEffectDecalsScope& operator=(const SEffectDecalsScope&) = delete;
  } effectDecals(m_pDecals);
  // The shadow map is rendered and the fog of war updated by now.
  if (m_pEntities != nullptr) FillFrameBindings(m_pEntities->Frame());
  for (const SWorldPass* pass = g_aWorldPasses; pass->code != 0; ++pass) RunPass(pass->code, pass->flags);

  // Entity passes may leave a model's matrix behind; sprites, weather and debug shapes start from
  // an untransformed world.
  D3DMATRIX identity = {};
  identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
  m_pDevice->SetTransformCached(D3DTS_WORLD, &identity);
  if (m_pSprites != nullptr) m_pSprites->BeginFacingCamera();
  SW3FogParams spriteFog;
  spriteFog.fStart = m_Fog.start;
  spriteFog.fEnd = m_Fog.end;
  spriteFog.iEnabled = m_Fog.enabled;
  const bool fogged = m_Fog.enabled != 0 && m_pSprites != nullptr;
  // The record is a local of Draw, so the sprites are detached from it again after the weather.
  if (fogged) m_pSprites->SetFog(&spriteFog);
  if (m_pWeather != nullptr) {
    m_pWeather->SetView(VisibleArea());
    const D3DVECTOR camera = {m_ShadowTarget.x, m_ShadowTarget.y, m_ShadowTarget.z};
    // The factor is 1/33: a game time of 330 becomes 10.
    m_pWeather->Draw(static_cast<float>(GameTime()) * 0.030303031f, camera, m_pMap, m_dwWeatherLightColor, m_pPlayers,
                     g_ucLocalPlayerSlot);
  }
  if (fogged) m_pSprites->SetFog(nullptr);
  if (m_pDebugShapes != nullptr) m_pDebugShapes->Draw(m_View, m_pMap);
  m_pDevice->Set3DBlendStates();
  if (m_pSoundOverlay != nullptr) m_pSoundOverlay->Draw(m_View, level);
  if (m_bMipStatesSet) m_pDevice->SetMipFiltering(false, 0.0f);
  if (m_pStatistics != nullptr) m_pStatistics->Print();
  // Unsigned subtraction stays right when the tick counter wraps round. A frame that left early
  // keeps the previous value.
  m_dwFrameTime = GetTickCount() - start;
}

// Without a server the time stands at 0.
DWORD CWorldRenderer::GameTime() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
}

const CVisibleArea* CWorldRenderer::VisibleArea() const {
  return m_pTerrain != nullptr ? m_pTerrain->GetVisibleArea() : nullptr;
}

LONG CWorldRenderer::DrawFootprintGrid() {
  // The half-cell flag grid is the map grid's display plane (a byte per
  // half-cell, rows of twice the map's width), over the visible rectangle;
  // the grid's origin (in half-cells) places the map in the world.
  const CVisibleArea* area = VisibleArea();
  const CMapGrid* grid = m_pMap != nullptr ? m_pMap->m_pMapGrid : nullptr;
  // Returns 0 when any of the pieces is absent; the display plane is checked because it is read
  // directly through the pointer set below.
  if (m_pEntities == nullptr || area == nullptr || grid == nullptr || grid->m_pDisplayPlane == nullptr) return 0;
  SHalfCellGrid cells;
  cells.flags = grid->m_pDisplayPlane;
  cells.rows = static_cast<LONG>(grid->m_dwRows);
  cells.columns = static_cast<LONG>(grid->m_dwColumns);
  cells.stride = static_cast<LONG>(grid->m_dwColumns);
  const RECT view{area->iFirstX, area->iFirstRow, area->iLastX, area->iLastRow};
  // The origin counts half-cells, so it is halved to get world units, and y changes sign to become
  // z: an origin of (7, 4) gives 3.5 and -2.0.
  return m_pEntities->DrawFootprintGrid(cells, m_pMap, view, static_cast<float>(grid->m_sOriginX) * 0.5f,
                                        -static_cast<float>(grid->m_sOriginY) * 0.5f);
}

// Draws with culling off so that both sides of the faces show, then puts clockwise culling back
// and leaves slot 0 unlit. Later passes count on that state and set any light they need
// themselves.
void CWorldRenderer::DrawStructurePass(int a, int b) {
  SetEntityLight(true);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  if (m_pEntities != nullptr) m_pEntities->DrawLitStructures(a, b);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  m_pDevice->LightEnable(0, 0);
}

// Returns true only if casters were drawn. Each path refreshes the shader constants of an existing
// entity renderer, even when no shadow map is wanted, because the world passes depend on them.
bool CWorldRenderer::RenderShadowMap(DWORD flags) {
  CEntityRenderer* entities = m_pEntities;
  if (m_lShadowLevel <= 1 || (flags & kWorldFrameShadowMap) == 0 || m_pShadowMap == nullptr) {
    if (entities != nullptr) entities->UpdateShaderConstants();
    return false;
  }
  bool drawn = false;
  if (!XxxFailed(m_pShadowMap->BeginRender())) {
    if (entities != nullptr) {
      entities->UpdateShaderConstants();
      drawn = entities->DrawShadowCasters();
    }
    (void)m_pShadowMap->EndRender();
  }
  // Repeated after the shadow target is closed, so the world passes do not run on constants worked
  // out for the shadow rendering.
  if (entities != nullptr) entities->UpdateShaderConstants();
  return drawn;
}

void CWorldRenderer::DrawFootprintPass(int a) {
  SetEntityLight(true);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  if (m_pEntities != nullptr) m_pEntities->DrawFootprintObjects(a);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  m_pDevice->LightEnable(0, 0);
}

namespace {

// A wave set of the wind from the environment's group set: its two floats
// (direction, phase) and four groups of five floats and a period.
void WindFromGroups(const float pair[2], const SEnvGroup groups[4], SSwayWaveSet* out) {
  out->direction = pair[0];
  out->phase = pair[1];
  for (int i = 0; i < 4; ++i) {
    SSwayWave& w = out->bones[i];
    w.biasPhase = groups[i].afValues[0];
    w.directionOffset = groups[i].afValues[1];
    w.positionFrequency = groups[i].afValues[2];
    w.spare = groups[i].afValues[3];
    w.amplitude = groups[i].afValues[4];
    w.periodMs = groups[i].dwValue;
  }
}

}  // namespace

void CWorldRenderer::FillFrameInputs(SEntityFrame& frame) {
  // Light set A with the entity light, light set B with light record 1,
  // each with the colour factor 1 (the power of A is the light-set value
  // handed beside them).
  const float record1[4][4] = {
      {m_LightRecord1.Ambient.r, m_LightRecord1.Ambient.g, m_LightRecord1.Ambient.b, 1.0f},
      {m_LightRecord1.Diffuse.r, m_LightRecord1.Diffuse.g, m_LightRecord1.Diffuse.b, 1.0f},
      {m_LightRecord1.Specular.r, m_LightRecord1.Specular.g, m_LightRecord1.Specular.b, 1.0f},
      {m_LightRecord1.Direction.x, m_LightRecord1.Direction.y, m_LightRecord1.Direction.z, 0.0f}};
  // The results are written into members, not locals, because the frame record keeps pointers to
  // them until the passes have run.
  EntityObjectLightSet(m_LightSetA.ambient, m_LightSetA.diffuse, m_LightSetA.specular, 1.0f,
                       m_EntityLight.ambient, m_EntityLight.diffuse, m_EntityLight.specular, m_EntityLight.direction,
                       m_afObjectLightSets[0]);
  EntityObjectLightSet(m_LightSetB.ambient, m_LightSetB.diffuse, m_LightSetB.specular, 1.0f, record1[0],
                       record1[1], record1[2], record1[3], m_afObjectLightSets[1]);
  frame.lightSetA = m_afObjectLightSets[0];
  frame.lightSetB = m_afObjectLightSets[1];
  frame.lightSetValue = m_LightSetA.power;
  frame.lights = &m_LightSelector;
  // The wind: the environment's wave set, and the blend of its earlier and
  // later key sets when it has both.
  frame.wind = nullptr;
  // Cleared first, since the record still holds the previous frame's pointers. With no environment
  // both stay null, and with only one key set the blend does.
  frame.windBlend = nullptr;
  m_WindBlend = SSwayBlend{};
  if (m_pEnvironment != nullptr) {
    WindFromGroups(m_pEnvironment->afGroupSet, m_pEnvironment->aGroups, &m_Wind);
    frame.wind = &m_Wind;
    const SEnvGroupSetKey* from = m_pEnvironment->pGroupSetFrom;
    const SEnvGroupSetKey* to = m_pEnvironment->pGroupSetTo;
    if (from != nullptr && to != nullptr) {
      const float fromPair[2] = {from->fFirst, from->fSecond};
      const float toPair[2] = {to->fFirst, to->fSecond};
      WindFromGroups(fromPair, from->aGroups, &m_WindFrom);
      WindFromGroups(toPair, to->aGroups, &m_WindTo);
      // The blend refers to the two wave sets by address, so they are members that must stay
      // unchanged while the passes run.
      m_WindBlend = SSwayBlend{&m_WindFrom, &m_WindTo, m_pEnvironment->fGroupSetFactor};
      frame.windBlend = &m_WindBlend;
    }
  }
}

void CWorldRenderer::FillFrameBindings(SEntityFrame& frame) {
  // The shadow map (levels 2 to 4) and the terrain's fog of war as the
  // entity passes bind them.
  frame.shadowMap = nullptr;
  // The texture is checked too, so the entity passes get either a complete binding or null.
  if (m_pShadowMap != nullptr && m_lShadowLevel >= 2 && m_lShadowLevel <= 4 && m_pShadowMap->GetTexture() != nullptr) {
    m_ShadowBinding = SW3MapProvider{};
    m_ShadowBinding.Matrix = D3DXMATRIX(m_pShadowMap->GetTextureMatrix());
    m_ShadowBinding.pTexture = m_pShadowMap->GetTexture();
    frame.shadowMap = &m_ShadowBinding;
  }
  frame.fogBinding = nullptr;
  if (m_pTerrain != nullptr) {
    CFogOfWarTexture& fog = m_pTerrain->GetFogOfWar();
    // The fog may have no texture yet; the binding then stays null.
    CW3Texture* bound = fog.GetBoundTexture();
    if (bound != nullptr && bound->PeekD3DTexture() != nullptr) {
      m_FogBinding = SW3MapProvider{};
      m_FogBinding.Matrix = D3DXMATRIX(fog.GetTextureMatrix());
      m_FogBinding.pTexture = bound->PeekD3DTexture();
      // A model's own fog-map stage darkens what is beneath it by the fog.
      for (int stage = 0; stage < 2; ++stage) {
        // Three values per stage, operation then two arguments, so stage 1 fills elements 3 to 5.
        // Modulate multiplies the texture with the colour from the stage before.
        m_FogBinding.adwStageStates[stage * 3 + 0] = D3DTOP_MODULATE;
        m_FogBinding.adwStageStates[stage * 3 + 1] = D3DTA_TEXTURE;
        m_FogBinding.adwStageStates[stage * 3 + 2] = D3DTA_CURRENT;
      }
      frame.fogBinding = &m_FogBinding;
    }
  }
}

void CWorldRenderer::FillPlayerSilhouettes() {
  // Each slot's stencil number is its index; its colour the player's
  // display colour (black without a player table).
  D3DCOLOR colours[kSilhouettePlayers] = {};
  BYTE numbers[kSilhouettePlayers] = {};
  for (int i = 0; i < kSilhouettePlayers; ++i) {
    numbers[i] = static_cast<BYTE>(i);
    // The player table must hold at least kSilhouettePlayers records, as it is indexed without
    // another length test.
    if (m_pPlayers != nullptr) colours[i] = m_pPlayers[i].dwDisplayColor;
  }
  // Only the owners whose hidden units marked the stencil this frame.
  const DWORD owners = m_pEntities != nullptr ? m_pEntities->GetSilhouetteOwners() : 0;
  (void)FillSilhouettes(m_pDevice, colours, numbers, owners);
}

// Runs in two steps: the first switch decides from the skip settings and the stencil depth whether
// the pass runs, the second does the work. Codes 6, 7, 9, 35 and 36 are not filtered, so the decal
// queue is closed and the stencil switched off even when terrain or entities are skipped.
void CWorldRenderer::RunPass(int code, DWORD flags) {
  const bool t = m_bSkipTerrain;
  const bool e = m_bSkipEntities;
  const bool bit0 = (flags & 1) != 0;
  bool runs = true;
  switch (code) {
    case 1: case 3: case 12: case 13: case 14: case 32: case 33: case 34:
      runs = !t;
      break;
    case 2: case 8: case 10:
      runs = !t && !e;
      break;
    case 4: case 5: case 11: case 15: case 16: case 17: case 19: case 20: case 23: case 24: case 25: case 26:
    case 27: case 28: case 29: case 31:
      runs = !e;
      break;
    case 21:
      runs = !e && m_bStencilSilhouettes;
      break;
    case 22:
      runs = m_bStencilSilhouettes;
      break;
    case 37:
      runs = !t && m_bStencilSilhouettes;
      break;
    default:
      break;
  }
  if (!runs) return;
  // The listener hears of a pass before it draws, and only of passes that were not filtered out.
  if (m_pPassListener != nullptr) m_pPassListener->OnPass(code, flags);
  CW3Device* d = m_pDevice;
  CTerrainRenderer* terrain = m_pTerrain;
  CEntityRenderer* entities = m_pEntities;
  switch (code) {
    case 1:
      if (terrain != nullptr) terrain->DrawLayers(m_dwFogFlags);
      break;
    case 2:
      if (entities != nullptr) entities->DrawModelGroundDecals();
      break;
    case 3: {
      const LONG grid = XxxFloatToInt(g_W3Config.Value(kW3cDrawTerrainGrid));
      if (terrain == nullptr) break;
      // A grid setting of 1 draws the grid with false, anything above 1 with true; a negative
      // setting also draws it with false.
      if (grid != 0) terrain->DrawGrid(grid > 1);
      if (g_W3Config.Value(kW3cDrawTerrainPNormals) > 0.0f) terrain->DrawTriangleNormals(m_dwFogFlags);
      if (g_W3Config.Value(kW3cDrawTerrainVNormals) > 0.0f) terrain->DrawVertexNormals(m_dwFogFlags);
      break;
    }
    case 4:
      // Splits the two low bits: flags 1 give (1, 0), flags 2 give (0, 1) and flags 3 give (1, 1).
      DrawStructurePass(flags & 1, (flags >> 1) & 1);
      break;
    case 5:
      DrawFootprintPass(flags & 1);
      break;
    case 6:
      // From here until pass 7 decals are queued instead of drawn, and the queue starts empty.
      // Pass 9 then draws what was collected.
      m_bDecalPassOpen = true;
      if (m_pDecals != nullptr) {
        m_pDecals->SetDeferring(true);
        m_pDecals->SetPass(0);
        m_pDecals->ClearQueue();
      }
      if (entities != nullptr) entities->SetGroundPass(true);
      break;
    case 7:
      m_bDecalPassOpen = false;
      if (entities != nullptr) entities->SetGroundPass(false);
      // Deferring ends before pass 9 flushes the queue.
      if (m_pDecals != nullptr) m_pDecals->SetDeferring(false);
      break;
    case 8:
      if (entities != nullptr) entities->DrawDyingFade();
      break;
    case 9:
      if (m_pDecals != nullptr) m_pDecals->FlushQueue(0, 0, true);
      break;
    case 10:
      if (m_pTracks == nullptr) break;
      if (!bit0) {
        m_pTracks->DrawFootprints(GameTime(), m_pMap, VisibleArea(), g_ucLocalPlayerSlot);
      } else {
        m_pTracks->DrawWaterRings(GameTime(), m_pMap, VisibleArea(), g_ucLocalPlayerSlot);
        if (m_bFootStepDebug) m_pTracks->DrawNodeDebug(GameTime(), m_pMap, VisibleArea(), g_ucLocalPlayerSlot);
      }
      break;
    case 11:
      if (m_pTracks != nullptr) m_pTracks->DrawDustPuffs(GameTime(), m_pMap, VisibleArea(), g_ucLocalPlayerSlot);
      break;
    case 12:
      // The shadow level picks the method: 1 lays blob decals, 2 and 3 project the shadow map on
      // the terrain, 4 adds stencil volumes. Level 0 draws no shadow.
      if (m_lShadowLevel == 1) {
        if (!e) {
          // The same open, close and flush sequence as passes 6, 7 and 9, but complete within this
          // pass, so the blobs are on the ground before the structures are drawn.
          if (m_pDecals != nullptr) {
            m_pDecals->SetDeferring(true);
            m_pDecals->SetPass(0);
            m_pDecals->ClearQueue();
          }
          if (entities != nullptr) {
            entities->SetGroundPass(true);
            entities->DrawBlobShadows();
            entities->SetGroundPass(false);
          }
          if (m_pDecals != nullptr) {
            m_pDecals->SetDeferring(false);
            m_pDecals->FlushQueue(0, 0, true);
          }
          DrawStructurePass(0, 1);
        }
      } else if (m_lShadowLevel == 2 || m_lShadowLevel == 3) {
        if (terrain != nullptr) terrain->ApplyShadowToTerrain();
      } else if (m_lShadowLevel == 4) {
        if (!e) {
          (void)DrawStencilShadows(d, m_fShadowIntensity,
                                   [entities] { return entities != nullptr && entities->DrawShadowVolumes(); });
        }
        // Equal to 0 over the full mask: the terrain shadow is applied only where the stencil is
        // still zero, and pixels marked with another value are left alone. Pass 36 follows in the
        // table and wipes the stencil.
        d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
        d->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        d->SetRenderStateCached(D3DRS_STENCILREF, 0);
        d->SetRenderStateCached(D3DRS_STENCILMASK, 0xFFFFFFFFu);
        d->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
        if (terrain != nullptr) terrain->ApplyShadowToTerrain();
        StencilOff();
      }
      RestoreMipFilter();
      break;
    case 13:
      if (terrain != nullptr) terrain->DrawFogLayer(m_Fog, (flags & 0x10) != 0);
      break;
    case 14:
      if (terrain != nullptr) terrain->DrawFogOfWar(m_dwFogFlags, (m_dwFogFlags & 1) != 0, (flags & 0x10) != 0);
      break;
    case 15:
      if ((m_dwFrameFlags & kWorldFrameFootprintGrid) != 0 && entities != nullptr) DrawFootprintGrid();
      break;
    case 16:
      d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
      // Bit 2 and bit 0 are separate choices, which gives the four variants 0, 4, 1 and 5 found in
      // the table.
      if (entities != nullptr) entities->DrawEntities((flags & 4) != 0, bit0);
      StencilOff();
      break;
    case 17:
      // Both entries of the table carry bit 0; bit 3 tells them apart: the
      // first, after the units on the ground, rings those units, the second,
      // after the flying and transparent models, rings the flying units.
      if (entities != nullptr) entities->DrawSelectionMarks((flags & 8) != 0, bit0);
      break;
    case 19:
      if (entities != nullptr) entities->DrawAttachments(bit0);
      break;
    case 20:
      if (m_pEffects != nullptr) m_pEffects->Draw(d, m_pDecals);
      break;
    case 21:
      d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
      // Tests only bit 0x40, set by pass 37, and writes only bits 0x3E. The surface mark and bit 0
      // therefore survive while the silhouettes are stamped, and pass 22 later fills them with
      // player colours.
      d->SetRenderStateCached(D3DRS_STENCILMASK, 0x40);
      d->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0x3E);
      d->SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
      d->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
      if (entities != nullptr) entities->DrawHiddenSilhouettes(bit0);
      StencilOff();
      break;
    case 22:
      FillPlayerSilhouettes();
      break;
    case 23:
      if (entities != nullptr) entities->DrawTransparentEntities(bit0);
      break;
    case 24:
      if (entities != nullptr) entities->DrawAirGroundMarks(bit0);
      break;
    case 25:
      if (m_pTrails != nullptr)
        m_pTrails->DrawEntityTrails(GameTime(), m_pMap, TrailRectOfView(VisibleArea()), g_ucLocalVisionSlot,
                                    fogOfWarOff != 0);
      break;
    case 26:
      if (entities != nullptr) entities->DrawRankIcons(bit0);
      RestoreMipFilter();
      break;
    case 27:
      if (g_W3Config.Value(kW3cDrawBoundingSpheres) > 0.0f && entities != nullptr) entities->DrawBoundingVolumes(bit0);
      break;
    case 28:
      if (g_W3Config.Value(kW3cDrawTrackNodes) > 0.0f && m_pTrails != nullptr)
        m_pTrails->DrawEntityTrailNodes(m_pMap, TrailRectOfView(VisibleArea()), g_ucLocalVisionSlot);
      break;
    case 29:
      if (m_pDecals != nullptr && !m_SiegeSelection.empty())
        (void)DrawSiegeSectors(d, m_pDecals, m_apMarkTextures[2], m_pMap, m_SiegeSelection);
      break;
    case 31:
      (void)DrawPlacement(d, m_pDecals, m_apMarkTextures[1], m_PlacementDecals, m_bPlacementActive,
                          m_PlacementRecords, m_dwPlacementColour, GetTickCount());
      break;
    case 32:
      if (terrain != nullptr) terrain->DrawWater(m_dwFogFlags, (m_dwFogFlags & 1) != 0);
      // Fog is switched off between the water and the shadow laid on it at levels 2 to 4.
      d->SetRenderStateCached(D3DRS_FOGENABLE, FALSE);
      if (m_lShadowLevel >= 2 && m_lShadowLevel <= 4 && terrain != nullptr) {
        terrain->ApplyShadowToWater((m_dwFogFlags & 1) != 0);
      }
      break;
    case 33:
      // Marks bit 0 where the surface mask is drawn and passes the depth test. Colour writes are
      // off, so nothing shows on the screen, and they must be switched on again before the pass
      // ends.
      d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
      d->SetRenderStateCached(D3DRS_STENCILMASK, 1);
      d->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 1);
      d->SetRenderStateCached(D3DRS_STENCILREF, 1);
      d->SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
      d->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
      d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0);
      d->SetTexture(0, nullptr, 0);
      if (terrain != nullptr) terrain->DrawSurfaceMask(true);
      d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0xF);
      StencilOff();
      break;
    case 34:
      // Leaves the stencil test on deliberately: passes 14, 13, 4 and 5 that follow draw only
      // where bit 0 was not set by pass 33. Pass 35 ends it, so it must stay behind them in the
      // table.
      d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
      d->SetRenderStateCached(D3DRS_STENCILMASK, 1);
      d->SetRenderStateCached(D3DRS_STENCILREF, 1);
      d->SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
      d->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
      break;
    case 35:
      StencilOff();
      break;
    case 36: {
      // Sets the whole stencil buffer to 0 by drawing a screen-sized quad with reference 0. The
      // depth function is remembered because it must pass everywhere here; less-or-equal is the
      // value used if the device does not supply one.
      DWORD depthFunction = D3DCMP_LESSEQUAL;
      d->GetRenderStateCached(D3DRS_ZFUNC, &depthFunction);
      d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
      d->SetRenderStateCached(D3DRS_STENCILMASK, 0xFFFFFFFFu);
      d->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
      d->SetRenderStateCached(D3DRS_STENCILREF, 0);
      // The fail and depth-fail operations need no setting: with both tests at always, neither
      // case can occur.
      d->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
      d->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
      d->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_ALWAYS);
      // Depth and colour are kept out of it, so the scene drawn so far stays intact.
      d->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
      d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0);
      const D3DPRESENT_PARAMETERS& pp = d->GetPresentParameters();
      const float w = static_cast<float>(pp.BackBufferWidth);
      const float h = static_cast<float>(pp.BackBufferHeight);
      // Corner order for a strip: top left, top right, bottom left, bottom right. Two triangles
      // cover the back buffer.
      const SScreenVertex quad[4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {w, 0.0f, 0.0f, 1.0f}, {0.0f, h, 0.0f, 1.0f},
                                     {w, h, 0.0f, 1.0f}};
      d->SetTexture(0, nullptr, 0);
      d->SetFvfNoShader(D3DFVF_XYZRHW);
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SScreenVertex));
      d->SetRenderStateCached(D3DRS_ZFUNC, depthFunction);
      d->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
      d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0xF);
      StencilOff();
      d->Set3DBlendStates();
      RestoreMipFilter();
      break;
    }
    case 37:
      d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
      // Mask, reference and write mask are all 0x40, so the surface sets only that bit and leaves
      // the others for the silhouettes of pass 21.
      d->SetRenderStateCached(D3DRS_STENCILMASK, 0x40);
      d->SetRenderStateCached(D3DRS_STENCILREF, 0x40);
      d->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0x40);
      d->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
      d->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
      d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0);
      if (terrain != nullptr) terrain->DrawSurfaceMask(false);
      StencilOff();
      d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0xF);
      // When shading is on, the structures and footprint objects are drawn once more with zero
      // flags, and shading is then switched off for the rest of the frame's passes.
      if (entities != nullptr && entities->IsShading()) {
        entities->DrawLitStructures(0, 0);
        entities->DrawFootprintObjects(0);
        entities->SetShading(false);
      }
      break;
    default:
      break;
  }
}

