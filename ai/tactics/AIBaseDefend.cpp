/*
 * Defends one base with an army of its own. Think makes sure of the army and asks RefreshDefense,
 * which on its timer compares the powers around the base, picks an enemy group or building as the
 * goal, pulls in or releases extra units and then either bursts out or withdraws; without a
 * defence the army goes to the gathering point. The base is held by handle and the army is fetched
 * anew after steps that may change it, so both may be null at the start of a method. The flags set
 * by one refresh are read by later ones and are saved.
 */
#include "ai/tactics/AIBaseDefend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/AIPlaceSearch.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBase.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIDropOffRegister.h"
#include "gamedata/entities/EntityType.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {
AI_DEFINE_CREATOR(g_AIBaseDefendCreator, CAITactics_Army_BaseDefend1);

// The entity table's end: past the manager's highest slot in use when the
// table is the manager's, else the whole table.
DWORD DefendSlotEnd() {
  // The result is an exclusive end: a highest slot of 99 gives 100, so a loop with slot < end
  // still visits slot 99. A highest slot at or past the table size is cut to the size, which keeps
  // the walk inside the table.
  if (g_pEntityManager != nullptr && g_pEntityManager->GetTable() == g_pEntityTable) {
    const DWORD highest = g_pEntityManager->GetHighestSlot();
    return highest < kEntityTableSize ? highest + 1 : kEntityTableSize;
  }
  return kEntityTableSize;
}

// A flag byte of a record: 0 or 1, anything else refuses the record.
void SerializeDefendFlag(CXxxMemStream& stream, BYTE& flag) {
  SerializeValue(stream, flag);
  // The range test runs on loading, after the byte is read; on saving the flag is written as it
  // stands.
  if (!stream.IsSaving() && flag > 1) throw CXxxException(XXX_E_BADFORMAT);
}

bool DefendPosSet(const MapPos& pos) { return pos.eidMap.wId != 0; }

// The point from the start toward the goal at most reach away (the goal
// itself when nearer), on the start's map.
MapPos DefendPointToward(const MapPos& start, const MapPos& goal, float reach) {
  const float dx = static_cast<float>(goal.sp.x - start.sp.x);
  const float dy = static_cast<float>(goal.sp.y - start.sp.y);
  const float cells = std::sqrt(dx * dx + dy * dy);
  // AI distances are half the cell distance.
  const float distance = 0.5f * cells;
  // Example: 30 cells across and 40 down are 50 cells, thus a distance of 25. With a reach of 10,
  // t is 0.4 and the point lies 12 and 16 cells from the start. The second test keeps a zero
  // length out of the division even if the reach is negative.
  if (distance <= reach || cells <= 0.0f) return goal;
  const float t = reach / distance;
  MapPos out = start;
  out.sp.x = static_cast<SHORT>(start.sp.x + static_cast<LONG>(std::lround(dx * t)));
  out.sp.y = static_cast<SHORT>(start.sp.y + static_cast<LONG>(std::lround(dy * t)));
  // The copy still carries the start's float position, so that is derived again from the moved
  // cell.
  out.FloatFromCell();
  return out;
}

bool DefendTypeFlag1(const CAIPlayer* player, const SEntityType* type) {
  CAIP_TypeInfo* types = AIGetTypeInfoPart(player);
  const SAITypeInfo* info = types != nullptr && type != nullptr ? types->GetTypeRecord(type, false) : nullptr;
  return info != nullptr && info->ucTypeFlag1 != 0;
}

bool DefendIsWorkerEntity(const SEntity* entity) {
  return entity != nullptr && (AIHasData(entity, ED_HARVEST) || AIHasData(entity, ED_BUILD));
}

// The anchor is engaged: it or a unit garrisoned in it fights, or a unit
// order of the AI is queued for it.
bool DefendAnchorEngaged(const SAIEntity* record) {
  const SEntity* entity = record != nullptr ? record->pEntity : nullptr;
  if (entity == nullptr) return false;
  // For a mover its own answer is final; the target, garrison and order tests below serve the
  // other records.
  if (const CAIE_Mover* mover = AIMoverOf(record)) return mover->IsEngaged();
  if (CAAttack::GetTargetEntity(entity) != nullptr) return true;
  if (g_pCAOnGarrison != nullptr && AIHasData(entity, ED_ONGARRISON)) {
    const LONG count = g_pCAOnGarrison->GetOccupantCount(entity);
    for (LONG i = 0; i < count; ++i) {
      const SEntity* occupant = g_pCAOnGarrison->GetOccupant(entity, static_cast<int>(i));
      if (occupant != nullptr && CAAttack::GetTargetEntity(occupant) != nullptr) return true;
    }
  }
  return AIHasReferenceOfKind(*record, kAIRefUnitOrder);
}

