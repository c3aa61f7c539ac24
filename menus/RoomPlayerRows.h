// The rows of the room players panel without their looks: the chatting and
// the playing header rows and the player rows under them, each group in
// name order without regard to letter case, one row per name; a player is
// placed by a binary search in his group, so that a long list is never
// sorted again. Also the panel's scroll keeping: where the list stands
// after its rows changed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// The presence statuses with a header row.
inline constexpr int ROOMPLAYERS_CHATTING = 4;
inline constexpr int ROOMPLAYERS_PLAYING = 2;

struct SRoomPlayerRow {
  bool bHeader = false;
  // A header's status (4 or 2), or the player's.
  int iStatus = 0;
  DWORD dwKey = 0;
  std::string strName;
};

class CRoomPlayerRows {
 public:
  // Adds the chatting and then the playing header at the end when the
  // headers are missing.
  void EnsureHeaders();
  int GetChattingHeader() const { return m_iChatting; }
  int GetPlayingHeader() const { return m_iPlaying; }
  // Places the player's row (moving it when the name is listed, letter case
  // ignored) under the playing header for status 2, else under the chatting
  // header; the headers are made first when missing. The row's index.
  int Update(DWORD key, const std::string& name, int status);
  // Removes the player's row; false when the name is not listed.
  bool Remove(const std::string& name);
  // The row of the name (letter case ignored), or -1.
  int Find(const std::string& name) const;
  // Removes every player row; the headers stay when keepHeaders is set.
  void Clear(bool keepHeaders);
  const std::vector<SRoomPlayerRow>& GetRows() const { return m_Rows; }

 private:
  void RemoveAt(int row);
  std::vector<SRoomPlayerRow> m_Rows;
  int m_iChatting = -1;
  int m_iPlaying = -1;
};

// The list's scroll state before a change of its rows.
struct SRoomPlayersScroll {
  int iContent = 0;  // content height
  int iVisible = 0;  // visible height
  int iFromBottom = 0;  // content less offset less visible
};
// The scroll offset after the change: the list that showed its top shows it
// again, a list at the bottom (within 2 pixels) stays there, one scrolled
// up keeps its top row; offset is the offset now, kept when nothing needs
// to move.
int RoomPlayersScrollOffset(const SRoomPlayersScroll& before, int content, int visible, int offset);

// The header rows' texts are built in a buffer of this many characters
// (its terminator included).
inline constexpr size_t ROOMPLAYERS_HEADER_BUFFER = 256;
// The header rows' colour escape (0xFF735A39).
inline constexpr char ROOMPLAYERS_HEADER_COLOUR[] = "\bff735a39";

// The text of a header row: the colour escape, L '=' characters, a blank,
// the header text, a blank and T - L '=' characters; a carriage return, a
// blank and a second line as wide as the first, of '=' with blanks under
// the header text. T = round((W - t) / e) and L = round((W - t') / (2e)),
// with W the list's width, e the width of '=', t the header's width (its
// text and two blanks) and t' the mean width of both headers when t lies
// within e/2 of it, else t. The fill counts are capped so that the text
// fits ROOMPLAYERS_HEADER_BUFFER; a header text too long even without fill
// is refused (false, logged as a memory overflow) and its row is not shown.
bool RoomPlayersHeaderText(const std::string& header, int listWidth, int meanHeaderWidth,
                           const std::function<int(const std::string&)>& width, std::string& out);
