// The file list of the load and save dialogs: the files and folders of one
// or more folders, filtered by a mask of wildcard patterns and sorted
// folders first, walked down by opening a folder and up through "..",
// Backspace or the first extra mouse button, never above its root folders.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/GuiItemView.h"

// One listed entry: the item shown ("[name]" for folders) with the name
// as listed, the index of the folder it was found in and whether it is a
// folder.
class CGuiFileEntry : public CGuiItem {
 public:
  CGuiString m_FileName;
  INT m_nFolderIndex = 0;
  bool m_bIsFolder = false;
};

class CGuiFileList;
// (list, listed folders); every sink is called.
using CGuiFolderEventList = CEventSinkList<INT, CGuiFileList*, const std::vector<CGuiString>*>;
using CGuiFolderEventSink = CEventSink<INT, CGuiFileList*, const std::vector<CGuiString>*>;
// (list, folder text, its length, entry, insert position): the first sink
// answering non-zero rejects the entry; a sink may set the position.
using CGuiFilterEventList = CEventSinkList<INT, CGuiFileList*, const char*, INT, CGuiFileEntry*, INT*>;
using CGuiFilterEventSink = CEventSink<INT, CGuiFileList*, const char*, INT, CGuiFileEntry*, INT*>;

class CGuiFileList : public CGuiItemView {
 public:
  CGuiFileList(const char* name, const SRect& rect);
  ~CGuiFileList() override;

  INT GetClassType() const override { return GUI_CLASS_FILELIST; }
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;
  void DoubleClickRow(INT row) override;
  // The selected entry's full path: its folder and its name.
  CGuiString GetSelectedItemText() const override;

  // The roots and the listed folders become the pieces of the text split
  // at "*".
  void SetRootFolders(const char* text);
  // Pieces outside every root become the first root.
  void SetFolders(const char* text);
  void Refresh();
  // The listing from the names each listed folder gave (name, is folder),
  // as Refresh makes it after reading the folders.
  using SFound = std::vector<std::pair<std::string, bool>>;
  void ListEntries(const std::vector<SFound>& perFolder);
  // Reads the folders the disk does not hold (an archive's): true when it
  // read the folder, its names in found; false leaves the folder to the
  // disk. Unset: every folder is read from the disk.
  using FolderReader = std::function<bool(const char* folder, SFound& found)>;
  void SetFolderReader(FolderReader reader) { m_FolderReader = std::move(reader); }
  void GoUp();
  // Row -1: the first row, and only when it is "..". False for a file.
  bool OpenEntry(INT row);
  void SetFileMask(const char* text);

  const std::vector<CGuiString>& GetFolders() const { return m_Folders; }
  const std::vector<CGuiString>& GetRootFolders() const { return m_Roots; }
  const CGuiString& GetFileMask() const { return m_FileMask; }
  CGuiFileEntry* GetEntry(INT row) const { return static_cast<CGuiFileEntry*>(GetRow(row).pItem); }

  // The folder pieces of a text split at "*" (each ending in "\", with
  // its "." and ".." components resolved).
  static std::vector<CGuiString> FolderPieces(const char* text);
  // Names ignoring ASCII case, bytes read as signed; a prefix first.
  static int CompareNames(const char* a, const char* b);

  CGuiFolderEventList m_OnFolderChanged;
  CGuiFilterEventList m_OnFilterEntry;

 private:
  void AddEntry(const char* name, INT folderIndex, bool isFolder);
  bool AtRoots() const;
  void FolderChanged();

  CGuiString m_FileMask;
  std::vector<CGuiString> m_Folders;
  std::vector<CGuiString> m_Roots;
  CGuiString m_SelectedFile;
  bool m_bRecursive = false;
  CGuiFileEntry* m_pRootEntry = nullptr;
  FolderReader m_FolderReader;
  INT m_nPropFileMask = -1;
  INT m_nPropSelectedFile = -1;
  INT m_nPropRecursive = -1;
};
