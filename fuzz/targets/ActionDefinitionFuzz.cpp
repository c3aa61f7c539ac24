// Action-element definitions: the text parser on the bytes as they come
// (no terminating zero), the tree builder, and the quoted-entry parser.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionDefinitionParser.h"
#include "gamedata/actions/ActionElement.h"

// Feeds one input to three readers in turn, first as raw bytes with their length, then as a
// zero-terminated copy. The input is noted as accepted only when both guarded reads return true;
// the entry loop has no say in that.
VORNA_FUZZ_TARGET(action_definition) {
  const char* text = reinterpret_cast<const char*>(data);
  const bool bParsed = FuzzTryRead([&] {
    ActionTreeNode node;
    ParseActionTreeText(&node, text, size);
    return true;
  });
  const std::string terminated(text, size);
  const bool bBuilt = FuzzTryRead([&] {
    CActionTreeBuilder builder;
    _TgActElement* element = builder.BuildFromText(terminated.c_str());
    if (element != nullptr) element->Delete();
    return true;
  });
  const char* end = terminated.c_str() + terminated.size();
  // The copy keeps zeros from inside the input, so the walk can end before end is reached.
  for (const char* p = terminated.c_str(); p < end && *p != '\0';) {
    SActionDefEntry entry;
    const char* next = entry.Parse(p);
    // An entry that consumes nothing must end the loop, or it would parse the same place forever.
    if (next <= p) break;
    p = next;
  }
  if (bParsed && bBuilt) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(action_definition) {
  return {
      FuzzBytesOf("#1000000 0 "),
      FuzzBytesOf("#1000000 4 #10050 0 word #5000 1 x #10050 0"),
      FuzzBytesOf("#1000000 1 #1000000 1 #10050 0"),
      FuzzBytesOf("(\"ClassName\",12,\"parameter?text\")(\"Other\",3,\"x\")"),
  };
}
