// The debug centre: named pages (nodes of one tree) that carry text elements
// and graphics elements, and the one control that knows which page is
// selected and shown. While switched on the control shows three lines of the
// debug monitor: the selected page's path, the shown page's numbered menu and
// the text of its enabled text element. Console commands walk the tree and
// toggle elements by number or by name.
#pragma once

#include <string>

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxTreeNode.h"
#include "files/XxxStringList.h"
#include "platform/win32/Win32Types.h"

class CBindGroup;
class CDebugElement;
class CDebugNode;
class CMeasure;

// What the world renderer and the game frame see of the debug control.
class IDebugControl {
 public:
  virtual ~IDebugControl() = default;
  virtual void Think() = 0;
  virtual CDebugNode* GetCurrentPage() const = 0;
};

class CDebugControl : public IDebugControl {
 public:
  static constexpr int kPathSize = 512;
  static constexpr int kMenuSize = 15000;
  static constexpr int kTextSize = 4096;
  // The names the two commands are registered under (tester flag 0x40).
  static constexpr const char* kSelectCommandName = "dbg_Select";
  static constexpr const char* kToggleCommandName = "dbg_Toggle";
  static constexpr const char* kBindGroupName = "DebugCenter";

  // The control of the program from here on, with its root page "Root",
  // its three monitor lines (when the monitor exists), the measure
  // "DebugControl" under "MainLoop" (when the measure system exists), the
  // bind group "DebugCenter" and the two commands (when the console exists).
  CDebugControl();
  ~CDebugControl() override;
  CDebugControl(const CDebugControl&) = delete;
  CDebugControl& operator=(const CDebugControl&) = delete;

  // While on: Refresh, timed by the measure.
  void Think() override;
  // The shown page while the centre is on, else null.
  CDebugNode* GetCurrentPage() const override { return IsOn() ? m_pCurrentPage : nullptr; }

  CXxxNodeTree& GetTree() { return m_Tree; }
  CDebugNode* GetRoot() const;
  bool IsOn() const { return m_bOn != 0; }
  // On: the root is selected when nothing is.
  void SwitchOn();
  // Off, with the three lines showing blanks.
  void SwitchOff();
  // Deactivates the shown page and activates the new one.
  void SetCurrentPage(CDebugNode* page);
  CDebugNode* GetSelected() const { return m_pSelected; }
  void SetSelected(CDebugNode* node) { m_pSelected = node; }
  // A page that goes: where it was shown or selected, the root takes over.
  void OnNodeRemoved(CDebugNode* node);
  // Path, page and menu from the selection, the three lines printed.
  void Refresh();

  // Binds a key of the group "DebugCenter" to a console text (flags 0x10).
  DWORD BindKey(DWORD key, const char* command);
  // The console handlers; user data is the control. Both answer 0.
  static DWORD SelectCommand(int argc, const char** argv, void* userData);
  static DWORD ToggleCommand(int argc, const char** argv, void* userData);

  const char* GetPathText() const { return m_PathText.c_str(); }
  const char* GetMenuText() const { return m_MenuText.c_str(); }
  const char* GetElementText() const { return m_ElementText.c_str(); }
  int GetPathLine() const { return m_iPathLine; }
  int GetMenuLine() const { return m_iMenuLine; }
  int GetTextLine() const { return m_iTextLine; }
  CMeasure* GetMeasure() const { return m_pMeasure; }
  // The console's group "DebugCenter"; null without a console.
  CBindGroup* GetBindGroup() const;

 private:
  void PrintLines(const char* path, const char* menu, const char* text);

  CXxxNodeTree m_Tree;
  CDebugNode* m_pRoot = nullptr;
  BYTE m_bOn = 0;
  int m_iPathLine = 0;
  int m_iMenuLine = 0;
  int m_iTextLine = 0;
  std::string m_PathText;
  std::string m_MenuText;
  std::string m_ElementText;
  CDebugNode* m_pCurrentPage = nullptr;
  CDebugNode* m_pSelected = nullptr;
  CMeasure* m_pMeasure = nullptr;
  bool m_bCommandsRegistered = false;
};

extern CDebugControl* g_pDebugControl;
// Makes (and releases) the program's debug control and "TestGfx"; both
// answer 0.
int CreateDebugCenter();
int ReleaseDebugCenter();

// The developer's error box: the formatted text (cut at 1023 characters) in
// a task-modal error message box with the default caption.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends text to target only up to the last whole line that keeps target
// within limit characters; a text with no line break that does not fit is
// cut at the limit.
void AppendWholeLines(std::string& target, const std::string& text, std::size_t limit);

class CDebugNode : public CXxxTreeNode {
 public:
  // Under the parent (the root when null) of the debug control's tree; the
  // debug control must exist while pages come and go.
  CDebugNode(const char* nodeName, CDebugNode* parentNode);
  // The elements still on the page lose their owner.
  ~CDebugNode() override;

  // Called on the shown page before it is drawn; pages refill their
  // elements here.
  virtual void Update() {}

  void AddElement(CDebugElement* element);
  void RemoveElement(CDebugElement* element);
  // By name, without regard to case; null when none.
  CDebugElement* FindElement(const char* elementName) const;
  // The first child whose key is the value; null when none.
  CDebugNode* FindChildByKey(LONG value);
  int GetChildCount() { return GetChildren().GetCount(); }
  void SetActive(bool value);
  bool IsActive() const { return m_bActive != 0; }
  // The output of every enabled text element, in order.
  void CollectText(std::string& text) const;
  // " 0: Up one level", the numbered children, then the numbered elements
  // with "On" or "Off".
  void PrintMenu(std::string& text);
  // Number n counts the children first, then the elements; a text element
  // that becomes visible switches the page's other text elements off.
  void ToggleElement(int n);
  // The elements in order; null at the end.
  CDebugElement* StartElements();
  CDebugElement* NextElement();
  const CXxxLinkChain& GetElements() const { return m_Elements; }

  LONG key = 0;
  LONG* subId = nullptr;

 private:
  BYTE m_bActive = 0;
  CXxxLinkChain m_Elements;
  CXxxLinkItem* m_pElementWalk = nullptr;
};

class CDebugElement : public CXxxLinkItem {
 public:
  static constexpr BYTE kKindText = 0;
  static constexpr BYTE kKindGfx = 2;

  CDebugElement(BYTE elementKind, const char* elementName, CDebugNode* ownerNode, bool isEnabled);
  ~CDebugElement() override;

  virtual void Output(std::string& text) const {}
  // (The centre is on, the page shown and the element enabled) or the
  // element is always visible.
  bool IsVisible() const;
  bool ToggleEnabled() {
    enabled = enabled != 0 ? 0 : 1;
    return enabled != 0;
  }
  bool IsTextElement() const { return kind == kKindText; }

  const char* name;
  BYTE enabled;
  BYTE active = 0;
  BYTE alwaysVisible = 0;
  BYTE kind;
  CDebugNode* owner = nullptr;
};

class CDebugTextElement : public CDebugElement {
 public:
  static constexpr int kPrintfLimit = 16535;

  // A line limit of 0 keeps every line; past the limit the oldest goes.
  CDebugTextElement(const char* elementName, CDebugNode* ownerNode, bool isEnabled, int lineLimit);
  // One line, formatted (cut at 16,535 characters) and always copied.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Clear() { m_Lines.Clear(); }
  // Every line and a line break.
  void Output(std::string& text) const override;
  int GetLineCount() const { return m_Lines.GetCount(); }

 private:
  mutable CXxxStringList m_Lines;
};
