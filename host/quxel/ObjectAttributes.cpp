/*
 * Decides whether two attribute sets are equal, leaving the mapping references for last.
 */
#include "host/quxel/ObjectAttributes.h"

bool QX_ObjectAttributes::operator==(const QX_ObjectAttributes& other) const
{
    if (!(id == other.id) || !(name == other.name) || layerIndex != other.layerIndex ||
        materialIndex != other.materialIndex)
        return false;
    const auto& mine = renderingAttributes.MappingRefs();
    const auto& theirs = other.renderingAttributes.MappingRefs();
    // Equal counts keep theirs[i] in range below; the same references in another order are
    // unequal.
    if (mine.Count() != theirs.Count())
        return false;
    for (int i = 0; i < mine.Count(); ++i)
        if (mine[i].Compare(theirs[i]) != 0)
            return false;
    return true;
}
