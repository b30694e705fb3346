#pragma once
// Threads that run command bodies: a serial worker that runs jobs one at a time in the order they
// were posted, and a small pool for task commands. Both drain their queues before joining.
//
// THREAD SAFETY: post() may be called from any thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumark {

class WorkQueue {
 public:
  // Starts `threads` worker threads; with one thread, jobs run strictly in posting order.
  explicit WorkQueue(unsigned threads);
  // Runs the jobs still queued, then joins the threads.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues one job. A job must not throw; one that does is stopped at the thread's edge.
  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vellumark
