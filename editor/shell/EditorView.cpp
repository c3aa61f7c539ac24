/*
 * Runs a map view of the editor: it makes the child window, draws the map through the device and
 * turns window messages into calls on the current editing tool. WndProc finds the view through the
 * window's user data, which Create sets and the destructor clears. Mouse input meets the pick lock
 * and the mouse hook, when set, before PickCell turns a pixel into the square or vertex the tool
 * gets. Render renews a stale viewport, draws the map and overlays and refreshes the read-outs.
 * The active view, the drag flags and the last cursor position are shared between views.
 */
#include "editor/shell/EditorView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/CameraNavTool.h"
#include "editor/tools/EditAction.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/world/VisibleViewRegion.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/WorldFrame.h"
#include "world/visual/W3EntityControl.h"
#include "gamedata/tables/GameData.h"
#include "engine/world/WorldDrawTypes.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/VisibleArea.h"

// Set by Activate and cleared by the destructor of the view it points to, so it does not outlive
// that view.
CEditorView* g_pActiveView = nullptr;
// The drag flags tell a release which button's drag it ends. The button-up handlers clear their
// flag first, so a second release message for the same drag does nothing.
bool g_bLeftDrag = false;
bool g_bRightDrag = false;
// In screen coordinates. OnMouseMove measures its movement from here, and the button-down handlers
// reset it so that a drag starts from the place of the click.
POINT g_ptLastCursor{0, 0};
// While one is set, the Pick functions answer with its stored square or vertex and do not ask the
// renderer.
CViewPickLock* g_pPickLock = nullptr;
// Gets moves and leaves before the tool and can take them by answering true. While it is active,
// its pinned screen position stands in for the real cursor.
CViewMouseHook* g_pViewMouseHook = nullptr;
BYTE g_RendererDragSwitches[2] = {0, 0};
SEditorFreeCamera g_EditorFreeCamera;

namespace {

// The editor's palette: tools selected through the registry, a tool taking
// input while its button is usable, the views' news broadcast to every
// palette object.
class CRegistryViewPalette final : public IEditorViewPalette {
 public:
  // Succeeds only when the tool really became the current one: after SelectEditTool the current
  // tool is compared with the one asked for, so a change that did not take place answers false and
  // Activate can fall back to the default tool.
  bool SelectTool(int buttonId, CEditorView* view) override {
    CEditTool* tool = FindTool(buttonId);
    if (tool == nullptr || !tool->IsAvailable(view)) return false;
    SelectEditTool(buttonId);
    return g_pCurrentEditTool == tool;
  }
  bool IsToolActive(CEditTool* tool) override { return tool != nullptr && tool == g_pCurrentEditTool && ::IsToolActive(); }
  void OnViewActivated(CEditorView* view, CEditorView* previous) override {
    CPaletteWnd::NotifyViewChanged(view, previous);
  }
  void OnViewClosed(CEditorView* view) override { CPaletteWnd::NotifyViewClosed(view); }
};

CRegistryViewPalette g_DefaultPalette;
// Null means the default palette above; EditorViewPalette makes the choice at each call, so a
// replacement takes effect at once.
IEditorViewPalette* g_pPalette = nullptr;
CW3Device* g_pTestDevice = nullptr;
// Kept apart from the pointer so that Device can tell a test device from none; passing null to
// SetDeviceForTests brings back the render window's device.
bool g_bTestDeviceSet = false;

SSettingValue* CameraSetting(std::uint32_t tag) { return EditorSetting(40, 10, tag); }

// The fallback is used only when the setting does not exist; a stored 0 is returned as 0.
std::uint32_t ToolSetting(std::uint32_t tag, std::uint32_t fallback) {
  const SSettingValue* value = EditorSetting(20, tag);
  return value != nullptr ? value->number : fallback;
}

// Does nothing when the setting does not exist; no entry is made for it.
void StoreToolSetting(std::uint32_t tag, std::uint32_t number) {
  if (SSettingValue* value = EditorSetting(20, tag)) value->number = number;
}

// The rounding of the read-outs: a little added, then to the nearest.
int ReadOutRound(float value) { return static_cast<int>(std::nearbyint(value + 0.00048876f)); }

}  // namespace

void SetEditorViewPalette(IEditorViewPalette* palette) { g_pPalette = palette; }
IEditorViewPalette& EditorViewPalette() { return g_pPalette != nullptr ? *g_pPalette : g_DefaultPalette; }

bool EditorFreeCameraMode() {
  const SSettingValue* value = CameraSetting(5);
  // A missing setting means the free camera is on, unlike the two switches below, which are off
  // when their setting is missing.
  return value == nullptr || value->number != 0;
}

void SetEditorFreeCameraMode(bool free) {
  if (SSettingValue* value = CameraSetting(5)) value->number = free ? 1 : 0;
}

bool EditorCameraFollowsTerrain() {
  const SSettingValue* value = CameraSetting(6);
  return value != nullptr && value->number != 0;
}

bool EditorSameCameraForSameSize() {
  const SSettingValue* value = CameraSetting(7);
  return value != nullptr && value->number != 0;
}

// Splits decimal degrees by way of whole hundredths. For 30.5 the whole part is 30 and the rest
// gives 50 hundredths; 50 * 0.6 = 30, so the read-out shows 30 degrees 30 minutes. Both roundings
// go through ReadOutRound, whose small addition lifts an exact half such as 22.5 to 23, where
// nearbyint alone would by default go to the even 22.
void EditorDegreesMinutes(float value, int* degrees, int* minutes) {
  const float whole = std::floor(value);
  *degrees = static_cast<int>(whole);
  const int hundredths = ReadOutRound((value - whole) * 100.0f);
  *minutes = ReadOutRound(static_cast<float>(hundredths) * 0.6f);
}

// One list for the whole program, made at the first call. Callers get a reference to it, so what
// one view puts in is seen by the next user.
std::vector<STerrainCellEntry>& ViewCellMarks() {
  static std::vector<STerrainCellEntry> marks;
  return marks;
}

// Room for 0x40000 = 262144 entries, as many as a field of 512 by 512 cells has, so that filling
// the list up to that size does not reallocate.
void ReserveCellMarks() { ViewCellMarks().reserve(0x40000); }

