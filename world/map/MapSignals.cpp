/*
 * Draws a map's active signals as small animated objects over a screen rectangle and retires those
 * whose animation has run out. One pass over the active list does both, whether or not there is a
 * device to draw on. A signal's position goes from cell to screen pixel to clip space, so view and
 * projection are identity while signals are drawn. The global current map and the changed device
 * state are shared with other drawing, so both are put back at the end.
 */
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/map/Map.h"
#include "world/map/WorldRenderGlobals.h"
#include "world/textmaps/StartUnits.h"

namespace {

// Milliseconds per frame, for turning a frame count into a playing time; the constant below goes
// the other way, from elapsed time to a frame.
constexpr float kSignalFrameMs = 33.333f;
constexpr float kSignalFramesPerMs = 0.03f;
// The signal's size in clip space: a tenth of the object's.
constexpr float kSignalScale = 0.1f;
// Drawn half way into the depth range, over whatever the view holds.
constexpr float kSignalDepth = 0.5f;

// What the signals' draws change on the device, kept from before the first.
struct SSignalDeviceState {
  D3DMATRIX view;
  D3DMATRIX projection;
  DWORD depthTest;
};

}  // namespace

void CMap::DrawSignals(CW3Device* device, const RECT& screenRect, const RECT& cellRect) {
  const DWORD now = static_cast<DWORD>(GetGameTime());
  CMap* const previous = g_pRenderCurrentMap;
  g_pRenderCurrentMap = this;
  const float cellWidth = static_cast<float>(cellRect.right - cellRect.left);
  const float cellHeight = static_cast<float>(cellRect.bottom - cellRect.top);
  bool prepared = false;
  SSignalDeviceState saved{};
  for (SMapSignal* node = m_Signals.m_pActiveHead; node != nullptr;) {
    // Read before the node can be expired, because Expire may relink it.
    SMapSignal* const next = node->pNext;
    CW3Object* object = node->pObject;
    // A start time still ahead stays in the list for a later pass; this also keeps the unsigned
    // now - dwStartTime below from wrapping.
    if (object == nullptr || node->dwStartTime > now) {
      node = next;
      continue;
    }
    const float length = static_cast<float>(object->GetAnimFrameCount(0)) * kSignalFrameMs;
    // An animation of 30 frames lasts about 1000 ms, so a signal started at 5000 expires once now
    // is past about 6000.
    if (static_cast<float>(node->dwStartTime) + length < static_cast<float>(now)) {
      m_Signals.Expire(node);
      node = next;
      continue;
    }
    const bool inside = node->iCellX >= cellRect.left && node->iCellX <= cellRect.right &&
                        node->iCellY >= cellRect.top && node->iCellY <= cellRect.bottom;
    const D3DVIEWPORT9* viewport = device != nullptr ? &device->GetD3DViewport() : nullptr;
    if (viewport != nullptr && viewport->Width != 0 && viewport->Height != 0 && inside && cellWidth != 0.0f &&
        cellHeight != 0.0f) {
      // The state is saved and changed only at the first signal that is really drawn, so a pass
      // with nothing visible leaves the device alone.
      if (!prepared) {
        device->GetTransformCached(D3DTS_VIEW, &saved.view);
        device->GetTransformCached(D3DTS_PROJECTION, &saved.projection);
        device->GetRenderStateCached(D3DRS_ZENABLE, &saved.depthTest);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetTransformCached(D3DTS_VIEW, &identity);
        device->SetTransformCached(D3DTS_PROJECTION, &identity);
        device->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
        prepared = true;
      }
      const float x = static_cast<float>(screenRect.left) + static_cast<float>(node->iCellX - cellRect.left) *
                                                                static_cast<float>(screenRect.right - screenRect.left) /
                                                                cellWidth;
      const float y = static_cast<float>(screenRect.top) + static_cast<float>(node->iCellY - cellRect.top) *
                                                               static_cast<float>(screenRect.bottom - screenRect.top) /
                                                               cellHeight;
      // The viewport may be a window's (the GUI's clip): its own pixels.
      const float vx = x - static_cast<float>(viewport->X);
      const float vy = y - static_cast<float>(viewport->Y);
      D3DMATRIX world = {};
      world.m[0][0] = world.m[1][1] = world.m[2][2] = kSignalScale;
      // Pixels become clip coordinates: in a viewport 800 wide, vx 200 gives -0.5. The y line is
      // mirrored because clip y points up while pixels count down.
      world.m[3][0] = 2.0f / static_cast<float>(viewport->Width) * vx - 1.0f;
      world.m[3][1] = 1.0f - 2.0f / static_cast<float>(viewport->Height) * vy;
      world.m[3][2] = kSignalDepth;
      world.m[3][3] = 1.0f;
      // 500 ms after the start gives frame 15.
      const LONG frame = static_cast<LONG>(static_cast<float>(now - node->dwStartTime) * kSignalFramesPerMs);
      object->SetAnimFrame(0, frame, static_cast<LONG>(now));
      object->Draw(world, 0xFFFFFFFFu, 1.0f, 1.0f);
    }
    node = next;
  }
  if (prepared) {
    device->SetTransformCached(D3DTS_VIEW, &saved.view);
    device->SetTransformCached(D3DTS_PROJECTION, &saved.projection);
    device->SetRenderStateCached(D3DRS_ZENABLE, saved.depthTest);
  }
  g_pRenderCurrentMap = previous;
}
