// The rooms panel's order: the groups of the two flags, then the names
// without regard to letter case, equal names in the order they came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/InternetRoomsOrder.h"

namespace {

using NGameNet::SLobbyRoomRecord;

std::string Names(const std::vector<SLobbyRoomRecord>& rooms) {
  std::string text;
  for (const SLobbyRoomRecord& r : rooms) text += (text.empty() ? "" : ",") + r.strName;
  return text;
}

TEST(InternetRoomsOrderTest, FlagsThenNamesWithCaseDifferencesAdjacent) {
  const std::vector<SLobbyRoomRecord> rooms = {
      {"Second only", false, true}, {"mvt DE", false, false}, {"Both", true, true},  {"Mvt chat", false, false},
      {"First", true, false},       {"Mvt de", false, false}, {"alpha", false, true}, {"MVT DE", false, false},
  };
  EXPECT_EQ(Names(InternetRoomsInOrder(rooms)), "Mvt chat,mvt DE,Mvt de,MVT DE,Both,First,alpha,Second only");
  EXPECT_EQ(Names(InternetRoomsInOrder({})), "");
  // A room goes before the first row that should follow it.
  const std::vector<SLobbyRoomRecord> rows = InternetRoomsInOrder(rooms);
  EXPECT_EQ(InternetRoomInsertIndex(rows, {"A", false, false}), 0u);
  EXPECT_EQ(InternetRoomInsertIndex(rows, {"mvt de", false, false}), 4u);
  EXPECT_EQ(InternetRoomInsertIndex(rows, {"Zed", false, true}), rows.size());
}

}  // namespace
