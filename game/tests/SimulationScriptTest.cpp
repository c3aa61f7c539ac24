/*
 * Feeds short scripts, given as text in the tests, to ParseSimulationScript and checks the
 * SSimScript it returns: its orders, sorted for playing, and its errors, each with a line number
 * and a text. No simulation is started and no file is read, so a failure here points at the parser
 * or at the table behind FindSimOrderKind. Accepted lines are checked field by field, refused ones
 * by the exact wording of their error, so a changed message has to be changed here too. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/SimulationOrders.h"
#include "game/SimulationScript.h"

namespace {

// The script mixes what a hand-written file may hold: a comment line, an empty line, a comment
// after an order, tabs between words and a "\r\n" line end. Seven lines of text leave five orders.
TEST(SimulationScript, OrdersUnitsTargetsAndNumbersAreRead) {
  const SSimScript script = ParseSimulationScript(
      "# two moves, a stop and a save\n"
      "\n"
      "40 0 12,13,14 move 30,-2 5   # a cell and a move kind\n"
      "31\t1\t1002*3\tmove\t@17\r\n"
      "40 1 1001*all stop\n"
      "40 save at40.sav\n"
      "31 0 9 formation 7,7\n");
  ASSERT_TRUE(script.errors.empty());
  // An ASSERT, because the checks below index up to orders[4]; a shorter list ends the test here
  // instead of being read past its end.
  ASSERT_EQ(script.orders.size(), 5u);
  // Frame order, a frame's save after its orders, otherwise script order.
  const int lines[] = {4, 7, 3, 5, 6};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(script.orders[i].iLine, lines[i]) << i;

  // The line written with tabs and a carriage return. Its last word is "@17", so a carriage return
  // left on it would spoil the target's slot.
  const SSimOrder& byType = script.orders[0];
  EXPECT_EQ(byType.iFrame, 31);
  EXPECT_EQ(byType.ucPlayer, 1);
  EXPECT_EQ(byType.dwTypeId, 1002u);
  EXPECT_EQ(byType.iTypeCount, 3);
  // The kind is looked up by name instead of being written as a number, so the test holds when the
  // table of kinds is reordered.
  EXPECT_EQ(byType.iOrder, FindSimOrderKind("move"));
  EXPECT_EQ(byType.target.kind, SSimTarget::kEntity);
  EXPECT_EQ(byType.target.wSlot, 17);

  const SSimOrder& byId = script.orders[2];
  // The extra parentheses keep the preprocessor from taking the commas in the braces for further
  // macro arguments.
  EXPECT_EQ(byId.slots, (std::vector<WORD>{12, 13, 14}));
  // Type id 0 marks units given by slot; the error table below refuses 0 as a unit type, so the
  // two cannot be confused.
  EXPECT_EQ(byId.dwTypeId, 0u);
  EXPECT_EQ(byId.target.kind, SSimTarget::kCell);
  EXPECT_EQ(byId.target.x, 30);
  EXPECT_EQ(byId.target.y, -2);
  // The optional number after the target; the comment behind it on the line is not read as a
  // further argument.
  EXPECT_EQ(byId.adwNumbers[0], 5u);

  // "*all" is stored as the count -1, which no written count can produce, since those start at 1.
  EXPECT_EQ(script.orders[3].iTypeCount, -1);
  EXPECT_TRUE(script.orders[4].bSave);
  EXPECT_EQ(script.orders[4].strSavePath, "at40.sav");
  // Lines that are not unit orders carry the kind -1, so a reader of the orders has to look at the
  // flags such as bSave before using iOrder as a kind.
  EXPECT_EQ(script.orders[4].iOrder, -1);
}

// Rows come mostly in pairs around a limit or a form: frame 2 lies just below the lowest frame,
// 10000001 just above the highest, and 4294967296 is 2^32, one more than a DWORD holds. "MOVE"
// shows that order names are case-sensitive.
TEST(SimulationScript, EachMalformedLineIsNamedByItsNumberAndItsFault) {
  // The expected text has no line number in it; the parser reports that apart, in iLine.
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"2 0 5 stop", "bad frame (3 to 10000000)"},
      {"10000001 0 5 stop", "bad frame (3 to 10000000)"},
      {"x 0 5 stop", "bad frame (3 to 10000000)"},
      {"30 15 5 stop", "bad player (0 to 14)"},
      {"30 0 5", "a frame, a player, the units and an order are needed"},
      {"30 0 0 stop", "bad unit id"},
      {"30 0 5,,6 stop", "bad unit id"},
      {"30 0 65536 stop", "bad unit id"},
      {"30 0 0*2 stop", "bad unit type"},
      {"30 0 1002*0 stop", "bad unit count"},
      {"30 0 1002*1025 stop", "bad unit count"},
      {"30 0 5 fly", "unknown order \"fly\""},
      {"30 0 5 MOVE 3,3", "unknown order \"MOVE\""},
      {"30 0 5 move", "move: too few arguments"},
      {"30 0 5 stop 3", "stop: too many arguments"},
      {"30 0 5 move 3", "bad target"},
      {"30 0 5 move 3,40000", "bad target"},
      {"30 0 5 move @0", "bad target entity"},
      {"30 0 5 garrison 4,4", "the target must be an entity"},
      {"30 0 5 build @4 1002", "the target must be a cell"},
      {"30 0 5 build 4,4", "build: too few arguments"},
      {"30 0 5 produce 0", "produce: bad type \"0\""},
      {"30 0 5 produce Town.Hall", "produce: bad type \"Town.Hall\""},
      {"30 0 5 produce 4294967296", "produce: bad type \"4294967296\""},
      {"30 0 5 produce Peasant 2", "produce: too many arguments"},
      {"30 resources 0 250 250 0", "resources takes a player and four amounts"},
      {"30 resources 0 250 250 0 0 0", "resources takes a player and four amounts"},
      {"30 resources 15 0 0 0 0", "bad player (0 to 14)"},
      {"30 resources 0 250 -1 0 0", "resources: bad amount \"-1\" (0 to 1000000)"},
      {"30 resources 0 250 1.5 0 0", "resources: bad amount \"1.5\" (0 to 1000000)"},
      {"30 0 5 move 3,3 x", "move: bad number \"x\""},
      {"30 0 5 move 3,3 4294967296", "move: bad number \"4294967296\""},
      {"30 answer 0", "answer takes a button (1 to 3)"},
      {"30 answer 4", "answer takes a button (1 to 3)"},
      {"30 answer", "answer takes a button (1 to 3)"},
      {"30 answer 1 2", "answer takes a button (1 to 3)"},
      {"30 chat 0", "chat takes a player and a text"},
      {"30 chat", "chat takes a player and a text"},
      {"30 chat 15 give 1", "bad player (0 to 14)"},
      {"30 chat x give 1", "bad player (0 to 14)"},
      {"30 0 5 wall 4,4 Long_Wall 10", "wall: too few arguments"},
      {"30 0 5 wall 4,4 Long_Wall 10 90 0", "wall: too many arguments"},
      {"30 0 5 wall @4 Long_Wall 10 90", "the target must be a cell"},
      {"30 0 5 wall 4,4 Long_Wall 1e3 90", "wall: bad decimal number \"1e3\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 10.", "wall: bad decimal number \"10.\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 -.5", "wall: bad decimal number \"-.5\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 .5", "wall: bad decimal number \".5\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 --1", "wall: bad decimal number \"--1\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 +1", "wall: bad decimal number \"+1\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 1.2.3", "wall: bad decimal number \"1.2.3\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 1,5", "wall: bad decimal number \"1,5\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 100001", "wall: bad decimal number \"100001\" (-100000 to 100000, at most 6 places)"},
      {"30 0 5 wall 4,4 Long_Wall 10 100000.5", "wall: bad decimal number \"100000.5\" (-100000 to 100000, at most 6 places)"},
      {"30 report", "report takes the entities' slots"},
      {"30 report 5 6", "report takes the entities' slots"},
      {"30 report 0", "report: bad slots \"0\" (1 to 65,535, separated by commas)"},
      {"30 report 5,,6", "report: bad slots \"5,,6\" (1 to 65,535, separated by commas)"},
      {"30 report 65536", "report: bad slots \"65536\" (1 to 65,535, separated by commas)"},
      {"30 report 1002*2", "report: bad slots \"1002*2\" (1 to 65,535, separated by commas)"},
      {"30 save", "a save takes one file name"},
      {"30 save a b", "a save takes one file name"},
      {"30 save ../up.sav", "a save file name is letters, digits, '.', '_' and '-' (not first a '.')"},
      {"30 save /tmp/x", "a save file name is letters, digits, '.', '_' and '-' (not first a '.')"},
  };
  for (const Case& c : cases) {
    // The bad line comes third, between two good ones.
    const SSimScript script = ParseSimulationScript(std::string("30 0 5 stop\n# note\n") + c.line + "\n31 0 5 stop\n");
    // Exactly one error: a bad line is reported for its first fault and must not upset the good
    // line after it. The ASSERT also guards errors[0] below. Streaming c.line names the failing
    // row, as all rows share these checks.
    ASSERT_EQ(script.errors.size(), 1u) << c.line;
    EXPECT_EQ(script.errors[0].iLine, 3) << c.line;
    EXPECT_EQ(script.errors[0].strText, c.error) << c.line;
    // Both good lines are kept and the bad one leaves no half-filled order behind.
    EXPECT_EQ(script.orders.size(), 2u) << c.line;
  }
}

// A report line names the entity slots whose state its frame prints, at
// the limits 1 and 65,535.
TEST(SimulationScript, AReportLineListsItsSlots) {
  const SSimScript script = ParseSimulationScript("45 report 5,6,65535\n46 report 1\n");
  ASSERT_TRUE(script.errors.empty());
  ASSERT_EQ(script.orders.size(), 2u);
  EXPECT_TRUE(script.orders[0].bReport);
  EXPECT_EQ(script.orders[0].iOrder, -1);
  EXPECT_EQ(script.orders[0].slots, (std::vector<WORD>{5, 6, 65535}));
  // With braces this is a list of the one slot 1, not a vector of one zero element.
  EXPECT_EQ(script.orders[1].slots, std::vector<WORD>{1});
}

// Buttons 1 and 3 are the two ends of the accepted range; 0 and 4 are refused in the table of
// malformed lines.
TEST(SimulationScript, AnAnswerLinePressesAButtonOfTheMessageBox) {
  const SSimScript script = ParseSimulationScript("120 answer 1\n121 answer 3\n");
  ASSERT_TRUE(script.errors.empty());
  ASSERT_EQ(script.orders.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(script.orders[i].bAnswer) << i;
    EXPECT_FALSE(script.orders[i].bResources) << i;
    EXPECT_EQ(script.orders[i].iOrder, -1) << i;
  }
  EXPECT_EQ(script.orders[0].iFrame, 120);
  EXPECT_EQ(script.orders[0].iAnswer, 1);
  EXPECT_EQ(script.orders[1].iAnswer, 3);
}

// A chat line keeps the rest of its line as written, blanks inside it and
// all; a comment ends it. 255 bytes are taken, 256 refused.
TEST(SimulationScript, AChatLineSaysTheRestOfItsLine) {
  // The frames are written in falling order, so the chat of frame 200 ends up at orders[1] and
  // that of 199 at orders[0].
  const SSimScript script = ParseSimulationScript("200 chat 1 give  2.5 -3   7 # numbers\n199 chat 14 x\n");
  ASSERT_TRUE(script.errors.empty());
  ASSERT_EQ(script.orders.size(), 2u);
  EXPECT_EQ(script.orders[0].iFrame, 199);
  const SSimOrder& chat = script.orders[1];
  EXPECT_TRUE(chat.bChat);
  EXPECT_FALSE(chat.bAnswer);
  EXPECT_FALSE(chat.bResources);
  EXPECT_EQ(chat.iOrder, -1);
  EXPECT_EQ(chat.ucPlayer, 1);
  // The runs of two and three blanks survive, while the blank before '#' is dropped with the
  // comment.
  EXPECT_EQ(chat.strChatText, "give  2.5 -3   7");
  EXPECT_EQ(script.orders[0].ucPlayer, 14);
  EXPECT_EQ(script.orders[0].strChatText, "x");
  // The text is exactly as long as allowed. Adding one more 'y' below makes 256 bytes, and the
  // whole line is refused, not shortened.
  const std::string text(kSimMaxChatText, 'y');
  EXPECT_TRUE(ParseSimulationScript("30 chat 0 " + text).errors.empty());
  const SSimScript longer = ParseSimulationScript("30 chat 0 " + text + "y");
  ASSERT_EQ(longer.errors.size(), 1u);
  EXPECT_EQ(longer.errors[0].strText, "a chat text has at most 255 bytes");
}

TEST(SimulationScript, TypesAreReadByUniqueIdOrByNameAndResourceLinesByPlayer) {
  // The resources line stands last but belongs to frame 3, the lowest frame accepted, so it sorts
  // to the front. Its amounts include both limits, 0 and 1000000.
  const SSimScript script = ParseSimulationScript(
      "40 0 8 build 40,16 Barracks\n"
      "40 1 17 produce Town_Hall\n"
      "40 1 17 produce 1001\n"
      "3 resources 14 250 0 1000000 7\n");
  ASSERT_TRUE(script.errors.empty());
  ASSERT_EQ(script.orders.size(), 4u);
  const SSimOrder& resources = script.orders[0];
  EXPECT_TRUE(resources.bResources);
  EXPECT_FALSE(resources.bSave);
  EXPECT_EQ(resources.iOrder, -1);
  EXPECT_EQ(resources.ucPlayer, 14);
  // The array is copied into a vector so that all four amounts are compared, and printed on a
  // failure, in one check.
  EXPECT_EQ(std::vector<DWORD>(resources.adwResources, resources.adwResources + 4),
            (std::vector<DWORD>{250, 0, 1000000, 7}));
  const SSimOrder& build = script.orders[1];
  EXPECT_EQ(build.iOrder, FindSimOrderKind("build"));
  EXPECT_EQ(build.target.kind, SSimTarget::kCell);
  EXPECT_EQ(build.strOrderType, "Barracks");
  // A type is held in one of two fields: a name fills strOrderType and leaves the id 0, while
  // digits such as "1001" fill dwOrderTypeId and leave the name empty.
  EXPECT_EQ(build.dwOrderTypeId, 0u);
  EXPECT_EQ(script.orders[2].strOrderType, "Town_Hall");
  EXPECT_EQ(script.orders[3].dwOrderTypeId, 1001u);
  EXPECT_TRUE(script.orders[3].strOrderType.empty());
  // A name of 64 characters, and one of 65.
  const std::string name(kSimMaxTypeName, 'N');
  EXPECT_TRUE(ParseSimulationScript("30 0 5 produce " + name).errors.empty());
  const SSimScript longer = ParseSimulationScript("30 0 5 produce " + name + "N");
  ASSERT_EQ(longer.errors.size(), 1u);
  // The error quotes the refused name in full, all 65 characters.
  EXPECT_EQ(longer.errors[0].strText, "produce: bad type \"" + name + "N\"");
  // The largest amount, and one more.
  EXPECT_TRUE(ParseSimulationScript("30 resources 0 1000000 0 0 0").errors.empty());
  EXPECT_EQ(ParseSimulationScript("30 resources 0 1000001 0 0 0").errors.size(), 1u);
}

// A wall's length and rotation are decimal numbers with a sign and up to
// six places, read to the same float on every machine.
TEST(SimulationScript, AWallOrderReadsItsCellTypeLengthAndRotation) {
  const SSimScript script = ParseSimulationScript(
      "960 0 27 wall 13,56 119780094 10 90\n"
      "961 1 1001*2 wall 40,-16 Long_Wall -4.01 -0.5\n"
      "962 0 5 wall 4,4 Long_Wall 100000 -100000\n"
      "963 0 5 wall 4,4 Long_Wall 0.000001 99999.999999\n");
  // The streamed errors[0] is evaluated only when the assertion fails, which is when there is an
  // error to index.
  ASSERT_TRUE(script.errors.empty()) << script.errors[0].strText;
  ASSERT_EQ(script.orders.size(), 4u);
  const SSimOrder& wall = script.orders[0];
  EXPECT_EQ(wall.iOrder, FindSimOrderKind("wall"));
  EXPECT_EQ(wall.slots, (std::vector<WORD>{27}));
  EXPECT_EQ(wall.target.kind, SSimTarget::kCell);
  EXPECT_EQ(wall.target.x, 13);
  EXPECT_EQ(wall.target.y, 56);
  EXPECT_EQ(wall.dwOrderTypeId, 119780094u);
  // The floats are compared for exact equality on purpose: the parser must give the very value the
  // compiler gives for the same literal, also for -4.01, which no float holds exactly.
  EXPECT_EQ(wall.afDecimals[0], 10.0f);
  EXPECT_EQ(wall.afDecimals[1], 90.0f);
  const SSimOrder& named = script.orders[1];
  EXPECT_EQ(named.strOrderType, "Long_Wall");
  EXPECT_EQ(named.dwTypeId, 1001u);
  EXPECT_EQ(named.target.y, -16);
  EXPECT_EQ(named.afDecimals[0], -4.01f);
  EXPECT_EQ(named.afDecimals[1], -0.5f);
  // Length and rotation go to afDecimals alone; the whole-number arguments stay 0.
  EXPECT_EQ(named.adwNumbers[0], 0u);
  // Both ends of the range are themselves accepted.
  EXPECT_EQ(script.orders[2].afDecimals[0], 100000.0f);
  EXPECT_EQ(script.orders[2].afDecimals[1], -100000.0f);
  EXPECT_EQ(script.orders[3].afDecimals[0], 0.000001f);
  // Floats near 100000 lie 1/128 apart, so 99999.999999 rounds to 100000.0f, in the literal as in
  // the parser. What this line shows is that six places are accepted right below the limit.
  EXPECT_EQ(script.orders[3].afDecimals[1], 99999.999999f);
  // Seven places are one too many.
  const SSimScript places = ParseSimulationScript("30 0 5 wall 4,4 Long_Wall 0.0000001 0");
  // The value lies well within the range, so the count of places alone is what refuses it.
  ASSERT_EQ(places.errors.size(), 1u);
  EXPECT_EQ(places.errors[0].strText,
            "wall: bad decimal number \"0.0000001\" (-100000 to 100000, at most 6 places)");
}

TEST(SimulationScript, LimitsHoldAtTheLimitAndFailOnePast) {
  // 1,024 units by id, and one more.
  std::string units = "1";
  // The ids 1 to 1024 with their commas take 4,012 characters, and the whole order 4,022. That
  // stays below the line limit of 4,096, so the error below comes from the number of units and not
  // from the length.
  for (int i = 2; i <= 1024; ++i) units += "," + std::to_string(i);
  EXPECT_TRUE(ParseSimulationScript("30 0 " + units + " stop").errors.empty());
  const SSimScript over = ParseSimulationScript("30 0 " + units + ",1025 stop");
  ASSERT_EQ(over.errors.size(), 1u);
  EXPECT_EQ(over.errors[0].strText, "too many units");
  // A line of 4,096 characters, and one of 4,097.
  std::string line = "30 0 5 stop #";
  // The filling stands behind '#', so the order stays valid and length is the only thing tested.
  // The comment counts towards it: one more 'x' there fails the line.
  line.resize(kSimMaxLineLength, 'x');
  EXPECT_TRUE(ParseSimulationScript(line).errors.empty());
  const SSimScript longer = ParseSimulationScript(line + "x");
  ASSERT_EQ(longer.errors.size(), 1u);
  EXPECT_EQ(longer.errors[0].strText, "line too long");
  // The last frame, and 1,024 units by type.
  EXPECT_TRUE(ParseSimulationScript("10000000 0 1002*1024 stop").errors.empty());
  // A zero byte inside a line.
  const SSimScript zero = ParseSimulationScript(std::string("30 0 5 st\0op\n", 13));
  // The string is built with its length of 13, because a plain literal would end at the zero byte
  // and the parser would see just "30 0 5 st".
  ASSERT_EQ(zero.errors.size(), 1u);
  EXPECT_EQ(zero.errors[0].strText, "a zero byte in the line");
}

}  // namespace
