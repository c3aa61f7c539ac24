/*
 * Tracks which units one AI army should have and compares that with what it holds. A composition
 * takes its entries through AddUnitType and joins the player's composition control through
 * Register; AIChooseNeediestComposition then picks among compositions by priority while a unit is
 * missing. ChooseNextType names the type to order, and produced units gather in the waiting list
 * through AddMember. The army reference and the resource target are held both in the composition
 * and in its production record, so changes belong in the setters. Saving and loading share one
 * field order.
 */
#include "ai/strategy/AIArmyComposition.h"

#include <cstdarg>
#include <cstdio>

#include "ai/AIComponent.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"

namespace {
AI_DEFINE_CREATOR(g_AIArmyCompositionCreator, CAIArmyComposition);

// The bytes an entry and a node take at least in a record.
constexpr DWORD kAIEntryBytes = 32;
constexpr DWORD kAINodeBytes = 3;

void AIAppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AIAppendFormat(std::string& text, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, not the length written, so long text is
  // cut: a result of 600 appends the first 511 characters without the terminating null. A negative
  // result marks a format error and appends nothing.
  if (length > 0) text.append(buffer, static_cast<std::size_t>(length) < sizeof(buffer) ? length : sizeof(buffer) - 1);
}
}  // namespace

IAICompositionControl* AIFindCompositionControl(const CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  // The cast gives null both when the player has no such node and when the node does not implement
  // the interface, so callers need one null test.
  return dynamic_cast<IAICompositionControl*>(player->FindThinkNode(kAICompositionControlClass));
}

CAIArmyComposition* AIChooseNeediestComposition(const std::vector<CXxxObjectHandle>& compositions) {
  CAIArmyComposition* best = nullptr;
  for (const CXxxObjectHandle& handle : compositions) {
    CAIArmyComposition* composition = CAIHandle<CAIArmyComposition>(handle).Get();
    // A composition that went without unregistering hides no other.
    if (composition == nullptr) continue;
    // HasMissingUnit looks at the army alone. A composition whose last units are still in
    // production or waiting therefore stays a candidate, and ChooseNextType can still answer null
    // for it.
    if (!composition->HasMissingUnit()) continue;
    if (best == nullptr || composition->m_fPriority > best->m_fPriority) best = composition;
  }
  return best;
}

// ---- The production record.

SAICompositionEntry* SAICompositionQueue::Find(const SEntityType* type) {
  // The result points into the vector, so it holds only until an entry is added or removed.
  if (type == nullptr) return nullptr;
  for (SAICompositionEntry& entry : entries)
    if (entry.type.dwUniqueId == type->etiIndex.dwUniqueId) return &entry;
  return nullptr;
}

void SAICompositionQueue::SetEntry(const SEntityType* type, float ratio, DWORD flag, float limit, LONG number,
                                   LONG fixed) {
  if (type == nullptr) return;
  SAICompositionEntry* entry = Find(type);
  // Flag and limit do not keep an entry by themselves: a call with the other three values at 0
  // removes the type whatever they are.
  const bool any = ratio != 0.0f || number != 0 || fixed != 0;
  if (!any) {
    if (entry != nullptr) entries.erase(entries.begin() + (entry - entries.data()));
    return;
  }
  if (entry == nullptr) entry = &entries.emplace_back();
  entry->type.Set(type);
  entry->fRatio = ratio;
  entry->dwFlag = flag;
  entry->fLimit = limit == 0.0f ? kDefaultLimit : limit;
  entry->lNumber = number;
  entry->lFixed = fixed;
}

// One routine serves both directions, so the order of the calls is the record format; moving or
// adding a field makes existing saves unreadable.
void SAICompositionQueue::Serialize(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  WriteCheckWord(stream);
  SerializeValue(stream, dwParameter);
  SerializeValue(stream, dwOptions);
  SerializeValue(stream, dwSerial);
  SerializeValue(stream, dwPlanned);
  SerializeValue(stream, wJustProduced);
  SerializeValue(stream, fResourceWorth);
  SerializeValue(stream, fResourceTarget);
  SerializeReference(stream, hArmy);
  // The count is checked against kMostEntries and the bytes left before the vector grows: 100
  // entries call for at least 3200 bytes.
  const DWORD count = AISerializeCount(stream, static_cast<DWORD>(entries.size()), kMostEntries, kAIEntryBytes,
                                       XXX_E_STREAMREAD);
  // Loading replaces the old entries with count default ones, so the loop below runs over the
  // right number in both directions.
  if (loading) entries.assign(count, SAICompositionEntry());
  for (SAICompositionEntry& entry : entries) {
    entry.type.Serialize(stream);
    SerializeValue(stream, entry.fRatio);
    SerializeValue(stream, entry.dwFlag);
    SerializeValue(stream, entry.fLimit);
    SerializeValue(stream, entry.lNumber);
    SerializeValue(stream, entry.lFixed);
  }
  const DWORD nodes =
      AISerializeCount(stream, static_cast<DWORD>(planned.size()), kMostNodes, kAINodeBytes, XXX_E_STREAMREAD);
  if (loading) planned.assign(nodes, SAIPlannedShortage());
  for (SAIPlannedShortage& node : planned) {
    SerializeValue(stream, node.bNoResource);
    SerializeValue(stream, node.bNoCapacity);
    SerializeValue(stream, node.bNoHeadroom);
  }
  WriteCheckWord(stream);
}

