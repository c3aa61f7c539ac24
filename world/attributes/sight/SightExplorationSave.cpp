/*
 * Saves and restores the exploration bits of the player views picked by SightExploreViews, along
 * with each grid's cell words. One function serves both directions and branches on the stream's
 * mode. The writer first looks for a non-zero word and ends without output if there is none, so
 * the reader treats a missing tag as nothing to load. The reader gathers the section in local
 * vectors, copies it into the grids and then has each grid note its exploring players. Grids are
 * paired by position, so both sides need the same list order.
 */
#include "world/attributes/sight/SightExplorationSave.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/MapGrid.h"
#include "world/math/WorldStream.h"

namespace {

constexpr BYTE kSightExploreTag[4] = {0xFF, 0xFF, 0x56, 0x45};

// The views of the grid the map grid's record does not hold: a player's own
// view, not the shared one, of a player that is not of kind 2.
std::vector<DWORD> SightExploreViews(const CMapGrid* grid) {
  // Slots are gathered in rising order. The writer calls this once to look for content and again
  // to write, and the view count it stores is the size of the second list.
  std::vector<DWORD> players;
  const CPlayerVisibilityLayer* shared = grid->m_pDefaultView;
  for (int i = 0; i < kMapGridViewCount; ++i) {
    const CPlayerVisibilityLayer* view = grid->GetPlayerView(i);
    if (view == nullptr || view == shared) continue;
    if (i < kPlayerSlotCount && g_aPlayerRecords[i].ucKind == 2) continue;
    players.push_back(static_cast<DWORD>(i));
  }
  return players;
}

// Stops at the first non-zero word. A count of 0 gives false without touching the pointer, which
// covers a grid whose cell words are null.
bool SightAnyWord(const DWORD* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (words[i] != 0) return true;
  return false;
}

// The sight cache's words of the grid (one per map cell), 0 without them.
DWORD SightCacheWords(const CMapGrid* grid) {
  return grid->m_pCellWords != nullptr ? grid->m_dwWidth * grid->m_dwHeight : 0u;
}

// Counts words, not bytes: a width of 64 with 2 words per row gives 128 words, which the callers
// turn into 512 bytes.
std::size_t SightExploreWords(const CPlayerVisibilityLayer* view) {
  return static_cast<std::size_t>(view->m_dwWidth) * view->GetWordsPerRow();
}

}  // namespace

void SerializeSightExploration(ThinkerControl* control, CWorldStream& stream) {
  const std::vector<CMapGrid*> grids = GetControlMapGrids(control);
  if (stream.IsWriting()) {
    bool any = false;
    // Views that explored nothing and a cache that holds nothing are what a
    // loaded grid starts with: a game that has seen nothing writes nothing.
    for (const CMapGrid* grid : grids) {
      for (DWORD player : SightExploreViews(grid)) {
        const CPlayerVisibilityLayer* view = grid->GetPlayerView(static_cast<int>(player));
        // Once a set word is found, the short circuit skips the remaining scans.
        any = any || SightAnyWord(view->m_pExplored, SightExploreWords(view));
      }
      any = any || SightAnyWord(grid->m_pCellWords, SightCacheWords(grid));
    }
    if (!any) return;
    stream.Write(kSightExploreTag, sizeof kSightExploreTag);
    DWORD count = static_cast<DWORD>(grids.size());
    stream.SerializeU32(count);
    for (const CMapGrid* grid : grids) {
      std::vector<DWORD> players = SightExploreViews(grid);
      DWORD views = static_cast<DWORD>(players.size());
      stream.SerializeU32(views);
      for (DWORD player : players) {
        stream.SerializeU32(player);
        const CPlayerVisibilityLayer* view = grid->GetPlayerView(static_cast<int>(player));
        stream.Write(view->m_pExplored, SightExploreWords(view) * sizeof(DWORD));
      }
      DWORD cacheWords = SightCacheWords(grid);
      stream.SerializeU32(cacheWords);
      if (cacheWords != 0) stream.Write(grid->m_pCellWords, cacheWords * sizeof(DWORD));
    }
    return;
  }
  if (!stream.TakeTag(kSightExploreTag, sizeof kSightExploreTag)) return;
  DWORD count = 0;
  stream.SerializeU32(count);
  if (count != grids.size()) throw CXxxException(XXX_E_BADFORMAT);
  struct SRead {
    CPlayerVisibilityLayer* view;
    std::vector<DWORD> words;
  };
  std::vector<SRead> read;
  std::vector<std::pair<CMapGrid*, std::vector<DWORD>>> caches;
  for (CMapGrid* grid : grids) {
    DWORD views = 0;
    stream.SerializeU32(views);
    if (views > static_cast<DWORD>(kMapGridViewCount)) throw CXxxException(XXX_E_BADFORMAT);
    const CPlayerVisibilityLayer* shared = grid->m_pDefaultView;
    for (DWORD i = 0; i < views; ++i) {
      DWORD player = 0;
      stream.SerializeU32(player);
      // The slot is range-checked before the lookup; one out of range becomes null and fails in
      // the same test as a player without a view.
      CPlayerVisibilityLayer* view =
          player < static_cast<DWORD>(kMapGridViewCount) ? grid->GetPlayerView(static_cast<int>(player)) : nullptr;
      if (view == nullptr || view == shared) throw CXxxException(XXX_E_BADFORMAT);
      // The stream holds no word count for a view, so the length comes from the live view. It is
      // compared with the bytes left before the buffer is allocated.
      const std::size_t bytes = SightExploreWords(view) * sizeof(DWORD);
      if (bytes > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
      SRead one{view, std::vector<DWORD>(SightExploreWords(view))};
      if (bytes != 0) stream.Read(one.words.data(), bytes);
      read.push_back(std::move(one));
    }
    DWORD cacheWords = 0;
    stream.SerializeU32(cacheWords);
    // A count of 0 passes even if the grid has cell words; the empty vector then makes the copy
    // below leave them as they are.
    if (cacheWords != SightCacheWords(grid) && cacheWords != 0) throw CXxxException(XXX_E_BADFORMAT);
    if (static_cast<std::size_t>(cacheWords) * sizeof(DWORD) > stream.GetRemaining())
      throw CXxxException(XXX_E_STREAMREAD);
    std::vector<DWORD> words(cacheWords);
    if (cacheWords != 0) stream.Read(words.data(), cacheWords * sizeof(DWORD));
    caches.emplace_back(grid, std::move(words));
  }
  // Entries are copied in stream order, so if a player is listed twice the later entry wins.
  for (const SRead& one : read)
    if (!one.words.empty()) std::memcpy(one.view->m_pExplored, one.words.data(), one.words.size() * sizeof(DWORD));
  for (const auto& [grid, words] : caches)
    if (!words.empty()) std::memcpy(grid->m_pCellWords, words.data(), words.size() * sizeof(DWORD));
  // The levels the loaded views explored count as explored by their players.
  for (CMapGrid* grid : grids) grid->NoteExploringPlayers();
}
