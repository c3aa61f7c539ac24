/*
 * Reads a linker map once, front to back, and fills each request with the closest symbol and
 * source line at or below its address. Load first scans the public symbols, then hands each line
 * number block to ReadLineNumbers. A block ends when the header of the next one is read, so that
 * header is parked in m_szPendingHeader for the following round; an empty one means the end of the
 * file. All text lives in fixed buffers on the stack or in the object.
 */
#include "core/errors/LinkerMap.h"

#include "core/containers/XxxFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Matches the size of m_szPendingHeader, so a header line fits there whole. Buffers passed to
// ReadLine must have this size.
constexpr int kLineSize = 1024;
constexpr char kPublicsHeader[] = "  Address         Publics by Value              Rva+Base     Lib:Object";
constexpr char kLineNumbers[] = "Line numbers for";

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A colon is not a token character, so "0001:00000040" yields the section "0001" and the offset
// "00000040".
bool IsTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The next token at or after *cursor, as a bounded copy; false when none.
bool NextToken(const char** cursor, char* token, size_t size) {
  const char* p = *cursor;
  while (*p != '\0' && !IsTokenChar(*p)) ++p;
  if (*p == '\0') return false;
  size_t n = 0;
  while (IsTokenChar(*p)) {
    // An overlong token is cut to leave room for the terminator but is still consumed whole, so
    // its tail is not taken for the next token.
    if (n + 1 < size) token[n++] = *p;
    ++p;
  }
  token[n] = '\0';
  *cursor = p;
  return true;
}

std::uint32_t Hex(const char* token) { return static_cast<std::uint32_t>(std::strtoul(token, nullptr, 16)); }

}  // namespace