// ---- The composition.

CAIArmyComposition::CAIArmyComposition(CAIPlayer* player, float priority, float resourceTarget, CAIP_Army* army,
                                       BYTE extraOption, DWORD queueParameter) {
  Init(player);
  m_Queue.dwParameter = queueParameter;
  // The setters are used here because they also fill the production record's copies. Construction
  // does not register the composition; that takes a call to Register.
  SetArmy(army);
  m_fPriority = priority;
  SetResourceTarget(resourceTarget);
  m_bExtraOption = extraOption;
}

CAIArmyComposition::CAIArmyComposition(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  m_Queue.Serialize(stream);
  SerializeFields(stream);
}

CAIArmyComposition::~CAIArmyComposition() {
  try {
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    Unregister();
  } catch (...) {
  }
}

void CAIArmyComposition::Register() {
  if (m_bRegistered != 0 || m_pAIPlayer == nullptr) return;
  IAICompositionControl* control = AIFindCompositionControl(m_pAIPlayer);
  if (control == nullptr) {
    (void)AICreateThinkNode(m_pAIPlayer, kAICompositionControlClass);
    // The result of the creation is ignored and the lookup repeated, because only the lookup
    // yields the control interface. If it still fails, m_bRegistered stays 0 and a later call can
    // try again.
    control = AIFindCompositionControl(m_pAIPlayer);
  }
  if (control == nullptr) return;
  control->AddComposition(this);
  m_bRegistered = 1;
}

void CAIArmyComposition::Unregister() {
  if (m_bRegistered == 0) return;
  // The flag is cleared before the control is called, so a nested or repeated call returns at
  // once, even if the removal throws.
  m_bRegistered = 0;
  if (IAICompositionControl* control = AIFindCompositionControl(m_pAIPlayer)) (void)control->RemoveComposition(this);
}

void CAIArmyComposition::SetResourceTarget(float value) {
  m_fResourceTarget = value;
  m_Queue.fResourceTarget = value;
}

void CAIArmyComposition::SetArmy(CAIP_Army* army) {
  m_Army = CAIHandle<CAIP_Army>(army);
  m_Queue.hArmy = m_Army.GetRaw();
}

CAIP_Army* CAIArmyComposition::GetArmy() const { return m_Army.Get(); }

void CAIArmyComposition::AddUnitType(const SEntityType* type, LONG number, float ratio) {
  if (type == nullptr || m_pAIPlayer == nullptr) return;
  const auto* daravezaz = dynamic_cast<const CAIP_RaceTable*>(m_pAIPlayer->GetRaceRecord(kAIRaceDaravezaz));
  const SEntityType* special = daravezaz != nullptr ? daravezaz->GetEntry(16) : nullptr;
  // The race table's type in place 16 passes even without a produce shell, which the other types
  // need. Types are compared by unique id, not by pointer.
  const bool special16 = special != nullptr && special->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId;
  if (!type->OnProduceShell && !special16) return;
  if (!type->MoveShell) return;
  const DWORD flag = type->OnProduceShell && type->OnProduceShell->resources.af[3] != 0.0f ? 2 : 0;
  // With ratio 0.0 and number 6 the entry holds number 6 and fixed 6; with ratio 0.5 it holds
  // number 6 and fixed 0. Ratio and number both 0 remove the type.
  m_Queue.SetEntry(type, ratio, flag, SAICompositionQueue::kDefaultLimit, number, ratio == 0.0f ? number : 0);
}

