/*
 * Brings an army of its own to one destination and frees the units that get there. SetDestination
 * must follow construction: it stores the goal, builds the distance map and either sends the army
 * on foot or sets up a transport. Think then ends the tactic when nothing is left to lead, drives
 * the transport until it reports arrival, and lets members within the radius leave the army.
 * FindJoinable looks through the player's armies for a running tactic that can take more units, so
 * that callers can add to it.
 */
#include "ai/army/AITacticsArmyDestination.h"

#include <cmath>
#include <cstdio>

#include "ai/analysis/AIMapDistance.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIMilitary.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AIArmyDestinationTacticCreator, CAITactics_ArmyDestination);

// The cell distance of two places of one map; far for two maps.
float AIDestinationCellGap(const MapPos& a, const MapPos& b) {
  // Coordinates on different maps cannot be compared, so the result is a distance larger than any
  // ordinary reach or circle, and the tests in FindJoinable fail.
  if (!a.eidMap.SameEntity(b.eidMap)) return 99999.0f;
  const float dx = static_cast<float>(a.sp.x - b.sp.x);
  const float dy = static_cast<float>(a.sp.y - b.sp.y);
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

CAITactics_ArmyDestination::CAITactics_ArmyDestination(CAIPlayer* player)
    : CAITactics_Army(player, nullptr, kThinkInterval) {
  Activate();
  // If no army can be made, the tactic stays without one, and Think deletes it once no transport
  // is in service.
  if (CAIP_Military* military = AIEnsureMilitary(player))
    if (CAIP_Army* army = military->CreateTacticArmy(kArmyName)) {
      AttachArmy(army);
      army->SetFormation(kAIFormationSafeLoose);
    }
}

CAITactics_ArmyDestination::CAITactics_ArmyDestination(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army(kAILoad, stream) {
  MapPos pos;
  float radius = 0.0f;
  BYTE transport = 0;
  AISerializeMapPosition(stream, pos);
  SerializeValue(stream, radius);
  SerializeValue(stream, transport);
  // Written as a negated comparison so that NaN is refused too; a plain test for less than zero
  // would let it through.
  if (transport > 1 || !(radius >= 0.0f)) throw CXxxException(XXX_E_BADFORMAT);
  m_pTransport = CVirtualClassType::LoadObjectAs<CAIArmyTransporterDestination>(stream);
  m_DestPos = pos;
  m_fRadius = radius;
  m_bUseTransport = transport;
  BYTE hasMap = 0;
  SerializeValue(stream, hasMap);
  if (hasMap > 1) throw CXxxException(XXX_E_BADFORMAT);
  // The distance map takes its saved handle from the stream, then floods
  // again around the destination.
  if (hasMap != 0) {
    m_pMapDistance = AINew<CAIMapDistance>(m_pAIPlayer, m_pAIPlayer, m_fRadius);
    m_pMapDistance->SetTarget(m_DestPos);
  }
}

CAITactics_ArmyDestination::~CAITactics_ArmyDestination() {
  // The distance map and the transport belong to this tactic and go with it. The army is not
  // deleted here; Think does that when the army has run empty.
  if (m_pMapDistance != nullptr) m_pMapDistance->Delete();
  if (m_pTransport != nullptr) m_pTransport->Delete();
  m_pMapDistance = nullptr;
  m_pTransport = nullptr;
}

CAIClassRegistration* CAITactics_ArmyDestination::GetAIClassRegistration() const {
  // The lookup by name runs on the first call and its result, even null, is kept, so the class
  // must be registered before anyone asks.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_ArmyDestination::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CAITactics_ArmyDestination::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Army::SerializeState(stream);
  AISerializeMapPosition(stream, m_DestPos);
  SerializeValue(stream, m_fRadius);
  SerializeValue(stream, m_bUseTransport);
  CVirtualClassType::SaveObject(m_pTransport, stream);
  BYTE hasMap = m_pMapDistance != nullptr ? 1 : 0;
  SerializeValue(stream, hasMap);
  if (m_pMapDistance != nullptr) m_pMapDistance->SerializeHandle(stream);
}

_VirtualStruct* CAITactics_ArmyDestination::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_ArmyDestination>(stream);
}

void CAITactics_ArmyDestination::MakeMapDistance() {
  // The old map was built for the former destination and radius, so it is replaced, not adjusted.
  if (m_pMapDistance != nullptr) m_pMapDistance->Delete();
  m_pMapDistance = AINew<CAIMapDistance>(m_pAIPlayer, m_pAIPlayer, m_fRadius);
  m_pMapDistance->SetTarget(m_DestPos);
}

void CAITactics_ArmyDestination::SetDestination(const MapPos& pos, float radius, bool useTransport) {
  // The fields are stored first because MakeMapDistance reads the destination and the radius from
  // them.
  m_DestPos = pos;
  m_fRadius = radius;
  m_bUseTransport = useTransport ? 1 : 0;
  MakeMapDistance();
  CAIP_Army* army = GetArmy();
  if (!useTransport) {
    if (army != nullptr) army->SetTarget(pos);
    return;
  }
  if (m_pTransport != nullptr) m_pTransport->Delete();
  // On this route the army gets no target of its own yet; Think sets it once the transport has
  // landed the army and is gone.
  m_pTransport = AINew<CAIArmyTransporterDestination>(m_pAIPlayer, m_pAIPlayer);
  m_pTransport->Init(army, nullptr);
  m_pTransport->SetTransport(pos, kTransportFlags, nullptr);
}

bool CAITactics_ArmyDestination::CanJoin() const {
  if (m_bUseTransport == 0) return true;
  if (m_pTransport == nullptr || m_pTransport->m_ePhase > kLastJoinPhase) return false;
  const CAIP_Army* army = GetArmy();
  // Adds up the transport size of the present members. With a capacity of 12, a load of 11 still
  // lets units join and a load of 12 does not.
  LONG size = 0;
  if (army != nullptr)
    for (const _VElement* node = army->GetElements().head; node != nullptr; node = node->next)
      if (const CAIE_Army* member = CAIP_Army::MemberOf(node)) size += AITransportSize(member->m_pRecord);
  return size < AITransportCapacity(AITransportType(m_pAIPlayer));
}

// Keeps the tactic alive while its army is empty but carriers remain. Any missing link, whether
// transport, transporter army or carrier type, counts as not in service.
bool CAITactics_ArmyDestination::IsTransportInService() const {
  if (m_pTransport == nullptr) return false;
  const CAIP_Army* carriers = m_pTransport->GetTransporters();
  if (carriers == nullptr) return false;
  const SEntityType* carrier = AIRaceType(m_pAIPlayer, kAIRaceHorde, kCarrierEntry);
  return carrier != nullptr && carriers->CountUnits(carrier) != 0;
}

void CAITactics_ArmyDestination::Think() {
  CAIP_Army* army = GetArmy();
  // An empty or vanished army is not enough to end the tactic; a transport still in service keeps
  // it thinking.
  if ((army == nullptr || army->GetMemberCount() == 0) && !IsTransportInService()) {
    if (army != nullptr) {
      // The empty army goes with the tactic (it no longer names it).
      army->m_hOrder = CXxxObjectHandle();
      if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer)) military->DeleteArmy(army);
    }
    // The object may be gone after Delete, so nothing of it is touched before returning.
    Delete();
    return;
  }
  if (m_pTransport != nullptr) {
    m_pTransport->Think();
    // Until the transport reports arrival no member is released, even one that is already near the
    // destination.
    if (!m_pTransport->IsArmyOnPos()) return;
    m_pTransport->Delete();
    m_pTransport = nullptr;
    // From here the army walks the rest by itself, and the arrival test below runs in this same
    // call.
    if (army != nullptr) army->SetTarget(m_DestPos);
  }
  // The army's own distance is tested before the single members. With a radius of 10 and the army
  // at 12, nobody is released, even if one member stands at 4.
  if (army == nullptr || army->xmGetDistFromPos(m_DestPos) > m_fRadius) return;
  // Arrived members are collected first because LeaveArmy changes the very list being walked.
  std::vector<CAIE_Army*> arrived;
  for (const _VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    const SEntity* entity = member != nullptr && member->m_pRecord != nullptr ? member->m_pRecord->pEntity : nullptr;
    if (entity == nullptr || m_pMapDistance == nullptr) continue;
    bool reached = false;
    if (m_pMapDistance->GetDistance(entity->mpPos, &reached) <= m_fRadius) arrived.push_back(member);
  }
  for (CAIE_Army* member : arrived) member->LeaveArmy();
}

