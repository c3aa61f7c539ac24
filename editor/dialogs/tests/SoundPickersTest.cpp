// The sound pickers run modally on the headless records with a pump hook
// playing the user: the built-in samples' tree and what can be chosen from
// it, importing WAV (written here from the format's byte layout) and Ogg
// Vorbis (encoded here by libvorbisenc) files into the scenario's store,
// the refusal of other formats, removing, and the sound list's paths.
#include "editor/controls/DataFileDialog.h"
#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/TriggerTreeMenus.h"
#include "editor/controls/TriggerWordEditing.h"
#include "editor/dialogs/SoundPickers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "VornaTestPaths.h"
#include "core/memory/MemoryControl.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/dialogs/SoundEditorDlg.h"
#include "editor/dialogs/WeatherPresetsDlg.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/shell/EditorTriggerFiles.h"
#include "editor/terrain/BuildingBase.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/TerrainReplace.h"
#include "editor/tools/UnitTool.h"
#include "editor/triggers/TriggerReferences.h"
#include "editor/shell/EditorDocument.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "game/interface/GameTriggerPresentation.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32Windows.h"
#include "sound/SoundInterface.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerRegistry.h"
#include "gamedata/tables/GameData.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace fs = std::filesystem;

namespace edsoundpickers {

// A RIFF/WAVE file: "fmt " of 16 bytes (PCM) and a "data" chunk of
// `frames` silent frames.
std::vector<BYTE> Wave(WORD channels, DWORD rate, WORD bits, DWORD frames, BYTE fill = 0) {
  // The three lambdas below append to the end of this vector, so the order of the calls is the
  // order of the bytes in the file. No offsets are kept: both sizes are computed beforehand from
  // the arguments.
  std::vector<BYTE> bytes;
  auto put32 = [&](DWORD v) {
    // RIFF stores numbers with the low byte first. Shifting the value gives that order on a host
    // of either byte order: 44100 (0x0000AC44) becomes 44 AC 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto put16 = [&](WORD v) {
    bytes.push_back(static_cast<BYTE>(v));
    bytes.push_back(static_cast<BYTE>(v >> 8));
  };
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  // Wave(2, 44100, 16, 10) has 10 * 2 * 16 / 8 = 40 bytes of samples, and Wave(1, 22050, 16, 30)
  // has 60.
  const DWORD data = frames * channels * bits / 8;
  tag("RIFF");
  // The RIFF size counts what follows its own eight bytes: "WAVE" (4), the "fmt " header (8) and
  // body (16), the "data" header (8) and the samples. With 40 bytes of samples the field is 76 and
  // the file is 84 bytes long.
  put32(4 + 8 + 16 + 8 + data);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(channels);
  put32(rate);
  // Bytes per second, then bytes per frame in the next field. For 44100 Hz, stereo, 16 bits these
  // are 176400 and 4; a reader may check them against the rate, channels and bits, so they are
  // derived and not passed in.
  put32(rate * channels * bits / 8);
  put16(static_cast<WORD>(channels * bits / 8));
  put16(bits);
  tag("data");
  put32(data);
  // The fill byte lets a test tell two files apart by their content as well as by their length.
  bytes.resize(bytes.size() + data, fill);
  return bytes;
}

// A short tone encoded by libvorbisenc.
std::vector<BYTE> OggVorbis(int channels, long rate) {
  // Encodes 2205 frames of a sine, the same in each channel, into one Ogg stream. The result is
  // empty when the encoder has no mode for the channels and rate, so callers that need a real file
  // assert that it isn't empty.
  std::vector<BYTE> out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) return out;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // The serial number marks the pages of one logical stream. The file holds a single stream, so
  // its value has no effect on the tests.
  ogg_stream_init(&stream, 1234);
  ogg_packet header, commentPacket, codePacket;
  // A Vorbis stream has to begin with these three packets in this order: identification, comment,
  // codebooks. A decoder can't read audio without them.
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codePacket);
  ogg_page page;
  // Appends the current page. The page points into memory of the ogg stream, which the next call
  // on the stream may reuse, so the bytes are copied out at once. The first flush loop below also
  // ends the header pages, so that audio starts on a page of its own, as the format demands.
  auto put = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&stream, &page) != 0) put();
  // At 44100 Hz this is a twentieth of a second, enough for a valid file while the tests stay
  // quick.
  const int frames = 2205;
  // The encoder lends one float array per channel, not interleaved, with room for the frames asked
  // for. It must be filled before vorbis_analysis_wrote tells how many frames were really written.
  float** buffer = vorbis_analysis_buffer(&dsp, frames);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) buffer[c][i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
  vorbis_analysis_wrote(&dsp, frames);
  // A count of zero marks the end of the input. Without it the encoder would hold back the last
  // samples while waiting for more, and no packet would carry the end-of-stream flag.
  vorbis_analysis_wrote(&dsp, 0);
  ogg_packet packet;
  // Each block is analysed, passed through the bitrate manager, and comes out as packets, which
  // the ogg stream gathers into pages. A page is given out when it is full; the flush after the
  // loop writes the remainder.
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page) != 0) put();
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) put();
  // The states are cleared in the reverse order of their set-up. The block refers to the dsp state
  // and the dsp state to the info, so the info goes last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// The scripted user: the pump hook calls RunNextStep while a modal dialog runs, and each call
