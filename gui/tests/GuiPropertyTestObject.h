// A GUI object with one property of every kind, each member between guard
// bytes, for the text-form tests and the property-text fuzz target.
#pragma once

#include <cstring>

#include "gui/GuiObject.h"

class CGuiPropertyTestObject : public CGuiObject {
 public:
  static constexpr BYTE kGuard = 0xA5;

  template <class T>
  struct SGuarded {
    BYTE abBefore[8];
    T value;
    BYTE abAfter[8];
  };

  CGuiPropertyTestObject() : CGuiObject("Kinds", SRect{0, 0, 64, 32}) {
    FillGuards();
    m_anIndex[GUI_PROP_BOOL] = RegisterProperty(&m_Bool.value, "Bool", GUI_PROP_BOOL);
    m_anIndex[GUI_PROP_SBYTE] = RegisterProperty(&m_SByte.value, "SByte", GUI_PROP_SBYTE);
    m_anIndex[GUI_PROP_SWORD] = RegisterProperty(&m_SWord.value, "SWord", GUI_PROP_SWORD);
    m_anIndex[GUI_PROP_SDWORD] = RegisterProperty(&m_SDword.value, "SDword", GUI_PROP_SDWORD);
    m_anIndex[GUI_PROP_BYTE] = RegisterProperty(&m_Byte.value, "Byte", GUI_PROP_BYTE);
    m_anIndex[GUI_PROP_WORD] = RegisterProperty(&m_Word.value, "Word", GUI_PROP_WORD);
    m_anIndex[GUI_PROP_DWORD] = RegisterProperty(&m_Dword.value, "Dword", GUI_PROP_DWORD);
    m_anIndex[GUI_PROP_FLOAT] = RegisterProperty(&m_Float.value, "Float", GUI_PROP_FLOAT);
    m_anIndex[GUI_PROP_INT] = RegisterProperty(&m_Int.value, "Int", GUI_PROP_INT);
    m_anIndex[GUI_PROP_STRING] = RegisterProperty(&m_Text.value, "Text", GUI_PROP_STRING);
    m_anIndex[GUI_PROP_RECT] = RegisterProperty(&m_Rect.value, "Rect", GUI_PROP_RECT);
    m_anIndex[GUI_PROP_POINT] = RegisterProperty(&m_Point.value, "Point", GUI_PROP_POINT);
    m_anIndex[GUI_PROP_ALIGN] = RegisterProperty(&m_Align.value, "Align", GUI_PROP_ALIGN);
    m_anIndex[GUI_PROP_CURSOR] = RegisterProperty(&m_Cursor.value, "CursorKind", GUI_PROP_CURSOR);
    m_anIndex[GUI_PROP_FRAME] = RegisterProperty(&m_Frame.value, "FrameKind", GUI_PROP_FRAME);
    m_anIndex[GUI_PROP_SCROLLBARMODE] = RegisterProperty(&m_ScrollBar.value, "ScrollBar", GUI_PROP_SCROLLBARMODE);
    m_anIndex[GUI_PROP_TEXTURE] = RegisterProperty(&m_Texture.value, "Texture", GUI_PROP_TEXTURE);
    m_anIndex[GUI_PROP_FONT] = RegisterProperty(&m_Font.value, "Font", GUI_PROP_FONT);
    m_anIndex[GUI_PROP_FOCUSMODE] = RegisterProperty(&m_Focus.value, "Focus", GUI_PROP_FOCUSMODE);
    m_anIndex[GUI_PROP_TEXTUREMODE] = RegisterProperty(&m_TextureMode.value, "TextureModeKind", GUI_PROP_TEXTUREMODE);
    ResetPropertyDefaults();
  }
  INT GetClassType() const override { return GUI_CLASS_USERCONTROL; }

