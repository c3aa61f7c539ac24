/*
 * Lists the entries of one or more folders as rows of an item view and walks through them without
 * leaving a set of root folders. Refresh gathers the names of each folder from m_FolderReader or a
 * disk scan, ListEntries filters them by the mask, and AddEntry sorts the items under
 * m_pRootEntry, which SetRootItem then turns into rows. An entry stores an index into m_Folders,
 * so its path holds just until the folders change and the list is built again. SetFolders
 * announces new folders but does not read them; that takes a Refresh.
 */
#include "gui/controls/GuiFileList.h"

#include <algorithm>
#include <cstring>

#include "files/DirectoryScanner.h"
#include "files/FileUtils.h"
#include "files/VrnFileException.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiTextBox.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

bool FileListIsSeparator(char c) { return c == '\\' || c == '/'; }
char FileListLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the text starts with the prefix, ignoring ASCII case and which
// separator either uses.
bool FileListStartsWith(const char* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    if (*text == 0) return false;
    if (FileListIsSeparator(*text) && FileListIsSeparator(*prefix)) continue;
    if (FileListLower(*text) != FileListLower(*prefix)) return false;
  }
  return true;
}

bool FileListSameFolder(const char* a, const char* b) {
  return std::strlen(a) == std::strlen(b) && FileListStartsWith(a, b);
}

// The folder with its "." components dropped and each ".." taking the
// component before it away (a ".." with nothing before it stays); every
// component keeps the separator that followed it, and the text ends with
// one.
std::string FileListNormalise(const std::string& folder) {
  size_t i = 0;
  std::string lead;
  while (i < folder.size() && FileListIsSeparator(folder[i])) lead += folder[i++];
  std::vector<std::string> parts;
  while (i < folder.size()) {
    size_t end = i;
    while (end < folder.size() && !FileListIsSeparator(folder[end])) ++end;
    const std::string component = folder.substr(i, end - i);
    const char separator = end < folder.size() ? folder[end] : '\\';
    while (end < folder.size() && FileListIsSeparator(folder[end])) ++end;
    i = end;
    if (component == ".") continue;
    // "a\b\..\c\" becomes "a\c\", as the ".." removes "b\". A ".." that was kept is not removed by
    // the next one, so "..\..\x\" stays whole.
    if (component == ".." && !parts.empty() && parts.back() != "..\\" && parts.back() != "../") {
      parts.pop_back();
      continue;
    }
    parts.push_back(component + separator);
  }
  std::string out = lead;
  for (const std::string& part : parts) out += part;
  // Text that cancels out, such as "a\..\", leaves nothing and becomes the plain "\".
  if (out.empty()) out = "\\";
  return out;
}

class CFileListScanner : public CDirectoryScanner {
 public:
  CFileListScanner(const char* folder, CGuiFileList::SFound& found)
      : CDirectoryScanner(folder), m_Found(found) {}
  void OnFile(const CXxxString&, const WIN32_FIND_DATAA& data) override { m_Found.emplace_back(data.cFileName, false); }
  bool OnFolder(const CXxxString&, const WIN32_FIND_DATAA& data) override {
    m_Found.emplace_back(data.cFileName, true);
    return false;
  }

 private:
  CGuiFileList::SFound& m_Found;
};

}  // namespace

CGuiFileList::CGuiFileList(const char* name, const SRect& rect) : CGuiItemView(name, rect) {
  m_FileMask = "*";
  m_Folders.emplace_back("\\");
  m_Roots.emplace_back("\\");
  m_bTypeAhead = true;
  m_nPropFileMask = RegisterProperty(&m_FileMask, "FileMask", GUI_PROP_STRING);
  m_nPropSelectedFile = RegisterProperty(&m_SelectedFile, "SelectedFile", GUI_PROP_STRING);
  m_nPropRecursive = RegisterProperty(&m_bRecursive, "Recursive", GUI_PROP_BOOL);
  ResetPropertyDefaults();
}

