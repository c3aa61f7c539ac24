/*
 * Produces units for a campaign computer player by taking types from a queue and handing them, one
 * at a time, to the production part. Think passes a row of checks, chooses a type when none is
 * waiting and tries to order it; a type whose order fails stays in m_pCurrentType for the next
 * Think. Both queues may be owned or borrowed, and the owns byte beside each pointer decides
 * whether the queue is deleted here and how it is saved. The saving and loading code must go
 * through the fields in the same order.
 */
#include "ai/production/AICampaignProduce.h"

#include <cstdio>

#include "ai/AIComponent.h"
#include "ai/army/AIArmy.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AICampaignProduceCreator, CAITactics_Campaign_Produce1);

const char* CampaignTypeName(const SEntityType* type) {
  return type != nullptr && type->szName.GetText() != nullptr ? type->szName.GetText() : "";
}

// A queue of the tactic's record: the owns byte, then the owned queue's
// record or the id of one another object owns.
void CampaignSerializeQueue(CXxxMemStream& stream, CAIProduceQueue*& queue, BYTE& owns) {
  // The owns byte goes first because it tells the loader which of the two forms follows. On
  // loading, a value above 1 is refused before any queue is read.
  SerializeValue(stream, owns);
  if (!stream.IsSaving() && owns > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (owns != 0) {
    AISerializeOwnedQueue(stream, queue);
  } else {
    SerializeObjectPointer(stream, queue);
  }
}
}  // namespace

// Adds up the sources of one kind that lie within kAIInitialBaseReach of a base. A source near two
// bases counts once, since the loop runs over sources and asks only for the nearest base. A
// missing part or an empty base list gives 0, which is below the least amount in Think, so nothing
// is produced then.
float AIBaseResourceAmount(const CAIPlayer* player, LONG kind) {
  const CAIP_BaseList* list = AIGetBaseList(player);
  const CAIP_ResMgr* resources = AIGetResMgr(player);
  const CAIP* sources = resources != nullptr ? resources->GetResPlanner3() : nullptr;
  if (list == nullptr || sources == nullptr || list->GetBases().empty()) return 0.0f;
  float sum = 0.0f;
  for (const _VElement* node = sources->GetElements().head; node != nullptr; node = node->next) {
    const auto* source = AICachedCast<const CAIE_Source>(static_cast<const CAIElementLink*>(node)->m_pElement);
    const SEntity* entity = source != nullptr ? source->GetEntity() : nullptr;
    // A source of another kind adds nothing: its distance to the bases is
    // not asked (most sources are trees, the kind asked is mostly gold).
    if (entity == nullptr || source->GetKind() != kind) continue;
    if (list->GetNearestBaseWithin(entity->mpPos, kAIInitialBaseReach) == nullptr) continue;
    sum += source->GetAmountOfKind(kind);
  }
  return sum;
}

CAITactics_Produce::CAITactics_Produce(SAILoad, CXxxMemStream& stream, SWithWords) : CAITactics(kAILoad, stream) {
  SerializeValue(stream, m_dwProduceWord1);
  SerializeValue(stream, m_dwProduceWord2);
}

void CAITactics_Produce::SerializeState(CXxxMemStream& stream) {
  CAITactics::SerializeState(stream);
  // A module with its own class type stops here and writes the two words itself; going on would
  // put them in its record twice. For a module saved as the plain tactic, they are what the
  // SWithWords constructor reads back.
  if (GetClassType() != CAITactics::GetClassType()) return;
  SerializeValue(stream, m_dwProduceWord1);
  SerializeValue(stream, m_dwProduceWord2);
}

CAITactics_Campaign_Produce1::CAITactics_Campaign_Produce1(CAIPlayer* player, CAIProduceQueue* queue,
                                                           CAIProduceQueue* second, DWORD firstResourceTime,
                                                           DWORD resourceWaitTime) {
  InitThink(player, kInterval);
  m_dwProduceWord1 = firstResourceTime;
  m_dwProduceWord2 = resourceWaitTime;
  // Only the first queue is replaced when missing. The second may stay null, and AddSecondItem
  // then does nothing. A queue passed in is borrowed, as its owns byte keeps its default of 0.
  if (queue == nullptr) {
    queue = AINew<CAIProduceQueue>(player, player, 0u, nullptr, 0.0f);
    m_bOwnsQueue = 1;
  }
  m_pQueue = queue;
  m_pSecond = second;
  m_pCurrentType = nullptr;
  m_bActive1 = 1;
  Activate();
}

