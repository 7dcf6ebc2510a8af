// Threads for large files. Every call starts its own threads and joins them before it returns:
// a reader or writer runs for milliseconds at least when it uses them, so a pool would save
// nothing, and no thread outlives the call that needed it. A machine that will not start
// another thread gets the work done on the threads it has.
#include "apps/meshio/MeshFormats.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace meshio
{
namespace
{

size_t ThreadCount(size_t work, size_t limit = 0)
{
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min({work, cores, size_t(16), limit ? limit : size_t(16)});
}

// Starts count - 1 threads running body; the caller runs the last share itself.
class CThreads
{
public:
    CThreads(size_t count, const std::function<void()>& body)
    {
        for (size_t i = 1; i < count; ++i)
        {
            try
            {
                m_threads.emplace_back(body);
            }
            catch (const std::system_error&)
            {
                break;
            }
        }
    }
    ~CThreads()
    {
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::vector<std::thread> m_threads;
};

// The first exception of several threads, kept until they have all stopped.
class CFirstError
{
public:
    void Catch()
    {
        std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::current_exception();
        m_stop = true;
    }
    bool Stopped() const { return m_stop; }
    void Rethrow() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::mutex m_mutex;
    std::exception_ptr m_error;
    std::atomic<bool> m_stop = false;
};

} // namespace

void ParallelFor(size_t count, const std::function<void(size_t)>& task, size_t threads)
{
    if (count == 0)
        return;
    std::atomic<size_t> next = 0;
    CFirstError error;
    auto body = [&]
    {
        try
        {
            for (size_t i = next++; i < count && !error.Stopped(); i = next++)
                task(i);
        }
        catch (...)
        {
            error.Catch();
        }
    };
    {
        CThreads running(ThreadCount(count, threads), body);
        body();
    }
    error.Rethrow();
}

void FormatBlocks(CMeshSink& out, size_t count, size_t threads,
                  const std::function<void(size_t block, CTextBlock& text)>& format)
{
    threads = std::min(threads, ThreadCount(count));
    if (threads <= 1)
    {
        CTextBlock text;
        for (size_t block = 0; block < count && !out.Failed(); ++block)
        {
            format(block, text);
            out.Append(text.Data(), text.Size());
        }
        return;
    }

    // A ring of slots: block b is formatted into slot b % slots once block b - slots has been
    // written, so at most `slots` blocks exist at a time and their buffers are reused.
    const size_t slots = 2 * threads;
    std::vector<CTextBlock> texts(slots);
    std::vector<char> ready(slots, 0);
    std::mutex mutex;
    std::condition_variable slotFree, blockReady;
    size_t next = 0, written = 0;
    bool stop = false;
    CFirstError error;

    auto worker = [&]
    {
        while (true)
        {
            size_t block;
            {
                std::unique_lock lock(mutex);
                slotFree.wait(lock,
                              [&] { return stop || next >= count || next < written + slots; });
                if (stop || next >= count)
                    return;
                block = next++;
            }
            try
            {
                format(block, texts[block % slots]);
            }
            catch (...)
            {
                error.Catch();
                std::lock_guard lock(mutex);
                stop = true;
                blockReady.notify_one();
                slotFree.notify_all();
                return;
            }
            std::lock_guard lock(mutex);
            ready[block % slots] = 1;
            if (block == written)
                blockReady.notify_one();
        }
    };

    // Stops the workers on every way out of the writing loop, a throwing sink included (a
    // string that cannot grow): they would otherwise wait for free slots while being joined.
    struct CStopWorkers
    {
        std::mutex& mutex;
        bool& stop;
        std::condition_variable& slotFree;
        ~CStopWorkers()
        {
            std::lock_guard lock(mutex);
            stop = true;
            slotFree.notify_all();
        }
    };
    {
        CThreads running(threads, worker);
        CStopWorkers stopWorkers{mutex, stop, slotFree};
        // This thread writes in block order while the others format; a block no thread has
        // taken yet it formats itself (the others may be busy, or none may have started).
        for (size_t block = 0; block < count; ++block)
        {
            bool mine = false;
            {
                std::unique_lock lock(mutex);
                if (next == block)
                {
                    next = block + 1;
                    mine = true;
                }
                else
                    blockReady.wait(lock, [&] { return stop || ready[block % slots]; });
                if (stop)
                    break;
            }
            CTextBlock& text = texts[block % slots];
            if (mine)
            {
                try
                {
                    format(block, text);
                }
                catch (...)
                {
                    error.Catch();
                    break;
                }
            }
            out.Append(text.Data(), text.Size());
            std::lock_guard lock(mutex);
            ready[block % slots] = 0;
            ++written;
            if (out.Failed())
                break;
            slotFree.notify_one();
        }
    }
    error.Rethrow();
}

} // namespace meshio

namespace meshio
{

size_t PieceCount(size_t count, size_t grain)
{
    return std::clamp<size_t>(count / std::max<size_t>(grain, 1), 1, 1024);
}

} // namespace meshio
