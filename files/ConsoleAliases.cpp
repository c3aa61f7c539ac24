// Aliases: named pieces of console text that run when their name is typed.
#include <strings.h>

#include <cstring>

#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/Console.h"
#include "files/ConsoleBuiltins.h"
#include "platform/win32/Win32Error.h"

namespace {

constexpr int kAliasAllocLine = 4840;


}  // namespace

// One block holds the header, the text and, with copyName, the name, so a single XxxFree releases
// everything. Without copyName the entry keeps the caller's pointer, which must stay valid as long
// as the alias. An empty text goes to RemoveAlias and so fails with CONSOLE_E_NOTFOUND when no
// such alias exists.
DWORD CConsole::SetAliasText(const char* name, const char* text, bool copyName) {
  if (name == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  if (!IsValidName(name)) return ConsoleFail(CONSOLE_E_BADNAME);
  if (text == nullptr || text[0] == '\0') return RemoveAlias(name);
  const int existing = FindEntry(name, CONSOLE_ENTRY_ALIAS);
  SConsoleAlias* old = existing != 0 ? static_cast<SConsoleAlias*>(m_ppEntries[existing]) : nullptr;
  if (old != nullptr && strcasecmp(old->text, text) == 0) return 0;
  if (existing == 0 && FindAnyEntry(name) != 0) return ConsoleFail(CONSOLE_E_NAMEUSED);

  // Either text may lie in the block that is about to be reused or freed.
  CXxxString nameCopy;
  CXxxString textCopy;
  try {
    nameCopy = name;
    textCopy = text;
  } catch (CXxxException&) {
    return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  }
  const std::size_t textSize = static_cast<std::size_t>(textCopy.GetLength()) + 1;
  const std::size_t nameSize = copyName ? static_cast<std::size_t>(nameCopy.GetLength()) + 1 : 0;
  // Both sizes count the closing zero: text "quit" with the copied name "q" needs 5 + 2 bytes
  // after the header, the name starting 5 bytes behind the text.
  const std::size_t needed = sizeof(SConsoleAlias) + textSize + nameSize;
  SConsoleAlias* alias = old;
  // A block that is large enough is refilled in place and keeps its blockSize, so a shorter text
  // does not give up the room for a later longer one.
  if (alias == nullptr || alias->blockSize < needed) {
    void* block = nullptr;
    try {
      block = XxxAlloc(static_cast<DWORD>(needed), XXX_ALLOC_ZEROFILL, "", kAliasAllocLine, nullptr, nullptr);
    } catch (CXxxException&) {
      return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
    }
    alias = new (block) SConsoleAlias{};
    alias->blockSize = static_cast<DWORD>(needed);
  }
  char* texts = reinterpret_cast<char*>(alias) + sizeof(SConsoleAlias);
  alias->kind = CONSOLE_ENTRY_ALIAS;
  alias->flags = 0;
  alias->text = texts;
  std::memcpy(texts, textCopy.GetText(), textSize);
  if (copyName) {
    std::memcpy(texts + textSize, nameCopy.GetText(), nameSize);
    alias->name = texts + textSize;
  } else {
    alias->name = name;
  }
  if (alias != old) {
    if (old != nullptr) {
      // The new block takes over the old one's slot before the old one is freed, so the index
      // stays the same and no count changes.
      m_ppEntries[existing] = alias;
      XxxFree(old);
    } else if (AddEntry(alias) == 0) {
      XxxFree(alias);
      return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
    } else {
      ++m_nAliases;
    }
  }
  return XXX_OK;
}

// The formatted text is copied but name is kept as a pointer, so it must outlive the alias. A
// format that yields an empty text removes the alias.
DWORD CConsole::SetAlias(const char* name, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
  return SetAliasText(name, m_szFormat, false);
}

// The answer points into the alias's own block: setting the alias again may overwrite or free it,
// and removing the alias frees it.
const char* CConsole::GetAlias(const char* name) {
  if (name == nullptr) {
    SetLastError(CONSOLE_E_BADARG);
    return nullptr;
  }
  const int index = FindEntry(name, CONSOLE_ENTRY_ALIAS);
  if (index == 0) {
    SetLastError(CONSOLE_E_NOTFOUND);
    return nullptr;
  }
  return static_cast<SConsoleAlias*>(m_ppEntries[index])->text;
}

DWORD CConsole::RemoveAlias(const char* name) {
  const int index = name != nullptr ? FindEntry(name, CONSOLE_ENTRY_ALIAS) : 0;
  if (index == 0) return ConsoleFail(CONSOLE_E_NOTFOUND);
  XxxFree(m_ppEntries[index]);
  // The slot stays empty and later entries keep their indexes, which is why the table walks test
  // for null.
  m_ppEntries[index] = nullptr;
  --m_nEntries;
  --m_nAliases;
  return 0;
}

DWORD CConsoleBuiltins::Alias(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  if (argc < 2) {
    console->Print("Usage: Alias <name> [<command>]");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  if (argc == 2) {
    const int index = console->FindEntry(argv[1], CONSOLE_ENTRY_ALIAS);
    if (index == 0) {
      console->Print("Usage: Alias <name> [command]");
      return ConsoleFail(CONSOLE_E_BADARG);
    }
    auto* alias = static_cast<SConsoleAlias*>(console->m_ppEntries[index]);
    console->Print("\"%s\" is:\"%s\"", alias->name, alias->text);
    return XXX_OK;
  }
  // argv points into the parser's token buffer, which the next statement overwrites, so the name
  // has to be copied. Words after argv[2] are ignored; a text with blanks must be one quoted word,
  // as in alias q "say hi".
  const DWORD result = console->SetAliasText(argv[1], argv[2], true);
  if (XxxFailed(result)) {
    console->PrintErrorText(result);
    return result;
  }
  return XXX_OK;
}

DWORD CConsoleBuiltins::UnaliasAll(int, const char**, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  // Index 0 means "not found" in the lookups, so the walk starts at 1. Both counts drop per alias,
  // as in RemoveAlias.
  for (int i = 1; i < console->m_nTableSize; ++i) {
    SConsoleEntry* e = console->m_ppEntries[i];
    if (e == nullptr || e->kind != CONSOLE_ENTRY_ALIAS) continue;
    XxxFree(e);
    console->m_ppEntries[i] = nullptr;
    --console->m_nEntries;
    --console->m_nAliases;
  }
  return 0;
}

DWORD CConsoleBuiltins::AliasList(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  const char* pattern = argc >= 2 ? argv[1] : nullptr;
  int listed = 0;
  for (int i = 1; i < console->m_nTableSize; ++i) {
    SConsoleEntry* e = console->m_ppEntries[i];
    if (e == nullptr || e->kind != CONSOLE_ENTRY_ALIAS) continue;
    if (pattern != nullptr && !ConsoleNameMatches(e->name, pattern)) continue;
    console->Print(" %s \"%s\"", e->name, static_cast<SConsoleAlias*>(e)->text);
    ++listed;
  }
  // A further word after the pattern suppresses the closing count; the matching aliases are still
  // listed.
  if (argc <= 2) {
    if (listed == 1) {
      console->Print("1 alias");
    } else {
      console->Print("%d aliases", listed);
    }
  }
  return 0;
}