  // The property number of the member of that kind.
  INT IndexOf(INT kind) const { return m_anIndex[kind]; }
  // Whether every guard byte is still as written.
  bool GuardsIntact() const {
    bool intact = true;
    ForEachGuard([&](const BYTE* guard) {
      for (int i = 0; i < 8; ++i) intact = intact && guard[i] == kGuard;
    });
    return intact;
  }
  // The member's value widened, for the integer and enumeration kinds.
  long long IntegerOf(INT kind) const {
    switch (kind) {
      case GUI_PROP_BOOL: return m_Bool.value ? 1 : 0;
      case GUI_PROP_SBYTE: return m_SByte.value;
      case GUI_PROP_SWORD: return m_SWord.value;
      case GUI_PROP_SDWORD: return m_SDword.value;
      case GUI_PROP_BYTE: return m_Byte.value;
      case GUI_PROP_WORD: return m_Word.value;
      case GUI_PROP_DWORD: return m_Dword.value;
      case GUI_PROP_INT: return m_Int.value;
      case GUI_PROP_ALIGN: return m_Align.value;
      case GUI_PROP_CURSOR: return m_Cursor.value;
      case GUI_PROP_FRAME: return m_Frame.value;
      case GUI_PROP_SCROLLBARMODE: return m_ScrollBar.value;
      case GUI_PROP_FOCUSMODE: return m_Focus.value;
      case GUI_PROP_TEXTUREMODE: return m_TextureMode.value;
      default: return 0;
    }
  }

  SGuarded<bool> m_Bool;
  SGuarded<signed char> m_SByte;
  SGuarded<short> m_SWord;
  SGuarded<INT> m_SDword;
  SGuarded<BYTE> m_Byte;
  SGuarded<WORD> m_Word;
  SGuarded<DWORD> m_Dword;
  SGuarded<float> m_Float;
  SGuarded<INT> m_Int;
  SGuarded<CGuiString> m_Text;
  SGuarded<SRect> m_Rect;
  SGuarded<SPoint> m_Point;
  SGuarded<EGuiAlign> m_Align;
  SGuarded<EGuiCursor> m_Cursor;
  SGuarded<EGuiFrame> m_Frame;
  SGuarded<EGuiScrollBarMode> m_ScrollBar;
  SGuarded<CW3Texture*> m_Texture;
  SGuarded<CW3Font*> m_Font;
  SGuarded<EGuiFocusMode> m_Focus;
  SGuarded<TextureMode> m_TextureMode;

 private:
  template <class F>
  void ForEachGuard(F f) const {
    const auto both = [&](const auto& guarded) {
      f(guarded.abBefore);
      f(guarded.abAfter);
    };
    both(m_Bool), both(m_SByte), both(m_SWord), both(m_SDword), both(m_Byte), both(m_Word), both(m_Dword);
    both(m_Float), both(m_Int), both(m_Text), both(m_Rect), both(m_Point), both(m_Align), both(m_Cursor);
    both(m_Frame), both(m_ScrollBar), both(m_Texture), both(m_Font), both(m_Focus), both(m_TextureMode);
  }
  void FillGuards() {
    ForEachGuard([](const BYTE* guard) { std::memset(const_cast<BYTE*>(guard), kGuard, 8); });
    m_Bool.value = false;
    m_SByte.value = 0;
    m_SWord.value = 0;
    m_SDword.value = 0;
    m_Byte.value = 0;
    m_Word.value = 0;
    m_Dword.value = 0;
    m_Float.value = 0.0f;
    m_Int.value = 0;
    m_Rect.value = SRect{};
    m_Point.value = SPoint{};
    m_Align.value = GUI_ALIGN_NOALIGN;
    m_Cursor.value = GUI_CURSOR_NORMAL;
    m_Frame.value = GUI_FRAME_NOFRAME;
    m_ScrollBar.value = GUI_SCROLLBAR_OFF;
    m_Texture.value = nullptr;
    m_Font.value = nullptr;
    m_Focus.value = GUI_FOCUS_NOFOCUS;
    m_TextureMode.value = GUI_TEXTUREMODE_STRECHED;
  }

  INT m_anIndex[GUI_PROP_KIND_COUNT + 1] = {};
};
