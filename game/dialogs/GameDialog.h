// The base of the windows that open over a running game (menus, message
// boxes, file dialogs, ...). It reads its layout file the first time it is
// shown, and by its flags is modal while shown, owns a key-bind group of
// the console that is active only while shown, lives on the active desktop
// only while shown, centres itself in its parent and holds the game while
// shown: a pause request in a single-player game, a locked HUD in a
// multiplayer one. Enter and Space confirm (OnOk), Escape cancels
// (OnCancel), unless a text box has the keyboard focus.
#pragma once

#include "core/containers/XxxString.h"
#include "gui/GuiWindow.h"
#include "platform/win32/Win32Types.h"

class CBindGroup;

// Behaviour flags.
inline constexpr DWORD GAMEDIALOG_HOLD_GAME = 0x01;
inline constexpr DWORD GAMEDIALOG_MODAL = 0x02;
inline constexpr DWORD GAMEDIALOG_BIND_GROUP = 0x04;
inline constexpr DWORD GAMEDIALOG_DESKTOP_WHILE_SHOWN = 0x08;
inline constexpr DWORD GAMEDIALOG_CENTRED = 0x10;

// The virtual keys a dialog answers.
inline constexpr DWORD GAMEDIALOG_KEY_ENTER = 13;
inline constexpr DWORD GAMEDIALOG_KEY_ESCAPE = 27;
inline constexpr DWORD GAMEDIALOG_KEY_SPACE = 32;

// The reason byte of the pause a dialog requests.
inline constexpr BYTE GAMEDIALOG_PAUSE_REASON = 0;

class CGameDialog : public CGuiWindow {
 public:
  // Hidden, always on top, the close button hidden; on the active desktop
  // now unless GAMEDIALOG_DESKTOP_WHILE_SHOWN; with GAMEDIALOG_BIND_GROUP a
  // top-level bind group of the dialog's name. The layout is not read.
  CGameDialog(const CXxxString& name, const CXxxString& layoutFile, DWORD flags);
  // Hidden first (modal state, bind group and hold of the game end).
  ~CGameDialog() override;

  // Enter and Space: OnOk, Escape: OnCancel, both skipped while a text box
  // has the focus; 1 for these three keys going down, 0 for everything
  // else (Tab does not move the focus in a dialog).
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Showing or hiding once per change; the same value again does nothing.
  void SetVisible(bool visible) override;

  // Both hide the dialog.
  virtual void OnCancel();
  virtual void OnOk();
  // Reads the layout file once, whatever becomes of the read; the layout
  // keeps the dialog's visibility and its name.
  virtual void EnsureLayoutLoaded();

  DWORD GetDialogFlags() const { return m_dwDialogFlags; }
  // Users clear GAMEDIALOG_HOLD_GAME of a box before showing it.
  void SetDialogFlags(DWORD flags) { m_dwDialogFlags = flags; }
  bool IsLayoutLoaded() const { return m_bLayoutLoaded; }
  CBindGroup* GetBindGroup() const { return m_hBindGroup; }
  const CXxxString& GetLayoutFile() const { return m_strLayoutFile; }
  const CXxxString& GetBindGroupName() const { return m_strBindGroupName; }

 protected:
  // The show and hide steps without the virtual slot (the destructor's).
  void ChangeVisibility(bool visible);
  // The dialog's bind group in the current console (made when asked and
  // missing), or null.
  CBindGroup* ConsoleBindGroup(bool make);

  bool m_bLayoutLoaded = false;
  DWORD m_dwDialogFlags = 0;
  CBindGroup* m_hBindGroup = nullptr;
  CXxxString m_strLayoutFile;
  CXxxString m_strBindGroupName;

 private:
  void HoldGame(bool hold);
};
