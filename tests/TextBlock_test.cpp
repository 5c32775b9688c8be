#include "rtl/TextBlock.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(TextBlock, GrowthKeepsContent) {
  rtl::TextBlock block;
  std::string expected;
  EXPECT_TRUE(block.Empty());
  EXPECT_EQ(block.View(), "");
  // Single bytes and runs of every length, across many regrowths.
  for (int i = 0; i < 3000; ++i) {
    const char c = static_cast<char>(i % 251);
    block.Append(c);
    expected += c;
    const std::string run(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
    block.Append(run);
    expected += run;
  }
  EXPECT_EQ(block.Size(), expected.size());
  EXPECT_EQ(block.Str(), expected);

  // One append far larger than the block.
  const std::string big(100000, 'z');
  block.Append(big);
  expected += big;
  EXPECT_EQ(block.Str(), expected);
}

TEST(TextBlock, ReserveAndCommit) {
  rtl::TextBlock block("ab");
  char* room = block.Reserve(1000);
  room[0] = 'c';
  room[1] = 'd';
  block.Commit(2);
  EXPECT_EQ(block.Str(), "abcd");
}

TEST(TextBlock, Move) {
  rtl::TextBlock source("entries");
  rtl::TextBlock moved(std::move(source));
  EXPECT_EQ(moved.Str(), "entries");
  EXPECT_TRUE(source.Empty());  // NOLINT(bugprone-use-after-move): a moved-from block is empty
  source.Append("again");       // and still usable
  EXPECT_EQ(source.Str(), "again");

  rtl::TextBlock target("old text");
  target = std::move(moved);
  EXPECT_EQ(target.Str(), "entries");
  EXPECT_TRUE(moved.Empty());  // NOLINT(bugprone-use-after-move)
  target.Append('!');
  EXPECT_EQ(target.Str(), "entries!");
}

TEST(TextBlock, TruncateAndClear) {
  rtl::TextBlock block("first second");
  block.Truncate(5);
  EXPECT_EQ(block.Str(), "first");
  block.Append(" third");
  EXPECT_EQ(block.Str(), "first third");
  block.Truncate(0);
  EXPECT_TRUE(block.Empty());
  block.Append("x");
  block.Clear();
  EXPECT_EQ(block.Size(), 0u);
  block.Append(std::string_view("a\0b", 3));
  EXPECT_EQ(block.Str(), std::string("a\0b", 3));
}

TEST(TextBlock, ImpossibleSizeIsOutOfMemory) {
  // A request whose size cannot be represented must not wrap around into a
  // small allocation; the block stays as it was.
  rtl::TextBlock block("keep");
  EXPECT_THROW(block.Reserve(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
  EXPECT_THROW(block.Reserve(std::numeric_limits<std::size_t>::max() - 2), std::bad_alloc);
  EXPECT_EQ(block.Str(), "keep");
}

// A drain that keeps what it is given, piece by piece.
struct KeptDrain final : rtl::TextBlock::Drain {
  void Take(std::string_view bytes) noexcept override { pieces.emplace_back(bytes); }
  std::string All() const {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
  }
  std::vector<std::string> pieces;
};

TEST(TextBlock, DrainGetsEveryByteInOrderAndTheBlockStaysSmall) {
  constexpr std::size_t kLimit = 4096;
  // Appends of every kind: single bytes, runs around the limit, one far
  // above it, and reserved room that is committed in part.
  for (const std::size_t step : {1u, 7u, 1000u, 4095u, 4096u, 4097u, 20000u}) {
    rtl::TextBlock block;
    KeptDrain drain;
    block.DrainInto(&drain, kLimit);
    std::string expected;
    for (int i = 0; i < 200; ++i) {
      const std::string run(step, static_cast<char>('a' + i % 26));
      if (i % 3 == 2) {
        char* room = block.Reserve(run.size() + 10);
        run.copy(room, run.size());
        block.Commit(run.size());
      } else {
        block.Append(run);
      }
      expected += run;
      // Only a single append larger than the limit takes the block past it.
      EXPECT_LE(block.Size(), std::max(kLimit, step)) << "step " << step;
    }
    EXPECT_EQ(drain.All() + block.Str(), expected) << "step " << step;
    EXPECT_EQ(block.Drained(), drain.All().size());
    for (const std::string& piece : drain.pieces) EXPECT_FALSE(piece.empty());
    if (step * 200 > kLimit) {
      EXPECT_GT(drain.pieces.size(), 1u) << "step " << step;
    }

    block.DrainNow();
    EXPECT_TRUE(block.Empty());
    EXPECT_EQ(drain.All(), expected);
    EXPECT_EQ(block.Drained(), expected.size());
  }
}

TEST(TextBlock, NoDrainAfterItIsTakenAway) {
  rtl::TextBlock block;
  KeptDrain drain;
  block.DrainInto(&drain, 16);
  block.Append(std::string(40, 'x'));
  block.Append(std::string(10, 'y'));
  const std::size_t drained = drain.All().size();
  EXPECT_EQ(drained, 40u);
  block.DrainInto(nullptr, 0);
  block.Append(std::string(100, 'z'));
  block.DrainNow();
  EXPECT_EQ(drain.All().size(), drained);
  EXPECT_EQ(block.Str(), std::string(10, 'y') + std::string(100, 'z'));
}

}  // namespace
