/*
 * Plays one-shot animations at world positions. The add calls append an effect stamped with the
 * current tick, and DrawEffects turns its age into a ratio of its duration, poses the model and
 * draws it. Effects expire only inside DrawEffects, so a chain that is not drawn keeps them until
 * DeleteAll.
 */
#include "engine/world/WorldEffects.h"

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/objects/W3Object.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Time.h"

DWORD EffectDuration(LONG frames) {
  // 29 frames give 30 x 33.33 = 1000 ms. The minimum of 1 keeps DrawEffects from dividing by zero,
  // as -1 frames would.
  const DWORD duration = static_cast<DWORD>(XxxFloatToInt(static_cast<float>(frames + 1) * 0.033333335f * 1000.0f));
  return duration == 0 ? 1 : duration;
}

Effect* CWorldEffectChain::AddEffect(const SWorldEffectModel* model, int, const SWorldMarkPosition& position) {
  Effect e;
  e.model = model;
  e.startTick = GetTickCount();
  e.x = position.x / 2.0f;
  e.y = position.y / 2.0f;
  e.height = position.height;
  m_Effects.push_back(e);
  // List nodes do not move, so the pointer survives later additions, until the effect is erased.
  return &m_Effects.back();
}

Effect* CWorldEffectChain::AddLevelEffect(const SWorldEffectModel* model, CMap* level, float x, float y, float height) {
  if (model == nullptr) return nullptr;
  Effect e;
  e.model = model;
  e.startTick = GetTickCount();
  e.x = x / 2.0f;
  e.y = y / 2.0f;
  e.height = height;
  e.level = level;
  m_Effects.push_back(e);
  return &m_Effects.back();
}

DWORD CWorldEffectChain::DrawEffects(CMap* level, const SDecalRect& visible, DWORD now) {
  DWORD result = XXX_OK;
  for (auto it = m_Effects.begin(); it != m_Effects.end();) {
    const Effect& e = *it;
    CW3Object* object = e.model != nullptr ? e.model->object : nullptr;
    if (object == nullptr) {
      it = m_Effects.erase(it);
      continue;
    }
    const LONG frames = object->GetAnimFrameCount(e.model->animation);
    // The unsigned difference stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10
    // give 32 ms.
    const float ratio = static_cast<float>(now - e.startTick) / static_cast<float>(EffectDuration(frames));
    if (ratio > 1.0f) {
      it = m_Effects.erase(it);
      continue;
    }
    if (e.level != nullptr) {
      const LONG cx = XxxFloatToInt(e.x);
      const LONG cy = XxxFloatToInt(e.y);
      if (cx < visible.x0 || cx > visible.x1 || cy < visible.y0 || cy > visible.y1) {
        ++it;
        continue;
      }
    }
    // Posed right before its draw, since several effects may share one object at different moments
    // of the animation.
    object->SetAnimPosition(e.model->animation, ratio, static_cast<LONG>(now));
    if (e.level == nullptr || e.level == level) {
      const DWORD drawn = object->DrawAt(D3DXVECTOR3(e.x, e.height, -e.y), D3DXVECTOR3(1.0f, 1.0f, 1.0f),
                                         D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0xFF000000u, 1.0f, 1.0f);
      if (XxxFailed(drawn)) result = drawn;
    }
    ++it;
  }
  return result;
}

void CWorldEffectChain::Draw(CW3Device* device, CGroundDecalRenderer* decals) {
  if (decals != nullptr) DrawEffects(decals->GetMap(), decals->GetVisibleRect(), GetTickCount());
  m_TargetMarks.DrawTargetMarks(device, decals);
}