// plays one step. The lists are global because the hook is a plain function pointer.
std::vector<std::function<void()>> g_Steps;
std::size_t g_NextStep = 0;
void RunNextStep(void*) {
  // The index moves on before the step runs, so a step that itself pumps messages plays the
  // following step and not itself again. Past the end the hook does nothing, so the last step has
  // to be one that closes the dialog.
  if (g_NextStep < g_Steps.size()) g_Steps[g_NextStep++]();
}
std::vector<std::string> g_Boxes;
// Stands in for the user at message boxes: it records the text and presses OK. The icon is a value
// in bits 4 to 7, not a flag, so it is masked before the comparison: a warning (0x30) contains the
// bit of an error (0x10) and would otherwise count as one.
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT type) {
  g_Boxes.push_back(std::string(text) + ((type & 0xF0u) == MB_ICONERROR ? " (error)" : ""));
  return IDOK;
}
std::string g_ChosenFile;
std::vector<std::string> g_FileDialogs;
// Answers the common file dialog with g_ChosenFile, an empty name meaning that the user cancelled.
// The log keeps whether a filter was given and which path the dialog proposed, so a first import
// without a proposal is logged as "filter " with nothing after it.
SXxxCommonDialogAnswer AnswerFile(void*, EXxxCommonDialog, const OPENFILENAMEA* file, const CHOOSECOLORA*) {
  g_FileDialogs.push_back(std::string(file->lpstrFilter != nullptr ? "filter " : "") +
                          (file->lpstrFile != nullptr ? file->lpstrFile : ""));
  SXxxCommonDialogAnswer answer;
  answer.chosen = !g_ChosenFile.empty();
  answer.path = g_ChosenFile;
  return answer;
}

// Asked anew on each use, so the helpers below work on the dialog that is running at that moment
// and are meant to be called from within a step.
HWND Running() { return XxxRunningModalDialog(); }
HWND Item(int id) { return GetDlgItem(Running(), id); }

// The tree view helpers are written as functions over the raw messages. The root and the selection
// need no starting item, so their callers pass nullptr.
HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM TreeView_GetRoot(HWND tree) { return NextItem(tree, nullptr, TVGN_ROOT); }
HTREEITEM TreeView_GetNextSibling(HWND tree, HTREEITEM item) { return NextItem(tree, item, TVGN_NEXT); }
HTREEITEM TreeView_GetChild(HWND tree, HTREEITEM item) { return NextItem(tree, item, TVGN_CHILD); }
HTREEITEM TreeView_GetSelection(HWND tree) { return NextItem(tree, nullptr, TVGN_CARET); }
// A null item clears the selection. A Find that fails therefore leaves nothing selected, and the
// test fails on a wrong result instead of acting on an earlier selection.
void TreeView_SelectItem(HWND tree, HTREEITEM item) {
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}
void TreeView_GetItem(HWND tree, TVITEMA* item) { SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)); }

