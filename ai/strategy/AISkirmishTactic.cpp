#include "ai/strategy/AISkirmishTactic.h"

#include "ai/army/AITeam.h"

#include <cstdio>

#include "ai/AIComponent.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AIResMgr.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/strategy/AISchedule.h"
#include "ai/strategy/AIStrategy.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"

namespace {
AI_DEFINE_CREATOR(g_AISkirmishCreator, CAITactics_Skirmish);

// The tactic that occupies neutral buildings, made with every skirmish
// tactic when the AI has it.
constexpr const char* kSkirmishOccupyNeutralName = "CAITactics_Army_OccupyPNeutral";

// Stand-in of the battle simulation's rating: the AI runs no battle
// simulation yet, so no rating is to be had and the choice goes on as with
// no enemy units known.
bool SkirmishRateStandIn(CAIPlayer*, float*, float*, std::string*) { return false; }
// The team part's strategy-set-by-ally flag (set when an ally's chat order
// changed the strategy).
bool SkirmishSetByAllyStandIn(const CAIPlayer* player) {
  const CAIP_Team* team = AIGetTeam(player);
  return team != nullptr && team->m_bUnset != 0;
}

const SAISkirmishFacts kSkirmishGameFacts = {
    .pfnRate = &SkirmishRateStandIn,
    .pfnStrategySetByAlly = &SkirmishSetByAllyStandIn,
};
const SAISkirmishFacts* g_pAISkirmishFacts = &kSkirmishGameFacts;

// A new production queue of the player with the mix's types, ratios, item
// flags and share limits, choosing by the mix's parameter (the queue's
// choice flags: a type without a free producer, or one the player cannot
// make yet, is passed over as the strategy asks).
CAIProduceQueue* SkirmishQueueOfMix(CAIPlayer* player, const SAICompositionQueue* mix) {
  auto* queue = AINew<CAIProduceQueue>(player, player, mix != nullptr ? mix->dwParameter : 0u, nullptr, 0.0f);
  if (mix != nullptr)
    for (const SAICompositionEntry& entry : mix->entries) {
      // The queue's items hold the type of the id as the queue's record
      // reads it again, so a continued game produces what the saved one
      // would have.
      const SEntityType* mixed = entry.type.Resolve();
      const SEntityType* type = mixed != nullptr ? CAIP_TypeInfo::GetTypeById(mixed->etiIndex.dwUniqueId) : nullptr;
      if (type != nullptr && entry.fRatio > 0.0f) queue->SetItem(type, entry.fRatio, entry.dwFlag, entry.fLimit, 0, 0);
    }
  return queue;
}
}  // namespace

void AISetSkirmishFacts(const SAISkirmishFacts* facts) {
  g_pAISkirmishFacts = facts != nullptr ? facts : &kSkirmishGameFacts;
}

const SAISkirmishFacts& AIGetSkirmishFacts() { return *g_pAISkirmishFacts; }

CAITactics_Skirmish::CAITactics_Skirmish(CAIPlayer* player) {
  InitThink(player, kInterval);
  auto* production = AINew<CAITactics_Campaign_Produce1>(player, player, nullptr, nullptr);
  m_hProduction = production->GetHandle();
  m_hBuildRunner = AINew<CAITactics_Schedule>(player, player, false)->GetHandle();
  m_hResearchRunner = AINew<CAITactics_Schedule>(player, player, false)->GetHandle();
  m_bDrop = 0;
  AICreateThinkNode(player, kSkirmishOccupyNeutralName);
  m_DropCheck.Init(player, kDropCheckPeriod);
}

CAITactics_Skirmish::CAITactics_Skirmish(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  m_DropCheck.Init(m_pAIPlayer, kDropCheckPeriod);
  SerializeFields(stream);
  // The runners walk lists they do not own, which their records leave
  // out, and the resource manager's strategy is not part of its record:
  // both follow the active strategy again (the runners and the strategies
  // were read before this tactic), so the next think goes on as the saved
  // game would have.
  if (m_pActive != nullptr) {
    if (CAITactics_Schedule* build = GetBuildRunner()) build->SetSchedules(&m_pActive->m_BuildList);
    if (CAITactics_Schedule* research = GetResearchRunner()) research->SetSchedules(&m_pActive->m_ResearchList);
    if (CAIP_ResMgr* resources = AIGetResMgr(m_pAIPlayer)) resources->SetStrategy(m_pActive);
  }
}

