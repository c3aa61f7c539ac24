/*
 * Runs a layout editor inside the live GUI: its tool windows are ordinary children of the active
 * desktop, and the editor counts as active while one of them is modal. Key and mouse events come
 * in through OnKey and OnMouse, which change the selection, create objects or start undo, and
 * Select points all the views at the primary object. Edits end in OnChanged, which saves the whole
 * desktop as a numbered XML snapshot that Undo and Redo load back. Because saving and loading work
 * on the desktop's children, the editor's windows have to be taken off around them and put back
 * after.
 */
#include "gui/editor/GuiEditor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <strings.h>
#include <system_error>
#include <vector>

#include "gui/Gui.h"
#include "gui/GuiClassFactory.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiLayout.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/editor/GuiEditorTools.h"
#include "gui/editor/GuiInputBox.h"
#include "gui/editor/GuiPropertyWindow.h"
#include "gui/editor/GuiResizeWin.h"
#include "files/ConsoleEntries.h"
#include "files/XmlDocument.h"
#include "files/IConsole.h"
#include "platform/win32/Win32Files.h"

CGuiEditor* g_pGuiEditor = nullptr;
// Objects taken off the desktop while the editor is open, at the index Show looked them up by. An
// entry is null when nothing was found or when the object has since been deleted, so code that
// deletes objects must clear matching entries.
CGuiObject* CGuiEditor::s_apTransients[GUI_EDITOR_TRANSIENT_COUNT] = {};

namespace {

constexpr DWORD kEdVkTab = 0x09;
constexpr DWORD kEdVkEscape = 0x1B;
constexpr DWORD kEdVkF1 = 0x70;
constexpr DWORD kEdVkF9 = 0x78;
constexpr char kUndoPrefix[] = "$$$undo_";

// Kept with its trailing separator, because paths are built from it by plain concatenation.
std::string& EditorFolder() {
  static std::string folder = "Gui\\";
  return folder;
}

// "A::B" becomes "AB" and "a:::b" becomes "a:b": a single colon survives. Searching on from the
// erased position also catches longer runs such as "::::".
std::string WithoutDoubleColons(std::string text) {
  for (size_t at = text.find("::"); at != std::string::npos; at = text.find("::", at)) text.erase(at, 2);
  return text;
}

// Ignores case, so "MAIN.XML" matches. The size test comes first to keep the pointer to the last
// four characters inside the string.
bool EndsWithXml(const std::string& text) {
  return text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".xml") == 0;
}

// The deepest visible object of the desktop at the point, or the desktop.
CGuiObject* DeepestAt(CGuiDesktop* desktop, const SPoint& point) {
  CGuiObject* hit = desktop->ChildFromPoint(point);
  return hit != nullptr ? hit : desktop;
}

// The paths ("A/B/C") of the objects a layout text holds below its root;
// false when the text is no layout.
bool EdLayoutPaths(const std::string& text, std::set<std::string>& paths) {
  CXmlDocument document;
  try {
    document.ParseMemory(text.data(), static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
  } catch (...) {
    return false;
  }
  // A std::function, since the lambda has to call itself. An item named A whose Children element
  // holds B yields "A" and "A/B"; siblings sharing a name collapse into one entry of the set.
  std::function<void(xmlNodePtr, const std::string&)> walk = [&](xmlNodePtr element, const std::string& prefix) {
    for (xmlNodePtr node = element != nullptr ? element->children : nullptr; node != nullptr; node = node->next) {
      if (!CXmlDocument::IsElement(node, "Children")) continue;
      for (xmlNodePtr item = node->children; item != nullptr; item = item->next) {
        if (item->type != XML_ELEMENT_NODE) continue;
        const std::string path = prefix + CXmlDocument::GetProp(item, "Name").GetText();
        paths.insert(path);
        walk(item, path + "/");
      }
    }
  };
  walk(document.GetRoot(), "");
  return true;
}

// The objects below object whose paths the set does not hold (a missing
// object's own children are not looked at: they go with it).
void EdAbsentObjects(CGuiObject* object, const std::string& prefix, const std::set<std::string>& paths,
                     std::vector<CGuiObject*>& absent) {
  for (INT i = 0; i < object->GetChildCount(); ++i) {
    CGuiObject* child = object->GetChildAt(i);
    // Must be built exactly as in EdLayoutPaths, or objects that the snapshot does hold would be
    // reported as absent.
    const std::string path = prefix + child->GetName().GetText();
    if (paths.count(path) == 0) {
      // Only collected here, as deleting would shift the child indexes under the loop. No listed
      // object lies inside another, so the caller can delete them one by one.
      absent.push_back(child);
    } else {
      EdAbsentObjects(child, path + "/", paths, absent);
    }
  }
}

}  // namespace

