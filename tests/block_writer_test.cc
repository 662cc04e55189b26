#include "block_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "dot_writer.h"
#include "gastex_writer.h"
#include "gtest/gtest.h"
#include "test_support.h"
#include "tikz_writer.h"

namespace {

// Sets the worker count for one test and puts the old one back.
class BlockWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = block_worker_count(); }
  void TearDown() override { set_block_worker_count(saved_); }

 private:
  int saved_ = 0;
};

// Lines of uneven lengths, so that blocks of equal item counts differ in
// size and a block handed over whole, twice or out of order shows.
void write_items(output_stream* out, std::int32_t first, std::int32_t end) {
  for (std::int32_t i = first; i < end; ++i) {
    put_decimal(out, static_cast<std::uint32_t>(i));
    put_text(out, std::string(static_cast<std::size_t>(i) * 7919 % 61, 'x'));
    put_text(out, "\n");
  }
}

// write_items as a callable, for write_in_blocks.
constexpr auto items = [](output_stream* out, std::int32_t first, std::int32_t end) {
  write_items(out, first, end);
};

std::string one_pass(std::int32_t count) {
  return written([count](output_stream* out) { write_items(out, 0, count); });
}

void BlocksMatchOnePassTest(int workers, std::int32_t count, std::size_t bytes_per_item) {
  set_block_worker_count(workers);
  const std::string text = written([&](output_stream* out) {
    put_text(out, "before\n");
    write_in_blocks(out, count, bytes_per_item, items);
    put_text(out, "after\n");
  });
  EXPECT_TRUE(text == "before\n" + one_pass(count) + "after\n")
      << workers << " workers, " << count << " items, " << bytes_per_item << " bytes each";
}

TEST_F(BlockWriterTest, BlocksMatchOnePass) {
  for (const int workers : {0, 1, 2, 3, 8}) {
    BlocksMatchOnePassTest(workers, 0, 40);
    BlocksMatchOnePassTest(workers, 1, 40);
    // Fewer blocks than are worth threads.
    BlocksMatchOnePassTest(workers, 5000, 40);
    // About 20 blocks of about the estimated size.
    BlocksMatchOnePassTest(workers, 150000, 35);
    // Blocks far larger than estimated, which outgrow their reserve.
    BlocksMatchOnePassTest(workers, 150000, 4);
    // Thousands of blocks of a few items, many more than slots, and a
    // last block shorter than the others.
    BlocksMatchOnePassTest(workers, 20003, 100000);
  }
}

TEST_F(BlockWriterTest, DescriptorGetsTheBlocksInOrder) {
  set_block_worker_count(4);
  const std::string path = make_temporary_directory() + "/blocks";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  auto out = std::make_unique<output_stream>();
  init_fd_stream(out.get(), fd);
  write_in_blocks(out.get(), 200000, 35, items);
  EXPECT_TRUE(flush_output(out.get()));
  close(fd);
  EXPECT_TRUE(read_file(path) == one_pass(200000));
}

// A failed write stops the run: the workers are told to stop and joined,
// and only the blocks already in flight are made, not the whole run.
TEST_F(BlockWriterTest, FailedWriteStopsTheRun) {
  set_block_worker_count(4);
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  auto out = std::make_unique<output_stream>();
  init_fd_stream(out.get(), fd);
  static std::atomic<std::int64_t> made{0};
  made = 0;
  const std::int32_t count = 100000000;
  write_in_blocks(out.get(), count, 40, [](output_stream* o, std::int32_t first, std::int32_t end) {
    made += end - first;
    write_items(o, first, end);
  });
  close(fd);
  EXPECT_EQ(out->error, ENOSPC);
  EXPECT_LT(made.load(), count / 100);
}

// Each format's long runs, made by workers, against the same picture made
// in one pass on one thread.
template <typename Writer>
void SameWithWorkersTest(Writer write, int n, int b) {
  const run_parameters params = parameters(n, b);
  set_block_worker_count(0);
  const std::string alone = written([&](output_stream* out) { write(out, params); });
  set_block_worker_count(5);
  const std::string shared = written([&](output_stream* out) { write(out, params); });
  EXPECT_GT(alone.size(), std::size_t{8} << 20);
  EXPECT_TRUE(alone == shared) << n << " " << b;
}

TEST_F(BlockWriterTest, PicturesMadeByWorkersAreTheSame) {
  SameWithWorkersTest(write_gastex_picture, 300000, 2);
  SameWithWorkersTest(write_gastex_picture, 30000, 16);
  SameWithWorkersTest(write_tikz_picture, 300000, 2);
  SameWithWorkersTest(write_tikz_picture, 30000, 16);
  SameWithWorkersTest(write_dot_graph, 300000, 2);
  SameWithWorkersTest(write_dot_graph, 30000, 16);
}

}  // namespace
