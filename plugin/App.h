#pragma once
// The application object of the Windows class library for this module. It only overrides the
// instance initialisation, which runs the base's and answers success.
//
// The class library's application class is not in the tree yet; until it is, the base below
// stands in with the same instance-initialisation operation, so that the module holds its
// application object in its place among the module-level objects.
#include "host/win/Types.h"

class CCalvoraAppBase
{
public:
    CCalvoraAppBase() = default;
    CCalvoraAppBase(const CCalvoraAppBase&) = delete;
    CCalvoraAppBase& operator=(const CCalvoraAppBase&) = delete;
    virtual ~CCalvoraAppBase() = default;

    virtual win::BOOL InitInstance() { return win::TRUE; }
};

class CCalvoraApp : public CCalvoraAppBase
{
public:
    win::BOOL InitInstance() override;
};
