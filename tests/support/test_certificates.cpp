/*
 * Builds the test CA and server certificate by running the openssl tool through the shell inside
 * the temporary folder. folder_ is built before the constructor body, so its path exists when the
 * commands run.
 */
#include "tests/support/test_certificates.h"

#include <cstdlib>

namespace quillo::test {

TestCertificates::TestCertificates() {
  const std::string commands =
      "cd '" + folder_.path() + "' && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
      "-days 2 -subj '/CN=Quillo Test CA' && "
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
      "-subj '/CN=localhost' && "
      "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile ext";
  // ok_ is true only if the whole && chain exits with 0; all output is discarded.
  ok_ = std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace quillo::test