int CAITactics_ArmyDestination::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const CAIP_Army* army = GetArmy();
  DWORD count = 0;
  CellPos cell{};
  float distance = 0.0f;
  float walked = 0.0f;
  if (army != nullptr) {
    count = army->GetMemberCount();
    army->xmGetPos(&cell);
    distance = army->xmGetDistFromPos(m_DestPos);
    MapPos at;
    army->GetMapPos(&at);
    bool reached = false;
    if (m_pMapDistance != nullptr) walked = m_pMapDistance->GetDistance(at, &reached);
  }
  // The three distances are the army's direct distance, the one from the distance map, and the
  // radius. Without an army the first two stay 0.
  const int written = std::snprintf(buffer, static_cast<std::size_t>(size), "%s  Num(%d)  Pos (%d,%d)  Dist(%.0f/%.0f/%.0f)",
                                    AIClassName(), static_cast<int>(count), static_cast<int>(cell.x),
                                    static_cast<int>(cell.y), distance, walked, m_fRadius);
  // snprintf answers the untruncated length: 80 characters for a 64-byte buffer are reported as
  // 63, the number really stored.
  return written < size ? written : size - 1;
}

CAITactics_ArmyDestination* CAITactics_ArmyDestination::FindJoinable(CAIPlayer* player, const MapPos& pos, float circle,
                                                                     const MapPos& place, float reach,
                                                                     bool useTransport) {
  CAIP_Military* military = AIGetMilitary(player);
  if (military == nullptr) return nullptr;
  for (const _VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
    const CAIP_Army* army = CAIP_Military::ArmyOf(node);
    // The cast picks out armies led by this kind of tactic; armies with another order object or
    // none give null and are passed over.
    auto* tactic = army != nullptr ? dynamic_cast<CAITactics_ArmyDestination*>(army->GetOrder()) : nullptr;
    if (tactic == nullptr || tactic->UsesTransport() != useTransport || !tactic->CanJoin()) continue;
    MapPos destination = tactic->m_DestPos;
    if (AIDestinationCellGap(destination, place) > reach) continue;
    for (const _VElement* link = army->GetElements().head; link != nullptr; link = link->next) {
      const CAIE_Army* member = CAIP_Army::MemberOf(link);
      const SEntity* entity = member != nullptr && member->m_pRecord != nullptr ? member->m_pRecord->pEntity : nullptr;
      // One member inside the circle is enough, so an army without members is not found. The first
      // match in chain order is returned, which need not be the nearest.
      if (entity != nullptr && AIDestinationCellGap(entity->mpPos, pos) <= circle) return tactic;
    }
  }
  return nullptr;
}
