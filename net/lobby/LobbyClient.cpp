/*
 * Keeps a player's session with an online lobby service over a line-based TLS connection. A worker
 * thread owns the socket and trades text lines and connection outcomes with the lobby object
 * through locked queues; the lobby empties them in its step function and turns them into state
 * changes and event broadcasts. Answers carry no request number, so a queue of keys, one pushed
 * for each line sent, matches them to requests by order. Requests other than the login need the
 * online state, which is reached by connecting and then logging in. The end of the code reads and
 * registers the console variables that configure this and installs the maker of the lobby.
 */
#include "net/lobby/LobbyClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "net/lobby/LobbyRoom.h"
#include "net/lobby/WebQuery.h"
#include "platform/posix/PosixSignals.h"

namespace NGameNet {

namespace {

// While this is null, Connect() uses OpenLobbyTlsConnection.
CLobby::PFN_OPEN_CONNECTION g_pfnOpenConnection = nullptr;

// Compares without regard to case for the letters A to Z only. Other bytes, such as those of
// accented letters, must be equal, and the result does not depend on the locale.
bool LobbySameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The pointer leads into the vector that was passed, so it is good only until that vector changes.
// Null when no name matches.
const SLobbyRoomRecord* FindRoomIn(const std::vector<SLobbyRoomRecord>& rooms, const std::string& name) {
  for (const SLobbyRoomRecord& room : rooms)
    if (LobbySameName(room.strName, name)) return &room;
  return nullptr;
}

// clear() alone would leave the characters in memory, and a plain memset before it could be
// optimized away; OPENSSL_cleanse is not. It must run before clear(), while the size still covers
// the text.
void LobbyWipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

// Reads exactly eight hex digits, so the value just fits a DWORD: "0000001F" becomes 1, then 1 <<
// 4 | 15 = 31. On failure the code is left untouched, and callers rely on that by putting their
// default into it first.
bool LobbyHexCode(const std::string& text, DWORD& code) {
  if (text.size() != 8) return false;
  DWORD value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    value = value << 4 | static_cast<DWORD>(digit);
  }
  code = value;
  return true;
}

// Splits at the last colon, so an IPv6 host keeps its own colons: "::1:6667" gives "::1" and 6667.
// At most five digits may follow the colon, which keeps the sum at 99999 or below until the final
// range check; "host:70000" gets that far and is refused. The outputs may already be written when
// the result is false.
bool LobbySplitAddress(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || text.size() - colon > 6) return false;
  host = text.substr(0, colon);
  port = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    port = port * 10 + (text[i] - '0');
  }
  return port > 0 && port <= 65535;
}

