// The lobby service's network side: a TCP listener whose connections speak
// TLS (OpenSSL) and then either the line protocol or one HTTP request of the
// web pages (a first line "POST ..." or "GET ..."). One thread per
// connection, each with its own connection to the store.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/lobbyd/LobbyService.h"

typedef struct ssl_ctx_st SSL_CTX;

class CLobbyServer {
 public:
  explicit CLobbyServer(SLobbyServiceConfig config);
  ~CLobbyServer();
  CLobbyServer(const CLobbyServer&) = delete;
  CLobbyServer& operator=(const CLobbyServer&) = delete;

  // Opens the store, loads the certificate and key, listens: false with the
  // reason in error.
  bool Start(std::string& error);
  // The port listened on (after Start).
  int Port() const { return m_iPort; }
  // Ends every connection and the listener; waits for their threads.
  void Stop();
  // Log lines (null: standard error). Never given a password.
  void SetLog(std::function<void(const std::string&)> log) { m_Log = std::move(log); }
  std::string DatabasePath() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  void Log(const std::string& line);
  SLobbyServiceConfig m_Config;
  SSL_CTX* m_pContext = nullptr;
  int m_iListen = -1;
  int m_iPort = 0;
  std::atomic<bool> m_bStopping{false};
  std::thread m_Acceptor;
  std::mutex m_Lock;
  std::set<int> m_Clients;
  std::vector<std::thread> m_Threads;
  // Threads whose connection ended, joined by the acceptor.
  std::vector<std::thread::id> m_Finished;
  std::function<void(const std::string&)> m_Log;
  // The hosted games every connection shares.
  CLobbyGames m_Games;
  CLobbyAutoMatch m_AutoMatch;
  CLobbyTeams m_Teams;
  CLobbyHub m_Hub;
};
