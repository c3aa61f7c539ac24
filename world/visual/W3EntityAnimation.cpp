/*
 * Picks, for one entity at the current game time, which model animation its visual shows and how
 * far through it is, as a position normally between 0 and 1. ChooseAnimation gathers the clocks
 * and the output into one working struct, and W3anChoose then tests the entity's situations in a
 * fixed order of priority, where the first one that applies decides. The branches share state that
 * outlives the call: a few bytes for the current state and picked variations, plus two words on
 * the entity for a start value and a reference frame. Most branches turn elapsed time into frames
 * and pass them to AnimPosition, while the looping ones go through W3anVariationCycle, which also
 * moves the stored start on. Choosing therefore changes the entity's bookkeeping and isn't a pure
 * query.
 */
#include "world/visual/W3EntityAnimation.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/system/FloatRounding.h"
#include "core/errors/XxxLog.h"
#include "engine/objects/W3Object.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"
#include "world/worldgrid/OnWorld.h"

// A missing instance or object gives -1, which callers must tell apart from 0. The other helpers
// take the playing length as this count plus one, so a count of 29 stands for 30 frames.
LONG W3AnimFrameCount(const CW3ObjectInstance* anim) {
  if (anim == nullptr || anim->pObject == nullptr) return -1;
  return anim->pObject->GetAnimFrameCount(anim->lUserValue);
}

// Each frame lasts 33 ms: a count of 29 gives 30 * 33 = 990 ms. A missing animation gives 0, so a
// test such as "since < length" fails at once and the caller moves on.
DWORD GetAnimLengthMs(const CW3ObjectInstance* anim) {
  const LONG frames = W3AnimFrameCount(anim);
  if (frames < 0) return 0;
  return static_cast<DWORD>(XxxFloatToInt(static_cast<float>(frames + 1) * 33.0f));
}

// Divides the elapsed frames by the playing length, then shapes the result by mode. With a count
// of 29 and 36 frames, r is 1.2: looping gives 0.2, reverse looping 0.8, once 1, reverse once 0,
// and ping-pong 0.8 because the second run goes backwards. A missing animation returns the
// default-constructed result.
SW3AnimPosition AnimPosition(const CW3ObjectInstance* anim, DWORD frames, int mode) {
  SW3AnimPosition out;
  const LONG count = W3AnimFrameCount(anim);
  if (count == -1) return out;
  const float r = static_cast<float>(frames) / static_cast<float>(count + 1);
  // The comparison is strict, so a run that ends exactly at r = 1 doesn't count as finished until
  // the next frame.
  out.bFinished = r > 1.0f;
  const float whole = std::floor(r);
  const float part = r - whole;
  float p = 0.0f;
  switch (mode) {
    case kW3AnimOnce: p = r; break;
    case kW3AnimReverseLoop: p = 1.0f - part; break;
    case kW3AnimReverseOnce: p = 1.0f - r; break;
    case kW3AnimPingPong: p = std::fmod(whole, 2.0f) == 0.0f ? part : 1.0f - part; break;
    default: p = part; break;
  }
  // The single-run modes depend on this clamp: past the end, r keeps growing and 1 - r goes
  // negative, and the clamp holds the last or first pose.
  out.fPos = p > 1.0f ? 1.0f : (p < 0.0f ? 0.0f : p);
  return out;
}

// The match is exact and case-sensitive, and the first of several equal names wins. The index
// returned is used as the instance's user value when a named animation is played.
LONG FindAnimByName(const SVisualItem& item, const char* name) {
  if (item.pObject == nullptr || item.pObject->pObject == nullptr || name == nullptr) return -1;
  CW3Object* object = item.pObject->pObject;
  if (object->GetAnimCount() <= 0) return -1;
  const auto& animations = object->GetAnimSet().m_Animations;
  for (std::size_t i = 0; i < animations.size(); ++i) {
    const char* own = animations[i].strName;
    if (own != nullptr && std::strcmp(own, name) == 0) return static_cast<LONG>(i);
  }
  return -1;
}

// The bytes live in the on-world attribute when the entity has one and in the visual otherwise.
// Fetch them again rather than keeping the pointer, since the storage in use depends on that
// attribute being present.
BYTE* W3AnimBytes(CW3Entity* visual, SEntity* entity) {
  COnWorldAttribute* onWorld = GetOnWorld(entity);
  return onWorld != nullptr ? onWorld->m_aAnimBytes : visual->m_AnimBytes;
}

