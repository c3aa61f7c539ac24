/*
 * Turns the program's arguments into start-up settings. StartupCommandLineText joins argv into one
 * text, ProcessCommandLine searches that text once per switch and stores the values in
 * g_Startup.commandLine and the three folders, and CheckStartupSwitches tests argv itself against
 * the switch table. HidePasswordArgument overwrites the password in argv and in the text, so
 * ProcessCommandLine must have read the text before that. The order of the switches on the line
 * matters little, since the code looks for them in its own order.
 */
#include "game/startup/StartupCommandLine.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ai/AIBattleSimulation.h"
#include "core/errors/XxxLog.h"
#include "core/errors/XxxMessageBox.h"
#include "core/system/CommandLine.h"
#include "game/startup/AppPaths.h"
#include "game/startup/RegistrySteps.h"
#include "game/startup/Shutdown.h"
#include "gamedata/tables/GameData.h"
#include "menus/MenuText.h"
#include "net/NetAddress.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// CheckStartupSwitches accepts words by this table, but ProcessCommandLine names its switches
// itself. A new switch therefore needs an entry here and its own reading there. The limits have to
// agree with the buffers in SStartupCommandLine; "netport" takes 5 characters because 65535 has
// five digits.
constexpr SStartupSwitch kSwitches[] = {
    {"pi", ESwitchValue::kRestOfWord, kAppPathSize - 1},
    {"pd", ESwitchValue::kRestOfWord, kAppPathSize - 1},
    {"ps", ESwitchValue::kRestOfWord, kAppPathSize - 1},
    {"vi", ESwitchValue::kRestOfWord, 0},
    {"vo", ESwitchValue::kRestOfWord, 0},
    {"mi", ESwitchValue::kNone, 0},
    {"lp", ESwitchValue::kRestOfLine, kProfileNameLength},
    {"vsp", ESwitchValue::kRestOfWord, 0},
    {"capture", ESwitchValue::kRestOfLine, kAppPathSize - 1},
    {"ingame", ESwitchValue::kRestOfWord, 0},
    {"host", ESwitchValue::kNextWord, kHostGameNameLength},
    {"join", ESwitchValue::kNextWord, kJoinAddressLength},
    {"player", ESwitchValue::kNextWord, kLoginNameLength},
    {"ppass", ESwitchValue::kNextWord, kLoginPasswordLength},
    {"pem", ESwitchValue::kNextWord, kLoginEmailLength},
    {"netport", ESwitchValue::kNextWord, 5},
};

// Null stands for standard input, which ReadPassword looks up at each call.
FILE* g_pPasswordInput = nullptr;

// The word index of the switch name, or -1. With alone, only a word that is
// the name alone counts; later words are searched past one that is not.
int FindSwitch(const XxxCommandLine& line, const char* name, bool alone, const char** value, int* length) {
  int start = 0;
  for (;;) {
    int index = -1;
    int rest = 0;
    const char* text = line.FindOption(name, &rest, start, &index);
    if (text == nullptr) return -1;
    if (!alone || rest == 0) {
      if (value != nullptr) *value = text;
      if (length != nullptr) *length = rest;
      return index;
    }
    // The search goes on behind the rejected word; otherwise it would find the same one forever.
    // With alone set, "-hosted -host Game" passes over the first word, which has "ed" behind the
    // name, and returns the index of the second.
    start = index + 1;
  }
}

// Copies at most limit characters of text[0..length) into buffer (size
// limit + 1), dropping a double quote that opens the value.
void CopyValue(char* buffer, int limit, const char* text, int length) {
  if (length > 0 && text[0] == '"') {
    ++text;
    --length;
  }
  if (length > limit) length = limit;
  // A negative length would turn into a huge size_t in the memcpy below.
  if (length < 0) length = 0;
  std::memcpy(buffer, text, static_cast<size_t>(length));
  buffer[length] = '\0';
}

// The rest of the line behind a switch name: blanks around it and one pair
// of double quotes around the whole are dropped.
void CopyRestOfLine(char* buffer, int limit, const char* text) {
  while (*text != '\0' && static_cast<unsigned char>(*text) <= ' ') ++text;
  int length = static_cast<int>(strnlen(text, 4096));
  while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ') --length;
  // A value such as "My Name" in quotes loses both of them, while a quote that is opened but not
  // closed loses just the first character.
  if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
    ++text;
    length -= 2;
  } else if (length >= 1 && text[0] == '"') {
    ++text;
    --length;
  }
  CopyValue(buffer, limit, text, length);
}

