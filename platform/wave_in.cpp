/*
 * Runs one device thread per stream that fills the queued buffers and carries out Start, Stop,
 * Reset and Quit. Callers pass commands through the single command_ slot under mutex_, and each
 * Send blocks until the thread has handled its own command, matched by a ticket number. The thread
 * calls ReadFrames with the lock released, appends the frames to the front buffer, and completes
 * that buffer once no further whole frame fits, setting the callback event. Launch must run before
 * any command; without the thread Send returns false.
 */
#include "platform/wave_in.h"

#include <cstring>
#include <vector>

namespace quillo {

RingWaveInStream::RingWaveInStream(const PcmFormat& format, Event& callback) : format_(format), callback_(callback) {}

RingWaveInStream::~RingWaveInStream() { Shutdown(); }

void RingWaveInStream::Launch() { thread_ = std::thread(&RingWaveInStream::Loop, this); }

void RingWaveInStream::Shutdown() {
  if (!thread_.joinable()) return;
  Send(Command::kQuit);
  thread_.join();
}

bool RingWaveInStream::AddBuffer(WaveInHeader* header) {
  if (!header || !header->data || header->bufferLength == 0) return false;
  // The done mark is cleared before the buffer becomes visible to the device thread, so a stale
  // mark from its last round cannot be read as a new completion.
  header->done.store(false);
  header->bytesRecorded.store(0);
  std::lock_guard lock(mutex_);
  queue_.push_back(header);
  changed_.notify_all();
  return true;
}

bool RingWaveInStream::Start() { return Send(Command::kStart); }
bool RingWaveInStream::Stop() { return Send(Command::kStop); }
bool RingWaveInStream::Reset() { return Send(Command::kReset); }

// Waits first for the slot to be free, then for commandsDone_ to reach this command's ticket. The
// device thread handles commands one at a time in order, so reaching the ticket means this command
// was handled. Must not be called from the device thread, which alone advances commandsDone_.
bool RingWaveInStream::Send(Command command) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return false;
  changed_.wait(lock, [this] { return command_ == Command::kNone; });
  command_ = command;
  const std::uint64_t ticket = ++commandsSent_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return commandsDone_ >= ticket; });
  return true;
}

void RingWaveInStream::CompleteLocked(WaveInHeader* header, std::uint32_t bytes) {
  header->bytesRecorded.store(bytes);
  header->done.store(true);
  callback_.Set();
}

void RingWaveInStream::Handle(Command command, bool& capturing) {
  switch (command) {
    case Command::kStart:
      if (!capturing) capturing = BeginCapture();
      break;
    case Command::kStop:
    case Command::kReset:
    case Command::kQuit:
      if (capturing) EndCapture();
      capturing = false;
      break;
    case Command::kNone:
      break;
  }
  if (command == Command::kReset) {
    std::lock_guard lock(mutex_);
    std::uint32_t bytes = filled_;
    for (WaveInHeader* header : queue_) {
      CompleteLocked(header, bytes);
      bytes = 0;  // only the front buffer holds anything
    }
    queue_.clear();
    filled_ = 0;
  }
}

void RingWaveInStream::Loop() {
  // Samples are 16-bit, so each channel takes 2 bytes of a frame.
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(format_.channels) * 2;
  std::vector<std::int16_t> scratch;
  bool capturing = false;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (command_ != Command::kNone) {
      const Command command = command_;
      lock.unlock();
      Handle(command, capturing);
      lock.lock();
      command_ = Command::kNone;
      ++commandsDone_;
      changed_.notify_all();
      // Quit returns only after commandsDone_ is advanced, so the Send in Shutdown wakes up before
      // the join.
      if (command == Command::kQuit) return;
      continue;
    }
    if (!capturing || queue_.empty()) {
      changed_.wait(lock);
      continue;
    }
    WaveInHeader* header = queue_.front();
    const std::uint32_t offset = filled_;
    // Room left in whole frames, e.g. a 1000-byte buffer holding 996 bytes of stereo (4-byte
    // frames) takes 1 more frame.
    const int maxFrames = static_cast<int>((header->bufferLength - offset) / frameBytes);
    // The lock is dropped while ReadFrames waits, so commands and AddBuffer are not held up. The
    // front header stays valid because only this thread removes buffers from queue_.
    lock.unlock();
    scratch.resize(static_cast<std::size_t>(maxFrames) * static_cast<std::size_t>(format_.channels));
    const int got = maxFrames > 0 ? ReadFrames(scratch.data(), maxFrames) : 0;
    if (got > 0) std::memcpy(header->data + offset, scratch.data(), static_cast<std::size_t>(got) * frameBytes);
    lock.lock();
    if (got < 0) {
      // The device is gone: capture ends; the queued buffers stay until a reset.
      EndCapture();
      capturing = false;
      continue;
    }
    filled_ += static_cast<std::uint32_t>(got) * frameBytes;
    // Completes when less than one frame of room is left. For example, 4-byte frames in a
    // 1002-byte buffer complete at 1000 bytes. A buffer smaller than one frame completes at once
    // with 0 bytes.
    if (filled_ + frameBytes > header->bufferLength) {
      queue_.pop_front();
      CompleteLocked(header, filled_);
      filled_ = 0;
    }
  }
}

}  // namespace quillo
