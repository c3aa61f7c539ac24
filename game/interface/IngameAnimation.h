// In-game animations: short cut-scenes in which an animated camera object
// flies over the map while the HUD is hidden. The player chooses the map
// level an animation belongs to, loads it, hides the HUD behind the
// "IngameAnim" layout, switches the fog shader, hidden entities and ranks
// off, sets the game speed to normal and hands the animation's camera to
// the map view; further requests wait and play one after the other; after
// the last one (or a skip) everything is as it was.
#pragma once

#include <string>
#include <vector>

#include "gui/GuiRect.h"
#include "platform/win32/Win32Types.h"

class CW3Object;

inline constexpr char INGAMEANIM_LAYOUT[] = "Gui\\Gameui\\IngameAnim.xml";
inline constexpr char INGAMEANIM_WINDOW[] = "IngameAnim";
inline constexpr char INGAMEANIM_BIND_GROUP[] = "IngameMovie";
inline constexpr char INGAMEANIM_NULL_CAMERA[] = "NULL_CAM";
// Requests before the game server's third frame wait for the loop.
inline constexpr LONG INGAMEANIM_FIRST_FRAME = 3;
inline constexpr DWORD INGAMEANIM_NORMAL_SPEED = 30;
inline constexpr DWORD INGAMEANIM_GUI_FADE_IN_MS = 2000;
inline constexpr DWORD INGAMEANIM_GUI_FADE_OUT_MS = 1000;

// The name without its folder part (everything up to the last '\').
std::string IngameAnimationBaseName(const char* name);
// Which map an animation plays on: kIngameAnimShownMap for "NULL_CAM..."
// names, else the index of the first map whose name contains the name,
// else the index read from the (up to) two digits after the last '_' when
// it lies in the chain (*extend set: that map's name is to be extended by
// IngameAnimationNameExtension), else kIngameAnimNoMap.
inline constexpr int kIngameAnimShownMap = -2;
inline constexpr int kIngameAnimNoMap = -1;
int ChooseIngameAnimationMap(const std::string& name, const std::vector<std::string>& mapNames, bool* extend);
// The part of the name before its first ','.
std::string IngameAnimationNameExtension(const std::string& name);

// What the player asks of the game; the default reaches the game server,
// the scenario's maps, the map view, the HUD and the session; tests install
// their own.
class IIngameAnimationCalls {
 public:
  virtual ~IIngameAnimationCalls() = default;
  // Frames the game server has run (0 without one).
  virtual LONG ServerFrames();
  // The animation loaded as a 3-D object (null: it could not be loaded).
  virtual CW3Object* LoadAnimation(const char* name);
  virtual void ReleaseAnimation(CW3Object* animation);
  virtual LONG AnimationFrames(CW3Object* animation);
  // The game server's animation time: grown by a length, or set.
  virtual void AddAnimationTime(DWORD ms);
  virtual void SetAnimationTime(DWORD ms);
  // The scenario's map chain: names, renaming, which one the view shows,
  // showing one (keeping the camera or moving it there), the map flag that
  // lets the world run on, the start map of the local player.
  virtual std::vector<std::string> MapNames();
  virtual void RenameMap(int index, const char* name);
  virtual int ShownMap();
  virtual void ShowMap(int index, bool keepCamera);
  virtual bool WorldKeepsRunningOn(int index);
  virtual int StartMap();
  // The game server halts its controls under the animation (or not).
  virtual void StartServerAnimation(bool worldKeepsRunning);
  // HUD and map view.
  virtual bool IsMinimap2Visible();
  virtual void HideHud();
  virtual void ShowHud();
  virtual void PressSwap();
  virtual SRect GetMapViewRect();
  virtual void SetMapViewRect(const SRect& rect);
  virtual void ShowMapView(bool show);
  virtual void ShowAnimationLayout(bool show);
  virtual void ClearSelection();
  virtual void HideCursor();
  virtual void CancelTargetMode();
  virtual void StartMovie(CW3Object* animation);
  virtual void SetMovieFades(bool fadeIn, bool fadeOut);
  // The map view's camera back as it was and its view reset.
  virtual void RestoreCamera();
  // The map view's movie ends where it is, its camera kept.
  virtual void StopMovie();
  virtual void DeleteTalkingPortraits();
  virtual void UpdateSelectionCommands();
  // The GUI's fades.
  virtual void FadeGuiIn(DWORD ms);
  virtual void FadeGuiOut(DWORD ms, BYTE level);
  // The game speed through the game peer.
  virtual void SetGameSpeed(DWORD speed);
  // Session and triggers.
  virtual bool IsInterlude();
  virtual bool TriggersInAnimationMode();
  virtual void SetLocalGameResult();
  virtual void ClearPauseCounter();
  virtual bool IsPaused();
  virtual void ReleasePause();
  // The interface learns that an animation holds the view (it keeps the
  // HUD hidden meanwhile).
  virtual void SetInterfaceAnimationRunning(bool running);
  // The interface's confirm request (the preview asks nothing).
  virtual void ShowConfirmBox(int code, bool ask);
};
IIngameAnimationCalls& IngameAnimationCalls();
// Null brings the default back.
void SetIngameAnimationCalls(IIngameAnimationCalls* calls);