// The tree as text: each item's text, children in brackets.
std::string TreeText(HWND tree, HTREEITEM item) {
  // Walks the siblings from the given item and calls itself for the first child of each. Items are
  // parted by a space and a leaf gets no brackets: a group A with the leaves 1 and 2, followed by
  // B, gives "A[1 2] B". Texts over 127 characters would be cut.
  std::string text;
  for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
    char buffer[128] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof(buffer);
    TreeView_GetItem(tree, &tv);
    if (!text.empty()) text += " ";
    text += buffer;
    if (HTREEITEM child = TreeView_GetChild(tree, item)) text += "[" + TreeText(tree, child) + "]";
  }
  return text;
}
std::string TreeText(int id) { return TreeText(Item(id), TreeView_GetRoot(Item(id))); }
std::string ItemText(int id, HTREEITEM item) {
  char buffer[128] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = sizeof(buffer);
  TreeView_GetItem(Item(id), &tv);
  // Without an item the message fills in nothing useful, so the buffer is passed over and the text
  // is empty. SelectedText relies on this when nothing is selected.
  return item != nullptr ? buffer : "";
}
std::string SelectedText(int id) { return ItemText(id, TreeView_GetSelection(Item(id))); }
// The item at the path of texts from the top.
HTREEITEM Find(int id, std::vector<std::string> path) {
  // Each level looks through the siblings for the exact text and then goes down to the first
  // child, except after the last level, whose item is the answer. A text missing at any level
  // gives nullptr; of two siblings with the same text the first is taken.
  HTREEITEM item = TreeView_GetRoot(Item(id));
  for (std::size_t level = 0; level < path.size(); ++level) {
    while (item != nullptr && ItemText(id, item) != path[level]) item = TreeView_GetNextSibling(Item(id), item);
    if (item == nullptr) return nullptr;
    if (level + 1 < path.size()) item = TreeView_GetChild(Item(id), item);
  }
  return item;
}
// Sends the dialog the notification that a tree sends its parent. It names no item, so the dialog
// goes by the current selection, and a step has to select the item first.
void DoubleClick(int id) {
  NMHDR header = {};
  header.hwndFrom = Item(id);
  header.idFrom = static_cast<UINT_PTR>(id);
  header.code = NM_DBLCLK;
  SendMessageA(Running(), WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}
// The command is sent straight to the dialog and the button isn't pressed, so the focus stays
// where the step put it. Tests set the focus to the tree or the list first, so that OK is given on
// that control.
void Ok() { SendMessageA(Running(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
void Click(int id) { SendDlgItemMessageA(Running(), id, BM_CLICK, 0, 0); }
std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  const LRESULT count = SendDlgItemMessageA(Running(), kSelectSoundList, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = "";
    SendDlgItemMessageA(Running(), kSelectSoundList, LB_GETTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text));
    rows.emplace_back(text);
  }
  return rows;
}
// LB_SETCURSEL doesn't make a list box notify its parent, as a user's click would. The
// notification is sent by hand so that the dialog can react to the new row, for example by
// enabling Remove.
void SelectRow(int row) {
  SendDlgItemMessageA(Running(), kSelectSoundList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  SendMessageA(Running(), WM_COMMAND, MAKEWPARAM(kSelectSoundList, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(kSelectSoundList)));
}
bool RemoveEnabled() { return IsWindowEnabled(Item(kSelectSoundRemove)) != FALSE; }

// Builds a sound whose samples can be recognised by number: id 101 gets the path "Sounds\101.wav"
// and the display name "sample 101". An empty id list gives a sound without samples.
SoundDesc Desc(const char* group, const char* name, std::vector<DWORD> ids) {
  SoundDesc desc;
  desc.pszGroup = group;
  desc.pszName = name;
  for (DWORD id : ids) {
    SSoundItem item;
    item.dwUniqueId = id;
    item.iSoundIndex = ("Sounds\\" + std::to_string(id) + ".wav").c_str();
    item.strDisplayName = ("sample " + std::to_string(id)).c_str();
    desc.AppendSound(item);
  }
  return desc;
}

// Runs the dialogs on a small table of four sounds, with message boxes and file dialogs answered
// by the functions above. The answerers, the hook, the dialog tables and the last import path are
// global to the process, so SetUp puts them into a known state and TearDown takes them back.
class SoundPickersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The four sounds cover the cases the trees tell apart: several samples in a nested group, one
    // sample without a group, a group member with no samples, and a group member with one. They
    // are added before the table is initialised, and a later test relies on Bell being the table's
    // index 0.
    events.Add(Desc("Ambient\\Bells", "Bell", {101, 102, 103}));
    events.Add(Desc("", "Click", {200}));
    events.Add(Desc("Ambient", "Wind", {}));
    events.Add(Desc("Ambient", "Rain", {300}));
    table.InitFromGameData(nullptr);
    SetSoundDialogTables(&table, &events);
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
    XxxSetCommonDialogAnswerer(&AnswerFile, nullptr);
    XxxSetCommonDialogLogger([](void*, LPCSTR) {}, nullptr);
    g_Boxes.clear();
    g_FileDialogs.clear();
    g_ChosenFile.clear();
    // The import dialog proposes the path of the last import. A path left from another test would
    // show up in g_FileDialogs, where the first proposal is expected to be empty.
    LastSoundImportPath().clear();
    // The process id and the test's name keep test processes that run at the same time out of each
    // other's files. A folder left by a broken run is emptied before use.
    folder = fs::temp_directory_path() / ("vorna-sound-pickers-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetCommonDialogAnswerer(nullptr, nullptr);
    XxxSetCommonDialogLogger(nullptr, nullptr);
    // The tables are members of the fixture and die with it, so the dialogs must not keep pointers
    // to them.
    SetSoundDialogTables(nullptr, nullptr);
    LastSoundImportPath().clear();
    // The steps hold references to locals of the test body, which are gone by now.
    g_Steps.clear();
    fs::remove_all(folder);
  }
  // The name may start with "a/" or "b/", the two folders SetUp makes. The stream is a temporary
  // that closes at the end of its statement, so the file is complete when the path is returned.
  std::string Write(const std::string& name, const std::vector<BYTE>& bytes) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // Plays the steps against a modal dialog and gives back its result. The check on the step count
  // catches a dialog that closed too early: if OK on the parent item in the first test closed the
  // picker, two of its four steps would have run and the test would fail here.
  template <class Dialog>
  INT_PTR Run(Dialog& dialog, std::vector<std::function<void()>> steps) {
    g_Steps = std::move(steps);
    g_NextStep = 0;
    XxxSetPumpHook(&RunNextStep, nullptr);
    const INT_PTR result = dialog.DoModal();
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_EQ(g_NextStep, g_Steps.size());
    return result;
  }
  void Import(const std::string& path) {
    // The path is set before the click because the file dialog opens and is answered while the
    // click is handled. An empty path plays the user cancelling.
    g_ChosenFile = path;
    Click(kSelectSoundImport);
  }

  // The table is built with a pointer to the events, so the events are declared first: they are
  // constructed before the table and destroyed after it.
  CSoundEventTable events;
  CSoundDescTable table{&events};
  fs::path folder;
};

// Tries the parent item twice, once with OK and once with a double click. The last step finds it
// still selected in an open dialog, then double-clicks a sample, which does close it.
TEST_F(SoundPickersTest, SeveralSamplesMakeAParentThatCannotBeChosenAndOneSampleIsAnItem) {
  CSelectSoundDlg dialog(nullptr);
  std::string tree;
  std::vector<std::string> stillOpen;
  const INT_PTR result = Run(dialog, {[&] { tree = TreeText(kSelectSoundTree); },
                                      [] {
                                        TreeView_SelectItem(Item(kSelectSoundTree),
                                                            Find(kSelectSoundTree, {"Ambient", "Bells", "Bell"}));
                                        SetFocus(Item(kSelectSoundTree));
                                        Ok();
                                      },
                                      [] { DoubleClick(kSelectSoundTree); },
                                      [&] {
                                        stillOpen.push_back(SelectedText(kSelectSoundTree));
                                        TreeView_SelectItem(Item(kSelectSoundTree),
                                                            Find(kSelectSoundTree, {"Ambient", "Bells", "Bell", "3"}));
                                        DoubleClick(kSelectSoundTree);
                                      }});
  // Bell has three samples and becomes a parent with items numbered from 1. Rain and Click have
  // one each and are items themselves. Wind has none and is left out.
  EXPECT_EQ(tree, "Ambient[Bells[Bell[1 2 3]] Rain] Click");
  EXPECT_EQ(stillOpen, (std::vector<std::string>{"Bell"}));
  ASSERT_EQ(result, IDOK);
  // Item "3" stands for the third id of 101, 102, 103, and the entry carries that sample's path
  // and display name along.
  EXPECT_EQ(dialog.m_Entry.dwUniqueId, 103u);
  EXPECT_STREQ(dialog.m_Entry.iSoundIndex.GetText(), "Sounds\\103.wav");
  EXPECT_STREQ(dialog.m_Entry.strDisplayName.GetText(), "sample 103");
}

TEST_F(SoundPickersTest, TheReplacedEntryIsSelectedAtOpeningAndOkOnTheTreeTakesTheSelection) {
  SSoundItem current;
  // Just the id is filled in, so the dialog has to find the entry by it. 102 is the second sample
  // of Bell, hence the selected text "2".
  current.dwUniqueId = 102;
  CSelectSoundDlg dialog(&current);
  std::string selected;
  const INT_PTR result = Run(dialog, {[&] {
    selected = SelectedText(kSelectSoundTree);
    SetFocus(Item(kSelectSoundTree));
    Ok();
  }});
  EXPECT_EQ(selected, "2");
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_Entry.dwUniqueId, 102u);
}

// Follows the whole import: before it no row is selected and Remove is disabled; afterwards the
// file is a row, and selecting it enables Remove. OK with the focus on the list takes the row and
// not the tree's selection.
TEST_F(SoundPickersTest, AnImportedOggFromAnyFolderIsARowThatGivesItsCustomEntry) {
  const std::vector<BYTE> ogg = OggVorbis(2, 44100);
  ASSERT_FALSE(ogg.empty());
  const std::string path = Write("a/Boom.ogg", ogg);
  CSelectSoundDlg dialog(nullptr);
  std::vector<std::string> rows;
  bool removeBefore = true;
  bool removeAfter = false;
  const INT_PTR result = Run(dialog, {[&] {
                                        removeBefore = RemoveEnabled();
                                        Import(path);
                                      },
                                      [&] {
                                        rows = Rows();
                                        SelectRow(0);
                                        removeAfter = RemoveEnabled();
                                        SetFocus(Item(kSelectSoundList));
                                        Ok();
                                      }});
  EXPECT_FALSE(removeBefore);
  EXPECT_TRUE(removeAfter);
  EXPECT_EQ(rows, (std::vector<std::string>{"Boom.ogg"}));
  ASSERT_EQ(result, IDOK);
  // A custom file has no number of its own: its entry has id 0 and is found by the path "cs\" plus
  // the file's name. The source folder leaves no trace in it.
  EXPECT_EQ(dialog.m_Entry.dwUniqueId, 0u);
  EXPECT_STREQ(dialog.m_Entry.iSoundIndex.GetText(), "cs\\Boom.ogg");
  EXPECT_STREQ(dialog.m_Entry.strDisplayName.GetText(), "Boom.ogg");
  // The spelling differs from the stored "cs\Boom.ogg" on purpose: the lookup ignores case.
  const SCustomSoundFile* stored = table.FindCustomSound("CS\\boom.OGG");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->dwSize, ogg.size());
  EXPECT_EQ(LastSoundImportPath(), path);
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(SoundPickersTest, TheSameNameTwiceKeepsOneRowWithTheSecondFilesBytes) {
  // Both formats are accepted, but the files differ in length (84 and 104 bytes) and in fill byte,
  // so the stored copy shows clearly which one it came from.
  const std::vector<BYTE> first = Wave(2, 44100, 16, 10, 0x11);
  const std::vector<BYTE> second = Wave(1, 22050, 16, 30, 0x22);
  const std::string a = Write("a/Step.wav", first);
  const std::string b = Write("b/Step.wav", second);
  CSelectSoundDlg dialog(nullptr);
  std::vector<std::string> rows;
  Run(dialog, {[&] { Import(a); }, [&] { Import(b); }, [&] {
                 rows = Rows();
                 // Cancel closes the dialog without a choice, yet the import stays in the table,
                 // as the lookup below shows: importing takes effect at once and isn't tied to OK.
                 SendMessageA(Running(), WM_COMMAND, IDCANCEL, 0);
               }});
  EXPECT_EQ(rows, (std::vector<std::string>{"Step.wav"}));
  const SCustomSoundFile* stored = table.FindCustomSound("cs\\Step.wav");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->dwSize, second.size());
  EXPECT_EQ(std::memcmp(stored->pData, second.data(), second.size()), 0);
  // The second dialog proposed the first file's path.
  ASSERT_EQ(g_FileDialogs.size(), 2u);
  EXPECT_EQ(g_FileDialogs[0], "filter ");
  EXPECT_EQ(g_FileDialogs[1], "filter " + a);
}

