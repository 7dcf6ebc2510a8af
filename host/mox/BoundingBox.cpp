/*
 * Grows a box point by point; a mesh goes through the same path vertex by vertex, so one without
 * vertices changes nothing.
 */
#include "host/mox/BoundingBox.h"

#include "host/quxel/Mesh.h"

void CVxMoxBoundingBox::Include(const QX_3dPoint& point)
{
    // No else between the tests: the first point must set both bounds.
    if (point.x < m_min.x)
        m_min.x = point.x;
    if (point.x > m_max.x)
        m_max.x = point.x;
    if (point.y < m_min.y)
        m_min.y = point.y;
    if (point.y > m_max.y)
        m_max.y = point.y;
    if (point.z < m_min.z)
        m_min.z = point.z;
    if (point.z > m_max.z)
        m_max.z = point.z;
}

void CVxMoxBoundingBox::Include(const QX_Mesh& mesh)
{
    for (const QX_3fPoint& vertex : mesh.m_vertices)
        Include(QX_3dPoint(vertex.x, vertex.y, vertex.z));
}
