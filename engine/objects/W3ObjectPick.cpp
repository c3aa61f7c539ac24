// What the object answers without drawing: its point groups in the world,
// the ray test against its collision triangles, the camera and value tracks
// it carries by name; and the camera and light of its portrait view.
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Time.h"

namespace {

// The first named track of the model called like the given one (case
// matters); null when none is.
const CW3NamedTrack* PickSameNamedTrack(const CW3ModelData& model, const CW3NamedTrack* pTrack) {
  if (pTrack == nullptr) return nullptr;
  for (const CW3NamedTrack& track : model.m_NamedTracks) {
    // Matching by name lets a track taken from another model find its counterpart here.
    if (std::strcmp(track.strName.GetText(), pTrack->strName.GetText()) == 0) return &track;
  }
  return nullptr;
}

// Positive on the side the normal points to. The planes are not normalised, so the value is a
// distance scaled by the normal's length; callers rely on its sign or on a ratio.
float PickPlaneAt(const float* plane, const D3DXVECTOR3& p) {
  return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

}  // namespace

// Fills four planes of four floats: the triangle's own, then one through each edge, facing inward
// for either winding. For (0,0,0), (1,0,0), (0,1,0) the edge planes are y, 1 - x - y and x, so
// (0.25, 0.25, 0) gives 0.25, 0.5 and 0.25, all inside.
bool W3MakeCollisionTriangle(const float* a, const float* b, const float* c, SW3CollisionTriangle* out) {
  const D3DXVECTOR3 pa(a[0], a[1], a[2]), pb(b[0], b[1], b[2]), pc(c[0], c[1], c[2]);
  const D3DXVECTOR3 ab = pb - pa, ac = pc - pa;
  D3DXVECTOR3 n;
  D3DXVec3Cross(&n, &ab, &ac);
  // Corners on one line or coinciding span no plane. Written as a negation so that a NaN is
  // refused as well; the output is untouched on false.
  if (!(D3DXVec3LengthSq(&n) > 0.0f)) return false;
  float* f = out->af;
  f[0] = n.x;
  f[1] = n.y;
  f[2] = n.z;
  f[3] = -D3DXVec3Dot(&n, &pa);
  // The first corner is repeated at the end, so the third edge closes the loop without wrapping
  // the index.
  const D3DXVECTOR3* corners[4] = {&pa, &pb, &pc, &pa};
  for (int i = 0; i < 3; ++i) {
    const D3DXVECTOR3& p = *corners[i];
    const D3DXVECTOR3 edge = *corners[i + 1] - p;
    D3DXVECTOR3 inward;
    D3DXVec3Cross(&inward, &n, &edge);
    float* e = f + 4 * (i + 1);
    e[0] = inward.x;
    e[1] = inward.y;
    e[2] = inward.z;
    e[3] = -D3DXVec3Dot(&inward, &p);
  }
  return true;
}

// Gathers points by key, groups standing in order of first appearance: keys 7, 3, 7 give group 7
// with two points and group 3 with one. Clearing first keeps a second run from doubling the
// points.
void CW3Object::BuildPointGroups() {
  m_PointGroups.clear();
  for (const SW3Point& point : m_Model.m_Points) {
    CW3PointGroup* group = nullptr;
    for (CW3PointGroup& candidate : m_PointGroups) {
      if (candidate.GetKey() == point.dwKey) {
        group = &candidate;
        break;
      }
    }
    // Adding a group may move the others in memory, so the pointer is looked up afresh for each
    // point.
    if (group == nullptr) group = &m_PointGroups.emplace_back(point.dwKey);
    group->Add(D3DXVECTOR3(point.Position.x, point.Position.y, point.Position.z));
  }
}

// Null means that the model is not ready or that no point has the key. The caller gets a pointer,
// not a vector of its own.
const std::vector<D3DXVECTOR3>* CW3Object::TransformPointGroup(const D3DMATRIX& matrix, DWORD dwKey) {
  if (!ModelReady()) return nullptr;
  for (CW3PointGroup& group : m_PointGroups) {
    if (group.GetKey() == dwKey) return &group.Transform(matrix);
  }
  return nullptr;
}

const std::vector<D3DXVECTOR3>* CW3Object::TransformPointGroupAt(const D3DXVECTOR3& position,
                                                                 const D3DXVECTOR3& scale,
                                                                 const D3DXVECTOR3& rotation, DWORD dwKey) {
  D3DXMATRIX matrix;
  // The order here is rotation, position, scale, unlike this method's parameters. All three have
  // the same type, so a swap would still compile.
  W3MakeTransform(&matrix, &rotation, &position, &scale);
  return TransformPointGroup(matrix, dwKey);
}

// Answers t in origin + t * direction, or -1 for a miss. It is a distance only for a direction of
// length one: from (0.25, 0.25, -2) to the plane z = 0, direction (0,0,1) gives 2 and (0,0,2)
// gives 1. Origin and direction must be in the space of the collision triangles.
float CW3Object::RayHit(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* pHit) {
  if (!ModelReady()) return -1.0f;
  // The nearest triangle in front of the origin: one behind it would hide
  // the real hit from the picking, and a triangle whose plane runs along
  // the ray has no crossing point.
  float best = -1.0f;
  D3DXVECTOR3 bestPoint;
  for (const std::vector<SW3CollisionTriangle>& set : m_Model.m_CollisionSets) {
    for (const SW3CollisionTriangle& triangle : set) {
      const float* plane = triangle.af;
      const float denominator = plane[0] * direction.x + plane[1] * direction.y + plane[2] * direction.z;
      // Only a zero is skipped; either sign passes, so triangles are hit from both sides.
      if (denominator == 0.0f) continue;
      const float t = -PickPlaneAt(plane, origin) / denominator;
      // The negated form also drops a NaN. An origin lying on the plane gives 0 and counts as a
      // hit.
      if (!(t >= 0.0f)) continue;
      // Passed over before the edge tests, as it could not win. Of two equal hits the first stays.
      if (best >= 0.0f && t >= best) continue;
      const D3DXVECTOR3 p(origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z);
      bool inside = true;
      // Zero counts as inside, so a ray through an edge shared by two triangles does not slip
      // between them.
      for (int edge = 1; edge <= 3 && inside; ++edge) inside = PickPlaneAt(triangle.af + 4 * edge, p) >= 0.0f;
      if (!inside) continue;
      best = t;
      bestPoint = p;
    }
  }
  // On a miss the caller's point is left as it was.
  if (best >= 0.0f && pHit != nullptr) *pHit = bestPoint;
  return best;
}

// Reads one camera record at the given frame; null outputs are skipped. The track's camera index
// is used as it stands, with no match by name, so the track has to be one of this model's.
bool CW3Object::GetNamedTrackCamera(const CW3NamedTrack* pTrack, LONG iAnimation, LONG iFrame, D3DXVECTOR3* pEye,
                                    D3DXVECTOR3* pDirection, D3DXVECTOR3* pUp, float* pFovDegrees, float* pNear,
                                    float* pFar) {
  if (pTrack == nullptr || !ModelReady()) return false;
  const LONG count = GetAnimFrameCount(iAnimation);
  // The upper limit comes first: with no frames it yields -1, which the next line raises to 0.
  if (iFrame >= count) iFrame = count - 1;
  if (iFrame < 0) iFrame = 0;
  // A local state leaves the object's own m_AnimState, and so its current pose, untouched.
  SW3AnimState state;
  state.iAnimation = iAnimation;
  state.iFrame = iFrame;
  state.iSecondAnimation = -1;
  const float* record = m_AnimSet.GetCameraRecord(state, pTrack->iCameraTrack)->af;
  if (pEye != nullptr) *pEye = D3DXVECTOR3(record[0], record[1], record[2]);
  if (pDirection != nullptr) *pDirection = D3DXVECTOR3(record[3], record[4], record[5]);
  if (pUp != nullptr) *pUp = D3DXVECTOR3(record[6], record[7], record[8]);
  // The record holds radians and the factor is 180 / pi: 1.5708 becomes 90 degrees.
  if (pFovDegrees != nullptr) *pFovDegrees = record[10] * 57.295776f;
  if (pNear != nullptr) *pNear = record[11];
  if (pFar != nullptr) *pFar = record[12];
  return true;
}

bool CW3Object::HasNamedTrackValue(const CW3NamedTrack* pTrack, LONG iAnimation) {
  if (!ModelReady()) return false;
  const CW3NamedTrack* track = PickSameNamedTrack(m_Model, pTrack);
  return track != nullptr && track->iValueTrack >= 0 && m_AnimSet.HasValueTrack(iAnimation, track->iValueTrack) != 0;
}

// Answers 0 when the track is missing, which may also be a real value; HasNamedTrackValue tells
// the two apart. The frame is passed on without the clamping that GetNamedTrackCamera does.
LONG CW3Object::GetNamedTrackValue(const CW3NamedTrack* pTrack, LONG iAnimation, LONG iFrame) {
  if (!ModelReady()) return 0;
  const CW3NamedTrack* track = PickSameNamedTrack(m_Model, pTrack);
  if (track == nullptr) return 0;
  SW3AnimState state;
  state.iAnimation = iAnimation;
  state.iFrame = iFrame;
  state.iSecondAnimation = -1;
  return m_AnimSet.GetValue(state, track->iValueTrack);
}

LONG CW3Object::GetBackgroundFrame() {
  if (m_pBackgroundObject == nullptr) return 0;
  const LONG count = m_pBackgroundObject->GetAnimFrameCount(0);
  // Also guards the modulo below against a zero count.
  if (count <= 0) return 0;
  // One frame every 33 ms of system time, about 30 a second, looping: tick 3333 is step 101, which
  // in a 40-frame animation is frame 21. No start time is kept, so the phase follows the system
  // clock.
  return static_cast<LONG>((GetTickCount() / 33u) % static_cast<DWORD>(count));
}

DWORD CW3Object::SetPortraitCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, const D3DXVECTOR3& up,
                                   float fFovDegrees, float fAspect, float fNear, float fFar) {
  if (m_pDevice == nullptr) return XXX_E_FAIL;
  D3DXMATRIX projection;
  // The factors are pi and 1 / 180, so 60 degrees become about 1.047 radians.
  D3DXMatrixPerspectiveFovLH(&projection, fFovDegrees * 3.1415927f * 0.0055555557f, fAspect, fNear, fFar);
  DWORD result = m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
  if (XxxFailed(result)) return result;
  // The axes are the columns: x = up x direction, y = up, z = direction,
  // taken as they are.
  D3DXVECTOR3 xAxis;
  // For up (0,1,0) and direction (0,0,1) this gives (1,0,0), the right-hand side in a left-handed
  // view. Nothing is normalised, so the caller has to pass perpendicular vectors of length one to
  // get an undistorted view.
  D3DXVec3Cross(&xAxis, &up, &direction);
  const D3DXVECTOR3* axes[3] = {&xAxis, &up, &direction};
  D3DXMATRIX view;
  for (int column = 0; column < 3; ++column) {
    const D3DXVECTOR3& axis = *axes[column];
    view.m[0][column] = axis.x;
    view.m[1][column] = axis.y;
    view.m[2][column] = axis.z;
    // The last row moves the eye to the origin: an eye at (0,0,-5) looking along +z gives 5, so
    // the world's origin lies five units ahead.
    view.m[3][column] = -D3DXVec3Dot(&eye, &axis);
    view.m[column][3] = 0.0f;
  }
  view.m[3][3] = 1.0f;
  return m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
}

