/*
 * Edits a map's properties in a sheet of four pages over one shared CMapPropertiesData, and
 * applies a new size to the editor map. Each page copies its values from the data when the sheet
 * is built, keeps the edits in its own members and writes them back in OnOK. The preview image is
 * the exception: loading or unloading it changes the shared data at once. Pages do not see each
 * other's pending edits, so the boundaries page counts in the size the data had at the start. The
 * resize itself is a separate call, ResizeEditorMapOfSet.
 */
#include "editor/dialogs/MapPropertySheet.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "engine/W3Image.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/D3DXImage.h"
#include "platform/mfc/MfcFileDialog.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"

namespace {

constexpr int kMapSizeTrackMiddle = 264;  // 33 positions of 8 cells
// The track's ends lie 31 positions to either side of the middle one, 33. The widest span is
// therefore 62, which makes a map of 62 * 8 + 16 = 512 cells.
constexpr int kMapSizeTrackFirst = 2;
constexpr int kMapSizeTrackLast = 64;
// The boundary sliders end this many cells inside the map, so a map 128 cells wide gives a track
// from 2 to 126.
constexpr LONG kBoundaryEdge = 2;
// Handed to both boundary sliders as the least distance between their two ends.
constexpr LONG kBoundarySpan = 8;

std::string SizeText(LONG width, LONG height) {
  // Two numbers of up to 11 characters, the "x" and the terminator need 24 bytes, so no size is
  // cut off.
  char text[32];
  std::snprintf(text, sizeof text, "%dx%d", static_cast<int>(width), static_cast<int>(height));
  return text;
}

void SetNumber(HWND page, int id, LONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  SetDlgItemTextA(page, id, text);
}

bool BoxChecked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// The name of the map's terrain set as the game data has it.
std::string TilesetName(const STilesetRecord* record) {
  if (record == nullptr) return {};
  // The record is matched to the game data by its id, not by its position. A set that is not
  // found, or has no name there, is shown as its id in decimal digits.
  for (int i = 0; i < g_GameData.m_TilesetCount && g_GameData.m_pTilesets != nullptr; ++i) {
    const STileset& tileset = g_GameData.m_pTilesets[i];
    if (tileset.dwId == record->dwUniqueId && static_cast<const char*>(tileset.pszName) != nullptr) return static_cast<const char*>(tileset.pszName);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(record->dwUniqueId));
  return text;
}

// The preview flags the eight boxes stand for, in the page's box order.
constexpr PreviewDrawFlags kPreviewBoxFlags[8] = {kPreviewUnits,   kPreviewBuildings,      kPreviewObjects,
                                                  kPreviewTrees,   kPreviewResources,      kPreviewStartLocations,
                                                  kPreviewTerrain, kPreviewPathing};
// Must stay in the same order as kPreviewBoxFlags: the preview page uses one index for the box's
// state, its control and its flags.
constexpr int kPreviewBoxIds[8] = {kPreviewShowUnits,     kPreviewShowBuildings,      kPreviewShowObjects,
                                   kPreviewShowTrees,     kPreviewShowResources,      kPreviewShowStartLocations,
                                   kPreviewShowTerrain,   kPreviewShowPathing};

// An image counts as present only with both sides, a size and a pixel pointer; the loader and the
// unload button both go by this test.
bool HasImage(const CW3Image& image) {
  return image.m_dwWidth != 0 && image.m_dwHeight != 0 && image.m_dwSize != 0 && image.m_pPixels != nullptr;
}

// The terrain new cells of a resized map get: the first terrain its tile
// set lists; for a set that lists none (or an unknown set) the game data's
// first terrain, the ground the game itself covers a bare map with.
const STerrain* MapSheetFirstTerrain(const STilesetRecord* record) {
  // A set that is found but lists no terrain does not end the search; the loop runs out and the
  // game data's first terrain is returned.
  if (record != nullptr)
    for (int i = 0; i < g_GameData.m_TilesetCount && g_GameData.m_pTilesets != nullptr; ++i) {
      const STileset& tileset = g_GameData.m_pTilesets[i];
      if (tileset.dwId == record->dwUniqueId && tileset.TerrainReferences.GetCount() > 0)
        return tileset.TerrainReferences[0];
    }
  return g_GameData.m_Tilesets.GetTerrain(0);
}

// The editor document's side of a resize.
class CDocumentResizeSide final : public IEditorMapDocument {
 public:
  // Keeps only a reference, so the document must outlive this object; ResizeEditorMapOfSet creates
  // it on the stack for one resize.
  explicit CDocumentResizeSide(CEditorDocument& document) : m_Document(document) {}
  CEditorDocument* GetUndoBuffer() override { return &m_Document; }
  std::vector<SMapLocation>* GetMapLocations() override { return &m_Document.m_Locations; }
  SStartLocation* GetStartLocations() override { return m_Document.m_aStartLocations; }
  void CheckStartLocations(bool ask) override { m_Document.CheckStartLocations(ask); }
  void ReserveCursorCells(DWORD count) override {
    std::vector<BYTE>& marks = EditorCellMarks();
    // Grows only: marks already set keep their values, new ones start at 0, and a smaller map
    // leaves the array as long as it was.
    if (marks.size() < count) marks.resize(count, 0);
  }
  void GetFirstTerrain(CEditorMap& map, const STextureTileSet** tiles, const STerrain** terrain) override {
    *tiles = nullptr;
    *terrain = MapSheetFirstTerrain(map.m_pTileset);
  }

