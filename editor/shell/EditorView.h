// The document's 3-D view as far as the document needs it: the maps it can
// show, the one it shows, its camera point and its renders.
#pragma once

#include <vector>

class CMap;

class CEditorView {
 public:
  void AddMap(CMap* map) { maps.push_back(map); }
  // Shows the map of that index (kept inside the list); the index shown.
  int SelectMap(int index) {
    if (index >= 0 && index < static_cast<int>(maps.size())) shownMap = index;
    return shownMap;
  }
  void RefreshCursorCell() { ++cursorRefreshes; }
  void Render() { ++renders; }

  std::vector<CMap*> maps;
  int shownMap = 0;
  float camera[3] = {0.0f, 0.0f, 0.0f};
  int renders = 0;
  int cursorRefreshes = 0;
};