// The public methods are for the lobby's thread, the private ones, apart from Wake(), for the
// worker. The two sides meet in the three queues under m_Lock, in the stop flag and in the wake
// pipe. The worker reports outcome 0 once the connection is up and a failure code when it could
// not be made or was lost; after a failure it ends, and a new connection needs a new object.
class CTlsLobbyConnection final : public ILobbyConnection {
 public:
  CTlsLobbyConnection(std::string host, int port, std::string caFile)
      : m_strHost(std::move(host)), m_iPort(port), m_strCaFile(std::move(caFile)) {
    // Without a pipe both ends stay -1: Wake() then does nothing and poll() ignores the negative
    // descriptor, so a queued line waits for the 200 ms limit in Serve() at the latest.
    if (pipe2(m_aiWake, O_CLOEXEC | O_NONBLOCK) != 0) m_aiWake[0] = m_aiWake[1] = -1;
    // The worker starts in the constructor's body, when every member it uses, the pipe included,
    // has been set up.
    m_Worker = std::thread([this] { Run(); });
  }
  ~CTlsLobbyConnection() override {
    // The flag is set before the wake byte, so a worker roused by the byte finds it set. The join
    // must come before the pipe is closed, as the worker may still poll it.
    m_bStop = true;
    Wake();
    if (m_Worker.joinable()) m_Worker.join();
    std::lock_guard<std::mutex> hold(m_Lock);
    // Lines that were not sent any more can hold a password, as the login line does.
    for (std::string& line : m_Out) LobbyWipe(line);
    for (int fd : m_aiWake)
      if (fd >= 0) close(fd);
  }
  void Send(const std::string& line) override {
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      m_Out.push_back(line + "\n");
    }
    // The line is queued before the wake byte is written, so the worker finds it when it looks.
    // The wake is outside the lock, so that the worker does not wake only to wait for it.
    Wake();
  }
  bool TakeLine(std::string& line) override {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_In.empty()) return false;
    line = std::move(m_In.front());
    m_In.pop_front();
    return true;
  }
  bool TakeOutcome(DWORD& code, std::string& text) override {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Outcomes.empty()) return false;
    code = m_Outcomes.front().first;
    text = m_Outcomes.front().second;
    m_Outcomes.pop_front();
    return true;
  }

 private:
  void Wake() {
    const char byte = 1;
    // The pipe does not block. When it is full the write fails, which does no harm: unread bytes
    // in it already wake the worker, so the result is ignored.
    if (m_aiWake[1] >= 0) (void)!write(m_aiWake[1], &byte, 1);
  }
  void Outcome(DWORD code, const std::string& text) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Outcomes.emplace_back(code, text);
  }
  // Tries the host's addresses in turn, IPv4 and IPv6 alike, and gives each up to 10 seconds.
  // Resolving and connecting run on the worker, so the lobby's thread does not wait for them here.
  // The result is a non-blocking socket that the caller must close, or -1.
  int ConnectSocket() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(m_strHost.c_str(), std::to_string(m_iPort).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0 && !m_bStop; a = a->ai_next) {
      fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) continue;
      // A non-blocking connect normally gives EINPROGRESS, which means it is under way and not
      // that it failed.
      if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
        close(fd);
        fd = -1;
        continue;
      }
      pollfd wait{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof(error);
      // A socket also becomes writable when its connect failed, so SO_ERROR has to be asked for
      // the real result.
      if (poll(&wait, 1, 10000) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        close(fd);
        fd = -1;
      }
    }
    freeaddrinfo(found);
    return fd;
  }
  // Waits until the socket can go on (or the stop): false on the stop or
  // after the time-out.
  bool WaitFor(int fd, int error, int ms) {
    // The wake pipe is polled together with the socket, so that a stop ends the wait at once
    // instead of after the full time.
    pollfd wait[2] = {{fd, static_cast<short>(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0},
                      {m_aiWake[0], POLLIN, 0}};
    return !m_bStop && poll(wait, 2, ms) > 0 && (wait[0].revents != 0 || !m_bStop);
  }
  void Run() {
    // The TLS layer writes to the plain socket: a service that went away
    // mid-request must give this worker EPIPE, not end the game.
    XxxBlockBrokenPipeInThisThread();
    const int fd = ConnectSocket();
    if (fd < 0) {
      Outcome(kLobbyConnectionLost, "The lobby service cannot be reached.");
      return;
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = context != nullptr ? SSL_new(context) : nullptr;
    bool up = false;
    if (ssl != nullptr) {
      SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
      // With SSL_VERIFY_PEER the handshake itself fails on a certificate that does not lead to a
      // trusted authority.
      SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
      // A configured CA file takes the place of the system's trusted certificates; it is not added
      // to them.
      const bool trusted = m_strCaFile.empty() ? SSL_CTX_set_default_verify_paths(context) == 1
                                               : SSL_CTX_load_verify_locations(context, m_strCaFile.c_str(), nullptr) == 1;
      in6_addr any6{};
      in_addr any4{};
      // A certificate lists addresses and host names separately, so a literal address must be
      // checked as an address. The server name extension is sent only for a host name, since it
      // does not allow literal addresses.
      const bool ip = inet_pton(AF_INET, m_strHost.c_str(), &any4) == 1 || inet_pton(AF_INET6, m_strHost.c_str(), &any6) == 1;
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
      const bool named = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, m_strHost.c_str()) == 1
                            : (SSL_set_tlsext_host_name(ssl, m_strHost.c_str()) == 1 &&
                               X509_VERIFY_PARAM_set1_host(param, m_strHost.c_str(), 0) == 1);
      SSL_set_fd(ssl, fd);
      // No handshake is tried unless both the trust store and the expected name are in place;
      // otherwise the check would miss one of its halves.
      if (trusted && named) {
        for (;;) {
          const int done = SSL_connect(ssl);
          if (done == 1) {
            up = SSL_get_verify_result(ssl) == X509_V_OK;
            break;
          }
          // On a non-blocking socket the handshake takes several rounds. WANT_READ and WANT_WRITE
          // only say what to wait for before SSL_connect is called again; other errors end the
          // attempt.
          const int error = SSL_get_error(ssl, done);
          if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || !WaitFor(fd, error, 10000)) break;
        }
      }
    }
    if (!up) {
      Outcome(kLobbyCertificateRefused, "The lobby service's certificate was refused.");
    } else {
      // Outcome 0 is what lets Think() move from connecting to connected, and to send a login that
      // is waiting.
      Outcome(0, "");
      Serve(ssl, fd);
    }
    // SSL_set_fd does not hand over the socket, so SSL_free leaves it open and it is closed here
    // after the TLS objects are gone.
    if (ssl != nullptr) SSL_free(ssl);
    if (context != nullptr) SSL_CTX_free(context);
    close(fd);
  }
  // One loop does both directions, as an SSL object must not be used by two threads at once. Each
  // round sends one queued line if there is one, and reads only when the queue is empty. It
  // returns on the stop, on a lost connection or on a line that is too long.
  void Serve(SSL* ssl, int fd) {
    std::string buffer;
    while (!m_bStop) {
      std::string next;
      {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!m_Out.empty()) {
          next = std::move(m_Out.front());
          m_Out.pop_front();
        }
      }
      // Send() adds a line feed to each line, so a queued line is not empty even for empty text;
      // an empty string here means that nothing was waiting.
      if (!next.empty()) {
        size_t done = 0;
        while (done < next.size() && !m_bStop) {
          // After WANT_READ or WANT_WRITE OpenSSL expects the same bytes again. As done moves only
          // on success, the next round repeats the call with the same pointer and length.
          const int put = SSL_write(ssl, next.data() + done, static_cast<int>(next.size() - done));
          if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
          }
          const int error = SSL_get_error(ssl, put);
          if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || !WaitFor(fd, error, 10000)) break;
        }
        const bool whole = done == next.size();
        // The line may carry a password, so it is wiped whether or not all of it went out.
        LobbyWipe(next);
        if (!whole) {
          if (!m_bStop) Outcome(kLobbyConnectionLost, "The connection to the lobby service was lost.");
          return;
        }
        continue;
      }
      char chunk[2048];
      const int got = SSL_read(ssl, chunk, sizeof(chunk));
      if (got > 0) {
        buffer.append(chunk, static_cast<size_t>(got));
        // Data arrives in pieces that do not follow line ends, so an unfinished rest stays in the
        // buffer for the next read. From "OK A\r\nEV" the line "OK A" is queued and "EV" waits.
        for (size_t feed; (feed = buffer.find('\n')) != std::string::npos;) {
          std::string line = buffer.substr(0, feed);
          buffer.erase(0, feed + 1);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          std::lock_guard<std::mutex> hold(m_Lock);
          m_In.push_back(std::move(line));
        }
        // By now the whole lines have been taken out, so this measures only the unfinished rest.
        // It keeps a service that sends no line feed from growing the buffer without end.
        if (buffer.size() > kLobbyLineMax + 1) {
          Outcome(kLobbyErrLineTooLong, "The lobby service sent a line that is too long.");
          return;
        }
        continue;
      }
      // The socket is polled only after SSL_read has asked for it. OpenSSL can hold decrypted
      // bytes that poll() does not know of, and waiting earlier would leave them lying there.
      const int error = SSL_get_error(ssl, got);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        pollfd wait[2] = {{fd, static_cast<short>(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0},
                          {m_aiWake[0], POLLIN, 0}};
        poll(wait, 2, 200);
        // The pipe is emptied before the queue is looked at again, so no wake is lost: a line
        // queued before the drain is found in the next round, and one queued later leaves a new
        // byte.
        if (wait[1].revents != 0) {
          char drain[64];
          while (read(m_aiWake[0], drain, sizeof(drain)) > 0) {
          }
        }
        continue;
      }
      if (!m_bStop) Outcome(kLobbyConnectionLost, "The connection to the lobby service was lost.");
      return;
    }
  }

  std::string m_strHost;
  int m_iPort;
  std::string m_strCaFile;
  // [0] is the end the worker polls, [1] the end Wake() writes to.
  int m_aiWake[2] = {-1, -1};
  std::atomic<bool> m_bStop{false};
  // Guards m_In, m_Out and m_Outcomes.
  std::mutex m_Lock;
  std::deque<std::string> m_In;
  std::deque<std::string> m_Out;
  std::deque<std::pair<DWORD, std::string>> m_Outcomes;
  std::thread m_Worker;
};

