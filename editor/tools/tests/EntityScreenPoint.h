// Where an entity shows in the view: the client point of the centre of its
// first hit sphere through the view's camera, for the tests that click
// entities.
#pragma once

#include "editor/shell/EditorView.h"
#include "game/interface/Picking.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/entities/Entity.h"

inline POINT EntityScreenPoint(CEditorView* view, const SEntity* entity) {
  SPickSphere spheres[kPickMaxSpheres];
  const int count = PickEntitySpheres(entity, entity->pType, spheres);
  const D3DXVECTOR3 centre = count > 0 ? spheres[0].centre : D3DXVECTOR3(0, 0, 0);
  const RECT viewport = view->Viewport();
  const D3DXMATRIX projection = view->Camera().GetProjectionMatrix(&viewport);
  const D3DXMATRIX matrix = view->Camera().GetViewMatrix();
  D3DXMATRIX both;
  D3DXMatrixMultiply(&both, &matrix, &projection);
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &centre, &both);
  const float w = static_cast<float>(viewport.right - viewport.left);
  const float h = static_cast<float>(viewport.bottom - viewport.top);
  return POINT{viewport.left + static_cast<LONG>((screen.x + 1.0f) * 0.5f * w),
               viewport.top + static_cast<LONG>((1.0f - screen.y) * 0.5f * h)};
}
