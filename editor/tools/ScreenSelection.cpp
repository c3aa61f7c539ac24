/*
 * Decides which map things a screen rectangle touches by projecting their points to client pixels.
 * SetupViewScreenTest feeds a view's client size and camera matrices to the test, which must
 * happen before a query because the queries share the stored matrix, half sizes and rectangle.
 * Entities are tested by the box around their projected corners and spheres by a projected circle.
 * The rubber band is drawn separately, in back-buffer pixels.
 */
#include "editor/tools/ScreenSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/shell/EditorView.h"
#include "engine/camera/W3Camera.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/math/Vectors.h"

void ScreenSelectionTest::Setup(LONG width, LONG height, const D3DMATRIX& view, const D3DMATRIX& projection,
                                RECT rectangle) {
  D3DXMatrixMultiply(&viewProjection_, &view, &projection);
  halfWidth_ = static_cast<float>(width) * 0.5f;
  halfHeight_ = static_cast<float>(height) * 0.5f;
  rect_.left = std::min(rectangle.left, rectangle.right);
  rect_.right = std::max(rectangle.left, rectangle.right);
  rect_.top = std::min(rectangle.top, rectangle.bottom);
  rect_.bottom = std::max(rectangle.top, rectangle.bottom);
  if (rect_.right - rect_.left < 2) rect_.right = rect_.left + 1;
  if (rect_.bottom - rect_.top < 2) rect_.bottom = rect_.top + 1;
}

// Maps the clip range -1 to 1 onto the client area, with y turned over because pixels count
// downward. At a width of 800, clip.x / clip.w = 0.5 gives (0.5 + 1) x 400 = 600.
bool ScreenSelectionTest::Project(float x, float y, float z, float* sx, float* sy) const {
  // The view's world: x east, the height up, the map's y going away as -z.
  const D3DXVECTOR3 world(x, z, -y);
  D3DXVECTOR4 clip;
  D3DXVec3Transform(&clip, &world, &viewProjection_);
  // At or behind the camera plane w is near zero or negative, and the division would blow up or
  // mirror the point.
  if (clip.w <= 1e-6f) return false;
  *sx = (clip.x / clip.w + 1.0f) * halfWidth_;
  *sy = (1.0f - clip.y / clip.w) * halfHeight_;
  return std::isfinite(*sx) && std::isfinite(*sy);
}

bool ScreenSelectionTest::Contains(const SEntity* entity, const SEntityType* type) const {
  if (entity == nullptr) return false;
  // Without a type or a world shell the entity counts as one cell wide and deep, starting at its
  // position.
  float width = 1.0f, depth = 1.0f, tall = 1.0f;
  if (type != nullptr) {
    if (type->OnWorldShell != nullptr) {
      width = std::max(1.0f, static_cast<float>(type->OnWorldShell->iWidth));
      depth = std::max(1.0f, static_cast<float>(type->OnWorldShell->iHeight));
    }
    tall = std::max(0.5f, type->fEntityHeight);
  }
  const float x0 = entity->fpPos.x, y0 = entity->fpPos.y, z0 = entity->fpPos.z;
  float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
  int seen = 0;
  // Bits 0, 1 and 2 of the corner number choose the far side in x, y and height. Corners that
  // cannot be projected are left out, so a partly visible entity is judged by its remaining
  // corners.
  for (int corner = 0; corner < 8; ++corner) {
    float sx = 0.0f, sy = 0.0f;
    if (!Project(x0 + ((corner & 1) != 0 ? width : 0.0f), y0 + ((corner & 2) != 0 ? depth : 0.0f),
                 z0 + ((corner & 4) != 0 ? tall : 0.0f), &sx, &sy))
      continue;
    ++seen;
    left = std::min(left, sx);
    right = std::max(right, sx);
    top = std::min(top, sy);
    bottom = std::max(bottom, sy);
  }
  if (seen == 0) return false;
  return left < static_cast<float>(rect_.right) && right >= static_cast<float>(rect_.left) &&
         top < static_cast<float>(rect_.bottom) && bottom >= static_cast<float>(rect_.top);
}

// The screen radius is the distance between the centre and a point one radius along map x. If that
// point cannot be projected the radius is 0, and the centre itself must lie in the rectangle.
bool ScreenSelectionTest::ContainsSphere(const Vec3& centre, float radius) const {
  float sx = 0.0f, sy = 0.0f, ex = 0.0f, ey = 0.0f;
  if (!Project(centre.x, centre.y, centre.z, &sx, &sy)) return false;
  float r = 0.0f;
  if (Project(centre.x + radius, centre.y, centre.z, &ex, &ey)) r = std::hypot(ex - sx, ey - sy);
  const float nx = std::clamp(sx, static_cast<float>(rect_.left), static_cast<float>(rect_.right));
  const float ny = std::clamp(sy, static_cast<float>(rect_.top), static_cast<float>(rect_.bottom));
  return std::hypot(nx - sx, ny - sy) <= r;
}

bool SetupViewScreenTest(CEditorView* view, RECT rect, ScreenSelectionTest* test) {
  if (view == nullptr || view->GetWindow() == nullptr) return false;
  RECT client{};
  GetClientRect(view->GetWindow(), &client);
  const RECT viewport = view->Viewport();
  const D3DXMATRIX viewMatrix = view->Camera().GetViewMatrix();
  const D3DXMATRIX projection = view->Camera().GetProjectionMatrix(&viewport);
  test->Setup(client.right - client.left, client.bottom - client.top, viewMatrix, projection, rect);
  return true;
}

void DrawViewRubberBand(CEditorView* view, LONG x0, LONG y0, LONG x1, LONG y1) {
  if (std::abs(x1 - x0) <= 2 && std::abs(y1 - y0) <= 2) return;
  // Client pixels are back-buffer pixels moved by the viewport's corner.
  const RECT& port = view->Viewport();
  const float l = static_cast<float>(std::min(x0, x1) + port.left);
  const float r = static_cast<float>(std::max(x0, x1) + port.left);
  const float t = static_cast<float>(std::min(y0, y1) + port.top);
  const float b = static_cast<float>(std::max(y0, y1) + port.top);
  // The fifth vertex repeats the first so that the line strip closes.
  const SViewScreenVertex frame[5] = {{l, t, 0.0f, 1.0f, kRubberBandColour, 0xFF000000u},
                                      {r, t, 0.0f, 1.0f, kRubberBandColour, 0xFF000000u},
                                      {r, b, 0.0f, 1.0f, kRubberBandColour, 0xFF000000u},
                                      {l, b, 0.0f, 1.0f, kRubberBandColour, 0xFF000000u},
                                      {l, t, 0.0f, 1.0f, kRubberBandColour, 0xFF000000u}};
  view->DrawScreenLines(frame, 5, D3DPT_LINESTRIP);
}
