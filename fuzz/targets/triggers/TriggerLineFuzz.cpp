// One trigger line: the element of its keyword reads the rest of the line
// with the parameter cursor (a value is then evaluated and its record
// written and read back), and the whole line is read as a condition line.
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "triggers/TriggerLocation.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerRegistry.h"

namespace {

// The record of the element, read back into a new element of its type.
void RoundTrip(TriggerElement& element) {
  // The array owns the written bytes, and the read stream further down is opened on its buffer.
  // Declared first, it is destroyed last, after both streams and the copy.
  CXxxDArrayBase array;
  CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
  // SerializeFields serves both directions and the mode of the stream decides which: here the
  // element writes its fields, and below the same method of the copy reads them. A field added to
  // one direction alone would shift everything read after it.
  element.SerializeFields(out);
  // The type id is all that links the copy to the element. The keyword is not used again, so an id
  // that leads to another type would have that type read a record it did not write.
  std::unique_ptr<TriggerElement> copy(CreateTriggerElement(element.GetTypeId()));
  // An element whose id creates nothing has still had its record written; only the reading back is
  // left out.
  if (copy == nullptr) return;
  CXxxMemStream in;
  // The reader gets exactly the bytes written, array.count of them, so a field read beyond what
  // was written runs into the end of the record. The array must not grow from here on, since a new
  // buffer would leave the pointer stale.
  in.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(array.count), array.items);
  // The copy is not compared with the element. This step exercises the reading, so a field that
  // comes back with another value goes unnoticed here.
  copy->SerializeFields(in);
}

// Takes one input through three independent passes: the element of the keyword, the condition
// parser and the bare cursor. The last two run on the whole line even when the keyword creates no
// element. The result is false only when the line has no first token.
bool Read(const std::uint8_t* data, std::size_t size) {
  // The text ends at its first zero, as the script's lines do.
  std::string line(reinterpret_cast<const char*>(data), size);
  // The constructor above takes a size and so keeps zeros inside the text; assigning from c_str()
  // is what cuts it. The four bytes A, B, zero, C become the two letters AB, and the searches and
  // sizes below then agree with what the C string readers see.
  line = line.c_str();
  std::string keyword;
  int pos = 0;
  // Nothing is created before this check, so a line without a token leaves with nothing to undo.
  if (!ReadTriggerToken(line, keyword, &pos)) return false;
  // The factory hands over a raw pointer, and the unique_ptr frees the element on each way out.
  // Null means that the keyword names no element, which is an ordinary outcome here and not a
  // failure.
  std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword.c_str()));
  if (element != nullptr) {
    // Judged by the first character alone: "-5" and "3.5" count as numbers, and so does any other
    // token that begins with a minus. Indexing position 0 is defined even for an empty
    // std::string, where it yields the zero terminator.
    const bool number = (keyword[0] >= '0' && keyword[0] <= '9') || keyword[0] == '-';
    // The added 1 steps over the single separator after the keyword. In "CHECK 2.5" the keyword is
    // found at 0 and has 5 letters, so start is 6 and the parameters are "2.5". Were the keyword
    // not found, npos plus its size plus 1 would wrap round to just its size, which the bound
    // check below still covers.
    const size_t start = line.find(keyword) + keyword.size() + 1;
    // A number is its own parameter, so the token itself is passed on. For the others the
    // comparison comes before substr, which throws when start lies beyond the end: "DELAYMS" has 7
    // letters and gives start 8, so its parameters are empty.
    const std::string parameters = number ? keyword : (start < line.size() ? line.substr(start) : std::string());
    // The cursor is built on a pointer into parameters, a named string that lives to the end of
    // this block. Passing a temporary string's c_str() instead would leave the pointer dangling
    // after this statement.
    ParamCursor cursor(parameters.c_str());
    element->ParseParams(cursor);
    // The cast is unchecked, so IsValue must be true only for classes derived from ValueLine. The
    // value is thrown away, as only the evaluation matters. Read builds no game server of its own,
    // unlike the chat scan reader, so Evaluate must cope with whatever global state it finds.
    if (element->IsValue()) static_cast<ValueLine*>(element.get())->Evaluate();
    // Comes after parsing and evaluation, so the record holds the fields as the line set them and
    // not those of a fresh element.
    RoundTrip(*element);
  }
  // The parser gets the complete line, keyword included, because a condition such as "OR
  // (GAMETIME) < 120 + 2 * 3" begins with its joining word.
  TriggerCondLine condition;
  ParseTriggerCondLine(condition, line);
  // Evaluated whatever the parser made of the text, so a TriggerCondLine must stay fit for
  // evaluation even after a line that is no condition at all.
  condition.Evaluate();
  // The cursor's own readers over the whole line.
  ParamCursor cursor(line.c_str());
  // The numbers and buffers are only places to store results and are not checked afterwards. They
  // start out set, so a reader that finds nothing and stores nothing still leaves defined values
  // behind.
  LONG number = 0;
  float real = 0.0f;
  // Both buffers must stay arrays: sizeof gives the readers their 16 bytes of room, and on a
  // pointer it would give the pointer's size instead.
  char word[16] = "";
  char quoted[16] = "";
  // The calls are chained on one cursor and run from left to right, so each starts where the one
  // before left off. The line need not fit this order; a reader that meets the wrong kind of text
  // must still leave the cursor usable for the next.
  cursor.Expect("PLAYER").ReadInt(number).ReadIntSigned(number).ReadFloat(real).ReadWord(word, sizeof word);
  cursor.ReadQuoted(quoted, sizeof quoted).ReadUnitRef(number).Expect("").ReadInt(number);
  TriggerLocation location;
  // The second ReadLocation gets the object the first has already filled, so it also covers
  // reading into a location that is not fresh.
  cursor.Expect("AT").ReadLocation(location).ReadLocation(location);
  // Trigger text is read, never refused: every line with a word counts.
  return true;
}

}  // namespace

