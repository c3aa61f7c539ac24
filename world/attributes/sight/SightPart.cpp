/*
 * Keeps an entity's view marked on the map as it moves, dies, changes its sight groups or is
 * loaded from a save. Step compares the entity's cell with the marker's eye cell and calls
 * UpdateView when the two are far enough apart, then waits for the move part or goes idle. The
 * markers are built for the current group list, so code that changes the list releases them first
 * and sets the action state to 0. Loading goes in two stages: SerializePart stores the saved
 * marks, and MarkLoadedView later hands them to new markers. The fade stamps are kept apart from
 * all this and are driven by UpdateFade.
 */
#include "world/attributes/sight/SightPart.h"

#include <algorithm>
#include <cmath>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/math/FastMath.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// The count stops at 255 instead of wrapping to 0, and a bit outside 0 to 31 is ignored.
void SSightFlagSet::Add(int bit) {
  if (bit < 0 || bit >= 32) return;
  if (aucCounts[bit] < 255) ++aucCounts[bit];
  dwBits |= 1u << bit;
}

// The bit goes only with its last use: after two Adds the first Remove leaves it set and the
// second clears it. A count of 0 is left alone, so it can't wrap to 255.
void SSightFlagSet::Remove(int bit) {
  if (bit < 0 || bit >= 32 || aucCounts[bit] == 0) return;
  if (--aucCounts[bit] == 0) dwBits &= ~(1u << bit);
}

namespace {

// Game milliseconds of a server frame (the unit of DeadTime).
constexpr DWORD kSightPartMsPerFrame = 33;

// A shell's range in whole cells, rounded up.
LONG SightPartRoundUp(float value) { return static_cast<LONG>(std::lrintf(value + 0.49951124f)); }

// One sight cell spans 2 world units. Step subtracts the marker's eye cell from this result, so
// both must use the same cell size.
LONG SightPartCell(float worldCoordinate) { return XxxFloatToIntDown(worldCoordinate / 2.0f); }

// Looks the length up by absolute offsets, row dy and column dx. Outside the table, or where the
// entry isn't positive, the longer axis stands in: offsets -5 and 3 then give 5.
float SightPartCellDistance(LONG dx, LONG dy) {
  dx = std::abs(dx);
  dy = std::abs(dy);
  if (dx == 0 && dy == 0) return 0.0f;
  if (dx < kDistanceTableSide && dy < kDistanceTableSide) {
    const float d = g_DistanceTable[static_cast<std::size_t>(dy) * kDistanceTableSide + static_cast<std::size_t>(dx)];
    if (d > 0.0f) return d;
  }
  return static_cast<float>(std::max(dx, dy));
}

// The frame the entity died: its Die data's death record, else its death
// time in frames.
DWORD SightPartDeathFrame(const SEntity* entity) {
  // A death record whose frame is still 0 counts as none. DeadTime is then converted, so 990 ms
  // gives frame 30.
  const CDiePart* record = g_pCADie != nullptr ? g_pCADie->GetDeathRecord(entity) : nullptr;
  if (record != nullptr && record->m_dwDeathFrame != 0) return record->m_dwDeathFrame;
  return entity->DeadTime / kSightPartMsPerFrame;
}

bool SightPartGarrisoned(const SEntity* entity) {
  return g_pCAGarrison != nullptr && g_pCAGarrison->GetGarrisonedFlag(entity);
}

}  // namespace

CSightPart::CSightPart(SEntity* entity, AttributeControl* control, const SightShell* shell)
    : CAttributePart(entity, control, shell) {
  std::fill(std::begin(m_aucGroups), std::end(m_aucGroups), kSightGroupFree);
  if (shell != nullptr) {
    // Bit 0 of the shell's flags switches the part off: Step goes idle before it marks anything.
    m_ucDisabled = static_cast<BYTE>(shell->dwFlags & 1u);
    for (int bit = 0; bit < 32; ++bit)
      if ((shell->dwFlags & (1u << bit)) != 0) m_Flags.Add(bit);
    // An eye height of exactly 1.0 is replaced by 1.5; other values are taken as they are.
    m_fHeightFactor = shell->fEyeHeight == 1.0f ? 1.5f : shell->fEyeHeight;
    // A radius of 7.2 becomes 7.6995 and rounds to 8, while 7.0 stays 7. A footprint 3 wide adds 3
    // / 2 = 1, so 7.2 ends as a range of 9.
    m_lSightRange = SightPartRoundUp(shell->fRadius) + HalfFootprint();
    // 0 means no marker for the other level, so the footprint is not added to it; otherwise
    // UpdateView would create that marker.
    m_lLevelRange = shell->fLevelRadius != 0.0f ? SightPartRoundUp(shell->fLevelRadius) + HalfFootprint() : 0;
  }
  // Must follow the flag loop, because the share-all bit decides which players are added.
  RebuildSightGroups();
  UpdateFadeFlag();
  m_ucRevealing = (m_Flags.dwBits & kSightFadeFlags) != 0 ? 1 : 0;
}

