// The 3-D object views: a model of the engine inside a GUI window, playing
// one of its animations in a loop by the clock and drawn through a camera
// stored in the model. CGuiWoView cuts the model to the shape of a mask
// image and draws an image over it (unit portraits); CGuiWoViewMM has its
// own light and draws a second object attached to a named node of the
// first (menu models).
#pragma once

#include "gui/GuiAnimators.h"
#include "gui/GuiWindow.h"
#include "platform/d3d9/D3D9Types.h"

class CW3Object;

class CGuiWoView : public CGuiWindow {
 public:
  CGuiWoView(const char* name, const SRect& rect);
  // Leaves the frame animator list; the object and the images stay loaded.
  ~CGuiWoView() override;

  INT GetClassType() const override { return GUI_CLASS_WOVIEW; }
  INT Draw() override;
  // Then loads the object named by WoName, sets it with animation 0 and
  // trims the blanks around the camera name.
  bool LoadXmlText(const char* text) override;

  // Nothing when both are the current ones; else the loop starts again at
  // frame 1 and runs to the animation's last frame at 30 frames a second.
  // Returns 0.
  virtual INT SetWorldObject(CW3Object* object, INT animation);
  // Drawn after the object, inside the client area (nothing here).
  virtual void DrawOverObject() {}

  // The same set-up for another animation of the current object.
  void SetAnimation(INT animation);
  void SetFrameOffset(INT offset) { m_nFrameOffset = offset; }
  // The counter, or with an object and an offset (counter + offset) modulo
  // the animation's frame count.
  INT GetCurrentFrame();
  // Loads the object by name (none when it cannot be loaded) with animation 0.
  void SetWoName(const char* name);
  void SetWoCameraName(const char* name);
  // Starts or stops the loop and stores the flag.
  void SetAnimated(bool on);

  CW3Object* GetWorldObject() const { return m_pWorldObject; }
  INT GetAnimation() const { return m_nAnimation; }
  INT GetFrameCounter() const { return m_nFrame; }
  const CGuiString& GetWoCameraName() const { return m_WoCameraName; }
  const CValueAnimator& GetAnimator() const { return m_Animator; }

 protected:
  void StartLoop();

  CGuiString m_WoName;
  CGuiString m_WoCameraName;
  CValueAnimator m_Animator;
  CW3Object* m_pWorldObject = nullptr;
  CW3Texture* m_pMaskImage = nullptr;
  CW3Texture* m_pImageOverObject = nullptr;
  INT m_nFrame = 0;
  bool m_bAnimated = true;
  float m_fMipBias = -0.55f;
  INT m_nAnimation = 0;
  INT m_nFrameOffset = 0;
};

class CGuiWoViewMM : public CGuiWindow {
 public:
  CGuiWoViewMM(const char* name, const SRect& rect);
  ~CGuiWoViewMM() override;

  INT GetClassType() const override { return GUI_CLASS_WOVIEWMM; }
  INT Draw() override;
  // Then loads and sets the object named by WoName and, with a DummyName,
  // the dummy object named by DummyObjName and the index of the world
  // object's node of that exact name (-1 when none has it).
  bool LoadXmlText(const char* text) override;

  // Stores the object and starts the loop of its animation 0.
  void SetWorldObject(CW3Object* object);
  void SetWoName(const char* name);
  void SetWoCameraName(const char* name);
  void SetAnimated(bool on);

  CW3Object* GetWorldObject() const { return m_pWorldObject; }
  CW3Object* GetDummyObject() const { return m_pDummyObject; }
  INT GetDummyNode() const { return m_nDummyNode; }
  INT GetFrameCounter() const { return m_nFrame; }
  const D3DLIGHT9& GetLight() const { return m_Light; }
  const CValueAnimator& GetAnimator() const { return m_Animator; }

 private:
  CGuiString m_WoName;
  CGuiString m_DummyName;
  CGuiString m_DummyObjName;
  CGuiString m_WoCameraName;
  CValueAnimator m_Animator;
  CW3Object* m_pWorldObject = nullptr;
  CW3Object* m_pDummyObject = nullptr;
  INT m_nFrame = 0;
  bool m_bAnimated = true;
  D3DLIGHT9 m_Light{};
  float m_fNearCP = 0.005f;
  float m_fFarCP = 1000.0f;
  float m_fFov = 0.7853981f;
  float m_fAspect = 1.2f;
  INT m_nDummyNode = -1;
};
