/*
 * Forwards an overlay's rectangles and text to the attached device. Both drawing methods do
 * nothing while detached, so Attach must come before Paint and Detach after it.
 */
#include "engine/device/W3OverlayPainter.h"

#include "engine/device/W3Device.h"

void CW3OverlayPainter::Attach(CW3Device* device) {
  m_pDevice = device;
  // Cleared first so that a failed fetch cannot leave an earlier device's font in use.
  m_pFont = nullptr;
  if (device != nullptr) device->GetDebugFont(&m_pFont);
}

void CW3OverlayPainter::Detach() {
  m_pDevice = nullptr;
  m_pFont = nullptr;
}

void CW3OverlayPainter::FillRect(const RECT& rect, D3DCOLOR colour) {
  if (m_pDevice == nullptr) return;
  m_pDevice->DrawQuad2D(nullptr, &rect, nullptr, nullptr, colour, 0, 0, 0);
}

void CW3OverlayPainter::DrawText(POINT point, const char* text, D3DCOLOR colour, CW3DebugFont* font) {
  if (m_pDevice == nullptr) return;
  CW3DebugFont* used = font != nullptr ? font : m_pFont;
  if (used == nullptr) return;
  m_pDevice->DrawDebugText(used, 0, point.x, point.y, text, colour, 4, 0, nullptr);
}
