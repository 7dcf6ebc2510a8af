#include "apps/vexa/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{

const char* const kFailure = "cannot make an OpenGL context for pictures: ";

const char* EglErrorName(EGLint code)
{
    switch (code)
    {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    }
    return "unknown EGL error";
}

// "eglInitialize failed with EGL_NOT_INITIALIZED (0x3001)"
std::string CallFailed(const char* call)
{
    const EGLint code = eglGetError();
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(code));
    return std::string(call) + " failed with " + EglErrorName(code) + " (" + hex + ")";
}

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// The context and what making it said. Never torn down: the context is meant to last the
// process, Mesa 22 leaks driver memory in eglTerminate (after unloading the driver, so
// LeakSanitizer reports it from an unknown module), and a thread still making a picture
// while the process exits finds its lock alive.
struct CEglState
{
    std::mutex mutex;
    bool tried = false;
    std::string error;
    std::string renderer;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    pid_t owner = 0;

    // Fills display and context, or error.
    void Make();
};

CEglState& State()
{
    static CEglState* const state = new CEglState;
    return *state;
}

void CEglState::Make()
{
    owner = getpid();
    // Mesa's surfaceless platform needs neither a display server nor a GPU device; without
    // it, the default display is the next best (it may be a display server's).
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                        reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
    else
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY)
    {
        error = std::string(kFailure) +
                "no EGL driver offers a display (is Debian's libegl-mesa0 installed?)";
        return;
    }

    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        error = std::string(kFailure) + CallFailed("eglInitialize") +
                ": the software OpenGL driver is missing or cannot be loaded (is Debian's "
                "libgl1-mesa-dri installed?)";
        display = EGL_NO_DISPLAY;
        return;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
        !(HasExtension(extensions, "EGL_KHR_no_config_context") ||
          HasExtension(extensions, "EGL_MESA_configless_context")))
    {
        error = std::string(kFailure) + "the EGL driver cannot draw without a window surface";
        return;
    }
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        error = std::string(kFailure) + CallFailed("eglBindAPI(EGL_OPENGL_API)") +
                ": the EGL driver has no desktop OpenGL";
        return;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        error = std::string(kFailure) + CallFailed("eglCreateContext") +
                ": the driver offers no OpenGL 3.3 core profile";
        return;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        error = std::string(kFailure) + CallFailed("eglMakeCurrent");
        return;
    }
    const GLubyte* name = glGetString(GL_RENDERER);
    renderer = name ? reinterpret_cast<const char*>(name) : "unknown renderer";
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace

CGlCurrent::CGlCurrent()
{
    CEglState& state = State();
    m_lock = std::unique_lock(state.mutex);
    if (!state.tried)
    {
        state.tried = true;
        state.Make();
    }
    if (!state.error.empty())
    {
        m_error = state.error;
        return;
    }
    // A forked child has none of the driver's worker threads: drawing would wait for them
    // for ever.
    if (::getpid() != state.owner)
    {
        m_error = std::string(kFailure) +
                  "the context belongs to the parent of this forked process, and the driver's "
                  "threads did not come along";
        return;
    }
    if (!eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, state.context))
    {
        m_error = std::string(kFailure) + CallFailed("eglMakeCurrent");
        return;
    }
    m_current = true;
}

CGlCurrent::~CGlCurrent()
{
    // Released on every exit, so that the next picture may come from another thread.
    if (m_current)
        eglMakeCurrent(State().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

const std::string& CGlCurrent::Renderer() const
{
    static const std::string none;
    return Ok() ? State().renderer : none;
}
