// The console's statement parser, the text-running operations and script
// files: "Exec" and "SaveConfig".
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/system/Paths.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxFormat.h"
#include "files/AtomicFile.h"
#include "files/Console.h"
#include "files/ConsoleBuiltins.h"
#include "files/FileUtils.h"
#include "platform/win32/Win32Error.h"

namespace {


bool IsWhite(unsigned char c) { return c >= 1 && c <= 32; }

// How a pass over a script text ended.
enum class EScanEnd { Done, StatementTooLong, LineTooLong, Unterminated };

// One pass over a script text (Algorithms of the console's statement
// syntax). onStatement (argc, argv) runs each statement and answers its
// result; onLine (first, end) is called once for every run of physical
// lines that ends a statement, after they were measured. With measureLines
// false the physical-line limit is off. Inside a word opened by \" (at a
// place where a quote may open) the pairs \\ \" \n \r \t stand for a
// backslash, a quote, a line feed, a carriage return and a tab, and the
// next plain quote ends the word: the form "SaveConfig" writes any text in.
template <class FStatement, class FLine>
DWORD ScanScript(const char* t, bool measureLines, EScanEnd* end, FStatement onStatement, FLine onLine) {
  char tokens[CONSOLE_TOKEN_SIZE];
  const char* argv[CONSOLE_MAX_ARGS + 1];
  int argc = 0;
  int q = 0;
  int firstUnechoed = 0;
  bool inLine = false, inBlock = false, inQuotes = false, escaped = false;
  DWORD result = XXX_OK;
  *end = EScanEnd::Done;

  auto stop = [&](EScanEnd why) {
    *end = why;
    return CONSOLE_E_BADARG;
  };
  auto startArgument = [&]() {
    if (argc >= CONSOLE_MAX_ARGS) return false;
    argv[argc++] = tokens + q;
    return true;
  };
  auto storeWordByte = [&](char c) {
    if (q >= CONSOLE_TOKEN_SIZE - 1) return false;
    tokens[q++] = c;
    return true;
  };
  auto storeZero = [&]() {
    if (q < CONSOLE_TOKEN_SIZE) tokens[q++] = '\0';
  };

  for (int i = 0;; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    const unsigned char prev = i > 0 ? static_cast<unsigned char>(t[i - 1]) : 0;
    const unsigned char next = c != 0 ? static_cast<unsigned char>(t[i + 1]) : 0;
    bool endStatement = false;
    if (inQuotes && escaped) {
      if (c == 0) return stop(EScanEnd::Unterminated);
      if (c == '"') {
        storeZero();
        inQuotes = escaped = false;
        continue;
      }
      char byte = static_cast<char>(c);
      if (c == '\\' && (next == '\\' || next == '"' || next == 'n' || next == 'r' || next == 't')) {
        byte = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : static_cast<char>(next);
        ++i;
      }
      if (!storeWordByte(byte)) return stop(EScanEnd::StatementTooLong);
      continue;
    }
    if (c == '\n' && inLine && prev != '\\') inLine = false;
    if (c == '/' && !inQuotes) {
      if (inBlock) {
        if (prev == '*') inBlock = false;
        continue;
      }
      if (inLine) continue;
      if (next == '*' || next == '/') {
        (next == '*' ? inBlock : inLine) = true;
        continue;
      }
    }
    if (inBlock || inLine) {
      if (c != 0) continue;
      endStatement = true;
    } else if (c == 0 || (!inQuotes && (c == '\n' || c == ';'))) {
      endStatement = true;
    } else if (IsWhite(c)) {
      if (inQuotes) {
        if (prev == '"' && !startArgument()) return stop(EScanEnd::StatementTooLong);
        if (!storeWordByte(static_cast<char>(c))) return stop(EScanEnd::StatementTooLong);
      } else if (i > 0 && !IsWhite(prev) && prev != ';') {
        storeZero();
      }
    } else if (inQuotes) {
      if (prev == '"' && (i == 1 || IsWhite(static_cast<unsigned char>(t[i - 2]))) && !startArgument()) {
        return stop(EScanEnd::StatementTooLong);
      }
      if (c == '"' && (next == 0 || IsWhite(next))) {
        inQuotes = false;
        storeZero();
      } else if (!storeWordByte(static_cast<char>(c))) {
        return stop(EScanEnd::StatementTooLong);
      }
    } else if (c == '"' && (i == 0 || IsWhite(prev))) {
      inQuotes = true;
    } else if (c == '\\' && next == '"' && (i == 0 || IsWhite(prev))) {
      if (!startArgument()) return stop(EScanEnd::StatementTooLong);
      inQuotes = escaped = true;
      ++i;
    } else {
      if ((i == 0 || IsWhite(prev) || prev == ';') && !startArgument()) return stop(EScanEnd::StatementTooLong);
      if (!storeWordByte(static_cast<char>(c))) return stop(EScanEnd::StatementTooLong);
    }
    if (!endStatement) continue;

    if (c == 0 && inQuotes) return stop(EScanEnd::Unterminated);
    if (argc == 0) {
      firstUnechoed = i + 1;
    } else {
      if (i >= firstUnechoed && measureLines) {
        int lineEnd = i;
        while (t[lineEnd] != '\0' && t[lineEnd] != '\n') ++lineEnd;
        if (lineEnd - firstUnechoed > CONSOLE_MAX_LINE) return stop(EScanEnd::LineTooLong);
        onLine(firstUnechoed, lineEnd);
        firstUnechoed = lineEnd + 1;
      }
      storeZero();
      argv[argc] = nullptr;
      const DWORD r = onStatement(argc, argv);
      if (XxxFailed(r)) result = r;
      inQuotes = escaped = false;
      argc = 0;
      q = 0;
    }
    if (c == 0) return result;
  }
}

// Whether the line parses to exactly the given words, one statement.
bool ParsesTo(const char* line, const char* const* words, int count) {
  int statements = 0;
  bool same = false;
  EScanEnd end;
  ScanScript(
      line, true, &end,
      [&](int argc, const char** argv) {
        ++statements;
        same = argc == count;
        for (int k = 0; same && k < argc; ++k) same = std::strcmp(argv[k], words[k]) == 0;
        return XXX_OK;
      },
      [](int, int) {});
  return end == EScanEnd::Done && statements == 1 && same;
}

// The word in the escaped form: \" ... " with \\ \" \n \r for the
// characters that would end or split it.
std::string EscapedWord(const char* text) {
  std::string out = "\\\"";
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += *p; break;
    }
  }
  return out + "\"";
}

