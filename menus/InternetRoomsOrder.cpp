/*
 * Sorts a copy of the room list by insertion: a room is compared with the rows placed so far and
 * goes in before the first one it must precede, so one comparison settles both group and name.
 */
#include "menus/InternetRoomsOrder.h"

#include <algorithm>

namespace {

// A room with both flags set counts as 1, since bFlag1 is tested first.
int RoomGroup(const NGameNet::SLobbyRoomRecord& room) { return room.bFlag1 ? 1 : room.bFlag2 ? 2 : 0; }

// Below zero when a sorts before b (ASCII letter case ignored).
int RoomOrderCompare(const NGameNet::SLobbyRoomRecord& a, const NGameNet::SLobbyRoomRecord& b) {
  if (RoomGroup(a) != RoomGroup(b)) return RoomGroup(a) - RoomGroup(b);
  const size_t n = std::min(a.strName.size(), b.strName.size());
  for (size_t i = 0; i < n; ++i) {
    // Read as unsigned, so bytes above 127 come after the ASCII letters instead of turning
    // negative.
    int x = static_cast<unsigned char>(a.strName[i]);
    int y = static_cast<unsigned char>(b.strName[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x - y;
  }
  // "Ann" against "Anna" gives 3 - 4 = -1: the shorter name comes first.
  return static_cast<int>(a.strName.size()) - static_cast<int>(b.strName.size());
}

}  // namespace

size_t InternetRoomInsertIndex(const std::vector<NGameNet::SLobbyRoomRecord>& rows,
                               const NGameNet::SLobbyRoomRecord& room) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (RoomOrderCompare(room, rows[i]) < 0) return i;
  return rows.size();
}

std::vector<NGameNet::SLobbyRoomRecord> InternetRoomsInOrder(const std::vector<NGameNet::SLobbyRoomRecord>& rooms) {
  std::vector<NGameNet::SLobbyRoomRecord> rows;
  for (const NGameNet::SLobbyRoomRecord& room : rooms)
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(InternetRoomInsertIndex(rows, room)), room);
  return rows;
}
