/*
 * Checks the parsing the trainer relies on before it touches the game's memory, using text held in
 * the tests alone, so no game has to run. One good trainer file serves as the base, and the
 * malformed and oversized variants are made from it by swapping a single piece of text. The later
 * tests cover the process id taken from a file's name and the memory map lines that decide whether
 * an address may be used. Refusals are compared by their exact reason text, so rewording a message
 * in the parser means changing it here too.
 */
#include <gtest/gtest.h>

#include "trainer/TrainerFile.h"

namespace {

// A trainer file as the game writes it, typed out from the layout.
constexpr char kFixture[] =
    "vorna-trainer 1\n"
    "pid 4242\n"
    "executable /opt/vorna/Vorna\n"
    "slot 0\n"
    "gold float 0x55d0c0a01240\n"
    "wood float 0x55d0c0a01244\n"
    "mana float 0x55d0c0a0124c\n"
    "headroom-0 int32 0x55d0c0a01614\n"
    "headroom-1 int32 0x55d0c0a01618\n"
    "headroom-2 int32 0x55d0c0a0161c\n";

// Swaps the first occurrence only. When the text is not found the fixture comes back unchanged and
// still parses, so a mistyped refusal case fails its test instead of passing unnoticed.
std::string Replaced(const std::string& from, const std::string& to) {
  std::string text = kFixture;
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(TrainerFile, FixtureGivesItsFields) {
  STrainerFile file;
  std::string reason;
  ASSERT_TRUE(ParseTrainerFile(kFixture, &file, &reason)) << reason;
  EXPECT_EQ(file.dwProcessId, 4242u);
  EXPECT_EQ(file.strExecutable, "/opt/vorna/Vorna");
  EXPECT_EQ(file.iSlot, 0);
  // The addresses are expected in the order of the file's lines. They need not be contiguous:
  // 0x55d0c0a01248 is skipped between the second and the third.
  const ULONG_PTR expected[6] = {0x55d0c0a01240, 0x55d0c0a01244, 0x55d0c0a0124c,
                                 0x55d0c0a01614, 0x55d0c0a01618, 0x55d0c0a0161c};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(file.aAddresses[static_cast<std::size_t>(i)], expected[i]) << i;
}

TEST(TrainerFile, MalformedFilesAreRefusedNamingTheLine) {
  struct SCase {
    std::string text;
    const char* reason;
  };
  // Each text breaks one rule, and the reason must name the line where it breaks. 2147483648 is
  // one past the largest signed 32-bit number, 0x55d0c0a01241 is no multiple of 4, and
  // 0x155d0c0a0124000000 has 18 hex digits where 64 bits hold 16. The size less 2 drops the
  // terminating zero and the last newline.
  const SCase cases[] = {
      {Replaced("vorna-trainer 1", "vorna-trainer 2"), "line 1: version \"2\" is not 1"},
      {Replaced("vorna-trainer 1", "trainer 1"), "line 1: not a trainer file"},
      {Replaced("pid 4242", "pid 04242"), "line 2: no process id"},
      {Replaced("pid 4242", "pid 2147483648"), "line 2: no process id"},
      {Replaced("pid 4242", "pid -1"), "line 2: no process id"},
      {Replaced("executable /opt", "executable opt"), "line 3: no absolute executable path"},
      {Replaced("slot 0", "slot 15"), "line 4: no player slot from 0 to 14"},
      {Replaced("gold float", "wood float"), "line 5: the key is not \"gold\""},
      {Replaced("mana float", "mana int32"), "line 7: the type is not float"},
      {Replaced("headroom-0 int32", "headroom-0 float"), "line 8: the type is not int32"},
      {Replaced("0x55d0c0a01240", "55d0c0a01240"), "line 5: no aligned address 0x<hex>"},
      {Replaced("0x55d0c0a01240", "0x55d0c0a01241"), "line 5: no aligned address 0x<hex>"},
      {Replaced("0x55d0c0a01240", "0x0"), "line 5: no aligned address 0x<hex>"},
      {Replaced("0x55d0c0a01240", "0xd9fae1d97b883e8fac"), "line 5: no aligned address 0x<hex>"},
      {Replaced("0x55d0c0a01240", "0x55d0c0a0124g"), "line 5: no aligned address 0x<hex>"},
      {std::string(kFixture, sizeof(kFixture) - 2), "line 10: missing or not ended by a newline"},
      {std::string(kFixture) + "extra\n", "line 11: text after the last value"},
      {"", "line 1: missing or not ended by a newline"},
  };
  for (const SCase& c : cases) {
    STrainerFile file;
    file.dwProcessId = 7;
    std::string reason;
    EXPECT_FALSE(ParseTrainerFile(c.text, &file, &reason)) << c.text;
    EXPECT_EQ(reason, c.reason) << c.text;
    EXPECT_EQ(file.dwProcessId, 7u);  // nothing is filled in
  }
}

TEST(TrainerFile, LengthLimitHoldsAtTheLimitAndRefusesOnePast) {
  // The executable path grows the file to exactly the limit, then one past.
  const std::size_t base = sizeof(kFixture) - 1;
  // The new path must be as long as the old one plus the room left. The fixture has 234 bytes and
  // its path 16, so with a limit of 4096 the path gets 4096 - 234 + 16 = 3878 characters, the
  // leading slash included.
  std::string path = "/" + std::string(kTrainerFileLimit - base + std::string("/opt/vorna/Vorna").size() - 1, 'v');
  std::string atLimit = Replaced("/opt/vorna/Vorna", path);
  ASSERT_EQ(atLimit.size(), kTrainerFileLimit);
  STrainerFile file;
  std::string reason;
  EXPECT_TRUE(ParseTrainerFile(atLimit, &file, &reason)) << reason;
  std::string onePast = Replaced("/opt/vorna/Vorna", path + "v");
  EXPECT_FALSE(ParseTrainerFile(onePast, &file, &reason));
  EXPECT_EQ(reason, "the file is longer than 4096 bytes");
}

TEST(TrainerFile, NamesGiveTheirProcessIds) {
  struct SCase {
    const char* name;
    DWORD pid;
  };
  // 0 stands for a name that is not a trainer file's, so pid 0 itself is refused, as are leading
  // zeros and anything before or after the expected form.
  const SCase cases[] = {{"vorna-trainer-4242", 4242},  {"vorna-trainer-2147483647", 2147483647u},
                         {"vorna-trainer-2147483648", 0}, {"vorna-trainer-0", 0},
                         {"vorna-trainer-012", 0},        {"vorna-trainer-", 0},
                         {".vorna-trainer-12.new", 0},    {"vorna-trainer-12x", 0}};
  for (const SCase& c : cases) EXPECT_EQ(TrainerFileNamePid(c.name), c.pid) << c.name;
}

TEST(TrainerMaps, LinesAndWritableMappings) {
  const char maps[] =
      "55d0c0a00000-55d0c0a01000 r--p 00000000 08:01 1234   /opt/vorna/Vorna\n"
      "55d0c0a01000-55d0c0a02000 rw-p 00001000 08:01 1234   /opt/vorna/Vorna\n"
      "7f0000000000-7f0000001000 rw-s 00000000 00:05 99     /dev/shm/x\n"
      "7f0000002000-7f0000003000 rw-p 00000000 00:00 0\n"
      "garbage line\n"
      "7f0000004000-7f0000003000 rw-p 00000000 00:00 0\n";
  SMapsLine line;
  ASSERT_TRUE(ParseMapsLine("55d0c0a01000-55d0c0a02000 rw-p 00001000 08:01 1234   /opt/vorna/Vorna", &line));
  EXPECT_EQ(line.start, 0x55d0c0a01000u);
  EXPECT_EQ(line.end, 0x55d0c0a02000u);
  EXPECT_TRUE(line.readable && line.writable && line.priv);
  // In order: no end address, an unknown sharing flag, an offset that is not hex, a device without
  // its colon, an end below the start, and too few permission letters.
  const char* bad[] = {"", "55d0c0a01000 rw-p 0 08:01 1", "1000-2000 rwxq 0 08:01 1", "1000-2000 rw-p zz 08:01 1",
                       "1000-2000 rw-p 0 0801 1", "2000-1000 rw-p 0 08:01 1", "1000-2000 rw 0 08:01 1",
                       // a device word that runs on past the line's end
                       "1000-2000 rw-p 0 0\n08:01 1"};
  for (const char* text : bad) EXPECT_FALSE(ParseMapsLine(text, &line)) << text;
  struct SCase {
    ULONG_PTR address;
    bool inside;
  };
  // A mapping's end is exclusive: 0x55d0c0a01ffc + 4 is exactly the end and fits. The last address
  // plus 4 wraps to 2, which a plain comparison of address + 4 with the end would accept.
  const SCase cases[] = {
      {0x55d0c0a01240, true},  {0x55d0c0a01ffc, true},   {0x55d0c0a01ffd, false},  // the last 4 bytes, one past
      {0x55d0c0a00040, false},                                                     // read-only
      {0x7f0000000010, false},                                                     // shared
      {0x7f0000002000, true},  {0x7f0000004000, false},                            // a malformed line counts as none
      {~static_cast<ULONG_PTR>(1), false},                                         // wraps around
  };
  for (const SCase& c : cases) EXPECT_EQ(AddressInPrivateWritableMapping(maps, c.address, 4), c.inside) << std::hex << c.address;
}

}  // namespace
