// The game server's debug aids: the component that follows the local
// selection and the position under the mouse and prints the mouse line, and
// the client frame information panel of times, frame rates, resources and
// one entity's description.
#pragma once

#include <memory>
#include <string>

#include "engine/world/DebugEntityPanel.h"
#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/control/ShapePage.h"
#include "world/math/WorldIds.h"
#include "world/textmaps/VectorDebugPage.h"

class CMapGrid;

// What the in-game view tells the debug component: the local player's
// current selection, the map position under the mouse and what the world
// knows of it.
class IGameServerDebugView {
 public:
  virtual ~IGameServerDebugView() = default;
  // The entity of the current selection entry; false when there is none.
  virtual bool GetCurrentSelection(EntityId* out) = 0;
  // The map position under the mouse; false when the mouse is off the map.
  virtual bool GetMouseMapPos(MapPos* out) = 0;
  // The land id of the position in the world areas.
  virtual int GetLandId(const MapPos& pos) = 0;
  // The position's map cell (cell x / 2, cell y / 2): its level (lean)
  // byte, terrain-type byte and average height; false when the map has no
  // such cell.
  struct SCellValues {
    BYTE lean = 0;
    BYTE terrainType = 0;
    float averageHeight = 0.0f;
  };
  virtual bool GetMapCellValues(const MapPos& pos, SCellValues* out) = 0;
  // The chess mode is on; a valid mouse position then goes to its move
  // display instead of the mouse line.
  virtual bool IsChessMode() { return false; }
  virtual void ShowChessMove(const MapPos& pos) {}
};

// The entity the debug component follows: stepped every frame and told the
// followed entity.
struct SGSSelectionHolder {
  EntityId id;
  DWORD steps = 0;
  DWORD follows = 0;
  void Step() { ++steps; }
  void Follow(const EntityId& followed) {
    id = followed;
    ++follows;
  }
};

class GameServerDebug : public GameServerComponent, public IVectorDebugSource {
 public:
  static constexpr int kTextLineCount = 5;
  static constexpr int kMouseLine = 4;  // index of the mouse line
  static constexpr DWORD kShowMousePosFlags = 64;
  static constexpr const char* kShowMousePosName = "cl_ShowMousePos";

  // The debug nodes (when a debug centre exists), the text lines (when a
  // debug monitor exists) and the console variable (when a console
  // exists); publishes itself in g_pGameServerDebug.
  explicit GameServerDebug(GameServer* server);
  ~GameServerDebug() override;
  GameServerDebug(const GameServerDebug&) = delete;
  GameServerDebug& operator=(const GameServerDebug&) = delete;

  // Steps the selection holder and the entity panel; on frames divisible
  // by 3 also the selection, the mouse line and the bridge marks.
  void Think() override;
  // The client frame information, once per frame after the components.
  void UpdateClockTexts();

  void UpdateSelection();
  void PrintMousePos();
  // Clears the element "DebugGfxBridge", then, while it is visible, marks
  // every cell of layer 0 of the grid of each bridge-like entity (one with
  // a map grid of its own) that the area query around the mouse cell finds,
  // coloured by its terrain class.
  void DrawBridgeGrids();
  // Marks every occupied cell of the layer of the map grid under the mouse
  // on the layer's element ("GroundOcc" or "AirOcc" of the page "Misc", a
  // graphics element that takes the marks while it is visible).
  void DrawOccupancy(int layer);
  // Re-reads the mouse position once per server frame.
  void RefreshMousePos();
  Vec3 GetMouseMapPos() override;
  const MapPos* GetMousePosIfValid();
  CMapGrid* GetMouseMapGrid();
  const SEntity* GetSelectedEntity() override;

  // The indexes of the occupancy elements on the component's canvas.
  enum { kCanvasGroundOcc = 1, kCanvasAirOcc = 2 };
  static constexpr float kBridgeMarkSize = 0.3f;
  static constexpr float kOccupancyMarkSize = 0.5f;
  static void SetView(IGameServerDebugView* view) { st_pView = view; }
  // The occupancy marks go here in place of the component's own graphics
  // elements (null, as in the game: its elements).
  static void SetCanvas(IDebugPageCanvas* canvas) { st_pCanvas = canvas; }
  static IGameServerDebugView* GetView() { return st_pView; }