// The first member of the base whose type is the drop-off type; null.
SAIEntity* DefendFirstDropOff(const CAIP_Base& base) {
  for (_VElement* link = base.GetElements().head; link != nullptr; link = link->next) {
    CAIE* element = static_cast<CAIElementLink*>(link)->m_pElement;
    const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
    if (entity != nullptr && entity->pType != nullptr && (entity->pType->dwFlags & kAIDropOffTypeFlag) != 0)
      return element->GetRecord();
  }
  return nullptr;
}

// Some member of the base stands within the weapon reach of an enemy.
bool DefendMemberInReach(const CAIP_Base& base, const CAIP_Military& military) {
  for (_VElement* link = base.GetElements().head; link != nullptr; link = link->next) {
    CAIE* element = static_cast<CAIElementLink*>(link)->m_pElement;
    const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
    if (entity == nullptr) continue;
    if (military.NearestEnemyDistance(entity->mpPos, kAIHostileSearchRange, 0.0f, nullptr) <= 0.0f) return true;
  }
  return false;
}

}  // namespace

CAITactics_Army_BaseDefend1::CAITactics_Army_BaseDefend1(CAIPlayer* player, CAIP_Army* army, CAIP_Base* base)
    : CAITactics_Army(player, army, kThinkInterval) {
  // The handle must be set before SetUpArmy below, which goes through GetBase to find the home
  // place of the lobby army.
  m_hBase = base != nullptr ? base->GetHandle() : CXxxObjectHandle();
  if (base != nullptr) base->SetDefenceTactic(GetHandle());
  if (army != nullptr) {
    army->m_dwArmyFlags2 |= kAIArmy2RemoveEmpty;
    SetUpArmy(*army);
  }
  m_GatheringTimer.Init(player, kGatheringInterval);
  m_ReinforceTimer.Init(player, kReinforceInterval);
  m_bDefending = 0;
  m_bReinforcing = 0;
  Activate();
}

