// The statistics web service: form bodies posted to its pages over HTTPS
// (libcurl on one worker thread), with the lobby session's token as the
// "session" cookie and the certificate checked against inet_CaFile and the
// server's name. A web query registers itself when it is made and gets the
// next query id; its answer comes back line by line through its reply-line
// event from the per-frame step (WebQueryThink, run by the lobby's Think),
// and then its done event. Destroying a query unregisters it: an answer
// that arrives later is dropped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "net/lobby/LobbyProtocol.h"
#include "platform/win32/Win32Types.h"

namespace NGameNet {

// The largest answer taken (bytes); a larger one fails whole.
inline constexpr size_t kWebReplyMax = 64 * 1024;
// The longest reply line; a longer one is dropped.
inline constexpr size_t kWebReplyLineMax = kLobbyLineMax;
// The longest form body posted (the service takes no more).
inline constexpr size_t kWebBodyMax = kLobbyLineMax;
// The longest page name ("_clan.asp" and the like).
inline constexpr size_t kWebPageMax = 32;

// The web service could not be reached or did not answer in time, or its
// certificate did not check.
inline constexpr DWORD kWebErrTransport = 0x8004A050u;
// The answer was larger than kWebReplyMax.
inline constexpr DWORD kWebErrTooLarge = 0x8004A051u;
// A page name that is not a plain "name.asp", or a body over kWebBodyMax.
inline constexpr DWORD kWebErrBadRequest = 0x8004A052u;
// The service answered with an HTTP status other than 2xx (its lines are
// still delivered: they carry its "error<...>" line).
inline constexpr DWORD kWebErrRefused = 0x8004A053u;

class CWebQuery {
 public:
  CWebQuery();
  ~CWebQuery();
  CWebQuery(const CWebQuery&) = delete;
  CWebQuery& operator=(const CWebQuery&) = delete;

  DWORD GetId() const { return m_dwId; }
  // Whether an answer is still awaited.
  bool IsPending() const { return m_iPending > 0; }

  // (query id, line without its line end).
  CEventSinkList<INT, DWORD, const char*> m_OnReplyLine;
  // (query id, result code): 0 after a 2xx answer's lines, else one of the
  // kWebErr codes (or kLobbyNotConnected when the post could not start).
  CEventSinkList<INT, DWORD, DWORD> m_OnDone;

 private:
  friend DWORD WebPostRequest(CWebQuery& query, const char* page, const char* body);
  friend void WebQueryDeliver(DWORD id, long status, DWORD code, const std::string& body);
  friend void WebServiceShutdown();
  DWORD m_dwId = 0;
  int m_iPending = 0;
};

// Posts the form body to the page under the query's id: 0 when the post is
// on its way (the answer comes through the query's events), else
// kWebErrBadRequest, or kLobbyNotConnected without a logged-in online lobby
// or without an "https://" address in inet_WebServer. Nothing is sent then.
DWORD WebPostRequest(CWebQuery& query, const char* page, const char* body);

// The per-frame step: delivers the answers that arrived.
void WebQueryThink();
// Delivers one answer to the query of that id (none: dropped): with code 0
// the body is split into reply lines (SplitWebReply), each raised, then the
// done event with 0 for a 2xx status and kWebErrRefused for another;
// with a code the done event alone. The worker's answers come here; the
// fuzz target feeds it.
void WebQueryDeliver(DWORD id, long status, DWORD code, const std::string& body);
// Stops the worker (a transfer under way is abandoned) and drops every
// answer not yet delivered; the next post starts it again.
void WebServiceShutdown();
// How many posts the worker still holds or runs (tests).
size_t WebServiceBacklog();

// An answer's body as reply lines: split at line feeds, a carriage return
// before one removed, empty lines skipped, bytes below 0x20 and 0x7F
// removed, and a line longer than kWebReplyLineMax dropped (the count of
// dropped lines is returned through dropped when given).
std::vector<std::string> SplitWebReply(const std::string& body, size_t* dropped = nullptr);

}  // namespace NGameNet
