#pragma once
// The object-bound softening job: a softening job that, when Init binds it to a document
// object, softens with the object's stored settings as they are when it runs (through a
// CCalvoraWrapper, so an object without a settings record softens with the defaults).
// Unbound, it is a plain softening job.
#include "engine/SofteningJob.h"

class CObjectSofteningJob : public CSofteningJob
{
protected:
    // Softening, chamfer, auto-align and the weld threshold 10^-n from n =
    // "auto-align-threshold-decimals" (n = 0 gives 1, a negative n a threshold above 1).
    // Reads only: nothing is committed.
    CSofteningOptions BoundOptions() override;
};
