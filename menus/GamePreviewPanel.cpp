/*
 * Fills the text controls of a host window from a game-file record and draws the chosen map level
 * as the icon of its minimap label. Attach and SetGameFile both run FindControls first, which
 * refreshes the control table that the writing methods index, and then Empty or Fill. Fill resets
 * the shown level and ends its scenario part in DrawMinimap; a press on the minimap goes straight
 * to DrawMinimap with the record kept from the last SetGameFile. The panel holds the record and
 * the host as plain pointers and deletes neither, while the texture, the picture cut from it and
 * the spare frame are its own to release.
 */
#include "menus/GamePreviewPanel.h"

#include <cmath>
#include <string>

#include "core/containers/TextUtilities.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "game/gamefiles/GameFile.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiTextUtils.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "gui/Gui.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/MenuText.h"

namespace {

// Indexed by EGamePreviewControl, so the order must match the enum entry for entry. A name too
// many does not compile, but a missing one leaves a null pointer at the end, and swapped names put
// texts into the wrong controls.
constexpr const char* kControlNames[kPreviewControlCount] = {
    "AuthorLbl",        "ScenarioTitleLbl",    "MinimapLbl",      "SuggestedPlayersLbl", "MapSizeTagLbl",
    "MapSizeLbl",       "TilesetTagLbl",       "TilesetLbl",      "ScenarioDescTxt",     "ScenarioDescLbl",
    "CampaignTitleLbl", "CampaignSubtitleLbl", "DifficultyLbl",   "NumStagesLbl",        "CampaignDescTxt",
    "CampaignDescLbl",  "StageNumLbl",         "StageTitleLbl",   "StageSubtitleLbl",    "NumPlayersLbl",
    "GameNameLbl",      "GameCreatorLbl",      "GameTypeLbl",     "GameDescTxt",         "GameDescLbl"};

// Decides which class FindControls demands of a control: these three must be text boxes, the rest
// labels. A new text box in the enum has to be added here, or it is looked up as a label.
bool IsTextBox(int control) {
  return control == kPreviewScenarioDescTxt || control == kPreviewCampaignDescTxt || control == kPreviewGameDescTxt;
}

// The texts of the game-file record the preview shows.
constexpr int kGameFileCreatorText = 0;
constexpr int kGameFileAuthorText = 2;

// The picture the scenario's maps keep, and the GUI it was made for.
constexpr int kSide = kPreviewPictureSide;
constexpr int kBaseWidth = 1280;
constexpr int kBaseHeight = 1024;

}  // namespace

// An index outside 0 to kPreviewControlCount - 1 gives an empty string, so the result is never
// null as long as the table is full.
const char* GamePreviewControlName(int control) {
  return control >= 0 && control < kPreviewControlCount ? kControlNames[control] : "";
}

// ---- the minimap label ---------------------------------------------------------

CPreviewMinimapLabel::CPreviewMinimapLabel(CGamePreviewPanel* panel, const char* name)
    : CGuiLabel(name, SRect{}), m_pPanel(panel) {}

CPreviewMinimapLabel::~CPreviewMinimapLabel() = default;

// A label built without a panel reports the press as not handled.
INT CPreviewMinimapLabel::OnMouseEvent(const SGuiMouseEvent& event) {
  return m_pPanel != nullptr ? m_pPanel->OnMinimapClick(event) : 0;
}

// ---- the own frame ------------------------------------------------------------

// The frame the panel adds to a host without one. A host that is deleted
// deletes it with its children; it tells the panel, which makes another
// when it needs one.
class CGamePreviewPanel::COwnFrame : public CGuiLabel {
 public:
  explicit COwnFrame(CGamePreviewPanel* panel) : CGuiLabel(GAMEPREVIEW_FRAME, SRect{}), m_pPanel(panel) {}
  // Runs in two situations. When the panel deletes the frame, it has cleared m_pPanel beforehand
  // and nothing is touched here. When a host deletes its children, the panel's pointers to this
  // frame are cleared so that TakeFrame makes a new one instead of using a dead one.
  ~COwnFrame() override {
    if (m_pPanel == nullptr) return;
    if (m_pPanel->m_pFrame == this) m_pPanel->m_pFrame = nullptr;
    m_pPanel->m_pOwnFrame = nullptr;
    // Deleted with its host: the host's controls go with it, and the
    // panel must not reach them again (the next Attach takes the picture
    // off the host it leaves).
    if (GetParent() != nullptr && GetParent() == m_pPanel->m_pHost) m_pPanel->ForgetHost();
  }
  // Null once the panel is being destroyed; the destructor above then leaves the panel alone.
  CGamePreviewPanel* m_pPanel;
};

