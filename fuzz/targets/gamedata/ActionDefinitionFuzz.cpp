// Action-element definitions: the text parser on the bytes as they come
// (no terminating zero), the tree builder with the composite builders, the
// quoted-entry parser, and one evaluating run of each built tree for two
// units of a small game whose player has a count table and whose type has a
// damage table, so that hostile item offsets reach the handle checks.
#include <string>

#include "fuzz/FuzzMoveSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionDefinitionParser.h"
#include "gamedata/actions/ActionElement.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/EntityTypes.h"

namespace {

// The game a built tree runs in (made for each tree: the other targets keep
// games of their own).
class CActionFuzzGame : public CFuzzMoveGame {
 public:
  CActionFuzzGame() : CFuzzMoveGame(2) {
    // A table of fixed length, filled with ones, gives the count lookups of a tree something to
    // read from: an offset can fall inside its 3 * kTypeCounterCount entries or beyond them, which
    // an empty table would not allow.
    g_aPlayerRecords[0].awTypeCounters.assign(3 * kTypeCounterCount, 1);
    // The type is looked up and may be absent, hence the test before its resistances are sized to
    // 4. The base class has to be constructed first, as both tables are filled on top of what it
    // sets up.
    if (SEntityType* type = GetEntityType(2)) type->onDamage.SizeResistances(4);
  }
};

// Borrows the tree and leaves its release to the caller. The game is a local, so it is gone again
// before the caller deletes the tree, and nothing one tree did to its units is carried to the next
// through this object.
void RunBuiltTree(_TgActElement* tree) {
  CActionFuzzGame game;
  SActionChainResult result;
  // The two units are different ones, so a tree that acts from one on the other does not meet the
  // same unit twice. The result is not looked at: the run serves to take the built elements
  // through their evaluation with whatever parameters the text gave them.
  RunActionChain(&result, game.Unit(0), game.Unit(1), 1, tree, 2, 0, 0, 0, 0, nullptr, nullptr);
}

}  // namespace

VORNA_FUZZ_TARGET(action_definition) {
  const char* text = reinterpret_cast<const char*>(data);
  // The lambda returns true without looking at any result of the parser, so bParsed becomes false
  // only when FuzzTryRead itself reports a failure. The node lives inside the lambda and is gone
  // before the builder starts.
  const bool bParsed = FuzzTryRead([&] {
    ActionTreeNode node;
    // The parser gets the input's own buffer and its exact size, not the terminated copy made
    // below, so that a read past the last byte leaves the buffer instead of landing on a harmless
    // zero.
    ParseActionTreeText(&node, text, size);
    return true;
  });
  // The copy adds the terminator that the two readers below rely on. Zero bytes within the input
  // stay in it, so the readers can see different lengths: of the three bytes 'a', 0, 'b' the
  // parser above is given all three, while the builder, which takes only a pointer, is given the
  // string "a".
  const std::string terminated(text, size);
  const bool bBuilt = FuzzTryRead([&] {
    // Declared before the element, the builder outlives both the run and the Delete call, and is
    // destroyed only when the lambda ends.
    CActionTreeBuilder builder;
    _TgActElement* element = builder.BuildFromText(terminated.c_str());
    // No element means there is nothing to run or release. The lambda still returns true then, so
    // a text that yields no tree counts as built.
    if (element != nullptr) {
      RunBuiltTree(element);
      // The tree is released here, after the run, because RunBuiltTree keeps using it until it
      // returns and does not delete it.
      element->Delete();
    }
    return true;
  });
  const char* end = terminated.c_str() + terminated.size();
  // Two conditions end the walk: the end of the copy, and a zero byte within it. With 'a', 0, 'b'
  // the end lies at offset 3, but the walk goes no further than offset 1.
  for (const char* p = terminated.c_str(); p < end && *p != '\0';) {
    // A new entry for each step, so no field of the previous one is left over when a later one is
    // only partly read.
    SActionDefEntry entry;
    const char* next = entry.Parse(p);
    // Parse must move forward; a result at or before p would otherwise have the loop read the same
    // place for ever.
    if (next <= p) break;
    p = next;
  }
  // Both tree readers have to come through for the input to count as accepted. Neither failure
  // keeps the other from running, and the quoted entries have no say in it.
  if (bParsed && bBuilt) FuzzNoteAccepted();
  return 0;
}