// Read has no abort checks of its own, unlike the readers of the other two targets. A fault
// therefore shows only in the code it calls or in what surrounds the run.
VORNA_FUZZ_TARGET(trigger_line) {
  // The lambda captures data and size by reference, so it has to be called before this function
  // returns and must not be kept for later.
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_line) {
  FuzzSeeds seeds;
  // Each string becomes one seed. If the token of "RNDNUMBER MIN: 1 MAX: 6" is its first word of 9
  // letters, the parameters start at 10 and read "MIN: 1 MAX: 6".
  for (const char* line : {"-5", "3.5", "RNDNUMBER MIN: 1 MAX: 6", "CHECK 2.5", "DELAYMS", "GAMETIME",
                           "GAMETIMEEXACT", "REALTIMEEXACT", "COUNTDOWNTIMER",
                           "AND (RNDNUMBER MIN: 1 MAX: 6) >= 5", "OR (GAMETIME) < 120 + 2 * 3",
                           "PLAYER 3 TO TEAM 2 \"TEXT\" <1027-GATE GUARD> 4", "STARTWEATHERSET 1 2",
                           "CREATEENTITY OWNER: 1 TYPE: 1005 AT 'ANYWHERE' AMOUNT: 3",
                           "KILLENTITY OWNER: -1 TYPE: 0 AT 'NOWHERE' AMOUNT: 2",
                           "DELETEENTITY OWNER: 254 AT 'STARTLOCATION3' TYPE: 7 AMUONT: 1",
                           "CONTROLENTITY OWNER: 1 TYPE: 1005 FROM 'GATE' 99 TO 'ANYWHERE' DIRECTION: 90.5",
                           "CONTROLENTITYCATEGORY OWNER: 2 CATEGORY: 1 TERRAINTYPE: 2 FROM 'STARTLOCATION' 7 TO '",
                           "ATTACKENTITY OWNER: 1 TYPE: 1005 FROM 'GATE' WEAPONID: 9 TO 'FIELD'",
                           "ATTACKGROUND OWNER: 3 FROM 'A' WEAPONID: TO",
                           "SETAGGRESSION OWNER: 254 TYPE: 1005 FROM 'ANYWHERE' VALUE: 300",
                           "CONTROLUNIT TYPE: <1027-GATE GUARD> 7 TO 'PLAIN' DIRECTION: 0",
                           "PRODUCEENTITYTYPE OWNER: 1 IN: 1008 TYPE: 1005 AT 'GATE' AMOUNT: 2",
                           "BUILDLINKEDENTITY OWNER: 1 BUILDER: 1004 AT 'GATE' BUILDING: 1009 FROM 'A' TO 'B'",
                           "ATTACKUNIT OWNER: 1 TYPE: 1005 FROM 'GATE' WEAPONID: 0 TO <GUARD>",
                           "BUILDENTITY <12-WORKER> TYPE: 1009 AT 'STARTLOCATION12'",
                           "GIVEVISION PLAYER 254 AT 'GATE' DURATION: 4 SEC",
                           "GIVEVISION PLAYER -1 AT 'ANYWHERE' DURATION: 4294967 SEC",
                           "LIVEENTITYAMOUNT PLAYER 251 TYPE: 11111",
                           "LIVEENTITYCATEGORY PLAYER 1 CATEGORY: 2 TERRAINTYPE: 2"}) {
    // The 4294967 seconds in the list sit at an edge: in milliseconds they make 4294967000, just
    // under the 4294967296 where 32 unsigned bits wrap, but far above the signed limit of
    // 2147483647.
    seeds.push_back(FuzzBytesOf(line));
  }
  // The game flow, result and map boundary lines: maps and directions out
  // of range, negative and reversed boundaries.
  for (const char* line : {"SCENARIORESULT PLAYER 255 1 NOENDSCENARIOWINDOW: 1 NOENDSCENARIOSTATS: 0",
                           "ENDSCENARIO PLAYER 254 3", "MELEEENDGAME", "MELEERESOURCES", "ANTIHIDETHEFARM",
                           "AND (ENDGAME) == 1", "AND (ANTIHIDETHEFARMCOND) == 1",
                           "AND (DETECTEDDIFFICULTY SETTING IS 2) == 1", "FREEZEGAME 1", "SETMAXNUMSELECTEDUNIT 9",
                           "SETNEXTSCENARIOMAP \"..\\..\\NEXT.SCN\"", "HIGHRESOLUTIONPATHFINDER 1",
                           "ENTITIESACTIONONMAP 99 1", "SAVECAMPAIGNDATA", "LOADCAMPAIGNDATA",
                           "STARTCTFRULE CAPTURESCORE: 1 RECAPTURESCORE: 2 HOMERUNSCORE: 3 WINSCORE: 4 "
                           "PREPARETIME: 30 SEC GAMETIME: 600 SEC MAXIDLEDROP: 5 SEC FLAGTOUCHRADIUS: 3",
                           "SETMAPBOUNDARIES MAP: 0 FROM X: -10 Y: 10 TO X: 5000 Y: -40",
                           "SETMAPBOUNDARIES MAP: 9 FROM X: 50 Y: 40 TO X: 10 Y: 10",
                           "EXTENDMAPBOUNDARIESTOMAX MAP: -1",
                           "MODIFYMAPBOUNDARIES MAP: 0 DIRECTION: 7", "MODIFYMAPBOUNDARIES MAP: 0 DIRECTION: -2",
                           "SIGHTRANGEMODIFIER MAP: 0 VALUE: -3.5",
                           "SETPHYSICSMAPBOUNDARIES MAP: 3 FROM X: 1E39 Y: -2 TO X: 3 Y: 4",
                           "STARTLIGHTSET ON 0 LIGHT1 -1 LIGHT2 99 1"}) {
    // The STARTCTFRULE line is two literals joined by the compiler, and the space that ends the
    // first keeps the words apart. A comma between them would make two seeds. The 1E39 is beyond
    // the largest float, about 3.4E38.
    seeds.push_back(FuzzBytesOf(line));
  }
  // The lines that change the entities of a place, the unit attribute and
  // signal lines: missing keys, keys out of order, signed numbers where
  // none belong, names past their field.
  const std::string longName(300, 'N');
  // Every entry is wrapped in std::string because the loop deduces one element type from the
  // braces; a bare literal among them would not compile. The wrapper also lets a literal be joined
  // to longName with a plus.
  for (const std::string& line :
       {std::string("SETENTITYLEVEL OWNER: 1 TYPE: 1005 AT 'GATE' LEVEL: SET TO 3"),
        std::string("SETENTITYLEVEL OWNER: 1 TYPE: 1005 AT 'GATE' LEVEL: TO SET -3"),
        std::string("SETENTITYINVULNERABILITY OWNER: 254 TYPE: 0 AT 'ANYWHERE' INVULNERABLE: 7"),
        std::string("SETENTITYATTRIBUTE OWNER: 1 13 TYPE: 1005 AT 'GATE' 3 -2.5E3"),
        std::string("SETENTITYATTRIBUTE OWNER: 1 TYPE: AT 'GATE'"),
        std::string("SETENTITYCOLOR OWNER: 1 TYPE: 1005 AT 'GATE' COLOR: -1"),
        std::string("CHANGEOWNER FROM: -1 TO: 300 TYPE: 1008 AT 'STARTLOCATION2' DEFAULT_COLOR: 1"),
        std::string("ENTITYMORPH OWNER: 1 TYPE: 1005 AT 'GATE' TO: 99999"),
        std::string("ADDITEMTOENTITY OWNER: 1 TYPE: 1005 ITEM: 312450979 AT 'GATE'"),
        std::string("REMOVEITEMFROMENTITY OWNER: 1 ITEM: 7 TYPE: AT"),
        std::string("ACTIVATEWEAPONENTITYTYPE OWNER: 1 TYPE: 1005 AT 'GATE' WEAPONID: 99"),
        std::string("HIGHLIGHTOBJECT OWNER: 1 TYPE: 1005 AT 'GATE' NUM: 0 PUT SIGNAL: 1 BLINKING: 1"),
        std::string("HIGHLIGHTOBJECT OWNER: 1 TYPE: 1005 AT 'GATE' NUM: 2 SIGNAL: PUT 1"),
        std::string("SENDMINIMAPSIGNAL TO 255 TYPE: 9 AT 'ANYWHERE'"),
        std::string("PLAYANIMONENTITY ") + longName + " OWNER: 1 TYPE: 0 AT 'GATE' REPEAT: 2.5",
        std::string("PLAYEFFECT ") + longName + " AT 'PLAIN'",
        std::string("PLAYEFFECT"),
        std::string("AND (GETENTITYATTRIBUTE OWNER: 1 0 TYPE: 1005 AT 'GATE' 2 50) == 1"),
        std::string("AND (GETENTITYATTRIBUTE OWNER: 254 10 TYPE: 0 AT 'ANYWHERE' 9 -1) == 0"),
        std::string("AND (ENTITYTYPEATTRIBUTE OWNER: 1 0 TYPE: 1005) > 3"),
        std::string("AND (ENTITYTYPEATTRIBUTE OWNER: 1 TYPE:) > 3")}) {
    // The two PLAYEFFECT lines form a pair: with a 10-letter token, parameters start at 11, so one
    // hands the cursor 300 letters N and the other an empty string.
    seeds.push_back(FuzzBytesOf(line));
  }
  // The counting values and the two assigned amounts: levels, relations,
  // actions and groups out of range, player codes of no slot, missing
  // keys, unit references that name nobody.
  for (const char* line :
       {"AND (NUMENTITYTYPEINAREA OWNER: 1 TYPE: 1005 AT 'GATE' LEVEL: 0 1) >= 3",
        "AND (NUMENTITYTYPEINAREA OWNER: 254 TYPE: 0 AT 'ANYWHERE' LEVEL: 7 -2) == 0",
        "AND (NUMENTITYTYPEINAREA OWNER: 1 TYPE: 1005 AT 'GATE' LEVEL:) == 0",
        "AND (NUMENTITYCATEGORYINAREA OWNER: 1 CATEGORY: 1 TERRAINTYPE: 2 AT 'PLAIN') > 0",
        "AND (NUMENTITYCATEGORYINAREA OWNER: 1 CATEGORY: -4 TERRAINTYPE: 99 AT) > 0",
        "AND (NUMENTITYNOTCOMPLETED OWNER: 1 TYPE: 1008 AT 'STARTLOCATION0') == 1",
        "AND (NUMENTITYTYPEVISIBLETOPLAYER PLAYER: 1 OWNER: 2 TYPE: 1005 AT 'ANYWHERE') == 1",
        "AND (NUMENTITYFOGGEDTOPLAYER PLAYER: 300 OWNER: 2 TYPE: 1005 AT 'GATE') == 1",
        "AND (NUMENTITYSHROUDEDTOPLAYER PLAYER: 13 OWNER: 251 TYPE: AT 'GATE') == 1",
        "AND (NUMENTITYPERFORMESACTION OWNER: 1 TYPE: 1005 AT 'GATE' ACTION: 4) == 1",
        "AND (NUMENTITYPERFORMESACTION OWNER: 1 TYPE: 1005 AT 'GATE' ACTION: 99) == 1",
        "AND (NUMENTITYPERFORMESACTION OWNER: 1 TYPE: 1005 AT 'GATE' ACTION: -13) == 1",
        "AND (NUMONPRODUCEDENTITYTYPE OWNER: 1 TYPE: 0 AT 'GATE') > 2",
        "AND (NUMSELECTEDGROUPENTITY OWNER: 1 TYPE: 1005 AT 'GATE' GROUP: 12) > 0",
        "AND (NUMSELECTEDGROUPENTITY OWNER: 1 TYPE: 1005 AT 'GATE' GROUP: -2147483648) > 0",
        "AND (NUMSELECTEDSUPERGROUPENTITY OWNER: 1 TYPE: 1005 AT 'GATE') > 0",
        "AND (NUMSELECTEDENTITY PLAYER 254 TYPE: 1005 AT 'GATE') > 0",
        "AND (NUMSELECTEDENTITY PLAYER 12 TYPE: 1005 AT 'GATE') > 0",
        "AND (NUMITEMONENTITIESINAREA OWNER: 1 TYPE: 1005 ITEM: 1008 AT 'GATE') > 0",
        "AND (NUMENTITYGARRISONED OWNER: 1 IN: 1008 AT 'GATE' IS TYPE: 1005) == 6",
        "AND (NUMENTITYGARRISONED OWNER: 1 IN: AT IS) == 6",
        "AND (ISUNITINLOCATION TYPE: <500-GUARD> 'GATE') == 1",
        "AND (ISUNITINLOCATION TYPE: <NOBODY> 'GATE') == 1",
        "(CREATEENTITYAMOUNT OWNER: 1 TYPE: 1005 AT 'GATE') = 2.9",
        "(CREATEENTITYAMOUNT OWNER: 1 TYPE: 1005 AT 'GATE') = -1E39",
        "(CONTROLENTITYAMOUNT OWNER: 1 TYPE: 1005 FROM 'GATE' 5 TO 'PLAIN' DIRECTION: 90) = 0",
        "(CONTROLENTITYAMOUNT OWNER: 1 TYPE: 1005 FROM 'GATE' 77 TO DIRECTION:) = 3",
        "(NUMENTITYTYPEINAREA OWNER: 1 TYPE: 1005 AT 'GATE' LEVEL: 0 1) = 4"}) {
    // The group -2147483648 is the lowest 32-bit signed number, and its positive counterpart does
    // not fit the type. The last line puts a counting value in the assigned form that otherwise
    // belongs to the two amounts.
    seeds.push_back(FuzzBytesOf(line));
  }
  // The text, console, quest and presentation lines.
  for (const char* line : {"WRITESIMPLETEXT \"HELLO\"", "WRITETEXT X: 10 Y: 20 WIDTH: 300 HEIGHT: 40 DURATION: 7 \"T\"",
                           "EXECUTECONSOLECOMMAND \"CMDLIST %N%S\"", "WRITELANGUAGETEXT \"KEY\"",
                           "WRITELANGUAGETEXTDELAYED \"KEY\" DELAY: 4 SEC INGAMEANIM: 1",
                           "WRITELANGUAGEMESSAGEDELAYED 7 \"KEY\" DELAY: 3", "WRITELANGUAGECOUNTER \"KEY\"",
                           "MESSAGEBOX VARIABLENAME: {A} VALUE: \"T\" B1: \"A\" B2 \"B\" B3 \"C\" B4 \"D\" B5 "
                           "\"E\" B6 \"F\" B7 \"G\" B8: \"H\" B9: \"I\"",
                           "SHOWUNITPORTRAIT \"K\" DURATION: 4 SEC PORTRAIT POSITION: 260 FACE: 7 BIDLEANIM: 1 "
                           "ONLYINGAMEANIM: 0",
                           "AMIMATEUNITPORTRAIT POSITION: 1 DURATION: 700 MS", "PLAYINGAMEANIM INTRO LASTANIM: 1",
                           "INGAMEANIMSKIP 1", "HIGHLIGHTICONPOSITON AT 3 POSITION: 13",
                           "SHOWINGAMEPICTURE SUN FADEIN DURATION: 5 MS FROMCOLOR RED: 1 GREEN: 2 BLUE: 3",
                           "HIDEINGAMEPICTURE FADEOUT DURATION: 5 MS TOCOLOR RED: 1 GREEN: 2 BLUE: 3",
                           "CREATEQUEST ID: \"Q\" 2 TITLE: \"T\" DESCRIPTION: \"D\"",
                           "MODIFYQUEST QUESTNAME: \"Q\" STATUS: 2",
                           "ADDOBJECTIVE ID: \"O\" QUESTNAME: \"Q\" DESCRIPTION: \"D\"",
                           "MODIFYOBJECTIVE OBJECTIVENAME: \"O\" STATUS: 3 DESCRIPTION: \"",
                           "SHOWQUEST QUESTNAME: \"Q\"",
                           "QUESTWINDOWICONS TYPE: 1005 CATEGORY: 2 PRIORITY: 1 ACTION: 3 STATE: 0",
                           "PERFORMTRANSMISSION INGAME: 0 SOUND: 4 SHOWUNITPORTRAIT: 1005 TEXT: \"K\" DURATION: 2500 "
                           "MS LAST: 1 NARRATOR: 0"}) {
    // The percent signs of the console line are plain text only as long as the text is not used as
    // a printf format. The MODIFYOBJECTIVE line ends on an opening quote, so the end of the text
    // has to stop the reader.
    seeds.push_back(FuzzBytesOf(line));
  }
  // The lines on named units, the entity groups and the type switches:
  // numbers without names, names without numbers, references left open,
  // names past their field.
  for (const std::string& line :
       {std::string("SENDMINIMAPSIGNALUNIT TO 255 TYPE: 2 FROM <7-GUARD>"),
        std::string("SET2WAYTELEPORT FROM: <20-EAST> TO: <21-WEST>"), std::string("SET1WAYTELEPORT FROM: <20 TO: <"),
        std::string("PLAYEFFECTONENTITIES ") + longName + " TYPE: <7>", std::string("ADDTRAPENTITY TYPE: <-3-X>"),
        std::string("CREATEBOULDERTRAP TYPE: <7-GUARD>"), std::string("CREATEPOISONTRAP TYPE:"),
        std::string("FORCEUNITPLAYANIMATION TYPE: <7-GUARD> ANIMATIONNAME: \"") + longName + "\"",
        std::string("SETUNITCOLOR TYPE: <7-GUARD> COLOR: -1"), std::string("ENABLEGARRISON TYPE: <20-GATE> 0"),
        std::string("ACTIVATEWEAPON TYPE: <7-GUARD> WEAPONID: 99"), std::string("CHANGEUNITOWNER TYPE: <7> TO: 300"),
        std::string("PRODUCEENTITY <20-GATE> TYPE: 1005 AMOUNT: 3"), std::string("LINKENTITY UNIT1: <7> UNIT2: <8>"),
        std::string("LINKENTITY2 UNIT1: <7> UNIT2: <8> WEAPONID: 1"),
        std::string("ADDITEMTOUNIT TYPE: <7-GUARD> ITEM: 312450979"),
        std::string("REMOVEITEMFROMUNIT TYPE: <7-GUARD> ITEM: 1011"), std::string("ACTIVATEUNIT OBJ: <7-GUARD> 1"),
        std::string("UNITMORPH TYPE: <7-GUARD> TO: 1006"), std::string("GATE TYPE: <20-GATE> 4"),
        std::string("CREATEUNIT OWNER: 254 TYPE: 1006 ON <7-GUARD> POS"),
        std::string("VISIONTOENTITY OWNER: 254 TYPE: <7-GUARD> 1"),
        std::string("SAVEUNIT ID: \"") + longName + "\" TYPE: <7>", std::string("ENTITYLIGHT TYPE: <7-GUARD> 1"),
        std::string("AND (INGAMEANIMISFINISHED ") + longName + ") == 1",
        std::string("AND (ISITEMONENTITY TYPE: <7-GUARD> ITEM: 1011) == 1"),
        std::string("AND (NUMENTITYNEAR OBJ: <7-GUARD> OWNER: 251 TYPE: 1005 RADIUS: 1E39) > 2"),
        std::string("AND (UNITATTRIBUTE TYPE: <7-GUARD> 7) >= 3"), std::string("AND (UNITISDEAD TYPE: <GUARD>) == 1"),
        std::string("AND (UNITISBUILTUP TYPE: <20-GATE>) == 1"),
        std::string("AND (UNITISGARRISONED IN: <20-GATE> IS TYPE: <7-GUARD>) == 1"),
        std::string("AND (QUESTSTATUS QUESTNAME: \"Q\" IS 2) == 1"),
        std::string("AND (OBJECTIVESTATUS OBJECTIVENAME: \"") + longName + "\" IS 1) == 0",
        std::string("AND (TRANSMISSIONISINPROGRESS) == 0"),
        std::string("SAVEENTITYGROUP ID: \"GUARDS\" OWNER: 1 TYPE: 1005 AT 'GATE' AMOUNT: 0 BAPPEND: 1"),
        std::string("SAVEENTITYGROUP ID: \"") + longName + "\" OWNER: 254 TYPE: AT",
        std::string("LOADENTITYGROUP \"GUARDS\" TO 'FIELD'"), std::string("LOADENTITYGROUP TO"),
        std::string("LOADUNIT \"HERO\" TO 'ANYWHERE'"),
        std::string("COPYENTITYGROUP SOURCE: \"GUARDS\" DEST: \"") + longName + "\"",
        std::string("ENTITYAVAILABLE OWNER: 251 TYPE: 1009 0"),
        std::string("AUTOCAST OWNER: 1 TYPE: 1005 WEAPONID: 0 1"),
        std::string("WEAPON OWNER: 254 TYPE: 7777 WEAPONID: -1 0"), std::string("RESEARCH OWNER: 1 TYPE: 1011 2")}) {
    // In <-3-X> the minus is both sign and separator, so splitting at the first one would find no
    // number before it. In "<20 TO: <" the first reference never closes and the second has nothing
    // after its bracket.
    seeds.push_back(FuzzBytesOf(line));
  }
  // The computer players' lines: keys out of order, every-player codes,
  // lists without their bracketed words, names past their 512 bytes.
  const std::string longJob(600, 'J');
  // The 300 letters of longName would still fit a field of 512 bytes; the 600 of longJob do not.
  for (const std::string& line :
       {std::string("ADDAIARMYCOMPOSITION TYPE: 1005 NUM: 4 RATIO: 0.5"),
        std::string("SETAIARMYCOMPOSITION MAXRESOURCEVALUE 1E39 PRIORITY -2"),
        std::string("ADDAIDEFENDLOCATION 'GATE' WAITTIME: 100 MS"), std::string("ADDAIATTACKLOCATION WAITTIME: MS"),
        std::string("ADDAIPATROLLOCATION 'ANYWHERE' WAITTIME: 5 MS HOLD: 7"),
        std::string("ADDAIPATROLLOCATION2 'STARTLOCATION3' WAITTIME: -5 MS HOLD: 1"),
        std::string("ADDAIPATROLLOCATION3 HOLD: 1 WAITTIME: 5"),
        std::string("ASSIGNCAMPAIGNAI1 TO PLAYER 1 2 PRODUCESTYLE: 300 SECFIRSTRES: 1 SECRESWAIT: 2 "
                    "SECATTACKINTERVALL: 3 DWARMYSTRENGTH: 4 SECRESBASEL2: 5 SECRESBASEL3: 6"),
        std::string("ASSIGNCAMPAIGNAI2 TO PLAYER -2 NATION: 3"),
        std::string("SETAIMILITARYUNITRATIO PLAYER 254 TYPE 1005 RATIO: 0.25"),
        std::string("SETAIMINRESEARCHTIME PLAYER 1 TYPE 1011 TIME: 2 MIN 30 SEC"),
        std::string("SETAIATTACKPARAMETERS PLAYER 1 FIRSTATTACKTIME: 2147483647 MIN 30 SEC ATTACKINTERVAL 1 MIN 0 "
                    "SEC ARMYRESOURCESTRENGTH 300 ARMYRESOURCESTRENGTHMODIFY 1.5"),
        std::string("MAINTAINBASE PLAYER 1 'GATE' NUMTOWER: 2 NUMMAXGOLDWORKER: 999 NUMMAXWOODWORKER: 0 "
                    "NUMMAXGEMWORKER: 5 ID: BASE"),
        std::string("MAINTAINDEFENDARMY PLAYER 1 'GATE' [AIARMYCOMPOSITIONLIST] DEFEND: [AIDEFENDLOCATIONLIST] ID: ") +
            longJob,
        std::string("MAINTAINPATROLARMY PLAYER -5 'FIELD' PATROL [AILOCATIONLIST] [AIARMYCOMPOSITIONLIST] "
                    "BTRANSPORT: 1 ID: PATROL"),
        std::string("MAINTAINATTACKARMY PLAYER 1 'GATE' [AIARMYCOMPOSITIONLIST] DEFEND: [AIDEFENDLOCATIONLIST] "
                    "ATTACK: [AIATTACKLOCATIONLIST] ATTACKTIMEINTERVAL: 90 SEC FRESOURCEADD: 2.5 BTRANSPORT: 1 "
                    "BTRANSPORT2: 0 BDIMENSIONGATE: 1 ID: ATTACK"),
        std::string("MAINTAINATTACKARMY PLAYER 1 ID: ATTACK"),
        std::string("MAINTAINPROTECTARMY PLAYER 1 'GATE' [AIARMYCOMPOSITIONLIST] PROTECT: 'FIELD' RADIUS: 4 ID: P"),
        std::string("AIBUILDENTITY PLAYER 1 TYPE: 1009 AT 'GATE'"),
        std::string("MAINTAINHEADROOMBASE PLAYER 1 AT 'GATE' AMOUNT: 3 ID: ROOM"),
        std::string("DESTRUCTAITRIGGER PLAYER 1 VARIABLENAME: ") + longJob,
        std::string("AISETPROTECTGROUP ID: P PLAYER 1 'GATE'"),
        std::string("AISETPROTECTORGROUP PLAYER 1 'GATE' ID: P")}) {
    // The 2147483647 minutes in SETAIATTACKPARAMETERS fit a signed 32-bit number, but as seconds
    // they make 128849018820, which does not. A unit conversion has to allow for that.
    seeds.push_back(FuzzBytesOf(line));
  }
  // The camera, selection, sound and transmission marker lines: codes for
  // every player, missing keys, names past their field, references left
  // open and sounds outside the table.
  for (const std::string& line :
       {std::string("SELECTUNIT FOR PLAYER 1 TYPE: 1005 AT 'GATE'"), std::string("SELECTUNIT FOR PLAYER 254 TYPE:"),
        std::string("MOVECAMERATOPOSITION 'PLAIN' TIME: 300 MS"), std::string("MOVECAMERATOPOSITION TIME:"),
        std::string("MOVECAMERA FOR PLAYER 1 TO 'GATE' TIME: 2000 MS BREAKABLE: 0"),
        std::string("MOVECAMERA FOR PLAYER 255 TO TIME: -5 MS BREAKABLE:"),
        std::string("ZOOMCAMERA FOR PLAYER 0 TO 1E39 TIME: 100 MS BREAKABLE: 1"),
        std::string("SETCAMERA FOR PLAYER 0 TO \"") + longName + "\" DURATION: 1500",
        std::string("SETCAMERA FOR PLAYER 251 TO \"TOWER\" DURATION:"),
        std::string("SETCAMERAFOV FOR PLAYER 0 FOV: -45 TIME: 200 MS BREAKABLE: 0"),
        std::string("SETCAMERAIDLE FOR PLAYER 254 IDLE: 1"), std::string("CAMERALOCK 1"),
        std::string("RESETCAMERA FOR PLAYER 0 TO DEFAULT"), std::string("CAMERAFOLLOWSUNIT <7-GUARD> TIME: 3000 MS BREAKABLE: 0"),
        std::string("CAMERAFOLLOWSUNIT < TIME: BREAKABLE:"),
        std::string("CAMERAFOLLOWSENTITY OWNER: 254 TYPE: 1005 IN 'GATE' TIME: 0 MS BREAKABLE: 1"),
        std::string("DISABLEFOLLOWCAMERA"), std::string("PLAYSOUND 5 INGAMEANIM: 1"), std::string("PLAYSOUND INGAMEANIM:"),
        std::string("PLAYSOUND3D 5 'GATE' INGAMEANIM: 0"), std::string("PLAYSOUNDFROMLOCATION SOUND: 5 AT: 'PLAIN' INGAMEANIM: 0"),
        std::string("PLAYSOUNDFROMUNIT SOUND: 5 FROM: <7-GUARD> INGAMEANIM: 0"),
        std::string("PLAYSOUNDFROMOFFSET SOUND: 99999 FROM 250 MS INGAMEANIM: 1"),
        std::string("STOPSOUND SOUND: 5 IMMEDIATELY: 0 INGAMEANIM: 1"),
        std::string("SETSOUNDVOLUME SOUND: 5 VOLUME: 140 % INGAMEANIM: 0"), std::string("SETSOUNDVOLUME SOUND: 5 INGAMEANIM: 0"),
        std::string("ATTACHSOUND SOUND: 5 TO <7-GUARD> INGAMEANIM: 0"), std::string("MOVESOUND SOUND: 5 TO 'GATE' INGAMEANIM: 0"),
        std::string("RESUMESOUND SOUND: 5 INGAMEANIM: 1"), std::string("RESETSOUND SOUND: -5 INGAMEANIM: 1"),
        std::string("SETCHANNELVOLUME CHANNEL: 3 VOLUME: 50 % INGAMEANIM: 1"),
        std::string("RESETCHANNELVOLUME CHANNEL: 99 INGAMEANIM: 1"), std::string("INGAMECHANNELVOLUME 1"),
        std::string("TRANSMISSIONVISION AT 'GATE' DURATION: 0 SEC"), std::string("TRANSMISSIONVISION AT DURATION:"),
        std::string("TRANSMISSIONSIGNALFROM <7-GUARD> AND OWNER: 254 TYPE: 1005 IN 'GATE' 3"),
        std::string("TRANSMISSIONHIGHLIGHT <7-GUARD> AND OWNER: 1 TYPE: 1005 IN 'GATE' NUM: 2"),
        std::string("TRANSMISSIONHIGHLIGHT < AND OWNER: TYPE: IN NUM:"), std::string("TRANSMISSIONDELAY AFTER: 1000 MS"),
        std::string("PERFORMTRANSMISSION INGAME: 1 SOUND: 99999 SHOWUNITPORTRAIT: 1005 TEXT: \"K\" DURATION: 0 "
                    "MS LAST: 1 NARRATOR: 1")}) {
    // PERFORMTRANSMISSION appears here a second time, now with INGAME at 1, a duration of 0 and a
    // sound of 99999, to go with the ordinary values in the presentation lines above.
    seeds.push_back(FuzzBytesOf(line));
  }
  // Every string above holds at least one word, so none of the seeds stands for the wordless line
  // that Read turns away.
  return seeds;
}
