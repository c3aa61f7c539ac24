/*
 * Draws the outline of the camera's view over the minimap as four textured bands, one per edge.
 * Each edge is clipped to the visible pixel window, scaled to the screen rectangle and widened
 * into a strip of pretransformed vertices. An edge that is clipped away or has no length is
 * skipped and the others are still drawn.
 */
#include "engine/world/MinimapViewQuad.h"

#include <cmath>

#include "engine/device/W3Device.h"
#include "world/map/W3Minimap.h"

bool BuildMinimapBand(float x0, float y0, float x1, float y1, SMinimapBandVertex out[kMinimapBandVertices]) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Written as a negated test so that a NaN length is refused too, before the division.
  if (!(length > 0.0f)) return false;
  const float ux = dx / length * kMinimapBandReach, uy = dy / length * kMinimapBandReach;
  // Across the edge: the direction turned a quarter.
  const float nx = -uy, ny = ux;
  // Four stations along the edge, with a cap at each end. The edge (10, 10) to (20, 10) gets
  // stations at x 8, 10, 20 and 22, each with vertices at y 12 and 8. The caps take the outer
  // quarters of the texture, so their shape does not stretch with the length.
  const float along[4][2] = {{x0 - ux, y0 - uy}, {x0, y0}, {x1, y1}, {x1 + ux, y1 + uy}};
  const float u[4] = {0.0f, 0.25f, 0.75f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    for (int side = 0; side < 2; ++side) {
      SMinimapBandVertex& v = out[2 * i + side];
      const float s = side == 0 ? 1.0f : -1.0f;
      v.x = along[i][0] + s * nx;
      v.y = along[i][1] + s * ny;
      v.z = 1.0f;
      v.rhw = 1.0f;
      v.diffuse = kMinimapViewBandColor;
      v.specular = 0;
      v.u = u[i];
      v.v = static_cast<float>(side);
    }
  }
  return true;
}

void W3Minimap::DrawViewQuad(CW3Device* device, const SMinimapRect& screen) const {
  // The picture size divides below, so an empty picture is turned away here.
  if (device == nullptr || m_iPicWidth <= 0 || m_iPicHeight <= 0) return;
  device->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  device->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  device->CommitRenderStates();
  device->SetFvfNoShader(kMinimapBandFvf);
  const float kx = static_cast<float>(screen.x1 - screen.x0) / static_cast<float>(m_iPicWidth);
  const float ky = static_cast<float>(screen.y1 - screen.y0) / static_cast<float>(m_iPicHeight);
  const SMinimapRect& window = m_PixelWindow;
  for (int i = 0; i < 4; ++i) {
    LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ViewCornerPixel(i, &x0, &y0);
    ViewCornerPixel((i + 1) % 4, &x1, &y1);
    // The clipping works from a window origin of 0, 0; sx and sy add the origin back before
    // scaling.
    x0 -= window.x0;
    x1 -= window.x0;
    y0 -= window.y0;
    y1 -= window.y0;
    if (!MinimapClipLine(window.x1 - window.x0, window.y1 - window.y0, &x0, &y0, &x1, &y1)) continue;
    SMinimapBandVertex band[kMinimapBandVertices];
    const auto sx = [&](LONG px) { return static_cast<float>(screen.x0) + kx * static_cast<float>(px + window.x0); };
    const auto sy = [&](LONG py) { return static_cast<float>(screen.y0) + ky * static_cast<float>(py + window.y0); };
    if (!BuildMinimapBand(sx(x0), sy(y0), sx(x1), sy(y1), band)) continue;
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, kMinimapBandVertices - 2, band, sizeof(SMinimapBandVertex));
  }
  // These are set to TRUE outright, whatever they were on entry.
  device->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
  device->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
  device->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
}
