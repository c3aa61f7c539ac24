// The editor's scenario Open and Save dialog: the system's file dialog with
// a panel of its own to the right (child template 269) that shows the
// selected scenario's minimap, its maps with the chosen map's size, and its
// name, description, suggested players and author.
//
// CHookFileDialog runs the explorer-style dialog with a child template, a
// hook and a preview control and passes the dialog's events to its virtual
// operations; CScenarioFileDialog reads the selected file's summary and
// draws the preview. Paths are dynamic strings of any length.
#pragma once

#include <string>
#include <vector>

#include "editor/dialogs/ScenarioFileSummary.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

inline constexpr UINT kScenarioFileTemplate = 269;
inline constexpr int kScenarioFilePreview = 1347;
inline constexpr int kScenarioFileMapList = 1882;
inline constexpr int kScenarioFileMapSize = 1883;
inline constexpr int kScenarioFileName = 1008;
inline constexpr int kScenarioFileDescription = 1009;
inline constexpr int kScenarioFilePlayers = 1014;
inline constexpr int kScenarioFileAuthor = 1007;
inline constexpr LONG kScenarioFileMinWidth = 530;
inline constexpr char kScenarioFileFilter[] = "Vorna Scenarios (.scn)|*.scn|All Files (*.*)|*.*||";
inline constexpr char kScenarioNoPreview[] = "No preview";

class CHookFileDialog {
 public:
  CHookFileDialog() = default;
  virtual ~CHookFileDialog() = default;
  CHookFileDialog(const CHookFileDialog&) = delete;
  CHookFileDialog& operator=(const CHookFileDialog&) = delete;

  // Runs the Open (open) or Save dialog with the module's child template
  // and its preview control; initialPath (or null) gives the folder it
  // starts in and the name it offers. True when a file was chosen
  // (GetPath tells it), false for a cancel.
  bool Run(bool open, HINSTANCE instance, UINT templateId, int previewId, const char* initialPath,
           const char* defaultExtension, const char* filter, HWND owner);
  const std::string& GetPath() const { return m_strPath; }
  // While the dialog runs: the frame (the system's part) and the panel.
  HWND GetFrame() const { return m_hFrame; }
  HWND GetChild() const { return m_hChild; }
  // What the last run handed to the system: the folder and the name.
  const std::string& GetInitialFolder() const { return m_strInitialFolder; }
  const std::string& GetInitialName() const { return m_strInitialName; }

 protected:
  virtual void FileChanged(const char* /*path*/) {}
  virtual void PaintPreview(HWND /*window*/, HDC /*dc*/) {}
  virtual void FirstSelection() {}
  virtual void Sizing(WPARAM /*edge*/, RECT* /*rect*/) {}
  virtual void Initialised() {}
  virtual void PreviewClicked() {}
  // False keeps the dialog open.
  virtual bool FileOk() { return true; }
  // True when handled.
  virtual bool Command(WORD /*code*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return false; }

 private:
  static UINT_PTR HookProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT PreviewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The frame's current path (CDM_GETFILEPATH); false when it has none.
  bool AskFilePath(std::string* path) const;

  std::string m_strPath;
  std::string m_strInitialFolder;
  std::string m_strInitialName;
  std::vector<char> m_Buffer;
  int m_nPreviewId = 0;
  HWND m_hFrame = nullptr;
  HWND m_hChild = nullptr;
  WNDPROC m_pfnFrameProc = nullptr;
  WNDPROC m_pfnPreviewProc = nullptr;
  bool m_bFirstSelectionSeen = false;
};

// The picture the preview shows for a summary and map: "No preview" (false,
// the picture all face colour) when the summary failed or the map has no
// image; else the map's image, centred on the face colour when smaller than
// 192 either way. out holds 192 x 192 pixels 0x00RRGGBB.
bool ComposeScenarioPreview(const CScenarioInfo& info, int map, DWORD faceColour, DWORD* out);

class CScenarioFileDialog : public CHookFileDialog {
 public:
  CScenarioFileDialog();
  ~CScenarioFileDialog() override;

  // The current map 0, the summary reset, the picture made; false when the
  // picture could not be made (the dialog still runs, without a preview).
  bool Prepare();
  // The Open (open) or Save dialog of scenario files; a final ".scn" of the
  // initial path is dropped first.
  bool RunScenarioFileDialog(bool open, const char* initialPath);

  const CScenarioInfo& GetInfo() const { return m_Info; }
  int GetCurrentMap() const { return m_nCurrentMap; }

 protected:
  void FileChanged(const char* path) override;
  void PaintPreview(HWND window, HDC dc) override;
  void FirstSelection() override;
  void Sizing(WPARAM edge, RECT* rect) override;
  void PreviewClicked() override;
  bool Command(WORD code, WPARAM wParam, LPARAM lParam) override;

 private:
  void RefreshPanel();
  void UpdateMapPart();
  // The item data of the list's selection, or -1.
  int SelectedMapData() const;
  void SelectMapData(int data);

  CScenarioInfo m_Info;
  int m_nCurrentMap = 0;
  HBITMAP m_hBitmap = nullptr;
  DWORD* m_pBits = nullptr;
};
