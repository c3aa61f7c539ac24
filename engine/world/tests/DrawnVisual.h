// A visual entity as the entity renderer's tests draw it: one view, shown,
// at full shade and opacity, animated by the given instance.
#pragma once

#include "engine/objects/W3Object.h"
#include "world/visual/W3Entity.h"

inline SW3EntityView& GiveDrawnView(CW3Entity& visual, CW3ObjectInstance& instance) {
  visual.m_Views.assign(1, SW3EntityView{});
  visual.m_pView = &visual.m_Views[0];
  SW3EntityView& view = visual.m_Views[0];
  view.bVisible = 1;
  view.fShade = 1.0f;
  view.fAlpha = 1.0f;
  view.pAnim = &instance;
  return view;
}