// The word after the switch word index, at most limit characters; false
// when there is none.
bool NextWord(const XxxCommandLine& line, int index, char* buffer, int limit) {
  // The -1 of FindSwitch is accepted here, so callers can pass its result on untested. When there
  // is no next word the buffer keeps its contents.
  if (index < 0 || index + 1 >= line.GetWordCount()) return false;
  CopyValue(buffer, limit, line.GetWord(index + 1), line.GetWordLength(index + 1));
  return true;
}

void ReadPassword(char* buffer, int limit) {
  FILE* input = g_pPasswordInput != nullptr ? g_pPasswordInput : stdin;
  char line[256] = {};
  // The caller's buffer still holds the "-" that asked for this read. Emptying it first means that
  // the end of input gives an empty password, not "-".
  buffer[0] = '\0';
  if (std::fgets(line, sizeof(line), input) == nullptr) return;
  line[std::strcspn(line, "\r\n")] = '\0';
  CopyTextBounded(buffer, line, limit + 1);
  std::memset(line, 0, sizeof(line));
}

// "-ppass @file": the first line of a file of the user's own that no one
// else may read or write (a regular file, not a link); else the password
// stays empty and the reason is told.
void ReadPasswordFile(const std::string& path, char* buffer, int limit) {
  buffer[0] = '\0';
  // O_NOFOLLOW makes the open fail when the last part of the path is a link. The tests below use
  // fstat on the open descriptor rather than stat on the path, so the file tested is the file read
  // even if the path is changed in between.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  const char* refusal = nullptr;
  if (fd < 0 || fstat(fd, &info) != 0) {
    refusal = "cannot be opened";
  } else if (!S_ISREG(info.st_mode)) {
    refusal = "is not a regular file";
  } else if (info.st_uid != geteuid()) {
    refusal = "belongs to another user";
  } else if ((info.st_mode & 077) != 0) {
    // The mask 077 covers the group's and others' bits: mode 0600 leaves 0 and passes, 0640 leaves
    // 040 and is refused.
    refusal = "may be read or written by other users (give it no group or other permissions: chmod 600)";
  }
  if (refusal != nullptr) {
    XxxLog("ERROR: the password file \"%s\" %s; no password is taken from it", path.c_str(), refusal);
    std::fprintf(stderr, "Vorna: the password file \"%s\" %s; no password is taken from it\n", path.c_str(), refusal);
    if (fd >= 0) close(fd);
    return;
  }
  char text[256] = {};
  // One byte is held back, and since text starts out zeroed, what is read always ends in a null
  // for strcspn.
  const ssize_t got = read(fd, text, sizeof(text) - 1);
  close(fd);
  if (got > 0) {
    text[std::strcspn(text, "\r\n")] = '\0';
    CopyTextBounded(buffer, text, limit + 1);
  }
  // Clears the password from the stack; unlike a plain memset, this call is made so that the
  // compiler does not drop it. It runs after a failed read as well.
  OPENSSL_cleanse(text, sizeof(text));
}

}  // namespace

const SStartupSwitch* StartupSwitches(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof(kSwitches) / sizeof(kSwitches[0]));
  return kSwitches;
}

void SetPasswordInput(FILE* input) { g_pPasswordInput = input; }