CAITactics_Army_BaseDefend1::CAITactics_Army_BaseDefend1(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army(kAILoad, stream) {
  // The timers get their player and interval before SaveLoad reads their saved state from the
  // stream.
  CAIPlayer* player = AIStreamPlayer(stream);
  m_ReinforceTimer.Init(player, kReinforceInterval);
  m_GatheringTimer.Init(player, kGatheringInterval);
  SaveLoad(stream);
}

// Null when the handle leads to no object or to one that is not a CAIP_Base; Think ends the tactic
// on it, and the other callers must test for it.
CAIP_Base* CAITactics_Army_BaseDefend1::GetBase() const { return dynamic_cast<CAIP_Base*>(AIObjectOf(m_hBase)); }

CAIP* CAITactics_Army_BaseDefend1::GetDefendedBase() const { return GetBase(); }

void CAITactics_Army_BaseDefend1::SetUpArmy(CAIP_Army& army) const {
  army.m_bRole = 0;
  army.m_dwClearedWord = 0;
  army.m_dwArmyFlags = kDefendArmyFlags;
  army.m_dwMoveFlags = kDefendMoveFlags;
  // The defenders share the home of the base's lobby army. Without a base or such an army, m_Home
  // keeps the value it had.
  if (const CAIP_Base* base = GetBase())
    if (const auto* home = dynamic_cast<const CAIP_Army*>(base->GetLobbyArmy())) army.m_Home = home->m_Home;
  army.SetFormation(kAIFormationDisabled);
}

void CAITactics_Army_BaseDefend1::CreateDefendArmy() {
  CAIP_Base* base = GetBase();
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (base == nullptr || military == nullptr) return;
  // The counter belongs to the base and rises before the name is made, so successive armies of one
  // base get different numbers: a word of 0 gives "1.DefendArmy", the next army "2.DefendArmy". It
  // has risen even when CreateArmy returns null.
  ++base->m_dwArmyWord;
  CAIString name(m_pAIPlayer);
  name.SetFormat(" %s  %d.DefendArmy", base->GetName().c_str(), static_cast<int>(base->m_dwArmyWord));
  CAIP_Army* army = military->CreateArmy(name.GetText());
  if (army == nullptr) return;
  SetUpArmy(*army);
  AttachArmy(army);
}

void CAITactics_Army_BaseDefend1::SendArmy(const MapPos& at, bool heldBack) {
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  // An army target is a position here, even when it was taken from an enemy group or building: it
  // does not follow the enemy until a later refresh sends the army again.
  army->m_bRole = kDefendRole;
  army->m_Target.mpPos = at;
  army->m_Target.ucKind = kAIRefPosition;
  army->SetHeldBack(heldBack);
}

void CAITactics_Army_BaseDefend1::Think() {
  CAIP_Base* base = GetBase();
  // The tactic does not outlive its base. Nothing of this object may be touched after Delete,
  // hence the immediate return.
  if (base == nullptr) {
    Delete();
    return;
  }
  // A base without members suspends the tactic: no army is made and neither timer is asked.
  if (base->GetMemberCount() == 0) return;
  if (GetArmy() == nullptr) CreateDefendArmy();
  ReinforceFrom(base->m_hLobbyArmy, 0, 0.0f, kRefillDelay, 0);
  // A true answer means RefreshDefense has the army in hand, so its target must not be overwritten
  // here. Otherwise the army goes to the gathering point; role and target are set directly, so the
  // held-back setting stays as SendArmy last left it.
  if (!RefreshDefense() && GetArmy() != nullptr) {
    const MapPos point = GetGatheringPoint();
    CAIP_Army* army = GetArmy();
    army->m_bRole = kDefendRole;
    army->m_Target.mpPos = point;
    army->m_Target.ucKind = kAIRefPosition;
  }
}

// Returns whether a defence is under way. Between two ticks of the timer it repeats the last
// m_bDefending without looking at the world, so goals and flags can be as old as one interval.
bool CAITactics_Army_BaseDefend1::RefreshDefense() {
  if (!m_ReinforceTimer.Check()) return m_bDefending != 0;
  m_fEnemyDistance = 0.0f;
  CAIP_Base* base = GetBase();
  const CAIP_Team* team = AIGetTeam(m_pAIPlayer);
  // An attack or defend signal of the team takes precedence over this base: the borrowed workers
  // are let go and the defence flags cleared, so Think falls back to the gathering point.
  if (base == nullptr || (team != nullptr && (team->m_bAttackSignal != 0 || team->m_bDefendSignal != 0))) {
    ReleaseReinforcements();
    m_bDefending = 0;
    m_bWithdraw = 0;
    return false;
  }
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) return false;
  MapPos basePos;
  base->GetMapPos(&basePos);
  const float radius = base->xmGetRadius();
  // The area: the base's circle and the circle around the gathering
  // point when there is one.
  CAIRangeList area(DefendPosSet(m_mpGathering) ? 2 : 1);
  area[0].mpPos = basePos;
  area[0].fRadius = radius + kSearchExtra;
  if (area.GetCount() > 1) {
    area[1].mpPos = m_mpGathering;
    area[1].fRadius = kGatheringReach;
  }
  // The whole sum is kept, not just its power, because Reinforce hands it on to its own query for
  // the enemy power.
  SAIBlocksPowerSum enemyInArea;
  military->BlocksPowerIn(kRelationEnemy, area, 8, enemyInArea);
  const CAIMilitaryPower& enemy = enemyInArea.power;
  const CAIMilitaryPower own = military->BlocksPowerIn(kRelationAlly, area, 0);
  m_bEnemyPresent = 0;
  SAIEntity* building = FindEnemyBuildingNearBase();
  // The enemy groups: the blocks within the area.
  CAIP_MilitaryEB* group = nullptr;
  float groupDistance = 0.0f;
  bool anyGroup = false;
  // With them, the units of the enemy blocks that move on terrain index 1
  // (the sum of block records carries no such count).
  LONG terrain1 = 0;
  for (_VElement* node = military->GetEnemyBlocks().head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = CAIP_MilitaryEB::OfListElement(node);
    if (block == nullptr || !area.Contains(*block)) continue;
    anyGroup = true;
    terrain1 += block->CountMembersOnTerrain(8, 1);
    // The target group: the one nearest to the base (the first of equal
    // distances).
    const float distance = block->xmGetDistFromPos(basePos);
    if (group == nullptr || distance < groupDistance) {
      group = block;
      groupDistance = distance;
    }
  }
  // An enemy building near the base is enough to go on without any group; peace needs both to be
  // absent.
  if (!anyGroup && building == nullptr) {
    ReleaseReinforcements();
    m_bDefending = 0;
    m_bWithdraw = 0;
    return false;
  }
  m_bEnemyPresent = 1;
  CAIP_Army* army = GetArmy();
  // Counted before Reinforce runs, so the rule for few units below judges the army as this refresh
  // found it.
  const DWORD units = army != nullptr ? army->GetMemberCount() : 0;
  bool close = false;
  bool veryClose = false;
  // Closeness is measured from the first drop-off member, not from the middle of the base. A base
  // without one treats the enemy as very close, which calls for reinforcement and, further down,
  // for an outburst whatever the powers are.
  if (const SAIEntity* dropOff = DefendFirstDropOff(*base); dropOff != nullptr && dropOff->pEntity != nullptr) {
    float distance = kAIArmyFar;
    military->NearestEnemyBlock(dropOff->pEntity->mpPos, &distance);
    m_fEnemyDistance = distance;
    close = distance < kCloseDistance;
    veryClose = distance < kVeryCloseDistance;
  } else {
    close = true;
    veryClose = true;
  }
  // The group distance says nothing about a building, so a small army gets reinforced against one
  // even when no group is near.
  if (building != nullptr && units < kFewUnits) close = true;
  // For race 0 this comes last and can take back a close set above, by the building rule too: with
  // enemies on terrain index 1, or once the army has more than kFewUnits members without a
  // harvester element. Borrowed harvesters do not count as fighters. veryClose is left alone, so
  // the choice between outburst and withdrawal does not change.
  if (m_pAIPlayer->GetRace() == 0) {
    if (terrain1 != 0) {
      close = false;
    } else if (army != nullptr) {
      DWORD fighters = 0;
      for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
        const CAIE_Army* member = CAIP_Army::MemberOf(node);
        const SAIEntity* record = member != nullptr ? member->GetRecord() : nullptr;
        if (record != nullptr && record->apElements[eAIElementHarvester] == nullptr) ++fighters;
      }
      if (fighters > kFewUnits) close = false;
    }
  }
  // With no enemy units counted, as with a lone building, there is nothing to compare and the
  // fixed value stands in for the ratio. Above 1 the own side is taken as the stronger.
  m_fPower = enemy.m_iCount != 0 ? own.BattleCompare(enemy, nullptr) : kNoEnemyPower;
  const bool stronger = m_fPower > 1.0f;
  // Whether an enemy reaches a member of the base matters only when the
  // defence is neither stronger nor very close.
  const bool baseHit = !stronger && !veryClose && DefendMemberInReach(*base, *military);
  // The group is given up for the building when it is more than half as far again from the army:
  // with the building at 20, a group at 40 is dropped (40 > 30) and a group at 25 is kept.
  if (group != nullptr && building != nullptr && army != nullptr && building->pEntity != nullptr) {
    const float toGroup = army->xmGetDistFromAnother(*group);
    const float toBuilding = army->xmGetDistFromPos(building->pEntity->mpPos);
    if (toGroup > 1.5f * toBuilding) group = nullptr;
  }
  // The flag must be set before the call, since Reinforce returns at once while it is 0. It stays
  // set over later refreshes until ReleaseReinforcements clears it.
  if (close) {
    m_bReinforcing = 1;
    Reinforce(group, building, &enemyInArea);
  } else {
    ReleaseReinforcements();
  }
  // Fetched again because Reinforce may have created the army and a release may have emptied it.
  // With nobody to lead, the answer is false.
  army = GetArmy();
  if (army == nullptr || army->GetMemberCount() == 0) return false;
  m_bDefending = 1;
  // Any one reason is enough to burst out: greater power, an enemy very close to the drop-off, or
  // a member already within enemy reach. A weaker side with none of these withdraws.
  if (stronger || veryClose || baseHit)
    OutBurstDefense(group, building);
  else
    WithdrawDefense(group, building);
  // An outburst engages, and so does a withdrawn army that has m_bOut set; an army still on its
  // way back holds.
  if (CAIP_Army* live = GetArmy())
    live->SetAggression(m_bWithdraw == 0 || m_bOut != 0 ? kAggressionEngage : kAggressionHold);
  return true;
}