CAIClassRegistration* CAITactics_Skirmish::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Skirmish::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Skirmish::Create(CXxxMemStream& stream) { return AICreateFromStream<CAITactics_Skirmish>(stream); }

CAIThink* CAITactics_Skirmish::New(CAIPlayer* player) {
  auto* tactic = AINew<CAITactics_Skirmish>(player, player);
  tactic->Activate();
  return tactic;
}

void CAITactics_Skirmish::SerializeState(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  CAITactics::SerializeState(stream);
  SerializeFields(stream);
}

void CAITactics_Skirmish::SerializeFields(CXxxMemStream& stream) {
  SerializeValue(stream, m_bActiveKind);
  if (m_bActiveKind > kLateGame) throw CXxxException(XXX_E_BADFORMAT);
  if (!stream.IsSaving()) m_pActive = nullptr;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const BYTE kind = static_cast<BYTE>(slot + 1);
    SerializeObjectPointerOf(stream, m_apSlots[slot], [this, slot, kind](CAIP* object) {
      auto* strategy = dynamic_cast<CAIStrategy*>(object);
      if (object != nullptr && strategy == nullptr) throw CXxxException(XXX_E_BADFORMAT);
      m_apSlots[slot] = strategy;
      if (kind == m_bActiveKind) m_pActive = strategy;
    });
  }
  SerializeValue(stream, m_bDrop);
  if (m_bDrop > 1) throw CXxxException(XXX_E_BADFORMAT);
  m_DropCheck.Serialize(stream);
  if (m_DropCheck.m_dwInterval != kDropCheckPeriod) throw CXxxException(XXX_E_BADFORMAT);
  SerializeReference(stream, m_hProduction);
  SerializeReference(stream, m_hBuildRunner);
  SerializeReference(stream, m_hResearchRunner);
}

CAITactics_Campaign_Produce1* CAITactics_Skirmish::GetProduction() const {
  return CAIHandle<CAITactics_Campaign_Produce1>(m_hProduction).Get();
}

CAITactics_Schedule* CAITactics_Skirmish::GetBuildRunner() const { return CAIHandle<CAITactics_Schedule>(m_hBuildRunner).Get(); }

CAITactics_Schedule* CAITactics_Skirmish::GetResearchRunner() const {
  return CAIHandle<CAITactics_Schedule>(m_hResearchRunner).Get();
}

void CAITactics_Skirmish::SetStrategy(CAIStrategy* strategy, BYTE kind) {
  if (kind == kAllButLate) {
    for (BYTE each = kGround; each <= kDrop; ++each) SetStrategy(strategy, each);
    return;
  }
  if (kind < kGround || kind > kDrop) return;
  if (m_bActiveKind == kind && strategy != nullptr) SwitchTo(strategy);
  m_apSlots[kind - 1] = strategy;
}

void CAITactics_Skirmish::SwitchTo(CAIStrategy* strategy) {
  if (strategy == nullptr) return;
  // 1. The runners walk the strategy's lists (which stay the strategy's).
  if (CAITactics_Schedule* build = GetBuildRunner()) build->SetSchedules(&strategy->m_BuildList);
  if (CAITactics_Schedule* research = GetResearchRunner()) research->SetSchedules(&strategy->m_ResearchList);
  // 2. The production tactic produces the strategy's mix, in both queues.
  if (CAITactics_Campaign_Produce1* production = GetProduction()) {
    production->SetProduceQueue(SkirmishQueueOfMix(m_pAIPlayer, strategy->m_pUnitMix));
    production->m_bOwnsQueue = 1;
    production->SetSecondQueue(SkirmishQueueOfMix(m_pAIPlayer, strategy->m_pUnitMix));
    production->m_bOwnsSecond = 1;
  }
  // 3. The options every other part reads.
  if (CAIP_ResMgr* resources = AIGetResMgr(m_pAIPlayer)) resources->SetStrategy(strategy);
  // 4.
  m_pActive = strategy;
  strategy->Activate();
}

