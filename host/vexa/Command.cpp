/*
 * Enters a command in the application's command table when asked, and takes a registered one out
 * on destruction.
 */
#include "host/vexa/Command.h"

#include "host/vexa/App.h"

CVexaCommand::CVexaCommand(int transparent, int doRegister, CVexaPlugIn* plugIn, int hidden)
    : m_transparent(transparent != 0), m_hidden(hidden != 0), m_plugIn(plugIn)
{
    if (doRegister != 0)
        VexaApp().RegisterCommand(*this);
}

CVexaCommand::~CVexaCommand()
{
    if (m_registered)
        VexaApp().UnregisterCommand(*this);
}
