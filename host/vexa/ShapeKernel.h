#pragma once
// What the source files behind CVexaShape share about the CAD kernel. Only they include this
// header: it brings in the kernel's own headers, which nothing above host/vexa may see.
#include "host/vexa/Shape.h"

#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>

#include <array>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>

// Copies share the kernel's topology: no operation edits it in place (transforms and booleans
// make new shapes), except the triangles that tessellation keeps in the faces for the length
// of one call, under MeshLock().
struct CVexaShape::Impl
{
    TopoDS_Shape shape;
    // The tight bounds (minimum x, y, z, maximum x, y, z), found on first request: they cost
    // the kernel an optimisation on every curved face. Read and written under BoundsLock().
    mutable std::optional<std::array<double, 6>> bounds;
};

namespace vexa::kernel
{

// Removes the kernel's message printers, once, before its first use: a host library must not
// write to the standard streams. Every entry point calls it.
void Prepare();

// The kernel keeps triangles inside the faces, which shapes read from one file may share, so
// two tessellations at once could write the same face.
std::mutex& MeshLock();
// Guards the bounds that shapes keep (Impl::bounds), which a const query fills in.
std::mutex& BoundsLock();
// The kernel's file readers and writers share process-wide state and crash when two run at
// once, even with one reader each.
std::mutex& ExchangeLock();

// The first failure the kernel reported through its messenger on this thread since the last
// call, without its decoration; empty when none. The readers explain their refusals there.
std::string TakeReportedFailure();

// The kernel's own explanation of a failure: its message, or the failure's type.
std::string FailureText(const Standard_Failure& failure);

// Runs call (answering bool) and turns every exception into false with a reason after the
// context: the kernel throws its own Standard_Failure, the standard library std::exception.
template <class Call> bool Guarded(const std::string& context, std::string& error, Call&& call)
{
    try
    {
        Prepare();
        return call();
    }
    catch (const Standard_Failure& failure)
    {
        error = context + ": the CAD kernel failed: " + FailureText(failure);
    }
    catch (const std::bad_alloc&)
    {
        error = context + ": out of memory";
    }
    catch (const std::exception& failure)
    {
        error = context + ": " + failure.what();
    }
    catch (...)
    {
        error = context + ": an unknown failure in the CAD kernel";
    }
    return false;
}

} // namespace vexa::kernel
