/*
 * Rebuilds curves from chunk payloads in memory and evaluates them. CCurveList::Load walks the
 * outer payload and hands each curve chunk to a new CCurve, whose own Load walks the inner chunks.
 * Both loads begin by clearing, so no old curves or points survive a reload. Counts found in the
 * data are capped by the bytes present before any storage is sized.
 */
#include "particles/effect/EffectCurve.h"

#include <cstring>

#include "particles/effect/EffectChunks.h"

float CCurve::Evaluate(float x) const {
  if (m_Points.empty()) return 0.0f;
  // Written as a negation so that a NaN argument also ends here; it would fail the comparisons
  // below.
  if (!(x < 1.0f)) return m_Points.back().y;
  if (x <= 0.0f) return m_Points.front().y;
  for (std::size_t i = 1; i < m_Points.size(); ++i) {
    const SCurvePoint& p1 = m_Points[i];
    if (p1.x < x) continue;
    const SCurvePoint& p0 = m_Points[i - 1];
    const float span = p1.x - p0.x;
    // Only a first point beyond the argument can meet a point at its own x.
    if (span == 0.0f) return p1.y;
    // With points (0, 0), (0.5, 2) and (1, 0), x = 0.25 stops at the second point: 0 + 0.25 / 0.5
    // * 2 = 1.
    return p0.y + (x - p0.x) / span * (p1.y - p0.y);
  }
  return m_Points.back().y;
}

// The id, the range and the used flag keep their values, so Load without a 'CRVD' chunk leaves
// them as they were.
void CCurve::Clear() {
  m_strName.clear();
  m_Points.clear();
  m_Points.shrink_to_fit();
  m_dwMode = 1;
  m_dwColour = 0xFF000000u;
}

void CCurve::SetRange(float xMin, float yMin, float xMax, float yMax) {
  m_fRange[0] = xMin;
  m_fRange[1] = yMin;
  m_fRange[2] = xMax;
  m_fRange[3] = yMax;
}

void CCurve::Load(const BYTE* pData, std::size_t size) {
  Clear();
  // The points a 'CRVP' may read: none before a 'CRVD' gives their count.
  std::size_t declaredPoints = 0;
  CEffectChunkWalk walk(pData, size);
  DWORD tag = 0;
  const BYTE* payload = nullptr;
  std::size_t chunkSize = 0;
  while (walk.Next(&tag, &payload, &chunkSize)) {
    if (tag == PARTICLE_TAG_CURVE_DATA) {
      // A short chunk gives the words it holds.
      DWORD words[4] = {m_dwId, m_dwColour, m_dwMode, static_cast<DWORD>(declaredPoints)};
      // A 10-byte chunk replaces the id and the colour; mode and count keep the values put in
      // beforehand.
      for (std::size_t i = 0; i < 4 && 4 * i + 4 <= chunkSize; ++i) words[i] = EffectChunkWord(payload + 4 * i);
      m_dwId = words[0];
      m_dwColour = words[1];
      m_dwMode = words[2];
      declaredPoints = words[3];
      // The range starts at byte 16, after the four words, so a full chunk has 32 bytes.
      for (std::size_t i = 0; i < 4 && 16 + 4 * i + 4 <= chunkSize; ++i) {
        m_fRange[i] = EffectChunkFloat(payload + 16 + 4 * i);
      }
    } else if (tag == PARTICLE_TAG_CURVE_NAME) {
      if (chunkSize == 0) continue;
      const void* zero = std::memchr(payload, 0, chunkSize);
      const std::size_t length =
          zero != nullptr ? static_cast<std::size_t>(static_cast<const BYTE*>(zero) - payload) : chunkSize;
      m_strName.assign(reinterpret_cast<const char*>(payload), length);
    } else if (tag == PARTICLE_TAG_CURVE_POINTS) {
      // A point takes 8 bytes: 5 declared points in a 20-byte chunk give 2.
      const std::size_t count = declaredPoints < chunkSize / 8 ? declaredPoints : chunkSize / 8;
      m_Points.assign(count, SCurvePoint{});
      for (std::size_t i = 0; i < count; ++i) {
        m_Points[i].x = EffectChunkFloat(payload + 8 * i);
        m_Points[i].y = EffectChunkFloat(payload + 8 * i + 4);
      }
    }
  }
}

void CCurveList::Clear() {
  m_Curves.clear();
  m_Curves.shrink_to_fit();
  m_iSelected = -1;
}

// The pointer is borrowed from the list and ends with Clear or Load.
CCurve* CCurveList::Find(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const std::unique_ptr<CCurve>& curve : m_Curves) {
    if (curve->GetName() == name) return curve.get();
  }
  return nullptr;
}

// The list holds pointers, so curves found earlier stay in place when it grows. Find dereferences
// each entry, so the curve must not be null.
int CCurveList::Add(std::unique_ptr<CCurve> curve) {
  m_Curves.push_back(std::move(curve));
  return GetCount() - 1;
}

void CCurveList::Load(const BYTE* pData, std::size_t size) {
  Clear();
  CEffectChunkWalk walk(pData, size);
  DWORD tag = 0;
  const BYTE* payload = nullptr;
  std::size_t chunkSize = 0;
  while (walk.Next(&tag, &payload, &chunkSize)) {
    if (tag == PARTICLE_TAG_CURVE_LIST) {
      if (chunkSize < 4) continue;
      const std::size_t count = EffectChunkWord(payload);
      if (chunkSize >= 8) m_lNextId = static_cast<LONG>(EffectChunkWord(payload + 4));
      // Every curve takes at least its 8-byte header.
      const std::size_t fits = size / 8;
      m_Curves.reserve(count < fits ? count : fits);
    } else if (tag == PARTICLE_TAG_CURVE) {
      auto curve = std::make_unique<CCurve>();
      curve->Load(payload, chunkSize);
      m_Curves.push_back(std::move(curve));
    }
  }
}
