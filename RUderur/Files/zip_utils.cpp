#include "zip_utils.h"
#include "io_utils.h"
#include "land_file.h"
#include "md5_utils.h"
#include "unpack_writer.h"
#include "xmap.h"
#include "UTL_log.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

static const unsigned char kAppleHeader[24] = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
// header, two entries, {9, 50, 32}, {2, 82, then the fork length}
static const unsigned char kMagicCrap[46] = {
	0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0x00, 0x02,
	0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x20,
	0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x52};

// Folders are made from their entries, links placed as links.
static const unpack_format zip_format = {true, true};

static int unix_mode(const unz_file_info64& info) { return (int)((info.external_fa >> 16) & 0xFFFF); }
static bool is_link_mode(int mode) { return (mode & 0xF000) == 0xA000; }

// Deflate gives at most about 1032 bytes for one stored byte; an entry that
// claims more than that lies about its size.
enum { max_inflate_ratio = 1032, small_entry = 1024 };
// AppleDouble entries are read whole up to this size, well above the 64 KB the
// kernel keeps in one attribute: a larger fork could not be kept anyway.
enum { fork_entry_cap = 1 << 20 };

static bool size_is_plausible(const unz_file_info64& info)
{
	return info.uncompressed_size <= info.compressed_size * max_inflate_ratio + small_entry;
}

// Reads the current entry whole into memory (small entries: links, forks),
// never more than `limit` bytes nor more than its stored size can hold.
static int read_entry(unzFile uf, const unz_file_info64& info, std::vector<unsigned char>& data, uint64_t limit)
{
	// a header that lies about the size, or a link's text longer than any path
	if (info.uncompressed_size > limit || !size_is_plausible(info)) { ERR_AT(); return err_archive_damaged; }
	int err = unzOpenCurrentFile(uf);
	if (err != UNZ_OK) { ERR_AT(); return err; }
	data.resize((size_t)info.uncompressed_size);
	int n = data.empty() ? 0 : unzReadCurrentFile(uf, data.data(), (unsigned)data.size());
	if (n < 0 || (size_t)n != data.size()) {	// its stored bytes do not give what its header says
		(void)unzCloseCurrentFile(uf);	// failing already
		ERR_AT();
		return err_archive_damaged;
	}
	err = unzCloseCurrentFile(uf);
	if (err != UNZ_OK) { ERR_AT(); return err; }
	return 0;
}

// The first `n` bytes of the current entry (fewer when it is shorter).
static int read_entry_start(unzFile uf, size_t n, std::vector<unsigned char>& data)
{
	int err = unzOpenCurrentFile(uf);
	if (err != UNZ_OK) { ERR_AT(); return err; }
	data.resize(n);
	int got = unzReadCurrentFile(uf, data.data(), (unsigned)n);
	(void)unzCloseCurrentFile(uf);	// read in part: the CRC it checks at the close is not the entry's
	if (got < 0) { ERR_AT(); return err_archive_damaged; }
	data.resize((size_t)got);
	return 0;
}

// The entry's date as a local time. Not through mktime, which looks at the
// time zone's file again on every call: once per file unpacked. The zone's
// offset at that moment comes from localtime_r, which reads it once.
static time_t entry_time(const unz_file_info64& info)
{
	struct tm t = {};
	t.tm_sec = info.tmu_date.tm_sec;
	t.tm_min = info.tmu_date.tm_min;
	t.tm_hour = info.tmu_date.tm_hour;
	t.tm_mday = info.tmu_date.tm_mday;
	t.tm_mon = info.tmu_date.tm_mon;
	t.tm_year = info.tmu_date.tm_year - 1900;
	const time_t as_utc = timegm(&t);
	auto offset_at = [](time_t when) {
		struct tm local;
		return localtime_r(&when, &local) ? (time_t)local.tm_gmtoff : 0;
	};
	// the offset where the result falls, which differs from the first guess's
	// only across a change of summer time
	return as_utc - offset_at(as_utc - offset_at(as_utc));
}

// The library leaves sizes of 4 GB and more at their 32-bit mark when the
// archive keeps them in the zip64 extra field: they are read from there.
enum { zip64_extra_id = 1 };
static const uint64_t zip32_mark = 0xFFFFFFFFull;

static uint64_t le64(const unsigned char* p)
{
	uint64_t v = 0;
	for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
	return v;
}

