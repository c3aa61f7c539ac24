/*
 * Builds the render window, the Direct3D device and the shared interface resources, draws each
 * frame, pumps the thread's messages and takes everything down again. GuiInit publishes the single
 * instance in g_pGui, then lets it create the window, device, caches, textures, cursor and first
 * desktop in that order, since each step uses the ones before. A main loop is expected to call
 * GuiPumpMessages until it returns false and GuiRenderFrame in between. Messages reach the
 * instance through a pointer kept in the window's user data. The fade level, the saved
 * screen-saver switch and the draw target are globals outside the instance.
 */
#include "gui/Gui.h"

#include <algorithm>
#include <new>

#include "core/containers/XxxCharConversion.h"
#include "core/errors/XxxException.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3Texture.h"
#include "core/system/Measure.h"
#include "files/TextTable.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDebugMonitor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDiskSource.h"
#include "gui/GuiFont.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiTextureCache.h"
#include "gui/editor/GuiEditor.h"
#include "gui/GuiToolTip.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32ProcessSignals.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"

Gui* g_pGui = nullptr;
BYTE g_byGuiFadeLevel = 0;

// Entries are x, y, width and height in texels. LoadBuiltinTextures cuts pieces 1 to 49 out of the
// built-in texture with them and leaves entry 0 uncut. Pieces 43 to 49 share one rectangle, so a
// change to that area of the picture shows in all seven.
const SGuiPieceRect g_GuiPieceRects[GUI_PIECE_COUNT] = {
    {0, 0, 256, 256},    {68, 170, 32, 32},  {34, 102, 32, 32}, {68, 102, 32, 32}, {102, 102, 32, 32},
    {136, 102, 32, 32},  {0, 136, 32, 32},   {34, 136, 32, 32}, {68, 136, 32, 32}, {102, 136, 32, 32},
    {136, 136, 32, 32},  {0, 170, 32, 32},   {34, 170, 32, 32}, {0, 102, 32, 32},  {0, 0, 16, 16},
    {0, 17, 16, 16},     {0, 34, 16, 16},    {0, 51, 16, 16},   {120, 86, 2, 2},   {128, 86, 2, 2},
    {17, 0, 16, 16},     {17, 17, 16, 16},   {17, 34, 16, 16},  {34, 0, 16, 16},   {34, 17, 16, 16},
    {34, 34, 16, 16},    {34, 68, 11, 21},   {68, 68, 11, 21},  {102, 68, 11, 21}, {0, 68, 16, 16},
    {0, 85, 16, 16},     {153, 85, 16, 16},  {136, 68, 16, 16}, {153, 68, 16, 16}, {85, 85, 16, 14},
    {103, 86, 2, 2},     {51, 0, 64, 64},    {119, 0, 64, 64},  {103, 94, 2, 2},   {110, 85, 2, 2},
    {118, 94, 2, 2},     {17, 51, 16, 16},   {17, 68, 16, 16},  {17, 85, 16, 16},  {17, 85, 16, 16},
    {17, 85, 16, 16},    {17, 85, 16, 16},   {17, 85, 16, 16},  {17, 85, 16, 16},  {17, 85, 16, 16},
};

namespace {

// The screen-saver switch read when the GUI was constructed.
BOOL g_bSavedScreenSaver = TRUE;

PFNGUISLEEP g_pfnSleep = nullptr;

void SleepFor(DWORD milliseconds) {
  if (g_pfnSleep != nullptr) {
    g_pfnSleep(milliseconds);
  } else {
    Sleep(milliseconds);
  }
}

// The group of the built-in texture in the device's texture table.
constexpr INT kBuiltinGroup = GUI_TEXTURE_GROUP_BUILTIN;
// Load flags of the GUI's textures.
constexpr INT kGuiLoadFlags = 6;

}  // namespace

// The mask 0x1FFF0000 covers the facility bits, so a value that is already a status passes
// unchanged and folding twice does no harm. For example, 5 becomes 0x80070005, and 0x80070005
// stays as it is.
DWORD GuiFoldWin32Error(DWORD error) {
  if (error == 0) return 0;
  if ((error & 0x1FFF0000u) != 0) return error;
  return 0x80070000u | error;
}

