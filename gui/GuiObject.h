// The base of every GUI element: a tree of objects with a front-to-back
// order, named properties of fixed kinds with defaults and text forms, the
// common look (background, frame, transparency, client rectangle) and the
// hit testing the input routing uses.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "gui/GuiKeyEvents.h"
#include "gui/GuiMouseEvent.h"
#include "gui/GuiPropertyKinds.h"
#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"

class CW3Texture;
class CW3Font;
class CMeasure;
struct _xmlNode;

// Class identifiers (GetClassType); 20 and more are user controls.
enum : INT {
  GUI_CLASS_UNKNOWN = 0,
  GUI_CLASS_OBJECT = 1,
  GUI_CLASS_WINDOW = 2,
  GUI_CLASS_DESKTOP = 3,
  GUI_CLASS_LABEL = 4,
  GUI_CLASS_TEXTBOX = 5,
  GUI_CLASS_SCROLLBAR = 6,
  GUI_CLASS_BUTTON = 7,
  GUI_CLASS_CHECKBOX = 8,
  GUI_CLASS_RADIOBUTTON = 9,
  GUI_CLASS_PROGRESSBAR = 10,
  GUI_CLASS_ITEMVIEW = 11,
  GUI_CLASS_CUSTOMWINDOW = 12,
  GUI_CLASS_WOVIEW = 13,
  GUI_CLASS_WOVIEWMM = 14,
  GUI_CLASS_COMBOBOX = 15,
  GUI_CLASS_FILELIST = 16,
  GUI_CLASS_CHECKLISTBOX = 17,
  GUI_CLASS_POPUPMENU = 18,
  GUI_CLASS_SLIDER = 19,
  GUI_CLASS_USERCONTROL = 20,
};

// The numbers of the base properties; a subclass's follow them.
enum : INT {
  GUI_PROPNUM_POPUP = 0,
  GUI_PROPNUM_TOOLTIP,
  GUI_PROPNUM_BACKGROUND,
  GUI_PROPNUM_BACKGROUNDMODE,
  GUI_PROPNUM_BACKGROUNDCOLOR,
  GUI_PROPNUM_DISABLED,
  GUI_PROPNUM_FOCUSMODE,
  GUI_PROPNUM_VISIBLE,
  GUI_PROPNUM_CLIPCHILDREN,
  GUI_PROPNUM_TRACKMOUSE,
  GUI_PROPNUM_CURSOR,
  GUI_PROPNUM_FIXEDSIZE,
  GUI_PROPNUM_FIXEDPOS,
  GUI_PROPNUM_FRAME,
  GUI_PROPNUM_FRAMECOLOR,
  GUI_PROPNUM_TEXTUREFRAME,
  GUI_PROPNUM_FRAMESIZE,
  GUI_PROPNUM_CLIENTRECT,
  GUI_PROPNUM_MINSIZE,
  GUI_PROPNUM_MAXSIZE,
  GUI_PROPNUM_TRANSPARENCY,
  GUI_PROPNUM_ALWAYSONTOP,
  GUI_PROPNUM_OBJECTRECT,
  GUI_PROPNUM_BASE_COUNT  // 23
};

// One registered property.
struct SGuiPropertyDesc {
  void* pMember = nullptr;
  BYTE abDefault[16] = {};  // the value's bytes when the default was captured
  CGuiString defaultText;   // kind 10: the text when the default was captured
  INT nWidth = 0;
  CGuiString name;
  const char* pszKindName = nullptr;
  INT nKind = 0;
};

// The value arguments of SetProperty, as the kind takes them: bool, the
// integers, colours and enumerations in anWords[0]; an SRect in anWords[0..3]
// (left, top, right, bottom), an SPoint in anWords[0..1]; a float in dValue;
// a text in pszText; a texture or font in pObject.
struct SGuiPropertyValue {
  INT anWords[4] = {};
  double dValue = 0.0;
  const char* pszText = nullptr;
  void* pObject = nullptr;

  // The value of the arguments in order: integers and enumerations fill
  // the words one after another, a floating value dValue, a text pszText,
  // any other pointer pObject.
  template <class... A>
  static SGuiPropertyValue Of(A... args) {
    SGuiPropertyValue value;
    int word = 0;
    (value.Put(word, args), ...);
    return value;
  }

