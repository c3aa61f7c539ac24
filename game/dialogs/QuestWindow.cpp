/*
 * Builds the quest dialog's controls and fills them from the quest list each time the window goes
 * from hidden to shown. Each quest row carries its place in that list plus one, and a click turns
 * this number back into the quest whose description is then shown. The key of the last quest
 * described is kept, so a rebuilt list comes up with the same quest selected. The window owns the
 * item trees; the views only point at them.
 */
#include "game/dialogs/QuestWindow.h"

#include <cstring>

#include "game/interface/GameTriggerPresentation.h"
#include "gui/Gui.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiTextBox.h"
#include "ui/UiTextTable.h"

namespace {

constexpr DWORD kQuestWindowFlags =
    GAMEDIALOG_HOLD_GAME | GAMEDIALOG_MODAL | GAMEDIALOG_BIND_GROUP | GAMEDIALOG_DESKTOP_WHILE_SHOWN;
// The order must match the kQuestIcon constants, which index the textures loaded from these names.
constexpr const char* kQuestIconFiles[5] = {"Gui\\Ikonok\\Hiddenquest.gtex", "Gui\\Ikonok\\Finishedquest.gtex",
                                            "Gui\\Ikonok\\Mainquest.gtex", "Gui\\Ikonok\\Sidequest.gtex",
                                            "Gui\\Ikonok\\Failedquest.gtex"};
// The quest glyph of the GUI fonts (U+E00E) and the colours of the list.
constexpr char kQuestHeadingGlyph[] = "\xEE\x80\x8E";
constexpr char kWhite[] = "\bFFFEFEFE";
constexpr char kGrey[] = "\bFF8D8D8D";
constexpr char kHiddenColour[] = "\bFFC2A6B0";
constexpr char kDoneColour[] = "\bFFFFDE6D";
// The description box's wrap width is its client width less this.
constexpr INT kDescriptionInset = 8;

std::string QuestUiText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text.GetText() != nullptr ? text.GetText() : "";
}

// The search goes on behind the inserted text, so a replacement may contain what it replaces, as
// both uses below do; searching from the same place again would never end. An empty search text
// matches everywhere, hence the early return.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

}  // namespace

CQuestWindow::CQuestWindow()
    : CGameDialog(CXxxString(QUESTWINDOW_NAME), CXxxString(QUESTWINDOW_LAYOUT), kQuestWindowFlags),
      m_OkSink(this, &CQuestWindow::OnOkClicked),
      m_QuestSelectSink(this, &CQuestWindow::OnItemSelected),
      m_FinishedSelectSink(this, &CQuestWindow::OnItemSelected) {
  for (int i = 0; i < 5; ++i) {
    // A texture that can't be loaded leaves a null icon, and the rows are still added.
    if (g_pGui == nullptr || XxxFailed(GuiLoadTexture(&m_pIcon[i], kQuestIconFiles[i], 0, 6))) m_pIcon[i] = nullptr;
  }
  m_pDescription = new CGuiTextBox("Description", SRect{20, 40, 400, 300});
  AddChild(m_pDescription);
  m_pDescription->SetMultiline(true);
  m_pDescription->SetPropertyByName("ReadOnly", true);
  m_pQuestList = new CGuiItemView("Quests", SRect{420, 40, 680, 300});
  AddChild(m_pQuestList);
  m_pOkButton = new CGuiButton("OK", SRect{300, 320, 400, 350});
  AddChild(m_pOkButton);
  m_pFinishedList = new CGuiItemView("Finished Quests:", SRect{420, 310, 680, 350});
  AddChild(m_pFinishedList);
  EnsureLayoutLoaded();
  m_pOkButton->m_Clicked.Add(&m_OkSink);
  m_pQuestList->m_OnSelect.Add(&m_QuestSelectSink);
  m_pFinishedList->m_OnSelect.Add(&m_FinishedSelectSink);
}

// The views let go of the trees before these are deleted, so neither is left pointing at freed
// items.
CQuestWindow::~CQuestWindow() {
  m_pQuestList->SetRootItem(nullptr);
  m_pFinishedList->SetRootItem(nullptr);
  delete m_pQuestRoot;
  delete m_pFinishedRoot;
  m_pQuestRoot = nullptr;
  m_pFinishedRoot = nullptr;
}

// A quest control set in m_pQuests goes before the game's own. With neither the result is null,
// which each caller has to check.
QuestControl* CQuestWindow::GetQuests() const {
  if (m_pQuests != nullptr) return m_pQuests;
  GameTriggerPresentation* presentation = GetGameTriggerPresentation();
  return presentation != nullptr ? &presentation->Quests() : nullptr;
}

INT CQuestWindow::OnOkClicked(CGuiButton*) {
  SetVisible(false);
  return 1;
}

// Showing a window that is already visible doesn't rebuild the lists.
void CQuestWindow::SetVisible(bool visible) {
  if (visible && !IsVisible()) Refresh();
  CGameDialog::SetVisible(visible);
}

// Needs m_pQuestRoot, so Refresh creates the roots before it calls this.
CGuiItem* CQuestWindow::AddHeading(const char* key, const char* fallback) {
  CXxxString title;
  GuiTranslateText(title, key, fallback);
  const char* text = title.GetText() != nullptr ? title.GetText() : "";
  // Without a table the key itself comes back.
  if (std::strcmp(text, key) == 0) text = fallback;
  const std::string heading = std::string(kQuestHeadingGlyph) + " " + kWhite + text;
  CGuiItem* item = CGuiItemView::AddItem(m_pQuestRoot, heading.c_str(), nullptr);
  item->SetDisabled(true);
  return item;
}

