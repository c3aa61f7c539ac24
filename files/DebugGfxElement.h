// Graphics elements of the debug centre: lists of 3-D shapes (boxes, marks,
// arrows, circles, models, texts and lines) that modules describe at world
// positions and the world renderer draws once a frame. The element
// "TestGfx" always takes shapes, whether the centre is on or not.
#pragma once

#include <string>
#include <vector>

#include "files/DebugCentre.h"
#include "platform/win32/Win32Types.h"

// One shape as the world renderer reads it.
struct SDebugDrawable {
  static constexpr BYTE kMaxKind = 7;
  static constexpr std::size_t kMaxText = 255;

  BYTE kind = 0;
  // Drawn only for this map (null: for every map).
  const void* owner = nullptr;
  float x = 0.0f, y = 0.0f, height = 0.0f;
  float x2 = 0.0f, y2 = 0.0f, height2 = 0.0f;
  float size = 0.0f;
  DWORD colour = 0;
  // Kind 3: the arrow's direction.
  float direction[3] = {};
  // Kind 4: which of the two circles.
  BYTE flag = 0;
  // Kind 5: the entity type's number.
  LONG value = 0;
  // Kind 6: at most kMaxText characters.
  std::string text;
};

class CDebugGfxElement : public CDebugElement {
 public:
  CDebugGfxElement(const char* elementName, CDebugNode* ownerNode, bool isEnabled, LONG option = 0);

  // Every adding operation adds nothing while the element is not visible.
  // Positions are given in half cells (x, y) and height, and stored as
  // (x / 2, y / 2, height); sizes are stored times 0.25.
  void AddShape(int kind, const void* owner, float x, float y, float z, float size, DWORD colour);
  void AddFlagShape(const void* owner, float x, float y, float z, float size, DWORD colour, BYTE flag);
  void AddValueShape(const void* owner, float x, float y, float z, LONG value, float size, DWORD colour);
  // Size 1.0; the text is cut at kMaxText characters.
  void AddText(const void* owner, float x, float y, float z, DWORD colour, const char* text);
  void AddSegment(const float from[3], const float to[3], float size, DWORD colour);
  // A shape as it stands (text cut as above).
  void AddDrawable(const SDebugDrawable& drawable);
  void Clear() { m_Drawables.clear(); }
  // Disabling clears the shapes.
  bool Toggle();

  const std::vector<SDebugDrawable>& GetDrawables() const { return m_Drawables; }
  LONG GetOption() const { return m_lOption; }

 private:
  std::vector<SDebugDrawable> m_Drawables;
  LONG m_lOption;
};

// The element "TestGfx": made with the debug centre, always visible.
extern CDebugGfxElement* g_pTestGfx;
