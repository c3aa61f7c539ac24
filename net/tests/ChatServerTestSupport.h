// What the chat tests share: a real chat server (ngircd) started on a free
// loopback port with a configuration written into the test's folder (the
// server password, nicks of up to 28 characters, no daemonising, its PID
// and MOTD files there), stopped by its process id.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/tests/LobbyTlsTestSupport.h"

// The chat server's password, the one the test lobby service hands out.
inline constexpr const char* kChatPassword = kLobbydTestChatPassword;

inline const char* NgircdProgram() {
  for (const char* path : {"/usr/sbin/ngircd", "/usr/bin/ngircd", "/usr/local/sbin/ngircd"})
    if (access(path, X_OK) == 0) return path;
  return nullptr;
}

inline int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

inline bool PortAnswers(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return up;
}

// The chat server as a process of its own, with its configuration in the
// folder.
class CNgircdProcess {
 public:
  explicit CNgircdProcess(const std::string& folder) : m_strFolder(folder) {}
  ~CNgircdProcess() { Stop(); }
  bool Start() {
    if (m_iPort == 0) m_iPort = FreeLoopbackPort();
    const std::string config = m_strFolder + "/ngircd.conf";
    {
      std::ofstream out(config);
      out << "[Global]\nName = chat.vorna.test\nInfo = Vorna test chat\nListen = 127.0.0.1\nPorts = " << m_iPort
          << "\nPassword = " << kChatPassword << "\nPidFile = " << m_strFolder << "/ngircd.pid\nMotdFile = "
          << m_strFolder << "/motd\n[Limits]\nMaxNickLength = 28\n[Options]\nPAM = no\nIdent = no\nDNS = no\n";
      std::ofstream(m_strFolder + "/motd") << "test\n";
    }
    const std::string program = NgircdProgram();
    std::vector<std::string> words = {program, "--nodaemon", "--config", config};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = m_strFolder + "/ngircd.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&m_iPid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_iPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 500 && m_iPid > 0 && !PortAnswers(m_iPort); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_iPid > 0 && PortAnswers(m_iPort);
  }
  void Stop() {
    if (m_iPid <= 0) return;
    kill(m_iPid, SIGTERM);
    int status = 0;
    waitpid(m_iPid, &status, 0);
    m_iPid = -1;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_iPort); }

 private:
  std::string m_strFolder;
  pid_t m_iPid = -1;
  int m_iPort = 0;
};
