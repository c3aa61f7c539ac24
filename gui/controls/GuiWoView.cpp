/*
 * Draws an engine model inside a window from a frame counter that a looping animator moves.
 * Setting an object or an animation goes through StartFrameLoop, which resets the counter and
 * points the animator at it; Draw then reads the counter, so playback speed does not depend on how
 * often the view is drawn. The constructors register members by address, and LoadXmlText lets the
 * base class fill them before it loads the objects they name. Both Draw methods clear the depth
 * before the model and must pop each clip level they pushed.
 */
#include "gui/controls/GuiWoView.h"

#include <cstring>

#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiTextureCache.h"
#include "platform/win32/Win32Time.h"

namespace {

// Built-in control texture of the views' background.
constexpr INT WO_VIEW_BACKGROUND_PIECE = 19;
constexpr char WO_VIEW_DEFAULT_CAMERA[] = "cameraShape1";
constexpr char WO_VIEW_MM_CAMERA[] = "Camera01";

// The counter at frame 1, moving to the animation's last frame at 30
// frames a second and starting again; without an object it stays.
void StartFrameLoop(CValueAnimator& animator, INT* counter, CW3Object* object, INT animation) {
  *counter = 1;
  // Stopped before the null test, so an animator set up for an earlier object cannot go on moving
  // the counter when the new object is null.
  animator.Stop();
  if (object == nullptr) return;
  const LONG frames = object->GetAnimFrameCount(animation);
  // The target is the last frame and the time is in milliseconds: 30 frames give 29 and 30 * 100 /
  // 3 = 1000, 45 frames give 44 and 1500.
  animator.Set(counter, static_cast<DWORD>(frames - 1), static_cast<DWORD>(frames * 100 / 3), 0);
  animator.SetLoop(true);
  animator.Start();
}

// Acts on a change of state alone, so asking for a running loop again does not call Start a second
// time.
void SetAnimatedLoop(CValueAnimator& animator, bool on) {
  if (on && !animator.IsRunning()) animator.Start();
  if (!on && animator.IsRunning()) animator.Stop();
}

CW3Object* LoadObject(const CGuiString& name) {
  CW3Object* object = nullptr;
  if (XxxFailed(GuiLoadObject(&object, name.GetText()))) return nullptr;
  return object;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void TrimBlanks(CGuiString& text) {
  const char* s = text.GetText();
  int from = 0;
  int to = text.GetLength();
  while (from < to && IsBlank(s[from])) ++from;
  while (to > from && IsBlank(s[to - 1])) --to;
  if (from == 0 && to == text.GetLength()) return;
  // The temporary is built from the old buffer before the assignment replaces it. For a blank,
  // "Cam" and two blanks the scans stop at 1 and 4, which keeps three characters; text of blanks
  // alone ends with both indexes equal and becomes empty.
  text = CGuiString(s + from, to - from);
}

// Draws at the texture's own size, unscaled. The texture must not be null, because its width and
// height are read here.
void DrawWhole(CW3Texture* texture, INT x, INT y, BYTE mask, DWORD flags) {
  const SRect dest{x, y, GuiAdd(x, texture->GetWidth()), GuiAdd(y, texture->GetHeight())};
  GuiDrawImage(texture, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, mask, flags, nullptr, 0);
}

// The look both views share: no title bar (and no close button), no frame,
// fixed in place and size, no mouse tracking.
void SetViewLook(CGuiWindow& view) {
  view.SetSizeable(false);
  view.SetMoveable(false);
  // Set by name, so the window's constructor must have registered these properties before this
  // runs.
  view.SetPropertyByName("TitleBarHeight", 0);
  view.SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_NOFRAME));
  view.SetPropertyByName("TrackMouse", false);
}