 private:
  CEditorDocument& m_Document;
};

}  // namespace

// ---------------------------------------------------------------- arithmetic

DWORD MapFlagsFromPage(DWORD flags, const bool boxes[4], int type) {
  // Clears all bits the page owns before setting the chosen ones, so bits outside the mask pass
  // through unchanged. The boxes 0 to 3 stand for 0x4, 0x8, 0x10 and 0x20; with boxes 0 and 2
  // ticked, 0x14 is added.
  flags &= ~kMapFlagsOfPage;
  for (int i = 0; i < 4; ++i)
    if (boxes[i]) flags |= 0x4u << i;
  // Type 0 sets neither bit, which is how MapTypeOfFlags recognises it again.
  if (type == 1)
    flags |= kMapFlagCatacomb;
  else if (type == 2)
    flags |= kMapFlagCave;
  return flags;
}

// The catacomb bit is tested first and wins if both bits are set.
int MapTypeOfFlags(DWORD flags) {
  if ((flags & kMapFlagCatacomb) != 0) return 1;
  if ((flags & kMapFlagCave) != 0) return 2;
  return 0;
}

// Places the two ends around the middle of the track for a map of the given size. For 128 cells a
// is 56, giving (264 - 56) / 8 = 26 and (264 + 56) / 8 = 40. Sizes from 16 to 512 in steps of 8
// survive the way back through MapSizeFromSlider; 136 gives 25 and 40 after truncation, and 15 * 8
// + 16 is 136 again.
SSizeSliderEnds MapSizeSliderEnds(LONG size) {
  const LONG a = (size - 16) / 2;
  return {static_cast<int>((kMapSizeTrackMiddle - a) / 8), static_cast<int>((kMapSizeTrackMiddle + a) / 8)};
}

// The 16 added here is the 16 taken off in MapSizeSliderEnds, so two ends at the same position
// still mean 16 cells. The offset is how far the lower end moved from its place for the old size:
// from 128 cells with the ends 26 and 40, pulling the lower one to 24 gives a size of 144 and an
// offset of 16. Moving it inwards makes the offset negative.
SSizeAxis MapSizeFromSlider(LONG oldSize, int lower, int upper) {
  const LONG span = upper >= lower ? upper - lower : lower - upper;
  return {span * 8 + 16, (MapSizeSliderEnds(oldSize).lower - lower) * 8};
}

