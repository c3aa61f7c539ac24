/*
 * Gives entities a cheap shape for picking and a finer ray test against their model. Triangles in
 * the first pose are gathered, sliced into slabs by height and wrapped in spheres, which are
 * cached per object with a mark of the model they came from. The entity functions look up the
 * shown model, scale and place its cached spheres, or fall back to one sphere sized by the type.
 * The ray test works separately on the model's collision triangles, in model space.
 */
#include "engine/world/ModelPickSpheres.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace {

bool PickFinite(const D3DXVECTOR3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Distance from the upright axis; height plays no part.
float PickReach(const D3DXVECTOR3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

// The slabs of one model while its spheres are worked out: the widest
// reach from the axis met inside each (negative: nothing met).
struct SPickSlabs {
  int count = 1;
  float bottom = 0.0f;
  float height = 0.0f;  // of one slab; 0 for a flat model
  // Starts at -1 and not 0, because a point on the axis has a true reach of 0 and still needs a
  // sphere.
  float reach[kW3MaxPickSpheres] = {-1.0f, -1.0f, -1.0f, -1.0f};

  void Note(int slab, float r) {
    if (slab >= 0 && slab < count) reach[slab] = std::max(reach[slab], r);
  }
  // A corner: the slab it lies in, and the one below too when it lies on
  // their common boundary.
  void NoteCorner(const D3DXVECTOR3& p) {
    // A flat model has a slab height of 0, which must not reach the division below.
    if (height <= 0.0f) {
      Note(0, PickReach(p));
      return;
    }
    const float f = (p.y - bottom) / height;
    // The topmost point would land one slab too high and is clamped back. With bottom 0, height 2
    // and three slabs, y 6 gives f = 3 and goes to slab 2, while y 4 gives f = 2 and counts in
    // slabs 2 and 1.
    const int slab = std::clamp(static_cast<int>(std::floor(f)), 0, count - 1);
    Note(slab, PickReach(p));
    if (slab > 0 && f == static_cast<float>(slab)) Note(slab - 1, PickReach(p));
  }
  // An edge: where it crosses a boundary between two slabs it counts in
  // both, so that the part of a triangle inside a slab is held by the
  // slab's corners and crossings.
  void NoteEdge(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    if (height <= 0.0f || a.y == b.y) return;
    const float low = std::min(a.y, b.y), high = std::max(a.y, b.y);
    for (int k = 1; k < count; ++k) {
      const float y = bottom + static_cast<float>(k) * height;
      // Strictly between the ends: an end lying on the boundary is already counted in both slabs
      // by NoteCorner.
      if (!(y > low && y < high)) continue;
      const float t = (y - a.y) / (b.y - a.y);
      const D3DXVECTOR3 crossing(a.x + t * (b.x - a.x), y, a.z + t * (b.z - a.z));
      Note(k - 1, PickReach(crossing));
      Note(k, PickReach(crossing));
    }
  }
};

}  // namespace

// Collects usable triangles, chooses the slab count from their extent, notes corners and edges,
// then emits the spheres. The result is reset first, so an early return leaves a count of 0.
void W3ComputePickSpheres(const CW3ModelData& model, const W3PickNodeMatrix& nodeMatrix, SW3PickSphereSet* out) {
  *out = SW3PickSphereSet();
  // Three points for each triangle; a lone point counts as a triangle of
  // one point three times.
  std::vector<D3DXVECTOR3> corners;
  for (const CW3Mesh& mesh : model.m_Meshes) {
    D3DXMATRIX node;
    bool placed = false;
    // A mesh with no track, or whose track yields no matrix, keeps its own coordinates.
    if (mesh.m_iTransformTrack >= 0 && nodeMatrix) {
      if (const D3DXMATRIX* matrix = nodeMatrix(mesh.m_iTransformTrack)) {
        node = *matrix;
        placed = true;
      }
    }
    const auto point = [&](const SW3Float3& f) {
      D3DXVECTOR3 p(f.x, f.y, f.z);
      if (placed) D3DXVec3TransformCoord(&p, &p, &node);
      return p;
    };
    const std::size_t positions = mesh.m_Positions.size();
    if (mesh.m_Triangles.empty()) {
      for (const SW3Float3& f : mesh.m_Positions) {
        const D3DXVECTOR3 p = point(f);
        if (PickFinite(p)) corners.insert(corners.end(), 3, p);
      }
      continue;
    }
    for (const SW3Triangle& triangle : mesh.m_Triangles) {
      D3DXVECTOR3 three[3];
      bool usable = true;
      // Two lookups lead to a point: triangle to mesh corner, then corner to position. Both
      // indices are checked, and one bad index or non-finite point drops the whole triangle, so
      // the list stays in groups of three.
      for (int i = 0; i < 3 && usable; ++i) {
        const LONG corner = triangle.aiCorners[i];
        usable = corner >= 0 && static_cast<std::size_t>(corner) < mesh.m_Corners.size();
        if (!usable) break;
        const LONG index = mesh.m_Corners[static_cast<std::size_t>(corner)].iPosition;
        usable = index >= 0 && static_cast<std::size_t>(index) < positions;
        if (!usable) break;
        three[i] = point(mesh.m_Positions[static_cast<std::size_t>(index)]);
        usable = PickFinite(three[i]);
      }
      if (usable) corners.insert(corners.end(), three, three + 3);
    }
  }
  if (corners.empty()) return;

  float bottom = corners.front().y, top = bottom, widest = 0.0f;
  for (const D3DXVECTOR3& p : corners) {
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
    widest = std::max(widest, PickReach(p));
  }
  SPickSlabs slabs;
  slabs.bottom = bottom;
  const float tall = top - bottom;
  if (tall > 0.0f && std::isfinite(tall)) {
    // Roughly one slab per widest reach: height 5 and reach 2 give ceil(2.5) = 3 slabs, while
    // height 10 and reach 1 are held to 4. A model lying wholly on the axis has no reach to divide
    // by and takes the maximum.
    const float fits = widest > 0.0f ? std::ceil(tall / widest) : static_cast<float>(kW3MaxPickSpheres);
    slabs.count = static_cast<int>(std::clamp(fits, 1.0f, static_cast<float>(kW3MaxPickSpheres)));
    slabs.height = tall / static_cast<float>(slabs.count);
  }
  // Each corner is paired with the next, the last with the first, so all three edges are covered.
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      slabs.NoteCorner(corners[i + static_cast<std::size_t>(k)]);
      slabs.NoteEdge(corners[i + static_cast<std::size_t>(k)], corners[i + static_cast<std::size_t>((k + 1) % 3)]);
    }
  }
  const float half = slabs.height * 0.5f;
  for (int slab = 0; slab < slabs.count; ++slab) {
    // Slabs that nothing touches give no sphere, so the output is packed and its count can be
    // below the slab count.
    if (slabs.reach[slab] < 0.0f) continue;
    SW3PickSphere& sphere = out->spheres[out->count++];
    sphere.y = bottom + static_cast<float>(slab) * slabs.height + half;
    // The sphere goes through the rims of the slab's cylinder: reach 3 and half height 4 give a
    // radius of 5. It therefore holds everything noted in the slab.
    sphere.r = std::sqrt(slabs.reach[slab] * slabs.reach[slab] + half * half);
  }
}

