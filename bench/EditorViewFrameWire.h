// What EditorViewFrameBench and its game-side peer (EditorViewFramePeer)
// pass each other: the camera the editor's view looks through, which the
// peer's world frame takes, so that both draw the map from the same place.
#pragma once

#include "engine/camera/W3Camera.h"

struct SEditorBenchCamera {
  float target[3] = {0.0f, 0.0f, 0.0f};
  float pitch = 0.0f;
  float yaw = 0.0f;
  float distance = 0.0f;
  float fieldOfView = 0.0f;
  float nearPlane = 0.0f;
  float farPlane = 0.0f;
  float viewDistance = 0.0f;
};

inline SEditorBenchCamera EditorBenchCameraOf(CW3Camera& camera) {
  SEditorBenchCamera out;
  out.target[0] = camera.m_vTarget.x;
  out.target[1] = camera.m_vTarget.y;
  out.target[2] = camera.m_vTarget.z;
  out.pitch = camera.GetPitch();
  out.yaw = camera.GetYaw();
  out.distance = camera.GetDistance();
  out.fieldOfView = camera.m_fFieldOfView;
  out.nearPlane = camera.m_fNearPlane;
  out.farPlane = camera.m_fFarPlane;
  out.viewDistance = camera.m_fViewDistance;
  return out;
}

// The camera placed as given, its limits off.
inline void EditorBenchApplyCamera(const SEditorBenchCamera& in, CW3Camera* camera) {
  camera->m_bLimitsEnabled = FALSE;
  camera->SetPosition(in.target[0], in.target[1], in.target[2]);
  camera->SetAngles(in.pitch, in.yaw);
  camera->SetDistance(in.distance);
  camera->SetFieldOfView(in.fieldOfView);
  camera->SetClipPlanes(in.nearPlane, in.farPlane);
  camera->SetViewDistance(in.viewDistance);
}
