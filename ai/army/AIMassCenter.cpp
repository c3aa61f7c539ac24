/*
 * Derives a group's centre, bounds, radius and nearest member from the chain its owner binds, and
 * keeps them until the timer is due. A recompute collects the members' cells, takes the bounds and
 * their middle, then measures each member against that middle. Bind must come first; without it
 * the results stay zero.
 */
#include "ai/army/AIMassCenter.h"

#include <algorithm>
#include <vector>

#include "ai/objects/AIE.h"
#include "ai/objects/AIMassObject.h"
#include "ai/objects/AISave.h"
#include "core/containers/VElementChain.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"
#include "world/math/Prefetch.h"

namespace {

// Goes through a WORD and is written back in both directions; on saving the value comes back
// unchanged.
void MassCenterSerializeShort(CXxxMemStream& stream, SHORT& value) {
  WORD word = static_cast<WORD>(value);
  SerializeValue(stream, word);
  value = static_cast<SHORT>(word);
}

}  // namespace

void AISerializeMapPosition(CXxxMemStream& stream, MapPos& pos) {
  AISerializeEntityId(stream, pos.eidMap);
  MassCenterSerializeShort(stream, pos.sp.x);
  MassCenterSerializeShort(stream, pos.sp.y);
  MassCenterSerializeShort(stream, pos.sp.level);
  // Holds the two bytes between the level and the floats; what a load reads into it is dropped.
  WORD padding = 0;
  SerializeValue(stream, padding);
  SerializeValue(stream, pos.fp.x);
  SerializeValue(stream, pos.fp.y);
  SerializeValue(stream, pos.fp.z);
}

void CAIMassCenter::Bind(CAIPlayer* player, const _VElementChain* members, PFN_MEMBER member, DWORD interval) {
  // Only the pointer is kept, so the chain must outlive this object. Nothing is computed yet.
  m_pMembers = members;
  m_pfnMember = member;
  m_Timer.Init(player, interval);
}

bool CAIMassCenter::Refresh(bool force) {
  if (!force && !m_Timer.Check()) return false;
  if (force) m_Timer.Fire();
  Recompute();
  return true;
}

void CAIMassCenter::Recompute() {
  // Everything is reset first, so an empty group answers zeros and not its former place.
  m_Center = CellPos();
  m_NearestPos = MapPos();
  m_hNearest.Clear();
  m_fRadius = 0;
  m_lMinX = m_lMaxX = m_lMinY = m_lMaxY = 0;
  if (m_pMembers == nullptr || m_pfnMember == nullptr) return;
  // The members with an entity and their cells, taken once for both passes
  // (nothing moves between them). Nothing a member answers comes back here.
  struct SMemberCell {
    CAIE* pElement;
    CellPos cell;
  };
  // One buffer for each thread, shared by the centres on it and keeping its capacity between
  // calls. A nested Recompute would clear it under the loops below.
  thread_local std::vector<SMemberCell> t_Members;
  std::vector<SMemberCell>& members = t_Members;
  members.clear();
  // The chain is walked first and each member's entity asked for, so that
  // the entities' memory comes in while the walk goes on; their cells are
  // read after.
  for (const _VElement* node = m_pMembers->head; node != nullptr; node = node->next) {
    CAIE* element = m_pfnMember(node);
    if (element == nullptr) continue;
    const SEntity* entity = element->GetEntity();
    if (entity == nullptr) continue;
    PrefetchForRead(&entity->spPos);
    members.push_back({element, CellPos()});
  }
  if (members.empty()) return;
  for (SMemberCell& member : members) member.pElement->xmGetPos(&member.cell);
  const CellPos& first = members.front().cell;
  m_lMinX = m_lMaxX = first.x;
  m_lMinY = m_lMaxY = first.y;
  const SHORT level = first.level;
  for (std::size_t i = 1; i < members.size(); ++i) {
    const CellPos& cell = members[i].cell;
    m_lMinX = std::min<LONG>(m_lMinX, cell.x);
    m_lMaxX = std::max<LONG>(m_lMaxX, cell.x);
    m_lMinY = std::min<LONG>(m_lMinY, cell.y);
    m_lMaxY = std::max<LONG>(m_lMaxY, cell.y);
  }
  // The middle of the bounds, not the average: x of 10, 11 and 30 give 20, where the average is
  // 17. The level is the first member's.
  m_Center.x = static_cast<SHORT>((m_lMinX + m_lMaxX) / 2);
  m_Center.y = static_cast<SHORT>((m_lMinY + m_lMaxY) / 2);
  m_Center.level = level;
  float nearest = 0;
  bool found = false;
  for (const SMemberCell& member : members) {
    CAIE* element = member.pElement;
    const float distance = CellDistanceRaw(m_Center, member.cell);
    // Half the distance plus the member's own radius, the largest over the group: 6 cells away
    // with radius 1 gives 4.
    m_fRadius = std::max(m_fRadius, 0.5f * distance + element->xmGetRadius());
    // On equal distances the earlier member in the chain stays the nearest.
    if (!found || distance < nearest) {
      nearest = distance;
      found = true;
      element->GetMapPos(&m_NearestPos);
      m_hNearest.SetFrom(element->GetRecord());
    }
  }
}

// The getters below refresh first; GetNearest does not, so call one of them before it when a
// current member is needed.
MapPos* CAIMassCenter::GetMapPos(MapPos* out) {
  Refresh();
  *out = m_NearestPos;
  return out;
}

CellPos* CAIMassCenter::xmGetPos(CellPos* out) {
  Refresh();
  *out = m_Center;
  return out;
}

float CAIMassCenter::xmGetRadius() {
  Refresh();
  return m_fRadius;
}

// The chain and the member function are not saved, so the owner has to bind them itself on
// loading.
void CAIMassCenter::Serialize(CXxxMemStream& stream) {
  m_Timer.Serialize(stream);
  MassCenterSerializeShort(stream, m_Center.x);
  MassCenterSerializeShort(stream, m_Center.y);
  MassCenterSerializeShort(stream, m_Center.level);
  AISerializeMapPosition(stream, m_NearestPos);
  m_hNearest.Serialize(stream);
  SerializeValue(stream, m_fRadius);
  SerializeValue(stream, m_lMinX);
  SerializeValue(stream, m_lMaxX);
  SerializeValue(stream, m_lMinY);
  SerializeValue(stream, m_lMaxY);
}
