/*
 * Builds the quest status window and refills it whenever a quest is shown. The constructor stacks
 * four labels, a title and a list for active objectives and the same pair for completed ones, then
 * applies the layout. ShowQuest works from the top down: it widens the window for the headline,
 * wraps the objectives to the resulting width, stacks the labels by their measured heights and
 * ends the window below the last one. Each step reads rectangles that the step before has set, so
 * their order matters.
 */
#include "game/interface/QuestWindow.h"

#include "game/interface/UiGlobals.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"

namespace {

constexpr LONG kQuestStatusActive = 1;
constexpr LONG kQuestStatusCompleted = 2;
constexpr char kQuestLayoutPlaceholder = '@';

// The label spans the client width as it is at the call and is 20 high, so tops of 0, 20, 40 and
// 60 stack without gaps.
CGuiLabel* MakeQuestStatusLabel(CGuiWindow& window, const char* name, INT top) {
  const INT width = window.GetClientRect().Width();
  CGuiLabel* label = new CGuiLabel(name, SRect{0, top, width, top + 20});
  label->SetPropertyByName("Text", "");
  window.AddChild(label);
  return label;
}

CW3Font* QuestLabelFont(const CGuiLabel* label) {
  CW3Font* font = label->GetFont();
  return font != nullptr ? font : GuiGetDefaultFont();
}

INT QuestTextHeight(const CGuiLabel* label, const char* text) {
  return GuiMeasureText(QuestLabelFont(label), text, -1, label->GetTabSize(), 0).y;
}

void SetQuestLabelText(CGuiLabel* label, const std::string& text) { label->SetPropertyByName("Text", text.c_str()); }

// The label keeps its left, top and width and takes its text's height.
void SizeQuestLabelToText(CGuiLabel* label) {
  const SRect& rect = label->GetObjectRect();
  const INT height = QuestTextHeight(label, label->GetText().GetText());
  label->SetObjectRect(rect.left, rect.top, rect.right, rect.top + height);
}

// Keeps the label's height and moves its top to the other's bottom edge, so the other must have
// its final rectangle first: a label 20 high under one that ends at 70 covers 70 to 90.
void PlaceQuestLabelBelow(CGuiLabel* label, const CGuiLabel* above) {
  const SRect& rect = label->GetObjectRect();
  const INT top = above->GetObjectRect().bottom;
  label->SetObjectRect(rect.left, top, rect.right, top + rect.Height());
}

void GrowQuestObjectRight(CGuiObject* object, INT by) {
  const SRect& rect = object->GetObjectRect();
  object->SetObjectRect(rect.left, rect.top, rect.right + by, rect.bottom);
}

}  // namespace

CQuestStatusWindow::CQuestStatusWindow(CTriggerTextWindows* owner)
    : CTextFrameWindow(QUESTSTATUS_NAME, QUESTSTATUS_RECT, TEXTFRAME_ANCHOR_TOPLEFT, owner) {
  m_pActiveTitle = MakeQuestStatusLabel(*this, "ActiveQuestsTitle", 0);
  m_pActiveList = MakeQuestStatusLabel(*this, "ActiveObjectiveList", 20);
  m_pCompletedTitle = MakeQuestStatusLabel(*this, "CompletedQuestTitle", 40);
  m_pCompletedList = MakeQuestStatusLabel(*this, "CompletedQuestList", 60);
  // The layout is loaded off the desktop and the window put back after.
  CGuiObject* desktop = GetParent();
  if (desktop != nullptr) desktop->RemoveChild(this);
  LoadLayout(QUESTSTATUS_LAYOUT);
  if (desktop != nullptr) desktop->AddChild(this);
  SetVisible(false);
  // The labels were made with empty text, so a text found here comes from the layout. Its leading
  // '@' characters go, and a text of nothing else becomes empty: "@@Done" turns into the glyph
  // followed by "Done".
  std::string completed = m_pCompletedTitle->GetText().GetText();
  completed.erase(0, completed.find_first_not_of(kQuestLayoutPlaceholder) == std::string::npos
                         ? completed.size()
                         : completed.find_first_not_of(kQuestLayoutPlaceholder));
  SetQuestLabelText(m_pCompletedTitle, QUEST_GLYPH + completed);
}