 private:
  template <class T>
  void Put(int& word, T arg) {
    if constexpr (std::is_floating_point_v<T>) {
      dValue = static_cast<double>(arg);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
      pszText = arg;
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
      pObject = const_cast<void*>(static_cast<const void*>(arg));
    } else if constexpr (std::is_same_v<T, SRect>) {
      anWords[0] = arg.left, anWords[1] = arg.top, anWords[2] = arg.right, anWords[3] = arg.bottom;
      word = 4;
    } else if constexpr (std::is_same_v<T, SPoint>) {
      anWords[0] = arg.x, anWords[1] = arg.y;
      word = 2;
    } else {
      static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a property value is a number, text or object");
      if (word < 4) anWords[word++] = static_cast<INT>(arg);
    }
  }
};

class CGuiObject {
 public:
  CGuiObject(const char* name, const SRect& rect);
  CGuiObject(const CGuiObject&) = delete;
  CGuiObject& operator=(const CGuiObject&) = delete;

  // --- Virtual operations ---------------------------------------------------
  // The point in the object's own space: true without a hit mask, else the
  // mask's bit (false outside the mask).
  virtual bool HitTest(const SPoint& point);
  virtual INT GetClassType() const = 0;
  // With none: drops the capture and the focus when this object holds them.
  virtual void ReleaseFocus(CGuiObject* object);
  // A right press opens the popup object at the event's position (1).
  virtual INT OnMouseEvent(const SGuiMouseEvent& event);
  virtual INT OnKeyEvent(const SGuiKeyEvent& event, INT down);
  // Stores a value by the property's kind, routing Transparency,
  // ObjectRect, AlwaysOnTop (reorders among the siblings) and TextureFrame
  // through their setters. Returns 1.
  virtual INT SetProperty(INT index, const SGuiPropertyValue& value);
  virtual INT Draw();
  virtual void DrawFrame();
  virtual void DrawBackground();
  virtual ~CGuiObject();
  virtual void SetObjectRect(INT left, INT top, INT right, INT bottom);
  // Stores the flag only; the order changes at the next BringChildToTop.
  virtual void SetAlwaysOnTop(bool onTop);
  virtual void SetDisabled(bool disabled);
  // Hiding drops the capture this object holds and ends a window's modal state.
  virtual void SetVisible(bool visible);
  virtual void SetBackground(CW3Texture* texture);
  virtual void SetTextureFrame(CW3Texture* texture);
  virtual void SetClientRect(const SRect& rect);
  virtual void SetTransparency(BYTE transparency);
  virtual void SetToolTip(const char* text);
  virtual void SetBackgroundColor(DWORD colour);
  virtual void SetFrameColor(DWORD colour);
  virtual bool IsDisabled() const;
  // ClientRect = (0, 0, W, H) less the frame texture's edge pieces.
  virtual void UpdateClientRect();

  // --- Layout files (gui/GuiLayout.cpp) ---------------------------------------
  // The layout file's text through the GUI's file provider, loaded by
  // LoadXmlText.
  virtual bool LoadLayout(const char* fileName);
  // Loads this object and its subtree from a layout's text and then finds
  // the popup object by the Popup name. Inside a running load it loads from
  // the element being loaded instead and leaves the text unread. False when
  // the text did not parse or the load ended early (GuiGetLayoutError tells
  // why); what was loaded before stays.
  virtual bool LoadXmlText(const char* text);
  // One object element onto this object; false when a child's load failed.
  // Throws on a class that is not this object's.
  virtual bool LoadXml(_xmlNode* element);
  // Writes the subtree as a layout file (replacing the file in one step);
  // with onlyChanged only the properties that differ from their defaults.
  // False, with GuiGetLayoutError telling why, when it could not be written.
  virtual bool SaveLayout(const char* path, bool onlyChanged);
  // This object and its subtree into an element.
  virtual void SaveXml(_xmlNode* element, bool onlyChanged);

