// Render targets: a framebuffer object with the texture attached, or the
// back buffer cut to the screen and copied into the texture afterwards.
#include "OGL_fbo.h"
#include "OGL_extensions.h"
#include "OGL_setstate.h"
#include "MACIBM_mnw.h"
#include "TEX_image.h"
#include "TEX_obj.h"
#include "UTL_alert.h"
#include "UTL_log.h"
#include "UTL_stat.h"
#include "tman.h"

// Incremented once per end_render call, on either path.
UTL_stat g_fbo_flushes("fbo/flush_per_frame", stat_per_frame, 0);

// The framebuffer and renderbuffer names are only generated here; renderbuffer storage and every
// attachment are made later, by the first begin_render. Without the framebuffer extension nothing
// is generated, even when flags 1 or 2 are set, so framebuffer stays 0 and only renderbuffers
// passed in are kept.
OGL_framebuffer::OGL_framebuffer(int ref, int tflags, int flags, int width, int height, unsigned long drb,
                                 unsigned long dsrb, const char* label)
	: framebuffer(0), depth_rb(drb), depth_stencil_rb(dsrb), saved_binding(0), to_framebuffer(0), texture_ref(ref),
	  texture_flags(tflags), render_w(width), render_h(height), cur_w(width), cur_h(height), prepared(0),
	  three_targets(flags & 4), name(label), saved_viewport{0, 0, 0, 0}, saved_content_x(0), saved_screen_w(0),
	  saved_screen_h(0)
{
	if (!glExt.framebuf_avail) return;
	GLuint n = 0;
	glExt.glGenFramebuffersEXT(1, &n);
	framebuffer = n;
	// A non-zero renderbuffer passed in suppresses generation, so two targets can share one; both
	// will then reallocate its storage to their own render size.
	if ((flags & 1) && depth_rb == 0) {
		glExt.glGenRenderbuffersEXT(1, &n);
		depth_rb = n;
	}
	if ((flags & 2) && depth_stencil_rb == 0) {
		glExt.glGenRenderbuffersEXT(1, &n);
		depth_stencil_rb = n;
	}
}

// Nothing is reallocated here: the next begin_render finds the texture at the old size, fails
// loaded_at and rebuilds the attachments at the new one.
void OGL_framebuffer::set_render_size(int width, int height)
{
	render_w = width;
	render_h = height;
}

// True only when the texture is loaded at exactly w by h, so any size change, or the texture
// manager dropping the texture, counts as not loaded.
static bool loaded_at(int ref, int w, int h)
{
	return tman.tex_loaded(ref) && (int)tman.tex_dx_tot(ref) == w && (int)tman.tex_dy_tot(ref) == h;
}

// An unknown reference yields 0, and attaching texture name 0 leaves that attachment point empty.
static GLuint gl_name_of(int ref)
{
	TEX_obj* o = tman.fetch_ref(ref);
	return o ? o->gl_name : 0;
}

