#include "world/lights/StaticLightControl.h"

#include <algorithm>

#include "world/map/Map.h"

namespace {

constexpr DWORD kStaticLightFadeStep = 40;
constexpr LONG kStaticLightBlock = 8;
constexpr float kStaticLightBlockMargin = 128.0f;

bool StaticLightInReach(const MapLight& light, float x, float z, float margin) {
  const float dx = light.afPos[0] - x, dz = light.afPos[2] - z;
  return dx * dx + dz * dz <= margin + light.fMaxRadiusSq;
}

}  // namespace

StaticLightControl::StaticLightControl(CMap& map)
    : m_Map(map), m_iVertexWidth(map.m_iWidth + 1), m_iVertexHeight(map.m_iHeight + 1) {
  const std::size_t count = static_cast<std::size_t>(m_iVertexWidth) * m_iVertexHeight;
  m_Diffuse.assign(count, 0);
  m_Specular.assign(count, 0);
  m_iMemoryUsed = static_cast<int>(count * 8);
}

std::vector<MapLight>* StaticLightControl::MapLights() const {
  return m_Map.m_pStoredChunks != nullptr ? &m_Map.m_pStoredChunks->lights : nullptr;
}

std::size_t StaticLightControl::AddLight(const StaticLight& light) {
  m_Lights.push_back(light);
  m_Lights.back().ComputeDerived();
  return m_Lights.size() - 1;
}

void StaticLightControl::GatherLights(float x, float z, float margin, bool acceptRestricted) {
  m_Gathered.clear();
  if (std::vector<MapLight>* lights = MapLights())
    for (auto it = lights->rbegin(); it != lights->rend(); ++it)
      if (StaticLightInReach(*it, x, z, margin)) m_Gathered.push_back(&*it);
  for (const StaticLight& light : m_Lights) {
    if ((light.dwLightFlags & kStaticLightRestricted) != 0 && !acceptRestricted) continue;
    if (StaticLightInReach(light.core, x, z, margin)) m_Gathered.push_back(&light.core);
  }
}

void StaticLightControl::GatherLightsForTerrain(float x, float z, float margin) { GatherLights(x, z, margin, true); }

void StaticLightControl::RelightVertexBlock(LONG bx, LONG by, LONG columns, LONG rows) {
  GatherLightsForTerrain(static_cast<float>(bx + 4), -static_cast<float>(by + 4), kStaticLightBlockMargin);
  for (LONG r = by; r < by + rows; ++r)
    for (LONG c = bx; c < bx + columns; ++c) {
      const std::size_t index = static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * m_iVertexWidth;
      if (m_Gathered.empty()) {
        m_Diffuse[index] = 0;
        m_Specular[index] = 0;
        continue;
      }
      const SMapVertex* vertex = m_Map.GetVertex(c, r);
      const Vec3 n = UnpackNormal(vertex->aNormal);
      const float normal[3] = {n.x, n.y, n.z};
      const float point[3] = {static_cast<float>(c), vertex->fHeight, -static_cast<float>(r)};
      float diffuse[3] = {0.0f, 0.0f, 0.0f};
      float specular[3] = {0.0f, 0.0f, 0.0f};
      for (const MapLight* light : m_Gathered) AccumulateLight(*light, point, normal, diffuse, specular);
      m_Diffuse[index] = PackLightColor(diffuse);
      m_Specular[index] = PackLightColor(specular);
    }
}

void StaticLightControl::RelightVertices(LONG x0, LONG y0, LONG x1, LONG y1) {
  // The vertices lit are those inside the rectangle shrunk by one, but for
  // its last row and column; the grids bound them as well.
  x0 = std::max<LONG>(x0 + 1, 0);
  y0 = std::max<LONG>(y0 + 1, 0);
  x1 = std::min<LONG>(x1 - 1, m_Map.m_iWidth);
  y1 = std::min<LONG>(y1 - 1, m_Map.m_iHeight);
  if (x0 > x1 || y0 > y1) return;
  if (m_Map.m_pVertices != nullptr && m_Map.m_pCells != nullptr) m_Map.RecalcNormals({x0, y0, x1, y1}, 0);
  for (LONG by = y0; by < y1; by += kStaticLightBlock)
    for (LONG bx = x0; bx < x1; bx += kStaticLightBlock)
      RelightVertexBlock(bx, by, std::min(kStaticLightBlock, x1 - bx), std::min(kStaticLightBlock, y1 - by));
}

