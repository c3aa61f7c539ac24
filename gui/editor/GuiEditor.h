// The layout editor: a developer's tool inside the running GUI. When shown
// it lays four tool windows over the active desktop (the selection frame,
// the property window, the tools window and the object tree), selects
// objects of the desktop with the mouse, moves, resizes, creates, copies,
// pastes, renames and deletes them, switches, adds and deletes desktops and
// loads and saves layout files in its folder. It edits the live objects;
// every change is also written as a snapshot into the folder, which Undo
// and Redo read back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gui/GuiKeyEvents.h"
#include "gui/GuiMouseEvent.h"
#include "gui/GuiObject.h"

class CGuiDesktop;
class CGuiEditorToolsWindow;
class CGuiMessageBox;
class CGuiObjectTreeWindow;
class CGuiPropertyWindow;
class CGuiResizeWin;
class CW3Font;

// Names of the transient objects detached while the editor is shown.
inline constexpr INT GUI_EDITOR_TRANSIENT_COUNT = 24;
// Layout and undo files above this size are refused unread.
inline constexpr long long GUI_EDITOR_MAX_FILE = 16LL * 1024 * 1024;

class CGuiEditor {
 public:
  CGuiEditor();
  CGuiEditor(const CGuiEditor&) = delete;
  CGuiEditor& operator=(const CGuiEditor&) = delete;
  ~CGuiEditor();

  void Show(bool show);
  // The property window is visible.
  bool IsShown() const;
  void Select(CGuiObject* object, bool add);
  // The property window reads the primary selection again and the frame
  // re-fits itself to its target.
  void RefreshViews();
  // One of the four windows; null: the window under the mouse.
  bool IsEditorWindow(CGuiObject* object);
  // The GUI's modal object is one of the four windows.
  bool IsActive() const;
  void ActivateWindow(CGuiObject* window);
  // Null: the active desktop.
  void RemoveWindows(CGuiDesktop* desktop);
  void AddWindows(CGuiDesktop* desktop);
  INT OnKey(SGuiKeyEvent event, INT down);
  // The editor's mouse rules, offered every event of the tool windows
  // first; true when it took the event.
  bool OnMouse(CGuiObject* source, const SGuiMouseEvent& event);

  void Copy();
  void Paste(const char* name);
  void DeleteSelected();
  void Rename(CGuiObject* object, const char* name);
  // False when there was no snapshot to go to (nothing changes then).
  bool Undo();
  bool Redo();
  void ReloadSelected();
  void LoadLayoutFile();
  void SaveLayoutFile();
  void SetCreateClass(const char* className);
  // A change was made: the active desktop is written as the next snapshot.
  void OnChanged();
  // Removes the active desktop after the developer confirmed it (two or
  // more desktops), the windows following to the desktop that becomes
  // active.
  void DeleteActiveDesktop();

  // The whole file at path (a program path) into out; false with out empty
  // and the reason in error when it cannot be opened or is above 16 MiB.
  static bool ReadTextFile(const char* path, std::string& out, std::string* error);
  // The path of a typed layout name: ".xml" appended unless it ends so (in
  // any case), every "::" removed, inside the editor folder. False (with
  // the reason) for an absolute path, a drive letter or a "..".
  static bool MakeLayoutPath(const std::string& answer, std::string& path, std::string* error);
  // Shows the text in the editor's message box (modeless; Enter closes it).
  void ReportError(const std::string& text);

  const std::vector<CGuiObject*>& GetSelection() const { return m_Selection; }
  CGuiObject* GetPrimary() const { return m_Selection.empty() ? nullptr : m_Selection[0]; }
  const std::vector<std::pair<std::string, std::string>>& GetClipboard() const { return m_ClipProperties; }
  const std::string& GetClipboardClass() const { return m_ClipClass; }
  const std::string& GetClipboardName() const { return m_ClipName; }
  CGuiObject* GetClipboardParent() const { return m_pClipParent; }
  bool IsCreateMode() const { return m_bCreateMode; }
  const std::string& GetCreateClass() const { return m_CreateClass; }
  INT GetUndoIndex() const { return m_nUndoIndex; }
  INT GetUndoTop() const { return m_nUndoTop; }
  CGuiPropertyWindow* GetPropertyWindow() const { return m_pProperties; }
  CGuiEditorToolsWindow* GetToolsWindow() const { return m_pTools; }
  CGuiResizeWin* GetResizeWin() const { return m_pResize; }
  CGuiObjectTreeWindow* GetObjectTree() const { return m_pTree; }
  CGuiMessageBox* GetMessageBox() const { return m_pMessageBox; }
  // The transient object kept in slot n while the editor is shown.
  static CGuiObject* GetTransient(INT n) { return n >= 0 && n < GUI_EDITOR_TRANSIENT_COUNT ? s_apTransients[n] : nullptr; }

 private:
  // The primary selection or the active desktop.
  CGuiObject* Target() const;
  std::string UndoPath(INT index) const;
  bool LoadUndo(INT index);
  void WriteSnapshot(INT index);
  void ClearUndoFiles();
  bool AskName(const char* prompt, const char* title, const std::string& offered, std::string& answer);
  void CreateAt(CGuiObject* source, const SGuiMouseEvent& event);

  CGuiKeyHook m_KeySink;
  std::vector<CGuiObject*> m_Selection;
  std::vector<std::pair<std::string, std::string>> m_ClipProperties;
  std::string m_ClipClass;
  std::string m_ClipName;
  CGuiObject* m_pClipParent = nullptr;
  INT m_nPasteCounter = 0;
  INT m_nPasteOffsetX = 0;
  INT m_nPasteOffsetY = 0;
  INT m_nUndoIndex = 0;
  // The highest snapshot written in this session; -1 before the first.
  INT m_nUndoTop = -1;
  bool m_bCreateMode = false;
  std::string m_CreateClass;
  CGuiPropertyWindow* m_pProperties = nullptr;
  CGuiEditorToolsWindow* m_pTools = nullptr;
  CGuiResizeWin* m_pResize = nullptr;
  CGuiObjectTreeWindow* m_pTree = nullptr;
  CGuiMessageBox* m_pMessageBox = nullptr;

  static CGuiObject* s_apTransients[GUI_EDITOR_TRANSIENT_COUNT];
};

extern CGuiEditor* g_pGuiEditor;

// Creates the editor the first time (kept by the GUI, destroyed with it),
// then shows or hides it; nothing without a GUI.
void GuiToggleEditor();
// Destroys the editor (the GUI does this when it goes).
void GuiDestroyEditor();
// The tool windows' font: the default font on a desktop 1280 wide, else
// "guieditorfont".
CW3Font* GuiGetEditorFont();
// The folder of layout, undo and typed file names (a program path ending
// in a backslash); "Gui\" until set. The game sets its data set's.
void GuiSetEditorFolder(const char* folder);
const std::string& GuiGetEditorFolder();

class IConsole;
// The console command that toggles the editor, "gui_Editor", registered
// with the developer flag: players' consoles never offer it. The
// registration's result.
inline constexpr char GUI_EDITOR_COMMAND[] = "gui_Editor";
DWORD GuiRegisterEditorCommand(IConsole* console);
