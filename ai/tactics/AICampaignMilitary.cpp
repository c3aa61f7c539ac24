/*
 * Gathers units from the armies of the player's bases into attack armies and sends these against
 * the enemy. The base class moves units between armies; the derived tactics decide in Think when
 * to do so. The campaign tactic runs a cycle: an army made from the largest base's units is held
 * by a defence tactic while production and reinforcement raise its power, then goes to a kamikaze
 * tactic, and the next is made. The test variant steers one army towards the nearest suitable
 * enemy block. Armies are held by handle, since they can vanish between thinks.
 */
#include "ai/tactics/AICampaignMilitary.h"

#include <cstdint>
#include <string>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/army/AITacticsKamikaze.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/tactics/AIBaseDefend.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_AICampaignMilitaryCreator, CAITactics_Campaign_Military1);

// The kinds of the tactics saved under the military base's class: the
// plain base and the test variant.
constexpr BYTE kMilitaryKindBase = 0;
constexpr BYTE kMilitaryKindTest1 = 1;

// The main base of the player and its army; null.
CAIP_Base* MilitaryMainBase(const CAIPlayer* player) {
  CAIP_BaseList* bases = AIGetBaseList(player);
  return bases != nullptr ? bases->GetLargestBase() : nullptr;
}

CAIP_Army* MilitaryBaseArmy(const CAIP_Base* base) {
  return base != nullptr ? dynamic_cast<CAIP_Army*>(base->GetLobbyArmy()) : nullptr;
}

// The land of the army's representative; 0 without one or a land map.
DWORD MilitaryArmyLand(const CAIPlayer* player, const CAIP_Army& army) {
  // Reinforce compares these figures for equality, so two armies that both yield 0 pass as
  // standing on the same land.
  const CAIP_Map* map = AIGetMapPart(player);
  const CAIE_Army* representative = army.GetRepresentative();
  return map != nullptr && representative != nullptr ? map->GetLandOfEntity(representative->GetRecord()) : 0;
}

}  // namespace

// The creator of the military base's class: the kind byte chooses the
// class that reads the rest (an unknown kind is refused).
const CVirtualClassCreator g_AIMilitaryCreator(CAITactics_Military::AIClassName(), &CAITactics_Military::Create);

CAIP_Army* AICreateAttackArmyOf(CAIPlayer* player, CAIP_Army* baseArmy) {
  CAIP_Base* base = MilitaryMainBase(player);
  CAIP_Military* military = AIGetMilitary(player);
  if (base == nullptr || military == nullptr || baseArmy == nullptr) return nullptr;
  ++base->m_dwArmyCounter;
  CAIString name(player);
  name.SetFormat(" %s  %d.AttackArmy", base->GetName().c_str(), static_cast<int>(base->m_dwArmyCounter));
  CAIP_Army* army = military->CreateArmy(name.GetText());
  if (army == nullptr) return nullptr;
  baseArmy->TransferUnits(army, 0.0f, 0, false);
  return army;
}

// ---- The military base.

CAITactics_Military::CAITactics_Military(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  SaveLoad(stream);
}

// A base army is passed over only when three things hold together: the period is still running,
// its power is below minPower and its count is below minCount. With the test variant's figures (3
// units, power 300, 20000 ms), 5000 ms after the last reinforcement 2 units of power 120 stay at
// home, while 3 units, or 2 of power 310, go at once. After 20000 ms a single unit goes.
bool CAITactics_Military::Reinforce(CAIP_Army* target, DWORD minCount, float minPower, DWORD period,
                                    DWORD classFlags) {
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  if (target == nullptr || bases == nullptr) return false;
  const DWORD land = MilitaryArmyLand(m_pAIPlayer, *target);
  const DWORD now = m_pAIPlayer->GetClock();
  bool moved = false;
  const std::vector<CAIP_Base*> own = bases->GetBases();
  for (CAIP_Base* base : own) {
    CAIP_Army* army = MilitaryBaseArmy(base);
    if (army == nullptr || army == target || MilitaryArmyLand(m_pAIPlayer, *army) != land) continue;
    // A base army without such units has nothing to give.
    const DWORD count = army->CountClass(classFlags);
    if (count == 0) continue;
    if (now < m_dwLastReinforceTime + period && army->GetPower(classFlags, true) < minPower && count < minCount)
      continue;
    CAIP_Army* supply = target->CreateSupplyArmy();
    if (supply == nullptr) continue;
    army->TransferUnits(supply, 0.0f, classFlags, false);
    // Set inside the loop: once one base has given units, the period runs again for the bases
    // after it in this same call, and they give only with enough power or count.
    m_dwLastReinforceTime = now;
    moved = true;
  }
  return moved;
}