CQuestStatusWindow::~CQuestStatusWindow() = default;

void CQuestStatusWindow::ShowQuest(const QuestControl::Quest& quest) {
  const std::string headline = std::string(QUEST_GLYPH) + " " + quest.title;
  const INT headlineWidth =
      GuiMeasureText(QuestLabelFont(m_pActiveTitle), headline.c_str(), -1, m_pActiveTitle->GetTabSize(), 0).x;
  // Only a headline wider than its label changes the width: 900 against 842 adds 58 to the window
  // and to all four labels alike. A shorter headline later keeps the wider window, as nothing here
  // narrows it.
  const INT extra = headlineWidth - m_pActiveTitle->GetObjectRect().Width();
  if (extra > 0) {
    GrowQuestObjectRight(this, extra);
    UpdateClientRect();
    for (CGuiLabel* label : {m_pActiveTitle, m_pActiveList, m_pCompletedTitle, m_pCompletedList}) {
      GrowQuestObjectRight(label, extra);
    }
  }
  SetQuestLabelText(m_pActiveTitle, headline);
  m_pActiveTitle->SetVisible(true);

  std::string activeLog, completedLog, activeShown, completedShown;
  // Read after the widening above, so that the objectives wrap to the list's new width.
  const INT wrapWidth = m_pActiveList->GetObjectRect().Width();
  for (const QuestControl::Objective& objective : quest.objectives) {
    if (objective.state != kQuestStatusActive && objective.state != kQuestStatusCompleted) continue;
    const std::string line = " - " + objective.text + "\n";
    CXxxString wrapped(line.c_str());
    GuiWrapText(wrapped, wrapWidth, QuestLabelFont(m_pActiveList));
    if (objective.state == kQuestStatusActive) {
      activeLog += line;
      activeShown += wrapped.GetText();
    } else {
      completedLog += line;
      completedShown += wrapped.GetText();
    }
  }
  SetQuestLabelText(m_pActiveList, activeShown + GUI_MARK_HALFLINE);
  SizeQuestLabelToText(m_pActiveList);
  const bool completed = !completedShown.empty();
  m_pCompletedTitle->SetVisible(completed);
  m_pCompletedList->SetVisible(completed);
  SetQuestLabelText(m_pCompletedList, completedShown + GUI_MARK_HALFLINE);
  if (completed) {
    // Placing keeps a label's height and sizing keeps its top, so the active list has to be sized
    // before anything is placed under it.
    PlaceQuestLabelBelow(m_pCompletedTitle, m_pActiveList);
    PlaceQuestLabelBelow(m_pCompletedList, m_pCompletedTitle);
    SizeQuestLabelToText(m_pCompletedList);
  }

  const CGuiLabel* last = completed ? m_pCompletedList : m_pActiveList;
  const SRect& rect = GetObjectRect();
  // The frame's share under the client area is kept. With a height of 380, a client area from 10
  // to 370 and a last label ending at 110, a window at top 220 ends at 220 + 10 + 110 + 10 = 350.
  const INT frameBelow = rect.Height() - m_ClientRect.bottom;
  const INT bottom = rect.top + m_ClientRect.top + last->GetObjectRect().bottom + frameBelow;
  SetObjectRect(rect.left, rect.top, rect.right, bottom);
  UpdateClientRect();

  m_strQuestKey = quest.key;
  Restart(QUESTSTATUS_SHOW_MS, 0);

  m_strLogText.clear();
  // The log takes the unwrapped lines. The headline goes in only ahead of active objectives, and a
  // quest with neither kind logs nothing.
  if (!activeLog.empty()) m_strLogText = headline + "\n" + activeLog;
  if (!completedLog.empty()) m_strLogText += std::string(m_pCompletedTitle->GetText().GetText()) + "\n" + completedLog;
  if (!m_strLogText.empty()) ui::globals::AddChatLogLine(m_strLogText.c_str());
}
