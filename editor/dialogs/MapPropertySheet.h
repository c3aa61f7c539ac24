// The "Map properties" sheet of the current map: its name, type and flags
// (page "Map", 313), a new size with the old map's place inside it ("Map
// size", 1274), the playable rectangle ("Map boundaries", 9) and what its
// preview shows with an optional picture of its own ("Preview", 310). The
// pages read the map but write only into the sheet's record; the map
// properties action applies the record after OK as one undo step (a resize
// after clearing the undo list).
#pragma once

#include <string>
#include <vector>

#include "editor/controls/RangeSlider.h"
#include "editor/dialogs/MinimapPreview.h"
#include "editor/tools/PropertyChanges.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcPropertySheet.h"

class CEditorView;
class CW3Device;

// The record the sheet edits (filled from the map, applied to it).
using CMapPropertiesData = MapPropertySet;

inline constexpr char kMapSheetCaption[] = "Map properties";
inline constexpr UINT kMapPageTemplate = 313;
inline constexpr UINT kMapPreviewPageTemplate = 310;
inline constexpr UINT kMapSizePageTemplate = 1274;
inline constexpr UINT kMapBoundariesPageTemplate = 9;

// Page "Map".
inline constexpr int kMapNameEdit = 1790;
inline constexpr int kMapSurfaceRadio = 1833;
inline constexpr int kMapCatacombRadio = 1834;
inline constexpr int kMapCaveRadio = 1835;
inline constexpr int kMapHideFogBox = 1760;
inline constexpr int kMapCameraHeightBox = 1761;
inline constexpr int kMapNotSelectableBox = 1762;
inline constexpr int kMapNoBlackFrameBox = 1763;
inline constexpr int kMapTilesetCombo = 1980;
inline constexpr int kMapCameraNameLabel = 2017;
inline constexpr int kMapCameraNameEdit = 1789;
inline constexpr int kMapNameMaxChars = 31;

// The map flags the page "Map" edits.
inline constexpr DWORD kMapFlagCave = 0x2;
inline constexpr DWORD kMapFlagCatacomb = 0x40;
inline constexpr DWORD kMapFlagsOfPage = 0x7E;  // bits 1 to 6

// Page "Preview".
inline constexpr int kPreviewShowUnits = 1738;
inline constexpr int kPreviewShowBuildings = 1739;
inline constexpr int kPreviewShowObjects = 1740;
inline constexpr int kPreviewShowTrees = 1037;
inline constexpr int kPreviewShowResources = 1036;
inline constexpr int kPreviewShowStartLocations = 1741;
inline constexpr int kPreviewShowTerrain = 1743;
inline constexpr int kPreviewShowPathing = 1035;
inline constexpr int kPreviewLoadImage = 2024;
inline constexpr int kPreviewUnloadImage = 2025;
inline constexpr int kPreviewPicture = 1742;
inline constexpr char kPreviewImageFilter[] =
    "All supported files (.bmp,.jpg,.tga,.png)|*.bmp;*.jpg;*.tga;*.png|Bitmap files (.bmp)|*.bmp|JPeG files "
    "(.jpg)|*.jpg|Targa files (.tga)|*.tga|PNG files (.png)|*.png|All Files (*.*)|*.*||";
inline constexpr char kPreviewImageRefusal[] = "Can't load the specified file!";
// A picture wider or higher than this is not read.
inline constexpr DWORD kPreviewImageMaxSide = 8192;

// The ids of the two slider pages, in the order: preview, horizontal and
// vertical slider, spins left, right, top, bottom, numbers left, right,
// top, bottom, first and second value.
struct SMapSliderPageIds {
  int preview, horizontal, vertical;
  int spinLeft, spinRight, spinTop, spinBottom;
  int numberLeft, numberRight, numberTop, numberBottom;
  int firstValue, secondValue;
};
inline constexpr SMapSliderPageIds kMapSizeIds{1850, 1851, 1852, 1971, 1972, 1969, 1970,
                                               1965, 1967, 1966, 1968, 1853, 1855};
inline constexpr SMapSliderPageIds kMapBoundariesIds{1792, 1857, 1858, 1959, 1960, 1957, 1958,
                                                     1964, 1962, 1963, 1961, 1804, 1803};

// ---- the pages' arithmetic, without windows

// The page "Map": the flags after OK from the old flags, the four boxes
// (hide fog, camera height map, not selectable, no black frame) and the
// type radio (0 surface, 1 catacomb, 2 cave); and the radio the flags open
// with (catacomb before cave).
DWORD MapFlagsFromPage(DWORD flags, const bool boxes[4], int type);
int MapTypeOfFlags(DWORD flags);

