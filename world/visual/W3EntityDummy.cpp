/*
 * Runs the clock of an attachment: how far its animation has played, when it stops and when it is
 * done. Stop and SetTimed only record times and flags; UpdateState then turns them into the state
 * of the view picked by SelectView, so that selection comes first. IsFinished reads what those
 * updates left in the view states and in ViewMask.
 */
#include "world/visual/W3EntityDummy.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "engine/objects/W3Object.h"
#include "world/visual/W3Entity.h"

namespace {

constexpr float kW3dMsPerFrame = 33.333f;

}  // namespace

LONG W3AnimLengthMs(const CW3ObjectInstance* anim) {
  if (anim == nullptr || anim->pObject == nullptr) return 0;
  const LONG frames = anim->pObject->GetAnimFrameCount(anim->lUserValue);
  if (frames < 0) return -1;
  return XxxFloatToInt(static_cast<float>(frames + 1) * kW3dMsPerFrame);
}

// A length of 0 or -1 yields 0, which Stop takes as its 5,000 ms default.
DWORD W3AttachmentFade(const CW3EntityDummy& d, DWORD cap) {
  const LONG length = W3AnimLengthMs(d.pObject);
  DWORD fade = length > 0 ? static_cast<DWORD>(length) : 0;
  if (cap != 0 && fade > cap) fade = cap;
  return fade;
}

CW3EntityDummy::CW3EntityDummy(int viewCount, CW3ObjectInstance* object, DWORD startTime, const D3DXMATRIX* local,
                               DWORD flags)
    : Flags(flags), pObject(object), StartTime(startTime) {
  if (local != nullptr) {
    Local = *local;
  } else {
    D3DXMatrixIdentity(&Local);
  }
  States.resize(static_cast<std::size_t>(viewCount < 1 ? 1 : viewCount));
  // pState points into States, so whatever resizes or replaces the vector must set it again.
  pState = &States.back();
}

void CW3EntityDummy::MarkTrigger(DWORD uid, DWORD elementFlags, const SEntityType* definition, float value,
                                 const EntityId& target) {
  Flags |= kW3AttTrigger;
  TriggerUid = uid;
  TriggerFlags = elementFlags;
  pTriggerDef = definition;
  fTriggerValue = value;
  TargetId = target;
}

void CW3EntityDummy::Stop(DWORD fade) {
  if ((Flags & kW3AttStopping) != 0) return;
  Flags |= kW3AttStopping;
  StopTime = W3GameTime();
  // The stored Fade of 0 means the end at the next update, unlike the argument 0.
  Fade = fade == 0 ? kW3DefaultFadeMs : (fade == kW3FadeAtOnce ? 0 : fade);
}

void CW3EntityDummy::SetTimed(DWORD lifetime) {
  Flags |= kW3AttTimed;
  // StopTime and Fade hold the start and length of the lifetime until Stop overwrites both.
  StopTime = W3GameTime();
  if (lifetime == 0) {
    const LONG length = W3AnimLengthMs(pObject);
    lifetime = length < 0 ? kW3DefaultFadeMs : static_cast<DWORD>(length);
  }
  Fade = lifetime;
}

void CW3EntityDummy::SelectView(int index, BYTE player) {
  if (States.empty()) States.resize(1);
  if (index < 0 || static_cast<std::size_t>(index) >= States.size()) index = static_cast<int>(States.size()) - 1;
  pState = &States[static_cast<std::size_t>(index)];
  ViewPlayer = player;
}

