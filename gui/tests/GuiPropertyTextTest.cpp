// Property values read from and written as text, kind by kind.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <optional>
#include <string>

#include "gui/tests/GuiPropertyTestObject.h"
#include "gui/tests/GuiTestSupport.h"

namespace {

class GuiPropertyTextTest : public GuiDeviceFixture {
 protected:
  void SetUp() override {
    GuiDeviceFixture::SetUp();
    PutPlain("Gui\\Pic.gtex", 32, 32);
  }
};

struct SPropertyTextRow {
  INT kind;
  const char* before;  // set first (null: the fresh value)
  const char* text;
  const char* written;
  std::optional<long long> stored;  // the member's value, for integers and enumerations
};

TEST_F(GuiPropertyTextTest, EveryKindReadsAndWritesItsTextForm) {
  const SPropertyTextRow rows[] = {
      {GUI_PROP_BOOL, nullptr, "yes", "yes", 1},
      {GUI_PROP_BOOL, nullptr, " YES ", "yes", 1},
      {GUI_PROP_BOOL, "yes", "no", "no", 0},
      {GUI_PROP_BOOL, "yes", "yess", "no", 0},
      {GUI_PROP_BOOL, "yes", "", "no", 0},
      {GUI_PROP_SBYTE, nullptr, "-5", "-5", -5},
      {GUI_PROP_SBYTE, nullptr, "200", "-56", -56},  // the member keeps its one byte
      {GUI_PROP_SWORD, nullptr, "-300", "-300", -300},
      {GUI_PROP_SDWORD, nullptr, "  -42", "-42", -42},
      {GUI_PROP_SDWORD, nullptr, "99999999999", "2147483647", INT_MAX},
      {GUI_PROP_SDWORD, nullptr, "-99999999999", "-2147483648", INT_MIN},
      {GUI_PROP_SDWORD, "12", "none", "0", 0},
      {GUI_PROP_BYTE, nullptr, "255", "255", 255},
      {GUI_PROP_BYTE, nullptr, "256", "0", 0},
      {GUI_PROP_BYTE, nullptr, "-1", "255", 255},
      {GUI_PROP_WORD, nullptr, "65535", "ffff", 65535},
      {GUI_PROP_DWORD, nullptr, "ff", "ff", 255},
      {GUI_PROP_DWORD, nullptr, "0xFF", "ff", 255},
      {GUI_PROP_DWORD, nullptr, "FF102030", "ff102030", 0xFF102030LL},
      {GUI_PROP_DWORD, nullptr, "123456789ab", "ffffffff", 0xFFFFFFFFLL},
      {GUI_PROP_DWORD, "ff", "zz", "0", 0},
      {GUI_PROP_INT, nullptr, "1234567", "1234567", 1234567},
      {GUI_PROP_INT, nullptr, "18446744073709551616", "2147483647", INT_MAX},
      {GUI_PROP_FLOAT, nullptr, "1.05", "1.050", std::nullopt},
      {GUI_PROP_FLOAT, nullptr, "2", "2.000", std::nullopt},
      {GUI_PROP_FLOAT, nullptr, "-1.2346", "-1.235", std::nullopt},
      {GUI_PROP_FLOAT, nullptr, "0.5", "0.500", std::nullopt},
      {GUI_PROP_FLOAT, nullptr, "-0.0004", "0.000", std::nullopt},
      {GUI_PROP_FLOAT, "3", "text", "0.000", std::nullopt},
      {GUI_PROP_FLOAT, nullptr, "nan", "0.000", std::nullopt},
      {GUI_PROP_STRING, nullptr, " any text ", " any text ", std::nullopt},
      {GUI_PROP_RECT, nullptr, "10 20 +100 +30", "10 20 110 50", std::nullopt},
      {GUI_PROP_RECT, "1 2 3 4", "10 20", "10 20 0 0", std::nullopt},
      {GUI_PROP_RECT, nullptr, "  1   2 3 4", "1 2 3 4", std::nullopt},
      {GUI_PROP_RECT, "1 2 3 4", "", "0 0 0 0", std::nullopt},
      {GUI_PROP_RECT, nullptr, "2147483647 0 +5 99999999999", "2147483647 0 2147483647 2147483647", std::nullopt},
      {GUI_PROP_POINT, nullptr, "3 -4", "3 -4", std::nullopt},
      {GUI_PROP_POINT, "1 2", "5", "5 0", std::nullopt},
      {GUI_PROP_POINT, "1 2", "", "0 0", std::nullopt},
      {GUI_PROP_ALIGN, nullptr, "Middle", "Middle", GUI_ALIGN_MIDDLE},
      {GUI_PROP_ALIGN, nullptr, " TopRight ", "TopRight", GUI_ALIGN_TOPRIGHT},
      {GUI_PROP_ALIGN, "Bottom", "middle", "Bottom", GUI_ALIGN_BOTTOM},
      {GUI_PROP_CURSOR, nullptr, "hand2", "hand2", GUI_CURSOR_HAND2},
      {GUI_PROP_CURSOR, "wait", "Hand2", "wait", GUI_CURSOR_WAIT},
      {GUI_PROP_FRAME, nullptr, "Sunken", "Sunken", GUI_FRAME_SUNKEN},
      {GUI_PROP_FRAME, "Raised", "Bogus", "Raised", GUI_FRAME_RAISED},
      {GUI_PROP_SCROLLBARMODE, nullptr, "Auto", "Auto", GUI_SCROLLBAR_AUTO},
      {GUI_PROP_SCROLLBARMODE, "On", "", "On", GUI_SCROLLBAR_ON},
      {GUI_PROP_FOCUSMODE, nullptr, "StrongFocus", "StrongFocus", 16},
      {GUI_PROP_FOCUSMODE, nullptr, "12", "Transparent", 8},
      {GUI_PROP_FOCUSMODE, nullptr, "Tab,Click", "Tab,Click", 3},
      {GUI_PROP_FOCUSMODE, nullptr, "5", "Tab,Wheel", 5},
      {GUI_PROP_FOCUSMODE, "Wheel", "", "Wheel", 4},
      {GUI_PROP_FOCUSMODE, "Wheel", "Sideways", "NoFocus", 0},
      {GUI_PROP_FOCUSMODE, nullptr, "99999999999", "Transparent", 8},
      {GUI_PROP_TEXTUREMODE, "OnlyOnce", "Auto", "OnlyOnce", GUI_TEXTUREMODE_ONLYONCE},
      {GUI_PROP_TEXTUREMODE, "OnlyOnce", "", "OnlyOnce", GUI_TEXTUREMODE_ONLYONCE},
      {GUI_PROP_TEXTUREMODE, "OnlyOnce", "Tiled", "Tiled", GUI_TEXTUREMODE_TILED},
      {GUI_PROP_TEXTURE, nullptr, "Gui\\Pic.gtex", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_TEXTURE, nullptr, "  Gui\\Pic.gtex<a note", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "(notexture)", "", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "", "", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "Gui\\Missing.gtex", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_TEXTURE, nullptr, "sub: Gui\\Pic.gtex 0 0 16 16", "sub: Gui\\Pic.gtex 0 0 16 16", std::nullopt},
      {GUI_PROP_TEXTURE, nullptr, "sub:Gui\\Pic.gtex 4 8 12 16", "sub: Gui\\Pic.gtex 4 8 12 16", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "sub: GuiPic 0 0 16 16", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "sub: Gui\\Pic.gtex", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "sub: Gui\\Pic.gtex 0 0 16", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "sub: Gui\\Pic.gtex 0 0 64 64", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_TEXTURE, "Gui\\Pic.gtex", "sub: Gui\\Gone.gtex 0 0 8 8", "Gui\\Pic.gtex", std::nullopt},
      {GUI_PROP_FONT, nullptr, "(default)", "", std::nullopt},
  };
  for (const SPropertyTextRow& row : rows) {
    SCOPED_TRACE(std::string(GuiGetPropertyKindInfo(row.kind)->pszName) + " \"" + row.text + "\"");
    CGuiPropertyTestObject object;
    const INT index = object.IndexOf(row.kind);
    if (row.before != nullptr) object.SetPropertyFromText(index, row.before);
    object.SetPropertyFromText(index, row.text);
    EXPECT_STREQ(object.PropertyToText(index).GetText(), row.written);
    if (row.stored) {
      EXPECT_EQ(object.IntegerOf(row.kind), *row.stored);
    }
    EXPECT_TRUE(object.GuardsIntact());
  }
}

TEST_F(GuiPropertyTextTest, FloatsOutsideTheFloatRangeStayFinite) {
  CGuiPropertyTestObject object;
  const INT index = object.IndexOf(GUI_PROP_FLOAT);
  object.SetPropertyFromText(index, "1e300");
  EXPECT_EQ(object.m_Float.value, FLT_MAX);
  object.SetPropertyFromText(index, "-inf");
  EXPECT_EQ(object.m_Float.value, -FLT_MAX);
  // The written form of the largest float reads back to it.
  object.SetPropertyFromText(index, object.PropertyToText(index).GetText());
  EXPECT_EQ(object.m_Float.value, -FLT_MAX);
  EXPECT_TRUE(object.GuardsIntact());
}

TEST_F(GuiPropertyTextTest, FocusModesNineToFifteenWriteNothing) {
  CGuiPropertyTestObject object;
  const INT index = object.IndexOf(GUI_PROP_FOCUSMODE);
  for (INT value = 0; value <= 17; ++value) {
    ASSERT_TRUE(object.SetPropertyByIndex(index, value));
    const bool unnamed = (value >= 9 && value <= 15) || value == 17;
    EXPECT_EQ(object.PropertyToText(index).IsEmpty(), unnamed) << value;
  }
}

TEST_F(GuiPropertyTextTest, SubTexturesBelongToTheObjectAndGoWithIt) {
  CW3Texture* parent = Load("Gui\\Pic.gtex");
  ASSERT_NE(parent, nullptr);
  const INT before = parent->GetRefCount();
  {
    CGuiPropertyTestObject object;
    object.SetPropertyFromText(GUI_PROPNUM_BACKGROUND, "sub: Gui\\Pic.gtex 0 0 16 16");
    CW3Texture* sub = object.GetBackground();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetParent(), parent);
    EXPECT_EQ(sub->GetWidth(), 16);
    EXPECT_EQ(object.GetOwnedTextureCount(), 1);
    // The sub-texture holds the parent and its root, the same texture;
    // the reference the cache handed out for the load is given back.
    EXPECT_EQ(parent->GetRefCount(), before + 2);
    // The same rectangle again is the same sub-texture, owned once more.
    object.SetPropertyFromText(GUI_PROPNUM_TEXTUREFRAME, "sub: GUI\\pic.gtex 0 0 16 16");
    EXPECT_EQ(object.GetTextureFrame(), sub);
    EXPECT_EQ(object.GetOwnedTextureCount(), 2);
    EXPECT_EQ(sub->GetRefCount(), 2);
    EXPECT_EQ(parent->GetRefCount(), before + 2);
  }
  // The sub-texture is gone with the object and its holds with it.
  EXPECT_EQ(parent->GetRefCount(), before);
  parent->Release();
}

