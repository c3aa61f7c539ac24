// The animations of a 3D object and the evaluation of their tracks at a
// frame, optionally blended with a second animation.
#pragma once

#include <vector>

#include "core/XxxString.h"
#include "platform/win32/Win32Types.h"

// Translation, scale and rotation quaternion (x, y, z, w) of a node at one
// frame.
struct SW3NodeKey {
  float afTranslation[3] = {0.0f, 0.0f, 0.0f};
  float afScale[3] = {1.0f, 1.0f, 1.0f};
  float afRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(SW3NodeKey) == 40);

struct SW3Matrix16 {
  float af[16] = {};
};
static_assert(sizeof(SW3Matrix16) == 64);

// Eye, viewing direction, up vector, a tenth value, field of view in
// radians, near and far plane.
struct SW3CameraRecord {
  float af[13] = {};
};
static_assert(sizeof(SW3CameraRecord) == 52);

struct SW3NodeTrack {
  CXxxString strName;
  LONG iParent = -1;
  DWORD dwValue = 0;
  std::vector<SW3Matrix16> Matrices;
  std::vector<SW3NodeKey> Keys;
};

using W3FloatTrack = std::vector<float>;

struct SW3Animation {
  std::vector<SW3NodeTrack> NodeTracks;
  std::vector<std::vector<W3FloatTrack>> MorphWeights;
  std::vector<std::vector<SW3CameraRecord>> CameraTracks;
  std::vector<std::vector<LONG>> ValueTracks;
  std::vector<std::vector<BYTE>> VisibilityTracks;
  std::vector<W3FloatTrack> TintTracks;
  std::vector<W3FloatTrack> AlphaTracks;
  LONG iFrameCount = 0;
  CXxxString strName;
};

class CW3AnimSet {
 public:
  std::vector<SW3Animation> m_Animations;
};