CSightPart::~CSightPart() { ReleaseRecords(); }

LONG CSightPart::HalfFootprint() const {
  const COnWorldAttribute* onWorld = m_pEntity != nullptr ? GetOnWorld(m_pEntity) : nullptr;
  const CGridShape* footprint = onWorld != nullptr ? onWorld->m_pFootprint : nullptr;
  return footprint != nullptr ? footprint->ucSizeX / 2 : 0;
}

namespace {

// The count of a list of marked cells (at most kSightSavedMarkLimit).
DWORD SerializeSightMarkCount(CWorldStream& stream, const std::vector<SSightSavedMark>& marks) {
  DWORD count = static_cast<DWORD>(marks.size());
  if (!stream.IsWriting()) return ReadSavedCount(stream, kSightSavedMarkBytes, kSightSavedMarkLimit);
  stream.SerializeU32(count);
  return count;
}

// The entries of a list of marked cells (of the part of the octants'
// tables past the fast ranges, for the marker's range).
void SerializeSightMarkEntries(CWorldStream& stream, const SSightSavedMarks& marker, std::vector<SSightSavedMark>& marks) {
  // The tables are needed only to check what is read. If there are none, the octant number and the
  // bits are still checked but the index is not.
  const SSightOctant* octants = stream.IsWriting() ? nullptr : GetSightOctants();
  for (SSightSavedMark& mark : marks) {
    stream.SerializeU16(mark.index);
    stream.SerializeU8(mark.octant);
    stream.SerializeU8(mark.bits);
    if (stream.IsWriting()) continue;
    if (mark.octant >= kSightOctantCount || mark.bits == 0 ||
        (mark.bits & ~(kSightSavedSeen | kSightSavedDetected)) != 0)
      throw CXxxException(XXX_E_BADFORMAT);
    if (octants == nullptr) continue;
    // The octant number was checked above and the range by SerializeSightMarks, so both can be
    // used as indices here.
    const SSightOctant& octant = octants[mark.octant];
    if (mark.index < SightSavedMarksBegin(octant, marker.range, marker.fast[mark.octant]) ||
        mark.index >= octant.aiCount[marker.range])
      throw CXxxException(XXX_E_BADFORMAT);
  }
}

void SerializeSightMarks(CWorldStream& stream, SSightSavedMarks& marks) {
  stream.SerializeI16(marks.eyeX);
  stream.SerializeI16(marks.eyeY);
  stream.SerializeU8(marks.range);
  for (BYTE& fast : marks.fast) stream.SerializeU8(fast);
  const DWORD count = SerializeSightMarkCount(stream, marks.marks);
  // Has to come before the entries are read, since the range indexes the octant's count table. The
  // fast ranges are held to it too: with a range of 9, a fast range of 10 is refused.
  if (marks.range > kSightMaxRange) throw CXxxException(XXX_E_BADFORMAT);
  for (BYTE fast : marks.fast)
    if (fast > marks.range) throw CXxxException(XXX_E_BADFORMAT);
  marks.marks.resize(count);
  SerializeSightMarkEntries(stream, marks, marks.marks);
  // The levels carriers in view carry: per level its carrier, the shift
  // from the marker's cells to the level's, its marked cells.
  DWORD carried = static_cast<DWORD>(marks.carried.size());
  if (stream.IsWriting())
    stream.SerializeU32(carried);
  else
    carried = ReadSavedCount(stream, kSightSavedCarriedBytes, kSightSavedCarriedLimit);
  marks.carried.resize(carried);
  for (SSightSavedCarried& level : marks.carried) {
    level.carrier.Serialize(stream);
    stream.SerializeI16(level.shiftX);
    stream.SerializeI16(level.shiftY);
    // When writing, the returned count is the list's own size, so the resize changes nothing.
    level.marks.resize(SerializeSightMarkCount(stream, level.marks));
    // A carried level has no range of its own; its cells are checked against the ranges of the
    // marker that holds it.
    SerializeSightMarkEntries(stream, marks, level.marks);
  }
}

}  // namespace

