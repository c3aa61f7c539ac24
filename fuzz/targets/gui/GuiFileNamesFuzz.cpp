// Names as a folder listing gives them, in any bytes, listed by the file
// list and then walked with keys: the list must show folders before files,
// each group in name order, every shown text as valid UTF-8, one row per
// name the mask took (and ".." below the roots), and a selection that is
// one of its rows. The input: a byte of switches (bit 0 a folder below the
// roots, bit 1 a second listed folder, bit 2 a selected file named by the
// first name, bits 3 and 4 the mask), then names, each a byte of kind (bit
// 0 a folder, bit 1 the second folder's) and its bytes up to a zero byte.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/FileUtils.h"
#include "fuzz/FuzzGuiSupport.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "gui/GuiFont.h"
#include "gui/controls/GuiFileList.h"
#include "gui/controls/GuiTextBox.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

void CheckAt(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "gui_file_names: %s does not hold\n", what);
  std::abort();
}
#define Check(condition) CheckAt(condition, #condition)

bool Matches(const std::string& name, const char* mask) {
  std::string patterns = mask;
  for (size_t start = 0;;) {
    const size_t end = patterns.find(',', start);
    const std::string pattern = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (WildcardMatch(name.c_str(), static_cast<int>(name.size()), pattern.c_str(), static_cast<int>(pattern.size()),
                      true)) {
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

void CheckList(const CGuiFileList& list, size_t expectedRows) {
  Check(static_cast<size_t>(list.GetRowCount()) == expectedRows);
  bool filesBegan = false;
  for (INT i = 0; i < list.GetRowCount(); ++i) {
    const CGuiFileEntry* entry = list.GetEntry(i);
    Check(GuiIsValidUtf8(entry->GetText().GetText()));
    if (!entry->m_bIsFolder) filesBegan = true;
    Check(!(filesBegan && entry->m_bIsFolder));
    if (i > 0 && std::string(list.GetEntry(i - 1)->m_FileName.GetText()) != ".." &&
        list.GetEntry(i - 1)->m_bIsFolder == entry->m_bIsFolder) {
      Check(CGuiFileList::CompareNames(list.GetEntry(i - 1)->m_FileName.GetText(), entry->m_FileName.GetText()) <= 0);
    }
  }
  if (list.GetSelectedItem() != nullptr) Check(list.FindRow(list.GetSelectedItem()) >= 0);
}

void Run(const std::uint8_t* data, std::size_t size) {
  SFuzzGuiFont& setup = FuzzGuiSansFont();
  GuiSetFontManager(setup.pFonts.get());
  if (size == 0) return;
  const BYTE switches = data[0];
  static const char* const kMasks[] = {"*", "*.sav,*.rep", "?*", "a*b?"};
  const char* mask = kMasks[(switches >> 3) & 3];
  std::vector<CGuiFileList::SFound> perFolder(2);
  std::string firstName;
  for (std::size_t at = 1; at < size;) {
    const BYTE kind = data[at++];
    std::string name;
    while (at < size && data[at] != 0 && name.size() < 300) name.push_back(static_cast<char>(data[at++]));
    if (at < size && data[at] == 0) ++at;
    // A listing gives no empty names, nor "." and "..".
    if (name.empty() || name == "." || name == "..") continue;
    if (firstName.empty()) firstName = name;
    perFolder[(kind & 2) != 0 && (switches & 2) != 0 ? 1 : 0].emplace_back(name, (kind & 1) != 0);
  }
  CGuiFileList list("Files", SRect{0, 0, 200, 120});
  list.SetPropertyByName("Font", setup.pFont);
  list.SetRootFolders("Root");
  std::string folders = (switches & 1) != 0 ? "Root\\Sub" : "Root";
  if ((switches & 2) != 0) folders += "*Root\\Other";
  list.SetFolders(folders.c_str());
  list.SetFileMask(mask);
  if ((switches & 4) != 0) list.SetPropertyFromTextByName("SelectedFile", firstName.c_str());
  list.ListEntries(perFolder);
  size_t expected = (switches & 3) != 0 ? 1 : 0;
  for (const CGuiFileList::SFound& found : perFolder) {
    for (const auto& [name, isFolder] : found) expected += isFolder || Matches(name, mask) ? 1 : 0;
  }
  CheckList(list, expected);
  // Type-ahead with the first name's bytes, then the list keys.
  for (char c : firstName.substr(0, 8)) {
    SGuiKeyEvent key;
    key.chCharacter = static_cast<BYTE>(c);
    list.OnKeyEvent(key, 1);
    CheckList(list, expected);
  }
  for (DWORD virtualKey : {VK_RIGHT, VK_END, VK_UP, VK_HOME, VK_DOWN}) {
    SGuiKeyEvent key;
    key.dwVirtualKey = virtualKey;
    list.OnKeyEvent(key, 1);
    CheckList(list, expected);
  }
  GuiSetFontManager(nullptr);
  FuzzNoteAccepted();
}

}  // namespace

VORNA_FUZZ_TARGET(gui_file_names) {
  Run(data, size);
  return 0;
}

VORNA_FUZZ_SEEDS(gui_file_names) {
  const auto name = [](char kind, const std::string& text) { return std::string(1, kind) + text + std::string(1, '\0'); };
  const std::string plain =
      std::string(1, '\x00') + name(1, "Saves") + name(0, "b.sav") + name(0, "A.SAV") + name(0, "a.rep");
  const std::string below = std::string(1, '\x0F') + name(0, "\xC3\xA9t\xC3\xA9.sav") + name(2, "two.rep") +
                            name(1, "Dir") + name(0, "\xFF\xFE.sav") + name(3, std::string(255, 'n'));
  const std::string masks = std::string(1, '\x1C') + name(0, "ab") + name(0, "aXb1") + name(0, "ab1") + name(1, "abc");
  return {FuzzBytesOf(plain), FuzzBytesOf(below), FuzzBytesOf(masks)};
}