static void take_zip64_sizes(unz_file_info64& info, const std::vector<unsigned char>& extra)
{
	for (size_t at = 0; at + 4 <= extra.size();) {
		unsigned id = extra[at] | extra[at + 1] << 8, len = extra[at + 2] | extra[at + 3] << 8;
		size_t p = at + 4, end = p + len;
		if (end > extra.size()) return;
		if (id == zip64_extra_id) {
			// only the fields whose 32-bit value is the mark are there, in this order
			if (info.uncompressed_size == zip32_mark && p + 8 <= end) { info.uncompressed_size = le64(&extra[p]); p += 8; }
			if (info.compressed_size == zip32_mark && p + 8 <= end) info.compressed_size = le64(&extra[p]);
			return;
		}
		at = end;
	}
}

// The archive as the library and the entry reader see it: its file, read
// whole at each read, or its bytes in memory. The library asks for a few
// bytes at a time, so reads from the file go through a window of it (a small
// archive is read whole at once).
struct zip_fd_source {
	enum { window_size = 16 << 10 };
	archive_file* file = nullptr;
	const unsigned char* mem = nullptr;	// the bytes, when the archive is in memory
	uint64_t at = 0, size = 0;
	uint64_t base = 0;	// where the window starts in the archive
	size_t   held = 0;	// bytes in it
	unsigned char window[window_size];

	// Up to n bytes at offset `from`: the count, 0 past the end, -1 on a failed read.
	int64_t read_at(void* buf, size_t n, uint64_t from) const
	{
		if (mem) {
			size_t k = from < size ? (size_t)std::min<uint64_t>(n, size - from) : 0;
			if (k) memcpy(buf, mem + from, k);
			return (int64_t)k;
		}
		return file->read_at(buf, n, from);
	}
	int read_errno() const { return file ? file->read_errno : 0; }
};

// Reads the current entry's stored bytes from the archive's own descriptor
// and inflates them: the library's running counts stop at 4 GB.
struct entry_reader {
	const zip_fd_source& src;
	uint64_t  at, left;	// where the stored bytes are, how many remain
	int       method;
	z_stream  z;
	bool      inflating = false, ended = false;
	std::vector<unsigned char> in;

	entry_reader(const zip_fd_source& archive, uint64_t offset, uint64_t stored, int m)
	    : src(archive), at(offset), left(stored), method(m)
	{
		memset(&z, 0, sizeof(z));
		in.resize(unpack_buffer_size / 4);
	}
	~entry_reader()
	{
		if (inflating) (void)inflateEnd(&z);	// frees only
	}
	int start()
	{
		if (method != Z_DEFLATED) return 0;
		if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return ENOMEM;	// its only failure here
		inflating = true;
		return 0;
	}
	int fill()
	{
		size_t want = left < in.size() ? (size_t)left : in.size();
		int64_t n = src.read_at(in.data(), want, at);
		if (n <= 0) return err_archive_damaged;
		at += (uint64_t)n;
		left -= (uint64_t)n;
		z.next_in = in.data();
		z.avail_in = (uInt)n;
		return 0;
	}
	// Up to `room` bytes into out; 0 at the entry's end, -1 when it is damaged
	// or its stored bytes end first.
	long next(char* out, size_t room)
	{
		if (method != Z_DEFLATED) {
			if (z.avail_in == 0 && left > 0 && fill()) return -1;
			if (z.avail_in == 0) return 0;	// a stored entry's end: nothing to copy from
			size_t n = z.avail_in < room ? z.avail_in : room;
			memcpy(out, z.next_in, n);
			z.next_in += n;
			z.avail_in -= (uInt)n;
			return (long)n;
		}
		if (ended) return 0;
		z.next_out = (Bytef*)out;
		z.avail_out = (uInt)room;
		while (z.avail_out == room) {
			if (z.avail_in == 0 && (left == 0 || fill())) return -1;
			int r = inflate(&z, Z_NO_FLUSH);
			if (r == Z_STREAM_END) {
				ended = true;
				break;
			}
			if (r != Z_OK && r != Z_BUF_ERROR) return -1;
		}
		return (long)(room - z.avail_out);
	}
};

static uint32_t le32(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
static unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }

