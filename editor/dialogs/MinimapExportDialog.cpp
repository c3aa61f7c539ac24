/*
 * Lets the user pick layers and a size, previews the current map with them and writes the picture
 * as a Targa file. The constructor unpacks the caller's options into check box and size members,
 * and each layer click reads them back and redraws the preview. OnOK stores them in the options,
 * asks for a path, then draws the map afresh at the chosen size and encodes it. The options object
 * is held by pointer, so it must outlive the dialog.
 */
#include "editor/dialogs/MinimapExportDialog.h"

#include <vector>

#include "core/errors/XxxException.h"
#include "editor/dialogs/MinimapTarga.h"
#include "editor/dialogs/ScenarioPaths.h"
#include "platform/mfc/MfcFileDialog.h"
#include "platform/mfc/MfcPropertySheet.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/Map.h"

// Created on the first call; later calls return the same object, so changes made through the
// reference persist.
CMinimapExportOptions& EditorMinimapExportOptions() {
  static CMinimapExportOptions options;
  return options;
}

// The name goes out without its scenario extension, and the file dialog's default extension
// completes it.
std::string ProposedMinimapExportName(const std::string& scenarioPath) { return StripScenarioExtension(scenarioPath); }

// An empty result is the only failure signal, and OnOK relies on it. The bounds are inclusive and
// also cap the buffer: 4096 x 4096 pixels of 4 bytes take 64 MiB. Options still at 0 x 0 are
// refused here.
std::vector<BYTE> MakeMinimapTarga(CMap& map, PreviewDrawFlags layers, DWORD width, DWORD height) {
  if (width < kExportMinSide || width > kExportMaxSide || height < kExportMinSide || height > kExportMaxSide) return {};
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height, 0u);
  if (!DrawMinimapPicture(map, pixels.data(), static_cast<LONG>(width), static_cast<LONG>(height), layers, nullptr,
                          true))
    return {};
  return EncodeTarga24(pixels.data(), static_cast<LONG>(width), static_cast<LONG>(height));
}

XXX_BEGIN_MESSAGE_TABLE(CMinimapExportDialog, CDialog)
XXX_ON_BN_CLICKED(kExportShowUnits, OnLayerClicked)
XXX_ON_BN_CLICKED(kExportShowBuildings, OnLayerClicked)
XXX_ON_BN_CLICKED(kExportShowObjects, OnLayerClicked)
XXX_ON_BN_CLICKED(kExportShowResources, OnLayerClicked)
XXX_ON_BN_CLICKED(kExportShowStartLocations, OnLayerClicked)
XXX_ON_BN_CLICKED(kExportShowTerrain, OnLayerClicked)
XXX_ON_BN_CLICKED(kExportShowTrees, OnLayerClicked)
XXX_ON_BN_CLICKED(kExportShowPathing, OnLayerClicked)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CMinimapExportDialog::CMinimapExportDialog(CMinimapExportOptions* options, CWnd* parent)
    : CDialog(kMinimapExportDialog, parent), m_pOptions(options) {
  const PreviewDrawFlags layers = options->layers;
  // Checked only when every bit of the layer's mask is set.
  auto has = [layers](PreviewDrawFlags bits) { return (layers & bits) == bits ? 1 : 0; };
  m_bUnits = has(kPreviewUnits);
  m_bBuildings = has(kPreviewBuildings);
  m_bObjects = has(kPreviewObjects);
  m_bResources = has(kPreviewResources);
  m_bStartLocations = has(kPreviewStartLocations);
  // Any terrain bit is enough here, unlike the other layers. CheckedLayers later returns the whole
  // kPreviewTerrain mask, so a partial one is widened.
  m_bTerrain = (layers & kPreviewTerrain) != 0 ? 1 : 0;
  m_bTrees = has(kPreviewTrees);
  m_bPathing = has(kPreviewPathing);
  m_uWidth = options->width;
  m_uHeight = options->height;
  m_Preview.DrawMap(layers, nullptr, true);
}

