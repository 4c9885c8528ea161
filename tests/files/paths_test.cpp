/*
 * Tests the path helpers: splitting a path into its file and folder parts, separator and encoding
 * repair, case repair against the disk, the OS folders returned by get_OS_abs_path, and the FSRef,
 * byte swap and CFM conversions. Several tests change state shared by the whole process:
 * g_case_sensitive, HOME, XDG_CONFIG_HOME, TMPDIR and VANTOR_PREFS_FOLDER. The case tests set
 * g_case_sensitive back to 0 when they end.
 */
#include "files_support.h"
#include "path_utils.h"
#include <climits>

TEST(Paths, FileAndFolderParts)
{
	// A trailing slash stays with the last name ("a/b/c/" gives "c/"), "a/" has an empty file
	// part, and an empty input stays empty instead of becoming "/".
	struct { const char* in; const char* file; const char* folder; const char* slashed; } cases[] = {
		{"a/b/c", "c", "a/b/", "a/b/c/"}, {"a/b/c/", "c/", "a/b/", "a/b/c/"}, {"abc", "abc", "", "abc/"},
		{"/abc", "abc", "/", "/abc/"}, {"a/", "", "a/", "a/"}, {"", "", "", ""},
	};
	for (auto& c : cases) {
		std::string f, p;
		get_file_with_path(f, c.in);
		get_path_with_path(p, c.in);
		EXPECT_EQ(f, c.file) << c.in;
		EXPECT_EQ(p, c.folder) << c.in;
		EXPECT_EQ(path_with_slash(c.in), c.slashed) << c.in;
	}
}

TEST(Paths, SeparatorsAndMacRomanBecomeUtf8)
{
	std::string p = "C:\\dir\\file";
	set_path_to_right_dirchars(p);
	// The colon after the drive letter also becomes a slash, hence "C//".
	EXPECT_EQ(p, "C//dir/file");
	// A lone high byte that is not UTF-8 is read as a one-byte encoding and rewritten as two UTF-8
	// bytes.
	p = "\x8E";
	set_path_to_right_dirchars(p);
	EXPECT_EQ(p, "\xC3\xA9");
	// Two- and three-byte UTF-8 sequences that are already valid pass unchanged.
	p = "caf\xC3\xA9/\xE2\x82\xAC";
	set_path_to_right_dirchars(p);
	EXPECT_EQ(p, "caf\xC3\xA9/\xE2\x82\xAC");
	p = "cut\xC3";	// a lead byte without its continuation is not UTF-8
	set_path_to_right_dirchars(p);
	EXPECT_EQ(p, "cut\xE2\x88\x9A");
}

