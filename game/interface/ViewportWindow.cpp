/*
 * Draws a map as layers of textures and turns mouse positions on that picture back into map
 * positions. Setting a map limits the visible cells, renders terrain, shading and fog into the
 * textures and computes the layout. Drawing renders them again once the refresh interval has
 * passed, then stacks terrain, fog, camera outline and signals in one rectangle. The pixel-to-cell
 * transform from the layout serves both the mouse and the signals, so it must be recomputed
 * whenever the map or the rectangle changes. The map work goes through a replaceable calls object,
 * whose default here writes to the map's own minimap.
 */
#include "game/interface/ViewportWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "core/errors/ResultCodes.h"
#include "core/system/Measure.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/MinimapTextures.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/UiGlobals.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiTextureCache.h"
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32Time.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

// Pins the numeric values of the formats, so a differing Direct3D enumeration stops the build
// instead of changing the pictures.
static_assert(kViewportTerrainFormat == 25 && kViewportShadingFormat == 23 && kViewportFogFormat == 26);

namespace {

CViewportWindow::ShowMapHook g_pfnShowMap = nullptr;

// One channel of a light colour: min(1, value) x 255, none below 0.
DWORD LightChannel(float value) {
  // Both clamps come before the conversion, since casting a negative float to an unsigned type is
  // undefined. The cast truncates: 0.5 gives 127.
  const float v = std::min(1.0f, std::max(0.0f, value));
  return static_cast<DWORD>(v * 255.0f);
}

// The input runs red, green, blue, alpha and the result is packed as ARGB: {1, 0.5, 0, 1} becomes
// 0xFFFF7F00.
DWORD LightColour(const float c[4]) {
  return LightChannel(c[3]) << 24 | LightChannel(c[0]) << 16 | LightChannel(c[1]) << 8 | LightChannel(c[2]);
}

// A direction component as a colour channel: -d x 127 + 128.
DWORD DirectionChannel(float d) {
  // The sign is turned, so the colour holds the vector against the direction: -1 gives 255, 0
  // gives 128 and 1 gives 1.
  const float v = -d * 127.0f + 128.0f;
  return static_cast<DWORD>(std::min(255.0f, std::max(0.0f, v)));
}

// The pictures' part of a texture: the texture's top-left w x h texels.
SRect PictureSource(LONG width, LONG height) { return SRect{0, 0, width, height}; }

// The maps' own minimaps: their pictures written into the top-left corner
// of the window's textures, the transform and the outline of the map.
class CMapMinimapCalls : public IViewportMinimapCalls {
 public:
  void LimitView(CMap* map, const SMinimapRect* cells) override {
    if (map != nullptr) map->GetMinimap().SetViewRect(cells);
  }
  void RenderTerrain(CMap* map, CW3Texture* texture, LONG width, LONG height, DWORD mode) override {
    Render(map, texture, width, height, MINIMAP_TERRAIN | mode);
  }
  void RenderShading(CMap* map, CW3Texture* texture, LONG width, LONG height, DWORD mode) override {
    Render(map, texture, width, height, mode);
  }
  void RenderFog(CMap* map, CW3Texture* texture, DWORD flags) override {
    if (map == nullptr) return;
    W3Minimap& minimap = map->GetMinimap();
    // The fog is marked dirty before the update that draws it. The size passed below is read from
    // the minimap, so a terrain or shading render, which creates the minimap, has to come first;
    // before that the width is 0.
    minimap.SetFogDirty();
    Render(map, texture, minimap.GetWidth(), minimap.GetHeight(), flags);
  }
  void ComputeTransform(CMap* map, const SMinimapRect& cells, const SMinimapRect& pixels, float out[4][4]) override {
    SMinimapProjection projection;
    BuildMinimapProjection(map, cells, pixels, &projection);
    std::memcpy(out, projection.m, sizeof(projection.m));
  }
  bool UpdateLight(CMap* map, DWORD now, SViewportLight* light) override {
    const MapEnvironmentEntry* entry = map != nullptr ? map->UpdateEnvironment(now) : nullptr;
    // Without an environment entry the light is left untouched, and the caller has to take the
    // plain drawing path.
    if (entry == nullptr) return false;
    *light = ViewportLightFromEnvironment(entry->Light1.afAmbient, entry->Light1.afDiffuse, entry->Light1.afDirection);
    return true;
  }
  void DrawTerrain(CW3Texture* terrain, CW3Texture* shading, const SRect& rect, const SViewportLight* light) override {
    const SRect source = PictureSource(kMinimapSide, kMinimapSide);
    CW3Device* device = g_pGui != nullptr ? g_pGui->m_pDevice : nullptr;
    // Lighting needs the light, the shading picture and a device together; when one is missing the
    // ground is drawn alone with the fixed plain colours.
    if (light == nullptr || shading == nullptr || device == nullptr) {
      GuiDrawImage(terrain, &rect, &source, nullptr, kViewportPlainColour, kViewportPlainAmbient, 0, 1, nullptr, 0);
      return;
    }
    // Lit: the shading picture's normals against the light direction, times
    // the diffuse colour, plus the ambient colour, times the ground.
    const SGuiDrawTarget& target = GuiDrawTarget();
    // The device quad bypasses the GUI drawing call, so the draw target's origin is added by hand.
    // GuiDrawImage above receives the window rectangle as it is.
    const RECT to{rect.left + target.nOriginX, rect.top + target.nOriginY, rect.right + target.nOriginX,
                  rect.bottom + target.nOriginY};
    const RECT from{source.left, source.top, source.right, source.bottom};
    device->DrawQuad2DTwoTextures(terrain, &to, &from, nullptr, light->dwDiffuse, light->dwAmbient, 0, 1, shading,
                                  light->dwDirection);
  }
  void DrawFog(CW3Texture* fog, const SRect& rect) override {
    const SRect source = PictureSource(kMinimapSide, kMinimapSide);
    GuiDrawImage(fog, &rect, &source, nullptr, 0xFFFFFFFFu, 0, 0, 1, nullptr, 0);
  }
  void DrawOutline(CMap* map, const INT corners[8], CW3Texture* line, const SRect& rect) override {
    if (map == nullptr || g_pGui == nullptr || g_pGui->m_pDevice == nullptr) return;
    // The corners lie on the ground in the camera's units, which are the
    // map's cells (x, and y as the camera's -z).
    float cells[4][2];
    for (int i = 0; i < 4; ++i) {
      cells[i][0] = static_cast<float>(corners[2 * i]);
      cells[i][1] = static_cast<float>(corners[2 * i + 1]);
    }
    W3Minimap& minimap = map->GetMinimap();
    minimap.SetViewCorners(cells);
    // The band in its own colour, modulated by the line texture's texels.
    CW3Device* device = g_pGui->m_pDevice;
    device->SetTexture(0, line, 0);
    device->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
    // Culling is off so the outline shows whichever way its corners wind.
    device->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    // With no line texture, the stage passes the diffuse colour alone, so the outline is still
    // drawn, only untextured.
    const DWORD op = line != nullptr ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    device->SetTextureStageStateCached(0, D3DTSS_COLOROP, op);
    device->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, op);
    device->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    const SGuiDrawTarget& target = GuiDrawTarget();
    minimap.DrawViewQuad(device, SMinimapRect{rect.left + target.nOriginX, rect.top + target.nOriginY,
                                              rect.right + target.nOriginX, rect.bottom + target.nOriginY});
  }
  // The default calls report no marker points, so the window skips its marker pass.
  bool HasMarkerPoints(CMap*) override { return false; }
  void DrawMarkerPoints(CMap*, DWORD, const SRect&) override {}
  void DrawSignals(CMap* map, const SMinimapRect& cells, const SRect& rect) override {
    if (map == nullptr || g_pGui == nullptr || g_pGui->m_pDevice == nullptr) return;
    const SGuiDrawTarget& target = GuiDrawTarget();
    const RECT screen{rect.left + target.nOriginX, rect.top + target.nOriginY, rect.right + target.nOriginX,
                      rect.bottom + target.nOriginY};
    const RECT shown{cells.x0, cells.y0, cells.x1, cells.y1};
    // The signals are 3-D objects over the GUI's 2-D drawing.
    CW3Device* device = g_pGui->m_pDevice;
    // The blend states are changed only when a signal is active, which spares the device a state
    // change on frames without signals.
    if (map->m_Signals.m_pActiveHead != nullptr) device->Set3DBlendStates();
    map->DrawSignals(device, screen, shown);
  }