class CIngameAnimationPlayer {
 public:
  CIngameAnimationPlayer() = default;
  CIngameAnimationPlayer(const CIngameAnimationPlayer&) = delete;
  CIngameAnimationPlayer& operator=(const CIngameAnimationPlayer&) = delete;
  ~CIngameAnimationPlayer();

  // An empty name plays the waiting one. Before the server's third frame
  // the name waits for the loop; while one plays it queues.
  void PlayIngameAnimation(const char* name, bool restoreHudLater);
  void PlayNextAnimation();
  // The end of the running animation (the movie-end event); always
  // handled.
  bool OnAnimationFinished();
  // Skips the running and the waiting animations (after play began).
  void SkipAnimation();
  // Nothing while the movie preview tool runs.
  void SetPlayBegun(bool begun);
  // The start of play marks it begun in every mode.
  void OnPlayStarted() { m_bPlayBegun = true; }
  bool HasPlayBegun() const { return m_bPlayBegun; }
  // True when the name ends with a played animation's name (compared with
  // case over the played name's length).
  bool HasPlayedAnimation(const char* name) const;
  // The running animation ended without restoring (the game ends).
  void Reset();
  // The game ends: the running animation ends with its movie and capture,
  // and the waiting ones are dropped.
  void EndWithGame();

  bool IsRunning() const { return m_pAnimation != nullptr; }
  CW3Object* GetAnimation() const { return m_pAnimation; }
  const std::string& GetWaitingName() const { return m_strWaiting; }
  const std::vector<std::string>& GetWaiting() const { return m_Waiting; }
  const std::vector<std::string>& GetPlayed() const { return m_Played; }
  void SetPlayed(std::vector<std::string> played) { m_Played = std::move(played); }
  const std::string& GetCurrentName() const { return m_strCurrent; }
  const std::string& GetNameBefore() const { return m_strBefore; }
  int GetCameraMap() const { return m_iCameraMap; }
  bool MustRestoreHud() const { return m_bRestoreHud; }

 private:
  // The map of the name chosen and shown; whether the world runs on.
  bool ShowAnimationMap(const std::string& name, bool keepCamera);
  CW3Object* Load(const std::string& name);
  void AddPlayed(const std::string& name);
  void RestoreDisplay();

  CW3Object* m_pAnimation = nullptr;
  std::string m_strWaiting;
  std::vector<std::string> m_Waiting;
  std::vector<std::string> m_Played;
  std::string m_strCurrent;
  std::string m_strBefore;
  int m_iCameraMap = kIngameAnimNoMap;
  SRect m_MapViewRect;
  bool m_bMinimap2Visible = false;
  bool m_bFogShader = false;
  bool m_bHiddenEntities = false;
  bool m_bEntityRanks = false;
  LONG m_lGameSpeed = INGAMEANIM_NORMAL_SPEED;
  bool m_bRestoreHud = false;
  bool m_bPlayBegun = false;
};

// The running game's animation player.
CIngameAnimationPlayer& IngameAnimationPlayer();

// True when the name ends with one of the played names (compared with case
// over the played name's length; empty played names match nothing).
bool EndsWithPlayedName(const std::vector<std::string>& played, const char* name);

// With the movie preview tool on, at the start of play: the map view's
// movie end reaches the player, and the camera files the tool found play
// one after the other, the first at once (their names without the camera
// prefix, which the player puts in front again).
void StartIngameMoviePreviewAnimations();
