// What the console window does with typed text apart from drawing: the
// history of entered lines (128 slots, the oldest overwritten) and the
// completion of entry names, while typing and with the Tab key.
#pragma once

#include <cstddef>
#include <string>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CConsole;

class CConsoleHistory {
 public:
  static constexpr int kSlots = 128;

  // Stores the text in the next slot (an empty text is not stored); the
  // browsing position moves past it.
  void Store(const char* text);
  int GetCount() const { return m_nUsed; }
  // Slot n (0 to 127) or null while it was never written.
  const char* GetSlot(int n) const;
  // The slot written n stores ago (0: the last); null past the slots in use.
  const char* GetRecent(int n) const;
  // Steps the browsing position back (older) or forward (newer) through the
  // slots in use, wrapping at both ends; answers the slot's text, or null
  // with nothing stored.
  const char* BrowseOlder();
  const char* BrowseNewer();

 private:
  CXxxString m_aSlots[kSlots];
  bool m_abWritten[kSlots] = {};
  int m_nUsed = 0;
  int m_nNext = 0;
  int m_nBrowse = 0;
};

// The first entry in table order whose name begins with the first length
// characters of typed (ignoring case), skipping entries flagged internal
// (0x04) or hidden (0x20) and gated ones; 0 when none.
int ConsoleFindCompletion(CConsole& console, const char* typed, std::size_t length);

// The text the command line shows after typing: a typed back-quote at the
// end is taken back; otherwise the first completing name with the typed
// part kept. selectFrom is where the completed (selected) rest begins, the
// text's length when nothing was completed.
std::string ConsoleCompleteTyped(CConsole& console, const char* typed, std::size_t* selectFrom);

// The Tab key: one match gives its name and a blank; several give the
// characters every match shares and print "---" and each match; none leaves
// the text. matches receives the count.
std::string ConsoleCompleteTab(CConsole& console, const char* typed, int* matches);
