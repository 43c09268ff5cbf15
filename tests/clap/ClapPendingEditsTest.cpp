// The editor's edits as the host hears of them: gestures around the last value, in the order
// they happened, however the edits fall between two reports, and nothing lost to a full list.
#include <gtest/gtest.h>

#include "ClapRig.h"
#include "host/clap/ClapPendingEdits.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

struct PendingEditsTest : ::testing::Test {
  OrtelStereoCompressor plug;
  claphost::PendingEdits changes{ParamCount};
  claprig::OutputEvents out;

  std::vector<std::string> Report() {
    changes.Report(plug, *out.Get());
    return out.Take();
  }
};

using Events = std::vector<std::string>;

TEST_F(PendingEditsTest, AGestureBetweenTwoReportsGoesOutWhole) {
  EXPECT_FALSE(changes.Pending());
  changes.Begin(ParamAttackCh1);
  plug.GetParam(ParamAttackCh1)->Set(20.0);
  changes.Changed(ParamAttackCh1);
  changes.Changed(ParamAttackCh1);
  changes.End(ParamAttackCh1);
  EXPECT_TRUE(changes.Pending());
  EXPECT_EQ(Report(), (Events{"begin 4", "value 4", "end 4"}));
  EXPECT_EQ(out.notLive, 0);  // a person's edits, as they happen
  EXPECT_EQ(out.values[ParamAttackCh1], 20.0);
  EXPECT_FALSE(changes.Pending());
  EXPECT_TRUE(Report().empty());
}

TEST_F(PendingEditsTest, AGestureAcrossReportsIsBegunAndEndedOnce) {
  changes.Begin(ParamRatioCh1);
  changes.Changed(ParamRatioCh1);
  EXPECT_EQ(Report(), (Events{"begin 7", "value 7"}));
  changes.Changed(ParamRatioCh1);
  EXPECT_EQ(Report(), (Events{"value 7"}));
  changes.End(ParamRatioCh1);
  EXPECT_EQ(Report(), (Events{"end 7"}));
}

// A release and a new press before the next report: the host's gesture ends with the value, the
// new one begins with it too. Two gestures that both fall between reports are one to the host.
TEST_F(PendingEditsTest, ANewGestureBegunBeforeTheReportOfTheLastOnesEndBeginsAfterIt) {
  changes.Begin(ParamDryWet);
  changes.Changed(ParamDryWet);
  EXPECT_EQ(Report(), (Events{"begin 16", "value 16"}));
  changes.End(ParamDryWet);
  changes.Begin(ParamDryWet);
  changes.Changed(ParamDryWet);
  EXPECT_EQ(Report(), (Events{"value 16", "end 16", "begin 16", "value 16"}));
  changes.End(ParamDryWet);
  changes.Begin(ParamDryWet);
  changes.End(ParamDryWet);
  EXPECT_EQ(Report(), (Events{"end 16", "begin 16", "end 16"}));

  changes.Begin(ParamSoftnessCh1);
  changes.Changed(ParamSoftnessCh1);
  changes.End(ParamSoftnessCh1);
  changes.Begin(ParamSoftnessCh1);
  EXPECT_EQ(Report(), (Events{"begin 8", "value 8"}));
  changes.End(ParamSoftnessCh1);
  EXPECT_EQ(Report(), (Events{"end 8"}));
}

TEST_F(PendingEditsTest, WhatAFullListRefusesGoesOutWithTheNextReport) {
  changes.Begin(ParamMiddleSide);
  changes.Changed(ParamMiddleSide);
  changes.End(ParamMiddleSide);
  changes.Begin(ParamThresholdCh2);
  out.refuse = true;
  EXPECT_TRUE(Report().empty());
  EXPECT_TRUE(changes.Pending());
  out.refuse = false;
  EXPECT_EQ(Report(), (Events{"begin 0", "value 0", "end 0", "begin 12"}));
  changes.End(ParamThresholdCh2);
  EXPECT_EQ(Report(), (Events{"end 12"}));
}

TEST_F(PendingEditsTest, IndicesThatNameNoParameterAreIgnored) {
  changes.Begin(-1);
  changes.Changed(ParamCount);
  EXPECT_FALSE(changes.Pending());
}

}  // namespace
