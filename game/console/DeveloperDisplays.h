// The developer displays' part of each in-game loop pass: the debug
// control thinks, and the measure panel refreshes with the graph of the
// cursor measure and the marked measures over the last ten seconds.
#pragma once

class CMeasureGraph;

// One pass: the debug control's Think; the measure system's Tick (the
// measures' current bucket follows the tick count); the graph cleared;
// while the panel is shown, its display and one curve for the cursor
// measure (curve 0) and each marked measure in marking order; the graph
// handed to its window and the window shown as the panel is. Without a
// graph the panel alone.
void DeveloperDisplaysPass(CMeasureGraph* graph);

// The in-game loop's pass: as above with the in-game graph, which is made
// (with its window, when there is a GUI) the first time the panel shows.
void GameDeveloperDisplaysPass();

// The in-game graph and its window; the in-game loop deletes them when it
// ends. Null while none is made.
void CreateGameMeasureGraph();
void DeleteGameMeasureGraph();
CMeasureGraph* GetGameMeasureGraph();
