// The chat's line building with arbitrary texts: the first byte splits the
// rest into a peer's name and its chat text, which become a chat message
// line and then a stamped line. The line never holds a byte below 0x20
// other than the two colour escapes the message puts in, each followed by
// eight hex digits; and a stamped text keeps all of its bytes and never
// reads past them (AddressSanitizer watches the copy of exactly its length).
// The message line then goes into a chat output box the way the chat panel
// adds a line, with the view scrolled to a place the first byte chooses:
// every stored line keeps the same rule and the view stays in the box.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gui/GuiDrawing.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/staging/StagingRoomMenu.h"

namespace {

void LineCheck(bool ok) {
  if (!ok) std::abort();
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool ChatLineRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::size_t split = size > 1 ? data[0] % size : 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string name = rest.substr(0, split).c_str();
  const std::string text = rest.size() > split ? rest.substr(split).c_str() : std::string();
  const std::string line = StagingMessageLine(name.c_str(), 0xFFE6C054u, text.c_str(), 0xFFFFFFFEu);
  int escapes = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20) continue;
    LineCheck(c == 8 && i + 8 < line.size());
    for (std::size_t k = 1; k <= 8; ++k) LineCheck(IsHex(line[i + k]));
    ++escapes;
  }
  LineCheck(escapes == 2);
  // The raw bytes, not cut at a zero, through the stamp.
  std::vector<char> raw(data + 1, data + size);
  const std::string stamped = ChatPanelStampLine(raw.data(), raw.size(), "[12:34] ");
  LineCheck(stamped.size() == raw.size() + 8);
  const std::string clean = ChatPanelCleanText(rest.c_str());
  for (char c : clean) LineCheck(static_cast<unsigned char>(c) >= 0x20);
  SFuzzGuiFont& setup = FuzzGuiSansFont();
  GuiSetFontManager(setup.pFonts.get());
  GuiDrawTarget() = SGuiDrawTarget{};
  GuiDrawTarget().pDevice = setup.pDevice;
  CGuiTextBox box("OutputTxt", SRect{0, 0, 160, 60}, setup.pFont);
  box.SetPropertyByName("ReadOnly", true);
  for (int i = 0; i < 6; ++i) ChatPanelAppend(box, "line " + std::to_string(i));
  box.ScrollTo(static_cast<INT>(data[0]) - 40);
  ChatPanelAppend(box, ChatPanelStampLine(line.c_str(), line.size(), "[12:34] "));
  for (DWORD l = 0; l < box.GetLineCount(); ++l) {
    const std::string& shown = box.LineText(l);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (static_cast<unsigned char>(shown[i]) >= 0x20) continue;
      LineCheck(shown[i] == 8 && i + 8 < shown.size());
      for (std::size_t k = 1; k <= 8; ++k) LineCheck(IsHex(shown[i + k]));
    }
  }
  const INT top = static_cast<INT>(box.GetContentHeight()) - box.GetView().Height();
  LineCheck(box.GetVertPos() >= 0 && box.GetVertPos() <= (top > 0 ? top : 0));
  return true;
}

FuzzBytes Line(std::uint8_t split, const std::string& body) { return FuzzWithSelector(split, FuzzBytesOf(body)); }

}  // namespace

VORNA_FUZZ_TARGET(chat_panel_line) {
  FuzzRunReader([&] { return ChatLineRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(chat_panel_line) {
  return {
      Line(5, "Brun\bgg"),
      Line(25, "\bffff3333* Game starting\r\nhello"),
      Line(0, "\bff123456coloured text"),
      Line(3, "abc\b"),
      Line(9, std::string(600, 'x')),
      Line(1, std::string("a\0b\x07\x1f", 5)),
  };
}
