/*
 * Drives one group of thinkers frame by frame and owns them. Run turns the wheel, moves the
 * sleepers that are due into the active chain and then lets the derived class step that chain in
 * Think. GetChain is the single mapping from state to chain, used by thinkers both to join and to
 * leave. The list of all thinkers is separate from the chains and decides what DeleteAll destroys.
 */
#include "core/thinkers/ThinkerControl.h"

#include <cstring>

#include "core/memory/MemoryTag.h"
#include "core/system/Measure.h"

ThinkerControl::ThinkerControl(const char* controlName, ThinkerControl* parent, void* controlOwner)
    : CThinker(parent, false), name(controlName), owner(controlOwner) {
  ActiveChain.SetName("Active");
  IdleChain.SetName("Idle");
  for (CXxxLinkChain& slot : sleepWheel) slot.SetName("Sleep");
  if (parent != nullptr) {
    CMemoryTag* tag = g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag("ThinkerControl", nullptr, false) : nullptr;
    // A root control has no measure, so its direct children pass a null parent here.
    measureNode = new ("", __LINE__, nullptr, tag) CMeasure(controlName, parent->measureNode, 0);
  }
}

ThinkerControl::~ThinkerControl() {
  // Must run while the chains and the wheel still exist, since each dying thinker unlinks itself
  // from them. Child controls also delete their measures here, before the one above them goes.
  DeleteAll();
  delete measureNode;
  measureNode = nullptr;
}

void ThinkerControl::Serialize(CXxxMemStream&) {}

CXxxLinkChain* ThinkerControl::GetChain(const CThinker* thinker, DWORD p) {
  switch (thinker->state) {
    case IDLE:
      return &IdleChain;
    case ACTION:
      return &ActiveChain;
    case SLEEP:
      // From position 28 a sleep of 3 lands in slot 31 % 30 = 1. Counts 0 and 30 share a slot,
      // which comes round after a full turn.
      return &sleepWheel[(p + thinker->sleepFrames) % kWheelSlots];
    case WAITING:
      return thinker->awaited != nullptr ? &thinker->awaited->waitChain : nullptr;
    default:
      return nullptr;
  }
}

void ThinkerControl::Run() {
  wheelPos = (wheelPos + 1) % kWheelSlots;
  CXxxLinkChain& slot = sleepWheel[wheelPos];
  for (CXxxLinkItem* item = slot.GetHead(); item != nullptr; item = item->next) {
    // Set directly, not through Activate, so stateFrame keeps the frame the sleep began and the
    // chain is not altered during the walk. It must precede the move, after which sleepers cannot
    // be told from the rest.
    static_cast<CThinker*>(item)->state = ACTION;
  }
  ActiveChain.MoveAllFrom(slot);
  // Counted before Think, which may move thinkers out of the chain.
  const DWORD active = static_cast<DWORD>(ActiveChain.GetCount());
  if (measureNode != nullptr) measureNode->Start();
  Think();
  if (measureNode != nullptr) measureNode->Stop(active);
}

void ThinkerControl::DeleteAll() {
  // Each thinker leaves the list in its destructor.
  while (firstThinker != nullptr) delete firstThinker;
}

void ThinkerControl::Dump(CXxxString& sink) {
  sink.Append(" ThinkerControl name: ", 22);
  if (name != nullptr) sink.Append(name, static_cast<int>(std::strlen(name)));
  sink.Append("\n  Total thinker: ", 18);
  sink.AppendUInt(thinkerCount);
  sink.Append(" in the following chains:", 25);
  sink.Append("\n    ActiveChain: ", 18);
  ActiveChain.Dump(sink);
  sink.Append("\n    IdleChain: ", 16);
  IdleChain.Dump(sink);
  for (int i = 0; i < kWheelSlots; ++i) {
    // Only a slot that fails IsValid gets its own line; the others appear just in the total.
    if (sleepWheel[i].IsValid()) continue;
    sink.Append("\n ", 2);
    sink.AppendInt(i);
    sink.Append(". SleepChain: ", 14);
    sleepWheel[i].Dump(sink);
  }
  // The closing figure is the total of sleeping thinkers over the wheel.
  sink.Append("\n    SleepChain: Num: ", 22);
  sink.AppendUInt(CountSleeping());
}

DWORD ThinkerControl::CountSleeping() const {
  DWORD total = 0;
  for (const CXxxLinkChain& slot : sleepWheel) total += static_cast<DWORD>(slot.GetCount());
  return total;
}

void ThinkerControl::AddThinker(CThinker* thinker) {
  thinker->prevInControl = nullptr;
  thinker->nextInControl = firstThinker;
  if (firstThinker != nullptr) firstThinker->prevInControl = thinker;
  else lastThinker = thinker;
  firstThinker = thinker;
  ++thinkerCount;
}

void ThinkerControl::MoveThinkerToNewest(CThinker* thinker) {
  if (thinker == nullptr || thinker->control != this || thinker == firstThinker) return;
  if (thinker->prevInControl == nullptr) return;  // not in the list
  RemoveThinker(thinker);
  AddThinker(thinker);
}

void ThinkerControl::RemoveThinker(CThinker* thinker) {
  if (thinker->prevInControl != nullptr) thinker->prevInControl->nextInControl = thinker->nextInControl;
  else if (firstThinker == thinker) firstThinker = thinker->nextInControl;
  else return;  // not in this list
  if (thinker->nextInControl != nullptr) thinker->nextInControl->prevInControl = thinker->prevInControl;
  else lastThinker = thinker->prevInControl;
  thinker->nextInControl = thinker->prevInControl = nullptr;
  --thinkerCount;
}
