// The attachments of a visual entity: adding, stopping and dropping them,
// the effects bound to animations, the random decorations at the model's
// slot nodes, and the damage stages, build phases and upgrade phases that
// add and stop them.
#include <cmath>

#include "core/system/FloatRounding.h"
#include "engine/device/W3LineStrip.h"
#include "engine/objects/W3Object.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/SlotObjectListTable.h"
#include "gamedata/entities/VisualSet.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3EntityDummy.h"

namespace {

// Flag 2 of an effect list: its last entry is the closing effect, not a
// stage or phase.
constexpr BYTE kW3aListClosing = 0x02;
// Flag 1 of an effect list: every phase keeps its transition object.
constexpr BYTE kW3aListTransitions = 0x01;
// Entry flags: attach the object (else a timed effect); keep the transition.
constexpr DWORD kW3aEntryAsObject = 0x01;
// Lets EnterBuildPhase keep the object of this one phase on show while the next phase runs; the
// list-wide flag 1 does the same for the whole list.
constexpr DWORD kW3aEntryTransition = 0x02;
// Slot flags.
constexpr signed char kW3aSlotRandomPos = 0x01;
constexpr signed char kW3aSlotRandomRot = 0x02;
constexpr signed char kW3aSlotRandomScale = 0x04;
constexpr signed char kW3aSlotMayBeEmpty = 0x08;
// Group flag: only its first slot is used.
constexpr BYTE kW3aGroupFirstOnly = 0x01;
// Flag of a variant: it loops.
constexpr BYTE kW3aVariantLoops = 0x01;
// Default stage and phase counts.
constexpr LONG kW3aDefaultDamageStages = 4;
// With no phase list the upgrade still counts phases 0, 1 and 2, which show nothing, and phase 3
// finishes it.
constexpr LONG kW3aDefaultUpgradePhases = 3;
// Fade limits (ms).
constexpr DWORD kW3aFadeCap = 3000;
constexpr DWORD kW3aUpgradeFadeCap = 100;
constexpr float kW3aDegreesToRadians = 3.14159265f / 180.0f;

// An unchecked cast: it holds because attachments enter the chain as CW3EntityDummy, so nothing of
// another type may be linked into m_Attachments.
CW3EntityDummy* W3aAsDummy(_VElement* e) { return static_cast<CW3EntityDummy*>(e); }

// One 15-bit draw of the visual random generator (the one the visual sets'
// random choices take; never the synchronised one).
int W3aRandom() {
  // The setter hands back the source it replaces, so the installed one is read by setting null and
  // is put back at once, before it is called.
  const PFN_VisualSetRandom source = SetVisualSetRandom(nullptr);
  SetVisualSetRandom(source);
  return source() & 0x7FFF;
}

// The divisor is one more than the largest draw, so the result lies in 0 to just under 1: a draw
// of 16384 gives 0.5 and 32767 stays below 1.
float W3aFraction() { return static_cast<float>(W3aRandom()) / 32768.0f; }

// Entries of a list without its closing entry.
LONG W3aPhaseCount(const SBuildPhase* list) {
  // Without a list there are no phases. A list of four entries with the closing flag counts three;
  // an empty list with that flag would give -1 and is held at 0.
  if (list == nullptr) return 0;
  LONG p = list->Phases.GetCount();
  if ((list->ucFlags & kW3aListClosing) != 0) --p;
  return p < 0 ? 0 : p;
}

// Answers null for a missing list or an index outside it, so callers may pass the index before the
// first phase or a stage beyond the last and test the result.
const SBuildPhaseStep* W3aStep(const SBuildPhase* list, LONG i) {
  if (list == nullptr || i < 0 || i >= list->Phases.GetCount()) return nullptr;
  return &list->Phases[static_cast<int>(i)];
}

// The closing entry is the last one and exists only under the list's flag; an empty list with the
// flag asks for index -1 and gets null.
const SBuildPhaseStep* W3aClosing(const SBuildPhase* list) {
  if (list == nullptr || (list->ucFlags & kW3aListClosing) == 0) return nullptr;
  return W3aStep(list, list->Phases.GetCount() - 1);
}

// The local matrix of a decoration in its slot: position (with a random
// offset inside the box), rotation (with a random part of its range) and
// scale (times a random factor), in the node's frame.
D3DXMATRIX W3aSlotMatrix(const SSlotObjectList& slot, const D3DXMATRIX* node) {
  // Each random part draws only when its flag is set, so the number of draws taken from the
  // generator depends on the slot's flags.
  float pos[3];
  float rot[3];
  for (int a = 0; a < 3; ++a) {
    pos[a] = slot.vOffset[a];
    if ((slot.cFlags & kW3aSlotRandomPos) != 0) {
      // The random part is added to the fixed offset: with an offset of 10, a range of -2 to 4 and
      // a fraction of 0.5, the result is 10 - 2 + 3 = 11.
      pos[a] += slot.vOffsetRangeMin[a] + W3aFraction() * (slot.vOffsetRangeMax[a] - slot.vOffsetRangeMin[a]);
    }
    rot[a] = slot.vRotate[a];
    if ((slot.cFlags & kW3aSlotRandomRot) != 0) {
      rot[a] += slot.vRotateRangeMin[a] + W3aFraction() * (slot.vRotateRangeMax[a] - slot.vRotateRangeMin[a]);
    }
  }
  float scale = slot.fScale;
  if ((slot.cFlags & kW3aSlotRandomScale) != 0) {
    scale *= slot.fScaleRangeMin + W3aFraction() * (slot.fScaleRangeMax - slot.fScaleRangeMin);
  }
  D3DXMATRIX s;
  D3DXMATRIX r;
  D3DXMATRIX t;
  D3DXMATRIX out;
  D3DXMatrixScaling(&s, scale, scale, scale);
  // The call takes yaw, pitch and roll, which turn about y, x and z, hence the order 1, 0, 2 of
  // the angles. The table's degrees become radians here.
  D3DXMatrixRotationYawPitchRoll(&r, rot[1] * kW3aDegreesToRadians, rot[0] * kW3aDegreesToRadians,
                                 rot[2] * kW3aDegreesToRadians);
  D3DXMatrixTranslation(&t, pos[0], pos[1], pos[2]);
  // With D3DX's row vectors the left factor acts first: scale, then rotation, then translation,
  // then the node. Another order would scale the offset or swing it round the origin.
  D3DXMatrixMultiply(&out, &s, &r);
  D3DXMatrixMultiply(&out, &out, &t);
  if (node != nullptr) D3DXMatrixMultiply(&out, &out, node);
  return out;
}

// The node matrix of a slot node of the owner's object at frame 0, or null.
const D3DXMATRIX* W3aNodeMatrix(CW3ObjectInstance* owner, LONG node) {
  // A negative node is the answer for a slot the object lacks; it yields null here, as does an
  // owner whose object is not there.
  if (owner == nullptr || owner->pObject == nullptr || node < 0) return nullptr;
  return owner->pObject->EvalAnim(owner->lUserValue, 0, static_cast<int>(node));
}

}  // namespace

