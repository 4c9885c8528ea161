#ifndef UTL_MEMORY_H
#define UTL_MEMORY_H
// Memory services: the program's own operator new/delete and the memory report.
#include <cstddef>
#include <new>
#include <string>

// Allocation with a source location (accepted, not used).
void* operator new(size_t size, const char* file, int line);
void* operator new[](size_t size, const char* file, int line);
void* operator new(size_t size, const std::nothrow_t&, const char* file, int line) noexcept;
void* operator new[](size_t size, const std::nothrow_t&, const char* file, int line) noexcept;
void  operator delete(void* p, const char* file, int line) noexcept;
void  operator delete[](void* p, const char* file, int line) noexcept;

// A byte count as a short number and its unit letter: 1433 B, 1 K, 2048 M.
unsigned    mem_to_number(unsigned long long bytes);
char        mem_to_suffix(unsigned long long bytes);
const char* sm_string(unsigned char mode);	// name of a region share mode

// Writes "MemoryLog.txt" (replaced by the first report of a run, appended to after).
void dump_mem_stats(const std::string& why);
void DumpMemCmd();	// dump_mem_stats as the remote "Dump Memory Info" command

// A pool that hands out pieces of 32768-byte blocks and frees them all at once.
// One thread at a time; nothing handed out is freed before the pool.
class UTL_lazy_mempool {
public:
	int   total;	// bytes handed out, rounded to 16s
	int   wasted;	// bytes left unused at the end of full blocks
	void* blocks;	// the newest block; each block's first word links the one before
	char* cursor;	// next free byte of the newest block
	int   ready;	// bytes left after cursor

	static float global_total;	// bytes held by all pools

	UTL_lazy_mempool();	// holds no block yet
	~UTL_lazy_mempool();	// frees every block: every piece handed out dies with it
	// 16-byte aligned piece; null when bytes is negative, above 32752, or malloc failed.
	void* alloc(int bytes);
	void  dump();	// the three counts to the log
};

#endif
