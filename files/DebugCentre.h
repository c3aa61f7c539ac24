// The debug centre: named pages (nodes of one tree) that carry text
// elements, and the one control that knows which page is shown. Modules
// make pages for themselves and fill their elements when the page is
// updated; nothing is drawn or printed to a monitor here.
#pragma once

#include <deque>
#include <string>

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxTreeNode.h"
#include "platform/win32/Win32Types.h"

class CDebugElement;
class CDebugNode;

class CDebugControl {
 public:
  // The control of the program from here on, with its root page "Root".
  CDebugControl();
  ~CDebugControl();
  CDebugControl(const CDebugControl&) = delete;
  CDebugControl& operator=(const CDebugControl&) = delete;

  CXxxNodeTree& GetTree() { return m_Tree; }
  CDebugNode* GetRoot() const;
  bool IsOn() const { return m_bOn != 0; }
  // On: the root is selected when nothing is.
  void SwitchOn();
  void SwitchOff() { m_bOn = 0; }
  // The shown page while the centre is on, else null.
  CDebugNode* GetCurrentPage() const { return IsOn() ? m_pCurrentPage : nullptr; }
  // Deactivates the shown page and activates the new one.
  void SetCurrentPage(CDebugNode* page);
  CDebugNode* GetSelected() const { return m_pSelected; }
  void SetSelected(CDebugNode* node) { m_pSelected = node; }
  // A page that goes: where it was shown or selected, the root takes over.
  void OnNodeRemoved(CDebugNode* node);

 private:
  CXxxNodeTree m_Tree;
  CDebugNode* m_pRoot = nullptr;
  BYTE m_bOn = 0;
  CDebugNode* m_pCurrentPage = nullptr;
  CDebugNode* m_pSelected = nullptr;
};

extern CDebugControl* g_pDebugControl;
// Makes (and releases) the program's debug control; both answer 0.
int CreateDebugCenter();
int ReleaseDebugCenter();

class CDebugNode : public CXxxTreeNode {
 public:
  // Under the parent (the root when null) of the debug control's tree; the
  // debug control must exist while pages come and go.
  CDebugNode(const char* nodeName, CDebugNode* parentNode);
  // The elements still on the page lose their owner.
  ~CDebugNode() override;

  // Called on the shown page before it is read; pages refill their
  // elements here.
  virtual void Update() {}

  void AddElement(CDebugElement* element);
  void RemoveElement(CDebugElement* element);
  // By name, without regard to case; null when none.
  CDebugElement* FindElement(const char* elementName) const;
  void SetActive(bool value);
  bool IsActive() const { return m_bActive != 0; }
  // The output of every enabled text element, in order.
  void CollectText(std::string& text) const;
  const CXxxLinkChain& GetElements() const { return m_Elements; }

  LONG key = 0;
  LONG* subId = nullptr;

 private:
  BYTE m_bActive = 0;
  CXxxLinkChain m_Elements;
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
  // One line, formatted (cut at 16,535 characters).
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Clear() { m_Lines.clear(); }
  // Every line and a line break.
  void Output(std::string& text) const override;
  int GetLineCount() const { return static_cast<int>(m_Lines.size()); }

 private:
  int m_iLineLimit;
  std::deque<std::string> m_Lines;
};
