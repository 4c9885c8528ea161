#ifndef UTL_THREADPOOL_H
#define UTL_THREADPOOL_H
// A pool of threads sharing one queue of self-contained tasks. Nothing comes back:
// a task that is done deletes itself through the pool or lives on with its owner.
#include <pthread.h>
#include <vector>

struct UTL_message_queue;

// A task runs on whichever pool thread takes it (or a helping thread), so it
// shares nothing unguarded with its queuer.
class UTL_pool_task {
public:
	virtual ~UTL_pool_task() {}
	virtual bool        do_it() = 0;		// true: the thread that ran it deletes it
	virtual const char* get_debug_name() = 0;	// for logs; must live as long as the task
};

// Made and destroyed by one owner thread (the program's is g_threadpool).
class UTL_threadpool {
public:
	std::vector<pthread_t> threads, thread_ids, thread_joins;	// one each per thread, as THREAD_create fills them
	UTL_message_queue*     task_queue;	// null item: stop; (void*)1: wake-up, no work

	// Threads with a GL loader context when threaded GL is on; 0 threads: tasks
	// run only through help_a_bit. A thread that cannot start is a fatal alert.
	explicit UTL_threadpool(int thread_count);
	// Runs the tasks queued already, then stops and joins every thread; from one owner thread.
	~UTL_threadpool();

	// Queues at the back, or (urgent) at the front; the pool does not own the task.
	void queue_task(UTL_pool_task* task, int urgent);
	// The same task `count` times, each taken by one thread (barriers and syncs).
	void queue_task_multi(UTL_pool_task* task, int count, int at_front);
	// Runs one waiting task on the calling thread; false when none waited. Never
	// while the pool is being destroyed: it would take a thread's stop.
	bool help_a_bit();
	int  get_num_threads();	// fixed at construction

	static void* thread_func(void* pool);	// a pool thread's body; not for callers
};

// Stops every pool thread, can feed the stopped threads work of its own, then lets them go.
// Sequence: construct, halt_pool_start, halt_pool_finish, queue_task..., restart_pool, delete.
class UTL_threadpool_barrier : public UTL_pool_task {
public:
	UTL_message_queue* work_queue;	// what the halted threads run; null: go back to the pool
	UTL_message_queue* ack_queue;	// one item per thread halted, one per thread released
	UTL_threadpool*    pool;		// not owned
	const char*        debug_name;	// not copied

	UTL_threadpool_barrier(UTL_threadpool* pool, const char* name);	// name must outlive it
	~UTL_threadpool_barrier() override;	// only after restart_pool returned

	// Queues one halt per pool thread (urgent: before waiting work); returns at once.
	void halt_pool_start(int urgent);
	// Waits until every pool thread is halted; a caller that is itself a pool thread never returns.
	void halt_pool_finish();
	// Work for the halted threads, in order; the barrier does not own it.
	void queue_task(UTL_pool_task* task);
	// Lets the threads go once they finished that work; returns when all are back.
	void restart_pool();

	bool        do_it() override;	// a halted thread's turn; never deletes the barrier
	const char* get_debug_name() override;	// the name given
};

// Runs a function once on a pool thread while every other pool thread waits.
// The last thread to arrive runs the function, then releases the others.
class UTL_threadpool_sync : public UTL_pool_task {
public:
	UTL_message_queue* release_queue;	// one item per waiting thread once the function ran
	UTL_threadpool*    pool;		// not owned
	void               (*callback)(void*);	// null: only the meeting
	void*              callback_arg;
	int                arrived;		// atomic access only
	int                expected;	// the pool's thread count when queued
	int                delete_when_done;	// 1: the last thread out deletes the sync
	const char*        debug_name;	// not copied

	UTL_threadpool_sync(UTL_threadpool* pool, const char* name);	// name must outlive it
	~UTL_threadpool_sync() override;	// not while a meeting runs

	// Queues the meeting once per pool thread and returns at once; not again
	// before it ended. With delete_when_done the caller must not touch it after.
	void queue_me(void (*fn)(void*), void* arg, int delete_when_done, int urgent);

	bool        do_it() override;	// true for the last thread out when delete_when_done
	const char* get_debug_name() override;	// the name given
};

#endif
