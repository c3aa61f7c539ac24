#include <gtest/gtest.h>

#include <vector>

#include "core/objects/Crc32.h"
#include "core/errors/ResultCodes.h"
#include "game/SimulationSave.h"

namespace {

// A save made by hand from the layout: "VSIMSAVE", version 1, the name
// "S.scn", a start block of 3 bytes, a server entry of 2, the CRC-32 of
// everything before it.
std::vector<BYTE> SimSaveFixture() {
  std::vector<BYTE> bytes = {'V', 'S', 'I', 'M', 'S', 'A', 'V', 'E', 1, 0, 0, 0,
                             5,   0,   0,   0,   'S', '.', 's', 'c', 'n',
                             3,   0,   0,   0,   0xA1, 0xA2, 0xA3,
                             2,   0,   0,   0,   0xB1, 0xB2};
  const DWORD crc = XxxCrc32(bytes.data(), bytes.size(), nullptr);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(crc >> (8 * i)));
  return bytes;
}

// The version 2 file: the same parts, then the players' part of 50 bytes:
// one player, slot 1, gold 250.0 and wood 100.5, 50.0 gold committed to
// waiting production, nothing in use.
std::vector<BYTE> SimSaveFixtureWithPlayers() {
  std::vector<BYTE> bytes = {'V', 'S', 'I', 'M', 'S', 'A', 'V', 'E', 2, 0, 0, 0,
                             5,   0,   0,   0,   'S', '.', 's', 'c', 'n',
                             3,   0,   0,   0,   0xA1, 0xA2, 0xA3,
                             2,   0,   0,   0,   0xB1, 0xB2,
                             50,  0,   0,   0,   1,   1,
                             0,   0,   0x7A, 0x43, 0, 0, 0xC9, 0x42, 0, 0, 0, 0, 0, 0, 0, 0,
                             0,   0,   0x48, 0x42, 0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0,
                             0,   0,   0,    0,    0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0};
  const DWORD crc = XxxCrc32(bytes.data(), bytes.size(), nullptr);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(crc >> (8 * i)));
  return bytes;
}
// The version 3 file: the version 2 parts, then the players' type tables
// of 6 bytes.
std::vector<BYTE> SimSaveFixtureWithTypeTables() {
  std::vector<BYTE> bytes = SimSaveFixtureWithPlayers();
  bytes.resize(bytes.size() - 4);
  bytes[8] = 3;
  for (BYTE b : {6, 0, 0, 0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6}) bytes.push_back(b);
  const DWORD crc = XxxCrc32(bytes.data(), bytes.size(), nullptr);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(crc >> (8 * i)));
  return bytes;
}
// The version 4 file: the version 3 parts, then the trigger presentation
// state of 3 bytes.
std::vector<BYTE> SimSaveFixtureWithPresentation() {
  std::vector<BYTE> bytes = SimSaveFixtureWithTypeTables();
  bytes.resize(bytes.size() - 4);
  bytes[8] = 4;
  for (BYTE b : {3, 0, 0, 0, 0xD1, 0xD2, 0xD3}) bytes.push_back(b);
  const DWORD crc = XxxCrc32(bytes.data(), bytes.size(), nullptr);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(crc >> (8 * i)));
  return bytes;
}
// The version 5 file: the version 4 parts, then the computer players'
// entry of 5 bytes (version 1, no holders).
std::vector<BYTE> SimSaveFixtureWithAI() {
  std::vector<BYTE> bytes = SimSaveFixtureWithPresentation();
  bytes.resize(bytes.size() - 4);
  bytes[8] = 5;
  for (BYTE b : {5, 0, 0, 0, 1, 0, 0, 0, 0}) bytes.push_back(b);
  const DWORD crc = XxxCrc32(bytes.data(), bytes.size(), nullptr);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(crc >> (8 * i)));
  return bytes;
}
// The version 7 file: the version 5 parts, then the run's part of 148
// bytes: slots 0 and 1 made computer players (mask 3); slot 0 trained 7
// units, finished 2 buildings and gave 1 spell order, slot 11 trained 258.
std::vector<BYTE> SimSaveFixtureWithRun() {
  std::vector<BYTE> bytes = SimSaveFixtureWithAI();
  bytes.resize(bytes.size() - 4);
  bytes[8] = 7;
  for (BYTE b : {148, 0, 0, 0, 3, 0, 0, 0}) bytes.push_back(b);
  std::vector<BYTE> counts(144, 0);
  counts[0] = 7;        // trained, slot 0
  counts[44] = 2;       // trained, slot 11: 258
  counts[45] = 1;
  counts[48] = 2;       // built, slot 0
  counts[96] = 1;       // spell orders, slot 0
  bytes.insert(bytes.end(), counts.begin(), counts.end());
  const DWORD crc = XxxCrc32(bytes.data(), bytes.size(), nullptr);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(crc >> (8 * i)));
  return bytes;
}
// Where the players' part's count and its first slot lie.
constexpr std::size_t kSimSaveFixtureCount = 38;
constexpr std::size_t kSimSaveFixtureSlot = 39;

