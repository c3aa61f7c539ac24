// The references that point at an entity record: building them in the
// player's memory, registering them, copying them and ending them.
#include <cstring>
#include <new>

#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {

// Stands in while no hook table is set, so g_pAIPlanLinks is never null and callers test only the
// single hook they are about to call.
const SAIPlanLinks g_AINoPlanLinks;
const SAIPlanLinks* g_pAIPlanLinks = &g_AINoPlanLinks;

// A zero-filled record of the kind's size in the player's memory, with the
// common head set.
template <typename T>
T* AINewReference(CAIPlayer* player, SAIEntity* record, BYTE kind) {
  void* block = AIAllocObject(player, sizeof(T), "SAIEntityRef");
  // The zeroed dwNumber marks the reference as not yet registered, which Register tests. The
  // player is used unchecked below, so callers rule out null first.
  T* ref = new (block) T{};
  ref->ucKind = kind;
  ref->dwTime = player->GetClock();
  ref->pAIPlayer = player;
  // The handle keeps the record's unique number as well as its address, so it turns invalid once
  // the record holds another entity.
  ref->hRecord.SetFrom(record);
  return ref;
}

// The copy of that kind and number in the record's list; null. (A queued
// unit order made again from its event on loading takes its number anew,
// so only the kind and the number together name a copy.)
SAIEntityRef* AIFindNumbered(const SAIEntity& record, BYTE kind, DWORD number) {
  for (auto* at = static_cast<SAIEntityRef*>(record.References.pFirst); at != nullptr; at = at->pNext)
    if (at->ucKind == kind && at->dwNumber == number) return at;
  return nullptr;
}

void AIDeleteAttached(SAIEntityRef& ref) {
  // Cleared before the delete, so a second call finds nothing: AIFreeReference comes here twice
  // for a build assignment, once through ReleaseBuildAssignment.
  CAIP* attached = ref.pAttached;
  ref.pAttached = nullptr;
  if (attached != nullptr) attached->Delete();
}

}  // namespace

// The table is kept by address, not copied, so it must outlive its use here; null goes back to the
// empty one.
void AISetPlanLinks(const SAIPlanLinks* links) { g_pAIPlanLinks = links != nullptr ? links : &g_AINoPlanLinks; }

// Clone allocates and copies exactly this many bytes, so a kind with a longer struct needs its own
// case or its copies lose their tail.
DWORD SAIEntityRef::SizeOfKind(BYTE kind) {
  switch (kind) {
    case kAIRefBuildAssignment:
      return sizeof(SAIBuildAssignment);
    case kAIRefUnitOrder:
      return sizeof(SAIUnitOrderRef);
    default:
      return sizeof(SAIEntityRef);
  }
}

// The returned object is in no list itself: Register hands clones with the same number to the
// worker's record and, through the hook, to the plan. A null plan is accepted.
SAIBuildAssignment* SAIEntityRef::CreateBuildAssignment(CAIPlayer* player, SAIEntity* worker,
                                                        const SAIBuildSite& order, CAIP* plan, DWORD planEntry,
                                                        DWORD packedWords, DWORD value) {
  if (player == nullptr || worker == nullptr) return nullptr;
  auto* ref = AINewReference<SAIBuildAssignment>(player, worker, kAIRefBuildAssignment);
  ref->Order = order;
  ref->pPlan = plan;
  ref->dwPlanEntry = planEntry;
  // Splits the packed value into its halves: 0x00050003 gives 3 in wValueLow and 5 in wValueHigh.
  ref->wValueLow = static_cast<WORD>(packedWords & 0xFFFFu);
  ref->wValueHigh = static_cast<WORD>(packedWords >> 16);
  ref->dwValue = value;
  ref->Register();
  return ref;
}

// Unlike a build assignment, the returned object itself is linked into the unit's list, so it must
// be unlinked before its memory goes, as AIFreeReference does.
SAIUnitOrderRef* SAIEntityRef::CreateUnitOrder(CAIPlayer* player, SAIEntity* unit, const Complexid& target,
                                               DWORD value1, DWORD value2, BYTE flag) {
  if (player == nullptr || unit == nullptr) return nullptr;
  auto* ref = AINewReference<SAIUnitOrderRef>(player, unit, kAIRefUnitOrder);
  ref->Target = target;
  ref->dwValue1 = value1;
  ref->dwValue2 = value2;
  ref->ucFlag = flag;
  ref->Register();
  return ref;
}

