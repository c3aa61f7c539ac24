/*
 * Keeps a list of the types a player wants made, with weights and limits, and chooses the one to
 * make next. Callers fill the items, and ChooseNextType filters them, serves unmet minimums first
 * and then picks the type whose share lags furthest behind its weight. Counts come from the
 * attached army, or from the player's whole force when there is none; for a single type, the goals
 * of the registered producer modules are normally added. A queue is written by SerializeState but
 * read only by its load constructor, so the two must keep the same order of fields.
 */
#include "ai/production/AIProduceQueue.h"

#include <cstring>

#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/objects/AIPReference.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIResMgr.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {
AI_DEFINE_CREATOR(g_AIProduceQueueCreator, CAIProduceQueue);
AI_DEFINE_CREATOR(g_AIProduceQueueNodeCreator, CAIProduceQueue::CNode);

// The least bytes of one saved item: its class id and its fields.
constexpr DWORD kAIQueueNodeBytes = 4 + 4 + 4 + 4 + 4 + 1 + 4 + 4;

// A null type equals nothing, not even another null. Unique ids are compared so that different
// records of one type still match.
bool QueueSameType(const SEntityType* a, const SEntityType* b) {
  return a != nullptr && b != nullptr && a->etiIndex.dwUniqueId == b->etiIndex.dwUniqueId;
}

// A fighting unit type the whole-force count takes.
bool QueueIsForceType(const SEntityType& type) { return type.cType == 1 && type.AttackShell && !type.HarvestShell; }

// The total costs of the army's members, its supply armies' included.
float QueueSumArmyCosts(const CAIP_Army& army, int depth) {
  float sum = 0.0f;
  for (const _VElement* node = army.GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity != nullptr) sum += CAIP_ResMgr::GetTypeTotalCost(entity->pType);
  }
  // A supply army has none of its own; the depth guards a chain that
  // loops back.
  if (depth > 0) return sum;
  // Reached at depth 0 only, so exactly one level of supply armies is added. An army worth 300
  // with a supply army worth 120 gives 420; that supply army's own suppliers are left out.
  for (const _VElement* node = army.GetSupplyArmies().head; node != nullptr; node = node->next)
    if (const auto* supply = dynamic_cast<const CAIP_Army*>(static_cast<const CAIPReference*>(node)->GetTarget()))
      if (supply != &army) sum += QueueSumArmyCosts(*supply, depth + 1);
  return sum;
}
}  // namespace

// ---- The item.

CAIProduceQueue::CNode::CNode(SAILoad, CXxxMemStream& stream) { SerializeState(stream); }

