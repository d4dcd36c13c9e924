// quillo: records a spoken message for an address and mails it.
#include "app/program.h"

int main(int argc, char** argv) { return quillo::app::RunQuillo(argc, argv); }