void CSightPart::SerializePart(CWorldStream& stream) {
  // The locals start as copies of the members, so the same calls write them out or overwrite them.
  // A throw while reading therefore leaves the members untouched.
  DWORD range = static_cast<DWORD>(m_lSightRange);
  DWORD levelRange = static_cast<DWORD>(m_lLevelRange);
  DWORD keep = m_dwKeepAfterDeath;
  DWORD fadeIn = m_dwFadeInStart;
  DWORD fadeOut = m_dwFadeOutEnd;
  BYTE groups[kSightGroupCount];
  std::copy(std::begin(m_aucGroups), std::end(m_aucGroups), groups);
  BYTE marked = m_pViewMarker != nullptr ? 1 : 0;
  Vec3 centre = marked != 0 ? m_vMarkedCentre : Vec3{0.0f, 0.0f, 0.0f};
  stream.SerializeU32(range);
  stream.SerializeU32(levelRange);
  stream.SerializeU32(keep);
  stream.SerializeU32(fadeIn);
  stream.SerializeU32(fadeOut);
  for (BYTE& group : groups) stream.SerializeU8(group);
  stream.SerializeU8(marked);
  stream.SerializeFloat(centre.x);
  stream.SerializeFloat(centre.y);
  stream.SerializeFloat(centre.z);
  if (!stream.IsWriting() &&
      (marked > 1 || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)))
    throw CXxxException(XXX_E_BADFORMAT);
  // A fade out ends within its length after the frame it began on.
  CheckSavedFrameAhead(stream, fadeOut, kSightFadeOutFrames);
  std::vector<SSightSavedMarks> markers;
  if (marked != 0) {
    BYTE count = 0;
    if (stream.IsWriting()) {
      markers.push_back(m_pViewMarker->SaveMarks());
      if (m_pLevelMarker != nullptr) markers.push_back(m_pLevelMarker->SaveMarks());
      count = static_cast<BYTE>(markers.size());
    }
    stream.SerializeU8(count);
    if (count < 1 || count > 2) throw CXxxException(XXX_E_BADFORMAT);
    // Changes nothing when writing; when reading it makes room for the markers. The view's marker
    // comes first and the other level's second, and MarkLoadedView relies on that order.
    markers.resize(count);
    for (SSightSavedMarks& marks : markers) SerializeSightMarks(stream, marks);
  }
  if (stream.IsWriting()) return;
  // Read whole and checked before the part changes.
  // The marks were made for the groups the record replaces.
  ReleaseRecords();
  m_lSightRange = static_cast<LONG>(range);
  m_lLevelRange = static_cast<LONG>(levelRange);
  m_dwKeepAfterDeath = keep;
  m_dwFadeInStart = fadeIn;
  m_dwFadeOutEnd = fadeOut;
  std::copy(std::begin(groups), std::end(groups), m_aucGroups);
  // The marks are only stored here. MarkLoadedView has to run before Step gets past its idle test,
  // because Step discards them there.
  m_LoadedMarks = std::move(markers);
  m_vLoadedCentre = centre;
  SetActionState(0);
}

void CSightPart::MarkLoadedView() {
  if (m_LoadedMarks.empty() || m_pEntity == nullptr) return;
  // The list is taken before the garrison and death tests, so an entity that fails them loses its
  // saved marks, and a second call finds nothing to do.
  const std::vector<SSightSavedMarks> marks = std::move(m_LoadedMarks);
  m_LoadedMarks.clear();
  if (SightPartGarrisoned(m_pEntity) || m_pEntity->DeadTime != 0) return;
  ReleaseRecords();
  // The markers mark what they had marked in the game that was saved, in
  // the order a marking goes (the view's, then the other level's).
  m_pViewMarker = std::make_unique<CSightMarker>(m_pEntity, 0);
  m_pViewMarker->RestoreMarks(marks[0]);
  if (marks.size() > 1) {
    // The saved marker count decides whether this marker exists, not m_lLevelRange as in
    // UpdateView.
    m_pLevelMarker = std::make_unique<CSightMarker>(m_pEntity, 1);
    m_pLevelMarker->RestoreMarks(marks[1]);
  }
  m_vMarkedCentre = m_vLoadedCentre;
}

void CSightPart::Dump(std::string& text) const {
  text += " sight range: " + std::to_string(m_lSightRange) + " level range: " + std::to_string(m_lLevelRange);
}

