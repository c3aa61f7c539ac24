#pragma once
// A document shell for tests that save: the save dialog answers with the
// test's own path (an empty path is a cancelled dialog), and the players
// check passes.
#include <string>
#include <utility>

#include "editor/shell/EditorDocument.h"

class CSavePathShell : public IEditorDocumentShell {
 public:
  CSavePathShell() = default;
  explicit CSavePathShell(std::string chosenPath) : path(std::move(chosenPath)) {}
  bool CheckPlayerSettings(CEditorDocument&) override { return true; }
  bool ChooseSavePath(const char*, const char*, const char*, std::string* chosen) override {
    if (path.empty()) return false;
    *chosen = path;
    return true;
  }
  std::string path;
};
