#ifndef OGL_FONTS_H
#define OGL_FONTS_H
// The two faces of the interface, rasterised on demand into an 8-bit coverage
// atlas that is uploaded as one alpha texture; measuring, fitting and drawing
// of UTF-8 text, and the placement rules screens and widgets call.
#include "xmap.h"
#include <string>
#include <unordered_map>

typedef int charset_t;	// 0 regular, 1 bold, 2 both (reset only)

enum { font_atlas_w = 1024, font_tex_regular = 411, font_tex_bold = 412 };
// Wrapped lines are this many units apart.
enum { font_line_pitch = 10 };

// A glyph rasterised into its face's atlas; sizes in pixels of the atlas.
struct OGL_glyph {
	unsigned code;		// the Unicode code point
	int      left, top;		// atlas column and row of the top-left corner
	int      right, bottom;	// left + bitmap width, top + bitmap rows
	float    x_bearing;	// pen to the bitmap's left edge (the bitmap's own offset)
	float    y_offset;		// bottom of the glyph relative to the baseline
	float    advance;	// pen movement to the next character
	int      error;		// FreeType's error code, or 0
};

// One face at one size and its atlas; main thread only (it uploads to GL).
class OGL_font_info {
public:
	int   tex_ref;	// the texture manager's reference of the atlas
	int   rows;		// allocated atlas height; the width is always 1024
	int   dirty;	// 1: glyphs were added since the last upload (sync_tex)
	int   pen_x;	// the next free column of the current shelf
	int   shelf_y;	// the current shelf's top row
	int   shelf_h;	// the current shelf's height: its tallest glyph
	float line_height, descent, ascent;	// the face's metrics at its size, in pixels; descent positive
	std::unordered_map<unsigned, OGL_glyph> glyphs;	// by code point; emptied with the atlas
	unsigned char*      atlas;	// rows x 1024, row 0 first (top)
	struct FT_FaceRec_* face;	// null until clear opened a file
	xmap_class          file;	// the font file's bytes, which the face reads from
	int   restarts;		// times the atlas was emptied because it was full
	int   cap_row;		// the top row of the capitals, counted from the baseline's row 0

	explicit OGL_font_info(int tex_ref);	// an empty face whose atlas is texture tex_ref
	~OGL_font_info();	// closes the face, frees the atlas
	// one owner: the face and its atlas are freed once
	OGL_font_info(const OGL_font_info&) = delete;
	OGL_font_info& operator=(const OGL_font_info&) = delete;	// one owner, as the copy

	// Opens the font file at `size` and empties the atlas: every glyph is made again.
	void  clear(const std::string& path, float size);
	// The glyph's advance, rasterizing it into the atlas the first time it is asked for.
	float require_char(unsigned code);
	// Emits the glyph's quad with its baseline origin at (x, y), less cut_top
	// rows at its top and cut_bottom at its bottom; returns the advance.
	float draw_char(unsigned code, float x, float y, int cut_top = 0, int cut_bottom = 0);
	// Uploads the atlas when glyphs were added since the last upload.
	void  sync_tex();
};

// Where a glyph's bitmap goes for a pen at (x, y): its lower-left corner and size.
void OGL_glyph_place(const OGL_glyph& g, float x, float y, float* x0, float* y0, float* w, float* h);

extern OGL_font_info* sFont[2];		// the regular and the bold face, once made
extern const char* const fnames[2];	// their font files under Resources/
extern const float fsizes[2];		// and their sizes in pixels

// The face of a charset (0 or 1; another is a fatal alert), made on first use; never freed.
OGL_font_info* OGL_font_get(charset_t cs);

// UTF-8 over [p, end): one character is a lead byte and the continuation bytes
// its lead asks for. A stray continuation byte, a lead beyond 0xF7 or a
// sequence cut short (by end or by a byte that is not a continuation) is code
// point 0. Never reads at or past end; p must be below end.
unsigned OGL_utf8_decode(const unsigned char* p, const unsigned char* end, const unsigned char** next);
// The start of the character that ends at p (begin < p), as a forward walk sees it.
const unsigned char* OGL_utf8_prev(const unsigned char* begin, const unsigned char* p);

// Copies a coverage bitmap whose rows are `pitch` bytes apart (negative:
// stored bottom-up) through the brightening curve; mono bitmaps are 1 bit a pixel.
void OGL_font_copy_bitmap(unsigned char* dst, int dst_pitch, const unsigned char* src, int pitch, int w, int h,
                          int mono);

// Empties a face's atlas (2: both faces), as a change of language needs.
void  OGL_font_reset(charset_t cs);
// Widths in window units: of a character, a string, and the UTF-8 in [begin, end).
float OGL_measure_char(unsigned code, charset_t cs);
float OGL_measure_string(const std::string& s, charset_t cs);	// up to its first NUL
float OGL_measure_range(const unsigned char* begin, const unsigned char* end, charset_t cs);
// The end of the longest run of whole characters from begin that fits in `width`.
const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width, charset_t cs);
// The start of the longest run of whole characters ending at end that fits in `width`.
const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width, charset_t cs);
// s as one line of at most `width` units: whole when it fits, else its end
// (a path's file name) behind "...", cut at a whole character.
std::string OGL_fit_tail(const std::string& s, float width, charset_t cs);
// The rows s takes wrapped to `width` (as OGL_font_string wraps it); 0 when empty.
int OGL_string_rows(const std::string& s, float width, charset_t cs);
// s wrapped to at most `rows` rows of `width`: whole when it fits, else its
// head and its end (a sentence's start, a path's file name) with "..." between,
// cut at whole characters.
std::string OGL_fit_rows(const std::string& s, float width, int rows, charset_t cs);
// Draws s with its first baseline at y (window units, before the window's
// origin); fixed_advance > 0 spaces every character so. Wrapped, the y of
// the line after the last; on one line, y.
float OGL_font_string(int colour, float x, float y, const std::string& s, float width, charset_t cs, int align,
                      int fixed_advance);

// Placement: the first baseline is one unit below y; align 0 left, 1 centred,
// 2 right; width 9999 is one line, smaller widths wrap at blanks 10 units apart.
float str_dx(const std::string& s);	// the width of s in the regular face
// Draws s so; wrapped, the y of the line after the last (else y less one).
float OGL_string(int colour, float x, float y, const std::string& s, float width, charset_t cs, int align);
// s in the regular face centred on x, on a grey box that holds it.
void  OGL_gray_string(int colour, float x, float y, std::string s);
// A value in a framed box centred on x, the label's two parts either side.
void  OGL_boxed_string(float x, float y, const std::string& label, const std::string& value, charset_t cs, int colour);
// Sets the state and colour for drawing a face's glyphs; the face's fixed
// advance (10 for the bold number face, else 0). The texture corners are unused.
int   OGL_strtex(charset_t cs, int colour, float* s1, float* t1, float* s2, float* t2);
// One character at (x, y), in screen units (the window's origin included); the corners are unused.
void  OGL_char(int colour, float x, float y, float s1, float t1, float s2, float t2, int code, charset_t cs);
// value as `digits` digits, `decimals` of them after the point, from x: in the
// bold face each digit in a cell of its own, thousands marked.
void  OGL_number(int colour, float x, float y, float value, int digits, int decimals, charset_t cs);
// The text the regular face draws for OGL_number.
std::string OGL_number_text(float value, int digits, int decimals);

#endif
