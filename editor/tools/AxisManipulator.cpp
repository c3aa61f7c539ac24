/*
 * Shows three draggable axis handles around a point and turns mouse positions into moves of that
 * point along one world axis. Draw stores the view, projection and picture size that the mouse
 * methods later use to build rays, so a press is judged against the picture last drawn. Press
 * picks a handle and fixes an anchor, Drag measures from that anchor and reports each step through
 * the callback, and EndDrag closes the sequence. While no drag runs, Drag only updates which
 * handle is highlighted.
 */
#include "editor/tools/AxisManipulator.h"

#include <algorithm>
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3DebugShape.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3LineStrip.h"

namespace {

// Hits farther than this along the ray do not count.
constexpr float kFarthestHit = 1e17f;
// The letters sit this many handle radii beyond the handle along the axis.
constexpr float kLetterDistance = 4.5f;
// Indexed by axis - 1, like the handles and colours; the second char holds the terminator, so an
// entry can be passed on as a string.
constexpr char kLetters[3][2] = {"X", "Y", "Z"};

}  // namespace

CAxisManipulator::CAxisManipulator(CW3Device* device, Callback callback) : callback_(callback) {
  D3DXMatrixIdentity(&view_);
  D3DXMatrixIdentity(&projection_);
  // Without a device there is no sphere or font, but placing, hit testing and dragging still work.
  if (device == nullptr) return;
  sphere_ = std::make_unique<CW3DebugShape>();
  sphere_->Attach(device, W3_SHAPE_SPHERE);
  sphere_->RestoreDeviceData();
  font_ = std::make_unique<CW3DebugFont>();
  // Without the font the letters are left out; the handles still work.
  if (XxxFailed(font_->Create("Arial", 16.0f, 400, false, RECT{0, 0, 0, 0}, 32, 255, 256, device, false, 0)))
    font_.reset();
}

CAxisManipulator::~CAxisManipulator() = default;

void CAxisManipulator::Place(const D3DXVECTOR3& position) {
  shown_ = true;
  origin_ = position;
}

// The bounds take effect in Drag alone; neither this call nor Place clamps the current origin.
void CAxisManipulator::SetBounds(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) {
  minBound_ = minimum;
  maxBound_ = maximum;
}

D3DXVECTOR3 CAxisManipulator::Axis(int axis) const {
  return D3DXVECTOR3(axis == kManipulatorX ? 1.0f : 0.0f, axis == kManipulatorY ? 1.0f : 0.0f,
                     axis == kManipulatorZ ? 1.0f : 0.0f);
}

// Undoes the projection, then the view. With a width of 800, client x 600 gives 2 * 600 / 800 - 1
// = 0.5, which is divided by the projection's x scale; y is negated because client rows grow
// downwards. The point counts from the corner of the drawn area, without Draw's left and top.
SManipulatorRay CAxisManipulator::RayAt(POINT client) const {
  const float w = static_cast<float>(std::max<LONG>(width_, 1));
  const float h = static_cast<float>(std::max<LONG>(height_, 1));
  const D3DXVECTOR3 local((2.0f * static_cast<float>(client.x) / w - 1.0f) / projection_.m[0][0],
                          -(2.0f * static_cast<float>(client.y) / h - 1.0f) / projection_.m[1][1], 1.0f);
  D3DXMATRIX inverse;
  SManipulatorRay ray;
  if (D3DXMatrixInverse(&inverse, nullptr, &view_) == nullptr) D3DXMatrixIdentity(&inverse);
  D3DXVec3TransformNormal(&ray.direction, &local, &inverse);
  D3DXVec3Normalize(&ray.direction, &ray.direction);
  // With row vectors, the fourth row of the inverted view is the camera's position.
  ray.origin = D3DXVECTOR3(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]);
  return ray;
}

// Of the two coordinate planes that contain the axis, takes the one facing the camera more
// squarely, so that the ray does not run nearly parallel to it. For X and f = (0.2, -0.9, 0.4),
// 0.4 is not above 0.9, so the normal is Y.
D3DXVECTOR3 CAxisManipulator::DragPlaneNormal(int axis, const D3DXVECTOR3& f) {
  switch (axis) {
    case kManipulatorX:
      return std::fabs(f.z) > std::fabs(f.y) ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
    case kManipulatorY:
      return std::fabs(f.z) > std::fabs(f.x) ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(1, 0, 0);
    case kManipulatorZ:
      return std::fabs(f.y) > std::fabs(f.x) ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(1, 0, 0);
    default:
      return D3DXVECTOR3(0, 0, 0);
  }
}