// The order is left, top, right, bottom, and the right and bottom values count from the far edge.
// With a width of 128, x0 = 4 and x1 = 120 become the margins 4 and 8. PlayableOfMargins reverses
// this exactly, provided it gets the same width and height.
void MarginsOfPlayable(const SPlayableRect& rect, LONG width, LONG height, LONG margins[4]) {
  margins[0] = rect.x0;
  margins[1] = rect.y0;
  margins[2] = width - rect.x1;
  margins[3] = height - rect.y1;
}

SPlayableRect PlayableOfMargins(const LONG margins[4], LONG width, LONG height) {
  return {margins[0], margins[1], width - margins[2], height - margins[3]};
}

// Scales the longer side to the preview's side and the other in proportion, so a picture of 200 x
// 100 becomes a full side by half a side. An input side of 0 gives 0 x 0.
void PreviewPictureSize(DWORD width, DWORD height, DWORD* outWidth, DWORD* outHeight) {
  *outWidth = *outHeight = 0;
  if (width == 0 || height == 0) return;
  // The products below are computed in 64 bits because side times height or width could overflow a
  // DWORD.
  const DWORD side = kMinimapPreviewSide;
  if (width > height) {
    *outWidth = side;
    *outHeight = static_cast<DWORD>(static_cast<unsigned long long>(side) * height / width);
  } else if (height > width) {
    *outHeight = side;
    *outWidth = static_cast<DWORD>(static_cast<unsigned long long>(side) * width / height);
  } else {
    *outWidth = *outHeight = side;
  }
  // A very long, thin picture can round its short side down to 0; it is raised to 1 so that the
  // result is still a picture.
  if (*outWidth == 0) *outWidth = 1;
  if (*outHeight == 0) *outHeight = 1;
}

bool IsPreviewPictureSizeRead(DWORD width, DWORD height) {
  return width != 0 && height != 0 && width <= kPreviewImageMaxSide && height <= kPreviewImageMaxSide;
}

DWORD LoadMapPreviewPicture(const char* path, CW3Device* device, CW3Image* image) {
  if (path == nullptr || image == nullptr || device == nullptr) return XXX_E_FAIL;
  D3DXIMAGE_INFO info{};
  // Reads the file's information first, so a picture with unsuitable sides is refused before its
  // pixels are loaded.
  if (FAILED(D3DXGetImageInfoFromFileA(path, &info))) return XXX_E_FAIL;
  if (!IsPreviewPictureSizeRead(info.Width, info.Height)) return XXX_E_FAIL;
  DWORD width = 0, height = 0;
  PreviewPictureSize(info.Width, info.Height, &width, &height);
  // Loaded into a local image, so the caller's picture is replaced only after every step has
  // succeeded.
  CW3Image loaded;
  const DWORD result = loaded.LoadFile(path, device, width, height, D3DFMT_DXT1);
  if (XxxFailed(result)) return result;
  if (!HasImage(loaded)) return XXX_E_FAIL;
  // The surface's sides are whole blocks; the picture keeps its own size.
  loaded.m_dwWidth = width;
  // DXT1 stores blocks of 4 x 4 pixels, so the loaded surface can be larger than the size asked
  // for. The sides computed above are put back to keep the proportions.
  loaded.m_dwHeight = height;
  *image = loaded;
  return XXX_OK;
}

// One path for the whole program run, shared by every sheet that is opened, so the next file
// dialog starts from the last picture.
std::string& MapPreviewLastPath() {
  static std::string path;
  return path;
}

// ---------------------------------------------------------------- "Map"

