/*
 * Describes a circular place on the map: its centre, the entities inside it and the ground
 * distance from it to a position. The distance comes from a table that the first GetGroundDistance
 * call builds and the object owns. The entity walk is a single query held in the object, so
 * StartQuery has to come before NextInQuery, and starting again drops the walk under way.
 * SerializeState writes only the table's timer; after a load that timer waits in the object until
 * the table is asked for again.
 */
#include "ai/campaign/AILocation.h"

#include <cmath>
#include <exception>

#include "ai/AIPlayerHolder.h"
#include "ai/analysis/AIMapDistance.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "ai/army/AIMassCenter.h"
#include "ai/objects/AISave.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/EntityWorldAccess.h"

namespace {
AI_DEFINE_CREATOR(g_AILocationCreator, CAILocation);

float GroundFailure(CAIPlayer* player, bool* reached) {
  *reached = false;
  if (player != nullptr) ++player->m_dwGroundDistanceFailures;
  return CAILocation::kGroundUnknown;
}
}  // namespace

CAILocation::CAILocation(const SAILocationEntry& entry)
    : m_fRadius(static_cast<float>(entry.iRadius / 2)), m_Centre(entry.mpPos) {}

CAILocation::CAILocation(const CAILocation& other)
    : CAIMassObject(other), m_fRadius(other.m_fRadius), m_Centre(other.m_Centre) {}

CAILocation& CAILocation::operator=(const CAILocation& other) {
  // Without this test, assigning a place to itself would end its own running walk.
  if (this == &other) return *this;
  EndQuery();
  m_fRadius = other.m_fRadius;
  m_Centre = other.m_Centre;
  return *this;
}

CAILocation::CAILocation(SAILoad, CXxxMemStream& stream) { SerializeState(stream); }

CAILocation::~CAILocation() {
  DeleteMapDistance();
  EndQuery();
}

void CAILocation::DeleteMapDistance() {
  if (m_pMapDistance != nullptr) m_pMapDistance->Delete();
  m_pMapDistance = nullptr;
}

float CAILocation::GetGroundDistance(CAIPlayer* player, const MapPos& pos, bool* reachable) {
  bool reached = false;
  float distance = kGroundUnknown;
  try {
    if (m_pMapDistance == nullptr) {
      const float range = m_fRadius + kGroundRangeExtra;
      CAIMapDistance* table = AINew<CAIMapDistance>(player, player, range);
      m_pMapDistance = table;
      table->SetTarget(m_Centre);
      if (m_bLoadedTimer != 0) {
        table->Start(m_adwLoadedTimer[0], range);
        table->m_Timer.m_dwLast = m_adwLoadedTimer[1];
        table->m_Timer.m_dwDelay = m_adwLoadedTimer[2];
        // The timer words are used up here. From now on the table's own timer is the one
        // SerializeState saves.
        m_bLoadedTimer = 0;
      } else {
        const DWORD spread = player != nullptr ? player->Random(kGroundRenewalSpread) : 0;
        table->Start(kGroundRenewal + spread, range);
      }
    }
    distance = m_pMapDistance->GetDistance(pos, &reached);
  } catch (const CXxxCException&) {
    distance = GroundFailure(player, &reached);
  } catch (const std::exception&) {
    distance = GroundFailure(player, &reached);
  }
  if (reachable != nullptr) *reachable = reached;
  return distance;
}

MapPos* CAILocation::GetMapPos(MapPos* out) const {
  *out = m_Centre;
  return out;
}

CellPos* CAILocation::xmGetPos(CellPos* out) const {
  *out = m_Centre.sp;
  return out;
}

void CAILocation::StartQuery() {
  EndQuery();
  // A radius of 4 walks the entities within 3.5.
  m_Query.StartAtPos(m_Centre, m_fRadius - 0.5f);
  m_bQuerying = true;
}

SEntity* CAILocation::NextInQuery() {
  if (!m_bQuerying) return nullptr;
  // A circle of no size holds nothing.
  if (m_fRadius - 0.5f < 0.0f) return nullptr;
  return m_Query.Next();
}

void CAILocation::EndQuery() {
  // Makes the call harmless when no walk runs, which StartQuery, the assignment and the destructor
  // rely on.
  if (!m_bQuerying) return;
  m_Query.End();
  m_bQuerying = false;
}

void CAILocation::SerializeState(CXxxMemStream& stream) {
  AISerializeMapPosition(stream, m_Centre);
  SerializeValue(stream, m_fRadius);
  // Checked on loading only. NaN and infinity fail isfinite; a radius of 0 passes.
  if (!stream.IsSaving() && !(std::isfinite(m_fRadius) && m_fRadius >= 0.0f)) throw CXxxException(XXX_E_BADFORMAT);
  BYTE hasTable = 0;
  DWORD timer[3] = {};
  if (stream.IsSaving()) {
    if (m_pMapDistance != nullptr) {
      hasTable = 1;
      timer[0] = m_pMapDistance->m_Timer.m_dwInterval;
      timer[1] = m_pMapDistance->m_Timer.m_dwLast;
      timer[2] = m_pMapDistance->m_Timer.m_dwDelay;
    } else if (m_bLoadedTimer != 0) {
      // A loaded timer whose table was never asked for is written back unchanged, so loading and
      // saving again does not lose it.
      hasTable = 1;
      for (int i = 0; i < 3; ++i) timer[i] = m_adwLoadedTimer[i];
    }
  }
  SerializeValue(stream, hasTable);
  if (hasTable > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (hasTable != 0)
    for (DWORD& word : timer) SerializeValue(stream, word);
  if (stream.IsSaving()) return;
  // The old table was built around the former centre, so it goes; the next GetGroundDistance
  // builds one around the centre just read.
  DeleteMapDistance();
  m_bLoadedTimer = hasTable;
  for (int i = 0; i < 3; ++i) m_adwLoadedTimer[i] = timer[i];
  if (stream.GetMode() == CXxxMemStream::kModeReadCreate) RemapEntityId(g_pLoadRemap, &m_Centre.eidMap);
}