 private:
  // The common path of the three pictures: create the minimap if needed, lock the top texture
  // level, let the minimap write its pixels there and unlock. Any failure leaves the texture with
  // its earlier content.
  static void Render(CMap* map, CW3Texture* texture, LONG width, LONG height, DWORD flags) {
    if (map == nullptr || texture == nullptr) return;
    W3Minimap& minimap = map->GetMinimap();
    // A width of 0 means the minimap has not been created yet, so creation happens once, at the
    // first render of a map.
    if (minimap.GetWidth() == 0 && minimap.Create(map, kMinimapSide, kMinimapSide, kMinimapLevels) != XXX_OK) return;
    // The minimap writes at its own size only; a request for another size is dropped rather than
    // scaled.
    if (width != minimap.GetWidth() || height != minimap.GetHeight()) return;
    SW3TextureLock lock;
    if (texture->LockLevel(0, false, &lock, nullptr) != XXX_OK) return;
    // The locked area must hold the whole picture, else the update would write past it. The unlock
    // below runs in either case, because the lock itself succeeded.
    if (lock.pBits != nullptr && lock.nWidth >= width && lock.nHeight >= height) {
      minimap.Update(lock.pBits, width, height, lock.nPitch, static_cast<DWORD>(lock.format), flags, nullptr);
    }
    texture->UnlockRect(0);
  }
};

