// The light tool's recalculation of a map's static lighting.
#pragma once

#include <functional>

class CEditorMap;

// Relights the whole map under the wait cursor, telling the progress (0 to
// 1) as it goes; the cursor is given back afterwards.
void EditorRecalcLights(CEditorMap& map, const std::function<void(float)>& progress);
