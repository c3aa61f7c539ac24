// The preview of a game file (scenario, saved game, replay, campaign or a
// hosted game) in a host window of the screen that owns the panel: the
// panel finds the host's labels by name, writes the file's texts into them
// and draws the shown map level's minimap into a texture of its own, which
// a clickable minimap label shows; a press on it switches between the
// first two map levels. Every control is optional. One panel serves
// several host windows in turn; the texts are shown, never run.
#pragma once

#include "gui/GuiMouseEvent.h"
#include "gui/controls/GuiLabel.h"

class CGameFile;
class CGamePreviewPanel;
class CGuiTextBox;
class CGuiWindow;
class CW3Texture;

inline constexpr char GAMEPREVIEW_FRAME[] = "MinimapFrame";
inline constexpr char GAMEPREVIEW_MINIMAP[] = "MinimapLbl";
inline constexpr DWORD GAMEPREVIEW_FRAME_COLOUR = 0xFF000000u;
inline constexpr BYTE GAMEPREVIEW_FRAME_SIZE = 2;
// Levels a press toggles between, at most.
inline constexpr int GAMEPREVIEW_SHOWN_LEVELS = 2;

// The controls the panel writes, in the order it looks them up.
enum EGamePreviewControl : int {
  kPreviewAuthor,
  kPreviewScenarioTitle,
  kPreviewMinimap,
  kPreviewSuggestedPlayers,
  kPreviewMapSizeTag,
  kPreviewMapSize,
  kPreviewTilesetTag,
  kPreviewTileset,
  kPreviewScenarioDescTxt,
  kPreviewScenarioDesc,
  kPreviewCampaignTitle,
  kPreviewCampaignSubtitle,
  kPreviewDifficulty,
  kPreviewNumStages,
  kPreviewCampaignDescTxt,
  kPreviewCampaignDesc,
  kPreviewStageNum,
  kPreviewStageTitle,
  kPreviewStageSubtitle,
  kPreviewNumPlayers,
  kPreviewGameName,
  kPreviewGameCreator,
  kPreviewGameType,
  kPreviewGameDescTxt,
  kPreviewGameDesc,
  kPreviewControlCount  // 25
};
// The name of a control ("AuthorLbl", ...).
const char* GamePreviewControlName(int control);

// The minimap label of a preview window: presses go to its panel.
class CPreviewMinimapLabel : public CGuiLabel {
 public:
  CPreviewMinimapLabel(CGamePreviewPanel* panel, const char* name);
  ~CPreviewMinimapLabel() override;
  // The panel's OnMinimapClick (1 handled, 0 not).
  INT OnMouseEvent(const SGuiMouseEvent& event) override;

 private:
  CGamePreviewPanel* m_pPanel;
};

class CGamePreviewPanel {
 public:
  CGamePreviewPanel();
  // Releases the minimap picture and texture and the panel's own frame.
  ~CGamePreviewPanel();
  CGamePreviewPanel(const CGamePreviewPanel&) = delete;
  CGamePreviewPanel& operator=(const CGamePreviewPanel&) = delete;

  // The host to fill; its controls are looked up and emptied.
  void Attach(CGuiWindow* host);
  // Looks the controls up in the host again and fills them from the
  // record, or empties them (every label but "MapSizeTagLbl", the
  // description boxes, the minimap and its frame) when there is none.
  void SetGameFile(const CGameFile* file);
  // A left, right or middle press with two or more map levels shows the
  // next of the first two levels: 1; else 0.
  INT OnMinimapClick(const SGuiMouseEvent& event);

  CGuiWindow* GetHost() const { return m_pHost; }
  const CGameFile* GetGameFile() const { return m_pGameFile; }
  int GetShownLevel() const { return m_nShownLevel; }
  // The frame in use (the host's "MinimapFrame" or the panel's own); null
  // without a host.
  CGuiLabel* GetFrame() const { return m_pFrame; }
  // The panel's own frame label (null until a host without a frame made it).
  CGuiLabel* GetOwnFrame() const { return m_pOwnFrame; }
  CW3Texture* GetMinimapTexture() const { return m_pMinimapTexture; }
  CW3Texture* GetMinimapPicture() const { return m_pMinimapPicture; }
  // The control found in the host (null: none).
  CGuiObject* GetControl(int control) const;

 private:
  class COwnFrame;
  friend class COwnFrame;

  void FindControls();
  // The host went (deleted with its children): nothing of it is kept.
  void ForgetHost();
  void Empty();
  void Fill();
  void DrawMinimap();
  void TakeFrame();
  void ReleasePicture();
  CGuiLabel* Label(int control) const;
  CGuiTextBox* TextBox(int control) const;
  // The text into the box when the host has it (cleared, then wrapped),
  // else into the label.
  void SetDescription(int box, int label, const char* text);

  CGuiWindow* m_pHost = nullptr;
  const CGameFile* m_pGameFile = nullptr;
  CW3Texture* m_pMinimapTexture = nullptr;
  CW3Texture* m_pMinimapPicture = nullptr;
  // The own frame is a child of the host that uses it; it tells the panel
  // when a host deletes it.
  CGuiLabel* m_pOwnFrame = nullptr;
  CGuiLabel* m_pFrame = nullptr;
  CGuiObject* m_apControls[kPreviewControlCount] = {};
  int m_nShownLevel = 0;
};