// Where the current entry's stored bytes start, found without the library.
// It checks the local header's sizes against the central directory's 32-bit
// ones, which stay at their mark when the zip64 field holds them, so a good
// archive whose local header gives the real sizes (as some writers make) fails
// there. The same checks, against the sizes that hold: 0 or the library's
// code for a damaged archive.
static int zip64_data_offset(unzFile uf, const zip_fd_source& src, const unz_file_info64& info, uint64_t* offset)
{
	unsigned char c[46], l[30];
	const uint64_t central = unzGetOffset64(uf);
	if (src.read_at(c, sizeof c, central) != (int64_t)sizeof c || le32(c) != 0x02014b50) return UNZ_BADZIPFILE;
	const unsigned name_len = le16(c + 28), extra_len = le16(c + 30);
	uint64_t at = le32(c + 42);
	if (at == zip32_mark) {	// the offset follows whichever sizes the field holds
		std::vector<unsigned char> extra(extra_len);
		if (src.read_at(extra.data(), extra.size(), central + 46 + name_len) != (int64_t)extra.size()) return UNZ_BADZIPFILE;
		for (size_t e = 0; e + 4 <= extra.size(); e += 4 + le16(&extra[e + 2])) {
			if (le16(&extra[e]) != zip64_extra_id) continue;
			const size_t p = e + 4 + 8 * ((le32(c + 24) == zip32_mark) + (le32(c + 20) == zip32_mark));
			if (p + 8 > e + 4 + le16(&extra[e + 2]) || p + 8 > extra.size()) return UNZ_BADZIPFILE;
			at = le64(&extra[p]);
			break;
		}
		if (at == zip32_mark) return UNZ_BADZIPFILE;
	}
	if (src.read_at(l, sizeof l, at) != (int64_t)sizeof l || le32(l) != 0x04034b50) return UNZ_BADZIPFILE;
	const bool described_after = le16(l + 6) & 8;	// sizes and CRC follow the data
	const uint32_t packed = le32(l + 18), size = le32(l + 22);
	if (!described_after && (le32(l + 14) != info.crc || (packed != zip32_mark && packed != info.compressed_size) ||
	                         (size != zip32_mark && size != info.uncompressed_size)))
		return UNZ_BADZIPFILE;
	if (le16(l + 26) != name_len) return UNZ_BADZIPFILE;
	*offset = at + sizeof l + name_len + le16(l + 28);
	return UNZ_OK;
}

// Inflated and handed to the disk writer, which puts it in place only once
// whole, its CRC checked. Never more than the entry says it holds.
static int unzip_regular(unzFile uf, const zip_fd_source& src, const unz_file_info64& info, unpack_session& s)
{
	unpack_writer* out = nullptr;
	int err = s.file_begin(info.uncompressed_size > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)info.uncompressed_size, &out);
	if (err) return err;
	if (info.flag & 1) { ERR_AT(); return err_archive_unsupported; }	// encrypted: no password to give
	if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) { ERR_AT(); return err_archive_unsupported; }
	int method = 0, level = 0;
	uint64_t offset = 0;
	err = unzOpenCurrentFile2(uf, &method, &level, 1);
	if (err == UNZ_OK) {
		offset = unzGetCurrentFileZStreamPos64(uf);
		// opened raw only to learn where the stored bytes start: nothing was read to check
		(void)unzCloseCurrentFile(uf);
	} else if (err == UNZ_BADZIPFILE) {
		err = zip64_data_offset(uf, src, info, &offset);
	}
	if (err != UNZ_OK) { ERR_AT(); return err; }
	entry_reader rd(src, offset, info.compressed_size, (int)info.compression_method);
	if (int e = rd.start()) { ERR_AT(); return e; }
	// streamed in pieces: entries may be larger than memory or 4 GB
	char* buf = unpack_buffer();
	uint64_t total = 0;
	uLong crc = crc32(0, Z_NULL, 0);
	for (;;) {
		long n = rd.next(buf, unpack_buffer_size);
		// damaged data, or stored bytes that end before it (a read that failed is told at the end)
		if (n < 0) { ERR_AT(); return err_archive_damaged; }
		if (n == 0) break;
		total += (uint64_t)n;
		// a header that lies about the size is stopped there
		if (total > info.uncompressed_size) { ERR_AT(); return err_archive_damaged; }
		crc = crc32(crc, (const Bytef*)buf, (uInt)n);
		if ((err = out->write(buf, (size_t)n)) != 0) return err;
	}
	if (total != info.uncompressed_size) { ERR_AT(); return err_archive_damaged; }
	if (crc != info.crc) { ERR_AT(); return UNZ_CRCERROR; }
	// a DOS-made archive has no Unix mode: the default is kept rather than 000
	bool unix_made = info.external_fa != 0;
	return s.file_end(unix_made ? unix_mode(info) : 0, unix_made, unix_made ? entry_time(info) : 0);
}