void SimSaveFixCrc(std::vector<BYTE>& bytes) {
  const DWORD crc = XxxCrc32(bytes.data(), bytes.size() - 4, nullptr);
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<BYTE>(crc >> (8 * i));
}

TEST(SimulationSave, TheHandMadeFileReadsAndTheWriterMakesTheSameBytes) {
  const std::vector<BYTE> fixture = SimSaveFixture();
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(fixture.data(), fixture.size(), save), 0u);
  EXPECT_EQ(save.strScenario, "S.scn");
  EXPECT_EQ(save.startBlock, (std::vector<BYTE>{0xA1, 0xA2, 0xA3}));
  EXPECT_EQ(save.server, (std::vector<BYTE>{0xB1, 0xB2}));
  EXPECT_EQ(BuildSimulationSave(save), fixture);
}

TEST(SimulationSave, TheHandMadeFileWithPlayersReadsAndTheWriterMakesTheSameBytes) {
  const std::vector<BYTE> fixture = SimSaveFixtureWithPlayers();
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(fixture.data(), fixture.size(), save), 0u);
  EXPECT_EQ(save.dwVersion, 2u);
  EXPECT_EQ(save.server, (std::vector<BYTE>{0xB1, 0xB2}));
  ASSERT_EQ(save.players.size(), 1u);
  const SSimSavePlayer& player = save.players[0];
  EXPECT_EQ(player.ucSlot, 1);
  EXPECT_EQ(std::vector<float>(player.afAmount, player.afAmount + 4), (std::vector<float>{250.0f, 100.5f, 0, 0}));
  EXPECT_EQ(std::vector<float>(player.afQueued, player.afQueued + 4), (std::vector<float>{50.0f, 0, 0, 0}));
  EXPECT_EQ(std::vector<float>(player.afUsing, player.afUsing + 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(BuildSimulationSave(save), fixture);
  // A version 1 file has no players' part and is written back without one.
  const std::vector<BYTE> old = SimSaveFixture();
  SSimSave first;
  ASSERT_EQ(ReadSimulationSave(old.data(), old.size(), first), 0u);
  EXPECT_EQ(first.dwVersion, 1u);
  EXPECT_TRUE(first.players.empty());
  EXPECT_TRUE(first.typeTables.empty());
  // A new save is written as version 7, its players' part, its type
  // tables, its presentation state, its computer players' entry and its
  // run part even when empty.
  SSimSave fresh;
  const std::vector<BYTE> written = BuildSimulationSave(fresh);
  ASSERT_EQ(written.size(), kSimSaveFixedSize + 1);
  EXPECT_EQ(written[8], 7);
}

TEST(SimulationSave, TheHandMadeFileWithTypeTablesReadsAndTheWriterMakesTheSameBytes) {
  const std::vector<BYTE> fixture = SimSaveFixtureWithTypeTables();
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(fixture.data(), fixture.size(), save), 0u);
  EXPECT_EQ(save.dwVersion, 3u);
  ASSERT_EQ(save.players.size(), 1u);
  EXPECT_EQ(save.players[0].afAmount[1], 100.5f);
  EXPECT_EQ(save.typeTables, (std::vector<BYTE>{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6}));
  EXPECT_EQ(BuildSimulationSave(save), fixture);
  // A version 2 file has no type tables and is written back without them.
  const std::vector<BYTE> older = SimSaveFixtureWithPlayers();
  SSimSave second;
  ASSERT_EQ(ReadSimulationSave(older.data(), older.size(), second), 0u);
  EXPECT_EQ(second.dwVersion, 2u);
  EXPECT_TRUE(second.typeTables.empty());
  EXPECT_EQ(BuildSimulationSave(second), older);
  // The type tables' length past its limit is refused before its bytes.
  std::vector<BYTE> bytes = fixture;
  const std::size_t lengthAt = bytes.size() - 4 - 6 - 4;
  for (DWORD length : {kSimSaveMaxTypeTables + 1, 0xFFFFFFFFu}) {
    for (int i = 0; i < 4; ++i) bytes[lengthAt + i] = static_cast<BYTE>(length >> (8 * i));
    SimSaveFixCrc(bytes);
    SSimSave read;
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), XXX_E_BADFORMAT) << length;
    EXPECT_TRUE(read.typeTables.empty());
  }
}

