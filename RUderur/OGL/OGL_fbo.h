#ifndef OGL_FBO_H
#define OGL_FBO_H
// A render target: drawing goes into a texture of the texture manager,
// through a framebuffer object when the driver has them, else through the
// back buffer and a copy at the end.
#include <ostream>
class UTL_stat;

// No destructor: its GL names live as long as the program.
class OGL_framebuffer {
public:
	unsigned long framebuffer;	// the object's GL name; 0 when the driver has none
	unsigned long depth_rb;		// 0: no depth renderbuffer
	unsigned long depth_stencil_rb;	// 0: none; else it is the depth attachment too
	int           saved_binding;	// the framebuffer bound before begin_render, bound again at the end
	int           to_framebuffer;	// what the last begin_render was given
	int           texture_ref;	// the texture manager's reference; three targets use it and the next two
	int           texture_flags;	// load flags; bits 0-2 the format, 6 is depth
	int           render_w, render_h;	// pixels asked for
	int           cur_w, cur_h;	// pixels drawn: halved to fit the window without a framebuffer object
	int           prepared;		// 1 once the attachments were made for the texture's size
	int           three_targets;	// non-zero: draws go to three colour attachments at once
	const char*   name;		// for the log only; not copied, must outlive the object
	float         saved_viewport[4];	// the window's state begin_render saves, end_render puts back
	float         saved_content_x;	// the window's content offset before begin_render
	float         saved_screen_w, saved_screen_h;	// the window's size in pixels before begin_render

	// flags: 1 a depth renderbuffer, 2 a depth-stencil renderbuffer, 4 three colour
	// targets; a renderbuffer passed non-zero is shared, not made. Makes no texture yet.
	OGL_framebuffer(int texture_ref, int texture_flags, int flags, int width, int height, unsigned long depth_rb,
	                unsigned long depth_stencil_rb, const char* name);
	// The size the next begin_render draws at; the texture follows it.
	void set_render_size(int width, int height);
	// Draws go into the texture from here (through the framebuffer object when
	// to_framebuffer and the driver has them); the window's viewport is saved.
	// An incomplete framebuffer is a fatal alert. Main thread, context current.
	void begin_render(int to_framebuffer);
	// Back to the window: the texture holds the drawing, its mipmaps made.
	void end_render();
};

extern UTL_stat g_fbo_flushes;	// render targets ended this frame

// Writes what is attached to the bound framebuffer (id, labelled name; name may be null).
void OGL_dump_framebuffer(std::ostream& out, unsigned long id, const char* name);

#endif