// Appends the statement made of the words to out when it reads back to the
// same words: each word after the first in quotes, or in the escaped form
// when the quotes would not hold it. False when neither form reads back.
bool AppendStatement(std::string& out, const char* const* words, int count, bool quoteSecond) {
  for (int form = 0; form < 2; ++form) {
    std::string line = words[0];
    for (int k = 1; k < count; ++k) {
      line += ' ';
      if (form == 1) {
        line += EscapedWord(words[k]);
      } else if (k == 1 && !quoteSecond) {
        line += words[k];
      } else {
        line += '"';
        line += words[k];
        line += '"';
      }
    }
    line += "\r\n";
    if (ParsesTo(line.c_str(), words, count)) {
      out += line;
      return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Running text

DWORD CConsole::ExecuteScript(const char* text, const char* echoText, int echoLength, bool checked, bool echo) {
  if (text == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  if (text[0] == '\0') return 0;
  if (m_nNesting == 0) {
    m_nNestedRuns = 0;
    m_bNestingRefused = false;
  }
  if (m_nNesting >= CONSOLE_MAX_NESTING || (m_nNesting > 0 && ++m_nNestedRuns > CONSOLE_MAX_NESTED_RUNS)) {
    // A text that runs itself is refused at every level it reached; the
    // user hears of it once per outermost text.
    if (!m_bNestingRefused) PrintErrorText(CONSOLE_E_BADARG);
    m_bNestingRefused = true;
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  // Handlers may run text of their own and reuse the buffer this came from.
  CXxxString copy;
  try {
    copy = text;
  } catch (CXxxException&) {
    return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  }
  const char* t = copy.GetText();
  const bool measure = echoText == nullptr || echoText[0] != '\0';
  ++m_nNesting;
  EScanEnd end;
  const DWORD result = ScanScript(
      t, measure, &end, [&](int argc, const char** argv) { return RunCommand(argc, argv, checked); },
      [&](int first, int lineEnd) {
        if (!echo) return;
        if (echoText == nullptr) {
          CXxxString line(">");
          line.Append(t + first, lineEnd - first + (t[lineEnd] == '\n' ? 1 : 0));
          PrintText(line.GetText());
          return;
        }
        int n = lineEnd - first + 1;
        if (echoLength - 1 < n) n = echoLength - 1;
        if (n > 0) PrintText(CXxxString(echoText, static_cast<int>(strnlen(echoText, n))).GetText());
      });
  --m_nNesting;
  if (end != EScanEnd::Done) PrintErrorText(result);
  if (XxxFailed(result)) SetLastError(result);
  return result;
}

DWORD CConsole::RunText(const char* text, bool checked) { return ExecuteScript(text, nullptr, 0, checked, false); }

DWORD CConsole::ExecuteAsUser(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
  return RunText(m_szFormat, true);
}

DWORD CConsole::Execute(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
  return RunText(m_szFormat, false);
}

// ---------------------------------------------------------------------------
// Script files

void CConsole::ResolveScriptPath(char* out, int size, const char* path) const {
  if (out == nullptr || size <= 0) return;
  if (path == nullptr) path = "";
  if (XxxPathFileName(path) == path) {
    XxxSnprintf(out, static_cast<std::size_t>(size), "%s\\%s", m_strScriptFolder.GetText(), path);
  } else if (path[0] == '.') {
    XxxSnprintf(out, static_cast<std::size_t>(size), "%s", XxxPathMakeAbsolute(path, m_strScriptFolder).GetText());
  } else {
    XxxSnprintf(out, static_cast<std::size_t>(size), "%s", path);
  }
  if (XxxPathExtension(out) == nullptr) XxxPathReplaceExtension(out, size, "con");
}

namespace {

// The canonical host path of an existing file or folder, or empty.
std::string CanonicalHostPath(const char* path) {
  if (path == nullptr || path[0] == '\0') return std::string();
  char resolved[PATH_MAX];
  if (realpath(XxxHostPath(path).c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

bool LiesBelow(const std::string& file, const std::string& folder) {
  if (folder.empty() || file.size() <= folder.size()) return false;
  if (folder == "/") return true;
  return file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/';
}

}  // namespace

DWORD CConsole::ExecFile(const char* path) {
  char resolved[CONSOLE_PATH_SIZE];
  ResolveScriptPath(resolved, sizeof(resolved), path);
  // Scripts run only from the save folder (the script folder) and the data
  // folder, never from wherever a path names.
  const std::string file = CanonicalHostPath(resolved);
  if (file.empty() ||
      !(LiesBelow(file, CanonicalHostPath(m_strScriptFolder)) || LiesBelow(file, CanonicalHostPath(m_strDataFolder)))) {
    Print("Exec: Cannot open file!");
    return ConsoleFail(CONSOLE_E_OPEN);
  }
  FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) {
    Print("Exec: Cannot open file!");
    return ConsoleFail(CONSOLE_E_OPEN);
  }
  std::string data;
  char chunk[4096];
  std::size_t n = 0;
  bool outOfMemory = false;
  try {
    while ((n = std::fread(chunk, 1, sizeof(chunk), stream)) > 0) data.append(chunk, n);
  } catch (std::bad_alloc&) {
    outOfMemory = true;
  }
  const bool readError = std::ferror(stream) != 0;
  std::fclose(stream);
  if (outOfMemory) {
    Print("Exec: Out of memory!");
    return ConsoleFail(CONSOLE_E_OUTOFMEMORY);
  }
  if (readError) {
    Print("Exec: Read error!");
    return ConsoleFail(CONSOLE_E_READ);
  }
  if (data.empty()) return 0;
  ++m_nScriptDepth;
  const DWORD result = ExecuteScript(data.c_str(), nullptr, 0, true, false);
  --m_nScriptDepth;
  return result;
}

PFN_CONSOLEREADRESOURCE g_pfnConsoleReadResource = nullptr;

DWORD CConsole::ExecFileFromArchive(CResourceSource* source, const char* format, ...) {
  if (source == nullptr || format == nullptr) return ConsoleFail(CONSOLE_E_BADARG);
  char path[CONSOLE_PATH_SIZE];
  va_list args;
  va_start(args, format);
  XxxVsnprintf(path, sizeof(path), format, args);
  va_end(args);
  char resolved[CONSOLE_PATH_SIZE];
  ResolveScriptPath(resolved, sizeof(resolved), path);
  if (g_pfnConsoleReadResource == nullptr) return ConsoleFail(XXX_E_WIN32_ACCESSDENIED);
  std::string text;
  const DWORD read = g_pfnConsoleReadResource(source, resolved, &text);
  if (read != 0) return ConsoleFail(read);
  if (text.empty()) return 0;
  ++m_nScriptDepth;
  const DWORD result = ExecuteScript(text.c_str(), nullptr, 0, true, false);
  --m_nScriptDepth;
  return result;
}

void CConsole::WriteConfig(CXxxString& text, bool systemOnly) {
  std::string out = "//\r\n// Generated config script\r\n//\r\n";
  if (!systemOnly) {
    out += "\r\n// key binds:";
    for (CBindGroup* group : m_AllGroups) {
      bool first = true;
      for (DWORD key = 0; key < KEY_CODE_COUNT; ++key) {
        for (SKeyBinding* b = group->GetFirstBinding(key); b != nullptr; b = b->pNext) {
          if ((b->dwFlags & BIND_DEFAULT) != 0) continue;
          if (first) out += "\r\n";
          first = false;
          char name[256];
          KeyToName(key, b->dwFlags, name);
          const char* words[4] = {"bind", name, group->GetName(), b->strText.GetText()};
          if (!AppendStatement(out, words, 4, std::strchr(name, ' ') != nullptr)) {
            Print("SaveConfig: binding of \"%s\" cannot be saved", name);
          }
        }
      }
    }
  }
  out += "\r\n// variables:\r\n";
  auto writeVariable = [&](int index) {
    SConsoleEntry* e = GetEntry(index);
    if (e == nullptr || e->kind != CONSOLE_ENTRY_VARIABLE) return;
    auto* v = static_cast<SConsoleVariable*>(e);
    if ((v->flags & CONSOLE_FLAG_NOARCHIVE) != 0) return;
    if (((v->flags & CONSOLE_FLAG_SYSTEM) != 0) != systemOnly) return;
    if ((v->flags & CONSOLE_FLAG_HIDDEN) != 0 && std::strcmp(v->currentText, v->defaultText) == 0) return;
    const char* words[3] = {"set", v->name, v->currentText};
    if (!AppendStatement(out, words, 3, false)) Print("SaveConfig: value of \"%s\" cannot be saved", v->name);
  };
  writeVariable(m_nTesterSwitch);
  writeVariable(m_nDeveloperSwitch);
  for (int i = 1; i < m_nTableSize; ++i) {
    if (i != m_nTesterSwitch && i != m_nDeveloperSwitch) writeVariable(i);
  }
  if (!systemOnly) {
    out += "\r\n// aliases:\r\nunaliasall\r\n";
    for (int i = 1; i < m_nTableSize; ++i) {
      SConsoleEntry* e = m_ppEntries[i];
      if (e == nullptr || e->kind != CONSOLE_ENTRY_ALIAS) continue;
      const char* words[3] = {"alias", e->name, static_cast<SConsoleAlias*>(e)->text};
      if (!AppendStatement(out, words, 3, false)) Print("SaveConfig: alias \"%s\" cannot be saved", e->name);
    }
  }
  text.Assign(out.data(), static_cast<int>(out.size()));
}

DWORD CConsole::SaveConfig(const char* path, bool systemOnly) {
  char target[CONSOLE_PATH_SIZE];
  ResolveScriptPath(target, sizeof(target), path);
  // The script goes to a temporary file beside the target, which replaces
  // the old script in one rename once it is whole and on disk; on any
  // failure the old script stays and the temporary file is removed.
  CAtomicFile file(target);
  CVrnFileException error;
  if (file.TryOpen(error)) {
    char folder[CONSOLE_PATH_SIZE];
    XxxSnprintf(folder, sizeof(folder), "%s", target);
    XxxPathRemoveFileName(folder);
    if (XxxFailed(XxxCreatePath(folder))) return ConsoleFail(CONSOLE_E_CREATEPATH);
    if (file.TryOpen(error)) return ConsoleFail(CONSOLE_E_OPEN);
  }
  try {
    CXxxString text;
    WriteConfig(text, systemOnly);
    file.GetStream()->Write(text.GetText(), text.GetLength());
    file.Commit();
  } catch (CXxxException&) {
    return ConsoleFail(CONSOLE_E_WRITE);
  }
  return 0;
}

DWORD CConsoleBuiltins::Exec(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  if (argc < 2) {
    console->Print("Usage: Exec <path>");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  return console->ExecFile(argv[1]);
}

DWORD CConsoleBuiltins::SaveConfig(int argc, const char** argv, void* userData) {
  auto* console = static_cast<CConsole*>(userData);
  if (argc < 2) {
    console->Print("Usage: SaveConfig [{-s|/s}] <path>");
    return ConsoleFail(CONSOLE_E_BADARG);
  }
  const bool systemOnly = argc >= 3 && (std::strcmp(argv[1], "-s") == 0 || std::strcmp(argv[1], "/s") == 0);
  return console->SaveConfig(systemOnly ? argv[2] : argv[1], systemOnly);
}
