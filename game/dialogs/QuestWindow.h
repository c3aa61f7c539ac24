// The quest window: the scenario's main quests and, under their own
// heading, its optional quests, each with an icon and a state, and the
// selected quest's objectives and text in a description box. The quests
// live in the HUD's quest control; the window only reads them.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "game/dialogs/GameDialog.h"
#include "game/interface/QuestControl.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiItemView.h"

class CGuiTextBox;
class CW3Texture;

inline constexpr char QUESTWINDOW_NAME[] = "QuestWindow";
inline constexpr char QUESTWINDOW_LAYOUT[] = "Gui\\QuestWindow.xml";

// The icons in the order of the window's table.
enum EQuestIcon : int { kQuestIconHidden = 0, kQuestIconFinished, kQuestIconMain, kQuestIconSide, kQuestIconFailed };

class CQuestWindow : public CGameDialog {
 public:
  CQuestWindow();
  ~CQuestWindow() override;

  // The list made again from the quests; the remembered quest shown again.
  void Refresh();
  // Shows and selects the quest of that key when the quests have it.
  void SelectQuest(const char* name);
  void ShowDescription(const QuestControl::Quest& quest);
  INT OnItemSelected(CGuiItemView* list, CGuiItem* item);
  // A showing starts from the current quests.
  void SetVisible(bool visible) override;

  // The quests read (the trigger presentation's unless set).
  void SetQuests(QuestControl* quests) { m_pQuests = quests; }
  QuestControl* GetQuests() const;
  CGuiItemView* GetQuestList() const { return m_pQuestList; }
  CGuiItemView* GetFinishedList() const { return m_pFinishedList; }
  CGuiItem* GetQuestRoot() const { return m_pQuestRoot; }
  CGuiTextBox* GetDescription() const { return m_pDescription; }
  CW3Texture* GetIcon(int index) const { return m_pIcon[index]; }
  const CXxxString& GetSelectedQuest() const { return m_strSelectedQuest; }

 private:
  INT OnOkClicked(CGuiButton* button);
  CGuiItem* AddHeading(const char* key, const char* fallback);
  const QuestControl::Quest* QuestOfItem(const CGuiItem* item) const;

  CGuiTextBox* m_pDescription = nullptr;
  CGuiItemView* m_pQuestList = nullptr;
  CGuiItem* m_pQuestRoot = nullptr;
  CGuiItemView* m_pFinishedList = nullptr;
  CGuiItem* m_pFinishedRoot = nullptr;
  CGuiButton* m_pOkButton = nullptr;
  CW3Texture* m_pIcon[5] = {};
  CXxxString m_strSelectedQuest;
  QuestControl* m_pQuests = nullptr;
  CGuiButtonEventSink m_OkSink;
  CGuiItemEventSink m_QuestSelectSink;
  CGuiItemEventSink m_FinishedSelectSink;
};
