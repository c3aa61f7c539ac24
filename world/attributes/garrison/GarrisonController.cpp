/*
 * Checks garrison orders and passes them to the entity's garrison part, whose thinker carries them
 * out over later steps. The part hangs in the entity's ED_GARRISON slot, filled by
 * CreateEntityData and emptied by ReleaseEntityData or the destructor; an entity without one gets
 * a default answer to queries, and orders to it do nothing. EnterHost consults the host side,
 * g_pCAOnGarrison, before it starts the part, and LeaveHost or Eject brings the entity out again.
 * The two global pointers name the controller last made current and are cleared when that one is
 * destroyed.
 */
#include "world/attributes/garrison/GarrisonController.h"

#include "core/system/Measure.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"

CAGarrison* g_pCAGarrison = nullptr;
CAGarrison* g_pGarrisonMeasureGroup = nullptr;

namespace {

// Indexed by action state, so each entry has to stay at the number of its state; the measure names
// below follow the same order.
const char* const kGarrisonStateNames[kGarrisonStateCount] = {
    "eThinkGoingToGarrison", "eThinkAtGarrisonPoint", "eThinkInGarrisoning",
    "eThinkGarrisoned",      "eThinkTeleporting",     "eThinkWantTorrrison",
    "eThinkUnGarrisoning",   "eThinkUnGarrisoned",    "eThinkGoingToRally"};
const char* const kGarrisonMeasureNames[kGarrisonStateCount] = {
    "ThinkGoingToGarrison", "ThinkAtGarrisonPoint", "ThinkInGarrisoning",
    "ThinkGarrisoned",      "ThinkTeleporting",     "ThinkWantToUnGarrison",
    "ThinkUnGarrisoning",   "ThinkUnGarrisoned",    "ThinkGoingToRally"};

// The world's neutral owner, whose damaged hosts admit nobody.
constexpr BYTE kGarrisonWorldOwner = 12;
constexpr float kGarrisonWorldHostHpShare = 0.9f;
constexpr float kGarrisonFrameMs = 33.333332f;

}  // namespace

CAGarrison::CAGarrison(AttributeContainer* container) : AttributeControl("Garrison", container) {
  for (int i = 0; i < kGarrisonStateCount; ++i) m_apMeasures[i] = new CMeasure(kGarrisonMeasureNames[i], measureNode, 0);
}

CAGarrison::~CAGarrison() {
  // Entities can outlive the controller, so their slots are emptied here. A slot that no longer
  // points to this controller's part is left alone.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_GARRISON] == part)
      part->m_pEntity->apData[ED_GARRISON] = nullptr;
  if (g_pCAGarrison == this) g_pCAGarrison = nullptr;
  if (g_pGarrisonMeasureGroup == this) g_pGarrisonMeasureGroup = nullptr;
  for (int i = kGarrisonStateCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

void CAGarrison::MakeCurrent() {
  g_pCAGarrison = this;
  g_pGarrisonMeasureGroup = this;
}

const char* CAGarrison::GetStateName(BYTE actionState) const {
  return StateNameFrom(kGarrisonStateNames, kGarrisonStateCount, actionState);
}

void* CAGarrison::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_GARRISON] : nullptr;
}

// A part of another controller counts as none. GetGarrisonPart casts the result without a further
// check and relies on this.
CAttributePart* CAGarrison::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void CAGarrison::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // A second call keeps the existing part, and a type without a Garrison shell gets none.
  if (entity == nullptr || type == nullptr || !type->GarrisonShell || entity->apData[ED_GARRISON] != nullptr) return;
  entity->apData[ED_GARRISON] = new GarrisonPart(entity, this, type->GarrisonShell.get());
}

void CAGarrison::ReleaseEntityData(SEntity* entity) {
  GarrisonPart* part = GetGarrisonPart(entity);
  if (part == nullptr) return;
  // A host still counting the entity forgets it.
  if (SEntity* host = part->GetHost(); host != nullptr && g_pCAOnGarrison != nullptr) {
    // The entity may still be on its way or already inside, so it is taken out of both of the
    // host's records. This has to precede the delete, as the host is known through the part.
    g_pCAOnGarrison->RemoveComing(host, entity);
    if (GarrisonHostPart* hostPart = g_pCAOnGarrison->GetHostPart(host)) hostPart->m_Garrisoner.RemoveEntity(entity);
  }
  entity->apData[ED_GARRISON] = nullptr;
  delete part;
}

// All refusals come before the first write, so a false answer leaves the entity's present order
// untouched. True means only that the order was started: the part may still give up on the way or
// at the host.
bool CAGarrison::EnterHost(SEntity* entity, SEntity* host, BYTE kind, DWORD flags, DWORD approachFlags,
                           const Complexid* rally, const CAttackPath* wayIn, const CAttackPath* wayOut,
                           DWORD firstValue, DWORD secondValue) {
  GarrisonPart* part = GetGarrisonPart(entity);
  if (part == nullptr || entity->apData[ED_MOVE] == nullptr) return false;
  if (host == nullptr || g_pCAOnGarrison == nullptr || g_pCAOnGarrison->GetHostPart(host) == nullptr) return false;
  if (host == GetHost(entity) || host == entity) return false;
  // Other kinds are not asked about room here. Unless they enter at once, they meet CanAccept when
  // the part comes near the host.
  if (kind == kGarrisonKindOrdinary && !g_pCAOnGarrison->CanAccept(host, entity)) return false;
  if (host->DeadTime != 0) return false;
  if (host->apData[ED_ONGATHER] != nullptr && kind != kGarrisonKindResource) return false;
  // With 1000 maximum HP, a host of this owner at 890 refuses and one at 910 passes.
  if (host->Owner == kGarrisonWorldOwner && host->fHp < kGarrisonWorldHostHpShare * host->fMaxHp) return false;
  // A host that refers to another entity turns any requested kind into the tunnel kind. The checks
  // above have already used the kind the caller gave.
  if (g_pCAOnGarrison->GetReferencedEntity(host) != nullptr) kind = kGarrisonKindTunnel;
  // Set before StartGarrison, because an order with the at-once flag can complete the entry inside
  // that call. Value 0, the size, is not touched.
  part->m_adwShellValues[1] = firstValue;
  part->m_adwShellValues[2] = secondValue;
  part->StartGarrison(host, kind, flags, approachFlags, rally, wayIn, wayOut);
  return true;
}

