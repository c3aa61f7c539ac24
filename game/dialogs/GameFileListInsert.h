// The insertion handler of the game-file lists (the load and save dialogs
// use it): it reads each offered file's preview and refuses a file whose
// preview cannot be read, whose name is not a bare file name or which was
// saved in the other kind of game; it shows a kept file under its
// preview's name (or its file name without the extension, "Last Replay"
// for "LastReplay") and places it by the preview's group (1 to 12, other
// values count as 1) and then by that text without regard to case; it
// keeps the names of the files it refused as unreadable. The
// shown text is only shown: paths are always made from the entry's own
// file name.
#pragma once

#include <string>
#include <vector>

#include "gui/controls/GuiFileList.h"

struct SGameFilePreview {
  std::string strName;
  int iGroup = 1;
  // 1 saved in a network game, 0 in a single-player one, -1 unknown.
  int iMultiplayer = -1;
};

// Reads the preview of the file at the path; false when it cannot.
using PFN_READ_GAMEFILE_PREVIEW = bool (*)(const char* path, SGameFilePreview& preview);
bool ReadGameFilePreview(const char* path, SGameFilePreview& preview);
// Tests replace the reader; null restores the game-file record's.
void SetGameFilePreviewReader(PFN_READ_GAMEFILE_PREVIEW reader);

// The note a load list shows about the files it left out because their
// previews cannot be read (damaged, cut short or empty files): empty for
// none; else a line with the count and the reason and a line with the
// first three names in name order (without regard to case; "... and N
// more"), each name cut to 40 bytes with control bytes as "?".
std::string UnreadableGameFilesText(const std::vector<std::string>& fileNames);

// The text a preview gives a file: control bytes become "?" and the text
// is cut to 120 bytes; an empty text gives the file name without its
// extension ("Last Replay" for "LastReplay").
std::string GameFileDisplayText(const SGameFilePreview& preview, const char* fileName);

class CGameFileListInsert {
 public:
  explicit CGameFileListInsert(bool singlePlayer);
  // Connects to the list's insertion event.
  void Attach(CGuiFileList* list);
  // The list is about to be filled again.
  void Reset();
  // The handler: non-zero refuses the entry.
  INT OnInsert(CGuiFileList* list, const char* folder, INT folderLength, CGuiFileEntry* entry, INT* position);

  void SetSinglePlayer(bool singlePlayer) { m_bSinglePlayer = singlePlayer; }
  // The files refused since the last Reset because their previews cannot
  // be read, in the order the list offered them.
  const std::vector<std::string>& GetUnreadable() const { return m_Unreadable; }

 private:
  struct SKept {
    int iGroup;
    std::string strText;
  };
  bool m_bSinglePlayer;
  INT m_nFolders = 0;
  std::vector<SKept> m_Kept;
  std::vector<std::string> m_Unreadable;
  CGuiFilterEventSink m_Sink;
};
