// The debug monitor's lines on screen: one label per line, named by its
// number, a child of the active desktop when the line is made, white text
// that mouse input passes through, kept on top of its siblings and brought
// to the top by every non-empty print. When another desktop becomes active
// the lines move to it, so lines made at start-up show in the menus and in
// the game alike.
#pragma once

#include "files/DebugMonitor.h"
#include "gui/GuiKeyEvents.h"

class CGuiLabel;

class CGuiDebugMonitorView : public IDebugMonitorView {
 public:
  CGuiDebugMonitorView();
  CGuiDebugMonitorView(const CGuiDebugMonitorView&) = delete;
  CGuiDebugMonitorView& operator=(const CGuiDebugMonitorView&) = delete;
  ~CGuiDebugMonitorView() override;

  void OnLineCreated(const CDebugMonitor& monitor, int line) override;
  void OnLineChanged(const CDebugMonitor& monitor, int line, bool raise) override;
  void OnLineDeleted(int line) override;
  void OnFontChanged(const CDebugMonitor& monitor) override;

  // Null for a free line or one made while no view was installed.
  CGuiLabel* GetLabel(int line) const;
  void DeleteLabels();
  // The labels on the old desktop go to the new one, on top.
  INT OnRootChanged(CGuiDesktop* oldRoot, CGuiDesktop* newRoot);
  // A line's label was deleted by its desktop (a screen emptied with the
  // line on it): the view forgets it, and the line's next print makes a
  // new one.
  void OnLabelGone(int line, const CGuiLabel* label);

 private:
  CGuiLabel* m_apLabels[CDebugMonitor::kLineCount + 1] = {};
  CGuiDesktopChangedSink m_RootChanged;
};

// Installs the GUI's view for the monitor's lines (labels for the lines the
// monitor already has), and takes it away with its labels. GuiInit and
// GuiDone call them.
void GuiAttachDebugMonitor();
void GuiDetachDebugMonitor();
// The installed view; null while the GUI is down.
CGuiDebugMonitorView* GuiGetDebugMonitorView();
