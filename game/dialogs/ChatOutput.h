// The chat output: a transparent window over the map that shows the last
// chat lines and HUD notices for six seconds of game time, fades them out
// over the next four and then forgets them. It keeps at most 20 lines; a
// text wider than the window becomes several lines, each with its own age.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiWindow.h"

class CW3Font;

inline constexpr char CHATOUTPUT_NAME[] = "ChatOutput";
inline constexpr char CHATOUTPUT_LAYOUT[] = "Gui\\GameUi\\ChatOutput.xml";
inline constexpr SRect CHATOUTPUT_RECT{10, 50, 500, 650};

// The lines of a text wrapped to width in the font: leading line breaks
// dropped, each line up to the next break.
std::vector<std::string> SplitChatText(const char* text, INT width, CW3Font* font);

class CChatOutput : public CGuiWindow {
 public:
  static constexpr int kLines = 20;
  static constexpr DWORD kOpaqueMs = 6000;

  struct SDrawnLine {
    INT y = 0;
    DWORD colour = 0;
    std::string text;
  };

  // Its font from the layout's "Font" label (the label goes again).
  CChatOutput();
  ~CChatOutput() override;

  // Wraps the text to the window's width and adds its lines.
  void AddText(const char* text);
  // The lines at the bottom, the newest lowest, faded by their age; lines
  // older than about ten seconds are dropped.
  INT Draw() override;

  // The alpha of a line of that age; -1 once it has faded out.
  static int AlphaOfAge(DWORD ageMs);
  std::vector<std::string> GetTexts() const;
  // What the last Draw drew.
  const std::vector<SDrawnLine>& GetDrawnLines() const { return m_DrawnLines; }
  CW3Font* GetFont() const { return m_pFont; }
  int GetCount() const { return m_iCount; }

 private:
  struct SEntry {
    std::string text;
    DWORD dwTime = 0;
  };
  void AddLine(std::string line);

  CW3Font* m_pFont = nullptr;
  SEntry m_Lines[kLines];
  int m_iFirst = 0;
  int m_iCount = 0;
  std::vector<SDrawnLine> m_DrawnLines;
};