// Either figure is enough: with a least count of 5 and a least power of 300, a source of 6 units
// and power 200 is ready, one of 4 units and power 200 is not. A null destination makes the call a
// pure question.
bool CAITactics_Military::TransferIfReady(CAIP_Army* destination, CAIP_Army* source, DWORD minCount, float minPower,
                                          DWORD classFlags) {
  if (source == nullptr) return false;
  if (source->GetPower(classFlags, true) < minPower && source->CountClass(classFlags) < minCount) return false;
  // A transfer to null serves as the test whether a unit of these classes would go; the units move
  // with the second call below.
  if (source->TransferUnits(nullptr, 0.0f, classFlags, false) == 0) return false;
  if (destination == nullptr) return true;
  if (destination->GetMemberCount() != 0) destination = destination->CreateSupplyArmy();
  if (destination == nullptr) return false;
  source->TransferUnits(destination, 0.0f, classFlags, false);
  return true;
}

void CAITactics_Military::SaveLoad(CXxxMemStream& stream) { SerializeValue(stream, m_dwLastReinforceTime); }

// On saving, the tactic part goes first, then the own fields. On loading, only the own fields are
// read here, because the load constructor has the tactic part read by its base. The derived
// classes follow the same pattern, so a new field belongs in SaveLoad, where both directions share
// one order.
void CAITactics_Military::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // A tactic saved under this class's id starts with its kind.
    if (GetClassType() == CAITactics_Military::GetClassType()) {
      // The qualified call names this class's own type, which the test variant shares because it
      // has no entry of its own; the cast tells the two apart. The campaign tactic has its own
      // type and writes no kind byte, and its Create reads none.
      BYTE kind = dynamic_cast<const CAITactics_MilitaryTest1*>(this) != nullptr ? kMilitaryKindTest1
                                                                                 : kMilitaryKindBase;
      SerializeValue(stream, kind);
    }
    CAITactics::SerializeState(stream);
  }
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_Military::Create(CXxxMemStream& stream) {
  BYTE kind = 0;
  SerializeValue(stream, kind);
  if (kind == kMilitaryKindBase) return AICreateFromStream<CAITactics_Military>(stream);
  if (kind == kMilitaryKindTest1) return AICreateFromStream<CAITactics_MilitaryTest1>(stream);
  throw CXxxException(XXX_E_BADFORMAT);
}

// ---- The campaign attack army.

CAITactics_Campaign_Military1::CAITactics_Campaign_Military1(CAIPlayer* player,
                                                             CAITactics_Campaign_Produce1* production,
                                                             DWORD interval, float requiredPower)
    : CAITactics_Military(player, kThinkInterval),
      m_dwInterval(interval),
      m_dwNextAttack(interval),
      m_fRequiredPower(requiredPower) {
  m_hProduction = production != nullptr ? production->GetHandle() : CXxxObjectHandle();
  Activate();
}

CAITactics_Campaign_Military1::CAITactics_Campaign_Military1(SAILoad, CXxxMemStream& stream)
    : CAITactics_Military(kAILoad, stream) {
  SaveLoad(stream);
}

CAITactics_Campaign_Military1::~CAITactics_Campaign_Military1() {
  if (CAITactics_Army_BaseDefend1* gathering = GetGatheringTactic()) gathering->Delete();
  m_hGathering = CXxxObjectHandle();
}

CAIP_Army* CAITactics_Campaign_Military1::GetAttackArmy() const { return CAIHandle<CAIP_Army>(m_hAttackArmy).Get(); }

