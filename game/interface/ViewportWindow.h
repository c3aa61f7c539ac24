// The HUD's minimap: a window that shows the shown map as a small lit
// picture with the fog of war, the outline of what the main camera sees and
// the map's marker points. A press of the primary button on it, and dragging
// with it held, report map positions through the move event; a press of the
// secondary button reports a position through the command event.
//
// The pictures, the outline and the marker points are the map minimap's
// work; the window hands it the values in the order it needs them through
// IViewportMinimapCalls (tests record them).
#pragma once

#include <functional>
#include <vector>

#include "gui/GuiWindow.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"
#include "world/map/W3Minimap.h"
#include "world/math/WorldIds.h"

class CMap;
class CMeasure;
class CW3Device;
class CW3Texture;

// The pixel formats of the three pictures.
inline constexpr D3DFORMAT kViewportTerrainFormat = D3DFMT_A1R5G5B5;  // 25
inline constexpr D3DFORMAT kViewportShadingFormat = D3DFMT_R5G6B5;    // 23
inline constexpr D3DFORMAT kViewportFogFormat = D3DFMT_A4R4G4B4;      // 26
inline constexpr UINT kViewportTextureSide = 256;
inline constexpr char kViewportLineTexture[] = "gui\\other\\line.tga";
inline constexpr char kViewportAreaName[] = "ViewPort";
// Fog picture flags at creation, the part of them the fog refresh keeps and
// the flag it adds while the fog of war is shown.
inline constexpr DWORD kViewportFogFlags = 0x18CBF;
inline constexpr DWORD kViewportFogMask = 0x1883A;
inline constexpr DWORD kViewportFogOn = 0x4000;
// Render modes of the terrain picture (environment incomplete or not) and
// of the shading picture.
inline constexpr DWORD kViewportTerrainPlain = 0x1;
inline constexpr DWORD kViewportTerrainStored = 0x20000;
inline constexpr DWORD kViewportShadingMode = 0x1000;
inline constexpr DWORD kViewportRefreshMs = 500;
// The colours of the unlit picture, of the cover of a disabled minimap and
// of the marker points; the control texture of the cover.
inline constexpr DWORD kViewportPlainColour = 0xFFFFFFFFu;
inline constexpr DWORD kViewportPlainAmbient = 0xFF2F2F2Fu;
inline constexpr DWORD kViewportDisabledColour = 0x80FFFFFFu;
inline constexpr INT kViewportDisabledTexture = 0x13;
inline constexpr DWORD kViewportMarkerColour = 0xFFFF0000u;

// The light the terrain picture is drawn with: ambient and diffuse colours
// and the light direction encoded as a colour.
struct SViewportLight {
  DWORD dwAmbient = 0;
  DWORD dwDiffuse = 0;
  DWORD dwDirection = 0;
  bool operator==(const SViewportLight&) const = default;
};
// The light of the environment's colours (four channels each, red first)
// and direction.
SViewportLight ViewportLightFromEnvironment(const float ambient[4], const float diffuse[4], const float direction[3]);

// What the window asks of the shown map's minimap. Rectangles are in
// window pixels unless named otherwise.
class IViewportMinimapCalls {
 public:
  virtual ~IViewportMinimapCalls() = default;
  // The cells the minimap shows (null: the whole map).
  virtual void LimitView(CMap* map, const SMinimapRect* cells) = 0;
  virtual void RenderTerrain(CMap* map, CW3Texture* texture, LONG width, LONG height, DWORD mode) = 0;
  virtual void RenderShading(CMap* map, CW3Texture* texture, LONG width, LONG height, DWORD mode) = 0;
  virtual void RenderFog(CMap* map, CW3Texture* texture, DWORD flags) = 0;
  // The transform from pixels of the minimap area (the draw rectangle
  // given relative to its origin) to cells of the shown rectangle.
  virtual void ComputeTransform(CMap* map, const SMinimapRect& cells, const SMinimapRect& pixels,
                                float out[4][4]) = 0;
  // The selected environment's light at game time now; false when it gives
  // none.
  virtual bool UpdateLight(CMap* map, DWORD now, SViewportLight* light) = 0;
  // The terrain picture lit (light non-null, the shading picture the second
  // input) or plain.
  virtual void DrawTerrain(CW3Texture* terrain, CW3Texture* shading, const SRect& rect,
                           const SViewportLight* light) = 0;
  virtual void DrawFog(CW3Texture* fog, const SRect& rect) = 0;
  // The camera's footprint (four corners x, z on the ground) as an outline
  // drawn with the line texture.
  virtual void DrawOutline(CMap* map, const INT corners[8], CW3Texture* line, const SRect& rect) = 0;
  virtual bool HasMarkerPoints(CMap* map) = 0;
  virtual void DrawMarkerPoints(CMap* map, DWORD colour, const SRect& rect) = 0;
  // The map's signals over the shown cells, drawn into the rectangle.
  virtual void DrawSignals(CMap* map, const SMinimapRect& cells, const SRect& rect) = 0;
};
// The calls over the maps' own minimaps (the default).
IViewportMinimapCalls& DefaultViewportMinimapCalls();

