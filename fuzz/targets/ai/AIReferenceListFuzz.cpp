// A handle list of a computer player's saved state (the list of an AI
// object read back from the "AI" entry of a saved game): read in the load
// of a computer player whose objects hold the ids 1 to 4, of which 2 and 4
// were deleted; a list read is written again and must read back to the same
// bytes, then purged. The seeds hold lists of live and dead nodes, an empty
// list and ids the table never gave.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/objects/AIPReference.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The player of the lists and its four objects (the second and the fourth
// deleted again).
struct SAIListFuzzPlayer {
  SAIListFuzzPlayer() {
    ResetPlayerRecords();
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    for (CAITactics*& object : objects) {
      object = AINew<CAITactics>(player.get());
      object->Init(player.get());
    }
    objects[1]->Delete();
    objects[3]->Delete();
    objects[1] = objects[3] = nullptr;
  }
  ~SAIListFuzzPlayer() {
    for (CAITactics* object : objects)
      if (object != nullptr) object->Delete();
    player.reset();
    ResetPlayerRecords();
  }
  SAIListFuzzPlayer(const SAIListFuzzPlayer&) = delete;
  SAIListFuzzPlayer& operator=(const SAIListFuzzPlayer&) = delete;

  std::unique_ptr<CAIPlayer> player;
  CAITactics* objects[4] = {};
};

// Reads the bytes into the list in the player's load; false when refused
// or when bytes are left over.
bool AIListFuzzRead(CAIPlayer& player, std::vector<BYTE>& bytes, _VElementChain& list) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  bool read = false;
  try {
    CAIPReference::SerializeList(stream, list);
    read = stream.GetRemaining() == 0;
  } catch (...) {
    AISetStreamPlayer(nullptr, nullptr);
    throw;
  }
  AISetStreamPlayer(nullptr, nullptr);
  return read;
}

std::vector<BYTE> AIListFuzzWrite(CAIPlayer& player, _VElementChain& list) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    CAIPReference::SerializeList(stream, list);
    AISetStreamPlayer(nullptr, nullptr);
  }
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

bool AIListFuzzRun(const std::uint8_t* data, std::size_t size) {
  SAIListFuzzPlayer world;
  CAIPlayer& player = *world.player;
  std::vector<BYTE> input(data, data + size);
  _VElementChain list;
  if (!AIListFuzzRead(player, input, list)) return false;
  // What was read saves again as it reads back.
  std::vector<BYTE> written = AIListFuzzWrite(player, list);
  _VElementChain again;
  std::vector<BYTE> copy = written;
  if (!AIListFuzzRead(player, copy, again) || AIListFuzzWrite(player, again) != written) std::abort();
  // Only the live objects stay.
  CAIPReference::Purge(list);
  for (_VElement* node = list.head; node != nullptr; node = node->next)
    if (static_cast<CAIPReference*>(node)->GetTarget() == nullptr) std::abort();
  return true;
}

// A list's record: the chain's class id, the count, each node's class id
// and id.
std::vector<BYTE> AIListFuzzRecord(const std::vector<DWORD>& ids) {
  std::vector<DWORD> words = {g_VirtualClassTypes.FindIndex("_VElementChain"), static_cast<DWORD>(ids.size())};
  const DWORD node = g_VirtualClassTypes.FindIndex("CAIPReference");
  for (DWORD id : ids) {
    words.push_back(node);
    words.push_back(id);
  }
  std::vector<BYTE> bytes;
  for (DWORD word : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(word >> (8 * i)));
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_reference_list) {
  FuzzRunReader([&] { return AIListFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_reference_list) {
  FuzzSeeds seeds;
  // Written by the list's own writer: live nodes, a dead one between them,
  // a node twice, and an empty list.
  {
    SAIListFuzzPlayer world;
    CAIPlayer& player = *world.player;
    _VElementChain list;
    CAIPReference::Add(list, world.objects[0]);
    CAIPReference::Add(list, world.objects[2]);
    auto* dead = AINew<CAITactics>(&player);
    dead->Init(&player);
    CAIPReference::Add(list, dead);
    CAIPReference::Add(list, world.objects[0]);
    dead->Delete();
    seeds.push_back(AIListFuzzWrite(player, list));
    _VElementChain empty;
    seeds.push_back(AIListFuzzWrite(player, empty));
  }
  // Ids of deleted objects and ids the table never gave.
  seeds.push_back(AIListFuzzRecord({2, 1, 4, 3}));
  seeds.push_back(AIListFuzzRecord({0, 5, 0xFFFFFFFFu, 3}));
  return seeds;
}