TEST_F(GuiPropertyTextTest, TextKindsGoThroughTheSettersTheirRoutingNeeds) {
  CTestGuiObject parent("Parent", SRect{0, 0, 100, 100});
  auto* a = new CTestGuiObject("A", SRect{});
  auto* b = new CTestGuiObject("B", SRect{});
  parent.AddChild(a);
  parent.AddChild(b);
  a->SetPropertyFromText(GUI_PROPNUM_ALWAYSONTOP, "yes");
  EXPECT_EQ(parent.GetChildAt(0), a);
  a->SetPropertyFromText(GUI_PROPNUM_OBJECTRECT, "5 6 +10 +20");
  EXPECT_EQ(a->GetObjectRect(), (SRect{5, 6, 15, 26}));
  a->SetPropertyFromText(GUI_PROPNUM_TRANSPARENCY, "128");
  EXPECT_EQ(a->GetTransparency(), 128);
  // A bad number does nothing.
  a->SetPropertyFromText(-1, "yes");
  a->SetPropertyFromText(a->GetPropertyCount(), "yes");
  a->SetPropertyFromText(GUI_PROPNUM_TOOLTIP, nullptr);
  EXPECT_STREQ(a->GetToolTip().GetText(), "");
}

TEST_F(GuiPropertyTextTest, KindTableNamesAndWidths) {
  const char* const names[] = {"bool",    "sbyte",      "sword",     "sdword",   "byte",      "word",   "dword",
                               "float",   "int",        "CGuiString", "SRect",   "SPoint",    "EGuiAlign",
                               "EGuiCursor", "EGuiFrame", "EGuiScrollBarMode", "CW3Texture", "CW3Font",
                               "EGuiFocusMode", "TextureMode"};
  const INT widths[] = {1, 1, 2, 4, 1, 2, 4, 4, 4, 8, 16, 8, 4, 4, 4, 4, 8, 8, 4, 4};
  for (INT kind = 1; kind <= 20; ++kind) {
    ASSERT_NE(GuiGetPropertyKindInfo(kind), nullptr);
    EXPECT_STREQ(GuiGetPropertyKindInfo(kind)->pszName, names[kind - 1]);
    EXPECT_EQ(GuiGetPropertyKindInfo(kind)->nWidth, widths[kind - 1]) << kind;
  }
  EXPECT_EQ(GuiGetPropertyKindInfo(0), nullptr);
  EXPECT_EQ(GuiGetPropertyKindInfo(21), nullptr);
}

}  // namespace
