// The editor session's script reader: any bytes as a script. A script is
// read whole or not at all: read, its steps name lines in rising order
// within the script, their texts fit in a line, and a button, key, count or
// place is one the lines allow; refused, the fault names the line or the
// script's size and no step is left.
// Seeds: the tests' session files, every kind of line (the tool and paste
// lines among them), and lines at the bounds.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/main/ScriptedEditorSession.h"
#include "fuzz/FuzzTarget.h"
#include "platform/win32/Win32Presenter.h"

VORNA_FUZZ_TARGET(editor_session) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<SEditorSessionStep> steps;
  std::string error;
  if (!ParseEditorSessionScript(text, steps, error)) {
    if (!steps.empty()) std::abort();
    if (error.rfind("line ", 0) != 0 && error.rfind("the script is longer", 0) != 0) std::abort();
    return 0;
  }
  int last = 0;
  for (const SEditorSessionStep& step : steps) {
    if (step.iLine <= last) std::abort();
    last = step.iLine;
    if (step.strText.size() > kEditorSessionMaxLine || step.strControl.size() > kEditorSessionMaxLine ||
        step.strTo.size() > kEditorSessionMaxLine)
      std::abort();
    if (step.iButton != XXX_INPUT_LEFT && step.iButton != XXX_INPUT_RIGHT && step.iButton != XXX_INPUT_MIDDLE)
      std::abort();
    if ((step.uModifiers & ~(XXX_INPUT_SHIFT | XXX_INPUT_CONTROL | XXX_INPUT_ALT)) != 0) std::abort();
    // (A click without a point has none: -1.)
    const int lowest = step.eKind == SEditorSessionStep::kClick ? -1 : 0;
    if (step.iX < lowest || step.iY < lowest || step.iX > 32767 || step.iY > 32767) std::abort();
    if (step.eKind == SEditorSessionStep::kKey && (step.uValue == 0 || step.uValue > 0xFE)) std::abort();
    if (step.eKind == SEditorSessionStep::kCommand && (step.uValue == 0 || step.uValue > 0xFFFF)) std::abort();
    if ((step.eKind == SEditorSessionStep::kClick || step.eKind == SEditorSessionStep::kExpectText ||
         step.eKind == SEditorSessionStep::kExpectItem || step.eKind == SEditorSessionStep::kSetText) &&
        step.iControl < 0 && step.strControl.empty())
      std::abort();
  }
  if (!steps.empty()) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(editor_session) {
  FuzzSeeds seeds;
  for (const char* name : {"/editor/tests/data/OpenCinderFord.session", "/editor/tests/data/EditorUserPaths.session",
                           "/editor/tests/data/NewScenarioDialog.session", "/editor/tests/data/EveryTool.session",
                           "/editor/tests/data/ChangeSkirmish.session", "/editor/tests/data/NewDuel.session",
                           "/editor/tests/data/EditedLights.session"}) {
    std::ifstream in(VornaSourcePath(name), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty()) seeds.emplace_back(text.begin(), text.end());
  }
  const std::string lines =
      "wait frame\nwait window Save changes?\nclick 40009 right\nclick \"Map selector\"\nclick #Minimap at 4 5\n"
      "press handle x\nmove shift handle y\nrelease handle z\n"
      "press left shift ctrl alt at 10 20\nmove cell 3 4\nrelease right at 0 0\nkey F4\nkey 0x41 down\n"
      "key escape up\ntype Ford Keeper\nset 1193 48\nset \"Custom width\" 4 8\nwait no dialog\ncommand 40010\nanswer file a/b.scn\nanswer box cancel\nanswer menu >=\n"
      "answer menu \"*=\"\n"
      "expect title *Editor\nexpect text 123 camera*\nexpect item 1116 Player 1 (Blue)\nexpect undo 0\n"
      "shot A.tga\nsave-as Saved.scn\nquit\n";
  seeds.emplace_back(lines.begin(), lines.end());
  const std::string tools =
      "wait frame\ntool 162\noption 167 1.5\noption 1279 Oak\noption 0x4D1 #2\ndrag \"Basic Commands\" Greeting\n"
      "drag in 1011 at 4 5 at 32767 0\ndrag in \"Trigger tree\" Units at 0 9\nundo-all\nredo-all\n"
      "dump Edited.txt\nexpect action Terrain raising/lowering\nexpect action *\nclick 1010 item GameTime\n"
      "click 1001 right item \"Trigger: \"\ndrag WriteSimpleText* *Action\"\nquit\n";
  seeds.emplace_back(tools.begin(), tools.end());
  const std::string pastes =
      "wait frame\ntool 160\npaste 2 1 XXX_E_BADFORMAT 10000000 00000000\ntool 1354\npaste 1 0x7FFFFFFF XXX_OK\n"
      "paste 1 2 XXX_E_FAIL 00aAfF 0123456789abcdef\n";
  seeds.emplace_back(pastes.begin(), pastes.end());
  for (const std::string& bad : {std::string("wait frame\nclick \"open\n"), std::string("move at 32768 1\n"),
                                 std::string("type ") + std::string(1020, 'x') + "\n"})
    seeds.emplace_back(bad.begin(), bad.end());
  return seeds;
}
