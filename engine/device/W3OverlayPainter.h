// An overlay that an application installs in the device: painted at the end
// of every frame, before the scene ends. It is attached to the device (and
// has its default font) only while it paints.
#pragma once

#include "engine/device/W3Allocated.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Messages.h"

class CW3DebugFont;
class CW3Device;

class CW3OverlayPainter : public SW3Allocated {
 public:
  CW3OverlayPainter() = default;
  CW3OverlayPainter(const CW3OverlayPainter&) = delete;
  CW3OverlayPainter& operator=(const CW3OverlayPainter&) = delete;
  virtual ~CW3OverlayPainter() = default;

  virtual void Paint() = 0;

  // Stores the device and fetches its default font.
  void Attach(CW3Device* device);
  void Detach();

  // A rectangle of one colour; a colour of 0 draws nothing.
  void FillRect(const RECT& rect, D3DCOLOR colour);
  // Text at the point with the font (the default one when null), tab width
  // 4, no clipping.
  void DrawText(POINT point, const char* text, D3DCOLOR colour, CW3DebugFont* font = nullptr);

  CW3Device* GetDevice() const { return m_pDevice; }
  CW3DebugFont* GetDefaultFont() const { return m_pFont; }

 private:
  CW3Device* m_pDevice = nullptr;
  CW3DebugFont* m_pFont = nullptr;
};
