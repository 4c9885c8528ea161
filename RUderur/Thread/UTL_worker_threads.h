#ifndef UTL_WORKER_THREADS_H
#define UTL_WORKER_THREADS_H
// A fixed set of worker threads running work objects for one owning thread;
// each finished object comes back, undeleted, through the retired queue.
#include <pthread.h>
#include <string>
#include <vector>

struct UTL_message_queue;

// Owned by whoever enqueued it: the set never deletes a task.
class UTL_work_task {
public:
	virtual ~UTL_work_task();
	virtual void do_it() = 0;	// on a worker thread; an exception is caught and kept as the retire error
	// The owner reads the result here after taking the object back. Overrides
	// start with retire_error, which holds what the set itself met.
	virtual int check_error(std::string& msg);

	// Set by the worker thread when do_it did not return normally: it threw
	// (ENOMEM for an allocation failure, ECANCELED otherwise), or its thread
	// ended on a fatal report, or no worker thread was left to run it (ECANCELED).
	int  retire_error(std::string& msg) const;	// 0: none, msg untouched
	void set_retire_error(int err, const std::string& msg);	// by the set, before the task goes back

private:
	int         retire_err = 0;
	std::string retire_msg;
};

// Every call but the threads' own is the owning thread's.
class UTL_worker_threads {
public:
	UTL_message_queue*     input_queue;	// tasks not yet started; null item: a thread's stop
	UTL_message_queue*     retired_queue;	// tasks done (or cancelled), for the owner to collect
	int                    max_tasks;	// has_free_slot's bound; enqueue_task does not enforce it
	int                    total_tasks;	// enqueued and not yet collected; owner only
	// When not -1, an eventfd the set adds one to after each task it retires,
	// so that an owner waiting on other descriptors too wakes for it. Set it
	// before the first task is enqueued.
	int                    retire_notify_fd = -1;
	std::vector<pthread_t> threads, thread_ids, thread_joins;	// one each per thread

	// Threads without GL; a thread that cannot start is a fatal alert.
	UTL_worker_threads(int thread_count, int max_tasks);
	// Lets queued tasks run, then stops and joins the threads; tasks not collected are not freed.
	~UTL_worker_threads();

	// Queues it; when no thread is left it comes back at once, ECANCELED.
	void           enqueue_task(UTL_work_task* task);
	bool           has_free_slot();	// fewer than max_tasks outstanding
	UTL_work_task* check_retired_tasks();	// never waits
	UTL_work_task* wait_retired_tasks();	// null once nothing is outstanding
	int            count_total_tasks();	// total_tasks
	// Hands every task no thread has started yet back through the retired
	// queue, marked ECANCELED and not run, so that an owner that abandons a
	// deep queue waits only for the tasks already running.
	void           cancel_queued();
	// True when the set holds none of its tasks: none queued, none running,
	// none retired and not yet collected. With count_total_tasks() above 0,
	// the owner has lost track of a task it was given back.
	bool           holds_nothing();
	// Makes the owner's count what the set holds: nothing (see holds_nothing).
	void           forget_outstanding();

	static void* thread_func(void* set);	// a worker's body; not for callers

private:
	int live_threads;	// threads still reading the input queue; atomic access only
	int finished = 0;	// tasks put on the retired queue so far; atomic access only
	void thread_lost();
	void retire_unrun(const char* why);
};

#endif
