// The name cache of profile ids and the presence statuses' names.
#include <gtest/gtest.h>

#include <string>

#include "net/lobby/PlayerNames.h"

namespace {

using NGameNet::PlayerStatusName;
using NGameNet::RememberedPlayerName;
using NGameNet::RememberPlayerName;

TEST(PlayerNamesTest, TheFirstNameOfAnIdWinsAndEmptyOnesAreIgnored) {
  NGameNet::ForgetPlayerNames();
  RememberPlayerName(41, "");
  RememberPlayerName(41, nullptr);
  RememberPlayerName(0, "Nobody");
  EXPECT_EQ(RememberedPlayerName(41), "");
  EXPECT_EQ(RememberedPlayerName(0), "");
  RememberPlayerName(41, "Al\x07" "da");
  RememberPlayerName(41, "Bera");
  EXPECT_EQ(RememberedPlayerName(41), "Alda");
  RememberPlayerName(42, std::string(31, 'n').c_str());
  EXPECT_EQ(RememberedPlayerName(42), std::string(30, 'n'));
  // Full: a new id is not kept, a kept one stays.
  NGameNet::ForgetPlayerNames();
  for (DWORD id = 1; id <= NGameNet::kPlayerNamesMax; ++id) RememberPlayerName(id, "x");
  RememberPlayerName(NGameNet::kPlayerNamesMax + 1, "Late");
  EXPECT_EQ(RememberedPlayerName(NGameNet::kPlayerNamesMax + 1), "");
  EXPECT_EQ(RememberedPlayerName(NGameNet::kPlayerNamesMax), "x");
  RememberPlayerName(41, "Alda");
  EXPECT_EQ(RememberedPlayerName(41), "x");
  NGameNet::ForgetPlayerNames();
  EXPECT_EQ(RememberedPlayerName(41), "");
}

TEST(PlayerNamesTest, EachStatusHasItsName) {
  const char* const names[] = {"Offline", "Online", "Playing", "Staging", "Chatting", "Away"};
  // The tests load no text table: the key's word is shown.
  for (int status = 0; status < 6; ++status) EXPECT_EQ(PlayerStatusName(status), names[status]) << status;
  EXPECT_EQ(PlayerStatusName(-1), "");
  EXPECT_EQ(PlayerStatusName(6), "");
}

}  // namespace
