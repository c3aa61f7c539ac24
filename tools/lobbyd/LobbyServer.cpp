/*
 * Runs the TLS listener of the lobby service, with one acceptor thread and one thread for each
 * connection. A connection's first line decides its kind: an HTTP request gets one answer and is
 * closed, anything else becomes a lobby session that stays and is also sent events caused by other
 * sessions. Each connection opens its own store, while the hub, games, automatch and teams tables
 * are shared by all sessions. m_Lock guards the client sockets, the thread list and the list of
 * ended threads, which the acceptor and Stop use to join what Serve leaves behind.
 */
#include "tools/lobbyd/LobbyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The blank line that ends the headers is counted too, so 31 headers pass and a 32nd leads to a
// 400.
constexpr size_t kHttpHeadersMax = 32;
// How long a lobby connection waits for a line before it writes out the
// events pushed to it.
constexpr int kEventWaitMs = 50;

// The steady clock does not jump when the system time is set, so differences between two values
// hold; the number is not a date.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  const std::string number = text.substr(colon + 1);
  if (number.empty() || number.size() > 5) return false;
  port = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port <= 65535;
}

// Reads lines from a TLS connection, at most kLobbyLineMax bytes each.
class CLineReader {
 public:
  explicit CLineReader(SSL* ssl) : m_pSsl(ssl) {}
  // 1 a line, 0 the connection ended, -1 a line too long.
  int Next(std::string& line) {
    for (;;) {
      // One read may bring several lines or part of one, so the buffer is searched first and what
      // follows the line feed stays for the next call.
      const size_t feed = m_Buffer.find('\n');
      if (feed != std::string::npos) {
        line = m_Buffer.substr(0, feed);
        m_Buffer.erase(0, feed + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.size() > kLobbyLineMax ? -1 : 1;
      }
      // The spare byte leaves room for a carriage return, which does not count towards the line.
      // Giving up here bounds the memory used for a client that never sends a line feed.
      if (m_Buffer.size() > kLobbyLineMax + 1) return -1;
      char chunk[2048];
      const int got = SSL_read(m_pSsl, chunk, sizeof(chunk));
      // A read error and a receive time-out are reported like an ended connection.
      if (got <= 0) return 0;
      m_Buffer.append(chunk, static_cast<size_t>(got));
    }
  }
  // As Next, but 2 when nothing came within waitMs.
  int NextOrIdle(std::string& line, int waitMs) {
    // Polling the socket only makes sense when both buffers are empty: bytes that OpenSSL has
    // already decrypted no longer show on the socket, and a waiting line would be taken for
    // silence.
    if (m_Buffer.find('\n') == std::string::npos && SSL_pending(m_pSsl) == 0) {
      pollfd wait{SSL_get_fd(m_pSsl), POLLIN, 0};
      const int ready = poll(&wait, 1, waitMs);
      if (ready == 0) return 2;
    }
    return Next(line);
  }
  // What was read past the last line.
  std::string Rest() { return std::move(m_Buffer); }

 private:
  SSL* m_pSsl;
  std::string m_Buffer;
};

bool WriteAll(SSL* ssl, const std::string& text) {
  size_t done = 0;
  // Goes on until all is written, or fails at the first error. An empty text succeeds without
  // calling SSL_write.
  while (done < text.size()) {
    const int put = SSL_write(ssl, text.data() + done, static_cast<int>(text.size() - done));
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

const char* HttpReason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    default: return "Internal Server Error";
  }
}

// Changes ASCII letters only, whatever the locale; header names are compared this way because HTTP
// ignores their case.
std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The value of "session=" in a Cookie header.
std::string CookieSession(const std::string& header) {
  size_t at = 0;
  while (at < header.size()) {
    while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
    // For "a=1; session=ab" the first pair is "a=1"; the search goes on behind the semicolon,
    // skips the blank and returns "ab". The name must start the pair, so "xsession=ab" does not
    // match.
    const size_t end = header.find(';', at);
    const std::string pair = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (pair.compare(0, 8, "session=") == 0) return pair.substr(8);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

}  // namespace

CLobbyServer::CLobbyServer(SLobbyServiceConfig config) : m_Config(std::move(config)) {
  // A team's members hear of the match their leader's search made.
  m_AutoMatch.AttachTeams(&m_Teams);
}

CLobbyServer::~CLobbyServer() {
  // The connection threads use the TLS context, so they must be joined before it is freed.
  Stop();
  if (m_pContext != nullptr) SSL_CTX_free(m_pContext);
}

std::string CLobbyServer::DatabasePath() const {
  // An empty setting means the working folder, which also makes back() valid below: "" gives
  // "./lobby.db" and "data" gives "data/lobby.db".
  std::string folder = m_Config.strDataFolder.empty() ? "." : m_Config.strDataFolder;
  if (folder.back() != '/') folder += '/';
  return folder + "lobby.db";
}

// Connection threads call this too, with no lock held here, so a function set as m_Log must stand
// calls from several threads at once.
void CLobbyServer::Log(const std::string& line) {
  if (m_Log)
    m_Log(line);
  else
    std::fprintf(stderr, "lobbyd: %s\n", line.c_str());
}

bool CLobbyServer::Start(std::string& error) {
  // A client that leaves while its answer or event is written must not end
  // the service (TLS writes to the socket on its own, even while reading).
  signal(SIGPIPE, SIG_IGN);
  {
    // Opened once only to find a bad path or file before any client comes; the connections open
    // their own stores later.
    CLobbyStore store;
    if (!store.Open(DatabasePath(), error)) {
      error = DatabasePath() + ": " + error;
      return false;
    }
  }
  m_pContext = SSL_CTX_new(TLS_server_method());
  if (m_pContext == nullptr) {
    error = "cannot make the TLS context";
    return false;
  }
  SSL_CTX_set_min_proto_version(m_pContext, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(m_pContext, m_Config.strCertFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(m_pContext, m_Config.strKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(m_pContext) != 1) {
    error = "cannot load the certificate \"" + m_Config.strCertFile + "\" and key \"" + m_Config.strKeyFile + "\"";
    return false;
  }
  std::string host;
  int port = 0;
  if (!SplitHostPort(m_Config.strListen, host, port)) {
    error = "bad listen address \"" + m_Config.strListen + "\"";
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Takes a numeric IPv4 address only, so a name such as "localhost" is refused as a bad address.
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "bad listen address \"" + m_Config.strListen + "\"";
    return false;
  }
  m_iListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // Lets the service bind its port again right after a restart, while old connections still linger
  // in the system. It has to be set before bind.
  setsockopt(m_iListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  if (m_iListen < 0 || bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(m_iListen, 64) != 0) {
    // The message is built before close, which could overwrite errno. The reset to -1 tells Stop
    // that nothing is running.
    error = "cannot listen on " + m_Config.strListen + ": " + std::strerror(errno);
    if (m_iListen >= 0) close(m_iListen);
    m_iListen = -1;
    return false;
  }
  socklen_t size = sizeof(address);
  // With port 0 in the setting the system picks a free one, so the real number is asked for here.
  getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &size);
  m_iPort = ntohs(address.sin_port);
  // Must be cleared before the thread starts, or AcceptLoop could see an old true and leave at
  // once.
  m_bStopping = false;
  m_Acceptor = std::thread([this] { AcceptLoop(); });
  Log("listening on " + host + ":" + std::to_string(m_iPort));
  return true;
}

void CLobbyServer::AcceptLoop() {
  while (!m_bStopping) {
    pollfd wait{m_iListen, POLLIN, 0};
    // The wait is cut to 100 ms so that the loop looks at m_bStopping even when nobody connects.
    if (poll(&wait, 1, 100) <= 0) continue;
    const int fd = accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::vector<std::thread> ended;
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      // A thread cannot join itself, so Serve leaves its id and the next accepted connection
      // collects it here. Until then an ended thread keeps its entry in m_Threads.
      for (const std::thread::id id : m_Finished)
        for (size_t i = 0; i < m_Threads.size(); ++i)
          if (m_Threads[i].get_id() == id) {
            ended.push_back(std::move(m_Threads[i]));
            m_Threads.erase(m_Threads.begin() + static_cast<std::ptrdiff_t>(i));
            break;
          }
      m_Finished.clear();
    }
    // Joined without the lock: a thread lists itself as finished before its store is closed, and
    // waiting for that should not hold up the others.
    for (std::thread& t : ended) t.join();
    std::lock_guard<std::mutex> hold(m_Lock);
    // A connection over the limit is closed before any TLS handshake, so the client gets no
    // message.
    if (m_bStopping || static_cast<int>(m_Clients.size()) >= m_Config.iMaxClients) {
      close(fd);
      continue;
    }
    m_Clients.insert(fd);
    // Started under the lock, which Serve needs to list itself as finished; a very short
    // connection therefore cannot be listed before its thread is in m_Threads.
    m_Threads.emplace_back([this, fd] { Serve(fd); });
  }
}

void CLobbyServer::Stop() {
  // The listening socket marks a running service, so a second call, or one after a failed Start,
  // does nothing.
  if (m_iListen < 0) return;
  m_bStopping = true;
  // The acceptor goes first; after that no new client or thread can be added behind the sweep
  // below.
  if (m_Acceptor.joinable()) m_Acceptor.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> hold(m_Lock);
    // Shutting the sockets down wakes threads blocked in a read. The threads are swapped out and
    // joined without the lock, because each one takes it at its end and would otherwise wait
    // forever.
    for (int fd : m_Clients) shutdown(fd, SHUT_RDWR);
    threads.swap(m_Threads);
  }
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
  close(m_iListen);
  m_iListen = -1;
}

void CLobbyServer::Serve(int fd) {
  timeval timeout{30, 0};
  // The handshake and an HTTP request must come within the time-out.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  SSL* ssl = SSL_new(m_pContext);
  CLobbyStore store;
  std::string error;
  // The handshake runs on the connection's own thread, so a slow client does not hold up the
  // acceptor. If any step fails, control goes straight to the clean-up at the end.
  if (ssl != nullptr && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1 && store.Open(DatabasePath(), error)) {
    store.SetIterations(m_Config.iIterations);
    CLineReader reader(ssl);
    std::string line;
    int got = reader.Next(line);
    const bool web = got == 1 && (line.compare(0, 5, "POST ") == 0 || line.compare(0, 4, "GET ") == 0);
    if (web) {
      SLobbyWebRequest request;
      // "GET /_player.asp HTTP/1.1" gives the method "GET" and the path "/_player.asp"; without a
      // second blank the rest of the line is the path.
      const size_t first = line.find(' ');
      const size_t second = line.find(' ', first + 1);
      request.strMethod = line.substr(0, first);
      request.strPath = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
      size_t length = 0;
      // 0 means all is well so far, a positive number is the HTTP error to answer, and -1 means
      // the client has gone and gets no answer.
      int status = 0;
      for (size_t headers = 0;; ++headers) {
        got = reader.Next(line);
        if (got != 1 || headers >= kHttpHeadersMax) {
          status = got == 0 ? -1 : 400;
          break;
        }
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
          status = 400;
          break;
        }
        const std::string name = LowerCase(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (name == "content-length") {
          // Six digits at most keep std::stoul from throwing. "5000000" is therefore a 400, while
          // a six-digit length above the line limit is a 413.
          if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos) {
            status = 400;
            break;
          }
          length = std::stoul(value);
          if (length > kLobbyLineMax) {
            status = 413;
            break;
          }
        } else if (name == "cookie") {
          request.strCookieSession = CookieSession(value);
        }
      }
      if (status == 0) {
        // The reader may have taken the start of the body along with the headers, so those bytes
        // come first and only the remainder is read from the connection.
        std::string body = reader.Rest();
        while (body.size() < length) {
          char chunk[2048];
          const int part = SSL_read(ssl, chunk, sizeof(chunk));
          if (part <= 0) break;
          body.append(chunk, static_cast<size_t>(part));
        }
        if (body.size() < length) status = -1;
        // Drops bytes beyond the stated length; a request without a content-length ends up with an
        // empty body.
        body.resize(std::min(body.size(), length));
        request.strBody = body;
      }
      if (status >= 0) {
        SLobbyWebAnswer answer = status == 0 ? LobbyAnswerWeb(store, request) : SLobbyWebAnswer{status, ""};
        if (status == 0) Log("web " + request.strPath + " " + std::to_string(answer.iStatus));
        char head[160];
        std::snprintf(head, sizeof(head),
                      "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n",
                      answer.iStatus, HttpReason(answer.iStatus), answer.strBody.size());
        WriteAll(ssl, head + answer.strBody);
      }
    } else {
      // A lobby session waits as long as its client stays.
      timeval none{0, 0};
      // A zero time-out means no limit; the 30 seconds set above would otherwise end a quiet
      // session.
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof(none));
      CLobbySession session(store, m_Config, &m_Hub);
      sockaddr_in peer{};
      socklen_t peerSize = sizeof(peer);
      char peerText[INET_ADDRSTRLEN] = "0.0.0.0";
      if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 && peer.sin_family == AF_INET)
        inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof(peerText));
      session.AttachGames(m_Games, peerText);
      session.AttachAutoMatch(m_AutoMatch);
      session.AttachTeams(m_Teams);
      // The events other sessions caused (friends' news, the game
      // listing's changes) go out between answers and while the client is
      // quiet: false when the connection failed.
      auto flush = [&] {
        std::string event;
        bool ok = true;
        while (ok && session.TakeEvent(event)) ok = WriteAll(ssl, event + "\n");
        if (ok)
          for (const std::string& listed : session.TakeEvents())
            if (ok) ok = WriteAll(ssl, listed + "\n");
        return ok;
      };
      while (got != 0) {
        // A quiet spell: waiting events are written and the stop flag is looked at, about every 50
        // ms, without passing anything to the session.
        if (got == 2) {
          if (m_bStopping || !flush()) break;
          got = reader.NextOrIdle(line, kEventWaitMs);
          continue;
        }
        bool end = false;
        std::string answer;
        if (got < 0) {
          answer = session.Handle(std::string(kLobbyLineMax + 1, 'x'), NowMs(), end);
        } else {
          answer = session.Handle(line, NowMs(), end);
          // Parsed a second time for the log only; of the login's fields just the nickname is
          // written, cut to its limit.
          SLobbyLine request;
          if (ParseLobbyRequest(line, request) == 0 && request.strVerb == "LOGIN") {
            const std::string* nick = request.Field("nick");
            Log(std::string(session.LoggedIn() ? "login " : "login refused ") +
                LobbyPlainText(nick != nullptr ? nick->substr(0, kLobbyNickMax) : ""));
          }
        }
        // The answer goes out before the waiting events, so events raised by this request follow
        // it. When the session asks to end, no more events are sent.
        if (!WriteAll(ssl, answer + "\n") || end || !flush()) break;
        got = reader.NextOrIdle(line, kEventWaitMs);
      }
      // The session stays valid for the web pages, but its player is no
      // longer online.
      session.Disconnected();
    }
    SSL_shutdown(ssl);
  }
  if (ssl != nullptr) SSL_free(ssl);
  std::lock_guard<std::mutex> hold(m_Lock);
  // The number leaves m_Clients before the socket is closed, both under the lock. The system may
  // reuse a closed number at once, and Stop must not shut down a stranger's socket through an old
  // entry.
  m_Clients.erase(fd);
  close(fd);
  m_Finished.push_back(std::this_thread::get_id());
}
