// A file written by a thread of its own, so that storing a received image
// never holds up the device's receive loop: Append() copies into large
// blocks and hands full blocks to the writer thread (a bounded queue: when
// the disk falls behind, Append waits, like a device whose flash is busy).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique.h"

namespace sim {

class AsyncWriter {
 public:
  AsyncWriter() = default;
  ~AsyncWriter();
  AsyncWriter(const AsyncWriter&) = delete;
  AsyncWriter& operator=(const AsyncWriter&) = delete;

  bool Open(const std::string& path);
  void Append(const std::uint8_t* data, std::size_t size);
  // Room for at least `size` bytes at the end of the current block (for
  // receiving straight into it); Commit(n) keeps n of them.
  std::uint8_t* Reserve(std::size_t size);
  void Commit(std::size_t n);
  // Writes what is left, ends the thread, closes the file. False if any
  // write failed.
  bool Close();

  static constexpr std::size_t kBlockSize = 8u << 20;
  static constexpr std::size_t kMaxQueued = 4;

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> data{new std::uint8_t[kBlockSize]};
    std::size_t size = 0;
  };
  void Run();
  void Hand(std::unique_ptr<Block> block);
  void NewBlock();

  platform::UniqueFd fd_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<Block>> queue_;
  std::vector<std::unique_ptr<Block>> spare_;
  std::unique_ptr<Block> current_;
  bool closing_ = false;
  bool failed_ = false;
};

}  // namespace sim
