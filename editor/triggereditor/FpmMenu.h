// The trigger editor's own popup menu: an owner-drawn list of items on a
// plain popup window of the class "fpmMenuClass", laid out, drawn and
// tracked here. Items may carry a submenu that opens beside them. Callers
// fill a menu, Track it modally at a screen point and act on the command
// number it returns (0: nothing chosen).
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxLinkChain.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

class CFpmMenu;

inline constexpr char kFpmMenuClassName[] = "fpmMenuClass";
// Item flags.
inline constexpr int kFpmSeparator = 0x1;
inline constexpr int kFpmUnselectable = 0x2;
inline constexpr int kFpmBold = 0x4;
inline constexpr int kFpmGrey = 0x8;
// Layout, in pixels.
inline constexpr int kFpmItemHeight = 17;
inline constexpr int kFpmSeparatorHeight = 5;
inline constexpr int kFpmTopMargin = 3;
inline constexpr int kFpmBottomMargin = 2;
inline constexpr int kFpmBorder = 2;
// How far above the work area's bottom a menu that does not fit below its
// point is moved.
inline constexpr int kFpmBottomLift = 200;
inline constexpr UINT_PTR kFpmSubmenuTimer = 1;

struct FpmMenuItem {
  int top = 0;
  int height = kFpmItemHeight;
  int flags = 0;
  std::string text;
  float value = 0.0f;
  int command = 0;
  int image = -1;
  CFpmMenu* submenu = nullptr;
};

class CFpmMenu : public CXxxLinkItem {
 public:
  CFpmMenu();
  ~CFpmMenu() override;

  // Stores both, registers the window class (once), empties the items and
  // makes the fonts, pens and brushes (and loads the image strip unless the
  // id is -1).
  bool Init(HINSTANCE instance, int bitmapId);
  // flags kFpmSeparator with an empty text for a separator; null text: "".
  bool AddItem(int flags, const char* text, float value, int command, int image);
  // False for a separator; the submenu stays the caller's.
  bool AddSubmenu(int flags, const char* text, CFpmMenu* submenu, int image);
  // The items alone emptied (the argument menus' refill).
  void RemoveAllItems() { m_Items.clear(); }
  // byIndex: the item at key; otherwise the first item whose command is key.
  FpmMenuItem* FindItem(int key, bool byIndex);
  // Lays out, opens at the screen point and, when modal, waits for the
  // choice and returns its command (0: none, or no window). Not modal: 0 at
  // once, the choice posted to owner as WM_COMMAND later.
  int Track(int x, int y, HWND owner, bool modal, bool fromParent);

  int GetItemCount() const { return static_cast<int>(m_Items.size()); }
  const FpmMenuItem& GetItem(int index) const { return m_Items[static_cast<size_t>(index)]; }
  HWND GetWindow() const { return m_hWnd; }
  int GetTrackingMode() const { return m_TrackingMode; }
  int GetWidth() const { return m_Width; }
  int GetWindowHeight() const { return m_WindowHeight; }
  int GetHotIndex() const { return m_HotIndex; }
  int GetResult() const { return m_Result; }
  const std::string& GetHotText() const { return m_HotText; }
  bool IsSubmenu() const { return m_IsSubmenu; }
  CFpmMenu* GetParent() const { return m_pParent; }
  int GetSubmenuDelay() const { return m_SubmenuDelay; }

  // The argument menus' bookkeeping.
  std::string menuName;
  int menuNumber = 0;

  // The window procedure's handling (public for the procedure).
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void DeleteGdiObjects();
  void Layout(int* x, int* y);
  // -1 outside or on no selectable item; -2 outside the client area.
  int HitTest(int x, int y) const;
  bool IsOutside(int x, int y) const;
  CFpmMenu* Topmost();
  void CloseChain();
  void Choose(int command);
  void OpenSubmenu(int index);
  void DrawItem(HDC dc, int index);
  void RedrawItem(int index);
  void DrawBackground(HDC dc);

  HINSTANCE m_hInstance = nullptr;
  int m_BitmapId = -1;
  std::vector<FpmMenuItem> m_Items;
  std::string m_FaceName = "MS Sans Serif";
  int m_FontSize = 8;
  int m_SubmenuDelay = 400;
  COLORREF m_FrameColour;
  COLORREF m_BackColour = 0x00CED3D6;
  COLORREF m_TextColour;
  COLORREF m_GreyTextColour;
  COLORREF m_HotTextColour = 0x00FBFFFF;
  COLORREF m_HighlightColour = 0x008A8A00;
  COLORREF m_TransparentColour = 0x00FF00FF;
  COLORREF m_LightColour = 0x00FFFFFF;
  COLORREF m_DarkColour = 0x00424242;
  int m_TrackingMode = 0;
  int m_Width = 0;
  int m_WindowHeight = 0;
  int m_NormalTextHeight = 0;
  int m_BoldTextHeight = 0;
  HWND m_hWnd = nullptr;
  HWND m_hOwner = nullptr;
  HWND m_hPreviousFocus = nullptr;
  int m_HotIndex = -1;
  int m_Result = 0;
  std::string m_HotText;
  bool m_IgnoreRightUp = false;
  bool m_IgnoreLeftUp = false;
  bool m_Modal = false;
  bool m_IsSubmenu = false;
  CFpmMenu* m_pParent = nullptr;
  int m_TextLeft = 10;
  int m_TextRight = 10;
  HFONT m_NormalFont = nullptr;
  HFONT m_BoldFont = nullptr;
  HPEN m_FramePen = nullptr;
  HPEN m_LightPen = nullptr;
  HPEN m_DarkPen = nullptr;
  HPEN m_BackPen = nullptr;
  HPEN m_HotTextPen = nullptr;
  HPEN m_TextPen = nullptr;
  HBRUSH m_BackBrush = nullptr;
  HBRUSH m_HighlightBrush = nullptr;
  HBITMAP m_ImageStrip = nullptr;
};
