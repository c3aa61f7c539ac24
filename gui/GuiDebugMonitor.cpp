/*
 * Mirrors the debug monitor's lines as GUI labels, held in an array indexed by line number from 1,
 * with slot 0 left null. The monitor reports changes through the view interface, and a missing
 * label is made when its line next changes. Labels can die from either side: the view deletes them
 * itself, or a label deleted elsewhere reports back from its destructor so that its slot is
 * emptied. A desktop hook moves the labels along when the active desktop changes. Attach creates
 * and installs the one shared view, and Detach uninstalls it before deleting it.
 */
#include "gui/GuiDebugMonitor.h"

#include <cstdio>

#include "gui/GuiDesktop.h"
#include "gui/controls/GuiLabel.h"

namespace {

CGuiDebugMonitorView* g_pGuiMonitorView = nullptr;

constexpr INT kMonitorLineSpace = -8;

// A line's label tells the view when something else deletes it.
class CMonitorLineLabel final : public CGuiLabel {
 public:
  CMonitorLineLabel(CGuiDebugMonitorView* view, int line, const char* name, const SRect& rect, CW3Font* font)
      : CGuiLabel(name, rect, font), m_pView(view), m_nLine(line) {}
  ~CMonitorLineLabel() override {
    if (m_pView != nullptr) m_pView->OnLabelGone(m_nLine, this);
  }

 private:
  CGuiDebugMonitorView* m_pView;
  int m_nLine;
};

}  // namespace

CGuiDebugMonitorView::CGuiDebugMonitorView() : m_RootChanged(this, &CGuiDebugMonitorView::OnRootChanged) {
  GuiGetDesktopChangedHooks().Add(&m_RootChanged);
}

CGuiDebugMonitorView::~CGuiDebugMonitorView() {
  // The hook points at a member of this view, so it must leave the list before the view is gone.
  GuiGetDesktopChangedHooks().Remove(&m_RootChanged);
  DeleteLabels();
}

INT CGuiDebugMonitorView::OnRootChanged(CGuiDesktop* oldRoot, CGuiDesktop* newRoot) {
  if (oldRoot == nullptr || newRoot == nullptr || oldRoot == newRoot) return 0;
  for (CGuiLabel* label : m_apLabels) {
    // Labels that sit under some other parent, or under none, stay where they are.
    if (label == nullptr || label->GetParent() != oldRoot) continue;
    oldRoot->RemoveChild(label);
    newRoot->AddChild(label);
    newRoot->BringChildToTop(label);
  }
  return 0;
}

CGuiLabel* CGuiDebugMonitorView::GetLabel(int line) const {
  return line >= 1 && line <= CDebugMonitor::kLineCount ? m_apLabels[line] : nullptr;
}

void CGuiDebugMonitorView::OnLineCreated(const CDebugMonitor& monitor, int line) {
  const CDebugMonitor::SLine* entry = monitor.GetLine(line);
  if (entry == nullptr || line < 1 || line > CDebugMonitor::kLineCount) return;
  // A line made twice would otherwise leave its first label behind with no slot pointing at it.
  OnLineDeleted(line);
  char name[16];
  std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(line));
  auto* label = new CMonitorLineLabel(this, line, name, SRect{entry->left, entry->top, entry->right, entry->bottom},
                                      monitor.GetFont());
  label->SetPropertyByName("FontColor", entry->colour);
  label->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TRANSPARENT));
  label->SetPropertyByName("Text", "");
  label->LayoutText(label->GetAlign());
  // Without an active desktop the label has no parent, which is why OnLineChanged tests the parent
  // before raising it.
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desktop->AddChild(label);
  label->SetAlwaysOnTop(true);
  label->SetPropertyByName("LineSpace", kMonitorLineSpace);
  label->SetVisible(entry->visible);
  m_apLabels[line] = label;
}

void CGuiDebugMonitorView::OnLabelGone(int line, const CGuiLabel* label) {
  // Comparing pointers keeps a dying label from emptying a slot that already holds another one. An
  // out-of-range line gives null from GetLabel, which never equals the label, so nothing is
  // written outside the array.
  if (GetLabel(line) == label) m_apLabels[line] = nullptr;
}

void CGuiDebugMonitorView::OnLineChanged(const CDebugMonitor& monitor, int line, bool raise) {
  const CDebugMonitor::SLine* entry = monitor.GetLine(line);
  if (entry == nullptr) return;
  if (GetLabel(line) == nullptr) OnLineCreated(monitor, line);
  CGuiLabel* label = GetLabel(line);
  if (label == nullptr) return;
  if (label->GetFontColor() != entry->colour) label->SetPropertyByName("FontColor", entry->colour);
  // An empty text leaves the label's previous text in place; colour and visibility are still
  // updated.
  if (!entry->text.empty()) {
    label->SetPropertyByName("Text", entry->text.c_str());
    label->LayoutText(label->GetAlign());
  }
  label->SetVisible(entry->visible);
  if (raise && label->GetParent() != nullptr) label->GetParent()->BringChildToTop(label);
}

void CGuiDebugMonitorView::OnLineDeleted(int line) {
  CGuiLabel* label = GetLabel(line);
  if (label == nullptr) return;
  // The slot is emptied before the delete because the label's destructor calls OnLabelGone, which
  // then finds nothing to clear.
  m_apLabels[line] = nullptr;
  delete label;
}

void CGuiDebugMonitorView::OnFontChanged(const CDebugMonitor& monitor) {
  for (CGuiLabel* label : m_apLabels)
    if (label != nullptr) label->SetFont(monitor.GetFont());
}

void CGuiDebugMonitorView::DeleteLabels() {
  for (int line = 1; line <= CDebugMonitor::kLineCount; ++line) OnLineDeleted(line);
}

void GuiAttachDebugMonitor() {
  if (g_pGuiMonitorView == nullptr) g_pGuiMonitorView = new CGuiDebugMonitorView();
  SetDebugMonitorView(g_pGuiMonitorView);
  if (g_pDebugMonitor == nullptr) return;
  for (int line = 1; line <= CDebugMonitor::kLineCount; ++line) {
    // Lines that existed before the view was installed get their labels here. They are not raised,
    // so catching up does not reorder them by print.
    if (!g_pDebugMonitor->IsLineValid(line)) continue;
    g_pGuiMonitorView->OnLineCreated(*g_pDebugMonitor, line);
    g_pGuiMonitorView->OnLineChanged(*g_pDebugMonitor, line, false);
  }
}

void GuiDetachDebugMonitor() {
  // A view installed by someone else is left alone. Ours is taken from the monitor first, so the
  // monitor never holds a pointer to a deleted view.
  if (GetDebugMonitorView() == g_pGuiMonitorView) SetDebugMonitorView(nullptr);
  delete g_pGuiMonitorView;
  g_pGuiMonitorView = nullptr;
}

CGuiDebugMonitorView* GuiGetDebugMonitorView() { return g_pGuiMonitorView; }
