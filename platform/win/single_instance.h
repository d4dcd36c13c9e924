// One running instance per user: the first start claims a lock file and
// listens on a Unix-domain socket in the runtime folder; a later start finds
// it, hands over a message for one of its windows, and can exit.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/event.h"
#include "platform/win/types.h"

namespace quillo::win {

// What a second start asks of the running one: activate the top-level
// window of this class and title and post it this message.
struct HandOver {
  std::string windowClass;
  std::string windowTitle;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class SingleInstance {
 public:
  // `name` names the socket ("NAME.sock") and lock ("NAME.lock") files in RuntimeFolder().
  static std::unique_ptr<SingleInstance> Claim(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True for the first start.
  bool IsPrimary() const { return primary_; }
  // Primary: accepts hand-overs from now on (carried out on the UI thread).
  bool Listen();
  // Secondary: gives the running instance the hand-over; false when it cannot be reached.
  // `activationToken` is the desktop's token of this start (XDG_ACTIVATION_TOKEN or
  // DESKTOP_STARTUP_ID), which lets the running window come forward; may be empty.
  bool Send(const HandOver& handOver, int timeoutMs = 2000, const std::string& activationToken = {});

 private:
  SingleInstance() = default;
  void AcceptLoop();

  bool primary_ = false;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::string socketPath_;
  Event stop_;
  std::thread acceptor_;
};

// Carries out a hand-over on the UI thread: finds the window, brings it to
// the foreground and posts the message. False when there is no such window.
bool CarryOut(const HandOver& handOver, const std::string& activationToken = {});

}  // namespace quillo::win
