/*
 * Shows the mouse cursor in one of two ways: the plain class paints a quad at the stored mouse
 * position, and the derived class hands a surface to the Direct3D device. The free functions reach
 * whichever object g_pGui->m_pCursor holds through virtual calls and do nothing without one. In
 * the hardware class a new texture, a visibility change or a device change marks the picture
 * stale, and a later Draw passes it on. Both hold the texture as a bare pointer that they never
 * delete.
 */
#include "gui/GuiCursor.h"

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiDrawing.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr DWORD kFramesPerSecond = 21;
SPoint g_CursorPosition;

}  // namespace

CGuiCursor::CGuiCursor(CW3Texture* texture, const SPoint& hotSpot, BYTE optionA)
    : m_pTexture(texture), m_HotSpot(hotSpot), m_dwAnimationStart(GetTickCount()), m_byOptionA(optionA) {}

CGuiCursor::~CGuiCursor() = default;

bool CGuiCursor::IsAnimated() const {
  return m_pTexture != nullptr && m_pTexture->IsLoaded() && m_pTexture->GetFrameCount() >= 1;
}

CW3Texture* CGuiCursor::GetCurrentFrame() const {
  if (m_pTexture == nullptr) return nullptr;
  if (!m_FrameSequence.empty()) return m_pTexture;
  const DWORD frames = static_cast<DWORD>(m_pTexture->GetFrameCount());
  // The tick difference is unsigned, so it survives a wrap of the tick count. The texture itself
  // is step 0 of the cycle, hence frames + 1, which also keeps the divisor from being zero when
  // there are no further frames. With 3 further frames, 500 ms give 500 * 21 / 1000 = 10, and 10 %
  // 4 = 2 picks frame 2.
  const DWORD index = ((GetTickCount() - m_dwAnimationStart) * kFramesPerSecond / 1000) % (frames + 1);
  if (index == 0) return m_pTexture;
  if (!m_pTexture->IsLoaded()) return nullptr;
  return m_pTexture->GetFrame(static_cast<INT>(index));
}

void CGuiCursor::SetFrameSequence(INT count, const INT* repeats) {
  if (!IsAnimated()) return;
  // Clearing before the null test lets a null repeats remove the old sequence. Counts of {2, 0, 1}
  // give 0, 0, 2; a count of zero or less adds nothing.
  m_FrameSequence.clear();
  if (repeats == nullptr) return;
  for (INT i = 0; i < count; ++i) {
    for (INT r = 0; r < repeats[i]; ++r) m_FrameSequence.push_back(i);
  }
}

void CGuiCursor::SetTexture(CW3Texture* texture, const SPoint& hotSpot) {
  m_pTexture = texture;
  m_HotSpot = hotSpot;
  m_dwAnimationStart = GetTickCount();
}

void CGuiCursor::Show(bool visible) { m_bVisible = visible; }

void CGuiCursor::DeviceChanged() {}

void CGuiCursor::Draw() {
  ShowCursor(FALSE);
  if (!m_bVisible || m_pTexture == nullptr) return;
  if (IsAnimated()) SetTexture(GetCurrentFrame(), m_HotSpot);
  if (m_pTexture == nullptr) return;
  // The hot spot, not the corner, must land on the mouse: mouse (100, 80) with hot spot (13, 13)
  // puts the top-left corner at (87, 67).
  const INT x = g_CursorPosition.x - m_HotSpot.x;
  const INT y = g_CursorPosition.y - m_HotSpot.y;
  const SRect dest{x, y, GuiAdd(x, m_pTexture->GetWidth()), GuiAdd(y, m_pTexture->GetHeight())};
  GuiDrawImage(m_pTexture, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 1, nullptr, 0);
}

CGuiHardwareCursor::CGuiHardwareCursor(CW3Texture* texture, const SPoint& hotSpot, BYTE optionA)
    : CGuiCursor(texture, hotSpot, optionA) {}

