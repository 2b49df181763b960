// parapet: the game's executable (a window when a display exists, headless or offscreen on request).
#include "app/cli.h"

int main(int argc, char** argv) { return parapet::RunMain(argc, argv); }
