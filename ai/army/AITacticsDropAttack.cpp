/*
 * Runs an airborne attack as a state machine: SetLocations arms it, SetArmy passes the troops to
 * the transport helper, and each Think first advances that helper, then handles one phase. The
 * normal loop is choose, start transport, transport, attack and back to choose. An army lost in
 * the choose or attack phase diverts to escape, and the tactic deletes itself once the escape is
 * finished or army and transporters are both gone. The target is a bare pointer into the owned
 * place chain, so emptying the chain must also clear it, and saves store it as an index.
 */
#include "ai/army/AITacticsDropAttack.h"

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIMilitary.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AIDropAttackCreator, CAITactics_Campaign_ArmyDropAttack);

bool DropArmyGone(const CAIP_Army* army) { return army == nullptr || army->GetMemberCount() == 0; }
}  // namespace

CAITactics_Campaign_ArmyDropAttack::CAITactics_Campaign_ArmyDropAttack(CAIPlayer* player)
    : CAITactics_Army(player, nullptr, 0) {
  // The phase stays idle until SetLocations is called, so thinks before that only advance the
  // transport.
  m_pTransport = AINew<CAIArmyTransporterDestination>(player, player);
  Activate();
}

CAITactics_Campaign_ArmyDropAttack::CAITactics_Campaign_ArmyDropAttack(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army(kAILoad, stream) {
  // C++ runs no destructor for an object whose constructor throws, so the cleanup of the
  // destructor has to be repeated in the handler.
  try {
    if (stream.GetRemaining() == 0) throw CXxxException(XXX_E_STREAMREAD);
    m_pTransport = AINew<CAIArmyTransporterDestination>(m_pAIPlayer, kAILoad, stream);
    SaveLoad(stream);
  } catch (...) {
    // What the record read before it broke off has no tactic to own it.
    if (m_pTransport != nullptr) m_pTransport->Delete();
    m_pTransport = nullptr;
    m_pTargetLocation = nullptr;
    m_Locations.DeleteAll();
    throw;
  }
}

CAITactics_Campaign_ArmyDropAttack::~CAITactics_Campaign_ArmyDropAttack() {
  if (m_pTransport != nullptr) {
    // The army is reached through the transport, so it has to be dealt with before the transport
    // is deleted.
    if (CAIP_Army* army = m_pTransport->GetArmy()) {
      if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer))
        military->DeleteArmy(army);
      else
        army->Delete();
    }
    m_pTransport->Delete();
    m_pTransport = nullptr;
  }
  m_pTargetLocation = nullptr;
  m_Locations.DeleteAll();
}

CAIClassRegistration* CAITactics_Campaign_ArmyDropAttack::GetAIClassRegistration() const {
  // The lookup runs on the first call only; its result, even a null, is kept for the rest of the
  // run.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_ArmyDropAttack::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Campaign_ArmyDropAttack::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_ArmyDropAttack>(stream);
}

// Gives null for a null element or one of another type, so callers test the result before using
// it.
CAILocation* CAITactics_Campaign_ArmyDropAttack::LocationOf(_VElement* element) {
  return dynamic_cast<CAILocation*>(element);
}

// Restarts the tactic from the choose phase, whatever it was doing. The target is cleared with the
// chain because it points at one of the elements being deleted.
void CAITactics_Campaign_ArmyDropAttack::SetLocations(CAIChain& source) {
  m_ePhase = kPhaseChoose;
  m_pTargetLocation = nullptr;
  m_Locations.DeleteAll();
  AITakeChain(m_Locations, source);
}

// Leaves the phase alone. Once SetLocations has armed the tactic, a Think that finds neither army
// nor transporters deletes it, so the army should be handed over before that think.
void CAITactics_Campaign_ArmyDropAttack::SetArmy(CAIP_Army* army, const MapPos& escape) {
  m_EscapePos = escape;
  if (m_pTransport != nullptr) m_pTransport->Init(army, nullptr);
}

