#ifndef TEX_FILE_H
#define TEX_FILE_H
// A whole image file mapped read-only ("RESOURCE:" paths resolve in the bundle).
#include <string>

// Mapped read-only and private; unmapped when it goes. Any thread.
struct TEX_mapped_file {
	const unsigned char* begin = nullptr;	// null: missing, empty or unreadable
	const unsigned char* end = nullptr;	// one past the last byte
	explicit TEX_mapped_file(const std::string& path);	// a regular file only; never alerts
	~TEX_mapped_file();	// unmaps: pointers into it die with it
	TEX_mapped_file(const TEX_mapped_file&) = delete;	// one owner of the mapping
	TEX_mapped_file& operator=(const TEX_mapped_file&) = delete;	// one owner, as the copy
};

// The file a path names: a "RESOURCE:" one in the bundle (empty when missing), any other as it is.
std::string TEX_file_path(const std::string& path);

#endif
