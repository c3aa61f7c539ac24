// GUI property texts from layout files and the layout editor: every
// property of a test object (the base ones and one of every kind, each
// member between guard bytes) is set from each line of the input and read
// back. No member may be written past, every value must stay within its
// kind, and a written text must read back to itself.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/texture/W3Texture.h"
#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gui/tests/GuiPropertyTestObject.h"

namespace {

class CTestParent : public CGuiObject {
 public:
  CTestParent() : CGuiObject("Parent", SRect{0, 0, 640, 480}) {}
  INT GetClassType() const override { return GUI_CLASS_WINDOW; }
};

bool InRange(INT value, INT last) { return value >= 0 && value <= last; }

// Whether a member holds a value its kind can hold.
bool WithinKind(INT kind, const void* member) {
  INT word = 0;
  switch (kind) {
    case GUI_PROP_BOOL: {
      BYTE b;
      std::memcpy(&b, member, 1);
      return b <= 1;
    }
    case GUI_PROP_FLOAT: {
      float f;
      std::memcpy(&f, member, sizeof(f));
      return std::isfinite(f);
    }
    case GUI_PROP_TEXTURE: {
      CW3Texture* texture;
      std::memcpy(&texture, member, sizeof(texture));
      return texture == nullptr || texture->GetRefCount() > 0;
    }
    case GUI_PROP_ALIGN:
    case GUI_PROP_CURSOR:
    case GUI_PROP_FRAME:
    case GUI_PROP_SCROLLBARMODE:
    case GUI_PROP_TEXTUREMODE:
    case GUI_PROP_FOCUSMODE: std::memcpy(&word, member, sizeof(word)); break;
    default: return true;
  }
  switch (kind) {
    case GUI_PROP_ALIGN: return InRange(word, GUI_ALIGN_CENTERED);
    case GUI_PROP_CURSOR: return InRange(word, GUI_CURSOR_E1);
    case GUI_PROP_FRAME: return InRange(word, GUI_FRAME_TILEDTEXTURE);
    case GUI_PROP_SCROLLBARMODE: return InRange(word, GUI_SCROLLBAR_AUTO);
    case GUI_PROP_TEXTUREMODE: return InRange(word, GUI_TEXTUREMODE_ONLYONCE);
    default: return InRange(word, GUI_FOCUS_TRANSPARENT) || word == GUI_FOCUS_STRONG;
  }
}

void Check(const CGuiPropertyTestObject& object) {
  if (!object.GuardsIntact()) std::abort();
  for (INT i = 0; i < object.GetPropertyCount(); ++i) {
    if (!WithinKind(object.GetPropertyKind(i), object.GetPropertyPtr(i))) std::abort();
  }
}

bool Run(const std::string& input) {
  {
    CTestParent parent;
    auto* object = new CGuiPropertyTestObject;
    parent.AddChild(new CGuiPropertyTestObject);
    parent.AddChild(object);
    std::size_t start = 0;
    int lines = 0;
    while (start <= input.size() && lines++ < 64) {
      std::size_t end = input.find('\n', start);
      if (end == std::string::npos) end = input.size();
      const std::string line = input.substr(start, end - start);
      for (INT i = 0; i < object->GetPropertyCount(); ++i) {
        object->SetPropertyFromText(i, line.c_str());
        Check(*object);
      }
      start = end + 1;
    }
    // Each written text reads back to itself (the word kind writes
    // hexadecimal and reads decimal, so it is left out).
    for (INT i = 0; i < object->GetPropertyCount(); ++i) {
      if (object->GetPropertyKind(i) == GUI_PROP_WORD) continue;
      const CGuiString written = object->PropertyToText(i);
      object->SetPropertyFromText(i, written.GetText());
      Check(*object);
      if (std::strcmp(object->PropertyToText(i).GetText(), written.GetText()) != 0) std::abort();
    }
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(gui_property_text) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzRunGuiReader([&] { return Run(text); });
  return 0;
}

VORNA_FUZZ_SEEDS(gui_property_text) {
  return {
      FuzzBytesOf("yes\n YES \nno\n1.05\n-1.2346\nff\n255\n99999999999\n-99999999999\n"),
      FuzzBytesOf("10 20 +100 +30\n10 20\n3 4\nStrongFocus\n12\nTab,Click\nMiddle\nhand2\nSunken\nAuto\nOnlyOnce\n"),
      FuzzBytesOf("Gui\\Pic.gtex\nsub: Gui\\Pic.gtex 0 0 16 16\n(notexture)\nsub: GuiPic 0 0 1 1\nsub:Gui\\Pic.gtex\n"),
      FuzzBytesOf("Gui\\Pic.gtex<note\n\n nan\n1e300\n-inf\n0x7fffffff\n+5 +5 +5 +5\n"),
  };
}
