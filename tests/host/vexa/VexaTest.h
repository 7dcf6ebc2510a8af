#pragma once
// The application is one for the whole process; each test starts from a clean one and leaves
// it clean: no documents, no queued answers, no prompt function, output captured.
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class VexaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousPrint = VexaApp().SetPrintFunction([this](const std::u16string& text)
                                                     { printed.push_back(text); });
        VexaApp().UserInput().ClearHistory();
    }

    void TearDown() override
    {
        CVexaApp& app = VexaApp();
        app.CloseAllDocuments();
        app.UserInput().ClearAnswers();
        app.UserInput().ClearHistory();
        app.UserInput().SetPromptFunction({});
        app.UserInput().SetMessageFunction({});
        app.SetPrintFunction(m_previousPrint);
    }

    CVexaDoc& NewDoc() { return VexaApp().NewDocument(); }
    CVexaUserInput& Input() { return VexaApp().UserInput(); }

    std::vector<std::u16string> printed;

private:
    CVexaApp::PrintFunction m_previousPrint;
};

#include "host/quxel/Mesh.h"

// A unit square of two triangles in the z = 0 plane, with normals: the smallest mesh that
// every document operation accepts.
inline QX_Mesh SquareMesh(float size = 1.0f)
{
    QX_Mesh mesh;
    const QX_3fPoint corners[] = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
    for (const QX_3fPoint& p : corners)
    {
        mesh.m_vertices.Append(p);
        mesh.m_vertexNormals.Append({0, 0, 1});
    }
    mesh.m_faces.Append({{0, 1, 2, 2}});
    mesh.m_faces.Append({{0, 2, 3, 3}});
    return mesh;
}

#include "host/vexa/Geometry.h"
#include "host/vexa/Object.h"

#include <memory>

// A surface kind of the tests' own: `pieces` render meshes (squares of the tolerance's size,
// so that a test sees which parameters made them), the last one left out with a problem when
// `failLast` is set. It stands where the CAD kernel's shapes stand.
class CTestSurface : public CVexaGeometry
{
public:
    int ObjectType() const override { return QX_SurfaceObject; }
    bool MakeRenderMeshes(const QX_MeshParameters& parameters,
                          std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                          std::vector<std::string>& problems) const override
    {
        ++makes;
        for (int i = 0; i < pieces; ++i)
        {
            if (failLast && i == pieces - 1)
            {
                problems.push_back("face " + std::to_string(i) + " cannot be meshed");
                continue;
            }
            meshes.push_back(std::make_unique<QX_Mesh>(
                SquareMesh(static_cast<float>(parameters.tolerance + i))));
        }
        return !meshes.empty();
    }
    const QX_ClassId* ClassId() const override { return &ClassRecord; }

    int pieces = 3;
    bool failLast = false;
    mutable int makes = 0;
    static const QX_ClassId ClassRecord;
};

inline const QX_ClassId
    CTestSurface::ClassRecord("CTestSurface", "CVexaGeometry",
                              {0x7E570001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}},
                              QX_CreateObject<CTestSurface>, QX_CopyObject<CTestSurface>);

inline std::unique_ptr<CVexaObject> MakeTestSurface(int pieces = 3, bool failLast = false)
{
    auto geometry = std::make_unique<CTestSurface>();
    geometry->pieces = pieces;
    geometry->failLast = failLast;
    return std::make_unique<CVexaObject>(std::move(geometry));
}
