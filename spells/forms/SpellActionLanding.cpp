/*
 * Flies a unit to a place, lowers it to the ground there and then leaves it alone. Run is a small
 * state machine (move, arrive, descend, landed) that advances at most one state per call, so it
 * has to be called repeatedly. SetLandingPlace supplies the place and ground height the states
 * work with and puts up a marker entity, which Delete takes down again. The same four values are
 * saved in two layouts, both written by SerializeFields.
 */
#include "spells/forms/SpellActionLanding.h"

#include <cmath>
#include <cstdlib>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/context/SpellBuildHelpers.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/grid/CellTests.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The move order's type and flags that send the unit to its place.
constexpr DWORD kLandingMoveType = 2;
constexpr DWORD kLandingMoveFlags = 0x10;
constexpr BYTE kLandingNoKiller = 255;

}  // namespace

void CSpellAction_Landing::Apply(SActionContext* pContext) {
  if (SEntity* caster = GetContextCaster(pContext)) Run(caster);
}

void CSpellAction_Landing::Run(SEntity* caster) {
  if (caster == nullptr) return;
  // Tested ahead of the state, so an action that never got a valid place kills its unit on the
  // first Run.
  if (!m_Place.IsValid()) {
    if (g_pCADie != nullptr) g_pCADie->Kill(caster, 0, 0, nullptr, kLandingNoKiller);
    return;
  }
  switch (m_dwState) {
    case kStateMove: {
      // Earlier activities are stopped before the move order is given, so that the order is what
      // remains.
      StopEntityActivities(caster);
      if (g_pCAMove != nullptr) {
        Complexid target;
        target.AssignMapPos(m_Place);
        g_pCAMove->MoveTo(caster, target, kLandingMoveType, kLandingMoveFlags, nullptr, 0.0f, 0.0f);
      }
      // Advances even without a move controller; the next call then finds nothing to fly with and
      // goes straight to landed, two calls in all.
      m_dwState = kStateArrive;
      break;
    }
    case kStateArrive:
      if (g_pCAMove != nullptr && g_pCAMove->GetMovePart(caster) != nullptr) {
        // Stays in this state, call after call, until the flight is over. Only then is the unit
        // stopped, anchored and set sinking.
        if (g_pCAMove->IsOnTheWay(caster)) return;
        g_pCAMove->Stop(caster);
        g_pCAMove->SetAnchored(caster, true);
        g_pCAMove->SetFlightHeight(caster, m_fHeight, kLandingSinkRate);
        m_dwState = kStateDescend;
      } else {
        m_dwState = kStateLanded;  // nothing to fly with: it stands where it is
      }
      break;
    case kStateDescend: {
      const bool moves = g_pCAMove != nullptr && g_pCAMove->GetMovePart(caster) != nullptr;
      if (moves) g_pCAMove->SetFlightHeight(caster, m_fHeight, kLandingSinkRate);
      // The descent ends once the unit's height is within the tolerance, or at once if it can no
      // longer move. The anchor is held until then.
      if (!moves || std::fabs(caster->fpCenterPos.z - m_fHeight) <= kLandingHeightTolerance) {
        if (moves) g_pCAMove->SetAnchored(caster, false);
        m_dwState = kStateLanded;
      }
      break;
    }
    default:
      break;
  }
}

void CSpellAction_Landing::SetLandingPlace(const MapPos& place) {
  m_Place = place;
  // The float position must be filled from the cell before the height lookup, which reads it.
  m_Place.FloatFromCell();
  // An invalid place is kept all the same, and Run acts on it.
  if (!m_Place.IsValid()) return;
  m_fHeight = GetMapHeightAt(m_Place.GetMap(), m_Place.fp);
  m_Place.fp.z = m_fHeight;
  const WORD marker = GetEntityTypeIndexByUniqueId(kLandingMarkerTypeId);
  if (marker == 0 || g_pEntityManager == nullptr) return;
  SEntityCreateParams params;
  params.createKind = kLandingMarkerCreateKind;
  params.pos = m_Place;
  params.typeIndex = marker;
  params.owner = kLandingMarkerOwner;
  // The parameters hold only a pointer to this vector, so it has to live until the entity is
  // created.
  const Vec3 at = m_Place.fp;
  params.worldPos = &at;
  if (SEntity* made = g_pEntityManager->CreateEntityFromParams(params)) m_Marker = made->Id;
}

