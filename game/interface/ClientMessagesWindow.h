// The HUD window in the middle of the screen that shows short messages to
// the local player ("Not enough gold", alerts of units and buildings) and
// one status line. A message is fully visible for 4 s, fades out over about
// one second and is then dropped. The window also remembers where the
// recent alerts happened: an alert of the same kind, place and signal
// object is refused while it is still active, and the places of the
// messages can be stepped through backwards.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiWindow.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CW3Font;
class CW3Object;

inline constexpr char CLIENTMESSAGES_NAME[] = "ClientMessages";
inline constexpr SRect CLIENTMESSAGES_RECT{200, 476, 1279, 776};
inline constexpr char CLIENTMESSAGES_FONT[] = "Gui\\!Font29.tga";
inline constexpr char CLIENTMESSAGES_FONT_DESCRIPTION[] = "Gui\\!Font29.fnt";

class CClientMessagesWindow : public CGuiWindow {
 public:
  static constexpr int kRingSize = 8;
  // A message is opaque this long, then fades out over one second.
  static constexpr DWORD kOpaqueMs = 4000;
  // The alert list grows by this many records at a time.
  static constexpr std::size_t kAlertGrowth = 32;

  struct SMessage {
    std::string text;
    DWORD dwTime = 0;
    MapPos pos;
  };
  struct SAlert {
    WORD wKind = 0;
    DWORD dwExpiry = 0;
    CW3Object* pSignal = nullptr;
    MapPos pos;
    // Cells within which another position counts as the same place (0:
    // the same cell).
    WORD wRadius = 0;
  };
  // One line as the last draw placed it, relative to the client area.
  struct SDrawnLine {
    INT x = 0;
    INT y = 0;
    DWORD colour = 0;
    std::string text;
  };

  CClientMessagesWindow();
  ~CClientMessagesWindow() override;

  // Adds a message at game time now; false (nothing added) when an alert of
  // the same kind and signal object is still active at the same place.
  // Kind 0 and positions without a place are never alerts. radius: the
  // cells within which an earlier alert's position counts as the same place
  // (0: the same cell of the same map).
  bool AddMessage(const char* text, const MapPos& pos, WORD kind, CW3Object* signal, DWORD durationMs,
                  WORD radius = 0);
  // An empty text leaves the status line as it was.
  void SetStatusText(const char* text);
  void ClearStatusText();
  // Steps the cursor back to the nearest message whose place is valid and
  // differs from the place at the cursor; after a full round, the place at
  // the cursor.
  MapPos PreviousPlace();
  // The place to look at next: the newest message's place the first time
  // after it was added (when it has one), then PreviousPlace.
  MapPos FocusPlace();

  // Draws the messages and the status line with their fading, then drops
  // the messages that have faded out.
  INT Draw() override;

  int GetCount() const { return m_nCount; }
  int GetStart() const { return m_nStart; }
  int GetCursor() const { return m_nCursor; }
  const SMessage& GetMessage(int slot) const { return m_aRing[slot % kRingSize]; }
  // The messages oldest first.
  std::vector<std::string> GetTexts() const;
  const std::string& GetStatusText() const { return m_strStatus; }
  DWORD GetStatusTime() const { return m_dwStatusTime; }
  const std::vector<SAlert>& GetAlerts() const { return m_Alerts; }
  const std::vector<SDrawnLine>& GetDrawnLines() const { return m_DrawnLines; }
  CW3Font* GetFont() const { return m_pFont; }

  // The alpha of a line of that age; negative once it has faded out.
  static int AlphaOfAge(DWORD ageMs);

 private:
  bool IsActiveAlertAt(const MapPos& pos, WORD kind, CW3Object* signal, DWORD now);

  SMessage m_aRing[kRingSize];
  int m_nStart = 0;
  int m_nCount = 0;
  int m_nCursor = 0;
  // FocusPlace has answered the message at the cursor since it was added.
  bool m_bCursorVisited = false;
  std::string m_strStatus;
  DWORD m_dwStatusTime = 0;
  std::vector<SAlert> m_Alerts;
  std::vector<SDrawnLine> m_DrawnLines;
  CW3Font* m_pFont = nullptr;
};

// Whether two positions are the same place for the place list: the same
// map, cell and fine offsets.
bool ClientMessagesSamePlace(const MapPos& a, const MapPos& b);