::CLobby* MakeOnlineLobby() { return new CLobby(); }

}  // namespace

std::unique_ptr<ILobbyConnection> OpenLobbyTlsConnection(const std::string& host, int port, const std::string& caFile) {
  return std::make_unique<CTlsLobbyConnection>(host, port, caFile);
}

void CLobby::SetConnectionOpener(PFN_OPEN_CONNECTION open) { g_pfnOpenConnection = open; }

CLobby::CLobby() = default;

// The flag goes first: Think() holds its own reference to it and sees there that a listener has
// released the lobby in the middle of its step. The room goes before the rest because it was made
// with a reference to this lobby.
CLobby::~CLobby() {
  *m_pAlive = false;
  m_pRoom.reset();
  // Web answers belong to this session: they go with it.
  WebServiceShutdown();
  m_Connection.reset();
  WipePassword();
  LobbyWipe(m_strToken);
  LobbyWipe(m_strChatPassword);
}

void CLobby::WipePassword() {
  LobbyWipe(m_strPassword);
  LobbyWipe(m_strChangedPassword);
}

bool CLobby::UsesAccountService() const { return LobbyConsoleText("inet_UseAccountService") == "1"; }

// A result of 0 means only that the attempt has begun; whether it worked comes later through
// Think() as a connect result.
DWORD CLobby::Connect() {
  if (m_iState >= kLobbyStateConnecting && m_iState <= 10) return kLobbyBusy;
  std::string host;
  int port = 0;
  if (!LobbySplitAddress(LobbyConsoleText("inet_LobbyServer"), host, port)) return kLobbyNotConnected;
  // Answers are matched to requests by order alone, so a key left from an earlier connection would
  // shift every answer on the new one.
  m_Pending.clear();
  m_Connection = (g_pfnOpenConnection != nullptr ? g_pfnOpenConnection : &OpenLobbyTlsConnection)(
      host, port, LobbyConsoleText("inet_CaFile"));
  if (!m_Connection) return kLobbyNotConnected;
  m_iState = kLobbyStateConnecting;
  return 0;
}

// Stores the login and starts it as far as the state allows: when connected the request goes out
// now, when connecting Think() sends it once the connection is up, and otherwise a connection is
// opened first. kLobbyLoginStarted therefore says nothing about success, which m_OnLoginResult
// tells.
DWORD CLobby::Login(const char* nickname, const char* email, const char* password, const char* country, bool create) {
  // A login under way or done answers only once.
  if (m_iState == kLobbyStateLoggingIn || m_iState == kLobbyStateOnline) return kLobbyBusy;
  const std::string nick = nickname != nullptr ? nickname : "";
  const std::string mail = email != nullptr ? email : "";
  std::string pass = password != nullptr ? password : "";
  if (create && UsesAccountService()) {
    if (pass.size() <= 3) return kLobbyErrShortPassword;
    const size_t at = mail.find('@');
    if (at == std::string::npos || mail.find('.', at) == std::string::npos) return kLobbyErrBadEmail;
  }
  std::snprintf(m_szNickname, sizeof(m_szNickname), "%s", nick.c_str());
  std::snprintf(m_szEmail, sizeof(m_szEmail), "%s", mail.c_str());
  WipePassword();
  m_strPassword = pass.substr(0, kLobbyPasswordMax);
  LobbyWipe(pass);
  m_strCountry = country != nullptr && *country != 0 ? std::string(country).substr(0, kLobbyCountryMax) : "US";
  m_bCreate = create;
  m_bLoginWanted = true;
  if (m_iState == kLobbyStateConnected) {
    SendLogin();
  } else if (m_iState < kLobbyStateConnecting) {
    const DWORD code = Connect();
    if (code != 0) {
      // Without this a later connection would send a login whose caller has already been told that
      // it failed.
      m_bLoginWanted = false;
      return code;
    }
  }
  return kLobbyLoginStarted;
}

