/*
 * Drives an attack army through a few states. Think weighs the enemy's power against the allied
 * power around the army. With the retreat option set and the enemy too strong it goes over to
 * Retreat; otherwise ChooseTarget sends the army at an enemy block or base, and a second
 * comparison sets the formation. A tactic whose army is gone deletes itself.
 */
#include "ai/army/AITacticsKamikaze.h"

#include <algorithm>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AITacticsHeal.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_AIKamikazeCreator, CAITactics_Army_KamikazeAttack);

// Indexed by the state number, so the order must match the state constants and there must be a
// name for each state below kStateCount.
constexpr const char* kAIKamikazeStateNames[] = {"Idle", "GoAttack", "Attacking", "Retreating"};
}  // namespace

CAITactics_Army_KamikazeAttack::CAITactics_Army_KamikazeAttack(CAIPlayer* player, CAIP_Army* army, DWORD options)
    : CAITactics_Army(player, army, kThinkInterval), m_dwOptions(options) {
  Activate();
  if (army == nullptr) return;
  army->m_dwArmyFlags2 |= kAIArmy2RemoveEmpty;
  army->m_bRole = 0;
  army->m_dwClearedWord = 0;
  army->m_dwArmyFlags = 2;
  army->m_dwMoveFlags = kAIMovePath;
  army->m_Home.ucKind = kAIRefLead;
  army->SetFormation(kAIFormationTight);
}

CAITactics_Army_KamikazeAttack::CAITactics_Army_KamikazeAttack(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army(kAILoad, stream) {
  SaveLoad(stream);
}

// A radius of 10 gives 2 * 10 + 8 = 28, unless kLeastReach is larger.
float CAITactics_Army_KamikazeAttack::Reach(float radius) { return std::max(2.0f * radius + 8.0f, kLeastReach); }

// A negative distance means there is no such target. A base must be nearer by at least
// kBaseAdvantage: if that were 10, a base at 90 would win against a block at 100 and one at 91
// would lose. With neither present the answer is false, and ChooseTarget ends up with the null
// block.
bool CAITactics_Army_KamikazeAttack::BaseWins(float blockDistance, float baseDistance) {
  if (baseDistance < 0.0f) return false;
  if (blockDistance < 0.0f) return true;
  return !(baseDistance + kBaseAdvantage > blockDistance);
}

const char* CAITactics_Army_KamikazeAttack::StateName(DWORD state) {
  return state < kStateCount ? kAIKamikazeStateNames[state] : "Invalid";
}

void CAITactics_Army_KamikazeAttack::Think() {
  CAIP_Army* army = GetArmy();
  if (army == nullptr) {
    Delete();
    return;
  }
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) return;
  MapPos pos;
  army->GetMapPos(&pos);
  const float reach = Reach(army->xmGetRadius());
  const CAIMilitaryPower allied = military->AlliedPowerNear(pos, reach, 0);
  const CAIMilitaryPower enemy = military->EnemyPowerNear(pos, reach, kEnemyFilter);
  m_fEnemyRate = enemy.BattleCompare(allied, nullptr);
  m_fEnemyRateInverse = 1.0f / m_fEnemyRate;
  // Think has no way back out of the retreat: later calls repeat Retreat and do not reach
  // ChooseTarget. The supply armies are let go once, on the change of state.
  if ((m_dwOptions & kOptionRetreat) != 0 && m_dwState != kStateRetreating && m_fEnemyRate >= kRetreatRate) {
    m_dwState = kStateRetreating;
    // The supply armies on their way to this army are let go.
    for (_VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
      CAIP_Army* other = CAIP_Military::ArmyOf(node);
      if (other != nullptr && other->m_bRole == kAIArmyRoleSupply && other->m_Target.hObject.id == army->GetHandle().id)
        other->m_Target.hObject = CXxxObjectHandle();
    }
  }
  if (m_dwState == kStateRetreating) {
    Retreat(*army);
    return;
  }
  ChooseTarget(*army);
  // The enemy is counted within kFormationEnemyReach here and not within reach, so
  // m_fEnemyRateInverse cannot stand in for this comparison.
  const CAIMilitaryPower own = military->AlliedPowerNear(pos, reach, 0);
  const CAIMilitaryPower near = military->EnemyPowerNear(pos, kFormationEnemyReach, kEnemyFilter);
  army->SetFormation(own.BattleCompare(near, nullptr) < kLooseRate ? kAIFormationTight : kAIFormationLoose);
}

void CAITactics_Army_KamikazeAttack::Retreat(CAIP_Army& army) {
  CAIP_Army* home = AIMainBaseArmy(m_pAIPlayer);
  // Without a main base's army nothing is done, but the state stays at retreating, so the next
  // Think tries again.
  if (home == nullptr) return;
  army.SetHeldBack(true);
  CAIP_Army::FollowObject(army.m_Target, home, kAIRefObject);
  army.TransferNearUnits(home, kClassAll);
  army.SetFormation(kAIFormationDisabled);
}

void CAITactics_Army_KamikazeAttack::ChooseTarget(CAIP_Army& army) {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  MapPos pos;
  army.GetMapPos(&pos);
  float blockDistance = -1.0f;
  CAIP_MilitaryEB* block = military != nullptr ? military->NearestEnemyBlock(pos, &blockDistance) : nullptr;
  // Whatever distance the call may have left behind, no block must read as -1, the form BaseWins
  // takes for none.
  if (block == nullptr) blockDistance = -1.0f;
  float baseDistance = -1.0f;
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  CAIMassObject* base = bases != nullptr ? bases->GetNearestEnemyBase(pos, &baseDistance) : nullptr;
  if (base == nullptr) baseDistance = -1.0f;
  CAIMassObject* chosen = BaseWins(blockDistance, baseDistance) ? base : static_cast<CAIMassObject*>(block);
  if (chosen == nullptr) {
    army.m_bRole = 0;
    m_dwState = kStateIdle;
    return;
  }
  army.m_bRole = kAIArmyRoleAttack;
  m_dwState = kStateGoAttack;
  MapPos at;
  chosen->GetMapPos(&at);
  // Cells are compared and not exact positions, so a target that stays within its cell does not
  // get the army ordered anew on each Think.
  if (army.m_Target.ucKind == kAIRefPosition && army.m_Target.mpPos.sp.x == at.sp.x &&
      army.m_Target.mpPos.sp.y == at.sp.y && army.m_Target.mpPos.sp.level == at.sp.level)
    return;
  army.SetTarget(at);
  m_Target.mpPos = at;
}

int CAITactics_Army_KamikazeAttack::GetDebugText(char* buffer, int size) const {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return 0;
}

// The same lines write and read, so their order is the saved format; a field added or moved here
// changes it for both directions.
void CAITactics_Army_KamikazeAttack::SaveLoad(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwOptions);
  SerializeValue(stream, m_dwState);
  if (!stream.IsSaving() && m_dwState >= kStateCount) throw CXxxException(XXX_E_BADFORMAT);
  AISerializeMapPosition(stream, m_Target.mpPos);
  SerializeValue(stream, m_Target.adwSpare[0]);
  SerializeValue(stream, m_Target.adwSpare[1]);
  SerializeValue(stream, m_fEnemyRate);
  SerializeValue(stream, m_fEnemyRateInverse);
}

void CAITactics_Army_KamikazeAttack::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) CAITactics_Army::SerializeState(stream);
  SaveLoad(stream);
}
