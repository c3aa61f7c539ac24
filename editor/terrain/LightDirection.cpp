/*
 * Turns a light direction of the selected Light set by a left-button drag and draws a wire gizmo
 * of it. A press opens a weather value change and saves the three floats, moves rewrite them in
 * place inside the set, and the release ends the change or cancels it if the bytes are as before.
 * The right button cancels too. The two tools share these handlers and supply the byte offset to
 * edit and the blended light to show while the test runs. Handlers fetch the pointer into the set
 * anew instead of keeping it.
 */
#include "editor/terrain/LightDirection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/terrain/Weather.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

namespace {

CTerrainLightDirectionTool g_TerrainLightDirectionTool;
CObjectLightDirectionTool g_ObjectLightDirectionTool;

constexpr float GizmokRadiansPerDegree = 0.017453292f;
// What stands in for a zero z of the direction in the gizmo's angles.
constexpr float GizmokTinyZ = 1.1920929e-07f;

void GizmoRotateAboutX(float& y, float& z, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  const float ny = y * c - z * s;
  const float nz = y * s + z * c;
  y = ny;
  z = nz;
}

// A positive angle turns +z towards +x, which is why a heading of atan(x / z) brings the +z axis
// onto a direction.
void GizmoRotateAboutY(float& x, float& z, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  const float nx = x * c + z * s;
  const float nz = -x * s + z * c;
  x = nx;
  z = nz;
}

// The direction at an offset of the selected Light set (null without one).
float* GizmoSetDirection(int offset) {
  CWeatherEditAction& action = WeatherEditAction();
  if (action.weather == nullptr || action.parameter == nullptr || action.parameter->Type() != kWeatherLight)
    return nullptr;
  BYTE* set = action.parameter->GetSet(*action.weather, action.currentSet);
  // The pointer leads into the set's own bytes: a write through it changes the set at once, and it
  // must not outlive the set's place in memory.
  return set != nullptr ? reinterpret_cast<float*>(set + offset) : nullptr;
}

// The light the active view's map environment blends at the preview time
// (null without an environment).
const SEnvLight* GizmoBlendedLight(CEditorDocument* document, bool terrain) {
  CEditorView* view = g_pActiveView;
  if (document == nullptr || view == nullptr || view->GetDocument() != document || view->GetMap() == nullptr)
    return nullptr;
  CMap* map = view->GetMap();
  CMapEnvironment* environment = map->m_pScenario != nullptr ? map->m_pScenario->pEnvironment : nullptr;
  if (environment == nullptr || !environment->IsReady()) return nullptr;
  environment->SelectMap(map, GetTickCount());
  MapEnvironmentEntry* entry = environment->GetCurrentEntry();
  if (entry == nullptr) return nullptr;
  const DWORD time = WeatherEditAction().currentPreviewTime;
  if (environment->m_dwCurrentTime != time) {
    environment->m_dwCurrentTime = time;
    // A frame length of 0 counts as 1 to avoid dividing by zero. With a length of 100, a time of
    // 250 falls in frame 2.
    environment->m_dwCurrentFrame = time / std::max<DWORD>(environment->m_dwFrameLength, 1);
    entry->iFrame = static_cast<LONG>(environment->m_dwCurrentFrame);
    entry->dwDirty = kEnvGroupsAll;
  }
  environment->UpdateLightBlend();
  return terrain ? &entry->Light1 : &entry->Light2;
}

}  // namespace

// Four lines for the base square (7 to 10), three for the triangle of centre, tip and foot (0 to
// 2), four from the centre to the pyramid's corners (3 to 6) and four around those corners.
const std::uint16_t kDirectionGizmoLines[30] = {7, 8, 8, 9, 9, 10, 10, 7, 0, 1, 1, 2, 2, 0, 0, 3,
                                                0, 4, 0, 5, 0, 6, 3, 4, 4, 5, 5, 6, 6, 3};

CTerrainLightDirectionTool& TerrainLightDirectionTool() { return g_TerrainLightDirectionTool; }
CObjectLightDirectionTool& ObjectLightDirectionTool() { return g_ObjectLightDirectionTool; }