void CW3EntityDummy::UpdateState() {
  if (pState == nullptr) return;
  const DWORD now = W3GameTime();
  // The signed difference survives a wrap of the game clock. With a lifetime of 2,000 set at
  // 10,000, an update at 12,000 calls Stop, and the fade runs on until 17,000.
  if ((Flags & (kW3AttTimed | kW3AttStopping)) == kW3AttTimed && static_cast<LONG>(now - StopTime) >= static_cast<LONG>(Fade)) {
    Flags &= ~kW3AttTimed;
    Stop(0);
  }
  SW3AttachmentState& s = *pState;
  // Overwriting drops the finished and started bits of the previous update.
  s.Flags = Flags;
  const DWORD bit = 1u << (ViewPlayer & 31u);
  if ((Flags & kW3AttStopping) != 0) {
    s.StopElapsed = now - StopTime;
    if (Fade == 0 || Fade < s.StopElapsed) {
      s.Flags |= kW3AttFinished;
      // This player no longer shows the attachment; fPos and Elapsed keep their last values.
      ViewMask = static_cast<WORD>(ViewMask & ~bit);
      return;
    }
  }
  ViewMask = static_cast<WORD>(ViewMask | bit);
  const LONG length = W3AnimLengthMs(pObject);
  LONG g = static_cast<LONG>(now - StartTime);
  if ((Flags & kW3AttAnimBound) != 0) g = XxxFloatToInt(static_cast<float>(g) * fSpeed);
  if (length > 0) {
    if (g < length) {
      s.fPos = static_cast<float>(g) / static_cast<float>(length);
    } else if ((Flags & kW3AttLoop) != 0) {
      // At length 1,000 and g 2,500 a loop gives 0.5, a single run 1.0.
      s.fPos = static_cast<float>(g % length) / static_cast<float>(length);
    } else {
      s.fPos = 1.0f;
    }
  } else {
    // Without a usable length the position is no fraction but grows by 30 per second.
    s.fPos = static_cast<float>(g) * 0.03f;
  }
  s.Elapsed = static_cast<DWORD>(g);
  s.Flags |= kW3AttStarted;
}

bool CW3EntityDummy::IsFinished() const {
  // An empty mask means no player's view is still showing the fade.
  if ((Flags & kW3AttStopping) != 0 && ViewMask == 0) return true;
  // With two or more states the last is left out, so it cannot hold up the end.
  const std::size_t count = States.size() >= 2 ? States.size() - 1 : States.size();
  if (count == 0) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if ((States[i].Flags & kW3AttFinished) == 0) return false;
  }
  return true;
}

void CW3EntityDummy::SetViewCount(int n) {
  if (n < 1) n = 1;
  // Copied first, since assign destroys the old states. With n = 1 the only state ends up blank.
  const SW3AttachmentState model = States.empty() ? SW3AttachmentState{} : States[0];
  States.assign(static_cast<std::size_t>(n), SW3AttachmentState{});
  for (std::size_t i = 0; i + 1 < States.size(); ++i) States[i] = model;
  pState = &States.back();
}

// State b is the source, a the target; an index out of range changes nothing.
void CW3EntityDummy::CopyState(int a, int b) {
  const auto inside = [this](int i) { return i >= 0 && static_cast<std::size_t>(i) < States.size(); };
  if (inside(a) && inside(b)) States[static_cast<std::size_t>(a)] = States[static_cast<std::size_t>(b)];
}

void CW3EntityDummy::CopyFrom(const CW3EntityDummy& o) {
  Flags = o.Flags;
  pObject = o.pObject;
  Uses.ReleaseAll();
  Uses.AddUsesOf(o.Uses);
  StartTime = o.StartTime;
  Local = o.Local;
  StopTime = o.StopTime;
  Fade = o.Fade;
  TriggerUid = o.TriggerUid;
  TriggerFlags = o.TriggerFlags;
  pTriggerDef = o.pTriggerDef;
  pType = o.pType;
  fTriggerValue = o.fTriggerValue;
  TargetId = o.TargetId;
  Stage = o.Stage;
  States = o.States;
  if (States.empty()) States.resize(1);
  // Must point into this object's own vector; a view selected in the source is not carried over.
  pState = &States.back();
  fSpeed = o.fSpeed;
  ViewMask = o.ViewMask;
  ViewPlayer = o.ViewPlayer;
}
