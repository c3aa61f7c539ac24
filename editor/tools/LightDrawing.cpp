/*
 * Turns the map's lights into coloured screen lines and hands them to the view in one draw call.
 * DrawEditorLights sets up a projection for the view, picks each light's colour from its state and
 * has AppendLightLines add a cross and rings to a shared vertex list. World points are projected
 * here on the CPU, so the list already holds pixels. Selection is read from the light, hover and
 * preview from the map, and the display choices from the light tool's options.
 */
#include "editor/tools/LightDrawing.h"

#include <cmath>

#include "editor/data/EditorMap.h"
#include "editor/tools/ScreenSelection.h"

namespace {

// A world point of the view (x east, y the height, z the map's -row) as a
// client point; false behind the camera.
bool LightProject(const ScreenSelectionTest& test, float x, float y, float z, float* sx, float* sy) {
  return test.Project(x, -z, y, sx, sy);
}

void AppendLine(const ScreenSelectionTest& test, const float a[3], const float b[3], D3DCOLOR colour, LONG left,
                LONG top, std::vector<SViewScreenVertex>* out) {
  float ax = 0, ay = 0, bx = 0, by = 0;
  // Both ends must project before anything is added, so the list keeps whole pairs and the line
  // list stays in step.
  if (!LightProject(test, a[0], a[1], a[2], &ax, &ay) || !LightProject(test, b[0], b[1], b[2], &bx, &by)) return;
  // Projected points count from the viewport's corner. A point at (10, 20) in a viewport whose
  // corner is (200, 50) is drawn at (210, 70).
  const float l = static_cast<float>(left), t = static_cast<float>(top);
  out->push_back(SViewScreenVertex{ax + l, ay + t, 0.0f, 1.0f, colour, 0xFF000000u});
  out->push_back(SViewScreenVertex{bx + l, by + t, 0.0f, 1.0f, colour, 0xFF000000u});
}

void AppendRing(const ScreenSelectionTest& test, const MapLight& light, float radius, D3DCOLOR colour, LONG left,
                LONG top, std::vector<SViewScreenVertex>* out) {
  constexpr float kTurn = 6.2831853f;
  // Neighbouring segments use the same formula for their shared end, so the ring closes without
  // gaps. With 24 segments each spans 15 degrees; segment 6 starts a quarter turn on, at the
  // light's z plus the radius.
  for (int i = 0; i < kLightRingSegments; ++i) {
    const float a0 = kTurn * static_cast<float>(i) / kLightRingSegments;
    const float a1 = kTurn * static_cast<float>(i + 1) / kLightRingSegments;
    const float p0[3] = {light.afPos[0] + radius * std::cos(a0), light.afPos[1], light.afPos[2] + radius * std::sin(a0)};
    const float p1[3] = {light.afPos[0] + radius * std::cos(a1), light.afPos[1], light.afPos[2] + radius * std::sin(a1)};
    AppendLine(test, p0, p1, colour, left, top, out);
  }
}

}  // namespace

void AppendLightLines(const ScreenSelectionTest& test, const MapLight& light, D3DCOLOR mark, D3DCOLOR ring,
                      ELightRadiusDisplay display, LONG left, LONG top, std::vector<SViewScreenVertex>* out) {
  for (int axis = 0; axis < 3; ++axis) {
    float a[3] = {light.afPos[0], light.afPos[1], light.afPos[2]};
    float b[3] = {light.afPos[0], light.afPos[1], light.afPos[2]};
    a[axis] -= kLightCrossSize;
    b[axis] += kLightCrossSize;
    AppendLine(test, a, b, mark, left, top, out);
  }
  // The cross gives 3 lines. The inner ring adds 24 for any other display, and kAll adds 24 more
  // for the outer one: 51 lines or 102 vertices.
  if (display == ELightRadiusDisplay::kCentreOnly) return;
  AppendRing(test, light, light.fMinRadius, ring, left, top, out);
  if (display == ELightRadiusDisplay::kAll) AppendRing(test, light, light.fMaxRadius, ring, left, top, out);
}

D3DCOLOR LightRingColour(const MapLight& light, D3DCOLOR mark, ELightColourDisplay display) {
  switch (display) {
    case ELightColourDisplay::kDiffuse:
      // The stored alpha is overruled so that the ring is opaque: 0x00336699 is drawn as
      // 0xFF336699.
      return light.dwDiffuse | 0xFF000000u;
    case ELightColourDisplay::kSpecular:
      return light.dwSpecular | 0xFF000000u;
    default:
      return mark;
  }
}

void DrawEditorLights(CEditorView* view, bool withPreview) {
  auto* map = view != nullptr ? static_cast<CEditorMap*>(view->GetMap()) : nullptr;
  const std::vector<MapLight>* lights = MapLightsOf(map);
  if (lights == nullptr) return;
  ScreenSelectionTest test;
  // The rectangle is a mere filler, as the drawing uses the test for projecting and not for hits.
  if (!SetupViewScreenTest(view, RECT{0, 0, 1, 1}, &test)) return;
  const SLightToolOptions& options = LightToolOptions();
  const RECT& port = view->Viewport();
  std::vector<SViewScreenVertex> lines;
  for (std::size_t i = 0; i < lights->size(); ++i) {
    const MapLight& light = (*lights)[i];
    D3DCOLOR mark = kLightMarkColour;
    // A selected light keeps its colour under the cursor, as selection is asked first.
    if (IsLightSelected(light))
      mark = kLightSelectedColour;
    else if (static_cast<LONG>(i) == map->m_lHoverLight)
      mark = kLightHoverColour;
    AppendLightLines(test, light, mark, LightRingColour(light, mark, options.colourDisplay), options.radiusDisplay,
                     port.left, port.top, &lines);
  }
  if (withPreview && options.showAtPlacing && map->m_bLightPreviewShown) {
    // The preview takes the colours a light added there would get.
    MapLight preview = map->m_LightPreview;
    // The options hold red and blue the other way round from a light. Alpha needs no care here,
    // since LightRingColour sets it.
    preview.dwDiffuse = SwapLightColour(options.defaultDiffuse);
    preview.dwSpecular = SwapLightColour(options.defaultSpecular);
    AppendLightLines(test, preview, kLightPreviewColour,
                     LightRingColour(preview, kLightPreviewColour, options.colourDisplay), options.radiusDisplay,
                     port.left, port.top, &lines);
  }
  if (!lines.empty()) view->DrawScreenLines(lines.data(), static_cast<UINT>(lines.size()), D3DPT_LINELIST);
}
