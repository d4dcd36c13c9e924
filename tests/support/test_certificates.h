// A throw-away CA and a server certificate it signed for "localhost" and
// 127.0.0.1, made with the openssl tool in a temporary folder, for tests
// that speak TLS on loopback.
#pragma once

#include <string>

#include "tests/support/temp_home.h"

namespace quillo::test {

class TestCertificates {
 public:
  TestCertificates();
  bool ok() const { return ok_; }
  std::string ca() const { return folder_.File("ca.pem"); }
  std::string certificate() const { return folder_.File("server.pem"); }
  std::string key() const { return folder_.File("server.key"); }

 private:
  TempFolder folder_;
  bool ok_ = false;
};

}  // namespace quillo::test
