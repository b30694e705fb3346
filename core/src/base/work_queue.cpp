/*
 * Runs posted jobs on a fixed set of threads that share one deque under one mutex. post() appends
 * a job and wakes one thread. The destructor sets the stop flag and wakes all threads, which exit
 * only once the deque is empty, then joins them.
 */
#include "base/work_queue.h"

#include <cstdio>
#include <exception>

namespace vellumark {

WorkQueue::WorkQueue(unsigned threads) {
  // Zero is raised to one so posted jobs always have a thread to run them.
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkQueue::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // A thread leaves only when the deque is empty after waking, so jobs posted before stopping
      // still run.
      if (jobs_.empty()) return;  // stopping and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs outside the lock, so other threads can post and take jobs meanwhile.
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vellumark: a command job failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "vellumark: a command job failed\n");
    }
  }
}

}  // namespace vellumark
