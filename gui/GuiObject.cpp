// The object tree, the property registry and hit testing.
#include "gui/GuiObject.h"

#include <algorithm>
#include <cstring>

#include "core/memory/MemoryControl.h"
#include "engine/texture/W3Texture.h"
#include "core/system/Measure.h"
#include "gui/GuiInteraction.h"

namespace {

// Takes out the first matching pointer and keeps the order of the rest; the object itself is not
// deleted.
template <class T>
bool EraseChildFrom(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

// Registration stores each member's address and its present value as the default, so the client
// rectangle has to be set before it. The client area starts as the whole object in its own
// coordinates: a rectangle 100, 900, 300, 940 gives 0, 0, 200, 40. The indexes kept in members are
// those that code elsewhere must recognise.
CGuiObject::CGuiObject(const char* name, const SRect& rect)
    : m_Name(name != nullptr ? name : ""), m_MeasureName(m_Name), m_ObjectRect(rect) {
  m_ClientRect = SRect{0, 0, rect.Width(), rect.Height()};
  m_OwnedTextures.reserve(4);
  m_Properties.reserve(32);
  RegisterProperty(&m_Popup, "Popup", GUI_PROP_STRING);
  RegisterProperty(&m_ToolTip, "ToolTip", GUI_PROP_STRING);
  m_nPropBackground = RegisterProperty(&m_pBackground, "Background", GUI_PROP_TEXTURE);
  RegisterProperty(&m_eBackgroundMode, "BackgroundMode", GUI_PROP_TEXTUREMODE);
  m_nPropBackgroundColor = RegisterProperty(&m_dwBackgroundColor, "BackgroundColor", GUI_PROP_DWORD);
  RegisterProperty(&m_bDisabled, "Disabled", GUI_PROP_BOOL);
  RegisterProperty(&m_eFocusMode, "FocusMode", GUI_PROP_FOCUSMODE);
  RegisterProperty(&m_bVisible, "Visible", GUI_PROP_BOOL);
  RegisterProperty(&m_bClipChildren, "ClipChildren", GUI_PROP_BOOL);
  RegisterProperty(&m_bTrackMouse, "TrackMouse", GUI_PROP_BOOL);
  RegisterProperty(&m_eCursor, "Cursor", GUI_PROP_CURSOR);
  RegisterProperty(&m_bFixedSize, "FixedSize", GUI_PROP_BOOL);
  RegisterProperty(&m_bFixedPos, "FixedPos", GUI_PROP_BOOL);
  RegisterProperty(&m_eFrame, "Frame", GUI_PROP_FRAME);
  m_nPropFrameColor = RegisterProperty(&m_dwFrameColor, "FrameColor", GUI_PROP_DWORD);
  m_nPropTextureFrame = RegisterProperty(&m_pTextureFrame, "TextureFrame", GUI_PROP_TEXTURE);
  RegisterProperty(&m_byFrameSize, "FrameSize", GUI_PROP_BYTE);
  m_nPropClientRect = RegisterProperty(&m_ClientRect, "ClientRect", GUI_PROP_RECT);
  RegisterProperty(&m_MinSize, "MinSize", GUI_PROP_POINT);
  RegisterProperty(&m_MaxSize, "MaxSize", GUI_PROP_POINT);
  m_nPropTransparency = RegisterProperty(&m_byTransparency, "Transparency", GUI_PROP_BYTE);
  m_nPropAlwaysOnTop = RegisterProperty(&m_bAlwaysOnTop, "AlwaysOnTop", GUI_PROP_BOOL);
  m_nPropObjectRect = RegisterProperty(&m_ObjectRect, "ObjectRect", GUI_PROP_RECT);
}

// Deletes the popup, the children and the attached objects, and first takes this object out of the
// shared interaction record, which would otherwise keep a dead pointer.
CGuiObject::~CGuiObject() {
  // Detaching also clears the parent's popup pointer if this was its popup, and deletes this
  // object's measure.
  if (m_pParent != nullptr) m_pParent->RemoveChild(this);
  SGuiInteraction& state = GuiInteraction();
  if (state.pFocus == this) state.pFocus = nullptr;
  // Goes through the setter so that the window's own capture is released as well.
  if (state.pCapture == this) GuiSetCapture(nullptr, false);
  if (state.pUnderMouse == this) {
    state.pUnderMouse = nullptr;
    state.bUnderMouseStale = true;
  }
  // Every entry of the modal stack goes: one object may be made modal again
  // while another dialog lies above it.
  while (std::find(state.modalStack.begin(), state.modalStack.end(), this) != state.modalStack.end()) {
    GuiEndModal(this);
  }
  if (state.pLastRaised == this) state.pLastRaised = nullptr;
  // Closing the open popup: hiding it would call into the class that is
  // already gone, so the record's entries are cleared here.
  if (state.pPopup == this) {
    state.pPopup = nullptr;
    state.pCapture = nullptr;
    state.pUnderMouse = nullptr;
    state.bUnderMouseStale = true;
  }
  m_Properties.clear();
  // Gives back the one reference that AddOwnedTexture took over for each entry.
  for (CW3Texture* texture : m_OwnedTextures) texture->Release();
  m_OwnedTextures.clear();
  StringMakeEmpty(m_Popup);
  if (m_pPopupObject != nullptr) {
    CGuiObject* popup = m_pPopupObject;
    m_pPopupObject = nullptr;
    // Once detached, the popup has no parent, so its destructor does not call back into this
    // object.
    RemoveChild(popup);
    delete popup;
  }
  // Each child's destructor calls RemoveChild on this object and changes the list, so the loop
  // takes the last entry anew each time instead of iterating.
  while (!m_FrontToBack.empty()) {
    CGuiObject* child = m_FrontToBack.back();
    delete child;  // its destructor takes it out of both lists
    if (!m_FrontToBack.empty() && m_FrontToBack.back() == child) m_FrontToBack.pop_back();
  }
  m_InsertOrder.clear();
  if (m_pHitMask != nullptr) XxxFree(m_pHitMask);
  m_pHitMask = nullptr;
  delete m_pMeasure;
  m_pMeasure = nullptr;
  // Attached objects are not in the child lists, so the loop above does not reach them.
  for (CGuiObject* attached : m_AttachedObjects) delete attached;
  m_AttachedObjects.clear();
}

// ---------------------------------------------------------------------------
// Tree

void CGuiObject::AddChild(CGuiObject* child) {
  if (child == nullptr || child == this) return;
  // Adding an existing child again only raises it, so a child has one entry in each list.
  if (IsChild(child)) {
    BringChildToTop(child);
    return;
  }
  // Leaving the old parent first keeps the object in one tree, so that just one destructor deletes
  // it.
  if (child->m_pParent != nullptr) child->m_pParent->RemoveChild(child);
  child->m_pParent = this;
  m_InsertOrder.push_back(child);
  m_FrontToBack.push_back(child);
  // BringChildToTop moves only a child that is already in the list, hence the push before it. It
  // then puts the child behind any always-on-top siblings.
  BringChildToTop(child);
  // When this object is being measured, the new child and everything below it get measures under
  // this one.
  if (m_pMeasure != nullptr) child->CreateMeasure(m_pMeasure);
}

// Hands the child back undeleted, so the caller decides its fate; null means it was not a direct
// child.
CGuiObject* CGuiObject::RemoveChild(CGuiObject* child) {
  if (child == nullptr || !EraseChildFrom(m_InsertOrder, child)) return nullptr;
  EraseChildFrom(m_FrontToBack, child);
  // A popup object taken away (or deleted by someone else) is no longer
  // this object's popup; its name stays.
  if (child == m_pPopupObject) m_pPopupObject = nullptr;
  delete child->m_pMeasure;
  child->m_pMeasure = nullptr;
  child->m_pParent = nullptr;
  return child;
}

// The list runs from front to back with the always-on-top children first. With A and B on top,
// then C and D, raising D gives A, B, D, C.
void CGuiObject::BringChildToTop(CGuiObject* child) {
  auto it = std::find(m_FrontToBack.begin(), m_FrontToBack.end(), child);
  if (it == m_FrontToBack.end()) return;
  m_FrontToBack.erase(it);
  std::size_t index = 0;
  if (!child->m_bAlwaysOnTop) {
    while (index < m_FrontToBack.size() && m_FrontToBack[index]->m_bAlwaysOnTop) ++index;
  }
  m_FrontToBack.insert(m_FrontToBack.begin() + static_cast<std::ptrdiff_t>(index), child);
}

void CGuiObject::SendChildToBack(CGuiObject* child) {
  auto it = std::find(m_FrontToBack.begin(), m_FrontToBack.end(), child);
  if (it == m_FrontToBack.end()) return;
  m_FrontToBack.erase(it);
  if (!child->m_bAlwaysOnTop) {
    m_FrontToBack.push_back(child);
    return;
  }
  // An always-on-top child goes only to the end of its own group: with A and B on top, then C,
  // sending A back gives B, A, C.
  std::size_t index = 0;
  while (index < m_FrontToBack.size() && m_FrontToBack[index]->m_bAlwaysOnTop) ++index;
  m_FrontToBack.insert(m_FrontToBack.begin() + static_cast<std::ptrdiff_t>(index), child);
}

// Starts a walk from front to back. The position is stored in the object, so a second walk over
// the same parent, or a change of order during one, disturbs it.
CGuiObject* CGuiObject::FirstChild() {
  m_nChildIterator = 0;
  return NextChild();
}

CGuiObject* CGuiObject::NextChild() {
  if (m_nChildIterator < 0 || m_nChildIterator >= GetChildCount()) return nullptr;
  return m_FrontToBack[static_cast<std::size_t>(m_nChildIterator++)];
}

// Index 0 is the frontmost child. SaveXml walks from the last index down to it, because loading
// raises each child in turn and so rebuilds the same order.
CGuiObject* CGuiObject::GetChildAt(INT index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return m_FrontToBack[static_cast<std::size_t>(index)];
}

// Looks at direct children only; a popup object counts, since SetPopup adds it as a child.
bool CGuiObject::IsChild(const CGuiObject* object) const {
  return std::find(m_InsertOrder.begin(), m_InsertOrder.end(), object) != m_InsertOrder.end();
}

// Compares all direct children before going deeper, so a near match wins over one further down.
// The object's own name is not compared.
CGuiObject* CGuiObject::FindChild(const char* name, bool recursive) {
  if (name == nullptr) return nullptr;
  for (CGuiObject* child : m_FrontToBack) {
    if (std::strcmp(child->m_Name.GetText(), name) == 0) return child;
  }
  if (!recursive) return nullptr;
  for (CGuiObject* child : m_FrontToBack) {
    if (CGuiObject* found = child->FindChild(name, true)) return found;
  }
  return nullptr;
}

// Answers null, not the object itself, when it has no parent.
CGuiObject* CGuiObject::GetTopParent() const {
  if (m_pParent == nullptr) return nullptr;
  CGuiObject* top = m_pParent;
  while (top->m_pParent != nullptr) top = top->m_pParent;
  return top;
}

// Walks up from the parent, so an object is not its own descendant.
bool CGuiObject::IsDescendantOf(const CGuiObject* object) const {
  if (object == nullptr) return false;
  for (const CGuiObject* p = m_pParent; p != nullptr; p = p->m_pParent) {
    if (p == object) return true;
  }
  return false;
}

// Joins the names from the root down, as in "MainMenu.QuitBtn". The layout loader builds its
// translation keys from this, so renaming or moving an object changes them.
CGuiString CGuiObject::GetFullName() const {
  if (m_pParent == nullptr) return m_Name;
  CGuiString full = m_pParent->GetFullName();
  full.Append(".", 1);
  full.Append(m_Name.GetText(), m_Name.GetLength());
  return full;
}

// A popup passed in becomes a child and is owned from then on. Null clears the name and deletes
// the present popup, so pointers to it end there.
void CGuiObject::SetPopup(CGuiObject* popup) {
  if (popup != nullptr) {
    m_Popup = popup->m_Name;
    AddChild(popup);
    m_pPopupObject = popup;
    return;
  }
  StringMakeEmpty(m_Popup);
  if (m_pPopupObject != nullptr) {
    CGuiObject* old = m_pPopupObject;
    m_pPopupObject = nullptr;
    RemoveChild(old);
    delete old;
  }
}

// Takes ownership: the destructor deletes every entry. Nothing removes an entry earlier, so the
// object must not be deleted elsewhere or attached twice.
void CGuiObject::AttachObject(CGuiObject* object) {
  if (object != nullptr) m_AttachedObjects.push_back(object);
}

// Takes over one reference from the caller without adding one; a texture added twice is released
// twice.
void CGuiObject::AddOwnedTexture(CW3Texture* texture) {
  if (texture != nullptr) m_OwnedTextures.push_back(texture);
}

// ---------------------------------------------------------------------------
// Properties

INT CGuiObject::RegisterProperty(void* member, const char* name, INT kind) {
  const SGuiPropertyKindInfo* info = GuiGetPropertyKindInfo(kind);
  // Nothing is added for a missing member or name or an unknown kind; the -1 matches no property
  // later.
  if (member == nullptr || name == nullptr || info == nullptr) return -1;
  SGuiPropertyDesc desc;
  desc.pMember = member;
  desc.nWidth = info->nWidth;
  desc.name = name;
  desc.pszKindName = info->pszName;
  desc.nKind = kind;
  // A string's default is a real copy, since raw bytes would copy only its inner pointers. Other
  // kinds keep at most 16 bytes, enough for a rectangle's four INTs.
  if (kind == GUI_PROP_STRING) {
    desc.defaultText = *static_cast<const CGuiString*>(member);
  } else {
    std::memcpy(desc.abDefault, member, static_cast<std::size_t>(std::min(desc.nWidth, 16)));
  }
  m_Properties.push_back(std::move(desc));
  return GetPropertyCount() - 1;
}

bool CGuiObject::SetPropertyByIndex(INT index, const SGuiPropertyValue& value) {
  // This check decides the answer; the result of SetProperty is not used.
  if (!IsValidPropertyIndex(index)) return false;
  SetProperty(index, value);
  return true;
}

bool CGuiObject::SetPropertyByName(const char* name, const SGuiPropertyValue& value) {
  return SetPropertyByIndex(FindPropertyIndex(name), value);
}

// Searches from the last registration back, so a property registered later under the same name
// hides the earlier one. The comparison is case-sensitive.
INT CGuiObject::FindPropertyIndex(const char* name) const {
  if (name == nullptr) return -1;
  for (INT i = GetPropertyCount() - 1; i >= 0; --i) {
    if (std::strcmp(m_Properties[static_cast<std::size_t>(i)].name.GetText(), name) == 0) return i;
  }
  return -1;
}

// The pointer leads into the property list and may go stale when another property is registered.
const SGuiPropertyDesc* CGuiObject::GetPropertyDesc(INT index) const {
  return IsValidPropertyIndex(index) ? &m_Properties[static_cast<std::size_t>(index)] : nullptr;
}

void* CGuiObject::GetPropertyPtr(INT index) const {
  const SGuiPropertyDesc* desc = GetPropertyDesc(index);
  return desc != nullptr ? desc->pMember : nullptr;
}

void* CGuiObject::GetPropertyPtr(const char* name) const { return GetPropertyPtr(FindPropertyIndex(name)); }

INT CGuiObject::GetPropertyKind(INT index) const {
  const SGuiPropertyDesc* desc = GetPropertyDesc(index);
  return desc != nullptr ? desc->nKind : 0;
}

CGuiString CGuiObject::GetPropertyName(INT index) const {
  const SGuiPropertyDesc* desc = GetPropertyDesc(index);
  return desc != nullptr ? desc->name : CGuiString();
}

// Textures and fonts compare by pointer, not by content. SaveXml relies on this test to leave out
// unchanged properties.
bool CGuiObject::IsPropertyDefault(INT index) const {
  const SGuiPropertyDesc* desc = GetPropertyDesc(index);
  if (desc == nullptr) return false;
  if (desc->nKind == GUI_PROP_STRING) {
    return std::strcmp(static_cast<const CGuiString*>(desc->pMember)->GetText(), desc->defaultText.GetText()) == 0;
  }
  return std::memcmp(desc->pMember, desc->abDefault, static_cast<std::size_t>(std::min(desc->nWidth, 16))) == 0;
}

// The members keep their values; it is the stored defaults that change, so right after this call
// every property counts as default.
void CGuiObject::ResetPropertyDefaults() {
  for (SGuiPropertyDesc& desc : m_Properties) {
    std::memset(desc.abDefault, 0, sizeof(desc.abDefault));
    if (desc.nKind == GUI_PROP_STRING) {
      desc.defaultText = *static_cast<const CGuiString*>(desc.pMember);
    } else {
      std::memcpy(desc.abDefault, desc.pMember, static_cast<std::size_t>(std::min(desc.nWidth, 16)));
    }
  }
}

INT CGuiObject::SetProperty(INT index, const SGuiPropertyValue& value) {
  const SGuiPropertyDesc* desc = GetPropertyDesc(index);
  if (desc == nullptr) return 1;
  // Four properties need more than a plain write and are recognised by their stored index. The
  // rest are written straight to the member according to their kind, with no setter run.
  if (index == m_nPropTransparency) {
    SetTransparency(static_cast<BYTE>(value.anWords[0]));
  } else if (index == m_nPropObjectRect) {
    SetObjectRect(value.anWords[0], value.anWords[1], value.anWords[2], value.anWords[3]);
  } else if (index == m_nPropAlwaysOnTop) {
    m_bAlwaysOnTop = value.anWords[0] != 0;
    // The flag has to be set before this call, which reads it to find the place. With A and B on
    // top, then C, turning it off for A gives B, A, C.
    if (m_pParent != nullptr) m_pParent->BringChildToTop(this);
  } else if (index == m_nPropTextureFrame) {
    SetTextureFrame(static_cast<CW3Texture*>(value.pObject));
  } else {
    void* member = desc->pMember;
    switch (desc->nKind) {
      case GUI_PROP_STRING:
        *static_cast<CGuiString*>(member) = value.pszText != nullptr ? value.pszText : "";
        break;
      case GUI_PROP_RECT:
        *static_cast<SRect*>(member) = SRect{value.anWords[0], value.anWords[1], value.anWords[2], value.anWords[3]};
        break;
      case GUI_PROP_POINT:
        *static_cast<SPoint*>(member) = SPoint{value.anWords[0], value.anWords[1]};
        break;
      case GUI_PROP_FLOAT:
        *static_cast<float*>(member) = GuiClampToFloat(value.dValue);
        break;
      case GUI_PROP_BOOL:
        *static_cast<bool*>(member) = value.anWords[0] != 0;
        break;
      case GUI_PROP_TEXTURE:
      case GUI_PROP_FONT:
        // Only the pointer is stored; no reference is taken on the texture or font.
        std::memcpy(member, &value.pObject, sizeof(void*));
        break;
      default:
        // Copies no more than the member holds, from the low end of the first word: 511 written to
        // a one-byte property stores 255.
        std::memcpy(member, &value.anWords[0], static_cast<std::size_t>(std::min(desc->nWidth, 4)));
        break;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Virtual setters and handlers

void CGuiObject::ReleaseFocus(CGuiObject* object) {
  // Acts only when null is passed; any other object leaves capture and focus as they are.
  if (object != nullptr) return;
  SGuiInteraction& state = GuiInteraction();
  if (state.pCapture == this) GuiSetCapture(nullptr, false);
  if (state.pFocus == this) state.pFocus = nullptr;
}

INT CGuiObject::OnMouseEvent(const SGuiMouseEvent& event) {
  if (event.bRightPressed != 0 && m_pPopupObject != nullptr) {
    // The event's position is relative to this object, the popup's parent, which is what
    // GuiShowPopup expects. The press counts as taken even if the popup is disabled and stays
    // closed.
    GuiShowPopup(event.x, event.y, m_pPopupObject);
    return 1;
  }
  return 0;
}

INT CGuiObject::OnKeyEvent(const SGuiKeyEvent&, INT) { return 0; }
INT CGuiObject::Draw() { return 0; }

void CGuiObject::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  m_ObjectRect = SRect{left, top, right, bottom};
}
// Sets the flag alone; the place among the siblings changes when the parent next raises this
// object or sends it back.
void CGuiObject::SetAlwaysOnTop(bool onTop) { m_bAlwaysOnTop = onTop; }
void CGuiObject::SetDisabled(bool disabled) { m_bDisabled = disabled; }

// Setting the present state again does nothing. Hiding gives up the capture, and an object whose
// class type is exactly the window type also leaves the modal stack.
void CGuiObject::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  m_bVisible = visible;
  if (visible) return;
  if (GuiInteraction().pCapture == this) GuiSetCapture(nullptr, false);
  if (GetClassType() == GUI_CLASS_WINDOW) GuiEndModal(this);
}

void CGuiObject::SetBackground(CW3Texture* texture) { m_pBackground = texture; }
void CGuiObject::SetTextureFrame(CW3Texture* texture) {
  m_pTextureFrame = texture;
  // The frame texture affects the client area, so it is worked out again on each change.
  UpdateClientRect();
}
void CGuiObject::SetClientRect(const SRect& rect) { m_ClientRect = rect; }
void CGuiObject::SetTransparency(BYTE transparency) { m_byTransparency = transparency; }
void CGuiObject::SetToolTip(const char* text) { m_ToolTip = text != nullptr ? text : ""; }
void CGuiObject::SetBackgroundColor(DWORD colour) { m_dwBackgroundColor = colour; }
void CGuiObject::SetFrameColor(DWORD colour) { m_dwFrameColor = colour; }
bool CGuiObject::IsDisabled() const { return m_bDisabled; }

// ---------------------------------------------------------------------------
// Hit testing

void CGuiObject::SetHitMask(CW3Texture* texture, BYTE threshold) {
  // Without a texture the background serves. If there is none, or no mask can be built, the old
  // mask stays in use, since it is freed only once the new one exists.
  if (texture == nullptr) texture = m_pBackground;
  if (texture == nullptr) return;
  BYTE* mask = nullptr;
  if (texture->BuildHitMask(threshold, &mask) != XXX_OK || mask == nullptr) return;
  if (m_pHitMask != nullptr) XxxFree(m_pHitMask);
  m_pHitMask = mask;
  m_nHitMaskWidth = texture->GetWidth();
  m_nHitMaskHeight = texture->GetHeight();
}

// Without a mask the whole rectangle counts as hit; with one, points beyond the mask's size miss.
bool CGuiObject::HitTest(const SPoint& point) {
  if (m_pHitMask == nullptr) return true;
  if (point.x < 0 || point.y < 0 || point.x >= m_nHitMaskWidth || point.y >= m_nHitMaskHeight) return false;
  // One bit per pixel, the rows packed without padding. With a width of 20, point 3, 2 is bit 43:
  // byte 5, bit 3.
  const std::size_t bit = static_cast<std::size_t>(point.x) + static_cast<std::size_t>(point.y) * m_nHitMaskWidth;
  return (m_pHitMask[bit >> 3] >> (bit & 7) & 1) != 0;
}

// Takes a point relative to this object's corner and answers the deepest hit, or null when no
// child is hit, even if the point lies on this object.
CGuiObject* CGuiObject::ChildFromPoint(const SPoint& point) {
  if (!m_ClientRect.Contains(point)) return nullptr;
  const SPoint client{GuiSub(point.x, m_ClientRect.left), GuiSub(point.y, m_ClientRect.top)};
  for (CGuiObject* child : m_FrontToBack) {
    if (child == m_pPopupObject || !child->m_bVisible || child->m_eFocusMode == GUI_FOCUS_TRANSPARENT) continue;
    if (!child->m_ObjectRect.Contains(client)) continue;
    // With a client corner of 4, 20, the point 110, 60 is 106, 40 in the client area and 6, 10 in
    // a child at 100, 30.
    const SPoint inChild{GuiSub(client.x, child->m_ObjectRect.left), GuiSub(client.y, child->m_ObjectRect.top)};
    // Deeper objects are asked before the child's own mask, so a masked-out spot does not hide its
    // children. A child that misses lets the siblings behind it be tried.
    if (CGuiObject* deeper = child->ChildFromPoint(inChild)) return deeper;
    if (child->HitTest(inChild)) return child;
  }
  return nullptr;
}

// Reverses the steps of ChildFromPoint: 6, 10 in a child at 100, 30 becomes 106, 40 in its
// parent's client area. The target's own offsets are not added. Null means the topmost parent, and
// a point is returned unchanged when the given object is no ancestor.
SPoint CGuiObject::LocalToAncestor(const SPoint& point, const CGuiObject* ancestor) const {
  if (ancestor != nullptr && !IsDescendantOf(ancestor)) return point;
  const CGuiObject* target = ancestor != nullptr ? ancestor : GetTopParent();
  SPoint p{GuiAdd(point.x, m_ObjectRect.left), GuiAdd(point.y, m_ObjectRect.top)};
  for (const CGuiObject* a = m_pParent; a != nullptr && a != target; a = a->m_pParent) {
    p.x = GuiAdd(p.x, GuiAdd(a->m_ObjectRect.left, a->m_ClientRect.left));
    p.y = GuiAdd(p.y, GuiAdd(a->m_ObjectRect.top, a->m_ClientRect.top));
  }
  return p;
}

// ---------------------------------------------------------------------------
// Measures

void CGuiObject::CreateMeasure(CMeasure* parent) {
  delete m_pMeasure;
  m_pMeasure = new CMeasure(m_MeasureName.GetText(), parent, 0);
  // The children come after this object's measure exists, because each one takes it as its parent.
  for (CGuiObject* child : m_InsertOrder) child->CreateMeasure(m_pMeasure);
}

// Does nothing without a measure, so callers need not check first.
void CGuiObject::StartMeasure() {
  if (m_pMeasure != nullptr) m_pMeasure->Start();
}

void CGuiObject::StopMeasure() {
  if (m_pMeasure != nullptr) m_pMeasure->Stop(1);
}

// The class type indexes the table directly, so the entries must keep the order of the type
// numbers. Layout files store these names and the loader compares them exactly; changing one stops
// existing layouts from matching.
const char* CGuiObject::GetClassName(INT classType) {
  static const char* const kNames[] = {
      "<unknown>",   "CGuiObject",     "CGuiWindow",      "CGuiDesktop",     "CGuiLabel",
      "CGuiTextBox", "CGuiScrollBar",  "CGuiButton",      "CGuiCheckBox",    "CGuiRadioButton",
      "CGuiProgressBar", "CGuiItemView", "CGuiCustomWindow", "CGuiWoView",   "CGuiWoViewMM",
      "CGuiComboBox", "CGuiFileList",  "CGuiCheckListBox", "CGuiPopupMenu",  "CGuiSlider"};
  if (classType >= GUI_CLASS_USERCONTROL) return "UserControl";
  if (classType < 0) return "<unknown>";
  return kNames[classType];
}