CMapMinimapCalls g_MapMinimapCalls;

// Gives null without a GUI device or when creation fails. The default calls accept that: rendering
// skips a null texture, and null shading selects plain drawing.
CW3Texture* MakePictureTexture(D3DFORMAT format) {
  CW3Device* device = g_pGui != nullptr ? g_pGui->m_pDevice : nullptr;
  CW3Texture* texture = nullptr;
  if (device == nullptr || device->CreateTexture(&texture, kViewportTextureSide, kViewportTextureSide, format, 1) != XXX_OK)
    return nullptr;
  return texture;
}

// Takes the pointer by reference and clears it, so releasing the same member twice does no harm.
void ReleaseTexture(CW3Texture*& texture) {
  if (texture != nullptr) texture->Release();
  texture = nullptr;
}

// The cells of the playable rectangle when they limit the minimap; an
// empty rectangle (a map without one) is the whole map.
bool PlayableCells(const CMap& map, SMinimapRect* out) {
  return W3Minimap::PlayableViewRect(map, out) && out->x0 < out->x1 && out->y0 < out->y1;
}

LONG ClampCell(float value, LONG size) {
  const LONG cell = static_cast<LONG>(value);
  // The inner max keeps the upper bound at 0 or more, as std::clamp requires. For a size of 64,
  // 70.3 gives 63 and -2.5 gives 0.
  return std::clamp<LONG>(cell, 0, std::max<LONG>(size - 1, 0));
}

}  // namespace

SViewportLight ViewportLightFromEnvironment(const float ambient[4], const float diffuse[4], const float direction[3]) {
  SViewportLight light;
  light.dwAmbient = LightColour(ambient);
  light.dwDiffuse = LightColour(diffuse);
  // The packed value is 0 only when colour and alpha are all 0; such a light counts as white.
  // Black with a nonzero alpha stays black. The next line then makes the colour opaque in both
  // cases.
  if (light.dwDiffuse == 0) light.dwDiffuse = 0x00FFFFFFu;
  light.dwDiffuse |= 0xFF000000u;
  light.dwDirection = 0xFF000000u | DirectionChannel(direction[0]) << 16 | DirectionChannel(direction[1]) << 8 |
                      DirectionChannel(direction[2]);
  return light;
}