// True says that leaving has begun, not that the entity is out: the part keeps trying while a live
// host has no cell for it.
bool CAGarrison::LeaveHost(SEntity* entity, DWORD flags) {
  GarrisonPart* part = GetGarrisonPart(entity);
  if (part == nullptr || part->m_bGarrisoned == 0) return false;
  part->StartUngarrison(flags);
  return true;
}

void CAGarrison::Eject(SEntity* entity) {
  if (GarrisonPart* part = GetGarrisonPart(entity)) part->Eject();
}

// An entity already inside stays there, since LeaveGarrison returns at once for it.
void CAGarrison::EndOrder(SEntity* entity) {
  if (GarrisonPart* part = GetGarrisonPart(entity)) part->LeaveGarrison();
}

void CAGarrison::StopInside(SEntity* entity) {
  GarrisonPart* part = GetGarrisonPart(entity);
  if (part == nullptr || part->m_bGarrisoned == 0) return;
  // State 0 with an idle thinker is how a part rests inside, the same as after an ordinary entry.
  // The target is kept, so GetHost still names the host.
  part->m_ucActionState = eGarrisonGoingTo;
  part->SetIdle();
}

void CAGarrison::StartTeleport(SEntity* entity) {
  GarrisonPart* part = GetGarrisonPart(entity);
  // A part that is not idle is in the middle of an order, and its state must not be overwritten.
  if (part != nullptr && part->GetState() == CThinker::IDLE) part->SetActionState(eGarrisonTeleporting);
}

SEntity* CAGarrison::GetHost(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr ? part->GetHost() : nullptr;
}

bool CAGarrison::IsGarrisonedIn(const SEntity* entity, const SEntity* host) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  if (part == nullptr || part->m_bGarrisoned == 0) return false;
  return host == nullptr || part->GetHost() == host;
}

bool IsGarrisonedEntity(const SEntity* entity) {
  return g_pCAGarrison != nullptr && entity != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, nullptr);
}

bool CAGarrison::GetGarrisonedFlag(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->m_bGarrisoned != 0;
}

bool CAGarrison::IsOutside(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->m_bGarrisoned == 0;
}

bool CAGarrison::IsInStaticHost(const SEntity* entity) const {
  const SEntity* host = GetHost(entity);
  return GetGarrisonedFlag(entity) && host != nullptr && host->apData[ED_MOVE] == nullptr;
}

bool CAGarrison::IsIdle(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->GetState() == CThinker::IDLE;
}

// A resting part is in state 0 too, inside a host or out, so true alone does not prove that the
// entity is walking; IsIdle tells the two apart.
bool CAGarrison::IsGoingToHost(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->m_ucActionState == eGarrisonGoingTo;
}

bool CAGarrison::IsEntering(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->m_ucActionState == eGarrisonInGarrisoning;
}

bool CAGarrison::IsLeaving(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr &&
         (part->m_ucActionState == eGarrisonWantToUnGarrison || part->m_ucActionState == eGarrisonUnGarrisoning);
}

bool CAGarrison::IsUnGarrisoning(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->m_ucActionState == eGarrisonUnGarrisoning;
}

// The flag is not enough: while entering it is not yet set, and while ungarrisoning it is already
// cleared, so both states are refused separately.
bool CAGarrison::CanTakeOrders(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  if (part == nullptr) return true;
  if (part->m_bGarrisoned != 0) return false;
  return part->m_ucActionState != eGarrisonInGarrisoning && part->m_ucActionState != eGarrisonUnGarrisoning;
}

void CAGarrison::SetShellValue(SEntity* entity, DWORD value) {
  if (GarrisonPart* part = GetGarrisonPart(entity)) part->m_adwShellValues[0] = value;
}

DWORD CAGarrison::GetShellValue(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr ? part->m_adwShellValues[0] : 0u;
}

BYTE CAGarrison::GetShellByte0(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->GetShell() != nullptr ? part->GetShell()->cAttackTypeFlags : 0;
}

BYTE CAGarrison::GetShellByte2(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr && part->GetShell() != nullptr ? part->GetShell()->cAttackPower : 0;
}

DWORD CAGarrison::GetLastSwitchFrame(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr ? part->m_dwSwitchFrame : 0u;
}

DWORD CAGarrison::GetTunnelWaitFrame(const SEntity* entity) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  return part != nullptr ? part->m_dwTunnelWaitFrame : 0u;
}

DWORD CAGarrison::GetTunnelWaitTime(const SEntity* entity) const {
  // Converts the stamp itself, not the time passed since, and cuts the fraction: frame 100 gives
  // 3333.
  return static_cast<DWORD>(static_cast<float>(GetTunnelWaitFrame(entity)) * kGarrisonFrameMs);
}

void CAGarrison::DumpGarrison(const SEntity* entity, std::string& text) const {
  const GarrisonPart* part = GetGarrisonPart(entity);
  if (part == nullptr) return;
  text += "\n Garrison";
  part->Dump(text);
}