// Reads 22 floats, up to index 21, so the array must hold at least that many. A failing light call
// returns before the object's colours change, with the HRESULT passed on unmapped.
DWORD CW3Object::ApplyLightSet(const float* pLightSet) {
  if (m_pDevice == nullptr || m_pDevice->GetD3DDevice() == nullptr || pLightSet == nullptr) return XXX_E_FAIL;
  // Colours A, B and C, the colour factor, then the light's ambient,
  // diffuse and specular colours and its direction.
  const float* colourA = pLightSet;
  const float* colourB = pLightSet + 3;
  const float* colourC = pLightSet + 6;
  const float factor = pLightSet[9];
  const float* ambient = pLightSet + 10;
  const float* diffuse = pLightSet + 13;
  const float* specular = pLightSet + 16;
  const float* direction = pLightSet + 19;
  D3DLIGHT9 light;
  // Leaves position, range and attenuation at zero, which a directional light does not use.
  std::memset(&light, 0, sizeof(light));
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {diffuse[0], diffuse[1], diffuse[2], 1.0f};
  light.Specular = {specular[0], specular[1], specular[2], 1.0f};
  light.Ambient = {ambient[0], ambient[1], ambient[2], 1.0f};
  light.Direction = {direction[0], direction[1], direction[2]};
  IDirect3DDevice9* device = m_pDevice->GetD3DDevice();
  HRESULT hr = device->SetLight(0, &light);
  if (hr >= 0) hr = device->LightEnable(0, TRUE);
  if (hr < 0) return static_cast<DWORD>(hr);
  SW3ObjectColors& colours = m_LightSetColors;
  // Sets the fields not written below back to their defaults, so nothing of an earlier light set
  // remains.
  colours = SW3ObjectColors();
  for (int i = 0; i < 3; ++i) {
    // The order differs from the light's: colour A is the ambient one, B the diffuse and C the
    // specular.
    colours.afDiffuse[i] = colourB[i];
    colours.afAmbient[i] = colourA[i];
    colours.afSpecular[i] = colourC[i];
  }
  colours.afDiffuse[3] = colours.afAmbient[3] = colours.afSpecular[3] = 1.0f;
  // The colours live in a member, so the pointer given here stays good after this method returns.
  SetColors(&colours, factor);
  return XXX_OK;
}
