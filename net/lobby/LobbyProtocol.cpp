/*
 * Turns one line of the lobby protocol into a verb, a name and decoded fields, and builds such
 * lines from the same parts. Reading goes from the size check to the split at the first blank and
 * on to the form body, where a pair is kept only after its name and value have passed; the first
 * violation ends the parse with a code. Writing encodes values so that the decoder gives back the
 * same bytes. No state is kept between calls.
 */
#include "net/lobby/LobbyProtocol.h"

#include <cstdio>

namespace {

int LobbyHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool LobbyIsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool LobbyIsVerb(const std::string& text) {
  if (text.empty() || text.size() > kLobbyFieldNameMax) return false;
  for (char c : text)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

bool LobbyIsFieldName(const std::string& text) {
  if (text.empty() || text.size() > kLobbyFieldNameMax) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Pairs are appended as they pass, so after an error the earlier ones are still in fields and the
// code must be looked at first. An empty pair is refused: "a=1&" fails on the nothing after its
// last "&".
DWORD LobbyParseBody(const std::string& body, SLobbyFields& fields) {
  fields.clear();
  // Reached when a line ends with the blank after its verb; without that blank the same verb
  // parses.
  if (body.empty()) return kLobbyErrBadEncoding;
  size_t start = 0;
  for (;;) {
    const size_t end = body.find('&', start);
    const std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) return kLobbyErrBadEncoding;
    const std::string name = pair.substr(0, equals);
    std::string value;
    // The split was at the first "=", so "a=b=c" leaves "b=c" as the value, which FormDecode
    // refuses.
    if (!LobbyIsFieldName(name) || !FormDecode(pair.substr(equals + 1), value)) return kLobbyErrBadEncoding;
    for (const auto& field : fields)
      if (field.first == name) return kLobbyErrBadEncoding;
    if (fields.size() >= kLobbyFieldsMax) return kLobbyErrBadEncoding;
    fields.emplace_back(name, std::move(value));
    if (end == std::string::npos) return 0;
    start = end + 1;
  }
}

DWORD LobbyParseVerbAndBody(const std::string& line, std::string& verb, SLobbyFields& fields) {
  const size_t blank = line.find(' ');
  verb = line.substr(0, blank);
  fields.clear();
  if (!LobbyIsVerb(verb)) return kLobbyErrBadEncoding;
  if (blank == std::string::npos) return 0;
  return LobbyParseBody(line.substr(blank + 1), fields);
}

}  // namespace

std::string FormEncode(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (LobbyIsAlnum(c)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      // Unsigned first, or a byte from 0x80 up could give a negative index. 0xE9 splits into 14
      // and 9, written "%e9".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

bool FormDecode(const std::string& text, std::string& out) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: "%41" passes, as 2 < 3, and gives 4 * 16 + 1 = 65,
      // an "A"; "%4" fails, as 2 >= 2.
      if (i + 2 >= text.size()) return false;
      const int high = LobbyHexDigit(text[i + 1]);
      const int low = LobbyHexDigit(text[i + 2]);
      if (high < 0 || low < 0) return false;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '&' || c == '=' || static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      // What the encoder never writes.
      return false;
    } else {
      decoded += c;
    }
  }
  out = std::move(decoded);
  return true;
}

// The parser refuses repeated names, so in a parsed line the first match is the only one. The
// pointer goes stale when the line's fields change.
const std::string* SLobbyLine::Field(const char* name) const {
  for (const auto& field : fields)
    if (field.first == name) return &field.second;
  return nullptr;
}

DWORD ParseLobbyRequest(const std::string& line, SLobbyLine& out) {
  out = SLobbyLine{};
  if (line.size() > kLobbyLineMax) return kLobbyErrLineTooLong;
  return LobbyParseVerbAndBody(line, out.strVerb, out.fields);
}

DWORD ParseLobbyAnswer(const std::string& line, SLobbyLine& out) {
  out = SLobbyLine{};
  if (line.size() > kLobbyLineMax) return kLobbyErrLineTooLong;
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return kLobbyErrBadEncoding;
  const std::string kind = line.substr(0, blank);
  const std::string rest = line.substr(blank + 1);
  if (kind == "ERR") {
    const size_t second = rest.find(' ');
    const std::string code = rest.substr(0, second);
    // The text after the code may be missing, and it is plain text, not form-encoded.
    if (code.size() != 8) return kLobbyErrBadEncoding;
    for (char c : code)
      if (LobbyHexDigit(c) < 0) return kLobbyErrBadEncoding;
    out.strVerb = kind;
    out.strName = code;
    out.strText = second == std::string::npos ? "" : LobbyPlainText(rest.substr(second + 1));
    return 0;
  }
  if (kind != "OK" && kind != "EV") return kLobbyErrBadEncoding;
  std::string name;
  SLobbyFields fields;
  // Parsed into locals, so that a bad body leaves out empty.
  const DWORD code = LobbyParseVerbAndBody(rest, name, fields);
  if (code != 0) return code;
  out.strVerb = kind;
  out.strName = std::move(name);
  out.fields = std::move(fields);
  return 0;
}

// Names and length are not checked here; keeping to the reader's limits is up to the caller.
// Fields a = "x y" and b = "1" give "VERB a=x+y&b=1".
std::string FormatLobbyLine(const std::string& verb, const SLobbyFields& fields) {
  std::string line = verb;
  for (size_t i = 0; i < fields.size(); ++i) {
    line += i == 0 ? ' ' : '&';
    line += fields[i].first;
    line += '=';
    line += FormEncode(fields[i].second);
  }
  return line;
}

std::string FormatLobbyOk(const std::string& name, const SLobbyFields& fields) {
  return "OK " + FormatLobbyLine(name, fields);
}

std::string FormatLobbyError(DWORD code, const std::string& text) {
  char head[16];
  // The padding to eight digits matters: ParseLobbyAnswer refuses a code of another length.
  std::snprintf(head, sizeof(head), "%08X", static_cast<unsigned>(code));
  return std::string("ERR ") + head + " " + LobbyPlainText(text);
}

std::string LobbyPlainText(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}