  // --- Tree -------------------------------------------------------------------
  void AddChild(CGuiObject* child);
  // The child, no longer a child (not deleted); null for a stranger.
  CGuiObject* RemoveChild(CGuiObject* child);
  void BringChildToTop(CGuiObject* child);
  // The child to the back of its siblings: an AlwaysOnTop child right behind
  // the last AlwaysOnTop sibling, any other behind all of them.
  void SendChildToBack(CGuiObject* child);
  CGuiObject* FirstChild();
  CGuiObject* NextChild();
  // Front-to-back index (0 the front-most).
  INT GetChildCount() const { return static_cast<INT>(m_FrontToBack.size()); }
  CGuiObject* GetChildAt(INT index) const;
  bool IsChild(const CGuiObject* object) const;
  CGuiObject* FindChild(const char* name, bool recursive);
  CGuiObject* GetParent() const { return m_pParent; }
  CGuiObject* GetTopParent() const;
  bool IsDescendantOf(const CGuiObject* object) const;
  const CGuiString& GetName() const { return m_Name; }
  // Renames the object (null: the empty name).
  void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
  CGuiString GetFullName() const;
  // Makes the object a child and this object's popup; none deletes the
  // current popup object.
  void SetPopup(CGuiObject* popup);
  CGuiObject* GetPopupObject() const { return m_pPopupObject; }
  // Objects deleted with this one.
  void AttachObject(CGuiObject* object);

  // --- Properties -------------------------------------------------------------
  INT RegisterProperty(void* member, const char* name, INT kind);
  bool SetPropertyByIndex(INT index, const SGuiPropertyValue& value);
  template <class... A>
  bool SetPropertyByIndex(INT index, A... args) {
    return SetPropertyByIndex(index, SGuiPropertyValue::Of(args...));
  }
  bool SetPropertyByName(const char* name, const SGuiPropertyValue& value);
  template <class... A>
  bool SetPropertyByName(const char* name, A... args) {
    return SetPropertyByName(name, SGuiPropertyValue::Of(args...));
  }
  // Searches from the last registered property: a subclass's property
  // shadows a base one of the same name. -1 when none.
  INT FindPropertyIndex(const char* name) const;
  void* GetPropertyPtr(INT index) const;
  void* GetPropertyPtr(const char* name) const;
  INT GetPropertyKind(INT index) const;
  CGuiString GetPropertyName(INT index) const;
  bool IsValidPropertyIndex(INT index) const { return index >= 0 && index < GetPropertyCount(); }
  INT GetPropertyCount() const { return static_cast<INT>(m_Properties.size()); }
  const SGuiPropertyDesc* GetPropertyDesc(INT index) const;
  bool IsPropertyDefault(INT index) const;
  // Zeroes every default and captures the current values again.
  void ResetPropertyDefaults();
  // The value's text form; "" for a bad number.
  CGuiString PropertyToText(INT index) const;
  // Reads the text by the property's kind and stores the value.
  void SetPropertyFromText(INT index, const char* text);
  // The same by name (the last registered of that name); false for an
  // unknown name.
  CGuiString PropertyToTextByName(const char* name) const { return PropertyToText(FindPropertyIndex(name)); }
  bool SetPropertyFromTextByName(const char* name, const char* text) {
    const INT index = FindPropertyIndex(name);
    if (index < 0) return false;
    SetPropertyFromText(index, text);
    return true;
  }

  // --- Look and input --------------------------------------------------------
  // One bit per texel of the texture (Background when none is given), set
  // where its alpha is above threshold.
  void SetHitMask(CW3Texture* texture, BYTE threshold);
  const BYTE* GetHitMask() const { return m_pHitMask; }
  INT GetHitMaskWidth() const { return m_nHitMaskWidth; }
  INT GetHitMaskHeight() const { return m_nHitMaskHeight; }
  // The deepest visible descendant at a point of the object's own space.
  CGuiObject* ChildFromPoint(const SPoint& point);
  // A point of the object's own space in the ancestor's client space (the
  // top-most object's without one); unchanged for an ancestor not above it.
  SPoint LocalToAncestor(const SPoint& point, const CGuiObject* ancestor) const;