XXX_BEGIN_MESSAGE_TABLE(CMapMainPage, CPropertyPage)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CMapMainPage::CMapMainPage(CMapPropertiesData& data) : CPropertyPage(kMapPageTemplate), m_Data(data) {
  // The same bits, in the same order, as in MapFlagsFromPage; both must change together.
  for (int i = 0; i < 4; ++i) m_aBoxes[i] = (data.flags & (0x4u << i)) != 0 ? 1 : 0;
  m_strName = data.name.c_str();
  const char* camera = data.cameraName;
  m_strCameraName = camera != nullptr ? camera : "";
}

void CMapMainPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Check(dx, kMapHideFogBox, m_aBoxes[0]);
  DDX_Check(dx, kMapCameraHeightBox, m_aBoxes[1]);
  DDX_Check(dx, kMapNotSelectableBox, m_aBoxes[2]);
  DDX_Check(dx, kMapNoBlackFrameBox, m_aBoxes[3]);
  DDX_Text(dx, kMapNameEdit, m_strName);
  // Has to follow the DDX_Text of the name directly, since the validation acts on the control
  // exchanged last.
  DDV_MaxChars(dx, m_strName, kMapNameMaxChars);
  DDX_Text(dx, kMapCameraNameEdit, m_strCameraName);
}

BOOL CMapMainPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  static constexpr int kRadios[3] = {kMapSurfaceRadio, kMapCatacombRadio, kMapCaveRadio};
  // MapTypeOfFlags answers 0 to 2, which indexes the radios. CheckRadioButton clears the whole id
  // range between the first and last button, so the three ids must be consecutive.
  CheckRadioButton(m_hWnd, kMapSurfaceRadio, kMapCaveRadio, kRadios[MapTypeOfFlags(m_Data.flags)]);
  HWND combo = ::GetDlgItem(m_hWnd, kMapTilesetCombo);
  // The terrain set is shown as the list's single entry and the control disabled: it can be read
  // here but not changed.
  if (combo != nullptr) {
    const std::string name = TilesetName(m_Data.tileset);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    ::EnableWindow(combo, FALSE);
  }
  // The camera name's controls are hidden and disabled, and OnOK does not write the name back, so
  // the data keeps the one it came with.
  for (int id : {kMapCameraNameEdit, kMapCameraNameLabel})
    if (HWND control = ::GetDlgItem(m_hWnd, id)) {
      ::EnableWindow(control, FALSE);
      ::ShowWindow(control, SW_HIDE);
    }
  return TRUE;
}

void CMapMainPage::OnOK() {
  const bool boxes[4] = {m_aBoxes[0] != 0, m_aBoxes[1] != 0, m_aBoxes[2] != 0, m_aBoxes[3] != 0};
  // The radio buttons take no part in the data exchange and are read from the window here, while
  // the boxes and the name come from the members that DoDataExchange fills.
  const int type = BoxChecked(m_hWnd, kMapCatacombRadio) ? 1 : BoxChecked(m_hWnd, kMapCaveRadio) ? 2 : 0;
  m_Data.flags = MapFlagsFromPage(m_Data.flags, boxes, type);
  m_Data.name = m_strName.GetString();
}

// ---------------------------------------------------------------- "Map size"

XXX_BEGIN_MESSAGE_TABLE(CMapSizePage, CPropertyPage)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CMapSizePage::CMapSizePage(CMapPropertiesData& data)
    : CPropertyPage(kMapSizePageTemplate),
      m_Data(data),
      m_iWidth(data.width),
      m_iHeight(data.height),
      m_iOffsetX(data.offsetX),
      m_iOffsetY(data.offsetY) {
  m_Preview.SetMap(data.map);
}

CMapSizePage::~CMapSizePage() {
  // The sliders hold this page as a raw pointer. Removing the listeners first keeps a late
  // notification from reaching a page that is being destroyed.
  m_Horizontal.RemoveListeners();
  m_Vertical.RemoveListeners();
}

void CMapSizePage::Listener(CVrnRangeSlider* /*slider*/, void* context) { static_cast<CMapSizePage*>(context)->Change(); }

