/*
 * Saves and restores the trigger presentation's state, and turns what players were shown into
 * plain text lines. SerializeTriggerPresentationState handles both directions, so its writing and
 * reading halves must keep the same fields in the same order. TakeTriggerPresentationLines empties
 * the notice board's and the presentation's queues and passes their texts through ShownTextAsRead,
 * which keeps each entry on one line.
 */
#include "game/interface/TriggerPresentationState.h"

#include <cstdio>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/HudNoticeBoard.h"
#include "gui/GuiText.h"
#include "gameserver/server/GameServer.h"
#include "sound/SoundInterface.h"
#include "triggers/ScenarioTriggers.h"

namespace {

// Bounds of the saved animation names.
constexpr DWORD kMaxAnimations = 4096;
constexpr DWORD kMaxAnimationName = 127;

void StateWriteDword(CXxxMemStream& stream, DWORD value) { stream.Write(&value, 4); }

DWORD StateReadDword(CXxxMemStream& stream) {
  DWORD value = 0;
  stream.Read(&value, 4);
  return value;
}

// The pictures of the interface fonts, by character from U+E000: three of
// each resource and of supply, then time, mana and a quest.
constexpr const char* kShownPictures[] = {"gold", "gold", "gold", "wood", "wood", "wood", "gem", "gem",
                                          "gem", "supply", "supply", "supply", "time", "mana", "quest"};
// Taken from the table, 15 entries, so a picture added at its end is recognised by ShownTextAsRead
// without another change.
constexpr std::size_t kShownPictureCount = sizeof(kShownPictures) / sizeof(kShownPictures[0]);

const char* QuestEventName(int kind) {
  switch (kind) {
    case QuestControl::kQuestCreated: return "created";
    case QuestControl::kQuestState: return "state";
    case QuestControl::kObjectiveAdded: return "objective";
    default: return "changed";
  }
}

}  // namespace

// The section has the same shape when the presentation, the triggers or the server is absent:
// zeros, a skip switch of 1, no animations and an empty quest list stand in, so a reader can still
// walk through it.
void SerializeTriggerPresentationState(CXxxMemStream& stream) {
  GameTriggerPresentation* presentation = GetGameTriggerPresentation();
  ScenarioTriggers* triggers = g_pScenarioTriggers;
  if (stream.IsSaving()) {
    const BYTE playing = triggers != nullptr ? triggers->m_bIngameAnimation : 0;
    stream.Write(&playing, 1);
    StateWriteDword(stream, g_pGameServer != nullptr ? g_pGameServer->m_dwAnimationLength : 0);
    StateWriteDword(stream, triggers != nullptr ? triggers->m_dwTriggerTime : 0);
    const BYTE skippable = presentation == nullptr || presentation->IsSkippable() ? 1 : 0;
    stream.Write(&skippable, 1);
    const std::vector<std::string> none;
    const std::vector<std::string>& played = presentation != nullptr ? presentation->GetPlayedAnimations() : none;
    // Writing cuts to the bounds that reading enforces, so a saved section does not fail its own
    // checks: of 5000 animations the first 4096 are stored, and of a name of 200 bytes the first
    // 127.
    const DWORD count = played.size() < kMaxAnimations ? static_cast<DWORD>(played.size()) : kMaxAnimations;
    StateWriteDword(stream, count);
    for (DWORD i = 0; i < count; ++i) {
      const std::string& name = played[i];
      const DWORD size = name.size() < kMaxAnimationName ? static_cast<DWORD>(name.size()) : kMaxAnimationName;
      StateWriteDword(stream, size);
      stream.Write(name.data(), size);
    }
    QuestControl empty;
    (presentation != nullptr ? presentation->Quests() : empty).Serialize(stream);
    return;
  }
  // Everything is read into locals first and applied only after the quest list has been read too,
  // so a section that fails halfway changes nothing.
  BYTE playing = 0;
  stream.Read(&playing, 1);
  const DWORD length = StateReadDword(stream);
  const DWORD triggerTime = StateReadDword(stream);
  BYTE skippable = 0;
  stream.Read(&skippable, 1);
  if (playing > 1 || skippable > 1) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD count = StateReadDword(stream);
  if (count > kMaxAnimations) throw CXxxException(XXX_E_BADFORMAT);
  std::vector<std::string> played;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD size = StateReadDword(stream);
    // The size is checked before the string is made, so a damaged count cannot ask for a huge
    // buffer.
    if (size > kMaxAnimationName) throw CXxxException(XXX_E_BADFORMAT);
    std::string name(size, '\0');
    stream.Read(name.data(), size);
    played.push_back(std::move(name));
  }
  // A separate list with a hub of its own: whatever is posted while it is read reaches none of the
  // readers of the presentation's list.
  QuestControl quests;
  quests.Serialize(stream);
  // Returns only now, so the stream stands behind the section even when there is nothing to
  // restore into.
  if (presentation == nullptr) return;
  presentation->Quests().TakeContentsOf(quests);
  presentation->RestoreAnimations(std::move(played), skippable != 0);
  if (triggers != nullptr) {
    triggers->m_bIngameAnimation = playing;
    triggers->m_dwTriggerTime = triggerTime;
  }
  if (g_pGameServer != nullptr) g_pGameServer->m_dwAnimationLength = length;
  if (playing != 0) {
    // Each mode is switched on only if it is not on already, so restoring into a running animation
    // does not start it twice.
    if (g_pGameServer != nullptr && g_pGameServer->m_bIngameAnimation == 0) g_pGameServer->StartIngameAnimation(true);
    if (!se::g_Interface.IsIngameAnimationMode()) se::g_Interface.SetIngameAnimationMode(true);
  }
}

