// The static lights of entities: the lights their models define, the
// colours baked into the models of lit entities, the lists of entities
// waiting for their lights, and what the visual entities tell the maps.
#include <algorithm>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Transform.h"
#include "engine/objects/W3Object.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/MapRectQuery.h"
#include "world/lights/StaticLightControl.h"
#include "world/lights/StaticLightGround.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/visual/W3Entity.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Entity types of these classes light their models with unrestricted
// lights only.
constexpr BYTE kStaticLightEntUnitClass = 1;
constexpr BYTE kStaticLightEntBuildingClass = 2;

// Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
float StaticLightEntFloat(DWORD bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// The order matters: null is ruled out first, and the effect link is asked for only after loading
// has succeeded. A model with an effect link gives no lights and takes no colours.
bool StaticLightEntModelReady(CW3Object* model) {
  return model != nullptr && !XxxFailed(model->EnsureLoaded()) && model->GetEffectLink() == nullptr;
}

// The light definitions of a model: its 36-byte records, nine words each.
std::vector<ModelLightDef> StaticLightEntDefs(CW3Object* model) {
  std::vector<ModelLightDef> defs;
  // An empty list can mean a model that is not ready as well as one without definitions; callers
  // treat both alike.
  if (!StaticLightEntModelReady(model)) return defs;
  for (const SW3Record36& record : model->GetModel().m_Records36) {
    ModelLightDef def;
    def.dwFlags = record.dwFirst;
    def.afOffset[0] = record.Position.x;
    def.afOffset[1] = record.Position.y;
    def.afOffset[2] = record.Position.z;
    // The record holds its last five values as plain words. The two radii are float bits and need
    // converting, while the colours and the fade time are taken as they are.
    def.fMinRadius = StaticLightEntFloat(record.adw[0]);
    def.fMaxRadius = StaticLightEntFloat(record.adw[1]);
    def.dwDiffuse = record.adw[2];
    def.dwSpecular = record.adw[3];
    def.dwFadeTime = record.adw[4];
    defs.push_back(def);
  }
  return defs;
}

// The control of the map a valid entity stands on; null otherwise.
StaticLightControl* StaticLightEntControlOf(const EntityId& id, SEntity** entity) {
  *entity = id.GetRecord();
  // The caller's pointer is already set here, so a null control can be told apart: a null entity
  // means a stale id, any other an entity that stands on no map.
  if (*entity == nullptr) return nullptr;
  CMap* map = StaticLightMapOf(*entity);
  return map != nullptr ? &GetStaticLightControl(*map) : nullptr;
}

template <class F>
void StaticLightEntEveryMap(CMap* firstMap, F&& f) {
  // Goes through GetStaticLightControl, so a map that had no control yet gets one.
  for (CMap* map = firstMap; map != nullptr; map = map->m_pNextMap) f(GetStaticLightControl(*map));
}

bool StaticLightEntEraseFirst(std::vector<EntityId>& list, const EntityId& id) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->SameEntity(id)) {
      // Erasing invalidates the iterator, hence the return straight after. Further entries of the
      // same entity stay in the list.
      list.erase(it);
      return true;
    }
  return false;
}

bool StaticLightEntReplaceFirst(std::vector<EntityId>& list, const EntityId& oldId, const EntityId& newId) {
  for (EntityId& entry : list)
    if (entry.SameEntity(oldId)) {
      // The new id takes over the old one's place, so its turn in the list does not change.
      entry = newId;
      return true;
    }
  return false;
}

// Start of the chain given to InstallStaticLightNotifications, held but not owned. While it is
// null, the loops over the maps do nothing.
CMap* g_pStaticLightEntMaps = nullptr;
// Between the start and the end of a rebuild of the visual entities, an
// announced entity is re-announced (its lights now, or once it is built).
bool g_bStaticLightEntRebuilding = false;

void StaticLightEntHook(int what, const CW3Entity* visual, bool seen) {
  // The codes are 0 for a visual that is gone, 1 and 3 for the start and end of a rebuild, and 2
  // for an announced visual. Only code 2 during a rebuild uses seen; outside one the entity is
  // simply queued.
  switch (what) {
    case 0:
      if (visual != nullptr) NotifyStaticLightsOfEntityGone(visual->m_Id);
      break;
    case 1: StaticLightsBeginUpdate(); break;
    case 2:
      if (visual == nullptr) break;
      if (g_bStaticLightEntRebuilding) {
        SetStaticLightsOfEntity(visual->m_Id, seen);
      } else {
        NotifyStaticLightsOfEntity(g_pStaticLightEntMaps, visual->m_Id);
      }
      break;
    case 3: StaticLightsEndUpdate(); break;
    default: break;
  }
}

}  // namespace

