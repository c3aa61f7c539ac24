/*
 * Turns a request to show a text into a framed window that times, fades and hides itself.
 * CTriggerTextWindows::Show cleans the text and puts it in the queue, ShowHead wraps it and hands
 * it to the window of its kind, and that window's Draw then runs the clock. When the lifetime has
 * passed, Draw calls back into OnWindowExpired, which moves on to the next message or quest status
 * window. Messages and quest status windows share the screen by turns: a message waits while quest
 * windows exist. The queue and the window lists hold plain pointers, so a window is taken out of
 * them when it is destroyed.
 */
#include "game/interface/TriggerTextWindows.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "core/errors/XxxLog.h"
#include "game/interface/QuestWindow.h"
#include "game/interface/UiGlobals.h"
#include "game/session/GameControl.h"
#include "gameserver/server/GameServer.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "platform/win32/Win32Time.h"

namespace {

// One row per kind. The name serves both as the window's name and as the stem of its layout file,
// and the anchor decides whether the rectangle is final or just a starting place.
struct STriggerTextKind {
  const char* name;
  SRect rect;
  int anchor;
};

// Indexed directly by the TRIGGERTEXT_ constants, so the rows must stay in the order of their
// values.
constexpr STriggerTextKind kTriggerTextKindTable[TRIGGERTEXT_KIND_COUNT] = {
    {"Trig_Text", {8, 600, 300, 710}, TEXTFRAME_ANCHOR_NONE},
    {"Trig_Message", {8, 220, 850, 400}, TEXTFRAME_ANCHOR_TOPLEFT},
    {"Trig_Countdown", {900, 130, 1280, 220}, TEXTFRAME_ANCHOR_TOPCENTRE},
    {"Trig_Counter", {500, 32, 1100, 800}, TEXTFRAME_ANCHOR_TOPCENTRE},
    {"Trig_QuestInfo", {8, 220, 850, 600}, TEXTFRAME_ANCHOR_TOPLEFT},
    {"Trig_GameText", {8, 600, 300, 710}, TEXTFRAME_ANCHOR_BOTTOMLEFT},
    {"Trig_Narrator", {8, 600, 300, 710}, TEXTFRAME_ANCHOR_CENTRE},
};

// The counter sits this far below the countdown when both show.
constexpr INT kTriggerCounterGap = 5;
// Scrolling starts this long after the start and ends this long before
// the end of the lifetime.
constexpr DWORD kTriggerScrollLeadMs = 3000;
constexpr DWORD kTriggerScrollTailMs = 2000;

CTriggerTextWindows* g_pTriggerTextWindows = nullptr;

// "Trig_Text" gives "Gui\Gameui\Trig_Text.xml".
std::string TriggerLayoutPath(const char* name) { return std::string("Gui\\Gameui\\") + name + ".xml"; }

bool IsTriggerTextKind(int kind) { return kind >= 0 && kind < TRIGGERTEXT_KIND_COUNT; }

// Kinds outside the table are logged once each.
void LogIgnoredTriggerKind(int kind) {
  static std::set<int> logged;
  if (logged.insert(kind).second) XxxLog("Trigger text of kind %d ignored: there is no window for it", kind);
}

// The mark is the four visible characters {, \, n and }, not a real line feed. Each replacement
// leaves one character, so the search goes on at the next one and adjacent marks are both found.
void ReplaceTriggerLineMarks(std::string& text) {
  static constexpr char kMark[] = "{\\n}";
  for (std::size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + 1)) {
    text.replace(at, 4, "\n");
  }
}

// Without an active desktop a size of 1280 x 1024 is assumed, so centred placement still has
// something to work with.
SPoint TriggerDesktopSize() {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return SPoint{1280, 1024};
  const SRect& rect = desktop->GetObjectRect();
  return SPoint{rect.Width(), rect.Height()};
}

}  // namespace