IViewportMinimapCalls& DefaultViewportMinimapCalls() { return g_MapMinimapCalls; }

namespace {

// The textures of the minimap images by texture number (null: tried, not
// loadable), with the device they were loaded through.
class CGameMinimapImages {
 public:
  // The lambda keeps this object's address, which is why the class cannot be copied and must
  // outlive the use of its source.
  explicit CGameMinimapImages(CW3Device* device)
      : m_pDevice(device), m_Locks([this](LONG image) { return Texture(image); }) {}
  ~CGameMinimapImages() {
    for (auto& loaded : m_Textures)
      if (loaded.second != nullptr) loaded.second->Release();
  }
  CGameMinimapImages(const CGameMinimapImages&) = delete;
  CGameMinimapImages& operator=(const CGameMinimapImages&) = delete;
  IMinimapImageSource* Source() { return &m_Locks; }

 private:
  CW3Texture* Texture(LONG image) {
    const auto found = m_Textures.find(image);
    // A stored null is a hit too, so an image that failed to load is not tried again at each
    // lookup.
    if (found != m_Textures.end()) return found->second;
    CW3Texture* texture = nullptr;
    const char* name = image > 0 ? g_GameData.GetTexturePath(static_cast<int>(image)) : nullptr;
    if (m_pDevice != nullptr && name != nullptr && name[0] != 0 &&
        XxxFailed(m_pDevice->LoadTexture(&texture, &g_GameData.m_GuiSource, name, kWorldTextureGroup, 1, false))) {
      // A failed load may still have set the pointer; that reference is released before null is
      // stored.
      if (texture != nullptr) texture->Release();
      texture = nullptr;
    }
    m_Textures[image] = texture;
    return texture;
  }

  CW3Device* m_pDevice;
  CMinimapImageLocks m_Locks;
  std::map<LONG, CW3Texture*> m_Textures;
};

std::unique_ptr<CGameMinimapImages> g_pGameMinimapImages;

}  // namespace

void InstallGameMinimapImages(CW3Device* device) {
  // The old images go first: assigning the new object straight away would destroy the old one
  // while the installed source still pointed into it.
  RemoveGameMinimapImages();
  g_pGameMinimapImages = std::make_unique<CGameMinimapImages>(device);
  SetMinimapImageSource(g_pGameMinimapImages->Source());
}

void RemoveGameMinimapImages() {
  if (g_pGameMinimapImages == nullptr) return;
  // The source is withdrawn before the object that contains it is destroyed.
  SetMinimapImageSource(nullptr);
  g_pGameMinimapImages.reset();
}

void CViewportWindow::SetShowMapHook(ShowMapHook hook) { g_pfnShowMap = hook; }

CViewportWindow::CViewportWindow(const char* name)
    : CGuiWindow(name, static_cast<INT>(name != nullptr ? std::strlen(name) : 0), SRect{0, 0, 240, 200}) {
  // Starts as the identity; the layout replaces it once a map is set.
  for (int i = 0; i < 4; ++i) m_afTransform[i][i] = 1.0f;
  m_pTerrain = MakePictureTexture(kViewportTerrainFormat);
  m_pShading = MakePictureTexture(kViewportShadingFormat);
  m_pFog = MakePictureTexture(kViewportFogFormat);
  // The line texture is optional, and a failed load leaves it null, which the outline drawing
  // handles.
  if (g_pGui != nullptr && XxxFailed(GuiLoadTexture(&m_pLine, kViewportLineTexture, 0, 6))) m_pLine = nullptr;
  SetAlwaysOnTop(true);
  UpdateLayout();
}

CViewportWindow::~CViewportWindow() {
  // The capture is given up first, so the GUI does not keep sending mouse events to a destroyed
  // window.
  if (GuiGetCapture() == this) GuiSetCapture(nullptr, false);
  DeleteMeasures();
  ReleaseTexture(m_pTerrain);
  ReleaseTexture(m_pShading);
  ReleaseTexture(m_pFog);
  ReleaseTexture(m_pLine);
}