static int unzip_symlink(unzFile uf, const unz_file_info64& info, unpack_session& s)
{
	std::vector<unsigned char> data;
	int err = read_entry(uf, info, data, PATH_MAX);
	if (!err) err = s.link_place(std::string(data.begin(), data.end()), info.external_fa != 0, entry_time(info));
	if (err)
		io_log() << "Zip to symlink failed with error " << err << ". file = " << sErrFile << " line = " << sErrLine
		    << ". inFile=" << UTL_log_safe(s.path()) << ".\n";
	return err;
}

static uint32_t be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// The file an AppleDouble entry "__MACOSX/<folder>/._<name>" belongs to,
// "<folder>/<name>"; empty when its name names none.
static std::string fork_owner(const std::string& name)
{
	std::string rest = name.size() > 9 ? name.substr(9) : std::string();
	size_t slash = rest.rfind('/');
	size_t leaf = slash == std::string::npos ? 0 : slash + 1;
	if (rest.compare(leaf, 2, "._") != 0 || rest.size() == leaf + 2) return std::string();
	return rest.erase(leaf, 2);
}

// An AppleDouble entry read and checked; its Finder information and fork go
// to the writer with the file they belong to.
static int unzip_resource_fork(unzFile uf, const unz_file_info64& info, unpack_session& s)
{
	int err = 0;
	std::vector<unsigned char> d;
	bool too_big = info.uncompressed_size > fork_entry_cap;
	if (!size_is_plausible(info)) { ERR_AT(); err = err_zip_fork_header; }
	if (!err) err = too_big ? read_entry_start(uf, 26, d) : read_entry(uf, info, d, fork_entry_cap);
	const unsigned char* finder = nullptr;
	const unsigned char* fork = nullptr;
	uint32_t fork_len = 0;
	if (!err) {
		if (d.size() < 26 || memcmp(d.data(), kAppleHeader, 24) != 0) { ERR_AT(); err = err_zip_fork_header; }
	}
	if (!err && too_big) {
		io_log() << "The resource fork of " << UTL_log_safe(s.path()) << " was dropped: its entry of " << info.uncompressed_size
		    << " bytes is more than a file attribute holds.\n";
		return 0;
	}
	if (!err) {
		int count = (int16_t)((d[24] << 8) | d[25]);
		for (int i = 0; i < count && !err; ++i) {
			uint64_t at = 26 + 12 * (uint64_t)i;
			if (at + 12 > d.size()) { ERR_AT(); err = err_zip_fork_header; break; }
			uint32_t id = be32(&d[at]), off = be32(&d[at + 4]), len = be32(&d[at + 8]);
			if ((uint64_t)off + len > d.size()) { ERR_AT(); err = err_zip_fork_header; break; }
			if (id == 9 && len == 32) finder = &d[off];
			if (id == 2) { fork = &d[off]; fork_len = len; }
		}
	}
	if (!err) err = s.fork_place(finder, fork, fork_len);
	if (err)
		io_log() << "Unzip RF failed with error " << err << ". file = " << sErrFile << " line = " << sErrLine
		    << ". inFile=" << s.path() << ".\n";
	return err;
}

// A zip archive's first bytes: a local entry's header, or the end of an empty archive's directory.
static int zip_magic(const unsigned char* b, size_t n)
{
	return n >= 4 && b[0] == 'P' && b[1] == 'K' && ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6));
}

int zip_file_is_zip(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) return 0;
	unsigned char b[4] = {0, 0, 0, 0};
	ssize_t n = read(fd, b, 4);
	(void)close(fd);	// only read: its close tells nothing
	return n == 4 && zip_magic(b, 4);
}

int zip_bytes_are_zip(const std::string& bytes) { return zip_magic((const unsigned char*)bytes.data(), bytes.size()); }

