#include "files/DebugGfxElement.h"

CDebugGfxElement* g_pTestGfx = nullptr;

CDebugGfxElement::CDebugGfxElement(const char* elementName, CDebugNode* ownerNode, bool isEnabled, LONG option)
    : CDebugElement(kKindGfx, elementName, ownerNode, isEnabled), m_lOption(option) {}

void CDebugGfxElement::AddDrawable(const SDebugDrawable& drawable) {
  if (!IsVisible()) return;
  m_Drawables.push_back(drawable);
  std::string& text = m_Drawables.back().text;
  if (text.size() > SDebugDrawable::kMaxText) text.resize(SDebugDrawable::kMaxText);
}

namespace {

SDebugDrawable ShapeAt(int kind, const void* owner, float x, float y, float z, float size, DWORD colour) {
  SDebugDrawable d;
  d.kind = static_cast<BYTE>(kind);
  d.owner = owner;
  d.x = x / 2.0f;
  d.y = y / 2.0f;
  d.height = z;
  d.size = size * 0.25f;
  d.colour = colour;
  return d;
}

}  // namespace

void CDebugGfxElement::AddShape(int kind, const void* owner, float x, float y, float z, float size, DWORD colour) {
  if (kind < 0 || kind > 2) return;
  AddDrawable(ShapeAt(kind, owner, x, y, z, size, colour));
}

void CDebugGfxElement::AddFlagShape(const void* owner, float x, float y, float z, float size, DWORD colour,
                                    BYTE flag) {
  SDebugDrawable d = ShapeAt(4, owner, x, y, z, size, colour);
  d.flag = flag;
  AddDrawable(d);
}

void CDebugGfxElement::AddValueShape(const void* owner, float x, float y, float z, LONG value, float size,
                                     DWORD colour) {
  SDebugDrawable d = ShapeAt(5, owner, x, y, z, size, colour);
  d.value = value;
  AddDrawable(d);
}

void CDebugGfxElement::AddText(const void* owner, float x, float y, float z, DWORD colour, const char* text) {
  SDebugDrawable d = ShapeAt(6, owner, x, y, z, 1.0f, colour);
  d.size = 1.0f;
  d.text = text != nullptr ? text : "";
  AddDrawable(d);
}

void CDebugGfxElement::AddSegment(const float from[3], const float to[3], float size, DWORD colour) {
  SDebugDrawable d = ShapeAt(7, nullptr, from[0], from[1], from[2], size, colour);
  d.x2 = to[0] / 2.0f;
  d.y2 = to[1] / 2.0f;
  d.height2 = to[2];
  AddDrawable(d);
}

bool CDebugGfxElement::Toggle() {
  const bool on = ToggleEnabled();
  if (!on) Clear();
  return on;
}
