// The GUI system object: the one object that owns the user interface. It
// registers and creates the render window "vOrna Gui", creates the game's
// only 3-D device on it, keeps the desktops, the built-in interface texture
// with its pieces, the texture cache, the clip stack, the clipboard text and
// the localisation table, and runs the frames and the message pump. Every
// GUI function works on the instance g_pGui.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "gui/GuiAnimators.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32WindowClass.h"

class CGuiCursor;
class CGuiDesktop;
class CGuiDiskSource;
class CGuiEditor;
class CGuiFontManager;
class CGuiObject;
class CGuiTextureCache;
class CMeasure;
class CResourceSource;
class CTextTable;
class CW3Display;
class CW3Texture;

// Results.
inline constexpr DWORD GUI_OK = XXX_OK;
inline constexpr DWORD GUI_E_ALREADYCREATED = XXX_E_ALREADYINIT;
inline constexpr DWORD GUI_E_OUTOFMEMORY = XXX_E_OUTOFMEMORY;
inline constexpr DWORD GUI_E_MODENOTFOUND = XXX_E_DISPLAYMODE;

// The render window's class.
inline constexpr char GUI_WINDOW_CLASS[] = "vOrna Gui";
// The size the device is made for before the first GuiSetResolution.
inline constexpr INT GUI_INITIAL_WIDTH = 1280;
inline constexpr INT GUI_INITIAL_HEIGHT = 1024;
// The device is made with this depth code (no stencil); the display's own
// code is kept for the resets that follow.
inline constexpr BYTE GUI_CREATION_DEPTH_CODE = 4;
// Bits of the device settings' flag word: bit 1 toggled, bits 3 and 4 set.
inline constexpr DWORD GUI_SETTINGS_TOGGLED_FLAGS = 0x02;
inline constexpr DWORD GUI_SETTINGS_SET_FLAGS = 0x18;
// Levels of the clip stack: level 0 and at most 1023 nested pushes.
inline constexpr INT GUI_CLIP_LEVELS = 1024;
// While the application is inactive each pump sleeps this long.
inline constexpr DWORD GUI_INACTIVE_SLEEP_MS = 20;

// A Win32 error as a status: 0 for 0, the value itself when it carries
// facility bits, else 0x80070000 | error.
DWORD GuiFoldWin32Error(DWORD error);

class Gui {
 public:
  Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;
  ~Gui();

  // Steps of GuiInit: the window (registered class and created window, or
  // the given one adopted) with the device, the built-in textures, the
  // localisation table, the measures and the first desktop; GUI_OK, or the
  // folded Win32 error of a window that could not be made, or the device's
  // failure.
  DWORD CreateWindow(bool unicode, CResourceSource* provider, HWND window, HINSTANCE instance, const char* title,
                     INT titleLength, HICON icon);
  DWORD CreateDevice();
  // Makes d the active desktop: its measure moves under "Gui::Paint".
  CGuiDesktop* SetActiveDesktop(CGuiDesktop* desktop);

  // The frame's measures.
  CMeasure* m_pPaintMeasure = nullptr;
  CMeasure* m_pEndRenderMeasure = nullptr;
  bool m_bResolutionSet = false;
  // The last WM_ACTIVATEAPP state.
  bool m_bAppActive = true;
  HWND m_hWindow = nullptr;
  // The window was made here (and is destroyed with the GUI).
  bool m_bOwnWindow = false;
  CResourceSource* m_pProvider = nullptr;
  std::vector<CGuiDesktop*> m_Desktops;
  // Every desktop made, also those taken out of the list; deleted with the GUI.
  std::vector<CGuiDesktop*> m_AllDesktops;
  CGuiByteAnimator m_FadeAnimator;
  CW3Texture* m_pBuiltinTexture = nullptr;
  // Piece n of the built-in texture (1 to 49; 0 unused).
  CW3Texture* m_apPieces[GUI_PIECE_COUNT] = {};
  CXxxString m_ClipboardText;
  bool m_bQuit = false;
  bool m_bControlTexturesLoaded = false;
  // Control textures loaded from their own files (slot n overrides piece n).
  CW3Texture* m_apControlTextures[GUI_PIECE_COUNT] = {};
  CTextTable* m_pLocalization = nullptr;
  bool m_bUnicode = false;
  CGuiTextureCache* m_pTextureCache = nullptr;
  // The font store (gui/GuiFont.h); it keeps the default and tool-tip
  // fonts once made.
  CGuiFontManager* m_pFontManager = nullptr;
  // The provider of GuiReadFile and the built-in texture when none was
  // given.
  std::unique_ptr<CGuiDiskSource> m_pDiskSource;
  CW3Texture* m_pDefaultCursorTexture = nullptr;
  // The window's client area differs from the interface size.
  bool m_bScaleMouse = false;
  // The clip stack.
  SRect m_aClipRects[GUI_CLIP_LEVELS] = {};
  SPoint m_aClipOrigins[GUI_CLIP_LEVELS] = {};
  BYTE m_abClipFlags[GUI_CLIP_LEVELS] = {};
  INT m_nClipDepth = 0;
  SW3DisplaySettings m_Settings = {};
  CW3Display* m_pDisplay = nullptr;
  CW3Device* m_pDevice = nullptr;
  CGuiDesktop* m_pActiveDesktop = nullptr;
  // Where the open popup is drawn.
  SPoint m_PopupOffset;
  // The mouse cursor (hardware when the device's caps allow).
  CGuiCursor* m_pCursor = nullptr;
  // The recorded cursor shape and its table (no images are bound to them).
  struct SCursorShape {
    CW3Texture* pTexture = nullptr;
    SPoint hotSpot;
  };
  SCursorShape m_aCursorShapes[13] = {};
  SCursorShape m_CursorShapeEntry;
  INT m_nCursorShape = 0;
  // The layout editor once made (gui/editor/GuiEditor.h); destroyed with
  // the GUI.
  CGuiEditor* m_pEditor = nullptr;