  const SGSSelectionHolder& GetSelectionHolder() const { return m_Holder; }
  const EntityId& GetSelection() const { return m_Selection; }
  int GetTextLine(int index) const { return index >= 0 && index < kTextLineCount ? m_aiLines[index] : 0; }
  CDebugElement* GetSwitch(const char* name) const;
  CVectorDebugPage* GetVectorPage() const { return m_pVectorPage.get(); }
  // The switch "DebugGfxBridge" of the page "Misc", which holds the bridge
  // marks (null without a debug centre).
  CDebugGfxElement* GetBridgeMarks() const { return m_pBridgeMarks; }
  // How often the mouse line was emptied.
  DWORD GetMouseLineClears() const { return m_dwMouseLineClears; }
  // The panel of the selected entity's debug text, made with the component.
  DebugEntityPanel& GetEntityPanel() { return *m_pEntityPanel; }

 private:
  bool IsSwitchOn(const char* name) const;
  IDebugPageCanvas* OccupancyCanvas();

  EntityId m_Selection;
  SGSSelectionHolder m_Holder;
  std::unique_ptr<CVectorDebugPage> m_pVectorPage;
  std::unique_ptr<CDebugNode> m_pMiscNode;
  std::unique_ptr<CDebugElement> m_apSwitches[4];
  CDebugGfxElement* m_pBridgeMarks = nullptr;
  CDebugGfxCanvas m_OccupancyCanvas;
  int m_aiLines[kTextLineCount] = {};
  LONG m_iMouseFrame = -1;
  MapPos m_MousePos;
  bool m_bMousePosKnown = false;
  float m_fMouseX = 0.0f;
  float m_fMouseY = 0.0f;
  bool m_bMouseLineCleared = false;
  DWORD m_dwMouseLineClears = 0;
  int m_iShowMousePos = -1;
  // The occupancy drawing was prepared and not reset since.
  bool m_bOccupancyPrepared = false;
  std::unique_ptr<DebugEntityPanel> m_pEntityPanel;

  static IGameServerDebugView* st_pView;
  static IDebugPageCanvas* st_pCanvas;
};

extern GameServerDebug* g_pGameServerDebug;

// The client frame information panel.
class ClientFrameInfo {
 public:
  static constexpr int kSwitchCount = 10;
  // The switches of the sections.
  enum { kResources, kEntityInfo, kTriggerAndGameTime, kRealTime, kFrameRates };

  // Clears the flag bytes and the remembered screen width.
  void Ini();
  // At most once every 100 ms: matches the line to the screen width and
  // prints the switched-on sections into it.
  void Think();
  // The switches read 0 until someone sets them.
  void SetSwitch(int index, LONG value) {
    if (index >= 0 && index < kSwitchCount) m_aiSwitches[index] = value;
  }
  // The screen width the line follows (the GUI's, once it exists).
  void SetScreenWidth(LONG width) { m_iScreenWidth = width; }
  // The times and rates the sections print, from the game's clocks.
  struct SClocks {
    DWORD triggerTime = 0;
    DWORD gameTime = 0;
    DWORD realTime = 0;
    int fps = 0;
    int serverRate = 0;
    int thirdRate = 0;
    float serverShare = 0.0f;
    float aiShare = 0.0f;
  };
  SClocks& Clocks() { return m_Clocks; }

  int GetLine() const { return m_iLine; }
  LONG GetLineWidthScreen() const { return m_iLineWidth; }
  float GetLineX() const { return m_fLineX; }
  float GetLineY() const { return m_fLineY; }
  DWORD GetLastRun() const { return m_dwLastRun; }
  const std::string& GetText() const { return m_strText; }

 private:
  DWORD m_dwLastRun = 0;
  bool m_bRan = false;
  int m_iLine = 0;
  LONG m_aiSwitches[kSwitchCount] = {};
  BYTE m_aucFlags[kSwitchCount] = {};
  LONG m_iLineWidth = 0;
  float m_fLineX = 0.0f;
  float m_fLineY = 0.0f;
  LONG m_iScreenWidth = 1024;
  SClocks m_Clocks;
  std::string m_strText;
};

extern ClientFrameInfo g_clFrame;

// Appends the formatted text (at most 511 characters) to the debug text.
void AppendDebugText(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The description of one entity for the frame information panel: its
// position, then what its controllers tell of it; nothing for a stale
// reference.
void AppendEntityInfoText(std::string& text, SEntity* entity);
