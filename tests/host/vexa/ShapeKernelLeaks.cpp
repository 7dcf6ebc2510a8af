// The CAD kernel's file exchange sets up its process-wide settings and editors on first use
// and loses its pointers to some of them: leaks of the kernel's own, once per process, which
// the leak checker would report at the end of every run that reads or writes STEP or IGES.
// Only whole stacks tell them apart from leaks of ours, and the kernel is built without frame
// pointers, so stacks are unwound the slow way in this program. The sanitizer runtime asks
// for both hooks; other builds never call them.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:Interface_Static::Init\n"
           "leak:STEPControl_Controller::Init\n"
           "leak:IGESControl_Controller::Init\n"
           "leak:STEPConstruct_ContextTool::GetDefaultAxis\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
