/*
 * Keeps the list of quests and their objectives, each found by a string key, and reports changes
 * as messages. The mutators check the request, change the list and then call Post, which
 * broadcasts through the hub; a Reader subscribes to that hub and drains its queue with Take.
 * States are plain numbers that the mutators mostly let only rise, and an objective's change can
 * carry over to its quest. Clear, TakeContentsOf and loading replace the contents without posting
 * anything, so a reader does not learn of them from events.
 */
#include "game/interface/QuestControl.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {

// States are compared by size, so completed (2) to failed (3) would count as progress; both
// mutators refuse that step explicitly.
constexpr LONG kStateCompleted = 2;
constexpr LONG kStateFailed = 3;

void QuestWriteLong(CXxxMemStream& stream, LONG value) { stream.Write(&value, 4); }
// Text beyond kMaxTextSize is cut off, because QuestReadText refuses a longer one when loading.
void QuestWriteText(CXxxMemStream& stream, const std::string& text) {
  const DWORD size = static_cast<DWORD>(text.size() < QuestControl::kMaxTextSize ? text.size()
                                                                                  : QuestControl::kMaxTextSize);
  stream.Write(&size, 4);
  if (size > 0) stream.Write(text.data(), size);
}

LONG QuestReadLong(CXxxMemStream& stream) {
  LONG value = 0;
  stream.Read(&value, 4);
  return value;
}
DWORD QuestReadCount(CXxxMemStream& stream, DWORD limit) {
  // The cast makes a negative count huge (-1 becomes 4294967295), so the one comparison rejects it
  // as well, before memory is reserved for it.
  const DWORD count = static_cast<DWORD>(QuestReadLong(stream));
  if (count > limit) throw CXxxException(XXX_E_BADFORMAT);
  return count;
}
std::string QuestReadText(CXxxMemStream& stream) {
  const DWORD size = QuestReadCount(stream, QuestControl::kMaxTextSize);
  std::string text(size, '\0');
  if (size > 0) stream.Read(text.data(), size);
  return text;
}

}  // namespace

// The pointer leads into m_Quests and holds only until that list grows or is replaced. If a key
// occurs twice, the earlier quest answers.
QuestControl::Quest* QuestControl::Find(const std::string& key) {
  for (Quest& quest : m_Quests)
    if (quest.key == key) return &quest;
  return nullptr;
}

const QuestControl::Quest* QuestControl::FindQuest(const std::string& key) const {
  for (const Quest& quest : m_Quests)
    if (quest.key == key) return &quest;
  return nullptr;
}

// Looks through the objectives of all quests, so a key used in two quests finds the one in the
// earlier quest.
const QuestControl::Objective* QuestControl::FindObjective(const std::string& key) const {
  for (const Quest& quest : m_Quests)
    for (const Objective& objective : quest.objectives)
      if (objective.key == key) return &objective;
  return nullptr;
}

QuestControl::QuestControl() : m_pHub(std::make_unique<CMessageControl>("QuestControl")) {}

QuestControl::~QuestControl() = default;

void QuestControl::Post(int kind, const std::string& key, const std::string& first, LONG state,
                        const std::string& second, LONG type) {
  // The hub takes the message and drops it when nobody subscribed to it.
  m_pHub->Broadcast(new CQuestMessage(kind, key, first, state, second, type));
}

QuestControl::Reader::Reader(QuestControl& quests) : m_pHub(&quests.GetHub()) {
  for (int kind = 0; kind < kMessageKinds; ++kind) m_Listener.Subscribe(m_pHub, static_cast<BYTE>(kind));
}

std::vector<QuestControl::Event> QuestControl::Reader::Take() {
  std::vector<Event> events;
  // A hub that went has taken this reader's queue with it.
  if (m_Listener.FindReceiver(m_pHub) == nullptr) return events;
  while (CMessage* message = m_Listener.GetNextMessage(m_pHub)) {
    // The cast relies on the hub carrying CQuestMessage objects, which is what Post broadcasts.
    const auto* quest = static_cast<const CQuestMessage*>(message);
    events.push_back(Event{quest->type, quest->strKey, quest->iState, quest->strFirst, quest->strSecond, quest->iType});
  }
  return events;
}

void QuestControl::CreateQuest(const std::string& key, const std::string& title, const std::string& description,
                               LONG number) {
  // A full list drops the quest without a message. The same limit is checked on loading, so a
  // saved list passes it.
  if (m_Quests.size() >= kMaxQuests) return;
  Quest quest;
  quest.key = key;
  quest.title = title;
  quest.description = description;
  quest.number = number;
  m_Quests.push_back(std::move(quest));
  // The message's fields are reused here: the description travels as the first text, the title as
  // the second and the number as the type.
  Post(kQuestCreated, key, description, 0, title, number);
}

void QuestControl::AddObjective(const std::string& key, const std::string& questKey, const std::string& text) {
  Quest* quest = Find(questKey);
  if (quest == nullptr || quest->objectives.size() >= kMaxObjectives) return;
  quest->objectives.push_back(Objective{key, text, 0});
  Post(kObjectiveAdded, key, text, 0, "", 0);
}

