// The formation group's saved record: the group's id, facing byte, target
// and members, then per chain the order it carries out, its member list
// and its member records. A record is read whole before anything is made
// of it; the layout is in docs/formats-saves.md.
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"

namespace {

// The size of a target's base record.
constexpr std::size_t kFormationTargetRecordSize = kAttributeTargetRecordSize;

// Reads a list length and throws before the caller sizes anything from it, so a damaged count
// can't cause a huge allocation. A count equal to the limit still passes.
DWORD FormationSaveCount(CWorldStream& stream, DWORD limit) {
  DWORD count = 0;
  stream.SerializeU32(count);
  if (count > limit) throw CXxxException(XXX_E_BADFORMAT);
  return count;
}

// Writes the length, then one id per node, which is the shape EntFormChain::ReadState reads back.
// Ids are written unresolved, so a member that is gone still takes its place and the length stays
// true.
void FormationWriteList(CWorldStream& stream, const CEntityList& list) {
  DWORD count = static_cast<DWORD>(list.GetCount());
  stream.SerializeU32(count);
  for (CEntityListNode* node = list.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    EntityId id = node->m_Id;
    id.Serialize(stream);
  }
}

}  // namespace

// The fields carry no names in the record, so their order and widths must match ReadState one for
// one. The values go through locals because the Serialize calls take references that they fill
// when reading, and this method is const.
void EntFormChain::WriteState(CWorldStream& stream) const {
  DWORD startFrame = m_dwStartFrame;
  DWORD orderFlags = m_dwOrderFlags;
  BYTE moveKind = m_ucMoveKind;
  float facing = m_fFacing;
  BYTE layoutFlag = m_ucLayoutFlag;
  stream.SerializeU32(startFrame);
  stream.SerializeU32(orderFlags);
  stream.SerializeU8(moveKind);
  stream.SerializeFloat(facing);
  stream.SerializeU8(layoutFlag);
  FormationWriteList(stream, m_Units);
  // Keeps the loop inside m_Records and the count within what ReadState accepts; a negative count
  // is written as 0.
  const LONG records = m_iMemberCount < kFormationRecordCount ? m_iMemberCount : kFormationRecordCount;
  DWORD count = records > 0 ? static_cast<DWORD>(records) : 0;
  stream.SerializeU32(count);
  for (DWORD i = 0; i < count; ++i) {
    EntityId member = m_Records[i].member;
    MapPos target = m_Records[i].target;
    member.Serialize(stream);
    SerializeMapPos(stream, target);
  }
}

// Fills a plain state and touches no chain, so a throw halfway leaves no chain half loaded.
// TakeState applies the result later.
void EntFormChain::ReadState(CWorldStream& stream, SFormationChainState* state) {
  stream.SerializeU32(state->dwStartFrame);
  CheckSavedPastFrame(stream, state->dwStartFrame);
  stream.SerializeU32(state->dwOrderFlags);
  stream.SerializeU8(state->ucMoveKind);
  stream.SerializeFloat(state->fFacing);
  stream.SerializeU8(state->ucLayoutFlag);
  const DWORD units = FormationSaveCount(stream, kFormationSavedUnitLimit);
  state->units.assign(units, EntityId());
  for (EntityId& id : state->units) id.Serialize(stream);
  const DWORD records = FormationSaveCount(stream, kFormationRecordCount);
  state->recordMembers.assign(records, EntityId());
  state->recordTargets.assign(records, MapPos());
  for (DWORD i = 0; i < records; ++i) {
    state->recordMembers[i].Serialize(stream);
    SerializeMapPos(stream, state->recordTargets[i]);
  }
}

// Replaces the chain's order and units. The records are refilled from index 0 and the member count
// is set after them, taken from the saved records and not from the units, which may differ in
// number.
void EntFormChain::TakeState(const SFormationChainState& state) {
  m_dwStartFrame = state.dwStartFrame;
  m_dwOrderFlags = state.dwOrderFlags;
  m_ucMoveKind = state.ucMoveKind;
  m_fFacing = state.fFacing;
  m_ucLayoutFlag = state.ucLayoutFlag;
  m_Units.Clear();
  for (const EntityId& id : state.units) m_Units.AddId(id);
  const int records = static_cast<int>(state.recordMembers.size());
  for (int i = 0; i < records; ++i) FillRecord(i, state.recordMembers[i], state.recordTargets[i]);
  m_iMemberCount = records;
}