// Adds a backslash when no separator ends the text: "Gui" becomes "Gui\", "Gui/" stays. Null and
// empty both give an empty folder, with no separator added.
void GuiSetEditorFolder(const char* folder) {
  std::string text = folder != nullptr ? folder : "";
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  EditorFolder() = text;
}

const std::string& GuiGetEditorFolder() { return EditorFolder(); }

// The default font serves when there is no desktop or when the client's right edge lies exactly
// 1279 past its left. Otherwise the editor font is looked up by name and added at the first
// request, with the default as fallback if that fails.
CW3Font* GuiGetEditorFont() {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr || desktop->GetClientRect().right == desktop->GetClientRect().left + 1279) {
    return GuiGetDefaultFont();
  }
  CW3Font* font = GuiGetFont("guieditorfont");
  if (font == nullptr) font = GuiAddFont("guieditorfont", "Gui\\Fonts\\Verdana.ttf", 10);
  return font != nullptr ? font : GuiGetDefaultFont();
}

// The editor is built on the first toggle and kept when hidden, so its clipboard and undo position
// last until GuiDestroyEditor.
void GuiToggleEditor() {
  if (g_pGui == nullptr) return;
  if (g_pGui->m_pEditor == nullptr) g_pGui->m_pEditor = new CGuiEditor;
  CGuiEditor* editor = g_pGui->m_pEditor;
  editor->Show(!editor->IsShown());
}

void GuiDestroyEditor() {
  if (g_pGui == nullptr) return;
  delete g_pGui->m_pEditor;
  g_pGui->m_pEditor = nullptr;
}

// Builds the windows hidden and without attaching them; Show puts them on a desktop.
CGuiEditor::CGuiEditor() : m_KeySink(this, &CGuiEditor::OnKey) {
  g_pGuiEditor = this;
  m_pProperties = new CGuiPropertyWindow("Properties", SRect{10, 170, 420, 890});
  m_pTools = new CGuiEditorToolsWindow("Editor Tools", SRect{10, 30, 420, 160});
  m_pResize = new CGuiResizeWin("ResizeWin", SRect{0, 0, 10, 10});
  m_pTree = new CGuiObjectTreeWindow("ObjTree", SRect{460, 30, 720, 490});
  m_pMessageBox = new CGuiMessageBox;
  m_pProperties->SetSizeable(true);
  m_pResize->SetSizeable(true);
  m_pTree->SetSizeable(true);
  for (CGuiWindow* window : {static_cast<CGuiWindow*>(m_pProperties), static_cast<CGuiWindow*>(m_pTools),
                             static_cast<CGuiWindow*>(m_pResize), static_cast<CGuiWindow*>(m_pTree)}) {
    window->SetMoveable(true);
    window->SetVisible(false);
  }
  // The hook stays for the editor's whole life, hidden or not, which is why OnKey tests IsActive
  // first.
  GuiGetKeyHooks().Add(&m_KeySink);
  ClearUndoFiles();
}

CGuiEditor::~CGuiEditor() {
  GuiGetKeyHooks().Remove(&m_KeySink);
  for (CGuiObject* window : {static_cast<CGuiObject*>(m_pResize), static_cast<CGuiObject*>(m_pProperties),
                             static_cast<CGuiObject*>(m_pTools), static_cast<CGuiObject*>(m_pTree),
                             static_cast<CGuiObject*>(m_pMessageBox)}) {
    // Modal state and parent links go before the deletes below, so neither the GUI nor a desktop
    // is left pointing at a destroyed window.
    GuiEndModal(window);
    if (window->GetParent() != nullptr) window->GetParent()->RemoveChild(window);
  }
  // Detached objects go back to the desktop, which owns them.
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    for (CGuiObject* object : s_apTransients) {
      if (object != nullptr) desktop->AddChild(object);
    }
  }
  delete m_pMessageBox;
  delete m_pTree;
  delete m_pResize;
  delete m_pTools;
  delete m_pProperties;
  // The array is static and outlives this editor; stale pointers would otherwise reach the next
  // one.
  std::fill(std::begin(s_apTransients), std::end(s_apTransients), nullptr);
  if (g_pGuiEditor == this) g_pGuiEditor = nullptr;
}

// The property window stands for the whole editor here, while IsActive goes by the modal window.
// The two can differ, for instance after a key has hidden the property window.
bool CGuiEditor::IsShown() const { return m_pProperties->IsVisible(); }

