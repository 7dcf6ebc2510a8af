/*
 * Hands opening and saving to the host's reader and writer when VEXA_HAVE_DOCUMENT_FILES is set.
 * Without it both calls fail with a message naming the path, so callers need no conditional code.
 */
#include "apps/vexa/DocumentStore.h"

#include "host/vexa/Doc.h"

#if VEXA_HAVE_DOCUMENT_FILES
#include "host/vexa/DocumentFile.h"
#endif

std::unique_ptr<CVexaDoc> ReadDocumentFile(const std::string& path, std::string& error)
{
#if VEXA_HAVE_DOCUMENT_FILES
    return VexaReadDocument(path, error);
#else
    error = "cannot open " + path + ": this build of the host has no document files";
    return nullptr;
#endif
}

bool WriteDocumentFile(const CVexaDoc& doc, const std::string& path, std::string& error,
                       std::vector<std::string>& warnings)
{
#if VEXA_HAVE_DOCUMENT_FILES
    return VexaWriteDocument(doc, path, error, &warnings);
#else
    (void)doc;
    (void)warnings;
    // No file is touched here, and warnings stays as it was.
    error = "cannot save " + path + ": this build of the host has no document files";
    return false;
#endif
}