// Keeps the anchored edges of the rectangle and derives the others from w and h. For {8, 600, 300,
// 710} and a text window of 216 x 56, the bottom-left mode gives {8, 654, 224, 710}. The
// top-centre mode takes just the top from the rectangle: on a desktop 1280 wide, a width of 200
// runs from 540 to 740.
SRect TextFramePlacement(int anchor, const SRect& rect, INT w, INT h, INT desktopWidth, INT desktopHeight) {
  switch (anchor) {
    case TEXTFRAME_ANCHOR_NONE:
      return rect;
    case TEXTFRAME_ANCHOR_BOTTOMLEFT:
      return SRect{rect.left, rect.bottom - h, rect.left + w, rect.bottom};
    case TEXTFRAME_ANCHOR_BOTTOMRIGHT:
      return SRect{rect.right - w, rect.bottom - h, rect.right, rect.bottom};
    case TEXTFRAME_ANCHOR_TOPCENTRE: {
      const INT left = (desktopWidth - w) / 2;
      return SRect{left, rect.top, left + w, rect.top + h};
    }
    case TEXTFRAME_ANCHOR_TOPRIGHT:
      return SRect{rect.right - w, rect.top, rect.right, rect.top + h};
    case TEXTFRAME_ANCHOR_CENTRE: {
      const INT left = (desktopWidth - w) / 2;
      const INT top = (desktopHeight - h) / 2;
      return SRect{left, top, left + w, top + h};
    }
    default:
      return SRect{rect.left, rect.top, rect.left + w, rect.top + h};
  }
}

// ---- CTextFrameWindow ---------------------------------------------------------

CTextFrameWindow::CTextFrameWindow(const char* name, const SRect& rect, int anchor, CTriggerTextWindows* owner)
    : CGuiWindow(name, static_cast<INT>(std::strlen(name)), rect), m_iAnchor(anchor), m_pOwner(owner) {
  SetSizeable(false);
  SetMoveable(false);
  SetPropertyByName("TitleBarHeight", 0);
  // The window takes its text's size, however small.
  SetPropertyByName("MinSize", SPoint{0, 0});
  CW3Texture* frame = nullptr;
  if (!XxxFailed(GuiLoadTexture(&frame, TEXTFRAME_FRAME_TEXTURE, 0, 6)) && frame != nullptr) {
    SetTextureFrame(frame);
    AddOwnedTexture(frame);
  }
  // The label below is sized from the client rectangle, so this has to be brought up to date
  // first, after the title bar and frame are set.
  UpdateClientRect();
  // The control holds the text, its font and colour; the window draws it.
  m_pText = new CGuiLabel("Text", SRect{0, 0, m_ClientRect.Width(), m_ClientRect.Height()},
                          GuiGetFont(TEXTFRAME_FONT));
  m_pText->SetPropertyByName("Text", "");
  m_pText->SetVisible(false);
  AddChild(m_pText);
  CaptureTextWidth();
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desktop->AddChild(this);
  SetVisible(false);
}

CTextFrameWindow::~CTextFrameWindow() { GuiForgetRetiredObject(this); }

// The reference points to one buffer per thread, shared by all windows: the next call on the same
// thread overwrites it, so copy the text to keep it.
const std::string& CTextFrameWindow::GetTextValue() const {
  static thread_local std::string text;
  text = m_pText != nullptr ? m_pText->GetText().GetText() : "";
  return text;
}

CW3Font* CTextFrameWindow::GetTextFont() const {
  CW3Font* font = m_pText != nullptr ? m_pText->GetFont() : nullptr;
  return font != nullptr ? font : GuiGetDefaultFont();
}

// The wrap width is stored apart from the control because SetText shrinks the control to its text.
// Wrapping to the control's present width would make each text narrower than the one before. It is
// at least 1.
void CTextFrameWindow::CaptureTextWidth() {
  m_nWrapWidth = std::max<INT>(1, m_pText->GetObjectRect().Width());
}

