// Converts "Game.orc" between its binary form and its readable XML form:
//   orctool to-xml <Game.orc> <Game.xml>
//   orctool to-bin <Game.xml> <Game.orc>
// The conversion itself is GameOrcConvertFile (gamedata/tables/GameOrcConverter.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "gamedata/tables/GameOrcConverter.h"

int main(int argc, char** argv) {
  // Failures print the text of their code.
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  const bool bToXml = argc == 4 && std::strcmp(argv[1], "to-xml") == 0;
  const bool bToBin = argc == 4 && std::strcmp(argv[1], "to-bin") == 0;
  if (!bToXml && !bToBin) {
    std::fprintf(stderr, "usage: orctool to-xml <Game.orc> <Game.xml>\n       orctool to-bin <Game.xml> <Game.orc>\n");
    return 2;
  }
  const EGameOrcForm eInput = bToXml ? EGameOrcForm::Binary : EGameOrcForm::Xml;
  const EGameOrcForm eOutput = bToXml ? EGameOrcForm::Xml : EGameOrcForm::Binary;
  std::string message;
  const DWORD result = GameOrcConvertFile(argv[2], eInput, argv[3], eOutput, &message);
  if (result != 0) {
    if (!message.empty()) std::fprintf(stderr, "orctool: %s\n", message.c_str());
    std::fprintf(stderr, "orctool: cannot convert %s [%#010x: %s]\n", argv[2], static_cast<unsigned>(result),
                 XxxGetErrorText(result));
    return 1;
  }
  return 0;
}