CAITactics_Campaign_Produce1::CAITactics_Campaign_Produce1(SAILoad, CXxxMemStream& stream)
    : CAITactics_Produce(kAILoad, stream) {
  // When a constructor throws, the destructor of its class does not run, so queues already loaded
  // must be released here before the error is passed on.
  try {
    SerializeValue(stream, m_dwProduceWord1);
    SerializeValue(stream, m_dwProduceWord2);
    SerializeEntityType(stream, m_pSecondType);
    CampaignSerializeQueue(stream, m_pSecond, m_bOwnsSecond);
    SerializeValue(stream, m_bActive1);
    if (m_bActive1 > 1) throw CXxxException(XXX_E_BADFORMAT);
    SerializeReference(stream, m_hSource);
    SerializeEntityType(stream, m_pCurrentType);
    CampaignSerializeQueue(stream, m_pQueue, m_bOwnsQueue);
  } catch (...) {
    ReleaseQueues();
    throw;
  }
}

CAITactics_Campaign_Produce1::~CAITactics_Campaign_Produce1() { ReleaseQueues(); }

void CAITactics_Campaign_Produce1::ReleaseQueues() {
  // Borrowed queues are left to their owners. Pointers and owns bytes are cleared afterwards, so a
  // second call finds nothing to delete.
  if (m_pQueue != nullptr && m_bOwnsQueue != 0) m_pQueue->Delete();
  if (m_pSecond != nullptr && m_bOwnsSecond != 0) m_pSecond->Delete();
  m_pQueue = m_pSecond = nullptr;
  m_bOwnsQueue = m_bOwnsSecond = 0;
}

CAIClassRegistration* CAITactics_Campaign_Produce1::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_Produce1::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CAITactics_Campaign_Produce1::SerializeState(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  // This writes the tactic part without the two words, because this class has its own class type;
  // they follow here, where the loading constructor expects them.
  CAITactics_Produce::SerializeState(stream);
  SerializeValue(stream, m_dwProduceWord1);
  SerializeValue(stream, m_dwProduceWord2);
  SerializeEntityType(stream, m_pSecondType);
  CampaignSerializeQueue(stream, m_pSecond, m_bOwnsSecond);
  SerializeValue(stream, m_bActive1);
  SerializeReference(stream, m_hSource);
  SerializeEntityType(stream, m_pCurrentType);
  CampaignSerializeQueue(stream, m_pQueue, m_bOwnsQueue);
}

_VirtualStruct* CAITactics_Campaign_Produce1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_Produce1>(stream);
}

// The checks run in a fixed order and each may end the round. A type still waiting from an earlier
// round is kept through such a round and tried again once the checks pass.
void CAITactics_Campaign_Produce1::Think() {
  CAIPlayer* player = m_pAIPlayer;
  if (player == nullptr) return;
  // 1. The composition control has priority while it has something to make.
  if (IAICompositionControl* control = AIFindCompositionControl(player))
    if (control->GetServedComposition() != nullptr) return;
  // 2. The bases must hold enough.
  if (AIBaseResourceAmount(player, 0) < kLeastBaseResource) return;
  // 3. The queue, brought up to date.
  if (m_pQueue == nullptr) return;
  m_pQueue->GetHeap().PurgeDead();
  // 4. Switched off.
  if (m_bActive1 == 0) return;
  // 5. Choose.
  const CAIP_ResMgr* resources = AIGetResMgr(player);
  const float first = resources != nullptr ? resources->GetFreeStock(0) : 0.0f;
  // The workers are counted only when the stock leaves the choice to them.
  const auto fewUnits = [resources] {
    const DWORD units = resources != nullptr ? resources->CountWorkersOnKind(0) + resources->CountWorkersOnKind(1) : 0;
    return units < kFewUnits;
  };
  // Choosing is held back only when stock and workers are both low. A stock of 80 with 5 workers
  // chooses nothing; 80 with 6 workers, or 100 with none, goes on. The order step below is outside
  // this test, so a type chosen earlier is still ordered.
  if (!(first < kLeastFirstResource && fewUnits())) {
    const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
    // A waiting type is kept while the player has a producer for it, so a failed order does not
    // advance the queue. Once its producer is gone, another type is chosen instead of waiting for
    // it without end.
    if (m_pCurrentType == nullptr || check == nullptr || !check->HasProducer(m_pCurrentType))
      m_pCurrentType = m_pQueue->ChooseNextType(false);
  }
  // 6. Order.
  if (m_pCurrentType != nullptr && OrderUnit(m_pCurrentType, m_pQueue->GetArmy())) m_pCurrentType = nullptr;
}

