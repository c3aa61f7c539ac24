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
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"

// The game server's bytes and where the synchronised stream stood.
struct SServerSave {
  std::vector<BYTE> server;
  DWORD pointer = 0;
  DWORD increment = 0;
};

inline void SaveServerBytes(GameServer* server, SServerSave& save) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  server->Serialize(stream);
  save.server.assign(array.items, array.items + array.count);
  save.pointer = CSyncRand::st_Global.m_dwPointer;
  save.increment = CSyncRand::st_Global.m_dwIncrement;
}

// The saved bytes loaded into a new game's server: 0, or the load's
// exception code. Once loaded, the random stream goes on where the save
// left it, as the start block of a loaded game sets it.
inline DWORD LoadServerBytes(GameServer* server, const SServerSave& save) {
  std::vector<BYTE> bytes = save.server;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  try {
    server->Serialize(stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  CSyncRand::st_Global.m_dwPointer = save.pointer;
  CSyncRand::st_Global.m_dwIncrement = save.increment;
  return 0;
}

// An id saved before the load, through the load's remap table.
inline EntityId RemappedLoadedId(EntityId id) {
  RemapEntityId(g_pLoadRemap, &id);
  return id;
}

struct SWorldSave : SServerSave {
  float resources[kPlayerSlotCount][kPlayerResourceCount] = {};
  std::vector<EntityId> named;
  int frame = 0;
};

// The game as it stands after `frame` scenario frames; `named` in the
// scenario's order (null entries stay empty ids).
inline void SaveTestWorld(GameServer* server, int frame, const std::vector<SEntity*>& named, SWorldSave& save) {
  SaveServerBytes(server, save);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    std::copy(std::begin(g_aPlayerRecords[slot].afResources), std::end(g_aPlayerRecords[slot].afResources),
              save.resources[slot]);
  save.named.clear();
  for (const SEntity* e : named) save.named.push_back(e != nullptr ? e->Id : EntityId());
  save.frame = frame;
}

// The save loaded into a new game's server; the named entities through the
// load's remap table. 0, or the load's exception code.
inline DWORD LoadTestWorld(GameServer* server, const SWorldSave& save, std::vector<SEntity*>& named) {
  if (const DWORD code = LoadServerBytes(server, save); code != 0) return code;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    std::copy(std::begin(save.resources[slot]), std::end(save.resources[slot]), g_aPlayerRecords[slot].afResources);
  named.clear();
  for (const EntityId& id : save.named) named.push_back(id.uqId == 0 ? nullptr : RemappedLoadedId(id).Resolve());
  return 0;
}