// The minimap markers' images for a started game: each entity type's
// minimap image (a texture number of the game data) is loaded through the
// device from the game data's GUI files at its first use and kept until
// the images are removed. Installing again starts over with the device.
void InstallGameMinimapImages(CW3Device* device);
void RemoveGameMinimapImages();

class CViewportWindow : public CGuiWindow {
 public:
  using PositionEvent = std::vector<std::function<void(const MapPos&)>>;
  // Asks the interface to show another map in the map view.
  using ShowMapHook = void (*)(CMap* map);

  explicit CViewportWindow(const char* name);
  ~CViewportWindow() override;
  CViewportWindow(const CViewportWindow&) = delete;
  CViewportWindow& operator=(const CViewportWindow&) = delete;

  bool HitTest(const SPoint& point) override;
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT Draw() override;
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;

  // "OnPaint" under the node, "Render" under it (made again on every call).
  void CreateMeasures(CMeasure* guiNode);
  void SetMap(CMap* map);
  MapPos MinimapToMapPos(INT x, INT y) const;

  // Where the window's map work goes (null: the maps' own minimaps).
  void SetMinimapCalls(IViewportMinimapCalls* calls) { m_pCalls = calls; }
  static void SetShowMapHook(ShowMapHook hook);

  void SetSwapButtons(bool swap) { m_bSwapButtons = swap; }
  bool GetSwapButtons() const { return m_bSwapButtons; }
  CMap* GetMap() const { return m_pMap; }
  const SRect& GetMinimapArea() const { return m_MinimapArea; }
  // The named area "ViewPort" (the minimap area).
  const SRect* GetNamedArea(const char* name) const;
  const SRect& GetDrawRect() const { return m_DrawRect; }
  const float (&GetTransform() const)[4][4] { return m_afTransform; }
  DWORD GetFogFlags() const { return m_dwFogFlags; }
  DWORD GetLastRefresh() const { return m_dwLastRefresh; }
  CW3Texture* GetTerrainTexture() const { return m_pTerrain; }
  CW3Texture* GetShadingTexture() const { return m_pShading; }
  CW3Texture* GetFogTexture() const { return m_pFog; }
  CW3Texture* GetLineTexture() const { return m_pLine; }
  CMeasure* GetPaintMeasure() const { return m_pPaintMeasure; }
  CMeasure* GetRenderMeasure() const { return m_pRenderMeasure; }

  PositionEvent m_MoveEvent;
  PositionEvent m_CommandEvent;

 private:
  IViewportMinimapCalls& Calls() const;
  void UpdateLayout();
  void RenderPictures();
  void RefreshFog();
  void DeleteMeasures();
  static void Fire(const PositionEvent& event, const MapPos& pos);

  bool m_bSwapButtons = false;
  SRect m_MinimapArea{48, 9, 231, 192};
  INT m_nTextureWidth = 192;
  INT m_nTextureHeight = 192;
  float m_afTransform[4][4] = {};
  CMap* m_pMap = nullptr;
  CW3Texture* m_pTerrain = nullptr;
  CW3Texture* m_pShading = nullptr;
  CW3Texture* m_pFog = nullptr;
  CW3Texture* m_pLine = nullptr;
  DWORD m_dwLastRefresh = 0;
  DWORD m_dwRefreshInterval = kViewportRefreshMs;
  SRect m_DrawRect{1, 1, 2, 2};
  // The cells at the draw rectangle's corners.
  SMinimapRect m_ShownCells{0, 0, 1, 1};
  DWORD m_dwFogFlags = kViewportFogFlags;
  CMeasure* m_pPaintMeasure = nullptr;
  CMeasure* m_pRenderMeasure = nullptr;
  IViewportMinimapCalls* m_pCalls = nullptr;
};
