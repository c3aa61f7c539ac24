/*
 * Lights one map's terrain from two sources, the lights stored with the map and the list held in
 * m_Lights, and steps, saves and loads the lights that are fading. Changes to lights end in
 * Relight, which turns the rectangle they reach into relit vertices and then relit entities. Both
 * steps refill the shared m_Gathered list with pointers into the two light lists, so a gathering
 * holds only until one of those lists changes. Update drives the waiting entities and the fades
 * frame by frame, while RecalcWithProgress does the whole map in one go.
 */
#include "world/lights/StaticLightControl.h"

#include <algorithm>

#include "files/PropertyArchive.h"
#include "world/map/Map.h"
#include "world/math/WorldStream.h"

namespace {

constexpr DWORD kStaticLightFadeStep = 40;
constexpr LONG kStaticLightBlock = 8;
constexpr float kStaticLightBlockMargin = 128.0f;
constexpr int kStaticLightStreamWrite = 1;
constexpr int kStaticLightStreamRead = 0;

// The id is stored as the raw bytes its own Serialize writes, so StaticLightReadId must run the
// same Serialize over them to get it back.
void StaticLightWriteId(IPropertyArchive& ar, DWORD id, const char* key, EntityId eid) {
  CWorldStream stream(kStaticLightStreamWrite);
  eid.Serialize(stream);
  ar.WriteData(id, key, stream.GetBuffer().data(), static_cast<DWORD>(stream.GetBuffer().size()));
}

EntityId StaticLightReadId(IPropertyArchive& ar) {
  BYTE bytes[8] = {};
  ar.ReadData(bytes, sizeof(bytes));
  CWorldStream stream(kStaticLightStreamRead, bytes, sizeof(bytes));
  EntityId eid;
  eid.Serialize(stream);
  return eid;
}

// Measures on the ground plane only, leaving height out. The margin is added to the squared
// radius, so it is itself a squared distance: with a radius of 10 and a margin of 128, a light is
// taken up to a squared distance of 228, about 15 cells.
bool StaticLightInReach(const MapLight& light, float x, float z, float margin) {
  const float dx = light.afPos[0] - x, dz = light.afPos[2] - z;
  return dx * dx + dz * dz <= margin + light.fMaxRadiusSq;
}

}  // namespace

StaticLightControl::StaticLightControl(CMap& map)
    : m_Map(map), m_iVertexWidth(map.m_iWidth + 1), m_iVertexHeight(map.m_iHeight + 1) {
  // Vertices outnumber cells by one on each side: 64 x 64 cells give 65 x 65 = 4225 vertices. At
  // two 4-byte colours per vertex that counts as 33800 bytes.
  const std::size_t count = static_cast<std::size_t>(m_iVertexWidth) * m_iVertexHeight;
  m_Diffuse.assign(count, 0);
  m_Specular.assign(count, 0);
  m_iMemoryUsed = static_cast<int>(count * 8);
}

std::vector<MapLight>* StaticLightControl::MapLights() const {
  return m_Map.m_pStoredChunks != nullptr ? &m_Map.m_pStoredChunks->lights : nullptr;
}

// The derived values are computed on the stored copy, because the reach test reads fMaxRadiusSq.
// Appending may move the whole list, so pointers gathered earlier must not be used afterwards, and
// the index holds only until a light is erased.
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
  // Rows run towards negative z, so a block starting at column 8, row 8 is gathered around x 12, z
  // -12. One gathering serves all vertices of the block.
  GatherLightsForTerrain(static_cast<float>(bx + 4), -static_cast<float>(by + 4), kStaticLightBlockMargin);
  for (LONG r = by; r < by + rows; ++r)
    for (LONG c = bx; c < bx + columns; ++c) {
      const std::size_t index = static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * m_iVertexWidth;
      // With no light in reach the zeros still have to be written, or the vertex would keep the
      // colour of a light that has gone.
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
  // The far edge is exclusive in the loops below: corners 2 and 10 become 3 and 9, and vertices 3
  // to 8 are lit.
  if (x0 > x1 || y0 > y1) return;
  // Normals come first because RelightVertexBlock reads them from the vertices.
  if (m_Map.m_pVertices != nullptr && m_Map.m_pCells != nullptr) m_Map.RecalcNormals({x0, y0, x1, y1}, 0);
  // The last block of a row or column is cut to what is left, so 20 vertices are done as 8, 8 and
  // 4 and nothing past the rectangle is written.
  for (LONG by = y0; by < y1; by += kStaticLightBlock)
    for (LONG bx = x0; bx < x1; bx += kStaticLightBlock)
      RelightVertexBlock(bx, by, std::min(kStaticLightBlock, x1 - bx), std::min(kStaticLightBlock, y1 - by));
}