// The depth (and stencil) under a rectangle of the current clip level.
void ClearDepth(CW3Device* device, const SRect& rect) {
  if (device == nullptr) return;
  const SGuiDrawTarget& target = GuiDrawTarget();
  // The device clears in target coordinates, hence the origin: {0, 0, 100, 80} with the origin at
  // (30, 40) becomes {30, 40, 130, 120}.
  const RECT area{GuiAdd(rect.left, target.nOriginX), GuiAdd(rect.top, target.nOriginY),
                  GuiAdd(rect.right, target.nOriginX), GuiAdd(rect.bottom, target.nOriginY)};
  device->Clear(&area, FALSE, TRUE, 0, 1.0f);
}

}  // namespace

// ---- CGuiWoView --------------------------------------------------------------

CGuiWoView::CGuiWoView(const char* name, const SRect& rect)
    : CGuiWindow(name, -1, rect), m_WoCameraName(WO_VIEW_DEFAULT_CAMERA) {
  RegisterProperty(&m_bAnimated, "Animated", GUI_PROP_BOOL);
  RegisterProperty(&m_WoName, "WoName", GUI_PROP_STRING);
  RegisterProperty(&m_WoCameraName, "WoCameraName", GUI_PROP_STRING);
  RegisterProperty(&m_pMaskImage, "MaskImage", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pImageOverObject, "ImageOverObject", GUI_PROP_TEXTURE);
  SetBackground(GuiGetControlTexture(WO_VIEW_BACKGROUND_PIECE));
  m_dwBackgroundColor = 0xFF000000u;
  SetViewLook(*this);
  // Both rectangles are in the view's own coordinates: {10, 20, 110, 140} becomes {0, 0, 100,
  // 120}.
  m_PickupRect = SRect{0, 0, rect.Width(), rect.Height()};
  m_ClientRect = m_PickupRect;
  ResetPropertyDefaults();
}

// The animator is a member and writes into m_nFrame, so it has to leave the list before this
// memory goes away.
CGuiWoView::~CGuiWoView() { GuiRemoveAnimator(&m_Animator); }

INT CGuiWoView::SetWorldObject(CW3Object* object, INT animation) {
  // A new view already holds a null object and animation 0, so a failed first load ends here and
  // leaves the counter at 0, not 1.
  if (object == m_pWorldObject && animation == m_nAnimation) return 0;
  m_pWorldObject = object;
  m_nAnimation = animation;
  m_nFrameOffset = 0;
  StartFrameLoop(m_Animator, &m_nFrame, m_pWorldObject, m_nAnimation);
  return 0;
}

// Has no test for the current value, unlike SetWorldObject: setting the same animation again
// restarts it at frame 1.
void CGuiWoView::SetAnimation(INT animation) {
  m_nAnimation = animation;
  m_nFrameOffset = 0;
  StartFrameLoop(m_Animator, &m_nFrame, m_pWorldObject, m_nAnimation);
}

INT CGuiWoView::GetCurrentFrame() {
  if (m_pWorldObject == nullptr || m_nFrameOffset == 0) return m_nFrame;
  const LONG frames = m_pWorldObject->GetAnimFrameCount(m_nAnimation);
  const INT frame = m_nFrame + m_nFrameOffset;
  // With 40 frames, counter 35 and offset 10 the sum 45 wraps to frame 5. An animation without
  // frames skips the division by zero.
  return frames != 0 ? frame % frames : frame;
}

void CGuiWoView::SetWoName(const char* name) {
  m_WoName = name != nullptr ? name : "";
  SetWorldObject(LoadObject(m_WoName), 0);
}

// Needs no reload, because Draw passes the name to the object each time.
void CGuiWoView::SetWoCameraName(const char* name) { m_WoCameraName = name != nullptr ? name : ""; }

void CGuiWoView::SetAnimated(bool on) {
  SetAnimatedLoop(m_Animator, on);
  m_bAnimated = on;
}

bool CGuiWoView::LoadXmlText(const char* text) {
  if (!CGuiWindow::LoadXmlText(text)) return false;
  // The base class has just stored WoName straight into the member, so the object is loaded here
  // and not through SetWoName.
  SetWorldObject(LoadObject(m_WoName), 0);
  TrimBlanks(m_WoCameraName);
  return true;
}

