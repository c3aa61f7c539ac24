// The early-game hook of three Daravezaz strategies: between 0:03 and 6:00
// the first producer (id 74) keeps making id 16463536 while nothing else
// is due, and the second producer (id 16547752) makes id 124745728 when
// the first is busy elsewhere.
#include "ai/economy/AIPlanProduce.h"
#include "ai/economy/AIProducer.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/strategy/AISchedule.h"
#include "ai/strategy/AISkirmishTactic.h"
#include "ai/strategy/AIStrategy.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/recipes/AIRecipes.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

namespace {
constexpr DWORD kAIHookFirstProducer = 74;
constexpr DWORD kAIHookSecondProducer = 16547752;
constexpr DWORD kAIHookFirstProduct = 16463536;
constexpr DWORD kAIHookSecondProduct = 124745728;
// Busy while the next build is this close.
constexpr DWORD kAIHookNextBuildMargin = 2000;

bool AIHookMakes(const CAIPlayer& player, const CAIE_Producer* producer, const SEntityType* type) {
  return producer != nullptr && type != nullptr && (producer->IsProducing(type) || player.CountOwnedGoals(type) != 0);
}
}  // namespace

void AIRunDaravezazEarlyHook(CAIStrategy& strategy) {
  CAIPlayer* player = strategy.GetAIPlayer();
  const CAIStrategyCenter* center = AIGetStrategyCenter(player);
  if (player == nullptr || center == nullptr) return;
  // 1. Only between 0:03 and 6:00 of the player's scaled clock.
  const LONG now = static_cast<LONG>(strategy.GetTime());
  if (now < player->GetTimeValue(0, 3) || now > player->GetTimeValue(6, 0)) return;
  const SEntityType* firstProduct = center->PlayerType(kAIHookFirstProduct);
  const SEntityType* secondProduct = center->PlayerType(kAIHookSecondProduct);
  // 2. The producers among the player's own entities.
  SAIEntity* first = nullptr;
  SAIEntity* idleFirst = nullptr;
  SAIEntity* second = nullptr;
  bool secondBusy = false;
  const BYTE slot = player->GetSlot();
  for (SAIEntity* record = player->GetFirstBoundRecord(); record != nullptr; record = record->pBoundNext) {
    const SEntity* entity = record->pEntity;
    if (entity == nullptr || entity->Owner != slot || entity->pType == nullptr) continue;
    const DWORD id = entity->pType->etiIndex.dwUniqueId;
    const CAIE_Producer* producer = AIProducerOf(record);
    if (id == kAIHookFirstProducer && producer != nullptr) {
      first = record;
      if (producer->GetEntries() == 0) idleFirst = record;
    } else if (id == kAIHookSecondProducer && producer != nullptr) {
      second = record;
      if (AIHookMakes(*player, producer, secondProduct)) {
        second = nullptr;
        secondBusy = true;
      }
    }
  }
  // 3. Busy while a build is close or building plans wait.
  const CAITactics_Skirmish* skirmish = AIGetSkirmishTactic(player);
  const CAITactics_Schedule* runner = skirmish != nullptr ? skirmish->GetBuildRunner() : nullptr;
  const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
  const bool busy = (runner != nullptr && runner->GetTimeToNextBuild() < kAIHookNextBuildMargin) ||
                    (check != nullptr && check->CountPendingBuilds(nullptr) != 0);
  if (busy) {
    // 4. The first producer stops making its product; the second makes its
    // own when the first is not there.
    if (first != nullptr && AIHookMakes(*player, AIProducerOf(first), firstProduct)) player->RaiseStop(first->pEntity);
    if (secondBusy || first != nullptr || second == nullptr || secondProduct == nullptr) return;
    (void)player->NewProducePlan(secondProduct, nullptr, 0, second);
    return;
  }
  // 5. The idle first producer makes its product.
  if (idleFirst == nullptr || firstProduct == nullptr) return;
  if (AIHookMakes(*player, AIProducerOf(idleFirst), firstProduct)) return;
  (void)player->NewProducePlan(firstProduct, nullptr, 0, idleFirst);
}