bool CAxisManipulator::RayPlane(const SManipulatorRay& ray, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                                D3DXVECTOR3* hit) {
  const float denominator = D3DXVec3Dot(&normal, &ray.direction);
  if (denominator == 0.0f || !std::isfinite(denominator)) return false;
  const D3DXVECTOR3 towards = point - ray.origin;
  const float t = D3DXVec3Dot(&normal, &towards) / denominator;
  // Written as a negation so that a NaN is refused along with planes behind or at the ray's
  // origin.
  if (!(t > 0.0f) || !std::isfinite(t)) return false;
  *hit = ray.origin + ray.direction * t;
  return true;
}

// Relies on a unit direction, which drops the quadratic's leading factor. From 10 units in front
// of a sphere of radius 2, b = -10, c = 96 and the root is 2, giving hits at 8 and 12; the nearer
// is taken. From inside, the nearer is negative and the exit point counts.
bool CAxisManipulator::RaySphere(const SManipulatorRay& ray, const D3DXVECTOR3& centre, float radius, float* t) {
  const D3DXVECTOR3 offset = ray.origin - centre;
  const float b = D3DXVec3Dot(&offset, &ray.direction);
  const float c = D3DXVec3Dot(&offset, &offset) - radius * radius;
  const float discriminant = b * b - c;
  if (!(discriminant >= 0.0f)) return false;
  const float root = std::sqrt(discriminant);
  const float nearer = -b - root, farther = -b + root;
  if (nearer >= 0.0f)
    *t = nearer;
  else if (farther >= 0.0f)
    *t = farther;
  else
    return false;
  return true;
}

// Arm and radius grow with the distance from the camera, which keeps the handles about the same
// size on screen. They must be recomputed whenever the origin or the view changes.
void CAxisManipulator::PlaceHandles() {
  D3DXVECTOR3 inView;
  D3DXVec3TransformCoord(&inView, &origin_, &view_);
  const float distance = D3DXVec3Length(&inView);
  const float arm = distance * kArmFactor;
  const float radius = distance * kRadiusFactor;
  for (int axis = kManipulatorX; axis <= kManipulatorZ; ++axis) {
    handles_[axis - 1].centre = origin_ + Axis(axis) * arm;
    handles_[axis - 1].radius = radius;
  }
}

int CAxisManipulator::HitTest(const SManipulatorRay& ray) const {
  int best = kManipulatorNoAxis;
  float nearest = kFarthestHit;
  for (int axis = kManipulatorX; axis <= kManipulatorZ; ++axis) {
    float t = 0.0f;
    // On equal distances the later axis wins, because of the <=.
    if (RaySphere(ray, handles_[axis - 1].centre, handles_[axis - 1].radius, &t) && t <= nearest) {
      nearest = t;
      best = axis;
    }
  }
  return best;
}

bool CAxisManipulator::Press(POINT client) {
  if (!shown_) return false;
  const SManipulatorRay ray = RayAt(client);
  PlaceHandles();
  activeAxis_ = HitTest(ray);
  if (activeAxis_ == kManipulatorNoAxis) return false;
  // The view's third column is the camera's forward direction in world space.
  const D3DXVECTOR3 forward(view_.m[0][2], view_.m[1][2], view_.m[2][2]);
  D3DXVECTOR3 hit;
  if (!RayPlane(ray, origin_, DragPlaneNormal(activeAxis_, forward), &hit)) return false;
  anchor_ = hit;
  pressOrigin_ = origin_;
  dragging_ = true;
  return true;
}

bool CAxisManipulator::Drag(POINT client) {
  const SManipulatorRay ray = RayAt(client);
  if (!dragging_) {
    if (shown_) {
      PlaceHandles();
      activeAxis_ = HitTest(ray);
    } else {
      activeAxis_ = kManipulatorNoAxis;
    }
    return false;
  }
  const D3DXVECTOR3 forward(view_.m[0][2], view_.m[1][2], view_.m[2][2]);
  D3DXVECTOR3 hit;
  // A ray that misses the plane leaves the origin where it was, but the drag goes on and the mouse
  // move still counts as used.
  if (!RayPlane(ray, pressOrigin_, DragPlaneNormal(activeAxis_, forward), &hit)) return true;
  const D3DXVECTOR3 axis = Axis(activeAxis_);
  const D3DXVECTOR3 moved = hit - anchor_;
  // Only the part of the movement along the axis counts. Measuring from the press keeps steps from
  // accumulating errors: pressed at x 14 with the origin at 10, a hit at 19 gives 15. With a
  // maximum of 12 it stops at 12 and moves back only once the mouse asks for less.
  const float t = D3DXVec3Dot(&moved, &axis);
  D3DXVECTOR3 target = pressOrigin_ + axis * t;
  target.x = std::clamp(target.x, minBound_.x, maxBound_.x);
  target.y = std::clamp(target.y, minBound_.y, maxBound_.y);
  target.z = std::clamp(target.z, minBound_.z, maxBound_.z);
  // The callback receives the step since the previous origin, not the whole drag, and origin_ is
  // already updated when it runs.
  const D3DXVECTOR3 delta = target - origin_;
  origin_ = target;
  if (callback_ != nullptr) {
    const float step[3] = {delta.x, delta.y, delta.z};
    callback_(0, step);
  }
  PlaceHandles();
  return true;
}