void ProcessCommandLine(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  const XxxCommandLine line(text);
  SStartupCommandLine& results = g_Startup.commandLine;
  const char* value = nullptr;
  int length = 0;
  char folder[kAppPathSize];

  struct {
    const char* name;
    bool* given;
    void (*set)(const char*);
  } const kFolders[] = {{"pi", &results.bInstallPathGiven, SetInstallPath},
                        {"pd", &results.bDataPathGiven, SetDataPath},
                        {"ps", &results.bSavePathGiven, SetSavePath}};
  // The folders come first because "ingame" below asks whether they were given. A switch without a
  // value is passed over and its flag stays unset.
  for (const auto& entry : kFolders) {
    if (FindSwitch(line, entry.name, false, &value, &length) < 0) continue;
    CopyValue(folder, kAppPathSize - 1, value, length);
    if (folder[0] == '\0') continue;
    entry.set(folder);
    *entry.given = true;
  }

  const bool showVersion = FindSwitch(line, "vi", false, nullptr, nullptr) >= 0;
  const bool printVersion = FindSwitch(line, "vo", false, nullptr, nullptr) >= 0;
  // Both switches may stand on one line, and then the text is printed before the box opens.
  // StartupTerminate does not return, so no later switch takes effect.
  if (showVersion || printVersion) {
    const std::string version = VornaVersionText(true);
    if (printVersion) {
      std::fprintf(stdout, "%s\n", version.c_str());
      std::fflush(stdout);
    }
    if (showVersion) XxxMessageBox(nullptr, version.c_str(), g_Startup.appInfo.name.GetText(), MB_OK);
    StartupTerminate(0);
  }

  // Besides setting bNoMutex, this switch turns on two settings of the battle simulation. It
  // counts only as a word of its own.
  if (FindSwitch(line, "mi", true, nullptr, nullptr) >= 0) {
    results.bNoMutex = true;
    AISetBattleSimulationService(true);
    AISetRushMode(true);
  }

  // The value runs to the end of the line, so "-lp Anna Maria" needs no quotes but should stand
  // last. An empty value leaves bProfileGiven false, yet still clears bRememberProfile.
  if (FindSwitch(line, "lp", false, &value, nullptr) >= 0) {
    CopyRestOfLine(results.szProfile, kProfileNameLength, value);
    results.bProfileGiven = results.szProfile[0] != '\0';
    results.bRememberProfile = false;
  }
  if (FindSwitch(line, "vsp", false, nullptr, nullptr) >= 0) results.bPreviewSettings = true;
  if (FindSwitch(line, "capture", false, &value, nullptr) >= 0) {
    CopyRestOfLine(results.szCaptureFolder, kAppPathSize - 1, value);
  }
  // The install folder becomes the current one even if "-pi" gave another, whereas "-pd" and "-ps"
  // win over the developer key.
  if (FindSwitch(line, "ingame", false, nullptr, nullptr) >= 0) {
    results.bIngameTool = true;
    SetInstallPath(".");
    results.bInstallPathGiven = true;
    char path[kDeveloperPathLength + 1];
    if (!results.bDataPathGiven) {
      ReadDeveloperPath("DataPath", path, sizeof(path));
      SetDataPath(path);
      results.bDataPathGiven = true;
    }
    if (!results.bSavePathGiven) {
      ReadDeveloperPath("SavePath", path, sizeof(path));
      SetSavePath(path);
      results.bSavePathGiven = true;
    }
  }

  const int host = FindSwitch(line, "host", true, nullptr, nullptr);
  // Hosting wins over joining: "join" is looked at only when "host" is absent or has no word
  // behind it.
  if (host >= 0 && NextWord(line, host, results.szHostGame, kHostGameNameLength)) {
    results.bStartNetwork = true;
    results.bHosting = true;
    results.bSkipIntro = true;
  } else {
    const int join = FindSwitch(line, "join", true, nullptr, nullptr);
    char address[kJoinAddressLength + 1];
    // The join flags are set only once the address has been parsed, so an unreadable address
    // leaves the network start off.
    if (join >= 0 && NextWord(line, join, address, kJoinAddressLength) &&
        NetParseAddress(&results.joinAddress, address)) {
      results.bJoinAddressValid = true;
      results.bStartNetwork = true;
      results.bSkipIntro = true;
      results.bHosting = false;
    }
  }

  NextWord(line, FindSwitch(line, "player", true, nullptr, nullptr), results.szLoginName, kLoginNameLength);
  const int password = FindSwitch(line, "ppass", true, nullptr, nullptr);
  // The path is taken straight from the line, because NextWord would cut it to the length of a
  // password. A lone "@" has length 1 and is kept as the password itself.
  if (password >= 0 && password + 1 < line.GetWordCount() && line.GetWordLength(password + 1) > 1 &&
      line.GetWord(password + 1)[0] == '@') {
    const std::string path(line.GetWord(password + 1) + 1, static_cast<size_t>(line.GetWordLength(password + 1) - 1));
    ReadPasswordFile(path, results.szLoginPassword, kLoginPasswordLength);
  } else if (NextWord(line, password, results.szLoginPassword, kLoginPasswordLength)) {
    // By now "-" has been copied as if it were the password, and ReadPassword replaces it in the
    // same buffer.
    if (std::strcmp(results.szLoginPassword, "-") == 0) {
      ReadPassword(results.szLoginPassword, kLoginPasswordLength);
    } else if (results.szLoginPassword[0] != 0) {
      XxxLog("WARNING: a password given on the command line (\"-ppass\") can be read by other users of this "
             "computer; give \"-ppass -\" (standard input) or \"-ppass @file\" instead");
    }
  }
  NextWord(line, FindSwitch(line, "pem", true, nullptr, nullptr), results.szLoginEmail, kLoginEmailLength);
  char port[6] = {};
  if (NextWord(line, FindSwitch(line, "netport", true, nullptr, nullptr), port, 5)) {
    unsigned value = 0;
    bool digits = port[0] != 0;
    // A character that is not a digit spoils value, but it also clears digits for good, so the
    // result is not used. "6112" is taken, while "80x", "0" and "70000" leave wNetPort as it was.
    for (const char* p = port; *p != 0; ++p) {
      digits = digits && *p >= '0' && *p <= '9';
      value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (digits && value >= 1 && value <= 65535) results.wNetPort = static_cast<WORD>(value);
  }
}

std::string StartupCommandLineText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (const int words = XxxDataFolderArgument(argc, argv, i)) {
      // The option may take two words ("-data folder") or one ("-data=folder"). The loop's own ++i
      // steps over the last of them, hence words - 1.
      i += words - 1;
      continue;
    }
    if (!text.empty()) text += ' ';
    const char* word = argv[i];
    // An empty word is written as "" so that it still counts as a word; without it, a switch that
    // takes the next word would pick up the one after.
    const bool quote = word[0] == '\0' || std::strpbrk(word, " \t") != nullptr;
    if (quote) text += '"';
    text += word;
    if (quote) text += '"';
  }
  return text;
}

