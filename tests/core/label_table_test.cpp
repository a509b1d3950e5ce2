// The label table: which lines define labels, where a jump lands, duplicates and limits, the passed-label log.
#include "core/label_table.h"

#include <gtest/gtest.h>

#include "tests/core/in_process_engine.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

TEST(BuildLabelTable, IndexesLabelsAtLineStartsOnly) {
    InProcessEngine engine;
    const std::string script = "*define\ngame\n  *Start  \nabc *notalabel\n\t*two mov\n*9x\n";
    engine.SetScript(script);
    BuildLabelTable(engine.state());
    const LabelTable& labels = engine.state().labels;
    ASSERT_EQ(labels.Count(), 4);
    EXPECT_EQ(labels.At(0).name, "define");
    EXPECT_EQ(labels.At(0).position, int32_t(script.find("game")));  // after the line feed that follows the name directly
    EXPECT_EQ(labels.At(1).name, "start");
    EXPECT_EQ(labels.At(1).position, int32_t(script.find("abc")));  // blanks and the line feed after the name are skipped
    EXPECT_EQ(labels.At(2).name, "two");
    EXPECT_EQ(labels.At(2).position, int32_t(script.find("mov")));  // a command on the label's line: the label stands at the command
    EXPECT_EQ(labels.At(3).name, "");      // a name may not begin with a digit
    EXPECT_EQ(labels.Find("notalabel"), -1);
}

TEST(BuildLabelTable, ReportsLabelsDifferingOnlyInCase) {
    InProcessEngine engine;
    engine.SetScript("*Start\n*start\n");
    EXPECT_TRUE(engine.FailsWithError([&] { BuildLabelTable(engine.state()); }));
    EXPECT_EQ(engine.ErrorCaption(), "エラー");
    EXPECT_EQ(engine.ErrorMessage(), "ラベル*startの多重定義です。");
}

TEST(BuildLabelTable, AcceptsTenThousandLabelsAndRejectsOneMore) {
    std::string script;
    for (int i = 0; i < kMaxLabels; ++i) script += "*l" + std::to_string(i) + "\n";
    InProcessEngine engine;
    engine.SetScript(script);
    BuildLabelTable(engine.state());
    EXPECT_EQ(engine.state().labels.Count(), kMaxLabels);
    engine.SetScript(script + "*extra\n");
    EXPECT_TRUE(engine.FailsWithError([&] { BuildLabelTable(engine.state()); }));
    EXPECT_EQ(engine.ErrorMessage(), "ラベルが5000を超えました。");
}

TEST(JumpToLabel, LandsAtTheLabelAndRecordsIt) {
    InProcessEngine engine;
    engine.SetScript("*define\ngame\n*start\nend\n");
    BuildLabelTable(engine.state());
    EXPECT_FALSE(LabelPassed(engine.state(), "start"));
    JumpToLabel(engine.state(), "START");
    EXPECT_EQ(engine.state().scriptPos, 20);
    EXPECT_TRUE(LabelPassed(engine.state(), "Start"));
    EXPECT_EQ(engine.state().labelLog.At(0), "START");
}

// A label already recorded is not recorded again; once the log was cleared, the next jump records it anew.
TEST(JumpToLabel, RecordsTheLabelAgainAfterTheLogWasCleared) {
    InProcessEngine engine;
    engine.SetScript("*define\ngame\n*start\nend\n");
    EngineState& s = engine.state();
    BuildLabelTable(s);
    JumpToLabel(s, "start");
    JumpToLabelNumber(s, s.labels.Find("start"));
    EXPECT_EQ(s.labelLog.Count(), 1);
    s.labelLog.Clear();
    JumpToLabelNumber(s, s.labels.Find("start"));
    EXPECT_TRUE(LabelPassed(s, "start"));
    s.labelLog.Clear();
    JumpToLabel(s, "Start");
    EXPECT_TRUE(LabelPassed(s, "start"));
    EXPECT_EQ(s.labelLog.Count(), 1);
}

TEST(JumpToLabel, ReportsAMissingLabelWithTheNameAsGiven) {
    InProcessEngine engine;
    engine.SetScript("*define\n");
    BuildLabelTable(engine.state());
    EXPECT_TRUE(engine.FailsWithError([&] { JumpToLabel(engine.state(), "Nowhere"); }));
    EXPECT_EQ(engine.ErrorCaption(), "ラベルエラー");
    EXPECT_EQ(engine.ErrorMessage(), "ラベル*Nowhereは存在しません");
}

TEST(NameLog, NormalisesCaseAndSlashesAndKeepsEachNameOnce) {
    NameLog log;
    log.Add("bg/Title.bmp");
    log.Add("BG\\TITLE.BMP");
    EXPECT_EQ(log.Count(), 1);
    EXPECT_EQ(log.At(0), "BG\\TITLE.BMP");
    EXPECT_TRUE(log.Contains("bg/title.bmp"));
    // The second byte of a two-byte character is kept as it is (0x5C here is part of the character).
    log.Add("\x83\x5C" "a");
    EXPECT_TRUE(log.Contains("\x83\x5C" "A"));
    EXPECT_EQ(log.At(1), "\x83\x5C" "A");
}

}  // namespace
}  // namespace vantrelle
