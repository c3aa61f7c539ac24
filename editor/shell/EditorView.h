// The editor's 3-D view of the open scenario's maps: a map child window of
// the class "MDIChildWnd" with a world renderer and a swap chain of its own,
// the camera through which the map is seen (game or free camera, one record
// per map), the routing of the window's mouse and keys to the current tool
// with the picked cell or vertex, the frame with its overlays and status
// read-outs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "engine/device/W3DeviceResource.h"
#include "engine/world/TerrainRenderer.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

class CEditorDocument;
class CEditorView;
class CEditTool;
class CMap;
class CVisibleArea;
class CW3Device;
class CWorldGroundTextures;
class CW3Texture;
struct STerrainTexture;
class CWorldRenderer;
class CWorldFrameFiles;

inline constexpr char kEditorViewClass[] = "MDIChildWnd";
// The default tool's button.
inline constexpr int kEditorDefaultTool = 161;

// State flags of the view.
inline constexpr DWORD kViewViewportValid = 0x1;
inline constexpr DWORD kViewActive = 0x2;
inline constexpr DWORD kViewMinimapFull = 0x4;

// Display flags.
inline constexpr DWORD kViewShowGrid = 0x01;
inline constexpr DWORD kViewShowTextureLayers = 0x04;
inline constexpr DWORD kViewShowPathing = 0x20;

// Edit modes of the mode word.
inline constexpr DWORD kViewVertexMode = 0x1000;
inline constexpr DWORD kViewSquareMode = 0x2000;
inline constexpr DWORD kViewEdgeMode = 0x4000;
inline constexpr DWORD kViewEditModeMask = 0x7000;

// Status fields the view writes.
inline constexpr int kViewFieldFrameRate = 119;
inline constexpr int kViewFieldZoom = 120;
inline constexpr int kViewFieldCursor = 121;
inline constexpr int kViewFieldAngle = 123;
inline constexpr int kViewFieldRotation = 124;
inline constexpr int kViewFieldPerspective = 125;
inline constexpr int kViewFieldPolygons = 128;

// The camera tool whose key binding is held: it steers the camera with the
// mouse and answers the picks with the values it froze on its press.
class CViewPickLock {
 public:
  virtual ~CViewPickLock() = default;
  virtual bool OnMouseMove(CEditorView* /*view*/, const POINT* /*client*/, int /*x*/, int /*y*/, int /*dx*/,
                           int /*dy*/, std::uint32_t /*keys*/, bool /*inside*/) {
    return false;
  }
  virtual bool OnLButtonDown(CEditorView* /*view*/, const POINT* /*client*/, int /*x*/, int /*y*/,
                             std::uint32_t /*keys*/, bool /*doubleClick*/) {
    return false;
  }

  POINT screenPoint{0, 0};
  bool squareValid = false;
  POINT square{-1, -1};
  D3DVECTOR squarePoint{0.0f, 0.0f, 0.0f};
  bool vertexValid = false;
  POINT vertex{-1, -1};
  D3DVECTOR vertexPoint{0.0f, 0.0f, 0.0f};
  bool active = false;
};

// What a tool installs while it drags something across the view: offered
// moves and leaves before the tool; while active it pins the cursor.
class CViewMouseHook {
 public:
  virtual ~CViewMouseHook() = default;
  virtual bool OnMouseMove(CEditorView* /*view*/, int /*x*/, int /*y*/, int /*dx*/, int /*dy*/,
                           std::uint32_t /*keys*/, bool /*inside*/) {
    return false;
  }
  virtual bool OnMouseLeave(CEditorView* /*view*/) { return false; }
  virtual void CancelDrag() {}

  bool active = false;
  POINT pinned{0, 0};
};

// The tool palette as far as the view needs it: selecting a tool by its
// button, whether a tool's button is enabled and pressed, and the news of
// views activated and closed. The palette of the editor installs its own;
// the default selects nothing and takes every tool as active.
class IEditorViewPalette {
 public:
  virtual ~IEditorViewPalette() = default;
  // Makes the tool of the button current; false when it refuses the view.
  virtual bool SelectTool(int /*buttonId*/, CEditorView* /*view*/) { return false; }
  virtual bool IsToolActive(CEditTool* tool) { return tool != nullptr; }
  virtual void OnViewActivated(CEditorView* /*view*/, CEditorView* /*previous*/) {}
  virtual void OnViewClosed(CEditorView* /*view*/) {}
  virtual void Redraw() {}
};
void SetEditorViewPalette(IEditorViewPalette* palette);
IEditorViewPalette& EditorViewPalette();

