#include "search/threads.h"

#include <cassert>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "position/setup.h"
#include "search/strong/strongsearch.h"
#include "search/worker.h"

namespace vantrel {

namespace {

struct Helper {
    std::unique_ptr<SearchWorker> worker;
    std::thread thread;
};

// Never destroyed: the process may end (a failed write to the interface)
// while helpers still wait inside it.
struct Pool {
    // Guards everything here but the two flags, which helpers read at every node.
    std::mutex mutex;
    std::condition_variable wake;     // helpers: a job, the end of a pause, the end of the process
    std::condition_variable settled;  // the main thread: a helper parked or finished its job
    std::vector<Helper> helpers;
    std::uint64_t jobNumber = 0;
    HelperJob job = nullptr;
    bool ending = false;
    int running = 0;  // helpers inside a job
    int parked = 0;   // of those, waiting out a pause
    int pauseDepth = 0;  // main thread only
    std::atomic<bool> pausing{false};
    std::atomic<int> helperStop{0};
    // Between startHelpers and stopHelpers; main thread only.
    bool searching = false;
};
Pool& pool = *new Pool;

// seen: the last job before this helper existed. A thread may first run
// after its first job was handed out; it must still take that job.
void helperLoop(SearchWorker* w, std::uint64_t seen) {
    std::unique_lock lock(pool.mutex);
    for (;;) {
        pool.wake.wait(lock, [&] { return pool.ending || pool.jobNumber != seen; });
        if (pool.ending) return;
        seen = pool.jobNumber;
        const HelperJob run = pool.job;
        lock.unlock();
        run(*w);
        lock.lock();
        --pool.running;
        pool.settled.notify_all();
    }
}

}  // namespace

bool setSearchThreads(int threads) {
    assert(threads >= 1 && threads <= MAX_SEARCH_THREADS && pool.running == 0);
    joinSearchThreads();
    for (int id = 1; id < threads; ++id) {
        std::unique_ptr<SearchWorker> w(new (std::nothrow) SearchWorker);
        if (!w) return false;
        w->id = id;
        w->stop = &pool.helperStop;
        strong::clearStrongHistory(w->strongHistory);
        Helper h;
        h.worker = std::move(w);
        try {
            h.thread = std::thread(helperLoop, h.worker.get(), pool.jobNumber);
        } catch (const std::system_error&) {
            return false;
        }
        pool.helpers.push_back(std::move(h));
    }
    return true;
}

int searchThreads() { return int(pool.helpers.size()) + 1; }

void startHelpers(const SearchWorker& root, HelperJob what) {
    if (pool.helpers.empty()) return;
    {
        std::lock_guard lock(pool.mutex);
        for (Helper& h : pool.helpers) {
            SearchWorker& w = *h.worker;
            copyBoard(root.board, w.board);
            w.counters = SearchCounters{};
            w.publishedNodes.store(0, std::memory_order_relaxed);
            w.state = SearchState{};
            // The quiet generator's order: the main worker's, which no strong search changes.
            w.history = root.history;
            // Bughouse: what a capture sends is worth what the partner's requests made it at the root.
            w.strong.sentWorth = root.strong.sentWorth;
        }
        pool.helperStop.store(0);
        pool.job = what;
        pool.running = int(pool.helpers.size());
        ++pool.jobNumber;
    }
    pool.searching = true;
    pool.wake.notify_all();
}

void stopHelpers(SearchWorker& main) {
    if (pool.helpers.empty()) return;
    pool.searching = false;
    pool.helperStop.store(1);
    {
        std::unique_lock lock(pool.mutex);
        pool.wake.notify_all();  // pool.parked pool.helpers too
        pool.settled.wait(lock, [] { return pool.running == 0; });
    }
    for (const Helper& h : pool.helpers) {
        const SearchCounters& c = h.worker->counters;
        main.counters.nodeCount += c.nodeCount;
        main.counters.quiesceCount += c.quiesceCount;
        main.counters.quiesceMoves += c.quiesceMoves;
        main.counters.hashHits += c.hashHits;
        main.counters.hashFill += c.hashFill;
    }
}

std::uint64_t helperNodesSoFar() {
    if (!pool.searching) return 0;
    std::uint64_t nodes = 0;
    for (const Helper& h : pool.helpers) nodes += h.worker->publishedNodes.load(std::memory_order_relaxed);
    return nodes;
}

bool helpersRunning() {
    std::lock_guard lock(pool.mutex);
    return pool.running > 0;
}

void pauseHelpers() {
    if (pool.helpers.empty() || pool.pauseDepth++ > 0) return;
    std::unique_lock lock(pool.mutex);
    if (pool.running == 0) return;
    pool.pausing.store(true);
    pool.settled.wait(lock, [] { return pool.parked == pool.running; });
}

void resumeHelpers() {
    if (pool.helpers.empty() || --pool.pauseDepth > 0) return;
    {
        std::lock_guard lock(pool.mutex);
        pool.pausing.store(false);
    }
    pool.wake.notify_all();
}

void helperCheckpoint() {
    if (!pool.pausing.load(std::memory_order_relaxed)) return;
    std::unique_lock lock(pool.mutex);
    ++pool.parked;
    pool.settled.notify_all();
    pool.wake.wait(lock, [] { return !pool.pausing.load() || pool.helperStop.load() != 0 || pool.ending; });
    --pool.parked;
}

void joinSearchThreads() {
    {
        std::lock_guard lock(pool.mutex);
        pool.ending = true;
        pool.helperStop.store(1);
    }
    pool.wake.notify_all();
    for (Helper& h : pool.helpers)
        if (h.thread.joinable()) h.thread.join();
    pool.helpers.clear();
    std::lock_guard lock(pool.mutex);
    pool.ending = false;
    pool.running = pool.parked = 0;
    pool.pauseDepth = 0;
    pool.pausing.store(false);
}

void clearHelperHistories() {
    for (Helper& h : pool.helpers) strong::clearStrongHistory(h.worker->strongHistory);
}

void ageHelperHistories() {
    for (Helper& h : pool.helpers) strong::ageStrongHistory(h.worker->strongHistory);
}

}  // namespace vantrel