// From (0, -1, 0) a move of dx = 100 gives a = -40 degrees and the direction (-0.643, -0.766, 0).
// The components are clamped one by one and not scaled back to length 1, so code that needs a unit
// vector must normalise, as BuildDirectionGizmo does.
bool TurnLightDirection(float direction[3], int dx, int dy) {
  const float before[3] = {direction[0], direction[1], direction[2]};
  float x = direction[0], y = direction[1], z = direction[2];
  const float a = std::clamp(-static_cast<float>(dx) * kLightTurnPerPixel, -kLightTurnLimit, kLightTurnLimit);
  const float ca = std::cos(a * GizmokRadiansPerDegree), sa = std::sin(a * GizmokRadiansPerDegree);
  const float nx = x * ca - y * sa;
  const float ny = x * sa + y * ca;
  x = nx;
  y = ny;
  float b = -static_cast<float>(dy) * kLightTurnPerPixel;
  if (b <= -180.0f) b = -kLightTurnLimit;
  if (b >= 180.0f) b = kLightTurnLimit;
  GizmoRotateAboutX(y, z, b * GizmokRadiansPerDegree);
  direction[0] = std::clamp(x, -1.0f, 1.0f);
  // The upper bound of -0.1 keeps the light pointing downwards, so a turned direction can't become
  // a zero vector.
  direction[1] = std::clamp(y, -1.0f, -0.1f);
  direction[2] = std::clamp(z, -1.0f, 1.0f);
  return direction[0] != before[0] || direction[1] != before[1] || direction[2] != before[2];
}

bool BuildDirectionGizmo(const float direction[3], const SDirectionGizmoCamera& camera,
                         std::array<SViewScreenVertex, 11>* out) {
  const float length =
      std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  // Written as a negation so that a NaN length is refused too; out is untouched then.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  // Towards the light.
  const float d[3] = {-direction[0] / length, -direction[1] / length, -direction[2] / length};
  struct SPoint {
    float x, y, z;
    D3DCOLOR colour;
  };
  // Point 0 is the centre, 1 the tip towards the light and 2 its foot on the ground plane. Points
  // 3 to 6 are a pyramid's corners, laid out along +z and turned onto the direction below.
  // kDirectionGizmoLines relies on this order.
  SPoint p[11] = {{0, 0, 0, 0xFFFF0000u},           {d[0], d[1], d[2], 0xFFFFFF00u},
                  {d[0], 0, d[2], 0xFFFFFF00u},     {-0.04f, 0.04f, 0.2f, 0xFFFF0000u},
                  {0.04f, 0.04f, 0.2f, 0xFFFF0000u}, {0.04f, -0.04f, 0.2f, 0xFFFF0000u},
                  {-0.04f, -0.04f, 0.2f, 0xFFFF0000u}, {-0.15f, 0, 0.15f, 0xFFCCCCCCu},
                  {0.15f, 0, 0.15f, 0xFFCCCCCCu},   {0.15f, 0, -0.15f, 0xFFCCCCCCu},
                  {-0.15f, 0, -0.15f, 0xFFCCCCCCu}};
  const float dz = d[2] == 0.0f ? GizmokTinyZ : d[2];
  const float full = std::sqrt(d[0] * d[0] + d[1] * d[1] + dz * dz);
  // The angle above the ground plane, without a sign: for (0, 0.6, 0.8) the flat length is 0.8 and
  // the angle about 36.9 degrees. It lifts the pyramid upwards, which fits a direction with a
  // negative y.
  const float elevation = std::acos(std::clamp(std::sqrt(d[0] * d[0] + dz * dz) / full, -1.0f, 1.0f));
  for (int i = 3; i <= 6; ++i) GizmoRotateAboutX(p[i].y, p[i].z, -elevation);
  // The heading in degrees, turned into the quadrant of the direction;
  // the rotation itself takes radians.
  float heading = std::atan(d[0] / dz) / GizmokRadiansPerDegree;
  // atan covers only -90 to 90 degrees, so half a turn is added for a negative z: x = 0.5 and z =
  // -0.5 give -45, then 135.
  if (dz < 0.0f) heading += heading > 0.0f ? -180.0f : 180.0f;
  for (int i = 3; i <= 10; ++i) GizmoRotateAboutY(p[i].x, p[i].z, heading * GizmokRadiansPerDegree);
  for (SPoint& point : p) {
    GizmoRotateAboutY(point.x, point.z, -camera.rotation * GizmokRadiansPerDegree);
    GizmoRotateAboutX(point.y, point.z, -camera.angle * GizmokRadiansPerDegree);
  }
  const float f = camera.perspective * 0.03125f;
  const float t = std::tan(camera.perspective * 0.5f * GizmokRadiansPerDegree);
  const float vw = static_cast<float>(camera.view.right - camera.view.left);
  const float vh = static_cast<float>(camera.view.bottom - camera.view.top);
  // Offsets at depth 15 that push the gizmo right and, as oy is subtracted, down. An 800 x 600
  // view in a back buffer 600 high gives ox = 15t and oy = 10t.
  const float ox = t * (15.0f * vw / camera.backHeight - 5.0f);
  const float oy = t * (15.0f * vh / camera.backHeight - 5.0f);
  for (int i = 0; i < 11; ++i) {
    const D3DXVECTOR3 placed(f * p[i].x + ox, f * p[i].y - oy, f * p[i].z + 15.0f);
    D3DXVECTOR3 projected;
    D3DXVec3TransformCoord(&projected, &placed, &camera.projection);
    SViewScreenVertex& v = (*out)[static_cast<std::size_t>(i)];
    // After the divide by w, -1 to 1 spans the view; y is flipped because screen rows grow
    // downwards. In a view 800 wide at left 100, x = 0.5 lands on 700.
    v.x = (projected.x + 1.0f) * vw * 0.5f + static_cast<float>(camera.view.left);
    v.y = (1.0f - projected.y) * vh * 0.5f + static_cast<float>(camera.view.top);
    v.z = projected.z;
    v.rhw = 1.0f;
    v.diffuse = p[i].colour;
    v.specular = 0xFF000000u;
  }
  return true;
}

