#pragma once
// PNG files of pictures, written with libpng's fast settings (zlib level 3, the SUB
// filter): a picture of 1600 x 1200 writes in a few tens of milliseconds, where the
// defaults take several times as long for files only a little smaller.
#include "apps/vexa/Picture.h"

#include <string>

// Writes picture to path as an 8-bit RGB PNG (its alpha is 255 everywhere and is left out).
// The bytes go to a temporary file beside path, renamed over it only when complete, so a
// failure leaves a file already at path as it was; a symbolic link at path keeps pointing
// at the file it names, which gets the new picture. False for an empty picture or when the
// file cannot be written, with error naming path and the reason.
bool WritePng(const std::string& path, const CPicture& picture, std::string& error);