// ---------------------------------------------------------------- attaching

CW3EntityDummy* CW3Entity::NewAttachment(CW3ObjectInstance* object, DWORD start, DWORD flags, const D3DXMATRIX* local) {
  // The attachment is built with as many view states as the entity has views, then AttachEffect
  // links it and selects the view that is current.
  CW3EntityDummy* d = XxxNewStruct<CW3EntityDummy>(0, GetViewCount(), object, start, local, flags);
  AttachEffect(d);
  return d;
}

// Ignores null. The attachment needs one state per view of the entity, so a differing count is
// corrected before a view is selected.
void CW3Entity::AttachEffect(CW3EntityDummy* d) {
  if (d == nullptr) return;
  if (d->States.size() != m_Views.size()) d->SetViewCount(GetViewCount());
  m_Attachments.AddTail(d);
  // The view index is the distance of the current view from the start of the array: a pointer to
  // the third view gives 2. Without a current view or any views it is 0.
  const int index = m_pView != nullptr && !m_Views.empty() ? static_cast<int>(m_pView - m_Views.data()) : 0;
  d->SelectView(index, m_ViewPlayer);
}

// Hands the entity's current view and viewing player to the attachments already in the chain, as
// AttachEffect does for a new one; without it they would stay on the view selected before.
void CW3Entity::SelectAttachmentViews() {
  const int index = m_pView != nullptr && !m_Views.empty() ? static_cast<int>(m_pView - m_Views.data()) : 0;
  for (_VElement* e = m_Attachments.head; e != nullptr; e = e->next) W3aAsDummy(e)->SelectView(index, m_ViewPlayer);
}

