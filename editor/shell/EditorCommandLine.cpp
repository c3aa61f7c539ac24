// The scenario named in a command line.
#include "editor/shell/EditorCommandLine.h"

#include <cstring>

#include "editor/shell/EditorDocument.h"

namespace {

PFNEDITOROPENPATH g_pfnCommandLineOpener = nullptr;
void* g_pCommandLineOpenerContext = nullptr;

constexpr char kScenarioEnding[] = ".scn";
constexpr std::size_t kScenarioEndingLength = sizeof(kScenarioEnding) - 1;

}  // namespace

bool EditorCommandLinePath(const char* text, std::size_t length, std::string* path) {
  if (text == nullptr || length < kScenarioEndingLength) return false;
  std::size_t found = length;
  for (std::size_t i = 0; i + kScenarioEndingLength <= length; ++i) {
    if (std::memcmp(text + i, kScenarioEnding, kScenarioEndingLength) == 0) {
      found = i;
      break;
    }
  }
  if (found == length) return false;
  const std::size_t end = found + kScenarioEndingLength;
  const char stop = end < length && text[end] == '"' ? '"' : ' ';
  std::size_t begin = found;
  // A zero byte ends a command line's text: the path never reaches back
  // over one (the opener takes the path as a C string).
  while (begin > 0 && text[begin - 1] != stop && text[begin - 1] != '\0') --begin;
  path->assign(text + begin, end - begin);
  return true;
}

void SetEditorCommandLineOpener(PFNEDITOROPENPATH opener, void* context) {
  g_pfnCommandLineOpener = opener;
  g_pCommandLineOpenerContext = context;
}

bool EditorOpenCommandLine(const char* text, std::size_t length) {
  std::string path;
  if (!EditorCommandLinePath(text, length, &path)) return true;
  if (g_pfnCommandLineOpener != nullptr)
    g_pfnCommandLineOpener(g_pCommandLineOpenerContext, path.c_str());
  else
    EditorOpenScenario(path.c_str());
  return false;
}
