// The crash package ("crash.dump") as the crash tool reads it: the
// directory, or without a whole one the entries walked from the start.
#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/periphery/CrashPackage.h"
#include "game/periphery/CrashPackageReader.h"
#include "game/startup/StartupState.h"

VORNA_FUZZ_TARGET(crash_package) {
  // A damaged package is read as far as it is intact: the entries it lists
  // count as read.
  SCrashPackageListing listing;
  if (ReadCrashPackage(data, size, listing) == 0 || !listing.entries.empty()) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(crash_package) {
  CFuzzScratchFolder folder;
  ResetCrashPackageState();
  std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s", folder.Path("").c_str());
  const std::string log = std::string(400, 'L') + "Fatal exception\n";
  const std::string binary = "\x01\x02\x03";
  AddCrashAttachment(nullptr, "Debug.log", CXxxMemBlock(static_cast<DWORD>(log.size()), const_cast<char*>(log.data())),
                     false);
  AddCrashAttachment(nullptr, "Report.bin", CXxxMemBlock(3, const_cast<char*>(binary.data())), false);
  AddCrashAttachment(nullptr, "Empty.txt", CXxxMemBlock(0, nullptr), true);
  g_Startup.szSavePath[0] = 0;
  ResetCrashPackageState();
  const FuzzBytes whole = FuzzReadFile(folder.Path("crash.dump"));
  // Cut inside the directory and inside the second entry: the walk.
  FuzzBytes cutDirectory(whole.begin(), whole.end() - 4);
  FuzzBytes cutEntry(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  return {whole, cutDirectory, cutEntry};
}
