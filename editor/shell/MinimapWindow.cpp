// The minimap window: dialog 233 of the class "Minimap" in the main
// window's top-right corner, its square picture of the active view's map
// (a top-down 32-bit DIB section copied to the window with BitBlt), the
// seven layer buttons, the camera moves by click and drag, and the texture
// preview drawn through a swap chain of the shared device into a child
// window of the same square.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ControlKit.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "engine/camera/W3Camera.h"
#include "editor/tools/UnitPlacing.h"
#include "editor/terrain/Texturing.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"

// The preview's swap chain, kept through device resets.
class CMinimapToolPreview final : public CW3DeviceResource {
 public:
  // Registers with the device at once but makes no chain yet; CreatePreview calls
  // RestoreDeviceData for that and deletes the object again when it fails. Device and window are
  // borrowed, so both must outlive this object.
  CMinimapToolPreview(CW3Device* device, HWND window, int side) : device_(device), window_(window), side_(side) {
    device_->AddResource(this);
  }
  // The chain goes first, then the object leaves the device's resource list, which would otherwise
  // keep a pointer to a deleted resource.
  ~CMinimapToolPreview() {
    ReleaseDeviceData();
    device_->RemoveResource(this);
  }
  DWORD ReleaseDeviceData() override {
    if (chain_ != nullptr) chain_->Release();
    chain_ = nullptr;
    return XXX_OK;
  }
  DWORD RestoreDeviceData() override {
    // Releasing first lets this be called while a chain exists: the old one is given back before
    // chain_ is overwritten.
    ReleaseDeviceData();
    return device_->CreateSwapChain(&chain_, window_, side_, side_);
  }
  CW3Device* device_;
  HWND window_;
  int side_;
  // Null after a release; DrawPreview tests it, so a paint that arrives while the chain is gone
  // draws nothing.
  IDirect3DSwapChain9* chain_ = nullptr;
  // The GetTickCount value of the last TickPreview that got through, whether it drew a frame or
  // only presented one.
  DWORD lastDrawn_ = 0;
};

namespace {

constexpr char kMinimapClass[] = "Minimap";
// One mask per button, in the order of the control ids from kMinimapButtonFirst. Two masks hold
// several bits: UpdateControls checks such a button when any of its bits is set, while
// TakeButtonFlags writes all of them.
constexpr DWORD kButtonBits[kMinimapButtonCount] = {0x10, 0x08, 0x802, 0x20, 0x04, 0x18481, 0x40};
// One row per button and a blank last row, since WXBindControls is given no count.
SWXControlBinding g_MinimapRows[kMinimapButtonCount + 1];
// The terrain tool's chosen texture and the entity tool's chosen model, as
// the active view loads and draws them.
class CToolPreviewSource final : public IMinimapPreviewSource {
 public:
  CW3Texture* PreviewTexture() override {
    return g_pActiveView != nullptr ? g_pActiveView->GroundTexture(TerrainTexturingTool().ChosenTexture()) : nullptr;
  }
  CW3Object* PreviewModel() override { return UnitPlacingTool().ChosenModel(g_pActiveView); }
};

CToolPreviewSource g_ToolPreviewSource;
// Null selects the built-in source above. The pointer is borrowed, so whoever sets it must reset
// it before the source dies.
IMinimapPreviewSource* g_pPreviewSource = nullptr;

IMinimapPreviewSource& PreviewSource() {
  return g_pPreviewSource != nullptr ? *g_pPreviewSource : g_ToolPreviewSource;
}

// The model preview's light: one directional light of full colour along
// the camera's view direction.
D3DLIGHT9 PreviewLight(CW3Camera& camera) {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  // The view matrix's third column is the camera's forward axis.
  const D3DXMATRIX& view = camera.GetViewMatrix();
  D3DXVECTOR3 direction(view._13, view._23, view._33);
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // A zero vector is left as it is, which avoids dividing by zero.
  if (length > 0.0f) direction = direction * (1.0f / length);
  light.Direction = {direction.x, direction.y, direction.z};
  return light;
}

// May be null; Flags then falls back to a constant and TakeButtonFlags stores nothing.
SSettingValue* FlagSetting() { return EditorSetting(10, 190); }

LRESULT MinimapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The preview child paints by presenting the frame already drawn and hands its mouse messages to
// the parent, so a click on the preview reaches MinimapProc just like a click on the picture.
LRESULT PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    // The empty BeginPaint and EndPaint pair validates the window; without it Windows would keep
    // sending WM_PAINT.
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    EditorMinimap().DrawPreview(false);
    return 0;
  }
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    // The preview square passes the mouse to the minimap beneath it.
    POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    // The coordinates are relative to the child and must become the parent's before MinimapProc
    // reads them.
    MapWindowPoints(window, GetParent(window), &at, 1);
    return SendMessageA(GetParent(window), message, wParam, MAKELPARAM(at.x, at.y));
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Tests a client point against the drawn area centred in the square. The right and bottom edges
// are excluded: with side and drawn width both 256, x from 0 to 255 is inside and 256 is not.
bool InsideDrawn(const CMinimapWnd& minimap, int x, int y) {
  const int left = (minimap.m_nSide - minimap.m_nDrawnWidth) >> 1;
  const int top = (minimap.m_nSide - minimap.m_nDrawnHeight) >> 1;
  return x >= left && x < left + minimap.m_nDrawnWidth && y >= top && y < top + minimap.m_nDrawnHeight;
}

}  // namespace

