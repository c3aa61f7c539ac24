/*
 * Creates the in-place edit's two brushes on demand, keeps them in one function-local static and
 * hands the visual sets their random generator.
 */
#include "editor/data/EditorRegistrations.h"

#include "gamedata/entities/VisualSet.h"
#include "gameserver/server/SyncRand.h"

namespace {

struct SInPlaceEditBrushes {
  HBRUSH hText = nullptr;
  HBRUSH hError = nullptr;
};

SInPlaceEditBrushes& Brushes() {
  static SInPlaceEditBrushes brushes;
  return brushes;
}

}  // namespace

HBRUSH GetInPlaceEditBrush() {
  SInPlaceEditBrushes& b = Brushes();
  if (b.hText == nullptr) b.hText = CreateSolidBrush(kInPlaceEditTextColour);
  return b.hText;
}

HBRUSH GetInPlaceEditErrorBrush() {
  SInPlaceEditBrushes& b = Brushes();
  if (b.hError == nullptr) b.hError = CreateSolidBrush(kInPlaceEditErrorColour);
  return b.hError;
}

// Invalidates handles already given out. Each is nulled after deletion, so a second release does
// nothing and a later getter makes a new brush.
void ReleaseInPlaceEditBrushes() {
  SInPlaceEditBrushes& b = Brushes();
  for (HBRUSH* brush : {&b.hText, &b.hError}) {
    if (*brush != nullptr) DeleteObject(*brush);
    *brush = nullptr;
  }
}

void InitEditorGameDataServices() { SetVisualSetRandom(&XxxRand); }
