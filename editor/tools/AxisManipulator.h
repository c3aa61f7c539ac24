// The three-handle widget at the current light: one sphere handle at the end
// of a short arm along each world axis. Pressing a handle and dragging moves
// the origin along that one axis, kept inside bounds, and hands each step to
// the owner's callback. Arm and handles grow with the camera distance, so
// the widget keeps its size on the screen.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3DebugFont;
class CW3DebugShape;

// The axes of the handles (0: none).
inline constexpr int kManipulatorNoAxis = 0;
inline constexpr int kManipulatorX = 1;
inline constexpr int kManipulatorY = 2;
inline constexpr int kManipulatorZ = 3;

// The handle colours; the active axis is drawn in yellow.
inline constexpr D3DCOLOR kManipulatorColours[3] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu};
inline constexpr D3DCOLOR kManipulatorActiveColour = 0xffffff00u;

// A ray of world space (the direction normalised).
struct SManipulatorRay {
  D3DXVECTOR3 origin;
  D3DXVECTOR3 direction;
};

class CAxisManipulator {
 public:
  // The movement of one drag step (the word is always 0).
  using Callback = void (*)(std::uint32_t word, const float* delta);

  struct SHandle {
    D3DXVECTOR3 centre;
    float radius = 0.0f;
  };

  // Makes the handle sphere and the letters' font on the device (none
  // without a device: the widget then only computes and draws nothing).
  CAxisManipulator(CW3Device* device, Callback callback);
  ~CAxisManipulator();
  CAxisManipulator(const CAxisManipulator&) = delete;
  CAxisManipulator& operator=(const CAxisManipulator&) = delete;

  void Place(const D3DXVECTOR3& position);
  void Hide() { shown_ = false; }
  void SetBounds(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum);
  // Starts a drag when the manipulator is shown, a handle is under the
  // point and the point's ray meets that axis's drag plane.
  bool Press(POINT client);
  // While dragging: the origin follows the point along the axis (the
  // callback gets the step) and the answer is true. Else only the hover
  // highlight follows the point and the answer is false.
  bool Drag(POINT client);
  // Whether a drag was running; the drag ends.
  bool EndDrag();
  // Keeps the matrices and the viewport for the rays; draws arms, handles
  // and letters when shown (nothing without a device). left and top: where
  // the viewport lies in the back buffer (the letters are drawn in its
  // pixels).
  void Draw(CW3Device* device, const D3DMATRIX& view, const D3DMATRIX& projection, LONG width, LONG height,
            LONG left = 0, LONG top = 0);

  // The ray through a client pixel with the stored matrices.
  SManipulatorRay RayAt(POINT client) const;
  // The normal of the drag plane of an axis for a camera looking along f
  // (the view matrix's third column).
  static D3DXVECTOR3 DragPlaneNormal(int axis, const D3DXVECTOR3& forward);
  // Where the ray meets the plane through point with the normal; false when
  // it runs parallel to it or the meeting lies behind the ray's start.
  static bool RayPlane(const SManipulatorRay& ray, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                       D3DXVECTOR3* hit);
  // The nearest non-negative ray parameter at which the ray meets the
  // sphere; false when it misses.
  static bool RaySphere(const SManipulatorRay& ray, const D3DXVECTOR3& centre, float radius, float* t);

  int ActiveAxis() const { return activeAxis_; }
  bool IsShown() const { return shown_; }
  bool IsDragging() const { return dragging_; }
  const D3DXVECTOR3& Origin() const { return origin_; }
  const SHandle& Handle(int axis) const { return handles_[axis - 1]; }
  const D3DXVECTOR3& MinBound() const { return minBound_; }
  const D3DXVECTOR3& MaxBound() const { return maxBound_; }
  // The handles put at the origin for the stored camera.
  void PlaceHandles();

  static constexpr float kArmFactor = 0.03f;
  static constexpr float kRadiusFactor = 0.004f;

 private:
  // The handle the ray meets first (0: none).
  int HitTest(const SManipulatorRay& ray) const;
  D3DXVECTOR3 Axis(int axis) const;

  Callback callback_ = nullptr;
  SHandle handles_[3];
  int activeAxis_ = kManipulatorNoAxis;
  bool shown_ = false;
  D3DXVECTOR3 origin_;
  D3DXVECTOR3 pressOrigin_;
  D3DXVECTOR3 anchor_;
  bool dragging_ = false;
  D3DXMATRIX view_;
  D3DXMATRIX projection_;
  LONG width_ = 1;
  LONG height_ = 1;
  std::unique_ptr<CW3DebugShape> sphere_;
  std::unique_ptr<CW3DebugFont> font_;
  D3DXVECTOR3 minBound_{0.0f, -128.0f, -1024.0f};
  D3DXVECTOR3 maxBound_{1024.0f, 128.0f, 0.0f};
};