// The left offset of the client area stands for the border on all four sides.
INT CTextFrameWindow::GetFrameBorder() const { return m_ClientRect.left; }

void CTextFrameWindow::SetText(const char* text) {
  m_pText->SetPropertyByName("Text", text != nullptr ? text : "");
  if (m_iAnchor == TEXTFRAME_ANCHOR_NONE) {
    SetVisible(true);
    return;
  }
  // The text is measured as it stands, so its line breaks must already be in it; ShowHead wraps it
  // beforehand.
  const SPoint size = GuiMeasureText(GetTextFont(), m_pText->GetText().GetText(), -1, m_pText->GetTabSize(), 0);
  const INT border = GetFrameBorder();
  // A text of 200 x 40 with a border of 8 needs a window of 216 x 56.
  const INT w = size.x + 2 * border;
  const INT h = size.y + 2 * border;
  const SPoint desktop = TriggerDesktopSize();
  // The present rectangle is the input, and the result replaces it. The anchored edges come out
  // unchanged, so a window given text after text does not drift.
  const SRect placed = TextFramePlacement(m_iAnchor, m_ObjectRect, w, h, desktop.x, desktop.y);
  SetObjectRect(placed.left, placed.top, placed.right, placed.bottom);
  UpdateClientRect();
  // A window clamped to its largest size clips the rest of the text.
  m_pText->SetObjectRect(0, 0, std::min(size.x, m_ClientRect.Width()), std::min(size.y, m_ClientRect.Height()));
}

// A start tick of 0 means "not started": Draw fills it in, so time spent before the first draw
// does not count against the lifetime.
void CTextFrameWindow::Restart(DWORD lifetime, DWORD fade) {
  m_dwLifetime = lifetime;
  m_dwFadeTime = fade;
  SetVisible(true);
  m_dwStartTick = 0;
  m_dwPauseTick = 0;
}

void CTextFrameWindow::Show(const char* text, DWORD duration, DWORD fade) {
  // The text goes in first, since the scroll check below needs the new text and the client area
  // that results from it.
  SetText(text);
  m_bScrolling = false;
  m_nScrollDistance = 0;
  if (m_bScrollLongTexts) {
    const INT height = GuiMeasureText(GetTextFont(), m_pText->GetText().GetText(), -1, m_pText->GetTabSize(), 0).y;
    const INT client = m_ClientRect.Height();
    if (height > client) {
      m_bScrolling = true;
      // A text 150 high in a client area of 100 has to move up by 50.
      m_nScrollDistance = height - client;
    }
  }
  // The fade comes on top of the duration: 5000 with a fade of 1000 lives 6000 ms and stays opaque
  // for the first 5000. A duration of 0 means no end, and then no fade-out either.
  Restart(duration != 0 ? duration + fade : 0, fade);
}

// With a lifetime of 6000 and a fade of 1000, the alpha at 5500 is 500 * 255 / 1000 = 127. The
// check against the lifetime keeps the unsigned subtraction from wrapping. Where fade-in and
// fade-out overlap, the fade-in value wins.
BYTE CTextFrameWindow::AlphaAt(DWORD elapsed) const {
  DWORD alpha = 255;
  if (m_dwLifetime != 0 && m_dwFadeTime != 0 && elapsed + m_dwFadeTime > m_dwLifetime && elapsed <= m_dwLifetime) {
    alpha = (m_dwLifetime - elapsed) * 255 / m_dwFadeTime;
  }
  if (m_bFadeIn && elapsed <= TEXTFRAME_FADE_IN_MS) alpha = elapsed * 255 / TEXTFRAME_FADE_IN_MS;
  return static_cast<BYTE>(std::min<DWORD>(alpha, 255));
}

