#ifndef UTL_DEBUG_H
#define UTL_DEBUG_H
// Debug services: stack crawls, symbol lookup, hex dumps, resource paths.
#include <cstdio>
#include <string>

// A frame-pointer chain record, as the frames of the stack lay them out.
struct stack_frame {
	stack_frame* next;	// the caller's frame, higher on the stack
	void*        return_address;
};

// What the dynamic linker knows of an address; every text NUL-terminated, cut at 1023 bytes.
struct symbol_info {
	char  image_path[1024];	// the executable or library; empty when unknown
	void* image_base;	// where it is loaded; null when unknown
	char  symbol_name[1024];	// demangled when it can be; empty for a static function
	void* symbol_addr;	// the symbol's start; null when no symbol
	char  source_file[1024];	// always empty: the image's debugging sections are not read
	int   line;	// always -1, as source_file
};

void UTL_debug_init();	// ignores SIGPIPE: a closed socket or pipe is an error return, not death
void UTL_get_debug_symbol(void* addr, symbol_info* out);	// out zeroed first; any thread
// One line: the symbol and offset, then the image and offset ("???" when none).
void print_symbol(FILE* f, void* addr);
// Writes up to 100 numbered frames: pc first when not null; a null frame walks
// the calling thread's own stack, else the chain from frame while its memory is readable.
void UTL_dump_stack(FILE* f, stack_frame* frame, void* pc);
void dump_hex(FILE* f, void* data, int n);	// 16 bytes a line, hex then printable; reads exactly n bytes
// 1 when [p, p + len) lies in mapped regions with the access asked; 0 also
// when the map cannot be read. len 0 is always 1.
int  UTL_valid_memory(void* p, unsigned len, int need_read, int need_write);
// 1 when path begins "RESOURCE:", which it strips off; else 0, path untouched.
int  UTL_path_is_resource(std::string& path);
// The resource's path in "Resources/" beside the program, else in the current
// folder; "" when it is in neither.
std::string UTL_resource_get_file(const std::string& name);

#endif
