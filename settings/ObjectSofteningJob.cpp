/*
 * Collects the bound object's softening options afresh from its stored settings each time it is
 * called.
 */
#include "settings/ObjectSofteningJob.h"

#include "settings/CalvoraWrapper.h"

#include <cmath>

CSofteningOptions CObjectSofteningJob::BoundOptions()
{
    const CCalvoraWrapper settings(m_object);
    CSofteningOptions options;
    options.softening = settings.Softening();
    options.chamfer = settings.Chamfer();
    const int decimals = settings.AutoAlignThresholdDecimals();
    options.autoAlign = settings.AutoAlignOn();
    // The default of 10 decimals gives 1e-10.
    options.autoAlignThreshold = std::pow(10.0, -decimals);
    return options;
}