bool CAITactics_Skirmish::Choose(BYTE kind) {
  if (m_bActiveKind == kind) return true;
  CAIStrategy* strategy = GetSlot(kind);
  // An empty slot is never switched to: the active strategy stays.
  if (strategy == nullptr) return false;
  m_bActiveKind = kind;
  SwitchTo(strategy);
  return true;
}

void CAITactics_Skirmish::ChooseStrategy() {
  // 1. Whether an enemy base can be reached by land, once a minute. A
  // player that knows no enemy base yet has none it cannot reach: it
  // counts as reaching, as one without a base of its own does (else every
  // player would open with its drop strategy before it has seen anyone).
  if (m_DropCheck.Check()) {
    const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
    m_bDrop = bases != nullptr && !bases->GetEnemyBases().empty() && !bases->IsEnemyBaseReachable() ? 1 : 0;
  }
  // 2.
  if (m_bDrop == 1 && GetSlot(kDrop) != nullptr) {
    Choose(kDrop);
    return;
  }
  // 3 and 4. One more anti-air unit against one more ground unit.
  float ground = 0.0f;
  float air = 0.0f;
  std::string text;
  const bool rated = AIGetSkirmishFacts().pfnRate(m_pAIPlayer, &ground, &air, &text);
  if (rated) {
    char line[96];
    std::snprintf(line, sizeof(line), " Ground %.2f  Air %.2f\n", static_cast<double>(ground), static_cast<double>(air));
    m_DebugText = text + line;
  }
  // 5.
  if (rated && air > ground && (m_pActive == nullptr || m_pActive->m_bMayGiveWay != 0) && Choose(kAntiAir)) return;
  // 6. The ground strategy until its late-game time has passed.
  const CAIStrategy* groundStrategy = GetSlot(kGround);
  const LONG lateGame = groundStrategy != nullptr ? groundStrategy->m_lLateGame : 0;
  const bool stay = AIGetSkirmishFacts().pfnStrategySetByAlly(m_pAIPlayer) || lateGame == 0 ||
                    static_cast<DWORD>(lateGame) >= m_pAIPlayer->GetClock();
  if (stay || !Choose(kLateGame)) Choose(kGround);
}

void CAITactics_Skirmish::Think() {
  if (m_pAIPlayer == nullptr) return;
  ChooseStrategy();
  if (m_pActive == nullptr) return;
  // After a load the resource manager learns the strategy again.
  if (CAIP_ResMgr* resources = AIGetResMgr(m_pAIPlayer))
    if (resources->GetStrategy() != m_pActive) resources->SetStrategy(m_pActive);
  m_pActive->Think();
}

int CAITactics_Skirmish::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const DWORD situation = m_pAIPlayer != nullptr ? m_pAIPlayer->GetSituation() : 0;
  int length = std::snprintf(buffer, static_cast<size_t>(size), "Drop,%d GameType,%d\n", m_bDrop, static_cast<int>(situation));
  if (length < 0) return 0;
  if (length >= size) return size - 1;
  const int more = std::snprintf(buffer + length, static_cast<size_t>(size - length), "%s", m_DebugText.c_str());
  if (more < 0) return length;
  return length + more >= size ? size - 1 : length + more;
}

CAITactics_Skirmish* AIGetSkirmishTactic(const CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  for (const char* name : {"CAITactics_Human_Multi5", "CAITactics_Horde_Multi1", "CAITactics_Daravezaz_Multi1",
                           CAITactics_Skirmish::AIClassName()})
    if (auto* tactic = dynamic_cast<CAITactics_Skirmish*>(player->FindThinkNode(name))) return tactic;
  return nullptr;
}