namespace {

// What the spheres of an object were worked out from: the lists of the
// model it held then and the first mesh's end points. A model read again, or
// another object made where a freed one was, shows other values.
struct SPickModelMark {
  // The addresses serve for comparison alone and are not followed, so a mark may outlive the lists
  // it was taken from.
  const void* meshes = nullptr;
  std::size_t meshCount = 0;
  const void* positions = nullptr;
  std::size_t positionCount = 0;
  SW3Float3 first, last;

  explicit SPickModelMark(const CW3ModelData& model) : meshes(model.m_Meshes.data()), meshCount(model.m_Meshes.size()) {
    if (model.m_Meshes.empty()) return;
    const std::vector<SW3Float3>& list = model.m_Meshes.front().m_Positions;
    positions = list.data();
    positionCount = list.size();
    if (!list.empty()) {
      first = list.front();
      last = list.back();
    }
  }
  SPickModelMark() = default;
  bool operator==(const SPickModelMark& o) const {
    // The end points are compared byte by byte, so a NaN coordinate still matches itself and does
    // not force the spheres to be worked out again.
    return meshes == o.meshes && meshCount == o.meshCount && positions == o.positions &&
           positionCount == o.positionCount && std::memcmp(&first, &o.first, sizeof first) == 0 &&
           std::memcmp(&last, &o.last, sizeof last) == 0;
  }
};

struct SPickSpheresCached {
  SPickModelMark mark;
  SW3PickSphereSet set;
};

// One table shared by all callers and kept until the program ends. The key is just the object's
// address, which is why each entry carries a mark to notice reuse.
std::unordered_map<const CW3Object*, SPickSpheresCached>& PickSpheresCache() {
  static std::unordered_map<const CW3Object*, SPickSpheresCached> cache;
  return cache;
}

}  // namespace

const SW3PickSphereSet* W3ModelPickSpheres(CW3Object* object) {
  if (object == nullptr || !object->IsLoaded()) return nullptr;
  const CW3ModelData& model = object->GetModel();
  const SPickModelMark mark(model);
  // Creates an empty entry on the first ask. Later insertions do not move map elements, so a
  // returned pointer stays good, but its contents are rewritten once the object's model changes.
  SPickSpheresCached& cached = PickSpheresCache()[object];
  if (!(cached.mark == mark)) {
    cached.mark = mark;
    W3ComputePickSpheres(
        model, [object](LONG track) { return object->EvalAnim(0, 0, static_cast<int>(track)); }, &cached.set);
  }
  return cached.set.count > 0 ? &cached.set : nullptr;
}