TEST(SimulationSave, TheHandMadeFileWithTheRunPartReadsAndTheWriterMakesTheSameBytes) {
  const std::vector<BYTE> fixture = SimSaveFixtureWithRun();
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(fixture.data(), fixture.size(), save), 0u);
  EXPECT_EQ(save.dwVersion, 7u);
  EXPECT_EQ(save.run.dwComputerSlots, 3u);
  EXPECT_EQ(save.run.adwTrained[0], 7u);
  EXPECT_EQ(save.run.adwTrained[11], 258u);
  EXPECT_EQ(save.run.adwBuilt[0], 2u);
  EXPECT_EQ(save.run.adwCasts[0], 1u);
  EXPECT_EQ(save.run.adwCasts[1], 0u);
  EXPECT_EQ(BuildSimulationSave(save), fixture);
  // A version 6 file has no run part: no slot made a computer player, every
  // count 0; it is written back without the part.
  std::vector<BYTE> sixth = SimSaveFixtureWithAI();
  sixth[8] = 6;
  SimSaveFixCrc(sixth);
  SSimSave older;
  ASSERT_EQ(ReadSimulationSave(sixth.data(), sixth.size(), older), 0u);
  EXPECT_TRUE(older.run.IsEmpty());
  EXPECT_EQ(BuildSimulationSave(older), sixth);
  // Empty counts are written as an empty part (its length 0), and read so.
  SSimSave fresh;
  const std::vector<BYTE> written = BuildSimulationSave(fresh);
  EXPECT_EQ(std::vector<BYTE>(written.end() - 8, written.end() - 4), (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST(SimulationSave, DamagedRunPartsAreRefusedAndLeaveTheSaveAlone) {
  const std::size_t lengthAt = SimSaveFixtureWithRun().size() - 4 - 148 - 4;
  const std::size_t maskAt = lengthAt + 4;
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<BYTE> value;
    DWORD code;
  } cases[] = {
      {"a mask bit for slot 12", maskAt + 1, {0x10}, XXX_E_BADFORMAT},
      {"a mask bit for slot 31", maskAt + 3, {0x80}, XXX_E_BADFORMAT},
      {"a length of 147", lengthAt, {147}, XXX_E_BADFORMAT},
      {"a length of 149 (past the part's limit)", lengthAt, {149}, XXX_E_BADFORMAT},
      {"a length of 4", lengthAt, {4}, XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = SimSaveFixtureWithRun();
    for (std::size_t i = 0; i < c.value.size(); ++i) bytes[c.offset + i] = c.value[i];
    SimSaveFixCrc(bytes);
    SSimSave save;
    save.strScenario = "kept";
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), save), c.code) << c.what;
    EXPECT_EQ(save.strScenario, "kept") << c.what;
    EXPECT_TRUE(save.run.IsEmpty()) << c.what;
  }
  // Slot 11's bit is the last one taken.
  std::vector<BYTE> bytes = SimSaveFixtureWithRun();
  bytes[maskAt + 1] = 0x08;
  SimSaveFixCrc(bytes);
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), save), 0u);
  EXPECT_EQ(save.run.dwComputerSlots, 0x803u);
  // Every cut of the file is a read error.
  const std::vector<BYTE> whole = SimSaveFixtureWithRun();
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SSimSave cut;
    EXPECT_EQ(ReadSimulationSave(whole.data(), n, cut), XXX_E_STREAMREAD) << n;
  }
}

