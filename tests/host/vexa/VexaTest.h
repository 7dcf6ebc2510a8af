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