void HidePasswordArgument(int argc, char** argv, std::string& text) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-ppass") == 0 || std::strcmp(argv[i], "/ppass") == 0) {
      // The characters are overwritten where they lie, which keeps the length of the word and its
      // closing null.
      std::memset(argv[i + 1], '*', std::strlen(argv[i + 1]));
    }
  }
  const XxxCommandLine line(text.c_str());
  const int index = FindSwitch(line, "ppass", true, nullptr, nullptr);
  if (index < 0 || index + 1 >= line.GetWordCount()) return;
  // This relies on GetWord returning a pointer into text's own characters. The replacement below
  // has the same length, so the other words keep their places.
  const size_t offset = static_cast<size_t>(line.GetWord(index + 1) - text.c_str());
  const size_t length = static_cast<size_t>(line.GetWordLength(index + 1));
  if (offset + length <= text.size()) text.replace(offset, length, length, '*');
}

bool CheckStartupSwitches(int argc, char** argv, std::string& error) {
  int count = 0;
  const SStartupSwitch* switches = StartupSwitches(&count);
  for (int i = 1; i < argc; ++i) {
    if (const int words = XxxDataFolderArgument(argc, argv, i)) {
      i += words - 1;
      continue;
    }
    const char* word = argv[i];
    const SStartupSwitch* found = nullptr;
    if (word[0] == '-' || word[0] == '/') {
      for (int s = 0; s < count && found == nullptr; ++s) {
        // A prefix is enough, because a value may follow its name directly: "-pd/srv/data" matches
        // "pd". The first matching entry of the table is used.
        if (std::strncmp(word + 1, switches[s].name, std::strlen(switches[s].name)) == 0) found = &switches[s];
      }
    }
    if (found == nullptr) {
      error = "unknown or incomplete argument \"" + std::string(word) + "\"";
      return false;
    }
    // The remaining words belong to this value, so they are not tested as switches.
    if (found->value == ESwitchValue::kRestOfLine) break;
    // The value word is stepped over here; otherwise the "Game" of "-host Game" would be refused
    // for having no '-' or '/' in front.
    if (found->value == ESwitchValue::kNextWord && std::strcmp(word + 1, found->name) == 0 && i + 1 < argc) ++i;
  }
  return true;
}