void GuiSetSleepFunction(PFNGUISLEEP sleep) { g_pfnSleep = sleep; }

// ---- construction and destruction ------------------------------------------

Gui::Gui() {
  // When the system call fails, the saved switch keeps its earlier value, TRUE at program start.
  BOOL active = TRUE;
  if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) g_bSavedScreenSaver = active;
}

// Tears down in dependency order: users of textures go before the caches, the caches before the
// device, and the device before the display that created it. It also runs on a GUI whose
// CreateWindow stopped half way, so every member may still be null here.
Gui::~Gui() {
  // The editor's windows leave the desktops before those go.
  delete m_pEditor;
  m_pEditor = nullptr;
  GuiResetInteraction();
  delete m_pLocalization;
  m_pLocalization = nullptr;
  // The desktops and the cached textures go while the device still holds
  // their Direct3D objects.
  for (CGuiDesktop* desktop : m_AllDesktops) delete desktop;
  // m_AllDesktops owns the desktops, including those already taken out of m_Desktops. The second
  // list is therefore just cleared, as deleting through it too would free the same objects twice.
  m_AllDesktops.clear();
  m_Desktops.clear();
  m_pActiveDesktop = nullptr;
  delete m_pCursor;
  m_pCursor = nullptr;
  GuiReleaseControlTextures();
  // The global pointer is cleared only while it still names this GUI's manager, so one installed
  // by someone else stays in place. The texture cache below is treated the same way.
  if (GuiGetFontManager() == m_pFontManager) GuiSetFontManager(nullptr);
  delete m_pFontManager;
  m_pFontManager = nullptr;
  ReleaseBuiltinTextures();
  if (GuiGetTextureCache() == m_pTextureCache) GuiSetTextureCache(nullptr);
  delete m_pTextureCache;
  m_pTextureCache = nullptr;
  SGuiDrawTarget& target = GuiDrawTarget();
  // The draw target holds unowned pointers to the device and the pieces. It has to be compared and
  // wiped before m_pDevice is deleted and set to null.
  if (target.pDevice == m_pDevice) target = SGuiDrawTarget{};
  if (m_pDevice != nullptr) {
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
  delete m_pDisplay;
  m_pDisplay = nullptr;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, g_bSavedScreenSaver ? 1 : 0, nullptr, 0);
  if (g_pGui == this) g_pGui = nullptr;
  if (m_hWindow != nullptr) {
    // The back-pointer is cleared before DestroyWindow because that call sends messages
    // synchronously. GuiWindowProc then finds null and uses the default handling instead of
    // entering an object that is being destroyed.
    if (GetWindowLongPtrA(m_hWindow, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
      SetWindowLongPtrA(m_hWindow, GWLP_USERDATA, 0);
    }
    // An adopted window is left standing for whoever made it.
    if (m_bOwnWindow) DestroyWindow(m_hWindow);
    m_hWindow = nullptr;
  }
  // The animator is a member of this object, so it must be unregistered before the object's memory
  // goes away.
  GuiRemoveAnimator(&m_FadeAnimator);
  delete m_pEndRenderMeasure;
  m_pEndRenderMeasure = nullptr;
  delete m_pPaintMeasure;
  m_pPaintMeasure = nullptr;
  m_pDiskSource.reset();
}

// On failure this returns at once and leaves whatever was already made in the members; GuiInit
// then deletes the GUI, and the destructor frees those parts.
DWORD Gui::CreateWindow(bool unicode, CResourceSource* provider, HWND window, HINSTANCE instance, const char* title,
                        INT titleLength, HICON icon) {
  m_bUnicode = unicode;
  if (window != nullptr) {
    m_hWindow = window;
    m_bOwnWindow = false;
  } else {
    // A null title or a negative length counts as an empty title, so the conversions below get a
    // usable length.
    if (title == nullptr || titleLength < 0) titleLength = 0;
    // A class left by an earlier GUI of this process is used again: only a
    // window that cannot be made fails.
    if (unicode) {
      CXxxString wideClass;
      XxxUtf8ToWide(GUI_WINDOW_CLASS, static_cast<int>(sizeof GUI_WINDOW_CLASS - 1), wideClass);
      WNDCLASSW windowClass{};
      windowClass.style = CS_DBLCLKS;
      windowClass.lpfnWndProc = GuiWindowProc;
      windowClass.hInstance = instance;
      windowClass.hIcon = icon;
      windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(wideClass.GetText());
      RegisterClassW(&windowClass);
      CXxxString wideTitle;
      if (titleLength > 0) XxxUtf8ToWide(title, titleLength, wideTitle);
      // Stands in for a title that is empty after conversion, so that CreateWindowExW gets a
      // terminated wide string.
      const char16_t empty[1] = {0};
      m_hWindow = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(wideClass.GetText()),
                                  wideTitle.IsEmpty() ? empty : reinterpret_cast<LPCWSTR>(wideTitle.GetText()),
                                  WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    } else {
      WNDCLASSA windowClass{};
      windowClass.style = CS_DBLCLKS;
      windowClass.lpfnWndProc = GuiWindowProc;
      windowClass.hInstance = instance;
      windowClass.hIcon = icon;
      windowClass.lpszClassName = GUI_WINDOW_CLASS;
      RegisterClassA(&windowClass);
      const CXxxString narrowTitle(titleLength > 0 ? title : "", titleLength);
      m_hWindow = CreateWindowExA(0, GUI_WINDOW_CLASS, narrowTitle.GetText(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, nullptr);
    }
    if (m_hWindow == nullptr) return GuiFoldWin32Error(GetLastError());
    m_bOwnWindow = true;
  }
  // Set after the window exists, so messages sent during its creation find no GUI and get default
  // handling. On an adopted window this replaces any user data stored there before.
  SetWindowLongPtrA(m_hWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  const DWORD created = CreateDevice();
  if (XxxFailed(created)) return created;

  m_pProvider = provider;
  m_pDiskSource = std::make_unique<CGuiDiskSource>();
  // The texture cache gets the provider as given, possibly null, while the font manager below
  // falls back to the disk source.
  m_pTextureCache = new CGuiTextureCache(m_pDevice, provider);
  GuiSetTextureCache(m_pTextureCache);
  m_pFontManager = new CGuiFontManager(m_pDevice, provider != nullptr ? provider : m_pDiskSource.get());
  GuiSetFontManager(m_pFontManager);
  SGuiDrawTarget& target = GuiDrawTarget();
  target = SGuiDrawTarget{};
  target.pDevice = m_pDevice;
  LoadBuiltinTextures();

  m_pLocalization = new CTextTable;
  // The measures are made before the first desktop because SetActiveDesktop attaches a desktop's
  // measure only if m_pPaintMeasure exists.
  m_pPaintMeasure = new CMeasure("Gui::Paint", nullptr, 0);
  m_pEndRenderMeasure = new CMeasure("EndRender", m_pPaintMeasure, 0);

  CreateCursor();
  GuiCreateDesktop("Gui::Desktop");

  GuiResetInteraction();
  GuiInteraction().bUnderMouseStale = true;
  m_bScaleMouse = false;
  m_bAppActive = true;
  m_bQuit = false;
  GuiResetClipStack(m_pActiveDesktop != nullptr ? m_pActiveDesktop->GetObjectRect() : SRect{});
  return GUI_OK;
}

// Fills m_Settings for a windowed device of the initial size and creates the device on m_hWindow,
// which must already be set. The same settings are reused by GuiSetResolution, so what is changed
// here carries over to later resets.
DWORD Gui::CreateDevice() {
  try {
    m_pDisplay = new CW3Display;
  } catch (const CXxxException&) {
    return XXX_E_OUTOFMEMORY;
  }
  DWORD result = m_pDisplay->Init(TRUE);
  if (XxxFailed(result)) return result;
  result = m_pDisplay->FillPresentParams(GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT, 32, TRUE, m_hWindow, &m_Settings);
  if (XxxFailed(result)) return result;
  // The first mask flips its bit relative to what FillPresentParams left, while the second forces
  // its bits on. A word of 0x02 thus ends as 0x18, and a word of 0x00 as 0x1A.
  m_Settings.dwFlags ^= GUI_SETTINGS_TOGGLED_FLAGS;
  m_Settings.dwFlags |= GUI_SETTINGS_SET_FLAGS;
  const BYTE depthCode = m_Settings.byDepthCode;
  m_Settings.byDepthCode = GUI_CREATION_DEPTH_CODE;
  result = m_pDisplay->CreateDevice(&m_Settings, &m_pDevice);
  // Restored before the result is checked, so a failed creation does not leave the temporary depth
  // code in the settings either.
  m_Settings.byDepthCode = depthCode;
  if (XxxFailed(result)) return result;
  return GUI_OK;
}

// A missing picture is not an error: the slots concerned stay null and start-up goes on. It needs
// the device, the texture cache and the disk source to exist.
void Gui::LoadBuiltinTextures() {
  CResourceSource* source = m_pProvider != nullptr ? m_pProvider : m_pDiskSource.get();
  CW3Texture* texture = nullptr;
  if (m_pDevice->LoadTexture(&texture, source, GUI_BUILTIN_TEXTURE, kBuiltinGroup, 1, false) == XXX_OK) {
    m_pBuiltinTexture = texture;
    for (INT n = 1; n < GUI_PIECE_COUNT; ++n) {
      const SGuiPieceRect& piece = g_GuiPieceRects[n];
      // RECT wants right and bottom edges instead of a size: piece 1, {68, 170, 32, 32}, becomes
      // 68, 170, 100, 202.
      const RECT rect{piece.x, piece.y, piece.x + piece.width, piece.y + piece.height};
      CW3Texture* sub = nullptr;
      if (texture->GetSubTexture(rect, &sub) == XXX_OK) m_apPieces[n] = sub;
    }
    m_pTextureCache->Adopt(GUI_BUILTIN_TEXTURE, texture, GUI_TEXTURE_GROUP_BUILTIN);
  }
  SGuiDrawTarget& target = GuiDrawTarget();
  // These are plain copies of the members' pointers without references of their own, so
  // ReleaseBuiltinTextures must null them when it releases the members.
  target.apPieces[0] = m_pBuiltinTexture;
  for (INT n = 1; n < GUI_PIECE_COUNT; ++n) target.apPieces[n] = m_apPieces[n];
  // Through the texture cache, which has no disk fallback: without a
  // provider there is no default cursor picture.
  CW3Texture* cursor = nullptr;
  if (XxxFailed(GuiLoadTexture(&cursor, GUI_DEFAULT_CURSOR_TEXTURE, 0, kGuiLoadFlags))) cursor = nullptr;
  m_pDefaultCursorTexture = cursor;
}

void Gui::CreateCursor() {
  if (GuiDeviceHasHardwareCursor(m_pDevice)) {
    // A Direct3D 9 hardware cursor takes its picture from an A8R8G8B8 surface, so the texture is
    // converted before the cursor is built. A null texture is passed on, and a cursor object is
    // made all the same.
    if (m_pDefaultCursorTexture != nullptr) m_pDefaultCursorTexture->ConvertFormat(D3DFMT_A8R8G8B8);
    m_pCursor = new CGuiHardwareCursor(m_pDefaultCursorTexture, SPoint{0, 0}, 30);
  } else {
    m_pCursor = new CGuiCursor(m_pDefaultCursorTexture, SPoint{0, 0}, 30);
  }
}

// Drops the references to the pieces, the whole texture and the default cursor, and nulls each
// pointer so that a second call does nothing. The destructor calls it while the texture cache and
// the device still exist.
void Gui::ReleaseBuiltinTextures() {
  SGuiDrawTarget& target = GuiDrawTarget();
  for (INT n = 1; n < GUI_PIECE_COUNT; ++n) {
    if (m_apPieces[n] != nullptr) m_apPieces[n]->Release();
    m_apPieces[n] = nullptr;
    target.apPieces[n] = nullptr;
  }
  if (m_pBuiltinTexture != nullptr) m_pBuiltinTexture->Release();
  m_pBuiltinTexture = nullptr;
  target.apPieces[0] = nullptr;
  if (m_pDefaultCursorTexture != nullptr) m_pDefaultCursorTexture->Release();
  m_pDefaultCursorTexture = nullptr;
}

// Null is allowed and leaves no desktop active. The outgoing desktop is neither deleted nor taken
// out of any list here.
CGuiDesktop* Gui::SetActiveDesktop(CGuiDesktop* desktop) {
  CGuiDesktop* old = m_pActiveDesktop;
  if (old != nullptr && old->GetMeasure() != nullptr) old->GetMeasure()->DetachFromParent();
  m_pActiveDesktop = desktop;
  if (desktop != nullptr && desktop->GetMeasure() != nullptr && m_pPaintMeasure != nullptr) {
    // Detached first in case the measure still hangs under another parent, so that it ends up with
    // a single one.
    desktop->GetMeasure()->DetachFromParent();
    m_pPaintMeasure->AddChild(desktop->GetMeasure());
  }
  // Sent after m_pActiveDesktop has changed, so a hook that looks at the GUI already sees the new
  // desktop. The values the hooks return are not used.
  GuiGetDesktopChangedHooks().Broadcast<CCollectAll<INT>>(old, desktop);
  return desktop;
}

// ---- the GUI's life ----------------------------------------------------------

DWORD GuiInit(bool unicode, CResourceSource* provider, HWND window, HINSTANCE instance, const char* title,
              INT titleLength, HICON icon) {
  if (g_pGui != nullptr) return GUI_E_ALREADYCREATED;
  Gui* gui = nullptr;
  try {
    gui = new Gui;
  } catch (const CXxxException&) {
    return GUI_E_OUTOFMEMORY;
  } catch (const std::bad_alloc&) {
    return GUI_E_OUTOFMEMORY;
  }
  // Published before CreateWindow runs, because the GUI functions called during set-up, such as
  // GuiCreateDesktop, work on g_pGui.
  g_pGui = gui;
  const DWORD result = gui->CreateWindow(unicode, provider, window, instance, title, titleLength, icon);
  // A window that could not be made reports 0 for an error of 0; the GUI
  // cannot stand without it either.
  if (XxxFailed(result) || gui->m_hWindow == nullptr) {
    if (gui->m_hWindow != nullptr) SetWindowLongPtrA(gui->m_hWindow, GWLP_USERDATA, 0);
    delete gui;
    g_pGui = nullptr;
    return result;
  }
  GuiAttachDebugMonitor();
  return GUI_OK;
}

void GuiDone() {
  Gui* gui = g_pGui;
  if (gui == nullptr) return;
  // The monitor was attached last in GuiInit, so it is detached first, while the GUI is still
  // whole.
  GuiDetachDebugMonitor();
  delete gui;
  g_pGui = nullptr;
}

namespace {

// The style of the GUI's window: a framed window with a caption, or the
// screen's whole area.
DWORD GuiWindowStyle(bool fullScreen) { return fullScreen ? WS_POPUP : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX); }

}  // namespace

// Measures the outer window, not just the client area. A client area as wide as the screen
// therefore does not fit, as the frame adds to it.
bool GuiWindowFitsScreen(INT width, INT height) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (screenWidth <= 0 || screenHeight <= 0) return true;
  RECT rect{0, 0, width, height};
  // The rectangle grows around the client area, so left and top become negative; the outer size is
  // the difference of the edges, not right and bottom alone.
  AdjustWindowRect(&rect, GuiWindowStyle(false), FALSE);
  return rect.right - rect.left <= screenWidth && rect.bottom - rect.top <= screenHeight;
}

// Resets the device to the new size, then brings textures, cursor, window, desktop and clip stack
// into line with it. When the reset fails, the window and the desktop are not touched.
DWORD GuiSetResolution(INT width, INT height, bool fullScreen) {
  Gui* gui = g_pGui;
  if (gui == nullptr || gui->m_pDisplay == nullptr || gui->m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
  // Checked before m_Settings is written, so an unknown full-screen mode leaves the current
  // settings alone. Windowed sizes are not looked up.
  if (fullScreen && !gui->m_pDisplay->FindMode(width, height, D3DFMT_X8R8G8B8)) return GUI_E_MODENOTFOUND;
  gui->m_Settings.nWidth = width;
  gui->m_Settings.nHeight = height;
  gui->m_Settings.bWindowed = fullScreen ? 0 : 1;
  const DWORD reset = gui->m_pDisplay->CreateDevice(&gui->m_Settings, &gui->m_pDevice);
  if (XxxFailed(reset)) return reset;

  if (gui->m_pTextureCache != nullptr) gui->m_pTextureCache->ReloadGroup(-1);
  // Makes the control textures load again on their next use.
  gui->m_bControlTexturesLoaded = false;
  if (gui->m_pCursor != nullptr) gui->m_pCursor->DeviceChanged();

  const DWORD style = GuiWindowStyle(fullScreen);
  HWND window = gui->m_hWindow;
  if (window != nullptr) {
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
    SetWindowLongA(window, GWL_EXSTYLE, 0);
    RECT rect{0, 0, width, height};
    // A full-screen popup style has no frame, so the rectangle stays width by height; the framed
    // style enlarges it so that the client area gets the requested size.
    AdjustWindowRect(&rect, style, FALSE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, rect.right - rect.left, rect.bottom - rect.top, 0);
    // The style written above lacks WS_VISIBLE, so the window has to be shown explicitly.
    ShowWindow(window, SW_SHOW);
  }

  if (CGuiDesktop* desktop = gui->m_pActiveDesktop) {
    desktop->SetObjectRect(0, 0, width, height);
    // The client rectangle has inclusive edges: 1280 x 1024 gives 0, 0, 1279, 1023. GuiRenderFrame
    // adds the 1 back when it computes the width and height.
    desktop->SetClientRect(SRect{0, 0, width - 1, height - 1});
    GuiResetClipStack(desktop->GetObjectRect());
  }

  // Scaling is switched on only for a window whose real client area differs from the requested
  // size, for example 1280 x 1000 where 1280 x 1024 was asked for. In full screen it stays off.
  gui->m_bScaleMouse = false;
  RECT client{};
  if (!fullScreen && window != nullptr && GetClientRect(window, &client)) {
    gui->m_bScaleMouse = client.right - client.left != width || client.bottom - client.top != height;
  }

  // A full-screen window that is not in the foreground is minimised, and its taskbar button
  // flashes until the user brings it up.
  if (fullScreen && window != nullptr && GetForegroundWindow() != window) {
    ShowWindow(window, SW_MINIMIZE);
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    flash.uCount = 3;
    flash.dwTimeout = 500;
    FlashWindowEx(&flash);
  }
  gui->m_bResolutionSet = true;
  return GUI_OK;
}

DWORD GuiSetDisplayMode(INT width, INT height, bool fullScreen, INT depthBits, INT multiSample, bool switchA,
                        bool switchB) {
  Gui* gui = g_pGui;
  if (gui == nullptr || gui->m_pDisplay == nullptr) return W3_E_NODEVICEOBJECT;
  // A reference, so the two switches are written straight into m_Settings. With 0x1A, switchA
  // false and switchB true, the word becomes 0x18 and then 0x19.
  DWORD& flags = gui->m_Settings.dwFlags;
  flags = switchA ? (flags | 0x2u) : (flags & ~0x2u);
  flags = switchB ? (flags | 0x1u) : (flags & ~0x1u);
  DWORD bits = static_cast<DWORD>(depthBits);
  DWORD samples = static_cast<DWORD>(multiSample);
  // The display receives the settings along with the wishes; the local copies of bits and samples
  // are not read again afterwards.
  gui->m_pDisplay->ValidateDepthAndMultisample(&bits, &samples, &gui->m_Settings);
  return GuiSetResolution(width, height, fullScreen);
}

// Draws back to front: desktop, popup, tool tip, cursor, and the fade over all of them. The
// animators advance even when nothing can be drawn, so a fade goes on while the window is
// minimised.
void GuiRenderFrame() {
  Gui* gui = g_pGui;
  if (gui == nullptr) return;
  if (gui->m_pPaintMeasure != nullptr) gui->m_pPaintMeasure->Start();
  GuiUpdateAnimators(GetTickCount());
  CGuiDesktop* desktop = gui->m_pActiveDesktop;
  if (gui->m_pDevice != nullptr && desktop != nullptr && !IsIconic(gui->m_hWindow)) {
    const SRect& client = desktop->GetClientRect();
    const INT width = client.right - client.left + 1;
    const INT height = client.bottom - client.top + 1;
    const RECT clear{0, 0, width + 1, height + 1};
    // When the frame cannot begin, drawing and EndFrame are both skipped, but the paint measure is
    // still stopped below.
    if (!XxxFailed(gui->m_pDevice->BeginFrame(0, &clear, nullptr))) {
      // At 255 the shade drawn last hides everything, so the work of drawing the desktop is saved.
      if (g_byGuiFadeLevel != 255) desktop->Draw();
      if (CGuiObject* popup = GuiGetPopup()) {
        const SRect& rect = popup->GetObjectRect();
        // The popup keeps its own size but is placed at m_PopupOffset. The clip rectangle pushed
        // for it must be popped again before the tool tip and the cursor are drawn.
        const SRect at{gui->m_PopupOffset.x, gui->m_PopupOffset.y, gui->m_PopupOffset.x + rect.Width(),
                       gui->m_PopupOffset.y + rect.Height()};
        GuiPushClipRect(at, false);
        popup->Draw();
        GuiPopClipRect();
      }
      // The tool tip of the object under the mouse, unless a hook draws it.
      CGuiObject* hovered = GuiGetObjectUnderMouse();
      if (hovered != nullptr && hovered->IsVisible() && !hovered->GetToolTip().IsEmpty()) {
        const CGuiString text = hovered->GetToolTip();
        // A hook that returns non-zero has taken over the tool tip, and the standard one is not
        // drawn.
        if (GuiGetToolTipHooks().Broadcast<CCollectFirstTrue<BYTE>>(&text, hovered) == 0) {
          GuiDrawToolTip(text.GetText(), GuiInteraction().dwHoverStart);
        }
      }
      if (gui->m_pCursor != nullptr) gui->m_pCursor->Draw();
      if (g_byGuiFadeLevel != 0) {
        const SRect fade{0, 0, width, height};
        // The level goes into the alpha byte of a black colour: 128 gives 0x80000000, a
        // half-transparent black over the whole interface.
        GuiDrawImage(gui->m_apPieces[GUI_PIECE_SHADE], &fade, nullptr, nullptr,
                     static_cast<DWORD>(g_byGuiFadeLevel) << 24, 0, 0, 1, nullptr, 0);
      }
      if (gui->m_pEndRenderMeasure != nullptr) gui->m_pEndRenderMeasure->Start();
      gui->m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
      if (gui->m_pEndRenderMeasure != nullptr) gui->m_pEndRenderMeasure->Stop(1);
    }
  }
  if (gui->m_pPaintMeasure != nullptr) gui->m_pPaintMeasure->Stop(1);
}

// Empties the queue without waiting: the peek leaves the message in place, so GetMessageA is
// called only when one is there.
bool GuiPumpMessages() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    // The thread's quit message (a stop asked of the process) requests the
    // quit as the menus' own Quit does.
    if (!GetMessageA(&message, nullptr, 0, 0)) {
      GuiRequestQuit();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Read after the dispatching, so a GUI destroyed by a message handler is not touched. Without a
  // GUI there is no quit flag to report, and the result is true.
  Gui* gui = g_pGui;
  if (gui == nullptr) return true;
  if (GuiStopRequested()) gui->m_bQuit = true;
  if (XxxTakeShowRequest() && gui->m_hWindow != nullptr) {
    if (IsIconic(gui->m_hWindow)) ShowWindow(gui->m_hWindow, SW_RESTORE);
    SetForegroundWindow(gui->m_hWindow);
  }
  // A quit request hides the layout editor.
  if (gui->m_bQuit && gui->m_pEditor != nullptr) gui->m_pEditor->Show(false);
  if (!gui->m_bAppActive) SleepFor(GUI_INACTIVE_SLEEP_MS);
  return !gui->m_bQuit;
}

bool GuiStopRequested() { return XxxGetStopSignal() != 0; }

// Both ranges are tried in each round, and the loop ends at the first round that finds neither.
// The mouse range begins just after WM_MOUSEMOVE, so moves stay queued, while wheel messages fall
// inside it and are dropped.
void GuiFlushInput() {
  MSG message{};
  for (;;) {
    const BOOL mouse = PeekMessageA(&message, nullptr, WM_LBUTTONDOWN, WM_XBUTTONDBLCLK, PM_REMOVE);
    const BOOL keys = PeekMessageA(&message, nullptr, WM_KEYDOWN, WM_UNICHAR, PM_REMOVE);
    if (!mouse && !keys) return;
  }
}

void GuiRequestQuit() {
  // Sets just the flag; the caller learns of it from the result of GuiPumpMessages.
  if (g_pGui != nullptr) g_pGui->m_bQuit = true;
}

// With m_hWindow null, the destructor neither clears the user data nor destroys the window, so the
// window outlives the GUI. Its further messages get default handling in GuiWindowProc.
void GuiDetachWindow() {
  Gui* gui = g_pGui;
  if (gui == nullptr || gui->m_hWindow == nullptr) return;
  SetWindowLongPtrA(gui->m_hWindow, GWLP_USERDATA, 0);
  gui->m_hWindow = nullptr;
  gui->m_bOwnWindow = false;
}

// Starts from a clear screen at once, whatever fade was running, and GuiRenderFrame moves the
// level on. GuiFadeOut(500, 255) runs from 0 to 255; a negative duration counts as 0.
void GuiFadeOut(INT duration, BYTE level) {
  if (g_pGui == nullptr) return;
  g_byGuiFadeLevel = 0;
  g_pGui->m_FadeAnimator.Setup(&g_byGuiFadeLevel, level, static_cast<DWORD>(std::max(duration, 0)), 0);
  g_pGui->m_FadeAnimator.Activate();
}

// The counterpart of GuiFadeOut, starting from full black: GuiFadeIn(500, 0) runs from 255 down to
// 0.
void GuiFadeIn(INT duration, BYTE level) {
  if (g_pGui == nullptr) return;
  g_byGuiFadeLevel = 255;
  g_pGui->m_FadeAnimator.Setup(&g_byGuiFadeLevel, level, static_cast<DWORD>(std::max(duration, 0)), 0);
  g_pGui->m_FadeAnimator.Activate();
}

// The last argument of 0 keeps the change out of the user's profile. GuiRestoreScreenSaver and the
// destructor both put the saved switch back.
void GuiDisableScreenSaver() { SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0); }

void GuiRestoreScreenSaver() {
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, g_bSavedScreenSaver ? 1 : 0, nullptr, 0);
}

// The GUI is asked first, and what it does not handle goes to the default procedure.
LRESULT GuiWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* gui = reinterpret_cast<Gui*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  LRESULT result = 0;
  if (gui != nullptr && GuiHandleWindowMessage(gui, window, message, wParam, lParam, &result)) return result;
  // The default procedure must match the window's character set, or text such as the title would
  // be misread. The window itself is asked, because an adopted one need not agree with m_bUnicode.
  if (IsWindowUnicode(window)) return DefWindowProcW(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}
