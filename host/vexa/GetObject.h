#pragma once
// Asks the user for document objects. With pre-selection enabled, objects already selected in
// the active document are taken without asking when they are enough; otherwise the user picks
// through the user-input channel (by object, index or name), each pick checked against the
// geometry filter; a refused pick is explained and the user asked again.
#include "host/quxel/String.h"
#include "host/vexa/ObjRef.h"

#include <vector>

class CVexaGetObject
{
public:
    // Results of GetObjects and Result().
    enum Result : int
    {
        no_result = 0, // GetObjects was not called yet
        cancel = 1,
        nothing = 2, // accepted without objects (only with AcceptNothing)
        object = 12,
    };

    void SetCommandPrompt(const char16_t* prompt) { m_prompt = prompt ? prompt : u""; }
    // enable: 1 takes selected objects. ignoreUnacceptable: 1 passes over selected objects
    // the filter refuses; 0 lets them void the pre-selection (the user is asked).
    void EnablePreSelect(int enable, int ignoreUnacceptable);
    // A mask of object type codes (QX_ObjectType); 0 accepts every type.
    void SetGeometryFilter(unsigned int typeMask) { m_filter = typeMask; }
    unsigned int GeometryFilter() const { return m_filter; }
    // 1 lets the user end the pick without objects (result nothing).
    void AcceptNothing(int accept) { m_acceptNothing = accept != 0; }

    // Between minimum and maximum objects (maximum 0: no upper bound; minimum below 1 counts
    // as 1). The pick ends when maximum objects were picked, or with an empty answer once
    // at least minimum were. Without an active document: cancel.
    int GetObjects(int minimum, int maximum);

    int Result() const { return m_result; }
    int ObjectCount() const { return static_cast<int>(m_picked.size()); }
    // No bounds test: 0 <= index < ObjectCount().
    const CVexaObjRef& Object(int index) const { return m_picked[static_cast<size_t>(index)]; }

private:
    bool Accepts(const class CVexaObject* object) const;

    QX_wString m_prompt;
    bool m_preSelect = false;
    bool m_ignoreUnacceptable = false;
    unsigned int m_filter = 0;
    bool m_acceptNothing = false;
    int m_result = no_result;
    std::vector<CVexaObjRef> m_picked;
};
