// What the lobby service's tests share: a throwaway certificate made at
// test time with OpenSSL's API (no key is ever committed), a TLS client
// that checks the service's certificate against it, and a data folder.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"

extern char** environ;

// A self-signed certificate for 127.0.0.1 and its key, as PEM files in the
// folder ("cert.pem", "key.pem"). False when OpenSSL failed.
inline bool LobbydMakeCertificate(const std::string& folder) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key != nullptr && cert != nullptr;
  if (ok) {
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* alt = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    X509_EXTENSION* basic = X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, "critical,CA:TRUE");
    ok = alt != nullptr && basic != nullptr && X509_add_ext(cert, alt, -1) == 1 && X509_add_ext(cert, basic, -1) == 1 &&
         X509_sign(cert, key, EVP_sha256()) > 0;
    X509_EXTENSION_free(alt);
    X509_EXTENSION_free(basic);
  }
  if (ok) {
    FILE* c = std::fopen((folder + "/cert.pem").c_str(), "w");
    FILE* k = std::fopen((folder + "/key.pem").c_str(), "w");
    ok = c != nullptr && k != nullptr && PEM_write_X509(c, cert) == 1 &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c != nullptr) std::fclose(c);
    if (k != nullptr) std::fclose(k);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

// One TLS connection to 127.0.0.1:port whose certificate must chain to the
// CA file and name 127.0.0.1.
class CLobbydClient {
 public:
  CLobbydClient(int port, const std::string& caFile) {
    // A test may kill the service amid a request: the write to its closed
    // connection then answers EPIPE instead of ending the test program.
    signal(SIGPIPE, SIG_IGN);
    m_pContext = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(m_pContext, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(m_pContext, caFile.c_str(), nullptr) != 1) return;
    m_iFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_iFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return;
    m_pSsl = SSL_new(m_pContext);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_pSsl), "127.0.0.1");
    SSL_set_fd(m_pSsl, m_iFd);
    m_bOk = SSL_connect(m_pSsl) == 1 && SSL_get_verify_result(m_pSsl) == X509_V_OK;
  }
  ~CLobbydClient() {
    if (m_pSsl != nullptr) SSL_free(m_pSsl);
    if (m_iFd >= 0) close(m_iFd);
    SSL_CTX_free(m_pContext);
  }
  CLobbydClient(const CLobbydClient&) = delete;
  CLobbydClient& operator=(const CLobbydClient&) = delete;
  bool Ok() const { return m_bOk; }
  // Reads give up after that long (a missing line reads "<closed>").
  void SetReadTimeout(int seconds) {
    timeval wait{seconds, 0};
    if (m_iFd >= 0) setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  }
  bool Send(const std::string& text) {
    return m_bOk && SSL_write(m_pSsl, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
  }
  // The next line (without its line feed), or "<closed>".
  std::string Line() {
    for (;;) {
      const size_t feed = m_Buffer.find('\n');
      if (feed != std::string::npos) {
        std::string line = m_Buffer.substr(0, feed);
        m_Buffer.erase(0, feed + 1);
        return line;
      }
      char chunk[1024];
      const int got = m_bOk ? SSL_read(m_pSsl, chunk, sizeof(chunk)) : 0;
      if (got <= 0) return "<closed>";
      m_Buffer.append(chunk, static_cast<size_t>(got));
    }
  }
  std::string Ask(const std::string& line) { return Send(line + "\n") ? Line() : "<closed>"; }
  // Everything until the service closes.
  std::string All() {
    std::string text = m_Buffer;
    m_Buffer.clear();
    char chunk[1024];
    int got = 0;
    while (m_bOk && (got = SSL_read(m_pSsl, chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<size_t>(got));
    return text;
  }

 private:
  SSL_CTX* m_pContext = nullptr;
  SSL* m_pSsl = nullptr;
  int m_iFd = -1;
  bool m_bOk = false;
  std::string m_Buffer;
};

// A fresh folder below the system's temporary folder, removed at the end.
class CLobbydFolder {
 public:
  CLobbydFolder() {
    char name[] = "/tmp/vorna_lobbyd_XXXXXX";
    m_strPath = mkdtemp(name) != nullptr ? name : "/tmp";
  }
  ~CLobbydFolder() {
    std::error_code ignored;
    if (m_strPath != "/tmp") std::filesystem::remove_all(m_strPath, ignored);
  }
  CLobbydFolder(const CLobbydFolder&) = delete;
  CLobbydFolder& operator=(const CLobbydFolder&) = delete;
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
};

inline std::string LobbydFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The chat server's password the test service hands its sessions.
inline constexpr char kLobbydTestChatPassword[] = "tallowcandle";

// The service as a process of its own, its standard error in a file.
class CLobbydProcess {
 public:
  explicit CLobbydProcess(const std::string& folder) : m_strFolder(folder) {}
  ~CLobbydProcess() { Stop(); }
  bool Start(int port) {
    const std::string portFile = m_strFolder + "/port";
    std::remove(portFile.c_str());
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    {
      std::ofstream config(m_strFolder + "/lobbyd.conf");
      config << "chat_password = " << kLobbydTestChatPassword << "\nroom = 0,0,Mvt chat\nroom = 1,0,Mvt DE\n";
    }
    m_iPid = Spawn({"serve", "--config", m_strFolder + "/lobbyd.conf", "--data", m_strFolder, "--cert",
                    m_strFolder + "/cert.pem", "--key", m_strFolder + "/key.pem", "--iterations", "10", "--port-file",
                    portFile, "--listen", listen},
                   "");
    for (int i = 0; i < 500 && m_iPort == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const int read = std::atoi(LobbydFileText(portFile).c_str());
      if (read > 0) m_iPort = read;
    }
    return m_iPid > 0 && m_iPort > 0;
  }
  void Stop() {
    if (m_iPid <= 0) return;
    kill(m_iPid, SIGTERM);
    int status = 0;
    waitpid(m_iPid, &status, 0);
    m_iPid = -1;
  }
  int Port() const { return m_iPort; }
  void ForgetPort() { m_iPort = 0; }
  // Runs a command of the program with that standard input; its status.
  int Run(const std::vector<std::string>& words, const std::string& input) {
    const pid_t pid = Spawn(words, input);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t Spawn(const std::vector<std::string>& words, const std::string& input) {
    std::vector<char*> argv;
    const std::string program = VornaBuildPath("/vorna-lobbyd");
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string log = m_strFolder + "/lobbyd.log";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (!input.empty()) (void)!write(fds[1], input.data(), input.size());
    close(fds[1]);
    return pid;
  }
  std::string m_strFolder;
  pid_t m_iPid = -1;
  int m_iPort = 0;
};

// A service in the folder with its certificate and the one account "Alda"
// (alda@example.org, password "riverstone"), started on a free port; null
// when a step failed.
inline std::unique_ptr<CLobbydProcess> LobbydStartWithAlda(const std::string& folder) {
  if (!LobbydMakeCertificate(folder)) return nullptr;
  auto service = std::make_unique<CLobbydProcess>(folder);
  if (service->Run({"add-account", "--data", folder, "--iterations", "10", "Alda", "alda@example.org"}, "riverstone\n") !=
      0)
    return nullptr;
  if (!service->Start(0)) return nullptr;
  return service;
}
