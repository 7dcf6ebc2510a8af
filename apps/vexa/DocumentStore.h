#pragma once
// Document files for `open` and `save`, through the host's document reader and writer.
#include <memory>
#include <string>
#include <vector>

class CVexaDoc;

// A new document read from path (not yet in the application), or null with the file and
// the reason in error; the open documents are not touched either way.
std::unique_ptr<CVexaDoc> ReadDocumentFile(const std::string& path, std::string& error);
// Writes the document to path through a temporary file renamed over it, so that a failure
// leaves the previous file; false with the reason. Records that could not be written (and
// were left out of an otherwise complete file) are described in warnings.
bool WriteDocumentFile(const CVexaDoc& doc, const std::string& path, std::string& error,
                       std::vector<std::string>& warnings);