BOOL CMapSizePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  const SMapSliderPageIds& ids = kMapSizeIds;
  m_Preview.SubclassDlgItem(static_cast<UINT>(ids.preview), this);
  m_Horizontal.SubclassDlgItem(static_cast<UINT>(ids.horizontal), this);
  m_Vertical.SubclassDlgItem(static_cast<UINT>(ids.vertical), this);
  m_Vertical.SetHorizontal(false);
  m_Horizontal.SetRange(kMapSizeTrackFirst, kMapSizeTrackLast);
  m_Vertical.SetRange(kMapSizeTrackFirst, kMapSizeTrackLast);
  // The old size comes from the map itself when there is one. The sliders therefore start at the
  // map's real size, not at a size pending in the data.
  const LONG oldWidth = m_Data.map != nullptr ? m_Data.map->m_iWidth : m_Data.width;
  const LONG oldHeight = m_Data.map != nullptr ? m_Data.map->m_iHeight : m_Data.height;
  const SSizeSliderEnds across = MapSizeSliderEnds(oldWidth);
  const SSizeSliderEnds down = MapSizeSliderEnds(oldHeight);
  m_Horizontal.SetValues(across.lower, across.upper);
  m_Vertical.SetValues(down.lower, down.upper);
  m_Horizontal.AttachSpinButtons(static_cast<UINT>(ids.spinLeft), static_cast<UINT>(ids.spinRight));
  m_Vertical.AttachSpinButtons(static_cast<UINT>(ids.spinTop), static_cast<UINT>(ids.spinBottom));
  // Attached only after the ranges and values are set, so none of the steps above can call Change;
  // the explicit call below then fills the numbers and the preview once.
  m_Horizontal.AddListener(&CMapSizePage::Listener, this);
  m_Vertical.AddListener(&CMapSizePage::Listener, this);
  SetDlgItemTextA(m_hWnd, ids.firstValue, SizeText(oldWidth, oldHeight).c_str());
  Change();
  return TRUE;
}

// Recomputes size and offset from the slider ends and the old size each time, never from the
// previous result, so repeated moves do not add up errors.
void CMapSizePage::Change() {
  const LONG oldWidth = m_Data.map != nullptr ? m_Data.map->m_iWidth : m_Data.width;
  const LONG oldHeight = m_Data.map != nullptr ? m_Data.map->m_iHeight : m_Data.height;
  const SSizeAxis across = MapSizeFromSlider(oldWidth, m_Horizontal.GetLow(), m_Horizontal.GetHigh());
  const SSizeAxis down = MapSizeFromSlider(oldHeight, m_Vertical.GetLow(), m_Vertical.GetHigh());
  m_iWidth = across.size;
  m_iOffsetX = across.offset;
  m_iHeight = down.size;
  m_iOffsetY = down.offset;
  m_Preview.ShowResize(m_iWidth, m_iHeight, m_iOffsetX, m_iOffsetY);
  // Without a window the size and offset are still updated; only the controls are skipped.
  if (m_hWnd == nullptr) return;
  const SMapSliderPageIds& ids = kMapSizeIds;
  SetDlgItemTextA(m_hWnd, ids.secondValue, SizeText(m_iWidth, m_iHeight).c_str());
  SetNumber(m_hWnd, ids.numberLeft, m_iOffsetX);
  // What remains of the growth after the left part: from 128 to 144 cells with an offset of 16
  // leaves 0 on the right. Negative numbers mean that cells are cut off on that side.
  SetNumber(m_hWnd, ids.numberRight, m_iWidth - m_iOffsetX - oldWidth);
  SetNumber(m_hWnd, ids.numberTop, m_iOffsetY);
  SetNumber(m_hWnd, ids.numberBottom, m_iHeight - m_iOffsetY - oldHeight);
}