void SetMinimapPreviewSource(IMinimapPreviewSource* source) { g_pPreviewSource = source; }

// Takes a control id, not an index; an id outside the button range gives 0.
DWORD MinimapButtonBits(int button) {
  const int index = button - kMinimapButtonFirst;
  return index >= 0 && index < kMinimapButtonCount ? kButtonBits[index] : 0;
}

DWORD CMinimapWnd::Flags() {
  const SSettingValue* value = FlagSetting();
  // The fallback checks every button but the last: the seven masks together make 0x18CFF, and
  // 0x18CBF is that without 0x40.
  return value != nullptr ? value->number : 0x18CBFu;
}

// Registers the window class before making the dialog, whose template names it; no dialog
// procedure is passed, so MinimapProc receives the messages as the class's own procedure. The
// preview child is made here too, but its swap chain waits for CreatePreview.
bool CMinimapWnd::Create() {
  for (int i = 0; i < kMinimapButtonCount; ++i) {
    SWXControlBinding row;
    row.id = kMinimapButtonFirst + i;
    row.decimals = static_cast<std::uint16_t>(19 + i);
    row.valueType = 66;
    g_MinimapRows[i] = row;
  }
  g_MinimapRows[kMinimapButtonCount] = SWXControlBinding();
  WNDCLASSA cls{};
  cls.lpfnWndProc = MinimapProc;
  cls.cbWndExtra = 30;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = kMinimapClass;
  if (RegisterClassA(&cls) == 0) {
    EditorStartupFailed(EditorLastErrorCode());
    return false;
  }
  m_hWnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kEditorMinimapDialog), EditorMainWindow(),
                              nullptr, 0);
  if (m_hWnd == nullptr || !WXBindControls(m_hWnd, g_MinimapRows)) {
    EditorStartupFailed(EditorLastErrorCode());
    return false;
  }
  // The square picture on the left, the buttons in a column beside it.
  const int side = static_cast<int>(kMinimapSide);
  MoveWindow(m_hWnd, 0, 0, kEditorMinimapWidth, side, FALSE);
  // A pitch of 24 with a height of 22 leaves two pixels between buttons, and the width ends one
  // pixel before the window's right edge.
  for (int i = 0; i < kMinimapButtonCount; ++i)
    if (HWND button = GetDlgItem(m_hWnd, kMinimapButtonFirst + i))
      MoveWindow(button, side + 2, 1 + 24 * i, kEditorMinimapWidth - side - 3, 22, FALSE);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // Taken from the client height after the move, so the picture, the preview child and the swap
  // chain share one real size.
  m_nSide = client.bottom - client.top;
  if (m_nSide > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_nSide;
    // A negative height makes the section top-down, so m_pPixels starts at the top row and row y
    // begins at y * m_nSide.
    info.bmiHeader.biHeight = -m_nSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_hPicture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pPixels = static_cast<DWORD*>(bits);
    m_nDrawnWidth = m_nDrawnHeight = m_nSide;
  }
  cls = WNDCLASSA{};
  cls.lpfnWndProc = PreviewProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  cls.lpszClassName = kMinimapPreviewClass;
  RegisterClassA(&cls);
  XxxMarkGlSurfaceClass(kMinimapPreviewClass, true);
  // Made without WS_VISIBLE, so it stays hidden until SetPreviewMode shows it.
  m_hPreview = CreateWindowExA(0, kMinimapPreviewClass, nullptr, WS_CHILD, 0, 0, m_nSide, m_nSide, m_hWnd, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  UpdateControls();
  return true;
}

