// Mesa keeps its shader cache in the home directory of the password database, whatever
// $HOME says; tests keep it in a folder of the system's temporary directory instead. The
// folder is shared by the test processes (Mesa's cache takes concurrent processes) and kept
// between runs, which spares each later process the shader compiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

class CMesaCacheEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("calvora-mesa-cache-" + std::to_string(::getuid()));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        ::setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1);
    }
};

testing::Environment* const mesaCache =
    testing::AddGlobalTestEnvironment(new CMesaCacheEnvironment);

} // namespace
