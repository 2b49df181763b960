// parapet: the game's executable (headless for now; the desktop backend comes later).
#include "app/cli.h"

int main(int argc, char** argv) { return parapet::RunMain(argc, argv); }