TEST_F(SoundPickersTest, OtherFormatsAreRefusedWithTheMessageAndTheListStays) {
  // The first three are well-formed files that miss an accepted format by one property: 8 bits
  // instead of 16 for mono at 22050 Hz, 22050 Hz instead of 44100 for stereo, mono instead of
  // stereo for Ogg. The last two carry the right extension but no sound, so the content has to be
  // examined.
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"Mono8.wav", Wave(1, 22050, 8, 20)},
      {"Stereo22.wav", Wave(2, 22050, 16, 20)},
      {"Mono44.ogg", OggVorbis(1, 44100)},
      {"Text.wav", {'h', 'e', 'l', 'l', 'o'}},
      {"Empty.wav", {}},
  };
  // Each file gets a new dialog on the same table. The boxes are emptied every time so that
  // exactly one message per file can be expected, and the second step shows that the refusal left
  // the dialog open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_Boxes.clear();
    const std::string path = Write(c.name, c.bytes);
    CSelectSoundDlg dialog(nullptr);
    std::vector<std::string> rows;
    const INT_PTR result = Run(dialog, {[&] { Import(path); }, [&] {
                                          rows = Rows();
                                          SendMessageA(Running(), WM_COMMAND, IDCANCEL, 0);
                                        }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(g_Boxes, (std::vector<std::string>{std::string(kSoundImportRefused) + " (error)"}));
    EXPECT_EQ(table.FindCustomSound((std::string("cs\\") + c.name).c_str()), nullptr);
  }
  // A cancelled file dialog imports nothing and says nothing.
  g_Boxes.clear();
  CSelectSoundDlg dialog(nullptr);
  Run(dialog, {[this] { Import(""); }, [] { SendMessageA(Running(), WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(SoundPickersTest, RemoveTakesTheFileOutAndAKeyGoneFromTheStoreIsReported) {
  for (const char* name : {"cs\\One.wav", "cs\\Two.wav"}) {
    const std::vector<BYTE> wave = Wave(2, 44100, 16, 4);
    // The bytes are copied into a block of the program's own allocator, because the block is
    // handed to the table and the test doesn't free it.
    BYTE* copy = static_cast<BYTE*>(XxxAlloc(static_cast<DWORD>(wave.size()), 0, "", __LINE__, nullptr, nullptr));
    std::memcpy(copy, wave.data(), wave.size());
    ASSERT_TRUE(table.AddCustomSoundData(name, copy, static_cast<DWORD>(wave.size())));
  }
  CSelectSoundDlg dialog(nullptr);
  std::vector<std::string> opened, afterRemove, afterGone;
  bool enabledAfter = true;
  Run(dialog, {[&] {
                 opened = Rows();
                 SelectRow(0);
                 Click(kSelectSoundRemove);
               },
               [&] {
                 // After the removal no row is selected, so Remove is disabled again. The second
                 // file is then taken out of the table behind the dialog's back: its row still
                 // stands and can be selected, but its key is gone, so Remove reports an error and
                 // keeps the row.
                 afterRemove = Rows();
                 enabledAfter = RemoveEnabled();
                 table.RemoveCustomSound("cs\\Two.wav");
                 SelectRow(0);
                 Click(kSelectSoundRemove);
               },
               [&] {
                 afterGone = Rows();
                 SendMessageA(Running(), WM_COMMAND, IDCANCEL, 0);
               }});
  // The dialog lists the files already in the table when it opens, under their names without the
  // "cs\" in front.
  EXPECT_EQ(opened, (std::vector<std::string>{"One.wav", "Two.wav"}));
  EXPECT_EQ(afterRemove, (std::vector<std::string>{"Two.wav"}));
  EXPECT_FALSE(enabledAfter);
  EXPECT_EQ(afterGone, (std::vector<std::string>{"Two.wav"}));
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{"Error removing file! (error)"}));
  EXPECT_EQ(table.FindCustomSound("cs\\One.wav"), nullptr);
}

TEST_F(SoundPickersTest, TheSoundListGivesGroupedAndCustomPathsWithUnderscores) {
  // The names are given spaces so that the test can see them turn into underscores, both in the
  // tree and in the path that comes back. The table keeps the spaces.
  table.GetByIndex(0)->pszName = "Big Bell";
  SoundDesc* mine = table.CreateSound();
  ASSERT_NE(mine, nullptr);
  mine->pszName = "My Sound";
  CSoundListDlg first;
  // The current sound is given in the form the dialog returns: groups and name joined by
  // backslashes, spaces as underscores. This is enough for its item to be selected at opening.
  first.m_strCurrent = "Ambient\\Bells\\Big_Bell";
  std::string tree, selected;
  std::vector<std::string> stillOpen;
  INT_PTR result = Run(first, {[&] {
                                 tree = TreeText(kSoundListTree);
                                 selected = SelectedText(kSoundListTree);
                                 TreeView_SelectItem(Item(kSoundListTree), Find(kSoundListTree, {"Built in", "Ambient"}));
                                 DoubleClick(kSoundListTree);
                               },
                               [&] {
                                 stillOpen.push_back(SelectedText(kSoundListTree));
                                 TreeView_SelectItem(Item(kSoundListTree),
                                                     Find(kSoundListTree, {"Built in", "Ambient", "Bells", "Big_Bell"}));
                                 DoubleClick(kSoundListTree);
                               }});
  // This tree lists sounds and not samples: Bell is a leaf in spite of its three samples, and Wind
  // appears although it has none. Sounds made in the scenario stand under "Custom".
  EXPECT_EQ(tree, "Built in[Ambient[Bells[Big_Bell] Wind Rain] Click] Custom[My_Sound]");
  EXPECT_EQ(selected, "Big_Bell");
  EXPECT_EQ(stillOpen, (std::vector<std::string>{"Ambient"}));
  ASSERT_EQ(result, IDOK);
  // "Built in" is a heading of the tree and no part of the path. The same holds for "Custom" in
  // the second run, whose answer is plain "My_Sound".
  EXPECT_EQ(first.m_strResult.Str(), "Ambient\\Bells\\Big_Bell");

  std::string chosen;
  g_Steps.clear();
  // RunSoundListDialog makes its own dialog, so there is no object to pass to Run, and the steps
  // and the hook are set by hand.
  g_Steps = {[] {
    TreeView_SelectItem(Item(kSoundListTree), Find(kSoundListTree, {"Custom", "My_Sound"}));
    DoubleClick(kSoundListTree);
  }};
  g_NextStep = 0;
  XxxSetPumpHook(&RunNextStep, nullptr);
  EXPECT_TRUE(RunSoundListDialog(nullptr, "", &chosen));
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_EQ(chosen, "My_Sound");
}

// With empty tables the headings have no children and look like leaves, but they still stand for
// no sound. The double click must therefore leave the dialog open for the second step's cancel,
// and the caller's string must stay as it was.
TEST_F(SoundPickersTest, TopItemsWithoutChildrenAndCancelChooseNothing) {
  CSoundEventTable none;
  CSoundDescTable empty(&none);
  SetSoundDialogTables(&empty, &none);
  std::string chosen = "kept";
  g_Steps = {[] {
               TreeView_SelectItem(Item(kSoundListTree), Find(kSoundListTree, {"Custom"}));
               DoubleClick(kSoundListTree);
             },
             [] { SendMessageA(Running(), WM_COMMAND, IDCANCEL, 0); }};
  g_NextStep = 0;
  XxxSetPumpHook(&RunNextStep, nullptr);
  EXPECT_FALSE(RunSoundListDialog(nullptr, "", &chosen));
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_EQ(g_NextStep, 2u);
  EXPECT_EQ(chosen, "kept");
}

// The package's entry by name; empty when it holds none.
std::vector<BYTE> PackageEntry(const std::vector<BYTE>& package, const char* name) {
  // Opens the package in memory with the scenario keys and gives back the unpacked bytes. The
  // packer and the stream are set before the directory is read. Find is asked first, so a missing
  // name gives an empty vector and not a failed read.
  if (package.empty()) return {};
  CPackArchiveReader reader(kScenarioPackageKey1, kScenarioPackageKey2, "");
  CZlibPacker zlib;
  reader.AddPacker(&zlib);
  CMemoryStream stream;
  stream.OpenRead(package.data(), static_cast<int>(package.size()));
  reader.SetStream(&stream);
  reader.ReadDirectory();
  if (reader.Find(name) == nullptr) return {};
  DWORD size = 0;
  void* bytes = reader.ReadFile(name, &size);
  std::vector<BYTE> out(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + size);
  // The reader hands out a block of the file module's memory. It is freed here, after the copy
  // into the vector.
  XxxFileFree(bytes);
  return out;
}

// An Ogg file imported through the picker into a new custom sound, the
// scenario saved by the editor and opened again by the game's reader with
// a sound table of its own: the package holds the file, and the custom
// sound's entry names bytes the game's table has.
TEST_F(SoundPickersTest, AnImportedSoundIsSavedInThePackageAndTheGamesReaderResolvesItsEntry) {
  const std::vector<BYTE> ogg = OggVorbis(2, 44100);
  ASSERT_FALSE(ogg.empty());
  const std::string source = Write("b/Boom.ogg", ogg);
  const std::string saved = (folder / "Boom test.scn").string();
  // The scenarios' table and the editor's source are put back however the
  // test ends.
  struct SRestore {
    // The members read the current values when the object is built, so it has to stand before the
    // two setters below. The destructor also runs when an ASSERT returns from the test early.
    CSoundDescTable* table = GetScenarioSoundTable();
    IEditorScenarioSource* source = GetEditorScenarioSource();
    ~SRestore() {
      SetScenarioSoundTable(table);
      SetEditorScenarioSource(source);
    }
  } restore;
  SetEditorScenarioSource(nullptr);
  // The table is installed before the scenario is made, since the scenario takes it as its own
  // while it is constructed. The check on m_pOwner confirms this; otherwise the save below could
  // miss the imported file.
  SetScenarioSoundTable(&table);
  {
    CScenario scenario(true);
    ASSERT_EQ(table.m_pOwner, &scenario);
    scenario.AppendMap(new CEditorMap(16, 16, &scenario));
    CSelectSoundDlg dialog(nullptr);
    ASSERT_EQ(Run(dialog, {[&] { Import(source); },
                           [&] {
                             SelectRow(0);
                             SetFocus(Item(kSelectSoundList));
                             Ok();
                           }}),
              IDOK);
    SoundDesc* mine = table.CreateSound();
    mine->pszName = "Explosion";
    mine->fVolume = 0.5f;
    // The entry is the one link between sound and file: it holds the path "cs\Boom.ogg", while the
    // bytes stay in the table under that path.
    mine->AppendSound(dialog.m_Entry);
    ASSERT_EQ(scenario.SaveToFile(saved.c_str()), XXX_OK);
  }
  std::vector<BYTE> package;
  {
    std::ifstream in(saved, std::ios::binary);
    package.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(PackageEntry(package, "cs\\Boom.ogg"), ogg);

  // A second table with its own events, so what the reader finds must have come from the saved
  // file and can't be left over from the editor's table.
  CSoundEventTable gameEvents;
  gameEvents.Add(Desc("Ambient\\Bells", "Bell", {101, 102, 103}));
  CSoundDescTable gameTable(&gameEvents);
  SetScenarioSoundTable(&gameTable);
  {
    CScenario game(true);
    ASSERT_EQ(game.LoadFromFile(saved.c_str(), nullptr, 1033), XXX_OK);
    const SCustomSoundFile* stored = gameTable.FindCustomSound("cs\\Boom.ogg");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::vector<BYTE>(stored->pData, stored->pData + stored->dwSize), ogg);
    const SoundDesc* read = nullptr;
    // The table also holds the built-in sounds, so the search takes those made in the scenario and
    // compares the name. The volume of 0.5 set before the save is then checked on the one found.
    for (int i = 0; i < gameTable.GetCount(); ++i) {
      const SoundDesc* desc = gameTable.GetByIndex(i);
      if (desc->bMadeInScenario && std::strcmp(desc->pszName.GetText(), "Explosion") == 0) read = desc;
    }
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->fVolume, 0.5f);
    ASSERT_EQ(read->sounds.GetCount(), 1);
    const SSoundItem& entry = read->sounds[0];
    EXPECT_EQ(entry.dwUniqueId, 0u);
    EXPECT_STREQ(entry.iSoundIndex.GetText(), "cs\\Boom.ogg");
    EXPECT_STREQ(entry.strDisplayName.GetText(), "Boom.ogg");
    // The same pointer as the direct lookup: the path in the entry leads to the very file held in
    // the game's table.
    EXPECT_EQ(gameTable.FindCustomSound(entry.iSoundIndex.GetText()), stored);
  }
}

}  // namespace edsoundpickers

// ---- The game plays what the editor saved.

namespace edsoundpickers {

// Runs in a full editor session with the program's shell installed, and uses the steps and the
// hook of the tests above. The file dialog is answered through the session's openPath here, not by
// AnswerFile.
class SoundsInTheGameTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // An ASSERT that fails in the base's SetUp returns from that function alone. Without this
    // check the shell would be installed on a session that didn't start.
    if (HasFatalFailure()) return;
    folder = fs::temp_directory_path() / ("vorna-sounds-game-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "import");
    fs::create_directories(folder / "scenario");
    LastSoundImportPath().clear();
    // The program's shell: the trigger editor's data and its command
    // catalogue, read when the scenario opens.
    EditorResetTriggerFiles();
    InstallEditorProgramShell();
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    LastSoundImportPath().clear();
    g_Steps.clear();
    // The trigger editor's core is stopped while the editor is still registered and its references
    // are in place. After that the pointers to it are taken away.
    if (IEditorTriggerEditor* triggers = GetEditorTriggerEditor()) triggers->StopCore();
    SetTriggerReferences(nullptr);
    SetEditorTriggerEditor(nullptr);
    SetEditorDocumentShell(nullptr);
    EditorResetTriggerFiles();
    // And the program's dialogs the shell installed.
    SetEntityPropertiesDialog(nullptr);
    SetTerrainStatisticDialog(nullptr);
    SetEntityTreeDialogFactory(nullptr);
    SetWeatherPresetsDialog(nullptr);
    SetLanguageTextChooser(nullptr);
    SetTextValueChecker(nullptr);
    SetTextValueRenamer(nullptr);
    SetDataFileChooser(nullptr);
    SetTriggerGroupRenamer(nullptr);
    ToolSessionTest::TearDown();
    SetScenarioSoundTable(nullptr);
    fs::remove_all(folder);
  }
  // Plays the steps as Run does in the other fixture, with the same check that each one was
  // reached.
  template <class Dialog>
  INT_PTR RunModal(Dialog& dialog, std::vector<std::function<void()>> steps) {
    g_Steps = std::move(steps);
    g_NextStep = 0;
    XxxSetPumpHook(&RunNextStep, nullptr);
    const INT_PTR result = dialog.DoModal();
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_EQ(g_NextStep, g_Steps.size());
    return result;
  }
  fs::path folder;
};

// A scenario of the sample data opened in the editor: an Ogg file imported
// through the picker, a new custom sound playing it renamed in the sound
// editor after a trigger line named it (the rename reaches the line), and
// the map's weather loaded from the built-in preset "Storm"; saved by the
// editor. The package holds the file; the game's reader finds the renamed
// sound with its entry, the trigger line naming it by its identifier and
// the preset's weather on the map; and the game's headless runner plays
// the saved scenario.
TEST_F(SoundsInTheGameTest, ASavedCustomSoundTriggerAndPresetWeatherReachTheGame) {
  const fs::path original = fs::path(VORNA_BUILD_DIR) / "data-stage" / "Scenarios" / "CinderFord.scn";
  ASSERT_TRUE(fs::exists(original)) << original;
  const fs::path path = folder / "scenario" / "Chimes.scn";
  // The editor saves to the path it opened, so the test works on a copy and leaves the sample
  // scenario as it was.
  fs::copy_file(original, path);
  ASSERT_EQ(EditorOpenScenario(path.string().c_str()), 0);
  CEditorDocument* opened = g_pActiveDocument;
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(g_pTriggerEditorData, nullptr);
  TriggerEditorDialogTexts* texts = g_pTriggerEditorData->GetDialog();
  ASSERT_NE(texts, nullptr);
  CEditorView* shown = opened->GetView();
  ASSERT_NE(shown, nullptr);
  // The document keeps its sounds in the program's table.
  ASSERT_NE(EditorSoundTable(), nullptr);
  EXPECT_EQ(EditorSoundTable()->m_pOwner, opened);

  // The Ogg file imported from a folder of its own through the picker.
  const std::vector<BYTE> ogg = OggVorbis(2, 44100);
  ASSERT_FALSE(ogg.empty());
  const fs::path source = folder / "import" / "Boom.ogg";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
  session.openPath = source.string();
  CSelectSoundDlg picker(nullptr);
  ASSERT_EQ(RunModal(picker, {[] { Click(kSelectSoundImport); },
                              [] {
                                // The first row is expected to be the imported file. The check of
                                // the entry's path below would show if the scenario had brought
                                // another file that stands before it.
                                SelectRow(0);
                                SetFocus(Item(kSelectSoundList));
                                Ok();
                              }}),
            IDOK);
  session.openPath.clear();
  EXPECT_STREQ(picker.m_Entry.iSoundIndex.GetText(), "cs\\Boom.ogg");

  // A new custom sound with the imported entry, a trigger line naming it,
  // then the sound renamed in the sound editor.
  DWORD identifier = 0;
  std::string line;
  CSoundEditorDlg editor;
  ASSERT_EQ(RunModal(editor, {[&] {
                                // An ASSERT inside a step leaves that step and not the test. The
                                // identifier then stays 0, which is caught after the dialog has
                                // closed.
                                SoundDesc* mine = editor.m_Tree.AddSound();
                                ASSERT_NE(mine, nullptr);
                                identifier = mine->dwUniqueId;
                                mine->AppendSound(picker.m_Entry);
                                std::string text = texts->scenario.GetText();
                                // The line refers to the sound by the name a new sound gets,
                                // written with an underscore. The condition lets the action run
                                // once the game time has reached 2 s, well within the 120 frames
                                // simulated below.
                                text +=
                                    "TRIGGER_START \"Chime\" Chimes\nCONDITION_START AND CONDITION\n"
                                    "AND (GAMETIME) >= 2\nCONDITION_END AND CONDITION\nACTION_START\n"
                                    "PlaySound Unnamed_sound InGameAnim: 0\nACTION_END\nTRIGGER_END\n";
                                texts->scenario = text.c_str();
                                // Column 0 of the sound's row is its name. Changing it has to
                                // reach the trigger text too, where the same line must read
                                // "PlaySound Blast InGameAnim: 0" afterwards.
                                editor.m_Tree.SetCellText(editor.m_Tree.RowOfSound(mine), 0, "Blast");
                                const std::string after = texts->scenario.GetText();
                                const std::size_t at = after.find("PlaySound ");
                                // Cuts the line out up to its newline. If there is none the string
                                // stays empty and the comparison below fails.
                                if (at != std::string::npos) line = after.substr(at, after.find('\n', at) - at);
                              },
                              [] { Ok(); }}),
            IDOK);
  EXPECT_EQ(line, "PlaySound Blast InGameAnim: 0");
  ASSERT_NE(identifier, 0u);

  // The weather of the map from the built-in "Storm".
  CWeatherPresetsDlg presets(shown, nullptr);
  ASSERT_EQ(RunModal(presets, {[] {
                                 // A start index of -1 makes the list box search from its first
                                 // row. The "[built in] " in front belongs to the row's text, so
                                 // the exact search needs it.
                                 const LRESULT index = SendDlgItemMessageA(
                                     Running(), kPresetList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>("[built in] Storm"));
                                 ASSERT_GE(index, 0);
                                 SendDlgItemMessageA(Running(), kPresetList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
                                 Click(kPresetLoadButton);
                               },
                               [] { Ok(); }}),
            IDOK);
  // Checked before the save, so a preset that didn't load is told apart from weather lost on the
  // way to the file.
  ASSERT_EQ(shown->GetMap()->m_Tracks.m_adwPhase[0], 40000u);

  // Saved by the editor (the question about the player settings answered
  // with its default).
  ASSERT_TRUE(opened->Save(false));
  std::vector<BYTE> package;
  {
    std::ifstream in(path, std::ios::binary);
    package.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(PackageEntry(package, "cs\\Boom.ogg"), ogg);

  // The game's reader with a sound table of its own.
  CSoundDescTable gameTable(&g_GameData.m_SoundEvents);
  CSoundDescTable* const installed = GetScenarioSoundTable();
  SetScenarioSoundTable(&gameTable);
  // The sound's number in the game's sound list.
  int soundNumber = 0;
  {
    CScenario game(true);
    const DWORD code = game.LoadFromFile(path.string().c_str(), nullptr, 1033);
    ASSERT_EQ(code, XXX_OK);
    const SoundDesc* blast = gameTable.FindByUniqueId(identifier);
    ASSERT_NE(blast, nullptr);
    EXPECT_TRUE(blast->bMadeInScenario);
    EXPECT_STREQ(blast->pszName.GetText(), "Blast");
    ASSERT_EQ(blast->sounds.GetCount(), 1);
    EXPECT_STREQ(blast->sounds[0].iSoundIndex.GetText(), "cs\\Boom.ogg");
    ASSERT_NE(gameTable.FindCustomSound("cs\\Boom.ogg"), nullptr);
    const std::string script = game.GetTriggerScript() != nullptr ? game.GetTriggerScript() : "";
    EXPECT_NE(script.find("TRIGGER_START \"Chime\""), std::string::npos);
    // The line names the sound by its number in the game's sound list,
    // which the game's sound actions find it by.
    const int number = gameTable.FindIndexById(identifier);
    ASSERT_GT(number, 0);
    soundNumber = number;
    // In the editor the line says "Blast"; in the saved file the name has become the index. If the
    // index were 57, the script would hold "PlaySound 57 InGameAnim: 0". The newline in the search
    // makes sure that nothing follows on the line.
    const std::string stored = "PlaySound " + std::to_string(number) + " InGameAnim: 0";
    EXPECT_NE(script.find(stored + "\n"), std::string::npos) << script;
    EXPECT_EQ(FindTriggerSound(number), blast);
    EXPECT_EQ(game.m_ExtraSoundIds, std::vector<DWORD>{identifier});
    // The game's action read from the stored line (as the game's reader
    // upper-cases it) plays that sound, once, by its identifier.
    std::string upper = stored;
    // toupper is undefined for negative values, and char may be signed, hence the cast to unsigned
    // char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string keyword = upper.substr(0, upper.find(' '));
    std::unique_ptr<ActionLine> action(CreateTriggerAction(TriggerKeywordToType(keyword.c_str())));
    ASSERT_NE(action, nullptr);
    // The cursor starts right after the keyword, at the space before the number. It must be at the
    // end once the parameters are read, which shows that the action took in the whole line.
    ParamCursor cursor(upper.c_str() + keyword.size());
    action->ParseParams(cursor);
    EXPECT_TRUE(cursor.IsAtEnd()) << cursor.GetPosition();
    EXPECT_FALSE(cursor.IsKeyMissing());
    StartGameTriggerPresentation();
    // The interface records its calls. The reset empties the record, so the single call expected
    // below can come from this action alone; the second reset leaves nothing for later tests.
    se::g_Interface.ResetScenarioSounds();
    action->Execute();
    EXPECT_EQ(se::g_Interface.GetRecordedCalls(), std::vector<std::string>{"play " + std::to_string(identifier) + " 0"});
    se::g_Interface.ResetScenarioSounds();
    EndGameTriggerPresentation();
    ASSERT_GE(game.GetMapCount(), 1);
    const CMapObjectLists& weather = game.GetMap(0)->m_Tracks;
    EXPECT_EQ(weather.m_adwPhase[0], 40000u);
    EXPECT_EQ(weather.m_Fog[0].bEnable, 1);
    EXPECT_FLOAT_EQ(weather.m_Fog[0].fStart, 60.0f);
    EXPECT_EQ(weather.m_Weather23[0].Layer2.dwCount, 900u);
  }
  // Put back after the block, when the game's scenario, which used the other table, is gone.
  SetScenarioSoundTable(installed);

  // The game plays it headless from the user's scenarios, past the
  // trigger's time, with its sound on the null device and the maps'
  // weather printed.
  const fs::path home = folder / "home";
  const fs::path scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
  fs::create_directories(scenarios);
  fs::copy_file(path, scenarios / "Chimes.scn");
  const auto [status, output] =
      editortest::RunGameProgram(home,
                                 {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "Chimes.scn",
                                  "-frames", "120", "-sounds", "-weather"},
                                 300);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("simulate:"), std::string::npos) << output;
  // The state line of the last requested frame shows that the run went through to the end and
  // didn't just exit with status 0.
  EXPECT_NE(output.find("\nstate 120: player 0 units "), std::string::npos) << output;
  // The trigger's sound got a voice once, after its game time of 2 s (frame
  // 60) at the trigger component's next call, with the number the stored
  // line names it by, the name it was renamed to and the imported file. A
  // "General (3d)" sound played from no place takes a 2-D voice of the
  // interface's channels.
  std::vector<std::string> started;
  // Keeps the sound lines that hold the identifier between two spaces, so that 12 isn't found
  // within 112. Exactly one must remain, since the trigger is to play its sound once.
  std::istringstream lines(output);
  for (std::string shown; std::getline(lines, shown);)
    if (shown.rfind("sound ", 0) == 0 && shown.find(" " + std::to_string(identifier) + " ") != std::string::npos)
      started.push_back(shown);
  ASSERT_EQ(started.size(), 1u) << output;
  const std::string heard = " " + std::to_string(identifier) + " " + std::to_string(soundNumber) + " \"Blast\" cs\\Boom.ogg";
  // Skips the six characters of "sound " and reads the number up to the colon. The exact frame
  // isn't fixed, so it is held to the range 60 to 90 and then put back into the expected text,
  // which lets the whole line be compared.
  const long frame = std::atol(started[0].c_str() + 6);
  EXPECT_GE(frame, 60) << started[0];
  EXPECT_LE(frame, 90) << started[0];
  EXPECT_EQ(started[0], "sound " + std::to_string(frame) + ": ui" + heard);
  // The running game's map has the weather of "Storm" (its phases, fog,
  // ambient colour, rain and shadow; no snow).
  const std::string storm =
      " map 0 phases 40000 20000 40000 20000 fog on 60.0 700.0 0x00505860 ambient 0.25 0.26 0.30 snow 0 "
      "rain 900 0.80 shadow 0.25\n";
  // The weather must be the same early and at the end of the run. The newline in front ties the
  // text to the start of a line and the one at its end to the whole line, so an additional or
  // changed value would fail.
  for (const char* gathering : {"\nweather 30:", "\nweather 120:"})
    EXPECT_NE(output.find(gathering + storm), std::string::npos) << output;
}

}  // namespace edsoundpickers
