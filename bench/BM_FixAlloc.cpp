// The block allocator against the general heap for the small objects the XML library makes
// in large numbers. Each iteration makes a batch of 48-byte objects and destroys them, in
// allocation order and in reverse, as reading and clearing a document does.
#include "ulx/xml/FixAlloc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

struct Plain
{
    double values[6];
};

struct Pooled : CUlxFixAlloc
{
    double values[6];
};

static_assert(sizeof(Plain) == 48 && sizeof(Pooled) == 48);

template <typename T> void MakeAndDestroy(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<T*> objects(count);
    for (auto _ : state)
    {
        for (T*& object : objects)
            object = new T;
        benchmark::DoNotOptimize(objects.data());
        for (size_t i = 0; i < count; i += 2)
            delete objects[i];
        for (size_t i = count; i-- > 0;)
            if (i % 2 == 1)
                delete objects[i];
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void BM_FixAlloc(benchmark::State& state)
{
    MakeAndDestroy<Pooled>(state);
}
void BM_NewDelete(benchmark::State& state)
{
    MakeAndDestroy<Plain>(state);
}

BENCHMARK(BM_FixAlloc)->Arg(1000)->Arg(100000);
BENCHMARK(BM_NewDelete)->Arg(1000)->Arg(100000);

} // namespace