// The choice is made at each call, so a replacement takes effect at once. The window does not own
// the object, which must outlive its use here.
IViewportMinimapCalls& CViewportWindow::Calls() const {
  return m_pCalls != nullptr ? *m_pCalls : DefaultViewportMinimapCalls();
}

const SRect* CViewportWindow::GetNamedArea(const char* name) const {
  return name != nullptr && std::strcmp(name, kViewportAreaName) == 0 ? &m_MinimapArea : nullptr;
}

void CViewportWindow::DeleteMeasures() {
  // The render measure was created under the paint measure, so the child is deleted before its
  // parent.
  delete m_pRenderMeasure;
  delete m_pPaintMeasure;
  m_pRenderMeasure = nullptr;
  m_pPaintMeasure = nullptr;
}

void CViewportWindow::CreateMeasures(CMeasure* guiNode) {
  DeleteMeasures();
  if (guiNode == nullptr) return;
  m_pPaintMeasure = new CMeasure("OnPaint", guiNode, 0);
  m_pRenderMeasure = new CMeasure("Render", m_pPaintMeasure, 0);
}

void CViewportWindow::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiWindow::SetObjectRect(left, top, right, bottom);
  UpdateLayout();
}

// Fits the picture into the minimap area with its proportions kept, centres it and derives the
// transform from the result. The area is 183 x 183: a 192 x 192 picture fills it, while 192 x 96
// would get the height 92 and the top 9 + 45 = 54.
void CViewportWindow::UpdateLayout() {
  const INT w = m_nTextureWidth, h = m_nTextureHeight;
  if (m_pMap == nullptr || w <= 0 || h <= 0) {
    // Without a map only this one-pixel placeholder is set; the transform and the shown cells keep
    // their earlier values.
    m_DrawRect = SRect{1, 1, 2, 2};
    return;
  }
  const INT areaWidth = m_MinimapArea.right - m_MinimapArea.left;
  const INT areaHeight = m_MinimapArea.bottom - m_MinimapArea.top;
  INT width = areaWidth, height = areaHeight;
  if (h < w) {
    height = static_cast<INT>(std::lround(static_cast<double>(areaWidth) / w * h));
  } else {
    width = static_cast<INT>(std::lround(static_cast<double>(areaHeight) / h * w));
  }
  const INT left = m_MinimapArea.left + (areaWidth - width) / 2;
  const INT top = m_MinimapArea.top + (areaHeight - height) / 2;
  m_DrawRect = SRect{left, top, left + width, top + height};
  SMinimapRect cells{0, 0, m_pMap->m_iWidth, m_pMap->m_iHeight};
  SMinimapRect playable;
  if (PlayableCells(*m_pMap, &playable)) cells = playable;
  // Pixels are counted from the area's corner, as the mouse handler does, so one transform fits
  // both.
  const SMinimapRect pixels{m_DrawRect.left - m_MinimapArea.left, m_DrawRect.top - m_MinimapArea.top,
                            m_DrawRect.right - m_MinimapArea.left, m_DrawRect.bottom - m_MinimapArea.top};
  Calls().ComputeTransform(m_pMap, cells, pixels, m_afTransform);
  // The cells at the draw rectangle's corners, as the transform places
  // them (the signals are drawn over the same picture).
  const auto cellX = [this](LONG px) {
    // The matrix is laid out for row vectors: the scale is on the diagonal and the offset in the
    // fourth row.
    return static_cast<LONG>(std::lround(static_cast<float>(px) * m_afTransform[0][0] + m_afTransform[3][0]));
  };
  const auto cellY = [this](LONG py) {
    return static_cast<LONG>(std::lround(static_cast<float>(py) * m_afTransform[1][1] + m_afTransform[3][1]));
  };
  m_ShownCells = SMinimapRect{cellX(pixels.x0), cellY(pixels.y0), cellX(pixels.x1), cellY(pixels.y1)};
}

