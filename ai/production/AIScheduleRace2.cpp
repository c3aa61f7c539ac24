/*
 * Decides when the Daravezaz player plans another eye tower or summoner. Each Execute first runs
 * its IsDone, which compares the player's counts with a wanted state, and then asks for a single
 * building or unit. The ground, drop-off and production questions go through a replaceable table
 * of functions kept here, while the tower itself is planned through the table of the general
 * schedules. Both tables are shared by the schedules of every player.
 */
#include "ai/production/AIScheduleRace2.h"

#include "ai/analysis/AIRaceTables.h"
#include "ai/bases/AIBaseList.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AISchedule.h"
#include "core/objects/VirtualClassType.h"

namespace {
AI_DEFINE_CREATOR(g_AIEyeTowerScheduleCreator, CAISchedule_DaravEzazEyeTower);
AI_DEFINE_CREATOR(g_AISummonerScheduleCreator, CAISchedule_DaravezazSummoner);

// ---- The game's answers.

bool GameGroundShort(CAIPlayer* player) {
  // Without a base list the ground counts as sufficient, so one standing tower satisfies the
  // schedule.
  const CAIP_BaseList* bases = AIGetBaseList(player);
  return bases != nullptr && bases->IsEyeTowerWanted();
}

WORD GameDropOffs(CAIPlayer* player) {
  const CAIP_ResMgr* manager = AIGetResMgr(player);
  // A player without a manager or register has 0 drop-offs, which leaves no summoner wanted in the
  // early game.
  const CAIP_DropOffRegister* depots = manager != nullptr ? manager->GetDropOffRegister() : nullptr;
  return depots != nullptr ? depots->CountDropOffs() : 0;
}

bool GamePlanProduction(CAIPlayer* player, const SEntityType* type, DWORD option) {
  CAIP_Production* production = AIGetProduction(player);
  // No producer element is named here, unlike in the resource tactic, which passes the one it
  // found near a base.
  return production != nullptr && type != nullptr && production->PlanProduction(type, nullptr, option, nullptr, nullptr);
}

// Matched by position with the struct's members, so the order matters.
const SAIRace2ScheduleFacts kAIGameRace2Facts = {&GameGroundShort, &GameDropOffs, &GamePlanProduction};
SAIRace2ScheduleFacts g_AIRace2Facts = kAIGameRace2Facts;

// The player's live entities of the type, and those its modules make.
WORD Race2Owned(const CAIPlayer* player, const SEntityType* type) {
  // A null type counts as 0 owned, which lets the schedules pass a failed race table lookup
  // straight in.
  return player != nullptr && type != nullptr ? player->CountOwned(type) : 0;
}
WORD Race2Pending(const CAIPlayer* player, const SEntityType* type) {
  return player != nullptr && type != nullptr ? player->CountOwnedGoals(type) : 0;
}
}  // namespace

void AISetRace2ScheduleFacts(const SAIRace2ScheduleFacts* facts) {
  // Starting from the game's answers drops earlier replacements, and entries left null in the new
  // set keep the game's function.
  g_AIRace2Facts = kAIGameRace2Facts;
  if (facts == nullptr) return;
  if (facts->pfnGroundShort != nullptr) g_AIRace2Facts.pfnGroundShort = facts->pfnGroundShort;
  if (facts->pfnDropOffs != nullptr) g_AIRace2Facts.pfnDropOffs = facts->pfnDropOffs;
  if (facts->pfnPlanProduction != nullptr) g_AIRace2Facts.pfnPlanProduction = facts->pfnPlanProduction;
}

// ---- Eye tower.

bool CAISchedule_DaravEzazEyeTower::IsDone() {
  // The lookup names the Daravezaz table outright instead of using the player's own race.
  const SEntityType* tower = AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, kEyeTowerEntry);
  // A tower under way satisfies the schedule even when ground is short, so towers are added one at
  // a time.
  if (Race2Pending(m_pAIPlayer, tower) != 0) return true;
  // With nothing under way the count is of the standing towers alone.
  if (Race2Owned(m_pAIPlayer, tower) == 0) return false;
  return !g_AIRace2Facts.pfnGroundShort(m_pAIPlayer);
}

bool CAISchedule_DaravEzazEyeTower::Execute() {
  if (IsDone()) return false;
  const SEntityType* tower = AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, kEyeTowerEntry);
  // Without a tower type in the table nothing is planned, yet the result is still true.
  if (tower != nullptr) (void)AIScheduleFacts().pfnPlanBuilding(m_pAIPlayer, tower, kPlanFlags);
  return true;
}

_VirtualStruct* CAISchedule_DaravEzazEyeTower::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_DaravEzazEyeTower>(stream);
}

// ---- Summoner.

WORD CAISchedule_DaravezazSummoner::GetWanted() const {
  WORD wanted = g_AIRace2Facts.pfnDropOffs(m_pAIPlayer);
  // The comparison is strict: with 3 drop-offs the answer is 3 at exactly 300000 ms and 4 from
  // 300001 on.
  if (GetTime() > kEarlyGameEnd) wanted = static_cast<WORD>(wanted + 1);
  return wanted;
}

bool CAISchedule_DaravezazSummoner::IsDone() {
  const SEntityType* summoner = AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, kSummonerEntry);
  // With no drop-offs early in the game the test is 0 >= 0, so the schedule is satisfied without a
  // summoner. Having more than wanted satisfies it as well.
  return Race2Owned(m_pAIPlayer, summoner) >= GetWanted();
}

bool CAISchedule_DaravezazSummoner::Execute() {
  if (IsDone()) return false;
  const SEntityType* summoner = AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, kSummonerEntry);
  // One unit is asked for per call, so a shortage of two needs at least two runs of the schedule.
  if (summoner != nullptr) (void)g_AIRace2Facts.pfnPlanProduction(m_pAIPlayer, summoner, kProductionOption);
  return true;
}

_VirtualStruct* CAISchedule_DaravezazSummoner::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_DaravezazSummoner>(stream);
}
