#ifndef THREAD_SERVICE_H
#define THREAD_SERVICE_H
// The thread service: which thread is main, failure reports of workers, workers at exit.
#include <pthread.h>

class exce_class;
class UTL_threadpool;

void THREAD_init();	// on the main thread, first; the thread calling it is main. Again: nothing
// One async worker per processor and g_threadpool (one thread fewer, only with threaded GL); once, main thread.
void THREAD_make_workers();
bool THREAD_is_inited();	// between THREAD_init and THREAD_shutdown
bool THREAD_is_main_thread();	// false before THREAD_init
// Queues a copy for the main thread (before THREAD_init: reports it at once);
// a fatal report ends the calling worker.
void THREAD_send_exception(const exce_class& e);
// Raises the queued fatal reports (and, with also_warnings, the warnings);
// nothing off the main thread.
void THREAD_check_exception(int also_warnings);
// Runs the shutdown hooks, stops the pool and the workers, drops unraised
// reports; main thread only (elsewhere nothing). No async call after it.
void THREAD_shutdown();

// Starts fn(arg) and returns once the new thread runs (and, with want_gl and
// threaded GL on, has its loader context current).
void  THREAD_create(void* (*fn)(void*), void* arg, pthread_t* thread, pthread_t* join, pthread_t* id, int want_gl);
void* THREAD_launch(void* record);	// the new thread's body; not for callers

// Asynchronous calls on the per-processor workers.
struct THREAD_call {
	THREAD_call*               next;		// free-list link
	struct UTL_message_queue*  done_queue;	// the worker posts the cookie here
	pthread_mutex_t            lock;		// guards result and done
	void*                      (*fn)(void*);	// runs on a worker thread
	void*                      arg;	// not owned
	void*                      result;	// fn's return; null when fn ended its thread
	int                        done;	// set by THREAD_is_done when the finish arrived
	int                        cookie;		// never 0
};
// Queues fn(arg) for a worker; the record is the service's, handed back by THREAD_cleanup.
THREAD_call* THREAD_run_async(void* (*fn)(void*), void* arg);
// 1 once the call finished (waiting at most ms: 0 polls, -1 for ever), else
// 0; on the main thread it raises queued fatal reports before and after.
int          THREAD_is_done(THREAD_call* call, int ms);
// fn's result; the record goes back to the service. Before THREAD_is_done said 1: a fatal alert.
void*        THREAD_cleanup(THREAD_call* call);
void*        xtaskproc(void*);	// an async worker's body; not for callers

extern UTL_threadpool* g_threadpool;	// null before THREAD_make_workers and after THREAD_shutdown
extern int             next_cookie;	// last cookie handed out

// The shell fills these once its GL window exists; left null, threads get no GL context
// and threaded GL counts as off. Keeps this layer free of GL.
struct THREAD_gl_hooks_t {
	int   (*threaded_avail)();		// glExt.threaded_avail
	void* (*make_context_loader)();		// a context sharing objects with the main one, or null
	int   (*set_context_loader)(void* ctx);	// makes ctx current on the calling thread; 0 on failure
	void  (*threaded_ogl_failed)();		// switches threaded GL off (and says so once)
};
extern THREAD_gl_hooks_t THREAD_gl_hooks;

// Run first by THREAD_shutdown, in order of registration: owners of worker sets
// stop and drain them here, while the service can still carry their reports.
void THREAD_add_shutdown_hook(void (*hook)());

#endif
