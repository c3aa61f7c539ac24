// vorna-lobbyd: a small lobby service of our own, for the tests and for
// anyone who wants a private lobby.
//
//   vorna-lobbyd serve [--config FILE] [--listen HOST:PORT] [--data DIR]
//                [--cert FILE] [--key FILE] [--iterations N] [--allow-create]
//                [--port-file FILE]
//   vorna-lobbyd add-account [--config FILE] [--data DIR] [--iterations N] NICK EMAIL
//       (the password is the first line of standard input)
//   vorna-lobbyd disable-account [--config FILE] [--data DIR] NICK
//
// serve runs until SIGTERM or SIGINT. --port-file receives the port
// listened on once the service accepts connections.
#include <openssl/crypto.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lobbyd/LobbyServer.h"

namespace {

// Returns 2, which main passes on as the exit code for a malformed command line. Failures met
// while doing the work return 1, so a calling script can tell the two apart.
int Usage() {
  std::fprintf(stderr,
               "usage: vorna-lobbyd serve [--config FILE] [--listen HOST:PORT] [--data DIR] [--cert FILE] [--key FILE]\n"
               "                    [--iterations N] [--allow-create] [--port-file FILE]\n"
               "       vorna-lobbyd add-account [--config FILE] [--data DIR] [--iterations N] NICK EMAIL\n"
               "       vorna-lobbyd disable-account [--config FILE] [--data DIR] NICK\n");
  return 2;
}

// Both account commands build their path here. An empty folder stands for the working directory:
// "" gives "./lobby.db" and "/srv/x" gives "/srv/x/lobby.db". Replacing the empty name first also
// keeps back() from being called on an empty string.
std::string DatabaseOf(const SLobbyServiceConfig& config) {
  std::string folder = config.strDataFolder.empty() ? "." : config.strDataFolder;
  if (folder.back() != '/') folder += '/';
  return folder + "lobby.db";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  SLobbyServiceConfig config;
  std::string portFile;
  std::vector<std::string> words;
  // Options take effect in the order given, all on one config: a --listen after --config replaces
  // the file's value, while a --config placed later may set it again. The command is looked at
  // after the loop, so any command accepts any of the options.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not meet
    // it again. False when the option is the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--config") {
      if (!value(text)) return Usage();
      std::ifstream in(text);
      if (!in) {
        std::fprintf(stderr, "vorna-lobbyd: cannot read the configuration \"%s\"\n", text.c_str());
        return 1;
      }
      std::stringstream all;
      all << in.rdbuf();
      std::string error;
      if (!LobbyReadConfig(all.str(), config, error)) {
        std::fprintf(stderr, "vorna-lobbyd: %s: %s\n", text.c_str(), error.c_str());
        return 1;
      }
    } else if (arg == "--listen") {
      if (!value(config.strListen)) return Usage();
    } else if (arg == "--data") {
      if (!value(config.strDataFolder)) return Usage();
    } else if (arg == "--cert") {
      if (!value(config.strCertFile)) return Usage();
    } else if (arg == "--key") {
      if (!value(config.strKeyFile)) return Usage();
    } else if (arg == "--port-file") {
      if (!value(portFile)) return Usage();
    } else if (arg == "--iterations") {
      if (!value(text)) return Usage();
      std::string error;
      // The number goes through the configuration reader, so it is parsed and checked like an
      // iterations line in a file.
      if (!LobbyReadConfig("iterations=" + text, config, error)) return Usage();
    } else if (arg == "--allow-create") {
      config.bAllowCreate = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      // An unknown option stops here instead of joining the words, so a nickname cannot begin with
      // "--".
      return Usage();
    } else {
      words.push_back(arg);
    }
  }
  if (command == "add-account") {
    if (words.size() != 2) return Usage();
    std::string password;
    // Read after the word count is checked, so a wrong command line ends without waiting for
    // input. The next line drops the carriage return that input with CRLF line ends leaves behind.
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    int status = 0;
    // Lengths are checked before the store is opened, so a refused account touches no database. An
    // empty e-mail passes; an empty nickname or password does not.
    if (password.empty() || password.size() > kLobbyPasswordMax || words[0].empty() ||
        words[0].size() > kLobbyNickMax || words[1].size() > kLobbyEmailMax) {
      std::fprintf(stderr, "vorna-lobbyd: the nickname (1-%zu bytes), e-mail (up to %zu) or password (1-%zu) is out of range\n",
                   kLobbyNickMax, kLobbyEmailMax, kLobbyPasswordMax);
      status = 1;
    } else {
      CLobbyStore store;
      std::string error;
      if (!store.Open(DatabaseOf(config), error)) {
        std::fprintf(stderr, "vorna-lobbyd: %s: %s\n", DatabaseOf(config).c_str(), error.c_str());
        status = 1;
      } else {
        store.SetIterations(config.iIterations);
        SLobbyAccount account;
        const ELobbyStore made = store.AddAccount(words[0], words[1], password, &account);
        if (made == ELobbyStore::Ok) {
          std::printf("account %lld \"%s\" added\n", static_cast<long long>(account.iId), words[0].c_str());
        } else {
          std::fprintf(stderr, "vorna-lobbyd: %s\n",
                       made == ELobbyStore::Exists ? "the nickname is taken" : "the account could not be stored");
          status = 1;
        }
      }
    }
    // Each path after the password is read leads here with its result in status, so an early
    // return added above would skip the wipe. OPENSSL_cleanse is used because a compiler may drop
    // a plain memset on memory about to be freed.
    OPENSSL_cleanse(password.data(), password.size());
    return status;
  }
  if (command == "disable-account") {
    if (words.size() != 1) return Usage();
    CLobbyStore store;
    std::string error;
    if (!store.Open(DatabaseOf(config), error)) {
      std::fprintf(stderr, "vorna-lobbyd: %s: %s\n", DatabaseOf(config).c_str(), error.c_str());
      return 1;
    }
    const ELobbyStore done = store.SetDisabled(words[0], true);
    if (done != ELobbyStore::Ok) {
      std::fprintf(stderr, "vorna-lobbyd: %s\n", done == ELobbyStore::NotFound ? "no such account" : "the store failed");
      return 1;
    }
    return 0;
  }
  if (command != "serve" || !words.empty()) return Usage();
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  // Blocked before the server exists, because a new thread inherits its creator's mask. Threads
  // the server starts then leave both signals pending for the sigwait below, instead of letting
  // the default action end the process.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // Writing to a connection the peer has closed now fails with EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  CLobbyServer server(config);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "vorna-lobbyd: %s\n", error.c_str());
    return 1;
  }
  if (!portFile.empty()) {
    // The port goes to a temporary name first. The block closes the stream before the rename,
    // which replaces the final name in one step, so a script waiting for the file does not find it
    // half written.
    const std::string temporary = portFile + ".part";
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << server.Port() << "\n";
    }
    if (std::rename(temporary.c_str(), portFile.c_str()) != 0) {
      std::fprintf(stderr, "vorna-lobbyd: cannot write \"%s\"\n", portFile.c_str());
      server.Stop();
      return 1;
    }
  }
  int signalNumber = 0;
  // The main thread sleeps here. Stop then runs as ordinary code, free of the limits on what a
  // signal handler may call.
  sigwait(&stops, &signalNumber);
  server.Stop();
  return 0;
}
