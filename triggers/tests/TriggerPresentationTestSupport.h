// A presentation for the trigger tests that writes every call it receives
// as one line, and keeps a small quest list of its own.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerTransmission.h"

// Tests compare the recorded lines as text, so changing a format here breaks the expectations that
// use it. Methods that get ids or numbers write them as received, which shows what the trigger
// operations made of their arguments.
class RecordingPresentation : public ITriggerPresentation {
 public:
  // Installing returns the presentation that was active, and the destructor puts that one back.
  // Nested recorders must therefore go in the reverse order of their making.
  RecordingPresentation() { m_pPrevious = InstallTriggerPresentation(this); }
  ~RecordingPresentation() override { InstallTriggerPresentation(m_pPrevious); }
  // A copy would not be the installed object, yet its destructor would still switch the
  // presentation back.
  RecordingPresentation(const RecordingPresentation&) = delete;
  RecordingPresentation& operator=(const RecordingPresentation&) = delete;

  // The text comes last because it may hold blanks and line breaks. The numbers before it are
  // slot, duration and fade time, as in "notice 5 4000 2000 plain".
  void ShowNotice(int slot, const std::string& text, DWORD durationMs, DWORD fadeMs) override {
    Add("notice " + std::to_string(slot) + " " + std::to_string(durationMs) + " " + std::to_string(fadeMs) + " " +
        text);
  }
  void ClearNotice(int slot) override { Add("clear " + std::to_string(slot)); }
  // Makes the requested text number visible in the result: 258 reads "T258".
  std::string GetUiText(int number) override { return "T" + std::to_string(number); }
  void FlashControl(const char* name, DWORD lifetimeMs) override {
    Add(std::string("flash ") + name + " " + std::to_string(lifetimeMs));
  }
  void PostMinimapSignal(LONG kind, float x, float y, LONG map) override {
    Add("signal " + std::to_string(kind) + " " + Num(x) + " " + Num(y) + " " + std::to_string(map));
  }
  void RefreshUnitPortrait(WORD typeIndex, DWORD durationMs) override {
    Add("portrait " + std::to_string(typeIndex) + " " + std::to_string(durationMs));
  }
  void OpenIngamePortrait(int kind, WORD typeIndex, DWORD durationMs, bool idle) override {
    Add("ingameportrait " + std::to_string(kind) + " " + std::to_string(typeIndex) + " " +
        std::to_string(durationMs) + " " + std::to_string(idle ? 1 : 0));
  }
  void AnimateIngamePortrait(LONG animation) override { Add("animateportrait " + std::to_string(animation)); }
  void PlaySound(LONG sound, LONG offsetMs) override {
    Add("play " + std::to_string(sound) + " " + std::to_string(offsetMs));
  }
  void PlaySound3D(LONG sound, float x, float y, float z) override {
    Add("play3d " + std::to_string(sound) + " " + Num(x) + " " + Num(y) + " " + Num(z));
  }
  void PlaySoundAtUnit(LONG sound, const EntityId& unit) override {
    Add("playunit " + std::to_string(sound) + " " + std::to_string(unit.wId));
  }
  void AttachSound(LONG sound, const EntityId& unit) override {
    Add("attach " + std::to_string(sound) + " " + std::to_string(unit.wId));
  }
  void MoveSound(LONG sound, float x, float y, float z) override {
    Add("move " + std::to_string(sound) + " " + Num(x) + " " + Num(y) + " " + Num(z));
  }
  void StopSound(LONG sound, DWORD fadeMs) override {
    Add("stop " + std::to_string(sound) + " " + std::to_string(fadeMs));
  }
  void SetSoundVolume(LONG sound, float factor) override { Add("volume " + std::to_string(sound) + " " + Num(factor)); }
  void SetChannelVolume(LONG channel, float volume) override {
    Add("channel " + std::to_string(channel) + " " + Num(volume));
  }
  void SetSoundAnimationMode(bool on) override { Add(on ? "animmode 1" : "animmode 0"); }
  void PlayIngameAnimation(const char* name, bool last) override {
    Add(std::string("anim ") + name + " " + (last ? "1" : "0"));
  }
  void SetAnimationSkippable(bool skippable) override { Add(skippable ? "skip 1" : "skip 0"); }
  // A name that was never set is added with false, so an unknown animation counts as unfinished.
  bool IsIngameAnimationFinished(const char* name) override { return m_Finished[name]; }
  void CreateQuest(const std::string& id, const std::string& title, const std::string& description,
                   LONG number) override {
    // Throws before recording, so a failed call leaves no line. The other quest calls that look at
    // m_bThrow do the same.
    if (m_bThrow) throw 1;
    Add("quest " + id + " " + std::to_string(number) + " " + title + " | " + description);
  }
  void AddObjective(const std::string& id, const std::string& quest, const std::string& description) override {
    if (m_bThrow) throw 1;
    Add("objective " + id + " " + quest + " " + description);
  }
  void ModifyObjective(const std::string& id, LONG status, const std::string& description) override {
    if (m_bThrow) throw 1;
    Add("modifyobjective " + id + " " + std::to_string(status) + " " + description);
  }
  void SetQuestStatus(const std::string& quest, LONG status) override {
    if (m_bThrow) throw 1;
    Add("queststatus " + quest + " " + std::to_string(status));
  }
  void ShowQuest(const std::string& quest) override { Add("showquest " + quest); }
  LONG QuestStatus(const std::string& quest, LONG status) override {
    if (m_bThrow) throw 1;
    // The id is looked up with count first, so asking about an unknown quest does not add it. The
    // answer is 1 only when the stored status equals the one asked for: a stored 2 gives 1 for 2
    // and 0 for 1.
    return m_QuestStates.count(quest) != 0 && m_QuestStates[quest] == status ? 1 : 0;
  }
  // Objectives are not tracked here, so every query gets 0, and m_bThrow has no effect on it.
  LONG ObjectiveStatus(const std::string&, LONG) override { return 0; }
  void SetQuestWindowIcon(WORD typeIndex, BYTE category, LONG priority, LONG action) override {
    Add("icon " + std::to_string(typeIndex) + " " + std::to_string(category) + " " + std::to_string(priority) + " " +
        std::to_string(action));
  }

