#pragma once
// A lobby connection that a test or a fuzz target feeds: the client takes
// its lines from FedLobbyIn(), what it sends goes to FedLobbyOut(), and its
// one connection outcome is a success. Install it with
// CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/lobby/LobbyClient.h"

namespace net_test {

inline std::deque<std::string>& FedLobbyIn() {
  static std::deque<std::string> lines;
  return lines;
}

inline std::vector<std::string>& FedLobbyOut() {
  static std::vector<std::string> lines;
  return lines;
}

class CFedLobbyConnection final : public NGameNet::ILobbyConnection {
 public:
  void Send(const std::string& line) override { FedLobbyOut().push_back(line); }
  bool TakeLine(std::string& line) override {
    std::deque<std::string>& in = FedLobbyIn();
    if (in.empty()) return false;
    line = std::move(in.front());
    in.pop_front();
    return true;
  }
  bool TakeOutcome(DWORD& code, std::string& text) override {
    if (m_bTold) return false;
    m_bTold = true;
    code = 0;
    text.clear();
    return true;
  }

 private:
  bool m_bTold = false;
};

inline std::unique_ptr<NGameNet::ILobbyConnection> OpenFedLobbyConnection(const std::string&, int, const std::string&) {
  return std::make_unique<CFedLobbyConnection>();
}

}  // namespace net_test
