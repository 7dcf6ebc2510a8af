#pragma once
// Message maps: each class that handles messages lists them in a table that names its base
// class's table, so a message not handled by a class goes on to its base class's handlers.
//
//   class CMyWnd : public CWnd { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(IDOK, OnOK)
//   END_MESSAGE_MAP()
//
// An entry is a message (or a command or notification code with a control id range) and a
// small function that unpacks the message's parameters and calls the handler on the object,
// so handlers keep the class library's signatures and may be protected members.
#include "host/win/Messages.h"
#include "host/win/Types.h"

namespace win
{

class CCmdTarget;

// Calls the handler; answers whether it handled the message (the _EX forms may decline).
using AFX_PMSG = bool (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;                   // a window message, WM_COMMAND, or a reflected message
    UINT nCode;                      // the notification code of WM_COMMAND entries
    UINT nID;                        // the first control id of WM_COMMAND entries
    UINT nLastID;                    // the last one
    const UINT* pnRegisteredMessage; // for ON_REGISTERED_MESSAGE: the message's number
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Messages a parent reflects to the child control they concern.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// The command notification of ON_COMMAND (the same number as BN_CLICKED).
constexpr UINT CN_COMMAND = 0;

class CCmdTarget
{
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Looks for a WM_COMMAND entry (or, with a message in the high word of code, an entry
    // of that message) for the control id and code through the map and its base maps.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The entry of a map that fits a window message (null when none does).
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message);

} // namespace win

#define afx_msg

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const ::win::AFX_MSGMAP* GetThisMessageMap();                                           \
    const ::win::AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const ::win::AFX_MSGMAP* theClass::GetMessageMap() const                                       \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const ::win::AFX_MSGMAP* theClass::GetThisMessageMap()                                         \
    {                                                                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const ::win::AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, nullptr, nullptr                                                               \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const ::win::AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,                 \
                                                 &_messageEntries[0]};                             \
    return &messageMap;                                                                            \
    }

// The handler thunk of an entry; body runs with t the object and w, l the parameters.
#define AFX_THUNK(body)                                                                            \
    [](::win::CCmdTarget* t, ::win::WPARAM w, ::win::LPARAM l, ::win::LRESULT* r) -> bool          \
    {                                                                                              \
        (void)w;                                                                                   \
        (void)l;                                                                                   \
        (void)r;                                                                                   \
        ThisClass* self = static_cast<ThisClass*>(t);                                              \
        (void)self;                                                                                \
        body                                                                                       \
    }

// Commands and control notifications (WM_COMMAND).
#define ON_COMMAND(id, memberFxn)                                                                  \
    {                                                                                              \
        ::win::WM_COMMAND, ::win::CN_COMMAND, ::win::UINT(id), ::win::UINT(id), nullptr,           \
            AFX_THUNK(self->memberFxn(); return true;)                                             \
    }                                                                                              \
    ,
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {                                                                                              \
        ::win::WM_COMMAND, ::win::CN_COMMAND, ::win::UINT(id), ::win::UINT(idLast), nullptr,       \
            AFX_THUNK(self->memberFxn(::win::UINT(w)); return true;)                               \
    }                                                                                              \
    ,
#define ON_CONTROL(code, id, memberFxn)                                                            \
    {                                                                                              \
        ::win::WM_COMMAND, ::win::UINT(code), ::win::UINT(id), ::win::UINT(id), nullptr,           \
            AFX_THUNK(self->memberFxn(); return true;)                                             \
    }                                                                                              \
    ,
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(::win::BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(::win::BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(::win::BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(::win::BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(::win::EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(::win::EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(::win::EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(::win::EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(::win::EN_MAXTEXT, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(::win::STN_CLICKED, id, memberFxn)

// A control's own notifications, reflected back to it by its parent: the parent does not
// see them. The _EX form lets the handler answer FALSE to pass the notification on to the
// parent's own handlers as well.
#define ON_CONTROL_REFLECT(code, memberFxn)                                                        \
    {                                                                                              \
        ::win::WM_COMMAND + ::win::WM_REFLECT_BASE, ::win::UINT(code), 0, 0, nullptr,              \
            AFX_THUNK(self->memberFxn(); return true;)                                             \
    }                                                                                              \
    ,
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                     \
    {                                                                                              \
        ::win::WM_COMMAND + ::win::WM_REFLECT_BASE, ::win::UINT(code), 0, 0, nullptr,              \
            AFX_THUNK(return self->memberFxn() != FALSE;)                                          \
    }                                                                                              \
    ,

// Any message, registered or not: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                             \
    {                                                                                              \
        ::win::UINT(message), 0, 0, 0, nullptr,                                                    \
            AFX_THUNK(*r = self->memberFxn(w, l); return true;)                                    \
    }                                                                                              \
    ,
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn)                                          \
    {                                                                                              \
        0xC000, 0, 0, 0, &(messageVariable), AFX_THUNK(*r = self->memberFxn(w, l); return true;)   \
    }                                                                                              \
    ,
