// The lobby service's line protocol, shared by the game's lobby client and
// the service (tools/lobbyd): form encoding of field values, the strict
// decoder, and the reader of one line into its verb and fields. The layout
// is described in docs/lobby.md.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

// The longest line either side reads or writes, its line feed not counted.
inline constexpr size_t kLobbyLineMax = 4096;
// The longest field name and the most fields of one line.
inline constexpr size_t kLobbyFieldNameMax = 16;
inline constexpr size_t kLobbyFieldsMax = 16;

// Result codes of the service ("ERR <code> <text>").
inline constexpr DWORD kLobbyErrUnknownVerb = 0x8004A040u;
inline constexpr DWORD kLobbyErrBadEncoding = 0x8004A041u;
inline constexpr DWORD kLobbyErrLineTooLong = 0x8004A042u;
inline constexpr DWORD kLobbyErrNotLoggedIn = 0x8004A043u;
inline constexpr DWORD kLobbyErrLoginFailed = 0x8004A044u;
inline constexpr DWORD kLobbyErrAccountExists = 0x8004A045u;
inline constexpr DWORD kLobbyErrTooManyRequests = 0x8004A046u;
inline constexpr DWORD kLobbyErrBadField = 0x8004A047u;
inline constexpr DWORD kLobbyErrNoCreate = 0x8004A048u;
inline constexpr DWORD kLobbyErrStore = 0x8004A049u;
inline constexpr DWORD kLobbyErrAlreadyLoggedIn = 0x8004A04Au;
// PRESENCE of a profile id no account has.
inline constexpr DWORD kLobbyErrNoPlayer = 0x8004A04Du;
// The account may not log on again (disabled): the client stops retrying.
inline constexpr DWORD kLobbyErrNoRelogon = 0x8004A02Eu;
// The login's field checks of an account creation.
inline constexpr DWORD kLobbyErrBadEmail = 0x8004A023u;
inline constexpr DWORD kLobbyErrShortPassword = 0x8004A024u;

// The field sizes both sides hold to (bytes).
inline constexpr size_t kLobbyNickMax = 30;
inline constexpr size_t kLobbyEmailMax = 50;
inline constexpr size_t kLobbyPasswordMax = 30;
inline constexpr size_t kLobbyCountryMax = 2;
inline constexpr size_t kLobbyStatusTextMax = 127;
inline constexpr size_t kLobbyTokenHex = 32;
// The lobby's rooms: at most this many, names of at most this many bytes
// (so that the whole list, form-encoded, fits one line).
inline constexpr size_t kLobbyRoomsMax = 24;
inline constexpr size_t kLobbyRoomNameMax = 40;
// The longest friend message or request text (bytes).
inline constexpr size_t kLobbyFriendTextMax = 1023;
// The chat server's password a session is handed.
inline constexpr size_t kLobbyChatPasswordMax = 64;

// Letters and digits stay, a blank becomes "+", every other byte "%" and
// two lower-case hexadecimal digits.
std::string FormEncode(const std::string& text);
// The reverse: "+" a blank, "%" and two hexadecimal digits (either case)
// their byte. False, out untouched, for a "%" without two hexadecimal
// digits after it.
bool FormDecode(const std::string& text, std::string& out);

using SLobbyFields = std::vector<std::pair<std::string, std::string>>;

struct SLobbyLine {
  // "OK", "ERR", "EV" or a request's verb.
  std::string strVerb;
  // The answer's or event's name ("OK LOGIN ..."), or an error's code.
  std::string strName;
  SLobbyFields fields;
  // An error's text.
  std::string strText;
  // The decoded value of a field, or null.
  const std::string* Field(const char* name) const;
};

// One request line (its line feed removed): a verb of 1-16 upper-case
// letters, then optionally a blank and the form body "name=value&..." with
// names of 1-16 lower-case letters, digits or "_", each once, at most 16.
// 0, or kLobbyErrLineTooLong, kLobbyErrBadEncoding.
DWORD ParseLobbyRequest(const std::string& line, SLobbyLine& out);
// One line the service sends: "OK <NAME>[ body]", "EV <NAME>[ body]" or
// "ERR <8 hex digits> <text>". 0, or kLobbyErrLineTooLong,
// kLobbyErrBadEncoding.
DWORD ParseLobbyAnswer(const std::string& line, SLobbyLine& out);
// A verb or name with its fields as one line (no line feed).
std::string FormatLobbyLine(const std::string& verb, const SLobbyFields& fields);
std::string FormatLobbyOk(const std::string& name, const SLobbyFields& fields);
std::string FormatLobbyError(DWORD code, const std::string& text);
// The text with bytes below 0x20 (and 0x7F) removed.
std::string LobbyPlainText(const std::string& text);