// A null object yields null and attaches nothing, so the phase and stage code can pass an entry's
// effect without testing it first.
CW3EntityDummy* CW3Entity::AddEffect(CW3ObjectInstance* object, DWORD start, DWORD lifetime) {
  if (object == nullptr) return nullptr;
  CW3EntityDummy* d = NewAttachment(object, start, kW3AttAdded);
  d->SetTimed(lifetime);
  return d;
}

// Loops the first object of the set and marks it idle; StopIdleEffects finds it again by that
// mark.
CW3EntityDummy* CW3Entity::AddIdleEffect(const SVisualSet& set, DWORD start) {
  CW3ObjectInstance* object = set.GetFirst();
  if (object == nullptr) return nullptr;
  return NewAttachment(object, start, kW3AttLoop | kW3AttIdle);
}

void CW3Entity::StopIdleEffects() { StopAttachments(kW3AttIdle, 0); }

// Stops the attachments that carry at least one of the given flags. They stay linked while they
// fade; DropFinished is what unlinks and deletes them.
void CW3Entity::StopAttachments(DWORD flags, DWORD cap) {
  for (_VElement* e = m_Attachments.head; e != nullptr; e = e->next) {
    CW3EntityDummy* d = W3aAsDummy(e);
    if ((d->Flags & flags) != 0) d->Stop(W3AttachmentFade(*d, cap));
  }
}

void CW3Entity::DropFinished() {
  _VElement* e = m_Attachments.head;
  while (e != nullptr) {
    CW3EntityDummy* d = W3aAsDummy(e);
    // The successor is read before the attachment may be deleted; afterwards its link could no
    // longer be followed. The state is updated first so that the finished test sees the present.
    e = e->next;
    d->UpdateState();
    if (d->IsFinished()) m_Attachments.RemoveAndDelete(d);
  }
}

// Returns the first trigger attachment in chain order with that number. The flag is tested too, so
// an attachment of another kind with an equal TriggerUid does not match.
CW3EntityDummy* CW3Entity::FindTriggerAttachment(DWORD uid) const {
  for (_VElement* e = m_Attachments.head; e != nullptr; e = e->next) {
    CW3EntityDummy* d = W3aAsDummy(e);
    if ((d->Flags & kW3AttTrigger) != 0 && d->TriggerUid == uid) return d;
  }
  return nullptr;
}

// Replaces the effects bound to the previous animation by those of the table's row. A negative
// row, or one past the table, only ends the old ones.
void CW3Entity::StartAnimationEffects(const W3AnimEffectTable& table, LONG row, DWORD start, float speed) {
  if (m_bAnimEffects != 0) {
    // The detached copy is made before the bound effects are stopped, so it is taken while they
    // are still running on this entity.
    g_W3EntityControl.AddDetachedCopy(this);
    for (_VElement* e = m_Attachments.head; e != nullptr; e = e->next) {
      CW3EntityDummy* d = W3aAsDummy(e);
      if ((d->Flags & kW3AttAnimBound) != 0) d->Stop(kW3FadeAtOnce);
    }
    m_bAnimEffects = 0;
  }
  bool attached = false;
  if (row >= 0 && static_cast<std::size_t>(row) < table.size()) {
    for (CW3ObjectInstance* object : table[static_cast<std::size_t>(row)]) {
      if (object == nullptr) continue;
      NewAttachment(object, start, 0)->MarkAnimationBound(speed);
      m_bAnimEffects = 1;
      attached = true;
    }
  }
  if (attached) {
    // The free start time and speed change only when an effect was really attached; a row that is
    // empty or holds just null objects leaves the earlier values.
    m_FreeStart = W3GameTime();
    m_fFreeSpeed = speed;
  }
}