// The target has no selector, so each text goes through all three readers, the quoted entries of
// the fourth one included.
VORNA_FUZZ_SEEDS(action_definition) {
  // An element is written as '#' and its number, the count of its parameters, then the parameters,
  // which may be elements themselves. In the second text the outer count 4 covers "#10050 0",
  // "word", "#5000 1 x" and "#10050 0", where x belongs to the inner element. A group in braces
  // counts as one parameter. When a row is changed, the counts of all the elements around it have
  // to be kept in step, or later words fall to a different element.
  return {
      FuzzBytesOf("#1000000 0 "),
      FuzzBytesOf("#1000000 4 #10050 0 word #5000 1 x #10050 0"),
      FuzzBytesOf("#1000000 1 #1000000 1 #10050 0"),
      FuzzBytesOf("(\"ClassName\",12,\"parameter?text\")(\"Other\",3,\"x\")"),
      // The composite rows: conditions, counts, type applications, area
      // runs, production changes and the rows that yield nothing.
      FuzzBytesOf("#1000000 1 #10064 2 #10066 2 {37,2} 3 #10067 1 {37,2}"),
      FuzzBytesOf("#10065 2 #10014 4 {1,2} 1 5 7 #10063 3 #10058 0 #10031 1 6 10"),
      FuzzBytesOf("#10016 5 {2,2} 1 #10035 3 {0,3} 2 1.5 0 0"),
      FuzzBytesOf("#10075 3 {2,2} 1.5 1"),
      FuzzBytesOf("#10076 3 {2,2} {0,4} 2.5"),
      FuzzBytesOf("#10035 3 {0,400000} 2 1.5"),
      FuzzBytesOf("#10014 4 {1,1000000} 14 9 1"),
      FuzzBytesOf("#10052 6 #10038 0 0 3 7 1 1"),
      FuzzBytesOf("#10013 4 #10039 0 1 2 3"),
      FuzzBytesOf("#10056 4 #10001 2 {1,2} 4 0 5 3"),
      FuzzBytesOf("#10015 2 {2,2} #10034 1 {9999,5}"),
      FuzzBytesOf("#10059 3 {2,2} {1,1} {3,3}"),
      FuzzBytesOf("#10070 4 {1,1} {2,2} {3,3} #10077 1 0"),
      FuzzBytesOf("#10071 5 {2,2} 1 2.5 3.5 1"),
      FuzzBytesOf("#10072 3 {2,2} 1 300"),
      FuzzBytesOf("#10073 4 {2,2} 2.5 3.5 1"),
      FuzzBytesOf("#10074 2 {2,2} 300"),
      FuzzBytesOf("#10019 2 {1,1} {2,2}"),
      FuzzBytesOf("#10020 2 {1,1} {2,2}"),
      FuzzBytesOf("#1000000 3 #10007 0 #10045 1 {2,2} #10046 0"),
      FuzzBytesOf("#1000000 4 #10044 2 {1,2} 4 #10078 1 0 #30001 3 {1,2} 6 {77,9} #30002 3 {1,2} 6 {9999,9}"),
      FuzzBytesOf("#1000000 8 #10017 5 1 2 1.5 2.5 3.5 #10018 5 1 2 1.5 2.5 3.5 #10036 2 1 2 #10037 2 1 2 "
                  "#10049 3 {1,2} 3 1.5 #10051 7 {1,2} 1.5 2.5 3.5 4 5 6 #10060 0 #10062 0"),
      FuzzBytesOf("#1000000 5 #10081 2 1.5 2 #10082 2 1.5 2 #10083 1 4 #30000 3 {1,2} 1.5 {\"t\",4,\"k\"} #10038 0"),
      // The research rows and the effects that are one element each.
      FuzzBytesOf("#1000000 6 #20000 2 100 0.5 #20001 2 {2,2} -0.2 #20002 2 {2,2} 1.4995 #20003 2 {2,2} 2 "
                  "#20004 1 {2,2} #20005 2 {2,2} 0.5"),
      FuzzBytesOf("#1000000 6 #20006 4 {2,2} {0,1} 1 2 #20007 4 {2,2} 0 {3,3} #10043 1 5 #20008 1 0.5 "
                  "#20009 4 {2,2} 0.5 10 1 #20010 4 {2,2} 0.5 1 {4,4} #20011 3 {2,2} -1 0"),
      FuzzBytesOf("#1000000 6 #20012 3 {2,2} 0 1 #20013 3 {2,2} 0 5 #20014 2 {2,2} {4,4} #20015 3 {2,2} 3 0 "
                  "#20016 3 {2,2} 0.5 10 #20017 3 {2,2} 1 2"),
      FuzzBytesOf("#1000000 7 #20018 2 {2,2} 0 #20019 11 {2,2} {9999,0} {9999,0} 5 10 1 2 7 0 {9999,0} 0 "
                  "#20020 1 {2,2} #20021 1 {2,2} #20022 3 {2,2} 100 0.5 #20023 2 {2,2} #10038 0 #20024 2 {2,2} {3,3}"),
      FuzzBytesOf("#1000000 4 #10054 0 #10079 2 {2,2} 0 #10090 7 {2,2} 0 1 2 3 4 1 #10080 1 5"),
      FuzzBytesOf("#1000000 9 #10011 0 #10012 0 #10030 3 -45 45 0 #10032 0 #10033 0 #10055 0 #10084 0 #10085 0 "
                  "#1000000 2 #10086 0 #10087 0"),
      // Every other row of the table, with a word of each parameter's kind.
      FuzzBytesOf("#1000000 10 #10002 6 {2,2} 1.5 1.5 1.5 2 2 #10003 1 1.5 #10004 1 1.5 #10005 1 1.5 "
                  "#10047 5 1.5 1.5 1.5 {2,2} 2 #10061 0 #10068 1 {2,2} #10069 1 {2,2} "
                  "#10088 8 {2,2} 1.5 1.5 1.5 1.5 1.5 1.5 2 #10089 8 {2,2} 1.5 1.5 1.5 1.5 1.5 1.5 2"),
      FuzzBytesOf("#1000000 10 #10091 3 {2,2} 2 1.5 #10092 5 1.5 1.5 1.5 1.5 {2,2} #10093 5 1.5 1.5 1.5 1.5 {2,2} "
                  "#10094 5 1.5 1.5 1.5 1.5 {2,2} #10095 5 1.5 1.5 1.5 1.5 {2,2} #10096 4 1.5 1.5 1.5 {2,2} "
                  "#10097 4 1.5 1.5 1.5 {2,2} #10098 1 {2,2} #10099 6 2 2 1.5 {2,2} #10038 0 2 #10100 1 {2,2}"),
      FuzzBytesOf("#1000000 10 #10101 5 {2,2} 1.5 #10038 0 1.5 {2,2} #10102 3 {2,2} 2 {2,2} #10103 2 {2,2} #10038 0 "
                  "#10104 1 1.5 #10105 4 {2,2} {2,2} {2,2} 1.5 #10106 8 {2,2} 1.5 1.5 1.5 #10038 0 {2,2} 2 2 "
                  "#10107 4 {2,2} 1.5 1.5 {\"a\",2,\"b\"} #10108 7 2 2 1.5 {2,2} #10038 0 2 2 #10109 1 {2,2} "
                  "#10110 3 {2,2} {2,2} {2,2}"),
      FuzzBytesOf("#1000000 10 #10111 4 1.5 {2,2} #10038 0 2 #10112 8 1.5 1.5 1.5 1.5 1.5 1.5 1.5 {2,2} "
                  "#10113 8 2 2 2 2 1.5 1.5 {2,2} #10038 0 #10114 1 {\"a\",2,\"b\"} #10115 3 {2,2} 2 2 #10116 1 {2,2} "
                  "#10200 3 {2,2} 1.5 1.5 #10201 0 #10202 0 #10203 1 1.5"),
      FuzzBytesOf("#1000000 10 #10204 3 1.5 1.5 1.5 #10205 0 #10206 1 {\"a\",2,\"b\"} #10207 0 "
                  "#10208 3 {2,2} {2,2} {2,2} "
                  "#10209 7 2 2 2 {\"a\",2,\"b\"} {\"a\",2,\"b\"} {\"a\",2,\"b\"} {\"a\",2,\"b\"} #10211 1 {2,2} "
                  "#10212 3 {2,2} {2,2} 2 #10213 3 {2,2} 1.5 {\"a\",2,\"b\"} "
                  "#10214 5 {2,2} {2,2} 2 {\"a\",2,\"b\"} {\"a\",2,\"b\"}"),
      FuzzBytesOf("#1000000 10 #10215 1 {2,2} #10216 1 1.5 #10217 3 {2,2} {2,2} 2 #10218 1 {2,2} "
                  "#10220 4 2 2 {2,2} {2,2} #10221 2 2 1.5 #10223 1 1.5 #10224 3 1.5 1.5 1.5 #10225 0 #10226 2 1.5 1.5"),
      FuzzBytesOf("#1000000 10 #10227 2 {2,2} {2,2} #10228 2 #10038 0 {2,2} #10229 2 {2,2} {2,2} #10230 2 {2,2} {2,2} "
                  "#10231 3 2 {2,2} 2 #10232 1 2 #10233 3 #10038 0 #10038 0 #10038 0 #10234 2 1.5 2 #10235 2 {2,2} 2 "
                  "#10236 2 {2,2} 2"),
      FuzzBytesOf("#1000000 10 #10237 0 #10238 0 #10239 2 #10038 0 #10038 0 #10300 2 1.5 1.5 #10301 2 1.5 1.5 "
                  "#10302 3 {2,2} 1.5 1.5 #10303 3 {2,2} 1.5 1.5 #10304 2 1.5 1.5 #10305 1 1.5 #10306 1 1.5"),
      FuzzBytesOf("#1000000 10 #10307 1 1.5 #10308 0 #10309 1 2 #10310 2 {2,2} 2 #10311 0 #10312 0 #10313 0 #10315 0 "
                  "#10316 0 #10317 1 {2,2}"),
      FuzzBytesOf("#1000000 10 #10318 1 {2,2} #10319 0 #10320 4 {2,2} 2 1.5 2 #10321 0 #10322 1 2 #10323 0 "
                  "#10324 2 1.5 1.5 #10325 1 {2,2} #10326 2 1.5 1.5 #10327 1 2"),
      FuzzBytesOf("#1000000 10 #10328 1 2 #10329 2 1.5 1.5 #10330 0 #10331 0 "
                  "#10332 7 2 1.5 {2,2} {\"a\",2,\"b\"} {\"a\",2,\"b\"} {\"a\",2,\"b\"} {\"a\",2,\"b\"} #10333 1 "
                  "#10038 0 #10334 0 #10335 1 1.5 #10336 1 1.5 #11000 1 {2,2}"),
      FuzzBytesOf("#1000000 10 #11001 4 {2,2} 2 2 #10038 0 #11002 3 2 2 2 "
                  "#12000 7 {2,2} 1.5 1.5 {2,2} {2,2} {\"a\",2,\"b\"} {\"a\",2,\"b\"} "
                  "#12001 5 {2,2} 1.5 1.5 {\"a\",2,\"b\"} {\"a\",2,\"b\"} #12002 2 {2,2} {2,2} #21000 1 {2,2} "
                  "#21001 1 {2,2} #21002 1 {2,2} #21003 2 {2,2} 2 #21004 0"),
      FuzzBytesOf("#1000000 8 #21005 0 #21006 1 2 #21007 1 {2,2} #21008 1 2 #21009 1 #10038 0 #21010 1 {2,2} "
                  "#21011 1 {2,2} #21012 0"),
  };
}