// Needs a map; both callers check for one first.
void CViewportWindow::RenderPictures() {
  const bool complete = m_pMap->m_pScenario != nullptr && m_pMap->m_pScenario->pEnvironment != nullptr;
  Calls().RenderTerrain(m_pMap, m_pTerrain, m_nTextureWidth, m_nTextureHeight,
                        complete ? kViewportTerrainStored : kViewportTerrainPlain);
  Calls().RenderShading(m_pMap, m_pShading, m_nTextureWidth, m_nTextureHeight, kViewportShadingMode);
}

void CViewportWindow::RefreshFog() {
  // A disabled window keeps its last fog picture; the first refresh after it is enabled again
  // brings it up to date.
  if (IsDisabled() || m_pMap == nullptr) return;
  const bool fog = ui::ConsoleNumber("gfx_Fogshader") != 0.0f && (m_pMap->m_dwFlags & MAP_FLAG_HIDE_FOGSHADER) == 0;
  // The initial flags 0x18CBF are masked to 0x1883A, and with the fog shown the result is 0x1C83A.
  Calls().RenderFog(m_pMap, m_pFog, (m_dwFogFlags & kViewportFogMask) | (fog ? kViewportFogOn : 0));
}

void CViewportWindow::SetMap(CMap* map) {
  m_pMap = map;
  if (map == nullptr) {
    UpdateLayout();
    return;
  }
  SMinimapRect playable;
  const bool limited = PlayableCells(*map, &playable);
  // The limit is set before rendering, so the pictures already cover the playable cells. Null
  // lifts a limit left from an earlier call.
  Calls().LimitView(map, limited ? &playable : nullptr);
  RenderPictures();
  UpdateLayout();
  // The fog comes after the other pictures because its size is taken from the minimap they create.
  RefreshFog();
}

bool CViewportWindow::HitTest(const SPoint& point) {
  // A window without a background is never hit, and with one only the minimap area counts, not the
  // frame around it.
  if (GetBackground() == nullptr) return false;
  return m_MinimapArea.Contains(point);
}

MapPos CViewportWindow::MinimapToMapPos(INT x, INT y) const {
  if (m_pMap == nullptr) return MapPos{};
  // The fraction is cut and the cell clamped, so a drag beyond the picture gives an edge cell.
  // With a scale of 0.5 and no offset, x = 41 gives cell 20, and MakeMapPos receives 40.
  const LONG cx = ClampCell(static_cast<float>(x) * m_afTransform[0][0] + m_afTransform[3][0], m_pMap->m_iWidth);
  const LONG cy = ClampCell(static_cast<float>(y) * m_afTransform[1][1] + m_afTransform[3][1], m_pMap->m_iHeight);
  MapPos pos = m_pMap->MakeMapPos(2 * cx, 2 * cy);
  pos.FloatFromCell();
  return pos;
}

void CViewportWindow::Fire(const PositionEvent& event, const MapPos& pos) {
  for (const auto& listener : event) {
    // Empty functions are skipped, since calling one throws. The vector is walked in place, so a
    // listener must not add or remove listeners of the same event.
    if (listener) listener(pos);
  }
}

// A primary press takes the mouse capture, and the capture is what marks a drag in progress. A
// result of 1 means a position was reported, 0 that none was.
INT CViewportWindow::OnMouseEvent(const SGuiMouseEvent& event) {
  bool primaryPressed = event.bLeftPressed != 0;
  bool primaryHeld = event.bLeftHeld != 0;
  bool secondaryPressed = event.bRightPressed != 0;
  if (m_bSwapButtons) {
    primaryPressed = event.bRightPressed != 0;
    primaryHeld = event.bRightHeld != 0;
    secondaryPressed = event.bLeftPressed != 0;
  }
  const INT x = event.x - m_MinimapArea.left;
  const INT y = event.y - m_MinimapArea.top;
  if (primaryPressed) {
    // The map view is switched to this map before the position is reported, so move listeners act
    // on the map the user clicked. An installed hook takes precedence over the direct call.
    if (m_pMap != nullptr && (g_pMapView == nullptr || g_pMapView->GetShownMap() != m_pMap)) {
      if (g_pfnShowMap != nullptr) {
        g_pfnShowMap(m_pMap);
      } else if (g_pMapView != nullptr) {
        g_pMapView->SetMap(m_pMap, true, true);
      }
    }
    GuiSetCapture(this, false);
  }
  // Handled before the capture test, so a command needs no earlier primary press and does not end
  // a running drag.
  if (secondaryPressed) {
    Fire(m_CommandEvent, MinimapToMapPos(x, y));
    return 1;
  }
  // Without the capture, a button pressed elsewhere and moved over the minimap does not move the
  // view.
  if (GuiGetCapture() != this) return 0;
  // A press moves the view only if the same event reports the button as held or as a double click;
  // otherwise the capture just taken is released below.
  if (primaryHeld || (event.bDoubleClick != 0 && primaryPressed)) {
    Fire(m_MoveEvent, MinimapToMapPos(x, y));
    return 1;
  }
  GuiSetCapture(nullptr, false);
  return 0;
}