// Fills the slot nodes with randomly drawn objects and returns how many were attached. With null
// groups the type's own are taken; the type comes from the server entity or, without one, from the
// current view.
int CW3Entity::AttachRandomDecorations(const SEntity* entity, const std::vector<SSlotGroup>* groups) {
  const SEntityType* type = entity != nullptr ? entity->pType : (m_pView != nullptr ? m_pView->pType : nullptr);
  if (groups == nullptr) {
    if (type == nullptr || type->SlotShell == nullptr) return 0;
    groups = &type->SlotShell->slotGroups;
  }
  CW3ObjectInstance* owner = type != nullptr ? type->vsDefault.GetFirst() : nullptr;
  const DWORD base = entity != nullptr ? entity->BoreTime : W3GameTime();
  int attached = 0;
  int slotIndex = 0;
  for (const SSlotGroup& group : *groups) {
    bool first = true;
    for (const SSlotObjectList* slot : group.lists) {
      // The index counts on over all groups, including slots skipped or left empty, because it
      // names the object's slot node. After a group of three slots, the next group starts at 3
      // whatever was attached.
      const int index = slotIndex++;
      const bool skip = !first && (group.ucFlags & kW3aGroupFirstOnly) != 0;
      first = false;
      if (skip || slot == nullptr || slot->objects.empty()) continue;
      const int n = static_cast<int>(slot->objects.size());
      // Emptiness is one more equally weighted outcome: with three variants the draw is taken
      // modulo 4, and a 3 leaves the slot bare. The variant itself is a second draw.
      if ((slot->cFlags & kW3aSlotMayBeEmpty) != 0 && W3aRandom() % (n + 1) == n) continue;
      const SSlotObject& variant = slot->objects[static_cast<std::size_t>(W3aRandom() % n)];
      const LONG node = owner != nullptr && owner->pObject != nullptr ? owner->pObject->GetSlotNode(index) : -1;
      if (node < 0) continue;
      const D3DXMATRIX local = W3aSlotMatrix(*slot, W3aNodeMatrix(owner, node));
      // Spreads the start times over 0 to 1023 so that equal decorations do not run in step: base
      // 5000 and draw 700 give 5700, of which 580 remains.
      const DWORD start = (base + static_cast<DWORD>(W3aRandom())) & 1023u;
      const DWORD flags = (variant.ucFlags & kW3aVariantLoops) != 0 ? 24u : 16u;
      NewAttachment(variant.pObject, start, flags, &local)->MarkDecoration(static_cast<BYTE>(variant.cDeleteAtDestroyPhase));
      ++attached;
    }
  }
  return attached;
}

// ---------------------------------------------------------------- damage stages

namespace {

// A server entity's type wins, even when it is null; the type kept in the current view serves a
// visual entity that has no server entity.
const SEntityType* W3aTypeOf(const CW3Entity& visual) {
  if (const SEntity* e = visual.GetServerEntity(); e != nullptr) return e->pType;
  return visual.m_pView != nullptr ? visual.m_pView->pType : nullptr;
}

const SBuildPhase* W3aDamageList(const SEntityType* type) {
  return type != nullptr && type->DieShell != nullptr ? type->DieShell->pDieByFire : nullptr;
}

}  // namespace

// The count is the number of damage effects plus one for the undamaged stage. A list of three
// effects and a closing entry gives 4, and so does a list of three effects alone.
LONG CW3Entity::GetDamageStageCount() const {
  const SBuildPhase* list = W3aDamageList(W3aTypeOf(*this));
  if (list == nullptr) return kW3aDefaultDamageStages;
  return list->Phases.GetCount() + ((list->ucFlags & kW3aListClosing) != 0 ? 0 : 1);
}