INT CTextFrameWindow::ScrollOffsetAt(DWORD elapsed) const {
  if (!m_bScrolling) return 0;
  // A lifetime too short for the lead and tail scrolls all at once at its
  // end (and without a lifetime never).
  if (m_dwLifetime == 0) return 0;
  const DWORD end = m_dwLifetime > kTriggerScrollTailMs ? m_dwLifetime - kTriggerScrollTailMs : 0;
  if (elapsed >= end) return m_nScrollDistance;
  if (elapsed <= kTriggerScrollLeadMs || m_dwLifetime <= kTriggerScrollLeadMs + kTriggerScrollTailMs) return 0;
  // The earlier returns guarantee a lifetime above 5000 here, so the divisor is positive. For a
  // lifetime of 10000 the scroll runs from 3000 to 8000, and at 5500 half of the distance is done.
  const double share = static_cast<double>(elapsed - kTriggerScrollLeadMs) /
                       static_cast<double>(m_dwLifetime - kTriggerScrollLeadMs - kTriggerScrollTailMs);
  return static_cast<INT>(share * m_nScrollDistance + 0.00048875855 + 0.5);
}

INT CTextFrameWindow::Draw() {
  if (g_pGameServer == nullptr || g_pGameServer->m_iFrameCount < TEXTFRAME_FIRST_FRAME) return 1;
  const DWORD now = GetTickCount();
  if (m_dwStartTick == 0) m_dwStartTick = now;
  if (!m_bKeepRunning) {
    // While an animation runs nothing is drawn and the tick of the first such call is kept.
    if (ui::globals::IsAnimationRunning()) {
      if (m_dwPauseTick == 0) m_dwPauseTick = now;
      return 1;
    }
    if (m_dwPauseTick != 0) {
      // Moving the start forward by the length of the pause leaves the elapsed time as it was:
      // started at 1000 and paused from 3000 to 7000, the start becomes 5000 and 2000 ms have
      // elapsed.
      m_dwStartTick += now - m_dwPauseTick;
      m_dwPauseTick = 0;
    }
  }
  const DWORD elapsed = now - m_dwStartTick;
  if (m_dwLifetime != 0 && elapsed > m_dwLifetime) {
    // Hidden before the report, because OnWindowExpired may show the next message in this same
    // window, and hiding it afterwards would undo that.
    SetVisible(false);
    // The owner may retire this window: nothing of it is touched after.
    if (m_pOwner != nullptr) m_pOwner->OnWindowExpired(this);
    return 1;
  }
  const BYTE alpha = AlphaAt(elapsed);
  SetTransparency(alpha);
  CGuiWindow::Draw();
  if (GuiPushClipRect(GetObjectRect(), true)) DrawText(elapsed, alpha);
  GuiPopClipRect();
  return 1;
}

void CTextFrameWindow::DrawText(DWORD elapsed, BYTE alpha) {
  ++m_nDrawCount;
  m_byDrawnAlpha = alpha;
  m_nDrawnScroll = ScrollOffsetAt(elapsed);
  const std::string& text = GetTextValue();
  if (text.empty()) return;
  const INT border = GetFrameBorder();
  // The font's colour keeps its lower 24 bits and the window's alpha replaces the top byte, so
  // text and frame fade together.
  const DWORD colour = (m_pText->GetFontColor() & 0xFFFFFFu) | static_cast<DWORD>(alpha) << 24;
  if (GuiPushClipRect(m_ClientRect, true)) {
    GuiDrawText(border - m_ClientRect.left, border - m_ClientRect.top - m_nDrawnScroll, colour, text.c_str(),
                GetTextFont(), m_pText->GetTabSize());
  }
  GuiPopClipRect();
}

INT CTextFrameWindow::OnMouseEvent(const SGuiMouseEvent& event) {
  const DWORD shown = GetTickCount() - m_dwStartTick;
  if (!m_bClickToDismiss || (shown >= 1 && shown < TEXTFRAME_CLICK_GRACE_MS)) {
    return CGuiWindow::OnMouseEvent(event);
  }
  const bool pressed = event.bLeftPressed != 0 || event.bRightPressed != 0 || event.bMiddlePressed != 0;
  if (!pressed) return 1;
  // A start 2 ms ago with a lifetime of 1 makes the next Draw find the time over. The dismissal
  // thus takes the normal path through the owner, and works for a window without an end too.
  m_dwStartTick = GetTickCount() - 2;
  m_dwLifetime = 1;
  return 1;
}

