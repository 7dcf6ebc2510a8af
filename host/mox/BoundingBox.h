#pragma once
// An axis-aligned box in world coordinates. A new box is empty (invalid) and grows to take
// in points; an empty box stands for "nothing to bound".
#include "host/quxel/Point.h"

#include <limits>

class QX_Mesh;

class CVxMoxBoundingBox
{
public:
    CVxMoxBoundingBox() = default;
    CVxMoxBoundingBox(const QX_3dPoint& minimum, const QX_3dPoint& maximum)
        : m_min(minimum), m_max(maximum)
    {
    }

    // True once it holds a point: minimum at or below maximum on every axis.
    bool IsValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
    const QX_3dPoint& Min() const { return m_min; }
    const QX_3dPoint& Max() const { return m_max; }

    // NaN coordinates are left out: they compare false against both bounds.
    void Include(const QX_3dPoint& point);
    // Every vertex of the mesh, whether a face uses it or not.
    void Include(const QX_Mesh& mesh);

    friend bool operator==(const CVxMoxBoundingBox&, const CVxMoxBoundingBox&) = default;

private:
    static constexpr double inf = std::numeric_limits<double>::infinity();
    QX_3dPoint m_min{inf, inf, inf};
    QX_3dPoint m_max{-inf, -inf, -inf};
};