// Stages count downwards: the full count s is undamaged and 0 is destroyed. With s = 4, stages 3,
// 2 and 1 use list entries 0, 1 and 2, and stage 0 uses the closing entry.
void CW3Entity::EnterDamageStage(LONG x, DWORD t, bool forced) {
  const SEntityType* type = W3aTypeOf(*this);
  const SBuildPhase* list = W3aDamageList(type);
  const LONG s = GetDamageStageCount();
  // A stage outside 0..s names nothing (the message's number is not a stage).
  if (x < 0 || x > s) return;
  if (x == 0) {
    m_PhaseTimes.clear();
    if (const SBuildPhaseStep* closing = W3aClosing(list)) AddEffect(closing->pStartEffect, t, closing->dwStartEffectDuration);
    return;
  }
  const SEntity* entity = GetServerEntity();
  // An entity still under construction shows no damage stages. EnterBuildPhase forces them when
  // its last phase ends, which passes over this test.
  if (!forced && entity != nullptr && g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entity)) return;
  if (m_PhaseTimes.size() != static_cast<std::size_t>(s)) m_PhaseTimes.assign(static_cast<std::size_t>(s), 0);
  // Times are stored in the order the stages are reached: with s = 4, stage 4 goes to index 0 and
  // stage 1 to index 3. Stage 0 has returned by now, so the index stays below s.
  m_PhaseTimes[static_cast<std::size_t>(s - x)] = t;
  if (x == s) return;
  const LONG e = s - x - 1;
  // Entering the current stage again renews its time but adds no second effect and no second set
  // of objects.
  if (e == m_iDamageStage) return;
  m_iDamageStage = e;
  if (const SBuildPhaseStep* step = W3aStep(list, e)) AddEffect(step->pStartEffect, t, step->dwStartEffectDuration);
  for (_VElement* a = m_Attachments.head; a != nullptr; a = a->next) {
    CW3EntityDummy* d = W3aAsDummy(a);
    // A decoration disappears once the damage entry reaches its own Stage. Stage 0 means it is
    // kept through all of them. It is hidden, not deleted, so that LeaveDamageStage can show it
    // again.
    if ((d->Flags & kW3AttDecoration) != 0 && d->Stage != 0 && static_cast<LONG>(d->Stage) <= e) d->SetHidden(true);
  }
  if (type == nullptr || type->SlotShell == nullptr) return;
  const std::vector<SSlotGroup>& groups = type->SlotShell->destroySlotGroups;
  if (static_cast<std::size_t>(e) >= groups.size()) return;
  CW3ObjectInstance* owner = type->vsDefault.GetFirst();
  int slotIndex = 0;
  // Destroy slots are numbered through all groups, so those of the earlier stages are counted
  // first: with groups of 2 and 3 slots, entry 2 begins at slot 5.
  for (LONG g = 0; g < e; ++g) slotIndex += static_cast<int>(groups[static_cast<std::size_t>(g)].lists.size());
  for (const SSlotObjectList* slot : groups[static_cast<std::size_t>(e)].lists) {
    const int index = slotIndex++;
    if (slot == nullptr || slot->objects.empty()) continue;
    const SSlotObject& variant = slot->objects[static_cast<std::size_t>(W3aRandom() % static_cast<int>(slot->objects.size()))];
    const LONG node = owner != nullptr && owner->pObject != nullptr ? owner->pObject->GetDslotNode(index) : -1;
    const D3DXMATRIX* matrix = W3aNodeMatrix(owner, node);
    const DWORD flags = (variant.ucFlags & kW3aVariantLoops) != 0 ? 24u : 16u;
    // The mark holds the stage number x, not the list entry e, because LeaveDamageStage compares
    // it with the stage reached.
    NewAttachment(variant.pObject, t, flags, matrix)->MarkStage(static_cast<BYTE>(x));
  }
}

