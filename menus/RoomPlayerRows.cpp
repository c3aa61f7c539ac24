/*
 * Keeps header and player rows in one flat vector, with the indices of the two headers beside it,
 * and works out the list's scroll offset and the header texts in two free functions. Update drops
 * a name already listed, finds the group through its header's index and inserts the row in name
 * order. Both indices have to follow each insertion and erasure, since the group searches start
 * from them.
 */
#include "menus/RoomPlayerRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "menus/MenuText.h"

namespace {

// Compares without regard to ASCII letter case: <0, 0, >0.
int RoomNameCompare(const std::string& a, const std::string& b) {
  // Letters are folded to lower case, so '_' (95) sorts before them; on equal beginnings the
  // shorter name comes first, "Bob" before "bobby".
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(a[i]);
    int y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

void CRoomPlayerRows::EnsureHeaders() {
  if (m_iChatting >= 0 && m_iPlaying >= 0) return;
  if (m_iChatting < 0) {
    m_Rows.push_back(SRoomPlayerRow{true, ROOMPLAYERS_CHATTING, 0, ""});
    m_iChatting = static_cast<int>(m_Rows.size()) - 1;
  }
  if (m_iPlaying < 0) {
    m_Rows.push_back(SRoomPlayerRow{true, ROOMPLAYERS_PLAYING, 0, ""});
    m_iPlaying = static_cast<int>(m_Rows.size()) - 1;
  }
}

// A linear scan over both groups, since the caller does not know which one holds the name. Headers
// are skipped, so a found index can go straight to RemoveAt.
int CRoomPlayerRows::Find(const std::string& name) const {
  for (size_t i = 0; i < m_Rows.size(); ++i)
    if (!m_Rows[i].bHeader && RoomNameCompare(m_Rows[i].strName, name) == 0) return static_cast<int>(i);
  return -1;
}

// Expects a valid index of a player row: a header index equal to it would be left unchanged.
void CRoomPlayerRows::RemoveAt(int row) {
  m_Rows.erase(m_Rows.begin() + row);
  if (m_iChatting > row) --m_iChatting;
  if (m_iPlaying > row) --m_iPlaying;
}

int CRoomPlayerRows::Update(DWORD key, const std::string& name, int status) {
  EnsureHeaders();
  const int listed = Find(name);
  // The old row goes before the header index is read, because the erasure can shift that index.
  if (listed >= 0) RemoveAt(listed);
  // The group: the rows after its header up to the next header or the end.
  const int header = status == ROOMPLAYERS_PLAYING ? m_iPlaying : m_iChatting;
  const auto first = m_Rows.begin() + header + 1;
  const auto end = std::find_if(first, m_Rows.end(), [](const SRoomPlayerRow& r) { return r.bHeader; });
  const auto at = std::upper_bound(first, end, name, [](const std::string& n, const SRoomPlayerRow& r) {
    return RoomNameCompare(n, r.strName) < 0;
  });
  // Taken before the insertion, which invalidates the iterator.
  const int row = static_cast<int>(at - m_Rows.begin());
  m_Rows.insert(at, SRoomPlayerRow{false, status, key, name});
  // With the chatting header at 0, "Bob" at 1 and the playing header at 2, a chatting "adam" goes
  // in at row 1 and the playing header moves to 3.
  if (m_iChatting >= row) ++m_iChatting;
  if (m_iPlaying >= row) ++m_iPlaying;
  return row;
}

bool CRoomPlayerRows::Remove(const std::string& name) {
  const int row = Find(name);
  if (row < 0) return false;
  RemoveAt(row);
  return true;
}

void CRoomPlayerRows::Clear(bool keepHeaders) {
  m_Rows.clear();
  // Without this reset EnsureHeaders would take the old indices as valid and add no headers.
  m_iChatting = m_iPlaying = -1;
  if (keepHeaders) EnsureHeaders();
}

int RoomPlayersScrollOffset(const SRoomPlayersScroll& before, int content, int visible, int offset) {
  const int largest = content - visible;
  const bool wasNear = std::abs(before.iContent - before.iVisible) <= 2;
  const bool isNear = std::abs(largest) <= 2;
  if (visible == before.iVisible && wasNear != isNear) return offset;
  int fromBottom = 0;
  if (before.iContent < before.iVisible) {
    fromBottom = largest;
  } else if (visible == before.iVisible) {
    // Adding the growth keeps the offset: content 500, visible 200, 100 from the bottom is offset
    // 200; at content 520 it is 120 from the bottom, and 320 - 120 is 200 again.
    fromBottom = before.iFromBottom <= 2 ? 0 : before.iFromBottom + (content - before.iContent);
  } else {
    fromBottom = before.iFromBottom + before.iVisible + content - before.iContent - visible;
  }
  // Content shorter than the view gives offset 0. The branch also keeps std::clamp from getting an
  // upper bound below its lower one.
  if (content < visible) {
    fromBottom = largest;
  } else {
    fromBottom = std::clamp(fromBottom, 0, largest);
  }
  return largest - fromBottom;
}

bool RoomPlayersHeaderText(const std::string& header, int listWidth, int meanHeaderWidth,
                           const std::function<int(const std::string&)>& width, std::string& out) {
  out.clear();
  // At least 1, as both widths are divisors below.
  const int e = std::max(1, width("="));
  const int b = std::max(1, width(" "));
  const int t = width(header) + 2 * b;
  const int mean = std::abs(t - meanHeaderWidth) * 2 <= e ? meanHeaderWidth : t;
  const auto round = [](double value) { return static_cast<long long>(std::lround(value)); };
  long long total = std::max(0LL, round(static_cast<double>(listWidth - t) / e));
  long long left = std::max(0LL, round(static_cast<double>(listWidth - mean) / (2.0 * e)));
  // Under the header text and its two blanks the second line has blanks as wide.
  const long long under = std::max(0LL, round(static_cast<double>(t) / b));
  // Fixed: the escape, two blanks, the header, the carriage return, a blank and
  // the blanks under the header; each '=' of the fill stands on both lines.
  const long long fixed = static_cast<long long>(std::char_traits<char>::length(ROOMPLAYERS_HEADER_COLOUR)) + 2 +
                          static_cast<long long>(header.size()) + 2 + under;
  const long long room = static_cast<long long>(ROOMPLAYERS_HEADER_BUFFER) - 1 - fixed;
  if (room < 0) {
    MenuLogWarning("UiInternetRoomPlayersPanel: memory overflow, the header \"%.32s\" is not shown", header.c_str());
    return false;
  }
  // Halved because the fill stands on both lines. Capping left by total keeps the right fill's
  // count from going negative.
  total = std::min(total, room / 2);
  left = std::min(left, total);
  const std::string leftFill(static_cast<size_t>(left), '=');
  const std::string rightFill(static_cast<size_t>(total - left), '=');
  out = std::string(ROOMPLAYERS_HEADER_COLOUR) + leftFill + " " + header + " " + rightFill + "\r " + leftFill +
        std::string(static_cast<size_t>(under), ' ') + rightFill;
  return true;
}
