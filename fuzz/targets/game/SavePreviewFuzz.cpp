// The preview step of the saved-game and replay lists: a file offered to
// the list is read through its preview and either refused or shown under a
// text that is at most 120 bytes without control bytes, in a group of 1 to
// 12. The first byte chooses the extension (bit 0: replay) and the kind of
// game the list is for (bit 1: a network game); the rest is the file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzGameFileSupport.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "game/dialogs/GameFileListInsert.h"
#include "game/players/Player.h"
#include "gui/controls/GuiFileList.h"

namespace {

constexpr std::size_t kShownTextMax = 120;

bool ShownWithinBounds(const CGuiFileEntry& entry, INT position) {
  const std::string text = entry.GetText().GetText() != nullptr ? entry.GetText().GetText() : "";
  if (text.empty() || text.size() > kShownTextMax) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return entry.GetUserData() >= 1 && entry.GetUserData() <= 12 && position >= 0 && position <= 1;
}

bool OfferFile(const CFuzzScratchFolder& folder, std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
  const char* fileName = (selector & 1) != 0 ? "Fuzz.rep" : "Fuzz.sav";
  const std::string path = folder.Path(fileName);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  const std::string base = folder.Path("");
  CGameFileListInsert handler((selector & 2) == 0);
  bool accepted = false;
  // Offered twice, as a list that holds the same file under two names
  // would: the second lands before or after the first.
  for (int round = 0; round < 2; ++round) {
    CGuiFileEntry entry;
    entry.m_FileName = fileName;
    INT position = -1;
    if (handler.OnInsert(nullptr, base.c_str(), static_cast<INT>(base.size()), &entry, &position) != 0) break;
    if (!ShownWithinBounds(entry, position)) std::abort();
    accepted = true;
  }
  CPlayer::InitGame();
  return accepted;
}

}  // namespace

VORNA_FUZZ_TARGET(save_preview) {
  if (size < 1) return 0;
  CScopedFuzzLink link;
  CFuzzScratchFolder folder;
  FuzzRunReader([&] { return OfferFile(folder, data[0], data + 1, size - 1); });
  return 0;
}

// A saved game and a replay, each offered to a single-player and to a
// network list.
VORNA_FUZZ_SEEDS(save_preview) {
  CScopedFuzzLink link;
  FuzzSeeds seeds;
  const FuzzBytes saved = FuzzSeedGameFile("SavedGame", false);
  const FuzzBytes replay = FuzzSeedGameFile("Replay", false);
  for (const std::uint8_t network : {0, 2}) {
    seeds.push_back(FuzzWithSelector(network, saved));
    seeds.push_back(FuzzWithSelector(static_cast<std::uint8_t>(network | 1), replay));
  }
  return seeds;
}