TEST(SimulationSave, TheHandMadeFileWithTheComputerPlayersReadsAndTheWriterMakesTheSameBytes) {
  const std::vector<BYTE> fixture = SimSaveFixtureWithAI();
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(fixture.data(), fixture.size(), save), 0u);
  EXPECT_EQ(save.dwVersion, 5u);
  EXPECT_EQ(save.presentation, (std::vector<BYTE>{0xD1, 0xD2, 0xD3}));
  EXPECT_EQ(save.ai, (std::vector<BYTE>{1, 0, 0, 0, 0}));
  EXPECT_EQ(BuildSimulationSave(save), fixture);
  // A version 4 file has no entry and is written back without it.
  const std::vector<BYTE> older = SimSaveFixtureWithPresentation();
  SSimSave fourth;
  ASSERT_EQ(ReadSimulationSave(older.data(), older.size(), fourth), 0u);
  EXPECT_EQ(fourth.dwVersion, 4u);
  EXPECT_TRUE(fourth.ai.empty());
  EXPECT_EQ(BuildSimulationSave(fourth), older);
  // Version 6 has the parts of version 5 (its type tables hold the
  // finished researches) and is written back as it was read.
  std::vector<BYTE> sixth = fixture;
  sixth[8] = 6;
  SimSaveFixCrc(sixth);
  SSimSave newer;
  ASSERT_EQ(ReadSimulationSave(sixth.data(), sixth.size(), newer), 0u);
  EXPECT_EQ(newer.dwVersion, 6u);
  EXPECT_EQ(newer.ai, save.ai);
  EXPECT_EQ(BuildSimulationSave(newer), sixth);
  // The entry's length past its limit is refused before its bytes; at the
  // limit, with fewer bytes than it names, it is a read error.
  const std::size_t lengthAt = fixture.size() - 4 - 5 - 4;
  const struct {
    DWORD length;
    DWORD code;
  } cases[] = {{kSimSaveMaxAI + 1, XXX_E_BADFORMAT}, {kSimSaveMaxAI, XXX_E_STREAMREAD}, {6, XXX_E_STREAMREAD}};
  for (const auto& c : cases) {
    std::vector<BYTE> bytes = fixture;
    for (int i = 0; i < 4; ++i) bytes[lengthAt + i] = static_cast<BYTE>(c.length >> (8 * i));
    SimSaveFixCrc(bytes);
    SSimSave damaged;
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), damaged), c.code) << c.length;
    EXPECT_TRUE(damaged.ai.empty());
  }
}

