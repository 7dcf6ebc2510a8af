// For sanitizer builds only (CMake adds this file to the program when CALVORA_SANITIZE is
// on). The CAD kernel's file exchange sets up process-wide settings and editors the first
// time a STEP or IGES file is read or written and loses its pointers to some of them; the
// leak checker would report those at the end of every such run, and the program would exit
// with the checker's status. They are told apart from leaks of ours by their whole stacks,
// which needs the slow unwinder, since the kernel is built without frame pointers.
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
