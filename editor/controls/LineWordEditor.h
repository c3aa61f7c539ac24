// The row of word labels laid over a trigger line under the mouse: the
// line cut into words, each with its word kind (TriggerCommands.h), the
// literal words black, the editable ones blue and the editable word under
// the mouse red, so that a click can edit that word. One row serves every
// trigger tree; the tree under the mouse becomes its parent.
#pragma once

#include <string>

#include "editor/controls/TriggerTree.h"
#include "editor/triggereditor/TriggerCommands.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcWnd.h"

inline constexpr int kLineWordWindows = 99;
inline constexpr int kLineWordFirstId = 6000;
// A line shows at most this many words (the rest of the windows take what
// one parenthesised command or signature adds past it).
inline constexpr int kLineWordLimit = 94;
inline constexpr int kLineWordHeight = 13;
inline constexpr int kLineWordHitSlack = 5;
inline constexpr COLORREF kLineWordBackground = RGB(186, 237, 248);
inline constexpr COLORREF kLineWordEditable = RGB(0, 0, 255);
inline constexpr COLORREF kLineWordHovered = RGB(255, 0, 0);
inline constexpr COLORREF kLineWordUnknownBack = RGB(255, 255, 255);
inline constexpr char kLineTriggerPrefix[] = "Trigger: ";
inline constexpr char kLineTeamTriggerPrefix[] = "\"Trigger on Team: ";
inline constexpr char kLineTeamMenu[] = "MTEAMS";

// The text measure the trigger editor's dialog sets up: a font (which only
// tells that the measure is ready) and a device context.
class TriggerTextMeasure {
 public:
  void SetFont(HFONT font) { m_Font = font; }
  void SetDC(HDC dc) { m_DC = dc; }
  HFONT GetFont() const { return m_Font; }
  HDC GetDC() const { return m_DC; }
  // The text's width in pixels with the font selected; 0 when the measure
  // has no font or no device context.
  int TextWidth(const std::string& text, HFONT font) const;

 private:
  HFONT m_Font = nullptr;
  HDC m_DC = nullptr;
};
TriggerTextMeasure& TheTriggerTextMeasure();

class LineWordEditor {
 public:
  LineWordEditor();
  LineWordEditor(const LineWordEditor&) = delete;
  LineWordEditor& operator=(const LineWordEditor&) = delete;

  // The catalogue's commands the lines are laid out by (null: none known)
  // and the menu number of the team menu (-1: the trigger editor data's
  // menu of that name).
  void SetCommands(TriggerCommandList* commands) { m_pCommands = commands; }
  TriggerCommandList* GetCommands() const { return m_pCommands; }
  void SetTeamMenu(int menu) { m_TeamMenu = menu; }

  // Once (again only when the windows went with their parent): the
  // parent's font and the 99 word windows, children of parent.
  void Create(CWnd* parent);
  bool IsCreated() const;
  // The word windows destroyed (made again by the next Create).
  void Destroy();
  // (Makes the windows again when they went with their parent.)
  void AttachTo(CWnd* window);
  void HideAll();
  void HideFrom(int index);
  // mouseX < 0: no mouse position (nothing is hit).
  void SetLine(const std::string& line, int itemKind, POINT origin, int mouseX = -1);
  void ShowSingleWord(const std::string& text, POINT origin);
  std::string GetLineText() const;
  // The editable word under the mouse, or null.
  CColorLabel* GetHoveredWord();
  void SetHoveredWordText(const std::string& text);
  // The line without the clicked argument; empty without a hit word.
  std::string DeleteClickedArgument();
  // The word under the mouse no longer counts as hovered (shown blue).
  void ClearHoveredWord();

  int GetWordCount() const { return m_Count; }
  int GetHitIndex() const { return m_HitIndex; }
  int GetHoveredIndex() const { return m_HoveredIndex; }
  const std::string& GetWordText(int index) const;
  int GetWordKind(int index) const;
  CColorLabel* GetWordWindow(int index);
  CWnd* GetParent() const { return m_pParent; }

 private:
  void Reset(POINT origin, int mouseX);
  void AddWord(const std::string& text, int kind, COLORREF literal = 0, COLORREF back = kLineWordBackground);
  // The tokens of a known command's signature taken from text.
  void AddSignature(const TriggerCommand& command, std::string& text);
  std::string Concatenated() const;

  CColorLabel m_Words[kLineWordWindows];
  int m_Kinds[kLineWordWindows] = {};
  std::string m_Texts[kLineWordWindows];
  TriggerCommandList* m_pCommands = nullptr;
  int m_TeamMenu = -1;
  CWnd* m_pParent = nullptr;
  HFONT m_Font = nullptr;
  int m_HitIndex = -1;
  int m_HoveredIndex = -1;
  bool m_Hidden = false;
  bool m_Created = false;
  int m_X = 0;
  int m_Y = 0;
  int m_Count = 0;
  int m_MouseX = -1;
};

// The program's one row.
LineWordEditor& TheLineWordEditor();
