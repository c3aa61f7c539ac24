#include "ai/expansion/AIBaseTacticsFacts.h"

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/player/AIPlayer.h"
#include "world/entities/Entity.h"

namespace {

DWORD BaseGamePlannedMembers(CAIPlayer&, CAIP_Base* base) { return base != nullptr ? base->CountPlannedMembers() : 0; }

DWORD BaseGameMembersAndPlansOfType(CAIPlayer&, CAIP_Base* base, const SEntityType* type) {
  return base != nullptr ? base->CountMembersAndPlansOfType(type) : 0;
}

DWORD BaseGameBaseCount(CAIPlayer& player) {
  const CAIP_BaseList* bases = AIGetBaseList(&player);
  return bases != nullptr ? bases->GetBaseCount() : 0;
}

// The base plans' defence entries, their keep entries, the workers'
// Grasp tests, the armies' detection requests and the detector tactics of
// the army part are not there yet: no defence type, no refill, no worker
// sent, no army asking and no detector tactic.

const SAIBaseTacticsWorld g_BaseTacticsGameWorld = {
    &BaseGamePlannedMembers, &BaseGameMembersAndPlansOfType, &BaseGameBaseCount, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,             nullptr,                    nullptr,
};

const SAIBaseTacticsWorld* g_pBaseTacticsWorld = &g_BaseTacticsGameWorld;

}  // namespace

const SAIBaseTacticsWorld& AIGameBaseTacticsWorld() { return g_BaseTacticsGameWorld; }
void AISetBaseTacticsWorld(const SAIBaseTacticsWorld* world) { g_pBaseTacticsWorld = world != nullptr ? world : &g_BaseTacticsGameWorld; }
const SAIBaseTacticsWorld& AIGetBaseTacticsWorld() { return *g_pBaseTacticsWorld; }