// Adds free units near the base to the defence army one at a time, nearest to the goal first, and
// compares the powers again after adding a unit to the estimate. It stops when the estimate is
// good enough or another unit no longer helps.
void CAITactics_Army_BaseDefend1::Reinforce(CAIP_MilitaryEB* group, SAIEntity* building,
                                            const SAIBlocksPowerSum* enemyInArea) {
  if ((group == nullptr && building == nullptr) || m_bReinforcing == 0) return;
  CAIP_Base* base = GetBase();
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (base == nullptr || military == nullptr) return;
  // Asked anew at every use: the army may not exist yet, may be created in the loop below, and
  // grows as units join.
  auto unitCount = [this]() -> DWORD {
    const CAIP_Army* army = GetArmy();
    return army != nullptr ? army->GetMemberCount() : 0;
  };
  if (unitCount() > kMostUnits) return;
  MapPos basePos;
  base->GetMapPos(&basePos);
  const float radius = base->xmGetRadius();
  // The reach for the powers is wider than the one for candidates: a radius of 10 gives 30 here
  // and 15 for near below, a radius of 3 gives 25 and 15.
  const float reach = std::max(radius + 20.0f, 25.0f);
  const CAIMilitaryPower enemy = enemyInArea != nullptr ? military->EnemyPowerNear(basePos, reach, 8, *enemyInArea)
                                                         : military->EnemyPowerNear(basePos, reach, 8);
  CAIMilitaryPower own = military->AlliedPowerNear(basePos, reach, 8);
  float ownLeft = 0.0f;
  float enemyLeft = 0.0f;
  float r = own.BattleCompare(enemy, nullptr, nullptr, &ownLeft, &enemyLeft);
  // Against a building the stopping rules are lifted until the army has kFewUnits members, since
  // the power comparison may show no enemy at all and would otherwise end the reinforcement at
  // once.
  auto limitsApply = [&]() { return building == nullptr || unitCount() >= kFewUnits; };
  // One of three is enough: the ratio, the own power left after the compared battle, or the army's
  // size. The lambda reads r and ownLeft by reference, so it judges the latest comparison.
  auto enough = [&]() { return r > kEnoughRatio || ownLeft > kEnoughRemaining || unitCount() > kMostUnits; };
  if (limitsApply() && enough()) return;
  // The candidates: free own units near the base, by their key.
  struct SCandidate {
    SAIEntity* pRecord;
    float fKey;
  };
  std::vector<SCandidate> candidates;
  candidates.reserve(static_cast<std::size_t>(military->GetElements().count));
  const float near = std::max(radius, 15.0f);
  // The base and the group stay where they are while the candidates are
  // gathered: their places are taken once, at the first distance asked.
  std::optional<SAIMassPlace> basePlace;
  std::optional<SAIMassPlace> groupPlace;
  for (_VElement* link = military->GetElements().head; link != nullptr; link = link->next) {
    CAIE* element = static_cast<CAIElementLink*>(link)->m_pElement;
    auto* mover = AICachedCast<CAIE_Mover>(element);
    SAIEntity* record = mover != nullptr ? mover->GetRecord() : nullptr;
    SEntity* entity = mover != nullptr ? mover->GetEntity() : nullptr;
    if (record == nullptr || entity == nullptr || entity->Id.uqId == 0 || entity->DeadTime != 0) continue;
    // A unit that already has an army is passed over, so this never draws units out of another
    // army, nor adds a defender twice.
    if (entity->Owner != m_pAIPlayer->GetSlot() || mover->GetUnitArmy() != nullptr) continue;
    if (const CAIE_Builder* builder = AICachedCast<CAIE_Builder>(record->apElements[eAIElementBuilder]);
        builder != nullptr && builder->IsBusy())
      continue;
    if (!basePlace) basePlace.emplace(*base);
    // The unit's own place (cell, world, radius) serves both distances.
    const SAIMassPlace place(*mover);
    if (place.xmGetDistFromPlace(*basePlace) > near) continue;
    float key = 0.0f;
    if (group != nullptr) {
      if (!groupPlace) groupPlace.emplace(*group);
      key = place.xmGetDistFromPlace(*groupPlace);
    } else if (building != nullptr && building->pEntity != nullptr) {
      key = mover->xmGetDistFromPos(building->pEntity->mpPos);
    }
    // The penalty puts a gathering worker behind other units unless it is nearer by more than that
    // amount. With a penalty of p, a gatherer at 5 ranks as 5 + p. It is still a candidate and
    // joins when the others do not suffice.
    if (const CAIE_Gatherer* gatherer = AICachedCast<CAIE_Gatherer>(record->apElements[eAIElementHarvester]);
        gatherer != nullptr && gatherer->IsGathering(3, nullptr, nullptr))
      key += kGathererPenalty;
    candidates.push_back({record, key});
  }
  // Equal keys keep the unit list's order. Without a key that is not a
  // number the keys are ordered and any stable sort gives the one answer:
  // a few dozen candidates take an insertion sort without a buffer.
  const bool ordered = std::none_of(candidates.begin(), candidates.end(),
                                    [](const SCandidate& c) { return std::isnan(c.fKey); });
  if (ordered) {
    for (std::size_t i = 1; i < candidates.size(); ++i) {
      const SCandidate moving = candidates[i];
      std::size_t j = i;
      for (; j > 0 && moving.fKey < candidates[j - 1].fKey; --j) candidates[j] = candidates[j - 1];
      candidates[j] = moving;
    }
  } else {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.fKey < b.fKey; });
  }
  // The enemy power left without any new unit is the first mark that a candidate has to beat.
  float previous = enemyLeft;
  for (const SCandidate& candidate : candidates) {
    // The unit joins the estimate before it joins the army. With 12 left before, a first unit that
    // brings 9 joins; a second that leaves it at 9 ends the loop and stays free. The negated test
    // also stops on a value that is not a number.
    own.AddUnit(*candidate.pRecord, 1.0f);
    r = own.BattleCompare(enemy, nullptr, nullptr, &ownLeft, &enemyLeft);
    if (limitsApply() && !(enemyLeft < previous)) break;
    previous = enemyLeft;
    // The army is made as late as this, when a first unit is really about to join, so a call that
    // finds no useful candidate leaves no empty army behind.
    if (GetArmy() == nullptr) CreateDefendArmy();
    CAIP_Army* army = GetArmy();
    if (army == nullptr) break;
    if (CAIE_Army* element = AIArmyElementOf(candidate.pRecord, true)) element->JoinArmy(army);
    if (limitsApply() && enough()) break;
  }
}

