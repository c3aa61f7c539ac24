#include "ai/campaign/AILocation.h"

#include "ai/AIPlayerHolder.h"
#include "ai/army/AIMassCenter.h"
#include "ai/objects/AISave.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/EntityWorldAccess.h"

namespace {
AI_DEFINE_CREATOR(g_AILocationCreator, CAILocation);
}  // namespace

CAILocation::CAILocation(const SAILocationEntry& entry)
    : m_fRadius(static_cast<float>(entry.iRadius / 2)), m_Centre(entry.mpPos) {}

CAILocation::CAILocation(const CAILocation& other)
    : CAIMassObject(other), m_fRadius(other.m_fRadius), m_Centre(other.m_Centre) {}

CAILocation& CAILocation::operator=(const CAILocation& other) {
  if (this == &other) return *this;
  EndQuery();
  m_fRadius = other.m_fRadius;
  m_Centre = other.m_Centre;
  return *this;
}

CAILocation::CAILocation(SAILoad, CXxxMemStream& stream) { SerializeState(stream); }

CAILocation::~CAILocation() { EndQuery(); }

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
  if (!m_bQuerying) return;
  m_Query.End();
  m_bQuerying = false;
}

void CAILocation::SerializeState(CXxxMemStream& stream) {
  AISerializeMapPosition(stream, m_Centre);
  SerializeValue(stream, m_fRadius);
  if (stream.GetMode() == CXxxMemStream::kModeReadCreate) {
    RemapEntityId(g_pLoadRemap, &m_Centre.eidMap);
    m_pMapDistance = nullptr;
  }
}
