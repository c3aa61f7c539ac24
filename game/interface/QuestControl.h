// The interface's store of scenario quests: each quest has a key, a title,
// a text, a number and its objectives; quests and objectives move through
// the states 0 hidden, 1 active, 2 completed, 3 failed and 4 disappeared.
// Trigger actions change it and trigger conditions read it, so every
// machine keeps the same list, and it is saved with the game.
//
// Every change is also written as an event (kind and key) that the
// interface, or the headless runner, takes out with TakeEvents.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CXxxMemStream;

class QuestControl {
 public:
  struct Objective {
    std::string key;
    std::string text;
    LONG state = 0;
  };
  struct Quest {
    std::string key;
    std::string title;
    std::string description;
    LONG number = 0;
    LONG state = 0;
    std::vector<Objective> objectives;
  };
  // Event kinds: a quest created, a quest's state changed, an objective
  // added, an objective changed.
  enum EEvent : int { kQuestCreated = 0, kQuestState = 1, kObjectiveAdded = 2, kObjectiveChanged = 3 };
  struct Event {
    int kind = 0;
    std::string key;
    LONG state = 0;
  };
  // Bounds of the saved form: quests, objectives per quest and text bytes.
  static constexpr DWORD kMaxQuests = 4096;
  static constexpr DWORD kMaxObjectives = 4096;
  static constexpr DWORD kMaxTextSize = 8192;

  // Appends a quest in state 0 without objectives. A second quest with the
  // same key can be created; look-ups find the first.
  void CreateQuest(const std::string& key, const std::string& title, const std::string& description, LONG number);
  // Nothing for an unknown quest key; otherwise appends an objective in
  // state 0 to the quest.
  void AddObjective(const std::string& key, const std::string& quest, const std::string& text);
  // Finds the objective over all quests in order. Nothing when none has the
  // key, when the state is below the objective's (an equal one is taken),
  // or when it is completed and the state is failed. Otherwise the state is
  // set and a non-empty text replaces the old one; then its quest takes
  // states 1 and 3 at once, and states 2 and 4 once every objective has
  // them.
  void ModifyObjective(const std::string& key, LONG state, const std::string& text);
  // Nothing for an unknown key, a state not above the quest's, or a
  // completed quest asked to fail; otherwise the quest and all its
  // objectives take the state.
  void SetQuestStatus(const std::string& key, LONG state);
  // Whether the quest has the state; an unknown quest answers false and
  // sets the unknown-quest flag.
  bool IsQuestStatus(const std::string& key, LONG state);
  // Whether the objective has the state; for an unknown key, whether the
  // state is 0.
  bool IsObjectiveStatus(const std::string& key, LONG state) const;
  // The quest the window shows (empty: none).
  void ShowQuest(const std::string& key);

  const Quest* FindQuest(const std::string& key) const;
  const Objective* FindObjective(const std::string& key) const;
  const std::vector<Quest>& GetQuests() const { return m_Quests; }
  const std::string& GetShownQuest() const { return m_strShown; }
  bool WasUnknownQuestQueried() const { return m_bUnknownQueried; }
  std::vector<Event> TakeEvents();
  void Clear();
  // A quest of a saved game appended as it was stored; its creation and
  // each objective's addition are posted as events.
  void AppendRestored(Quest quest);

  // The saved form (docs/formats.md, "Quest list"). Reading a list that
  // ends early fails with 0x80048005, counts or texts over the bounds with
  // 0x80048811; the list is kept as it was when reading fails.
  void Serialize(CXxxMemStream& stream);

 private:
  Quest* Find(const std::string& key);
  void Post(int kind, const std::string& key, LONG state);

  std::vector<Quest> m_Quests;
  std::vector<Event> m_Events;
  std::string m_strShown;
  bool m_bUnknownQueried = false;
};