INT CViewportWindow::Draw() {
  CGuiWindow::Draw();
  if (m_pPaintMeasure != nullptr) m_pPaintMeasure->Start();
  if (GuiPushClipRect(GetObjectRect(), true)) {
    const DWORD now = GetTickCount();
    // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFF00 to 0x100 it
    // is 512, above the default 500, so the pictures are refreshed.
    if (m_pMap != nullptr && now - m_dwLastRefresh > m_dwRefreshInterval) {
      if (m_pRenderMeasure != nullptr) m_pRenderMeasure->Start();
      RenderPictures();
      RefreshFog();
      m_dwLastRefresh = now;
      if (m_pRenderMeasure != nullptr) m_pRenderMeasure->Stop(1);
    }
    if (m_pMap != nullptr) {
      SViewportLight light;
      // The light follows game time, while the refresh above follows the system clock.
      if (Calls().UpdateLight(m_pMap, GameUiLoopCalls().GameTime(), &light)) {
        Calls().DrawTerrain(m_pTerrain, m_pShading, m_DrawRect, &light);
      } else {
        Calls().DrawTerrain(m_pTerrain, nullptr, m_DrawRect, nullptr);
      }
      Calls().DrawFog(m_pFog, m_DrawRect);
      // The outline needs the camera of a view showing this same map; the footprint of a view on
      // another map would mean nothing here.
      if (g_pMapView != nullptr && g_pMapView->GetShownMap() == m_pMap && g_pMapView->GetCamera() != nullptr) {
        // The footprint is taken at the middle of the map's height range: heights from 2 to 10
        // give level 6.
        const float level = (m_pMap->m_fLowestHeight + m_pMap->m_fHighestHeight) / 2.0f;
        const SRect& view = g_pMapView->GetObjectRect();
        const RECT viewport{view.left, view.top, view.right, view.bottom};
        INT corners[8] = {};
        g_pMapView->GetCamera()->GetGroundCorners(corners, &viewport, level, level);
        Calls().DrawOutline(m_pMap, corners, m_pLine, m_DrawRect);
      }
      // The map's signals over its picture.
      Calls().DrawSignals(m_pMap, m_ShownCells, m_DrawRect);
    }
    // The cover is drawn after the other layers and over the whole area, so it lies on the
    // finished picture.
    if (IsDisabled()) {
      GuiDrawImage(GuiGetControlTexture(kViewportDisabledTexture), &m_MinimapArea, nullptr, nullptr,
                   kViewportDisabledColour, 0, 0, 1, nullptr, 0);
    }
  }
  // Popped whatever the push returned, so each push is paired with a pop; the marker pass below
  // does the same.
  GuiPopClipRect();
  if (m_pMap != nullptr && Calls().HasMarkerPoints(m_pMap)) {
    if (GuiPushClipRect(GetObjectRect(), false)) Calls().DrawMarkerPoints(m_pMap, kViewportMarkerColour, m_DrawRect);
    GuiPopClipRect();
  }
  // Stopped after the marker pass, so the paint time includes both clip passes and any refresh.
  if (m_pPaintMeasure != nullptr) m_pPaintMeasure->Stop(1);
  return 1;
}
