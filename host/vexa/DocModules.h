#pragma once
// Between the application and its documents: what unloading a module asks of a document.
#include <functional>

class CVexaDoc;

// Replaces every user data record whose code `inModule` claims (on the objects, their
// geometry, and the objects kept for undo) by an unknown record holding the bytes the record
// saves, or drops it when it is not saved with documents. Answers how many were kept.
int VexaDetachModuleUserData(CVexaDoc& doc, const std::function<bool(const void*)>& inModule);