// Hiding does nothing unless the editor is active; it then returns the detached objects to the
// desktop. Showing attaches the windows, sets the transients aside, selects the object that had
// the focus and writes a snapshot.
void CGuiEditor::Show(bool show) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return;
  if (!show) {
    if (!IsActive()) return;
    CGuiObject* windows[4] = {m_pProperties, m_pTools, m_pResize, m_pTree};
    for (CGuiObject* window : windows) window->SetVisible(false);
    for (CGuiObject* window : windows) GuiEndModal(window);
    RemoveWindows(desktop);
    for (CGuiObject*& object : s_apTransients) {
      if (object != nullptr) desktop->AddChild(object);
      object = nullptr;
    }
    return;
  }
  // Read before anything is moved, since the test further down needs the focus as it was when the
  // editor was called up.
  CGuiObject* focus = GuiGetFocus();
  RemoveWindows(desktop);
  AddWindows(desktop);
  m_pTools->FillDesktopList();
  // Fetched again so the rest works on whichever desktop is active after the list was filled.
  desktop = GuiGetActiveDesktop();
  GuiShowCursor();
  m_pProperties->SetVisible(true);
  m_pTools->SetVisible(true);
  m_pResize->SetVisible(true);
  m_pTree->SetVisible(true);
  desktop->BringChildToTop(m_pTools);
  for (INT n = 0; n < GUI_EDITOR_TRANSIENT_COUNT; ++n) {
    // Indexes 0 to 2 have fixed names; from 3 on the name is the number less three, so n = 5 looks
    // for "2".
    const std::string name = n == 0 ? "Console" : n == 1 ? "MessageBox" : n == 2 ? "InputBox" : std::to_string(n - 3);
    CGuiObject* object = desktop->FindChild(name.c_str(), true);
    // The editor's own message box is not the game's.
    if (object == m_pMessageBox) object = nullptr;
    s_apTransients[n] = object;
    if (object != nullptr) desktop->RemoveChild(object);
  }
  Select(nullptr, false);
  // A focus inside a detached transient (the console's command line, where
  // the editor's command was typed) is not an object of the desktop.
  if (focus != nullptr && focus != desktop && !IsEditorWindow(focus) && focus->GetTopParent() == desktop) {
    Select(focus, false);
  }
  // Records the state at opening, so that the first edit has something to be undone to. The
  // transients are already off the desktop and do not get into it.
  OnChanged();
  GuiSetModal(m_pProperties);
}

// With nothing selected, load, save and reload apply to the whole desktop.
CGuiObject* CGuiEditor::Target() const {
  CGuiObject* primary = GetPrimary();
  return primary != nullptr ? primary : GuiGetActiveDesktop();
}

// The first entry of m_Selection is the primary object, the one the views show. From {A, B, C}:
// picking C with add gives {A, B}, and without add {C, A, B}; picking A gives {A} either way;
// picking a new D gives {A, B, C, D} with add and {D} without.
void CGuiEditor::Select(CGuiObject* object, bool add) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (object != nullptr && object != desktop) {
    // The editor's own windows and their parts are never selected.
    for (CGuiObject* o = object; o != nullptr; o = o->GetParent()) {
      if (IsEditorWindow(o) || o == m_pMessageBox) return;
    }
  }
  if (object == nullptr || object == desktop) {
    // Null or the desktop clears the selection whatever add says, and the property window becomes
    // modal.
    m_Selection.clear();
    m_pProperties->SetObject(nullptr);
    m_pResize->SetTarget(nullptr);
    m_pTree->SetFocusObject(nullptr);
    ActivateWindow(m_pProperties);
    return;
  }
  auto it = std::find(m_Selection.begin(), m_Selection.end(), object);
  if (it != m_Selection.end()) {
    if (it == m_Selection.begin()) {
      m_Selection.assign(1, object);
    } else {
      m_Selection.erase(it);
      if (!add) m_Selection.insert(m_Selection.begin(), object);
    }
  } else {
    if (!add) m_Selection.clear();
    m_Selection.push_back(object);
  }
  // Never empty at this point: an entry is erased only when it is not the first, and the other
  // branches leave at least one.
  CGuiObject* primary = m_Selection[0];
  m_pProperties->SetObject(primary);
  m_pResize->SetTarget(primary);
  m_pTree->SetFocusObject(primary);
  m_pTools->ShowClass(primary->GetClassType());
}

void CGuiEditor::RefreshViews() {
  m_pProperties->Refresh();
  m_pResize->Refit();
}

// Null asks about the mouse instead: the object under it is followed up to the nearest window or
// custom window, or to the desktop if there is none. The message box is not counted, so callers
// that care test for it separately.
bool CGuiEditor::IsEditorWindow(CGuiObject* object) {
  if (object == nullptr) {
    object = GuiGetObjectUnderMouse();
    while (object != nullptr && object->GetClassType() != GUI_CLASS_WINDOW &&
           object->GetClassType() != GUI_CLASS_CUSTOMWINDOW) {
      object = object->GetParent();
    }
    if (object == nullptr) object = GuiGetActiveDesktop();
  }
  return object != nullptr &&
         (object == m_pProperties || object == m_pTools || object == m_pResize || object == m_pTree);
}

