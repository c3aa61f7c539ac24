#include "ai/economy/AINearWalks.h"

#include "ai/player/AIPlayer.h"
#include "core/thinkers/Thinker.h"
#include "world/entities/Entity.h"

namespace {

struct SAIKeptNearWalk {
  SAINearWalkKey key;
  // The player whose think walked it: it answers the others only (within
  // one think the player's own steps may change what the walk finds).
  const CAIPlayer* pWalker = nullptr;
  // Each entity with the unique number it had when walked.
  std::vector<std::pair<SEntity*, DWORD>> entities;
};

struct SAINearWalkStore {
  bool bOpen = false;
  DWORD dwFrame = 0;
  // The players that thought in this frame, with their think's stamp.
  std::vector<std::pair<const CAIPlayer*, DWORD>> thinks;
  // The kept walks; the first dwUsed are this step's (the rest keep their
  // room for the next).
  std::vector<SAIKeptNearWalk> walks;
  std::size_t dwUsed = 0;
  bool bChecking = false;
  SAINearWalkCounts counts;

  void Forget() {
    bOpen = false;
    thinks.clear();
    dwUsed = 0;
  }
};

SAINearWalkStore& NearWalkStore() {
  static SAINearWalkStore s_Store;
  return s_Store;
}

// Whether kept walks may answer now; brings the store to the present think.
bool NearWalkStoreOpen(SAINearWalkStore& store) {
  const CAIPlayer* player = g_pAICurrentPlayer;
  if (player == nullptr || !player->IsThinking()) return false;
  const DWORD frame = XxxGetGameServerFrame();
  if (!store.bOpen || store.dwFrame != frame) {
    store.Forget();
    store.bOpen = true;
    store.dwFrame = frame;
  }
  for (const auto& [who, stamp] : store.thinks) {
    if (who != player) continue;
    if (stamp == player->GetPassStamp()) return true;
    // The same player thinks again in this frame: the world may have
    // changed since (outside the game's own step).
    store.Forget();
    store.bOpen = true;
    store.dwFrame = frame;
    break;
  }
  store.thinks.emplace_back(player, player->GetPassStamp());
  return true;
}

struct SAINearWalkRecorder {
  std::vector<std::pair<SEntity*, DWORD>>* pList;
  void (*pfnVisit)(SEntity*, void*);
  void* pContext;
};

void NearWalkRecord(SEntity* entity, void* context) {
  auto* recorder = static_cast<SAINearWalkRecorder*>(context);
  recorder->pList->emplace_back(entity, entity != nullptr ? entity->Id.uqId : 0);
  if (recorder->pfnVisit != nullptr) recorder->pfnVisit(entity, recorder->pContext);
}

bool NearWalkStillHolds(const SAIKeptNearWalk& walk) {
  for (const auto& [entity, unique] : walk.entities)
    if (entity == nullptr || entity->Id.uqId != unique) return false;
  return true;
}

}  // namespace

void AIWalkNear(const SAINearWalkKey& key,
                bool (*walk)(const SAINearWalkKey& key, void (*visit)(SEntity*, void*), void* context),
                void (*visit)(SEntity*, void*), void* context) {
  SAINearWalkStore& store = NearWalkStore();
  if (!NearWalkStoreOpen(store)) {
    walk(key, visit, context);
    return;
  }
  SAIKeptNearWalk* kept = nullptr;
  for (std::size_t i = 0; i < store.dwUsed; ++i)
    if (store.walks[i].key == key) {
      kept = &store.walks[i];
      break;
    }
  const CAIPlayer* player = g_pAICurrentPlayer;
  if (kept != nullptr && kept->pWalker != player && NearWalkStillHolds(*kept)) {
    ++store.counts.dwAnswered;
    if (store.bChecking) {
      std::vector<std::pair<SEntity*, DWORD>> fresh;
      SAINearWalkRecorder recorder{&fresh, nullptr, nullptr};
      if (!walk(key, &NearWalkRecord, &recorder) || fresh != kept->entities) ++store.counts.dwMismatches;
    }
    // A copy: a visit may ask walks of its own.
    const std::vector<std::pair<SEntity*, DWORD>> entities = kept->entities;
    for (const auto& [entity, unique] : entities) visit(entity, context);
    return;
  }
  if (kept == nullptr) {
    if (store.dwUsed == store.walks.size()) store.walks.emplace_back();
    kept = &store.walks[store.dwUsed++];
    kept->key = key;
  }
  kept->entities.clear();
  std::vector<std::pair<SEntity*, DWORD>> list;
  list.swap(kept->entities);
  kept->entities.assign(1, {nullptr, 0});  // a walk of the same key inside a visit walks for itself
  SAINearWalkRecorder recorder{&list, visit, context};
  const bool walked = walk(key, &NearWalkRecord, &recorder);
  ++store.counts.dwWalks;
  // The walks vector may have grown inside a visit: find the entry again.
  for (std::size_t i = 0; i < store.dwUsed; ++i)
    if (store.walks[i].key == key) {
      store.walks[i].pWalker = player;
      if (walked)
        store.walks[i].entities.swap(list);
      else
        store.walks[i].entities.assign(1, {nullptr, 0});  // never holds: walked again next time
      break;
    }
}

void AIForgetNearWalks() { NearWalkStore().Forget(); }

void AISetNearWalkChecking(bool on) { NearWalkStore().bChecking = on; }

SAINearWalkCounts AIGetNearWalkCounts() { return NearWalkStore().counts; }

void AIResetNearWalkCounts() { NearWalkStore().counts = SAINearWalkCounts(); }
