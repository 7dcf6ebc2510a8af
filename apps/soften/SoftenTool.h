#pragma once
// calvora-soften: reads mesh files, softens their creases, writes the results.
//
//   calvora-soften INPUT -o OUTPUT [options]
//   calvora-soften INPUT... --out-dir DIR [--format EXT] [-j N] [options]
//
// Options: --softening D or P% (absolute, or a percentage of the bounding-box diagonal of
// each input), --chamfer, --no-auto-align, --decimals N, --unweld, --triangulate,
// --crease-angle DEG, --strict, --max-vertices N, --stats. --help describes each.
//
// Exit status of a run: the most severe of its files' statuses, in the order
//   0 < 4 < 2 < 3
// so a file that failed is never hidden by one that succeeded. A usage error (1) stops the
// run before any file is read.
//   0  softened: at least one crease
//   1  usage error: unknown option, malformed value, conflicting outputs
//   2  input unreadable or malformed, or memory ran out for it
//   3  output cannot be written
//   4  the mesh was not softened at all (refused, or without a crease to soften) and an
//      unchanged copy of it was written
//
// --stats writes one JSON line per file on standard output, whole lines only, in the order
// the files finish. Its keys: input, output, exit, error (null or the message), strict,
// softening (the distance used), softening_percent (null unless given as P%),
// vertices_in, faces_in, creases, softened, vertices_out, faces_out, weld_distance (null
// without auto-align), non_manifold_edges, locked_creases, dropped_faces, seams,
// collapsed_quads (counts of what lenient softening left alone, dropped or made triangles
// of, each followed by a *_example [x, y, z] location or null), read_seconds, normals_seconds,
// weld_seconds, soften_seconds (working copy, softening, unweld and triangulation), write_seconds,
// seconds (the file's total), peak_rss_mb (the process so far, so all files of a run together).
#include <ostream>

enum ESoftenExit
{
    kSoftenOk = 0,
    kSoftenUsage = 1,
    kSoftenBadInput = 2,
    kSoftenCannotWrite = 3,
    kSoftenNotSoftened = 4,
};

// Runs the tool with the given arguments (argv[0] is the program name). --stats writes JSON
// lines to out; messages, warnings, progress and the summaries go to err. Safe to call from
// several threads at once with separate streams.
int SoftenMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
