/*
 * Gathers the units handed to it into one army and keeps that army pointed at an enemy. The first
 * unit creates the army and gets it a target at once; later units just join. Think then picks the
 * target anew at the longer interval, and does nothing while there is no army. A lost army needs
 * no special handling, because the next AddUnit finds none and builds another.
 */
#include "ai/tactics/AIRushTactic.h"

#include <algorithm>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {
AI_DEFINE_CREATOR(g_AIRushCreator, CAITactics_Army_Rush);
}  // namespace

CAITactics_Army_Rush::CAITactics_Army_Rush(CAIPlayer* player) : CAITactics_Army(player, nullptr, kFirstInterval) {
  Activate();
}

void CAITactics_Army_Rush::AddUnit(SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return;
  if (CAIP_Army* army = GetArmy()) {
    if (CAIE_Army* element = AIArmyElementOf(record, true)) element->JoinArmy(army);
    return;
  }
  CreateRushArmy();
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  // The unit joins before the target is chosen, since the choice measures from the army's
  // position.
  if (CAIE_Army* element = AIArmyElementOf(record, true)) element->JoinArmy(army);
  ChooseRushTarget();
}

void CAITactics_Army_Rush::CreateRushArmy() {
  CAIP_Military* military = AIEnsureMilitary(m_pAIPlayer);
  CAIP_Army* army = military != nullptr ? military->CreateTacticArmy("Rush") : nullptr;
  if (army == nullptr) return;
  AttachArmy(army);
  // The tactic outlives its army (a lost army is made again by the next
  // unit): it is not the army's order object, which goes with the army.
  army->m_hOrder = CXxxObjectHandle();
  army->SetFormation(kAIFormationDisabled);
  army->m_dwArmyFlags = 0;
  army->m_dwMoveFlags = 0;
}

void CAITactics_Army_Rush::Think() {
  if (GetArmy() == nullptr) return;
  // The short first interval serves until a think finds an army; from then on the slower one
  // applies.
  m_Timer.m_dwInterval = kArmyInterval;
  ChooseRushTarget();
}

// Enemy blocks come first, measured from the army's position. The entity table is the fallback and
// is not sorted by distance: the lowest slot that fits wins. If neither yields anything the army
// keeps its old target.
void CAITactics_Army_Rush::ChooseRushTarget() {
  CAIP_Army* army = GetArmy();
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (army == nullptr || military == nullptr) return;
  MapPos pos;
  army->GetMapPos(&pos);
  // The nearest enemy block not hidden (on equal distances the later one).
  CAIP_MilitaryEB* best = military->NearestEnemyBlock(pos, nullptr);
  if (best != nullptr) {
    MapPos at;
    best->GetMapPos(&at);
    army->SetTarget(at);
    return;
  }
  if (g_pEntityTable == nullptr) return;
  const BYTE own = m_pAIPlayer->GetSlot();
  // The manager's highest slot shortens the scan only if its table is the one being read;
  // otherwise the whole table is walked. A highest slot of 57 gives an end of 58, so slots 1 to 57
  // are looked at.
  const DWORD end = g_pEntityManager != nullptr && g_pEntityManager->GetTable() == g_pEntityTable
                        ? std::min<DWORD>(g_pEntityManager->GetHighestSlot() + 1, kEntityTableSize)
                        : kEntityTableSize;
  for (DWORD slot = 1; slot < end; ++slot) {
    const SEntity& entity = g_pEntityTable[slot];
    // An id of 0 marks an entry without an entity, and a dead time other than 0 an entity that has
    // died.
    if (entity.Id.uqId == 0 || entity.DeadTime != 0) continue;
    if (GetPlayerRelation(entity.Owner, own) != kRelationEnemy) continue;
    army->SetTarget(entity.mpPos);
    return;
  }
}

_VirtualStruct* CAITactics_Army_Rush::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Army_Rush>(stream);
}
