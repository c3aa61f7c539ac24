/*
 * Keeps the latest wrapped lines in a ring buffer, each stamped with the game time at which it
 * came. AddText splits a text and AddLine stores the pieces; Draw turns a line's age into an
 * alpha, stacks the lines on the bottom edge and drops the faded ones. Until Draw runs, GetCount
 * and GetTexts still include expired lines.
 */
#include "game/dialogs/ChatOutput.h"

#include <cstring>

#include "core/containers/XxxString.h"
#include "game/interface/GameUi.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"

namespace {

// The drawer's style of the chat lines.
constexpr INT kChatOutputTextStyle = -5;
constexpr float kChatFadePerMs = 0.00025f * 255.0f;

}  // namespace

CChatOutput::CChatOutput()
    : CGuiWindow(CHATOUTPUT_NAME, static_cast<INT>(std::strlen(CHATOUTPUT_NAME)), CHATOUTPUT_RECT) {
  auto* font = new CGuiLabel("Font", SRect{0, 0, 10, 10});
  AddChild(font);
  LoadLayout(CHATOUTPUT_LAYOUT);
  m_pFont = font->GetFont();
  RemoveChild(font);
  delete font;
}

CChatOutput::~CChatOutput() = default;

int CChatOutput::AlphaOfAge(DWORD ageMs) {
  if (ageMs <= kOpaqueMs) return 255;
  // An age of 8000 gives f = 127 and alpha 128. At 10000 the alpha is about 0 but still valid; -1
  // follows once f reaches 256, some 16 ms later.
  const int f = static_cast<int>(static_cast<float>(ageMs - kOpaqueMs) * kChatFadePerMs);
  if (f > 255) return -1;
  return 255 - f;
}

void CChatOutput::AddLine(std::string line) {
  if (m_iCount == kLines) {
    // When the ring is full the oldest slot is reused: m_iFirst goes from 0 to 1, and the new line
    // lands in (1 + 20 - 1) % 20 = 0.
    m_iFirst = (m_iFirst + 1) % kLines;
  } else {
    ++m_iCount;
  }
  SEntry& entry = m_Lines[(m_iFirst + m_iCount - 1) % kLines];
  entry.text = std::move(line);
  entry.dwTime = GameUiLoopCalls().GameTime();
}

std::vector<std::string> SplitChatText(const char* text, INT width, CW3Font* font) {
  std::vector<std::string> lines;
  if (text == nullptr) return lines;
  CXxxString wrapped(text);
  GuiWrapText(wrapped, width, font);
  const std::string rest(wrapped.GetText(), static_cast<std::size_t>(wrapped.GetLength()));
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && rest[at] == '\n') ++at;
    if (at >= rest.size()) break;
    const std::size_t end = rest.find('\n', at);
    const std::size_t stop = end == std::string::npos ? rest.size() : end;
    lines.push_back(rest.substr(at, stop - at));
    at = stop;
  }
  return lines;
}

void CChatOutput::AddText(const char* text) {
  for (std::string& line : SplitChatText(text, GetObjectRect().Width(), m_pFont)) AddLine(std::move(line));
}

std::vector<std::string> CChatOutput::GetTexts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < m_iCount; ++i) texts.push_back(m_Lines[(m_iFirst + i) % kLines].text);
  return texts;
}

INT CChatOutput::Draw() {
  m_DrawnLines.clear();
  if (m_iCount == 0) return 1;
  const DWORD now = GameUiLoopCalls().GameTime();
  const INT h = GuiGetFontHeight(m_pFont);
  const INT height = GetObjectRect().Height();
  int expired = 0;
  const bool shown = GuiPushClipRect(GetObjectRect(), true);
  for (int i = 0; i < m_iCount; ++i) {
    SEntry& entry = m_Lines[(m_iFirst + i) % kLines];
    const int alpha = AlphaOfAge(now - entry.dwTime);
    if (alpha < 0) {
      entry.text.clear();
      ++expired;
      continue;
    }
    SDrawnLine line;
    // For a window height of 600, a font height of 20 and three lines this gives 540, 560 and 580.
    line.y = height - m_iCount * h + i * h;
    line.colour = static_cast<DWORD>(alpha) << 24 | 0x00FFFFFFu;
    line.text = entry.text;
    if (shown) GuiDrawText(0, line.y, line.colour, line.text.c_str(), m_pFont, kChatOutputTextStyle);
    m_DrawnLines.push_back(std::move(line));
  }
  GuiPopClipRect();
  // Entries are stored in order of time, so the expired ones are at the front. The count changes
  // only after the loop, which needs it for index and position.
  m_iCount -= expired;
  m_iFirst = (m_iFirst + expired) % kLines;
  return 1;
}