INT CGuiWoView::Draw() {
  if (!GuiPushClipRect(GetObjectRect(), true)) {
    // The level is popped even after a push that returned false, so the clip stack stays balanced
    // on this path too.
    GuiPopClipRect();
    return 1;
  }
  CW3Device* device = GuiDrawTarget().pDevice;
  DrawBackground();
  // Has to come before the mask: a later clear would erase the near depth the mask leaves, and the
  // model would show outside its shape.
  ClearDepth(device, SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()});
  if (m_pMaskImage != nullptr) {
    // Its clear texels first as the nearest depth, so that the model
    // cannot appear there; then the picture itself.
    DrawWhole(m_pMaskImage, m_ClientRect.left, m_ClientRect.top, 1, 4);
    DrawWhole(m_pMaskImage, m_ClientRect.left, m_ClientRect.top, 0, 0);
  }
  if (m_pWorldObject != nullptr && device != nullptr) {
    device->Set3DBlendStates();
    device->SetMipFiltering(true, m_fMipBias);
    // Narrows drawing to the client area for the model and the DrawOverObject hook; the pop below
    // pairs with it whatever it returned.
    GuiPushClipRect(m_ClientRect, true);
    m_pWorldObject->DrawPortrait(m_WoCameraName.GetText(), 1.0f, m_nAnimation, GetCurrentFrame(),
                                 static_cast<LONG>(GetTickCount()));
    DrawOverObject();
    GuiPopClipRect();
  }
  // Placed at the view's corner, not the client area's, and drawn after the inner clip level is
  // gone, so it can also cover the border.
  if (m_pImageOverObject != nullptr) DrawWhole(m_pImageOverObject, 0, 0, 0, 0);
  if (device != nullptr) device->SetMipFiltering(false, 0.0f);
  DrawFrame();
  GuiPopClipRect();
  return 1;
}

// ---- CGuiWoViewMM ------------------------------------------------------------

CGuiWoViewMM::CGuiWoViewMM(const char* name, const SRect& rect)
    : CGuiWindow(name, -1, rect), m_WoCameraName(WO_VIEW_DEFAULT_CAMERA) {
  m_Light.Type = D3DLIGHT_DIRECTIONAL;
  // The diffuse and specular colours stay zero from the member's initializer, so the light adds
  // the same full white on all sides and its direction causes no shading.
  m_Light.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  m_Light.Direction = D3DVECTOR{0.0f, -1.0f, 1.0f};
  RegisterProperty(&m_bAnimated, "Animated", GUI_PROP_BOOL);
  RegisterProperty(&m_fNearCP, "NearCP", GUI_PROP_FLOAT);
  RegisterProperty(&m_fFarCP, "FarCP", GUI_PROP_FLOAT);
  RegisterProperty(&m_fFov, "Fov", GUI_PROP_FLOAT);
  RegisterProperty(&m_fAspect, "Aspect", GUI_PROP_FLOAT);
  RegisterProperty(&m_WoName, "WoName", GUI_PROP_STRING);
  RegisterProperty(&m_WoCameraName, "WoCameraName", GUI_PROP_STRING);
  RegisterProperty(&m_DummyName, "DummyName", GUI_PROP_STRING);
  RegisterProperty(&m_DummyObjName, "DummyObjName", GUI_PROP_STRING);
  SetBackground(GuiGetControlTexture(WO_VIEW_BACKGROUND_PIECE));
  m_dwBackgroundColor = 0xFF000000u;
  SetViewLook(*this);
  m_PickupRect = rect;
  m_ClientRect = rect;
  ResetPropertyDefaults();
}

CGuiWoViewMM::~CGuiWoViewMM() { GuiRemoveAnimator(&m_Animator); }

void CGuiWoViewMM::SetWorldObject(CW3Object* object) {
  m_pWorldObject = object;
  StartFrameLoop(m_Animator, &m_nFrame, m_pWorldObject, 0);
}

