// A unit set and a record handle of a computer player's saved state, read
// from arbitrary bytes in the load of a player whose records of slots 5 and
// 9 are bound (the unit of slot 9 dead): a set read is written again and
// must read back to the same bytes; the handle after it likewise. The seeds
// hold the hand-made set of the tests, one with a dead unit, an empty set,
// and slots past the entity table.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

namespace {

constexpr WORD kFuzzSlots[2] = {5, 9};
constexpr DWORD kFuzzUnique[2] = {0x1234, 0x5678};

struct SAIHeapFuzzPlayer {
  SAIHeapFuzzPlayer() {
    ResetPlayerRecords();
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
      units[i].Id.kind = 1;
      units[i].Id.wId = kFuzzSlots[i];
      units[i].Id.uqId = kFuzzUnique[i];
      units[i].Owner = 1;
      SAIEntity& record = player->GetEntityRecords()[kFuzzSlots[i]];
      record.pEntity = &units[i];
      record.eid = units[i].Id;
      record.hSelf = {&record, kFuzzUnique[i]};
      record.pAIPlayer = player.get();
    }
    units[1].DeadTime = 7;
  }
  ~SAIHeapFuzzPlayer() {
    for (WORD slot : kFuzzSlots) player->GetEntityRecords()[slot] = SAIEntity{};
    player.reset();
    ResetPlayerRecords();
  }
  SAIHeapFuzzPlayer(const SAIHeapFuzzPlayer&) = delete;
  SAIHeapFuzzPlayer& operator=(const SAIHeapFuzzPlayer&) = delete;

  std::unique_ptr<CAIPlayer> player;
  SEntity units[2];
};

template <typename F>
bool AIHeapFuzzRead(CAIPlayer& player, std::vector<BYTE>& bytes, F&& read) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  bool done = false;
  try {
    read(stream);
    done = stream.GetRemaining() == 0;
  } catch (...) {
    AISetStreamPlayer(nullptr, nullptr);
    throw;
  }
  AISetStreamPlayer(nullptr, nullptr);
  return done;
}

template <typename F>
std::vector<BYTE> AIHeapFuzzWrite(CAIPlayer& player, F&& write) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    write(stream);
    AISetStreamPlayer(nullptr, nullptr);
  }
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

bool AIHeapFuzzRun(const std::uint8_t* data, std::size_t size) {
  SAIHeapFuzzPlayer world;
  CAIPlayer& player = *world.player;
  std::vector<BYTE> input(data, data + size);
  std::unique_ptr<CAIEntityIdHeap> heap;
  CAIEntityHandle handle;
  if (!AIHeapFuzzRead(player, input, [&](CXxxMemStream& s) {
        heap = std::make_unique<CAIEntityIdHeap>(s);
        handle.Serialize(s);
      }))
    return false;
  heap->GetRadius();
  const auto write = [&](CAIEntityIdHeap& h, CAIEntityHandle& x) {
    return AIHeapFuzzWrite(player, [&](CXxxMemStream& s) {
      h.Serialize(s);
      x.Serialize(s);
    });
  };
  std::vector<BYTE> written = write(*heap, handle);
  // Only living units were written.
  for (const CAIEntityIdHeapEntry* e = heap->Begin(); e != nullptr; e = CAIEntityIdHeap::Next(e))
    if (e->m_Handle.Resolve() == nullptr) std::abort();
  std::vector<BYTE> copy = written;
  std::unique_ptr<CAIEntityIdHeap> again;
  CAIEntityHandle second;
  if (!AIHeapFuzzRead(player, copy, [&](CXxxMemStream& s) {
        again = std::make_unique<CAIEntityIdHeap>(s);
        second.Serialize(s);
      }) ||
      write(*again, second) != written)
    std::abort();
  return true;
}

void Put(std::vector<BYTE>& bytes, const void* data, std::size_t size) {
  const auto* at = static_cast<const BYTE*>(data);
  bytes.insert(bytes.end(), at, at + size);
}

// Check word, count, the (slot, unique, value) entries, check word, then
// a handle of the slot and unique number.
std::vector<BYTE> AIHeapFuzzRecord(DWORD count, const std::vector<std::vector<DWORD>>& entries, WORD handleSlot,
                                   DWORD handleUnique) {
  std::vector<BYTE> bytes(4, 0xAB);
  Put(bytes, &count, 4);
  const auto id = [&](WORD slot, DWORD unique) {
    const BYTE head[2] = {1, 0};
    Put(bytes, head, 2);
    Put(bytes, &slot, 2);
    Put(bytes, &unique, 4);
  };
  for (const auto& entry : entries) {
    id(static_cast<WORD>(entry[0]), entry[1]);
    Put(bytes, &entry[2], 4);
  }
  bytes.insert(bytes.end(), 4, 0xAB);
  id(handleSlot, handleUnique);
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_entity_heap) {
  FuzzRunReader([&] { return AIHeapFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_entity_heap) {
  FuzzSeeds seeds;
  // The hand-made set of the tests: two units with their values.
  seeds.push_back(AIHeapFuzzRecord(2, {{5, 0x1234, 30}, {9, 0x5678, 90}}, 5, 0x1234));
  // A stale number, slots at and past the end of the entity table.
  seeds.push_back(AIHeapFuzzRecord(3, {{5, 0x9999, 1}, {15999, 1, 2}, {16000, 1, 3}}, 0xFFFF, 1));
  // An empty set and an empty handle.
  seeds.push_back(AIHeapFuzzRecord(0, {}, 0, 0));
  return seeds;
}
