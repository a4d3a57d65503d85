// Each read runs on a worker thread of its own and lands in the queue of the
// thread that started it; that thread runs the completions when it waits.
#include <platform/async_read.h>
#include <platform/sys.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat {
namespace {

// Reads whole files in the background and hands each result back on the thread that asked for it.
// StartAsyncRead puts a request in the calling thread's queue and starts its worker, which reads
// without the lock, then stores the result and signals under it. Nothing is delivered until the
// same thread calls CompleteAsyncReads, so a thread that starts reads must keep calling it.
// Cancelling and counting also see only the calling thread's requests.
struct Request {
    uint32_t id = 0;
    std::string path;
    AsyncReadDone done;
    std::thread worker;
    bool finished = false;  // guarded by the queue's mutex
    bool ok = false;
    bool cancelled = false;
    std::vector<uint8_t> bytes;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::unique_ptr<Request>> requests;
    uint32_t nextId = 1;

    ~Queue() {
        for (auto& r : requests) {
            if (r->worker.joinable()) r->worker.join();
        }
    }
};

// The thread's own queue; shared with its workers so a worker never outlives it.
std::shared_ptr<Queue>& ThreadQueue() {
    thread_local std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    return queue;
}

}  // namespace

uint32_t StartAsyncRead(std::string_view path, AsyncReadDone done) {
    const std::string resolved = ResolvePath(path);
    File probe;
    // Opening the file once here reports an unreadable path at once as 0, with no request made and
    // no completion to come.
    if (!probe.Open(resolved, File::kRead)) return 0;
    probe.Close();
    std::shared_ptr<Queue> queue = ThreadQueue();
    auto request = std::make_unique<Request>();
    // The raw pointer stays good when the vector grows, since the request itself lives on the heap
    // and is freed only after its worker is joined.
    Request* r = request.get();
    r->path = resolved;
    r->done = std::move(done);
    std::lock_guard<std::mutex> lock(queue->mutex);
    r->id = queue->nextId++;
    // Zero means failure to the caller, so the counter skips it on wrapping: after 4294967295
    // comes 1.
    if (queue->nextId == 0) queue->nextId = 1;
    queue->requests.push_back(std::move(request));
    r->worker = std::thread([queue, r] {
        std::vector<uint8_t> bytes;
        const bool ok = ReadWholeFile(r->path, &bytes);
        std::lock_guard<std::mutex> guard(queue->mutex);
        r->bytes = std::move(bytes);
        r->ok = ok;
        r->finished = true;
        queue->ready.notify_all();
    });
    return r->id;
}

// Only marks the request. The read still runs to its end and counts as pending until
// CompleteAsyncReads collects it and drops its completion.
void CancelAsyncRead(uint32_t id) {
    std::shared_ptr<Queue> queue = ThreadQueue();
    std::lock_guard<std::mutex> lock(queue->mutex);
    for (auto& r : queue->requests) {
        if (r->id == id) r->cancelled = true;
    }
}

int CompleteAsyncReads(uint32_t waitMs) {
    std::shared_ptr<Queue> queue = ThreadQueue();
    std::vector<std::unique_ptr<Request>> finished;
    {
        std::unique_lock<std::mutex> lock(queue->mutex);
        auto any = [&] {
            for (auto& r : queue->requests) {
                if (r->finished) return true;
            }
            return false;
        };
        // With nothing queued there is no wait. The predicate is tested first, so a read that
        // finished earlier returns at once; a cancelled one ends the wait too.
        if (!queue->requests.empty()) queue->ready.wait_for(lock, std::chrono::milliseconds(waitMs), any);
        for (auto it = queue->requests.begin(); it != queue->requests.end();) {
            if ((*it)->finished) {
                finished.push_back(std::move(*it));
                it = queue->requests.erase(it);
            } else {
                ++it;
            }
        }
    }
    int ran = 0;
    for (auto& r : finished) {
        // The worker set finished as its last step, so this join is brief. The lock is already
        // released, which lets a completion start or cancel reads without deadlock.
        r->worker.join();
        if (r->cancelled) continue;
        if (r->done) r->done(r->ok, r->bytes);
        ++ran;
    }
    return ran;
}

int PendingAsyncReads() {
    std::shared_ptr<Queue> queue = ThreadQueue();
    std::lock_guard<std::mutex> lock(queue->mutex);
    return static_cast<int>(queue->requests.size());
}

}  // namespace plat