int XxxMapFile::ReadChar() {
  if (m_nBufferPos == m_nBufferEnd) {
    ssize_t n;
    // A read interrupted by a signal is repeated; any other error counts as the end of the file.
    do {
      n = read(m_nFile, m_aBuffer, sizeof(m_aBuffer));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    m_nBufferPos = 0;
    m_nBufferEnd = static_cast<int>(n);
  }
  // The cast keeps a byte of 0xFF at 255, distinct from the -1 that marks the end.
  return static_cast<unsigned char>(m_aBuffer[m_nBufferPos++]);
}

bool XxxMapFile::ReadLine(char* buffer) {
  // A line up to and including its line feed; a longer line is cut: the
  // rest of it is read and dropped.
  int length = 0;
  int c = -1;
  while (length < kLineSize - 1 && (c = ReadChar()) >= 0) {
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  // A line of 1500 bytes leaves 1023 in the buffer and has the other 477 dropped here. Without
  // this the tail would come back as a line of its own.
  if (length == kLineSize - 1 && buffer[length - 1] != '\n') {
    while ((c = ReadChar()) >= 0 && c != '\n') {
    }
  }
  return length > 0;
}

int XxxMapFile::Load(const char* pszPath, SXxxMapAddressList& requests) {
  m_pRequests = &requests;
  m_szPendingHeader[0] = '\0';
  // functionName and publicOffset are left as the caller set them. An empty name accepts the first
  // symbol at or below the address; a filled one gives way only to a closer symbol.
  for (std::uint32_t i = 0; i < requests.count; ++i) {
    requests.items[i].lineOffset = 0;
    requests.items[i].sourceFile[0] = '\0';
  }
  m_nBufferPos = m_nBufferEnd = 0;
  m_nFile = pszPath != nullptr ? open(pszPath, O_RDONLY | O_CLOEXEC) : -1;
  if (m_nFile < 0) return 0;

  char line[kLineSize];
  bool inPublics = false;
  // The pending header is tested before ReadLine, so no line of the first block is consumed here.
  while (m_szPendingHeader[0] == '\0' && ReadLine(line)) {
    if (StartsWith(line, kLineNumbers)) {
      XxxCopyText(m_szPendingHeader, sizeof(m_szPendingHeader), line, std::strlen(line));
    } else if (!inPublics) {
      inPublics = StartsWith(line, kPublicsHeader);
    } else {
      const char* cursor = line;
      char sectionToken[64], offsetToken[64];
      if (!NextToken(&cursor, sectionToken, sizeof(sectionToken)) ||
          !NextToken(&cursor, offsetToken, sizeof(offsetToken))) {
        continue;
      }
      // Only decorated C++ names, which begin with a question mark, are taken; other symbols are
      // passed over.
      const char* name = std::strchr(line, '?');
      if (name == nullptr) continue;
      size_t length = std::strcspn(name, " \t\r\n");
      const std::uint32_t section = Hex(sectionToken);
      const std::uint32_t offset = Hex(offsetToken);
      for (std::uint32_t i = 0; i < requests.count; ++i) {
        SXxxMapAddress& request = requests.items[i];
        // Symbols above the address are skipped, which also keeps the unsigned subtractions below
        // from wrapping. For an address at 0x150, a symbol at 0x100 is 0x50 away and is replaced
        // by one at 0x140, only 0x10 away. At equal distance the earlier entry stays.
        if (request.section != section || request.offset < offset) continue;
        if (request.offset - offset < request.offset - request.publicOffset || request.functionName[0] == '\0') {
          request.publicOffset = offset;
          XxxCopyText(request.functionName, sizeof(request.functionName), name, length);
        }
      }
    }
  }
  while (m_szPendingHeader[0] != '\0') {
    // ReadLineNumbers clears and refills the member, so it is given a copy.
    char header[sizeof(m_szPendingHeader)];
    std::memcpy(header, m_szPendingHeader, sizeof(header));
    ReadLineNumbers(header);
  }
  int result = close(m_nFile);
  m_nFile = -1;
  return result;
}

void XxxMapFile::ReadLineNumbers(const char* pszHeader) {
  char source[256] = "Unknown Object";
  for (const char* ending : {".h)", ".c)", ".cpp)", ".inl)"}) {
    const char* end = std::strstr(pszHeader, ending);
    if (end == nullptr) continue;
    // Points at the closing parenthesis; the search then runs back to the opening one. "(a.cpp)"
    // has them at 6 and 0, which gives the 5 characters between. Without a match the name stays
    // "Unknown Object".
    const char* close = end + std::strlen(ending) - 1;
    const char* open = close;
    while (open > pszHeader && *open != '(') --open;
    if (*open == '(') XxxCopyText(source, sizeof(source), open + 1, static_cast<size_t>(close - open - 1));
    break;
  }
  // Cleared before reading, so that Load's loop stops if the file ends without another header.
  m_szPendingHeader[0] = '\0';
  char line[kLineSize];
  while (ReadLine(line)) {
    if (StartsWith(line, kLineNumbers)) {
      XxxCopyText(m_szPendingHeader, sizeof(m_szPendingHeader), line, std::strlen(line));
      return;
    }
    const char* cursor = line;
    char lineToken[64], sectionToken[64], offsetToken[64];
    // One line can hold several groups of line number, section and offset. An incomplete group at
    // the end is ignored.
    while (NextToken(&cursor, lineToken, sizeof(lineToken)) && NextToken(&cursor, sectionToken, sizeof(sectionToken)) &&
           NextToken(&cursor, offsetToken, sizeof(offsetToken))) {
      const std::uint32_t section = Hex(sectionToken);
      const std::uint32_t offset = Hex(offsetToken);
      for (std::uint32_t i = 0; i < m_pRequests->count; ++i) {
        SXxxMapAddress& request = m_pRequests->items[i];
        if (request.section != section || request.offset < offset) continue;
        // The empty name test matters for a line at offset 0: it is no closer than the reset
        // lineOffset of 0 and would otherwise be refused.
        if (request.offset - offset < request.offset - request.lineOffset || request.sourceFile[0] == '\0') {
          request.lineOffset = offset;
          // Line numbers are decimal, unlike the hexadecimal section and offset.
          request.line = static_cast<std::int32_t>(std::strtol(lineToken, nullptr, 10));
          XxxCopyText(request.sourceFile, sizeof(request.sourceFile), source, std::strlen(source));
        }
      }
    }
  }
}
