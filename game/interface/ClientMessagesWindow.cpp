/*
 * Keeps the latest messages in a ring of eight, beside a list of active alerts that turns away
 * repeats. AddMessage fills both and sets the place cursor to the new slot, from which
 * PreviousPlace and FocusPlace step back. Draw lays out the lines, paints them and retires the
 * faded ones; their places stay in the slots until overwritten.
 */
#include "game/interface/ClientMessagesWindow.h"

#include <cstring>

#include "game/interface/GameUi.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"

namespace {

// Stamps, expiries and ages all use this one clock, so they can be compared.
DWORD MessagesNow() { return GameUiLoopCalls().GameTime(); }

// Age of a line at now; a line stamped after now (a clock set back) is new.
DWORD AgeAt(DWORD now, DWORD stamp) { return now >= stamp ? now - stamp : 0; }

}  // namespace

bool ClientMessagesSamePlace(const MapPos& a, const MapPos& b) {
  return a.eidMap.SameEntity(b.eidMap) && a.sp.x == b.sp.x && a.sp.y == b.sp.y && a.fp.x == b.fp.x &&
         a.fp.y == b.fp.y && a.fp.z == b.fp.z;
}

CClientMessagesWindow::CClientMessagesWindow()
    : CGuiWindow(CLIENTMESSAGES_NAME, static_cast<INT>(std::strlen(CLIENTMESSAGES_NAME)), CLIENTMESSAGES_RECT) {
  SetAlwaysOnTop(true);
  // The messages lie over the map view: clicks pass through to it.
  m_eFocusMode = GUI_FOCUS_TRANSPARENT;
  m_pFont = GuiGetFont(CLIENTMESSAGES_FONT);
  m_Alerts.reserve(kAlertGrowth);
}

CClientMessagesWindow::~CClientMessagesWindow() = default;

// Compacts the list while searching: expired alerts are skipped and the others move down to kept.
// The loop runs on after a match so that the cleanup is complete. An alert expiring exactly at now
// still counts.
bool CClientMessagesWindow::IsActiveAlertAt(const MapPos& pos, WORD kind, CW3Object* signal, DWORD now) {
  bool found = false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_Alerts.size(); ++i) {
    const SAlert& alert = m_Alerts[i];
    if (alert.dwExpiry < now) continue;
    if (alert.wKind == kind && alert.pSignal == signal) {
      // The radius stored with the earlier alert decides, not that of the new call.
      const bool same = alert.wRadius == 0 ? alert.pos.Equals(pos) : alert.pos.IsWithinCells(alert.wRadius, pos);
      if (same) found = true;
    }
    m_Alerts[kept++] = alert;
  }
  m_Alerts.resize(kept);
  return found;
}

bool CClientMessagesWindow::AddMessage(const char* text, const MapPos& pos, WORD kind, CW3Object* signal,
                                       DWORD durationMs, WORD radius) {
  const DWORD now = MessagesNow();
  const DWORD expiry = now + durationMs;
  if (kind != 0 && pos.IsValid()) {
    // Refusing before the ring is touched leaves the cursor alone, and the running alert's expiry
    // is not extended.
    if (IsActiveAlertAt(pos, kind, signal, now)) return false;
    if (m_Alerts.size() == m_Alerts.capacity()) m_Alerts.reserve(m_Alerts.size() + kAlertGrowth);
    SAlert alert;
    alert.wKind = kind;
    alert.dwExpiry = expiry;
    alert.pSignal = signal;
    alert.pos = pos;
    alert.wRadius = radius;
    m_Alerts.push_back(alert);
  }
  // In a full ring this is the oldest slot: start 3 and count 8 give slot 3, and the start then
  // moves to 4.
  const int slot = (m_nStart + m_nCount) % kRingSize;
  if (m_nCount > kRingSize - 1) {
    m_nStart = (m_nStart + 1) % kRingSize;
  } else {
    ++m_nCount;
  }
  SMessage& message = m_aRing[slot];
  message.dwTime = now;
  message.pos = pos;
  message.text = text != nullptr ? text : "";
  m_nCursor = slot;
  m_bCursorVisited = false;
  return true;
}