// Sends the workers in the army back and keeps the other members. The flag makes repeated calls do
// nothing, so workers that are in the army while it is 0 are not touched.
void CAITactics_Army_BaseDefend1::ReleaseReinforcements() {
  if (m_bReinforcing == 0) return;
  m_bReinforcing = 0;
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  // Gathered first and released afterwards, because LeaveArmy takes the member out of the very
  // list being walked.
  std::vector<CAIE_Army*> workers;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    if (member != nullptr && DefendIsWorkerEntity(member->GetEntity())) workers.push_back(member);
  }
  for (CAIE_Army* member : workers) member->LeaveArmy();
}

// Sends the army against the goal, but toward a group no farther from the base than its radius
// plus kOutburstReach, so a retreating group cannot draw the defenders away. A building is
// attacked where it stands. With neither, the army keeps its earlier target.
void CAITactics_Army_BaseDefend1::OutBurstDefense(CAIP_MilitaryEB* group, SAIEntity* building) {
  m_bWithdraw = 0;
  CAIP_Base* base = GetBase();
  if (group != nullptr && base != nullptr) {
    MapPos basePos;
    MapPos groupPos;
    base->GetMapPos(&basePos);
    group->GetMapPos(&groupPos);
    m_mpArmyTarget = DefendPointToward(basePos, groupPos, base->xmGetRadius() + kOutburstReach);
  } else if (building != nullptr && building->pEntity != nullptr) {
    m_mpArmyTarget = building->pEntity->mpPos;
  } else {
    return;
  }
  SendArmy(m_mpArmyTarget, false);
}

