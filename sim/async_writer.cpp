/*
 * Passes file data from the calling thread to a writer thread in 8 MiB blocks. The caller fills
 * current_, through Append or through Reserve and Commit; Hand queues a full block, Run writes it
 * out and may keep it in spare_ for NewBlock to use again. mu_ guards the queue and the spares,
 * but current_ has no lock, so the filling calls and Close belong on one thread.
 */
#include "sim/async_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win.h"

namespace sim {

AsyncWriter::~AsyncWriter() { Close(); }

bool AsyncWriter::Open(const std::string& path) {
  Close();
  fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd_) return false;
  closing_ = false;
  failed_ = false;
  thread_ = std::thread(&AsyncWriter::Run, this);
  return true;
}

void AsyncWriter::Hand(std::unique_ptr<Block> block) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
  queue_.push_back(std::move(block));
  cv_.notify_all();
}

void AsyncWriter::NewBlock() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!spare_.empty()) {
    current_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    current_ = std::make_unique<Block>();
  }
  current_->size = 0;
}

void AsyncWriter::Append(const std::uint8_t* data, std::size_t size) {
  if (!fd_) return;
  while (size > 0) {
    if (!current_) NewBlock();
    // With 100 bytes free and 300 to store, the first pass copies 100 and hands the block over,
    // and the second puts 200 into a new one.
    const std::size_t n = std::min(size, kBlockSize - current_->size);
    std::memcpy(current_->data.get() + current_->size, data, n);
    current_->size += n;
    data += n;
    size -= n;
    if (current_->size == kBlockSize) Hand(std::move(current_));
  }
}

std::uint8_t* AsyncWriter::Reserve(std::size_t size) {
  if (!fd_ || size > kBlockSize) return nullptr;
  // The block goes out short so that the room is in one piece. Run writes only its size, so no gap
  // reaches the file.
  if (current_ && kBlockSize - current_->size < size) Hand(std::move(current_));
  if (!current_) NewBlock();
  return current_->data.get() + current_->size;
}

void AsyncWriter::Commit(std::size_t n) {
  if (!current_) return;
  current_->size += std::min(n, kBlockSize - current_->size);
  if (current_->size == kBlockSize) Hand(std::move(current_));
}

void AsyncWriter::Run() {
  for (;;) {
    std::unique_ptr<Block> block;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [&] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;  // closing and all written
      block = std::move(queue_.front());
      queue_.pop_front();
      cv_.notify_all();
    }
    // Written without the lock, so the caller can queue blocks meanwhile. After a failure the loop
    // still empties the queue, or Hand would wait forever for room.
    const bool written = platform::WriteAll(fd_.get(), block->data.get(), block->size);
    std::lock_guard<std::mutex> lock(mu_);
    if (!written) failed_ = true;
    if (spare_.size() < 2) spare_.push_back(std::move(block));
  }
}

bool AsyncWriter::Close() {
  if (!fd_) return true;
  // The remainder is queued before closing_ is set, since Run ends once it sees closing_ with an
  // empty queue. The join must come before failed_ is read and fd_ is closed.
  if (current_ && current_->size > 0) Hand(std::move(current_));
  current_.reset();
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
    cv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  bool ok = !failed_;
  if (fd_.Close() != 0) ok = false;
  queue_.clear();
  spare_.clear();
  return ok;
}

}  // namespace sim