TEST(Paths, CaseRepairFollowsTheDiskUpToTheFirstMismatch)
{
	scratch_dir d;
	sh("mkdir -p '" + d.path + "data/Resources'");
	g_case_sensitive = 1;
	// data/Resources exists under other cases, so both parts are respelled; x.txt does not exist
	// and keeps its spelling.
	std::string p = d.path + "Data/RESOURCES/x.txt";
	set_path_to_full(p);
	EXPECT_EQ(p, d.path + "data/Resources/x.txt");
	p = d.path + "DATA/nothing/Resources";
	set_path_to_full(p);
	// DATA is repaired, but nothing does not exist, so Resources after it stays as written even
	// though data/Resources exists.
	EXPECT_EQ(p, d.path + "data/nothing/Resources");
	sh("mkdir -p '" + d.path + "data/resources'");	// an existing path is never touched
	p = d.path + "data/resources";
	set_path_to_full(p);
	EXPECT_EQ(p, d.path + "data/resources");
	// a component that exists as spelled is kept, whatever the folder lists first
	for (const char* twin : {"Twin", "twin", "TWIN", "tWin"}) sh("mkdir -p '" + d.path + "pairs/" + twin + "'");
	// Only twiN holds Sub; no spelling of twin that exists as written is switched to twiN to reach
	// it, so sub stays lowercase.
	sh("mkdir -p '" + d.path + "pairs/twiN/Sub'");
	for (const char* twin : {"Twin", "twin", "TWIN", "tWin"}) {
		p = d.path + "pairs/" + twin + "/sub";
		set_path_to_full(p);
		EXPECT_EQ(p, d.path + "pairs/" + twin + "/sub");
	}
	// The listing kept of a folder follows it: names the program placed, and
	// other programs' renames and removals, one of them within one tick of
	// the folder's clock (its time put back).
	std::string kept = d.path + "kept/";
	sh("mkdir -p '" + kept + "' && touch '" + kept + "README.TXT'");
	auto repaired = [&](const std::string& name) {
		std::string q = kept + name;
		set_path_to_full(q);
		return q.substr(kept.size());
	};
	EXPECT_EQ(repaired("readme.txt"), "README.TXT");
	for (int i = 0; i < 50; ++i) {
		write_file(kept + "new_" + std::to_string(i), "x");
		// Telling the listing about each new name lets it find new_7; new_50 was never made and
		// stays as given.
		path_case_placed(kept + "new_" + std::to_string(i));
	}
	EXPECT_EQ(repaired("Readme.txt"), "README.TXT");
	EXPECT_EQ(repaired("NEW_7"), "new_7");
	EXPECT_EQ(repaired("new_50"), "new_50");
	sh("cd '" + kept + "' && mv README.TXT ReadMe.txt");
	EXPECT_EQ(repaired("readme.txt"), "ReadMe.txt");
	// The folder's time is saved to ../when and put back after the rename, so the folder looks
	// unchanged, yet the new spelling must still be found.
	sh("cd '" + kept + "' && touch -r . ../when && mv ReadMe.txt rEADME.txt && touch -r ../when .");
	EXPECT_EQ(repaired("readme.txt"), "rEADME.txt");
	sh("rm '" + kept + "rEADME.txt'");
	EXPECT_EQ(repaired("readme.txt"), "readme.txt");
	g_case_sensitive = 0;
	p = d.path + "DATA";
	// With the flag at 0 no repair is made, although data exists.
	set_path_to_full(p);
	EXPECT_EQ(p, d.path + "DATA");
}

TEST(Paths, ApplicationFolderIsTheExecutablesFolder)
{
	std::string folder = "unset", self = "unset";
	get_OS_abs_path(os_dir_app_folder, folder);
	get_OS_abs_path(os_dir_app_bundle, self);
	char buf[PATH_MAX];
	// readlink adds no terminating NUL, hence the string built from buf and n.
	ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf));
	ASSERT_GT(n, 0);
	EXPECT_EQ(self, std::string(buf, n));
	EXPECT_EQ(folder, self.substr(0, self.rfind('/') + 1));
	// The flag reads 1 after these calls.
	EXPECT_EQ(g_case_sensitive, 1);
}

TEST(Paths, UserFoldersFollowXdgAndAreCreated)
{
	scratch_dir d;
	std::string home = d.path + "home";
	// HOME names a folder that does not exist yet; asking for the desktop creates it.
	setenv("HOME", home.c_str(), 1);
	unsetenv("XDG_CONFIG_HOME");
	std::string out;
	get_OS_abs_path(os_dir_desktop, out);
	EXPECT_EQ(out, home + "/Desktop/");
	EXPECT_TRUE(exists_l(home + "/Desktop"));
	get_OS_abs_path(os_dir_prefs, out);
	EXPECT_EQ(out, home + "/.config/");

	setenv("XDG_CONFIG_HOME", (d.path + "cfg").c_str(), 1);
	// The file has a comment line and a desktop entry that uses $HOME, which expands to the HOME
	// set above.
	sh("mkdir -p '" + d.path + "cfg' && printf '# comment\\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\\n' > '" + d.path + "cfg/user-dirs.dirs'");
	get_OS_abs_path(os_dir_desktop_b, out);
	EXPECT_EQ(out, home + "/Schreibtisch/");
	EXPECT_TRUE(exists_l(home + "/Schreibtisch"));
	get_OS_abs_path(os_dir_prefs, out);
	EXPECT_EQ(out, d.path + "cfg/");
	// the program's own files apart (the demo's), the user's desktop still theirs
	setenv("VANTOR_PREFS_FOLDER", (d.path + "own").c_str(), 1);
	get_OS_abs_path(os_dir_prefs, out);
	EXPECT_EQ(out, d.path + "own/");
	EXPECT_TRUE(exists_l(d.path + "own"));
	get_OS_abs_path(os_dir_desktop, out);
	EXPECT_EQ(out, home + "/Schreibtisch/");
	// A value that is not a whole path is ignored, and XDG_CONFIG_HOME is used again.
	setenv("VANTOR_PREFS_FOLDER", "own", 1);	// no whole path: not taken
	get_OS_abs_path(os_dir_prefs, out);
	EXPECT_EQ(out, d.path + "cfg/");
	unsetenv("VANTOR_PREFS_FOLDER");

	out = "kept";
	// A value that is not a named folder type leaves out untouched.
	get_OS_abs_path((os_dir_type)9, out);
	EXPECT_EQ(out, "kept");
}