// Ends the wait that Step began on the move part. Values other than 0 and 2 leave the action state
// as it is.
void CSightPart::OnWaitEnd(CThinker*, DWORD_PTR value) {
  if (value == 0 || value == 2) SetActionState(0);
}

// Without a view marker, the next Step that gets as far as the distance test marks afresh wherever
// the entity stands. ClearMarks keeps the marker objects, so it does not have that effect.
void CSightPart::ReleaseRecords() {
  m_pViewMarker.reset();
  m_pLevelMarker.reset();
}

void CSightPart::ClearMarks() {
  if (m_pViewMarker != nullptr) m_pViewMarker->SightUnmarkAll();
  if (m_pLevelMarker != nullptr) m_pLevelMarker->SightUnmarkAll();
}

// The level marker is created only together with the view marker. If the level range leaves 0
// while a view marker exists, that shows only after ReleaseRecords.
void CSightPart::UpdateView() {
  if (SightPartGarrisoned(m_pEntity) || m_pEntity->DeadTime != 0) return;
  if (m_pViewMarker == nullptr) {
    m_pViewMarker = std::make_unique<CSightMarker>(m_pEntity, 0);
    if (m_lLevelRange != 0) m_pLevelMarker = std::make_unique<CSightMarker>(m_pEntity, 1);
  }
  m_pViewMarker->SightUpdate();
  if (m_pLevelMarker != nullptr) m_pLevelMarker->SightUpdate();
  m_vMarkedCentre = m_pEntity->fpCenterPos;
}

// For a garrisoned or dead entity this only withdraws the marks, because UpdateView then returns
// at once.
void CSightPart::RemarkView() {
  // A second marker is withdrawn first: its level's marks and the view's
  // would otherwise be withdrawn and made in another order.
  if (m_pViewMarker == nullptr || m_pLevelMarker != nullptr || SightPartGarrisoned(m_pEntity) ||
      m_pEntity->DeadTime != 0)
    ClearMarks();
  UpdateView();
}

void CSightPart::Step() {
  SEntity* entity = m_pEntity;
  if (m_ucDisabled != 0 || entity->Owner == kSightNeverUpdatingSlot || SightPartGarrisoned(entity)) {
    SetIdle();
    return;
  }
  // A view a loaded record gave and no block load marked (the entity was
  // put back on its own) is marked afresh below.
  m_LoadedMarks.clear();
  const DWORD now = XxxGetGameServerFrame();
  if (entity->DeadTime != 0) {
    // The dead see no more: at once, or 120 frames after death with
    // keep-after-death (the part stays awake until then).
    const DWORD deathFrame = SightPartDeathFrame(entity);
    // With keep-after-death and a death at frame 1000, the view still stands at frame 1120 and is
    // released at 1121. Until then the return below skips SetIdle.
    if (m_dwKeepAfterDeath == 0 || now - deathFrame > kSightKeepAfterDeathFrames) {
      ReleaseRecords();
      SetIdle();
    }
    return;
  }
  // A missing marker or a change of world forces an update. It also skips the distance test, which
  // reads the marker's eye cell.
  bool farEnough = m_pViewMarker == nullptr || GetEntityWorld(entity) != m_pViewMarker->m_pWorld;
  const bool moving = g_pCAMove != nullptr && g_pCAMove->IsMoving(entity);
  if (!farEnough) {
    const float distance = SightPartCellDistance(SightPartCell(entity->fpCenterPos.x) - m_pViewMarker->m_sEyeX,
                                                 SightPartCell(entity->fpCenterPos.y) - m_pViewMarker->m_sEyeY);
    // A moving entity is marked less often: a distance of 1.5 cells is enough when it stands still
    // but not while it moves.
    farEnough = distance >= (moving ? 2.0f : 1.0f);
  }
  if (farEnough) UpdateView();
  CAttributePart* move = g_pCAMove != nullptr ? g_pCAMove->GetPart(entity) : nullptr;
  if (move != nullptr && move != this)
    WaitFor(move);
  else
    SetIdle();
}

// Returns kSightGroupFree when the player was newly added, and the player itself when it was
// already listed or all 27 places are taken. The scan may end at the first free place because the
// list is kept without gaps.
BYTE CSightPart::AddSightGroup(BYTE player) {
  for (int i = 0; i < kSightGroupCount; ++i) {
    if (m_aucGroups[i] == player) return player;
    if (m_aucGroups[i] == kSightGroupFree) {
      // The markers go while the list still names the groups they marked for.
      ReleaseRecords();
      m_aucGroups[i] = player;
      SetActionState(0);
      return kSightGroupFree;
    }
  }
  return player;
}