// The "Map size" slider of an axis: a position is 8 cells around the
// track's middle 33; the ends for a size.
struct SSizeSliderEnds {
  int lower;
  int upper;
};
SSizeSliderEnds MapSizeSliderEnds(LONG size);
// A new size and the old map's offset on one axis from the slider's ends.
struct SSizeAxis {
  LONG size;
  LONG offset;
};
SSizeAxis MapSizeFromSlider(LONG oldSize, int lower, int upper);

// The margins (left, top, right, bottom) of a playable rectangle, and the
// rectangle of margins.
void MarginsOfPlayable(const SPlayableRect& rect, LONG width, LONG height, LONG margins[4]);
SPlayableRect PlayableOfMargins(const LONG margins[4], LONG width, LONG height);

// The preview picture's stored size: the longer side 192, the shorter in
// proportion (truncated); zero sizes give 0 x 0.
void PreviewPictureSize(DWORD width, DWORD height, DWORD* outWidth, DWORD* outHeight);
// A picture of these sides is read: 1 to 8192 each.
bool IsPreviewPictureSizeRead(DWORD width, DWORD height);
// A picture file as the map's preview: its size read, scaled and loaded in
// DXT1 through the device. XXX_OK with the image filled; on failure (a
// file that does not decode, a side of 0 or over 8192, no device) a failure
// code and the image untouched.
DWORD LoadMapPreviewPicture(const char* path, CW3Device* device, CW3Image* image);
// The last picture path of this run of the editor.
std::string& MapPreviewLastPath();

// ---- the pages

class CMapMainPage final : public CPropertyPage {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CMapMainPage(CMapPropertiesData& data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  CMapPropertiesData& m_Data;
  CString m_strName;
  CString m_strCameraName;
  int m_aBoxes[4] = {};

 private:
  void OnHelpCommand() {}
};

class CMapSizePage final : public CPropertyPage {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CMapSizePage(CMapPropertiesData& data);
  ~CMapSizePage() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The values from the sliders, shown in the texts and the preview.
  void Change();

  CMapPropertiesData& m_Data;
  CVrnRangeSliderWithSpinButtons m_Horizontal;
  CVrnRangeSliderWithSpinButtons m_Vertical;
  CMinimapPreview m_Preview;
  LONG m_iWidth = 0;
  LONG m_iHeight = 0;
  LONG m_iOffsetX = 0;
  LONG m_iOffsetY = 0;

 private:
  static void Listener(CVrnRangeSlider* slider, void* context);
  void OnHelpCommand() {}
};

class CMapBoundariesPage final : public CPropertyPage {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CMapBoundariesPage(CMapPropertiesData& data);
  ~CMapBoundariesPage() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The margins from the sliders; false when none changed.
  bool Change();

  CMapPropertiesData& m_Data;
  CVrnRangeSliderWithSpinButtons m_Horizontal;
  CVrnRangeSliderWithSpinButtons m_Vertical;
  CMinimapPreview m_Preview;
  // The map's size when the sheet opened.
  LONG m_iMapWidth = 0;
  LONG m_iMapHeight = 0;
  LONG m_aMargins[4] = {};
  // The whole map drawn once with every layer but pathing.
  std::vector<DWORD> m_Picture;

 private:
  static void Listener(CVrnRangeSlider* slider, void* context);
  void ShowMargins();
  void OnHelpCommand() {}
};

class CMapPreviewPage final : public CPropertyPage {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CMapPreviewPage(CMapPropertiesData& data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  // The flags from the boxes, the unload button and the picture.
  void Refresh();
  // "&Load image" with a chosen path (what the file dialog gives).
  void LoadImage(const char* path);

  CMapPropertiesData& m_Data;
  CMinimapPreview m_Preview;
  DWORD m_dwFlags = 0;
  int m_aBoxes[8] = {};

 private:
  void OnBoxClicked();
  void OnLoadImage();
  void OnUnloadImage();
  void OnHelpCommand() {}
};

class CMapPropertySheet final : public CPropertySheet {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CMapPropertySheet(CMapPropertiesData& data, LPCSTR caption = kMapSheetCaption, CWnd* parent = nullptr,
                    UINT firstPage = 0);
  INT_PTR DoModal() override;

  CMapPropertiesData& m_Data;
  CMapMainPage m_MapPage;
  CMapSizePage m_SizePage;
  CMapBoundariesPage m_BoundariesPage;
  CMapPreviewPage m_PreviewPage;

 private:
  void OnHelpCommand() {}
};

// The sheet run over the main window on the record: true for OK.
bool RunMapPropertySheet(CEditorView* view, CMapPropertiesData& data);
// The editor map of the record resized to its size with the old map at its
// offsets (its playable rectangle moved along); false, with the map as it
// was, when it could not be.
bool ResizeEditorMapOfSet(CEditorView* view, const CMapPropertiesData& data);