void DrawDirectionGizmo(CEditorView* view, float x, float y, float z) {
  if (view == nullptr) return;
  SDirectionGizmoCamera camera;
  CW3Camera& viewCamera = view->Camera();
  // The camera's values brought up to date.
  viewCamera.GetViewMatrix();
  camera.rotation = viewCamera.m_fYaw;
  camera.angle = viewCamera.m_fPitch;
  camera.perspective = viewCamera.m_fFieldOfView;
  camera.view = view->Viewport();
  camera.projection = viewCamera.GetProjectionMatrix(&camera.view);
  camera.backWidth = static_cast<float>(camera.view.right);
  camera.backHeight = static_cast<float>(camera.view.bottom);
  if (CW3Device* device = CEditorView::Device()) {
    const D3DPRESENT_PARAMETERS& present = device->GetPresentParameters();
    if (present.BackBufferWidth != 0 && present.BackBufferHeight != 0) {
      camera.backWidth = static_cast<float>(present.BackBufferWidth);
      camera.backHeight = static_cast<float>(present.BackBufferHeight);
    }
    D3DMATRIX projection;
    // The device's cached projection replaces the camera's own; if it can't be read, the camera's
    // stays.
    if (device->GetTransformCached(D3DTS_PROJECTION, &projection) == XXX_OK) camera.projection = projection;
  }
  const float direction[3] = {x, y, z};
  std::array<SViewScreenVertex, 11> vertices{};
  if (!BuildDirectionGizmo(direction, camera, &vertices)) return;
  SViewScreenVertex lines[30];
  for (int i = 0; i < 30; ++i) lines[i] = vertices[kDirectionGizmoLines[i]];
  view->DrawScreenLines(lines, 30, D3DPT_LINELIST);
}

// --- the tools ---

bool CLightDirectionTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) {
  // Drags are recorded through the weather action, so their undo blocks go back to it and not to
  // the tool.
  return WeatherEditAction().ApplyUndoData(view, data, value, mode);
}

