// Property values as the texts of layout files and the layout editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/texture/W3Texture.h"
#include "gui/GuiFont.h"
#include "gui/GuiObject.h"
#include "gui/GuiTextureCache.h"

namespace {

template <class T>
T ReadPropertyMember(const void* member) {
  T value;
  std::memcpy(&value, member, sizeof(T));
  return value;
}

CGuiString FormatPropertyNumber(const char* format, long long a) {
  char text[32];
  std::snprintf(text, sizeof(text), format, a);
  return CGuiString(text);
}

CGuiString TextureToPropertyText(CW3Texture* texture) {
  if (texture == nullptr) return CGuiString();
  CW3Texture* parent = texture->GetParent();
  if (texture->GetSourceKind() == W3_TEXTURE_SUB && parent != nullptr) {
    // The rectangle in the parent: the root's rectangle less the parent's
    // own place in the root.
    INT x = 0, y = 0;
    if (parent->GetSourceKind() == W3_TEXTURE_SUB) {
      x = parent->GetRootLeft();
      y = parent->GetRootTop();
    }
    char rect[64];
    std::snprintf(rect, sizeof(rect), " %d %d %d %d", texture->GetRootLeft() - x, texture->GetRootTop() - y,
                  texture->GetRootRight() - x, texture->GetRootBottom() - y);
    CGuiString text("sub: ");
    text.Append(parent->GetName().GetText(), parent->GetName().GetLength());
    text.Append(rect, static_cast<int>(std::strlen(rect)));
    return text;
  }
  return texture->GetName();
}

// A "sub:" text: the parent's path up to the next space, then four numbers.
// False when it is malformed or the parent does not load.
bool ReadSubTextureText(const char* text, CW3Texture** sub) {
  const char* p = text + 4;
  while (*p == ' ') ++p;
  const char* pathEnd = std::strchr(p, ' ');
  if (pathEnd == nullptr) return false;
  const std::string path(p, static_cast<std::size_t>(pathEnd - p));
  if (path.find('.') == std::string::npos) return false;
  int values[4];
  const char* q = pathEnd;
  for (int& v : values) {
    const char* end = q;
    v = GuiScanInt(q, &end);
    if (end == q) return false;
    q = end;
  }
  CW3Texture* parent = nullptr;
  const DWORD loaded = GuiLoadTexture(&parent, path.c_str(), 0, 6);
  if (static_cast<INT>(loaded) < 0 || parent == nullptr) return false;
  const RECT rect{values[0], values[1], values[2], values[3]};
  const bool made = parent->GetSubTexture(rect, sub) == XXX_OK && *sub != nullptr;
  // The sub-texture holds its parent; the cache keeps its own reference.
  parent->Release();
  return made;
}

}  // namespace

CGuiString CGuiObject::PropertyToText(INT index) const {
  const SGuiPropertyDesc* desc = GetPropertyDesc(index);
  if (desc == nullptr) return CGuiString();
  const void* m = desc->pMember;
  switch (desc->nKind) {
    case GUI_PROP_BOOL: return CGuiString(ReadPropertyMember<bool>(m) ? "yes" : "no");
    case GUI_PROP_SBYTE: return FormatPropertyNumber("%lld", ReadPropertyMember<signed char>(m));
    case GUI_PROP_SWORD: return FormatPropertyNumber("%lld", ReadPropertyMember<short>(m));
    case GUI_PROP_SDWORD:
    case GUI_PROP_INT: return FormatPropertyNumber("%lld", ReadPropertyMember<INT>(m));
    case GUI_PROP_BYTE: return FormatPropertyNumber("%lld", ReadPropertyMember<BYTE>(m));
    case GUI_PROP_WORD: return FormatPropertyNumber("%llx", ReadPropertyMember<WORD>(m));
    case GUI_PROP_DWORD: return FormatPropertyNumber("%llx", ReadPropertyMember<DWORD>(m));
    case GUI_PROP_FLOAT: return GuiFormatFloat(ReadPropertyMember<float>(m));
    case GUI_PROP_STRING: return *static_cast<const CGuiString*>(m);
    case GUI_PROP_RECT: {
      const SRect r = ReadPropertyMember<SRect>(m);
      char text[64];
      std::snprintf(text, sizeof(text), "%d %d %d %d", r.left, r.top, r.right, r.bottom);
      return CGuiString(text);
    }
    case GUI_PROP_POINT: {
      const SPoint p = ReadPropertyMember<SPoint>(m);
      char text[32];
      std::snprintf(text, sizeof(text), "%d %d", p.x, p.y);
      return CGuiString(text);
    }
    case GUI_PROP_ALIGN:
    case GUI_PROP_CURSOR:
    case GUI_PROP_FRAME:
    case GUI_PROP_SCROLLBARMODE:
    case GUI_PROP_FOCUSMODE:
    case GUI_PROP_TEXTUREMODE: return CGuiString(GuiGetEnumName(desc->nKind, ReadPropertyMember<INT>(m)));
    case GUI_PROP_TEXTURE: return TextureToPropertyText(ReadPropertyMember<CW3Texture*>(m));
    // The default font writes nothing, any other its name.
    case GUI_PROP_FONT: return CGuiString(GuiFontToText(ReadPropertyMember<CW3Font*>(m)).GetText());
    default: return CGuiString();
  }
}