void StaticLightControl::Relight(LightRect rect, LONG margin) {
  rect.WidenAndClamp(margin, m_Map.m_iWidth, m_Map.m_iHeight);
  if (rect.IsEmpty()) return;
  RelightVertices(rect.x0, rect.y0, rect.x1, rect.y1);
}

void StaticLightControl::RecalcWithProgress(const ProgressCallback& progress) {
  m_Progress = progress;
  if (m_Progress) m_Progress(0.0f);
  if (std::vector<MapLight>* lights = MapLights())
    for (MapLight& light : *lights) light.ComputeDerived();
  RelightVertices(2, 2, m_Map.m_iWidth - 1, m_Map.m_iHeight - 1);
  if (m_Progress) m_Progress(0.25f);
  m_Progress = nullptr;
}

bool StaticLightControl::Update(DWORD now) {
  if (now - m_dwLastFadeUpdate < kStaticLightFadeStep) return false;
  m_dwLastFadeUpdate = now;
  LightRect rect;
  bool seen = false;
  for (std::size_t i = 0; i < m_Lights.size();) {
    StaticLight& light = m_Lights[i];
    if (light.dwFadeType == kStaticLightSteady) {
      ++i;
      continue;
    }
    seen = true;
    rect.Include(light.core);
    const DWORD elapsed = now - light.dwFadeStartTime;
    float f = static_cast<float>(elapsed) / static_cast<float>(light.dwFadeTime);
    if (!(f < 1.0f)) f = 1.0f;
    if (light.dwFadeType == kStaticLightFadingOut) f = 1.0f - f;
    light.core.SetStrength(f);
    if (elapsed > light.dwFadeTime) {
      if (light.dwFadeType == kStaticLightFadingOut) {
        m_Lights.erase(m_Lights.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      light.dwFadeType = kStaticLightSteady;
    }
    ++i;
  }
  if (!seen) return false;
  Relight(rect, 1);
  return true;
}

void StaticLightControl::RemoveRestrictedLights() {
  std::erase_if(m_Lights, [](const StaticLight& light) { return (light.dwLightFlags & kStaticLightRestricted) != 0; });
}

void StaticLightControl::FadeOutEntityLights(const EntityId& entity, DWORD now) {
  for (StaticLight& light : m_Lights) {
    if (!light.eid.SameEntity(entity) || (light.dwLightFlags & kStaticLightFading) == 0) continue;
    light.dwFadeType = kStaticLightFadingOut;
    light.dwFadeStartTime = now;
  }
}

bool StaticLightControl::RemoveEntityLights(const EntityId& entity, bool relight) {
  LightRect rect;
  bool removed = false;
  std::erase_if(m_Lights, [&](const StaticLight& light) {
    if (!light.eid.SameEntity(entity)) return false;
    rect.Include(light.core);
    removed = true;
    return true;
  });
  if (removed && relight) Relight(rect, 2);
  return removed;
}

void DestroyStaticLightControl(StaticLightControl*& control) {
  delete control;
  control = nullptr;
}

StaticLightControl& GetStaticLightControl(CMap& map) {
  if (map.m_pStaticLights == nullptr) map.m_pStaticLights = new StaticLightControl(map);
  return *map.m_pStaticLights;
}

void RecalculateAllStaticLights(CMap* firstMap) {
  for (CMap* map = firstMap; map != nullptr; map = map->m_pNextMap) GetStaticLightControl(*map).RecalcWithProgress(nullptr);
}
