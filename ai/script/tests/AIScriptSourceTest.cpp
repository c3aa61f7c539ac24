// The developers' source writer: the generated text for a script, pinned by
// a golden text written by hand from the list of its lines, and the include
// writer's once-only rule.
#include <gtest/gtest.h>

#include <string>

#include "ai/script/AIScriptSource.h"
#include "core/errors/ResultCodes.h"

namespace {

// The order of the lines matters to the preprocessor. The class header comes before the #define
// lines, so the macros cannot rewrite anything in it, and the type library and the script come
// after them, so a plain GetRandom(...) there turns into g_pScript->GetRandom(...). Orc1Main is
// declared ahead of Think, which calls it before the script's own text is reached.
const char* const kOrc1Golden =
    "#define DAIServerScriptAddress ((CAIClientScript*)AI_SCRIPT_OBJECT)\n"
    "#include \"D:\\Vorna\\Data\\Ai\\Temp\\AIClientScript.h\"\n"
    "void Orc1Main();\n"
    "void CAIClientScript::Think () { Orc1Main(); }\n"
    "#define TimePast g_pScript->TimePast\n"
    "#define BuildEntity g_pScript->BuildEntity\n"
    "#define ProduceEntity g_pScript->ProduceEntity\n"
    "#define SetResourceHarvestRatio g_pScript->SetResourceHarvestRatio\n"
    "#define SetMilitary1Tactics g_pScript->SetMilitary1Tactics\n"
    "#define SetExp1Tactics g_pScript->SetExp1Tactics\n"
    "#define GetNumEntity g_pScript->GetNumEntity\n"
    "#define GetNumEntityCompleted g_pScript->GetNumEntityCompleted\n"
    "#define GetNumEntityComeToBorn g_pScript->GetNumEntityComeToBorn\n"
    "#define IsResearched g_pScript->IsResearched\n"
    "#define IsUnderResearch g_pScript->IsUnderResearch\n"
    "#define CanProduceByTechTree g_pScript->CanProduceByTechTree\n"
    "#define HasProducer g_pScript->HasProducer\n"
    "#define HasFreeProducer g_pScript->HasFreeProducer\n"
    "#define HasEnoughtResourceToProduce g_pScript->HasEnoughtResourceToProduce\n"
    "#define HasEnoughtResourceToBuild g_pScript->HasEnoughtResourceToBuild\n"
    "#define GetNumFreeHeadroom g_pScript->GetNumFreeHeadroom\n"
    "#define GetSupportedHeadroom g_pScript->GetSupportedHeadroom\n"
    "#define GetNumUsedHeadroom g_pScript->GetNumUsedHeadroom\n"
    "#define GetNumMaxHeadroom g_pScript->GetNumMaxHeadroom\n"
    "#define GetFrameNum g_pScript->GetFrameNum\n"
    "#define GetPlayerId g_pScript->GetPlayerId\n"
    "#define GetNationId g_pScript->GetNationId\n"
    "#define GetEnemyNationId g_pScript->GetEnemyNationId\n"
    "#define GetRandom g_pScript->GetRandom\n"
    "#define GetResourceAmount g_pScript->GetResourceAmount\n"
    "#define AIDebugMessage g_pScript->AIDebugMessage\n"
    "#define BaseQuery_Ini g_pScript->BaseQuery_Ini\n"
    "#define BaseQuery_GetNext g_pScript->BaseQuery_GetNext\n"
    "#include \"D:\\Vorna\\Data\\Ai\\EntityTypes.ailib\"\n"
    "#include \"D:\\Vorna\\Data\\Ai\\Orc1.aiscript\"\n";

TEST(AIScriptSource, TheSourceOfOrc1ForPlayer2MatchesTheGoldenText) {
  std::string text;
  // The root folder is passed with its closing backslash, because the golden paths are the root
  // followed directly by Ai. ASSERT ends the test on a failure, as comparing the text would then
  // tell nothing more.
  ASSERT_EQ(AIWriteScriptSource("D:\\Vorna\\Data\\", "Orc1", &text), XXX_OK);
  EXPECT_EQ(text, kOrc1Golden);
  // The player number goes into the file name only; the text above is made without it.
  EXPECT_EQ(AIScriptSourceFileName(2), "Player2.cpp");
}

TEST(AIScriptSource, ANameThatIsNoScriptNameIsRefusedAndWritesNothing) {
  std::string text = "kept";
  for (const char* bad : {"../x", "a b", "", "Orc1.aiscript"})
    EXPECT_EQ(AIWriteScriptSource("", bad, &text), XXX_E_BADFORMAT) << bad;
  // Plain letters are not enough for a valid name: 64 of them are refused for their length.
  EXPECT_EQ(AIWriteScriptSource("", std::string(64, 'a').c_str(), &text), XXX_E_BADFORMAT);
  EXPECT_EQ(text, "kept");
  // The script's own include "<name>.aiscript" holds at most 63
  // characters: the longest name the writer takes has 54.
  EXPECT_EQ(AIWriteScriptSource("", std::string(55, 'a').c_str(), &text), XXX_E_BADFORMAT);
  EXPECT_EQ(text, "kept");
  // With the 9 characters of .aiscript, 54 letters make exactly 63, where the 55 above made 64.
  ASSERT_EQ(AIWriteScriptSource("", std::string(54, 'a').c_str(), &text), XXX_OK);
  EXPECT_NE(text.find("#include \"Ai\\" + std::string(54, 'a') + ".aiscript\"\n"), std::string::npos);
}

TEST(AIScriptSource, ANameIncludedTwiceIsWrittenOnce) {
  std::string text;
  CAIScriptIncludeWriter writer("", &text);
  EXPECT_EQ(writer.AddInclude("Attack"), XXX_OK);
  EXPECT_EQ(writer.AddInclude("Lib.ailib"), XXX_OK);
  // A repeat counts as success and adds no line, so a caller need not track what it has included.
  EXPECT_EQ(writer.AddInclude("Attack"), XXX_OK);
  // Names differing in case are two names.
  EXPECT_EQ(writer.AddInclude("attack"), XXX_OK);
  EXPECT_EQ(writer.AddInclude("..\\x"), XXX_E_BADFORMAT);
  // Five calls leave three lines, in the order of first use: the repeat and the refused path add
  // nothing. A name without an extension lands under Ai\Temp, the .ailib name directly under Ai.
  EXPECT_EQ(text,
            "#include \"Ai\\Temp\\Attack\"\n"
            "#include \"Ai\\Lib.ailib\"\n"
            "#include \"Ai\\Temp\\attack\"\n");
}

}  // namespace