// Redraws from the members, so layers changed since construction are kept.
void CMinimapExportDialog::SetMap(CMap* map) {
  m_Preview.SetMap(map);
  m_Preview.DrawMap(CheckedLayers(), nullptr, true);
}

PreviewDrawFlags CMinimapExportDialog::CheckedLayers() const {
  PreviewDrawFlags layers = 0;
  if (m_bUnits) layers |= kPreviewUnits;
  if (m_bBuildings) layers |= kPreviewBuildings;
  if (m_bObjects) layers |= kPreviewObjects;
  if (m_bResources) layers |= kPreviewResources;
  if (m_bStartLocations) layers |= kPreviewStartLocations;
  if (m_bTerrain) layers |= kPreviewTerrain;
  if (m_bTrees) layers |= kPreviewTrees;
  if (m_bPathing) layers |= kPreviewPathing;
  return layers;
}

BOOL CMinimapExportDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

void CMinimapExportDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kExportPreview, m_Preview);
  DDX_Check(dx, kExportShowUnits, m_bUnits);
  DDX_Check(dx, kExportShowBuildings, m_bBuildings);
  DDX_Check(dx, kExportShowObjects, m_bObjects);
  DDX_Check(dx, kExportShowResources, m_bResources);
  DDX_Check(dx, kExportShowStartLocations, m_bStartLocations);
  DDX_Check(dx, kExportShowTerrain, m_bTerrain);
  DDX_Check(dx, kExportShowTrees, m_bTrees);
  DDX_Check(dx, kExportShowPathing, m_bPathing);
  DDX_Text(dx, kExportWidth, m_uWidth);
  // Each range check directly follows its own field's exchange, because a failed check returns the
  // focus to the control exchanged last.
  DDV_MinMaxUInt(dx, m_uWidth, kExportMinSide, kExportMaxSide);
  DDX_Text(dx, kExportHeight, m_uHeight);
  DDV_MinMaxUInt(dx, m_uHeight, kExportMinSide, kExportMaxSide);
}

void CMinimapExportDialog::OnLayerClicked() {
  // The boxes are exchanged before the sizes, so the layer members are already current even if a
  // size fails its check.
  UpdateData(TRUE);
  m_Preview.DrawMap(CheckedLayers(), nullptr, true);
}

void CMinimapExportDialog::OnOK() {
  // An invalid size leaves the dialog open and the options unchanged.
  if (!UpdateData(TRUE)) return;
  m_pOptions->layers = CheckedLayers();
  m_pOptions->width = m_uWidth;
  m_pOptions->height = m_uHeight;
  const std::string proposed = ProposedMinimapExportName(m_pOptions->scenarioPath);
  CFileDialog files(FALSE, kExportTargaExtension, proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    kExportTargaFilter, this);
  // Null leaves the starting folder to the system.
  files.m_ofn.lpstrInitialDir = m_pOptions->folder.empty() ? nullptr : m_pOptions->folder.c_str();
  if (files.DoModal() != IDOK) {
    EndDialog(IDCANCEL);
    return;
  }
  const CString chosen = files.GetPathName();
  // Taking the map from the preview exports the same map the user is looking at. With no map,
  // bytes stays empty and the failure box appears.
  CMap* map = m_Preview.GetCurrentMap();
  std::vector<BYTE> bytes;
  if (map != nullptr) bytes = MakeMinimapTarga(*map, m_pOptions->layers, m_pOptions->width, m_pOptions->height);
  std::string failure;
  if (bytes.empty()) {
    failure = "Could not export the minimap to " + std::string(chosen.GetString()) + ".";
  } else {
    try {
      WriteTargaFile(chosen.GetString(), bytes);
      EndDialog(IDOK);
      // Leaves before the shared failure path below, which would close with IDCANCEL.
      return;
    } catch (CXxxException& error) {
      failure = "Could not export the minimap to " + std::string(chosen.GetString()) + ".\n" + error.GetText();
    }
  }
  // Shown before EndDialog so that the box still has this dialog as its owner.
  MessageBoxA(m_hWnd, failure.c_str(), "Export minimap", MB_OK | MB_ICONERROR);
  EndDialog(IDCANCEL);
}
