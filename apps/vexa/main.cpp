/*
 * Hands the arguments to RunVexaProgram and exits with its result.
 */
#include "apps/vexa/Program.h"

int main(int argc, char** argv)
{
    return RunVexaProgram(argc, argv);
}
