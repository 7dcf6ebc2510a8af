// For sanitizer builds only (CMake adds this file to the program when CALVORA_SANITIZE is
// on). The CAD kernel's file exchange sets up process-wide settings and editors the first
// time a STEP or IGES file is read or written and loses its pointers to some of them; the
// leak checker would report those at the end of every such run, and the program would exit
// with the checker's status.
//
// The kernel is built without frame pointers, so with the fast unwinder a stack ends at the
// first frame inside the kernel: only its modules tell these leaks apart. The slow unwinder
// would show whole stacks, but it makes every allocation of the OpenGL driver's shader
// compiler so slow that a picture takes minutes. The program never calls the kernel itself
// (host/vexa does, and its own tests check it with whole stacks), so a leak whose stack
// reaches into the kernel is the kernel's here.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libTKernel.so\n"
           "leak:libTKXSBase.so\n"
           "leak:libTKSTEP.so\n"
           "leak:libTKSTEPBase.so\n"
           "leak:libTKSTEPAttr.so\n"
           "leak:libTKSTEP209.so\n"
           "leak:libTKIGES.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
