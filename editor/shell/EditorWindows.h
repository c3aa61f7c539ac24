// The editor's own windows: their common base and list, the layout that
// places the bars in the main window, the status bar with its read-outs and
// timed message, the toolbar with its buttons and selectors, and the shell
// operations that start-up and the tools share (the error box, the stop on
// a failed start, the quit request, the single-instance guard).
#pragma once

#include <cstdarg>
#include <string>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Types.h"

// The base of the editor's window objects; every operation does nothing.
// The objects live for the whole run; the run's teardown destroys what they
// hold (not their destructors, which run after the engine's statics are gone).
class CEditorWnd {
 public:
  CEditorWnd() = default;
  CEditorWnd(const CEditorWnd&) = delete;
  CEditorWnd& operator=(const CEditorWnd&) = delete;
  virtual ~CEditorWnd() = default;
  virtual bool Create() { return true; }
  virtual void PostCreate() {}
  virtual void Destroy() {}
  virtual void UpdateControls() {}
  virtual void Enable(bool /*enable*/) {}
  virtual void Reposition() {}

  HWND m_hWnd = nullptr;
};

// The status bar: class "Statusbar", dialog 227 along the bottom.
class CStatusBarWnd : public CEditorWnd {
 public:
  bool Create() override;
  void Destroy() override;
  void UpdateControls() override;
  void Enable(bool enable) override;
  void Reposition() override;
  // Starts, ends and shows the timed message in field 122.
  void UpdateMessage();
  void OnCommand(int id);

  std::string m_strMessage;
  std::string m_strShown;
  DWORD m_dwShownAt = 0;
  DWORD m_dwDuration = 0;
};

// The toolbar: class "Toolbar", dialog 226 along the top.
class CToolbarWnd : public CEditorWnd {
 public:
  bool Create() override;
  void Destroy() override;
  void UpdateControls() override;
  void Enable(bool enable) override;
  void Reposition() override;
};

class CEditorView;
class CMinimapToolPreview;
class CW3Device;
struct IDirect3DSwapChain9;
class CW3Object;
class CW3Texture;

// What the minimap previews for the tools: the terrain tool's chosen
// texture and the entity tool's chosen type (none: nothing chosen).
class IMinimapPreviewSource {
 public:
  virtual ~IMinimapPreviewSource() = default;
  virtual CW3Texture* PreviewTexture() { return nullptr; }
  virtual CW3Object* PreviewModel() { return nullptr; }
};
// The source the previews ask (null: the terrain and entity tools).
void SetMinimapPreviewSource(IMinimapPreviewSource* source);

// The minimap buttons and the flag bits each stands for.
inline constexpr int kMinimapButtonFirst = 1019;
inline constexpr int kMinimapButtonCount = 7;
DWORD MinimapButtonBits(int button);
inline constexpr WORD kEditorMinimapDialog = 233;
inline constexpr char kMinimapPreviewClass[] = "MinimapPreview";

// The minimap (top right): the active view's map as a square picture with
// the camera's outline, moved by clicks and drags, its seven layer buttons,
// and the previews of the tools in the same square.
class CMinimapWnd : public CEditorWnd {
 public:
  bool Create() override;
  void Destroy() override;
  void UpdateControls() override;
  void Reposition() override;
  // A new preview object for the window (none when that fails).
  bool CreatePreview();
  void Update(CEditorView* view, bool full);
  void SetPreviewMode(int mode, bool toggle);
  void MoveCamera(CEditorView* view, int x, int y);
  void DrawPreview(bool full);
  // The entity tool's model in the preview square (a full drawing's part).
  void DrawPreviewModel(CW3Device* device, CW3Object* model);
  void TickPreview(bool full);
  // The preview's swap chain (null without a preview).
  IDirect3DSwapChain9* PreviewSwapChain() const;
  // The flags from the seven buttons, stored in the settings.
  void TakeButtonFlags();
  static DWORD Flags();

  int m_nSide = 0;
  int m_nDrawnWidth = 0;
  int m_nDrawnHeight = 0;
  void* m_hPicture = nullptr;  // the DIB section (HBITMAP)
  DWORD* m_pPixels = nullptr;
  int m_nPreviewMode = 0;
  // A full refresh asked for while the preview was shown (or the bar
  // hidden), made when the map is drawn next.
  bool m_bFullPending = false;
  CMinimapToolPreview* m_pPreview = nullptr;
  HWND m_hPreview = nullptr;
  bool m_bDragging = false;
  POINT m_ptLast{0, 0};
};

class CEditorView;
inline constexpr int kPaletteSheetCount = 6;
class CPaletteWnd : public CEditorWnd {
 public:
  // The palette window, its tab strip, the drag frame and the six sheets
  // from their dialog templates; each hosted tool hears WM_INITDIALOG.
  bool Create() override;
  void Destroy() override;
  // Binds the registry, lets every tool update its controls and disables
  // the palette.
  void UpdateControls() override;
  void Enable(bool enable) override;
  void Reposition() override;