bool CAITactics_Campaign_ArmyDropAttack::IsThreatened(CAILocation& location) {
  bool threatened = false;
  location.StartQuery();
  while (SEntity* entity = location.NextInQuery())
    if (entity->Id.kind == kBuildingKind) {
      threatened = true;
      // Leaves the loop rather than the function, so that EndQuery still closes the query.
      break;
    }
  location.EndQuery();
  return threatened;
}

// Compares element addresses: a target that is third in the chain gives 2.
LONG CAITactics_Campaign_ArmyDropAttack::TargetIndex() const {
  if (m_pTargetLocation == nullptr) return -1;
  LONG index = 0;
  for (_VElement* element = m_Locations.head; element != nullptr; element = element->next, ++index)
    if (element == m_pTargetLocation) return index;
  return -1;
}

SEntity* CAITactics_Campaign_ArmyDropAttack::NearestBuilding(const CAIP_Army& army) const {
  if (m_pTargetLocation == nullptr) return nullptr;
  MapPos at;
  army.GetMapPos(&at);
  SEntity* nearest = nullptr;
  // This start value is never compared, since the first building is taken through the null test.
  // With distances 12, 7 and 7 the second building wins, because a tie does not replace the
  // earlier find.
  float best = 0.0f;
  m_pTargetLocation->StartQuery();
  while (SEntity* entity = m_pTargetLocation->NextInQuery()) {
    if (entity->Id.kind != kBuildingKind) continue;
    const float distance = MapPos::CellDistance(at, entity->mpPos);
    if (nearest == nullptr || distance < best) {
      best = distance;
      nearest = entity;
    }
  }
  m_pTargetLocation->EndQuery();
  return nearest;
}

void CAITactics_Campaign_ArmyDropAttack::Think() {
  if (m_pTransport == nullptr) return;
  // Runs even in the idle phase, and before the checks below, so they see the transport's state
  // after its step.
  m_pTransport->Think(0);
  if (m_ePhase == kPhaseIdle) return;
  const bool armyGone = DropArmyGone(m_pTransport->GetArmy());
  if (armyGone && DropArmyGone(m_pTransport->GetTransporters())) {
    Delete();
    // Nothing may touch the members after Delete, hence the immediate return.
    return;
  }
  // An army lost during the two transport phases is not diverted here; that happens on the think
  // after the phase has turned to attack. The switch below then already handles the escape phase
  // in the same call.
  if ((m_ePhase == kPhaseChoose || m_ePhase == kPhaseAttack) && armyGone) {
    m_pTransport->Escape(m_EscapePos);
    m_ePhase = kPhaseEscape;
  }
  // One phase is handled per think: a place chosen on think 1 is given to the transport on think
  // 2, arrival is first tested on think 3, and the attack order follows on think 4 at the
  // earliest.
  switch (m_ePhase) {
    case kPhaseChoose:
      m_pTargetLocation = nullptr;
      // The search starts at the head each time, so an earlier place that holds a building again
      // goes before later ones. With no threatened place the phase stays at choose and the search
      // repeats on the next think.
      for (_VElement* element = m_Locations.head; element != nullptr; element = element->next) {
        CAILocation* location = LocationOf(element);
        if (location != nullptr && IsThreatened(*location)) {
          m_pTargetLocation = location;
          break;
        }
      }
      if (m_pTargetLocation != nullptr) m_ePhase = kPhaseStartTransport;
      break;
    case kPhaseStartTransport:
      // Loading accepts this phase together with index -1, so the target can be null here.
      if (m_pTargetLocation == nullptr) {
        m_ePhase = kPhaseChoose;
        break;
      }
      m_pTransport->SetTransport(m_pTargetLocation->GetCentre(), kTransportFlags, nullptr);
      m_ePhase = kPhaseTransport;
      break;
    case kPhaseTransport:
      // A second step for the transport in this call, so arrival is tested on its newest state.
      m_pTransport->Think(0);
      if (m_pTransport->IsArmyOnPos()) m_ePhase = kPhaseAttack;
      break;
    case kPhaseAttack: {
      CAIP_Army* army = m_pTransport->GetArmy();
      SEntity* building = army != nullptr ? NearestBuilding(*army) : nullptr;
      // The place is cleared, or the target is null; the same army goes back to choosing.
      if (building == nullptr) {
        m_pTargetLocation = nullptr;
        m_ePhase = kPhaseChoose;
        break;
      }
      // The order is renewed on every think with the building nearest at that moment, so the army
      // moves to the next one when its target falls.
      army->m_bRole = kAIArmyRoleAttack;
      army->SetTarget(building->mpPos);
      army->m_dwMoveFlags = 0;
      army->m_dwArmyFlags = 0;
      break;
    }
    case kPhaseEscape:
      if (m_pTransport->IsFinished()) {
        Delete();
        return;
      }
      break;
    default: break;
  }
}