CAITactics_Army_BaseDefend1* CAITactics_Campaign_Military1::GetGatheringTactic() const {
  return CAIHandle<CAITactics_Army_BaseDefend1>(m_hGathering).Get();
}

CAITactics_Campaign_Produce1* CAITactics_Campaign_Military1::GetProduction() const {
  return CAIHandle<CAITactics_Campaign_Produce1>(m_hProduction).Get();
}

float CAITactics_Campaign_Military1::ArmyPower(CAIP_Army* army) {
  return army != nullptr ? army->GetPower(0, true) : 0.0f;
}

// nextAttack is a point on the clock, not a delay. Set to 90000 with an interval of 120000, the
// first wave may leave after 90000; if it leaves at 100000, the next is due after 220000.
void CAITactics_Campaign_Military1::SetAttackParameters(DWORD nextAttack, DWORD interval, float requiredPower,
                                                        float increment) {
  m_dwNextAttack = nextAttack;
  m_dwInterval = interval;
  m_fRequiredPower = requiredPower;
  m_fIncrement = increment;
}

CAIP_Army* CAITactics_Campaign_Military1::CreateAttackArmy() {
  CAIP_Base* base = MilitaryMainBase(m_pAIPlayer);
  CAIP_Army* baseArmy = MilitaryBaseArmy(base);
  if (baseArmy == nullptr || baseArmy->GetMemberCount() < kLeastBaseUnits) return nullptr;
  CAIP_Army* army = AICreateAttackArmyOf(m_pAIPlayer, baseArmy);
  if (army == nullptr) return nullptr;
  m_hAttackArmy = army->GetHandle();
  auto* gathering = AINew<CAITactics_Army_BaseDefend1>(m_pAIPlayer, m_pAIPlayer, army, base);
  m_hGathering = gathering != nullptr ? gathering->GetHandle() : CXxxObjectHandle();
  return army;
}

// Without an army one is made and the rest waits for the next think. With one, the production is
// switched, then either the wave leaves or the army is reinforced. With 300 required, an army of
// exactly 300 keeps the production running and stays.
void CAITactics_Campaign_Military1::Think() {
  // A production tactic that is gone leaves the switching out; the waves
  // go on.
  CAITactics_Campaign_Produce1* production = GetProduction();
  CAIP_Army* army = GetAttackArmy();
  if (army == nullptr) {
    if (production != nullptr) {
      if (!production->IsActive()) production->Activate();
      production->SetActive(true);
    }
    CreateAttackArmy();
    return;
  }
  const float power = ArmyPower(army);
  if (production != nullptr) production->SetActive(!(power > m_fRequiredPower));
  const DWORD now = GetTime();
  if (now > m_dwNextAttack && power > m_fRequiredPower) {
    // The defence tactic has to let go before the attack tactic takes the same army, or two
    // tactics would command it.
    if (CAITactics_Army_BaseDefend1* gathering = GetGatheringTactic()) gathering->Delete();
    m_hGathering = CXxxObjectHandle();
    auto* attack = AINew<CAITactics_Army_KamikazeAttack>(m_pAIPlayer, m_pAIPlayer, army, 0u);
    // Dropped whatever comes of the attack, so the next think starts a new army.
    m_hAttackArmy = CXxxObjectHandle();
    // The figures rise only when the attack tactic really took the army. With 300 required, an
    // increment of 50 and an interval of 120000, a wave at 400000 makes the next one wait past
    // 520000 and exceed 350.
    if (attack != nullptr && attack->GetArmy() == army) {
      m_fRequiredPower += m_fIncrement;
      m_dwNextAttack = now + m_dwInterval;
    }
    return;
  }
  Reinforce(army, 0, 0.0f, kReinforcePeriod, 0);
}