void CSightPart::RemoveSightGroup(BYTE player) {
  if (player == kSightGroupFree || !HasSightGroup(player)) return;
  ReleaseRecords();
  for (BYTE& group : m_aucGroups)
    if (group == player) group = kSightGroupFree;
  SetActionState(0);
  // Closes the gap and keeps the order: taking 5 out of 3, 5, 7 leaves 3, free, 7, which becomes
  // 3, 7, free. The scans that stop at the first free place depend on this.
  std::stable_partition(std::begin(m_aucGroups), std::end(m_aucGroups),
                        [](BYTE group) { return group != kSightGroupFree; });
}

// Starts from an empty list, so a player added through AddSightGroup stays only if ownership,
// given vision or the share-all flag brings it back.
void CSightPart::RebuildSightGroups() {
  ReleaseRecords();
  std::fill(std::begin(m_aucGroups), std::end(m_aucGroups), kSightGroupFree);
  const BYTE owner = m_pEntity != nullptr ? m_pEntity->Owner : kSightGroupFree;
  for (int i = 0; i < kSightGroupCount; ++i)
    if (i == owner || PlayerGivesVision(owner, i) || (m_Flags.dwBits & kSightFlagShareAll) != 0)
      AddSightGroup(static_cast<BYTE>(i));
}

bool CSightPart::HasSightGroup(BYTE player) const {
  for (BYTE group : m_aucGroups) {
    if (group == kSightGroupFree) return false;
    if (group == player) return true;
  }
  return false;
}

// A level range of 0 stays 0, as it stands for no second marker. The new range is only stored;
// nothing is marked again here.
void CSightPart::AddRange(LONG delta) {
  m_lSightRange += delta;
  if (m_lLevelRange != 0) m_lLevelRange += delta;
}

// Takes whole cells and adds the half footprint as the constructor does: 8 cells with a footprint
// 3 wide give 9. The level range is not changed.
void CSightPart::SetSightRange(LONG cells) { m_lSightRange = cells + HalfFootprint(); }

// Must be called after the flag set changes, since GetFade and UpdateFade read this byte and not
// the flags.
void CSightPart::UpdateFadeFlag() { m_ucFades = (m_Flags.dwBits & kSightFadeFlags) != 0 ? 1 : 0; }

// A building site that has not started gives 1 whatever the flags say, and a part without fade
// flags gives 0. A fade in grows by 0.04 a frame: begun at frame 100, it is 0.4 at frame 110 and 1
// from frame 125.
float CSightPart::GetFade() const {
  if (g_pCAOnBuild != nullptr && g_pCAOnBuild->IsSiteNotStarted(m_pEntity)) return 1.0f;
  if (m_ucFades == 0) return 0.0f;
  const DWORD now = XxxGetGameServerFrame();
  float fade;
  if (m_dwFadeInStart != 0)
    fade = static_cast<float>(static_cast<LONG>(now - m_dwFadeInStart)) * 0.04f;
  else
    fade = 1.0f - static_cast<float>(static_cast<LONG>(now - m_dwFadeOutEnd)) * 0.033333f;
  // A fade in keeps counting past its 25 frames, so the value has to be capped at 1.
  return std::clamp(fade, 0.0f, 1.0f);
}

void CSightPart::UpdateFade() {
  if (m_ucFades == 0) return;
  const DWORD now = XxxGetGameServerFrame();
  // Read before the stamps change, because GetFade works from them.
  const float fade = GetFade();
  // A local slot outside the player range counts as not seeing the entity, and the visibility
  // lookup is skipped.
  const bool seen = g_ucLocalVisionSlot < kRelationPlayerCount && IsEntityVisibleToPlayer(m_pEntity, g_ucLocalVisionSlot);
  if (seen) {
    // A fade in that is already running keeps its stamp; setting it on every call would hold the
    // fade in place.
    if (m_dwFadeInStart != 0) return;
    // Sets the start back so the fade goes on from its present value: 0.4 at frame 200 gives 200 -
    // 10 = 190, from which GetFade again yields 0.4.
    m_dwFadeInStart = now - static_cast<DWORD>(XxxFloatToInt(fade * 25.0f));
    m_dwFadeOutEnd = 0;
    return;
  }
  if (m_dwFadeOutEnd != 0) return;
  m_dwFadeInStart = 0;
  m_dwFadeOutEnd = now + static_cast<DWORD>(XxxFloatToInt(fade * static_cast<float>(kSightFadeOutFrames))) - 1;
}