void CW3Entity::EnterDamageStagesOfHealth(DWORD t, bool forced) {
  const SEntity* e = GetServerEntity();
  // Does nothing at full health or when the maximum is not positive, which also keeps the division
  // below from dividing by zero.
  if (e == nullptr || !(e->fMaxHp > 0.0f && e->fMaxHp > e->fHp)) return;
  const LONG s = GetDamageStageCount();
  LONG f = 0;
  if (e->fHp > 0.0f) {
    // Rounds up, so a stage lasts until its lower bound is reached: with s = 4, 50 of 100 gives 2
    // and 76 gives 4. Health above zero never falls to stage 0, the destroyed one.
    f = static_cast<LONG>(std::ceil(e->fHp * static_cast<float>(s) / e->fMaxHp));
    if (f < 1) f = 1;
  }
  // Runs through the stages from undamaged down to the present one, so that their times and
  // effects are entered as if the damage had come step by step: 4, 3, 2 for half health.
  for (LONG x = s; x >= f; --x) EnterDamageStage(x, t, forced);
}

// Takes a repaired entity back up to stage x. Nothing happens when x is already the current stage,
// or lies outside 0 to s.
void CW3Entity::LeaveDamageStage(LONG x) {
  const LONG s = GetDamageStageCount();
  if (x < 0 || x > s) return;
  if (s - x == m_iDamageStage + 1) return;
  m_iDamageStage = s - x - 1;
  if (x == s) {
    m_PhaseTimes.clear();
    m_iDamageStage = -1;
    StopAttachments(kW3AttStage, 0);
    return;
  }
  for (_VElement* a = m_Attachments.head; a != nullptr; a = a->next) {
    CW3EntityDummy* d = W3aAsDummy(a);
    // Stage effects carry the stage they were entered with: those of the
    // stages below the one reached go.
    if ((d->Flags & kW3AttStage) != 0 && static_cast<LONG>(d->Stage) < x) d->Stop(W3AttachmentFade(*d, 0));
    // Shows the decorations whose Stage lies beyond the entry now current. With s = 4 and x = 2
    // that entry is 1, so Stage 2 and above return and Stage 1 stays hidden.
    if ((d->Flags & kW3AttDecoration) != 0 && d->Stage != 0 && static_cast<LONG>(d->Stage) >= s - x) d->SetHidden(false);
  }
}

// ---------------------------------------------------------------- build and upgrade phases