void CAITactics_Campaign_ArmyDropAttack::PrintText(std::string& text) const {
  if (m_pTransport != nullptr) m_pTransport->GetDebugText(text);
  if (m_pTargetLocation != nullptr)
    AIAppendDebugFormat(text, "\nTarget %d %d (%.1f)\n", static_cast<int>(m_pTargetLocation->GetCentre().sp.x),
                        static_cast<int>(m_pTargetLocation->GetCentre().sp.y),
                        static_cast<double>(m_pTargetLocation->GetRadius()));
  else
    text += "\nNoTarget\n";
  AIAppendDebugFormat(text, "Phase %d\n", static_cast<int>(m_ePhase));
  AIAppendDebugFormat(text, "Locations %d\n", static_cast<int>(m_Locations.count));
  for (_VElement* element = m_Locations.head; element != nullptr; element = element->next) {
    CAILocation* location = LocationOf(element);
    if (location == nullptr) continue;
    AIAppendDebugFormat(text, "%d %d (%.1f)  %s", static_cast<int>(location->GetCentre().sp.x),
                        static_cast<int>(location->GetCentre().sp.y), static_cast<double>(location->GetRadius()),
                        IsThreatened(*location) ? "Threat" : "Peace");
  }
}

int CAITactics_Campaign_ArmyDropAttack::GetDebugText(char* buffer, int size) const {
  std::string text;
  PrintText(text);
  return AICopyDebugText(text, buffer, size);
}

// Each place is queried afresh, so the colours show the present state and not the one the last
// choice was based on.
void CAITactics_Campaign_ArmyDropAttack::DebugDraw(CAIDebugGfx* view) {
  if (view == nullptr) return;
  for (_VElement* element = m_Locations.head; element != nullptr; element = element->next)
    if (CAILocation* location = LocationOf(element))
      view->DrawCircle(location->GetCentre(), location->GetRadius(),
                       IsThreatened(*location) ? kThreatColour : kPeaceColour, false);
}

// Serves both directions, so the order of the calls is the record's layout.
void CAITactics_Campaign_ArmyDropAttack::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  SerializeValue(stream, m_ePhase);
  if (loading && m_ePhase >= kPhaseCount) throw CXxxException(XXX_E_BADFORMAT);
  // The chain must come before the index, which is checked against its count and resolved through
  // it. With three places, -1 to 2 are accepted and 3 is refused.
  AISerializePlaceChain(stream, m_Locations, false);
  AISerializeMapPosition(stream, m_EscapePos);
  LONG index = TargetIndex();
  SerializeValue(stream, index);
  if (loading) {
    m_pTargetLocation = nullptr;
    if (index < -1 || index >= m_Locations.count) throw CXxxException(XXX_E_BADFORMAT);
    if (index >= 0) m_pTargetLocation = LocationOf(m_Locations.GetAt(index));
  }
  WriteCheckWord(stream);
}

void CAITactics_Campaign_ArmyDropAttack::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Army::SerializeState(stream);
  // The same order as in the load constructor: base part, transport, own record.
  m_pTransport->SerializeState(stream);
  SaveLoad(stream);
}
