// The engine's orbiting camera: it looks at a target point from a distance,
// tilted by a pitch and turned by a yaw (degrees), and derives from these its
// view, projection and view-projection matrices, the eye, six frustum planes
// for culling and the quadrilateral of ground the view covers. Every derived
// value is cached behind dirty flags and recomputed only after a change.
//
// The stored third coordinate of the target is the map's and enters world
// space negated. A locked camera ignores every setter but SetMargins; with
// limits enabled the target's x and z, the angles, the distance and the field
// of view are pulled into their ranges when they are read.
//
// The game camera of the in-game view derives from this class, so the
// virtual operations keep their order.
#pragma once

#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Types.h"

// The orientation of an orbit view tilted by pitch and turned by yaw
// (degrees): the normalised product of the turns by -pitch about x and by
// -yaw about y.
D3DXQUATERNION W3OrbitOrientation(float pitch, float yaw);

class CW3Camera {
 public:
  // Indices of the margins and frustum planes.
  enum { kBottom = 0, kRight = 1, kTop = 2, kLeft = 3, kNear = 4, kFar = 5 };

  CW3Camera();
  CW3Camera(const CW3Camera& other) = default;
  CW3Camera& operator=(const CW3Camera& other) = default;

  virtual void ComputeGroundQuad(const RECT* viewport, float lowHeight, float highHeight);
  virtual void ComputeFrustumPlanes();
  virtual void MergeGroundQuads(const D3DXVECTOR3 low[4], const D3DXVECTOR3 high[4], D3DXVECTOR3 out[4]);
  virtual ~CW3Camera();
  virtual BOOL MoveBy(float dx, float dy, float dz);
  virtual BOOL MoveBy(const D3DXVECTOR3* delta);
  virtual BOOL RotateBy(float dpitch, float dyaw);
  virtual BOOL SetPosition(float x, float y, float z);
  virtual BOOL SetPosition(const D3DXVECTOR3* target);
  virtual BOOL SetHeight(float y);
  virtual BOOL SetGroundPosition(float x, float z);
  virtual BOOL SetAngles(float pitch, float yaw);
  virtual BOOL SetViewMatrix(const D3DMATRIX* view);
  virtual BOOL SetOrientation(const D3DXQUATERNION* orientation);
  virtual const D3DXQUATERNION& GetOrientation();
  virtual BOOL SetDistance(float distance);
  virtual BOOL ZoomBy(float delta);
  virtual BOOL SetFieldOfView(float degrees);
  virtual BOOL ChangeFieldOfViewBy(float delta);
  virtual void SetClipPlanes(float nearPlane, float farPlane);
  virtual void SetViewDistance(float viewDistance);
  virtual const D3DXMATRIX& GetViewMatrix();
  // Null keeps the aspect of the last viewport.
  virtual const D3DXMATRIX& GetProjectionMatrix(const RECT* viewport);
  virtual const D3DXMATRIX& GetViewProjectionMatrix(const RECT* viewport);
  virtual const D3DXVECTOR3& GetEyePosition();
  virtual const D3DXVECTOR3& GetForward();
  virtual void ClampPosition();
  virtual void ClampAngles();
  virtual void ClampFieldOfView();
  virtual BOOL IsPositionInLimits();
  virtual BOOL AreAnglesInLimits();
  virtual BOOL IsFieldOfViewInLimits();
  // Null for an index outside 0 to 3.
  virtual const INT* GetGroundCorner(int index, const RECT* viewport, float lowHeight, float highHeight);
  virtual void GetGroundCorners(INT out[8], const RECT* viewport, float lowHeight, float highHeight);
  virtual const D3DXPLANE* GetFrustumPlanes();
  virtual void SetMargins(float bottom, float right, float top, float left, float nearMargin, float farMargin);
  virtual void GetMargins(float* bottom, float* right, float* top, float* left, float* nearMargin,
                          float* farMargin);
  virtual BOOL IsPointInFrustum(const D3DXVECTOR3* point);
  virtual BOOL MoveRelative(float a, float b);
  virtual void ComputeCornerRays(const RECT* viewport, D3DXVECTOR3 rays[4]);

  float GetPitch();
  float GetYaw();
  float GetDistance();
  // Makes this camera the blend of a and b at t (a copy of a at or below 0,
  // of b at or above 1).
  void Interpolate(CW3Camera& a, CW3Camera& b, float t);

  // Target; its z is the map's coordinate (world z is -z).
  D3DXVECTOR3 m_vTarget;
  float m_fPitch;
  float m_fYaw;
  float m_fDistance;
  float m_fFieldOfView;
  float m_fAspect;
  float m_fNearPlane;
  float m_fFarPlane;
  float m_fViewDistance;
  // A value for derived cameras that the base only copies and blends.
  float m_fFreeParameter;
  D3DXQUATERNION m_qOrientation;
  D3DXMATRIX m_mView;
  D3DXMATRIX m_mProjection;
  D3DXMATRIX m_mViewProjection;
  D3DXVECTOR3 m_vEye;
  D3DXVECTOR3 m_vForward;
  BOOL m_bRotationDirty;
  BOOL m_bPositionDirty;
  BOOL m_bProjectionDirty;
  BOOL m_bChanged;
  BOOL m_bLocked;
  BOOL m_bLimitsEnabled;
  // Limits of the target (y is never clamped).
  D3DXVECTOR3 m_vTargetMin;
  D3DXVECTOR3 m_vTargetMax;
  float m_fPitchMin;
  float m_fPitchMax;
  float m_fYawMin;
  float m_fYawMax;
  float m_fDistanceMin;
  float m_fDistanceMax;
  float m_fFieldOfViewMin;
  float m_fFieldOfViewMax;
  float m_fLastLowHeight;
  float m_fLastHighHeight;
  float m_afMargins[6];
  D3DXVECTOR3 m_avLowQuad[4];
  D3DXVECTOR3 m_avHighQuad[4];
  D3DXVECTOR3 m_avGroundQuad[4];
  D3DXVECTOR3 m_avCornerRays[4];
  // The ground quadrilateral in whole map units: (x, map y) per corner.
  INT m_aiGroundCorners[4][2];
  D3DXPLANE m_aFrustumPlanes[6];

  // Set for cameras that the map does not hold inside its playable area;
  // read by the map when it writes the target limits.
  BYTE m_bFree = 0;
  // How near the line of sight passes to the entities that ask for it
  // (0 far or none, towards 1 near); written by the world renderer each
  // frame.
  float m_fProximity = 0.0f;
};
