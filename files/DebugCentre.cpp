#include "files/DebugCentre.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/system/MeasureSystem.h"
#include "files/Console.h"
#include "files/DebugGfxElement.h"
#include "files/DebugMonitor.h"
#include "platform/win32/Win32MessageBox.h"

CDebugControl* g_pDebugControl = nullptr;

namespace {

constexpr DWORD kDebugBindFlags = BIND_PRESS;

struct SDebugLinePlace {
  LONG x, y, width, height;
};
constexpr SDebugLinePlace kDebugPathPlace = {200, 50, 1200, 300};
constexpr SDebugLinePlace kDebugMenuPlace = {25, 100, 300, 900};
constexpr SDebugLinePlace kDebugTextPlace = {300, 150, 1200, 900};

int CreateDebugLine(const SDebugLinePlace& place) {
  if (g_pDebugMonitor == nullptr) return 0;
  return g_pDebugMonitor->CreateLine(place.x, place.y, place.width, place.height);
}

// A whole decimal number of 0 to LONG_MAX; false for anything else.
bool ReadSelection(const char* text, long* out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0 || value > INT_MAX) return false;
  *out = value;
  return true;
}

// Depth first below node: a page of that name, or a page holding an element
// of that name (which is switched on). Null when none.
CDebugNode* FindByName(CDebugNode* node, const char* name) {
  for (CXxxLinkItem* at = node->GetChildren().GetHead(); at != nullptr; at = at->next) {
    auto* child = static_cast<CDebugNode*>(static_cast<CXxxTreeNode*>(at));
    if (child->GetName() != nullptr && strcasecmp(child->GetName(), name) == 0) return child;
    if (CDebugElement* element = child->FindElement(name)) {
      element->enabled = 1;
      return child;
    }
    if (CDebugNode* found = FindByName(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

void AppendWholeLines(std::string& target, const std::string& text, std::size_t limit) {
  if (target.size() >= limit) return;
  const std::size_t room = limit - target.size();
  if (text.size() <= room) {
    target += text;
    return;
  }
  const std::size_t cut = text.rfind('\n', room - 1);
  target.append(text, 0, cut == std::string::npos ? room : cut + 1);
}

CDebugControl::CDebugControl() {
  g_pDebugControl = this;
  m_iPathLine = CreateDebugLine(kDebugPathPlace);
  m_iMenuLine = CreateDebugLine(kDebugMenuPlace);
  m_iTextLine = CreateDebugLine(kDebugTextPlace);
  m_pRoot = new CDebugNode("Root", nullptr);
  m_Tree.SetRoot(m_pRoot);
  if (g_pMeasureSystem != nullptr) m_pMeasure = new CMeasure("DebugControl", g_pMeasureSystem->GetMainLoop(), 0);
  if (g_pConsole != nullptr) {
    g_pConsole->CreateBindGroup(kBindGroupName, nullptr);
    const DWORD a = g_pConsole->RegisterCommand(kSelectCommandName, &SelectCommand, this, CONSOLE_FLAG_TESTER, nullptr);
    const DWORD b = g_pConsole->RegisterCommand(kToggleCommandName, &ToggleCommand, this, CONSOLE_FLAG_TESTER, nullptr);
    m_bCommandsRegistered = (a & 0x80000000u) == 0 && (b & 0x80000000u) == 0;
  }
}

CDebugControl::~CDebugControl() {
  if (m_bCommandsRegistered && g_pConsole != nullptr) {
    g_pConsole->RemoveCommand(kSelectCommandName);
    g_pConsole->RemoveCommand(kToggleCommandName);
  }
  delete m_pMeasure;
  m_pMeasure = nullptr;
  CDebugNode* root = m_pRoot;
  m_pRoot = nullptr;
  m_pCurrentPage = m_pSelected = nullptr;
  delete root;
  if (IsOn()) SwitchOff();
  if (g_pDebugMonitor != nullptr) {
    for (int line : {m_iPathLine, m_iMenuLine, m_iTextLine})
      if (line != 0) g_pDebugMonitor->DeleteLine(line);
  }
  m_Tree.SetRoot(nullptr);
  if (g_pDebugControl == this) g_pDebugControl = nullptr;
}

CDebugNode* CDebugControl::GetRoot() const { return m_pRoot; }

void CDebugControl::Think() {
  if (!IsOn()) return;
  if (m_pMeasure != nullptr) m_pMeasure->Start();
  Refresh();
  if (m_pMeasure != nullptr) m_pMeasure->Stop(1);
}

void CDebugControl::SwitchOn() {
  m_bOn = 1;
  if (m_pSelected == nullptr) m_pSelected = m_pRoot;
}

void CDebugControl::SwitchOff() {
  m_bOn = 0;
  PrintLines(" ", "  ", " ");
}

void CDebugControl::PrintLines(const char* path, const char* menu, const char* text) {
  if (g_pDebugMonitor == nullptr) return;
  g_pDebugMonitor->PrintLine(m_iPathLine, "%s", path);
  g_pDebugMonitor->PrintLine(m_iMenuLine, "%s", menu);
  g_pDebugMonitor->PrintLine(m_iTextLine, "%s", text);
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

void CDebugControl::Refresh() {
  constexpr std::size_t kPathLimit = kPathSize - 1;
  m_PathText.clear();
  for (CXxxTreeNode* node = m_pSelected; node != nullptr; node = node->GetParent()) {
    std::string step = node->GetName() != nullptr ? node->GetName() : "";
    step += "/";
    step += m_PathText;
    if (step.size() > kPathLimit) step.resize(kPathLimit);
    m_PathText.swap(step);
  }
  CDebugNode* page = m_pSelected;
  if (m_pSelected != nullptr && m_pSelected->subId != nullptr) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "  SubId: %d", static_cast<int>(*m_pSelected->subId));
    m_PathText += suffix;
    if (m_PathText.size() > kPathLimit) m_PathText.resize(kPathLimit);
    page = m_pSelected->FindChildByKey(*m_pSelected->subId);
  }
  SetCurrentPage(page);
  m_MenuText.clear();
  m_ElementText.clear();
  if (page != nullptr) {
    std::string menu;
    page->PrintMenu(menu);
    AppendWholeLines(m_MenuText, menu, kMenuSize - 1);
    std::string text;
    page->CollectText(text);
    AppendWholeLines(m_ElementText, text, kTextSize - 1);
  }
  PrintLines(m_PathText.c_str(), m_MenuText.c_str(), m_ElementText.c_str());
}

CBindGroup* CDebugControl::GetBindGroup() const {
  // Looked up again: the group belongs to the console, which may have gone
  // and come back since the control was made.
  return g_pConsole != nullptr ? g_pConsole->FindBindGroup(kBindGroupName) : nullptr;
}

DWORD CDebugControl::BindKey(DWORD key, const char* command) {
  CBindGroup* group = GetBindGroup();
  if (group == nullptr && g_pConsole != nullptr) group = g_pConsole->CreateBindGroup(kBindGroupName, nullptr);
  if (group == nullptr) return CONSOLE_E_NOTFOUND;
  return g_pConsole->Bind(key, kDebugBindFlags, group, "%s", command != nullptr ? command : "");
}

DWORD CDebugControl::SelectCommand(int argc, const char** argv, void* userData) {
  auto* control = static_cast<CDebugControl*>(userData);
  long n = 0;
  if (control == nullptr || argc < 2 || argv == nullptr || !ReadSelection(argv[1], &n)) return 0;
  CDebugNode* node = n != 0 ? control->GetCurrentPage() : control->m_pSelected;
  if (node == nullptr) return 0;
  if (node->GetElements().GetCount() > 0 && n != 0 && n > node->GetChildCount()) {
    node->ToggleElement(static_cast<int>(n));
    return 0;
  }
  CDebugNode* selected = control->m_pSelected;
  if (selected == nullptr) return 0;
  if (n == 0) {
    if (CXxxTreeNode* parent = selected->GetParent()) control->m_pSelected = static_cast<CDebugNode*>(parent);
    return 0;
  }
  if (n <= selected->GetChildCount()) {
    CXxxLinkItem* child = selected->GetChildren().GetHead();
    for (long i = 1; i < n && child != nullptr; ++i) child = child->next;
    if (child != nullptr) control->m_pSelected = static_cast<CDebugNode*>(static_cast<CXxxTreeNode*>(child));
  }
  return 0;
}

DWORD CDebugControl::ToggleCommand(int argc, const char** argv, void* userData) {
  auto* control = static_cast<CDebugControl*>(userData);
  if (control == nullptr) return 0;
  if (control->IsOn()) {
    control->SwitchOff();
    return 0;
  }
  if (argc >= 2 && argv != nullptr && argv[1] != nullptr && control->m_pRoot != nullptr) {
    if (CDebugNode* found = FindByName(control->m_pRoot, argv[1])) control->m_pSelected = found;
  }
  control->SwitchOn();
  return 0;
}

int CreateDebugCenter() {
  if (g_pDebugControl == nullptr) new CDebugControl();
  if (g_pTestGfx == nullptr) {
    g_pTestGfx = new CDebugGfxElement("TestGfx", nullptr, true);
    g_pTestGfx->alwaysVisible = 1;
    g_pTestGfx->enabled = 1;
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

void ReportError(const char* format, ...) {
  char text[1024];
  text[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  MessageBoxA(nullptr, text, nullptr, MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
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
  if (m_pElementWalk == element) m_pElementWalk = element->next;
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

CDebugNode* CDebugNode::FindChildByKey(LONG value) {
  for (CXxxLinkItem* at = GetChildren().GetHead(); at != nullptr; at = at->next) {
    auto* child = static_cast<CDebugNode*>(static_cast<CXxxTreeNode*>(at));
    if (child->key == value) return child;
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

void CDebugNode::PrintMenu(std::string& text) {
  char line[1024];
  std::snprintf(line, sizeof line, "%s \n", " 0: Up one level\n");
  text += line;
  int number = 1;
  for (CXxxLinkItem* at = GetChildren().GetHead(); at != nullptr; at = at->next, ++number) {
    const char* name = static_cast<CXxxTreeNode*>(at)->GetName();
    std::snprintf(line, sizeof line, "%2d:%s \n", number, name != nullptr ? name : "");
    text += line;
  }
  if (m_Elements.GetCount() == 0) return;
  text += "\nDebugElements \n";
  for (CXxxLinkItem* at = m_Elements.GetHead(); at != nullptr; at = at->next, ++number) {
    const CDebugElement* element = static_cast<const CDebugElement*>(at);
    std::snprintf(line, sizeof line, "%2d:%s %s\n", number, element->name != nullptr ? element->name : "",
                  element->enabled != 0 ? "On" : "Off");
    text += line;
  }
}

void CDebugNode::ToggleElement(int n) {
  const int index = n - GetChildCount() - 1;
  if (index < 0) return;
  CXxxLinkItem* at = m_Elements.GetHead();
  for (int i = 0; i < index && at != nullptr; ++i) at = at->next;
  if (at == nullptr) return;
  CDebugElement* element = static_cast<CDebugElement*>(at);
  element->ToggleEnabled();
  if (!element->IsTextElement() || !element->IsVisible()) return;
  for (CXxxLinkItem* other = m_Elements.GetHead(); other != nullptr; other = other->next) {
    auto* e = static_cast<CDebugElement*>(other);
    if (e != element && e->IsTextElement()) e->enabled = 0;
  }
}

CDebugElement* CDebugNode::StartElements() {
  m_pElementWalk = m_Elements.GetHead();
  return NextElement();
}

CDebugElement* CDebugNode::NextElement() {
  CXxxLinkItem* at = m_pElementWalk;
  if (at != nullptr) m_pElementWalk = at->next;
  return static_cast<CDebugElement*>(at);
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
    : CDebugElement(kKindText, elementName, ownerNode, isEnabled) {
  m_Lines.SetLimit(lineLimit > 0 ? lineLimit : 0);
}

void CDebugTextElement::Printf(const char* format, ...) {
  if (format == nullptr) return;
  std::vector<char> buffer(kPrintfLimit + 1);
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  m_Lines.Add(buffer.data());
}

void CDebugTextElement::Output(std::string& text) const {
  m_Lines.StartWalk();
  while (const char* line = m_Lines.NextText()) {
    text += line;
    text += "\n";
  }
}