// The two kinds with longer structs are refused, since Register and Clone would read past a block
// of the base size.
SAIEntityRef* SAIEntityRef::Create(CAIPlayer* player, SAIEntity* record, BYTE kind) {
  if (player == nullptr || record == nullptr || kind == kAIRefBuildAssignment || kind == kAIRefUnitOrder)
    return nullptr;
  SAIEntityRef* ref = AINewReference<SAIEntityRef>(player, record, kind);
  ref->Register();
  return ref;
}

void SAIEntityRef::Register() {
  // A number other than 0 means already registered, so a repeated call neither renumbers the
  // reference nor links it twice.
  if (pAIPlayer == nullptr || dwNumber != 0) return;
  // Taken before any Clone below, because the copies are later found and removed by this number.
  dwNumber = pAIPlayer->TakeNextReferenceNumber();
  SAIEntity* record = hRecord.IsValid() ? hRecord.GetRecord() : nullptr;
  if (ucKind != kAIRefBuildAssignment) {
    if (record != nullptr) AIAddReference(*record, this);
    return;
  }
  auto* assignment = static_cast<SAIBuildAssignment*>(this);
  // Clones go into the lists because an object has one pair of pNext and pPrev and can't sit in
  // two lists at once.
  if (record != nullptr) AIAddReference(*record, Clone());
  if (assignment->pPlan != nullptr && g_pAIPlanLinks->pfnAddReference != nullptr)
    g_pAIPlanLinks->pfnAddReference(*assignment->pPlan, Clone());
  if (record != nullptr)
    if (auto* builder = dynamic_cast<CAIE_Builder*>(record->apElements[eAIElementBuilder]))
      builder->SetOwner(assignment->pPlan);
}

SAIEntityRef* SAIEntityRef::Clone() const {
  const DWORD size = SizeOfKind(ucKind);
  void* block = AIAllocObject(pAIPlayer, size, "SAIEntityRef");
  std::memcpy(block, static_cast<const void*>(this), size);
  auto* copy = static_cast<SAIEntityRef*>(block);
  // The byte copy also took the original's neighbours, which would tie the copy into a list it is
  // not in.
  copy->pNext = copy->pPrev = nullptr;
  // The copy owns nothing of the original's.
  copy->pAttached = nullptr;
  return copy;
}

// Ends the assignment for its worker and plan but leaves this object allocated; AIFreeReference
// frees it afterwards.
void SAIEntityRef::ReleaseBuildAssignment() {
  if (ucKind != kAIRefBuildAssignment) return;
  auto* assignment = static_cast<SAIBuildAssignment*>(this);
  SAIEntity* worker = hRecord.IsValid() ? hRecord.GetRecord() : nullptr;
  // An assignment read from a save sits in the record's list itself, so the search can return this
  // very object, which must survive until the caller frees it.
  if (SAIEntityRef* copy = worker != nullptr ? AIFindNumbered(*worker, kAIRefBuildAssignment, dwNumber) : nullptr;
      copy != nullptr && copy != this) {
    AIRemoveReference(*worker, copy);
    // Freed directly, since AIFreeReference would release the assignment again and tell the plan
    // of its end twice.
    AIFreeObject(copy);
  }
  if (assignment->pPlan != nullptr) {
    if (g_pAIPlanLinks->pfnAssignmentEnded != nullptr)
      g_pAIPlanLinks->pfnAssignmentEnded(*assignment->pPlan, *assignment);
    if (g_pAIPlanLinks->pfnRemoveReference != nullptr) g_pAIPlanLinks->pfnRemoveReference(*assignment->pPlan, dwNumber);
  }
  AIDeleteAttached(*this);
}

void AIFreeReference(SAIEntityRef* ref) {
  if (ref == nullptr) return;
  if (ref->ucKind == kAIRefBuildAssignment) ref->ReleaseBuildAssignment();
  if (ref->hRecord.IsValid()) AIRemoveReference(*ref->hRecord.GetRecord(), ref);
  AIDeleteAttached(*ref);
  AIFreeObject(ref);
}

