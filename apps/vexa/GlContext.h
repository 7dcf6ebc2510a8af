#pragma once
// The process's one software OpenGL context: EGL without a surface, an OpenGL 3.3 core (or
// newer) context drawing only into framebuffer objects. It is made on first use and kept
// for the life of the process, since making one costs tens of milliseconds and the
// driver's start-up (shader compiler, worker threads) far more than a small picture. A
// failure to make it is remembered too: a missing driver does not appear while the
// process runs, and every later picture reports the same text at once.
#include <mutex>
#include <string>

// Holds the context current on the calling thread while it lives, and keeps every other
// thread out of it meanwhile, so pictures may be made from any thread, one at a time.
class CGlCurrent
{
public:
    CGlCurrent();
    ~CGlCurrent();
    CGlCurrent(const CGlCurrent&) = delete;
    CGlCurrent& operator=(const CGlCurrent&) = delete;

    // False when no context could be made or made current; Error() says why, naming the
    // failing call, its EGL error and the Debian package that is likely missing.
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // The driver's own name of its renderer ("llvmpipe (LLVM 15.0.6, 256 bits)"); empty
    // when not Ok.
    const std::string& Renderer() const;

private:
    std::unique_lock<std::mutex> m_lock;
    std::string m_error;
    bool m_current = false;
};
