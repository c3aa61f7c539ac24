/*
 * Decides for each entry a file list offers whether it is kept, under which text and at which
 * position. The handler checks the name, reads the preview, filters by kind of game and then finds
 * the place in its own sorted copy of the kept files. That copy and the folder count must match
 * the list, so Reset has to run before each new filling.
 */
#include "game/dialogs/GameFileListInsert.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "game/dialogs/GameFileDialogSupport.h"
#include "game/gamefiles/GameFile.h"

namespace {

PFN_READ_GAMEFILE_PREVIEW g_pfnPreviewReader = nullptr;

constexpr std::size_t kShownTextMax = 120;
constexpr int kGroupCount = 12;

// Three-way order without regard to case; when one text begins the other, the shorter comes first,
// so "Save" stands before "save 2".
int CompareShownNames(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Control bytes of a text that is shown become "?".
void ShowControlBytes(std::string& text) {
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
}

// The game-file record's reading: a saved game or a replay by extension.
bool ReadWithGameFile(const char* path, SGameFilePreview& preview) {
  // Scenarios and campaigns (the create-game window's lists) are kind 0.
  const int kind = EndsWithNoCase(path, ".rep")                                 ? 2
                   : EndsWithNoCase(path, ".scn") || EndsWithNoCase(path, ".cmp") ? 0
                                                                                  : 1;
  CGameFile file;
  const DWORD result = file.Load(path, nullptr, kind, -1, false, nullptr, nullptr, nullptr, nullptr, false);
  // The top bit of the result marks failure. A record that reports another kind than its extension
  // asked for is refused as well.
  if ((result & 0x80000000u) != 0 || file.GetKind() != kind) return false;
  preview.strName = file.GetText(0).GetText() != nullptr ? file.GetText(0).GetText() : "";
  // Files read this way all share one group and an unknown game kind, so OnInsert never filters
  // them by game kind and orders them by text alone.
  preview.iGroup = 1;
  preview.iMultiplayer = -1;
  return true;
}

}  // namespace

bool ReadGameFilePreview(const char* path, SGameFilePreview& preview) {
  if (path == nullptr) return false;
  return g_pfnPreviewReader != nullptr ? g_pfnPreviewReader(path, preview) : ReadWithGameFile(path, preview);
}

void SetGameFilePreviewReader(PFN_READ_GAMEFILE_PREVIEW reader) { g_pfnPreviewReader = reader; }

std::string UnreadableGameFilesText(const std::vector<std::string>& fileNames) {
  if (fileNames.empty()) return "";
  constexpr std::size_t kNamesShown = 3;
  constexpr std::size_t kNameMax = 40;
  // Sorts a copy, because the caller's list stays in the order of offering.
  std::vector<std::string> names = fileNames;
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareShownNames(a, b) < 0; });
  const std::size_t count = names.size();
  std::string text = std::to_string(count) + (count == 1 ? " file left out, it cannot be read"
                                                          : " files left out, they cannot be read");
  text += " (damaged or empty):\n";
  for (std::size_t i = 0; i < count && i < kNamesShown; ++i) {
    std::string name = names[i].substr(0, kNameMax);
    // A line break inside a name would otherwise add a line to the note. With five names, three
    // are shown, followed by " and 2 more".
    ShowControlBytes(name);
    if (i > 0) text += ", ";
    text += name;
  }
  if (count > kNamesShown) text += " and " + std::to_string(count - kNamesShown) + " more";
  return text;
}

std::string GameFileDisplayText(const SGameFilePreview& preview, const char* fileName) {
  std::string text = preview.strName;
  if (text.size() > kShownTextMax) text.resize(kShownTextMax);
  ShowControlBytes(text);
  if (!text.empty()) return text;
  std::string name = fileName != nullptr ? fileName : "";
  // Only the last extension goes: "My.Game.sav" becomes "My.Game". A name whose only dot is its
  // first character stays whole, so the text does not become empty.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  if (name == "LastReplay") return "Last Replay";
  return name;
}

CGameFileListInsert::CGameFileListInsert(bool singlePlayer)
    : m_bSinglePlayer(singlePlayer), m_Sink(this, &CGameFileListInsert::OnInsert) {}

void CGameFileListInsert::Attach(CGuiFileList* list) {
  // The list receives the address of a member, so this object must stay where it is while
  // connected.
  if (list != nullptr) list->m_OnFilterEntry.Add(&m_Sink);
}

void CGameFileListInsert::Reset() {
  m_nFolders = 0;
  m_Kept.clear();
  m_Unreadable.clear();
}

INT CGameFileListInsert::OnInsert(CGuiFileList*, const char* folder, INT folderLength, CGuiFileEntry* entry,
                                  INT* position) {
  if (entry == nullptr) return 1;
  if (entry->m_bIsFolder) {
    // The ".." entry is kept but not counted. File positions use the folders counted so far, so
    // folders have to be offered before files.
    if (std::strcmp(entry->m_FileName.GetText(), "..") != 0) ++m_nFolders;
    return 0;
  }
  const char* fileName = entry->m_FileName.GetText();
  if (!IsBareGameFileName(fileName)) return 1;
  const std::string base(folder != nullptr ? folder : "", folder != nullptr ? static_cast<std::size_t>(folderLength) : 0);
  // The folder must end with a separator, as none is added: "Save" and "a.sav" would join to
  // "Savea.sav", a single component, which the next check refuses.
  const std::string path = base + fileName;
  if (!IsPathInsideFolder(path, base)) return 1;
  SGameFilePreview preview;
  if (!ReadGameFilePreview(path.c_str(), preview)) {
    // Only failed previews are noted; files refused for their name or their kind of game leave no
    // trace.
    m_Unreadable.emplace_back(fileName);
    return 1;
  }
  // A single-player list refuses 1 and a network list refuses 0; -1 passes in both.
  if (preview.iMultiplayer >= 0 && (preview.iMultiplayer != 0) == m_bSinglePlayer) return 1;
  const int group = preview.iGroup >= 1 && preview.iGroup <= kGroupCount ? preview.iGroup : 1;
  const std::string text = GameFileDisplayText(preview, fileName);
  entry->SetText(text.c_str());
  entry->SetUserData(static_cast<DWORD>(group));
  // Equal texts go behind those already kept. With two folders counted and "alpha" and "gamma"
  // kept in group 1, "Beta" of that group gets rank 1 and position 3.
  const auto at = std::upper_bound(m_Kept.begin(), m_Kept.end(), SKept{group, text}, [](const SKept& a, const SKept& b) {
    if (a.iGroup != b.iGroup) return a.iGroup < b.iGroup;
    return CompareShownNames(a.strText, b.strText) < 0;
  });
  // The rank is taken before the insertion, which makes the iterator invalid.
  const INT rank = static_cast<INT>(at - m_Kept.begin());
  m_Kept.insert(at, SKept{group, text});
  if (position != nullptr) *position = m_nFolders + rank;
  return 0;
}