bool CSpellAction_Landing::FindLandingPlace(MapPos* place, const SEntityType* type) {
  if (place == nullptr || type == nullptr) return false;
  return FindFreePositionNear(place->GetMapGrid(), place, type, kLandingSearchDistance);
}

void CSpellAction_Landing::RemoveMarker() {
  // The marker is kept by id, so one that has already gone resolves to null and only the id is
  // cleared.
  if (SEntity* marker = m_Marker.Resolve(); marker != nullptr && g_pCADie != nullptr) g_pCADie->ForceKill(marker, 0);
  m_Marker = EntityId();
}

void CSpellAction_Landing::SerializeFields(CWorldStream& stream, DWORD& state, MapPos& place, float& height,
                                           EntityId& marker, bool padded) {
  stream.SerializeU32(state);
  SerializeMapPos(stream, place);
  // The padding word belongs to the fixed record alone; reader and writer must pass the same flag
  // or the height is read two bytes off.
  if (padded) {
    WORD pad = 0;
    stream.SerializeU16(pad);
  }
  stream.SerializeFloat(height);
  marker.Serialize(stream);
}

void CSpellAction_Landing::SerializeState(CWorldStream& stream) {
  // Works on copies, so a rejected stream leaves the action as it was.
  DWORD state = m_dwState;
  MapPos place = m_Place;
  float height = m_fHeight;
  EntityId marker = m_Marker;
  SerializeFields(stream, state, place, height, marker, false);
  if (stream.IsWriting()) return;
  // A height that is not finite would never come within the tolerance in Run, and the descent
  // would not end.
  if (state > kStateLanded || !std::isfinite(height)) throw CXxxException(XXX_E_BADFORMAT);
  m_dwState = state;
  m_Place = place;
  m_fHeight = height;
  m_Marker = marker;
}

void CSpellAction_Landing::Delete() {
  // The marker goes first, while the object still exists to name it.
  RemoveMarker();
  CSpellAction::Delete();
}

void CSpellAction_Landing::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  CWorldStream world(1);
  DWORD state = m_dwState;
  MapPos place = m_Place;
  float height = m_fHeight;
  EntityId marker = m_Marker;
  SerializeFields(world, state, place, height, marker, true);
  stream.Write(world.GetBuffer().data(), static_cast<DWORD>(world.GetBuffer().size()));
}

_VirtualStruct* CSpellAction_Landing::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kLandingRecordBytes);
  BYTE bytes[kLandingRecordBytes];
  stream.Read(bytes, kLandingRecordBytes);
  CWorldStream world(3, bytes, kLandingRecordBytes);
  DWORD state = 0;
  MapPos place;
  float height = 0.0f;
  EntityId marker;
  SerializeFields(world, state, place, height, marker, true);
  // Checked before the action is created, so a bad record leaves nothing to free.
  if (state > kStateLanded || !std::isfinite(height)) throw CXxxException(XXX_E_BADFORMAT);
  auto* action = XxxNewStruct<CSpellAction_Landing>(0);
  action->m_dwState = state;
  action->m_Place = place;
  action->m_fHeight = height;
  action->m_Marker = marker;
  return action;
}

namespace {

const CVirtualClassCreator s_LandingCreator("CSpellAction_Landing", &CSpellAction_Landing::Create);

// 10225: no parameters and no place: the unit it runs on is ended.
_TgActionChain* BuildLanding(const SActionElementInfo&, CActionParamList&) {
  return spell_build::ChainOf<CSpellAction_Landing>();
}

}  // namespace

void XxxRegisterLandingBuilder() { SetActionElementCreator(10225, &spell_build::KeepingDefinition<&BuildLanding>); }
