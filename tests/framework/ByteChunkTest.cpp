/*
 * Writes numbers into a ByteChunk and reads them back, pinning the byte order and the rule that a
 * Get returns the position after the value, or -1 when it fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/ByteChunk.h"

TEST(ByteChunk, DoublesAndIntsAreLittleEndianWhateverTheMachine) {
  ByteChunk chunk;
  chunk.PutDouble(1.0);
  chunk.PutDouble(10.0);
  chunk.PutInt32(2);
  chunk.PutInt32(-1);
  ASSERT_EQ(chunk.Size(), 24);
  // 1.0 is 0x3FF0000000000000 and 10.0 is 0x4024000000000000, so their high bytes come last; -1 is
  // four 0xFF bytes.
  const uint8_t expected[24] = {0, 0, 0,    0,    0, 0, 0xF0, 0x3F, 0,    0,    0,    0,
                                0, 0, 0x24, 0x40, 2, 0, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(chunk.Data()[i], expected[i]) << "byte " << i;

  double a = 0, b = 0;
  int32_t c = 0, d = 0;
  EXPECT_EQ(chunk.GetDouble(a, 0), 8);
  EXPECT_EQ(chunk.GetDouble(b, 8), 16);
  EXPECT_EQ(chunk.GetInt32(c, 16), 20);
  EXPECT_EQ(chunk.GetInt32(d, 20), 24);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 10.0);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(d, -1);
}

TEST(ByteChunk, ReadsPastTheEndFailAndLeaveTheValue) {
  ByteChunk chunk;
  chunk.PutDouble(-2.0);
  double v = 7.0;
  int32_t i = 7;
  EXPECT_EQ(chunk.GetDouble(v, 1), -1);
  EXPECT_EQ(chunk.GetDouble(v, -1), -1);
  EXPECT_EQ(chunk.GetDouble(v, 100), -1);
  // An int at 6 would need bytes 6 to 9 of a chunk of 8; at 4 it ends exactly at the end and
  // succeeds.
  EXPECT_EQ(chunk.GetInt32(i, 6), -1);
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(chunk.GetInt32(i, 4), 8);
}

TEST(ByteChunk, NaNAndInfinityKeepTheirBits) {
  ByteChunk chunk;
  chunk.PutDouble(std::nan(""));
  chunk.PutDouble(-INFINITY);
  double a = 0, b = 0;
  chunk.GetDouble(a, 0);
  chunk.GetDouble(b, 8);
  EXPECT_TRUE(std::isnan(a));
  EXPECT_EQ(b, -INFINITY);
}