void CAIProduceQueue::CNode::SerializeState(CXxxMemStream& stream) {
  // The type is saved by its unique id, since a pointer means nothing in a later run; 0 stands for
  // no type.
  DWORD id = m_pType != nullptr ? m_pType->etiIndex.dwUniqueId : 0;
  SerializeValue(stream, id);
  // On loading, id now holds the value just read. An id that no type answers to is refused, so an
  // item never silently loses its type.
  if (!stream.IsSaving()) {
    m_pType = id != 0 ? CAIP_TypeInfo::GetTypeById(id) : nullptr;
    if (id != 0 && m_pType == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  }
  SerializeValue(stream, m_fWeight);
  SerializeValue(stream, m_fShareLimit);
  SerializeValue(stream, m_dwFlags);
  SerializeValue(stream, m_bEnabled);
  SerializeValue(stream, m_lMinimum);
  SerializeValue(stream, m_lMaximum);
}

// ---- The queue.

CAIProduceQueue::CAIProduceQueue(CAIPlayer* player, DWORD flags, CAIP_Army* army, float strengthLimit)
    : m_Heap(player) {
  Init(player);
  m_dwFlags = flags;
  m_Army = CAIHandle<CAIP_Army>(army);
  m_fStrengthLimit = strengthLimit;
}

// The items are cloned because each queue deletes its own; shared nodes would be deleted twice.
// The producer list is not taken over, so a copy has nothing pending until modules are added to
// it.
CAIProduceQueue::CAIProduceQueue(const CAIProduceQueue& other)
    : CAIP(other),
      m_Heap(other.m_pAIPlayer),
      m_Army(other.m_Army),
      m_dwFlags(other.m_dwFlags),
      m_fStrengthLimit(other.m_fStrengthLimit),
      m_bLowResource(other.m_bLowResource) {
  for (int i = 0; i < 4; ++i) m_afLargestCost[i] = other.m_afLargestCost[i];
  m_Heap.CopyFrom(other.m_Heap);
  for (const CNode* node = other.FirstItem(); node != nullptr; node = static_cast<const CNode*>(node->next))
    m_Items.AddTail(AINew<CNode>(AIOwnerOf(this), *node));
}

// Reads in the order in which SerializeState writes. A field added to one must be added at the
// same place in the other, or everything after it is misread.
CAIProduceQueue::CAIProduceQueue(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream), m_Heap(stream) {
  m_Army.Serialize(stream);
  SerializeValue(stream, m_dwFlags);
  SerializeValue(stream, m_fStrengthLimit);
  SerializeValue(stream, m_bLowResource);
  for (float& cost : m_afLargestCost) SerializeValue(stream, cost);
  // The mark is only ever 0 or 1, so a larger value shows that the data does not fit this layout.
  if (m_bLowResource > 1) throw CXxxException(XXX_E_BADFORMAT);
  static CVirtualClassType* const s_pChainType = XxxFindVirtualClassType("CAIChain");
  // The list's class id stands ahead of its items. It is read and compared by hand because the
  // list is a member filled in place, not an object created from the stream.
  const DWORD chainId = XxxReadDword(stream);
  if (s_pChainType == nullptr || chainId != s_pChainType->GetIndex()) throw CXxxException(XXX_E_BADFORMAT);
  // The least size passed along is 29 bytes per item: the class id and six more four-byte fields,
  // plus the one-byte enabled mark.
  const DWORD count = AISerializeCount(stream, 0, kMostItems, kAIQueueNodeBytes, XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    CNode* node = CVirtualClassType::LoadObjectAs<CNode>(stream);
    if (node == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    m_Items.AddTail(node);
  }
  CAIPReference::SerializeList(stream, m_Producers);
}

// Both lists own their nodes: the items themselves, and the reference nodes that lead to the
// producer modules.
CAIProduceQueue::~CAIProduceQueue() {
  m_Items.DeleteAll();
  m_Producers.DeleteAll();
}

void CAIProduceQueue::SerializeState(CXxxMemStream& stream) {
  // The queue is read by its load constructor only.
  if (!stream.IsSaving()) return;
  // The working lists m_Answers and m_Chosen are not written, because ChooseNextType fills them
  // anew each time.
  SerializeHandle(stream);
  m_Heap.Serialize(stream);
  m_Army.Serialize(stream);
  SerializeValue(stream, m_dwFlags);
  SerializeValue(stream, m_fStrengthLimit);
  SerializeValue(stream, m_bLowResource);
  for (float& cost : m_afLargestCost) SerializeValue(stream, cost);
  m_Items.Save(stream);
  CAIPReference::SerializeList(stream, m_Producers);
}

CAIP_Army* CAIProduceQueue::GetArmy() const { return m_Army.Get(); }

_VirtualStruct* CAIProduceQueue::Create(CXxxMemStream& stream) { return AICreateFromStream<CAIProduceQueue>(stream); }

// The methods that add items look here first, which is what keeps a type from getting a second
// item.
CAIProduceQueue::CNode* CAIProduceQueue::FindItem(const SEntityType* type) const {
  if (type == nullptr) return nullptr;
  for (CNode* node = FirstItem(); node != nullptr; node = static_cast<CNode*>(node->next))
    if (QueueSameType(node->m_pType, type)) return node;
  return nullptr;
}

// The node is unlinked before it is deleted, since the list still needs its links.
void CAIProduceQueue::RemoveItem(CNode* node) {
  m_Items.Remove(node);
  node->Delete();
}

// Does not look for an existing item, so callers must have asked FindItem. New items go to the
// end, and list order matters: it settles ties in ChooseNextType.
CAIProduceQueue::CNode* CAIProduceQueue::AddItem(const SEntityType* type) {
  CNode* node = AINew<CNode>(m_pAIPlayer);
  node->m_pType = type;
  m_Items.AddTail(node);
  return node;
}

void CAIProduceQueue::SetItem(const SEntityType* type, float weight, DWORD itemFlags, float shareLimit,
                              LONG minimum, LONG maximum) {
  if (type == nullptr) return;
  CNode* node = FindItem(type);
  // Weight, minimum and maximum all at 0 mean that the type is no longer wanted, whatever the
  // flags and share limit say.
  if (weight == 0.0f && minimum == 0 && maximum == 0) {
    if (node != nullptr) RemoveItem(node);
    return;
  }
  if (node == nullptr) node = AddItem(type);
  node->m_fWeight = weight;
  node->m_dwFlags = itemFlags;
  // A share is never below 0, so a limit of 0 taken literally would shut the item out for good. It
  // is read as no limit instead.
  node->m_fShareLimit = shareLimit == 0.0f ? kNoShareLimit : shareLimit;
  node->m_lMinimum = minimum;
  node->m_lMaximum = maximum;
  // Setting an item again also lifts an earlier DisableType.
  node->m_bEnabled = 1;
}

// Changes the minimum alone. A minimum of 0 does not remove the item, unlike a count of 0 in
// SetCount.
void CAIProduceQueue::SetMinimum(const SEntityType* type, LONG minimum) {
  if (type == nullptr) return;
  CNode* node = FindItem(type);
  if (node == nullptr) node = AddItem(type);
  node->m_lMinimum = minimum;
}

void CAIProduceQueue::SetCount(const SEntityType* type, LONG count) {
  if (type == nullptr) return;
  CNode* node = FindItem(type);
  if (count == 0) {
    if (node != nullptr) RemoveItem(node);
    return;
  }
  if (node == nullptr) {
    node = AddItem(type);
    // With weight 0 a new item is chosen only to fill its minimum and never competes by share. An
    // item that already exists keeps its weight.
    node->m_fWeight = 0.0f;
    node->m_fShareLimit = kNoShareLimit;
  }
  // Equal bounds ask for an exact number. With a count of 5, the fourth unit leaves the minimum
  // unmet and the type is still chosen; at five the maximum drops it.
  node->m_lMinimum = count;
  node->m_lMaximum = count;
}

void CAIProduceQueue::IncrementMinimum(const SAIEntity* unit) {
  const SEntity* entity = unit != nullptr ? unit->pEntity : nullptr;
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type == nullptr) return;
  CNode* node = FindItem(type);
  if (node == nullptr) {
    SetMinimum(type, 1);
    return;
  }
  // The maximum stays as it is and is tested first in ChooseNextType, so raising the minimum past
  // a positive maximum brings no further units.
  ++node->m_lMinimum;
}

// A type without an item and an item without a minimum both give 0.
LONG CAIProduceQueue::GetMinimum(const SEntityType* type) const {
  const CNode* node = FindItem(type);
  return node != nullptr ? node->m_lMinimum : 0;
}

void CAIProduceQueue::EnableType(const SEntityType* type) {
  for (CNode* node = FirstItem(); node != nullptr; node = static_cast<CNode*>(node->next))
    if (QueueSameType(node->m_pType, type)) node->m_bEnabled = 1;
}

// The item keeps its weight and limits for a later EnableType. While disabled it is passed over
// even if its minimum is unmet.
void CAIProduceQueue::DisableType(const SEntityType* type) {
  for (CNode* node = FirstItem(); node != nullptr; node = static_cast<CNode*>(node->next))
    if (QueueSameType(node->m_pType, type)) node->m_bEnabled = 0;
}

void CAIProduceQueue::AddProducer(CAIThink* module) {
  // Added once only, so registering a module twice does not count its goal twice.
  if (module != nullptr) (void)CAIPReference::AddUnique(m_Producers, module);
}

void CAIProduceQueue::RemoveProducer(CAIThink* module) {
  if (module != nullptr) (void)CAIPReference::Remove(m_Producers, module);
}

DWORD CAIProduceQueue::CountPending(const SEntityType* type) const {
  DWORD count = 0;
  for (const _VElement* e = m_Producers.head; e != nullptr; e = e->next) {
    const auto* think = dynamic_cast<const CAIThink*>(static_cast<const CAIPReference*>(e)->GetTarget());
    // A reference whose target is gone or is not a think module counts for nothing.
    if (think == nullptr) continue;
    if (type == nullptr ? think->GetGoalType() != nullptr : think->IsGoalType(type)) ++count;
  }
  return count;
}

// An attached army decides the count alone, and units the player owns outside it are not seen.
// Without an army the count covers the player, and a null type then means all force types.
DWORD CAIProduceQueue::CountType(const SEntityType* type, bool excludePending) const {
  DWORD count = 0;
  if (const CAIP_Army* army = GetArmy()) {
    count = army->CountUnits(type);
  } else if (m_pAIPlayer != nullptr) {
    if (type != nullptr) {
      const WORD goals = m_pAIPlayer->CountOwnedGoals(type);
      count = static_cast<DWORD>(m_pAIPlayer->CountOwnedWithGoals(type, goals)) - goals;
    } else {
      const BYTE slot = m_pAIPlayer->GetSlot();
      // The think nodes walked once for all the types.
      const std::vector<const CAIThink*> nodes = m_pAIPlayer->GetThinkNodeList();
      // Type indices start at 1, so the last one equals the count and the upper bound is included.
      for (int index = 1; index <= static_cast<int>(g_wEntityTypeCount); ++index) {
        const SEntityType* each = GetPlayerEntityType(index, slot);
        if (each == nullptr || !QueueIsForceType(*each)) continue;
        // The owned count with the goals added and taken off again is the
        // owned count alone while no sum passes the count's 16 bits: the
        // nodes' goals are counted only when one could.
        DWORD located = 0;
        DWORD table = 0;
        const WORD bare = m_pAIPlayer->CountOwnedWithGoals(each, 0);
        // With 200 owned and 40 nodes the sum stays far below 65535 and the goals need no
        // counting. With 65000 owned and 600 nodes it could pass that limit, so the longer way is
        // taken.
        if (LocateEntityType(each, &located, &table) && located != 0 &&
            static_cast<std::size_t>(bare) + nodes.size() <= 0xFFFFu) {
          count += bare;
          continue;
        }
        const WORD goals = CAIPlayer::CountGoalsAmong(nodes, each);
        count += static_cast<DWORD>(m_pAIPlayer->CountOwnedWithGoals(each, goals)) - goals;
      }
    }
  }
  // Pending goals are added for a named type only; the count of all types never includes them.
  if (!excludePending && type != nullptr) count += CountPending(type);
  return count;
}

float CAIProduceQueue::GetSharePercent(const SEntityType* type, DWORD extra) const {
  return SharePercent(type, extra, CountType(nullptr));
}

float CAIProduceQueue::SharePercent(const SEntityType* type, DWORD extra, DWORD all) const {
  const float divisor = static_cast<float>(extra + all);
  // Tested before the type is counted, to spare that walk when there is nothing to divide by.
  if (divisor == 0.0f) return 0.0f;
  return SharePercentOfCount(CountType(type), extra, all);
}

float CAIProduceQueue::SharePercentOfCount(DWORD count, DWORD extra, DWORD all) {
  const float divisor = static_cast<float>(extra + all);
  if (divisor == 0.0f) return 0.0f;
  // The extra units are added to both sides, giving the share as it would be with them. With 4 of
  // the type, 1 extra and 19 in all, the share is 5 / 20, or 25 percent.
  return static_cast<float>(extra + count) / divisor * 100.0f;
}

// Strength is measured in cost, and what the producer modules are still making counts as if
// finished. Without an army it is 0, so a positive strength limit never stops such a queue.
float CAIProduceQueue::GetStrength() const {
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return 0.0f;
  float strength = QueueSumArmyCosts(*army, 0);
  for (const _VElement* e = m_Producers.head; e != nullptr; e = e->next) {
    const auto* think = dynamic_cast<const CAIThink*>(static_cast<const CAIPReference*>(e)->GetTarget());
    if (think != nullptr) strength += CAIP_ResMgr::GetTypeTotalCost(think->GetGoalType());
  }
  return strength;
}

// Returns null when the choice is held back, when no item passes or when the strength limit is
// reached. Minimums are served before that limit is asked, so an unmet minimum is filled even at
// full strength and even with weight 0.
const SEntityType* CAIProduceQueue::ChooseNextType(bool clear) {
  if (m_pAIPlayer == nullptr) return nullptr;
  // 1. A busy production plan of the player holds the choice back.
  if ((m_dwFlags & kWaitForProducePlan) != 0) {
    if (const _VElementChain* nodes = m_pAIPlayer->GetThinkNodes()) {
      for (const _VElement* e = nodes->head; e != nullptr; e = e->next) {
        const auto* think = dynamic_cast<const CAIThink*>(e);
        if (think != nullptr && think->IsActive() && std::strcmp(think->GetClassName(), kProducePlanClass) == 0)
          return nullptr;
      }
    }
  }
  // 2. The flags of this choice.
  const DWORD flags = m_dwFlags;
  // The local copy was taken before this, so the affordability test still applies to this choice
  // and is dropped from the next one on.
  if (clear) m_dwFlags &= ~kCheckAfford;
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer);
  // Each check is asked at most once per item and choice: the answers of
  // the cost pass are kept for the item pass.
  const DWORD items = GetItemCount();
  // Answers are found by list position. Both passes therefore advance their index in the loop
  // header, so that skipped items are counted too.
  m_Answers.assign(items, SAnswers());
  // The count of all the force types, taken once: the checks only ask.
  DWORD all = 0;
  bool allCounted = false;
  // Counting all force types is costly, so it happens only when a share limit or the final
  // comparison needs it.
  auto countAll = [&] {
    if (!allCounted) all = CountType(nullptr);
    allCounted = true;
    return all;
  };
  auto answer = [&](signed char& slot, auto&& ask) {
    // A negative slot means not asked yet; 0 and 1 are answers already given.
    if (slot < 0) slot = ask() ? 1 : 0;
    return slot != 0;
  };
  // Without a check object this answer is no, while the requirement and producer answers below are
  // yes.
  auto freeNow = [&](SAnswers& a, const SEntityType* type) {
    return answer(a.cFreeNow, [&] { return check != nullptr && check->HasFreeProducer(type, 0, false, false); });
  };
  auto requirements = [&](SAnswers& a, const SEntityType* type) {
    return answer(a.cRequirements, [&] { return check == nullptr || check->MeetsProduceRequirements(type); });
  };
  auto producer = [&](SAnswers& a, const SEntityType* type) {
    return answer(a.cProducer, [&] { return check == nullptr || check->HasProducer(type); });
  };
  auto count = [&](SAnswers& a, const SEntityType* type) {
    if (!a.bCounted) a.dwCount = CountType(type);
    a.bCounted = true;
    return a.dwCount;
  };
  // 3. The largest costs over the types that could be made.
  m_bLowResource = 0;
  // Without this flag the low mark stays 0, and kItemNotWhileLow then has no effect.
  if ((flags & kLargestCosts) != 0) {
    for (float& cost : m_afLargestCost) cost = 0.0f;
    DWORD i = 0;
    for (const CNode* node = FirstItem(); node != nullptr; node = static_cast<const CNode*>(node->next), ++i) {
      const SEntityType* type = node->m_pType;
      SAnswers& a = m_Answers[i];
      if (type == nullptr || node->m_bEnabled == 0) continue;
      if ((node->m_dwFlags & kItemFreeProducerNow) != 0 && !freeNow(a, type)) continue;
      // Affordability is not asked in this pass, so a type that is too dear at the moment still
      // sets the largest cost and can raise the low mark.
      if (!requirements(a, type) || !producer(a, type)) continue;
      const SResourceValues* cost = CAIP_TypeInfo::GetTypeCostRecord(type);
      if (cost == nullptr) continue;
      // The kinds are compared separately, so the result can mix types: costs of 100, 0, 0, 20 and
      // 50, 80, 0, 10 give 100, 80, 0, 20.
      for (int k = 0; k < 4; ++k)
        if (cost->af[k] > m_afLargestCost[k]) m_afLargestCost[k] = cost->af[k];
    }
    // Only kind 3 decides the mark. With a largest cost of 20, free stock of 15 sets it and 20
    // does not.
    const float available = check != nullptr ? check->FreeStock(3) : 0.0f;
    if (available < m_afLargestCost[3]) m_bLowResource = 1;
  }
  // 4.-5. The items that pass, in queue order.
  m_Chosen.clear();
  float sum = 0.0f;
  DWORD i = 0;
  for (CNode* node = FirstItem(); node != nullptr; node = static_cast<CNode*>(node->next), ++i) {
    const SEntityType* type = node->m_pType;
    SAnswers& a = m_Answers[i];
    if (type == nullptr || node->m_bEnabled == 0) continue;
    if ((node->m_dwFlags & kItemFreeProducerNow) != 0 && !freeNow(a, type)) continue;
    if ((flags & kCheckAfford) != 0 && (check == nullptr || !check->CanAffordProduce(type, false))) continue;
    if ((flags & kCheckRequirements) != 0 && !requirements(a, type)) continue;
    if ((flags & kCheckFreeProducer) != 0 && (check == nullptr || !check->HasFreeProducer(type, 0, true, true)))
      continue;
    if ((flags & kCheckProducer) != 0 && !producer(a, type)) continue;
    if (m_bLowResource != 0 && (node->m_dwFlags & kItemNotWhileLow) != 0) continue;
    // Limits above kFullShare skip the counting altogether.
    if (node->m_fShareLimit <= kFullShare) {
      const DWORD everything = countAll();
      const float divisor = static_cast<float>(everything);
      // SharePercent's answer; the type is counted only when it divides.
      const float share = divisor == 0.0f ? 0.0f : SharePercentOfCount(count(a, type), 0, everything);
      // Reaching the limit is enough to drop out: at a limit of 25, 5 of 20 is out and 4 of 20
      // stays. With nothing counted yet the share is 0, so any positive limit lets the first unit
      // through.
      if (share >= node->m_fShareLimit) continue;
    }
    // A maximum of 0 or less means none.
    if (node->m_lMaximum > 0 && count(a, type) >= static_cast<DWORD>(node->m_lMaximum)) continue;
    // Only items that pass add their weight, so the weights need not sum to 100 and the part of a
    // dropped item falls to the rest.
    sum += node->m_fWeight;
    m_Chosen.push_back({node, i});
  }
  // 6. Minimums first.
  for (const SChosen& chosen : m_Chosen)
    if (chosen.pNode->m_lMinimum > 0 &&
        count(m_Answers[chosen.dwItem], chosen.pNode->m_pType) < static_cast<DWORD>(chosen.pNode->m_lMinimum))
      return chosen.pNode->m_pType;
  // 7. The strength limit.
  if (m_fStrengthLimit != 0.0f && GetStrength() >= m_fStrengthLimit) return nullptr;
  // 8. The type whose share lags furthest behind its weight's.
  const float total = static_cast<float>(countAll() + 1);
  const SEntityType* best = nullptr;
  float bestScore = 0.0f;
  for (const SChosen& chosen : m_Chosen) {
    const CNode* node = chosen.pNode;
    // If all chosen weights are 0 the sum is 0 too; skipping them here keeps that sum from being
    // divided by.
    if (node->m_fWeight == 0.0f) continue;
    // Counted as if one more were made, so a type with no units yet still has a share above 0 to
    // divide by.
    const float own = static_cast<float>(count(m_Answers[chosen.dwItem], node->m_pType) + 1);
    const float actual = own / total * 100.0f;
    // With weights 60 and 40 and 5 and 1 units of 6, the shares are 6 / 7 and 2 / 7, about 85.7
    // and 28.6 percent. The scores are 0.7 and 1.4, so the second type is made next.
    const float score = total == 0.0f || actual == 0.0f ? kEmptyScore : (node->m_fWeight / sum * 100.0f) / actual;
    // Only a strictly higher score takes over, so the earlier item wins a tie.
    if (best == nullptr || score > bestScore) {
      best = node->m_pType;
      bestScore = score;
    }
  }
  return best;
}

// A leading byte tells whether a queue follows, so an owner without one is restored as such. When
// loading, the pointer is overwritten without deleting what it held, so it must not own a queue at
// that moment.
void AISerializeOwnedQueue(CXxxMemStream& stream, CAIProduceQueue*& queue) {
  BYTE present = queue != nullptr ? 1 : 0;
  SerializeValue(stream, present);
  if (stream.IsSaving()) {
    if (queue != nullptr) queue->Serialize(stream);
    return;
  }
  if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
  // Cleared before the load, so a failure on the way leaves null rather than the old pointer.
  queue = nullptr;
  if (present == 0) return;
  queue = CVirtualClassType::LoadObjectAs<CAIProduceQueue>(stream);
  if (queue == nullptr) throw CXxxException(XXX_E_BADFORMAT);
}
