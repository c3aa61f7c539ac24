/*
 * Tests file names and paths as text alone, without asking the disk, and keeps the shared list of
 * interface objects that wait for deletion. RetireGameObject fills that list from inside event
 * handlers and FlushRetiredGameObjects empties it later. The remaining functions read the session,
 * the text table and the error table for the dialogs, and build file masks.
 */
#include "game/dialogs/GameFileDialogSupport.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "chess/ChessComponent.h"
#include "core/errors/ErrorMessages.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlCalls.h"
#include "gui/GuiObject.h"
#include "ui/UiTextTable.h"

namespace {

// The list is a function's static, so it exists from its first use, whatever the order in which
// other static objects are built. It has no lock.
std::vector<CGuiObject*>& RetiredObjects() {
  static std::vector<CGuiObject*> retired;
  return retired;
}

PFN_INGAME_GAME_FACTS g_pfnGameFacts = nullptr;

// Bit 0 of the session flags: this computer runs the game alone or hosts
// the network game.
constexpr DWORD kSessionHostFlag = 0x1u;

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a path with "." dropped; false when ".." climbs above
// the path's start.
bool PathComponents(const std::string& path, std::vector<std::string>& out) {
  // Resolves ".." by removing the component before it: "Save\x\..\A.sav" leaves "save", "a.sav".
  // Empty pieces from doubled or trailing separators vanish, and a drive such as "C:" counts as an
  // ordinary component.
  std::string piece;
  auto flush = [&]() -> bool {
    if (piece.empty() || piece == ".") {
      piece.clear();
      return true;
    }
    if (piece == "..") {
      if (out.empty()) return false;
      out.pop_back();
    } else {
      for (char& c : piece) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(piece);
    }
    piece.clear();
    return true;
  };
  for (char c : path) {
    if (IsPathSeparator(c)) {
      if (!flush()) return false;
    } else {
      piece += c;
    }
  }
  // The last component has no separator behind it and would be lost without this flush.
  return flush();
}

}  // namespace

bool IsBareGameFileName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const std::size_t length = std::strlen(name);
  if (length > kGameFileNameMax) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Separators and the colon are refused so that the name cannot choose another folder or drive.
    // Bytes from 0x80 up are allowed.
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return std::strstr(name, "..") == nullptr && std::strcmp(name, ".") != 0;
}

bool EndsWithNoCase(const char* text, const char* extension) {
  if (text == nullptr || extension == nullptr) return false;
  const std::size_t n = std::strlen(text);
  const std::size_t e = std::strlen(extension);
  if (e > n) return false;
  for (std::size_t i = 0; i < e; ++i) {
    // Aligns both ends: "Game.SAV" with ".sav" compares from index 8 - 4 = 4. An empty extension
    // matches every text. The casts keep negative char values away from tolower.
    if (std::tolower(static_cast<unsigned char>(text[n - e + i])) !=
        std::tolower(static_cast<unsigned char>(extension[i]))) {
      return false;
    }
  }
  return true;
}

bool IsPathInsideFolder(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  std::vector<std::string> base;
  std::vector<std::string> full;
  if (!PathComponents(folder, base) || !PathComponents(path, full)) return false;
  // The folder itself does not count as inside. Comparing whole components rather than characters
  // keeps "C:\Save2\a.sav" out of "C:\Save".
  if (full.size() <= base.size()) return false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (full[i] != base[i]) return false;
  }
  return true;
}

std::string BackslashPath(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

void RetireGameObject(CGuiObject* object) {
  if (object == nullptr) return;
  for (CGuiObject* retired : RetiredObjects()) {
    if (retired == object) return;
  }
  // Hiding comes at once, not at the flush, so a dialog gives up its modal state, bind group and
  // hold on the game right away. An object already listed has returned above, since a second entry
  // would delete it twice.
  object->SetVisible(false);
  if (CGuiObject* parent = object->GetParent()) parent->RemoveChild(object);
  RetiredObjects().push_back(object);
}

void FlushRetiredGameObjects() {
  // A destructor may retire further objects: take the list first.
  while (!RetiredObjects().empty()) {
    std::vector<CGuiObject*> now;
    // Objects retired by a destructor land in the emptied list, so the vector being walked never
    // grows under the loop; the outer loop then takes them in another round.
    now.swap(RetiredObjects());
    for (CGuiObject* object : now) delete object;
  }
}

std::size_t RetiredGameObjectCount() { return RetiredObjects().size(); }

SIngameGameFacts CurrentIngameGameFacts() {
  if (g_pfnGameFacts != nullptr) return g_pfnGameFacts();
  SIngameGameFacts facts;
  facts.iGameMode = g_GameControl.GetGameMode();
  facts.bMultiplayer = g_GameControl.IsMultiplayer();
  facts.bHost = (g_GameControl.GetFlags() & kSessionHostFlag) != 0;
  facts.bChess = g_bChessScenario != 0;
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  // Without a local player the fact is simply false.
  facts.bLocalObserver = local != nullptr && local->IsExistingObserver();
  facts.iObservers = g_GameControl.GetGameSettings().GetObservers();
  return facts;
}

void SetIngameGameFactsSource(PFN_INGAME_GAME_FACTS source) { g_pfnGameFacts = source; }

DWORD SaveReplayOfGame(const char* name) {
  if (!IsBareGameFileName(name)) return GAMECONTROL_E_NOTAVAILABLE;
  return GameControlCalls().SaveReplay(name);
}

CXxxString GameDialogText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text;
}

std::string GameErrorText(DWORD code) {
  // Program codes carry facility 4.
  if ((code >> 16 & 0x1FFFu) != 4u || g_pfnXxxErrorTableLookup == nullptr) return "";
  char key[64];
  XxxErrorMessageKey(code, key, sizeof(key));
  const char* text = g_pfnXxxErrorTableLookup(key);
  return text != nullptr ? text : "";
}

std::string AnyCaseMask(const char* extension) {
  const std::string ext = extension != nullptr ? extension : "";
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    if (std::isalpha(static_cast<unsigned char>(ext[i])) != 0) letters.push_back(i);
  }
  // Extensions are short: at most 2^6 spellings.
  if (letters.size() > 6) return "*" + ext;
  std::string mask;
  // Each bit of the counter picks the case of one letter, a set bit meaning upper case. ".rep" has
  // three letters and gives eight masks, starting "*.rep,*.Rep,*.rEp". An extension without
  // letters, or null, still gets one pass and one mask.
  for (unsigned bits = 0; bits < (1u << letters.size()); ++bits) {
    std::string spelling = ext;
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const auto c = static_cast<unsigned char>(spelling[letters[k]]);
      spelling[letters[k]] = static_cast<char>((bits >> k & 1u) != 0 ? std::toupper(c) : std::tolower(c));
    }
    if (!mask.empty()) mask += ',';
    mask += "*" + spelling;
  }
  return mask;
}
