// The GUI's mouse cursor: a texture with a hot spot, animated through its
// further frames at 21 frames a second or by a frame sequence. The drawn
// cursor is the last quad of every frame; the hardware cursor hands its
// picture to the device instead.
#pragma once

#include <vector>

#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3Texture;

class CGuiCursor {
 public:
  CGuiCursor(CW3Texture* texture, const SPoint& hotSpot, BYTE optionA);
  CGuiCursor(const CGuiCursor&) = delete;
  CGuiCursor& operator=(const CGuiCursor&) = delete;
  virtual ~CGuiCursor();

  // Once per frame, after everything else.
  virtual void Draw();
  virtual void DeviceChanged();
  void SetOptionB(BYTE option) { m_byOptionB = option; }
  // For an animated cursor: frame i repeated repeats[i] times, in turn.
  void SetFrameSequence(INT count, const INT* repeats);
  virtual void SetTexture(CW3Texture* texture, const SPoint& hotSpot);
  virtual void Show(bool visible);
  void SetOptionA(BYTE option) { m_byOptionA = option; }
  CW3Texture* GetTexture() const { return m_pTexture; }
  const SPoint& GetHotSpot() const { return m_HotSpot; }
  bool IsVisible() const { return m_bVisible; }
  BYTE GetOptionA() const { return m_byOptionA; }
  BYTE GetOptionB() const { return m_byOptionB; }
  // Loaded and with at least one further frame.
  bool IsAnimated() const;
  // The texture itself while a frame sequence is set; else the frame of
  // the clock: 0 the texture, i its frame i.
  CW3Texture* GetCurrentFrame() const;
  const std::vector<INT>& GetFrameSequence() const { return m_FrameSequence; }
  // The texture is going away: the cursor shows nothing until the next
  // SetTexture.
  void ForgetTexture() { m_pTexture = nullptr; }

 protected:
  CW3Texture* m_pTexture = nullptr;
  SPoint m_HotSpot;
  bool m_bVisible = false;
  DWORD m_dwAnimationStart = 0;
  BYTE m_byOptionA = 0;
  BYTE m_byOptionB = 0;
  std::vector<INT> m_FrameSequence;
};

// Hands its picture to the device's cursor whenever it changed, after a
// resolution change and when the application becomes active.
class CGuiHardwareCursor : public CGuiCursor {
 public:
  CGuiHardwareCursor(CW3Texture* texture, const SPoint& hotSpot, BYTE optionA);
  ~CGuiHardwareCursor() override;
  void Draw() override;
  void DeviceChanged() override;
  void SetTexture(CW3Texture* texture, const SPoint& hotSpot) override;
  void Show(bool visible) override;
  bool NeedsUpdate() const { return m_bNeedsUpdate; }

 private:
  bool m_bNeedsUpdate = true;
};

// The device's cursor caps take the hardware cursor (colour or low
// resolution).
bool GuiDeviceHasHardwareCursor(CW3Device* device);

// Sets the texture and hot spot; (16, 16) on a 25 x 25 texture is (13, 13).
void GuiSetCursor(CW3Texture* texture, INT hotX, INT hotY);
void GuiShowCursor();
void GuiHideCursor();
// Shapes 1 to 12 are recorded with their table entry; others are ignored.
void GuiSetCursorShape(INT shape);
INT GuiGetCursorShape();
// The mouse position the drawn cursor is drawn at (the input routing keeps
// it up to date).
void GuiSetCursorPosition(INT x, INT y);
SPoint GuiGetCursorPosition();
