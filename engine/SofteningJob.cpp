// The softening job: options, copy, weld, soften; an unchanged copy of the source when the
// softening fails, so that a caller always receives a usable mesh.
#include "engine/SofteningJob.h"

#include "engine/AutoAlign.h"
#include "engine/SoftenMesh.h"
#include "host/quxel/Mesh.h"

#include <new>

namespace
{

// A deep copy, or null when memory runs out: the engine reports failure, it never throws.
QX_Mesh* CopyMesh(const QX_Mesh& source)
{
    try
    {
        return new QX_Mesh(source);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

} // namespace

void CSofteningJob::Init(const CVexaObject* object, const QX_Mesh* source, double softening,
                         bool chamfer, bool autoAlign, double autoAlignThreshold)
{
    FreeResult();
    m_source = source;
    m_object = object;
    m_softening = softening;
    m_chamfer = chamfer;
    m_autoAlign = autoAlign;
    m_autoAlignThreshold = autoAlignThreshold;
}

bool CSofteningJob::Run()
{
    FreeResult();
    m_report = CSoftenReport();
    if (!m_source)
        return false;

    // options
    const CSofteningOptions options =
        m_object ? BoundOptions()
                 : CSofteningOptions{m_softening, m_chamfer, m_autoAlign, m_autoAlignThreshold};

    // copy
    m_result = CopyMesh(*m_source);
    if (!m_result)
        return false;

    bool softened = false;
    try
    {
        // weld
        if (options.autoAlign)
        {
            AutoAlignVertices(*m_result, WeldDistance(*m_result, options.autoAlignThreshold));
            m_result->DestroyTopology(); // the weld moved vertices under it
        }

        // soften
        softened = SoftenMesh(*m_result, static_cast<float>(options.softening), options.chamfer,
                              m_leniency, &m_report);
        m_result->DestroyTopology();
    }
    catch (const std::bad_alloc&)
    {
        softened = false;
    }
    if (softened)
        return true;
    m_report = CSoftenReport(); // the result is the source: nothing was softened

    // the result may be partly softened, and even a refused mesh may have been welded
    delete m_result;
    m_result = CopyMesh(*m_source);
    return false;
}

CSofteningOptions CSofteningJob::BoundOptions()
{
    return {m_softening, m_chamfer, m_autoAlign, m_autoAlignThreshold};
}

QX_Mesh* CSofteningJob::GetResult()
{
    if (!m_result)
        Run();
    return m_result;
}

QX_Mesh* CSofteningJob::TakeResult()
{
    QX_Mesh* result = GetResult();
    m_result = nullptr;
    return result;
}

void CSofteningJob::FreeResult()
{
    delete m_result;
    m_result = nullptr;
}