void CMapSizePage::OnOK() {
  m_Data.width = m_iWidth;
  m_Data.height = m_iHeight;
  m_Data.offsetX = m_iOffsetX;
  m_Data.offsetY = m_iOffsetY;
}

// ---------------------------------------------------------------- "Map boundaries"

XXX_BEGIN_MESSAGE_TABLE(CMapBoundariesPage, CPropertyPage)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CMapBoundariesPage::CMapBoundariesPage(CMapPropertiesData& data)
    : CPropertyPage(kMapBoundariesPageTemplate),
      m_Data(data),
      m_iMapWidth(data.width),
      m_iMapHeight(data.height),
      m_Picture(kMinimapPreviewPixelCount, 0u) {
  // The margins refer to the size in the data at this moment, and OnOK converts them back with the
  // same stored size.
  MarginsOfPlayable(data.playableArea, data.width, data.height, m_aMargins);
  m_Preview.SetMap(data.map);
  // The map is drawn into the picture once, here; moving a slider only lays new boundaries over
  // it. Without a map the picture stays all zeros.
  if (data.map != nullptr)
    DrawMinimapPicture(*data.map, m_Picture.data(), kMinimapPreviewSide, kMinimapPreviewSide, kPreviewResizeLayers,
                       nullptr, true);
}

CMapBoundariesPage::~CMapBoundariesPage() {
  m_Horizontal.RemoveListeners();
  m_Vertical.RemoveListeners();
}

void CMapBoundariesPage::Listener(CVrnRangeSlider* /*slider*/, void* context) {
  static_cast<CMapBoundariesPage*>(context)->Change();
}

BOOL CMapBoundariesPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  const SMapSliderPageIds& ids = kMapBoundariesIds;
  const LONG width = m_iMapWidth, height = m_iMapHeight;
  m_Preview.SubclassDlgItem(static_cast<UINT>(ids.preview), this);
  m_Horizontal.SubclassDlgItem(static_cast<UINT>(ids.horizontal), this);
  m_Vertical.SubclassDlgItem(static_cast<UINT>(ids.vertical), this);
  m_Vertical.SetHorizontal(false);
  SetDlgItemTextA(m_hWnd, ids.firstValue, SizeText(width, height).c_str());
  // The tracks count in cells, unlike those of the size page, so the slider positions are the
  // playable area's coordinates themselves.
  m_Horizontal.SetRange(kBoundaryEdge, width - kBoundaryEdge);
  m_Horizontal.SetMinSpan(kBoundarySpan);
  m_Horizontal.SetValues(m_Data.playableArea.x0, m_Data.playableArea.x1);
  m_Vertical.SetRange(kBoundaryEdge, height - kBoundaryEdge);
  m_Vertical.SetMinSpan(kBoundarySpan);
  m_Vertical.SetValues(m_Data.playableArea.y0, m_Data.playableArea.y1);
  m_Horizontal.AttachSpinButtons(static_cast<UINT>(ids.spinLeft), static_cast<UINT>(ids.spinRight));
  m_Vertical.AttachSpinButtons(static_cast<UINT>(ids.spinTop), static_cast<UINT>(ids.spinBottom));
  m_Horizontal.AddListener(&CMapBoundariesPage::Listener, this);
  m_Vertical.AddListener(&CMapBoundariesPage::Listener, this);
  ShowMargins();
  return TRUE;
}

bool CMapBoundariesPage::Change() {
  const LONG margins[4] = {m_Horizontal.GetLow(), m_Vertical.GetLow(), m_iMapWidth - m_Horizontal.GetHigh(),
                           m_iMapHeight - m_Vertical.GetHigh()};
  // Notifications that leave all four margins as they were stop here, which saves a redraw; the
  // result tells the caller whether anything changed.
  if (std::memcmp(margins, m_aMargins, sizeof margins) == 0) return false;
  std::memcpy(m_aMargins, margins, sizeof margins);
  ShowMargins();
  return true;
}

