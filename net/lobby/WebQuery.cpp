/*
 * Posts forms to pages of the configured web server without making the caller wait, and hands the
 * replies back as lines. WebPostRequest checks the request and queues it; a single worker thread
 * makes the transfers one after another; WebQueryThink takes finished answers and raises the
 * query's events on the thread that calls it. Job and answer carry the query's id instead of a
 * pointer, so a query may be destroyed while its post is under way.
 */
#include "net/lobby/WebQuery.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/errors/XxxLog.h"
#include "net/lobby/LobbyClient.h"

namespace NGameNet {

namespace {

// How long one post may take in all, and its connection.
constexpr long kWebTimeoutMs = 15000;
constexpr long kWebConnectTimeoutMs = 5000;

void WebWipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

struct SWebJob {
  DWORD dwId = 0;
  std::string strUrl;
  std::string strBody;
  std::string strCookie;
  std::string strCaFile;
};

struct SWebAnswer {
  DWORD dwId = 0;
  long lStatus = 0;
  DWORD dwCode = 0;
  std::string strBody;
};

struct SWebTransfer {
  std::string body;
  bool bTooLarge = false;
  const std::atomic<bool>* pStop = nullptr;
};

// Returning fewer bytes than were given makes curl abort the transfer; the flag lets Transfer tell
// this case from a network failure. A reply of exactly kWebReplyMax bytes still fits.
size_t WebWrite(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<SWebTransfer*>(context);
  const size_t bytes = size * count;
  if (transfer->body.size() + bytes > kWebReplyMax) {
    transfer->bTooLarge = true;
    return 0;
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// A nonzero result makes curl abort, so a shutdown need not wait for a running post to time out.
int WebProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<const SWebTransfer*>(context);
  return transfer->pStop->load() ? 1 : 0;
}

// The worker thread and its two queues: posts to make, answers to deliver.
class CWebWorker {
 public:
  CWebWorker() { m_Thread = std::thread([this] { Run(); }); }
  // The stop flag is set under the lock so that the worker cannot miss the wake between testing
  // its condition and falling asleep. After the join no worker uses the queue any more, and the
  // cookies of posts never made are wiped.
  ~CWebWorker() {
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      m_bStop = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
    for (SWebJob& job : m_Jobs) WebWipe(job.strCookie);
  }
  CWebWorker(const CWebWorker&) = delete;
  CWebWorker& operator=(const CWebWorker&) = delete;

  void Add(SWebJob job) {
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      m_Jobs.push_back(std::move(job));
    }
    m_Wake.notify_one();
  }
  std::deque<SWebAnswer> TakeAnswers() {
    std::lock_guard<std::mutex> hold(m_Lock);
    std::deque<SWebAnswer> taken;
    taken.swap(m_Answers);
    return taken;
  }
  size_t Backlog() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Jobs.size() + (m_bRunning ? 1 : 0) + m_Answers.size();
  }

 private:
  void Run() {
    for (;;) {
      SWebJob job;
      {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Wake.wait(hold, [this] { return m_bStop.load() || !m_Jobs.empty(); });
        // Stopping wins over waiting posts: they are left in the queue for the destructor.
        if (m_bStop) return;
        job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        m_bRunning = true;
      }
      // The transfer runs without the lock, so Add and TakeAnswers are not held up for its length.
      SWebAnswer answer = Transfer(job);
      WebWipe(job.strCookie);
      std::lock_guard<std::mutex> hold(m_Lock);
      m_bRunning = false;
      if (!m_bStop) m_Answers.push_back(std::move(answer));
    }
  }
  SWebAnswer Transfer(const SWebJob& job) {
    SWebAnswer answer;
    answer.dwId = job.dwId;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
      answer.dwCode = kWebErrTransport;
      return answer;
    }
    SWebTransfer transfer;
    transfer.pStop = &m_bStop;
    // No "Expect: 100-continue" round trip before the body.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, job.strUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect is not followed; its 3xx status comes back and WebQueryDeliver reports it as
    // kWebErrRefused.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps only the pointer to the body, so the job must live until curl_easy_perform
    // returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.strBody.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(job.strBody.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_COOKIE, job.strCookie.c_str());
    if (!job.strCaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, job.strCaFile.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kWebConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kWebTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WebProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode result = curl_easy_perform(curl);
    // Tested first because the abort in WebWrite also makes the result a failure. An HTTP error
    // such as 404 is CURLE_OK here and is judged by its status later.
    if (transfer.bTooLarge) {
      answer.dwCode = kWebErrTooLarge;
    } else if (result != CURLE_OK) {
      answer.dwCode = kWebErrTransport;
    } else {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.lStatus);
      answer.strBody = std::move(transfer.body);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
  }