// ---- CWrappedTextWindow -------------------------------------------------------

CWrappedTextWindow::CWrappedTextWindow(const char* name, const SRect& rect, int anchor, CTriggerTextWindows* owner)
    : CTextFrameWindow(name, rect, anchor, owner) {
  m_pTextBox = new CGuiTextBox("WrappedText", SRect{0, 0, m_ClientRect.Width(), m_ClientRect.Height()},
                               GuiGetFont(TEXTFRAME_FONT));
  AddChild(m_pTextBox);
  m_bKeepRunning = true;
  m_bFadeIn = true;
}

CWrappedTextWindow::~CWrappedTextWindow() = default;

// The fade lies inside the duration here: 5000 with a fade of 1000 starts to fade at 4000. The
// inherited label is left unused, as the text box does its own wrapping.
void CWrappedTextWindow::Show(const char* text, DWORD duration, DWORD fade) {
  m_pTextBox->Clear();
  m_pTextBox->SetWrappedText(text != nullptr ? text : "");
  Restart(duration, fade);
}

// ---- CTriggerTextWindows ------------------------------------------------------

CTriggerTextWindows::CTriggerTextWindows() {
  m_Queue.reserve(32);
  m_QuestWindows.reserve(32);
  for (int kind = 0; kind < TRIGGERTEXT_KIND_COUNT; ++kind) GetWindow(kind)->SetVisible(false);
  const SRect& info = m_apWindows[TRIGGERTEXT_QUESTINFO]->GetObjectRect();
  // Must follow the loop, which makes both windows and loads their layouts.
  m_apWindows[TRIGGERTEXT_MESSAGE]->SetObjectRect(info.left, info.top, info.right, info.bottom);
}

CTriggerTextWindows::~CTriggerTextWindows() { Clear(); }

CTextFrameWindow* CTriggerTextWindows::FindWindow(int kind) const {
  return IsTriggerTextKind(kind) ? m_apWindows[kind] : nullptr;
}

// Also makes a window again after Clear has emptied its slot. The caller gets a pointer that this
// object still manages.
CTextFrameWindow* CTriggerTextWindows::GetWindow(int kind) {
  if (!IsTriggerTextKind(kind)) return nullptr;
  if (m_apWindows[kind] != nullptr) return m_apWindows[kind];
  const STriggerTextKind& k = kTriggerTextKindTable[kind];
  CTextFrameWindow* window = kind == TRIGGERTEXT_NARRATOR ? new CWrappedTextWindow(k.name, k.rect, k.anchor, this)
                                                          : new CTextFrameWindow(k.name, k.rect, k.anchor, this);
  if (kind == TRIGGERTEXT_TEXT) {
    window->SetKeepRunning(true);
    // This kind has no anchor and so keeps its size whatever the text; a text taller than the
    // window can be read to its end just by scrolling.
    window->SetScrollLongTexts(true);
  }
  const bool visible = window->IsVisible();
  window->LoadLayout(TriggerLayoutPath(k.name).c_str());
  // A layout keeps neither the window's visibility nor its text control.
  window->SetVisible(visible);
  // Has to come after the layout, which may have changed the width of the text control.
  window->CaptureTextWidth();
  if (kind == TRIGGERTEXT_MESSAGE) window->SetClickToDismiss(true);
  m_apWindows[kind] = window;
  return window;
}

void CTriggerTextWindows::SetWindowVisible(int kind, bool visible) {
  if (!IsTriggerTextKind(kind)) {
    LogIgnoredTriggerKind(kind);
    return;
  }
  // Hiding a window that does not exist needs no work, so none is made for it.
  if (!visible && m_apWindows[kind] == nullptr) return;
  GetWindow(kind)->SetVisible(visible);
}

