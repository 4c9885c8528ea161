#ifndef OGL_VBUF_H
#define OGL_VBUF_H
// Vertex data collected in chains of fixed nodes before their total size is
// known, then packed into one vertex buffer object or one block of memory.
#include <GL/gl.h>
#include <cstdint>
#include "UTL_stat.h"

// One fixed node of a chain; malloc'd and freed by the buffer, never by the caller.
struct OGL_chunk_node {
	OGL_chunk_node* next;		// null: the chain's last
	int             free_bytes;	// used bytes are the first 1024 - free_bytes of data
	unsigned char   data[1024];	// whole 32-bit words only
};

// One chain of nodes, a contiguous part of the final block; owned by its buffer.
struct OGL_subregion {
	OGL_subregion*  next;		// the buffer's next chain; null: the last
	OGL_chunk_node* first_node;	// null once finalised
	OGL_chunk_node* cur_node;	// the node appended to; null once finalised
	unsigned char*  write_pos;	// the next free byte of cur_node
	int             offset;		// byte offset in the final block, set by calc_offsets

	// Appends whole 32-bit words, chaining new nodes as each one fills.
	// Only while collecting: finalising frees the nodes.
	void append(const uint32_t* words, int count);
};

// One thread at a time; finalising, mapping and freeing call GL: the context's thread.
class OGL_chunkybuffer {
public:
	unsigned char* memory;	// memory mode's block, or the mapped buffer while mapped
	GLuint         vbo;	// 0: not finalised, or finalised into memory
	int            size;	// total bytes, set by calc_offsets (and finalising)
	OGL_subregion* first_sub;	// the chains in the final block's order
	OGL_subregion* last_sub;	// (new_subregion appends here)

	OGL_chunkybuffer();	// empty, collecting
	~OGL_chunkybuffer();	// frees the nodes, the block or the buffer object

	// A new chain to collect into, after the others in the final block; the
	// buffer owns it. Not after finalising.
	OGL_subregion* new_subregion();
	// Each subregion's offset and the total size, from what was collected.
	void calc_offsets();
	// Packs everything into one buffer object (into memory without them) and
	// frees the nodes; once only.
	void finalize_vbo(int static_use);
	void finalize_mem();	// packs into one malloc'd block instead, freeing the nodes; once only
	// Maps the buffer object to `memory` for writing in place (the video
	// memory running out is a fatal alert); leaves no buffer bound. Nothing in memory mode.
	void map();
	void unmap();	// `memory` null again; nothing unless a buffer object
	int  is_mapped();	// 1 while a buffer object is mapped; 0 in memory mode

private:
	OGL_chunkybuffer(const OGL_chunkybuffer&);	// owns nodes and GL names
	OGL_chunkybuffer& operator=(const OGL_chunkybuffer&);	// (neither is defined)
};

extern UTL_stat g_mem_used;	// bytes held by finalised chunky buffers

#endif