  // The notices passed to every registered tool in the registry's order.
  static void ResetTools();
  static void NotifySettingsLoaded();
  static void NotifyDocumentChanged();
  static void NotifyMapPropertiesChanged(CEditorView* view);
  static void NotifyScenarioPropertiesChanged(CEditorView* view);
  static void NotifyViewChanged(CEditorView* view, CEditorView* previous);
  static void NotifyViewClosed(CEditorView* view);
  // The selected sheet stored in the settings and shown, the others hidden.
  void ShowCurrentSheet();
  // Selects sheet 0 to 5 and shows it; other values and the current sheet
  // are ignored.
  void SelectSheet(int index);
  // The sheet the settings stored selected and shown.
  void ShowStoredSheet();
  // Whether the input focus is in a text field of the palette (a field
  // that takes typed text; other palette controls leave the keys to the
  // key bindings).
  bool HasInputFocus() const;

  // The sheets in tab order (26, 25, 230, 231, 232, 275); null while a
  // sheet does not exist.
  HWND m_ahSheets[kPaletteSheetCount] = {};
  int m_nSheet = 0;
  // The tab strip ("SysTabControl32"), the drag frame the sheets move in
  // and the tabs' image list (bitmap 109).
  HWND m_hTabs = nullptr;
  HWND m_hFrame = nullptr;
  void* m_hImages = nullptr;  // HIMAGELIST
  // Set once the tools were released.
  bool m_bDestroyed = false;
};

// The minimap window's size.
inline constexpr int kEditorMinimapWidth = 192;
inline constexpr int kEditorMinimapHeight = 192;

// Controls of the bars.
inline constexpr int kIdToolbarGrid = 11;
inline constexpr int kIdPlayerSelector = 1116;
inline constexpr int kIdMapSelector = 1115;
inline constexpr int kIdStatusMessage = 122;
inline constexpr int kIdStatusCursorCell = 121;
inline constexpr int kIdLockCameraAngle = 141;
inline constexpr int kIdLockCameraRotation = 126;
inline constexpr int kIdStatusPolygons = 128;

// The bars' visibility flags (toolbar, status bar, minimap, palette) of the
// layout in use (the full-screen one in full-screen mode).
enum EEditorBar { kBarToolbar = 0, kBarStatusBar, kBarMinimap, kBarPalette };
bool EditorBarShown(EEditorBar bar);
void SetEditorBarShown(EEditorBar bar, bool shown);
bool EditorFullScreen();
// Shows or hides the four bars by their flags and repositions everything.
void EditorShowBars();

// The window list: the six objects, null-terminated.
CEditorWnd* const* EditorWindowList();
class CEditorMainWnd;
class CRenderWnd;
CEditorMainWnd& EditorMainWndObject();
CStatusBarWnd& EditorStatusBar();
CToolbarWnd& EditorToolbar();
CMinimapWnd& EditorMinimap();
CPaletteWnd& EditorPalette();
CRenderWnd& EditorRenderWnd();
// The main window (null before it is made).
HWND EditorMainWindow();

// Enable(flag) on every window of the list but the given one.
void EnableEditorWindows(CEditorWnd* except, bool enable);

void GetToolbarRect(RECT* rect);
void GetMinimapRect(RECT* rect);
void GetPaletteRect(RECT* rect);
void GetViewArea(RECT* rect);

// The bars' context menu at the cursor when the cursor is in the window
// and nothing holds the mouse.
void ShowWindowMenu(HWND window);
// Where EnableCommand goes while the main window exists: the main menu's
// item (greyed when disabled) and the toolbar button of that number.
void EditorEnableCommand(void* context, UINT command, bool enable);
// Checks a toolbar button; the mode buttons 102 to 108 are always checked.
void CheckToolbarButton(int id, bool check);
bool ToolbarButtonChecked(int id);
// WM_COMMAND (control, the control's window) to a palette sheet.
void ForwardPaletteCommand(int sheet, int group, int control);

// Status fields (up to 256 characters; no format clears the field). The
// timed message (SetStatusTextF, editor/data/EditorStatusText.h) goes to
// the status bar while it exists: shown for its duration from its first
// display (0: until the next one), cut to 256 characters.
void SetStatusField(int id, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text a status field shows.
std::string StatusFieldText(int id);

// The code's text in an error box over the main window.
void ShowErrorBox(DWORD code);
// A failed start: the loading window goes, the document is asked whether
// to save, and the program ends with the code's text and exit code -1 (in
// tests the hook runs instead, and the caller's start-up gives false).
void EditorStartupFailed(DWORD code);
using PFNEDITORSTARTUPFAILED = void (*)(void* context, DWORD code);
void SetEditorStartupFailedHook(PFNEDITORSTARTUPFAILED hook, void* context);
// A failed start-up call as a code: its last error when that has the form
// of a failure code, else the last error as 0x8007xxxx; 0x80004005 when it
// left no error behind.
DWORD EditorLastErrorCode();
// Asks the active document to close; unless cancelled, posts the quit.
void EditorQuit();