namespace {

// The kinds a record's save keeps.
bool AIIsSavedReference(BYTE kind) { return kind == kAIRefBuildAssignment || kind == kAIRefIdleWorker; }

// The least bytes of one saved reference: kind, time and number.
constexpr DWORD kAISavedReferenceBytes = 9;

}  // namespace

void AISerializeRecordState(CXxxMemStream& stream, CAIPlayer& player, SAIEntity& record) {
  SerializeValue(stream, record.dwShelterTime);
  if (stream.IsSaving()) {
    DWORD count = 0;
    for (auto* at = static_cast<SAIEntityRef*>(record.References.pFirst); at != nullptr; at = at->pNext)
      if (AIIsSavedReference(at->ucKind)) ++count;
    // The reader takes exactly this many entries, so the counting loop and the writing loop must
    // apply the same filter.
    XxxWriteDword(stream, count);
    for (auto* at = static_cast<SAIEntityRef*>(record.References.pFirst); at != nullptr; at = at->pNext) {
      if (!AIIsSavedReference(at->ucKind)) continue;
      SerializeValue(stream, at->ucKind);
      SerializeValue(stream, at->dwTime);
      SerializeValue(stream, at->dwNumber);
      // An idle worker's entry ends here, after 1 + 4 + 4 = 9 bytes.
      if (at->ucKind != kAIRefBuildAssignment) continue;
      auto* assignment = static_cast<SAIBuildAssignment*>(at);
      AISerializeMapPos(stream, assignment->Order.mpPos);
      SerializeValue(stream, assignment->Order.awPlacement[0]);
      SerializeValue(stream, assignment->Order.awPlacement[1]);
      SerializeObjectPointerOf(stream, assignment->pPlan, [](CAIP*) {});
      SerializeValue(stream, assignment->dwPlanEntry);
      SerializeValue(stream, assignment->wValueLow);
      SerializeValue(stream, assignment->wValueHigh);
      SerializeValue(stream, assignment->dwValue);
    }
    return;
  }
  const DWORD count = XxxReadDword(stream);
  // Multiplied in 64 bits: a count of 477218589 needs 4294967301 bytes, which would wrap to 5 in
  // 32 bits and pass. With 40 bytes left, 4 entries (36) pass and 5 (45) are refused.
  if (static_cast<unsigned long long>(count) * kAISavedReferenceBytes > stream.GetRemaining())
    throw CXxxException(XXX_E_BADFORMAT);
  for (DWORD i = 0; i < count; ++i) {
    BYTE kind = 0;
    DWORD time = 0, number = 0;
    SerializeValue(stream, kind);
    SerializeValue(stream, time);
    SerializeValue(stream, number);
    // The player's counter must already hold its saved value: at 12 the numbers 1 to 12 pass,
    // while at 0 every entry would be refused.
    if (!AIIsSavedReference(kind) || number == 0 || number > player.m_dwReferenceNumber)
      throw CXxxException(XXX_E_BADFORMAT);
    SAIEntityRef* ref = nullptr;
    if (kind == kAIRefBuildAssignment) {
      // Built without Register, which would draw a new number and add clones to the record and the
      // plan.
      auto* assignment = AINewReference<SAIBuildAssignment>(&player, &record, kind);
      ref = assignment;
      // In the list before its fields are read: a refusal below leaves it
      // to the record's release.
      AIAddReference(record, ref);
      AISerializeMapPos(stream, assignment->Order.mpPos);
      SerializeValue(stream, assignment->Order.awPlacement[0]);
      SerializeValue(stream, assignment->Order.awPlacement[1]);
      // The setter fills pPlan, so nothing below relies on it being set yet.
      SerializeObjectPointerOf(stream, nullptr, [assignment](CAIP* plan) { assignment->pPlan = plan; });
      SerializeValue(stream, assignment->dwPlanEntry);
      SerializeValue(stream, assignment->wValueLow);
      SerializeValue(stream, assignment->wValueHigh);
      SerializeValue(stream, assignment->dwValue);
    } else {
      ref = AINewReference<SAIEntityRef>(&player, &record, kind);
      AIAddReference(record, ref);
    }
    // Replaces the current clock and the zero number from AINewReference; the saved number is what
    // ReleaseBuildAssignment matches copies by.
    ref->dwTime = time;
    ref->dwNumber = number;
  }
}