// ---- the panel -------------------------------------------------------------------

CGamePreviewPanel::CGamePreviewPanel() = default;

CGamePreviewPanel::~CGamePreviewPanel() {
  // The icon is taken off before the picture is released, and only if the label still shows this
  // picture; an icon set by someone else stays.
  if (CGuiLabel* minimap = Label(kPreviewMinimap); minimap != nullptr && m_pMinimapPicture != nullptr &&
                                                    minimap->GetIcon() == m_pMinimapPicture) {
    minimap->SetPropertyByName("Icon", static_cast<CW3Texture*>(nullptr));
  }
  if (m_pMinimapPicture != nullptr) m_pMinimapPicture->Release();
  if (m_pMinimapTexture != nullptr) m_pMinimapTexture->Release();
  // The cast holds because TakeFrame is the one place that sets m_pOwnFrame to an object, and that
  // object is a COwnFrame. Its back pointer is cleared before the delete, or the frame's
  // destructor would call back into a panel that is half destroyed.
  if (auto* own = static_cast<COwnFrame*>(m_pOwnFrame)) {
    own->m_pPanel = nullptr;
    delete own;
  }
}

CGuiObject* CGamePreviewPanel::GetControl(int control) const {
  return control >= 0 && control < kPreviewControlCount ? m_apControls[control] : nullptr;
}

// Null for an index out of range, for a control the host lacks and for one that is no label, since
// dynamic_cast passes null through. Callers can therefore treat every control as optional.
CGuiLabel* CGamePreviewPanel::Label(int control) const { return dynamic_cast<CGuiLabel*>(GetControl(control)); }

CGuiTextBox* CGamePreviewPanel::TextBox(int control) const { return dynamic_cast<CGuiTextBox*>(GetControl(control)); }

// Touches no control, as they may already be going away. With the table empty, a later
// ReleasePicture finds no minimap label and just releases the picture.
void CGamePreviewPanel::ForgetHost() {
  m_pHost = nullptr;
  m_pFrame = nullptr;
  for (CGuiObject*& control : m_apControls) control = nullptr;
}

// The old host's picture must go before m_pHost changes: ReleasePicture works on the control
// table, which still describes the old host until SetGameFile looks the controls up again. A null
// host is allowed and leaves the table empty.
void CGamePreviewPanel::Attach(CGuiWindow* host) {
  // The picture goes with the host it was shown on: that host's minimap
  // would keep it as its icon once the picture is released for the next.
  ReleasePicture();
  m_pHost = host;
  SetGameFile(nullptr);
}

// Chooses the frame for the current host, which must not be null. The panel's own frame bears the
// same name as a host's frame, so the search could otherwise return it. It is made once and then
// moved from host to host; while a host brings its own frame, it stays without a parent and the
// panel's destructor deletes it.
void CGamePreviewPanel::TakeFrame() {
  // The own frame is taken out first, so that the search finds the host's.
  if (m_pOwnFrame != nullptr && m_pOwnFrame->GetParent() != nullptr) m_pOwnFrame->GetParent()->RemoveChild(m_pOwnFrame);
  if (auto* hosts = dynamic_cast<CGuiLabel*>(m_pHost->FindChild(GAMEPREVIEW_FRAME, true))) {
    m_pFrame = hosts;
  } else {
    if (m_pOwnFrame == nullptr) m_pOwnFrame = new COwnFrame(this);
    m_pHost->AddChild(m_pOwnFrame);
    m_pFrame = m_pOwnFrame;
  }
  // The frame is placed over the minimap, so it must not take the focus from the label that
  // handles the presses.
  m_pFrame->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TRANSPARENT));
}

// Rebuilds the whole table on each call, so no pointer from an earlier host or an earlier layout
// survives. Without a host everything becomes null.
void CGamePreviewPanel::FindControls() {
  if (m_pHost == nullptr) {
    m_pFrame = nullptr;
    for (CGuiObject*& control : m_apControls) control = nullptr;
    return;
  }
  TakeFrame();
  for (int i = 0; i < kPreviewControlCount; ++i) {
    CGuiObject* found = m_pHost->FindChild(kControlNames[i], true);
    // A control of another class than the panel writes counts as none.
    const bool fits = IsTextBox(i) ? dynamic_cast<CGuiTextBox*>(found) != nullptr : dynamic_cast<CGuiLabel*>(found) != nullptr;
    m_apControls[i] = fits ? found : nullptr;
    if (IsTextBox(i) && fits) found->SetPropertyByName("ReadOnly", true);
  }
}

