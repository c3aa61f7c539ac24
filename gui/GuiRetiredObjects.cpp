#include "gui/GuiRetiredObjects.h"

#include <algorithm>
#include <vector>

#include "gui/GuiAnimators.h"
#include "gui/GuiObject.h"

namespace {

std::vector<CGuiObject*>& RetiredObjects() {
  static std::vector<CGuiObject*> objects;
  return objects;
}

// Runs with the animators at the start of a frame, outside any walk over
// the desktop's children.
class CRetiredObjectReaper : public CGuiAnimator {
 public:
  void Update(DWORD) override { GuiDeleteRetiredObjects(); }
  ~CRetiredObjectReaper() override { GuiRemoveAnimator(this); }
};

CRetiredObjectReaper& Reaper() {
  static CRetiredObjectReaper reaper;
  return reaper;
}

}  // namespace

void GuiRetireObject(CGuiObject* object) {
  if (object == nullptr || GuiIsObjectRetired(object)) return;
  object->SetVisible(false);
  RetiredObjects().push_back(object);
  GuiAppendAnimator(&Reaper());
}

void GuiForgetRetiredObject(const CGuiObject* object) {
  std::vector<CGuiObject*>& objects = RetiredObjects();
  objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

bool GuiIsObjectRetired(const CGuiObject* object) {
  const std::vector<CGuiObject*>& objects = RetiredObjects();
  return std::find(objects.begin(), objects.end(), object) != objects.end();
}

void GuiDeleteRetiredObjects() {
  // Each deletion may retire or forget others: take them one at a time.
  std::vector<CGuiObject*>& objects = RetiredObjects();
  while (!objects.empty()) {
    CGuiObject* object = objects.back();
    objects.pop_back();
    delete object;
  }
  GuiRemoveAnimator(&Reaper());
}

int GuiGetRetiredObjectCount() { return static_cast<int>(RetiredObjects().size()); }
