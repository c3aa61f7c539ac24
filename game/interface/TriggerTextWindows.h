// The texts scenario triggers put on the screen: one framed, timed text
// window per kind of text (plain texts, queued messages, a countdown, a
// counter, quest information, game texts and the narrator's text), the
// queue of messages, and the quest status windows, shown one at a time.
// Each window fades out at the end of its time, may scroll a text that does
// not fit, and reports to its owner when its time is over.
#pragma once

#include <string>
#include <vector>

#include "game/interface/QuestControl.h"
#include "gui/GuiWindow.h"
#include "platform/win32/Win32Types.h"

class CGuiLabel;
class CGuiTextBox;
class CQuestStatusWindow;
class CTriggerTextWindows;
class CW3Font;
class CW3Texture;

// The kinds of trigger texts; each has one window.
inline constexpr int TRIGGERTEXT_KIND_COUNT = 7;
inline constexpr int TRIGGERTEXT_TEXT = 0;
inline constexpr int TRIGGERTEXT_MESSAGE = 1;
inline constexpr int TRIGGERTEXT_COUNTDOWN = 2;
inline constexpr int TRIGGERTEXT_COUNTER = 3;
inline constexpr int TRIGGERTEXT_QUESTINFO = 4;
inline constexpr int TRIGGERTEXT_GAMETEXT = 5;
inline constexpr int TRIGGERTEXT_NARRATOR = 6;

// How a window whose size follows its text is placed (the other values act
// as the top-left mode).
inline constexpr int TEXTFRAME_ANCHOR_NONE = 0;
inline constexpr int TEXTFRAME_ANCHOR_BOTTOMLEFT = 1;
inline constexpr int TEXTFRAME_ANCHOR_BOTTOMRIGHT = 3;
inline constexpr int TEXTFRAME_ANCHOR_TOPLEFT = 7;
inline constexpr int TEXTFRAME_ANCHOR_TOPCENTRE = 8;
inline constexpr int TEXTFRAME_ANCHOR_TOPRIGHT = 9;
inline constexpr int TEXTFRAME_ANCHOR_CENTRE = 14;

inline constexpr char TEXTFRAME_FRAME_TEXTURE[] = "Gui\\Frame\\DlgFrame1_000.tga";
inline constexpr char TEXTFRAME_FONT[] = "GameFontNormal";
// A click ends a click-to-dismiss window only after it showed this long.
inline constexpr DWORD TEXTFRAME_CLICK_GRACE_MS = 1500;
// A fading-in window reaches full opacity after this long.
inline constexpr DWORD TEXTFRAME_FADE_IN_MS = 2000;
// Nothing is drawn before the game server has run this many frames.
inline constexpr LONG TEXTFRAME_FIRST_FRAME = 4;

// Where a window of the text's size w x h goes for an anchor mode, given
// its rectangle and the desktop's size.
SRect TextFramePlacement(int anchor, const SRect& rect, INT w, INT h, INT desktopWidth, INT desktopHeight);

class CTextFrameWindow : public CGuiWindow {
 public:
  CTextFrameWindow(const char* name, const SRect& rect, int anchor, CTriggerTextWindows* owner);
  ~CTextFrameWindow() override;

  // Click to dismiss: see the class notes of the kinds.
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  // Timing, fading and drawing (nothing before the game server's fourth
  // frame; paused while an in-game animation runs unless the window keeps
  // running; hidden and reported to the owner once its lifetime is over).
  INT Draw() override;

  // The text with its lifetime (duration + fade, 0 for no end) and fade;
  // the window becomes visible and starts again at its next draw.
  virtual void Show(const char* text, DWORD duration, DWORD fade);
  // The text at the frame border's offset in the text control's font,
  // moving up while scrolling.
  virtual void DrawText(DWORD elapsed, BYTE alpha);

  // The text control takes the text; with an anchor the window is sized
  // to it and placed.
  void SetText(const char* text);
  // The opacity of the window elapsed milliseconds after its start.
  BYTE AlphaAt(DWORD elapsed) const;
  // How far a scrolling text has moved up after elapsed milliseconds.
  INT ScrollOffsetAt(DWORD elapsed) const;
  // The width that texts are wrapped to (the text control's width as the
  // layout left it) and the text control's font.
  INT GetTextWidth() const { return m_nWrapWidth; }
  // The text control's present width becomes the wrap width.
  void CaptureTextWidth();
  CW3Font* GetTextFont() const;
  // The distance of the client area from the window's edge.
  INT GetFrameBorder() const;

