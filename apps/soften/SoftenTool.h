#pragma once
// calvora-soften: reads a mesh file, softens its creases, writes the result.
//
//   calvora-soften INPUT -o OUTPUT [--softening D] [--chamfer] [--no-auto-align]
//                  [--decimals N] [--unweld] [--triangulate] [--crease-angle DEG] [--stats]
//
// Exit status: 0 done (also when the mesh was refused and copied unchanged, with a warning),
// 1 usage error, 2 unreadable or malformed input, 3 output that cannot be written.
#include <ostream>

enum ESoftenExit
{
    kSoftenOk = 0,
    kSoftenUsage = 1,
    kSoftenBadInput = 2,
    kSoftenCannotWrite = 3,
};

// Runs the tool with the given arguments (argv[0] is the program name). --stats writes one
// JSON line to out; messages, warnings, progress and the summary go to err.
int SoftenMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
