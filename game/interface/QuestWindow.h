// The quest status window: one quest with its active and completed
// objectives, shown for 15 seconds by the trigger text windows when a
// quest changes. The same text goes to the chat log.
#pragma once

#include <string>

#include "game/interface/QuestControl.h"
#include "game/interface/TriggerTextWindows.h"

class CGuiLabel;

inline constexpr char QUESTSTATUS_NAME[] = "QuestStatus";
inline constexpr char QUESTSTATUS_LAYOUT[] = "Gui\\QuestStatus.xml";
inline constexpr SRect QUESTSTATUS_RECT{8, 220, 850, 600};
inline constexpr DWORD QUESTSTATUS_SHOW_MS = 15000;
// The quest glyph of the game fonts, U+E00E.
inline constexpr char QUEST_GLYPH[] = "\xEE\x80\x8E";

class CQuestStatusWindow : public CTextFrameWindow {
 public:
  // On the desktop, hidden, with its layout.
  explicit CQuestStatusWindow(CTriggerTextWindows* owner);
  ~CQuestStatusWindow() override;

  // The headline, the active and completed objectives (hidden and
  // disappeared ones left out); the window fitted to them, shown for 15 s
  // without fading from its next draw; the text to the chat log.
  void ShowQuest(const QuestControl::Quest& quest);

  const std::string& GetQuestKey() const { return m_strQuestKey; }
  // The chat log text of the last ShowQuest.
  const std::string& GetLogText() const { return m_strLogText; }
  CGuiLabel* GetActiveTitle() const { return m_pActiveTitle; }
  CGuiLabel* GetActiveList() const { return m_pActiveList; }
  CGuiLabel* GetCompletedTitle() const { return m_pCompletedTitle; }
  CGuiLabel* GetCompletedList() const { return m_pCompletedList; }

 private:
  CGuiLabel* m_pActiveTitle = nullptr;
  CGuiLabel* m_pActiveList = nullptr;
  CGuiLabel* m_pCompletedTitle = nullptr;
  CGuiLabel* m_pCompletedList = nullptr;
  std::string m_strQuestKey;
  std::string m_strLogText;
};
