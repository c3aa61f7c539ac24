/*
 * Keeps a thinker's state and its place in exactly one matching chain. After construction, every
 * state change asked of a thinker goes through MoveTo, which leaves the old chain by the old
 * fields and joins the new one by the new fields. Chains belong to the control, except wait
 * chains, which belong to the awaited thinker. The frame a sleeper wakes on is not stored: it
 * follows from wheelBase, sleepFrames and the control's wheel.
 */
#include "core/thinkers/Thinker.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/ThinkerControl.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

PFN_XXXGAMESERVERFRAME g_pfnGameServerFrame = nullptr;

DWORD XxxGetGameServerFrame() { return g_pfnGameServerFrame != nullptr ? g_pfnGameServerFrame() : 0; }

namespace {

// The process-wide serial numbers of thinkers; main thread only.
DWORD s_dwNextThinkerSerial = 0;

}  // namespace

void XxxResetThinkerSerial() { s_dwNextThinkerSerial = 0; }

// Links directly instead of through MoveTo, so stateFrame stays 0 until the first state change.
// Without a control the thinker is in no chain and no list.
CThinker::CThinker(ThinkerControl* owningControl, bool atHead) : control(owningControl) {
  waitChain.SetName("Wait");
  serial = ++s_dwNextThinkerSerial;
  if (control == nullptr) return;
  wheelBase = static_cast<BYTE>(control->wheelPos);
  if (atHead) control->ActiveChain.AddHead(this);
  else control->ActiveChain.AddTail(this);
  control->AddThinker(this);
}

CThinker::~CThinker() {
  // Nobody may go on waiting for a thinker that no longer exists.
  while (CXxxLinkItem* item = waitChain.GetHead()) static_cast<CThinker*>(item)->Activate();
  // Unlink finds the chain through the control and the current state, so both must still be intact
  // here.
  if (control != nullptr) control->RemoveThinker(this);
  Unlink();
}

void CThinker::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // A sleeper saves the frames it has left, so that after a load it wakes
    // on the frame it would have woken on (its full count would restart).
    BYTE frames = sleepFrames;
    if (state == SLEEP && control != nullptr && control->wheelPos != wheelBase) {
      const DWORD slots = ThinkerControl::kWheelSlots;
      // Example: asleep for 10 from position 25, wheel now at 2: (25 + 10 + 30 - 2) % 30 = 3
      // frames left. Adding slots keeps the unsigned difference from going below zero.
      const DWORD left = (wheelBase + sleepFrames + slots - control->wheelPos % slots) % slots;
      frames = static_cast<BYTE>(left == 0 ? slots : left);
    }
    stream.Write(&frames, 1);
    stream.Write(&state, 1);
    return;
  }
  BYTE frames = 0;
  BYTE loaded = 0;
  stream.Read(&frames, 1);
  stream.Read(&loaded, 1);
  // Both bytes are checked before MoveTo touches any field, which is what leaves a refused thinker
  // unchanged.
  if (loaded > WAITING || frames > kMaxSleepFrames) throw CXxxException(XXX_E_BADFORMAT);
  // LinkTail follows awaited without a null test, so WAITING must not reach MoveTo with a null
  // thinker.
  if (loaded == WAITING) loaded = ACTION;
  MoveTo(loaded, frames, nullptr);
}

void CThinker::OnWaitEnd(CThinker*, DWORD_PTR) {}

void CThinker::SetIdle() {
  if (state != IDLE) MoveTo(IDLE, sleepFrames, nullptr);
}

void CThinker::Activate() {
  if (state != ACTION) MoveTo(ACTION, sleepFrames, nullptr);
}

void CThinker::Sleep(DWORD frames) {
  BYTE count = static_cast<BYTE>(frames);
  if (count > kMaxSleepFrames) count = kMaxSleepFrames;
  MoveTo(SLEEP, count, nullptr);
}

void CThinker::WaitFor(CThinker* other) {
  // Tested first, so a thinker already waiting ignores even a null argument.
  if (state == WAITING) return;
  if (other == nullptr || other == this) throw CXxxException(XXX_E_FAIL);
  MoveTo(WAITING, sleepFrames, other);
}

void CThinker::SetState(BYTE newState) {
  // MoveTo clears awaited for every other state, so WAITING is accepted only from a thinker that
  // is waiting already; it then moves to the tail of the same chain.
  if (newState > WAITING || (newState == WAITING && awaited == nullptr)) throw CXxxException(XXX_E_FAIL);
  MoveTo(newState, sleepFrames, awaited);
}

DWORD CThinker::FramesInState() const { return XxxGetGameServerFrame() - stateFrame; }

void CThinker::ReleaseWaiters(DWORD_PTR argument) {
  // The chain's own iterator survives waiters that leave it in OnWaitEnd.
  waitChain.StartIteration();
  while (CXxxLinkItem* item = waitChain.Next()) static_cast<CThinker*>(item)->OnWaitEnd(this, argument);
}

void CThinker::DumpState(CXxxString& sink) const {
  sink.Append("  State:", 8);
  switch (state) {
    case IDLE:
      sink.Append(" IDLE", 5);
      break;
    case ACTION:
      sink.Append(" ACTION", 7);
      break;
    case SLEEP:
      sink.Append(" SLEEP FOR ", 11);
      sink.AppendInt(sleepFrames);
      sink.Append(" FRAME", 6);
      break;
    case WAITING: {
      sink.Append(" WAITING FOR ", 13);
      const ThinkerControl* other = awaited != nullptr ? awaited->control : nullptr;
      const char* otherName = other != nullptr ? other->GetName() : nullptr;
      if (otherName != nullptr) sink.Append(otherName, static_cast<int>(std::strlen(otherName)));
      break;
    }
    default:
      sink.Append(" ERROR:UnknownState!", 20);
      return;
  }
  sink.Append("  at ", 5);
  sink.AppendUInt(stateFrame);
}

void CThinker::MoveTo(BYTE newState, BYTE frames, CThinker* other) {
  stateFrame = XxxGetGameServerFrame();
  // Must come before the assignments: Unlink works out the old chain from state, sleepFrames,
  // awaited and wheelBase.
  Unlink();
  state = newState;
  sleepFrames = frames;
  awaited = newState == WAITING ? other : nullptr;
  LinkTail();
}

void CThinker::Unlink() {
  CXxxLinkChain* chain = nullptr;
  if (state == WAITING) chain = awaited != nullptr ? &awaited->waitChain : nullptr;
  else if (control != nullptr) chain = control->GetChain(this, wheelBase);
  if (chain != nullptr) chain->Unlink(this);
}

void CThinker::LinkTail() {
  const DWORD position = control != nullptr ? control->wheelPos : 0;
  wheelBase = static_cast<BYTE>(position);
  CXxxLinkChain* chain = nullptr;
  if (state == WAITING) chain = &awaited->waitChain;
  else if (control != nullptr) chain = control->GetChain(this, position);
  if (chain != nullptr) chain->AddTail(this);
}
