#include "engine/world/CameraTrack.h"

#include <algorithm>
#include <limits>

#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/textmaps/StartUnits.h"

DWORD CCameraTrack::Start(CW3Object* object, const char* name) {
  m_pObject = object;
  m_lElapsed = GetGameTime();
  m_pTrack = nullptr;
  if (object == nullptr || XxxFailed(object->EnsureLoaded())) return XXX_OK;
  const auto& tracks = object->GetModel().m_NamedTracks;
  if (tracks.size() == 1) {
    m_pTrack = &tracks[0];
  } else {
    m_pTrack = object->FindNamedTrack(name != nullptr ? name : "");
  }
  return XXX_OK;
}

LONG CCameraTrack::Duration() const {
  if (m_pObject == nullptr) return 0;
  // The frame count comes from the object's file: no frames for a count
  // below one, and the longest time a LONG holds for one past it.
  const long long frames = m_pObject->GetAnimFrameCount(0);
  if (frames <= 0) return 0;
  const long long milliseconds = frames * 1000 / kCameraTrackFramesPerSecond;
  return static_cast<LONG>(std::min<long long>(milliseconds, std::numeric_limits<LONG>::max()));
}

CW3Camera* CCameraTrack::UpdateCamera(CW3Camera* camera) {
  if (m_pObject == nullptr || camera == nullptr || m_pTrack == nullptr) return nullptr;
  const LONG frame = m_lElapsed / kCameraTrackFrameMs;
  D3DXVECTOR3 position;
  D3DXVECTOR3 a;
  D3DXVECTOR3 b;
  float fov = 0.0f;
  float nearPlane = 0.0f;
  float farPlane = 0.0f;
  if (!m_pObject->GetNamedTrackCamera(m_pTrack, 0, frame, &position, &a, &b, &fov, &nearPlane, &farPlane)) {
    return nullptr;
  }
  position.z = -position.z;
  // The record holds the viewing direction and the up vector (the portrait
  // view reads the same record): the camera's axes are up x direction, up
  // and the direction, taken as they are, and they are the view matrix's
  // columns, so that the camera looks along the direction.
  const D3DXVECTOR3& direction = a;
  const D3DXVECTOR3& up = b;
  const D3DXVECTOR3 right(up.y * direction.z - up.z * direction.y, up.z * direction.x - up.x * direction.z,
                          up.x * direction.y - up.y * direction.x);
  D3DMATRIX orientation = {};
  const D3DXVECTOR3* axes[3] = {&right, &up, &direction};
  for (int c = 0; c < 3; ++c) {
    orientation.m[0][c] = axes[c]->x;
    orientation.m[1][c] = axes[c]->y;
    orientation.m[2][c] = axes[c]->z;
  }
  orientation.m[3][3] = 1.0f;
  // The camera takes every setting of the track, whatever held it.
  camera->m_bLocked = FALSE;
  camera->SetViewMatrix(&orientation);
  camera->SetPosition(position.x, position.y, position.z);
  camera->SetDistance(0.0f);
  camera->SetFieldOfView(fov);
  camera->SetClipPlanes(nearPlane, farPlane);
  return camera;
}

void CCameraTrack::AnimateObject() {
  if (m_pObject == nullptr || XxxFailed(m_pObject->EnsureLoaded())) return;
  const LONG frames = m_pObject->GetAnimFrameCount(0);
  if (frames <= 0) return;
  const float position = static_cast<float>(m_lElapsed / kCameraTrackFrameMs) / static_cast<float>(frames);
  m_pObject->SetAnimPosition(0, position, m_lElapsed);
  D3DMATRIX identity = {};
  identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
  m_pObject->Draw(identity, 0xFF000000u, 1.0f, 1.0f);
}

bool CCameraTrack::DrawImage(CW3Device* device) {
  if (m_pObject == nullptr || device == nullptr) return false;
  std::vector<SW3ImageSet>& sets = m_pObject->GetImageSets();
  const SW3ImageSet* set = m_pTrack != nullptr ? m_pObject->FindImageSet(m_pTrack->strName.GetText()) : nullptr;
  if (set == nullptr && !sets.empty()) set = &sets[0];
  if (set == nullptr || set->images.empty()) return false;
  const D3DVIEWPORT9& viewport = device->GetD3DViewport();
  const RECT rect{static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                  static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
  const std::size_t index =
      std::min(static_cast<std::size_t>(std::max<LONG>(m_lElapsed, 0) / kCameraTrackFrameMs), set->images.size() - 1);
  device->DrawQuad2D(set->images[index], &rect, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0);
  return true;
}