// Clears the icon first, so that the label does not go on showing a picture the panel has given
// up. The full texture is kept for the next drawing. Calling it twice does no harm, as the pointer
// is null the second time.
void CGamePreviewPanel::ReleasePicture() {
  if (CGuiLabel* minimap = Label(kPreviewMinimap)) {
    minimap->SetPropertyByName("Icon", static_cast<CW3Texture*>(nullptr));
  }
  if (m_pMinimapPicture != nullptr) m_pMinimapPicture->Release();
  m_pMinimapPicture = nullptr;
}

// The record is kept, not copied: a later press on the minimap reads it again, so it has to
// outlive its use here or be replaced by another call, with null if there is no other.
void CGamePreviewPanel::SetGameFile(const CGameFile* file) {
  FindControls();
  m_pGameFile = file;
  SetMenuLabelText(Label(kPreviewMinimap), "");
  if (file == nullptr) {
    Empty();
  } else {
    Fill();
  }
}

void CGamePreviewPanel::Empty() {
  for (int i = 0; i < kPreviewControlCount; ++i) {
    // The tag is a fixed caption of the window; Fill does not write it, so clearing it here would
    // lose it for the next record.
    if (i == kPreviewMapSizeTag) continue;
    if (CGuiTextBox* box = TextBox(i)) {
      box->Clear();
    } else {
      SetMenuLabelText(Label(i), "");
    }
  }
  ReleasePicture();
  if (m_pFrame != nullptr) m_pFrame->SetVisible(false);
}

void CGamePreviewPanel::SetDescription(int box, int label, const char* text) {
  if (CGuiTextBox* shown = TextBox(box)) {
    shown->Clear();
    shown->SetWrappedText(text);
  } else {
    SetMenuLabelText(Label(label), text);
  }
}

// Needs m_pGameFile set. Every control it handles is written on each call, with an empty text
// where the record has nothing, because the controls still hold the texts of the record before.
void CGamePreviewPanel::Fill() {
  const CGameFile& file = *m_pGameFile;
  const CScenarioPreview& preview = file.GetPreview();
  SetLabelTextFitted(Label(kPreviewAuthor), file.GetText(kGameFileAuthorText).GetText());
  SetLabelTextFitted(Label(kPreviewScenarioTitle), preview.m_strName.GetText());
  SetLabelTextFitted(Label(kPreviewSuggestedPlayers), preview.m_strSuggestedPlayers.GetText());
  // At most the first two levels, even when the file has more.
  std::string sizes;
  // Levels of 120 by 120 and 80 by 80 give "120x120, 80x80"; a third level would not be listed,
  // and no level gives an empty text.
  for (std::size_t i = 0; i < preview.m_Maps.size() && i < GAMEPREVIEW_SHOWN_LEVELS; ++i) {
    if (!sizes.empty()) sizes += ", ";
    sizes += std::to_string(preview.m_Maps[i].iWidth) + "x" + std::to_string(preview.m_Maps[i].iHeight);
  }
  SetMenuLabelText(Label(kPreviewMapSize), sizes.c_str());
  SetMenuLabelText(Label(kPreviewTilesetTag), "");
  SetMenuLabelText(Label(kPreviewTileset), "");
  SetDescription(kPreviewScenarioDescTxt, kPreviewScenarioDesc, preview.m_strDescription.GetText());
  // DrawMinimap sets the frame's visibility itself. Without a minimap label it would return before
  // doing so, hence the frame is hidden here.
  if (Label(kPreviewMinimap) != nullptr) {
    m_nShownLevel = 0;
    DrawMinimap();
  } else if (m_pFrame != nullptr) {
    m_pFrame->SetVisible(false);
  }

  const CCampaignEntry* campaign = file.IsCampaign() ? file.GetCampaignEntry() : nullptr;
  SetMenuLabelText(Label(kPreviewDifficulty), "");
  if (campaign != nullptr) {
    char number[8];
    char stage[16];
    SetMenuLabelText(Label(kPreviewCampaignTitle), campaign->GetTitle());
    SetMenuLabelText(Label(kPreviewCampaignSubtitle), campaign->GetSubtitle());
    XxxFormat(number, sizeof(number), "%d", campaign->GetStageCount());
    SetMenuLabelText(Label(kPreviewNumStages), number);
    SetDescription(kPreviewCampaignDescTxt, kPreviewCampaignDesc, campaign->Desc.GetText());
    // The index counts from zero and the text from one: index 0 reads "Stage 1". A negative index
    // means no stage and leaves the text empty.
    const int index = file.GetStageIndex();
    if (index >= 0) {
      XxxFormat(stage, sizeof(stage), "Stage %d", index + 1);
    } else {
      stage[0] = '\0';
    }
    SetMenuLabelText(Label(kPreviewStageNum), stage);
    const CCampaignEntry* current = campaign->GetStage(index);
    SetMenuLabelText(Label(kPreviewStageTitle), current != nullptr ? current->GetTitle() : "");
    SetMenuLabelText(Label(kPreviewStageSubtitle), current != nullptr ? current->GetSubtitle() : "");
  } else {
    for (const int label : {kPreviewCampaignTitle, kPreviewCampaignSubtitle, kPreviewNumStages, kPreviewCampaignDesc,
                            kPreviewStageNum, kPreviewStageTitle, kPreviewStageSubtitle}) {
      SetMenuLabelText(Label(label), "");
    }
    if (CGuiTextBox* box = TextBox(kPreviewCampaignDescTxt)) box->Clear();
  }

  // A count of zero stays an empty text instead of showing "0".
  char players[8] = {};
  if (file.GetPlayerCount() != 0) XxxFormat(players, sizeof(players), "%d", file.GetPlayerCount());
  SetMenuLabelText(Label(kPreviewNumPlayers), players);
  SetLabelTextFitted(Label(kPreviewGameName), file.GetSettings().GetGameName());
  SetLabelTextFitted(Label(kPreviewGameCreator), file.GetText(kGameFileCreatorText).GetText());
  SetLabelTextFitted(Label(kPreviewGameType), CGameSettings::GetGameTypeName(file.GetSettings().GetType()).c_str());
  SetDescription(kPreviewGameDescTxt, kPreviewGameDesc, file.GetSettings().GetGameDesc().GetText());
}

