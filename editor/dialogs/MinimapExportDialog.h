// The export minimap dialog (314, "Export minimap"): the layers and the
// size of a picture of the current map, shown in its preview, then a file
// dialog and the picture written as a 24-bit Targa file. The choices stay
// in the editor's export options for the rest of the run.
#pragma once

#include <string>

#include "editor/dialogs/MinimapPreview.h"
#include "platform/mfc/MfcDialog.h"

inline constexpr UINT kMinimapExportDialog = 314;
inline constexpr int kExportPreview = 1027;
inline constexpr int kExportShowUnits = 1030;
inline constexpr int kExportShowBuildings = 1026;
inline constexpr int kExportShowObjects = 1764;
inline constexpr int kExportShowResources = 1029;
inline constexpr int kExportShowStartLocations = 1765;
inline constexpr int kExportShowTerrain = 1766;
inline constexpr int kExportShowTrees = 1759;
inline constexpr int kExportShowPathing = 1028;
inline constexpr int kExportWidth = 1767;
inline constexpr int kExportHeight = 1768;
inline constexpr UINT kExportMinSide = 16;
inline constexpr UINT kExportMaxSide = 4096;
inline constexpr char kExportTargaFilter[] = "Targa files (.tga)|*.tga|All Files (*.*)|*.*|";
inline constexpr char kExportTargaExtension[] = "tga";

// Kept by the editor for its whole run; all 0 at its start.
struct CMinimapExportOptions {
  PreviewDrawFlags layers = 0;
  DWORD width = 0;
  DWORD height = 0;
  std::string scenarioPath;  // the open scenario's file (may be empty)
  std::string folder;        // where the file dialog starts
};
CMinimapExportOptions& EditorMinimapExportOptions();

// The file name the dialog proposes for a scenario path.
std::string ProposedMinimapExportName(const std::string& scenarioPath);
// The picture of the map at width x height with the layers, as Targa
// bytes (empty for a size outside 16..4096 or a map that cannot be drawn).
std::vector<BYTE> MakeMinimapTarga(CMap& map, PreviewDrawFlags layers, DWORD width, DWORD height);

class CMinimapExportDialog : public CDialog {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CMinimapExportDialog(CMinimapExportOptions* options, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // "Export": the checked values, the file dialog and the file. IDOK only
  // once a file was written; a cancelled file dialog or a write that failed
  // (shown in an error box naming the file) closes with IDCANCEL, the
  // options keeping the new layers and size.
  void OnOK() override;

  // The layers the check boxes stand for.
  PreviewDrawFlags CheckedLayers() const;
  // The map the picture shows (null: the active document's current map).
  void SetMap(CMap* map);

  CMinimapPreview m_Preview;
  int m_bUnits = 0;
  int m_bBuildings = 0;
  int m_bObjects = 0;
  int m_bResources = 0;
  int m_bStartLocations = 0;
  int m_bTerrain = 0;
  int m_bTrees = 0;
  int m_bPathing = 0;
  UINT m_uWidth = 0;
  UINT m_uHeight = 0;

 protected:
  void OnLayerClicked();
  void OnHelpCommand() {}

 private:
  CMinimapExportOptions* m_pOptions;
};