void CClientMessagesWindow::SetStatusText(const char* text) {
  if (text == nullptr || *text == 0) return;
  m_strStatus = text;
  m_dwStatusTime = MessagesNow();
}

void CClientMessagesWindow::ClearStatusText() { m_strStatus.clear(); }

// Searches the other slots even when they are no longer counted, because a faded message loses its
// text but keeps its place.
MapPos CClientMessagesWindow::PreviousPlace() {
  const MapPos& here = m_aRing[m_nCursor].pos;
  for (int step = 1; step < kRingSize; ++step) {
    const int slot = (m_nCursor - step + kRingSize) % kRingSize;
    const MapPos& place = m_aRing[slot].pos;
    if (place.IsValid() && !ClientMessagesSamePlace(place, here)) {
      m_nCursor = slot;
      return place;
    }
  }
  return here;
}

MapPos CClientMessagesWindow::FocusPlace() {
  if (!m_bCursorVisited) {
    m_bCursorVisited = true;
    const MapPos& newest = m_aRing[m_nCursor].pos;
    if (newest.IsValid()) return newest;
  }
  return PreviousPlace();
}

int CClientMessagesWindow::AlphaOfAge(DWORD ageMs) {
  if (ageMs <= kOpaqueMs) return 255;
  // At 4500 ms w is 127.5 and the alpha 127; at 5001 ms w passes 255 and the line is gone.
  const float w = static_cast<float>(ageMs - kOpaqueMs) * 0.001f * 255.0f;
  if (w > 255.0f) return -1;
  return static_cast<int>(255.0f - w);
}

std::vector<std::string> CClientMessagesWindow::GetTexts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < m_nCount; ++i) texts.push_back(m_aRing[(m_nStart + i) % kRingSize].text);
  return texts;
}

INT CClientMessagesWindow::Draw() {
  m_DrawnLines.clear();
  if (m_nCount == 0 && m_strStatus.empty()) return 1;
  const DWORD now = MessagesNow();
  const SRect client = GetClientRect();
  const INT height = GuiGetFontHeight(m_pFont);
  const INT lines = m_nCount + (m_strStatus.empty() ? 0 : 1);
  // The block reserves height + 4 per line but advances by height: three lines of height 20 start
  // 72 above the bottom and end 12 above it.
  INT y = client.bottom - (height + 4) * lines - client.top;
  // text is a reference, so a faded line is emptied in its ring slot or in m_strStatus itself. It
  // still takes up its row in this draw.
  const auto place = [&](std::string& text, DWORD stamp) {
    const int alpha = AlphaOfAge(AgeAt(now, stamp));
    if (alpha < 0) {
      text.clear();
      y += height;
      return false;
    }
    const INT width = GuiMeasureText(m_pFont, text.c_str(), -1, 0, 0).x;
    SDrawnLine line;
    line.x = (client.right - width - client.left) / 2;
    line.y = y;
    line.colour = static_cast<DWORD>(alpha) << 24 | 0x00FFFFFFu;
    line.text = text;
    m_DrawnLines.push_back(line);
    y += height;
    return true;
  };
  int expired = 0;
  for (int i = 0; i < m_nCount; ++i) {
    if (!place(m_aRing[(m_nStart + i) % kRingSize].text, m_aRing[(m_nStart + i) % kRingSize].dwTime)) ++expired;
  }
  if (!m_strStatus.empty()) place(m_strStatus, m_dwStatusTime);
  // The window's own rectangle, then its client area as the clip.
  if (GuiPushClipRect(GetObjectRect(), false)) {
    if (GuiPushClipRect(client, true)) {
      for (const SDrawnLine& line : m_DrawnLines) {
        if (!line.text.empty()) GuiDrawText(line.x, line.y, line.colour, line.text.c_str(), m_pFont, 0);
      }
    }
    GuiPopClipRect();
  }
  GuiPopClipRect();
  // Expired lines are dropped from the start by number alone, which relies on the oldest fading
  // first. This waits until after the loop, which indexes by m_nStart and m_nCount.
  m_nCount -= expired;
  m_nStart = (m_nStart + expired) % kRingSize;
  return 1;
}