CW3Object* W3EntityShownModel(const SEntity* entity) {
  if (entity == nullptr || entity->Id.kind == 6 || entity->pVisual == nullptr) return nullptr;
  const SW3EntityView* view = static_cast<const CW3Entity*>(entity->pVisual)->m_pView;
  if (view == nullptr || view->pAnim == nullptr || view->pAnim->pObject == nullptr) return nullptr;
  CW3Object* object = view->pAnim->pObject;
  return object->IsLoaded() ? object : nullptr;
}

float W3PickFallbackRadius(const SEntityType* type) {
  if (type == nullptr) return 0.75f;
  const ::SquareBaseShell* base = type->SquareBaseShell.get();
  // Without a footprint record the size counts as 1, giving 0.75; a 2 x 3 footprint gives 2.25.
  const LONG size = base != nullptr ? std::max(base->iWidth, base->iHeight) : 1;
  if (size > 0) return 0.75f * static_cast<float>(size);
  // A unit stands on no footprint: its body is the circle of its selection
  // ring (a sphere of radius 0 would never be hit).
  const ::SelectShell* select = type->SelectShell.get();
  return select != nullptr && select->fSelectionCircleRadius > 0.0f ? select->fSelectionCircleRadius : 0.0f;
}

// The entity must not be null, while the type may be: it then means no offset, a scale of 1 and
// the default radius.
int W3EntityPickSpheres(const SEntity* entity, const SEntityType* type, SW3EntitySphere* out) {
  float offsetX = 0.0f, offsetUp = 0.0f, offsetDepth = 0.0f;
  float scaleX = 1.0f, scaleUp = 1.0f, scaleDepth = 1.0f;
  if (type != nullptr) {
    // The model offset and scale are kept in the order x, z, y.
    offsetX = type->VisualObject.afCorrect[0];
    offsetDepth = type->VisualObject.afCorrect[1];
    offsetUp = type->VisualObject.afCorrect[2];
    scaleX = type->VisualObject.afScale[0];
    scaleDepth = type->VisualObject.afScale[1];
    scaleUp = type->VisualObject.afScale[2];
  }
  // From map to world units: x and y are halved, map y runs along negative z, and the height moves
  // to y unhalved. A centre of (10, 6, 1) without offsets becomes (5, 1, -3).
  const D3DXVECTOR3 base((entity->fpCenterPos.x + offsetX) * 0.5f, entity->fpCenterPos.z + offsetUp,
                         (-entity->fpCenterPos.y - offsetDepth) * 0.5f);
  if (const SW3PickSphereSet* set = W3ModelPickSpheres(W3EntityShownModel(entity))) {
    // The radius follows the x scale alone, made positive because a mirrored model has a negative
    // scale.
    const float radiusScale = std::fabs(scaleX);
    for (int i = 0; i < set->count; ++i) {
      const SW3PickSphere& sphere = set->spheres[i];
      out[i].centre = D3DXVECTOR3(base.x + scaleX * sphere.x, base.y + scaleUp * sphere.y, base.z + scaleDepth * sphere.z);
      out[i].radius = radiusScale * sphere.r;
    }
    return set->count;
  }
  const float d = W3PickFallbackRadius(type);
  // Raised by its own radius so that the sphere rests on the base point.
  out[0].centre = D3DXVECTOR3(base.x, base.y + d, base.z);
  out[0].radius = d;
  return 1;
}

EW3ModelRay W3EntityModelRay(const SEntity* entity, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
  CW3Object* object = W3EntityShownModel(entity);
  if (object == nullptr) return EW3ModelRay::NoTriangles;
  const std::vector<std::vector<SW3CollisionTriangle>>& sets = object->GetModel().m_CollisionSets;
  // Also true when there are no sets at all.
  if (std::all_of(sets.begin(), sets.end(), [](const auto& set) { return set.empty(); })) {
    return EW3ModelRay::NoTriangles;
  }
  D3DXMATRIX inverse;
  // A world matrix that cannot be inverted gives no model space to test in, so the answer is left
  // to the spheres.
  if (D3DXMatrixInverse(&inverse, nullptr, &static_cast<const CW3Entity*>(entity->pVisual)->m_World) == nullptr) {
    return EW3ModelRay::NoTriangles;
  }
  D3DXVECTOR3 localOrigin, localDirection;
  D3DXVec3TransformCoord(&localOrigin, &origin, &inverse);
  // Transformed as a normal so that the matrix's translation does not bend the direction. Its
  // length may change with the scale, but only the sign of the hit value is used.
  D3DXVec3TransformNormal(&localDirection, &direction, &inverse);
  return object->RayHit(localOrigin, localDirection, nullptr) > 0.0f ? EW3ModelRay::Met : EW3ModelRay::Missed;
}