TEST(SimulationSave, TheHandMadeFileWithPresentationReadsAndTheWriterMakesTheSameBytes) {
  const std::vector<BYTE> fixture = SimSaveFixtureWithPresentation();
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(fixture.data(), fixture.size(), save), 0u);
  EXPECT_EQ(save.dwVersion, 4u);
  EXPECT_EQ(save.typeTables, (std::vector<BYTE>{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6}));
  EXPECT_EQ(save.presentation, (std::vector<BYTE>{0xD1, 0xD2, 0xD3}));
  EXPECT_EQ(BuildSimulationSave(save), fixture);
  // A version 3 file has no presentation state and is written back
  // without it.
  const std::vector<BYTE> older = SimSaveFixtureWithTypeTables();
  SSimSave third;
  ASSERT_EQ(ReadSimulationSave(older.data(), older.size(), third), 0u);
  EXPECT_EQ(third.dwVersion, 3u);
  EXPECT_TRUE(third.presentation.empty());
  EXPECT_EQ(BuildSimulationSave(third), older);
  // The presentation's length past its limit is refused before its bytes;
  // at the limit, with fewer bytes than it names, it is a read error.
  const std::size_t lengthAt = fixture.size() - 4 - 3 - 4;
  struct Case {
    DWORD length;
    DWORD code;
  } cases[] = {{kSimSaveMaxPresentation + 1, XXX_E_BADFORMAT},
               {0xFFFFFFFFu, XXX_E_BADFORMAT},
               {kSimSaveMaxPresentation, XXX_E_STREAMREAD},
               {4, XXX_E_STREAMREAD}};
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = fixture;
    for (int i = 0; i < 4; ++i) bytes[lengthAt + i] = static_cast<BYTE>(c.length >> (8 * i));
    SimSaveFixCrc(bytes);
    SSimSave read;
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), c.code) << c.length;
    EXPECT_TRUE(read.presentation.empty());
  }
  // The whole part at its limit reads.
  SSimSave full;
  full.presentation.assign(kSimSaveMaxPresentation, 0x5A);
  const std::vector<BYTE> bytes = BuildSimulationSave(full);
  SSimSave read;
  ASSERT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), 0u);
  EXPECT_EQ(read.presentation.size(), std::size_t{kSimSaveMaxPresentation});
}

TEST(SimulationSave, EveryCutGivesTheReadErrorAndLeavesTheSaveAlone) {
  for (const std::vector<BYTE>& fixture : {SimSaveFixture(), SimSaveFixtureWithPlayers(),
                                           SimSaveFixtureWithTypeTables(), SimSaveFixtureWithPresentation()}) {
    for (std::size_t n = 0; n < fixture.size(); ++n) {
      SSimSave save;
      save.strScenario = "kept";
      EXPECT_EQ(ReadSimulationSave(fixture.data(), n, save), XXX_E_STREAMREAD) << n;
      EXPECT_EQ(save.strScenario, "kept") << n;
      EXPECT_EQ(save.dwVersion, kSimSaveVersion) << n;
    }
  }
}

TEST(SimulationSave, DamagedPlayersPartsAreRefusedAndLeaveTheSaveAlone) {
  // A byte of the version 2 fixture set, the CRC made again; an amount's
  // bits made those of a float that is not a number or infinite.
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<BYTE> value;
  } cases[] = {
      {"a count of 2 for one player's bytes", kSimSaveFixtureCount, {2}},
      {"a count of 0 with a player's bytes", kSimSaveFixtureCount, {0}},
      {"a count of 16", kSimSaveFixtureCount, {16}},
      {"slot 15", kSimSaveFixtureSlot, {15}},
      {"slot 255", kSimSaveFixtureSlot, {255}},
      {"gold not a number", kSimSaveFixtureSlot + 1, {0, 0, 0xC0, 0x7F}},
      {"wood infinite", kSimSaveFixtureSlot + 5, {0, 0, 0x80, 0x7F}},
      {"the last used amount minus infinite", kSimSaveFixtureSlot + 45, {0, 0, 0x80, 0xFF}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = SimSaveFixtureWithPlayers();
    for (std::size_t i = 0; i < c.value.size(); ++i) bytes[c.offset + i] = c.value[i];
    SimSaveFixCrc(bytes);
    SSimSave save;
    save.strScenario = "kept";
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), save), XXX_E_BADFORMAT) << c.what;
    EXPECT_EQ(save.strScenario, "kept") << c.what;
    EXPECT_TRUE(save.players.empty()) << c.what;
  }
  // Two players in falling or equal slots.
  for (BYTE second : {BYTE{1}, BYTE{0}}) {
    SSimSave two;
    two.players.resize(2);
    two.players[0].ucSlot = 1;
    two.players[1].ucSlot = second;
    const std::vector<BYTE> bytes = BuildSimulationSave(two);
    SSimSave read;
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), XXX_E_BADFORMAT) << int{second};
  }
  // All 15 slots fill the part to its limit; a part one byte longer is
  // refused by its length.
  SSimSave full;
  for (BYTE slot = 0; slot < kSimSavePlayerSlots; ++slot) {
    SSimSavePlayer player;
    player.ucSlot = slot;
    player.afAmount[0] = slot;
    full.players.push_back(player);
  }
  std::vector<BYTE> bytes = BuildSimulationSave(full);
  ASSERT_EQ(bytes.size(), kSimSaveFixedSize + kSimSaveMaxPlayers);
  SSimSave read;
  ASSERT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), 0u);
  EXPECT_EQ(read.players.size(), 15u);
  EXPECT_EQ(read.players[14].afAmount[0], 14.0f);
  // (The empty type tables' and presentation's lengths follow the
  // players' part.)
  const std::size_t lengthAt = bytes.size() - 4 - 4 - 4 - kSimSaveMaxPlayers - 4;
  const DWORD past = kSimSaveMaxPlayers + 1;
  for (int i = 0; i < 4; ++i) bytes[lengthAt + i] = static_cast<BYTE>(past >> (8 * i));
  bytes.insert(bytes.end() - 4 - 4 - 4, 0);
  SimSaveFixCrc(bytes);
  EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), XXX_E_BADFORMAT);
  EXPECT_EQ(read.players.size(), 15u);
}