void CGuiObject::SetPropertyFromText(INT index, const char* text) {
  const SGuiPropertyDesc* desc = GetPropertyDesc(index);
  if (desc == nullptr) return;
  if (text == nullptr) text = "";
  const INT kind = desc->nKind;
  void* member = desc->pMember;
  switch (kind) {
    case GUI_PROP_BOOL: {
      while (*text == ' ') ++text;
      std::size_t length = std::strlen(text);
      while (length > 0 && text[length - 1] == ' ') --length;
      const bool yes = length == 3 && (text[0] | 0x20) == 'y' && (text[1] | 0x20) == 'e' && (text[2] | 0x20) == 's';
      SetPropertyByIndex(index, SGuiPropertyValue::Of(yes ? 1 : 0));
      return;
    }
    case GUI_PROP_SBYTE:
    case GUI_PROP_SWORD:
    case GUI_PROP_SDWORD:
    case GUI_PROP_INT:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(GuiScanInt(text)));
      return;
    case GUI_PROP_BYTE:
    case GUI_PROP_WORD:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(GuiScanUnsigned(text)));
      return;
    case GUI_PROP_DWORD:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(GuiScanHex(text)));
      return;
    case GUI_PROP_FLOAT:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(static_cast<double>(GuiScanFloat(text))));
      return;
    case GUI_PROP_STRING:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(text));
      return;
    case GUI_PROP_RECT:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(GuiParseRectText(text)));
      return;
    case GUI_PROP_POINT:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(GuiParsePointText(text)));
      return;
    case GUI_PROP_ALIGN: {
      INT value = 0;
      if (GuiFindEnumValue(kind, text, &value)) SetPropertyByIndex(index, SGuiPropertyValue::Of(value));
      return;
    }
    case GUI_PROP_CURSOR:
    case GUI_PROP_FRAME:
    case GUI_PROP_SCROLLBARMODE:
    case GUI_PROP_TEXTUREMODE: {
      INT value = 0;
      if (GuiFindEnumValue(kind, text, &value)) std::memcpy(member, &value, sizeof(value));
      return;
    }
    case GUI_PROP_FOCUSMODE: {
      const char* p = text;
      while (*p == ' ') ++p;
      if (*p == '\0') return;
      INT value = 0;
      if (!GuiFindEnumValue(kind, text, &value)) {
        const DWORD number = GuiScanUnsigned(p);
        value = number >= GUI_FOCUS_TRANSPARENT ? GUI_FOCUS_TRANSPARENT : static_cast<INT>(number);
      }
      std::memcpy(member, &value, sizeof(value));
      return;
    }
    case GUI_PROP_TEXTURE: {
      std::string cut(text);
      cut = cut.substr(0, cut.find('<'));
      const char* p = cut.c_str();
      while (*p == ' ') ++p;
      CW3Texture* texture = nullptr;
      if (std::strncmp(p, "sub:", 4) == 0) {
        if (!ReadSubTextureText(p, &texture)) return;
        AddOwnedTexture(texture);
      } else if (*p != '\0' && std::strncmp(p, "(notexture)", 11) != 0) {
        if (static_cast<INT>(GuiLoadTexture(&texture, p, 0, 6)) < 0 || texture == nullptr) return;
      }
      SetPropertyByIndex(index, SGuiPropertyValue::Of(texture));
      return;
    }
    case GUI_PROP_FONT:
      SetPropertyByIndex(index, SGuiPropertyValue::Of(GuiFontFromText(text)));
      return;
    default:
      return;
  }
}