std::string ShownTextAsRead(const std::string& text) {
  std::string out;
  std::string line;
  // Marks are stripped from a whole line at a time, after its pictures are replaced. A line that
  // held only marks therefore counts as empty and adds no " / ".
  auto endLine = [&] {
    const CXxxString plain = GuiStripTextMarks(line.c_str());
    line.clear();
    if (plain.IsEmpty()) return;
    if (!out.empty()) out += " / ";
    out += plain.GetText();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (c == GUI_MARK_NEWLINE || c == GUI_MARK_HALFLINE) {
      endLine();
    } else if (c == GUI_MARK_TAB || c == GUI_MARK_RIGHTALIGN) {
      // The subtraction is unsigned, so a third byte below 0x80 wraps to a large number and fails
      // the bound as well. EE 80 83 gives 3, "[wood]"; EE 80 8F gives 15, is no picture and is
      // copied byte by byte.
      line += ' ';
    } else if (byte(i) == 0xEE && i + 2 < text.size() && byte(i + 1) == 0x80 &&
               byte(i + 2) - 0x80u < kShownPictureCount) {
      // U+E000 + n is EE 80 80+n in UTF-8.
      line += std::string("[") + kShownPictures[byte(i + 2) - 0x80u] + "]";
      // The loop's own step passes the third byte.
      i += 2;
    } else {
      line += c;
    }
  }
  // The last line has no mark to end it.
  endLine();
  return out;
}

std::vector<std::string> TakeTriggerPresentationLines(LONG frame) {
  std::vector<std::string> lines;
  char head[48];
  // The notices are taken before the presentation is checked, so their queue empties even without
  // one. Notice lines come before quest lines, whatever the order in which they were shown.
  for (const auto& [slot, text] : HudNoticeBoard::Get().TakeShown()) {
    const std::string read = ShownTextAsRead(text);
    if (read.empty()) continue;
    std::snprintf(head, sizeof head, "notice %d %d: ", static_cast<int>(frame), slot);
    lines.push_back(head + read);
  }
  GameTriggerPresentation* presentation = GetGameTriggerPresentation();
  if (presentation == nullptr) return lines;
  for (const QuestControl::Event& event : presentation->TakeQuestLines()) {
    std::snprintf(head, sizeof head, "quest %d %s ", static_cast<int>(frame), QuestEventName(event.kind));
    // The key also goes through ShownTextAsRead, so a line feed in it cannot split the line. A
    // quest "q1" completed in frame 120 reads "quest 120 state q1 2".
    lines.push_back(head + ShownTextAsRead(event.key) + " " + std::to_string(event.state));
  }
  return lines;
}
