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
