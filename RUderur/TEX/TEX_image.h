#ifndef TEX_IMAGE_H
#define TEX_IMAGE_H
// Pixel blocks in memory: the description record, the utilities that work on a
// block in place, and the PNG, BMP and DDS codecs. Rows run bottom-up.
#include <cstddef>
#include <cstdio>
#include <string>

class xmap_class;

// Pixel formats, as the GL enum values (kept here so the codecs need no GL header).
enum {
	TEX_DEPTH          = 6402,
	TEX_ALPHA          = 6406,
	TEX_RGB            = 6407,
	TEX_RGBA           = 6408,
	TEX_BGR            = 32992,
	TEX_BGRA           = 32993,
	TEX_DEPTH24        = 33191,
	TEX_DXT1_RGB       = 33776,
	TEX_DXT1_RGBA      = 33777,
	TEX_DXT3           = 33778,
	TEX_DXT5           = 33779
};

// No decoder accepts a side beyond this, whatever the header says.
enum { TEX_MAX_DIM = 8192 };
// The scratch image: one picture of up to 2048 x 2048 x 4 bytes.
enum { TEX_SCRATCH_BYTES = 2048 * 2048 * 4 };

// What a block of pixels holds; the bytes are the caller's.
struct TEX_image_desc {
	int format;	// one of the formats above
	int width;	// pixels
	int height;	// pixels
	int pad;		// bytes after every row
	int has_mipmaps;	// the block holds the whole chain down to 1x1
};

// Speed against fidelity of the S3TC encoder.
enum TEX_s3tc_quality { s3tc_fast = 0, s3tc_normal = 1, s3tc_best = 2 };

// Utilities. None checks that the pixels hold what desc says: the caller's block must.
// Bytes of the block with its mip chain; 0 for a side below 1, an unknown format or above INT_MAX.
int  TEX_bytes_needed_for_image(const TEX_image_desc& desc);
// Turns the rows (and each mip level) upside down in place; for DXT1, 1 when a
// block uses transparency. An unknown format is a fatal alert.
int  TEX_flip_y(const TEX_image_desc& desc, unsigned char* pixels);
// Box-averages in place down to width / x_factor by height / y_factor; the
// sum is shifted by each factor's log2 rounded up, so factors are powers of two.
void TEX_downscale(TEX_image_desc& desc, unsigned char* pixels, int x_factor, int y_factor);
// RGBA, no pad: a clear pixel takes the colour of the opaque ones within 2
// pixels, so filtering at the edge of an opaque shape shows no dark fringe.
void TEX_clean_edge(const TEX_image_desc& desc, unsigned char* pixels);
void TEX_zap_alpha(const TEX_image_desc& desc, unsigned char* pixels);	// RGBA: a clear pixel's colour made black
// RGBA: clear where the colour is within `tolerance` (summed over R, G, B) of key.
void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char key[3], int tolerance);
// Pastes src (RGB or RGBA, as dst) at pixel (x, y) of dst; no clipping.
void TEX_copy(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
              unsigned char* dst, int x, int y);
// Draws src bilinearly scaled into the box x1..x2, y1..y2 of dst (clipped to
// dst), over it by src's alpha; dst's alpha gains src's coverage.
void TEX_composite(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                   unsigned char* dst, float x1, float y1, float x2, float y2);
// A 5-6-5 colour one step down or up (green first, then blue, then red); 0 at the end of the range, c unchanged.
int  DecColor565(unsigned short& c);
int  IncColor565(unsigned short& c);
// Turns `count` DXT blocks upside down in place; the DXT1 form returns
// `transparent`, or 1 when a block uses its transparent index. The others return 0.
int  nv_flip_blocks_dxtc1(unsigned char* blocks, int count, int transparent);
int  nv_flip_blocks_dxtc3(unsigned char* blocks, int count, int transparent);
int  nv_flip_blocks_dxtc5(unsigned char* blocks, int count, int transparent);
void nv_flip_dxt5_alpha(unsigned char* block);	// the alpha half of one DXT5 block
// A DXT1 colour block through the gamma ramp, its end points reordered so it keeps its mode.
void nv_gamma_correct(unsigned char* block);