DWORD CAIArmyComposition::GetProductionFlags() const {
  DWORD flags = 0;
  // The two options map with opposite sense: the first sets its bit when present, the second when
  // absent. Options 0 give 2, 0x10 gives 3, 0x4 gives 0 and 0x14 gives 1.
  if ((m_Queue.dwOptions & SAICompositionQueue::kOptionAfford) != 0) flags |= 1;
  if ((m_Queue.dwOptions & SAICompositionQueue::kOptionFreeProducer) == 0) flags |= 2;
  return flags;
}

DWORD CAIArmyComposition::CountArmyUnits(const SEntityType* type) const {
  const CAIP_Army* army = GetArmy();
  return army != nullptr && type != nullptr ? army->CountUnits(type) : 0;
}

LONG CAIArmyComposition::GetWanted(const SEntityType* type) const {
  if (type == nullptr) return 0;
  for (const SAICompositionEntry& entry : m_Queue.entries)
    if (entry.type.dwUniqueId == type->etiIndex.dwUniqueId) return entry.lNumber;
  return 0;
}

bool CAIArmyComposition::HasMissingUnit() const {
  for (const SAICompositionEntry& entry : m_Queue.entries) {
    // This test must precede the cast below, where a negative number would turn into a huge
    // unsigned one. Entries with only a ratio never count as missing.
    if (entry.lNumber <= 0) continue;
    const SEntityType* type = entry.type.Resolve();
    if (type == nullptr) continue;
    // Without a valid army the count is 0, so each resolvable type with a positive number is
    // missing.
    if (CountArmyUnits(type) < static_cast<DWORD>(entry.lNumber)) return true;
  }
  return false;
}

bool CAIArmyComposition::IsCompleteAndTogether() const {
  const CAIP_Army* army = GetArmy();
  if (army == nullptr) return false;
  // Complete: nothing missing and nothing planned; together: no unit is
  // still on its way in a supply army.
  return !HasMissingUnit() && m_Queue.dwPlanned == 0 && army->GetSupplyArmies().count == 0;
}

bool AIHasNothingPending(const CAIArmyComposition* composition) {
  if (composition == nullptr) return true;
  const CAIP_Army* army = composition->GetArmy();
  if (army == nullptr) return true;
  // Only work under way is asked about. Missing units and the waiting list are not looked at, so
  // an incomplete composition can have nothing pending.
  if (composition->m_Queue.dwPlanned != 0 || composition->m_Queue.wJustProduced != 0) return false;
  return army->m_dwSupplyCount == 0;
}

void CAIArmyComposition::SerializeFields(CXxxMemStream& stream) {
  SerializeValue(stream, m_fResourceTarget);
  SerializeValue(stream, m_fPriority);
  SerializeValue(stream, m_bRegistered);
  SerializeValue(stream, m_bExtraOption);
  // The flag is read as a raw byte, and only 0 and 1 are valid. Reading restores the flag without
  // calling the control.
  if (!stream.IsSaving() && m_bRegistered > 1) throw CXxxException(XXX_E_BADFORMAT);
  m_Army.Serialize(stream);
  SerializeValue(stream, m_dwLastHandOver);
  // GetWaiting makes the list when there is none, so a save contains one even if no unit ever
  // waited.
  GetWaiting().Serialize(stream);
}

void CAIArmyComposition::SerializeComposition(CXxxMemStream& stream) {
  // Saving writes handle, production record and fields, the order in which the loading constructor
  // reads them. When reading, this method takes the fields alone.
  if (stream.IsSaving()) {
    SerializeHandle(stream);
    m_Queue.Serialize(stream);
  }
  SerializeFields(stream);
}