void QuestControl::ModifyObjective(const std::string& key, LONG state, const std::string& text) {
  Quest* owner = nullptr;
  Objective* objective = nullptr;
  for (Quest& quest : m_Quests) {
    for (Objective& candidate : quest.objectives) {
      if (candidate.key == key) {
        owner = &quest;
        objective = &candidate;
        break;
      }
    }
    if (objective != nullptr) break;
  }
  // An equal state is let through, so a call can replace the text alone; the change is posted even
  // then, without the new text.
  if (objective == nullptr || state < objective->state) return;
  if (objective->state == kStateCompleted && state == kStateFailed) return;
  objective->state = state;
  if (!text.empty()) objective->text = text;
  Post(kObjectiveChanged, key, "", state, "", 0);
  // One objective reaching state 1 or failing sets the quest's state at once, and no kQuestState
  // message is posted for it.
  if (state == 1 || state == kStateFailed) {
    owner->state = state;
  } else if (state == kStateCompleted || state == 4) {
    // The quest follows only when all its objectives share the state. With two objectives, the
    // first reaching 2 while the other is at 0 ends here; the second reaching 2 completes the
    // quest. A mix of 2 and 4 does not.
    for (const Objective& other : owner->objectives)
      if (other.state != state) return;
    owner->state = state;
    Post(kQuestState, owner->key, "", state, "", 0);
  }
}

void QuestControl::SetQuestStatus(const std::string& key, LONG state) {
  Quest* quest = Find(key);
  // Unlike an objective, a quest already in the asked state is left alone and nothing is posted.
  if (quest == nullptr || state <= quest->state) return;
  if (quest->state == kStateCompleted && state == kStateFailed) return;
  quest->state = state;
  // Overwrites every objective, even a completed one when the quest fails. Only the quest's
  // message goes out, so a reader has to infer the objectives' new states.
  for (Objective& objective : quest->objectives) objective.state = state;
  Post(kQuestState, key, "", state, "", 0);
}

bool QuestControl::IsQuestStatus(const std::string& key, LONG state) {
  const Quest* quest = FindQuest(key);
  if (quest == nullptr) {
    // Remembers that a script or caller asked for a quest that does not exist; the flag is saved
    // with the quests and lasts until Clear or a load replaces it.
    m_bUnknownQueried = true;
    return false;
  }
  return quest->state == state;
}

bool QuestControl::IsObjectiveStatus(const std::string& key, LONG state) const {
  const Objective* objective = FindObjective(key);
  // An unknown objective counts as being in state 0, so asking for 0 gives true.
  return objective != nullptr ? objective->state == state : state == 0;
}

void QuestControl::ShowQuest(const std::string& key) {
  // An unknown key keeps the quest shown before.
  if (FindQuest(key) != nullptr) m_strShown = key;
}

void QuestControl::Clear() {
  m_Quests.clear();
  m_strShown.clear();
  m_bUnknownQueried = false;
}

void QuestControl::TakeContentsOf(QuestControl& other) {
  // The hub stays behind, so readers remain subscribed to the object they were created for.
  m_Quests = std::move(other.m_Quests);
  m_strShown = std::move(other.m_strShown);
  m_bUnknownQueried = other.m_bUnknownQueried;
  other.Clear();
}

void QuestControl::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // The order and sizes of these writes must match the reads below exactly, as the data holds no
    // field names.
    QuestWriteLong(stream, static_cast<LONG>(m_Quests.size()));
    for (const Quest& quest : m_Quests) {
      QuestWriteText(stream, quest.key);
      QuestWriteText(stream, quest.title);
      QuestWriteText(stream, quest.description);
      QuestWriteLong(stream, quest.number);
      QuestWriteLong(stream, quest.state);
      QuestWriteLong(stream, static_cast<LONG>(quest.objectives.size()));
      for (const Objective& objective : quest.objectives) {
        QuestWriteText(stream, objective.key);
        QuestWriteText(stream, objective.text);
        QuestWriteLong(stream, objective.state);
      }
    }
    QuestWriteText(stream, m_strShown);
    const BYTE unknown = m_bUnknownQueried ? 1 : 0;
    stream.Write(&unknown, 1);
    return;
  }
  // Loading fills local values first, so a count over its limit throws before the current quests
  // are touched.
  std::vector<Quest> quests(QuestReadCount(stream, kMaxQuests));
  for (Quest& quest : quests) {
    quest.key = QuestReadText(stream);
    quest.title = QuestReadText(stream);
    quest.description = QuestReadText(stream);
    quest.number = QuestReadLong(stream);
    quest.state = QuestReadLong(stream);
    quest.objectives.resize(QuestReadCount(stream, kMaxObjectives));
    for (Objective& objective : quest.objectives) {
      objective.key = QuestReadText(stream);
      objective.text = QuestReadText(stream);
      objective.state = QuestReadLong(stream);
    }
  }
  std::string shown = QuestReadText(stream);
  BYTE unknown = 0;
  stream.Read(&unknown, 1);
  m_Quests = std::move(quests);
  m_strShown = std::move(shown);
  m_bUnknownQueried = unknown != 0;
}