void CGuiWoViewMM::SetWoName(const char* name) {
  m_WoName = name != nullptr ? name : "";
  SetWorldObject(LoadObject(m_WoName));
}

void CGuiWoViewMM::SetWoCameraName(const char* name) { m_WoCameraName = name != nullptr ? name : ""; }

void CGuiWoViewMM::SetAnimated(bool on) {
  SetAnimatedLoop(m_Animator, on);
  m_bAnimated = on;
}

bool CGuiWoViewMM::LoadXmlText(const char* text) {
  if (!CGuiWindow::LoadXmlText(text)) return false;
  SetWorldObject(LoadObject(m_WoName));
  if (m_DummyName.GetLength() > 0) {
    m_pDummyObject = LoadObject(m_DummyObjName);
    // Reset before the search, so a reload that finds no matching node does not keep the index of
    // an earlier model.
    m_nDummyNode = -1;
    if (m_pWorldObject != nullptr) {
      // The comparison is case-sensitive and the first match wins; the track index is kept because
      // EvalAnim takes it in Draw.
      for (const CW3NamedNode& node : m_pWorldObject->GetModel().m_NamedNodes) {
        if (std::strcmp(node.strName.GetText(), m_DummyName.GetText()) == 0) {
          m_nDummyNode = node.iTrack;
          break;
        }
      }
    }
  }
  return true;
}

INT CGuiWoViewMM::Draw() {
  if (!GuiPushClipRect(GetObjectRect(), true)) {
    GuiPopClipRect();
    return 1;
  }
  DrawBackground();
  DrawFrame();
  CW3Device* device = GuiDrawTarget().pDevice;
  if (m_pWorldObject != nullptr && device != nullptr) {
    device->Set3DBlendStates();
    // Comes after the background and frame, so the model is tested against empty depth and can
    // cover both.
    ClearDepth(device, SRect{m_ClientRect.left, m_ClientRect.top, GuiAdd(m_ClientRect.right, 2),
                             GuiAdd(m_ClientRect.bottom, 2)});
    device->SetLight(0, &m_Light);
    device->LightEnable(0, 1);
    const DWORD now = GetTickCount();
    const bool drawn = m_pWorldObject->DrawPortrait(WO_VIEW_MM_CAMERA, m_fAspect, 0, m_nFrame, static_cast<LONG>(now));
    if (drawn && m_nDummyNode >= 0 && m_pDummyObject != nullptr) {
      const DWORD t = GetTickCount();
      const LONG frames = m_pDummyObject->GetAnimFrameCount(0);
      // 0.03 frames a millisecond is 30 a second: at t = 10000 the frame is 300, which 40 frames
      // wrap to 20. The second object runs on the system clock, so stopping the view's animator
      // does not stop it.
      LONG frame = XxxFloatToInt(static_cast<float>(static_cast<double>(t) * 0.03));
      if (frames != 0) frame %= frames;
      m_pDummyObject->SetAnimFrame(0, frame, static_cast<LONG>(t));
      // The node is evaluated at the world object's frame, so the attached object follows its
      // movement; without a matrix it is not drawn.
      const D3DXMATRIX* node = m_pWorldObject->EvalAnim(0, m_nFrame, m_nDummyNode);
      if (node != nullptr) m_pDummyObject->Draw(*node, 0xFFFFFFFFu, 1.0f, 1.0f);
    }
    // A model without this camera track is posed at the counter's frame and drawn directly, with
    // the same clock reading as the portrait call.
    if (m_pWorldObject->FindNamedTrack(WO_VIEW_MM_CAMERA) == nullptr) {
      const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
      const D3DXVECTOR3 unit(1.0f, 1.0f, 1.0f);
      m_pWorldObject->SetAnimFrame(0, m_nFrame, static_cast<LONG>(now));
      m_pWorldObject->DrawAt(origin, unit, origin, 0xFFFFFFFFu, 1.0f, 1.0f);
    }
  }
  GuiPopClipRect();
  return 1;
}
