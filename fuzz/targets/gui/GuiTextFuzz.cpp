// Any bytes as GUI text: drawn on the recording backend, measured, wrapped
// by width and by character count, fitted, padded, searched for the
// character under x and stripped of marks, in DejaVu Sans Mono from the
// system's fonts. The first three bytes choose the width, tab size and x.
// Wrapping may only turn spaces into line feeds and insert line feeds,
// fitting only cut and append "...", padding only append spaces, and the
// character index must lie within the text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

constexpr std::size_t kLargestText = 4096;

struct STextFuzz {
  CW3Device* pDevice = nullptr;
  std::unique_ptr<CFuzzOneFileSource> pSource;
  std::unique_ptr<CGuiFontManager> pFonts;
  CW3Font* pFont = nullptr;
};

STextFuzz& Setup() {
  static STextFuzz setup = [] {
    STextFuzz made;
    made.pDevice = FuzzCreateRecordingDevice();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (face.size() < 1000) std::abort();  // fonts-dejavu-core is needed
    made.pSource = std::make_unique<CFuzzOneFileSource>("Mono.ttf", std::move(face));
    made.pFonts = std::make_unique<CGuiFontManager>(made.pDevice, made.pSource.get());
    if (!made.pFonts->CreateFont("mono", "Mono.ttf", 12, true, 0, 1, 1, nullptr)) std::abort();
    made.pFont = made.pFonts->GetFont("mono");
    return made;
  }();
  return setup;
}

std::string Text(const CXxxString& s) { return std::string(s.GetText(), static_cast<std::size_t>(s.GetLength())); }

// Whether wrapped is original with spaces turned into line feeds and line
// feeds inserted: the same text without spaces and line feeds, no more
// spaces, and at least as many of both together.
bool OnlyBreaksAdded(const std::string& original, const std::string& wrapped) {
  auto without = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c != ' ' && c != '\n') out.push_back(c);
    }
    return out;
  };
  auto count = [](const std::string& s, char c) { return std::count(s.begin(), s.end(), c); };
  return without(original) == without(wrapped) && count(wrapped, ' ') <= count(original, ' ') &&
         count(wrapped, ' ') + count(wrapped, '\n') >= count(original, ' ') + count(original, '\n');
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void Run(const std::uint8_t* data, std::size_t size) {
  STextFuzz& setup = Setup();
  const INT width = size > 0 ? static_cast<INT>(data[0]) * 2 - 20 : 100;
  const INT tab = size > 1 ? static_cast<INT>(static_cast<signed char>(data[1])) : 0;
  const INT x = size > 2 ? static_cast<INT>(data[2]) * 3 - 10 : 0;
  const std::size_t skip = std::min<std::size_t>(size, 3);
  const std::string text(reinterpret_cast<const char*>(data) + skip, std::min(size - skip, kLargestText));
  const INT length = static_cast<INT>(text.size());

  GuiSetFontManager(setup.pFonts.get());
  SGuiDrawTarget& target = GuiDrawTarget();
  target = SGuiDrawTarget{};
  target.pDevice = setup.pDevice;
  setup.pDevice->BeginFrame(0, nullptr, nullptr);
  GuiDrawTextEx(10, 10, text.data(), length, 0x80FFFFFFu, setup.pFont, tab);
  GuiDrawTextAligned(SRect{0, 0, 200, 100}, 4, 0xFF000000u, text.c_str(), nullptr);
  setup.pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);

  const SPoint measured = GuiMeasureText(setup.pFont, text.data(), length, tab, x);
  Check(measured.y >= 0);
  const INT index = GuiCharIndexAtX(setup.pFont, text.c_str(), x);
  Check(index >= 0 && index <= static_cast<INT>(std::strlen(text.c_str())));

  CXxxString wrapped(text.data(), length);
  GuiWrapText(wrapped, width, setup.pFont);
  Check(OnlyBreaksAdded(text, Text(wrapped)));

  CXxxString counted(text.data(), length);
  WrapTextByCharCount(counted, width / 8, false);
  Check(counted.GetLength() == length && OnlyBreaksAdded(text, Text(counted)));
  WrapTextByCharCount(counted, width / 8, true);
  Check(counted.GetLength() <= length);

  CXxxString fitted(text.data(), length);
  if (GuiFitText(fitted, width, setup.pFont)) {
    const std::string f = Text(fitted);
    Check(f.size() >= 3 && f.compare(f.size() - 3, 3, "...") == 0 && text.compare(0, f.size() - 3, f, 0, f.size() - 3) == 0);
  } else {
    Check(Text(fitted) == text);
  }

  CXxxString padded(text.data(), length);
  GuiPadText(padded, width, setup.pFont);
  const std::string p = Text(padded);
  Check(p.compare(0, text.size(), text) == 0 && p.find_first_not_of(' ', text.size()) == std::string::npos);

  Check(GuiStripTextMarks(text.c_str()).GetLength() <= length);
  target = SGuiDrawTarget{};
  GuiSetFontManager(nullptr);
}

}  // namespace

VORNA_FUZZ_TARGET(gui_text) {
  FuzzRunReader([&] {
    Run(data, size);
    XxxD3DNullClearCalls();
    return true;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(gui_text) {
  return {
      FuzzBytesOf("\x50\x28\x20Hello, World\n\x08" "FF00FF00green\x08" "FFFFFFFF\tafter a tab"),
      FuzzBytesOf("\x30\x00\x05" "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp"),
      FuzzBytesOf("\x10\xF0\x40" "a\x0b" "b\x0c" "right\x0c" "again\nc\rd\x08" "FF0"),
      FuzzBytesOf("\x80\x10\x10" "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\xA0\x80 \xC0\xAF \x80\xFF"),
      FuzzBytesOf("\x00\x00\x00" "abcdefghijklmnopqrstuvwxyz"),
  };
}
