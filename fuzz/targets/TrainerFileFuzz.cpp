// The trainer's readers of outside data: a trainer file of the runtime
// folder and the lines of /proc/<pid>/maps. The first byte chooses the
// reader. A file that parses has a process id from 1 to 2^31 - 1, an
// absolute executable path, a slot from 0 to 14 and six non-zero aligned
// addresses, and parses to the same fields again when written back; the
// first line of a maps text that parses has its end after its start, an
// address check agrees with it, and two lines never parse as one.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "game/periphery/TrainerLink.h"
#include "trainer/TrainerFile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Hex(ULONG_PTR value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

bool TrainerFileRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    STrainerFile file;
    std::string reason;
    if (!ParseTrainerFile(text, &file, &reason)) {
      Check(!reason.empty());
      return false;
    }
    Check(file.dwProcessId >= 1 && file.dwProcessId <= 0x7FFFFFFFu);
    Check(!file.strExecutable.empty() && file.strExecutable[0] == '/');
    Check(file.iSlot >= 0 && file.iSlot <= 14);
    std::string again = "vorna-trainer 1\npid " + std::to_string(file.dwProcessId) + "\nexecutable " +
                        file.strExecutable + "\nslot " + std::to_string(file.iSlot) + "\n";
    for (int i = 0; i < kTrainerValueCount; ++i) {
      const ULONG_PTR address = file.aAddresses[static_cast<std::size_t>(i)];
      Check(address != 0 && address % 4 == 0);
      again += std::string(kTrainerValueKeys[i]) + (kTrainerValueIsFloat[i] ? " float " : " int32 ") + Hex(address) + "\n";
    }
    STrainerFile reread;
    Check(ParseTrainerFile(again, &reread, &reason));
    Check(reread.strExecutable == file.strExecutable && reread.aAddresses == file.aAddresses);
    (void)TrainerFileNamePid(text);
    return true;
  }
  // A maps text: its first line parsed alone, the whole text searched.
  const std::string first = text.substr(0, text.find('\n'));
  SMapsLine line;
  const bool parsed = ParseMapsLine(first, &line);
  if (parsed) {
    Check(line.end > line.start);
    const bool inside = AddressInPrivateWritableMapping(first, line.start, 4);
    Check(inside == (line.readable && line.writable && line.priv && line.end - line.start >= 4));
  }
  Check(!ParseMapsLine(first + "\n" + first, &line));
  (void)AddressInPrivateWritableMapping(text, static_cast<ULONG_PTR>(size) * 4096, 4);
  return parsed;
}

}  // namespace

VORNA_FUZZ_TARGET(trainer_file) {
  FuzzRunReader([&] { return TrainerFileRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trainer_file) {
  // The game's own writer, and maps lines as the kernel writes them.
  return {
      FuzzWithSelector(0, FuzzBytesOf(TrainerFileText(4242, "/opt/vorna/Vorna", 0))),
      FuzzWithSelector(2, FuzzBytesOf(TrainerFileText(2147483647, "/home/user/vorna/build/release/Vorna", 11))),
      FuzzWithSelector(1, FuzzBytesOf("55d0c0a01000-55d0c0a02000 rw-p 00001000 08:01 1234   /opt/vorna/Vorna")),
      FuzzWithSelector(1, FuzzBytesOf("7f0000002000-7f0000003000 r--p 00000000 00:00 0\n"
                                      "7f0000000000-7f0000001000 rw-s 00000000 00:05 99 /dev/shm/x")),
  };
}