// False while anything else is modal. OnKey, Show(false) and DeleteSelected then do nothing.
bool CGuiEditor::IsActive() const {
  CGuiObject* modal = GuiGetModal();
  return modal != nullptr && (modal == m_pProperties || modal == m_pTools || modal == m_pResize || modal == m_pTree);
}

// Ends the modal state of all four windows first, so at most one of them holds it afterwards. Null
// leaves none of them modal.
void CGuiEditor::ActivateWindow(CGuiObject* window) {
  GuiEndModal(m_pProperties);
  GuiEndModal(m_pTools);
  GuiEndModal(m_pResize);
  GuiEndModal(m_pTree);
  if (window != nullptr) GuiSetModal(window);
}

void CGuiEditor::RemoveWindows(CGuiDesktop* desktop) {
  if (desktop == nullptr) desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return;
  for (CGuiObject* window : {static_cast<CGuiObject*>(m_pResize), static_cast<CGuiObject*>(m_pProperties),
                             static_cast<CGuiObject*>(m_pTools), static_cast<CGuiObject*>(m_pTree)}) {
    // The parent test makes a repeated call harmless and leaves windows on another desktop alone.
    if (window->GetParent() == desktop) desktop->RemoveChild(window);
  }
}

void CGuiEditor::AddWindows(CGuiDesktop* desktop) {
  if (desktop == nullptr) desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return;
  desktop->AddChild(m_pResize);
  desktop->AddChild(m_pProperties);
  desktop->AddChild(m_pTools);
  desktop->AddChild(m_pTree);
}

// Returns 1 for the keys it claims, even when they had no effect, such as Tab with a single
// desktop or Z without Ctrl. Shift+F9 and unknown keys return 0.
INT CGuiEditor::OnKey(SGuiKeyEvent event, INT down) {
  if (down == 0 || !IsActive()) return 0;
  const bool ctrl = event.bCtrl != 0, shift = event.bShift != 0;
  switch (event.dwVirtualKey) {
    case kEdVkTab:
      if (g_pGui != nullptr && g_pGui->m_Desktops.size() >= 2) {
        // Null means the active desktop, so the removal has to come before the switch and the
        // adding after it.
        RemoveWindows(nullptr);
        GuiActivateNextDesktop();
        Select(nullptr, false);
        AddWindows(nullptr);
      }
      return 1;
    case kEdVkEscape:
      // An edit in progress takes the first Escape; only the next one closes the editor.
      if (m_pProperties->IsEditing()) {
        m_pProperties->CancelEdit();
      } else {
        Show(false);
      }
      return 1;
    case 'Z':
      if (ctrl && shift) {
        Redo();
      } else if (ctrl) {
        Undo();
      }
      return 1;
    case kEdVkF1: {
      // If even one of the three is hidden, F1 shows them all; it hides them only when all are
      // visible.
      const bool all = m_pTools->IsVisible() && m_pProperties->IsVisible() && m_pTree->IsVisible();
      m_pTools->SetVisible(!all);
      m_pProperties->SetVisible(!all);
      m_pTree->SetVisible(!all);
      return 1;
    }
    case kEdVkF1 + 1:
    case kEdVkF1 + 2:
    case kEdVkF1 + 3: {
      CGuiObject* window = event.dwVirtualKey == kEdVkF1 + 1   ? static_cast<CGuiObject*>(m_pProperties)
                           : event.dwVirtualKey == kEdVkF1 + 2 ? static_cast<CGuiObject*>(m_pTree)
                                                               : static_cast<CGuiObject*>(m_pTools);
      window->SetVisible(!window->IsVisible());
      // The window just toggled may now be hidden, so the modal state moves to the resize window
      // and IsActive stays true.
      ActivateWindow(m_pResize);
      return 1;
    }
    case kEdVkF9:
      if (shift) return 0;
      ReloadSelected();
      return 1;
    default:
      return 0;
  }
}