  std::mutex m_Lock;
  std::condition_variable m_Wake;
  std::deque<SWebJob> m_Jobs;
  std::deque<SWebAnswer> m_Answers;
  // Atomic because WebProgress reads it without the lock.
  std::atomic<bool> m_bStop{false};
  bool m_bRunning = false;
  std::thread m_Thread;
};

std::unique_ptr<CWebWorker> g_pWebWorker;
// The registered queries by id (main thread only).
std::map<DWORD, CWebQuery*> g_WebQueries;
DWORD g_dwWebNextId = 0;
std::once_flag g_WebCurlInit;

// At least one letter, digit or underscore must precede ".asp"; for "_player.asp" the loop checks
// the first seven characters. With no slash, further dot or question mark allowed, the name cannot
// lead to another directory or add a query.
bool WebPageNameGood(const std::string& page) {
  if (page.size() <= 4 || page.size() > kWebPageMax || page.compare(page.size() - 4, 4, ".asp") != 0) return false;
  for (size_t i = 0; i + 4 < page.size(); ++i) {
    const char c = page[i];
    const bool good = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!good) return false;
  }
  return true;
}

// The configured address without a closing "/", or empty when it is not a
// plain https address.
std::string WebBaseAddress() {
  std::string base = LobbyConsoleText("inet_WebServer");
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.size() <= 8 || base.compare(0, 8, "https://") != 0) return "";
  for (char c : base)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return "";
  return base;
}

}  // namespace

CWebQuery::CWebQuery() {
  // After the counter wraps, 0 and the ids of living queries are skipped, so an id names one query
  // at a time.
  do {
    ++g_dwWebNextId;
  } while (g_dwWebNextId == 0 || g_WebQueries.count(g_dwWebNextId) != 0);
  m_dwId = g_dwWebNextId;
  g_WebQueries[m_dwId] = this;
}

CWebQuery::~CWebQuery() {
  const auto found = g_WebQueries.find(m_dwId);
  if (found != g_WebQueries.end() && found->second == this) g_WebQueries.erase(found);
}

DWORD WebPostRequest(CWebQuery& query, const char* page, const char* body) {
  const std::string pageName = page != nullptr ? page : "";
  const std::string form = body != nullptr ? body : "";
  // A nonzero return means nothing was queued, and no m_OnDone event follows.
  if (!WebPageNameGood(pageName) || form.size() > kWebBodyMax) return kWebErrBadRequest;
  CLobby* lobby = GetOnlineLobby();
  if (lobby == nullptr || !lobby->IsOnline() || lobby->SessionToken().empty()) return kLobbyNotConnected;
  const std::string base = WebBaseAddress();
  if (base.empty()) return kLobbyNotConnected;
  std::call_once(g_WebCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!g_pWebWorker) g_pWebWorker = std::make_unique<CWebWorker>();
  SWebJob job;
  job.dwId = query.m_dwId;
  job.strUrl = base + "/" + pageName;
  job.strBody = form;
  job.strCookie = "session=" + lobby->SessionToken();
  job.strCaFile = LobbyConsoleText("inet_CaFile");
  g_pWebWorker->Add(std::move(job));
  ++query.m_iPending;
  return 0;
}

void WebQueryDeliver(DWORD id, long status, DWORD code, const std::string& body) {
  auto found = g_WebQueries.find(id);
  if (found == g_WebQueries.end()) return;
  CWebQuery* query = found->second;
  if (query->m_iPending > 0) --query->m_iPending;
  if (code == 0) {
    // The lines go out before the status is judged: a 404 page still has its lines delivered, then
    // ends with kWebErrRefused.
    for (const std::string& line : SplitWebReply(body)) {
      query->m_OnReplyLine.Broadcast<CCollectAll<INT>>(id, line.c_str());
      // A listener may have destroyed the query.
      found = g_WebQueries.find(id);
      if (found == g_WebQueries.end() || found->second != query) return;
    }
    code = status >= 200 && status <= 299 ? 0 : kWebErrRefused;
  }
  // Nothing may touch the query after this, as a listener may destroy it.
  query->m_OnDone.Broadcast<CCollectAll<INT>>(id, code);
}

void WebQueryThink() {
  if (!g_pWebWorker) return;
  for (const SWebAnswer& answer : g_pWebWorker->TakeAnswers())
    WebQueryDeliver(answer.dwId, answer.lStatus, answer.dwCode, answer.strBody);
}

void WebServiceShutdown() {
  // Joins the worker; posts and answers still held by it are dropped without an m_OnDone event, so
  // the counts are set to 0 by hand.
  g_pWebWorker.reset();
  for (auto& entry : g_WebQueries) entry.second->m_iPending = 0;
}

size_t WebServiceBacklog() { return g_pWebWorker ? g_pWebWorker->Backlog() : 0; }

// A body of "a", CR LF, an empty line and "b" gives "a" and "b": the carriage return goes, the
// empty line is skipped and the last line needs no newline.
std::vector<std::string> SplitWebReply(const std::string& body, size_t* dropped) {
  std::vector<std::string> lines;
  size_t tooLong = 0;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    size_t stop = end;
    if (stop > start && body[stop - 1] == '\r') --stop;
    // The length is taken before control bytes are removed, and a longer line is dropped whole,
    // not cut.
    if (stop - start > kWebReplyLineMax) {
      ++tooLong;
    } else {
      std::string line;
      line.reserve(stop - start);
      for (size_t i = start; i < stop; ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c >= 0x20 && c != 0x7F) line.push_back(static_cast<char>(c));
      }
      if (!line.empty()) lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  if (tooLong != 0) XxxLog("web: %u over-long reply lines dropped", static_cast<unsigned>(tooLong));
  if (dropped != nullptr) *dropped = tooLong;
  return lines;
}

}  // namespace NGameNet
