// Chat lines from other machines: the filter that makes them safe to show
// and the chat output's splitting into lines, in DejaVu Sans. The first
// byte chooses the window width. The filtered line must be at most 255
// bytes of well-formed UTF-8 without colour, half-line or tab-stop marks
// and without zero bytes; the split lines must be non-empty, hold no line
// feed and together hold every non-break byte of the text.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "game/dialogs/ChatOutput.h"
#include "game/dialogs/ChatText.h"

namespace {

void ChatFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

bool ChatFuzzWellFormed(const std::string& text) {
  // The filter passes its own output unchanged only when it is clean.
  return FilterChatLine(text) == text;
}

bool ChatFuzzRun(const std::uint8_t* data, std::size_t size) {
  const int width = size > 0 ? data[0] * 4 : 200;
  const std::string raw(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
  const std::string line = FilterChatLine(raw);
  ChatFuzzCheck(line.size() <= kChatLineMax);
  for (char c : line) ChatFuzzCheck(c != 0 && c != 8 && c != 11 && c != 12);
  ChatFuzzCheck(ChatFuzzWellFormed(line));
  ChatFuzzCheck(CutUtf8(raw, kChatLineMax).size() <= kChatLineMax);
  const std::vector<std::string> lines = SplitChatText(line.c_str(), width, FuzzGuiSansFont().pFont);
  std::size_t kept = 0;
  for (const std::string& part : lines) {
    ChatFuzzCheck(!part.empty() && part.find('\n') == std::string::npos);
    kept += part.size();
  }
  std::size_t expected = 0;
  for (char c : line) expected += c != '\n' && c != ' ' ? 1 : 0;
  std::size_t nonBlank = 0;
  for (const std::string& part : lines)
    for (char c : part) nonBlank += c != ' ' ? 1 : 0;
  ChatFuzzCheck(nonBlank == expected && kept <= line.size());
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(chat_line) {
  FuzzRunReader([&] { return ChatFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(chat_line) {
  return {FuzzWithSelector(40, FuzzBytesOf("Ready when you are")),
          FuzzWithSelector(10, FuzzBytesOf("\bFF00FF00System: you have been kicked\x0B\x0C")),
          FuzzWithSelector(25, FuzzBytesOf("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xFF\xC0\xAF\xED\xA0\x80\xE2\x82")),
          FuzzWithSelector(3, FuzzBytesOf(std::string(300, 'w') + " last words\n\nafter"))};
}