// Filters mouse events that reached source; true means the event was dealt with here, false leaves
// it to source. A press over another editor window is handed to that window, a left press
// elsewhere selects, and a right press or create mode makes a new object.
bool CGuiEditor::OnMouse(CGuiObject* source, const SGuiMouseEvent& event) {
  if (event.bWheelUp != 0 || event.bWheelDown != 0) {
    if (m_pProperties->Scroll(event.bWheelUp != 0 ? -1 : 1)) return true;
  }
  const bool press = event.bLeftPressed != 0 || event.bRightPressed != 0;
  // A source that holds the capture keeps its events, so a drag is not turned into a selection.
  if (!press || GuiGetCapture() == source) return false;
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr || source == nullptr) return false;
  const SGuiMouseEvent& mouse = GuiInteraction().lastMouse;
  const SPoint at{mouse.x, mouse.y};
  CGuiObject* deepest = DeepestAt(desktop, at);
  // The window under the mouse: a tool window holding the hit, else the
  // first window or custom window from the hit upwards, else the desktop.
  CGuiObject* under = nullptr;
  for (CGuiObject* o = deepest; o != nullptr && under == nullptr; o = o->GetParent()) {
    if (IsEditorWindow(o)) under = o;
  }
  for (CGuiObject* o = deepest; o != nullptr && under == nullptr; o = o->GetParent()) {
    if (o->GetClassType() == GUI_CLASS_WINDOW || o->GetClassType() == GUI_CLASS_CUSTOMWINDOW) under = o;
  }
  if (under == nullptr) under = desktop;
  if (under != source && IsEditorWindow(under)) {
    ActivateWindow(under);
    SGuiMouseEvent handed = event;
    // Event coordinates are relative to the receiving window. With source at left 100, x = 20 and
    // the other window at left 10, the handed x is 20 + 100 - 10 = 110.
    handed.x = GuiSub(GuiAdd(event.x, source->GetObjectRect().left), under->GetObjectRect().left);
    handed.y = GuiSub(GuiAdd(event.y, source->GetObjectRect().top), under->GetObjectRect().top);
    // The movement was measured for source, so the new receiver starts with none.
    handed.nDx = 0;
    handed.nDy = 0;
    under->OnMouseEvent(handed);
    return true;
  }
  if (!m_bCreateMode && event.bRightPressed == 0) {
    // The press landed on source itself, which handles it.
    if (under == source) return false;
    Select(deepest, event.abModifiers[1] != 0);
    ActivateWindow(m_pResize);
    return true;
  }
  CreateAt(source, event);
  return true;
}

// Asks for a name and creates a 100 by 60 object at the clicked point, as a child of the deepest
// object there.
void CGuiEditor::CreateAt(CGuiObject* source, const SGuiMouseEvent& event) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  SPoint p{GuiAdd(event.x, source->GetObjectRect().left), GuiAdd(event.y, source->GetObjectRect().top)};
  // Hidden before the hit test, which looks at visible objects; otherwise the resize window could
  // be found instead of what lies beneath it.
  m_pResize->SetVisible(false);
  CGuiObject* parent = DeepestAt(desktop, p);
  for (CGuiObject* o = parent; o != nullptr; o = o->GetParent()) {
    // A point on an editor window creates on the desktop, so nothing becomes a child of the
    // editor's own windows.
    if (IsEditorWindow(o)) parent = desktop;
  }
  const SRect origin = CGuiResizeWin::GetAbsoluteRect(parent);
  if (parent != desktop) {
    // Turns the desktop position into one inside the parent's client area: p.x = 300 with the
    // parent at 200 and its client area starting at 4 gives 96.
    p.x = GuiSub(GuiSub(p.x, origin.left), parent->GetClientRect().left);
    p.y = GuiSub(GuiSub(p.y, origin.top), parent->GetClientRect().top);
  }
  std::string name;
  const bool given = AskName("Enter a object name:", "", "Unnamed", name);
  CGuiItem* item = m_pTools->GetClassBox().GetSelectedItem();
  // The class is whatever the list has selected once the prompt is over, and it replaces the one
  // given to SetCreateClass.
  m_CreateClass = item != nullptr ? item->GetText().GetText() : "";
  if (given) {
    CGuiObject* object =
        GuiCreateObject(m_CreateClass.c_str(), name.c_str(), SRect{p.x, p.y, GuiAdd(p.x, 100), GuiAdd(p.y, 60)});
    if (object != nullptr) {
      parent->AddChild(object);
      Select(object, false);
      OnChanged();
    }
  }
  // Create mode lasts for one attempt, even if the prompt was cancelled or the creation failed.
  m_bCreateMode = false;
  m_pTools->GetNewButton().SetPressed(false);
  if (m_pResize->GetTarget() != nullptr) m_pResize->SetVisible(true);
  desktop->BringChildToTop(m_pResize);
  ActivateWindow(m_pResize);
}

// Properties are kept as text, so the clipboard survives the deletion of the copied object. Only
// the parent is a live pointer, and DeleteSelected and LoadUndo must drop it when that parent
// goes.
void CGuiEditor::Copy() {
  CGuiObject* object = GetPrimary();
  if (object == nullptr) return;
  m_ClipName = object->GetName().GetText();
  m_ClipClass = CGuiObject::GetClassName(object->GetClassType());
  m_pClipParent = object->GetParent();
  m_ClipProperties.clear();
  for (INT i = 0; i < object->GetPropertyCount(); ++i) {
    m_ClipProperties.emplace_back(object->GetPropertyName(i).GetText(), object->PropertyToText(i).GetText());
  }
  // Every copy restarts the numbering and the offset used by Paste.
  m_nPasteCounter = 2;
  m_nPasteOffsetX = 10;
  m_nPasteOffsetY = 10;
}