void CMapBoundariesPage::ShowMargins() {
  if (m_hWnd == nullptr) return;
  const SMapSliderPageIds& ids = kMapBoundariesIds;
  SetDlgItemTextA(
      m_hWnd, ids.secondValue,
      SizeText(m_iMapWidth - m_aMargins[2] - m_aMargins[0], m_iMapHeight - m_aMargins[3] - m_aMargins[1]).c_str());
  m_Preview.ShowBoundaries(m_Picture.data(), m_aMargins);
  SetNumber(m_hWnd, ids.numberLeft, m_aMargins[0]);
  SetNumber(m_hWnd, ids.numberTop, m_aMargins[1]);
  SetNumber(m_hWnd, ids.numberRight, m_aMargins[2]);
  SetNumber(m_hWnd, ids.numberBottom, m_aMargins[3]);
}

void CMapBoundariesPage::OnOK() { m_Data.playableArea = PlayableOfMargins(m_aMargins, m_iMapWidth, m_iMapHeight); }

// ---------------------------------------------------------------- "Preview"

XXX_BEGIN_MESSAGE_TABLE(CMapPreviewPage, CPropertyPage)
XXX_ON_BN_CLICKED(kPreviewShowUnits, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewShowBuildings, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewShowObjects, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewShowTrees, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewShowResources, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewShowStartLocations, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewShowTerrain, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewShowPathing, OnBoxClicked)
XXX_ON_BN_CLICKED(kPreviewLoadImage, OnLoadImage)
XXX_ON_BN_CLICKED(kPreviewUnloadImage, OnUnloadImage)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CMapPreviewPage::CMapPreviewPage(CMapPropertiesData& data)
    : CPropertyPage(kMapPreviewPageTemplate), m_Data(data), m_dwFlags(data.previewOptions) {
  for (int i = 0; i < 8; ++i) {
    const PreviewDrawFlags bits = kPreviewBoxFlags[i];
    // The terrain box is ticked as soon as one of its bits is set, the others only when all of
    // theirs are.
    m_aBoxes[i] = bits == kPreviewTerrain ? ((data.previewOptions & bits) != 0 ? 1 : 0)
                                          : ((data.previewOptions & bits) == bits ? 1 : 0);
  }
  m_Preview.SetMap(data.map);
}

void CMapPreviewPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  for (int i = 0; i < 8; ++i) DDX_Check(dx, kPreviewBoxIds[i], m_aBoxes[i]);
}

BOOL CMapPreviewPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_Preview.SubclassDlgItem(kPreviewPicture, this);
  // Comes after the base class has moved the members into the boxes; Refresh reads the boxes back,
  // and reading them earlier would lose the stored options.
  Refresh();
  return TRUE;
}

void CMapPreviewPage::Refresh() {
  // Takes the current ticks into m_aBoxes first; without a window the values of the members are
  // used as they are.
  if (m_hWnd != nullptr) UpdateData(TRUE);
  PreviewDrawFlags flags = 0;
  for (int i = 0; i < 8; ++i)
    if (m_aBoxes[i] != 0) flags |= kPreviewBoxFlags[i];
  // Built from the boxes alone, so option bits that no box stands for are dropped. The
  // stored-image flag is added only for drawing below and never reaches the saved options.
  m_dwFlags = flags;
  if (m_hWnd != nullptr)
    if (HWND unload = ::GetDlgItem(m_hWnd, kPreviewUnloadImage))
      ::EnableWindow(unload, HasImage(m_Data.previewImage) ? TRUE : FALSE);
  // The picture shows the playable part of the map.
  m_Preview.DrawMap(flags | kPreviewStoredImage, &m_Data.previewImage, false);
}

void CMapPreviewPage::OnBoxClicked() { Refresh(); }

