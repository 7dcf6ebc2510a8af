#pragma once
// The wait cursor, shown while a CWaitCursor lives: nested waits keep it until the outermost
// ends, and then the cursor from before comes back. It works with or without an application
// object (the original needs one).
namespace win
{

class CWinApp;

class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the wait cursor again (after something changed the cursor meanwhile).
    void Restore();

private:
    CWinApp* m_app;
};

// The process-wide wait: 1 begins, -1 ends (an end without a begin does nothing), 0 shows
// the wait cursor again while waiting.
void AfxDoWaitCursor(int code);
int AfxGetWaitCursorDepth();

} // namespace win