namespace {

// The element flag of an entity trigger that shows an animation.
constexpr DWORD kW3anTriggerAnimates = 0x200;
// Switched on for the rest of the program by a failure inside the step.
bool g_bW3anTriggerStepOff = false;
bool g_bW3anFrozenStepOff = false;

// The elapsed game time since a stamp, never below 0.
DWORD W3anSince(DWORD now, DWORD stamp) {
  // The signed difference copes with both a stamp in the future and a wrapped clock: now 5 and
  // stamp 10 gives -5 and so 0, while now 0x10 and stamp 0xFFFFFFF0 gives 32.
  const LONG d = static_cast<LONG>(now - stamp);
  return d > 0 ? static_cast<DWORD>(d) : 0;
}

// A start that lies ahead of the clock counts as zero elapsed frames; a direct cast of the
// negative value would give a huge count.
DWORD W3anFrames(LONG n) { return n > 0 ? static_cast<DWORD>(n) : 0; }

// The choice's view of one entity: its bookkeeping and the results.
struct SW3anChoice {
  CW3Entity* w;
  SEntity* e;
  SW3AnimChoice* out;
  DWORD now;
  LONG frame;
  // Filled in by ChooseAnimation before any branch runs, because the branches overwrite the state
  // byte in place.
  BYTE stateBefore;