bool TakesStaticLight(const SEntity* entity) {
  // Null is answered with false, so callers can pass the result of a lookup unchecked and use the
  // entity once this has returned true.
  if (entity == nullptr) return false;
  const signed char kind = entity->Id.kind;
  return kind == kStaticLightKindBuilding || kind == kStaticLightKindObject ||
         (entity->dwFlags2 & kEntityTakesStaticLight) != 0;
}

CW3Object* StaticLightModelOf(const SEntity* entity) {
  if (entity == nullptr) return nullptr;
  if (const CW3Entity* visual = static_cast<const CW3Entity*>(entity->pVisual)) {
    const SW3EntityView* view = visual->m_pView;
    // If any link of this chain is missing, the type's default visual below is used instead.
    if (view != nullptr && view->pAnim != nullptr && view->pAnim->pObject != nullptr) return view->pAnim->pObject;
  }
  if (entity->pType == nullptr) return nullptr;
  const CW3ObjectInstance* first = entity->pType->vsDefault.GetFirst();
  return first != nullptr ? first->pObject : nullptr;
}

CMap* StaticLightMapOf(const SEntity* entity) {
  if (entity == nullptr) return nullptr;
  CWorldAttribute* world = GetEntityWorld(entity);
  return IsLiveWorld(world) ? GetPlacementMap(world) : nullptr;
}

// ---------------------------------------------------------------- lights of entities

namespace {
Vec3 StaticLightPositionOf(const SEntity* entity) {
  // The game keeps half cells; the editor places entities in cells and
  // lights them at their centre.
  if constexpr (kXxxEditorBuild)
    return {entity->fpCenterPos.x, entity->fpCenterPos.z, -entity->fpCenterPos.y};
  // The map's y becomes negative z and its z becomes the height: a position of (21, 10) in half
  // cells at height 3 gives (10.5, 3, -5).
  return {entity->fpPos.x * 0.5f, entity->fpPos.z, -(entity->fpPos.y * 0.5f)};
}
}  // namespace

void StaticLightControl::RefreshEntityLightPositions() {
  // Works through the list in runs of neighbouring lights with the same entity. It relies on
  // AddEntityLights appending an entity's permanent lights together and in the order of the
  // model's definitions, so the n-th permanent definition belongs to the n-th light of the run.
  for (std::size_t i = 0; i < m_Lights.size();) {
    const EntityId id = m_Lights[i].eid;
    SEntity* entity = id.GetRecord();
    std::size_t end = i;
    while (end < m_Lights.size() && m_Lights[end].eid.SameEntity(id)) ++end;
    // The lights of an entity that no longer exists stay where they are.
    if (entity != nullptr) {
      // The entity's lights in the order they were made from its model.
      std::size_t at = i;
      for (const ModelLightDef& def : StaticLightEntDefs(StaticLightModelOf(entity))) {
        if ((def.dwFlags & kStaticLightFading) != 0) continue;
        // The model may define more permanent lights than the run holds; going on would move
        // another entity's lights.
        if (at == end) break;
        const Vec3 p = StaticLightPositionOf(entity);
        StaticLight& light = m_Lights[at++];
        light.core.afPos[0] = p.x + def.afOffset[0];
        light.core.afPos[1] = p.y + def.afOffset[1];
        light.core.afPos[2] = p.z + def.afOffset[2];
      }
    }
    i = end;
  }
}

// Builds the light without storing it. The offset is added as it stands, not turned with the
// entity. The derived values are left to AddLight and the fade type to the caller, so the result
// must not be used for lighting before it has been added.
StaticLight StaticLightControl::LightOfDefinition(const SEntity* entity, const ModelLightDef& def) const {
  StaticLight light;
  light.dwLightFlags = def.dwFlags;
  light.eid = entity->Id;
  const Vec3 at = StaticLightPositionOf(entity);
  light.core.afPos[0] = at.x + def.afOffset[0];
  light.core.afPos[1] = at.y + def.afOffset[1];
  light.core.afPos[2] = at.z + def.afOffset[2];
  light.core.fMinRadius = def.fMinRadius;
  light.core.fMaxRadius = def.fMaxRadius;
  light.core.dwDiffuse = def.dwDiffuse;
  light.core.dwSpecular = def.dwSpecular;
  light.dwFadeTime = def.dwFadeTime;
  return light;
}