TEST(SimulationSave, DamagedFilesGiveTheirCodes) {
  // A byte of the fixture changed (-1: its bits flipped), the CRC made
  // again or not.
  struct Case {
    const char* what;
    std::size_t offset;
    int value;
    bool fixCrc;
    DWORD code;
  } cases[] = {
      {"magic", 0, 'W', true, XXX_E_BADFORMAT},
      {"version 8", 8, 8, true, XXX_E_VERSIONTOONEW},
      {"version 0", 8, 0, true, XXX_E_VERSIONTOONEW},
      {"a zero byte in the name", 17, 0, true, XXX_E_BADFORMAT},
      {"a start-block byte without a new CRC", 25, -1, false, XXX_E_BADFORMAT},
      {"the CRC itself", 34, -1, false, XXX_E_BADFORMAT},
      {"a longer server entry than the bytes", 28, 3, true, XXX_E_STREAMREAD},
      {"a name longer than the bytes", 12, 0xF0, true, XXX_E_STREAMREAD},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = SimSaveFixture();
    bytes[c.offset] = c.value < 0 ? static_cast<BYTE>(~bytes[c.offset]) : static_cast<BYTE>(c.value);
    if (c.fixCrc) SimSaveFixCrc(bytes);
    SSimSave save;
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), save), c.code) << c.what;
    EXPECT_TRUE(save.strScenario.empty()) << c.what;
  }
  // One byte more after the CRC.
  std::vector<BYTE> longer = SimSaveFixture();
  longer.push_back(0);
  SSimSave save;
  EXPECT_EQ(ReadSimulationSave(longer.data(), longer.size(), save), XXX_E_BADFORMAT);
  EXPECT_EQ(ReadSimulationSave(nullptr, 40, save), XXX_E_STREAMREAD);
}

TEST(SimulationSave, PartLimitsHoldAtTheLimitAndFailOnePast) {
  struct Case {
    std::size_t name;
    std::size_t block;
    DWORD code;
  } cases[] = {
      {kSimSaveMaxName, 0, 0},
      {kSimSaveMaxName + 1, 0, XXX_E_BADFORMAT},
      {1, kSimSaveMaxStartBlock, 0},
      {1, kSimSaveMaxStartBlock + 1, XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    SSimSave save;
    save.strScenario.assign(c.name, 'n');
    save.startBlock.assign(c.block, 7);
    const std::vector<BYTE> bytes = BuildSimulationSave(save);
    SSimSave read;
    EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), c.code) << c.name << " " << c.block;
    if (c.code == 0) {
      EXPECT_EQ(read.startBlock.size(), c.block);
    }
  }
  // A server entry's length past its limit is refused before its bytes.
  std::vector<BYTE> bytes = SimSaveFixture();
  const DWORD past = kSimSaveMaxServer + 1;
  for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<BYTE>(past >> (8 * i));
  SSimSave read;
  EXPECT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), read), XXX_E_BADFORMAT);
}

}  // namespace