void OGL_framebuffer::begin_render(int to_fb)
{
	to_framebuffer = to_fb;
	cur_w = render_w;
	cur_h = render_h;
	if (glExt.framebuf_avail && to_fb) {
		GLint was = 0;
		// The previous binding is kept so that end_render restores it rather than binding the
		// window, which lets one target be drawn while another is bound.
		glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &was);
		saved_binding = was;
		glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)framebuffer);
		// The attachments are rebuilt on first use and whenever the texture is missing or at
		// another size; otherwise the framebuffer object already holds them and only the bind
		// above is needed.
		if (!(prepared && loaded_at(texture_ref, render_w, render_h))) {
			prepared = 1;
			// The scratch size tells load_texture the size of the texture it makes; with three
			// targets, texture_ref, texture_ref+1 and texture_ref+2 are all made at render_w by
			// render_h.
			scratch_dx = render_w;
			scratch_dy = render_h;
			const int n = three_targets ? 3 : 1;
			for (int i = 0; i < n; ++i)	// a texture that does not load is told by the texture manager (tex_fail_alert)
				(void)tman.load_texture(tex_fail_alert, texture_ref + i,
				                  texture_flags | tex_full_res | tex_sized_8bit | tex_carried, tex_load_2,
				                  "scratch_array-fbo");
			// A depth-only target has no colour attachment, so draw and read buffers are set to
			// none; with them left on a colour attachment the completeness check below fails.
			if ((texture_flags & tex_colour_code) == tex_depth) {
				glDrawBuffer(GL_NONE);
				glReadBuffer(GL_NONE);
				glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
				                                gl_name_of(texture_ref), 0);
			} else {
				for (int i = 0; i < n; ++i)
					glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i,
					                                GL_TEXTURE_2D, gl_name_of(texture_ref + i), 0);
			}
			if (depth_rb) {
				glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, (GLuint)depth_rb);
				// Storage is reallocated at the current render size on every rebuild, so a size
				// change reaches the renderbuffer too.
				glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, render_w, render_h);
				glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
				                                   GL_RENDERBUFFER_EXT, (GLuint)depth_rb);
			}
			if (depth_stencil_rb) {
				glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, (GLuint)depth_stencil_rb);
				glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, render_w, render_h);
				glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
				                                   GL_RENDERBUFFER_EXT, (GLuint)depth_stencil_rb);
				// Attaching to the depth point replaces whatever was attached there before, so a
				// depth-stencil renderbuffer wins over depth_rb, and either replaces a depth
				// texture.
				glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
				                                   GL_RENDERBUFFER_EXT, (GLuint)depth_stencil_rb);
			}
			if (three_targets) {
				const GLenum bufs[3] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,
				                        GL_COLOR_ATTACHMENT2_EXT};
				// The draw-buffer list is state of the bound framebuffer object, so it is set only
				// while preparing and then persists.
				glExt.glDrawBuffersARB(3, bufs);
			}
			GLenum st = glExt.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
			if (st != GL_FRAMEBUFFER_COMPLETE_EXT) {
				// The attachments are dumped and the log flushed before the alert, which ends the
				// program (t_exit), so the log keeps the report.
				OGL_dump_framebuffer(xer, framebuffer, name);
				xer.flush();
				__MACIBM_alert(0, "ERROR: incomplete framebuffer.", OGL_get_token_name(st), "", "", t_exit,
				               "RUderur/OGL/OGL_framebuffer", 201);
			}
		}
	} else {
		// the back buffer holds no more than the screen
		while (cur_w > mnw.screen_w && cur_w > 1) cur_w /= 2;
		while (cur_h > mnw.screen_h && cur_h > 1) cur_h /= 2;
		// Only texture_ref is loaded on this path, at the halved size; for example, 1024 by 768 on
		// an 800 by 600 window is drawn at 512 by 384. Three targets draw into just one texture
		// here.
		if (!loaded_at(texture_ref, cur_w, cur_h)) {
			scratch_dx = cur_w;
			scratch_dy = cur_h;
			// a texture that does not load is told by the texture manager (tex_fail_alert)
			(void)tman.load_texture(tex_fail_alert, texture_ref, texture_flags | tex_full_res | tex_carried, tex_load_2,
			                  "scratch_array-mTexID");
		}
	}
	// The window's viewport, offset and size are saved so end_render can restore them; they are
	// then replaced so that drawing code treats the target as a window of cur_w by cur_h at the
	// origin.
	for (int i = 0; i < 4; ++i) saved_viewport[i] = mnw.viewport[i];
	saved_content_x = mnw.content_x;
	saved_screen_w = (float)mnw.screen_w;
	saved_screen_h = (float)mnw.screen_h;
	mnw.viewport[0] = mnw.viewport[1] = 0;
	mnw.viewport[2] = (float)cur_w;
	mnw.viewport[3] = (float)cur_h;
	mnw.screen_w = cur_w;
	mnw.screen_h = cur_h;
	mnw.content_x = 0;
	// Called after the texture loads above.
	TEX_reset_bind();
}

// Must follow a begin_render on the same object: it restores what that call saved and reads its
// to_framebuffer and cur_w/cur_h.
void OGL_framebuffer::end_render()
{
	g_fbo_flushes.value += 1;
	for (int i = 0; i < 4; ++i) mnw.viewport[i] = saved_viewport[i];
	mnw.content_x = saved_content_x;
	mnw.screen_w = (int)saved_screen_w;
	mnw.screen_h = (int)saved_screen_h;
	if (to_framebuffer && glExt.framebuf_avail) {
		glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)saved_binding);
		// Drawing only wrote level 0, so the lower mip levels are regenerated from it; without
		// tex_mipmaps they are left as they are.
		if (texture_flags & tex_mipmaps) {
			OGL_setstate(fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals);
			tman.bind_ref(texture_ref, 0, 0);
			glExt.glGenerateMipmapEXT(GL_TEXTURE_2D);
		}
	} else {
		OGL_setstate(fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals);
		tman.bind_ref(texture_ref, 0, 0);
		// Copies the lower-left cur_w by cur_h pixels of the current read buffer into level 0; on
		// this path no mipmaps are regenerated.
		glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, cur_w, cur_h);
	}
}

// Prints the channel, depth and stencil bit counts in the order the two query arrays below list
// them.
static void sizes(std::ostream& out, int r, int g, int b, int a, int d, int s)
{
	out << "       Red: " << r << ", Green: " << g << ", Blue: " << b << " Alpha: " << a << "\n";
	out << "       Depth bits: " << d << " Stencil: " << s << "\n";
}