void FormationGroup::Write(CWorldStream& stream) const {
  DWORD id = m_Handle.IsValid() ? m_Handle.id : 0;
  BYTE facingValid = m_ucFacingValid;
  float stopDir = m_pTarget->fStopDir;
  stream.SerializeU32(id);
  stream.SerializeU8(facingValid);
  m_pTarget->Serialize(stream);
  stream.SerializeFloat(stopDir);
  DWORD count = static_cast<DWORD>(m_Members.GetCount());
  stream.SerializeU32(count);
  for (CEntityListNode* node = m_Members.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    EntityId member = node->m_Id;
    member.Serialize(stream);
    const MovePart* part = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(node->m_Id.Resolve()) : nullptr;
    // The flag is 1 only while the member's move part points at this very group. A member without
    // a part, or one that has gone over to another group, is saved with 0 and FromState doesn't
    // link it again.
    BYTE linked = part != nullptr && part->pFormation == this ? 1 : 0;
    stream.SerializeU8(linked);
  }
  m_Ground.WriteState(stream);
  m_Air.WriteState(stream);
}

// Everything is read into a local and moved out at the end, so a throw leaves the caller's state
// as it was.
void FormationGroup::ReadState(CWorldStream& stream, SFormationGroupState* state) {
  SFormationGroupState read;
  stream.SerializeU32(read.dwId);
  stream.SerializeU8(read.ucFacingValid);
  // The target stays as raw bytes of a fixed size here; FromState decodes them once a group exists
  // to hold the target.
  read.targetRecord.resize(kFormationTargetRecordSize);
  stream.Read(read.targetRecord.data(), read.targetRecord.size());
  stream.SerializeFloat(read.fStopDir);
  const DWORD members = FormationSaveCount(stream, kFormationSavedMemberLimit);
  read.members.assign(members, EntityId());
  read.linked.assign(members, 0);
  for (DWORD i = 0; i < members; ++i) {
    read.members[i].Serialize(stream);
    stream.SerializeU8(read.linked[i]);
  }
  EntFormChain::ReadState(stream, &read.chains[0]);
  EntFormChain::ReadState(stream, &read.chains[1]);
  *state = std::move(read);
}

// Builds a group under its saved id and hands it to the caller, who then owns it. A target record
// that fails to decode deletes the group and passes the exception on.
FormationGroup* FormationGroup::FromState(const SFormationGroupState& state, int mode) {
  // The target made for the group takes no id: the saved one comes back.
  const DWORD keptTargetId = CAttributeTarget::m_stdwId;
  auto* group = new FormationGroup(state.dwId);
  CAttributeTarget::m_stdwId = keptTargetId;
  try {
    CWorldStream targetStream(mode, state.targetRecord.data(), state.targetRecord.size());
    group->m_pTarget->Serialize(targetStream);
  } catch (...) {
    delete group;
    throw;
  }
  group->m_pTarget->fStopDir = state.fStopDir;
  group->m_ucFacingValid = state.ucFacingValid;
  // The ids go straight into the member list and not through AddMember, which would also enter
  // them in a chain; the chains take their own saved lists below.
  for (const EntityId& id : state.members) group->m_Members.AddId(id);
  group->m_Ground.TakeState(state.chains[0]);
  group->m_Air.TakeState(state.chains[1]);
  // Linking comes last, when the group is filled. members and linked run in parallel, index by
  // index.
  if (g_pCAMove != nullptr)
    for (std::size_t i = 0; i < state.members.size(); ++i)
      if (state.linked[i] != 0) g_pCAMove->SetFormationLink(state.members[i].Resolve(), group);
  return group;
}
