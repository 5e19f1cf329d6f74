// Kestrova's program entry: every module defines its entry points, then the
// main routine runs the program.
#include "app/modules.h"
#include "shell/app.h"

int main(int argc, char** argv)
{
    registerModules();
    return MAIN(argc, argv);
}