  static std::string Num(float value) {
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 10.0f reads "10" and 0.3f reads
    // "0.3" in spite of its rounding error as a float.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
  }
  void Add(const std::string& line) { m_Calls.push_back(line); }

  // Grows until a test clears it; tests that loop over cases empty it before each one.
  std::vector<std::string> m_Calls;
  std::map<std::string, bool> m_Finished;
  std::map<std::string, LONG> m_QuestStates;
  bool m_bThrow = false;

 private:
  // Not owned, only kept to be installed again.
  ITriggerPresentation* m_pPrevious = nullptr;
};

// A scenario sound list for the trigger tests: entry n (from 1) of its
// `count` descriptors has the descriptor id 100 + n. The list set before
// comes back when it goes.
class TriggerSoundList {
 public:
  explicit TriggerSoundList(int count) : m_Table(nullptr) {
    // Ids start at 101 so that an entry number passed on without a lookup stands out in the
    // recorded calls.
    for (int n = 1; n <= count; ++n) m_Table.CreateSound()->dwUniqueId = static_cast<DWORD>(100 + n);
    // The global points into this object, so the list has to outlive every trigger call that uses
    // sounds. The destructor body runs before m_Table is destroyed, so the global has left the
    // table by then.
    m_pPrevious = SetTriggerSoundTable(&m_Table);
  }
  ~TriggerSoundList() { SetTriggerSoundTable(m_pPrevious); }
  TriggerSoundList(const TriggerSoundList&) = delete;
  TriggerSoundList& operator=(const TriggerSoundList&) = delete;

 private:
  CSoundDescTable m_Table;
  CSoundDescTable* m_pPrevious = nullptr;
};