bool StaticLightControl::AddEntityLights(SEntity* entity) {
  if (!TakesStaticLight(entity)) return false;
  const std::vector<ModelLightDef> defs = StaticLightEntDefs(StaticLightModelOf(entity));
  // From here on the result is true, which says that the model has definitions, not that a
  // permanent light was added.
  if (defs.empty()) return false;
  LightRect rect;
  // An entity announced again keeps one set of permanent lights: the ones
  // it has are replaced, and the area they lit is relit with the new ones.
  std::erase_if(m_Lights, [&](const StaticLight& light) {
    if (!light.eid.SameEntity(entity->Id) || (light.dwLightFlags & kStaticLightFading) != 0) return false;
    // Taking in the old reach makes the relight cover both places when the entity has moved since
    // its lights were made.
    rect.Include(light.core);
    return true;
  });
  for (const ModelLightDef& def : defs) {
    if ((def.dwFlags & kStaticLightFading) != 0) continue;
    // The rectangle is fed from the stored light, whose values AddLight has derived, and the index
    // is looked up anew each time because appending can move the list.
    rect.Include(m_Lights[AddLight(LightOfDefinition(entity, def))].core);
  }
  // One relight after all the lights are in place, rather than one for each light.
  if (!rect.IsEmpty()) Relight(rect, 1);
  return true;
}

void StaticLightControl::SetEntityLightsFading(SEntity* entity, const EntityId& id, bool on, DWORD now) {
  if (!on) {
    // Fading out needs only the id, so it also works for an entity that no longer exists and is
    // passed as null.
    FadeOutEntityLights(id, now);
    return;
  }
  if (!TakesStaticLight(entity) || !entity->Id.SameEntity(id)) return;
  for (const ModelLightDef& def : StaticLightEntDefs(StaticLightModelOf(entity))) {
    if ((def.dwFlags & kStaticLightFading) == 0) continue;
    StaticLight light = LightOfDefinition(entity, def);
    light.dwFadeType = kStaticLightFadingIn;
    light.dwFadeStartTime = now;
    // No relight follows: the light is marked as fading, so the next fade step in Update sets its
    // strength and relights what it reaches.
    AddLight(light);
  }
}

// ---------------------------------------------------------------- waiting entities

void StaticLightControl::QueueEntity(SEntity* entity) {
  // Entries are not checked for duplicates. A second one only repeats work, since AddEntityLights
  // replaces the permanent lights it finds.
  if (!TakesStaticLight(entity) || StaticLightMapOf(entity) == nullptr) return;
  (entity->Id.kind == kStaticLightKindBuilding ? m_Building : m_Pending).push_back(entity->Id);
}

void StaticLightControl::OnEntityChanged(SEntity* entity, bool now) {
  if (!TakesStaticLight(entity)) return;
  if (now) {
    AddEntityLights(entity);
  } else {
    // The building list takes entities of other kinds here too. Without a building part they count
    // as complete, and ProcessPending passes them on at its next run.
    m_Building.push_back(entity->Id);
  }
}

void StaticLightControl::OnEntityRemoved(const EntityId& id, bool relight) {
  if constexpr (kXxxEditorBuild) {
    // The editor's lights may have moved since they were derived.
    if (FindEntityLighting(id) != nullptr)
      if (SEntity* entity = id.GetRecord())
        if (CMap* map = StaticLightMapOf(entity); map != nullptr && map->m_pStoredChunks != nullptr)
          for (MapLight& light : map->m_pStoredChunks->lights) light.ComputeDerived();
  }
  // An entity that has colours has been lit already, so the waiting lists are searched only for
  // one without them.
  if (FindEntityLighting(id) == nullptr) {
    StaticLightEntEraseFirst(m_Building, id);
    StaticLightEntEraseFirst(m_Pending, id);
  }
  // With relight set this goes through RelightEntitiesInRect, which can make or drop colour
  // records, so the record has to be looked up again afterwards.
  RemoveEntityLights(id, relight);
  // The relight may have lit the entity once more while it still stands on
  // the map; its colours go with its visual.
  if (FindEntityLighting(id) != nullptr) FreeEntityLighting(id.uqId);
}

