#include "apps/vexa/GlContext.h"
#include "apps/vexa/Picture.h"

#include "tests/apps/vexa/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace picturetest;

TEST(PictureContext, RendererIsNamed)
{
    CGlCurrent current;
    ASSERT_TRUE(current.Ok()) << current.Error();
    EXPECT_FALSE(current.Renderer().empty());
}

TEST(PictureContext, BrokenDriverIsReportedAsText)
{
    // Each case breaks the way to a context as a machine without a package would, in a
    // fresh process (the context is made once per process): the picture must fail with a
    // text naming the package, twice alike, never crash.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* variable;
        const char* value;
        const char* error; // a regular expression
    } cases[] = {
        // the driver folder of libgl1-mesa-dri gone
        {"LIBGL_DRIVERS_PATH", "/nonexistent", "eglInitialize failed.*libgl1-mesa-dri"},
        // the EGL vendor of libegl-mesa0 gone
        {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/50_mesa.json",
         "no EGL driver offers a display.*libegl-mesa0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variable);
        EXPECT_EXIT(
            {
                ::setenv(c.variable, c.value, 1);
                const QX_Mesh box = SharpBox();
                const std::vector<CPictureItem> items = {{&box}};
                CPicture picture;
                const CPictureResult first = RenderPicture(items, CPictureOptions(), picture);
                const CPictureResult second = RenderPicture(items, CPictureOptions(), picture);
                const bool alike = !first.ok && first.error == second.error &&
                                   first.error.rfind("cannot make an OpenGL context", 0) == 0 &&
                                   picture.rgba.empty();
                std::fprintf(stderr, "%s\n", first.error.c_str());
                std::fflush(stderr);
                // Without the exit handlers: the driver's half-made state is not this test's.
                std::_Exit(alike ? 0 : 1);
            },
            testing::ExitedWithCode(0), c.error);
    }
}

TEST(PictureContext, ForkedChildIsRefusedInsteadOfHanging)
{
    // The driver's worker threads stay in the parent: a picture in a forked child would wait
    // for them for ever, so it must fail at once with a text saying why.
    const QX_Mesh box = SharpBox();
    const std::vector<CPictureItem> items = {{&box}};
    CPicture picture;
    ASSERT_TRUE(RenderPicture(items, CPictureOptions(), picture).ok);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::alarm(30); // a hang ends as a signal, which fails the test below
        const CPictureResult result = RenderPicture(items, CPictureOptions(), picture);
        const bool refused = !result.ok && result.error.find("forked process") != std::string::npos;
        std::_Exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end by itself (signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's picture was not refused";
}