void CW3Entity::EnterBuildPhase(LONG x, DWORD t) {
  const SEntity* entity = GetServerEntity();
  if (entity == nullptr || IsDying() || entity->DeadTime != 0) return;
  const SEntityType* type = entity->pType;
  const SBuildPhase* list = type != nullptr && type->OnBuildShell != nullptr ? type->OnBuildShell->pBuildPhase : nullptr;
  if (list == nullptr || x < 0) return;
  // The closing entry is not a phase: with four entries and the closing flag, x = 0 to 2 are
  // phases and x = 3 completes the building.
  const LONG p = W3aPhaseCount(list);
  if (x < p) {
    const SBuildPhaseStep* step = W3aStep(list, x);
    CW3EntityDummy* effect = (step->dwFlags & kW3aEntryAsObject) != 0 && step->pStartEffect != nullptr
                                 ? NewAttachment(step->pStartEffect, t, kW3AttLoop)
                                 : AddEffect(step->pStartEffect, t, step->dwStartEffectDuration);
    if (effect != nullptr) effect->MarkBuild(static_cast<BYTE>(x), true);
    // A differing size means that construction is just beginning here; the times start at zero and
    // the decorations are hidden until the completion below shows them again.
    if (m_BuildTimes.size() != static_cast<std::size_t>(p)) {
      m_BuildTimes.assign(static_cast<std::size_t>(p), 0);
      for (_VElement* a = m_Attachments.head; a != nullptr; a = a->next) {
        if ((W3aAsDummy(a)->Flags & kW3AttDecoration) != 0) W3aAsDummy(a)->SetHidden(true);
      }
    }
    m_BuildTimes[static_cast<std::size_t>(x)] = t;
    const SBuildPhaseStep* before = W3aStep(list, x - 1);
    // Phase 0 has no predecessor and its pointer is null, so x is tested before the pointer is
    // used.
    if (x > 0 && before->pObject != nullptr &&
        ((list->ucFlags & kW3aListTransitions) != 0 || (before->dwFlags & kW3aEntryTransition) != 0)) {
      // The previous phase's object starts at that phase's own time, not at t, so its animation
      // carries on from where it would be by now.
      CW3EntityDummy* d = XxxNewStruct<CW3EntityDummy>(0, GetViewCount(), before->pObject,
                                                       m_BuildTimes[static_cast<std::size_t>(x - 1)], nullptr, kW3AttLoop);
      d->MarkBuild(static_cast<BYTE>(x - 1), false);
      _VElement* current = m_Attachments.head;
      while (current != nullptr && (W3aAsDummy(current)->Flags & kW3AttBuildCurrent) == 0) current = current->next;
      if (current != nullptr) {
        // This path places the object relative to the current build attachment instead of at the
        // tail, so it passes by AttachEffect and must select the view itself.
        m_Attachments.Insert(d, current);
        const int index = m_pView != nullptr && !m_Views.empty() ? static_cast<int>(m_pView - m_Views.data()) : 0;
        d->SelectView(index, m_ViewPlayer);
      } else {
        AttachEffect(d);
      }
    }
    return;
  }
  if ((m_Flags & kW3TypeFootprintExtent) != 0) m_Flags |= kW3TypeConstructionFinished;
  StopAttachments(kW3AttBuild, 0);
  // Everything is shown first; the damage stages entered at the end may then hide decorations
  // again. In the other order this loop would undo them.
  for (_VElement* a = m_Attachments.head; a != nullptr; a = a->next) W3aAsDummy(a)->SetHidden(false);
  if (const SBuildPhaseStep* closing = W3aClosing(list)) AddEffect(closing->pStartEffect, t, closing->dwStartEffectDuration);
  m_BuildTimes.clear();
  AddIdleEffect(type->vsLiving, t);
  EnterDamageStagesOfHealth(t, true);
}

// Phase 0 starts an upgrade, a number from the phase count upwards completes it, and one above 255
// breaks it off without closing effect or new decorations.
void CW3Entity::EnterUpgradePhase(LONG x, DWORD t) {
  const SEntity* entity = GetServerEntity();
  if (entity == nullptr || IsDying() || entity->DeadTime != 0) return;
  const SEntityType* type = entity->pType;
  // Cleared on every call that gets this far and set again only at the end, once a phase with a
  // list entry has been entered.
  m_Flags &= static_cast<WORD>(~kW3TypeUpgrading);
  if (x > 255) {
    StopAttachments(kW3AttUpgrade, kW3aUpgradeFadeCap);
    if (type != nullptr) AddIdleEffect(type->vsLiving, t);
    return;
  }
  if (x == 0) {
    StopIdleEffects();
    m_pUpgradeSet = g_W3ServerHooks.pfnUpgradePhases != nullptr ? g_W3ServerHooks.pfnUpgradePhases(entity) : nullptr;
    m_nUpgradePhases = static_cast<BYTE>(m_pUpgradeSet != nullptr ? W3aPhaseCount(m_pUpgradeSet) : kW3aDefaultUpgradePhases);
  }
  if (x >= static_cast<LONG>(m_nUpgradePhases)) {
    // The list is kept in a local because the member is cleared at once, while the closing effect
    // is still to be read from it.
    const SBuildPhase* list = m_pUpgradeSet;
    m_nUpgradePhases = 0;
    m_pUpgradeSet = nullptr;
    StopAttachments(kW3AttUpgrade, kW3aUpgradeFadeCap);
    for (_VElement* a = m_Attachments.head; a != nullptr; a = a->next) {
      if ((W3aAsDummy(a)->Flags & kW3AttDecoration) != 0) W3aAsDummy(a)->Stop(kW3FadeAtOnce);
    }
    if (const SBuildPhaseStep* closing = W3aClosing(list)) AddEffect(closing->pStartEffect, t, closing->dwStartEffectDuration);
    if (type != nullptr) AddIdleEffect(type->vsLiving, t);
    const std::vector<SSlotGroup>* slots =
        g_W3ServerHooks.pfnUpgradeSlots != nullptr ? g_W3ServerHooks.pfnUpgradeSlots(entity) : nullptr;
    // The old decorations were stopped above and new ones are drawn for the upgraded entity. A
    // null slot list makes the call fall back to the type's own groups.
    AttachRandomDecorations(entity, slots);
    return;
  }
  const SBuildPhaseStep* step = W3aStep(m_pUpgradeSet, x);
  if (step == nullptr) return;
  CW3EntityDummy* effect = (step->dwFlags & kW3aEntryAsObject) != 0 && step->pStartEffect != nullptr
                               ? NewAttachment(step->pStartEffect, t, kW3AttLoop)
                               : AddEffect(step->pStartEffect, t, step->dwStartEffectDuration);
  if (effect != nullptr) effect->MarkUpgrade(static_cast<BYTE>(x), true);
  if (step->pObject != nullptr) NewAttachment(step->pObject, t, kW3AttLoop)->MarkUpgrade(static_cast<BYTE>(x), false);
  m_Flags |= kW3TypeUpgrading;
}