void TrimCellMarks() {
  std::vector<STerrainCellEntry>& marks = ViewCellMarks();
  marks.clear();
  // clear alone keeps the reserved memory; this asks for it to be given back.
  marks.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// Construction

HWND CreateEditorViewWindow() {
  // The view is a child of the render window's MDI client, so without that window there is nothing
  // to create it in and null is returned.
  HWND parent = EditorRenderWnd().m_hWnd;
  if (parent == nullptr) return nullptr;
  WNDCLASSA cls{};
  // Without this style Windows sends no double-click messages, and WndProc would never get
  // WM_LBUTTONDBLCLK.
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = CEditorView::WndProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  cls.lpszClassName = kEditorViewClass;
  RegisterClassA(&cls);  // (made once a run; a second registration fails harmlessly)
  XxxMarkGlSurfaceClass(kEditorViewClass, true);
  RECT client{};
  GetClientRect(parent, &client);
  // Messages sent during creation find no view in the user data yet, so WndProc gives them to
  // DefWindowProcA until Create has attached one.
  return CreateWindowExA(0, kEditorViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_MAXIMIZE, 0, 0,
                         client.right - client.left, client.bottom - client.top, parent, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

CW3Device* CEditorView::Device() {
  if (g_bTestDeviceSet) return g_pTestDevice;
  return EditorRenderWnd().m_pDevice;
}

void CEditorView::SetDeviceForTests(CW3Device* device) {
  g_pTestDevice = device;
  g_bTestDeviceSet = device != nullptr;
}

CEditorView::CEditorView() : area_(std::make_unique<CVisibleArea>()) {
  records_.reserve(32);
  LinkDevice();
}

// Registers the view with the device as a resource; the destructor takes it off the same device_
// again. With no device the view still exists, and Render returns before it draws.
void CEditorView::LinkDevice() {
  device_ = Device();
  if (device_ != nullptr) device_->AddResource(this);
}

// Tears down in an order that matters: the palette hears of the closing while the view is still
// whole, the settings and the free camera are saved, the renderer's resources go before the swap
// chain and window, and the view leaves the device's list last.
CEditorView::~CEditorView() {
  EditorViewPalette().OnViewClosed(this);
  // These four tags are the ones Create reads, so the next view starts with the tool, mode and
  // display flags of the one closed last.
  StoreToolSetting(30, static_cast<std::uint32_t>(settings_.toolButton));
  StoreToolSetting(40, settings_.modeWord);
  StoreToolSetting(50, settings_.displayFlags);
  StoreToolSetting(55, settings_.buildabilityMode);
  // Only a free camera is kept for later. The clamps run first, so the values stored are within
  // the camera's limits.
  if (EditorFreeCameraMode()) {
    camera_.ClampAngles();
    camera_.ClampPosition();
    camera_.ClampFieldOfView();
    g_EditorFreeCamera.angle = camera_.m_fPitch;
    g_EditorFreeCamera.zoom = camera_.m_fDistance;
    g_EditorFreeCamera.perspective = camera_.m_fFieldOfView;
  }
  if (g_pActiveView == this) g_pActiveView = nullptr;
  if (renderer_ != nullptr) renderer_->ReleaseResources();
  groundTextures_.reset();
  renderer_.reset();
  ReleaseDeviceData();
  if (window_ != nullptr) {
    // Detached before the window goes: the messages DestroyWindow sends would otherwise make
    // WndProc work on a half-destroyed view.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (device_ != nullptr) device_->RemoveResource(this);
}

// Can be called repeatedly, since the pointer is set to null after the release.
DWORD CEditorView::ReleaseDeviceData() {
  if (swapChain_ != nullptr) {
    swapChain_->Release();
    swapChain_ = nullptr;
  }
  return XXX_OK;
}

DWORD CEditorView::RestoreDeviceData() {
  // The old chain is released first, so calling this twice does not leak one. Without a device or
  // window there is nothing to make, and that counts as success.
  ReleaseDeviceData();
  if (device_ == nullptr || window_ == nullptr) return XXX_OK;
  return device_->CreateSwapChain(&swapChain_, window_, 0, 0);
}

// Attaches the view to its window, document and map and builds the renderer when there is a
// device. A failure code leaves the parts made so far in place; the destructor copes with the
// missing ones and releases the rest.
DWORD CEditorView::Create(HWND window, CEditorDocument* document, CMap* map) {
  window_ = window;
  document_ = document;
  map_ = map;
  // From here on WndProc hands the window's messages to this view.
  if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  settings_.toolButton = static_cast<int>(ToolSetting(30, kEditorDefaultTool));
  settings_.modeWord = ToolSetting(40, kViewSquareMode);
  settings_.displayFlags = ToolSetting(50, 0);
  settings_.buildabilityMode = ToolSetting(55, 0);
  // The scenario's environment (light and fog tracks) set up for its maps
  // when the document has not yet done so.
  if (document_ != nullptr && document_->pEnvironment != nullptr && !document_->pEnvironment->IsReady() &&
      document_->GetMapCount() > 0)
    document_->pEnvironment->SetupAfterLoad(document_->GetMap(0));
  // The camera mode comes first and the ground position after it, so the view starts over the
  // middle of the map: a map of 128 by 96 cells puts it at 64, 48.
  SetCameraMode(EditorFreeCameraMode(), false);
  if (map_ != nullptr)
    camera_.SetGroundPosition(static_cast<float>(map_->m_iWidth) * 0.5f, static_cast<float>(map_->m_iHeight) * 0.5f);
  if (device_ != nullptr) {
    // The ground textures are read from the season's folders: the
    // scenario's season, else (none chosen yet) the default one.
    if (document_ == nullptr || !g_GameData.SetSeason(document_->m_dwSeason))
      if (g_GameData.m_CurrentSeasonId == 0) (void)g_GameData.SetSeason(g_GameData.m_Seasons.GetDefaultSeasonId());
    renderer_.reset(new (std::nothrow) CWorldRenderer(device_));
    if (renderer_ == nullptr) return kEditorOutOfMemory;
    // Needs window_, which was set at the top; the swap chain is tied to that window.
    if (const DWORD code = RestoreDeviceData(); XxxFailed(code)) return code;
    // The season's source stands before the general root in the list. The renderer and the ground
    // textures are given a plain pointer to this object, so it has to live as long as they do.
    files_ = std::make_unique<CWorldFrameFiles>(
        std::vector<CResourceSource*>{&g_GameData.m_SeasonSource, g_GameData.m_pRoot});
    renderer_->SetResourceSource(files_.get());
    if (map_ != nullptr) renderer_->SetMap(map_);
    if (const DWORD code = renderer_->LoadResources(nullptr, 0); XxxFailed(code)) return code;
    // Installed only after LoadResources has succeeded, on the terrain part of the renderer.
    groundTextures_ = std::make_unique<CWorldGroundTextures>(device_, files_.get());
    groundTextures_->Install(renderer_->GetTerrain());
    PrepareGround(map_);
  }
  if (window_ != nullptr) {
    MSG message;
    // Throws away the mouse messages that piled up for this window while the map was loading, so
    // that old clicks do not reach a tool.
    while (PeekMessageA(&message, window_, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
  }
  return XXX_OK;
}

CW3Texture* CEditorView::GroundTexture(const STerrainTexture* texture) {
  return groundTextures_ != nullptr && texture != nullptr ? groundTextures_->Resolve(texture) : nullptr;
}

// ---------------------------------------------------------------------------
// Activation

// A map whose cells carry no texture layer is covered with the first
// terrain of the tile sets, as the game's map view shows such a map (a map
// with any layer is left as it is); only for a view that draws.
void CEditorView::PrepareGround(CMap* map) {
  if (map == nullptr || renderer_ == nullptr) return;
  WorldFramePrepareMap(*map);
}

// Both are needed: the view was the last one activated among the MDI windows, and the editor is
// the active application.
bool CEditorView::IsActive() const { return (stateFlags_ & kViewActive) != 0 && g_bEditorAppActive; }

// Makes this the view that commands and tools work on. The document, the view and the world are
// switched before a tool is selected, because the palette's checks get this view and may look at
// that state.
void CEditorView::Activate() {
  // Taken before the pointer is overwritten, for the palette's news at the end.
  CEditorView* previous = g_pActiveView;
  if (document_ != nullptr) g_pActiveDocument = document_;
  g_pActiveView = this;
  if (document_ != nullptr && document_->worldHolder != nullptr) document_->worldHolder->MakeCurrent();
  stateFlags_ |= kViewActive;
  UpdateViewport();
  EnableEditorWindows(nullptr, true);
  // The view's own tool may be unusable now; the default tool is then tried, unless it was the one
  // that has just failed.
  if (!EditorViewPalette().SelectTool(settings_.toolButton, this) && settings_.toolButton != kEditorDefaultTool)
    EditorViewPalette().SelectTool(kEditorDefaultTool, this);
  HWND toolbar = EditorToolbar().m_hWnd;
  HWND status = EditorStatusBar().m_hWnd;
  // Redrawing is held back while several controls change, so the bars do not flicker.
  if (toolbar != nullptr) SendMessageA(toolbar, WM_SETREDRAW, FALSE, 0);
  if (status != nullptr) SendMessageA(status, WM_SETREDRAW, FALSE, 0);
  if (document_ != nullptr) {
    EnableCommand(kCommandUndo, document_->undoCount != 0);
    EnableCommand(kCommandRedo, document_->redoCount != 0);
  }
  // The player number is used directly as the index in the selector's list.
  if (toolbar != nullptr)
    if (HWND players = GetDlgItem(toolbar, kIdPlayerSelector)) SendMessageA(players, CB_SETCURSEL, settings_.player, 0);
  CheckToolbarButton(kIdToolbarGrid, (settings_.displayFlags & kViewShowGrid) != 0);
  if (toolbar != nullptr) {
    SendMessageA(toolbar, WM_SETREDRAW, TRUE, 0);
    // Turning redrawing on again does not paint by itself, so the whole bar is marked for
    // painting.
    InvalidateRect(toolbar, nullptr, TRUE);
  }
  if (status != nullptr) {
    SendMessageA(status, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(status, nullptr, TRUE);
  }
  // A previous view without a window is reported as null.
  EditorViewPalette().OnViewActivated(this, previous != nullptr && previous->window_ != nullptr ? previous : nullptr);
}

void CEditorView::OnMdiDeactivate() {
  stateFlags_ &= ~kViewActive;
  // A maximized view ends here, and neither the hook nor the tool is told that the mouse left.
  if (window_ != nullptr && (GetWindowLongA(window_, GWL_STYLE) & WS_MAXIMIZE) != 0) return;
  if (!ToolActive()) return;
  // The hook is asked first; when it takes the event, the tool hears nothing.
  if (g_pViewMouseHook != nullptr && g_pViewMouseHook->OnMouseLeave(this)) return;
  g_pCurrentEditTool->OnMouseLeave(this);
}

bool CEditorView::ToolActive() const {
  return g_pCurrentEditTool != nullptr && EditorViewPalette().IsToolActive(g_pCurrentEditTool);
}

// ---------------------------------------------------------------------------
// Viewport and options

void CEditorView::UpdateViewport() {
  if (window_ == nullptr) return;
  RECT client{};
  GetClientRect(window_, &client);
  const LONG width = client.right - client.left;
  const LONG height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  LONG backWidth = width, backHeight = height;
  if (device_ != nullptr) {
    backWidth = static_cast<LONG>(device_->GetPresentParameters().BackBufferWidth);
    backHeight = static_cast<LONG>(device_->GetPresentParameters().BackBufferHeight);
  }
  viewport_.left = (backWidth - width) >> 1;
  viewport_.top = (backHeight - height) >> 1;
  viewport_.right = viewport_.left + width;
  viewport_.bottom = viewport_.top + height;
  camera_.GetProjectionMatrix(&viewport_);
  // The range of visible cells depends on both the viewport and the camera, so it is computed
  // after both are up to date. The last column and row belong to the range.
  if (map_ != nullptr) {
    const LONG port[4] = {viewport_.left, viewport_.top, viewport_.right, viewport_.bottom};
    ComputeVisibleArea(area_.get(), map_, &camera_, port);
    visible_[0] = area_->iFirstX;
    visible_[1] = area_->iFirstRow;
    visible_[2] = area_->iLastX;
    visible_[3] = area_->iLastRow;
  }
}

// Changes one of the view's options. Kinds 0, 2 and 3 flip a display flag whatever mask and value
// say and answer its old state as 0 or 1. Kind 1 answers the new value, while kinds 4 and 5 answer
// the old one. An unknown kind changes nothing and hands value back.
DWORD CEditorView::SetOption(int kind, DWORD mask, DWORD value) {
  DWORD previous = value;
  switch (kind) {
    case 0:
    case 2:
    case 3: {
      const DWORD bit = kind == 0 ? kViewShowGrid : kind == 2 ? kViewShowTextureLayers : kViewShowPathing;
      previous = (settings_.displayFlags & bit) != 0 ? 1 : 0;
      settings_.displayFlags ^= bit;
      Render(true);
      return previous;
    }
    case 1:
      settings_.buildabilityMode = value;
      Render(true);
      return value;
    case 4: {
      previous = settings_.modeWord & mask;
      if (previous == (value & mask)) return previous;
      // Only the bits under the mask change: a mode word of 0x12 with mask 0x0F and value 0x04
      // becomes 0x14, and the answer is 0x02.
      settings_.modeWord = (settings_.modeWord & ~mask) | (value & mask);
      // A tool that has neither a flag of the new mode nor the neutral flag cannot stay current,
      // so the default tool replaces it.
      if (g_pCurrentEditTool != nullptr && (g_pCurrentEditTool->flags & (value | kEditToolNeutral)) == 0)
        EditorViewPalette().SelectTool(kEditorDefaultTool, this);
      Render(true);
      return previous;
    }
    case 5:
      previous = settings_.player;
      // Kept as a byte, so only the low eight bits of value survive. No frame is drawn for a
      // change of player.
      settings_.player = static_cast<BYTE>(value);
      return previous;
    default:
      return value;
  }
}

// ---------------------------------------------------------------------------
// The frame

void (*g_pfnViewFrameUpdate)(CEditorView* view) = nullptr;

// Without force the last finished frame is only presented again, unless the viewport was marked
// stale, which forces a full frame. A hidden, empty or device-less view answers success without
// drawing.
DWORD CEditorView::Render(bool force) {
  if (window_ == nullptr || IsIconic(window_)) return XXX_OK;
  // When the camera follows the terrain, its height is set to the ground under its target. A
  // changed height marks the viewport stale, so the block below recomputes it and forces a full
  // frame.
  if (map_ != nullptr && EditorCameraFollowsTerrain()) {
    const float height = map_->GetHeightAt(camera_.m_vTarget.x, camera_.m_vTarget.z, 0);
    if (height != camera_.m_vTarget.y) {
      camera_.SetHeight(height);
      stateFlags_ &= ~kViewViewportValid;
    }
  }
  if ((stateFlags_ & kViewViewportValid) == 0) {
    // Set before the call, so that a later change can mark it stale again.
    stateFlags_ |= kViewViewportValid;
    UpdateViewport();
    force = true;
  }
  RECT client{};
  GetClientRect(window_, &client);
  if (client.right <= client.left || client.bottom <= client.top) return XXX_OK;
  if (device_ == nullptr) return XXX_OK;
  if (!force) {
    if (swapChain_ != nullptr) swapChain_->Present(&viewport_, nullptr, window_, nullptr, 0);
    return XXX_OK;
  }
  // The current tool may place the camera before the scene is drawn.
  if (g_pfnViewFrameUpdate != nullptr) g_pfnViewFrameUpdate(this);
  // Start of the time span for the frame-rate read-out.
  frameStart_ = GetTickCount();
  DWORD code = device_->BeginFrame(0xFF000000u, nullptr, swapChain_);
  // A lost device is reset once and the frame begun again. The second call reads swapChain_ anew,
  // so a chain that RestoreDeviceData has put there meanwhile is the one used. A second failure is
  // returned.
  if (code == W3_E_DEVICELOST) {
    code = device_->ResetDevice(nullptr);
    if (XxxFailed(code)) return code;
    code = device_->BeginFrame(0xFF000000u, nullptr, swapChain_);
  }
  if (XxxFailed(code)) return code;
  if (renderer_ != nullptr && map_ != nullptr) {
    device_->SetViewport(&viewport_, 0.0f, 1.0f);
    renderer_->SetCamera(&camera_);
    // Drawing needs this document's world to be current, while a view that is not active may be
    // drawn too; the holder found here is put back after the overlays.
    CEditorWorldHolder* previous = g_pCurrentWorldHolder;
    if (document_ != nullptr && document_->worldHolder != nullptr) document_->worldHolder->MakeCurrent();
    device_->Set3DBlendStates();
    const LONG port[4] = {viewport_.left, viewport_.top, viewport_.right, viewport_.bottom};
    // Computed again here, because the update hook above may have moved the camera since
    // UpdateViewport ran.
    ComputeVisibleArea(area_.get(), map_, &camera_, port);
    // The placed entities of the visible cells, seen by every player
    // (the editor shows no fog of war), sorted for the entity passes.
    g_W3EntityControl.WalkVisible(ViewRegionFromVisibleArea(*area_), map_->m_eidOwn, 0);
    g_W3EntityControl.Sort();
    if (CTerrainRenderer* terrain = renderer_->GetTerrain()) terrain->SetVisibleArea(area_.get());
    const SMapCellRect range{visible_[0], visible_[1], visible_[2], visible_[3]};
    // A pending full minimap needs the colours of the entire map; otherwise the visible range is
    // enough and cheaper.
    if ((stateFlags_ & kViewMinimapFull) != 0 && EditorBarShown(kBarMinimap))
      map_->UpdateVertexColors(nullptr, nullptr);
    else
      map_->UpdateVertexColors(&range, nullptr);
    SWorldView view;
    // The area's last column and row are inclusive, so one is added to reach the far edge: columns
    // 10 to 19 give 10.0 to 20.0. With no visible cells the view keeps its default values.
    if (area_->dwCellTotal != 0) {
      view.x0 = static_cast<float>(area_->iFirstX);
      view.y0 = static_cast<float>(area_->iFirstRow);
      view.x1 = static_cast<float>(area_->iLastX + 1);
      view.y1 = static_cast<float>(area_->iLastRow + 1);
    }
    // The map's environment with every group brought up to the present, as
    // the game's world frame has it: the entities' light factors among
    // them, without which no model is lit.
    const MapEnvironmentEntry* environment = map_->UpdateEnvironment(GetTickCount());
    CMapEnvironment* tracks = map_->m_pScenario != nullptr ? map_->m_pScenario->pEnvironment : nullptr;
    if (environment != nullptr && tracks != nullptr) tracks->UpdateAll();
    renderer_->SetEnvironment(environment);
    renderer_->Draw(0, view, 0, 0);
    DrawOverlays();
    if (previous != nullptr && previous != g_pCurrentWorldHolder) previous->MakeCurrent();
  }
  RECT source = viewport_;
  // The source is the centred part of the back buffer and the target the client area from 0, 0;
  // both have the same size when the viewport is up to date.
  RECT dest{0, 0, client.right - client.left, client.bottom - client.top};
  device_->EndFrame(&source, &dest, swapChain_, TRUE, window_);
  ++fullFrames_;
  EditorMinimap().Update(this, false);
  // The read-outs and the full minimap belong to the active view, so other views stop here and
  // keep their minimap request until they are active.
  if (!IsActive()) return XXX_OK;
  if ((stateFlags_ & kViewMinimapFull) != 0) {
    stateFlags_ &= ~kViewMinimapFull;
    EditorMinimap().Update(this, true);
  }
  const DWORD elapsed = GetTickCount() - frameStart_;
  // A frame of 20 ms shows 50.00. The tick counter can stand still during a short frame, so 0 ms
  // is shown as 1000 and not divided by.
  SetStatusField(kViewFieldFrameRate, "frame rate: %0.2f",
                 elapsed != 0 ? 1000.0 / static_cast<double>(elapsed) : 1000.0);
  int degrees = 0, minutes = 0;
  camera_.ClampAngles();
  EditorDegreesMinutes(camera_.m_fPitch, &degrees, &minutes);
  SetStatusField(kViewFieldAngle, "camera angle: %d\xB0%d'", degrees, minutes);
  EditorDegreesMinutes(camera_.m_fYaw, &degrees, &minutes);
  SetStatusField(kViewFieldRotation, "camera rotation: %d\xB0%d'", degrees, minutes);
  camera_.ClampPosition();
  SetStatusField(kViewFieldZoom, "zoom factor: %0.4f", static_cast<double>(camera_.m_fDistance));
  camera_.ClampFieldOfView();
  EditorDegreesMinutes(camera_.m_fFieldOfView, &degrees, &minutes);
  SetStatusField(kViewFieldPerspective, "perspective:  %d\xB0%d'", degrees, minutes);
  const SW3Counter* faces = device_->GetFacesCounter();
  SetStatusField(kViewFieldPolygons, "Polygons: %d", faces != nullptr ? faces->nLastCount : 0);
  return XXX_OK;
}

// ---------------------------------------------------------------------------
// Picking

bool CEditorView::InsideClient(const POINT& point) const {
  if (window_ == nullptr) return false;
  RECT client{};
  GetClientRect(window_, &client);
  return point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
}

// Finds the map square under a client pixel. A miss writes -1 to both results, but with a pick
// lock the stored square is written even when the answer is false, so callers have to look at the
// answer first.
bool CEditorView::PickSquare(int x, int y, LONG* column, LONG* row) {
  if (g_pPickLock != nullptr) {
    *column = g_pPickLock->square.x;
    *row = g_pPickLock->square.y;
    return g_pPickLock->squareValid;
  }
  POINT cell{-1, -1};
  D3DVECTOR point{};
  const bool hit = renderer_ != nullptr && map_ != nullptr &&
                   renderer_->PickTerrainOfMap(map_, x, y, &cell, &point, &viewport_, false, 0.0f);
  *column = hit ? cell.x : -1;
  *row = hit ? cell.y : -1;
  return hit;
}

// Works as PickSquare does, but the true argument in the renderer call asks for the nearest grid
// vertex, and the lock has its own vertex with its own validity flag.
bool CEditorView::PickVertex(int x, int y, LONG* column, LONG* row) {
  if (g_pPickLock != nullptr) {
    *column = g_pPickLock->vertex.x;
    *row = g_pPickLock->vertex.y;
    return g_pPickLock->vertexValid;
  }
  POINT cell{-1, -1};
  D3DVECTOR point{};
  const bool hit = renderer_ != nullptr && map_ != nullptr &&
                   renderer_->PickTerrainOfMap(map_, x, y, &cell, &point, &viewport_, true, 0.0f);
  *column = hit ? cell.x : -1;
  *row = hit ? cell.y : -1;
  return hit;
}

// Gives the point hit on the terrain rather than the cell. On a miss without a lock, position is
// left untouched.
bool CEditorView::PickSquarePoint(const POINT& at, D3DVECTOR* position) {
  if (g_pPickLock != nullptr) {
    *position = g_pPickLock->squarePoint;
    return g_pPickLock->squareValid;
  }
  POINT cell{-1, -1};
  D3DVECTOR point{};
  if (renderer_ == nullptr || map_ == nullptr ||
      !renderer_->PickTerrainOfMap(map_, at.x, at.y, &cell, &point, &viewport_, false, 0.0f))
    return false;
  // The picked point's z is turned round for the caller, so a hit at z = -12 is handed out as 12.
  // The lock's stored point is passed on as it is.
  point.z = -point.z;
  *position = point;
  return true;
}

bool CEditorView::PickVertexPoint(int x, int y, D3DVECTOR* position) {
  if (g_pPickLock != nullptr) {
    *position = g_pPickLock->vertexPoint;
    return g_pPickLock->vertexValid;
  }
  POINT cell{-1, -1};
  D3DVECTOR point{};
  if (renderer_ == nullptr || map_ == nullptr ||
      !renderer_->PickTerrainOfMap(map_, x, y, &cell, &point, &viewport_, true, 0.0f))
    return false;
  point.z = -point.z;
  *position = point;
  return true;
}

// Replaces the pixel in point by the square or vertex under it and answers true; on false the
// pixel stays as it was. That is why callers pass a copy and set -1, -1 themselves.
bool CEditorView::PickCell(POINT* point) {
  if (!InsideClient(*point)) return false;
  const DWORD mode = settings_.modeWord & kViewEditModeMask;
  const DWORD toolFlags = g_pCurrentEditTool != nullptr ? g_pCurrentEditTool->flags : 0;
  const bool quiet = (toolFlags & kEditToolNoReadOut) != 0;
  LONG column = -1, row = -1;
  // Edge mode picks squares as well. A tool that asks for vertex picking goes to the next branch
  // in either mode, and a mode of 0 picks nothing at all.
  if ((mode == kViewSquareMode || mode == kViewEdgeMode) && (toolFlags & kEditToolVertexPicking) == 0) {
    if (PickSquare(point->x, point->y, &column, &row)) {
      point->x = column;
      point->y = row;
      if (!quiet) ShowCursorCell(column, row);
      return true;
    }
  } else if (mode != 0) {
    if (PickVertex(point->x, point->y, &column, &row)) {
      point->x = column;
      point->y = row;
      if (!quiet && map_ != nullptr)
        SetStatusField(kViewFieldCursor, "x: %d  z: %d  y: %0.1f", static_cast<int>(column), static_cast<int>(row),
                       static_cast<double>(map_->GetVertex(column, row)->fHeight));
      return true;
    }
  } else {
    return false;
  }
  // A miss clears the read-out, also for a tool that otherwise shows none, so that no old position
  // remains.
  SetStatusField(kViewFieldCursor, nullptr);
  return false;
}

// Writes the cursor's client position even when it lies outside the view; the answer tells whether
// it is inside. The pinned position of an active hook stands in for the real cursor.
bool CEditorView::GetCursorClientPoint(POINT* point) {
  POINT cursor{};
  if (g_pViewMouseHook != nullptr && g_pViewMouseHook->active)
    cursor = g_pViewMouseHook->pinned;
  else
    GetCursorPos(&cursor);
  if (window_ != nullptr) ScreenToClient(window_, &cursor);
  *point = cursor;
  if (!InsideClient(cursor)) return false;
  // With a lock and no hook, the lock's own screen point is given. The test above was still made
  // with the real cursor, which has to be over the view.
  if (g_pViewMouseHook == nullptr && g_pPickLock != nullptr) {
    POINT locked = g_pPickLock->screenPoint;
    if (window_ != nullptr) ScreenToClient(window_, &locked);
    *point = locked;
  }
  return true;
}

namespace {
bool g_bOverlaySwitch = true;
}  // namespace

void CEditorView::SetOverlaySwitch(bool on) { g_bOverlaySwitch = on; }
bool CEditorView::OverlaySwitch() { return g_bOverlaySwitch; }

// True while the overlay switch is on and the cursor is over the view; the position itself is not
// used.
bool CEditorView::IsEditable() {
  if (!g_bOverlaySwitch) return false;
  POINT cursor{};
  return GetCursorClientPoint(&cursor);
}

void CEditorView::ShowCursorCell(LONG column, LONG row) {
  if (column == -1 || map_ == nullptr) {
    SetStatusField(kViewFieldCursor, nullptr);
    return;
  }
  // A cell outside the map leaves the read-out as it is; the test also protects the cell lookup
  // below.
  if (column < 0 || row < 0 || column >= map_->m_iWidth || row >= map_->m_iHeight) return;
  SetStatusField(kViewFieldCursor, "x: %d  z: %d  y: %0.2f ", static_cast<int>(column), static_cast<int>(row),
                 static_cast<double>(map_->GetCell(column, row)->fValue));
}

// ---------------------------------------------------------------------------
// Input

std::uint32_t CEditorView::WithAlt(std::uint32_t keys) const {
  // The window messages carry no bit for Alt, so it is added here. A pressed key sets bit 15 of
  // the key state; shifted down by 15 and up by 5 it becomes 0x20.
  return keys | ((static_cast<std::uint16_t>(GetAsyncKeyState(VK_MENU)) >> 15) << 5);
}

// Windows reports a leave once for each request, so every mouse move asks again; without that
// OnMouseLeave would run at most once.
void CEditorView::RequestLeave() {
  if (window_ == nullptr) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = window_;
  track.dwHoverTime = 0;
  TrackMouseEvent(&track);
}

// Works out the movement since the last call and passes it to the lock, the hook and the tool in
// that order. With force it runs on even when the cursor has not moved, which SimulateMouseMove
// uses after changes of state.
void CEditorView::OnMouseMove(std::uint32_t keys, bool force) {
  if (window_ == nullptr) return;
  // The focus is fetched only while the main window is in front, so moving the mouse over the view
  // takes no focus from another top-level window.
  if (EditorMainWindow() != nullptr && GetForegroundWindow() == EditorMainWindow() && GetFocus() != window_)
    SetFocus(window_);
  RequestLeave();
  POINT cursor{};
  GetCursorPos(&cursor);
  // Measured before the cursor may be wrapped, so the jump across the screen is not part of the
  // movement.
  delta_.x = cursor.x - g_ptLastCursor.x;
  delta_.y = cursor.y - g_ptLastCursor.y;
  const bool moved = cursor.x != g_ptLastCursor.x || cursor.y != g_ptLastCursor.y;
  if (moved || force) {
    const bool dragging = g_bLeftDrag || g_bRightDrag || (g_pPickLock != nullptr && g_pPickLock->active) ||
                          (g_pViewMouseHook != nullptr && g_pViewMouseHook->active);
    // During a drag the cursor comes out at the opposite edge, so the drag is not stopped by the
    // screen. On a screen 1920 wide, x = 0 is sent to 1919.
    if (dragging) {
      const int lastX = GetSystemMetrics(SM_CXSCREEN) - 1;
      const int lastY = GetSystemMetrics(SM_CYSCREEN) - 1;
      POINT wrapped = cursor;
      if (cursor.x <= 0) wrapped.x = lastX;
      else if (cursor.x >= lastX) wrapped.x = 0;
      if (cursor.y <= 0) wrapped.y = lastY;
      else if (cursor.y >= lastY) wrapped.y = 0;
      if (wrapped.x != cursor.x || wrapped.y != cursor.y) {
        SetCursorPos(wrapped.x, wrapped.y);
        cursor = wrapped;
      }
    }
    // The wrapped position is stored, so the move message that the jump itself causes shows no
    // movement.
    g_ptLastCursor = cursor;
  }
  if (!IsActive() || (!ToolActive() && g_pPickLock == nullptr)) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return;
  }
  keys = WithAlt(keys);
  if (g_pViewMouseHook != nullptr && g_pViewMouseHook->active) cursor = g_pViewMouseHook->pinned;
  // The lock sees the move first, and its own screen point then replaces the cursor for the hook
  // and the tool.
  if (g_pPickLock != nullptr) {
    POINT client = cursor;
    ScreenToClient(window_, &client);
    g_pPickLock->OnMouseMove(this, &client, cursor.x, cursor.y, delta_.x, delta_.y, keys, true);
    cursor = g_pPickLock->screenPoint;
    if (!ToolActive()) return;
  }
  if (g_pViewMouseHook != nullptr && g_pViewMouseHook->OnMouseMove(this, 0, 0, delta_.x, delta_.y, keys, true)) return;
  POINT client = cursor;
  ScreenToClient(window_, &client);
  const bool inside = InsideClient(client);
  CEditTool* tool = g_pCurrentEditTool;
  if ((tool->flags & kEditToolCellInput) != 0) {
    POINT cell = client;
    if (!PickCell(&cell)) cell = POINT{-1, -1};
    const bool repick = (tool->flags & kEditToolCellChangeMoves) != 0;
    // Such a tool is called only when the cell changes, unless the call is forced.
    if (repick && !force && cell.x == cursorCell_.x && cell.y == cursorCell_.y) return;
    // When the cursor has just left the view, cell is -1, -1 and the old cell is kept for this one
    // call, so the tool learns where the cursor was, together with inside = false.
    if (inside || cursorCell_.x == -1 || cell.x != -1) cursorCell_ = cell;
    tool->OnMouseMoveEx(this, &client, cursorCell_.x, cursorCell_.y, delta_.x, delta_.y, keys, inside);
    cursorCell_ = cell;
    // The tool may have changed the ground under the cursor, so the cell is picked again for the
    // next comparison.
    if (repick) {
      POINT again = client;
      cursorCell_ = PickCell(&again) ? again : POINT{-1, -1};
    }
    return;
  }
  tool->OnMouseMoveEx(this, &client, client.x, client.y, delta_.x, delta_.y, keys, inside);
  cursorCell_ = client;
}

void CEditorView::OnLButtonDown(std::uint32_t keys, POINT client, bool doubleClick) {
  if (g_pPickLock != nullptr) {
    if (g_pPickLock->active) return;
    // Captured so that the lock keeps getting mouse messages when the cursor leaves the window.
    SetCapture(window_);
    GetCursorPos(&g_ptLastCursor);
    g_pPickLock->OnLButtonDown(this, &client, 0, 0, keys, doubleClick);
    return;
  }
  if (!ToolActive()) return;
  g_bLeftDrag = true;
  CEditTool* tool = g_pCurrentEditTool;
  if (tool->leftBusy != 0) return;
  POINT screen = client;
  ClientToScreen(window_, &screen);
  g_ptLastCursor = screen;
  cursorCell_ = client;
  if ((tool->flags & kEditToolCellInput) != 0) {
    // PickCell overwrites what it is given, and the tool still needs the pixel, so a copy is
    // passed.
    POINT cell = client;
    cursorCell_ = PickCell(&cell) ? cell : POINT{-1, -1};
  }
  // The mouse is captured only when the tool accepts the click; a refusal ends the drag at once.
  if (tool->OnLButtonDownEx(this, &client, cursorCell_.x, cursorCell_.y, WithAlt(keys), doubleClick)) {
    SetCapture(window_);
    if ((tool->flags & kEditToolCellChangeMoves) != 0) {
      POINT cell = client;
      cursorCell_ = PickCell(&cell) ? cell : POINT{-1, -1};
    }
  } else {
    g_bLeftDrag = false;
  }
}

void CEditorView::OnLButtonUp(std::uint32_t keys, POINT client) {
  if (g_pPickLock != nullptr || !g_bLeftDrag) return;
  g_bLeftDrag = false;
  if (!ToolActive()) return;
  CEditTool* tool = g_pCurrentEditTool;
  POINT at = client;
  if ((tool->flags & kEditToolCellInput) != 0) {
    POINT cell = client;
    at = PickCell(&cell) ? cell : POINT{-1, -1};
  }
  tool->OnLButtonUpEx(this, &client, at.x, at.y, WithAlt(keys), InsideClient(at));
}

void CEditorView::OnRButtonDown(std::uint32_t keys) {
  if (g_pPickLock != nullptr) return;
  // With no active tool, a right click only brings back the default tool.
  if (!ToolActive()) {
    EditorViewPalette().SelectTool(kEditorDefaultTool, this);
    return;
  }
  g_bRightDrag = true;
  CEditTool* tool = g_pCurrentEditTool;
  if (tool->rightBusy != 0) return;
  GetCursorPos(&g_ptLastCursor);
  g_bRightDrag = false;
  POINT client = g_ptLastCursor;
  ScreenToClient(window_, &client);
  cursorCell_ = client;
  if ((tool->flags & kEditToolCellInput) != 0) {
    POINT cell = client;
    cursorCell_ = PickCell(&cell) ? cell : POINT{-1, -1};
  }
  const std::int32_t answer =
      tool->OnRButtonDownEx(this, &client, cursorCell_.x, cursorCell_.y, WithAlt(keys), InsideClient(client));
  // The tool's answer decides what becomes of the drags: end the left one, start a right one, or
  // leave the tool altogether.
  switch (answer) {
    case kEditRightReleaseLeft:
      if (g_bLeftDrag) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once, and
        // with the flag still set the tool would get a left button-up.
        g_bLeftDrag = false;
        ReleaseCapture();
      }
      break;
    case kEditRightCapture:
      g_bRightDrag = true;
      // The mouse is already captured for the left drag, so the right drag takes it over; clearing
      // the left flag keeps the later left release from reaching the tool.
      if (g_bLeftDrag)
        g_bLeftDrag = false;
      else
        SetCapture(window_);
      if ((tool->flags & kEditToolCellChangeMoves) != 0) {
        POINT cell = client;
        cursorCell_ = PickCell(&cell) ? cell : POINT{-1, -1};
      }
      break;
    case kEditRightNotHandled:
      // A click the tool does not want cancels the hook's running drag first and then goes back to
      // the default tool.
      if (g_pViewMouseHook != nullptr && g_pViewMouseHook->active) g_pViewMouseHook->CancelDrag();
      EditorViewPalette().SelectTool(kEditorDefaultTool, this);
      break;
    default:
      break;
  }
}

void CEditorView::OnRButtonUp(std::uint32_t keys) {
  if (g_pPickLock != nullptr || !g_bRightDrag) return;
  g_bRightDrag = false;
  if (!ToolActive()) return;
  CEditTool* tool = g_pCurrentEditTool;
  POINT client{};
  GetCursorPos(&client);
  ScreenToClient(window_, &client);
  POINT at = client;
  if ((tool->flags & kEditToolCellInput) != 0) {
    POINT cell = client;
    at = PickCell(&cell) ? cell : POINT{-1, -1};
  }
  tool->OnRButtonUpEx(this, &client, at.x, at.y, WithAlt(keys), InsideClient(at));
}

void CEditorView::OnMouseLeave() {
  if (g_pPickLock != nullptr) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(window_, &cursor);
  // A leave message can arrive while the cursor is still inside, and then nothing is reported.
  if (!IsActive() || InsideClient(cursor) || !ToolActive()) return;
  cursorCell_ = POINT{-1, -1};
  if (g_pViewMouseHook != nullptr && g_pViewMouseHook->OnMouseLeave(this)) return;
  g_pCurrentEditTool->OnMouseLeave(this);
}

// Button states are left out: only Shift and Ctrl are read here, and OnMouseMove adds Alt.
void CEditorView::SimulateMouseMove() {
  std::uint32_t keys = 0;
  if (GetAsyncKeyState(VK_SHIFT) < 0) keys |= kEditKeyShift;
  if (GetAsyncKeyState(VK_CONTROL) < 0) keys |= kEditKeyCtrl;
  OnMouseMove(keys, true);
}

// Repeats the last mouse move with no movement and then draws a full frame. This keeps the cell
// and the tool in step when the map or camera moves under a cursor at rest. Every path ends in
// Render(true).
void CEditorView::RefreshCursorCell() {
  // The arrow keys pan while the view has the focus.
  if (window_ != nullptr && GetFocus() == window_) PanByArrowKeys(this);
  if (ToolActive() && window_ != nullptr) {
    POINT client{};
    if (g_pViewMouseHook != nullptr && g_pViewMouseHook->active) {
      client = g_pViewMouseHook->pinned;
    } else {
      GetCursorPos(&client);
    }
    ScreenToClient(window_, &client);
    if (InsideClient(client)) {
      delta_ = POINT{0, 0};
      std::uint32_t keys = 0;
      if (GetAsyncKeyState(VK_SHIFT) < 0) keys |= kEditKeyShift;
      if (GetAsyncKeyState(VK_CONTROL) < 0) keys |= kEditKeyCtrl;
      if (GetAsyncKeyState(VK_LBUTTON) < 0) keys |= kEditKeyLeftButton;
      if (GetAsyncKeyState(VK_RBUTTON) < 0) keys |= kEditKeyRightButton;
      keys = WithAlt(keys);
      // When the hook takes the move, the lock and the tool are passed over, but the frame is
      // still drawn.
      if (g_pViewMouseHook == nullptr || !g_pViewMouseHook->OnMouseMove(this, 0, 0, 0, 0, keys, true)) {
        if (g_pPickLock != nullptr) {
          g_pPickLock->OnMouseMove(this, &client, 0, 0, 0, 0, keys, true);
          // The lock answers in screen coordinates, so its point is converted before the cell is
          // picked.
          client = g_pPickLock->screenPoint;
          ScreenToClient(window_, &client);
        }
        POINT cell = client;
        if ((g_pCurrentEditTool->flags & kEditToolCellInput) != 0)
          cursorCell_ = PickCell(&cell) ? cell : POINT{-1, -1};
        else
          cursorCell_ = client;
        g_pCurrentEditTool->OnMouseMoveEx(this, &client, cursorCell_.x, cursorCell_.y, 0, 0, keys, true);
      }
      Render(true);
      RequestLeave();
      return;
    }
    // The cursor is outside the view: the cell is forgotten and the leave reported, except under a
    // lock, which keeps its own position.
    if (g_pPickLock == nullptr) {
      cursorCell_ = POINT{-1, -1};
      if (g_pViewMouseHook == nullptr || !g_pViewMouseHook->OnMouseLeave(this))
        g_pCurrentEditTool->OnMouseLeave(this);
    }
  }
  Render(true);
}

LRESULT CEditorView::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<CEditorView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (view == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  // The casts to SHORT keep the sign: during a capture the cursor may be left of the window, and
  // 0xFFFE has to become -2, not 65534.
  const POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  const std::uint32_t keys = static_cast<std::uint32_t>(wParam);
  switch (message) {
    case WM_SIZE: {
      // Saved before the update. The first real size, coming after an empty viewport, asks for no
      // forced frame; a later one does. A size of 0, as when minimized, draws nothing.
      RECT before = view->viewport_;
      view->UpdateViewport();
      if (view->IsActive() && LOWORD(lParam) != 0 && HIWORD(lParam) != 0)
        view->Render(before.right > before.left && before.bottom > before.top);
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint marks the area as painted; without it Windows would keep sending WM_PAINT.
      BeginPaint(window, &paint);
      view->Render(false);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      // Closing the document (when the user agrees) destroys the window.
      if (view->document_ != nullptr) view->document_->QuerySaveChanges(true, false, false);
      // Returned directly, since the default handling would destroy the window even when the user
      // refuses, and the view may no longer exist after the call above.
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (g_pCurrentEditTool != nullptr) g_pCurrentEditTool->OnKeyDown(view, static_cast<UINT>(wParam));
      // The key goes on to the default procedure as well, so system keys such as Alt+F4 keep
      // working.
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (g_pCurrentEditTool != nullptr) g_pCurrentEditTool->OnKeyUp(view, static_cast<UINT>(wParam));
      break;
    case WM_MOUSEMOVE:
      view->OnMouseMove(keys, false);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(window);
      view->OnLButtonDown(keys, point, message == WM_LBUTTONDBLCLK);
      break;
    case WM_LBUTTONUP:
      if (g_bLeftDrag) {
        // With the capture held, releasing it sends WM_CAPTURECHANGED, and the button-up is
        // handled there. This way a normal release and a capture taken by another window end a
        // drag by the same path.
        if (GetCapture() == window)
          ReleaseCapture();
        else
          view->OnLButtonUp(keys, point);
      }
      break;
    case WM_RBUTTONDOWN:
      SetFocus(window);
      view->OnRButtonDown(keys);
      break;
    case WM_RBUTTONUP:
      if (g_bRightDrag) {
        if (GetCapture() == window)
          ReleaseCapture();
        else
          view->OnRButtonUp(keys);
      }
      break;
    case WM_CAPTURECHANGED: {
      POINT client{};
      // This message carries no position, so the cursor is asked for it, and no key states are
      // passed on.
      GetCursorPos(&client);
      ScreenToClient(window, &client);
      if (g_bLeftDrag || (g_pPickLock != nullptr && g_pPickLock->active)) view->OnLButtonUp(0, client);
      if (g_bRightDrag) view->OnRButtonUp(0);
      if (g_pCurrentEditTool != nullptr) g_pCurrentEditTool->OnCaptureChanged(view);
      break;
    }
    case WM_MDIACTIVATE:
      // Windows sends this to both children: lParam names the one being activated and wParam the
      // one being deactivated.
      if (reinterpret_cast<HWND>(lParam) == window)
        view->Activate();
      else if (reinterpret_cast<HWND>(wParam) == window)
        view->OnMdiDeactivate();
      break;
    case WM_MOUSELEAVE:
      view->OnMouseLeave();
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
