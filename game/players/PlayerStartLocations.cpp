// The random start locations of a starting game: players taking part in
// the draw are placed one after the other, each with its allies near it,
// from the pool of the scenario's random locations. Every draw comes from
// the synchronised stream, so every peer computes the same table.
#include <vector>

#include "core/errors/XxxLog.h"
#include "game/players/Player.h"
#include "gameserver/server/SyncRand.h"

namespace {

// The player takes part in the placement: valid, existing, not an observer.
bool IsPlaced(const CPlayer& p) {
  return p.IsValid() && p.HasFlag(kPlayerFlagExisting) && !p.IsExistingObserver();
}

// Takes out and answers the entry at a drawn position.
int TakeAt(std::vector<int>& list, DWORD position) {
  const int value = list[position];
  list.erase(list.begin() + position);
  return value;
}

// A location of the pool near the team's locations: class 2 towards one of
// them first, then class 1, then any; -1 with an empty pool.
int NeighbourLocation(const std::vector<int>& team, std::vector<int>& pool, const CPlayer::PFN_START_DRAW& draw) {
  std::vector<int> buckets[3];
  for (std::size_t i = 0; i < pool.size(); ++i) {
    const CPlayer& holder = CPlayer::s_aTable[pool[i]];
    bool two = false;
    bool one = false;
    for (int t : team) {
      if (t < 0 || t >= kPlayerStartClasses) continue;
      two = two || holder.m_aiStartClasses[t] == 2;
      one = one || holder.m_aiStartClasses[t] == 1;
    }
    buckets[two ? 0 : one ? 1 : 2].push_back(static_cast<int>(i));
  }
  for (std::vector<int>& bucket : buckets) {
    if (bucket.empty()) continue;
    const DWORD pick = draw(static_cast<DWORD>(bucket.size())) % bucket.size();
    return TakeAt(pool, static_cast<DWORD>(bucket[pick]));
  }
  return -1;
}

}  // namespace

void CPlayer::AssignRandomStartLocations(const bool (&locationExists)[kPlayerStartClasses]) {
  AssignRandomStartLocations(locationExists, [](DWORD range) { return CSyncRand::st_Global.GetRandom(range); });
}

void CPlayer::AssignRandomStartLocations(const bool (&locationExists)[kPlayerStartClasses], const PFN_START_DRAW& draw) {
  for (LONG& scn : s_aiScnIdFromId) scn = kPlayerNone;
  std::vector<int> toPlace;
  for (int id = 0; id < kPlayerScenarioIds; ++id) {
    if (id == kPlayerNeutralPassive || id == kPlayerNeutralHostile || !IsPlaced(s_aTable[id])) continue;
    if (s_aTable[id].ScenarioDefinition().ucFirstFlag != 0)
      toPlace.push_back(id);
    else
      s_aiScnIdFromId[id] = id;
  }
  // The random pool; the other existing locations stay with their players.
  std::vector<int> pool;
  for (int c = 0; c < kPlayerStartClasses; ++c)
    if (locationExists[c] && s_aTable[c].ScenarioDefinition().ucFirstFlag != 0) pool.push_back(c);
  auto give = [&](int player, int location) {
    if (location < 0) {
      XxxLog("Players: no start location left for player %d\n", player);
      s_aiScnIdFromId[player] = kPlayerNone;
      return;
    }
    s_aiScnIdFromId[player] = location;
  };
  while (!toPlace.empty()) {
    const int drawn = TakeAt(toPlace, draw(static_cast<DWORD>(toPlace.size())) % toPlace.size());
    std::vector<int> allies;
    for (int id : toPlace)
      if (GetRelation(id, drawn) == kRelationAlly) allies.push_back(id);
    std::vector<int> team;
    for (int id = 0; id < kPlayerScenarioIds; ++id) {
      if (id == drawn || id == kPlayerNeutralPassive || id == kPlayerNeutralHostile || !IsPlaced(s_aTable[id])) continue;
      const LONG scn = s_aiScnIdFromId[id];
      if (scn >= 0 && scn < kPlayerStartClasses && GetRelation(id, drawn) == kRelationAlly) team.push_back(scn);
    }
    int location = -1;
    if (team.empty()) {
      if (!pool.empty()) location = TakeAt(pool, draw(static_cast<DWORD>(pool.size())) % pool.size());
    } else {
      location = NeighbourLocation(team, pool, draw);
    }
    give(drawn, location);
    if (location >= 0) team.push_back(location);
    while (!allies.empty()) {
      const int ally = TakeAt(allies, draw(static_cast<DWORD>(allies.size())) % allies.size());
      for (std::size_t i = 0; i < toPlace.size(); ++i) {
        if (toPlace[i] == ally) {
          toPlace.erase(toPlace.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
      const int near = NeighbourLocation(team, pool, draw);
      give(ally, near);
      if (near >= 0) team.push_back(near);
    }
  }
}
