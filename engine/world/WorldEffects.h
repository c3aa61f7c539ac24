// The chain of one-shot animated effects at world positions and the target
// marks of the world.
#pragma once

#include <list>

#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/WorldMarks.h"
#include "platform/win32/Win32Types.h"

class CGroundDecalRenderer;
class CMap;
class CW3Device;
class CW3Object;

// The model an effect plays: the object and its animation.
struct SWorldEffectModel {
  CW3Object* object = nullptr;
  LONG animation = 0;
};

struct Effect {
  const SWorldEffectModel* model = nullptr;
  DWORD startTick = 0;
  float x = 0.0f;  // world units (map x / 2)
  float y = 0.0f;  // world units (map y / 2)
  float height = 0.0f;
  CMap* level = nullptr;  // none for a free effect
};

// How long an effect of so many frames lasts: round((frames + 1) x
// 0.033333335 x 1000) milliseconds, 1 for 0.
DWORD EffectDuration(LONG frames);

class CWorldEffectChain {
 public:
  // A free effect at (position x / 2, position y / 2, position height),
  // started now.
  Effect* AddEffect(const SWorldEffectModel* model, int unused, const SWorldMarkPosition& position);
  // An effect bound to a level at the entity's position (map units);
  // nothing without a model.
  Effect* AddLevelEffect(const SWorldEffectModel* model, CMap* level, float x, float y, float height);
  void DeleteAll() { m_Effects.clear(); }
  // Plays the effects at tick `now`: an item without a model or past its
  // duration is deleted; one of a level outside the visible rectangle is
  // kept undrawn, as is one of another level than the drawn one.
  DWORD DrawEffects(CMap* level, const SDecalRect& visible, DWORD now);
  // The effects at the system's tick, then the target marks.
  void Draw(CW3Device* device, CGroundDecalRenderer* decals);
  const std::list<Effect>& GetEffects() const { return m_Effects; }
  CWorldTargetMarks& GetTargetMarks() { return m_TargetMarks; }

 private:
  std::list<Effect> m_Effects;
  CWorldTargetMarks m_TargetMarks;
};