  int GetAnchor() const { return m_iAnchor; }
  void SetAnchor(int anchor) { m_iAnchor = anchor; }
  bool KeepsRunning() const { return m_bKeepRunning; }
  void SetKeepRunning(bool on) { m_bKeepRunning = on; }
  bool ScrollsLongTexts() const { return m_bScrollLongTexts; }
  void SetScrollLongTexts(bool on) { m_bScrollLongTexts = on; }
  bool FadesIn() const { return m_bFadeIn; }
  void SetFadeIn(bool on) { m_bFadeIn = on; }
  bool ClickToDismiss() const { return m_bClickToDismiss; }
  void SetClickToDismiss(bool on) { m_bClickToDismiss = on; }
  DWORD GetStartTick() const { return m_dwStartTick; }
  DWORD GetPauseTick() const { return m_dwPauseTick; }
  DWORD GetLifetime() const { return m_dwLifetime; }
  DWORD GetFadeTime() const { return m_dwFadeTime; }
  bool IsScrolling() const { return m_bScrolling; }
  INT GetScrollDistance() const { return m_nScrollDistance; }
  CGuiLabel* GetTextControl() const { return m_pText; }
  const std::string& GetTextValue() const;
  // The last DrawText: its alpha, position and scroll (for the tests).
  BYTE GetDrawnAlpha() const { return m_byDrawnAlpha; }
  INT GetDrawnScroll() const { return m_nDrawnScroll; }
  int GetDrawCount() const { return m_nDrawCount; }
  CTriggerTextWindows* GetOwner() const { return m_pOwner; }

 protected:
  CGuiLabel* m_pText = nullptr;
  bool m_bKeepRunning = false;
  bool m_bScrollLongTexts = false;
  bool m_bFadeIn = false;
  bool m_bClickToDismiss = false;
  DWORD m_dwStartTick = 0;
  DWORD m_dwPauseTick = 0;
  DWORD m_dwLifetime = 0;
  DWORD m_dwFadeTime = 0;
  int m_iAnchor = 0;
  CTriggerTextWindows* m_pOwner = nullptr;
  // The lifetime and fade set, the window visible and its start at the
  // next draw.
  void Restart(DWORD lifetime, DWORD fade);

  bool m_bScrolling = false;
  INT m_nScrollDistance = 0;
  INT m_nWrapWidth = 0;
  BYTE m_byDrawnAlpha = 0;
  INT m_nDrawnScroll = 0;
  int m_nDrawCount = 0;
};

// The narrator's window: the text is wrapped into a text box, which draws
// it; it fades in and keeps running during in-game animations.
class CWrappedTextWindow : public CTextFrameWindow {
 public:
  CWrappedTextWindow(const char* name, const SRect& rect, int anchor, CTriggerTextWindows* owner);
  ~CWrappedTextWindow() override;

  // Lifetime = the duration (the fade is not added).
  void Show(const char* text, DWORD duration, DWORD fade) override;
  // The text box draws the text.
  void DrawText(DWORD, BYTE) override {}
  CGuiTextBox* GetTextBox() const { return m_pTextBox; }

 private:
  CGuiTextBox* m_pTextBox = nullptr;
};

class CTriggerTextWindows {
 public:
  struct SEntry {
    int kind = 0;
    std::string text;
    DWORD duration = 0;
    DWORD start = 0;
    DWORD fade = 0;
    CTextFrameWindow* window = nullptr;
  };

  // The seven windows made, hidden; the message window takes the quest
  // information window's rectangle.
  CTriggerTextWindows();
  CTriggerTextWindows(const CTriggerTextWindows&) = delete;
  CTriggerTextWindows& operator=(const CTriggerTextWindows&) = delete;
  ~CTriggerTextWindows();

  // "{\n}" becomes a line feed; messages (kind 1) queue, other kinds show
  // at once. Kinds outside 0 to 6 are ignored (logged once per kind).
  void Show(int kind, const char* text, DWORD duration, DWORD fade);
  // A quest status window for the quest, after those already asked for;
  // a queued message waits for them.
  void ShowQuestStatus(const QuestControl::Quest& quest);
  // The window of the kind, made on first use; null outside 0 to 6.
  CTextFrameWindow* GetWindow(int kind);
  // The window of the kind if it exists.
  CTextFrameWindow* FindWindow(int kind) const;
  void SetWindowVisible(int kind, bool visible);
  void HideAll();
  // The kind windows and the quest status windows destroyed, the queue
  // emptied.
  void Clear();
  // A window whose time is over.
  void OnWindowExpired(CTextFrameWindow* window);

  const std::vector<SEntry>& GetQueue() const { return m_Queue; }
  const std::vector<CQuestStatusWindow*>& GetQuestWindows() const { return m_QuestWindows; }

 private:
  void ShowHead();
  void DestroyWindow(CTextFrameWindow* window);

  std::vector<SEntry> m_Queue;
  CTextFrameWindow* m_apWindows[TRIGGERTEXT_KIND_COUNT] = {};
  std::vector<CQuestStatusWindow*> m_QuestWindows;
};

// The interface's one set of trigger text windows: made by the first that
// needs it, deleted with the interface.
CTriggerTextWindows* GetTriggerTextWindows();
CTriggerTextWindows* FindTriggerTextWindows();
void DeleteTriggerTextWindows();
