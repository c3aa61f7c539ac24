// A label that also shows a row of small pictures, each with a tool tip of
// its own: the pictures fill cells as wide as the label's client area from
// left to right (those past the label's edge are cut off), and the label's
// tool tip follows the cell under the mouse.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "gui/controls/GuiLabel.h"

class CW3Texture;

class CIconStripLabel : public CGuiLabel {
 public:
  struct SItem {
    CW3Texture* pPicture = nullptr;  // of the texture cache; may be null
    CXxxString toolTip;
  };

  CIconStripLabel(const char* name, const SRect& rect);
  ~CIconStripLabel() override;

  // The cell's tool tip (none past the last item), then the label's own
  // mouse handling.
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  // The label, then the row.
  INT Draw() override;

  // No text, no pictures, no tool tips.
  void Clear();
  void AddItem(CW3Texture* picture, const char* toolTip);
  // At the front of the row.
  void InsertItem(CW3Texture* picture, const char* toolTip);

  const std::vector<SItem>& GetItems() const { return m_Items; }

 private:
  std::vector<SItem> m_Items;
};