// The central directory's names, read before anything is written and handed
// to the writer, which judges the listing: reading no further than one past
// the most entries allowed. Nothing is inflated.
static int scan_zip_listing(unzFile uf, unpack_session& s)
{
	const uint64_t most = s.entries_allowed();
	unz_global_info64 gi;
	uint64_t declared = unzGetGlobalInfo64(uf, &gi) == UNZ_OK ? gi.number_entry : 0;
	char* nb = unpack_buffer();	// free until the entries are inflated; names are shorter
	uint64_t entries = 0;
	int err = unzGoToFirstFile(uf);
	while (err == UNZ_OK && entries <= most) {
		++entries;
		unz_file_info64 info;
		err = unzGetCurrentFileInfo64(uf, &info, nb, unpack_buffer_size, nullptr, 0, nullptr, 0);
		if (err != UNZ_OK) break;
		std::string name(nb, (size_t)std::min<uint64_t>(info.size_filename, unpack_buffer_size));
		bool is_dir = !name.empty() && name.back() == '/';
		if (name.compare(0, 8, "__MACOSX") == 0 && !is_dir) {
			std::string owner = fork_owner(name);
			s.listed(owner.empty() ? name : owner, unpack_session::fork);
		} else {
			s.listed(name, is_dir ? unpack_session::folder : unpack_session::file);
		}
		err = unzGoToNextFile(uf);
	}
	if (err != UNZ_OK && err != UNZ_END_OF_LIST_OF_FILE) return err;
	return s.listing_done(entries > declared ? entries : declared);
}


static voidpf ZCALLBACK fd_open(voidpf opaque, const void*, int mode)
{
	return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

static uLong ZCALLBACK fd_read(voidpf, voidpf stream, void* buf, uLong size)
{
	zip_fd_source* s = (zip_fd_source*)stream;
	if (s->mem || size > zip_fd_source::window_size / 2 || s->at < s->base || s->at + size > s->base + s->held) {
		int64_t n;
		if (s->mem || size > zip_fd_source::window_size / 2) {
			n = s->read_at(buf, size, s->at);
			if (n <= 0) return 0;
			s->at += (uint64_t)n;
			return (uLong)n;
		}
		n = s->read_at(s->window, sizeof(s->window), s->at);
		s->base = s->at;
		s->held = n > 0 ? (size_t)n : 0;
	}
	uint64_t left = s->base + s->held > s->at ? s->base + s->held - s->at : 0;
	size_t n = left < size ? (size_t)left : (size_t)size;
	memcpy(buf, s->window + (s->at - s->base), n);
	s->at += n;
	return (uLong)n;
}

static uLong ZCALLBACK fd_write(voidpf, voidpf, const void*, uLong) { return 0; }
static ZPOS64_T ZCALLBACK fd_tell(voidpf, voidpf stream) { return ((zip_fd_source*)stream)->at; }

static long ZCALLBACK fd_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
	zip_fd_source* s = (zip_fd_source*)stream;
	s->at = offset + (origin == ZLIB_FILEFUNC_SEEK_CUR ? s->at : origin == ZLIB_FILEFUNC_SEEK_END ? s->size : 0);
	return 0;
}

static int ZCALLBACK fd_close(voidpf, voidpf) { return 0; }
static int ZCALLBACK fd_error(voidpf, voidpf stream) { return ((zip_fd_source*)stream)->read_errno() != 0; }

static int unzip_all(zip_fd_source& source, const std::string& zip, const std::string& out_dir,
                     std::string* first_name, int rename, const unpack_rules* rules);

int zip_to_file(const std::string& zip, const std::string& out_dir, std::string* first_name, int rename,
                const unpack_rules* rules)
{
	std::string z = path_full(zip);
	archive_file file;
	if (const int e = file.open(z)) {
		io_log() << "OK I am about to report that I could not open a zip file for extraction!\n"
		    << "That incoming file is " << zip << "\n"
		    << "In c-form, it is " << z << "\n"
		    << "The size is " << z.size() << "\n";
		return e == err_archive_link ? e : err_zip_open;	// a link is said as one
	}
	zip_fd_source source;
	source.file = &file;
	source.size = file.size;
	return unzip_all(source, zip, out_dir, first_name, rename, rules);
}

int zip_bytes_to_file(const std::string& bytes, const std::string& name, const std::string& out_dir,
                      std::string* first_name, int rename, const unpack_rules* rules)
{
	zip_fd_source source;
	source.mem = (const unsigned char*)bytes.data();
	source.size = bytes.size();
	return unzip_all(source, name, out_dir, first_name, rename, rules);
}

