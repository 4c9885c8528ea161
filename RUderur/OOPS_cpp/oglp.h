#ifndef OGLP_H
#define OGLP_H
// Immediate-mode 2-D drawing in window coordinates (origin lower left, y up,
// one logical unit a pixel); colours are ids of the colour table.

// One pixel a unit, the viewport the whole window (start-up and after a resize).
void OGL_pix_specs(int unused);
// The projection for a view: mode 2 the whole window in window units, 3 a
// part of it; the numbers name the view's box and the window box it fills.
void OGL_viewport(int mode, float left, float vx1, float bottom, float vy1, float right, float vx2,
                  float near_d, float top, float vy2, float far_d, float divisor, int keep_aspect);
// The GL viewport: mode 2 the whole window, 3 the box (x1, y1)-(x2, y2) in window units.
void OGL_screensize(int mode, float x1, float y1, float x2, float y2);
void OGL_plot_back_col();	// fills the window with the background colour
void OGL_sbuff();	// shows the frame drawn: swaps the buffers
// Draws only inside the box (window units, from its lower-left corner) until OGL_scissors_end.
void OGL_scissors(float x, float y, float w, float h);
void OGL_scissors_end();
void OGL_nrml_colors();	// alpha blending as usual
void OGL_glow_colors();	// additive: what is drawn brightens what is under it

// Sets the GL colour of a colour id with the interface light, as every primitive does.
void OGL_set_color(int colour, float alpha);

// A rectangle from its lower-left corner and size, filled or outlined on the pixel centres.
void OGL_fillrect(int colour, float alpha, float x, float y, float w, float h);
void OGL_framerect(int colour, float alpha, float x, float y, float w, float h);
void OGL_line(int colour, float alpha, float x1, float y1, float x2, float y2);	// on the pixel centres
// A black box from corner to corner, `alpha` opaque: shade behind text.
void OGL_grayrect(float x1, float y1, float x2, float y2, float alpha);
void OGL_fillcircle(int colour, float x, float y, float r);	// centre and radius
void OGL_framecircle(int colour, float x, float y, float r);
// The ring between radii r1 and r2, from_deg to to_deg in whole degrees.
void OGL_arc(int colour, float x, float y, float r1, float r2, float from_deg, float to_deg);
// A textured quad, its four corners with their texture coordinates; tex_ref 0: untextured.
void OGL_2dquad(int tex_ref, int colour, float alpha,
                float x1, float y1, float s1, float t1, float x2, float y2, float s2, float t2,
                float x3, float y3, float s3, float t3, float x4, float y4, float s4, float t4,
                int tex_units, int alpha_mode);
// The same as a box: lower-left corner and size, texture origin and extent.
void OGL_2dquad_d(int tex_ref, int colour, float alpha, float x, float y, float s, float t,
                  float w, float h, float ds, float dt, int alpha_mode);
void OGL_spectrum_rgb(float v);	// sets the colour the scale gives v (0..1)

// 3-D helpers of the same family; the caller opens glBegin where needed.
void OGL_setspec(float s);	// light 0's and the material's specular grey s, shininess 128
void OGL_poly_offset(int n);	// pushes filled polygons back by n steps; 0 turns the offset off
void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2);	// two vertices inside the caller's GL_LINES
void OGL_3dquad(const float* p0, const float* p1, const float* p2, const float* p3);	// OGL_3dquad_st over the whole texture
// Four vertices (3 floats each) with a normal from the first three, inside the caller's GL_QUADS.
void OGL_3dquad_st(const float* p0, const float* p1, const float* p2, const float* p3,
                   float s1, float t1, float s2, float t2);
// A closed box standing on y, centred on x and z; opens its own glBegin.
void OGL_cube(float x, float y, float z, float w, float h, float d, float s1, float s2, float t1, float t2);
void OGL_disc(float x, float y, float z, float r);	// a bevelled disc of radius r on the x axis, 2r thick, capped both ends; opens its own glBegin
void OGL_printer();	// nothing on this platform
void GOL_set_back_tex_lighting();	// nothing on this platform

#endif
