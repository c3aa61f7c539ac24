// Graphics elements of the debug centre: lists of 3-D shapes (preset
// meshes, arrow pictures, rings, entity models, texts and segments) that
// modules describe at world positions and the world renderer draws once a
// frame. The element "TestGfx" always takes shapes, whether the centre is on
// or not.
#pragma once

#include <string>
#include <vector>

#include "files/DebugCentre.h"
#include "platform/win32/Win32Types.h"

// One shape as the world renderer reads it.
class CDebugDrawable {
 public:
  static constexpr BYTE kMaxKind = 7;
  static constexpr std::size_t kMaxText = 254;

  // The stored form of a shape given in half cells: (x / 2, y / 2, z) and
  // the size times 0.25 (kind 3's size doubled first).
  static CDebugDrawable Make(int kind, const void* owner, float x, float y, float z, float size, DWORD colour);

  BYTE kind = 0;
  // Drawn only for this map (null: for every map).
  const void* owner = nullptr;
  float x = 0.0f, y = 0.0f, height = 0.0f;
  // Kind 7: the end point, stored as the start is.
  float x2 = 0.0f, y2 = 0.0f, height2 = 0.0f;
  float size = 0.0f;
  DWORD colour = 0;
  // Kind 3: the arrow's direction, stored unchanged.
  float direction[3] = {};
  // Kind 4: which of the two pictures.
  BYTE flag = 0;
  // Kind 5: the entity type's number.
  LONG value = 0;
  // Kind 6: at most kMaxText characters.
  std::string text;
};

class CDebugGfxElement : public CDebugElement {
 public:
  static constexpr std::size_t kGrowStep = 32;

  CDebugGfxElement(const char* elementName, CDebugNode* ownerNode, bool isEnabled, LONG option = 0);

  // Every adding operation adds nothing while the element is not visible.
  // Positions are given in half cells (x, y) and height.
  void AddShape(const void* owner, float x, float y, float z, float size, DWORD colour);
  void AddShape1(const void* owner, float x, float y, float z, float size, DWORD colour);
  void AddShape2(const void* owner, float x, float y, float z, float size, DWORD colour);
  void AddFlagShape(const void* owner, float x, float y, float z, float size, DWORD colour, BYTE flag);
  void AddValueShape(const void* owner, float x, float y, float z, LONG value, float size, DWORD colour);
  // Size 1.0; the formatted text is cut at kMaxText characters.
  void AddText(const void* owner, float x, float y, float z, DWORD colour, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  void AddSegment(const float from[3], const float to[3], float size, DWORD colour);
  // A segment between two ground points (z = 0).
  void AddLine(const float from[2], const float to[2], float size, DWORD colour);
  // The shaft from start to start + vector and the two barbs of the head;
  // the owner is not stored.
  void AddArrow(const void* owner, const float start[3], const float vector[3], float size, DWORD colour);
  // The four sides of the square of half side s around the centre's x and
  // y, at z = 0 and of size 1.0.
  void AddSquare(const void* owner, const float centre[3], float s, DWORD colour);
  // A shape as it stands (text cut as above).
  void AddDrawable(const CDebugDrawable& drawable);
  // The shapes go; the storage stays.
  void Clear() { m_Drawables.clear(); }
  // Disabling clears the shapes.
  bool Toggle();

  const std::vector<CDebugDrawable>& GetDrawables() const { return m_Drawables; }
  LONG GetOption() const { return m_lOption; }

 private:
  void AddKind(int kind, const void* owner, float x, float y, float z, float size, DWORD colour);

  std::vector<CDebugDrawable> m_Drawables;
  LONG m_lOption;
};

// The element "TestGfx": made with the debug centre, always visible.
extern CDebugGfxElement* g_pTestGfx;
