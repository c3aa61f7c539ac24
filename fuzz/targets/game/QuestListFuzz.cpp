// The quest list of a saved game: the list read from hostile bytes, then
// written again and read back into the same list, and its queries run.
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "game/interface/QuestControl.h"

namespace {

// A state other than the one read, for any value the bytes hold (a state of
// the largest int must not overflow).
int OtherState(int state) { return state == std::numeric_limits<int>::max() ? 0 : state + 1; }

bool Read(const std::uint8_t* data, std::size_t size) {
  QuestControl quests;
  std::vector<std::uint8_t> copy(data, data + size);
  CXxxMemStream in;
  in.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
  quests.Serialize(in);
  CXxxDArrayBase array;
  CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
  quests.Serialize(out);
  QuestControl again;
  CXxxMemStream back;
  back.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(array.count), array.items);
  again.Serialize(back);
  if (again.GetQuests().size() != quests.GetQuests().size()) std::abort();
  for (const QuestControl::Quest& quest : quests.GetQuests()) {
    again.SetQuestStatus(quest.key, OtherState(quest.state));
    for (const QuestControl::Objective& objective : quest.objectives) {
      again.ModifyObjective(objective.key, OtherState(objective.state), "");
      (void)again.IsObjectiveStatus(objective.key, objective.state);
    }
    (void)again.IsQuestStatus(quest.key, quest.state);
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(quest_list) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(quest_list) {
  FuzzSeeds seeds;
  QuestControl quests;
  quests.CreateQuest("MAIN", "Find the well", "Bring water", 2);
  quests.AddObjective("NORTH", "MAIN", "Walk north");
  quests.AddObjective("SOUTH", "MAIN", "Walk south");
  quests.ModifyObjective("NORTH", 2, "");
  quests.CreateQuest("SIDE", "", "", 0);
  quests.SetQuestStatus("SIDE", 3);
  quests.ShowQuest("MAIN");
  (void)quests.IsQuestStatus("NONE", 0);
  for (int round = 0; round < 2; ++round) {
    CXxxDArrayBase array;
    CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
    quests.Serialize(out);
    seeds.emplace_back(array.items, array.items + array.count);
    quests.Clear();
  }
  return seeds;
}
