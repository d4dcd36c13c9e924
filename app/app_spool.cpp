#include "app/app_spool.h"

namespace quillo::app {

SendSpool& AppSpool() {
  static SendSpool* spool = new SendSpool();  // deliberately never deleted, see the header
  return *spool;
}

}  // namespace quillo::app