// Logs in again with the nickname and password that Login() stored. This works after a lost
// connection because Drop() keeps m_strPassword, but not after CancelLogin(), which wipes it.
DWORD CLobby::Relogon() {
  if (m_strPassword.empty() || m_szNickname[0] == 0) return kLobbyNoStoredLogin;
  if (m_iState == kLobbyStateOnline || m_iState == kLobbyStateLoggingIn) return kLobbyBusy;
  m_bLoginWanted = true;
  // The stored login may have been one that created the account; a repeat must log in to it, not
  // ask for it to be created again.
  m_bCreate = false;
  if (m_iState == kLobbyStateConnected) {
    SendLogin();
    return kLobbyLoginStarted;
  }
  const DWORD code = m_iState == kLobbyStateConnecting ? 0 : Connect();
  if (code != 0) m_bLoginWanted = false;
  return code != 0 ? code : kLobbyLoginStarted;
}

void CLobby::OnChatLost(DWORD code, const char* text) {
  if (m_iState != kLobbyStateOnline) return;
  XxxLog("lobby: the chat connection ended, the session ends with it");
  // A code that is not a failure is replaced, so that listeners do not take the loss for an end
  // without error, which CancelLogin() reports as 0.
  Drop(XxxFailed(code) ? code : kLobbyConnectionLost, text != nullptr ? text : "", true);
}

void CLobby::CancelLogin() {
  m_bLoginWanted = false;
  WipePassword();
  Drop(0, "", true);
}

// Without a text the status's own name is shown, so status 2 alone gives "Playing". For a number
// outside 0 to 5 the shown text is then empty, though the number is still sent.
DWORD CLobby::SetStatus(int status, const char* text, const char* detail) {
  if (m_iState != kLobbyStateOnline || !m_Connection) return kLobbyNotConnected;
  static const char* const kNames[6] = {"Offline", "Online", "Playing", "Staging", "Chatting", "Away"};
  const std::string shown =
      text != nullptr && *text != 0 ? std::string(text) : status >= 0 && status < 6 ? kNames[status] : "";
  m_Connection->Send(FormatLobbyLine("STATUS", {{"status", std::to_string(status)},
                                                {"text", shown.substr(0, kLobbyStatusTextMax)},
                                                {"detail", std::string(detail != nullptr ? detail : "").substr(0, kLobbyStatusTextMax)}}));
  m_Pending.push_back("STATUS");
  return 0;
}

// Needs a live connection. It pushes the "LOGIN" key, clears the wish to log in so that the
// request goes out once, and moves to the logging-in state.
void CLobby::SendLogin() {
  SLobbyFields fields{{"nick", m_szNickname}};
  const bool service = UsesAccountService();
  if (!service) fields.emplace_back("email", m_szEmail);
  fields.emplace_back("pass", m_strPassword);
  fields.emplace_back("country", m_strCountry);
  if (m_bCreate) fields.emplace_back("create", "1");
  if (service) fields.emplace_back("service", "1");
  std::string line = FormatLobbyLine("LOGIN", fields);
  // The index is the place of "pass" in the list: 1 after "nick", or 2 when "email" stands between
  // them. A field added before it must change the index too, or the password stays in memory.
  LobbyWipe(fields[service ? 1 : 2].second);
  m_Connection->Send(line);
  LobbyWipe(line);
  m_Pending.push_back("LOGIN");
  m_bLoginWanted = false;
  m_iState = kLobbyStateLoggingIn;
}

// Ends the session from whatever state it is in. Releasing the connection joins its worker, so
// nothing more can arrive from it. The state is idle before the disconnect event goes out, so a
// listener may start a new connection from inside it. With raise false the caller tells the
// listeners itself.
void CLobby::Drop(DWORD code, const char* text, bool raise) {
  m_Connection.reset();
  m_FriendList.OnDisconnected();
  m_Pending.clear();
  // A change not answered is not known to have been made: the relogon keeps the old password.
  LobbyWipe(m_strChangedPassword);
  m_strChangeKey.clear();
  LobbyWipe(m_strToken);
  LobbyWipe(m_strChatPassword);
  m_iState = kLobbyStateIdle;
  m_bListing = false;
  m_bReporting = false;
  ClearListedGames(raise);
  if (raise) m_OnDisconnected.Broadcast<CCollectAll<INT>>(code, text);
}

void CLobby::Think() {
  // Every event below may end this lobby (its listener releases it): the
  // step stops at once then.
  const std::shared_ptr<bool> alive = m_pAlive;
  DWORD code = 0;
  std::string text;
  while (*alive && m_Connection && m_Connection->TakeOutcome(code, text)) {
    if (m_iState == kLobbyStateConnecting) {
      if (code == 0) {
        m_iState = kLobbyStateConnected;
        m_OnConnectResult.Broadcast<CCollectAll<INT>>(DWORD{0}, "");
        // The listener just called may have ended the lobby, cancelled the login or dropped the
        // connection, so all three are checked again.
        if (*alive && m_bLoginWanted && m_Connection) SendLogin();
      } else {
        // Drop() raises no event here, as there was no session to lose. The wish to log in is
        // remembered and cleared before the broadcasts, so that one set by a listener is not
        // overwritten.
        const bool login = m_bLoginWanted;
        m_bLoginWanted = false;
        Drop(code, text.c_str(), false);
        m_OnConnectResult.Broadcast<CCollectAll<INT>>(code, text.c_str());
        if (*alive && login) m_OnLoginResult.Broadcast<CCollectAll<INT>>(code, text.c_str());
      }
    } else if (code != 0) {
      // A connection lost during the login is told as the login's result, otherwise as a
      // disconnect; listeners get one of the two, not both.
      const bool loggingIn = m_iState == kLobbyStateLoggingIn;
      Drop(code, text.c_str(), !loggingIn);
      if (*alive && loggingIn) m_OnLoginResult.Broadcast<CCollectAll<INT>>(code, text.c_str());
    }
  }
  std::string line;
  while (*alive && m_Connection && m_Connection->TakeLine(line)) HandleLine(line);
  if (!*alive) return;
  WebQueryThink();
  if (*alive && m_pRoom) m_pRoom->Think();
}

