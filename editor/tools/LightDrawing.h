// The static lights of the shown map and the placing preview drawn over the
// view: each light's centre as a small three-axis cross and its radii as
// rings about it at its height, in the state's colour (selected, under the
// cursor, others, the preview) or in the light's own colour, as the
// "Lights" group's radio buttons ask.
#pragma once

#include <vector>

#include "editor/shell/EditorView.h"
#include "editor/tools/LightTool.h"
#include "world/map/StaticLight.h"

class ScreenSelectionTest;

inline constexpr D3DCOLOR kLightMarkColour = 0xFFFFFFFFu;
inline constexpr D3DCOLOR kLightSelectedColour = 0xFFFFFF00u;
inline constexpr D3DCOLOR kLightHoverColour = 0xFFFF8000u;
inline constexpr D3DCOLOR kLightPreviewColour = 0xFF00FF00u;
// Half the length of a centre cross's arms, and the segments of a ring.
inline constexpr float kLightCrossSize = 0.25f;
inline constexpr int kLightRingSegments = 24;

// Appends the light's lines (a line list of screen vertices, moved by the
// viewport's corner) to out: the cross in the mark colour and, as the
// display asks, the rings in the ring colour. A line with an end behind the
// camera is left out.
void AppendLightLines(const ScreenSelectionTest& test, const MapLight& light, D3DCOLOR mark, D3DCOLOR ring,
                      ELightRadiusDisplay display, LONG left, LONG top, std::vector<SViewScreenVertex>* out);
// The rings' colour for a light of these colours (0xAARRGGBB) under the
// colour display; the mark colour when the display shows none.
D3DCOLOR LightRingColour(const MapLight& light, D3DCOLOR mark, ELightColourDisplay display);
// Every light of the view's map and the placing preview when it is shown
// and "Show light at placing" is on (only for the light tool: withPreview).
void DrawEditorLights(CEditorView* view, bool withPreview = true);