// Codecs. A decoder allocates with malloc only when handed a null pointer; a
// caller's block holds `capacity` bytes (-1: the scratch image's size).
// Each returns 1 with desc filled, or 0 (a log line, nothing allocated left);
// the caller frees what was allocated. row_width > 0 pads each row to that
// many pixels; power_of_two pads the block to powers of two; follow_file_alpha
// lets the PNG's own alpha pick RGB or RGBA. A format other than RGB, RGBA or
// alpha is a fatal alert. The xmap_class forms read the whole mapping.
int  TEX_load_png(const std::string& path, xmap_class* map, unsigned char*& pixels, unsigned long format,
                  int row_width, int power_of_two, int follow_file_alpha, TEX_image_desc& desc);
int  TEX_load_bmp(const std::string& path, xmap_class* map, unsigned char*& pixels, unsigned long format,
                  int row_width, int power_of_two, TEX_image_desc& desc);
// Copies nothing: pixels point into the mapping, which must outlive their use.
int  TEX_load_dds(const std::string& path, xmap_class* map, unsigned char*& pixels, TEX_image_desc& desc);

// The same readers over bytes in memory; the xmap_class forms call these.
int  TEX_load_png_mem(const std::string& path, const unsigned char* begin, const unsigned char* end,
                      unsigned char*& pixels, unsigned long format, int row_width, int power_of_two,
                      int follow_file_alpha, TEX_image_desc& desc, long capacity = -1);
int  TEX_load_bmp_mem(const std::string& path, const unsigned char* begin, const unsigned char* end,
                      unsigned char*& pixels, unsigned long format, int row_width, int power_of_two,
                      TEX_image_desc& desc, long capacity = -1);
int  TEX_load_dds_mem(const std::string& path, const unsigned char* begin, const unsigned char* end,
                      const unsigned char*& pixels, TEX_image_desc& desc);

// Writes RGB, RGBA or alpha (another is a fatal alert); false when the file
// could not be written whole.
bool TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* pixels);
// The same into an open stream; `name` only names it in the log.
bool TEX_write_png(FILE* f, const std::string& name, const TEX_image_desc& desc, const unsigned char* pixels);
// The scratch image as a PNG: 4 channels RGBA, else RGB.
bool write_png_to_disk(std::string path, int width, int height, int channels);
// A BMP or PNG file by its first bytes, as the codecs above; 0 for anything else.
int  TEX_load_any(const std::string& path, unsigned char*& pixels, unsigned long format, int row_width,
                  int follow_file_alpha, TEX_image_desc& desc);
// The path with its extension as .png, else as .bmp.
bool TEX_load_any_ext(const std::string& path, unsigned char*& pixels, unsigned long format, int row_width,
                      int follow_file_alpha, TEX_image_desc& desc);

// RGBA as DXT5, RGB as DXT1 (another format is a fatal alert), with its mip
// chain; false for a size outside 1..TEX_MAX_DIM or a file not written.
bool TEX_save_dds(const std::string& path, const unsigned char* pixels, const TEX_image_desc& desc);
// RGBA pixels of src's size into dst's DXT format; blocks must hold TEX_bytes_needed_for_image(dst).
void TEX_encode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* rgba,
                     unsigned char* blocks, TEX_s3tc_quality quality);
// src's DXT blocks to RGBA of src's size; dst_desc is not read.
void TEX_decode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* blocks,
                     unsigned char* rgba);

// The scratch image (16 MiB, 16-byte aligned) and the size of the picture in it.
// One block for the whole program: main thread, or a load whose flags ask for it.
extern unsigned char* scratch_array;
extern int scratch_dx, scratch_dy;	// pixels; set before a "scratch_array" texture loads

// Gamma settings of the colour table, as the codecs read them.
double               TEX_gamma_screen();	// the screen's gamma
double               TEX_gamma_image_default();	// a PNG without its own gamma is decoded as of 1 / this
int                  TEX_gamma_ramp_on();	// non-zero: BMP pixels and flipped DXT1 blocks go through the ramp
const unsigned char* TEX_gamma_ramp();	// 256 entries, the colour table's; not owned

#endif
