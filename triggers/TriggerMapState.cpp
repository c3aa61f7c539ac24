/*
 * Carries the physics box and the sight bonus of each map's world between the running game and a
 * stream. Saving goes from CollectTriggerMapState to WriteTriggerMapState; loading goes from
 * ReadTriggerMapState to ApplyTriggerMapState, with TriggerMapState as the plain value passed
 * between them. The reader checks map numbers against the maps the game holds, so those and their
 * worlds must exist before it runs.
 */
#include "triggers/TriggerMapState.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "triggers/TriggerMapBounds.h"
#include "world/map/Map.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

bool AllFinite(std::initializer_list<float> values) {
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

void WriteFloat(CXxxMemStream& stream, float value) { stream.Write(&value, 4); }

float ReadFloat(CXxxMemStream& stream) {
  float value = 0.0f;
  stream.Read(&value, 4);
  return value;
}

}  // namespace

TriggerMapState CollectTriggerMapState() {
  TriggerMapState state;
  if (g_pPhysicsBounds != nullptr) {
    state.bBox = true;
    state.box = *g_pPhysicsBounds;
  }
  for (DWORD number = 0; number < kTriggerMapStateMapLimit; ++number) {
    CMap* map = TriggerMapByNumber(static_cast<LONG>(number));
    if (map == nullptr) break;
    const CWorldAttribute* world = TriggerWorldOfMap(map);
    // A bonus of 0 is left out, because the reader rejects a stored 0 and ApplyTriggerMapState
    // gives 0 to maps without an entry.
    if (world != nullptr && world->m_fSightBonus != 0.0f) state.sight.emplace_back(number, world->m_fSightBonus);
  }
  return state;
}

void WriteTriggerMapState(CXxxMemStream& stream, const TriggerMapState& state) {
  BYTE tag = kTriggerMapStateTag;
  stream.Write(&tag, 1);
  BYTE box = state.bBox ? 1 : 0;
  stream.Write(&box, 1);
  if (state.bBox) {
    for (float value : {state.box.xmin, state.box.ymin, state.box.xmax, state.box.ymax}) WriteFloat(stream, value);
  }
  XxxWriteDword(stream, static_cast<DWORD>(state.sight.size()));
  for (const auto& [number, value] : state.sight) {
    XxxWriteDword(stream, number);
    WriteFloat(stream, value);
  }
}

bool TriggerMapStateFollows(const CXxxMemStream& stream) {
  // Peeks without moving the position; the remaining count is tested first so that an exhausted
  // stream is not indexed.
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kTriggerMapStateTag;
}

DWORD ReadTriggerMapState(CXxxMemStream& stream, TriggerMapState& state) {
  state = TriggerMapState();
  BYTE tag = 0;
  stream.Read(&tag, 1);
  if (tag != kTriggerMapStateTag) return XXX_E_BADFORMAT;
  BYTE box = 0;
  stream.Read(&box, 1);
  if (box > 1) return XXX_E_BADFORMAT;
  // Filled apart from `state`, so a failure halfway leaves the caller with an empty state.
  TriggerMapState read;
  read.bBox = box != 0;
  if (read.bBox) {
    read.box.xmin = ReadFloat(stream);
    read.box.ymin = ReadFloat(stream);
    read.box.xmax = ReadFloat(stream);
    read.box.ymax = ReadFloat(stream);
    if (!AllFinite({read.box.xmin, read.box.ymin, read.box.xmax, read.box.ymax})) return XXX_E_BADFORMAT;
  }
  const DWORD count = XxxReadDword(stream);
  if (count > kTriggerMapStateMapLimit) return XXX_E_BADFORMAT;
  // An entry takes 8 bytes, and the limit above keeps the product at 2048 or less, so it cannot
  // overflow.
  stream.EnsureReadable(count * 8u);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD number = XxxReadDword(stream);
    const float value = ReadFloat(stream);
    if (!read.sight.empty() && number <= read.sight.back().first) return XXX_E_BADFORMAT;
    if (number >= kTriggerMapStateMapLimit || TriggerWorldOfMap(TriggerMapByNumber(static_cast<LONG>(number))) == nullptr)
      return XXX_E_BADFORMAT;
    if (!std::isfinite(value) || value == 0.0f) return XXX_E_BADFORMAT;
    read.sight.emplace_back(number, value);
  }
  state = std::move(read);
  return XXX_OK;
}

void ApplyTriggerMapState(const TriggerMapState& state) {
  ClearPhysicsBounds();
  if (state.bBox) SetPhysicsBounds(state.box.xmin, state.box.ymin, state.box.xmax, state.box.ymax);
  std::size_t next = 0;
  for (DWORD number = 0; number < kTriggerMapStateMapLimit; ++number) {
    CMap* map = TriggerMapByNumber(static_cast<LONG>(number));
    if (map == nullptr) break;
    float value = 0.0f;
    // One cursor walks the entries beside the maps, which works only with rising numbers. Entries
    // (1, 0.5) and (3, 2.0) give maps 0 to 3 the values 0, 0.5, 0 and 2.0.
    if (next < state.sight.size() && state.sight[next].first == number) value = state.sight[next++].second;
    if (CWorldAttribute* world = TriggerWorldOfMap(map)) world->m_fSightBonus = value;
  }
}
