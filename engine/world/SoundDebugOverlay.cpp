/*
 * Draws the sound engine's listener and its 3-D sources as lines, boxes, range circles and names,
 * reading the engine's debug interface afresh on every call.
 */
#include "engine/world/SoundDebugOverlay.h"

#include "engine/world/WorldDebugDraw.h"
#include "engine/world/WorldRenderer.h"
#include "files/DebugMonitor.h"
#include "sound/SoundDebug.h"

void CSoundDebugOverlay::Init(CWorldRenderer* renderer, int line) {
  m_pRenderer = renderer;
  m_nLine = line;
}

int CSoundDebugOverlay::Draw(const SWorldView&, LONG) {
  se::ISoundDebug* sound = se::GetSoundDebug();
  if (sound == nullptr) return 0;
  if (!sound->IsDebugOn()) {
    if (m_nLine != -1 && g_pDebugMonitor != nullptr) g_pDebugMonitor->PrintLine(m_nLine, "%s", "");
    return 0;
  }
  // A drawer given through SetDebugDraw wins over the renderer's, which is looked up on each call
  // and never cached.
  IWorldDebugDraw* draw = m_pDraw != nullptr ? m_pDraw : (m_pRenderer != nullptr ? m_pRenderer->GetDebugDraw() : nullptr);
  if (draw == nullptr) return 0;
  float listener[3];
  sound->GetListener(listener);
  const SWorldPoint at{listener[0], listener[1], listener[2]};
  // A vertical line from y = -100 up to the listener marks its x and z from far off.
  draw->Line(SWorldPoint{at.x, -100.0f, at.z}, at, kSoundOverlayLineColour);
  draw->Box(SWorldPoint{at.x, at.y - 0.2f, at.z}, 0.2f, kSoundOverlayListenerColour);
  const int count = sound->GetSourceCount();
  for (int i = 0; i < count; ++i) {
    se::SSoundSourceDebug source;
    // Sources without a 3-D position are not drawn but still count in the returned total.
    if (!sound->GetSource(i, &source) || !source.is3D) continue;
    const SWorldPoint p{source.position[0], source.position[1], source.position[2]};
    draw->Box(SWorldPoint{p.x, p.y - 1.0f, p.z}, 1.0f, kSoundOverlayBoxColour);
    // distances[2] is the far range, [0] the near and [1] the middle, which gets a circle but no
    // cross.
    draw->Circle(p, source.distances[2], 32, kSoundOverlayFarColour);
    draw->Cross(p, source.distances[2], kSoundOverlayFarColour);
    draw->Circle(p, source.distances[0], 32, kSoundOverlayNearColour);
    draw->Cross(p, source.distances[0], kSoundOverlayNearColour);
    draw->Circle(p, source.distances[1], 32, kSoundOverlayMiddleColour);
    draw->Text(p, source.name.c_str(), kSoundOverlayNameColour, true);
  }
  return count;
}