// ---------------------------------------------------------------- track strip

void CW3Entity::StripReserve(UINT capacity) {
  if (m_pTrack == nullptr) m_pTrack = new CW3LineStrip;
  m_pTrack->Reserve(capacity);
}

// Converts the entity's track nodes into strip points. Null comes back only while there is neither
// a strip nor a node; a strip that exists is returned as it is once the track part is gone.
CW3LineStrip* CW3Entity::GetTrackStrip(const CWorldAttribute* world) {
  SEntity* entity = GetServerEntity();
  CTrackPart* part = entity != nullptr && g_pCATrack != nullptr ? g_pCATrack->GetTrackPart(entity) : nullptr;
  if (m_pTrack == nullptr) {
    if (part == nullptr || part->GetNodeCount() == 0) return nullptr;
    StripReserve(part->GetNodeCount() + 4);
  }
  if (part == nullptr) return m_pTrack;
  m_pTrack->Reserve(m_pTrack->GetCapacity());
  // The newest nodes of the level, at most the count + 1, then oldest first.
  std::vector<const CTrackNode*> nodes;
  // The nodes are walked from the newest back, so when the limit cuts the walk short it is the
  // oldest that are left out.
  const std::size_t most = static_cast<std::size_t>(part->GetNodeCount()) + 1;
  for (const CTrackNode* n = part->GetLastNode(); n != nullptr && nodes.size() < most; n = n->m_pPrev) {
    if (world == nullptr || n->m_pWorld == world) nodes.push_back(n);
  }
  bool paused = false;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const CTrackNode* n = *it;
    // A node with a negative x marks a pause and has no position to draw; it only changes how the
    // next point is added.
    if (n->m_fX < 0.0f) {
      paused = true;
      continue;
    }
    const INT key = static_cast<INT>(n->m_dwTime - m_BoreTime);
    // Repeats the last position at the time movement resumes, so the strip stands still meanwhile.
    // Nodes at 100, a pause and 500 give keys 100, 500 with the old place and 500 with the new
    // one.
    if (paused && m_pTrack->GetCount() > 0) m_pTrack->Push(key, m_pTrack->GetPoint(m_pTrack->GetCount() - 1).vPosition);
    paused = false;
    // Map coordinates become the 3D frame's: height is the y axis and map y runs along negative z,
    // so (10, 20) at height 3 becomes (10, 3, -20).
    m_pTrack->Push(key, D3DXVECTOR3(n->m_fX, n->m_fHeight, -n->m_fY));
  }
  // A track that ends in a pause is extended to the present at its last position, as no later node
  // will do it.
  if (paused && m_pTrack->GetCount() > 0) {
    const INT key = static_cast<INT>(W3GameTime() - m_BoreTime);
    m_pTrack->Push(key, m_pTrack->GetPoint(m_pTrack->GetCount() - 1).vPosition);
  }
  return m_pTrack;
}