  const SRect& GetObjectRect() const { return m_ObjectRect; }
  const SRect& GetClientRect() const { return m_ClientRect; }
  bool IsVisible() const { return m_bVisible; }
  bool IsAlwaysOnTop() const { return m_bAlwaysOnTop; }
  INT GetFocusMode() const { return m_eFocusMode; }
  INT GetCursor() const { return m_eCursor; }
  const CGuiString& GetToolTip() const { return m_ToolTip; }
  const CGuiString& GetPopupName() const { return m_Popup; }
  CW3Texture* GetBackground() const { return m_pBackground; }
  CW3Texture* GetTextureFrame() const { return m_pTextureFrame; }
  DWORD GetBackgroundColor() const { return m_dwBackgroundColor; }
  DWORD GetFrameColor() const { return m_dwFrameColor; }
  BYTE GetTransparency() const { return m_byTransparency; }
  BYTE GetFrameSize() const { return m_byFrameSize; }
  INT GetFrame() const { return m_eFrame; }
  INT GetBackgroundMode() const { return m_eBackgroundMode; }
  bool GetClipChildren() const { return m_bClipChildren; }
  bool GetTrackMouse() const { return m_bTrackMouse; }
  const SPoint& GetMinSize() const { return m_MinSize; }
  const SPoint& GetMaxSize() const { return m_MaxSize; }
  // Textures released with the object.
  INT GetOwnedTextureCount() const { return static_cast<INT>(m_OwnedTextures.size()); }
  void AddOwnedTexture(CW3Texture* texture);

  // The measure node timing this object's drawing (none until one is made).
  void CreateMeasure(CMeasure* parent);
  CMeasure* GetMeasure() const { return m_pMeasure; }
  void StartMeasure();
  void StopMeasure();

  // "<unknown>" for 0, the class names of 1 to 19, "UserControl" above.
  static const char* GetClassName(INT classType);

  // A value for the object's owner that the GUI never looks at: an index
  // or a pointer (it is as wide as one); 0 after construction.
  std::intptr_t GetUserValue() const { return m_UserValue; }
  void SetUserValue(std::intptr_t value) { m_UserValue = value; }

 protected:
  // The three-part bar and the stretched or tiled background.
  void DrawBackgroundPieces(CW3Texture* texture, DWORD colour);

  std::vector<CW3Texture*> m_OwnedTextures;
  CGuiObject* m_pParent = nullptr;
  std::vector<SGuiPropertyDesc> m_Properties;
  std::vector<CGuiObject*> m_FrontToBack;   // index 0 the front-most
  std::vector<CGuiObject*> m_InsertOrder;   // membership decides childhood
  INT m_nChildIterator = 0;
  BYTE* m_pHitMask = nullptr;
  INT m_nHitMaskWidth = 0;
  INT m_nHitMaskHeight = 0;
  CGuiString m_Popup;
  CGuiObject* m_pPopupObject = nullptr;
  std::vector<CGuiObject*> m_AttachedObjects;
  CGuiString m_Name;
  CMeasure* m_pMeasure = nullptr;
  CGuiString m_MeasureName;
  CGuiString m_ToolTip;
  SPoint m_MinSize{0, 0};
  SPoint m_MaxSize{0x7FFF, 0x7FFF};
  bool m_bClipChildren = true;
  bool m_bTrackMouse = false;
  bool m_bFixedSize = false;
  bool m_bFixedPos = false;
  SRect m_ObjectRect;
  SRect m_ClientRect;
  EGuiCursor m_eCursor = GUI_CURSOR_NORMAL;
  EGuiFrame m_eFrame = GUI_FRAME_NOFRAME;
  DWORD m_dwFrameColor = 0xFFFFFF;
  BYTE m_byFrameSize = 1;
  EGuiFocusMode m_eFocusMode = GUI_FOCUS_NOFOCUS;
  BYTE m_byTransparency = 255;
  CW3Texture* m_pBackground = nullptr;
  TextureMode m_eBackgroundMode = GUI_TEXTUREMODE_TILED;
  CW3Texture* m_pTextureFrame = nullptr;
  DWORD m_dwBackgroundColor = 0xFFFFFF;
  INT m_nPropBackground = -1;
  INT m_nPropBackgroundColor = -1;
  INT m_nPropObjectRect = -1;
  INT m_nPropClientRect = -1;
  INT m_nPropAlwaysOnTop = -1;
  INT m_nPropTransparency = -1;
  INT m_nPropFrameColor = -1;
  INT m_nPropTextureFrame = -1;
  bool m_bAlwaysOnTop = false;
  bool m_bDisabled = false;
  bool m_bVisible = true;
  std::intptr_t m_UserValue = 0;
};
