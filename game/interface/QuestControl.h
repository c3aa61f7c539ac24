// The interface's store of scenario quests: each quest has a key, a title,
// a text, a number and its objectives; quests and objectives move through
// the states 0 hidden, 1 active, 2 completed, 3 failed and 4 disappeared.
// Trigger actions change it and trigger conditions read it, so every
// machine keeps the same list, and it is saved with the game.
//
// Every change is also posted as a quest message on the control's message
// hub "QuestControl", to each control subscribed to its kind; a message
// nobody subscribed to is dropped at once. The interface and the headless
// runner each read their own queue (QuestControl::Reader).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;

// A quest message: its kind is the message type. The texts by kind: 0 the
// quest's key, description and title (type: the quest's number); 1 the
// quest's key and its new state; 2 the objective's key and text; 3 the
// objective's key and its new state.
class CQuestMessage : public CMessage {
 public:
  CQuestMessage(int kind, std::string key, std::string first, LONG state, std::string second, LONG type)
      : CMessage(static_cast<BYTE>(kind)),
        strKey(std::move(key)),
        strFirst(std::move(first)),
        iState(state),
        strSecond(std::move(second)),
        iType(type) {}

  std::string strKey;
  std::string strFirst;
  LONG iState;
  std::string strSecond;
  LONG iType;
};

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
  static constexpr int kMessageKinds = 4;
  struct Event {
    int kind = 0;
    std::string key;
    LONG state = 0;
    std::string first;
    std::string second;
    LONG type = 0;
    bool operator==(const Event&) const = default;
  };
  // A listener of the hub's four kinds from its making on, with its own
  // queue; it leaves the hub when it goes (or the hub leaves it when the
  // quest control goes first).
  class Reader {
   public:
    explicit Reader(QuestControl& quests);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The messages queued since the last call, oldest first.
    std::vector<Event> Take();

   private:
    CMessageControl m_Listener{"QuestReader"};
    CMessageControl* m_pHub;
  };

  QuestControl();
  QuestControl(const QuestControl&) = delete;
  QuestControl& operator=(const QuestControl&) = delete;
  ~QuestControl();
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
  // The hub the messages go out on.
  CMessageControl& GetHub() { return *m_pHub; }
  // Every quest goes; nothing is posted.
  void Clear();
  // The quests, the shown quest and the flag of another list (one just
  // read) become this one's; the hub keeps its readers; nothing is posted.
  void TakeContentsOf(QuestControl& other);
  // A quest of a saved game appended as it was stored; its creation and
  // each objective's addition are posted.
  void AppendRestored(Quest quest);

  // The saved form (docs/formats.md, "Quest list"). Reading a list that
  // ends early fails with 0x80048005, counts or texts over the bounds with
  // 0x80048811; the list is kept as it was when reading fails.
  void Serialize(CXxxMemStream& stream);

 private:
  Quest* Find(const std::string& key);
  void Post(int kind, const std::string& key, const std::string& first, LONG state, const std::string& second,
            LONG type);

  std::vector<Quest> m_Quests;
  std::unique_ptr<CMessageControl> m_pHub;
  std::string m_strShown;
  bool m_bUnknownQueried = false;
};