// Every entry of the archive `source` holds (`zip` names it in the log).
static int unzip_all(zip_fd_source& source, const std::string& zip, const std::string& out_dir,
                     std::string* first_name, int rename, const unpack_rules* rules)
{
	zlib_filefunc64_def io = {fd_open, fd_read, fd_write, fd_tell, fd_seek, fd_close, fd_error, &source};
	unzFile uf = unzOpen2_64(zip.c_str(), &io);
	if (!uf) {
		io_log() << "OK I am about to report that I could not open a zip file for extraction!\n"
		    << "That incoming file is " << zip << "\n";
		return source.read_errno() ? source.read_errno() : err_zip_open;
	}
	const std::string wanted = first_name ? *first_name : "";
	unpack_session s(zip, out_dir, rules, zip_format, rename ? &wanted : nullptr);
	int err = s.start();
	if (!err) err = scan_zip_listing(uf, s);
	if (!err) err = unzGoToFirstFile(uf);
	bool first = true;
	while (err == UNZ_OK) {
		unz_file_info64 info;
		err = unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0);
		std::vector<char> nb(info.size_filename + 1, 0);
		std::vector<unsigned char> extra(err == UNZ_OK ? info.size_file_extra : 0);
		if (err == UNZ_OK)
			err = unzGetCurrentFileInfo64(uf, &info, nb.data(), (uLong)nb.size(), extra.data(), (uLong)extra.size(), nullptr, 0);
		if (err == UNZ_OK) take_zip64_sizes(info, extra);
		if (err != UNZ_OK) {
			io_log() << "unzGetCurrentFileInfo err != UNZ_OK! err=" << err << "\n";
			break;
		}
		std::string name(nb.data(), info.size_filename);
		if (first && first_name) *first_name = name;
		first = false;
		bool is_dir = !name.empty() && name.back() == '/';
		bool in_mac = name.compare(0, 8, "__MACOSX") == 0;
		bool take = false;
		int r = 0;
		if (is_dir) {
			// the AppleDouble folder is never made: its entries go to their files
			if (!in_mac) r = s.entry(unpack_session::folder, name, &take);
		} else if (!in_mac) {
			const bool link = is_link_mode(unix_mode(info));
			r = s.entry(link ? unpack_session::link : unpack_session::file, name, &take);
			if (!r && take) r = link ? unzip_symlink(uf, info, s) : unzip_regular(uf, source, info, s);
			if (r && !link)
				io_log() << "Zip to file failed with error " << r << ". file = " << sErrFile << " line = " << sErrLine
				    << ". inFile=" << UTL_log_safe(s.path()) << ".\n";
		} else {
			std::string owner = fork_owner(name);
			r = s.entry(unpack_session::fork, owner.empty() ? name : owner, &take);
			if (!r && take && owner.empty()) { ERR_AT(); r = err_zip_fork_header; }
			if (!r && take) r = unzip_resource_fork(uf, info, s);
		}
		if (r) {
			io_log() << "UNZIP zip_to_file failed with err=" << r << "\n";
			err = r;
			break;
		}
		err = unzGoToNextFile(uf);
	}
	if (err == UNZ_END_OF_LIST_OF_FILE) err = 0;
	err = s.finish(err);
	int cerr = unzClose(uf);
	if (!err && cerr != UNZ_OK) err = cerr;
	// A read of the archive that failed is what is told, whatever the library
	// or the entry reader made of it; else the library's own codes (all below
	// zero) say the archive is damaged, and the user gets words for that.
	if (source.read_errno() && (err < 0 || err >= err_zip_open)) err = source.read_errno();
	if (err < 0) err = err_archive_damaged;
	if (err)
		io_log() << "Zip to file failed with error err = " << err << ". file = " << sErrFile << " line = " << sErrLine
		    << ". zip_file=" << zip << ", out_dir=" << out_dir << ".\n";
	return err;
}

static void put_be32(unsigned char* p, uint32_t v)
{
	p[0] = (unsigned char)(v >> 24);
	p[1] = (unsigned char)(v >> 16);
	p[2] = (unsigned char)(v >> 8);
	p[3] = (unsigned char)v;
}

// Made on Unix, zip format version 3.0: readers then honour the mode and link bits.
static const uLong kMadeByUnix = (3 << 8) | 30;

// Bytes handed to the compressor at a time: the signature is taken from the
// same bytes while they are in the processor's cache, and the pages of a
// mapped source are let go behind them, so a large file never stays
// resident whole.
static const uint64_t zip_write_piece = 1u << 20;