void StaticLightControl::Relight(LightRect rect, LONG margin) {
  rect.WidenAndClamp(margin, m_Map.m_iWidth, m_Map.m_iHeight);
  if (rect.IsEmpty()) return;
  RelightVertices(rect.x0, rect.y0, rect.x1, rect.y1);
  RelightEntitiesInRect(rect.x0, rect.y0, rect.x1, rect.y1);
}

void StaticLightControl::RecalcWithProgress(const ProgressCallback& progress) {
  m_Progress = progress;
  if (m_Progress) m_Progress(0.0f);
  if (std::vector<MapLight>* lights = MapLights())
    for (MapLight& light : *lights) light.ComputeDerived();
  // The editor moves lit entities: their lights follow, and the ground's
  // light is gathered afresh.
  if constexpr (kXxxEditorBuild) RefreshEntityLightPositions();
  // RelightVertices takes one more off each side and leaves out the far edge, so on a map 64 cells
  // wide columns 3 to 61 of 0 to 64 are lit.
  const LONG x0 = 2, y0 = 2, x1 = m_Map.m_iWidth - 1, y1 = m_Map.m_iHeight - 1;
  // Waiting entities go first, so that their lights are already in the list when the vertices
  // gather.
  ProcessPending(false);
  if constexpr (kXxxEditorBuild) {
    // Vertices outside the pass below would otherwise keep their old colours.
    std::fill(m_Diffuse.begin(), m_Diffuse.end(), 0u);
    std::fill(m_Specular.begin(), m_Specular.end(), 0u);
  }
  RelightVertices(x0, y0, x1, y1);
  if (m_Progress) m_Progress(0.25f);
  RelightEntitiesInRect(x0, y0, x1, y1);
  m_Progress = nullptr;
}

bool StaticLightControl::Update(DWORD now) {
  const bool took = ProcessPending(true);
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms,
  // still under the step.
  if (now - m_dwLastFadeUpdate < kStaticLightFadeStep) return took;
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
    // The reach is noted before the light can be erased below, so the area of a light that ends is
    // relit without it.
    rect.Include(light.core);
    const DWORD elapsed = now - light.dwFadeStartTime;
    float f = static_cast<float>(elapsed) / static_cast<float>(light.dwFadeTime);
    // Written as a negation so that NaN counts as finished too: a fade time of 0 with nothing
    // elapsed divides 0 by 0. With 100 of 400 ms elapsed, f is 0.25 fading in and 0.75 fading out.
    if (!(f < 1.0f)) f = 1.0f;
    if (light.dwFadeType == kStaticLightFadingOut) f = 1.0f - f;
    light.core.SetStrength(f);
    if (elapsed > light.dwFadeTime) {
      if (light.dwFadeType == kStaticLightFadingOut) {
        m_Lights.erase(m_Lights.begin() + static_cast<std::ptrdiff_t>(i));
        // The next light has moved into slot i, so the index stays, and the reference to the
        // erased light must not be used any more.
        continue;
      }
      light.dwFadeType = kStaticLightSteady;
    }
    ++i;
  }
  if (!seen) return took;
  // All fades have stepped by now, so one relight of their common rectangle covers them.
  Relight(rect, 1);
  return true;
}

void StaticLightControl::RemoveRestrictedLights() {
  // Nothing is relit here: the grids and model colours keep the dropped lights until a later
  // relight.
  std::erase_if(m_Lights, [](const StaticLight& light) { return (light.dwLightFlags & kStaticLightRestricted) != 0; });
}