extern CEditorView* g_pActiveView;
// The current tool, the palette's (ToolPalette.cpp).
extern CEditTool* g_pCurrentEditTool;
extern bool g_bLeftDrag;
extern bool g_bRightDrag;
extern POINT g_ptLastCursor;
extern CViewPickLock* g_pPickLock;
extern CViewMouseHook* g_pViewMouseHook;
// Two switches for the renderer that a tool sets while it shows a drag of
// entities (the building base tool while Shift is held); the tool clears
// them when it is left. The view draws nothing differently for them yet.
extern BYTE g_RendererDragSwitches[2];

// Called by each rendered frame of a view before its scene is drawn (null:
// nothing): the tools' frame update.
extern void (*g_pfnViewFrameUpdate)(CEditorView* view);

// The free camera's angle, zoom and perspective as the editor keeps them
// while it runs (not stored with the settings).
struct SEditorFreeCamera {
  float angle = 55.0f;
  float zoom = 26.0f;
  float perspective = 32.0f;
};
extern SEditorFreeCamera g_EditorFreeCamera;
// The camera options of the view settings.
bool EditorFreeCameraMode();
void SetEditorFreeCameraMode(bool free);
bool EditorCameraFollowsTerrain();
bool EditorSameCameraForSameSize();

// Degrees and minutes of an angle as the read-outs show it: the floor and
// the rounded minutes of the fraction (never carried into the degrees).
void EditorDegreesMinutes(float value, int* degrees, int* minutes);

// One map's camera record.
struct SViewCameraRecord {
  CMap* map = nullptr;
  float position[3] = {0.0f, 0.0f, 0.0f};
  DWORD words[4] = {0, 0, 0, 0};
  LONG visible[4] = {0, 0, 0, 0};
  RECT viewport{0, 0, 0, 0};
};

// The view's settings (copied from the editor settings at creation).
struct SViewSettings {
  int toolButton = kEditorDefaultTool;
  DWORD modeWord = kViewSquareMode;
  BYTE player = 0;
  DWORD displayFlags = 0;
  DWORD buildabilityMode = 0;
};

// One coloured vertex of the overlays (position, diffuse, specular).
struct SViewOverlayVertex {
  float x, y, z;
  D3DCOLOR diffuse;
  D3DCOLOR specular;
};
inline constexpr DWORD kViewOverlayFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
// A pre-transformed one (screen x, y, z, reciprocal w).
struct SViewScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  D3DCOLOR specular;
};
inline constexpr DWORD kViewScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

// The shared list of cell marks that overlays and tools hand to the
// terrain renderer.
std::vector<STerrainCellEntry>& ViewCellMarks();
void ReserveCellMarks();
void TrimCellMarks();

// A new map child window of the class "MDIChildWnd" filling the render
// window's client (none before the render window exists).
HWND CreateEditorViewWindow();

class CEditorView final : public CW3DeviceResource {
 public:
  CEditorView();
  CEditorView(const CEditorView&) = delete;
  CEditorView& operator=(const CEditorView&) = delete;
  ~CEditorView();

  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // Binds the view to the window; negative on failure.
  DWORD Create(HWND window, CEditorDocument* document, CMap* map);
  void Activate();
  void OnMdiDeactivate();
  DWORD Render(bool force);
  // The whole frames drawn and presented so far (not the re-presents).
  unsigned FullFrames() const { return fullFrames_; }
  void UpdateViewport();
  void RefreshCursorCell();
  void SimulateMouseMove();
  DWORD SetOption(int kind, DWORD mask, DWORD value);
  bool IsActive() const;

  bool PickCell(POINT* point);
  bool PickSquare(int x, int y, LONG* column, LONG* row);
  bool PickVertex(int x, int y, LONG* column, LONG* row);
  bool PickSquarePoint(const POINT& point, D3DVECTOR* position);
  bool PickVertexPoint(int x, int y, D3DVECTOR* position);
  bool GetCursorClientPoint(POINT* point);
  void ShowCursorCell(LONG column, LONG row);
  // True while the cursor is over the view and the overlay switch is on:
  // the tools draw their marks only then.
  bool IsEditable();
  // The editor's overlay switch (on at start): off, no tool marks the view.
  static void SetOverlaySwitch(bool on);
  static bool OverlaySwitch();

  // The camera.
  void SetCameraMode(bool free, bool restore);
  void ApplyCameraBounds();
  void GetCameraPosition(float* x, float* y, float* z);
  void SetCameraPosition(float x, float y, float z);
  void SaveCameraRecord(SViewCameraRecord* record);
  void RestoreCameraRecord(const SViewCameraRecord& record);
  void AddMapRecord(int index, CMap* map);
  int FindMapRecord(const CMap* map) const;
  // The map records put in the order of the maps (records of maps not
  // listed keep their places after the listed ones).
  void OrderMapRecords(const std::vector<CMap*>& order);
  // False (nothing changes) for an index without a record.
  bool SelectMap(int index, bool saveCurrent, bool force, bool shareCamera);
  void SyncMapRecords(const std::vector<CMap*>& order, bool keep);
  void DeleteMap(int index, CMap* replacement);
  void FillMapCombo();
  void SelectMapInCombo();
  // Covers a map without texture layers with the default ground.
  void PrepareGround(CMap* map);
  int ShownMapIndex() const { return FindMapRecord(map_); }