void CLightDirectionTool::ReleaseUndoData(void* data, std::int32_t value) {
  WeatherEditAction().ReleaseUndoData(data, value);
}

bool CLightDirectionTool::OnLButtonDown(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/) {
  CWeatherEditAction& action = WeatherEditAction();
  if (action.parameter == nullptr || action.parameter->Type() != kWeatherLight) return false;
  const float* direction = GetDirection();
  if (direction == nullptr || !action.BeginValueChange(view)) return false;
  // The set may have moved while the change was opened.
  direction = GetDirection();
  if (direction == nullptr) {
    // The change is already open here, so it has to be cancelled before leaving.
    action.CancelValueChange();
    return false;
  }
  std::memcpy(saved_, direction, sizeof(saved_));
  // Set last: for the other handlers leftBusy means that a value change is open and saved_ is
  // filled.
  leftBusy = 1;
  return true;
}

bool CLightDirectionTool::OnMouseMove(CEditorView* view, int /*x*/, int /*y*/, int dx, int dy,
                                      std::uint32_t /*keyFlags*/, bool /*inside*/) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (leftBusy == 0) return true;
  // The live button state is checked as well, so a move handled after the button went up turns
  // nothing.
  if ((dx == 0 && dy == 0) || (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0) return true;
  float* direction = GetDirection();
  if (direction == nullptr) return true;
  if (TurnLightDirection(direction, dx, dy)) {
    CWeatherEditAction& action = WeatherEditAction();
    action.parameter->ShowSet(action.weather, action.currentSet);
    RefreshWeatherView(view);
  }
  return true;
}

void CLightDirectionTool::OnLButtonUp(CEditorView* view, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/,
                                      bool /*inside*/) {
  if (leftBusy == 0) return;
  leftBusy = 0;
  const float* direction = GetDirection();
  // The bytes are compared with those at the press: a drag that ends exactly where it began is
  // cancelled.
  const bool changed = direction != nullptr && std::memcmp(direction, saved_, sizeof(saved_)) != 0;
  if (changed) {
    if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
    WeatherEditAction().EndValueChange();
  } else {
    WeatherEditAction().CancelValueChange();
  }
}

std::int32_t CLightDirectionTool::OnRButtonDown(CEditorView* /*view*/, int /*x*/, int /*y*/,
                                                std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (leftBusy == 0) return kEditRightNotHandled;
  // Cleared so that the left release that follows returns at once and doesn't end the cancelled
  // change.
  leftBusy = 0;
  // The replay puts the set's direction back.
  WeatherEditAction().CancelValueChange();
  return kEditRightReleaseLeft;
}

const float* CLightDirectionTool::ShownDirection(CEditorView* view) {
  CWeatherEditAction& action = WeatherEditAction();
  if (action.weather == nullptr) return nullptr;
  // The running test shows the blended light whatever parameter is selected; without a view the
  // result is null.
  if (action.testRunning) return GetLiveDirection(view != nullptr ? view->GetDocument() : nullptr);
  if (action.parameter != nullptr && action.parameter->Type() == kWeatherLight) return GetDirection();
  return nullptr;
}

void CLightDirectionTool::GetStatusText(CEditorView* view, int /*x*/, int /*y*/) {
  if (const float* direction = ShownDirection(view)) DrawDirectionGizmo(view, direction[0], direction[1], direction[2]);
}

float* CTerrainLightDirectionTool::GetDirection() { return GizmoSetDirection(kTerrainLightDirectionOffset); }

const float* CTerrainLightDirectionTool::GetLiveDirection(CEditorDocument* document) {
  // true picks Light1 of the environment's entry; the object tool passes false for Light2.
  const SEnvLight* light = GizmoBlendedLight(document, true);
  return light != nullptr ? light->afDirection : nullptr;
}

float* CObjectLightDirectionTool::GetDirection() { return GizmoSetDirection(kObjectLightDirectionOffset); }

const float* CObjectLightDirectionTool::GetLiveDirection(CEditorDocument* document) {
  const SEnvLight* light = GizmoBlendedLight(document, false);
  return light != nullptr ? light->afDirection : nullptr;
}