// The room is made at its first use. SetChatHidden() and FindPlayer() do not make one, so without
// this call they have no effect or find nobody.
CLobbyRoom* CLobby::GetRoom() {
  if (!m_pRoom) m_pRoom = std::make_unique<CLobbyRoom>(*this);
  return m_pRoom.get();
}

void CLobby::SetChatHidden(bool hidden) {
  if (m_pRoom) m_pRoom->SetChatHidden(hidden);
}

const SLobbyRoomPlayer* CLobby::FindPlayer(const std::string& name) {
  if (!m_pRoom) return nullptr;
  if (const SLobbyRoomPlayer* player = m_pRoom->FindPlayer(name)) return player;
  // The second try compares nicknames without regard to case, and counts only players that are
  // confirmed.
  for (const SLobbyRoomPlayer* player : m_pRoom->Players())
    if (player->bConfirmed && LobbySameName(player->strNickname, name)) return player;
  return nullptr;
}

int CLobby::GetPlayerStatus(const std::string& name) {
  const SLobbyRoomPlayer* player = FindPlayer(name);
  return player != nullptr ? player->iStatus : -1;
}

CLobbyRoom* GetLobbyRoom() {
  CLobby* lobby = GetOnlineLobby();
  return lobby != nullptr ? lobby->GetRoom() : nullptr;
}