void StaticLightControl::ReplaceWaitingEntity(const EntityId& oldId, const EntityId& newId) {
  // A record under the old id means its turn has passed, and the lists are left alone.
  if (FindEntityLighting(oldId) != nullptr) return;
  StaticLightEntReplaceFirst(m_Building, oldId, newId);
  StaticLightEntReplaceFirst(m_Pending, oldId, newId);
}

bool StaticLightControl::ProcessPending(bool incremental) {
  if constexpr (kXxxEditorBuild) {
    // The editor lights whatever waits, built or not, at the next flush.
    m_Pending.insert(m_Pending.end(), m_Building.begin(), m_Building.end());
    m_Building.clear();
  }
  for (std::size_t i = 0; i < m_Building.size();) {
    SEntity* entity = m_Building[i].GetRecord();
    if (entity == nullptr) {
      m_Building.erase(m_Building.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // An entity without a building part counts as complete. Progress comes in percent: 50 gives
    // 0.5, which is not above the share and keeps waiting, while 51 moves on.
    float built = 1.0f;
    if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetOnBuildPart(entity) != nullptr)
      built = g_pCAOnBuild->GetProgress(entity) / 100.0f;
    if (built > kStaticLightBuiltShare) {
      // The id is copied over before the erase, which shifts the next entry into slot i; that is
      // why the index is not advanced.
      m_Pending.push_back(m_Building[i]);
      m_Building.erase(m_Building.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  std::vector<EntityId> taken;
  if (incremental) {
    // Taken from the back, so the newest go first: of A to E waiting, E, D and C are lit in this
    // frame and B and A in the next.
    while (taken.size() < kStaticLightPendingPerFrame && !m_Pending.empty()) {
      taken.push_back(m_Pending.back());
      m_Pending.pop_back();
    }
  } else {
    taken.swap(m_Pending);
  }
  for (const EntityId& id : taken) {
    SEntity* entity = id.GetRecord();
    // A stale id is dropped but still counts as taken, so the function can return true without
    // having relit anything.
    if (entity == nullptr) continue;
    // With definitions, the relight of the area also reaches the entity's own model. Without them
    // the model still needs colours from the lights around it.
    if (!AddEntityLights(entity)) RelightEntity(entity);
  }
  return !taken.empty();
}

// ---------------------------------------------------------------- model colours

const EntityLighting* StaticLightControl::FindEntityLighting(const EntityId& id) const {
  // The map is keyed by uqId alone, so the whole id is compared as well; a record made for another
  // entity under the same key is not returned.
  const auto it = m_Entities.find(id.uqId);
  return it != m_Entities.end() && it->second.eid.SameEntity(id) ? &it->second : nullptr;
}

void StaticLightControl::FreePart(PartLighting& part) {
  // The reset below also sets dwBytes to 0, so freeing a part twice lowers the memory count only
  // once.
  m_iMemoryUsed -= static_cast<int>(part.dwBytes);
  part = PartLighting();
}

void StaticLightControl::FreeEntityLighting(DWORD key) {
  const auto it = m_Entities.find(key);
  if (it == m_Entities.end()) return;
  // Erasing the record would free the vectors but leave their bytes in m_iMemoryUsed, so the parts
  // are freed one by one first.
  for (PartLighting& part : it->second.Parts) FreePart(part);
  m_Entities.erase(it);
}

void StaticLightControl::RebuildColourSet(EntityLighting& record) {
  // Parts found later are appended at the end, so the order by part number has to be restored
  // here.
  std::sort(record.Parts.begin(), record.Parts.end(),
            [](const PartLighting& a, const PartLighting& b) { return a.iPart < b.iPart; });
  record.Entries.clear();
  // The entries point into the colour vectors of the parts, and the set points into the entries.
  // Any change to the parts or their colours therefore calls for a rebuild before the set is used
  // again.
  for (const PartLighting& part : record.Parts)
    record.Entries.push_back({part.iPart, 0, part.Diffuse.data(), part.Specular.data()});
  record.Set = {record.Entries.data(), static_cast<LONG>(record.Entries.size())};
}

bool StaticLightControl::ComputePart(CW3Object& model, LONG index, const D3DXMATRIX& world,
                                     const std::vector<float>& ground, PartLighting& out) {
  // The caller must have filled m_Gathered for this entity and set the model's animation frame.
  // The output is written in full even when the result is false, including dwBytes, so the memory
  // count is the caller's to keep.
  const CW3Mesh& mesh = model.GetModel().m_Meshes[static_cast<std::size_t>(index)];
  D3DXMATRIX matrix = world;
  // A part tied to a transform track is placed by that node first and by the entity's world matrix
  // after it; other parts use the world matrix alone.
  if (mesh.m_iTransformTrack >= 0)
    if (const D3DXMATRIX* node = model.EvalAnim(0, 0, mesh.m_iTransformTrack))
      D3DXMatrixMultiply(&matrix, node, &world);
  const std::size_t corners = mesh.m_Corners.size();
  out.iPart = index;
  out.dwBytes = static_cast<DWORD>(corners * 8);
  out.Diffuse.assign(corners, 0);
  out.Specular.assign(corners, 0);
  // Heights are stored per cell corner, one more than the cells in a row: with a width of 4 a row
  // has 5 values, and the pair (2, 3) reads index 2 + 3 * 5 = 17.
  const std::size_t row = static_cast<std::size_t>(mesh.m_iCellWidth) + 1;
  bool any = false;
  for (std::size_t c = 0; c < corners; ++c) {
    const std::size_t p = static_cast<std::size_t>(mesh.m_Corners[c].iPosition);
    const std::size_t n = static_cast<std::size_t>(mesh.m_Corners[c].iNormal);
    // Indices come from the model file: one outside its lists reads zero.
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
    if (p < mesh.m_Positions.size()) position = {mesh.m_Positions[p].x, mesh.m_Positions[p].y, mesh.m_Positions[p].z};
    if (n < mesh.m_Normals.size()) normal = {mesh.m_Normals[n].x, mesh.m_Normals[n].y, mesh.m_Normals[n].z};
    if (!ground.empty() && p < mesh.m_CellPairs.size()) {
      const std::size_t at = mesh.m_CellPairs[p].x + mesh.m_CellPairs[p].z * row;
      // The height is added before the transform, so the point that is lit is the raised one.
      if (at < ground.size()) position.y += ground[at];
    }
    D3DXVECTOR3 point, direction;
    D3DXVec3TransformCoord(&point, &position, &matrix);
    // Normals take only the turning and scaling of the matrix, not its translation.
    D3DXVec3TransformNormal(&direction, &normal, &matrix);
    const float at[3] = {point.x, point.y, point.z};
    const float towards[3] = {direction.x, direction.y, direction.z};
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    for (const MapLight* light : m_Gathered) AccumulateLight(*light, at, towards, diffuse, specular);
    out.Diffuse[c] = PackLightColor(diffuse);
    out.Specular[c] = PackLightColor(specular);
    any = any || out.Diffuse[c] != 0 || out.Specular[c] != 0;
  }
  return any;
}

void StaticLightControl::RelightEntity(SEntity* entity) {
  if (!TakesStaticLight(entity)) return;
  CW3Object* model = StaticLightModelOf(entity);
  // Returns before any record is touched, so colours made earlier stay when the model is not
  // ready.
  if (!StaticLightEntModelReady(model)) return;
  const Vec3 at = StaticLightPositionOf(entity);
  const float x = at.x, height = at.y, z = at.z;
  float fx = 0.0f, fy = 0.0f;
  if (const COnWorldAttribute* onWorld = GetOnWorld(entity); onWorld != nullptr && onWorld->m_pFootprint != nullptr) {
    fx = static_cast<float>(onWorld->m_pFootprint->ucSizeX);
    fy = static_cast<float>(onWorld->m_pFootprint->ucSizeY);
  }
  // The entity flag overrides the class, and an entity without a type accepts restricted lights as
  // well.
  bool acceptRestricted = true;
  if ((entity->dwFlags2 & kEntityTakesStaticLight) == 0 && entity->pType != nullptr)
    acceptRestricted = entity->pType->cType != kStaticLightEntUnitClass &&
                       entity->pType->cType != kStaticLightEntBuildingClass;
  // The margin is the square of half the footprint's diagonal: 4 x 6 gives 2 * 2 + 3 * 3 = 13.
  // Without a footprint it is 0. The gathering stays in m_Gathered for the ComputePart calls
  // below.
  GatherLights(x, z, (fx * 0.5f) * (fx * 0.5f) + (fy * 0.5f) * (fy * 0.5f), acceptRestricted);

  const DWORD key = entity->Id.uqId;
  auto it = m_Entities.find(key);
  // The colours are laid out for the corners of one particular model, so a changed model makes the
  // whole record useless.
  if (it != m_Entities.end() && it->second.pModel != model) {
    FreeEntityLighting(key);
    it = m_Entities.end();
  }
  if (m_Gathered.empty()) {
    if (it != m_Entities.end()) FreeEntityLighting(key);
    return;
  }

  const CW3ModelData& data = model->GetModel();
  // An existing record was made for this same model and so passed this test already.
  if (it == m_Entities.end())
    for (const CW3Mesh& mesh : data.m_Meshes)
      if (W3IsSkinned(mesh)) return;  // skinned models take no static light

  // The world transform of the model, turned and tilted like the entity.
  const float theta = entity->Dir, tilt = entity->HDir;
  // Looks up the angle half a turn on and negates the result, which gives the sine and cosine of
  // theta itself. At theta 0 the cosine of 180 degrees is -1, so cosine becomes 1 and the tilt
  // goes entirely into the first angle.
  const LONG step = XxxFloatToInt((theta + 180.0f) * kAngleStepsPerDegree) & kAngleMask;
  const float sine = -g_SinTable[step], cosine = -g_CosTable[step];
  const D3DXVECTOR3 angles(tilt * cosine, -theta, tilt * sine);
  const D3DXVECTOR3 centre(x, height, z);
  D3DXVECTOR3 scale(1.0f, 1.0f, 1.0f);
  if (entity->pType != nullptr) {
    const float* s = entity->pType->VisualObject.afScale;
    // The second and third factors change places, as y and z do in the position, because height is
    // y in the model's world.
    scale = {s[0], s[2], s[1]};
  }
  D3DXMATRIX world;
  W3MakeTransform(&world, &angles, &centre, &scale);
  // ComputePart evaluates transform tracks, so the frame is fixed first; otherwise the baked
  // colours would depend on the pose the model was last left in.
  model->SetAnimFrame(0, 0, 0);

  // Parts that follow the ground are raised by the ground's heights under
  // the model's footprint.
  GroundSample sample;
  const bool followsGround = model->GetCellGridWidth() != 0;
  if (followsGround)
    sample = SampleGround(m_Map, world._41, world._43, -theta, model->GetCellGridWidth(), model->GetCellGridHeight(),
                          model->GetCellGridCentreX(), model->GetCellGridCentreZ());
  // An empty result tells ComputePart to leave the part's height alone. The sample is taken once
  // and turned to the cell grid of each part that needs it.
  auto groundOf = [&](const CW3Mesh& mesh) {
    return followsGround && !mesh.m_CellPairs.empty() ? TurnGroundSample(sample, mesh.m_iCellWidth, mesh.m_iCellHeight)
                                                      : std::vector<float>();
  };

  EntityLighting fresh;
  // A new record is built outside the map, so an entity whose parts all stay dark never gets an
  // entry.
  EntityLighting& record = it != m_Entities.end() ? it->second : fresh;
  if (it == m_Entities.end()) {
    record.pModel = model;
    record.eid = entity->Id;
  }
  // The bit is set again only by a part that receives light; RelightEntitiesInRect frees records
  // that lack it.
  record.dwFlags &= ~kEntityLightingLit;
  const std::size_t partCount = data.m_Meshes.size();
  for (std::size_t i = 0; i < record.Parts.size();) {
    PartLighting& part = record.Parts[i];
    bool keep = part.iPart >= 0 && static_cast<std::size_t>(part.iPart) < partCount;
    if (keep) {
      // The old size is taken off before ComputePart overwrites dwBytes, and the new one is added
      // whatever the result. FreePart below can then subtract exactly what is counted.
      m_iMemoryUsed -= static_cast<int>(part.dwBytes);
      keep = ComputePart(*model, part.iPart, world, groundOf(data.m_Meshes[static_cast<std::size_t>(part.iPart)]), part);
      m_iMemoryUsed += static_cast<int>(part.dwBytes);
    }
    if (!keep) {
      FreePart(part);
      record.Parts.erase(record.Parts.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    record.dwFlags |= kEntityLightingLit;
    ++i;
  }
  // The second pass looks for parts without colours that light now reaches. Parts marked dark are
  // passed over, as are those the first pass has kept.
  for (std::size_t i = 0; i < partCount; ++i) {
    const CW3Mesh& mesh = data.m_Meshes[i];
    if ((mesh.m_dwFlags & W3_MESH_DARK) != 0) continue;
    const LONG index = static_cast<LONG>(i);
    if (std::any_of(record.Parts.begin(), record.Parts.end(), [&](const PartLighting& p) { return p.iPart == index; }))
      continue;
    PartLighting part;
    // A part that stays dark is discarded before its bytes are counted.
    if (!ComputePart(*model, index, world, groundOf(mesh), part)) continue;
    m_iMemoryUsed += static_cast<int>(part.dwBytes);
    record.Parts.push_back(std::move(part));
    record.dwFlags |= kEntityLightingLit;
  }
  if (record.Parts.empty()) {
    if (it != m_Entities.end()) FreeEntityLighting(key);
    return;
  }
  if (it == m_Entities.end()) it = m_Entities.emplace(key, std::move(fresh)).first;
  // Once the fresh record has been moved into the map, the reference taken above is an emptied
  // object, so the set is built from the map's entry.
  RebuildColourSet(it->second);
}

void StaticLightControl::RelightEntitiesInRect(LONG x0, LONG y0, LONG x1, LONG y1) {
  const SMapCellRect rect = {x0, y0, x1, y1};
  for (SEntity* entity : MapRectQuery(m_Map, &rect)) RelightEntity(entity);
  // The sweep covers all records of the map, not only those in the rectangle; the ones outside
  // keep the lit bit of their own last relight and so survive.
  for (auto it = m_Entities.begin(); it != m_Entities.end();) {
    if ((it->second.dwFlags & kEntityLightingLit) != 0) {
      ++it;
      continue;
    }
    for (PartLighting& part : it->second.Parts) FreePart(part);
    it = m_Entities.erase(it);
  }
}

void StaticLightControl::RecalcArea(const SMapCellRect* rect) {
  // The default runs to the last cell, not the last vertex. Only entities are relit here, the
  // terrain grids are not touched.
  const SMapCellRect r = rect != nullptr ? *rect : SMapCellRect{0, 0, m_Map.m_iWidth - 1, m_Map.m_iHeight - 1};
  RelightEntitiesInRect(r.x0, r.y0, r.x1, r.y1);
}

bool StaticLightControl::ApplyModelLighting(CW3Object* model, const EntityId& id) {
  if (model == nullptr) return false;
  // An effect is lit by nothing here and told nothing.
  if (!XxxFailed(model->EnsureLoaded()) && model->GetEffectLink() != nullptr) return false;
  const auto it = m_Entities.find(id.uqId);
  // Several entities can share a model, so the record must match the model and the full id.
  bool fits = it != m_Entities.end() && it->second.pModel == model && it->second.eid.SameEntity(id);
  // The draw reads one colour per vertex of each part: colours made for
  // parts the model no longer has as they were are not handed over.
  const std::vector<CW3Mesh>& meshes = model->GetModel().m_Meshes;
  for (std::size_t i = 0; fits && i < it->second.Parts.size(); ++i) {
    const PartLighting& part = it->second.Parts[i];
    // A negative part number becomes a huge unsigned one and fails this test before it can index
    // the meshes.
    fits = static_cast<std::size_t>(part.iPart) < meshes.size() &&
           part.Diffuse.size() == meshes[static_cast<std::size_t>(part.iPart)].m_Corners.size();
  }
  if (fits) {
    // The set's address stays good for as long as the record exists, because an unordered_map does
    // not move its elements when it grows.
    model->SetVertexColours(&it->second.Set);
    return true;
  }
  // Keeps the colours set for one entity from showing on the next one drawn with the same model.
  model->SetVertexColours(nullptr);
  return false;
}

void StaticLightControl::ClearModelLighting(CW3Object* model) {
  if (model == nullptr) return;
  // Mirrors ApplyModelLighting: a model that fails to load is still told, and only a loaded effect
  // is left alone.
  if (XxxFailed(model->EnsureLoaded()) || model->GetEffectLink() == nullptr) model->SetVertexColours(nullptr);
}

// ---------------------------------------------------------------- over the maps

void RemoveRestrictedStaticLights(CMap* firstMap) {
  StaticLightEntEveryMap(firstMap, [](StaticLightControl& control) { control.RemoveRestrictedLights(); });
}

void NotifyStaticLightsOfEntity(CMap* firstMap, const EntityId& id) {
  (void)firstMap;  // an entity that is gone is queued nowhere
  SEntity* entity = nullptr;
  if (StaticLightControl* control = StaticLightEntControlOf(id, &entity)) control->QueueEntity(entity);
}

void NotifyStaticLightsEntityChanged(CMap* firstMap, const EntityId& id, bool now) {
  (void)firstMap;
  SEntity* entity = nullptr;
  if (StaticLightControl* control = StaticLightEntControlOf(id, &entity)) control->OnEntityChanged(entity, now);
}

void NotifyStaticLightsEntityRemoved(CMap* firstMap, const EntityId& id) {
  SEntity* entity = nullptr;
  if (StaticLightControl* control = StaticLightEntControlOf(id, &entity)) {
    control->OnEntityRemoved(id, true);
    return;
  }
  // A stale id no longer leads to a map, so all of them are searched. An entity that exists but
  // stands on no map is left alone.
  if (entity == nullptr)
    StaticLightEntEveryMap(firstMap, [&](StaticLightControl& control) { control.OnEntityRemoved(id, true); });
}

void SetStaticLightsFading(CMap* firstMap, const EntityId& id, bool on, DWORD now) {
  SEntity* entity = nullptr;
  StaticLightControl* control = StaticLightEntControlOf(id, &entity);
  if (entity == nullptr) {
    StaticLightEntEveryMap(firstMap,
                           [&](StaticLightControl& each) { each.SetEntityLightsFading(nullptr, id, on, now); });
    return;
  }
  if (!TakesStaticLight(entity) || control == nullptr) return;
  control->SetEntityLightsFading(entity, id, on, now);
}

void ReplaceWaitingStaticLightEntity(const EntityId& oldId, const EntityId& newId) {
  SEntity* entity = nullptr;
  // The old id is only compared, not looked up, so it may be stale by now.
  if (StaticLightControl* control = StaticLightEntControlOf(newId, &entity))
    control->ReplaceWaitingEntity(oldId, newId);
}

void NotifyStaticLightsOfEntityGone(const EntityId& entity) {
  NotifyStaticLightsEntityRemoved(g_pStaticLightEntMaps, entity);
}

void StaticLightsBeginUpdate() {
  // From here the hook sends announced visuals to SetStaticLightsOfEntity, which gives seen
  // entities their lights again after the restricted ones are dropped below.
  g_bStaticLightEntRebuilding = true;
  RemoveRestrictedStaticLights(g_pStaticLightEntMaps);
}

void SetStaticLightsOfEntity(const EntityId& entity, bool seen) {
  NotifyStaticLightsEntityChanged(g_pStaticLightEntMaps, entity, seen);
}

void StaticLightsEndUpdate() {
  g_bStaticLightEntRebuilding = false;
  // Makes up for the relight that dropping the restricted lights left out, and lights the waiting
  // entities that are ready in one go.
  RecalculateAllStaticLights(g_pStaticLightEntMaps);
}

void InstallStaticLightNotifications(CMap* firstMap) {
  g_bStaticLightEntRebuilding = false;
  // Calling this again replaces the chain. A null chain takes the hook out only if it is still
  // this one, so a hook set by other code stays.
  g_pStaticLightEntMaps = firstMap;
  if (firstMap != nullptr) {
    g_W3ServerHooks.pfnStaticLights = &StaticLightEntHook;
  } else if (g_W3ServerHooks.pfnStaticLights == &StaticLightEntHook) {
    g_W3ServerHooks.pfnStaticLights = nullptr;
  }
}

void StepShownMapLights(const EntityId& mapEntity, DWORD now) {
  for (CWorldAttribute* world : GetWorldAttributes()) {
    const SEntity* owner = world->GetMapEntity();
    // Only the first world whose map entity matches is stepped; the loop ends there even when that
    // world has no map.
    if (owner == nullptr || !owner->Id.SameEntity(mapEntity)) continue;
    CMap* map = GetPlacementMap(world);
    if (map == nullptr) return;
    // Update can also report true for waiting ids that turned out stale, so the mark may be set
    // without a visible change. It is not cleared here, and the environment is stepped either way.
    if (GetStaticLightControl(*map).Update(now)) map->m_bChanged = 1;
    map->UpdateEnvironment(now);
    return;
  }
}
