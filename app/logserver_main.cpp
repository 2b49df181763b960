// parapet-logserver: the development collection server for the game's log uploads.
#include "app/logserver.h"

int main(int argc, char** argv) { return parapet::RunLogServer(argc, argv); }