void CQuestWindow::Refresh() {
  for (CGuiItem** root : {&m_pQuestRoot, &m_pFinishedRoot}) {
    if (*root == nullptr) {
      *root = new CGuiItem();
    } else {
      // DeleteItem has to take the item out of the root without freeing it: the loop ends only
      // when the count reaches 0, and the item is deleted here.
      while ((*root)->GetSubItemCount() > 0) {
        CGuiItem* item = (*root)->GetSubItem(0);
        CGuiItemView* view = root == &m_pQuestRoot ? m_pQuestList : m_pFinishedList;
        view->DeleteItem(item);
        delete item;
      }
    }
  }
  AddHeading("QuestWindow.Label1.Text", "Quests");
  const QuestControl* quests = GetQuests();
  bool optional = false;
  if (quests != nullptr) {
    for (const QuestControl::Quest& quest : quests->GetQuests()) optional = optional || quest.number == 1;
  }
  // Pass 0 lists the quests numbered 0, pass 1 those numbered 1, each in list order; a quest with
  // another number gets no row.
  for (int pass = 0; pass < 2 && quests != nullptr; ++pass) {
    if (pass == 1 && optional) {
      CGuiItemView::AddItem(m_pQuestRoot, " ", nullptr)->SetDisabled(true);
      AddHeading("QuestWindow.Label3.Text", "Optional Quests");
    }
    const auto& list = quests->GetQuests();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const QuestControl::Quest& quest = list[i];
      if (quest.number != pass) continue;
      std::string text;
      CW3Texture* icon = nullptr;
      switch (quest.state) {
        case 1:
          text = quest.title + "\t" + QuestUiText(194);
          icon = m_pIcon[pass == 0 ? kQuestIconMain : kQuestIconSide];
          break;
        case 2:
          text = std::string(kGrey) + quest.title + "\t" + QuestUiText(195);
          icon = m_pIcon[kQuestIconFinished];
          break;
        case 4:
          text = std::string(kHiddenColour) + QuestUiText(193) + "\t?";
          icon = m_pIcon[kQuestIconHidden];
          break;
        // This continues the loop over the quests, so one in any other state gets no row.
        default: continue;
      }
      CGuiItem* item = CGuiItemView::AddItem(m_pQuestRoot, text.c_str(), icon);
      // The place in the whole list, not the row: if the first quest is optional and the second is
      // not, the second is listed first but carries 2. Adding one keeps 0 free for "no quest".
      item->SetUserData(static_cast<DWORD>(i + 1));
    }
  }
  m_pQuestList->SetRootItem(m_pQuestRoot);
  m_pFinishedList->SetRootItem(m_pFinishedRoot);
  SelectQuest(m_strSelectedQuest.GetText());
}

// The number holds for the list as it was at the last Refresh. The result points into the quest
// list, so it must not be kept across a change of it.
const QuestControl::Quest* CQuestWindow::QuestOfItem(const CGuiItem* item) const {
  const QuestControl* quests = GetQuests();
  if (item == nullptr || quests == nullptr || item->GetUserData() == 0) return nullptr;
  const std::size_t index = item->GetUserData() - 1;
  return index < quests->GetQuests().size() ? &quests->GetQuests()[index] : nullptr;
}

void CQuestWindow::SelectQuest(const char* name) {
  const QuestControl* quests = GetQuests();
  if (quests == nullptr || name == nullptr) return;
  const auto& list = quests->GetQuests();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].key != name) continue;
    // The name may be the text of m_strSelectedQuest itself, which this call overwrites, so it
    // must not be read afterwards.
    ShowDescription(list[i]);
    m_pQuestList->SelectItemByData(static_cast<DWORD>(i + 1));
    m_pFinishedList->SelectItemByData(static_cast<DWORD>(i + 1));
    return;
  }
}

void CQuestWindow::ShowDescription(const QuestControl::Quest& quest) {
  m_strSelectedQuest = quest.key.c_str();
  const std::string doneLabel = QuestUiText(184);
  const std::string doneMarker = " * " + doneLabel + " ";
  std::string text;
  for (const QuestControl::Objective& objective : quest.objectives) {
    // Objectives in states other than 1 and 2 are left out.
    if (objective.state == 1) text += " * " + objective.text + "\n";
    if (objective.state == 2) text += doneMarker + objective.text + "\n";
  }
  if (!quest.objectives.empty()) text += "\n\n  ";
  text += quest.description;
  CXxxString wrapped(text.c_str());
  // Wrapping comes before colouring, so the width is worked out on text without the colour codes
  // put in below.
  GuiWrapText(wrapped, m_pDescription->GetClientRect().Width() - kDescriptionInset, m_pDescription->GetFont());
  std::string shown = wrapped.GetText() != nullptr ? wrapped.GetText() : "";
  // With the label "Done", " * Done Find it" becomes the done colour, " * Done ", a space, white
  // and "Find it", so only the marker is coloured.
  shown = ReplaceAll(shown, doneMarker, std::string(kDoneColour) + doneMarker + " " + kWhite);
  shown = ReplaceAll(shown, "\n", std::string("\n") + kWhite);
  shown = std::string(kWhite) + shown;
  m_pDescription->Clear();
  m_pDescription->AddLine(shown.c_str(), '\n');
}

INT CQuestWindow::OnItemSelected(CGuiItemView* list, CGuiItem* item) {
  // Both lists report here and both are cleared, so at most one row is selected across the two;
  // the clicked one must then be selected again. A heading or a null item leaves the description
  // as it was.
  m_pQuestList->ClearSelection();
  m_pFinishedList->ClearSelection();
  if (list != nullptr && item != nullptr) list->SelectItem(item);
  if (const QuestControl::Quest* quest = QuestOfItem(item)) ShowDescription(*quest);
  return 1;
}
