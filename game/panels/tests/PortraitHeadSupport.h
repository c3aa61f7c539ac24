// Head models for the portrait tests: an object file whose animations move
// one node ("jaw") for the given numbers of frames (the first the idle
// animation, the second the talk).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "platform/win32/Win32Types.h"

namespace portrait_test {

inline SW3Animation PortraitAnimation(LONG frames) {
  SW3Animation animation;
  SW3NodeTrack node;
  node.strName = "jaw";
  for (LONG f = 0; f < frames; ++f) {
    SW3NodeKey key;
    key.vTranslation = D3DXVECTOR3(static_cast<float>(f), 0.0f, 0.0f);
    key.vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    key.qRotation.w = 1.0f;
    node.Keys.push_back(key);
  }
  animation.NodeTracks = {node};
  animation.iFrameCount = frames;
  return animation;
}

inline std::vector<BYTE> PortraitObjectFile(std::vector<LONG> animationFrames) {
  CW3ModelData model;
  CW3AnimSet anims;
  for (LONG frames : animationFrames) anims.m_Animations.push_back(PortraitAnimation(frames));
  std::vector<BYTE> bytes;
  EXPECT_EQ(W3WriteGobj(model, anims, &bytes), 0x00048000u);
  return bytes;
}

}  // namespace portrait_test