CGuiFileList::~CGuiFileList() {
  // The rows are dropped first because they point at the entries; deleting m_pRootEntry then frees
  // its whole tree through ~CGuiItem. The base class does not free the root it shows.
  SetRootItem(nullptr);
  delete m_pRootEntry;
  m_pRootEntry = nullptr;
  m_OnFolderChanged.Clear();
  m_OnFilterEntry.Clear();
}

INT CGuiFileList::SetProperty(INT index, const SGuiPropertyValue& value) {
  const INT result = CGuiItemView::SetProperty(index, value);
  if (index == m_nPropFileMask) SetFileMask(m_FileMask.GetText());
  return result;
}

void CGuiFileList::SetFileMask(const char* text) {
  // The copy is taken before m_FileMask is assigned, since SetProperty passes in m_FileMask's own
  // text. The listed rows stay as they are until the next Refresh or ListEntries.
  std::string mask = text != nullptr ? text : "";
  mask.erase(std::remove(mask.begin(), mask.end(), ' '), mask.end());
  m_FileMask = mask.c_str();
}

std::vector<CGuiString> CGuiFileList::FolderPieces(const char* text) {
  std::vector<CGuiString> pieces;
  const std::string all = text != nullptr ? text : "";
  size_t start = 0;
  for (;;) {
    const size_t end = all.find('*', start);
    std::string piece = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A null or empty text still yields one piece, "\", so m_Roots.front() is valid after
    // SetRootFolders. "data*maps" gives "data\" and "maps\".
    if (piece.empty() || !FileListIsSeparator(piece.back())) piece += '\\';
    if (piece.size() > 1 && piece[0] == '\\') {
      const size_t first = piece.find_first_not_of('\\');
      piece = first == std::string::npos ? std::string("\\") : piece.substr(first);
    }
    pieces.emplace_back(FileListNormalise(piece).c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pieces;
}

int CGuiFileList::CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Read as signed, bytes from 0x80 up are negative and sort before ASCII letters and digits.
    const int ca = static_cast<signed char>(FileListLower(*a));
    const int cb = static_cast<signed char>(FileListLower(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

void CGuiFileList::FolderChanged() { m_OnFolderChanged.Broadcast<CCollectAll<INT>>(this, &m_Folders); }

void CGuiFileList::SetRootFolders(const char* text) {
  m_Roots = FolderPieces(text);
  SetFolders(text);
}

void CGuiFileList::SetFolders(const char* text) {
  m_Folders = FolderPieces(text);
  for (CGuiString& folder : m_Folders) {
    bool inside = false;
    // Both sides end in a separator, so the root "data\" takes in "data\maps\" but not
    // "database\".
    for (const CGuiString& root : m_Roots) inside = inside || FileListStartsWith(folder.GetText(), root.GetText());
    if (!inside) folder = m_Roots.front();
  }
  FolderChanged();
}

bool CGuiFileList::AtRoots() const {
  // Order does not matter: the counts must agree and each folder must equal some root.
  if (m_Folders.size() != m_Roots.size()) return false;
  for (const CGuiString& folder : m_Folders) {
    bool found = false;
    for (const CGuiString& root : m_Roots) found = found || FileListSameFolder(folder.GetText(), root.GetText());
    if (!found) return false;
  }
  return true;
}

void CGuiFileList::AddEntry(const char* name, INT folderIndex, bool isFolder) {
  auto* entry = new CGuiFileEntry;
  entry->m_FileName = name;
  entry->m_nFolderIndex = folderIndex;
  entry->m_bIsFolder = isFolder;
  entry->m_Layout.eIconPlacement = GUI_ALIGN_ICONONLEFT;
  const std::string shown = GuiSanitizeUtf8(name, std::strlen(name));
  entry->SetText(isFolder ? ("[" + shown + "]").c_str() : shown.c_str());
  INT position = -1;
  const CGuiString& folder = m_Folders[static_cast<size_t>(folderIndex)];
  // The entry is filled in before the sinks run, so they can judge it by name and kind. It is not
  // in the tree yet, so a rejected entry has to be deleted here.
  if (m_OnFilterEntry.Broadcast<CCollectFirstNonZero<INT>>(this, folder.GetText(), folder.GetLength(), entry,
                                                          &position) != 0) {
    delete entry;
    return;
  }
  std::vector<CGuiItem*>& subs = m_pRootEntry->m_SubItems;
  const auto folderOf = [](const CGuiItem* item) { return static_cast<const CGuiFileEntry*>(item)->m_bIsFolder; };
  if (position < 0) {
    if (std::strcmp(name, "..") == 0) {
      position = 0;
    } else {
      // Folders stand before files, which lets a binary search find the border between them. With
      // [a], [c] and b.txt present, a folder "b" is searched for in positions 0 to 2 and goes to
      // 1. A name that differs just in case goes after the one already there.
      const auto firstFile = std::partition_point(subs.begin(), subs.end(), folderOf);
      const auto from = isFolder ? subs.begin() : firstFile;
      const auto to = isFolder ? firstFile : subs.end();
      const auto at = std::upper_bound(from, to, name, [](const char* n, const CGuiItem* item) {
        return CompareNames(n, static_cast<const CGuiFileEntry*>(item)->m_FileName.GetText()) < 0;
      });
      position = static_cast<INT>(at - subs.begin());
    }
  }
  position = std::clamp(position, 0, static_cast<INT>(subs.size()));
  entry->m_pParent = m_pRootEntry;
  subs.insert(subs.begin() + position, entry);
}

void CGuiFileList::Refresh() {
  if (m_Folders.empty() || m_Folders.front().IsEmpty()) return;
  // Results are kept apart per folder, so names read before a scan failed can be dropped without
  // touching another folder's.
  std::vector<SFound> perFolder(m_Folders.size());
  for (size_t i = 0; i < m_Folders.size(); ++i) {
    if (m_FolderReader && m_FolderReader(m_Folders[i].GetText(), perFolder[i])) continue;
    CFileListScanner scanner(m_Folders[i].GetText(), perFolder[i]);
    try {
      scanner.Scan();
    } catch (CVrnFileException&) {
      // A folder that cannot be read is left out; the others are listed.
      perFolder[i].clear();
    }
  }
  ListEntries(perFolder);
}

void CGuiFileList::ListEntries(const std::vector<SFound>& perFolder) {
  if (m_Folders.empty() || m_Folders.front().IsEmpty()) return;
  if (m_pRootEntry == nullptr) m_pRootEntry = new CGuiFileEntry;
  // Taking the root off the view first empties m_Rows, so no row points at the entries while
  // DeleteItem frees them, and DeleteItem has no rows to rebuild. It frees the children but keeps
  // m_pRootEntry for reuse.
  SetRootItem(nullptr);
  DeleteItem(m_pRootEntry);
  std::vector<std::string> patterns;
  const std::string mask(m_FileMask.GetText(), static_cast<size_t>(m_FileMask.GetLength()));
  for (size_t start = 0;;) {
    const size_t end = mask.find(',', start);
    patterns.push_back(mask.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (size_t i = 0; i < perFolder.size() && i < m_Folders.size(); ++i) {
    for (const auto& [name, isFolder] : perFolder[i]) {
      bool take = isFolder;
      for (size_t p = 0; !take && p < patterns.size(); ++p) {
        take = WildcardMatch(name.c_str(), static_cast<int>(name.size()), patterns[p].c_str(),
                             static_cast<int>(patterns[p].size()), true);
      }
      if (take) AddEntry(name.c_str(), static_cast<INT>(i), isFolder);
    }
  }
  // Added last, so that its forced place at position 0 does not upset the sorted searches for the
  // other entries.
  if (!AtRoots()) AddEntry("..", 0, true);
  SetRootItem(m_pRootEntry);
  // The match is against the shown text, so a folder has to be given as "[name]". This path does
  // not broadcast m_OnSelect, while SelectRow(0) does. m_pSelected is tested because SelectItem
  // also returns true for a disabled item it did not select.
  if (!m_SelectedFile.IsEmpty() && SelectItemByText(m_SelectedFile.GetText()) && m_pSelected != nullptr) return;
  if (GetRowCount() > 0) SelectRow(0);
}

void CGuiFileList::GoUp() {
  if (AtRoots() || m_Folders.empty()) return;
  std::string folder = m_Folders.front().GetText();
  while (!folder.empty() && FileListIsSeparator(folder.back())) folder.pop_back();
  // "data\maps\" was trimmed to "data\maps" and is cut here to "data", then ended again as
  // "data\". With no separator left to cut at, the result is "\".
  const size_t cut = folder.find_last_of("\\/");
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
  folder += '\\';
  bool inside = false;
  bool isRoot = false;
  for (const CGuiString& root : m_Roots) {
    inside = inside || FileListStartsWith(folder.c_str(), root.GetText());
    isRoot = isRoot || FileListSameFolder(folder.c_str(), root.GetText());
  }
  // Reaching one of the roots, or leaving them, brings back the full set, so a list that began
  // with several folders is shown whole again.
  if (isRoot || !inside) {
    m_Folders = m_Roots;
  } else {
    m_Folders.front() = folder.c_str();
  }
  Refresh();
  FolderChanged();
}

bool CGuiFileList::OpenEntry(INT row) {
  const INT r = row < 0 ? 0 : row;
  if (r >= GetRowCount()) return false;
  // GoUp and Refresh free the entries, so entry must not be read after either call.
  const CGuiFileEntry* entry = GetEntry(r);
  if (!entry->m_bIsFolder) return false;
  if (std::strcmp(entry->m_FileName.GetText(), "..") == 0) {
    GoUp();
    return true;
  }
  if (row < 0) return false;
  const size_t index = static_cast<size_t>(entry->m_nFolderIndex);
  std::string folder = index < m_Folders.size() ? m_Folders[index].GetText() : "";
  folder += entry->m_FileName.GetText();
  folder += '\\';
  // Opening a folder narrows the list to that folder alone, even if several were listed.
  m_Folders.assign(1, CGuiString(folder.c_str()));
  // The sinks run before the new listing is read, whereas GoUp refreshes first and then tells
  // them.
  FolderChanged();
  Refresh();
  return true;
}

void CGuiFileList::DoubleClickRow(INT row) {
  if (!OpenEntry(row)) CGuiItemView::DoubleClickRow(row);
}

CGuiString CGuiFileList::GetSelectedItemText() const {
  const auto* entry = static_cast<const CGuiFileEntry*>(m_pSelected);
  if (entry == nullptr) return CGuiString();
  const size_t index = static_cast<size_t>(entry->m_nFolderIndex);
  std::string path = index < m_Folders.size() ? m_Folders[index].GetText() : "";
  path += entry->m_FileName.GetText();
  return CGuiString(path.c_str());
}

INT CGuiFileList::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  // The base class goes first: while there is search text, Backspace shortens it, and once none is
  // left the key goes up a folder here.
  if (CGuiItemView::OnKeyEvent(event, down) != 0) return 1;
  if (down == 0 || m_pSelected == nullptr) return 0;
  if (event.dwVirtualKey == VK_BACK || event.wKey == GUI_KEY_XBUTTON1) {
    return OpenEntry(-1) ? 1 : 0;
  }
  if (event.dwVirtualKey == VK_RETURN || event.wKey == GUI_KEY_XBUTTON2) {
    return OpenEntry(FindRow(m_pSelected)) ? 1 : 0;
  }
  return 0;
}