// Can be called again: the old preview is deleted before a new one is made for the same window. On
// false m_pPreview stays null, and toggling a preview on then falls back to the map picture.
bool CMinimapWnd::CreatePreview() {
  delete m_pPreview;
  m_pPreview = nullptr;
  CW3Device* device = CEditorView::Device();
  if (device == nullptr || m_hPreview == nullptr || m_nSide <= 0) return false;
  auto* preview = new CMinimapToolPreview(device, m_hPreview, m_nSide);
  if (XxxFailed(preview->RestoreDeviceData())) {
    delete preview;
    return false;
  }
  m_pPreview = preview;
  return true;
}

// Blanks the picture to the workspace colour and sets the buttons from the flags. Update also uses
// it when there is no map to show.
void CMinimapWnd::UpdateControls() {
  if (m_pPixels != nullptr) {
    const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    // A COLORREF keeps red in the low byte while the DIB keeps blue there, so the two are swapped:
    // 0x00C0A080 becomes 0x0080A0C0.
    const DWORD pixel = ((workspace & 0xFF) << 16) | (workspace & 0xFF00) | ((workspace >> 16) & 0xFF);
    std::fill(m_pPixels, m_pPixels + m_nSide * m_nSide, pixel);
  }
  if (m_hWnd == nullptr) return;
  const DWORD flags = Flags();
  for (int i = 0; i < kMinimapButtonCount; ++i)
    CheckDlgButton(m_hWnd, kMinimapButtonFirst + i, (flags & kButtonBits[i]) != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Builds the flags from zero, so a stored bit that belongs to no checked button is dropped.
void CMinimapWnd::TakeButtonFlags() {
  DWORD flags = 0;
  for (int i = 0; i < kMinimapButtonCount; ++i)
    if (IsDlgButtonChecked(m_hWnd, kMinimapButtonFirst + i) == BST_CHECKED) flags |= kButtonBits[i];
  if (SSettingValue* value = FlagSetting()) value->number = flags;
}

void CMinimapWnd::Reposition() {
  if (m_hWnd == nullptr) return;
  RECT rect;
  GetMinimapRect(&rect);
  MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// The preview goes before the windows because its chain presents into the child. The child dies
// with its parent, and the classes are unregistered last, since that fails while a window of the
// class exists.
void CMinimapWnd::Destroy() {
  delete m_pPreview;
  m_pPreview = nullptr;
  if (m_hPicture != nullptr) DeleteObject(m_hPicture);
  m_hPicture = nullptr;
  m_pPixels = nullptr;
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  m_hPreview = nullptr;
  m_nPreviewMode = 0;
  m_bDragging = false;
  XxxMarkGlSurfaceClass(kMinimapPreviewClass, false);
  UnregisterClassA(kMinimapPreviewClass, GetModuleHandleA(nullptr));
  UnregisterClassA(kMinimapClass, GetModuleHandleA(nullptr));
}

void CMinimapWnd::Update(CEditorView* view, bool full) {
  // Remembered before the early return, so a full redraw asked for while the bar is hidden happens
  // at the next picture update.
  if (full) m_bFullPending = true;
  if (m_hWnd == nullptr || !EditorBarShown(kBarMinimap)) return;
  if (view == nullptr || view->GetMap() == nullptr) {
    UpdateControls();
  } else if (m_nPreviewMode != 0) {
    // TickPreview makes the same test of 22 milliseconds; here it spares the call.
    if (m_pPreview != nullptr && GetTickCount() - m_pPreview->lastDrawn_ > 21) TickPreview(true);
  } else if (m_pPixels != nullptr) {
    CMap* map = view->GetMap();
    W3Minimap& minimap = map->GetMinimap();
    // The minimap belongs to the map, so one that has not been shown at this size must be rebuilt.
    // If that fails, the pending full redraw is kept for the next call.
    if (minimap.GetWidth() != m_nSide || minimap.GetHeight() != m_nSide) {
      minimap.Release();
      if (minimap.Create(map, m_nSide, m_nSide, 1) != XXX_OK) return;
    }
    // Four ground corners as pairs of numbers; the loop below turns them into the float cells that
    // SetViewCorners takes.
    INT corners[8] = {};
    RECT viewport = view->Viewport();
    view->Camera().GetGroundCorners(corners, &viewport, map->m_fLowestHeight, map->m_fHighestHeight);
    float cells[4][2];
    for (int i = 0; i < 4; ++i) {
      cells[i][0] = static_cast<float>(corners[2 * i]);
      cells[i][1] = static_cast<float>(corners[2 * i + 1]);
    }
    minimap.SetViewCorners(cells);
    if (m_bFullPending) minimap.Invalidate();
    m_bFullPending = false;
    std::fill(m_pPixels, m_pPixels + m_nSide * m_nSide, 0u);
    m_nDrawnWidth = m_nDrawnHeight = m_nSide;
    // The pitch is 4 * m_nSide bytes because 32-bit rows need no padding.
    minimap.Update(m_pPixels, m_nSide, m_nSide, static_cast<LONG>(4 * m_nSide), D3DFMT_X8R8G8B8,
                   Flags() | MINIMAP_VIEW, nullptr);
  }
  // The background is not erased, which avoids flicker; UpdateWindow then paints at once instead
  // of waiting for the message queue.
  InvalidateRect(m_hWnd, nullptr, FALSE);
  UpdateWindow(m_hWnd);
}

void CMinimapWnd::SetPreviewMode(int mode, bool toggle) {
  // Toggling the mode already shown, or any mode without a swap chain, returns to the map picture.
  if (toggle && (mode == m_nPreviewMode || m_pPreview == nullptr)) mode = 0;
  if (mode == m_nPreviewMode) return;
  m_nPreviewMode = mode;
  if (m_hPreview != nullptr) ShowWindow(m_hPreview, mode != 0 ? SW_SHOW : SW_HIDE);
  Update(g_pActiveView, false);
}

void CMinimapWnd::MoveCamera(CEditorView* view, int x, int y) {
  if (view == nullptr || view->GetMap() == nullptr || m_nDrawnWidth <= 0 || m_nDrawnHeight <= 0) return;
  CMap* map = view->GetMap();
  // Example: side 200 and drawn width 120 give a left margin of 40, so x = 170 becomes 130 and is
  // clamped to 119. The clamp lets a drag that leaves the picture go on along its edge.
  int px = x - ((m_nSide - m_nDrawnWidth) >> 1);
  int py = y - ((m_nSide - m_nDrawnHeight) >> 1);
  px = std::clamp(px, 0, m_nDrawnWidth - 1);
  py = std::clamp(py, 0, m_nDrawnHeight - 1);
  SMinimapProjection projection{};
  const SMinimapRect mapRect{0, 0, map->m_iWidth, map->m_iHeight};
  const SMinimapRect drawn{0, 0, m_nDrawnWidth, m_nDrawnHeight};
  BuildMinimapProjection(map, mapRect, drawn, &projection);
  // The projection takes the drawn area's pixels to map cells.
  const float mx = static_cast<float>(px) * projection.Sx() + projection.Ox();
  const float mz = static_cast<float>(py) * projection.Sy() + projection.Oy();
  CW3Camera& camera = view->Camera();
  // An unchanged target skips the render, which a drag would otherwise repeat while the pointer is
  // held against an edge.
  if (camera.m_vTarget.x == mx && camera.m_vTarget.z == mz) return;
  camera.SetGroundPosition(mx, mz);
  view->UpdateViewport();
  view->Render(true);
}

// A full draw renders a new frame into the chain and shows it; otherwise the chain is presented
// again without rendering. A mode whose texture or model is missing still gives a black frame.
void CMinimapWnd::DrawPreview(bool full) {
  if (m_pPreview == nullptr || m_pPreview->chain_ == nullptr) return;
  CW3Device* device = m_pPreview->device_;
  const RECT square{0, 0, m_nSide, m_nSide};
  if (full) {
    if (XxxFailed(device->BeginFrame(0xFF000000u, nullptr, m_pPreview->chain_))) return;
    if (m_nPreviewMode == 1) {
      if (CW3Texture* texture = PreviewSource().PreviewTexture()) {
        device->SetMipFiltering(true, -1.3f);
        device->DrawQuad2D(texture, &square, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 1);
        // The device is shared with the views, so the filter setting is put back before the frame
        // ends.
        device->SetMipFiltering(false, 0.0f);
      }
    } else if (m_nPreviewMode == 2) {
      if (CW3Object* model = PreviewSource().PreviewModel()) DrawPreviewModel(device, model);
    }
    device->EndFrame(&square, &square, m_pPreview->chain_, TRUE, m_hPreview);
    return;
  }
  m_pPreview->chain_->Present(&square, &square, m_hPreview, nullptr, 0);
}

// Runs between DrawPreview's BeginFrame and EndFrame; camera, light and blend states must be set
// before the model is drawn.
void CMinimapWnd::DrawPreviewModel(CW3Device* device, CW3Object* model) {
  // A camera of its own over the origin at zoom 10, square.
  CW3Camera camera;
  camera.m_bLimitsEnabled = FALSE;
  camera.m_fAspect = 1.0f;
  camera.SetGroundPosition(0.0f, 0.0f);
  camera.SetDistance(10.0f);
  device->SetCamera(&camera);
  const D3DLIGHT9 light = PreviewLight(camera);
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->Set3DBlendStates();
  device->SetMipFiltering(true, -1.3f);
  // 30 frames a second, wrapped by the animation's length.
  LONG frame = static_cast<LONG>(std::lround(static_cast<double>(GetTickCount()) * 0.03));
  const LONG count = model->GetAnimFrameCount(0);
  // Frames run from 0 to count inclusive: at tick 10000 the frame is 300, and with a count of 89
  // it wraps to 300 % 90 = 30. A count of 0 skips the division.
  if (count > 0) frame %= count + 1;
  model->SetAnimFrame(0, frame, static_cast<LONG>(GetTickCount()));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  model->Draw(identity, 0xFFFFFFFFu, 1.0f, 1.0f);
  device->SetMipFiltering(false, 0.0f);
}

IDirect3DSwapChain9* CMinimapWnd::PreviewSwapChain() const {
  return m_pPreview != nullptr ? m_pPreview->chain_ : nullptr;
}

void CMinimapWnd::TickPreview(bool full) {
  if (m_pPreview == nullptr) return;
  const DWORD now = GetTickCount();
  // Only full draws are held back. The unsigned difference stays right when the tick count wraps:
  // from 0xFFFFFFF0 to 0x10 is 32 milliseconds.
  if (full && now - m_pPreview->lastDrawn_ < 22) return;
  m_pPreview->lastDrawn_ = now;
  DrawPreview(full);
}

namespace {

LRESULT MinimapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMinimapWnd& minimap = EditorMinimap();
  // Signed, because with the mouse captured the pointer can be left of or above the window.
  const int x = static_cast<SHORT>(LOWORD(lParam));
  const int y = static_cast<SHORT>(HIWORD(lParam));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      if (minimap.m_nPreviewMode == 0) {
        if (minimap.m_hPicture != nullptr) {
          HDC memory = CreateCompatibleDC(dc);
          HGDIOBJ old = SelectObject(memory, minimap.m_hPicture);
          BitBlt(dc, 0, 0, minimap.m_nSide, minimap.m_nSide, memory, 0, 0, SRCCOPY);
          // The picture must be deselected before the memory DC goes, as DeleteObject in Destroy
          // fails on a bitmap still selected into a DC.
          SelectObject(memory, old);
          DeleteDC(memory);
        }
      } else {
        minimap.TickPreview(false);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= kMinimapButtonFirst && id < kMinimapButtonFirst + kMinimapButtonCount) {
        minimap.TakeButtonFlags();
        minimap.Update(g_pActiveView, true);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (g_pActiveView == nullptr) return 0;
      // Kept in screen coordinates, so that WM_MOUSEMOVE can ignore messages sent without any real
      // movement.
      GetCursorPos(&minimap.m_ptLast);
      if (!InsideDrawn(minimap, x, y)) return 0;
      minimap.m_bDragging = true;
      // A click on a preview brings the map picture back and moves the camera in the same step.
      if (minimap.m_nPreviewMode != 0) minimap.SetPreviewMode(0, false);
      SetCapture(window);
      minimap.MoveCamera(g_pActiveView, x, y);
      return 0;
    case WM_MOUSEMOVE: {
      if (!minimap.m_bDragging || g_pActiveView == nullptr) return 0;
      POINT cursor{};
      GetCursorPos(&cursor);
      if (cursor.x == minimap.m_ptLast.x && cursor.y == minimap.m_ptLast.y) return 0;
      minimap.m_ptLast = cursor;
      minimap.MoveCamera(g_pActiveView, x, y);
      return 0;
    }
    case WM_LBUTTONUP:
      // Releasing the capture sends WM_CAPTURECHANGED, where the drag flag is cleared; losing the
      // capture to another window ends the drag the same way.
      if (minimap.m_bDragging) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      minimap.m_bDragging = false;
      return 0;
    case WM_RBUTTONDOWN:
      ShowWindowMenu(window);
      return 0;
    default:
      return DefDlgProcA(window, message, wParam, lParam);
  }
}

}  // namespace
