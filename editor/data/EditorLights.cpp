/*
 * Wraps the static light recalculation in a scope object, so the previous cursor comes back even
 * when the recalculation throws.
 */
#include "editor/data/EditorLights.h"

#include "editor/data/EditorMap.h"
#include "platform/win32/Win32Input.h"
#include "world/lights/StaticLightControl.h"

namespace {
// The wait cursor for as long as it lives.
class CLightsWaitCursor {
 public:
  CLightsWaitCursor() : m_hPrevious(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~CLightsWaitCursor() { SetCursor(m_hPrevious); }
  CLightsWaitCursor(const CLightsWaitCursor&) = delete;
  CLightsWaitCursor& operator=(const CLightsWaitCursor&) = delete;

 private:
  HCURSOR m_hPrevious;
};
}  // namespace

void EditorRecalcLights(CEditorMap& map, const std::function<void(float)>& progress) {
  CLightsWaitCursor wait;
  GetStaticLightControl(map).RecalcWithProgress(progress);
  // Calling an empty std::function throws, hence the test; the last report is 1 whatever came
  // before.
  if (progress) progress(1.0f);
}