// Changes visibility alone: the queue, the lifetimes and the list of quest windows stay as they
// are.
void CTriggerTextWindows::HideAll() {
  for (CTextFrameWindow* window : m_apWindows) {
    if (window != nullptr) window->SetVisible(false);
  }
  for (CQuestStatusWindow* window : m_QuestWindows) window->SetVisible(false);
}

// The caller must drop its own pointer, since the window is deleted at some later point.
void CTriggerTextWindows::DestroyWindow(CTextFrameWindow* window) {
  if (window == nullptr) return;
  // A window that is drawing now goes after the paint pass.
  window->SetVisible(false);
  GuiRetireObject(window);
}

void CTriggerTextWindows::Clear() {
  // Taken by reference so that the slot itself can be set to null.
  for (CTextFrameWindow*& window : m_apWindows) {
    DestroyWindow(window);
    window = nullptr;
  }
  // The entries point to the windows just retired, so they go as well.
  m_Queue.clear();
  for (CQuestStatusWindow* window : m_QuestWindows) DestroyWindow(window);
  m_QuestWindows.clear();
  // Outside a paint pass they can go at once.
  GuiDeleteRetiredObjects();
}

void CTriggerTextWindows::Show(int kind, const char* text, DWORD duration, DWORD fade) {
  if (!IsTriggerTextKind(kind)) {
    LogIgnoredTriggerKind(kind);
    return;
  }
  SEntry entry;
  entry.kind = kind;
  entry.text = text != nullptr ? text : "";
  ReplaceTriggerLineMarks(entry.text);
  entry.duration = duration;
  entry.start = GetTickCount();
  entry.fade = fade;
  entry.window = GetWindow(kind);
  if (kind == TRIGGERTEXT_MESSAGE) {
    m_Queue.push_back(std::move(entry));
  } else {
    // Other kinds pass through the front of the queue because ShowHead works on the front entry.
    // They are removed again right after, so between calls the queue holds messages alone.
    m_Queue.insert(m_Queue.begin(), std::move(entry));
  }
  // A message starts at once if it is the sole entry and no quest window is up. Otherwise
  // OnWindowExpired brings it on later.
  if (kind != TRIGGERTEXT_MESSAGE || (m_Queue.size() == 1 && m_QuestWindows.empty())) ShowHead();
  if (kind != TRIGGERTEXT_MESSAGE) m_Queue.erase(m_Queue.begin());
}

void CTriggerTextWindows::ShowHead() {
  if (m_Queue.empty()) return;
  SEntry& head = m_Queue.front();
  CTextFrameWindow* window = GetWindow(head.kind);
  head.window = window;
  // The narrator's window wraps in its text box, so its text goes in unwrapped.
  if (head.kind == TRIGGERTEXT_NARRATOR) {
    window->Show(head.text.c_str(), head.duration, head.fade);
  } else {
    CXxxString wrapped(head.text.c_str());
    GuiWrapText(wrapped, window->GetTextWidth(), window->GetTextFont());
    window->Show(wrapped.GetText(), head.duration, head.fade);
  }
  CTextFrameWindow* countdown = m_apWindows[TRIGGERTEXT_COUNTDOWN];
  CTextFrameWindow* counter = m_apWindows[TRIGGERTEXT_COUNTER];
  // Whichever of the two comes second, it is the counter that moves. With the countdown's bottom
  // at 180 the counter's top becomes 185, its left edge lines up with the countdown's, and its
  // size is kept.
  if (countdown != nullptr && counter != nullptr &&
      ((head.kind == TRIGGERTEXT_COUNTER && countdown->IsVisible()) ||
       (head.kind == TRIGGERTEXT_COUNTDOWN && counter->IsVisible()))) {
    const SRect& below = countdown->GetObjectRect();
    const SRect& rect = counter->GetObjectRect();
    const INT top = below.bottom + kTriggerCounterGap;
    counter->SetObjectRect(below.left, top, below.left + rect.Width(), top + rect.Height());
  }
  if (head.kind == TRIGGERTEXT_TEXT || head.kind == TRIGGERTEXT_MESSAGE || head.kind == TRIGGERTEXT_GAMETEXT) {
    const bool tutorial = (g_GameControl.GetFlags() & GAMECONTROL_FLAG_TUTORIAL) != 0;
    // In a tutorial, a text reaches the chat log just when it starts with the colour mark. The log
    // gets the text without the wrapping done for the window.
    if (!tutorial || (!head.text.empty() && head.text[0] == GUI_MARK_COLOUR)) {
      ui::globals::AddChatLogLine(head.text.c_str());
    }
  }
  // Clears what an earlier fade-out left behind, until the next Draw sets the alpha anew.
  window->SetTransparency(255);
}

