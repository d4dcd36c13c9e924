// The process's send spool. It is made on first use and never destroyed: a
// worker that cannot be stopped in time (a job inside a name lookup) is left
// to the end of the process instead of holding the exit.
#pragma once

#include "mail/send_spool.h"

namespace quillo::app {

SendSpool& AppSpool();

}  // namespace quillo::app