void CGuiEditor::Paste(const char* name) {
  if (m_ClipProperties.empty()) return;
  CGuiObject* parent = m_pClipParent;
  CGuiObject* primary = GetPrimary();
  // If the primary object shares the copied object's parent, the paste becomes their sibling;
  // otherwise it goes inside the primary object.
  if (primary != nullptr && primary->GetParent() != m_pClipParent) parent = primary;
  if (parent == nullptr) return;
  std::string objectName = name != nullptr ? name : "";
  if (objectName.empty()) {
    do {
      // Copying "Button" gives "Button_2", then "Button_3", passing over names already taken. The
      // counter runs on between pastes.
      objectName = m_ClipName + "_" + std::to_string(m_nPasteCounter++);
    } while (parent->FindChild(objectName.c_str(), true) != nullptr);
  }
  CGuiObject* object = GuiCreateObject(m_ClipClass.c_str(), objectName.c_str(), SRect{});
  if (object == nullptr) return;
  for (const auto& [property, value] : m_ClipProperties) {
    if (object->FindPropertyIndex(property.c_str()) >= 0) object->SetPropertyFromTextByName(property.c_str(), value.c_str());
  }
  const SRect r = object->GetObjectRect();
  // Done after the properties, as they can set the rectangle themselves. Successive pastes are
  // shifted by 10, 20, 30 and so on, so they do not cover each other.
  object->SetObjectRect(GuiAdd(r.left, m_nPasteOffsetX), GuiAdd(r.top, m_nPasteOffsetY),
                        GuiAdd(r.right, m_nPasteOffsetX), GuiAdd(r.bottom, m_nPasteOffsetY));
  m_nPasteOffsetX = GuiAdd(m_nPasteOffsetX, 10);
  m_nPasteOffsetY = GuiAdd(m_nPasteOffsetY, 10);
  parent->AddChild(object);
  Select(object, false);
  OnChanged();
}

// Deletes the primary object only, but empties the whole selection, as other entries may lie
// inside the deleted subtree. The clipboard, the transients and the views all let go of it before
// the delete.
void CGuiEditor::DeleteSelected() {
  CGuiObject* object = GetPrimary();
  if (object == nullptr || !IsActive()) return;
  // A clipboard parent inside the deleted subtree goes with it.
  if (m_pClipParent != nullptr && (m_pClipParent == object || m_pClipParent->IsDescendantOf(object))) {
    m_ClipProperties.clear();
    m_pClipParent = nullptr;
  }
  m_Selection.erase(m_Selection.begin());
  for (CGuiObject*& transient : s_apTransients) {
    if (transient != nullptr && (transient == object || transient->IsDescendantOf(object))) transient = nullptr;
  }
  m_pResize->SetTarget(nullptr);
  m_pProperties->SetObject(nullptr);
  delete object;
  Select(nullptr, false);
  OnChanged();
}

// Snapshots identify objects by name path. Undoing a rename therefore deletes the renamed object
// and loads one under the old name, so pointers to it do not survive.
void CGuiEditor::Rename(CGuiObject* object, const char* name) {
  if (object == nullptr) return;
  object->SetName(name);
  OnChanged();
}

std::string CGuiEditor::UndoPath(INT index) const { return EditorFolder() + kUndoPrefix + std::to_string(index) + ".xml"; }

// Expects the editor windows to be off the desktop already and leaves the undo index to the
// caller.
bool CGuiEditor::LoadUndo(INT index) {
  std::string text;
  if (!ReadTextFile(UndoPath(index).c_str(), text, nullptr) || text.empty()) return false;
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return false;
  // Loading a layout only adds and updates objects: what the snapshot does
  // not hold (made after it was written: a creation, a paste) goes first,
  // with the editor's references to it.
  std::set<std::string> paths;
  // Parsed before anything is deleted, so an unreadable snapshot leaves the desktop as it was.
  if (!EdLayoutPaths(text, paths)) return false;
  std::vector<CGuiObject*> absent;
  EdAbsentObjects(desktop, "", paths, absent);
  // The whole selection is dropped, since a selected object may be an absent one or lie inside it.
  if (!absent.empty()) Select(nullptr, false);
  for (CGuiObject* object : absent) {
    // RemoveWindows does not take off the message box, so it can turn up among the absent objects
    // and must not be deleted.
    if (object == m_pMessageBox || IsEditorWindow(object)) continue;
    if (m_pClipParent != nullptr && (m_pClipParent == object || m_pClipParent->IsDescendantOf(object))) {
      m_ClipProperties.clear();
      m_pClipParent = nullptr;
    }
    for (CGuiObject*& transient : s_apTransients) {
      if (transient != nullptr && (transient == object || transient->IsDescendantOf(object))) transient = nullptr;
    }
    if (CGuiObject* parent = object->GetParent()) parent->RemoveChild(object);
    delete object;
  }
  return desktop->LoadXmlText(text.c_str());
}

