/*
 * Keeps entered lines in a ring and completes typed text from the console's entry table. Store
 * writes at m_nNext and advances it; the recent and browsing lookups count back from there, so
 * they depend on m_nNext and m_nUsed moving together. Completion walks the table from index 1,
 * letting through entries that pass IsOffered and Begins. Completion while typing takes the first
 * such entry, while Tab gathers them all before deciding what to add.
 */
#include "files/ConsoleCompletion.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "files/Console.h"

void CConsoleHistory::Store(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  m_nBrowse = m_nNext;
  if (!m_abWritten[m_nNext]) {
    m_abWritten[m_nNext] = true;
    if (m_nUsed < kSlots) ++m_nUsed;
  }
  m_aSlots[m_nNext] = text;
  m_nBrowse = (m_nBrowse + 1) % kSlots;
  m_nNext = m_nBrowse;
}

const char* CConsoleHistory::GetSlot(int n) const {
  if (n < 0 || n >= kSlots || !m_abWritten[n]) return nullptr;
  return m_aSlots[n].GetText();
}

const char* CConsoleHistory::GetRecent(int n) const {
  if (n < 0 || n >= m_nUsed) return nullptr;
  // The remainder of a negative number is negative in C++, hence the added kSlots: with m_nNext 0
  // and n 0, -1 becomes slot 127.
  return GetSlot(((m_nNext - 1 - n) % kSlots + kSlots) % kSlots);
}

const char* CConsoleHistory::BrowseOlder() {
  if (m_nUsed == 0) return nullptr;
  // The slots in use are the m_nUsed before the next one to write.
  const int oldest = ((m_nNext - m_nUsed) % kSlots + kSlots) % kSlots;
  // After three stores the position is 3, and calls give slots 2, 1, 0, then 2 again. In a full
  // ring the oldest slot is m_nNext itself, so a fresh start and a wrap both lead to the newest.
  m_nBrowse = m_nBrowse == oldest ? (m_nNext - 1 + kSlots) % kSlots : (m_nBrowse - 1 + kSlots) % kSlots;
  return GetSlot(m_nBrowse);
}

const char* CConsoleHistory::BrowseNewer() {
  if (m_nUsed == 0) return nullptr;
  const int newest = (m_nNext - 1 + kSlots) % kSlots;
  const int oldest = ((m_nNext - m_nUsed) % kSlots + kSlots) % kSlots;
  // Right after a store the position equals m_nNext, so the first step forward goes to the oldest
  // line.
  m_nBrowse = m_nBrowse == newest || m_nBrowse == m_nNext ? oldest : (m_nBrowse + 1) % kSlots;
  return GetSlot(m_nBrowse);
}

namespace {

// The entry's flags; whether typed text may offer it.
bool IsOffered(CConsole& console, const SConsoleEntry* entry) {
  DWORD flags = 0;
  // The common head has no flags, so the kind must select the record type before they can be read.
  switch (entry->kind) {
    case CONSOLE_ENTRY_COMMAND:
      flags = static_cast<const SConsoleCommand*>(entry)->flags;
      break;
    case CONSOLE_ENTRY_VARIABLE:
      flags = static_cast<const SConsoleVariable*>(entry)->flags;
      break;
    case CONSOLE_ENTRY_ALIAS:
      flags = static_cast<const SConsoleAlias*>(entry)->flags;
      break;
    default:
      return false;
  }
  if ((flags & (CONSOLE_FLAG_INTERNAL | CONSOLE_FLAG_HIDDEN)) != 0) return false;
  return !console.IsGated(flags);
}

bool Begins(const char* name, const char* typed, std::size_t length) {
  return name != nullptr && std::strlen(name) >= length && strncasecmp(name, typed, length) == 0;
}

}  // namespace

int ConsoleFindCompletion(CConsole& console, const char* typed, std::size_t length) {
  if (typed == nullptr || length == 0) return 0;
  for (int i = 1; i < console.GetTableSize(); ++i) {
    const SConsoleEntry* entry = console.GetEntry(i);
    if (entry == nullptr || !IsOffered(console, entry)) continue;
    if (Begins(entry->name, typed, length)) return i;
  }
  return 0;
}

std::string ConsoleCompleteTyped(CConsole& console, const char* typed, std::size_t* selectFrom) {
  std::string text = typed != nullptr ? typed : "";
  if (!text.empty() && text.back() == '`') {
    text.pop_back();
    if (selectFrom != nullptr) *selectFrom = text.size();
    return text;
  }
  if (selectFrom != nullptr) *selectFrom = text.size();
  const int index = ConsoleFindCompletion(console, text.c_str(), text.size());
  if (index == 0) return text;
  const char* name = console.GetEntry(index)->name;
  const std::size_t typedLength = text.size();
  // Begins has ensured that the name is at least typedLength long. Typed "al" with the entry
  // "Alias" gives "alias" and selectFrom 2: the typed letters keep their case.
  text += name + typedLength;
  if (selectFrom != nullptr) *selectFrom = typedLength;
  return text;
}

std::string ConsoleCompleteTab(CConsole& console, const char* typed, int* matches) {
  std::string text = typed != nullptr ? typed : "";
  std::vector<const char*> found;
  for (int i = 1; i < console.GetTableSize(); ++i) {
    const SConsoleEntry* entry = console.GetEntry(i);
    if (entry == nullptr || !IsOffered(console, entry)) continue;
    // An empty text matches every offered name, so Tab on an empty line lists them all, unlike
    // ConsoleFindCompletion.
    if (Begins(entry->name, text.c_str(), text.size())) found.push_back(entry->name);
  }
  if (matches != nullptr) *matches = static_cast<int>(found.size());
  if (found.empty()) return text;
  if (found.size() == 1) return std::string(found[0]) + " ";
  // The characters every match shares past the typed ones.
  std::size_t shared = std::strlen(found[0]);
  for (const char* name : found) {
    // Starting at the typed length keeps shared from falling below it, so the subtraction further
    // down cannot wrap. Typed "se" with "SetMode" and "setMood" ends at 5 and gives "setMo".
    std::size_t n = text.size();
    while (n < shared && name[n] != '\0' &&
           std::tolower(static_cast<unsigned char>(name[n])) == std::tolower(static_cast<unsigned char>(found[0][n])))
      ++n;
    shared = n;
  }
  text.append(found[0] + text.size(), shared - text.size());
  console.Print("%s", "---");
  for (const char* name : found) console.Print("%s", name);
  return text;
}