// Pulls the weaker army back to a point at an anchor of the base, shielded from the enemy's
// direction, and lets it strike from there once it has gathered or the anchor is fighting.
void CAITactics_Army_BaseDefend1::WithdrawDefense(CAIP_MilitaryEB* group, SAIEntity* building) {
  m_bWithdraw = 1;
  if (group == nullptr && building == nullptr) return;
  CAIP_Base* base = GetBase();
  if (base == nullptr) return;
  // The anchor: the base's first member of the anchor type, else its main
  // building.
  SAIEntity* anchor = nullptr;
  const SEntityType* anchorType = AIRaceType(m_pAIPlayer, 0, kAnchorEntry);
  if (anchorType != nullptr)
    for (_VElement* link = base->GetElements().head; link != nullptr && anchor == nullptr; link = link->next) {
      CAIE* element = static_cast<CAIElementLink*>(link)->m_pElement;
      const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
      if (entity != nullptr && entity->pType != nullptr &&
          entity->pType->etiIndex.dwUniqueId == anchorType->etiIndex.dwUniqueId)
        anchor = element->GetRecord();
    }
  if (anchor == nullptr)
    if (CAIE_BaseMember* main = base->GetMainBuilding()) anchor = main->GetRecord();
  // An anchor record without an entity has no place to stand at, so the base's own position is
  // used instead.
  if (anchor != nullptr && anchor->pEntity == nullptr) anchor = nullptr;
  MapPos point;
  if (anchor != nullptr) {
    const MapPos at = anchor->pEntity->mpPos;
    // Two groups of three floats, filled by EnemyDirection and passed on as the two halves of the
    // line. When no direction is found, the anchor's own place serves.
    float line[6] = {};
    CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
    if (military == nullptr || !military->EnemyDirection(at, line, nullptr, kEnemyDirectionReach)) {
      point = at;
    } else {
      AIFindPointPastLine(AIPlaceContextOf(*m_pAIPlayer), point, anchor, &at, line, line + 3, 1.0f, kPastLineMargin,
                          kPastLineRadius);
      // The search may leave the point unset; map id 0 marks that, and the anchor's place takes
      // over.
      if (!DefendPosSet(point)) point = at;
    }
  } else {
    base->GetMapPos(&point);
  }
  if (!point.IsValid()) return;
  m_mpWithdraw = point;
  bool far = false;
  CAIP_Army* army = GetArmy();
  if (anchor != nullptr) {
    const CAIE_Mover* mover = AIMoverOf(anchor);
    // far decides whether the army still has to fall back. An anchor that can fight makes it wait
    // until that anchor is engaged, wherever the army's members are. At any other anchor it is
    // true while the farthest member is more than kWithdrawFar from the point, and false without
    // an army.
    const bool fighting = (mover != nullptr && mover->IsFightingUnit()) ||
                          DefendTypeFlag1(m_pAIPlayer, anchor->pEntity->pType);
    if (fighting)
      far = !DefendAnchorEngaged(anchor);
    else
      far = army != nullptr && army->xmGetFarestDistFromPos(point) > kWithdrawFar;
  }
  // Once far is false the target turns from the withdrawal point to the enemy, the group before
  // the building. While far is true it also goes to SendArmy as heldBack, and RefreshDefense then
  // sets the aggression to hold.
  m_bOut = far ? 0 : 1;
  if (m_bOut != 0) {
    if (group != nullptr)
      group->GetMapPos(&m_mpArmyTarget);
    else
      m_mpArmyTarget = building->pEntity->mpPos;
  } else {
    m_mpArmyTarget = point;
  }
  SendArmy(m_mpArmyTarget, far);
}