// Setting both indexes cuts off the redo branch. After undoing from 5 to 3, a new edit writes 4
// and makes it the top; file 5 stays on disk but Redo no longer reaches it. A failed write leaves
// both indexes alone.
void CGuiEditor::WriteSnapshot(INT index) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return;
  RemoveWindows(desktop);
  const bool written = desktop->SaveLayout(UndoPath(index).c_str(), true);
  AddWindows(desktop);
  if (!written) return;
  m_nUndoIndex = index;
  m_nUndoTop = index;
}

// Call this after the change: a snapshot holds the state that the edit led to. A negative top
// means none has been written yet, so numbering starts at 0.
void CGuiEditor::OnChanged() { WriteSnapshot(m_nUndoTop < 0 ? 0 : m_nUndoIndex + 1); }

// Snapshot 0 is the oldest state, so there is nothing to undo at that index. From index 4 it loads
// snapshot 3, and the index moves only if that succeeded.
bool CGuiEditor::Undo() {
  if (m_nUndoIndex <= 0) return false;
  RemoveWindows(nullptr);
  const bool loaded = LoadUndo(m_nUndoIndex - 1);
  if (loaded) --m_nUndoIndex;
  AddWindows(nullptr);
  RefreshViews();
  return loaded;
}

bool CGuiEditor::Redo() {
  if (m_nUndoIndex >= m_nUndoTop) return false;
  RemoveWindows(nullptr);
  const bool loaded = LoadUndo(m_nUndoIndex + 1);
  if (loaded) ++m_nUndoIndex;
  AddWindows(nullptr);
  RefreshViews();
  return loaded;
}

