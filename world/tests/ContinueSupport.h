// Saves and loads of the determinism worlds: the game server's bytes, the
// synchronised stream where it stands, the players' resources (which the
// game server's own section does not hold) and the ids of the entities a
// scenario names, which the load brings back in other slots.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "game/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"

struct SWorldSave {
  std::vector<BYTE> server;
  DWORD pointer = 0;
  DWORD increment = 0;
  float resources[kPlayerSlotCount][kPlayerResourceCount] = {};
  std::vector<EntityId> named;
  int frame = 0;
};

// The game as it stands after `frame` scenario frames; `named` in the
// scenario's order (null entries stay empty ids).
inline void SaveTestWorld(GameServer* server, int frame, const std::vector<SEntity*>& named, SWorldSave& save) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  server->Serialize(stream);
  save.server.assign(array.items, array.items + array.count);
  save.pointer = CSyncRand::st_Global.m_dwPointer;
  save.increment = CSyncRand::st_Global.m_dwIncrement;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    std::copy(std::begin(g_aPlayerRecords[slot].afResources), std::end(g_aPlayerRecords[slot].afResources),
              save.resources[slot]);
  save.named.clear();
  for (const SEntity* e : named) save.named.push_back(e != nullptr ? e->Id : EntityId());
  save.frame = frame;
}

// The save loaded into a new game's server; the named entities through the
// load's remap table. False when the load threw.
inline bool LoadTestWorld(GameServer* server, const SWorldSave& save, std::vector<SEntity*>& named) {
  std::vector<BYTE> bytes = save.server;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  try {
    server->Serialize(stream);
  } catch (CXxxException&) {
    return false;
  }
  CSyncRand::st_Global.m_dwPointer = save.pointer;
  CSyncRand::st_Global.m_dwIncrement = save.increment;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    std::copy(std::begin(save.resources[slot]), std::end(save.resources[slot]), g_aPlayerRecords[slot].afResources);
  named.clear();
  for (EntityId id : save.named) {
    if (id.uqId == 0) {
      named.push_back(nullptr);
      continue;
    }
    RemapEntityId(g_pLoadRemap, &id);
    named.push_back(id.Resolve());
  }
  return true;
}