// Scans the entity table for the enemy building nearest to the base's centre; null when there is
// none. Slot 0 is left out. The strict comparison keeps the lowest slot among equal distances.
SAIEntity* CAITactics_Army_BaseDefend1::FindEnemyBuildingNearBase() const {
  const CAIP_Base* base = GetBase();
  if (base == nullptr || g_pEntityTable == nullptr || m_pAIPlayer == nullptr) return nullptr;
  MapPos basePos;
  base->GetMapPos(&basePos);
  const float reach = base->xmGetRadius() + kBuildingReach;
  const BYTE own = m_pAIPlayer->GetSlot();
  SEntity* best = nullptr;
  float nearest = 0.0f;
  const DWORD end = DefendSlotEnd();
  for (DWORD slot = 1; slot < end; ++slot) {
    SEntity& entity = g_pEntityTable[slot];
    if (entity.Id.uqId == 0 || entity.DeadTime != 0 || entity.Id.kind != 2) continue;
    if (entity.mpPos.eidMap.wId != basePos.eidMap.wId) continue;
    if (GetPlayerRelation(entity.Owner, own) != kRelationEnemy || AIIsEntityHidden(&entity)) continue;
    // A site on which no work has been done yet is no goal; any progress above 0 makes it one.
    if (g_pCAOnBuild != nullptr && AIHasData(&entity, ED_ONBUILD) && g_pCAOnBuild->GetProgress(&entity) <= 0.0f)
      continue;
    // Both limits must hold: the distance to the centre within the radius plus kBuildingReach, and
    // the base's own distance measure within kBuildingEdgeReach. The ranking uses the centre
    // distance.
    const float centre = base->xmGetCenterDistFromPos(entity.mpPos);
    if (centre > reach) continue;
    if (base->xmGetDistFromPos(entity.mpPos) > kBuildingEdgeReach) continue;
    if (best == nullptr || centre < nearest) {
      best = &entity;
      nearest = centre;
    }
  }
  return best != nullptr ? m_pAIPlayer->GetEntityRecord(best) : nullptr;
}

MapPos CAITactics_Army_BaseDefend1::GetGatheringPoint() {
  // Between two ticks the stored point is returned, so the searches do not run on each think.
  // RefreshDefense reads the member directly and may find it still unset, in which case it
  // searches the base's circle alone.
  if (m_GatheringTimer.Check()) UpdateGatheringPoint();
  return m_mpGathering;
}