  BYTE& Byte(int i) { return W3AnimBytes(w, e)[i]; }
  BYTE State() { return Byte(kW3AnimByteState); }
  // Views the entity's saved word as signed. Its meaning follows the state: idle, move and build
  // keep the start frame of the running cycle here, while attack keeps the last attack counter.
  LONG& ActionStart() { return *reinterpret_cast<LONG*>(&e->dwSavedWord); }
  // The reference is stored only when the state really changes, so callers can pass a freshly
  // computed frame on every call without disturbing the one from entry. The comparison has to come
  // before the byte is written.
  void SetState(BYTE state, DWORD reference) {
    if (State() != state) e->dwKeptWord = reference;
    Byte(kW3AnimByteState) = state;
  }
  // Fills the output even when the item turns out to be null and reports that through the return
  // value. A null set leaves the output untouched.
  bool Result(const SVisualSet* set, int row, float pos) {
    if (set == nullptr) return false;
    out->pAnim = set->GetItem(row);
    out->fPos = pos;
    out->pEffectSet = set;
    out->iEffectRow = row;
    return out->pAnim != nullptr;
  }
};

// The resource slot the entity carries, -1 for none; with its harvest
// shell.
LONG W3anCarried(const SEntity* e) {
  if (g_pCAHarvest == nullptr || e->pType->HarvestShell == nullptr) return -1;
  return g_pCAHarvest->GetCurrentResource(e);
}

// The frame the controller's current action of the entity began.
DWORD W3anActionFrame(const AttributeControl* control, const SEntity* e) {
  return control != nullptr ? static_cast<DWORD>(W3ServerFrame()) - control->GetFramesInAction(e) : 0;
}

// The item of a set at a variation (the first one when out of range).
int W3anRow(const SVisualSet& set, int v) { return v >= 0 && v < set.GetCount() ? v : 0; }

// Runs a variation set's cycle: the position in the item at v after now -
// start frames; each finished run picks a new variation (the idle branch
// only once its loop counter passes 2) and moves the start on.
float W3anVariationCycle(const SVisualSet& set, BYTE& v, LONG& start, LONG now, BYTE* loops) {
  SW3AnimPosition p = AnimPosition(set.GetItem(W3anRow(set, v)), W3anFrames(now - start), kW3AnimLoop);
  // One call may have to step over several finished runs, and the guard caps that at 64 so very
  // short items can't hold up the caller.
  for (int guard = 0; p.bFinished && guard < 64; ++guard) {
    const LONG frames = W3AnimFrameCount(set.GetItem(W3anRow(set, v)));
    if (loops == nullptr) {
      v = static_cast<BYTE>(set.PickRandom() < 0 ? 0 : set.PickRandom());
    } else if (++*loops > 2) {
      *loops = 0;
      const int picked = set.PickRandom();
      v = static_cast<BYTE>(picked < 0 ? 0 : picked);
    }
    while (now - start > 1000) start += 1000;
    // The step before this brings a stale start to within 1000 frames: start 0 at frame 5500
    // becomes 5000. The start then moves on by one full run, 30 frames for a count of 29, which
    // keeps the remainder so that runs join without a jump. Items with a count of 1 or less
    // restart at now, which also ends the loop.
    start = frames > 1 ? frames + start + 1 : now;
    // With a single item there is nothing to switch to and the looped position has already
    // wrapped, so the value at hand is still right. Any further runs are taken off the start by
    // later calls.
    if (set.GetCount() <= 1) break;
    p = AnimPosition(set.GetItem(W3anRow(set, v)), W3anFrames(now - start), kW3AnimLoop);
  }
  return p.fPos;
}

// The game time (ms) since the entity's resurrection began, while its die
// part still runs it; false otherwise.
bool W3anRisingFor(const SEntity* e, DWORD* elapsed) {
  const CDiePart* die = g_pCADie != nullptr ? g_pCADie->GetDeathRecord(e) : nullptr;
  if (die == nullptr || die->m_ucActionState != eDieResurrecting) return false;
  // Frames are converted to milliseconds because the caller compares the result with the die
  // duration and scales it as a time. The output is written only when the function returns true.
  const LONG frames = W3ServerFrame() - static_cast<LONG>(die->m_dwResurrectFrame);
  *elapsed = frames > 0 ? static_cast<DWORD>(frames) * static_cast<DWORD>(GameServer::kGameTimePerFrame) : 0;
  return true;
}

// A kind whose own set is empty falls back to the ordinary death set, as does a kind without a
// case here.
const SVisualSet* W3anDeathSet(const DieShell& shell, int kind) {
  const SVisualSet* set = &shell.VisualShell;
  if (kind == 2) set = &shell.vsIce;
  if (kind == 3) set = &shell.vsSplash;
  if (kind == 4) set = &shell.vsSpecial;
  return set->GetCount() > 0 ? set : &shell.VisualShell;
}

// The caller must have checked that the type has a DieShell. The stamp is a parameter because a
// felled resource uses its fall time here instead of the entity's death time.
bool W3anDeath(SW3anChoice& c, DWORD deadTime) {
  const DieShell* shell = c.e->pType->DieShell.get();
  c.SetState(kW3ActDeath, W3anActionFrame(g_pCADie, c.e));
  const DWORD since = W3anSince(c.now, deadTime);
  if ((c.w->m_Flags & kW3Decays) != 0 && shell->pRuin != nullptr) {
    LONG p = shell->pRuin->Phases.GetCount();
    const LONG d = p - 1;
    if (d >= 0) {
      // Spreads the ruin phases over 6000 ms. With three phases d is 2, so 3000 ms gives phase 1,
      // and 12000 ms gives 4, which is cut back to 2.
      LONG phase = XxxFloatToInt(static_cast<float>(since) / 6000.0f * static_cast<float>(d));
      if (phase > d) phase = d;
      // A phase without an object shows the nearest earlier one that has one. If none is found,
      // the normal death animation below is used.
      for (LONG i = phase; i >= 0; --i) {
        CW3ObjectInstance* object = shell->pRuin->Phases[static_cast<int>(i)].pObject;
        if (object == nullptr) continue;
        c.out->pAnim = object;
        c.out->fPos = AnimPosition(object, since * 30 / 1000, kW3AnimLoop).fPos;
        return true;
      }
    }
  }
  // A carried resource takes precedence over the kind of death, and its slot number is then the
  // row in the carrying set.
  const LONG carried = W3anCarried(c.e);
  const SVisualSet* set = carried != -1 ? &c.e->pType->HarvestShell->vsCarryDeath
                                        : W3anDeathSet(*shell, g_pCADie != nullptr ? g_pCADie->GetDeathKind(c.e) : 0);
  const int row = carried != -1 ? static_cast<int>(carried) : W3anRow(*set, c.Byte(kW3AnimByteDeath));
  // 0.03 frames per millisecond is 30 frames a second, so 2000 ms gives 60 frames. Playing once
  // keeps the final pose after the end.
  const DWORD frames = static_cast<DWORD>(XxxFloatToInt(static_cast<float>(since) * 0.03f));
  return c.Result(set, row, AnimPosition(set->GetItem(row), frames, kW3AnimOnce).fPos);
}

bool W3anIdle(SW3anChoice& c) {
  SEntity* e = c.e;
  const SEntityType* type = e->pType;
  // The entity's own phase shifts its clock by a share of 100 frames, so that units which fall
  // idle together don't move in step.
  LONG now = c.frame + static_cast<LONG>(e->fRandomPhase * 100.0f);
  // Keeps the stored start from lying ahead of the clock, where the animation would stand at its
  // first frame until the clock caught up.
  if (now < c.ActionStart()) c.ActionStart() = now;
  const bool building = e->Id.kind == 2;
  // On entry from another state the saved word may hold something other than an idle start frame,
  // such as an attack counter, so the cycle starts afresh. Buildings skip this and keep their
  // variation and start.
  if (!building && c.State() != kW3ActIdle && c.State() != 0) {
    c.Byte(kW3AnimByteIdle) = 0;
    c.w->m_IdleLoops = 0;
    c.ActionStart() = c.frame;
    e->dwKeptWord = 0;
  }
  // Written directly instead of through SetState, so the kept reference word isn't replaced on
  // this path.
  c.Byte(kW3AnimByteState) = kW3ActIdle;
  const SVisualSet& set = type->vsDefault;
  BYTE& v = c.Byte(kW3AnimByteIdle);
  // Types with this flag play the default item once, counted from BoreTime, and then hold its end;
  // none of the idle cases below apply to them.
  if ((type->dwFlags & 0x1000u) != 0) {
    const int row = W3anRow(set, v);
    return c.Result(&set, row, AnimPosition(set.GetItem(row), W3anSince(c.now, e->BoreTime) / 33, kW3AnimOnce).fPos);
  }
  if (const LONG carried = W3anCarried(e); carried != -1) {
    const SVisualSet& stand = type->HarvestShell->vsCarryStand;
    LONG start = c.ActionStart();
    // The cycle works on a copy of the slot, so a variation picked inside it can't change which
    // carried resource is shown. Only the start and the loop counter are kept.
    BYTE row = static_cast<BYTE>(carried);
    const float pos = W3anVariationCycle(stand, row, start, now, &c.w->m_IdleLoops);
    c.ActionStart() = start;
    return c.Result(&stand, static_cast<int>(carried), pos);
  }
  // This set flag bypasses both the production and the damage visuals and goes straight to the
  // default cycle.
  if ((set.dwFlags & 1u) == 0) {
    const ProduceShell* produce = type->ProduceShell.get();
    // A production time of -1 means that no production is to be shown.
    if (building && produce != nullptr && c.w->m_ProduceTime != -1) {
      // Signed: a production stamped ahead of the clock has not begun.
      const LONG diff = static_cast<LONG>(c.now - static_cast<DWORD>(c.w->m_ProduceTime));
      const DWORD frames = W3anFrames(diff) / 33;
      if (c.w->m_bProduceEnded != 0) {
        const LONG length = static_cast<LONG>(GetAnimLengthMs(produce->vsEnd.GetFirst()));
        if (diff < length) return c.Result(&produce->vsEnd, 0, AnimPosition(produce->vsEnd.GetFirst(), frames, kW3AnimOnce).fPos);
        // Once the end animation has run out, the stamp is cleared and control falls through to
        // the damage or default visual in the same call.
        c.w->m_ProduceTime = -1;
      } else {
        const LONG length = static_cast<LONG>(GetAnimLengthMs(produce->vsStart.GetFirst()));
        if (diff < length) return c.Result(&produce->vsStart, 0, AnimPosition(produce->vsStart.GetFirst(), frames, kW3AnimOnce).fPos);
        if (produce->vsIdle.GetFirst() != nullptr) {
          // The idle part counts from the end of the start animation: 1320 ms after a 990 ms start
          // leaves 330 ms, or 10 frames.
          return c.Result(&produce->vsIdle, 0, AnimPosition(produce->vsIdle.GetFirst(), W3anFrames(diff - length) / 33, kW3AnimOnce).fPos);
        }
      }
    }
    // A damaged, finished building shows the damage entry of its health.
    const DieShell* die = type->DieShell.get();
    // Complete: its OnBuild data says finished, or a sheltered entity's
    // construction was seen to finish.
    const bool complete =
        (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetOnBuildPart(e) != nullptr && g_pCAOnBuild->IsBuilt(e)) ||
        (e->IsShelterWorld() && (c.w->m_Flags & kW3TypeConstructionFinished) != 0);
    if (die != nullptr && die->pDieByFire != nullptr && complete && e->fMaxHp > 0.0f && e->fHp < e->fMaxHp) {
      const LONG w = die->pDieByFire->Phases.GetCount();
      // Rounding up leaves the top band without a damage entry. With four phases, 300 of 1000
      // health gives 1.2 and so index 2, while 900 gives 3.6 and so 4, which is out of range and
      // leaves the default visual.
      const LONG index = static_cast<LONG>(std::ceil(e->fHp * static_cast<float>(w) / e->fMaxHp));
      if (index >= 0 && index < w) {
        CW3ObjectInstance* object = die->pDieByFire->Phases[static_cast<int>(index)].pObject;
        if (object != nullptr) {
          c.out->pAnim = object;
          DWORD frames = 0;
          // The phase times are in milliseconds and are divided by 33 to compare with the frame
          // clock. A phase without a slot in the list stays at frame 0.
          if (static_cast<std::size_t>(index) < c.w->m_PhaseTimes.size()) {
            frames = W3anFrames(c.frame - static_cast<LONG>(c.w->m_PhaseTimes[static_cast<std::size_t>(index)] / 33));
          }
          c.out->fPos = AnimPosition(object, frames, kW3AnimLoop).fPos;
          return true;
        }
      }
    }
  }
  LONG start = c.ActionStart();
  const float pos = W3anVariationCycle(set, v, start, now, &c.w->m_IdleLoops);
  c.ActionStart() = start;
  return c.Result(&set, W3anRow(set, v), pos);
}

// The order of the branches is the priority: a flying body shows its flight even when dead, and
// death hides attack and movement. Moving a branch changes what is shown whenever two conditions
// hold together. A branch may also return false after setting the state, which ends the choice
// without trying the later ones.
bool W3anChoose(SW3anChoice& c) {
  SEntity* e = c.e;
  CW3Entity* w = c.w;
  const SEntityType* type = e->pType;
  // A named animation played once.
  if (w->m_NamedAnimStart != -1) {
    const SVisualSet& set = type->vsDefault;
    const int row = W3anRow(set, c.Byte(kW3AnimByteIdle));
    if (row < set.GetCount() && set.items[static_cast<std::size_t>(row)].pObject != nullptr) {
      const SVisualItem& item = set.items[static_cast<std::size_t>(row)];
      const LONG index = FindAnimByName(item, w->m_NamedAnim.c_str());
      if (index >= 0) {
        // The instance is kept in the visual because the output only points to it; a local one
        // would be gone when this function returns.
        w->m_NamedInstance = CW3ObjectInstance{item.pObject->pObject, index};
        const DWORD since = W3anSince(c.now, static_cast<DWORD>(w->m_NamedAnimStart));
        if (since < GetAnimLengthMs(&w->m_NamedInstance)) {
          c.out->pAnim = &w->m_NamedInstance;
          c.out->fPos = AnimPosition(&w->m_NamedInstance, since * 30 / 1000, kW3AnimOnce).fPos;
          return true;
        }
      }
    }
    // Reached when the name isn't found, the item is missing or the animation has run its length.
    // Clearing the stamp ends the request, and the normal choice continues below.
    w->m_NamedAnimStart = -1;
  }
  // An entity trigger that shows an animation: its item's first object,
  // by the time since the trigger started (not clamped).
  if (!g_bW3anTriggerStepOff) {
    try {
      const EntityTriggerPart* triggers = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->GetTriggerPart(e) : nullptr;
      for (int i = 0; triggers != nullptr && i < triggers->GetCount(); ++i) {
        const _EntityTriggerElement* trigger = triggers->GetAt(i);
        if (trigger == nullptr || (trigger->m_dwFlags & kW3anTriggerAnimates) == 0) continue;
        const SEntityType* item = trigger->m_pDefinition;
        CW3ObjectInstance* object =
            item != nullptr && item->EntityItemType != nullptr ? item->EntityItemType->VisualShell.GetFirst() : nullptr;
        const DWORD length = GetAnimLengthMs(object);
        // The first trigger with the flag decides. If it has no usable animation, later triggers
        // aren't tried and the choice goes on with the next case.
        if (object == nullptr || length == 0) break;
        c.out->pAnim = object;
        c.out->fPos = static_cast<float>(static_cast<LONG>(c.now - trigger->m_dwStartTime)) / static_cast<float>(length);
        return true;
      }
    } catch (...) {
      g_bW3anTriggerStepOff = true;
    }
  }
  // Frozen: the first default item at its end.
  if (!g_bW3anFrozenStepOff && e->FreezeCount != 0) {
    try {
      // The state byte isn't touched, so the state from before the freeze still stands when it
      // ends and no change is reported.
      return c.Result(&type->vsDefault, 0, 1.0f);
    } catch (...) {
      g_bW3anFrozenStepOff = true;
    }
  }
  // Spawn.
  if (CW3ObjectInstance* summon = type->vsSummon.GetFirst(); summon != nullptr) {
    const DWORD since = W3anSince(c.now, e->BoreTime);
    if (since < GetAnimLengthMs(summon)) {
      // The reference is 0 here, as spawning has no controller whose action frame could be used.
      c.SetState(kW3ActSpawn, 0);
      const float length = static_cast<float>(W3AnimFrameCount(summon) + 1) * 33.0f;
      return c.Result(&type->vsSummon, 0, static_cast<float>(since) / length);
    }
  }
  // Gathered from: a resource that has given something shows how much is
  // left (a felled tree its fall, as a death from the felling).
  if (g_pCAOnGather != nullptr && g_pCAOnGather->GetResourcePart(e) != nullptr && !g_pCAOnGather->IsUntouched(e)) {
    const OnHarvestShell* shell = type->OnHarvestShell.get();
    const SVisualSet* set = nullptr;
    // Emptiness is tested before the kind, so an empty resource shows its depleted set even if it
    // would otherwise play a fall.
    if (g_pCAOnGather->IsEmpty(e)) {
      set = shell != nullptr ? &shell->vsDepleted : nullptr;
    } else if (g_pCAOnGather->GetResourceKind(e) == 1 && type->DieShell != nullptr) {
      return W3anDeath(c, g_pCAOnGather->GetFallStamp(e));
    } else if (const float x = g_pCAOnGather->GetAmountRatio(e); x > 0.666f) {
      return W3anIdle(c);
    } else if (shell != nullptr) {
      // An amount ratio of 0.5 uses the 66 set and 0.2 the 33 set, while anything above 0.666 has
      // already gone to the idle choice.
      set = x > 0.333f ? &shell->vsFull66 : &shell->vsFull33;
    }
    c.SetState(kW3ActGathered, W3anActionFrame(g_pCAOnGather, e));
    if (set == nullptr) return false;
    const int row = W3anRow(*set, c.Byte(kW3AnimByteIdle));
    // The frame is fixed at 1, so the remaining amount is shown as a still pose.
    return c.Result(set, row, AnimPosition(set->GetItem(row), 1, kW3AnimLoop).fPos);
  }
  // Special world animation.
  if (const COnWorldAttribute* onWorld = GetOnWorld(e); onWorld != nullptr && onWorld->m_dwSpecialAnimStart != 0 &&
                                                        type->DieShell != nullptr) {
    // Passing the kept word back in leaves the reference frame as it was, although the state
    // changes.
    c.SetState(kW3ActSpecial, e->dwKeptWord);
    const SVisualSet& set = type->DieShell->VisualShell;
    const int row = W3anRow(set, c.Byte(kW3AnimByteDeath));
    const DWORD since = W3anSince(c.now, onWorld->m_dwSpecialAnimStart);
    const DWORD frames = static_cast<DWORD>(XxxFloatToInt(static_cast<float>(since) * 0.03f));
    return c.Result(&set, row, AnimPosition(set.GetItem(row), frames, kW3AnimOnce).fPos);
  }
  // Physics: a flying body plays its physics set from the flight's start.
  if (g_pCAPhysics != nullptr && type->PhysicsShell != nullptr && g_pCAPhysics->IsFlying(e)) {
    c.SetState(kW3ActPhysics, W3anActionFrame(g_pCAPhysics, e));
    const SVisualSet& set = type->PhysicsShell->vsPhysics;
    const int row = W3anRow(set, c.Byte(kW3AnimByteIdle));
    return c.Result(&set, row, AnimPosition(set.GetItem(row), g_pCAPhysics->GetFramesInAction(e), kW3AnimOnce).fPos);
  }
  // Death.
  if (e->DeadTime != 0 && type->DieShell != nullptr) return W3anDeath(c, e->DeadTime);
  // Attack: the readied weapon's set; a new variation with each new attack.
  if (g_pCAAttack != nullptr && CAAttack::IsShowingAttack(e)) {
    const CWeapon* weapon = CAAttack::GetReadiedWeapon(e);
    const WeaponShell* shell = CAAttack::GetReadiedWeaponShell(e);
    c.SetState(kW3ActAttack, W3anActionFrame(g_pCAAttack, e));
    const LONG n = static_cast<LONG>(CAAttack::GetAttackCounter(e));
    BYTE& v = c.Byte(kW3AnimByteAttack);
    // A counter lower than the one last seen means that a new attack cycle has begun. Coming from
    // a state that stored a frame number here, the counter is usually lower too, so the first
    // attack also picks a variation.
    if (shell != nullptr && n < c.ActionStart()) {
      const int picked = shell->Client.VisualShell.PickRandom();
      v = static_cast<BYTE>(picked < 0 ? 0 : picked);
    }
    // Must follow the comparison above, which needs the previous value.
    c.ActionStart() = n;
    const LONG carried = W3anCarried(e);
    const SVisualSet* set = carried != -1 ? &type->HarvestShell->vsCarryHarvest
                                          : (shell != nullptr ? &shell->Client.VisualShell : nullptr);
    if (set == nullptr) return false;
    const int row = carried != -1 ? static_cast<int>(carried) : W3anRow(*set, v);
    // A weapon that fights without pause runs the animation with the attack
    // cycle; otherwise the weapon's own progress through its cycle.
    const bool followsCycle = weapon != nullptr && (weapon->m_dwFlags & kAttackWeaponFlag10) != 0;
    float pos = followsCycle ? AnimPosition(set->GetItem(row), W3anFrames(n), kW3AnimLoop).fPos
                             : CAAttack::GetReadiedWeaponProgress(e);
    pos = pos < 0.0f ? 0.0f : (pos > 1.0f ? 1.0f : pos);
    return c.Result(set, row, pos);
  }
  // Move.
  if (g_pCAMove != nullptr && g_pCAMove->IsMoving(e) && type->MoveShell != nullptr) {
    // A faster unit runs through its walk cycle faster.
    const LONG f = static_cast<LONG>(static_cast<float>(c.frame) * g_pCAMove->GetSpeedFactor(e));
    const LONG now = f + static_cast<LONG>(e->fRandomPhase * 30.0f);
    // A drop in speed can move the scaled clock back, for example from 1500 to 1000, behind the
    // stored start. The cycle then restarts instead of standing still until the clock catches up.
    if (now < c.ActionStart() || c.State() != kW3ActMove) {
      c.ActionStart() = f;
      c.SetState(kW3ActMove, W3anActionFrame(g_pCAMove, e));
    }
    const SVisualSet& set = type->MoveShell->VisualShell;
    BYTE& v = c.Byte(kW3AnimByteMove);
    LONG start = c.ActionStart();
    const float pos = W3anVariationCycle(set, v, start, now, nullptr);
    c.ActionStart() = start;
    if (const LONG carried = W3anCarried(e); carried != -1) {
      // The timing comes from the plain move set even when the carrying set supplies the item.
      return c.Result(&type->HarvestShell->vsCarryMove, static_cast<int>(carried), pos);
    }
    return c.Result(&set, W3anRow(set, v), pos);
  }
  // Build.
  if (g_pCABuild != nullptr && g_pCABuild->IsBuildingOrRepairing(e) && type->BuildShell != nullptr) {
    c.SetState(kW3ActBuild, W3anActionFrame(g_pCABuild, e));
    const LONG now = c.frame;
    // The start may come from a state that counts on another clock, so one that lies ahead of the
    // frame clock is pulled back.
    if (c.ActionStart() > now) c.ActionStart() = now;
    const LONG carried = W3anCarried(e);
    const SVisualSet& set = carried != -1 ? type->HarvestShell->vsCarryBuild : type->BuildShell->VisualShell;
    BYTE& v = c.Byte(kW3AnimByteBuild);
    LONG start = c.ActionStart();
    const float pos = W3anVariationCycle(set, v, start, now, nullptr);
    c.ActionStart() = start;
    return c.Result(&set, W3anRow(set, v), pos);
  }
  // Harvest.
  if (g_pCAHarvest != nullptr && g_pCAHarvest->IsHarvesting(e) && type->HarvestShell != nullptr) {
    const DWORD frames = g_pCAHarvest->GetFramesInAction(e);
    c.SetState(kW3ActHarvest, W3anActionFrame(g_pCAHarvest, e));
    const LONG carried = W3anCarried(e);
    const SVisualSet& set = carried != -1 ? type->HarvestShell->vsCarryHarvest : type->HarvestShell->vsHarvest;
    const int row = carried != -1 ? static_cast<int>(carried) : 0;
    return c.Result(&set, row, AnimPosition(set.GetItem(row), frames, kW3AnimLoop).fPos);
  }
  // Under construction.
  if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(e) &&
      (g_pCAOnBuild->GetProgress(e) != 0.0f || e->IsShelterWorld())) {
    c.SetState(kW3ActConstruction, W3anActionFrame(g_pCAOnBuild, e));
    const float progress = g_pCAOnBuild->GetProgress01(e);
    const SBuildPhase* list = type->OnBuildShell != nullptr ? type->OnBuildShell->pBuildPhase : nullptr;
    LONG p = list != nullptr ? list->Phases.GetCount() : 0;
    // With this flag the last entry of the list isn't used as a progress step.
    if (list != nullptr && (list->ucFlags & 2) != 0) --p;
    if (p <= 0) {
      c.out->pAnim = nullptr;
      // Without phases there is no object to show, but the progress is still handed out along with
      // the false result.
      c.out->fPos = progress;
      return false;
    }
    // With four phases, progress 0.6 gives 2.4 and so index 2. Full progress gives 4, which the
    // next line limits to 3.
    LONG index = static_cast<LONG>(std::floor(progress * static_cast<float>(p)));
    index = index < 0 ? 0 : (index > p - 1 ? p - 1 : index);
    CW3ObjectInstance* object = list->Phases[static_cast<int>(index)].pObject;
    c.out->pAnim = object;
    const std::size_t slot = static_cast<std::size_t>(index);
    // A time of 0 means that the phase has no start stamp; it then shows a still pose at frame 1,
    // and Age isn't set.
    if (slot < w->m_BuildTimes.size() && w->m_BuildTimes[slot] != 0) {
      const DWORD stored = w->m_BuildTimes[slot];
      c.out->Age = c.now - stored;
      c.out->fPos = AnimPosition(object, W3anFrames(c.frame - static_cast<LONG>(stored / 33)), kW3AnimLoop).fPos;
    } else {
      c.out->fPos = AnimPosition(object, 1, kW3AnimLoop).fPos;
    }
    return object != nullptr;
  }
  const bool garrisoned = g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(e, nullptr);
  // Entities with movement data take the rising or idle path even while garrisoned, so the part
  // after this block serves only garrisoned ones without it. It may use the garrison controller
  // unchecked, because garrisoned can't be true without one.
  if (!garrisoned || e->apData[ED_MOVE] != nullptr) {
    // Rising: a resurrection younger than the corpse time plays the death
    // backwards.
    DWORD risen = 0;
    if (type->DieShell != nullptr && W3anRisingFor(e, &risen) && risen < type->DieShell->dwDieDuration) {
      c.SetState(kW3ActRising, W3anActionFrame(g_pCADie, e));
      const SVisualSet& set = type->DieShell->VisualShell;
      const int row = W3anRow(set, c.Byte(kW3AnimByteDeath));
      const DWORD frames = static_cast<DWORD>(XxxFloatToInt(static_cast<float>(risen) * 0.03f));
      // The position runs from the end of the death animation to its start: with 30 frames, 15
      // elapsed gives 0.5 and 30 or more gives 0.
      return c.Result(&set, row, AnimPosition(set.GetItem(row), frames, kW3AnimReverseOnce).fPos);
    }
    return W3anIdle(c);
  }
  // Garrisoned inside a host.
  const DWORD inside = g_pCAGarrison->GetFramesInAction(e);
  c.SetState(kW3ActGarrisoned, W3anActionFrame(g_pCAGarrison, e));
  if (type->OnGarrisonShell == nullptr) return false;
  const SVisualSet& set = type->OnGarrisonShell->vsInGarrisoning;
  const int row = W3anRow(set, c.Byte(kW3AnimByteIdle));
  return c.Result(&set, row, AnimPosition(set.GetItem(row), inside, kW3AnimPingPong).fPos);
}

}  // namespace

// Returns false without touching the output when an argument or the entity's type is missing.
// Otherwise false means that no animation was found, yet the stored state may still have changed,
// so bStateChanged is valid in that case too.
bool ChooseAnimation(CW3Entity* visual, SEntity* entity, SW3AnimChoice* out) {
  if (visual == nullptr || entity == nullptr || entity->pType == nullptr || out == nullptr) return false;
  SW3anChoice c{visual, entity, out, W3GameTime(), W3ServerFrame(), 0};
  c.stateBefore = c.State();
  try {
    const bool found = W3anChoose(c);
    out->bStateChanged = c.State() != c.stateBefore;
    return found;
  } catch (...) {
    // The entity is dumped to the log before the exception goes on to the caller. Failures inside
    // the trigger and frozen steps don't get here, as those steps catch them and switch themselves
    // off.
    std::string text;
    entity->Dump(text);
    XxxLogText(text.c_str());
    throw;
  }
}
