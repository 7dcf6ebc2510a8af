// The settings record's class record for programs and tests that use the record without the
// plug-in module; the module defines the same record among its module-level objects.
#include "settings/ObjectUserData.h"

const QX_ClassId CCalvoraObjectUserData::ClassRecord(ClassName, BaseClassName, ClassUuid,
                                                     CreateRecord, CopyRecord);
