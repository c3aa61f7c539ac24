#include "files/DebugCentre.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "files/DebugGfxElement.h"

CDebugControl* g_pDebugControl = nullptr;

CDebugControl::CDebugControl() {
  g_pDebugControl = this;
  m_pRoot = new CDebugNode("Root", nullptr);
  m_Tree.SetRoot(m_pRoot);
}

CDebugControl::~CDebugControl() {
  CDebugNode* root = m_pRoot;
  m_pRoot = nullptr;
  m_pCurrentPage = m_pSelected = nullptr;
  delete root;
  m_Tree.SetRoot(nullptr);
  if (g_pDebugControl == this) g_pDebugControl = nullptr;
}

CDebugNode* CDebugControl::GetRoot() const { return m_pRoot; }

void CDebugControl::SwitchOn() {
  m_bOn = 1;
  if (m_pSelected == nullptr) m_pSelected = m_pRoot;
}

void CDebugControl::SetCurrentPage(CDebugNode* page) {
  if (m_pCurrentPage != nullptr) m_pCurrentPage->SetActive(false);
  m_pCurrentPage = page;
  if (page != nullptr) page->SetActive(true);
}

void CDebugControl::OnNodeRemoved(CDebugNode* node) {
  CDebugNode* fallback = node == m_pRoot ? nullptr : m_pRoot;
  if (m_pCurrentPage == node) m_pCurrentPage = fallback;
  if (m_pSelected == node) m_pSelected = fallback;
}

int CreateDebugCenter() {
  if (g_pDebugControl == nullptr) new CDebugControl();
  if (g_pTestGfx == nullptr) {
    g_pTestGfx = new CDebugGfxElement("TestGfx", nullptr, true);
    g_pTestGfx->alwaysVisible = 1;
  }
  return 0;
}

int ReleaseDebugCenter() {
  delete g_pDebugControl;
  g_pDebugControl = nullptr;
  delete g_pTestGfx;
  g_pTestGfx = nullptr;
  return 0;
}

CDebugNode::CDebugNode(const char* nodeName, CDebugNode* parentNode) : CXxxTreeNode(nodeName) {
  if (g_pDebugControl != nullptr && g_pDebugControl->GetRoot() != nullptr)
    g_pDebugControl->GetTree().AddNode(this, parentNode != nullptr ? parentNode : g_pDebugControl->GetRoot());
  SetName(nodeName);
}

CDebugNode::~CDebugNode() {
  if (g_pDebugControl != nullptr) g_pDebugControl->OnNodeRemoved(this);
  while (CXxxLinkItem* head = m_Elements.GetHead()) {
    m_Elements.Unlink(head);
    static_cast<CDebugElement*>(head)->owner = nullptr;
  }
}

void CDebugNode::AddElement(CDebugElement* element) {
  if (element == nullptr) return;
  m_Elements.AddTail(element);
  element->owner = this;
}

void CDebugNode::RemoveElement(CDebugElement* element) {
  if (element == nullptr || element->owner != this) return;
  m_Elements.Unlink(element);
  element->owner = nullptr;
}

CDebugElement* CDebugNode::FindElement(const char* elementName) const {
  if (elementName == nullptr) return nullptr;
  for (CXxxLinkItem* at = m_Elements.GetHead(); at != nullptr; at = at->next) {
    CDebugElement* element = static_cast<CDebugElement*>(at);
    if (element->name != nullptr && strcasecmp(element->name, elementName) == 0) return element;
  }
  return nullptr;
}

void CDebugNode::SetActive(bool value) {
  m_bActive = value ? 1 : 0;
  for (CXxxLinkItem* at = m_Elements.GetHead(); at != nullptr; at = at->next)
    static_cast<CDebugElement*>(at)->active = m_bActive;
}

void CDebugNode::CollectText(std::string& text) const {
  for (CXxxLinkItem* at = m_Elements.GetHead(); at != nullptr; at = at->next) {
    const CDebugElement* element = static_cast<const CDebugElement*>(at);
    if (element->IsTextElement() && element->enabled != 0) element->Output(text);
  }
}

CDebugElement::CDebugElement(BYTE elementKind, const char* elementName, CDebugNode* ownerNode, bool isEnabled)
    : name(elementName), enabled(isEnabled ? 1 : 0), kind(elementKind) {
  if (ownerNode != nullptr) ownerNode->AddElement(this);
}

CDebugElement::~CDebugElement() {
  if (owner != nullptr) owner->RemoveElement(this);
}

bool CDebugElement::IsVisible() const {
  const bool on = g_pDebugControl != nullptr && g_pDebugControl->IsOn();
  return (on && active != 0 && enabled != 0) || alwaysVisible != 0;
}

CDebugTextElement::CDebugTextElement(const char* elementName, CDebugNode* ownerNode, bool isEnabled, int lineLimit)
    : CDebugElement(kKindText, elementName, ownerNode, isEnabled), m_iLineLimit(lineLimit) {}

void CDebugTextElement::Printf(const char* format, ...) {
  if (format == nullptr) return;
  std::vector<char> buffer(kPrintfLimit + 1);
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  m_Lines.emplace_back(buffer.data());
  if (m_iLineLimit > 0 && static_cast<int>(m_Lines.size()) > m_iLineLimit) m_Lines.pop_front();
}

void CDebugTextElement::Output(std::string& text) const {
  for (const std::string& line : m_Lines) {
    text += line;
    text += "\n";
  }
}