// Lines with the verb "EV" are events that come unasked and must not touch the queue of requests.
// Any other line answers the oldest request, so each line sent has to push one key, even when its
// answer is of no interest. The key then decides who gets the answer.
void CLobby::HandleLine(const std::string& line) {
  SLobbyLine answer;
  if (ParseLobbyAnswer(line, answer) != 0) {
    XxxLog("lobby: a line of the service was not understood and is dropped");
    return;
  }
  if (answer.strVerb == "EV") {
    if (answer.strName == "DISCONNECT") {
      DWORD code = kLobbyConnectionLost;
      const std::string* given = answer.Field("code");
      // A missing code counts as a lost connection, but a code that cannot be read makes the whole
      // event be ignored.
      if (given != nullptr && !LobbyHexCode(*given, code)) return;
      const std::string* reason = answer.Field("text");
      const std::string shown = LobbyPlainText(reason != nullptr ? reason->substr(0, 255) : "");
      Drop(code, shown.c_str(), true);
    } else if (answer.strName == "MESSAGE") {
      const std::string* from = answer.Field("from");
      const std::string* said = answer.Field("text");
      if (from == nullptr || said == nullptr || from->empty() || from->size() > kLobbyNickMax || said->size() > 1023) return;
      m_OnPrivateMessage.Broadcast<CCollectAll<INT>>(LobbyPlainText(*from).c_str(), LobbyPlainText(*said).c_str());
    } else if (answer.strName == "FRIEND") {
      QueueFriendMessage(answer);
    } else if (answer.strName == "GAME") {
      HandleGameEvent(answer);
    } else if (answer.strName == "MATCH") {
      m_OnAutoMatchLine.Broadcast<CCollectAll<INT>>(&answer);
    } else if (answer.strName == "INVTEAM" || answer.strName == "TEAMJOIN" || answer.strName == "TEAMLEFT" ||
               answer.strName == "TEAMKICK" || answer.strName == "TEAMEND" || answer.strName == "TEAMSAY" ||
               answer.strName == "TEAMRACE" || answer.strName == "TEAMMAPS") {
      // Events and answers share this listener; an event comes with an empty request because it
      // answers none.
      const std::string none;
      m_OnTeamLine.Broadcast<CCollectAll<INT>>(&none, &answer);
    } else if (answer.strName == "FADD" || answer.strName == "FSTATUS") {
      m_FriendList.HandleEvent(answer);
    } else if (answer.strName == "FDEL") {
      // The entry goes; the removal's text reaches the player as the friend's last word.
      if (m_FriendList.HandleEvent(answer)) QueueFriendMessage(answer);
    }
    return;
  }
  if (m_Pending.empty()) return;
  const std::string request = m_Pending.front();
  m_Pending.pop_front();
  // These keys are a verb, a space and the request's arguments, so only the beginning is compared,
  // and the count must equal the literal's length with its space. A shorter key simply does not
  // match.
  if (request == "FRIENDS" || request.compare(0, 5, "FREQ ") == 0 || request.compare(0, 8, "FACCEPT ") == 0 ||
      request.compare(0, 5, "FDEL ") == 0 || request.compare(0, 5, "FMSG ") == 0) {
    m_FriendList.HandleAnswer(request, answer);
    return;
  }
  if (request.compare(0, 8, "PROFILE ") == 0 || request.compare(0, 11, "SETPROFILE ") == 0) {
    // Other profile requests can be under way as well; only the answer to the one that carried the
    // new password may settle it.
    if (!m_strChangeKey.empty() && request == m_strChangeKey) {
      // The relogon copy becomes the new password only when the service stored it.
      const std::string* password = answer.Field("password");
      if (answer.strVerb == "OK" && answer.strName == "SETPROFILE" && password != nullptr && *password == "ok") {
        LobbyWipe(m_strPassword);
        m_strPassword.swap(m_strChangedPassword);
      }
      LobbyWipe(m_strChangedPassword);
      m_strChangeKey.clear();
    }
    m_OnProfileAnswer.Broadcast<CCollectAll<INT>>(&request, &answer);
    return;
  }
  if (request == "AMSEARCH" || request == "AMCANCEL") {
    m_OnAutoMatchLine.Broadcast<CCollectAll<INT>>(&answer);
    return;
  }
  if (request.compare(0, 4, "TEAM") == 0) {
    m_OnTeamLine.Broadcast<CCollectAll<INT>>(&request, &answer);
    return;
  }
  if (request == "CHAT") {
    const std::string* password = answer.Field("password");
    if (answer.strVerb != "OK" || answer.strName != "CHAT" || password == nullptr ||
        password->size() > kLobbyChatPasswordMax)
      return;
    for (char c : *password)
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return;
    // The old password is replaced only after the new one has passed all checks; a refused answer
    // leaves it in place and raises no event.
    LobbyWipe(m_strChatPassword);
    m_strChatPassword = *password;
    m_OnChatPassword.Broadcast<CCollectAll<INT>>();
    return;
  }
  if (request == "HOST") {
    DWORD code = 0;
    // A refusal whose code cannot be read still has to count as one, so it gets a code of its own.
    if (answer.strVerb == "ERR" && !LobbyHexCode(answer.strName, code)) code = kLobbyErrBadEncoding;
    // The service does not hold the game then, so StopReporting() must not send "UNHOST" for it.
    if (code != 0) m_bReporting = false;
    m_OnReportResult.Broadcast<CCollectAll<INT>>(code);
    return;
  }
  if (request == "LIST" && answer.strVerb == "ERR") {
    m_bListing = false;
    XxxLog("lobby: the service refused the game listing");
    return;
  }
  if (request == "ROOMS") {
    const std::string* list = answer.Field("list");
    if (answer.strVerb != "OK" || answer.strName != "ROOMS" || list == nullptr) return;
    // The new list is built aside and moved in at the end, so a refused answer leaves the known
    // rooms alone.
    std::vector<SLobbyRoomRecord> rooms;
    size_t at = 0;
    while (at < list->size() && rooms.size() < kLobbyRoomsMax) {
      size_t end = list->find('\n', at);
      if (end == std::string::npos) end = list->size();
      const std::string entry = list->substr(at, end - at);
      at = end + 1;
      // "<flag><flag> <name>"
      if (entry.size() < 4 || entry.size() > 3 + kLobbyRoomNameMax || entry[2] != ' ') continue;
      // An entry "10 Alpha" gives bFlag1 true, bFlag2 false and the name "Alpha". An entry with
      // other flags is skipped and the rest of the list still counts.
      if ((entry[0] != '0' && entry[0] != '1') || (entry[1] != '0' && entry[1] != '1')) continue;
      SLobbyRoomRecord room;
      room.strName = LobbyPlainText(entry.substr(3));
      room.bFlag1 = entry[0] == '1';
      room.bFlag2 = entry[1] == '1';
      // Names that differ only in case are the same room to FindRoom(), so the first one is kept.
      if (!room.strName.empty() && FindRoomIn(rooms, room.strName) == nullptr) rooms.push_back(std::move(room));
    }
    m_Rooms = std::move(rooms);
    m_OnRooms.Broadcast<CCollectAll<INT>>();
    return;
  }
  if (request.compare(0, 9, "PRESENCE ") == 0) {
    // The number cannot fail to parse: RequestPresence() wrote it into the key after checking its
    // range.
    const DWORD asked = static_cast<DWORD>(std::stoul(request.substr(9)));
    const std::string* profile = answer.Field("profile");
    const std::string* nick = answer.Field("nick");
    const std::string* status = answer.Field("status");
    // The answer must name the profile that was asked for. If anything does not check, listeners
    // still get that profile, with an empty name and status -1, so nobody is left waiting.
    const bool good = answer.strVerb == "OK" && answer.strName == "PRESENCE" && profile != nullptr &&
                      *profile == std::to_string(asked) && nick != nullptr && !nick->empty() &&
                      nick->size() <= kLobbyNickMax && status != nullptr && status->size() == 1 &&
                      (*status)[0] >= '0' && (*status)[0] <= '5';
    if (good) {
      m_OnPresence.Broadcast<CCollectAll<INT>>(asked, LobbyPlainText(*nick).c_str(), (*status)[0] - '0');
    } else {
      m_OnPresence.Broadcast<CCollectAll<INT>>(asked, "", -1);
    }
    return;
  }
  // Answers that need no handling, such as those to "STATUS", "UNLIST" and "UNHOST", end here;
  // their keys had only to be taken from the queue.
  if (request != "LOGIN") return;
  if (answer.strVerb == "ERR") {
    DWORD code = kLobbyErrLoginFailed;
    // When the text is not a code, the value set above stays.
    LobbyHexCode(answer.strName, code);
    // The connection is still good after a refusal, so another login can be sent on it without
    // connecting again.
    m_iState = kLobbyStateConnected;
    m_OnLoginResult.Broadcast<CCollectAll<INT>>(code, answer.strText.substr(0, 255).c_str());
    return;
  }
  const std::string* profile = answer.Field("profile");
  const std::string* nick = answer.Field("nick");
  const std::string* token = answer.Field("token");
  long long id = 0;
  // At most ten digits are let through, so std::stoll cannot overflow. The range check is still
  // needed: "2147483648" has ten digits but is one more than the largest id allowed.
  bool good = answer.strName == "LOGIN" && profile != nullptr && nick != nullptr && token != nullptr &&
              !profile->empty() && profile->size() <= 10 && !nick->empty() && nick->size() <= kLobbyNickMax &&
              token->size() == kLobbyTokenHex;
  if (good) {
    for (char c : *profile) good = good && c >= '0' && c <= '9';
    for (char c : *token) good = good && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (good) id = std::stoll(*profile);
    good = good && id >= 1 && id <= 0x7FFFFFFF;
  }
  if (!good) {
    m_iState = kLobbyStateConnected;
    m_OnLoginResult.Broadcast<CCollectAll<INT>>(kLobbyErrBadEncoding, "");
    return;
  }
  m_iProfileId = static_cast<int>(id);
  m_strOwnNickname = LobbyPlainText(*nick);
  m_strToken = *token;
  m_iState = kLobbyStateOnline;
  // The chat server's password of this session, and the player's friends.
  if (m_Connection) {
    // Sent only now, as the service is asked for the chat password on behalf of the session just
    // opened; its key is pushed before the friend list adds requests of its own.
    m_Connection->Send("CHAT");
    m_Pending.push_back("CHAT");
    m_FriendList.RequestDetails();
  }
  m_OnLoginResult.Broadcast<CCollectAll<INT>>(DWORD{0}, "");
}