void CAITactics_Army_BaseDefend1::UpdateGatheringPoint() {
  CAIP_Base* base = GetBase();
  if (base == nullptr || m_pAIPlayer == nullptr) return;
  MapPos basePos;
  base->GetMapPos(&basePos);
  const SAIPlaceContext context = AIPlaceContextOf(*m_pAIPlayer);
  const MapPos current = m_mpGathering;
  // The present point is offered to both searches as the preferred place, and null is passed while
  // there is no valid one.
  const MapPos* preferred = current.IsValid() ? &current : nullptr;
  MapPos point;
  if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer))
    if (const SEntity* enemy = military->GetNearestEnemy()) {
      // The way toward the enemy, at most as far as the path's index
      // limit reaches (a path point a cell apart).
      const MapPos towards =
          DefendPointToward(basePos, enemy->mpPos, 0.5f * static_cast<float>(kGatheringPathIndex));
      AIFindStandPoint(context, point, towards, nullptr, 0.0f, kGatheringSearch, kGatheringFree, preferred,
                       kGatheringPreferred);
    }
  // The second choice, taken when no enemy is known or the first search failed: a stand point
  // around the main building, in a ring whose bounds grow with the base's radius.
  if (!point.IsValid())
    if (CAIE_BaseMember* main = base->GetMainBuilding(); main != nullptr && main->GetEntity() != nullptr) {
      const float radius = base->xmGetRadius();
      // Reset, so that nothing left by the failed first search can pass for a result of this one.
      point = MapPos();
      AIFindStandPoint(context, point, main->GetEntity()->mpPos, main->GetRecord(), radius + kMainSearchMin,
                       radius + kMainSearchExtra, kGatheringFree, preferred, kGatheringPreferred);
    }
  // The last resort is the base's own position, so a finished update stores a point even when both
  // searches fail.
  if (!point.IsValid()) point = basePos;
  m_mpGathering = point;
}

int CAITactics_Army_BaseDefend1::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size < 1) return 0;
  std::string text;
  const CAIP_Army* army = GetArmy();
  AIAppendDebugFormat(text, "%s, %s\n", GetClassName(), army != nullptr ? army->GetName() : "NoArmy");
  if (m_bDefending == 0)
    AIAppendDebugFormat(text, "Peace, EnemyDist %.1f", static_cast<double>(m_fEnemyDistance));
  else if (m_bWithdraw != 0)
    AIAppendDebugFormat(text, "Pow,%.2f WithdrawDefense Out,%s", static_cast<double>(m_fPower),
                        m_bOut != 0 ? "true" : "false");
  else
    AIAppendDebugFormat(text, "Pow,%.2f OutBurstDefense", static_cast<double>(m_fPower));
  // One byte is kept for the terminator: a size of 10 takes at most 9 characters. Longer text is
  // cut, and the length returned leaves the terminator out.
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

// One routine serves both directions, so its order is the layout of the saved record: moving,
// adding or dropping a field makes existing saves unreadable. The spare fields keep their places
// for the same reason.
void CAITactics_Army_BaseDefend1::SaveLoad(CXxxMemStream& stream) {
  m_ReinforceTimer.Serialize(stream);
  AISerializeMapPosition(stream, m_mpArmyTarget);
  SerializeDefendFlag(stream, m_bDefending);
  AISerializeMapPosition(stream, m_mpSpare);
  SerializeDefendFlag(stream, m_bWithdraw);
  SerializeValue(stream, m_dwSpare);
  AISerializeMapPosition(stream, m_mpGathering);
  m_GatheringTimer.Serialize(stream);
  SerializeDefendFlag(stream, m_bReinforcing);
  SerializeDefendFlag(stream, m_bOut);
  SerializeDefendFlag(stream, m_bEnemyPresent);
  SerializeValue(stream, m_fPower);
  SerializeValue(stream, m_fEnemyDistance);
  // The base is stored as a weak reference, so the record neither contains the base nor owns it.
  SerializeWeakReference(stream, m_hBase);
}

void CAITactics_Army_BaseDefend1::SerializeState(CXxxMemStream& stream) {
  // On saving, the inherited part goes out before the fields of this class. That is the order in
  // which the stream constructor reads them: the base class constructor first, then SaveLoad.
  if (stream.IsSaving()) CAITactics_Army::SerializeState(stream);
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_Army_BaseDefend1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Army_BaseDefend1>(stream);
}