int CAITactics_Campaign_Military1::GetDebugText(char* buffer, int size) const {
  std::string text;
  // Both times are widened before subtracting: once the attack time has passed, the unsigned
  // difference would wrap, while this gives a negative figure, such as -5 for 90000 at 95000.
  const LONG seconds = static_cast<LONG>(static_cast<int64_t>(m_dwNextAttack) - static_cast<int64_t>(GetTime())) / 1000;
  AIAppendDebugFormat(text, " ArmyPower: %.0f/%.0f  SecToAttack: %d", static_cast<double>(ArmyPower(GetAttackArmy())),
                      static_cast<double>(m_fRequiredPower), static_cast<int>(seconds));
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_Campaign_Military1::SaveLoad(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwInterval);
  SerializeValue(stream, m_dwNextAttack);
  SerializeValue(stream, m_fRequiredPower);
  SerializeValue(stream, m_fIncrement);
  SerializeWeakReference(stream, m_hProduction);
  SerializeWeakReference(stream, m_hAttackArmy);
  SerializeWeakReference(stream, m_hGathering);
}

void CAITactics_Campaign_Military1::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) CAITactics_Military::SerializeState(stream);
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_Campaign_Military1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_Military1>(stream);
}

// ---- The test variant.

CAITactics_MilitaryTest1::CAITactics_MilitaryTest1(CAIPlayer* player) : CAITactics_Military(player, kThinkInterval) {
  Activate();
}

CAITactics_MilitaryTest1::CAITactics_MilitaryTest1(SAILoad, CXxxMemStream& stream)
    : CAITactics_Military(kAILoad, stream) {
  SaveLoad(stream);
}

void CAITactics_MilitaryTest1::Think() {
  CAIP_Base* base = MilitaryMainBase(m_pAIPlayer);
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (base == nullptr || military == nullptr) return;
  CAIP_Army* army = CAIHandle<CAIP_Army>(m_hAttackArmy).Get();
  // An army that has lost all its units is deleted first, so a new one can be raised in this same
  // think.
  if (army != nullptr && army->GetMemberCount() == 0) {
    military->DeleteArmy(army);
    m_hAttackArmy = CXxxObjectHandle();
    army = nullptr;
  }
  MapPos from;
  if (army != nullptr)
    army->GetMapPos(&from);
  else
    base->GetMapPos(&from);
  // The target: the nearest enemy block on the search position's land
  // between the two distances.
  const CAIP_Map* map = AIGetMapPart(m_pAIPlayer);
  const DWORD land = map != nullptr ? map->GetLandAt(from) : 0;
  CAIP_MilitaryEB* target = nullptr;
  float nearest = 0.0f;
  for (_VElement* node = military->GetEnemyBlocks().head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = CAIP_MilitaryEB::OfListElement(node);
    if (block == nullptr) continue;
    MapPos at;
    block->GetMapPos(&at);
    if (map != nullptr && map->GetLandAt(at) != land) continue;
    const float distance = block->xmGetDistFromPos(from);
    // Both limits are inclusive and measured from the army once there is one. When it has come
    // nearer than 60 to its block, that block no longer counts as a target.
    if (distance < kNearestTarget || distance > kFarthestTarget) continue;
    if (target == nullptr || distance < nearest) {
      target = block;
      nearest = distance;
    }
  }
  MapPos at;
  if (target != nullptr) target->GetMapPos(&at);
  if (army == nullptr) {
    CAIP_Army* baseArmy = MilitaryBaseArmy(base);
    if (baseArmy == nullptr || baseArmy->GetMemberCount() < kLeastBaseUnits || target == nullptr) return;
    army = AICreateAttackArmyOf(m_pAIPlayer, baseArmy);
    if (army == nullptr) return;
    m_hAttackArmy = army->GetHandle();
    army->m_Home = baseArmy->m_Home;
    army->m_Target.mpPos = at;
    army->m_Target.ucKind = kAIRefPosition;
    army->m_dwArmyFlags = 2;
    army->m_dwMoveFlags = 1;
    army->m_dwClearedWord = kAttackWord;
    return;
  }
  // Without a new target the army keeps the one it was given before.
  if (target == nullptr) return;
  army->SetTarget(at);
  Reinforce(army, 3, 300.0f, 20000, 0);
}

void CAITactics_MilitaryTest1::SaveLoad(CXxxMemStream& stream) {
  SerializeWeakReference(stream, m_hAttackArmy);
  SerializeWeakReference(stream, m_hSecond);
}

void CAITactics_MilitaryTest1::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) CAITactics_Military::SerializeState(stream);
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_MilitaryTest1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_MilitaryTest1>(stream);
}