void CGuiEditor::ClearUndoFiles() {
  std::string folder;
  if (!XxxResolvePath(EditorFolder().c_str(), &folder)) return;
  std::error_code error;
  // With the error_code form, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // sizeof counts the terminating zero, hence the minus one. The name must be longer than the
    // prefix and end in .xml, so other layouts in the folder are kept.
    if (name.size() > sizeof(kUndoPrefix) - 1 && strncasecmp(name.c_str(), kUndoPrefix, sizeof(kUndoPrefix) - 1) == 0 &&
        EndsWithXml(name)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

// Empties out first, so a failure never leaves old text behind. The error pointer may be null.
bool CGuiEditor::ReadTextFile(const char* path, std::string& out, std::string* error) {
  out.clear();
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error != nullptr) *error = std::string("The file cannot be opened: ") + path;
    return false;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // The shift binds tighter than the or: high = 1 and low = 0 give 4294967296, which the limit
  // below refuses before any memory is reserved.
  const long long size = static_cast<long long>(high) << 32 | low;
  if (low == 0xFFFFFFFFu || size > GUI_EDITOR_MAX_FILE) {
    CloseHandle(file);
    if (error != nullptr) *error = std::string("The file is too large to read (over 16 MiB): ") + path;
    return false;
  }
  out.resize(static_cast<size_t>(size));
  DWORD read = 0;
  // An empty file counts as read and gives empty text without calling ReadFile.
  const BOOL ok = size == 0 || ReadFile(file, out.data(), static_cast<DWORD>(size), &read, nullptr);
  CloseHandle(file);
  if (!ok) {
    out.clear();
    if (error != nullptr) *error = std::string("The file cannot be read: ") + path;
    return false;
  }
  out.resize(read);
  // The text is later passed on as a C string, so it is cut at the first zero byte to keep its
  // length in step.
  const size_t zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return true;
}

// Turns a typed name into a path below the editor folder and writes path only on success. The
// extension is added first, so the name is never empty when its first character is read.
bool CGuiEditor::MakeLayoutPath(const std::string& answer, std::string& path, std::string* error) {
  std::string name = answer;
  if (!EndsWithXml(name)) name += ".xml";
  name = WithoutDoubleColons(name);
  std::replace(name.begin(), name.end(), '/', '\\');
  // Double colons are already gone, so "A::B" passes as "AB.xml" while "C:x" is refused for its
  // single colon.
  bool refused = name.front() == '\\' || name.find(':') != std::string::npos;
  for (size_t start = 0; !refused && start <= name.size();) {
    const size_t end = std::min(name.find('\\', start), name.size());
    // Compares whole path parts: "a\..\b" is refused, while a part such as "..a" is allowed.
    // Forward slashes were converted above, so both kinds split the name.
    refused = name.compare(start, end - start, "..") == 0;
    start = end + 1;
  }
  if (refused) {
    if (error != nullptr) *error = "Only a file name inside the layout folder can be used: " + answer;
    return false;
  }
  path = EditorFolder() + name;
  return true;
}

void CGuiEditor::ReportError(const std::string& text) {
  m_pMessageBox->Setup(text.c_str(), "Layout editor", GUI_MB_OK, 0, 0, nullptr, true);
  m_pMessageBox->Show(nullptr);
}

bool CGuiEditor::AskName(const char* prompt, const char* title, const std::string& offered, std::string& answer) {
  CGuiInputBox box;
  box.Setup(prompt, title, offered.c_str(), "InputBox", 1);
  return box.Run(answer);
}

// Takes the file name from the object's own name instead of asking and, unlike LoadLayoutFile,
// writes no snapshot.
void CGuiEditor::ReloadSelected() {
  CGuiObject* target = Target();
  if (target == nullptr) return;
  std::string path, error, text;
  if (!MakeLayoutPath(target->GetName().GetText(), path, &error) || !ReadTextFile(path.c_str(), text, &error)) {
    ReportError(error);
    return;
  }
  const bool desktop = target == GuiGetActiveDesktop();
  // Only the desktop has the editor windows as children; loading into another object leaves them
  // in place.
  if (desktop) RemoveWindows(nullptr);
  const bool loaded = target->LoadXmlText(text.c_str());
  if (desktop) AddWindows(nullptr);
  if (!loaded) ReportError("The layout cannot be read: " + path + " (" + GuiGetLayoutError().text.GetText() + ")");
  RefreshViews();
}

void CGuiEditor::LoadLayoutFile() {
  CGuiObject* target = Target();
  if (target == nullptr) return;
  const std::string name = WithoutDoubleColons(target->GetName().GetText());
  std::string answer, path, error, text;
  // A cancelled prompt and an empty answer both end here without a message.
  if (!AskName("Enter a filename:", ("Load [" + name + "]").c_str(), name + ".xml", answer) || answer.empty()) return;
  if (!MakeLayoutPath(answer, path, &error) || !ReadTextFile(path.c_str(), text, &error)) {
    ReportError(error);
    return;
  }
  // An empty file changes nothing and reports no error, yet the selection and a snapshot still
  // follow.
  if (!text.empty()) {
    const bool desktop = target == GuiGetActiveDesktop();
    if (desktop) RemoveWindows(nullptr);
    const bool loaded = target->LoadXmlText(text.c_str());
    if (desktop) AddWindows(nullptr);
    if (!loaded) ReportError("The layout cannot be read: " + path + " (" + GuiGetLayoutError().text.GetText() + ")");
  }
  Select(target, false);
  OnChanged();
}

void CGuiEditor::SaveLayoutFile() {
  CGuiObject* target = Target();
  if (target == nullptr) return;
  const std::string name = WithoutDoubleColons(target->GetName().GetText());
  std::string answer, path, error;
  if (!AskName("Enter a filename:", ("Save [" + name + "]").c_str(), name + ".xml", answer) || answer.empty()) return;
  if (!MakeLayoutPath(answer, path, &error)) {
    ReportError(error);
    return;
  }
  // Keeps the editor's windows out of the file when the target is the desktop. They are put back
  // before any error is shown.
  RemoveWindows(nullptr);
  const bool saved = target->SaveLayout(path.c_str(), true);
  AddWindows(nullptr);
  if (!saved) ReportError("The layout cannot be saved: " + path + " (" + GuiGetLayoutError().text.GetText() + ")");
}

// Null or an empty name switches create mode off.
void CGuiEditor::SetCreateClass(const char* className) {
  m_CreateClass = className != nullptr ? className : "";
  m_bCreateMode = !m_CreateClass.empty();
}

void CGuiEditor::DeleteActiveDesktop() {
  CGuiDesktop* active = GuiGetActiveDesktop();
  // The last desktop is never deleted, as the editor's windows need one to sit on.
  if (g_pGui == nullptr || active == nullptr || g_pGui->m_Desktops.size() < 2) return;
  // The windows and the selection must leave before the desktop is destroyed: the windows belong
  // to the editor, and the selection may point into that desktop.
  RemoveWindows(active);
  Select(nullptr, false);
  GuiDestroyDesktop(active->GetName().GetText());
  // A removed desktop with the name of another could leave the active one
  // in place: the windows follow whichever is active now.
  AddWindows(nullptr);
}

namespace {

DWORD ToggleEditorCommand(int /*argc*/, const char** /*argv*/, void* /*userData*/) {
  GuiToggleEditor();
  return 0;
}

}  // namespace

DWORD GuiRegisterEditorCommand(IConsole* console) {
  if (console == nullptr) return XXX_E_FAIL;
  return console->RegisterCommand(GUI_EDITOR_COMMAND, &ToggleEditorCommand, nullptr, CONSOLE_FLAG_DEVELOPER, nullptr);
}