void CAIArmyComposition::PrintStatus(std::string& text) const {
  AIAppendFormat(text, "\nCAIArmyComposition  Prod %d, \n", static_cast<int>(m_Queue.dwSerial));
  const CAIP_Army* army = GetArmy();
  IAICompositionControl* control = AIFindCompositionControl(m_pAIPlayer);
  if (IsCompleteAndTogether()) {
    text += "CompletedAndTogether";
  } else if (control != nullptr) {
    const DWORD supply = army != nullptr ? army->m_dwSupplyCount : 0;
    // A composition not being served still shows its counts while earlier orders are under way;
    // otherwise it is reported as waiting.
    if (control->GetServedComposition() == this || m_Queue.dwPlanned != 0 || supply != 0 ||
        m_Queue.wJustProduced != 0) {
      const int completed = !HasMissingUnit() && m_Queue.dwPlanned == 0 ? 1 : 0;
      AIAppendFormat(text, "Planed,%d Supply,%d JustProduced,%d Completed %d\n", static_cast<int>(m_Queue.dwPlanned),
                     static_cast<int>(supply), static_cast<int>(m_Queue.wJustProduced), completed);
      if (m_Queue.dwPlanned != 0) {
        // The shortages of the planned nodes are merged, so a reason is printed once however many
        // nodes share it.
        SAIPlannedShortage all;
        for (const SAIPlannedShortage& node : m_Queue.planned) {
          all.bNoResource |= node.bNoResource;
          all.bNoCapacity |= node.bNoCapacity;
          all.bNoHeadroom |= node.bNoHeadroom;
        }
        if (all.bNoResource != 0) text += "NoResourceToComplete\n";
        if (all.bNoHeadroom != 0) text += "NoHeadroomToComplete\n";
        if (all.bNoCapacity != 0) text += "NoCapacityToComplete\n";
      }
    } else {
      text += "Waiting for priority\n";
    }
  } else {
    text += "Not registered\n";
  }
  for (const SAICompositionEntry& entry : m_Queue.entries) {
    const SEntityType* type = entry.type.Resolve();
    // A null pointer for %s is undefined behaviour, so an unresolved type or a missing name prints
    // as empty text.
    const char* name = type != nullptr && type->szName.GetText() != nullptr ? type->szName.GetText() : "";
    AIAppendFormat(text, "%s  Num %d Has %d   Rat %.1f\n", name, static_cast<int>(entry.lNumber),
                   static_cast<int>(CountArmyUnits(type)), static_cast<double>(entry.fRatio));
  }
  AIAppendFormat(text, "Resource %.0f/%.0f", static_cast<double>(m_Queue.fResourceWorth),
                 static_cast<double>(m_fResourceTarget));
}

// ---- The waiting units.

SAIWaitingUnits::SAIWaitingUnits(const SAIWaitingUnits& other) {
  if (other.pHeap == nullptr) return;
  // The unique_ptr cannot be copied, so the copy gets a list of its own; this is what lets the
  // composition's defaulted copy constructor work.
  pHeap = std::make_unique<CAIEntityIdHeap>(other.pHeap->GetPlayer());
  pHeap->CopyFrom(*other.pHeap);
}

CAIEntityIdHeap& SAIWaitingUnits::Get(CAIPlayer* player) {
  if (pHeap == nullptr) pHeap = std::make_unique<CAIEntityIdHeap>(player);
  return *pHeap;
}

void CAIArmyComposition::AddMember(SAIEntity* record) {
  if (record != nullptr) GetWaiting().Add(record, 0);
}

const SEntityType* CAIArmyComposition::ChooseNextType() const {
  for (const SAICompositionEntry& entry : m_Queue.entries) {
    if (entry.lNumber <= 0) continue;
    const SEntityType* type = entry.type.Resolve();
    if (type == nullptr) continue;
    DWORD have = CountArmyUnits(type);
    // The pointer is tested directly because this method is const and GetWaiting could create the
    // list.
    if (m_Waiting.pHeap != nullptr) have += m_Waiting.pHeap->CountOfType(type);
    if (const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr)
      for (_VElement* node = nodes->head; node != nullptr; node = node->next) {
        const auto* plan = dynamic_cast<const CAIPlan_Produce*>(node);
        // An id of 0 is ruled out, since it would match plans whose owner id is also 0.
        if (plan != nullptr && plan->GetOwner().id == m_hSelf.id && m_hSelf.id != 0 && plan->IsGoalType(type)) ++have;
      }
    // Units on their way count too, which prevents double orders: with 5 wanted, 2 in the army, 1
    // waiting and 1 planned make 4, so the type is returned; a second plan makes 5 and the next
    // entry is tried.
    if (have < static_cast<DWORD>(entry.lNumber)) return type;
  }
  return nullptr;
}

void AISerializeCompositionInline(CXxxMemStream& stream, CAIHandle<CAIArmyComposition>& reference) {
  if (stream.IsSaving()) {
    // A stale reference resolves to null and is saved as absent, so loading clears it.
    CAIArmyComposition* composition = reference.Get();
    BYTE present = composition != nullptr ? 1 : 0;
    SerializeValue(stream, present);
    if (composition != nullptr) composition->SerializeComposition(stream);
    return;
  }
  BYTE present = 0;
  SerializeValue(stream, present);
  if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (present == 0) {
    reference.Clear();
    return;
  }
  // The new composition reads its own record in its constructor, so the stream must stand right
  // behind the presence byte.
  auto* composition = AINew<CAIArmyComposition>(AIRequireStreamPlayer(stream), kAILoad, stream);
  reference = CAIHandle<CAIArmyComposition>(composition);
}

_VirtualStruct* CAIArmyComposition::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAIArmyComposition>(stream);
}