// md5 (optional) takes the entry's bytes as they are written; `mapped`: data
// is a whole mapping whose written pages may be dropped.
static int add_entry(zipFile zf, const std::string& name, const zip_fileinfo& zi, int method,
                     const void* data, uint64_t size, md5_digest* md5 = nullptr, bool mapped = false)
{
	int zip64 = size >= 0xFFFFFFFFull;
	int err = zipOpenNewFileInZip4_64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
	                                  method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
	                                  Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 0, zip64);
	if (err != ZIP_OK) { ERR_AT(); return err_zip_write; }
	const char* p = (const char*)data;
	uint64_t left = size;
	bool drop = mapped && size > zip_write_piece;
	while (left > 0 && !err) {
		unsigned piece = (unsigned)(left > zip_write_piece ? zip_write_piece : left);
		if (md5) md5->add(p, piece);
		if (zipWriteInFileInZip(zf, p, piece) != ZIP_OK) { ERR_AT(); err = err_zip_write; }
		if (drop) (void)madvise((void*)p, piece, MADV_DONTNEED);	// advice only
		p += piece;
		left -= piece;
	}
	if (zipCloseFileInZip(zf) != ZIP_OK && !err) { ERR_AT(); err = err_zip_write; }
	return err;
}

// The bytes of a regular file: read into the thread's buffer when they fit
// it, else mapped. Unmapping interrupts every other processor the program
// runs on, which the compression of a large file outweighs and that of a
// small one does not. Missing, empty or no regular file: no data.
struct zip_source {
	xmap_class  map;
	const char* data = nullptr;
	uint64_t    size = 0;
	bool        mapped = false;

	explicit zip_source(const std::string& path)
	{
		struct stat st;
		if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
		if (st.st_size > unpack_buffer_size) {
			map.retry(path);
			data = map.begin;
			size = map.begin ? (uint64_t)(map.end - map.begin) : 0;
			mapped = true;
			return;
		}
		int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
		if (fd < 0) return;
		char* buf = unpack_buffer();
		while (size < (uint64_t)st.st_size) {
			ssize_t n = read(fd, buf + size, (size_t)st.st_size - size);
			if (n < 0 && errno == EINTR) continue;
			if (n <= 0) break;
			size += (uint64_t)n;
		}
		(void)close(fd);	// only read: its close tells nothing
		// only whole: a read that failed or a file cut meanwhile is no file to pack
		if (size == (uint64_t)st.st_size) data = buf;
	}
};

// The archive being made, as the library writes it: through a land_file, so
// that it has its name only once whole. The library goes back to write each
// entry's sizes into its header.
struct zip_landing {
	land_file out;
	uint64_t  at = 0;
	int       err = 0;	// the landing's own errno, which the library's codes do not carry
	// The library writes a header a field at a time: the bytes from `held_at`
	// on are kept here and go to the disk together, most archives in one write.
	std::string held;
	uint64_t    held_at = 0;
	enum { held_max = 256 << 10 };
	explicit zip_landing(const std::string& path) : out(path) {}

	uint64_t size() const { return std::max(out.size(), held_at + held.size()); }
	// What is held, written: 0 or the land_file's code.
	int flush()
	{
		if (held.empty()) return 0;
		int e = out.write_at(held_at, held.data(), held.size());
		held_at += held.size();
		held.clear();
		return e;
	}
	int put(uint64_t offset, const void* data, size_t n)
	{
		if (offset < held_at || offset > held_at + held.size()) {
			// back before what is held (an entry's header, long written): straight to the file
			if (int e = flush()) return e;
			return out.write_at(offset, data, n);
		}
		const size_t rel = (size_t)(offset - held_at);
		if (rel + n > held.size()) held.resize(rel + n);
		memcpy(&held[rel], data, n);
		return held.size() >= held_max ? flush() : 0;
	}
};

static voidpf ZCALLBACK landing_open(voidpf opaque, const void*, int)
{
	zip_landing* l = (zip_landing*)opaque;
	return (l->err = l->out.open()) == 0 ? l : nullptr;
}

static uLong ZCALLBACK landing_write(voidpf, voidpf stream, const void* buf, uLong size)
{
	zip_landing* l = (zip_landing*)stream;
	if (l->err || (l->err = l->put(l->at, buf, size)) != 0) return 0;
	l->at += size;
	return size;
}

static uLong ZCALLBACK landing_read(voidpf, voidpf, void*, uLong) { return 0; }	// a new archive is never read
static ZPOS64_T ZCALLBACK landing_tell(voidpf, voidpf stream) { return ((zip_landing*)stream)->at; }