DWORD CLobby::RequestRooms() {
  if (m_iState != kLobbyStateOnline || !m_Connection) return kLobbyNotConnected;
  m_Connection->Send("ROOMS");
  m_Pending.push_back("ROOMS");
  return 0;
}

// The pointer leads into m_Rooms and is good until the next accepted "ROOMS" answer replaces the
// list.
const SLobbyRoomRecord* CLobby::FindRoom(const std::string& name) const { return FindRoomIn(m_Rooms, name); }

DWORD CLobby::RequestPresence(DWORD profile) {
  if (m_iState != kLobbyStateOnline || !m_Connection) return kLobbyNotConnected;
  if (profile < 1 || profile > 0x7FFFFFFFu) return kLobbyErrBadField;
  m_Connection->Send(FormatLobbyLine("PRESENCE", {{"profile", std::to_string(profile)}}));
  // The key carries the profile number so that the answer can be checked against it.
  m_Pending.push_back("PRESENCE " + std::to_string(profile));
  return 0;
}

// Uses up its arguments: the line and the new password are wiped whether or not the request was
// sent, so the caller must not need them again. The new password waits in m_strChangedPassword
// until HandleLine() sees the answer with the same key; until then a relogon uses the old one.
DWORD CLobby::SendProfileRequest(std::string& line, const std::string& key, std::string* newPassword) {
  DWORD sent = kLobbyNotConnected;
  if (m_iState == kLobbyStateOnline && m_Connection) {
    m_Connection->Send(line);
    m_Pending.push_back(key);
    sent = 0;
    if (newPassword != nullptr) {
      LobbyWipe(m_strChangedPassword);
      m_strChangedPassword = *newPassword;
      m_strChangeKey = key;
    }
  }
  LobbyWipe(line);
  if (newPassword != nullptr) LobbyWipe(*newPassword);
  return sent;
}

// The key decides where HandleLine() delivers the answer, so it must begin with one of the request
// names known there; otherwise the answer is dropped.
DWORD CLobby::SendRequest(const std::string& line, const std::string& key) {
  if (m_iState != kLobbyStateOnline || !m_Connection) return kLobbyNotConnected;
  m_Connection->Send(line);
  m_Pending.push_back(key);
  return 0;
}

// Friend messages are not broadcast but kept until TakeFriendMessage() fetches them, and Drop()
// does not discard them. A removal needs no "kind" field; other events must be a message or a
// request.
void CLobby::QueueFriendMessage(const SLobbyLine& event) {
  const bool removal = event.strName == "FDEL";
  const std::string* kind = event.Field("kind");
  const std::string* profile = event.Field("profile");
  const std::string* nick = event.Field("nick");
  const std::string* text = event.Field("text");
  if (profile == nullptr || (!removal && (kind == nullptr || (*kind != "message" && *kind != "request")))) return;
  if (profile->empty() || profile->size() > 10 || profile->find_first_not_of("0123456789") != std::string::npos) return;
  const long long id = std::stoll(*profile);
  if (id < 1 || id > 0x7FFFFFFF) return;
  if ((nick != nullptr && nick->size() > kLobbyNickMax) || (text != nullptr && text->size() > kLobbyFriendTextMax))
    return;
  if (m_FriendMessages.size() >= kLobbyFriendMessagesMax) {
    XxxLog("lobby: too many friend messages waiting, one is dropped");
    return;
  }
  SLobbyFriendMessage message;
  // The removal is tested first because kind may be null for it; the second test reads through
  // that pointer.
  message.eKind = removal            ? SLobbyFriendMessage::Removal
                  : *kind == "request" ? SLobbyFriendMessage::Request
                                       : SLobbyFriendMessage::Message;
  message.dwProfile = static_cast<DWORD>(id);
  message.strNick = LobbyPlainText(nick != nullptr ? *nick : "");
  message.strText = LobbyPlainText(text != nullptr ? *text : "");
  m_FriendMessages.push_back(std::move(message));
}

bool CLobby::TakeFriendMessage(SLobbyFriendMessage& message) {
  if (m_FriendMessages.empty()) return false;
  message = std::move(m_FriendMessages.front());
  m_FriendMessages.pop_front();
  return true;
}

DWORD CLobby::StartListing(const std::string& filter, const std::vector<int>& keys) {
  if (m_iState != kLobbyStateOnline || !m_Connection) return kLobbyNotConnected;
  std::string ids;
  // Joins the keys with commas, so 1, 8 and 51 become "1,8,51". Keys beyond the limit are left out
  // without an error.
  for (size_t i = 0; i < keys.size() && i < kLobbyRoomKeysMax; ++i) ids += (i == 0 ? "" : ",") + std::to_string(keys[i]);
  SLobbyFields fields;
  if (!filter.empty()) fields.emplace_back("filter", filter);
  fields.emplace_back("keys", ids);
  m_Connection->Send(FormatLobbyLine("LIST", fields));
  m_Pending.push_back("LIST");
  // Set when the request is sent, not when it is answered, so that no early game event is thrown
  // away. A refusal clears it again.
  m_bListing = true;
  return 0;
}

void CLobby::StopListing() {
  if (m_bListing && m_iState == kLobbyStateOnline && m_Connection) {
    m_Connection->Send("UNLIST");
    m_Pending.push_back("UNLIST");
  }
  // The service may still send game events before it has handled "UNLIST"; with the flag off
  // HandleGameEvent() ignores them, and the cleared list stays empty.
  m_bListing = false;
  ClearListedGames(true);
}