// Starts by removing the old picture and hiding the frame, so every early return below leaves an
// empty minimap without a frame. Only a complete drawing sets the icon and shows the frame again.
void CGamePreviewPanel::DrawMinimap() {
  CGuiLabel* minimap = Label(kPreviewMinimap);
  if (m_pGameFile == nullptr || minimap == nullptr) return;
  ReleasePicture();
  minimap->LayoutText(minimap->GetAlign());
  if (m_pFrame != nullptr) m_pFrame->SetVisible(false);

  const std::vector<SMapPreview>& maps = m_pGameFile->GetPreview().m_Maps;
  if (m_nShownLevel < 0 || static_cast<std::size_t>(m_nShownLevel) >= maps.size()) return;
  const SMapPreview& level = maps[static_cast<std::size_t>(m_nShownLevel)];
  // The copy loop below reads up to kPreviewPicturePixels entries, so a shorter picture is not
  // drawn.
  if (level.picture.size() < static_cast<std::size_t>(kPreviewPicturePixels)) return;
  // A file that only allows hiding the terrain shows no minimap.
  if (!m_pGameFile->IsVisibilityAllowed(1) && !m_pGameFile->IsVisibilityAllowed(2)) return;
  CW3Device* device = g_pGui != nullptr ? g_pGui->m_pDevice : nullptr;
  if (device == nullptr) return;

  const int width = ui::GetDesktopWidth();
  const int height = ui::GetHeightForWidth(width);
  // The texture covers the whole stored square, scaled from the 1280 by 1024 GUI to the desktop,
  // with width and height scaled apart. It depends on the desktop alone, so all levels can share
  // it.
  const int tw = width * kSide / kBaseWidth;
  const int th = height * kSide / kBaseHeight;
  // The part of the square this level really uses, scaled the same way: a picture 100 wide on a
  // desktop 640 wide becomes 100 * 640 / 1280 = 50.
  const int uw = level.iPictureWidth * width / kBaseWidth;
  const int uh = level.iPictureHeight * height / kBaseHeight;
  // A desktop of a width without a GUI height has no room for a picture.
  if (tw <= 0 || th <= 0) return;

  // Made once; again when the desktop's size asks for another size.
  if (m_pMinimapTexture != nullptr &&
      (m_pMinimapTexture->GetWidth() != tw || m_pMinimapTexture->GetHeight() != th)) {
    m_pMinimapTexture->Release();
    m_pMinimapTexture = nullptr;
  }
  if (m_pMinimapTexture == nullptr &&
      XxxFailed(device->CreateTexture(&m_pMinimapTexture, static_cast<UINT>(tw), static_cast<UINT>(th),
                                      D3DFMT_A8R8G8B8, 1))) {
    // Left null, so the next drawing tries to create it again.
    m_pMinimapTexture = nullptr;
    return;
  }

  SW3TextureLock lock;
  if (XxxFailed(m_pMinimapTexture->LockRect(false, &lock, nullptr)) || lock.pBits == nullptr) return;
  // Source pixels per texture pixel. A texture half as wide as the source gives 2.0 and reads
  // columns 0, 2, 4; one twice as wide gives 0.5 and reads 0, 0, 1, 1.
  const float step = static_cast<float>(kSide) / static_cast<float>(tw);
  auto* row = static_cast<BYTE*>(lock.pBits);
  // The pitch is in bytes and may exceed the width of the pixels, so the row pointer moves as
  // bytes and is cast to DWORD for each row.
  for (int y = 0; y < th; ++y, row += lock.nPitch) {
    const int sourceRow = y * kSide / th;
    auto* out = reinterpret_cast<DWORD*>(row);
    float position = static_cast<float>(sourceRow * kSide);
    for (int x = 0; x < tw; ++x, position += step) {
      int source = static_cast<int>(std::floor(position));
      // Adding the step up in floating point can drift past the end on the bottom row; the clamp
      // keeps the index inside the picture.
      if (source >= kPreviewPicturePixels) source = kPreviewPicturePixels - 1;
      // The top byte is the alpha of the A8R8G8B8 format; it is forced to full, whatever the
      // stored pixel holds there.
      out[x] = level.picture[static_cast<std::size_t>(source)] | 0xFF000000u;
    }
  }
  m_pMinimapTexture->UnlockRect(0);

  // The label gets just the used upper left part, so the unused rest of the square is not shown.
  RECT part{0, 0, uw, uh};
  if (XxxFailed(m_pMinimapTexture->GetSubTexture(part, &m_pMinimapPicture))) {
    m_pMinimapPicture = nullptr;
    return;
  }
  minimap->SetPropertyByName("Icon", m_pMinimapPicture);
  minimap->LayoutText(minimap->GetAlign());

  if (m_pFrame != nullptr) {
    const SRect r = minimap->GetObjectRect();
    // Centres the frame on the label, two pixels outside the picture as GAMEPREVIEW_FRAME_SIZE is
    // 2. A label at 100 with width 200 and a picture 128 wide gives 100 + 36 - 2 = 134 and a right
    // edge of 265, around a picture that covers 136 to 263.
    const INT left = r.left + (r.Width() - uw) / 2 - 2;
    const INT top = r.top + (r.Height() - uh) / 2 - 2;
    m_pFrame->SetObjectRect(left, top, left + uw + 3, top + uh + 3);
    m_pFrame->SetPropertyByName("FrameSize", GAMEPREVIEW_FRAME_SIZE);
    m_pFrame->SetFrameColor(GAMEPREVIEW_FRAME_COLOUR);
    SetMenuLabelText(m_pFrame, "");
    m_pFrame->SetVisible(true);
  }
}

INT CGamePreviewPanel::OnMinimapClick(const SGuiMouseEvent& event) {
  if (event.bLeftPressed == 0 && event.bRightPressed == 0 && event.bMiddlePressed == 0) return 0;
  if (m_pGameFile == nullptr || Label(kPreviewMinimap) == nullptr) return 0;
  const int levels = static_cast<int>(m_pGameFile->GetPreview().m_Maps.size());
  if (levels < 2) return 0;
  const int shown = levels < GAMEPREVIEW_SHOWN_LEVELS ? levels : GAMEPREVIEW_SHOWN_LEVELS;
  // Wraps within the levels shown: 0 goes to 1 and 1 back to 0, also when the file has more
  // levels. Fill sets it back to 0 for a new record.
  m_nShownLevel = m_nShownLevel + 1 >= shown ? 0 : m_nShownLevel + 1;
  DrawMinimap();
  return 1;
}