bool CAxisManipulator::EndDrag() {
  const bool was = dragging_;
  dragging_ = false;
  return was;
}

void CAxisManipulator::Draw(CW3Device* device, const D3DMATRIX& view, const D3DMATRIX& projection, LONG width,
                            LONG height, LONG left, LONG top) {
  if (!shown_) return;
  // Stored before the device check, so hit testing works even when nothing can be drawn.
  view_ = view;
  projection_ = projection;
  width_ = width;
  height_ = height;
  PlaceHandles();
  if (device == nullptr) return;
  D3DXMATRIX inverse;
  if (D3DXMatrixInverse(&inverse, nullptr, &view_) == nullptr) D3DXMatrixIdentity(&inverse);
  const D3DXVECTOR3 camera(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]);
  int order[3] = {kManipulatorX, kManipulatorY, kManipulatorZ};
  auto distance = [&](int axis) {
    const D3DXVECTOR3 d = handles_[axis - 1].centre - camera;
    return D3DXVec3LengthSq(&d);
  };
  // Farthest handle first, so nearer ones are drawn after it; equal distances keep the X, Y, Z
  // order.
  std::stable_sort(order, order + 3, [&](int a, int b) { return distance(a) > distance(b); });
  D3DXMATRIX viewProjection;
  D3DXMatrixMultiply(&viewProjection, &view_, &projection_);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (int axis : order) {
    const SHandle& handle = handles_[axis - 1];
    const D3DCOLOR colour = axis == activeAxis_ ? kManipulatorActiveColour : kManipulatorColours[axis - 1];
    device->Set3DBlendStates();
    if (sphere_ != nullptr) {
      D3DXMATRIX scale, move, world;
      D3DXMatrixScaling(&scale, handle.radius, handle.radius, handle.radius);
      // Lowered by one radius: the mesh point (0, 1, 0) lands on the handle's centre, the point
      // HitTest uses.
      D3DXMatrixTranslation(&move, handle.centre.x, handle.centre.y - handle.radius, handle.centre.z);
      D3DXMatrixMultiply(&world, &scale, &move);
      sphere_->Draw(&world, colour);
    }
    device->Set2DStates();
    // The arm's vertices are already in world space.
    device->SetTransformCached(D3DTS_WORLD, &identity);
    const SW3LineVertex arm[2] = {{handle.centre.x, handle.centre.y, handle.centre.z, colour},
                                  {origin_.x, origin_.y, origin_.z, colour}};
    device->SetFvfNoShader(W3_LINE_FVF);
    device->DrawPrimitiveUP(D3DPT_LINELIST, 1, arm, sizeof(SW3LineVertex));
    if (font_ != nullptr) {
      const D3DXVECTOR3 at = handle.centre + Axis(axis) * (kLetterDistance * handle.radius);
      D3DXVECTOR4 clip;
      D3DXVec3Transform(&clip, &at, &viewProjection);
      // Skips letters at or behind the camera, where dividing by w would fail or mirror the
      // position.
      if (clip.w > 1e-6f) {
        const float sx = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(width_) + static_cast<float>(left);
        const float sy = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(height_) + static_cast<float>(top);
        const SW3FontGlyph* glyph = font_->GetGlyph(static_cast<BYTE>(kLetters[axis - 1][0]));
        const INT glyphWidth = glyph != nullptr ? glyph->width : 0;
        device->DrawDebugText(font_.get(), 0, static_cast<INT>(sx) - glyphWidth / 2,
                              static_cast<INT>(sy) - font_->GetLineHeight() / 2, kLetters[axis - 1], colour, 0, 0,
                              nullptr);
      }
    }
  }
  device->Set3DBlendStates();
}
