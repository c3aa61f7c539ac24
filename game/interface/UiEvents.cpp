/*
 * Keeps the list of delegates that hear interface events. Adding and removing match on function
 * and context together, so one function can listen for several objects.
 */
#include "game/interface/UiEvents.h"

#include <vector>

namespace {

struct SDelegate {
  ui::PFN_UI_EVENT pfn;
  void* context;
};

std::vector<SDelegate>& Delegates() {
  static std::vector<SDelegate> list;
  return list;
}

}  // namespace

namespace ui {

void AddInterfaceEventDelegate(PFN_UI_EVENT delegate, void* context) {
  if (delegate == nullptr) return;
  for (const SDelegate& d : Delegates())
    if (d.pfn == delegate && d.context == context) return;
  Delegates().push_back({delegate, context});
}

void RemoveInterfaceEventDelegate(PFN_UI_EVENT delegate, void* context) {
  std::vector<SDelegate>& list = Delegates();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->pfn == delegate && it->context == context) {
      list.erase(it);
      return;
    }
  }
}

// A delegate removed while an event runs is still called for that event if its turn has not come,
// so its context must stay valid until the event is over.
void RaiseInterfaceEvent(int kind, void* data, intptr_t value) {
  // A copy: a delegate may add or remove delegates while it runs.
  const std::vector<SDelegate> list = Delegates();
  for (const SDelegate& d : list) d.pfn(kind, data, value, d.context);
}

void ClearInterfaceEvents() { Delegates().clear(); }

}  // namespace ui