// The id is checked and printed, but the attachment queries read whatever framebuffer is bound to
// GL_FRAMEBUFFER_EXT, so the caller binds it first.
void OGL_dump_framebuffer(std::ostream& out, unsigned long id, const char* name)
{
	const char* label = name ? name : "";
	if (!glExt.glIsFramebufferEXT((GLuint)id)) {
		out << "FBO " << label << " ID: " << id << " is not a real FBO object.\n";
		return;
	}
	out << "Info for FBO: " << id << " (" << label << ")\n";
	static const struct { GLenum att; const char* name; } atts[] = {
		{GL_COLOR_ATTACHMENT0_EXT, "GL_COLOR_ATTACHMENT0_EXT"}, {GL_COLOR_ATTACHMENT1_EXT, "GL_COLOR_ATTACHMENT1_EXT"},
		{GL_COLOR_ATTACHMENT2_EXT, "GL_COLOR_ATTACHMENT2_EXT"}, {GL_COLOR_ATTACHMENT3_EXT, "GL_COLOR_ATTACHMENT3_EXT"},
		{GL_COLOR_ATTACHMENT4_EXT, "GL_COLOR_ATTACHMENT4_EXT"}, {GL_STENCIL_ATTACHMENT_EXT, "GL_STENCIL_ATTACHMENT_EXT"},
		{GL_DEPTH_ATTACHMENT_EXT, "GL_DEPTH_ATTACHMENT_EXT"}};
	// Seven attachment points: five colour, stencil and depth.
	for (const auto& a : atts) {
		GLint type = GL_NONE, obj = 0;
		glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, a.att,
		                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
		// The object name is only asked for when something is attached; otherwise obj stays 0.
		if (type != GL_NONE)
			glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, a.att,
			                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &obj);
		if (type == GL_RENDERBUFFER_EXT) {
			out << "   Attachment " << a.name << ": GL_RENDERBUFFER " << obj << "\n";
			if (glExt.glIsRenderbufferEXT((GLuint)obj)) {
				GLint v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
				static const GLenum q[9] = {GL_RENDERBUFFER_WIDTH_EXT, GL_RENDERBUFFER_HEIGHT_EXT,
				                            GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, GL_RENDERBUFFER_RED_SIZE_EXT,
				                            GL_RENDERBUFFER_GREEN_SIZE_EXT, GL_RENDERBUFFER_BLUE_SIZE_EXT,
				                            GL_RENDERBUFFER_ALPHA_SIZE_EXT, GL_RENDERBUFFER_DEPTH_SIZE_EXT,
				                            GL_RENDERBUFFER_STENCIL_SIZE_EXT};
				GLint was = 0;
				// The renderbuffer binding is saved and restored around the queries so that the
				// dump leaves GL state as it found it.
				glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &was);
				glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, (GLuint)obj);
				for (int i = 0; i < 9; ++i) glExt.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, q[i], &v[i]);
				glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, (GLuint)was);
				out << "       " << v[0] << " x " << v[1] << " format = " << OGL_get_token_name(v[2]) << "\n";
				sizes(out, v[3], v[4], v[5], v[6], v[7], v[8]);
			} else
				out << "       WARNING: this is not a valid Render Buffer!";
		} else if (type == GL_TEXTURE) {
			out << "   Attachment " << a.name << ": GL_TEXTURE " << obj << "\n";
			if (glIsTexture((GLuint)obj)) {
				GLint level = 0;
				// The attached mip level is read so that the sizes reported are those of the level
				// drawn into, not of level 0.
				glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, a.att,
				                                               GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT, &level);
				GLint was = 0;
				// The 2D texture binding is saved and restored as for renderbuffers above.
				glGetIntegerv(GL_TEXTURE_BINDING_2D, &was);
				glBindTexture(GL_TEXTURE_2D, (GLuint)obj);
				GLint v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
				static const GLenum q[9] = {GL_TEXTURE_WIDTH, GL_TEXTURE_HEIGHT, GL_TEXTURE_INTERNAL_FORMAT,
				                            GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
				                            GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_DEPTH_SIZE, GL_TEXTURE_STENCIL_SIZE_EXT};
				for (int i = 0; i < 9; ++i) glGetTexLevelParameteriv(GL_TEXTURE_2D, level, q[i], &v[i]);
				glBindTexture(GL_TEXTURE_2D, (GLuint)was);
				out << "       Mip level " << level << ": " << v[0] << " x " << v[1]
				    << " format = " << OGL_get_token_name(v[2]) << "\n";
				sizes(out, v[3], v[4], v[5], v[6], v[7], v[8]);
			} else
				out << "       WARNING: this is nota valid texture!";
		} else
			out << "   Attachment " << a.name << ": 0\n";
	}
}