  // The overlays.
  void DrawTerrainGrid(int step, bool edgeMode);
  void DrawVertexGrid(D3DCOLOR colour, bool large, const BYTE* weights);
  void DrawCellMark(LONG column, LONG row, D3DCOLOR colour);
  void DrawBuildability();
  void DrawTextureLayers();
  void DrawPathing();
  void DrawAxisCross();
  // The cells of every entity of the shown map whose category is drawn as
  // squares, outlined with both diagonals in magenta.
  void DrawSquareFootprints();
  // While the start-location tool is current or they are always shown: a
  // marker in its player's colour on every start location of the shown map.
  void DrawStartLocations();
  // The placement preview of the type (from the owner's table, -1 the
  // global one) at the position: its footprint's cells, translucent green
  // where it may stand and red elsewhere, and its model (or marker) tinted
  // green or red at the footprint's centre. Whether it may be placed there;
  // nothing is drawn and false answered off the map.
  bool DrawEntityPlacement(float x, float z, int typeIndex, int owner, int variant, float facing);
  // Lines in back-buffer pixels (pre-transformed vertices), drawn over
  // everything: lighting, depth test and depth writes off meanwhile.
  void DrawScreenLines(const SViewScreenVertex* vertices, UINT count, D3DPRIMITIVETYPE type);

  static LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The handlers of the window procedure.
  void OnMouseMove(std::uint32_t keys, bool force);
  void OnLButtonDown(std::uint32_t keys, POINT client, bool doubleClick);
  void OnLButtonUp(std::uint32_t keys, POINT client);
  void OnRButtonDown(std::uint32_t keys);
  void OnRButtonUp(std::uint32_t keys);
  void OnMouseLeave();

  HWND GetWindow() const { return window_; }
  CEditorDocument* GetDocument() const { return document_; }
  CMap* GetMap() const { return map_; }
  CW3Camera& Camera() { return camera_; }
  CWorldRenderer* GetRenderer() const { return renderer_.get(); }
  // The device texture of a terrain texture, as the view's ground draws it
  // (null without a device or when it cannot be loaded).
  CW3Texture* GroundTexture(const STerrainTexture* texture);
  IDirect3DSwapChain9* GetSwapChain() const { return swapChain_; }
  const RECT& Viewport() const { return viewport_; }
  const LONG* VisibleRange() const { return visible_; }
  POINT CursorCell() const { return cursorCell_; }
  POINT MouseDelta() const { return delta_; }
  SViewSettings& Settings() { return settings_; }
  DWORD StateFlags() const { return stateFlags_; }
  void SetStateFlags(DWORD flags) { stateFlags_ = flags; }
  const std::vector<SViewCameraRecord>& CameraRecords() const { return records_; }
  const float* SavedFreeCamera() const { return savedFree_; }
  // The device the view draws with (the editor's render window's).
  static CW3Device* Device();
  // Where the device draws when a test gives it one (null: the editor's).
  static void SetDeviceForTests(CW3Device* device);

 private:
  void LinkDevice();
  bool ToolActive() const;
  std::uint32_t WithAlt(std::uint32_t keys) const;
  bool InsideClient(const POINT& point) const;
  void RequestLeave();
  void DrawOverlays();
  void SetOverlayStates(bool on);
  float GridHeight(LONG x, LONG y) const;
  void DrawLines(const SViewOverlayVertex* vertices, UINT count, D3DPRIMITIVETYPE type);
  void FlushCellMarks();

  HWND window_ = nullptr;
  DWORD stateFlags_ = 0;
  RECT viewport_{0, 0, 0, 0};
  CEditorDocument* document_ = nullptr;
  CMap* map_ = nullptr;
  CW3Camera camera_;
  std::unique_ptr<CVisibleArea> area_;
  LONG visible_[4] = {0, 0, 0, 0};
  POINT cursorCell_{-1, -1};
  POINT delta_{0, 0};
  SViewSettings settings_;
  IDirect3DSwapChain9* swapChain_ = nullptr;
  std::unique_ptr<CWorldRenderer> renderer_;
  std::unique_ptr<CWorldFrameFiles> files_;
  std::unique_ptr<CWorldGroundTextures> groundTextures_;
  SViewOverlayVertex quad_[4] = {};
  std::vector<SViewOverlayVertex> scratch_;
  std::vector<SViewCameraRecord> records_;
  float savedFree_[4] = {32.0f, 55.0f, 0.0f, 26.0f};  // perspective, angle, rotation, zoom
  CW3Device* device_ = nullptr;
  DWORD frameStart_ = 0;
  unsigned fullFrames_ = 0;
};