void CMapPreviewPage::LoadImage(const char* path) {
  // Remembered before the load, so even a refused file is proposed again the next time. A null
  // path is kept as an empty one and then refused.
  MapPreviewLastPath() = path != nullptr ? path : "";
  if (XxxFailed(LoadMapPreviewPicture(path, CEditorView::Device(), &m_Data.previewImage)))
    AfxMessageBox(kPreviewImageRefusal, MB_OK | MB_ICONERROR);
  // Runs after a failure too; the earlier image is then still in place and is shown again.
  Refresh();
}

void CMapPreviewPage::OnLoadImage() {
  CFileDialog files(TRUE, nullptr, MapPreviewLastPath().c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    kPreviewImageFilter, this);
  if (files.DoModal() != IDOK) return;
  LoadImage(files.GetPathName().GetString());
}

void CMapPreviewPage::OnUnloadImage() {
  m_Data.previewImage.Clear();
  Refresh();
}

// Saves only the options, since the image is already in the shared data.
void CMapPreviewPage::OnOK() { m_Data.previewOptions = m_dwFlags; }

// ---------------------------------------------------------------- the sheet

XXX_BEGIN_MESSAGE_TABLE(CMapPropertySheet, CPropertySheet)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CMapPropertySheet::CMapPropertySheet(CMapPropertiesData& data, LPCSTR caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage),
      m_Data(data),
      m_MapPage(data),
      m_SizePage(data),
      m_BoundariesPage(data),
      m_PreviewPage(data) {}

INT_PTR CMapPropertySheet::DoModal() {
  // The pages are members of the sheet and are added on the first run only; a second DoModal would
  // otherwise list them twice.
  if (GetPageCount() == 0) {
    for (CPropertyPage* page :
         std::initializer_list<CPropertyPage*>{&m_MapPage, &m_SizePage, &m_BoundariesPage, &m_PreviewPage}) {
      // Must be cleared before AddPage for each page, and for the sheet before it opens, to leave
      // out the Help button; the Apply button is left out as well, so OK is the only way to save.
      page->m_psp.dwFlags &= ~PSP_HASHELP;
      AddPage(page);
    }
  }
  m_psh.dwFlags &= ~PSH_HASHELP;
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  return CPropertySheet::DoModal();
}

// True only after OK. After a cancel the data can still hold a newly loaded or removed preview
// image, because that page writes it at once.
bool RunMapPropertySheet(CEditorView* /*view*/, CMapPropertiesData& data) {
  CMapPropertySheet sheet(data, kMapSheetCaption, CWnd::FromHandle(EditorMainWindow()));
  return sheet.DoModal() == IDOK;
}

// Applies the size and the offsets and nothing else of the set. The document is the view's, or the
// active one without a view; without a document, or with a map that is not an editor map, nothing
// happens and the result is false.
bool ResizeEditorMapOfSet(CEditorView* view, const CMapPropertiesData& data) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : g_pActiveDocument;
  auto* map = dynamic_cast<CEditorMap*>(data.map);
  if (document == nullptr || map == nullptr) return false;
  CDocumentResizeSide side(*document);
  // A resize that cannot get its memory leaves the map as it was, and says
  // so.
  try {
    map->Resize(side, data.width, data.height, data.offsetX, data.offsetY);
  } catch (CXxxException&) {
    EditorErrorBox(XXX_E_OUTOFMEMORY);
    return false;
  } catch (std::bad_alloc&) {
    EditorErrorBox(XXX_E_OUTOFMEMORY);
    return false;
  }
  // Reached only after a successful resize, so the views are never redrawn for one that failed.
  document->RedrawViews(true);
  return true;
}

bool IPropertySheets::MapSheet(CEditorView* view, MapPropertySet& set) { return RunMapPropertySheet(view, set); }

// Kept apart from MapSheet, so the caller decides between the two calls whether the map is resized
// at all.
bool IPropertySheets::MapSheetResize(CEditorView* view, const MapPropertySet& set) {
  return ResizeEditorMapOfSet(view, set);
}
