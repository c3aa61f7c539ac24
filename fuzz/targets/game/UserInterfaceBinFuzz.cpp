// The saved game's interface entry "UserInterface.bin": quests, message
// text, map and camera, played animations and the commander state, read
// for the local player 0 and for another one.
#include "fuzz/FuzzSupport.h"
#include "game/gamefiles/UserInterfaceEntry.h"

namespace {

bool ReadEntry(const std::uint8_t* data, std::size_t size) {
  // The size is handed on as a DWORD, so a longer input would be cut to its low 32 bits and read
  // as a different, shorter one.
  if (size > 0xFFFFFFFFu) return false;
  bool accepted = false;
  for (BYTE local : {0, 5}) {
    SUiEntry entry;
    // Zero is success. A refused read skips the merge and the write, so a half-filled entry goes
    // no further, yet the other player number still gets its turn; one success of the two accepts
    // the input.
    if (XxxReadUiEntry(data, static_cast<DWORD>(size), local, entry) != 0) continue;
    accepted = true;
    // Empty on each pass, so repeated names can only come from the entry itself, as with the first
    // seed's two "Intro".
    std::vector<std::string> played;
    XxxMergePlayedAnimations(played, entry.animations);
    (void)XxxWriteUiEntry(entry);
  }
  return accepted;
}

}  // namespace

VORNA_FUZZ_TARGET(user_interface_bin) {
  FuzzRunReader([&] { return ReadEntry(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(user_interface_bin) {
  FuzzSeeds seeds;
  SUiEntry entry;
  SUiEntryQuest quest;
  quest.strKey = "q.main";
  quest.strTitle = "Hold the bridge";
  quest.objectives.push_back({"o.walls", "Repair the walls", 0});
  entry.quests.push_back(quest);
  entry.strMessages = "Welcome";
  entry.iMapId = 7;
  entry.animations = {"Intro", "Intro"};
  seeds.push_back(XxxWriteUiEntry(entry));
  // The same entry is extended, so the second seed holds the quest and texts of the first as well
  // as a commander state.
  entry.bHasCommander = true;
  entry.commander.iCurrent = 1;
  entry.commander.selection.iCount = 2;
  entry.commander.selection.aIds[1].wSlot = 12;
  entry.commander.activeList.resize(2);
  entry.commander.groups[3].iCount = 1;
  entry.commander.superGroups[1] = {3, 4};
  entry.commander.iActiveSuperGroup = 1;
  seeds.push_back(XxxWriteUiEntry(entry));
  return seeds;
}