TEST(Paths, TemporaryFolderIsPrivate)
{
	scratch_dir d;
	setenv("TMPDIR", d.path.c_str(), 1);
	// someone else holds the usual name: the folder must not be used
	std::string usual = d.path + "vantor-" + std::to_string(getuid());
	// As root the usual name is made beforehand and given to another owner, so a different,
	// private folder must be chosen; for other users no such folder exists and the usual name is
	// made.
	if (getuid() == 0) {
		mkdir(usual.c_str(), 0777);
		ASSERT_EQ(chown(usual.c_str(), 65534, 65534), 0);
	}
	std::string t;
	get_OS_abs_path(os_dir_temp, t);
	ASSERT_FALSE(t.empty());
	EXPECT_EQ(t.back(), '/');
	// The mode is read without the trailing slash and must be exactly 0700.
	EXPECT_EQ(mode_of(t.substr(0, t.size() - 1)), 0700);
	struct stat st;
	ASSERT_EQ(lstat(t.c_str(), &st), 0);
	EXPECT_EQ(st.st_uid, getuid());
	if (getuid() == 0) EXPECT_NE(t, usual + "/");
	else EXPECT_EQ(t, usual + "/");
}

TEST(Paths, ReferencesOfNotYetExistingFilesAndByteSwaps)
{
	scratch_dir d;
	FSRef ref;
	std::string name;
	// new.txt does not exist yet; the ref points to its folder, and name receives the last part of
	// the path.
	EXPECT_EQ(FilePathToFSRefAndName((d.path + "new.txt").c_str(), &ref, &name), 0);
	EXPECT_EQ(name, "new.txt");
	std::string back;
	ASSERT_EQ(FSRefToFilePath(&ref, back), 0);
	char real[PATH_MAX];
	ASSERT_TRUE(realpath(d.path.c_str(), real));
	// realpath resolves any links in the scratch path, which the ref's path is expected to match.
	EXPECT_EQ(back, real);
	EXPECT_EQ(FilePathToFSRefAndName("/x", &ref, &name), 0);
	EXPECT_EQ(ref.path, "/");
	// The same code is returned for a missing parent folder and for a null name pointer.
	EXPECT_EQ(FilePathToFSRefAndName((d.path + "missing/new.txt").c_str(), &ref, &name), -43);
	EXPECT_EQ(FilePathToFSRefAndName((d.path + "new.txt").c_str(), &ref, nullptr), -43);

	unsigned char b[4] = {0x12, 0x34, 0x56, 0x78};
	int32_t v;
	memcpy(&v, b, 4);
	// The bytes are checked in memory, so the test holds whatever the host's byte order.
	int32_t r = EndianFlipLong(&v);
	memcpy(b, &v, 4);
	EXPECT_EQ(b[0], 0x78);
	EXPECT_EQ(b[3], 0x12);
	EXPECT_EQ(r, v);
	short s = 0x1234;
	EndianFlipShort(&s);
	EXPECT_EQ((unsigned short)s, 0x3412);

	std::string c = "/Volumes/disc/a/";
	ConvertPathToCFM(c);
	// The leading slash is dropped and every other slash becomes a colon.
	EXPECT_EQ(c, "Volumes:disc:a:");
}