bool CAITactics_Campaign_Produce1::OrderUnit(const SEntityType* type, CAIP_Army* army) {
  CAIP_Production* production = AIGetProduction(m_pAIPlayer);
  return type != nullptr && production != nullptr && production->PlanProduction(type, nullptr, 0, army, nullptr);
}

void CAITactics_Campaign_Produce1::Activate() {
  m_pCurrentType = nullptr;
  CAITactics_Produce::Activate();
}

int CAITactics_Campaign_Produce1::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const CAIP* source = AIObjectOf(m_hSource);
  const int length = std::snprintf(buffer, static_cast<std::size_t>(size), "Res: %s  Prod %s:%s  %s",
                                   CampaignTypeName(m_pSecondType), m_bActive1 != 0 ? "Active" : "Disabled",
                                   CampaignTypeName(m_pCurrentType), source != nullptr ? source->GetClassName() : "");
  if (length < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // snprintf returns the length the full text would need, so a cut text is reported as what fits:
  // with a size of 64 and a text of 80 the result is 63, without the final zero.
  return length < size ? length : size - 1;
}

void CAITactics_Campaign_Produce1::DisableType(const SEntityType* type) {
  // The waiting type has already left the choice of the queue, so disabling it there alone would
  // still let the next Think order it. Types are compared by unique id, not by pointer.
  if (m_pCurrentType != nullptr && type != nullptr && m_pCurrentType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId)
    m_pCurrentType = nullptr;
  if (m_pQueue != nullptr) m_pQueue->DisableType(type);
}

void CAITactics_Campaign_Produce1::EnableType(const SEntityType* type) {
  if (m_pQueue != nullptr) m_pQueue->EnableType(type);
}

void CAITactics_Campaign_Produce1::SetProduceQueue(CAIProduceQueue* queue) {
  // Setting the same queue again must neither delete it nor change who owns it. A different queue
  // is taken as borrowed, and the old one is deleted if it was owned. In both cases the waiting
  // type is dropped, since it was chosen before this call.
  if (queue != m_pQueue) {
    if (m_pQueue != nullptr && m_bOwnsQueue != 0) m_pQueue->Delete();
    m_bOwnsQueue = 0;
    m_pQueue = queue;
  }
  m_pCurrentType = nullptr;
}

void CAITactics_Campaign_Produce1::SetSecondQueue(CAIProduceQueue* queue) {
  if (queue != m_pSecond) {
    if (m_pSecond != nullptr && m_bOwnsSecond != 0) m_pSecond->Delete();
    m_bOwnsSecond = 0;
    m_pSecond = queue;
  }
  m_pSecondType = nullptr;
}

void CAITactics_Campaign_Produce1::AddProduction(const SEntityType* type, float weight) {
  if (m_pQueue != nullptr)
    m_pQueue->SetItem(type, weight, 0, CAIProduceQueue::kNoShareLimit, 0, 0);
}

void CAITactics_Campaign_Produce1::AddSecondItem(const SEntityType* type, float weight) {
  if (m_pSecond != nullptr)
    m_pSecond->SetItem(type, weight, 0, CAIProduceQueue::kNoShareLimit, 0, 0);
}

void CAITactics_Campaign_Produce1::SetSource(CAIP* source) {
  // The queues change only when the source can supply them. With null or another kind of object
  // the present queues stay and just the handle is replaced, by an empty one for null. Queues
  // taken from a source remain borrowed, so the tactic does not delete them.
  if (const auto* queues = dynamic_cast<const IAIProduceSource*>(source)) {
    SetProduceQueue(queues->GetProduceQueue());
    SetSecondQueue(queues->GetSecondQueue());
  }
  m_hSource = source != nullptr ? source->GetHandle() : CXxxObjectHandle();
}