static long ZCALLBACK landing_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
	zip_landing* l = (zip_landing*)stream;
	l->at = offset + (origin == ZLIB_FILEFUNC_SEEK_CUR ? l->at : origin == ZLIB_FILEFUNC_SEEK_END ? l->size() : 0);
	return 0;
}

static int ZCALLBACK landing_error(voidpf, voidpf stream) { return ((zip_landing*)stream)->err; }

int file_to_zip(const std::string& source, const std::string& zip, std::string* signature)
{
	std::string src = path_full(source), z = path_full(zip);
	std::string leaf = src.substr(src.rfind('/') == std::string::npos ? 0 : src.rfind('/') + 1);
	struct stat st;
	int err = 0;
	zipFile zf = nullptr;
	md5_digest md5;
	zip_landing landing(z);
	zlib_filefunc64_def io = {landing_open, landing_read, landing_write, landing_tell,
	                          landing_seek, fd_close, landing_error, &landing};
	auto create = [&]() {
		zf = zipOpen2_64(z.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
		if (!zf) { ERR_AT(); err = err_zip_create; }
	};
	if (lstat(src.c_str(), &st) != 0) { ERR_AT(); err = err_file_not_found; }
	else if (S_ISLNK(st.st_mode)) {
		std::string text;
		if (!is_sim_link(source, &text)) { ERR_AT(); err = err_file_open_read; }	// gone since it was looked at
		if (!err) create();
		if (!err) {
			zip_fileinfo zi;
			memset(&zi, 0, sizeof(zi));
			zi.external_fa = 0xA1ED0000u;
			err = add_entry(zf, leaf, zi, 0, text.data(), text.size(), &md5);
		}
	} else {
		zip_source m(src);
		if (!m.data) { ERR_AT(); err = err_file_open_read; }
		if (!err) create();
		if (!err) {
			zip_fileinfo zi;
			memset(&zi, 0, sizeof(zi));
			struct tm t;
			if (stat(src.c_str(), &st) == 0 && localtime_r(&st.st_mtime, &t)) {
				zi.tmz_date.tm_sec = t.tm_sec;
				zi.tmz_date.tm_min = t.tm_min;
				zi.tmz_date.tm_hour = t.tm_hour;
				zi.tmz_date.tm_mday = t.tm_mday;
				zi.tmz_date.tm_mon = t.tm_mon;
				zi.tmz_date.tm_year = t.tm_year + 1900;
				zi.external_fa = (uLong)st.st_mode << 16;
			}
			err = add_entry(zf, leaf, zi, Z_DEFLATED, m.data, m.size, &md5, m.mapped);
		}
		// a resource fork kept from an earlier extraction travels as an AppleDouble entry
		ssize_t fork_len = err ? -1 : lgetxattr(src.c_str(), unpack_fork_attr, nullptr, 0);
		if (fork_len >= 0x7FFFFFFF) { ERR_AT(); err = err_zip_fork_too_big; }
		else if (fork_len > 0) {
			std::vector<unsigned char> ad(82 + fork_len, 0);
			memcpy(ad.data(), kMagicCrap, 46);
			put_be32(&ad[46], (uint32_t)fork_len);
			unsigned char finder[32] = {0};
			// Finder information is optional: without it the fields stay zero
			if (lgetxattr(src.c_str(), unpack_finder_attr, finder, 32) == 32) memcpy(&ad[50], finder, 16);
			// a fork that changed since its size was asked is left out, as one that is gone
			ssize_t got = lgetxattr(src.c_str(), unpack_fork_attr, &ad[82], fork_len);
			if (got == fork_len) {
				zip_fileinfo zi;
				memset(&zi, 0, sizeof(zi));
				err = add_entry(zf, "__MACOSX/._" + leaf, zi, Z_DEFLATED, ad.data(), ad.size());
			}
		}
	}
	if (zf && zipClose(zf, nullptr) != ZIP_OK && !err) { ERR_AT(); err = err_zip_write; }
	// the disk's own word where it failed (a full disk, most often), not the library's
	if (err && landing.err) err = landing.err;
	if (!err && signature) {
		*signature = md5.hex();
		if (signature->empty()) { ERR_AT(); err = err_file_open_read; }	// no MD5 to be had, logged
	}
	// a broken archive never has the name: only a whole one lands
	if (!err && (landing.err = landing.flush()) != 0) err = landing.err;
	if (!err) err = landing.out.land();
	if (err) io_log() << "file_to_zip failed with error " << err << ".\nfile = " << sErrFile << " line = " << sErrLine << "\n";
	return err;
}