void StaticLightControl::FadeOutEntityLights(const EntityId& entity, DWORD now) {
  for (StaticLight& light : m_Lights) {
    if (!light.eid.SameEntity(entity) || (light.dwLightFlags & kStaticLightFading) == 0) continue;
    // Update does the rest: it starts from full strength at this time, lowers it and erases the
    // light once the fade time has passed.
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
  // This must follow the erasing, or the gathering would find the old lights again. Without
  // relight the grids stay as they are and the caller has to see to them.
  if (removed && relight) Relight(rect, 2);
  return removed;
}

void DestroyStaticLightControl(StaticLightControl*& control) {
  delete control;
  // The cleared pointer lets GetStaticLightControl make a new control if it is asked again.
  control = nullptr;
}

StaticLightControl& GetStaticLightControl(CMap& map) {
  if (map.m_pStaticLights == nullptr) map.m_pStaticLights = new StaticLightControl(map);
  return *map.m_pStaticLights;
}

void RecalculateAllStaticLights(CMap* firstMap) {
  for (CMap* map = firstMap; map != nullptr; map = map->m_pNextMap) GetStaticLightControl(*map).RecalcWithProgress(nullptr);
}

bool StaticLightControl::HasSavedState() const {
  if (!m_Pending.empty() || !m_Building.empty()) return true;
  for (const StaticLight& light : m_Lights)
    if (light.dwFadeType != kStaticLightSteady) return true;
  return false;
}

void StaticLightControl::WriteState(IPropertyArchive& ar) const {
  ar.BeginBlock(100, "StaticLightControl");
  // The map id has to be the first entry, because ReadStaticLightState passes over anything that
  // comes before it has chosen a map's control.
  ar.WriteUInt32(100, "Map_UniqueId", m_Map.m_dwMapId);
  for (const EntityId& eid : m_Pending) StaticLightWriteId(ar, 110, "PreEntity_EntityId", eid);
  for (const EntityId& eid : m_Building) StaticLightWriteId(ar, 120, "BLEntity_EntityId", eid);
  for (const StaticLight& light : m_Lights) {
    // Steady lights are not saved, only those in the middle of a fade.
    if (light.dwFadeType == kStaticLightSteady) continue;
    ar.BeginBlock(200, "StaticLightControl");
    StaticLightWriteId(ar, 100, "EntityId", light.eid);
    ar.WriteFloat(400, "Light_Pos_x", light.core.afPos[0]);
    ar.WriteFloat(500, "Light_Pos_y", light.core.afPos[1]);
    ar.WriteFloat(600, "Light_Pos_z", light.core.afPos[2]);
    ar.WriteFloat(700, "Light_MinRadius", light.core.fMinRadius);
    ar.WriteFloat(800, "Light_MaxRadius", light.core.fMaxRadius);
    ar.WriteUInt32(900, "Light_Diffuse", light.core.dwDiffuse);
    ar.WriteUInt32(1000, "Light_Specular", light.core.dwSpecular);
    ar.WriteUInt32(1100, "LightFlags", light.dwLightFlags);
    ar.WriteUInt8(1200, "FadeType", static_cast<BYTE>(light.dwFadeType));
    ar.WriteUInt32(1300, "FadeStartTime", light.dwFadeStartTime);
    ar.WriteUInt32(1400, "FadeTime", light.dwFadeTime);
    ar.EndBlock();
  }
  ar.EndBlock();
}

void StaticLightControl::ReadSavedLight(IPropertyArchive& ar) {
  StaticLight light;
  // Fields are matched by id, so their order is free, unknown ones are skipped and absent ones
  // keep the defaults of StaticLight. Id 0 ends the block.
  for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
    switch (id) {
      case 100: light.eid = StaticLightReadId(ar); break;
      case 400: light.core.afPos[0] = ar.ReadFloat(); break;
      case 500: light.core.afPos[1] = ar.ReadFloat(); break;
      case 600: light.core.afPos[2] = ar.ReadFloat(); break;
      case 700: light.core.fMinRadius = ar.ReadFloat(); break;
      case 800: light.core.fMaxRadius = ar.ReadFloat(); break;
      case 900: light.core.dwDiffuse = ar.ReadUInt32(); break;
      case 1000: light.core.dwSpecular = ar.ReadUInt32(); break;
      case 1100: light.dwLightFlags = ar.ReadUInt32(); break;
      case 1200: light.dwFadeType = ar.ReadUInt8(); break;
      case 1300: light.dwFadeStartTime = ar.ReadUInt32(); break;
      case 1400: light.dwFadeTime = ar.ReadUInt32(); break;
      default: ar.Skip(); break;
    }
  }
  // Nothing is relit at this point; a light still marked as fading brings its area up to date at
  // the next fade step of Update.
  AddLight(light);
}

void WriteStaticLightState(CMap* firstMap, IPropertyArchive& ar, bool skip) {
  if (skip) return;
  for (CMap* map = firstMap; map != nullptr; map = map->m_pNextMap)
    if (map->m_pStaticLights != nullptr && map->m_pStaticLights->HasSavedState()) map->m_pStaticLights->WriteState(ar);
}

void ReadStaticLightState(CMap* firstMap, IPropertyArchive* ar) {
  if (ar == nullptr) return;
  for (DWORD id = ar->ReadNextId(); id != 0; id = ar->ReadNextId()) {
    if (id != 100) {
      ar->Skip();
      continue;
    }
    StaticLightControl* control = nullptr;
    for (DWORD child = ar->ReadNextId(); child != 0; child = ar->ReadNextId()) {
      if (child == 100) {
        const DWORD mapId = ar->ReadUInt32();
        // Reset before the search, so that an id matching no map makes the following entries be
        // skipped instead of going to the map chosen before.
        control = nullptr;
        for (CMap* map = firstMap; map != nullptr; map = map->m_pNextMap)
          if (map->m_dwMapId == mapId) {
            control = &GetStaticLightControl(*map);
            break;
          }
      } else if (control != nullptr && child == 110) {
        control->GetPending().push_back(StaticLightReadId(*ar));
      } else if (control != nullptr && child == 120) {
        control->GetBuilding().push_back(StaticLightReadId(*ar));
      } else if (control != nullptr && child == 200) {
        control->ReadSavedLight(*ar);
      } else {
        ar->Skip();
      }
    }
  }
}
