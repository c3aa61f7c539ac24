/*
 * Decides for a computer player which allied slot leads the team and which of that leader's
 * military blocks the player follows. ChooseLeader scans the player records and leaves its choice
 * in fields that the block choice then reads, so it has to run first. GetTeamBlock chooses again
 * only when its timer is due; between choices it resolves the kept handle, which gives null once
 * no such block answers to it.
 */
#include "ai/army/AITeam.h"

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIMilitary.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"

CAIP_Team::CAIP_Team(CAIPlayer* player) {
  m_pAIPlayer = player;
  m_ChoiceTimer.Init(player, kAITeamChoiceInterval);
}

// The choice is left in m_nLeader and m_nRole; the return value is the own slot whatever was
// chosen. A preferred kind beats a fallback kind in a lower slot: fallback in slot 1 and preferred
// in slot 4 give 4. With fewer than two players counted the fields stay as they were.
LONG CAIP_Team::ChooseLeader() {
  const BYTE own = GetPlayerSlot();
  LONG counted = 0;
  LONG fallback = -1;
  LONG preferred = -1;
  for (int slot = 0; slot < kAIMilitarySlots && slot < kPlayerSlotCount; ++slot) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if ((record.dwFlags & kAITeamPresentFlag) == 0 || GetPlayerRelation(slot, own) != kRelationAlly) continue;
    ++counted;
    const bool leads = (record.dwFlags & kAITeamLeadFlag) != 0;
    if (leads && fallback < 0 && record.ucKind == kAITeamFallbackKind) fallback = slot;
    if (leads && preferred < 0 && (record.ucKind == kAITeamPreferredKindA || record.ucKind == kAITeamPreferredKindB))
      preferred = slot;
  }
  if (counted >= 2) {
    m_bTeamPlay = 1;
    m_nLeader = preferred >= 0 ? preferred : fallback;
    if (m_nLeader != static_cast<LONG>(own)) m_nRole = 3;
  }
  return own;
}

LONG CAIP_Team::BlockSize(const CAIP_MilitaryEB* block) {
  return block != nullptr ? static_cast<LONG>(block->GetMemberCount()) : 0;
}

CAIP_MilitaryEB* CAIP_Team::GetTeamBlock() {
  if (m_ChoiceTimer.Check()) ChooseTeamBlock();
  return dynamic_cast<CAIP_MilitaryEB*>(AIObjectOf(m_hTeamBlock));
}

void CAIP_Team::ChooseTeamBlock() {
  auto* previous = dynamic_cast<CAIP_MilitaryEB*>(AIObjectOf(m_hTeamBlock));
  // A block still in its list is kept however large the others have grown; sizes are compared only
  // after it has left.
  if (previous != nullptr && previous->IsInList()) return;
  CAIP_MilitaryEB* best = nullptr;
  LONG bestSize = 0;
  if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer))
    for (_VElement* node = military->GetAlliedBlocks().head; node != nullptr; node = node->next) {
      CAIP_MilitaryEB* block = CAIP_MilitaryEB::OfListElement(node);
      if (block == nullptr || static_cast<LONG>(block->GetFirstOwner()) != m_nLeader) continue;
      const LONG size = BlockSize(block);
      if (best == nullptr || size > bestSize) {
        best = block;
        bestSize = size;
      }
    }
  // With a kept size of 10, a best of 15 changes nothing (10 + 5 >= 15) and a best of 16 takes
  // over.
  if (previous != nullptr && (best == nullptr || BlockSize(previous) + kAITeamBlockMargin >= bestSize)) return;
  m_hTeamBlock = best != nullptr ? best->GetHandle() : CXxxObjectHandle();
}

// The order of these calls is the record's layout, so a field moved here makes earlier records
// unreadable.
void CAIP_Team::SerializeState(CXxxMemStream& stream) {
  WriteCheckWord(stream);
  SerializeValue(stream, m_bTeamPlay);
  SerializeValue(stream, m_nLeader);
  SerializeValue(stream, m_nRole);
  for (BYTE* flag : {&m_bSiege, &m_bSetAtCreation, &m_bUnset, &m_bAttackSignal, &m_bDefendSignal, &m_bCleared,
                     &m_bWarriorsFly})
    SerializeValue(stream, *flag);
  AISerializeMapPosition(stream, m_SignalPos);
  SerializeWeakReference(stream, m_hTeamBlock);
  m_ChoiceTimer.Serialize(stream);
  WriteCheckWord(stream);
}

CAIP_Team* AIGetTeam(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_Team*>(player->m_pTeam) : nullptr;
}
