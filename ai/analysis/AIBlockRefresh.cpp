/*
 * Keeps the military part's allied and enemy blocks in step with the units on the map. A refresh
 * runs in a fixed order: positions, clean-up, assignment of loose units, then enemy strength.
 * Blocks are reached through handles wherever a step may delete one, and units without a block are
 * gathered in a list before any of them joins. AssignToBlock does the joining and makes a new
 * block when none fits.
 */
#include "ai/analysis/AIBlockRefresh.h"

#include <cstdio>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AIPartCast.h"
#include "ai/objects/AITimer.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/entities/Entity.h"

namespace {

CAIP_MilitaryEB* BlockOfListElement(_VElement* node) {
  return node != nullptr ? CAIP_MilitaryEB::OfListElement(node) : nullptr;
}

// The handles of every block of the two lists, in list order.
std::vector<CAIHandle<CAIP_MilitaryEB>> BlockHandles(CAIP_Military& military) {
  std::vector<CAIHandle<CAIP_MilitaryEB>> handles;
  for (CAILinkChain* list : {&military.GetAlliedBlocks(), &military.GetEnemyBlocks()})
    for (_VElement* node = list->head; node != nullptr; node = node->next)
      if (CAIP_MilitaryEB* block = BlockOfListElement(node)) handles.emplace_back(block);
  return handles;
}

// Whether a unit element may be put into a block at all.
bool MayJoinABlock(const CAIE_Mover* unit) {
  // A dead unit, or one without attack data, stays out of the blocks and is tested again at the
  // next refresh.
  const SEntity* entity = unit->GetEntity();
  if (entity == nullptr || entity->Id.kind == kAINoBlockKind) return false;
  if (IsDead(unit)) return false;
  // Attack data: the attack controller's part of the entity.
  return g_pCAAttack != nullptr && entity->apData[ED_ATTACK] != nullptr;
}

}  // namespace

CAIP_MilitaryEB* AssignToBlock(CAIP_Military& military, CAIE_Mover* unit, CAILinkChain& list, int index,
                               SAIBlockCounters& counters) {
  // The index picks one of the three counters in adwCount, so anything outside 0 to 2 is refused
  // before it is used.
  if (unit == nullptr || unit->GetEntity() == nullptr || index < 0 || index > 2) return nullptr;
  const DWORD kind = CAIP_MilitaryEB::GetKindBits(unit);
  const MapPos& at = unit->GetEntity()->mpPos;
  CAIP_MilitaryEB* best = nullptr;
  // Starting at the join distance makes one comparison serve as both cut-off and search for the
  // minimum. With first members at 7, 3 and 3, the 7 is refused, the first 3 is taken and the
  // second 3 replaces it.
  float nearest = kAIBlockJoinDistance;
  for (_VElement* node = list.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOfListElement(node);
    if (block == nullptr || block->GetKind() != kind || !block->Accepts(unit)) continue;
    const CAIE_Mover* first = block->GetFirstMember();
    if (first == nullptr || first->GetEntity() == nullptr) continue;
    const float distance = MapPos::CellDistance(first->GetEntity()->mpPos, at);
    if (distance <= nearest) {
      nearest = distance;
      best = block;
    }
  }
  if (best == nullptr) {
    CAIPlayer* player = military.GetAIPlayer();
    char name[32];
    std::snprintf(name, sizeof name, "%luTh MEB", static_cast<unsigned long>(++counters.adwCount[index]));
    best = AINew<CAIP_MilitaryEB>(player, player, &list, name, kind);
    // The new block is in the list before the call returns, so the next loose unit of the same
    // refresh can already be matched against it.
    list.AddTail(best->GetListElement());
    military.NoteBlockListChange();
  }
  best->AddMember(unit);
  return best;
}

void RefreshBlocks(CAIP_Military& military, CAITimer& timer, SAIBlockCounters& counters) {
  if (!timer.Check()) return;
  for (const CAIHandle<CAIP_MilitaryEB>& handle : BlockHandles(military))
    if (CAIP_MilitaryEB* block = handle.Get()) block->UpdateGridPosition();
  // A block emptied by its clean-up has left its list: its owner deletes it.
  for (const CAIHandle<CAIP_MilitaryEB>& handle : BlockHandles(military)) {
    CAIP_MilitaryEB* block = handle.Get();
    if (block == nullptr) continue;
    // Prune may take the block out of its list, which is why the list itself is not walked here.
    // Only a block that has left its list is deleted.
    block->Prune();
    if (!block->IsInList()) block->Delete();
  }
  const CAIPlayer* player = military.GetAIPlayer();
  const BYTE slot = player != nullptr ? player->GetSlot() : 0;
  // The units that join blocks are collected first: joining changes no
  // element chain, but a new block's set-up may.
  std::vector<CAIE_Mover*> units;
  for (_VElement* link = military.GetElements().head; link != nullptr; link = link->next) {
    auto* unit = AIPartCast<CAIE_Mover>(static_cast<CAIElementLink*>(link)->m_pElement);
    if (unit != nullptr && unit->m_pBlock == nullptr && MayJoinABlock(unit)) units.push_back(unit);
  }
  for (CAIE_Mover* unit : units) {
    // A unit whose owner is neither ally nor enemy to the slot joins nothing and stays without a
    // block.
    const BYTE relation = GetPlayerRelation(unit->GetEntity()->Owner, slot);
    if (relation == kRelationAlly)
      AssignToBlock(military, unit, military.GetAlliedBlocks(), kAIAlliedBlockCounter, counters);
    else if (relation == kRelationEnemy)
      AssignToBlock(military, unit, military.GetEnemyBlocks(), kAIEnemyBlockCounter, counters);
  }
  // This comes last so that the strength counts the members that joined in this same refresh.
  for (_VElement* node = military.GetEnemyBlocks().head; node != nullptr; node = node->next)
    if (CAIP_MilitaryEB* block = BlockOfListElement(node)) block->GetStrength(block->GetLastFilterFlags(), true);
}