// Called from within the window's own Draw. All messages share one window, so the first match is
// the front entry, the one that was showing. Windows of the other kinds have no entry and simply
// stay hidden.
void CTriggerTextWindows::OnWindowExpired(CTextFrameWindow* window) {
  for (std::size_t i = 0; i < m_Queue.size(); ++i) {
    if (m_Queue[i].window == window) {
      m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
      ShowHead();
      return;
    }
  }
  if (!m_QuestWindows.empty() && m_QuestWindows.front() == window) {
    m_QuestWindows.erase(m_QuestWindows.begin());
    DestroyWindow(window);
    if (!m_QuestWindows.empty()) {
      m_QuestWindows.front()->SetVisible(true);
      return;
    }
    // The message that waited for the quest windows comes back once the last of them is gone.
    ShowHead();
  }
}

void CTriggerTextWindows::ShowQuestStatus(const QuestControl::Quest& quest) {
  const DWORD now = GetTickCount();
  if (!m_Queue.empty()) {
    SEntry& head = m_Queue.front();
    const DWORD shown = now - head.start;
    // A message without an end keeps none; one whose time is all but over
    // keeps the last millisecond.
    if (head.duration != 0) head.duration = shown < head.duration ? head.duration - shown : 1;
    head.start = now;
    if (head.window != nullptr) head.window->SetVisible(false);
  }
  // A quest has at most one window: an older one with the same key is dropped, and the new one
  // joins at the end of the line. If the dropped one was at the front, its successor is shown in
  // its place.
  for (std::size_t i = 0; i < m_QuestWindows.size(); ++i) {
    CQuestStatusWindow* old = m_QuestWindows[i];
    if (old->GetQuestKey() != quest.key) continue;
    m_QuestWindows.erase(m_QuestWindows.begin() + static_cast<std::ptrdiff_t>(i));
    DestroyWindow(old);
    if (i == 0 && !m_QuestWindows.empty()) m_QuestWindows.front()->SetVisible(true);
    break;
  }
  CQuestStatusWindow* window = new CQuestStatusWindow(this);
  m_QuestWindows.push_back(window);
  window->ShowQuest(quest);
  // Just the front window may show; this one waits until OnWindowExpired or a replacement brings
  // it forward.
  if (m_QuestWindows.size() > 1) window->SetVisible(false);
}

CTriggerTextWindows* GetTriggerTextWindows() {
  if (g_pTriggerTextWindows == nullptr) g_pTriggerTextWindows = new CTriggerTextWindows();
  return g_pTriggerTextWindows;
}

// Makes nothing, so callers must expect null before the first GetTriggerTextWindows and after the
// deletion.
CTriggerTextWindows* FindTriggerTextWindows() { return g_pTriggerTextWindows; }

void DeleteTriggerTextWindows() {
  delete g_pTriggerTextWindows;
  // Reset so that a later GetTriggerTextWindows makes a fresh set instead of returning a dangling
  // pointer.
  g_pTriggerTextWindows = nullptr;
}
