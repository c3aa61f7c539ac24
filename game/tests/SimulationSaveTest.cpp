#include <gtest/gtest.h>

#include <vector>

#include "core/Crc32.h"
#include "core/ResultCodes.h"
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

TEST(SimulationSave, EveryCutGivesTheReadErrorAndLeavesTheSaveAlone) {
  const std::vector<BYTE> fixture = SimSaveFixture();
  for (std::size_t n = 0; n < fixture.size(); ++n) {
    SSimSave save;
    save.strScenario = "kept";
    EXPECT_EQ(ReadSimulationSave(fixture.data(), n, save), XXX_E_STREAMREAD) << n;
    EXPECT_EQ(save.strScenario, "kept") << n;
  }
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
      {"version 2", 8, 2, true, XXX_E_VERSIONTOONEW},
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
