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
  // Walked to its end (a failed walk is walked again); lent to a visit.
  bool bWalked = false;
  bool bBusy = false;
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
  if (!walk.bWalked) return false;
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
  // A list lent to a visit that is still running is passed over.
  std::size_t at = store.dwUsed;
  for (std::size_t i = 0; i < store.dwUsed; ++i)
    if (!store.walks[i].bBusy && store.walks[i].key == key) {
      at = i;
      break;
    }
  const CAIPlayer* player = g_pAICurrentPlayer;
  // The list is lent to the visits (a visit may ask walks of its own, which
  // may add kept walks) and given back after them, unless the kept walks
  // were forgotten meanwhile.
  std::vector<std::pair<SEntity*, DWORD>> list;
  auto giveBack = [&](bool walked) {
    if (at >= store.dwUsed || !store.walks[at].bBusy || !(store.walks[at].key == key)) return;
    SAIKeptNearWalk& entry = store.walks[at];
    entry.entities.swap(list);
    entry.bBusy = false;
    if (walked) {
      entry.bWalked = true;
      entry.pWalker = player;
    }
  };
  if (at < store.dwUsed && store.walks[at].pWalker != player && NearWalkStillHolds(store.walks[at])) {
    ++store.counts.dwAnswered;
    SAIKeptNearWalk& entry = store.walks[at];
    if (store.bChecking) {
      std::vector<std::pair<SEntity*, DWORD>> fresh;
      SAINearWalkRecorder recorder{&fresh, nullptr, nullptr};
      if (!walk(key, &NearWalkRecord, &recorder) || fresh != entry.entities) ++store.counts.dwMismatches;
    }
    list.swap(entry.entities);
    entry.bBusy = true;
    for (const auto& [entity, unique] : list) visit(entity, context);
    giveBack(false);
    return;
  }
  if (at == store.dwUsed) {
    if (store.dwUsed == store.walks.size()) store.walks.emplace_back();
    ++store.dwUsed;
    store.walks[at].key = key;
  }
  SAIKeptNearWalk& entry = store.walks[at];
  entry.pWalker = nullptr;
  entry.bWalked = false;
  entry.bBusy = true;
  list.swap(entry.entities);
  list.clear();
  SAINearWalkRecorder recorder{&list, visit, context};
  const bool walked = walk(key, &NearWalkRecord, &recorder);
  ++store.counts.dwWalks;
  giveBack(walked);
}

void AIForgetNearWalks() { NearWalkStore().Forget(); }

void AISetNearWalkChecking(bool on) { NearWalkStore().bChecking = on; }

SAINearWalkCounts AIGetNearWalkCounts() { return NearWalkStore().counts; }

void AIResetNearWalkCounts() { NearWalkStore().counts = SAINearWalkCounts(); }
