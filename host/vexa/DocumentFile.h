#pragma once
// Documents on disk (.vxd): everything a document holds that outlives the session, in the
// geometry library's binary archive form (little-endian integers and doubles, counted UTF-16
// strings, framed user data records).
//
// What is stored: the document properties (render mesh parameters, tolerance, units, notes)
// and the attributes new objects get; the texture mappings and the materials with their
// textures, in table order; the objects in creation order, each with its type, attributes,
// history, geometry (meshes as their arrays, every per-vertex array and mesh-level value
// included; surfaces and breps as the CAD kernel's own text; points; polyline curves) and
// the user data records of the geometry and of the object. Not stored: selection, undo,
// render meshes (made again from the geometry).
//
// User data records keep the geometry library's promise: a record whose class is not
// registered, or whose Read refuses its body, is kept unread and written back byte for
// byte. A document read from a file and saved unchanged gives the same bytes again.
//
// Reading checks every count and size against what the file still holds before anything is
// allocated for it; a damaged or truncated file is refused whole, with an error that names
// the file and the byte offset where the damage was found.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVexaDoc;

// The file begins with these 16 bytes, then the format version as a 32-bit integer.
inline constexpr char VEXA_DOCUMENT_MAGIC[16] = {'V', 'e', 'x', 'a', ' ', 'd',  'o',  'c',
                                                 'u', 'm', 'e', 'n', 't', '\r', '\n', '\x1a'};
// The version this build writes, and the newest it reads.
inline constexpr int VEXA_DOCUMENT_VERSION = 1;

// A new document holding what the file holds (not yet one of the application's: hand it to
// CVexaApp::AddDocument), with the file as its path and nothing modified or to undo. Null
// when the file cannot be read or is refused; then `error` names the file, the byte offset
// and the reason, and nothing else has changed.
std::unique_ptr<CVexaDoc> VexaReadDocument(const std::string& path, std::string& error);
// The same from bytes in memory; `name` stands for the file in errors.
std::unique_ptr<CVexaDoc> VexaReadDocument(const void* bytes, size_t size, const std::string& name,
                                           std::string& error);

// Saves the document to the file: writes a temporary file in the same folder, flushes it to
// the disk and renames it over the target, keeping the permissions of the file it replaces
// (saving through a link replaces the file the link names). False with the file and the
// reason in `error` when the document or the file cannot be written; the previous file is
// then as it was and no temporary file is left behind. The document's path and modified flag
// are the caller's to update.
//
// A user data record that can be written neither anew nor as it was read (a record made in
// this session whose Write fails) is left out, the rest of the document is saved, and each
// such record is described in `warnings` when given.
bool VexaWriteDocument(const CVexaDoc& doc, const std::string& path, std::string& error,
                       std::vector<std::string>* warnings = nullptr);
// The same into bytes in memory (replacing what `bytes` held).
bool VexaWriteDocument(const CVexaDoc& doc, std::vector<uint8_t>& bytes, std::string& error,
                       std::vector<std::string>* warnings = nullptr);
