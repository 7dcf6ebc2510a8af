/*
 * Passes the command line and the standard streams to SoftenMain, whose result becomes the exit
 * status.
 */
#include "apps/soften/SoftenTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    return SoftenMain(argc, argv, std::cout, std::cerr);
}