CGuiHardwareCursor::~CGuiHardwareCursor() = default;

void CGuiHardwareCursor::SetTexture(CW3Texture* texture, const SPoint& hotSpot) {
  if (texture == m_pTexture) return;
  m_pTexture = texture;
  m_HotSpot = hotSpot;
  m_bNeedsUpdate = true;
}

void CGuiHardwareCursor::Show(bool visible) {
  // The Win32 ShowCursor keeps a display counter, so repeating the same state would shift it; just
  // real changes get past here.
  if (visible == m_bVisible) return;
  m_bVisible = visible;
  ShowCursor(visible ? TRUE : FALSE);
  if (g_pGui != nullptr && g_pGui->m_pDevice != nullptr && g_pGui->m_pDevice->GetD3DDevice() != nullptr) {
    g_pGui->m_pDevice->GetD3DDevice()->ShowCursor(m_bVisible ? TRUE : FALSE);
  }
  m_bNeedsUpdate = true;
}

void CGuiHardwareCursor::DeviceChanged() { m_bNeedsUpdate = true; }

void CGuiHardwareCursor::Draw() {
  if (IsAnimated()) SetTexture(GetCurrentFrame(), m_HotSpot);
  IDirect3DDevice9* d3d =
      g_pGui != nullptr && g_pGui->m_pDevice != nullptr ? g_pGui->m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return;
  // The flag is cleared only once a surface was obtained, so a texture that has none yet is tried
  // again on the next Draw.
  if (m_bNeedsUpdate && m_pTexture != nullptr) {
    IDirect3DTexture9* level = m_pTexture->GetD3DTexture(0);
    IDirect3DSurface9* surface = nullptr;
    if (level != nullptr && SUCCEEDED(level->GetSurfaceLevel(0, &surface)) && surface != nullptr) {
      d3d->SetCursorProperties(static_cast<UINT>(m_HotSpot.x), static_cast<UINT>(m_HotSpot.y), surface);
      // GetSurfaceLevel added a reference, which has to be given back here.
      surface->Release();
      m_bNeedsUpdate = false;
    }
  }
  d3d->ShowCursor(m_bVisible ? TRUE : FALSE);
}

bool GuiDeviceHasHardwareCursor(CW3Device* device) {
  if (device == nullptr) return false;
  return (device->GetCaps().CursorCaps & (D3DCURSORCAPS_COLOR | D3DCURSORCAPS_LOWRES)) != 0;
}

void GuiSetCursor(CW3Texture* texture, INT hotX, INT hotY) {
  if (g_pGui == nullptr || g_pGui->m_pCursor == nullptr) return;
  if (texture != nullptr && hotX == 16 && hotY == 16 && texture->GetWidth() == 25 && texture->GetHeight() == 25) {
    hotX = 13;
    hotY = 13;
  }
  g_pGui->m_pCursor->SetTexture(texture, SPoint{hotX, hotY});
}

void GuiShowCursor() {
  if (g_pGui != nullptr && g_pGui->m_pCursor != nullptr) g_pGui->m_pCursor->Show(true);
}

void GuiHideCursor() {
  if (g_pGui != nullptr && g_pGui->m_pCursor != nullptr) g_pGui->m_pCursor->Show(false);
}

void GuiSetCursorShape(INT shape) {
  Gui* gui = g_pGui;
  // The range test comes before the table lookup, so shape is a valid index from 1 to 12 below.
  if (gui == nullptr || shape < 1 || shape > 12 || shape == gui->m_nCursorShape) return;
  gui->m_nCursorShape = shape;
  gui->m_CursorShapeEntry = gui->m_aCursorShapes[shape];
}

INT GuiGetCursorShape() { return g_pGui != nullptr ? g_pGui->m_nCursorShape : 0; }

void GuiSetCursorPosition(INT x, INT y) { g_CursorPosition = SPoint{x, y}; }
SPoint GuiGetCursorPosition() { return g_CursorPosition; }