 private:
  void LoadBuiltinTextures();
  void CreateCursor();
  void ReleaseBuiltinTextures();
};

extern Gui* g_pGui;
// The screen fade: 0 no fade, 255 black.
extern BYTE g_byGuiFadeLevel;

DWORD GuiInit(bool unicode, CResourceSource* provider, HWND window, HINSTANCE instance, const char* title,
              INT titleLength, HICON icon);
// Destroys the GUI and clears g_pGui; nothing without one.
void GuiDone();
DWORD GuiSetResolution(INT width, INT height, bool fullScreen);
// Bit 1 of the settings' flag word = switchA, bit 0 = switchB; the display
// chooses the depth format and multisample level; then GuiSetResolution.
// Whether the GUI's framed window with a client area of width x height
// fits the screen it opens on (true when the screen's size is unknown).
bool GuiWindowFitsScreen(INT width, INT height);
DWORD GuiSetDisplayMode(INT width, INT height, bool fullScreen, INT depthBits, INT multiSample, bool switchA,
                        bool switchB);
void GuiRenderFrame();
// Dispatches the queued messages; sleeps while the application is
// inactive; false once a quit was requested. A stop signal of the process
// (GuiStopRequested) requests the quit at every call; a second start's
// request brings the GUI's window to the front (restored when minimised).
bool GuiPumpMessages();
// Whether the process was asked to stop by a signal (SIGTERM, SIGINT): the
// quit is then not a question to the player.
bool GuiStopRequested();
// Drops queued mouse-button and key messages.
void GuiFlushInput();
void GuiRequestQuit();
// Clears the window's back-pointer to the GUI and forgets the window.
void GuiDetachWindow();
// The fade level from 0 (out) or 255 (in) to level over the duration.
void GuiFadeOut(INT duration, BYTE level);
void GuiFadeIn(INT duration, BYTE level);
void GuiDisableScreenSaver();
// Back to the switch read when the GUI was constructed.
void GuiRestoreScreenSaver();
// The window procedure of the render window.
LRESULT GuiWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The sleep of an inactive pump (tests replace it; null restores Sleep).
using PFNGUISLEEP = void (*)(DWORD milliseconds);
void GuiSetSleepFunction(PFNGUISLEEP sleep);

// The built-in texture's pieces: n 0 the whole texture, 1 to 49 its pieces.
struct SGuiPieceRect {
  WORD x, y, width, height;
};
extern const SGuiPieceRect g_GuiPieceRects[GUI_PIECE_COUNT];
inline constexpr char GUI_BUILTIN_TEXTURE[] = "Gui\\Gui.tga";
inline constexpr char GUI_DEFAULT_CURSOR_TEXTURE[] = "Gui\\Cursor\\Cursor0.tga";

// ---- control textures (gui/GuiControlTextures.cpp) ---------------------------

// Slot n after the control files were loaded (on first use and after each
// resolution change), else built-in piece n (0: the whole texture); null
// without a GUI.
CW3Texture* GuiGetControlTexture(INT n);
// Empties the control slots (their references released).
void GuiReleaseControlTextures();
// The files of the control slots, null for slots without one.
extern const char* const g_GuiControlTextureFiles[GUI_PIECE_COUNT];

// ---- texts and files (gui/GuiServices.cpp) -----------------------------------

// The localisation table's text for the key (context the default when the
// table lacks it, the key itself without a context); the key unchanged
// without a table.
void GuiTranslateText(CXxxString& out, const char* key, const char* context);
// Loads the localisation table of the language from dataFolder +
// "Localization\Gui\"; false without a GUI or when the load throws.
bool GuiLoadLocalization(const char* dataFolder, INT language);
// The whole file through the GUI's provider (the disk without one) into
// out; out is empty when the file cannot be read. The provider's record is
// handed back to it, never freed here.
void GuiReadFile(const char* name, CXxxString& out);
// The clipboard's text as UTF-8 (CF_UNICODETEXT for a unicode GUI, else
// CF_TEXT); empty when there is none.
CXxxString GuiGetClipboardText();
// Nothing for an empty text; else the clipboard holds the text alone.
void GuiSetClipboardText(const char* text);
// The GUI's clipboard text = text, and the clipboard set.
void GuiCopyText(const char* text);
// The clipboard read into the GUI's clipboard text ("" when empty).
CXxxString GuiPasteText();