DWORD CLobby::ReportGame(int port, const std::array<BYTE, kLobbyPrivateAddressBytes>& privateAddress,
                         const std::map<int, std::string>& keys) {
  if (m_iState != kLobbyStateOnline || !m_Connection) return kLobbyNotConnected;
  if (port < 1 || port > 65535) return kLobbyErrBadField;
  std::map<int, std::string> sent;
  // One key out of range, or one too many, refuses the whole report before anything is sent. A
  // value that is too long is only cut.
  for (const auto& [id, value] : keys) {
    if (id < 1 || id > kLobbyRoomKeyIdMax || sent.size() >= kLobbyRoomKeysMax) return kLobbyErrBadRoomKeys;
    sent.emplace(id, LobbyPlainText(value).substr(0, kLobbyRoomKeyValueMax));
  }
  m_Connection->Send(FormatLobbyLine("HOST", {{"port", std::to_string(port)},
                                              {"private", LobbyPrivateAddressText(privateAddress)},
                                              {"keys", LobbyFormatRoomKeys(sent)}}));
  m_Pending.push_back("HOST");
  m_bReporting = true;
  return 0;
}

void CLobby::StopReporting() {
  if (m_bReporting && m_iState == kLobbyStateOnline && m_Connection) {
    m_Connection->Send("UNHOST");
    m_Pending.push_back("UNHOST");
  }
  m_bReporting = false;
}

void CLobby::ClearListedGames(bool raise) {
  if (m_Listed.empty()) return;
  // Listeners are told while the entries still exist, as screens hold pointers to them; freeing
  // first would leave those pointers dangling during the event.
  if (raise) m_OnGameListing.Broadcast<CCollectAll<INT>>(static_cast<const SLobbyListedGame*>(nullptr), kGameListingCleared);
  m_Listed.clear();
}

void CLobby::HandleGameEvent(const SLobbyLine& event) {
  SLobbyGameEvent read;
  if (!LobbyReadGameEvent(event, read)) {
    XxxLog("lobby: a game listing event did not check and is dropped");
    return;
  }
  if (!m_bListing) return;
  if (read.iKind == kGameListingCleared) {
    m_OnGameListing.Broadcast<CCollectAll<INT>>(static_cast<const SLobbyListedGame*>(nullptr), kGameListingCleared);
    m_Listed.clear();
    return;
  }
  const auto found = m_Listed.find(read.game.uId);
  if (read.iKind == kGameListingRemoved) {
    if (found == m_Listed.end()) return;
    // The entry leaves the list before the event but is kept alive here, so listeners see a list
    // without the game and can still read the game through the pointer. It is freed on return, so
    // they must let go of it by then.
    std::unique_ptr<SLobbyListedGame> gone = std::move(found->second);
    m_Listed.erase(found);
    m_OnGameListing.Broadcast<CCollectAll<INT>>(static_cast<const SLobbyListedGame*>(gone.get()), kGameListingRemoved);
    return;
  }
  if (found != m_Listed.end()) {
    // The entry keeps its place (screens hold it as their rows' data).
    *found->second = std::move(read.game);
    // A known game is reported as updated even if the service called it added, so that a screen
    // does not get a second row for it.
    m_OnGameListing.Broadcast<CCollectAll<INT>>(static_cast<const SLobbyListedGame*>(found->second.get()),
                                                kGameListingUpdated);
    return;
  }
  // A list that does not keep up is not let grow without end.
  if (m_Listed.size() >= kLobbyListedGamesMax) return;
  auto entry = std::make_unique<SLobbyListedGame>(std::move(read.game));
  // The address is taken before the entry is moved into the map. It stays the same there, since
  // the map holds only the owning pointer, and it is also needed to read the id in the next call.
  const SLobbyListedGame* shown = entry.get();
  m_Listed.emplace(shown->uId, std::move(entry));
  // An update of a game not yet known keeps its kind: the screens add rows
  // only for added games.
  m_OnGameListing.Broadcast<CCollectAll<INT>>(shown, read.iKind);
}

// Null both when there is no lobby and when the present one is of another kind.
CLobby* GetOnlineLobby() { return dynamic_cast<CLobby*>(PeekLobby()); }

}  // namespace NGameNet

// A missing console, an unknown variable and an empty value all read as "", so callers cannot tell
// them apart. FindVariable() gives a positive index for a variable that exists.
std::string LobbyConsoleText(const char* name) {
  if (g_pConsole == nullptr) return "";
  const int index = g_pConsole->FindVariable(name);
  if (index <= 0) return "";
  const char* text = g_pConsole->GetVariableString(index);
  return text != nullptr ? text : "";
}

DWORD LobbyRegisterConsoleVariables() {
  if (g_pConsole == nullptr) return CONSOLE_E_NOTFOUND;
  const struct {
    const char* name;
    const char* value;
  } kVariables[] = {{"inet_LobbyServer", ""}, {"inet_WebServer", ""},   {"inet_ChatServer", ""},
                    {"inet_CaFile", ""},      {"inet_RankingUrl", ""}, {"inet_UseAccountService", "0"}};
  for (const auto& variable : kVariables) {
    // A variable that exists already keeps its value, so calling this again does not reset the
    // settings.
    if (g_pConsole->FindVariable(variable.name) > 0) continue;
    const DWORD result = g_pConsole->RegisterVariable(variable.name, variable.value, 0, nullptr, nullptr, nullptr);
    if (XxxFailed(result)) return result;
  }
  // Reached only when all variables exist, so after a failed registration this call installs no
  // online lobby maker.
  SetLobbyMaker(&NGameNet::MakeOnlineLobby);
  return 0;
}
