// The release-set builder, end to end on temporary master trees: what it
// writes is read back with the engine's reader and every archive unpacked.
#include <gtest/gtest.h>
#include "make_installer_internal.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "io_utils.h"
#include "md5_utils.h"
#include "utils_records.h"
#include "zip_utils.h"
#include "../files/files_support.h"
#include "builder_install.h"
#include <fstream>
#include <sstream>
#include <sys/stat.h>

// The engine's directory reader, called directly. read_back and the install helper expect it to
// return 3 on a file read whole; what it reads is then looked up in sim_info, which history
// searches.
int read_directory(const std::string& path, std::string status_text);

namespace {


// Writes data as the whole file, first making every missing parent folder with mkdir -p. An
// existing file is truncated, so put(path, "") leaves an empty file. A failed ASSERT here returns
// from put alone, so the calling test goes on.
void put(const std::string& path, const std::string& data)
{
	// Everything before the last slash is the folder. For "a/b/c.txt" that is "a/b".
	std::string dir = path.substr(0, path.rfind('/'));
	std::string cmd = "mkdir -p '" + dir + "'";
	ASSERT_EQ(system(cmd.c_str()), 0);
	std::ofstream f(path, std::ios::binary);
	f << data;
}

// The whole file as bytes. A file that cannot be opened yields an empty string.
std::string slurp(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

// Counts matches that may overlap, because each search resumes one place after the last match. For
// example, "aa" in "aaaa" is found at 0, 1 and 2, giving 3.
size_t count_in(const std::string& text, const std::string& what)
{
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
	return n;
}

// Uses EXPECT rather than ASSERT, so a failed signature is reported but the test goes on with
// whatever calc_file_md5 left in s.
std::string md5_of(const std::string& path)
{
	std::string s;
	EXPECT_EQ(calc_file_md5(path, s), 0) << path;
	return s;
}

// Each test gets its own folder tree under base, named after the test. It holds the master, the
// output, the previous directory file and the builder's log.
class Builder : public ::testing::Test {
protected:
	// base is the test's own root. master is the source tree the set is built from. out is the
	// output root. prev is the previous release's directory file, written by previous().
	std::string base, master, out, prev;
	make_installer_options opts;	// what each build makes

	// Rebuilds the test's folder from nothing, so no file from an earlier run or test can reach a
	// build. It then points the builder's options at it.
	void SetUp() override
	{
		const char* argv[] = {"test", "--fps_test"};
		// The builder reads the process command line, so it is set up before anything else runs.
		UTL_cmdline::init_unix(2, argv);
		// the maker's own folders around the master hold names the set's rules refuse inside it
		base = std::string(VANTOR_BINARY_DIR) + "/builder_test_tmp/a copy.cpp of work.area/" +
		       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
		// rm -rf and mkdir -p in one shell. A nonzero status fails SetUp fatally and skips the
		// test body.
		ASSERT_EQ(system(("rm -rf '" + base + "' && mkdir -p '" + base + "'").c_str()), 0);
		// xer is the builder's log stream. It is closed and reopened with truncation, so log.txt
		// under base holds only this test's output; the tests slurp and search it.
		if (xer.is_open()) xer.close();
		xer.open(base + "log.txt", std::ios::out | std::ios::trunc);
		master = base + "master/";
		out = base + "out/";
		prev = base + "previous.txt";
		opts.build_type = 0;
		opts.src_fold = master;
		opts.dst_fold_base = out;
		opts.old_dir_path = prev;
		// The release each build stamps. Every history line a build adds is expected to carry this
		// version.
		opts.release_number = 92102;
		// Large enough that an ordinary disc set fits on one disc. The disc test lowers it to
		// force several discs.
		opts.dvd_limit_kb = 7670000.0f;
		opts.workers = 8;	// more than one even on a small machine: files finish out of order
		// Hands the options to the builder's global state. Tests that change opts later pass it to
		// make_installer_run, which is given opts directly.
		make_installer_set_options(opts);
		// A fresh master only; nothing is built here.
		fresh_master();
	}

	// A master of the folders every set needs, and no output yet.
	void fresh_master()
	{
		// Removes both the master and the output, so a case run after another never sees the
		// earlier case's set.
		ASSERT_EQ(system(("rm -rf '" + master + "' '" + out + "'").c_str()), 0);
		// Ten files, one in each folder a set needs. Tests that add three files of their own
		// expect a set of 13.
		for (const char* d : {"Macintosh/m.txt", "Windows/w.txt", "Linux/l.txt", "All/Instructions/i.txt",
		                      "All/Weapons/w.txt", "All/Airfoils/f.afl", "All/Aircraft/p/p.acf",
		                      "All/Output/o.txt", "All/Custom Scenery/c.dat", "All/Resources/plugins/ZENK.so"})
			put(master + d, std::string("content of ") + d + "\n");
	}

	void previous(const std::string& lines)
	{
		// Writes the previous directory file: a fixed installer header, a blank line, then the
		// given DIR and FILE lines. previous("") gives an update set a previous release with no
		// files.
		put(prev, "A\n900 version\nINSTALLER\n\n" + lines);
	}

	// An update set writes into one folder named sim_name. Disc sets put that folder under disk_N
	// instead.
	std::string set_folder() { return out + sim_name + "/"; }

	// The set opts asks for, built; what it holds is read back from its files.
	void build() { (void)make_installer_run(opts); }

	// The directory file of the set, unzipped beside it, then read with the engine's reader.
	void read_back(const std::string& folder)
	{
		// The same readback folder is used on every call; each unzip writes over what the last one
		// left there.
		std::string tmp = base + "readback/";
		make_folder(tmp);
		ASSERT_EQ(zip_to_file(folder + "directory.txt.zip", tmp, nullptr, 0), 0);
		// A failed read here only ends read_back. Tests that follow it with history() then fail on
		// a null pointer check.
		ASSERT_EQ(read_directory(tmp + "directory.txt", ""), 3);
	}

	// The same master built again on the main thread alone, one file after
	// another: the directory file and every archive are the same bytes. The
	// zips of the directory file and of patched Windows programs carry the
	// time their file was written, so what they hold is compared.
	void expect_same_as_one_thread()
	{
		// Changes opts for good: a later build in the same test would also write to one_thread/
		// with no workers.
		std::string again = base + "one_thread/";
		opts.dst_fold_base = again;
		opts.workers = 0;
		build();
		// A plain recursive diff of both trees, leaving out the zips whose bytes carry a write
		// time. Empty output means every other file matches byte for byte.
		EXPECT_EQ(sh_out("diff -r -x directory.txt.zip -x '*.exe.zip' '" + out + "' '" + again + "' 2>&1"), "");
		// find prints names as "./path". out + z still names the same file, for example out +
		// "./x.exe.zip".
		std::istringstream dated(sh_out("cd '" + out + "' && find . -name directory.txt.zip -o -name '*.exe.zip'"));
		int compared = 0;
		// The counter goes up once per name found, so a missing dated zip cannot make the
		// comparison pass silently.
		for (std::string z; std::getline(dated, z); ++compared)
			EXPECT_EQ(sh_out("unzip -p '" + out + z + "'"), sh_out("unzip -p '" + again + z + "'")) << z;
		// At least the directory zip must have been compared, or the content check ran on nothing.
		EXPECT_GE(compared, 1);
	}

	// Finds a file's history by the path of its newest line. The pointer aims into sim_info, so it
	// is read before the next read_back.
	const std::vector<file_version_struct>* history(const std::string& path)
	{
		for (auto& h : sim_info)
			if (h.versions.back().path == path) return &h.versions;
		return nullptr;
	}
};

TEST(BuilderKeys, PlatformCodesAndHistoryKeys)
{
	EXPECT_EQ(platform_code_for("All/Resources/x.txt"), 0);
	EXPECT_EQ(platform_code_for("Macintosh/a"), 1);
	EXPECT_EQ(platform_code_for("Windows/a"), 2);
	EXPECT_EQ(platform_code_for("Linux/a"), 3);
	// A .so plugin under All gets 6, while the .dll and the framework below get the Windows and
	// Macintosh codes. A plugin's code therefore comes from its name, not its folder.
	EXPECT_EQ(platform_code_for("All/Resources/plugins/ZENK.so"), 6);
	EXPECT_EQ(platform_code_for("All/Resources/plugins/ZENK.dll"), 2);
	EXPECT_EQ(platform_code_for("All/Resources/plugins/ZenkWidgets.framework/ZenkWidgets"), 1);
	// A top folder that is none of the four gives -1.
	EXPECT_EQ(platform_code_for("Other/a"), -1);

	std::string k = "All/Resources/x.txt";
	// Code 0 turns the leading "All" into "ALL_os".
	chop_platform(k, 0);
	EXPECT_EQ(k, "ALL_os/Resources/x.txt");
	k = "All/Resources/plugins/ZENK.so";
	// Code 6 drops "All" entirely, leaving a key that begins with a slash.
	chop_platform(k, 6);
	EXPECT_EQ(k, "/Resources/plugins/ZENK.so");
}

// is_good_file reads the options last set, so make_installer_set_options is called again after
// each change to o.
TEST(BuilderFilter, WhatEachSetTakes)
{
	make_installer_options o;
	o.src_fold = "/m/";
	o.dst_fold_base = "/o/";
	o.old_dir_path = "";
	o.build_type = 0;
	make_installer_set_options(o);
	// Update sets (type 0) leave out global terrain. Backup files, "._" files, .ac files and
	// install_pfc folders are left out in every case below.
	EXPECT_EQ(is_good_file("/m/All/Global Scenery/-global terrain-/+40+010.dsf", 0, 0), 0);
	EXPECT_EQ(is_good_file("/m/All/Resources/a.txt", 0, 0), 1);
	EXPECT_EQ(is_good_file("/m/All/Resources/a.bak", 0, 0), 0);
	EXPECT_EQ(is_good_file("/m/All/Resources/._a", 0, 0), 0);
	EXPECT_EQ(is_good_file("/m/All/Resources/x.ac", 0, 0), 0);
	EXPECT_EQ(is_good_file("/m/All/install_pfc Aircraft/a", 0, 0), 0);
	// A master under a folder holding "work.area": a.txt is still taken while work.txt is refused.
	// The rule looks only at the path inside the master, not at the master's own path.
	o.src_fold = "/home/a/work.area/m/";
	make_installer_set_options(o);
	EXPECT_EQ(is_good_file("/home/a/work.area/m/All/Resources/a.txt", 0, 0), 1);
	EXPECT_EQ(is_good_file("/home/a/work.area/m/All/Resources/work.txt", 0, 0), 0);
	o.src_fold = "/m/";
	o.build_type = 1;
	make_installer_set_options(o);
	// Type 1 takes global terrain but not the Mars scenery, and type 2 takes Mars but not
	// Resources.
	EXPECT_EQ(is_good_file("/m/All/Global Scenery/-global terrain-/+40+010.dsf", 0, 0), 1);
	EXPECT_EQ(is_good_file("/m/All/Custom Scenery/DSF 900 Mars World-Wide/a", 0, 0), 0);
	o.build_type = 2;
	make_installer_set_options(o);
	EXPECT_EQ(is_good_file("/m/All/Custom Scenery/DSF 900 Mars World-Wide/a", 0, 0), 1);
	EXPECT_EQ(is_good_file("/m/All/Resources/a.txt", 0, 0), 0);
	// Restores type 0 in the builder's global options.
	o.build_type = 0;
	make_installer_set_options(o);
}

TEST_F(Builder, UpdateSetCarriesHistoriesAndUnpacksToTheMaster)
{
	put(master + "All/Aircraft/p/changed.txt", "the new text\n");
	put(master + "All/Aircraft/p/back.txt", "an old text again\n");
	// Left out of update sets, as is the empty file next; neither gets a history.
	put(master + "All/Global Scenery/-global terrain-/+40+010.dsf", "terrain");
	put(master + "All/Resources/empty.txt", "");
	// Three megabytes of seeded random bytes. They do not compress, so the archive is as large as
	// the file.
	put(master + "All/Resources/big/noise.bin", random_bytes(3000000, 11));
	put(master + "Linux/Vantor.app/Contents/MacOS/Vantor", "#!/bin/sh\necho sim\n");
	// Made executable, since the unpack check below covers a program as well as plain files.
	chmod((master + "Linux/Vantor.app/Contents/MacOS/Vantor").c_str(), 0755);
	// The current content of back.txt, stored in the previous release as an older version. The new
	// build finds the same signature already in its history.
	std::string old_back = md5_of(master + "All/Aircraft/p/back.txt");
	// FILE lines in the previous release. changed.txt and back.txt are in the master; dropped.afl
	// is not; dead.afl is already GONE; old.bak is a name the set refuses.
	previous(
		"\nDIR All/Aircraft/p/\n"
		"FILE 0 0 90000 1 2 11111111111111111111111111111111 changed.txt\n"
		"FILE 0 0 90000 1 2 22222222222222222222222222222222 back.txt\n"
		"FILE 0 0 91000 1 2 " + old_back + " back.txt\n"
		"FILE 0 0 91500 1 2 33333333333333333333333333333333 back.txt\n"
		"\nDIR All/Airfoils/\n"
		"FILE 0 0 90000 4 5 44444444444444444444444444444444 dropped.afl\n"
		"FILE 0 0 90000 4 5 55555555555555555555555555555555 dead.afl\n"
		"FILE 0 0 91000 0 0 GONE dead.afl\n"
		"FILE 0 0 90000 4 5 66666666666666666666666666666666 old.bak\n");

	build();

	std::string target = set_folder();
	// directory.txt is removed once its zip is written; only directory.txt.zip is read back.
	EXPECT_FALSE(file_exists(target + "directory.txt")) << "the plain file goes once its zip is checked";
	// The version marker lies in the output root, beside the set folder.
	EXPECT_NE(slurp(out + "dvd_version.txt").find("DVD\n\nVERSION Vantor 9.21rc2\n"), std::string::npos);
	read_back(target);

	auto* changed = history("All/Aircraft/p/changed.txt");
	ASSERT_TRUE(changed);
	// One old line plus one new line at this release's number, holding the master's signature.
	ASSERT_EQ(changed->size(), 2u);
	EXPECT_EQ((*changed)[0].version, 90000);
	EXPECT_EQ((*changed)[1].version, 92102);
	EXPECT_EQ((*changed)[1].sig_want, md5_of(master + "All/Aircraft/p/changed.txt"));

	// the stored version equal to the new content is dropped; the others stay before it
	auto* back = history("All/Aircraft/p/back.txt");
	ASSERT_TRUE(back);
	// The three stored lines become 222…, 333…, then the current signature under 92102. The line
	// at 91000 with that same signature is the one dropped.
	ASSERT_EQ(back->size(), 3u);
	EXPECT_EQ((*back)[0].sig_want, "22222222222222222222222222222222");
	EXPECT_EQ((*back)[1].sig_want, "33333333333333333333333333333333");
	EXPECT_EQ((*back)[2].sig_want, old_back);
	EXPECT_EQ((*back)[2].version, 92102);

	auto* dropped = history("All/Airfoils/dropped.afl");
	ASSERT_TRUE(dropped);
	ASSERT_EQ(dropped->size(), 2u);
	// A file that left the master gets a GONE line at this release.
	EXPECT_EQ((*dropped)[1].sig_want, "GONE");
	EXPECT_EQ((*dropped)[1].version, 92102);
	auto* dead = history("All/Airfoils/dead.afl");
	ASSERT_TRUE(dead);
	// dead.afl already ended in GONE, so no second GONE line is added.
	EXPECT_EQ(dead->size(), 2u) << "no second tombstone";
	// A refused name that appears in the previous release is dropped from the history, not marked
	// GONE.
	EXPECT_FALSE(history("All/Airfoils/old.bak"));
	EXPECT_FALSE(history("All/Global Scenery/-global terrain-/+40+010.dsf")) << "update sets leave global terrain out";
	EXPECT_FALSE(history("All/Resources/empty.txt"));

	auto* plugin = history("All/Resources/plugins/ZENK.so");
	ASSERT_TRUE(plugin);
	// The plugin keeps code 6 in its history; the Linux file beside it gets 3.
	EXPECT_EQ(plugin->back().os, 6);
	EXPECT_EQ(history("Linux/l.txt")->back().os, 3);

	// every current file unpacks to exactly the master's bytes, modes kept
	int checked = 0;
	// Skips GONE lines. Each current file is unpacked into its own numbered folder, so files with
	// the same leaf name do not overwrite each other.
	for (auto& h : sim_info) {
		const auto& cur = h.versions.back();
		if (cur.sig_want == "GONE") continue;
		std::string unpack = base + "unpack/" + std::to_string(checked) + "/";
		make_folder(base + "unpack/");
		make_folder(unpack);
		// The archive sits at the file's path inside the set folder, with ".zip" added.
		std::string archive = target + cur.path + ".zip";
		ASSERT_EQ(zip_to_file(archive, unpack, nullptr, 0), 0) << archive;
		std::string leaf = cur.path.substr(cur.path.rfind('/') + 1);
		EXPECT_EQ(slurp(unpack + leaf), slurp(master + cur.path)) << cur.path;
		EXPECT_EQ(md5_of(unpack + leaf), cur.sig_want);
		++checked;
	}
	// The ten files of fresh_master plus changed.txt, back.txt, noise.bin and the Linux program
	// make 14. The refused and GONE entries are not counted.
	EXPECT_EQ(checked, 14);
	expect_same_as_one_thread();
}

TEST_F(Builder, SecondBuildFromTheNewDirectoryCarriesTheFirstForward)
{
	put(master + "All/Aircraft/p/plane.txt", "first\n");
	put(master + "All/Aircraft/p/leaves.txt", "soon gone\n");
	put(master + "All/Aircraft/p/emptied.txt", "soon empty\n");
	previous("");
	build();
	// The ten files of fresh_master plus the three added here make 13, all new against an empty
	// previous release.
	EXPECT_NE(slurp(base + "log.txt").find("The set holds 13 files: 13 new, 0 changed and 0 gone"), std::string::npos);
	std::string first_dir = base + "first/";
	make_folder(first_dir);
	// The first set's directory, unzipped, becomes the previous release of the second build.
	ASSERT_EQ(zip_to_file(set_folder() + "directory.txt.zip", first_dir, nullptr, 0), 0);
	std::string first_sig = md5_of(master + "All/Aircraft/p/plane.txt");

	// One file changed, one removed, one emptied. Empty files are left out of a set, so the
	// emptied one counts as gone too.
	put(master + "All/Aircraft/p/plane.txt", "second\n");
	delete_file(master + "All/Aircraft/p/leaves.txt");
	put(master + "All/Aircraft/p/emptied.txt", "");
	opts.release_number = 92103;
	opts.dst_fold_base = base + "out2/";
	opts.old_dir_path = first_dir + "directory.txt";
	// A new release number into a new output root. Reusing out would hit the "Could not make the
	// dst_folder" stop.
	build();
	read_back(base + "out2/" + sim_name + "/");

	auto* plane = history("All/Aircraft/p/plane.txt");
	ASSERT_TRUE(plane);
	ASSERT_EQ(plane->size(), 2u);
	EXPECT_EQ((*plane)[0].sig_want, first_sig);
	// The first build's line is carried forward with its own release number.
	EXPECT_EQ((*plane)[0].version, 92102);
	EXPECT_EQ((*plane)[1].version, 92103);
	auto* leaves = history("All/Aircraft/p/leaves.txt");
	ASSERT_TRUE(leaves);
	ASSERT_EQ(leaves->size(), 2u);
	EXPECT_EQ((*leaves)[1].sig_want, "GONE");
	EXPECT_EQ((*leaves)[1].version, 92103);
	auto* same = history("Linux/l.txt");
	ASSERT_TRUE(same);
	EXPECT_EQ(same->size(), 1u) << "an unchanged file keeps one line";

	// what every update of a copy will delete is told, the emptied file with why
	std::string log = slurp(base + "log.txt");
	// 13 files less the removed and emptied ones leaves 11: plane.txt changed, and the two gone.
	EXPECT_NE(log.find("The set holds 11 files: 0 new, 1 changed and 2 gone against the previous release."), std::string::npos) << log;
	EXPECT_NE(log.find("Gone:\tAll/Aircraft/p/leaves.txt\n"), std::string::npos) << log;
	EXPECT_NE(log.find("Gone:\tAll/Aircraft/p/emptied.txt (emptied in the master"), std::string::npos) << log;
}

TEST_F(Builder, DiscSetIsCutAcrossDiscsAndLinksItsSevenZips)
{
	opts.build_type = 1;
	// About 3 kB per disc, so the four 2.5 kB archives below cannot share one.
	opts.dvd_limit_kb = 3;	// a disc is full after about 3 kB of archives
	unsigned seed = 12345;
	for (int i = 0; i < 4; ++i) {
		std::string noise;	// does not compress: each archive holds about 2.5 kB
		// A fixed seed, so every run writes the same bytes; the top byte of each step is used.
		for (int j = 0; j < 2500; ++j) noise += (char)((seed = seed * 1103515245u + 12345u) >> 24);
		put(master + "All/Aircraft/p/big" + std::to_string(i) + ".txt", noise);
	}
	// Two megabytes, far over the limit, so this file fills a disc by itself.
	put(master + "All/Aircraft/p/a_big.bin", random_bytes(2000000, 5));	// a disc of its own, finished last
	// A relative link inside the tree to a file the set takes; such a link is allowed.
	symlink("big0.txt", (master + "All/Aircraft/p/link.txt").c_str());
	std::string exe(400, '\0');	// the smallest program the patch takes
	// A minimal program header that the builder accepts as a Windows program. The byte at 0x80 +
	// 22 is checked after the build.
	exe[0] = 'M', exe[1] = 'Z', exe[60] = (char)0x80, exe[0x80] = 'P', exe[0x80 + 1] = 'E', exe[0x80 + 22] = 0x02;
	put(master + "Windows/tool.exe", exe);
	std::string dsf = master + "All/Global Scenery/-global terrain-/+40+010/+45+012.dsf";
	put(dsf, "terrain tile");
	put(base + "archives/+45+012.dsf.7z", "pretend 7z archive");
	// Disc sets need a 7z archive beside each global scenery file; here it is a link to a file
	// outside the master.
	ASSERT_EQ(symlink((base + "archives/+45+012.dsf.7z").c_str(), (dsf + ".7z").c_str()), 0);
	// links in an output folder that was there: replaced, never written through
	put(base + "mine.txt", "the maker's own\n");
	// An output left by an earlier run, with links at the names of the two files the set writes.
	// Both links point at mine.txt.
	ASSERT_EQ(sh("mkdir -p '" + out + "disk_0/Vantor 9'"), 0);
	for (const char* name : {"disk_0/dvd_version.txt", "disk_0/Vantor 9/directory.txt"})
		ASSERT_EQ(symlink((base + "mine.txt").c_str(), (out + name).c_str()), 0);
	// Every disc-set master in this file also gets these two files, in the failing cases too.
	put(master + "All/Resources/default scenery/900 red terrain/r.txt", "red");
	put(master + "All/Resources/bitmaps/Earth Orbit Textures/o.txt", "orbit");

	build();

	std::string disk0 = out + "disk_0/";
	EXPECT_TRUE(file_exists(disk0 + "dvd_version.txt"));
	// The version marker is written to the first disc only.
	EXPECT_FALSE(file_exists(out + "disk_1/dvd_version.txt"));
	read_back(disk0 + sim_name + "/");
	int max_disk = 0;
	for (auto& h : sim_info) {
		const auto& cur = h.versions.back();
		max_disk = std::max(max_disk, cur.disk);
		// Global scenery files are stored as 7z archives; every other file as zip.
		std::string suffix = cur.path.find("Global Scenery") != std::string::npos ? ".7z" : ".zip";
		EXPECT_TRUE(file_exists(out + "disk_" + std::to_string(cur.disk) + "/" + sim_name + "/" + cur.path + suffix))
			<< cur.path << " on disc " << cur.disk;
	}
	// Discs 0 to 3 at least: the four noise files and the big file cannot share discs under a 3 kB
	// limit.
	EXPECT_GE(max_disk, 3);
	auto* tile = history("All/Global Scenery/-global terrain-/+40+010/+45+012.dsf");
	ASSERT_TRUE(tile);
	std::string linked = out + "disk_" + std::to_string(tile->back().disk) + "/" + sim_name + "/" + tile->back().path + ".7z";
	struct stat a, b;
	// lstat on the output name and stat through the master's link must give the same inode. The
	// output is a hard link to the archive the link names, not a copy.
	ASSERT_EQ(lstat(linked.c_str(), &a), 0);
	ASSERT_EQ(stat((dsf + ".7z").c_str(), &b), 0);
	EXPECT_EQ(a.st_ino, b.st_ino) << "pre-made 7z archives are hard-linked, never copied";
	// The link at directory.txt was replaced, not written through, so mine.txt keeps its text.
	EXPECT_EQ(slurp(base + "mine.txt"), "the maker's own\n");
	EXPECT_EQ(lstat((disk0 + "dvd_version.txt").c_str(), &a), 0);
	EXPECT_TRUE(S_ISREG(a.st_mode));
	// Checked in the master itself: the patch is made to the source file.
	EXPECT_EQ(slurp(master + "Windows/tool.exe")[0x80 + 22], 0x22) << "a Windows program is made large-address-aware";
	auto* link = history("All/Aircraft/p/link.txt");
	ASSERT_TRUE(link);
	EXPECT_EQ(link->back().sig_want, md5_of(master + "All/Aircraft/p/link.txt")) << "a link is signed by its text";
	// built again into the same discs: what stands at the archives' names is replaced, a 7z too
	ASSERT_EQ(unlink(linked.c_str()), 0);
	put(linked, "the last build's archive");
	// The build runs in a child process that must exit with 0. Its files persist, but what it
	// changes in opts or sim_info does not reach this process.
	EXPECT_EXIT({ build(); exit(0); }, ::testing::ExitedWithCode(0), "") << slurp(base + "log.txt");
	ASSERT_EQ(lstat(linked.c_str(), &a), 0);
	EXPECT_EQ(a.st_ino, b.st_ino);
	// Temporary names the builder uses while unpacking must all be gone after the run.
	EXPECT_EQ(sh_out("find '" + out + "' -name '.vantor-unpack-*'"), "") << "no temporary is left";
	expect_same_as_one_thread();
}

TEST_F(Builder, UpdateSetZipsEvenWhereASevenZipLiesBeside)
{
	put(master + "All/Resources/notes.txt", "notes");
	put(master + "All/Resources/notes.txt.7z", "a 7z made by hand");
	previous("");
	build();
	// A 7z beside a file does not stop an update set from making its own zip.
	EXPECT_TRUE(file_exists(set_folder() + "All/Resources/notes.txt.zip"));
	EXPECT_FALSE(file_exists(set_folder() + "All/Resources/notes.txt.7z"));
}

using BuilderStops = Builder;

// Each awkward entry of a real tree is refused in one run that writes nothing;
// without them the master builds, and a second release over a file that
// cannot be read stops rather than deleting it from every copy.
TEST_F(BuilderStops, EveryAwkwardEntryIsNamedInOneRunThatWritesNothing)
{
	// An update set, so the refusals below do not hinge on a missing previous release.
	previous("");
	const std::string doc = master + "All/Resources/doc/";
	put(doc + "real/a.txt", "a file in a folder\n");
	// A link to a file in the tree; it is kept and gets a history later.
	ASSERT_EQ(symlink("real/a.txt", (doc + "link_to_file").c_str()), 0);
	struct awkward { std::string name, reason; };
	// With ".zip" added this name is 256 bytes, past the 255-byte name limit of common Linux file
	// systems.
	const std::string long_name(252, 'n');
	// Fourteen entries, each with the reason the log must give. Three different links share the
	// left-out reason: one through a left-out name, one through a refused name, one through a link
	// to a folder.
	const std::vector<awkward> entries = {
		{"my copy.txt", "found a copy file!"},
		{"to_folder", "a link to a folder"},
		{"dangling", "a link to nothing"},
		{"absolute", "a link to an absolute path"},
		{"outward", "a link leading out of the tree"},
		{"to_left_out", "a link to a file the set leaves out"},
		{"to_refused", "a link to a file the set leaves out"},
		{"through_link", "a link to a file the set leaves out"},
		{"line\nend.txt", "a name holding a control character"},
		{" leading.txt", "a name beginning with a blank"},
		{long_name, "a name too long for its archive"},
		{"pipe", "a named pipe"},
		{"locked.txt", "a file that cannot be read"},
		{"closed/", "a folder that cannot be read"},
	};
	put(doc + "my copy.txt", "x");
	put(doc + "notes.bak", "left out by its name");
	ASSERT_EQ(symlink("real", (doc + "to_folder").c_str()), 0);
	ASSERT_EQ(symlink("missing.txt", (doc + "dangling").c_str()), 0);
	ASSERT_EQ(symlink("/etc/hostname", (doc + "absolute").c_str()), 0);
	ASSERT_EQ(symlink("../../../Linux/l.txt", (doc + "outward").c_str()), 0);
	ASSERT_EQ(symlink("notes.bak", (doc + "to_left_out").c_str()), 0);
	ASSERT_EQ(symlink("my copy.txt", (doc + "to_refused").c_str()), 0);
	// Reaches a.txt only through the to_folder link.
	ASSERT_EQ(symlink("to_folder/a.txt", (doc + "through_link").c_str()), 0);
	put(doc + "line\nend.txt", "x");
	put(doc + " leading.txt", "x");
	put(doc + long_name, "x");
	ASSERT_EQ(mkfifo((doc + "pipe").c_str(), 0644), 0);
	put(doc + "locked.txt", "x");
	put(doc + "closed/inside.txt", "x");
	ASSERT_EQ(chmod((doc + "locked.txt").c_str(), 0), 0);
	// Mode 000 on both. Only a process without root's override cannot read them, which the build's
	// child process below arranges.
	ASSERT_EQ(chmod((doc + "closed").c_str(), 0), 0);

	// as root, without root's power to read what the modes refuse
	EXPECT_EXIT({ read_any_file(false); build(); exit(0); }, ::testing::ExitedWithCode(1), "");
	std::string log = slurp(base + "log.txt");
	EXPECT_NE(log.find("The master tree holds 14 entries that cannot go into a set; nothing was written."), std::string::npos) << log;
	for (auto& e : entries) {
		// The log escapes a newline in a name, so the name is looked for as it is shown.
		std::string shown = e.name == "line\nend.txt" ? "line\\x0aend.txt" : e.name;
		std::string line = "Refused:\t" + e.reason, path = "\t" + doc + shown;
		bool named = false;
		// Each "Refused" line with this reason is checked for the entry's full path, ending at a
		// tab or at the line's end. This keeps a path from matching as the start of a longer one.
		for (size_t at = log.find(line); at != std::string::npos && !named; at = log.find(line, at + 1)) {
			std::string rest = log.substr(at, log.find('\n', at) - at);
			size_t p = rest.find(path);
			named = p != std::string::npos && (p + path.size() == rest.size() || rest[p + path.size()] == '\t');
		}
		EXPECT_TRUE(named) << e.reason << ": " << shown << "\n" << log;
	}
	// Exactly one Refused line per entry; nothing else is refused.
	EXPECT_EQ(count_in(log, "Refused:\t"), entries.size());
	EXPECT_FALSE(dir_exists(out)) << "a refused master writes nothing";

	// without them the master builds; names beginning with "." are left out, each named
	sh("chmod 755 '" + doc + "closed' && rm -rf '" + doc + "closed'");
	// closed/ is gone by now, so its unlink simply does nothing.
	for (auto& e : entries) unlink((doc + e.name).c_str());
	put(doc + ".hidden file", "x");
	put(doc + ".svn/entries", "x");
	build();
	log = slurp(base + "log.txt");
	// A hidden folder is named once as a folder; the files inside it are not listed.
	EXPECT_NE(log.find("Left out:\tAll/Resources/doc/.hidden file\nLeft out:\tAll/Resources/doc/.svn/\n"), std::string::npos) << log;
	EXPECT_EQ(log.find(".svn/entries"), std::string::npos) << log;
	std::string first = base + "first/";
	make_folder(first);
	// The first release's directory, saved for the second release below.
	ASSERT_EQ(zip_to_file(set_folder() + "directory.txt.zip", first, nullptr, 0), 0);
	read_back(set_folder());
	ASSERT_TRUE(history("All/Resources/doc/real/a.txt"));
	ASSERT_TRUE(history("All/Resources/doc/link_to_file"));
	EXPECT_FALSE(history("All/Resources/doc/.hidden file"));

	// a second release over a file that cannot be read stops, naming it
	ASSERT_EQ(chmod((doc + "real/a.txt").c_str(), 0), 0);
	opts.release_number = 92103;
	opts.dst_fold_base = base + "out2/";
	opts.old_dir_path = first + "directory.txt";
	EXPECT_EXIT({ read_any_file(false); build(); exit(0); }, ::testing::ExitedWithCode(1), "");
	EXPECT_NE(slurp(base + "log.txt").find("Refused:\ta file that cannot be read\t" + doc + "real/a.txt"), std::string::npos);
	EXPECT_FALSE(dir_exists(base + "out2/"));
	// Restores the mode so the next SetUp can remove the tree.
	chmod((doc + "real/a.txt").c_str(), 0644);
}

// Each case runs in a child process. Its changes to opts are lost when it exits, so each setup
// sets the build type it needs again.
TEST_F(BuilderStops, OnEveryFaultTheRunEnds)
{
	// Each case on a fresh master: it stops with status 1 and says why in the log.
	auto expect_stop = [&](const std::string& why, const std::string& said, auto&& setup) {
		fresh_master();
		// Counts the message before the case, since the log is shared across cases and earlier
		// cases may already hold it.
		size_t before = count_in(slurp(base + "log.txt"), said);
		EXPECT_EXIT({ setup(); build(); exit(0); }, ::testing::ExitedWithCode(1), "") << why;
		EXPECT_GT(count_in(slurp(base + "log.txt"), said), before) << why << ": no \"" << said << "\" in the log";
	};
	// A disc set needs a 7z beside each global scenery file; without one the run stops.
	expect_stop("a disc set's global scenery file without its 7z", "has no 7z archive beside it", [&] {
		opts.build_type = 1;
		put(master + "All/Global Scenery/-global terrain-/t.dsf", "tile");
		put(master + "All/Resources/default scenery/900 red terrain/r.txt", "red");
		put(master + "All/Resources/bitmaps/Earth Orbit Textures/o.txt", "orbit");
	});
	expect_stop("a disc set's global scenery file with a pipe for its 7z",
	            "Refused:\ta 7z archive beside a global scenery file that is no regular file\t", [&] {
		opts.build_type = 1;
		put(master + "All/Global Scenery/-global terrain-/t.dsf", "tile");
		ASSERT_EQ(mkfifo((master + "All/Global Scenery/-global terrain-/t.dsf.7z").c_str(), 0644), 0);
		put(master + "All/Resources/default scenery/900 red terrain/r.txt", "red");
		put(master + "All/Resources/bitmaps/Earth Orbit Textures/o.txt", "orbit");
	});
	// nothing is made before a link where a disc set makes a folder is met, and nothing written through it
	expect_stop("a link where a disc set makes a folder", "A link or something else that is no folder stands where the set makes a folder!", [&] {
		opts.build_type = 2;
		put(master + "All/Custom Scenery/DSF 900 Mars World-Wide/m.txt", "mars");
		ASSERT_EQ(sh("mkdir -p '" + out + "disk_0/Mars' '" + base + "elsewhere' && ln -s ../../../elsewhere '" + out + "disk_0/Mars/All'"), 0);
	});
	// The stop came before anything was written through the link.
	EXPECT_EQ(sh_out("find '" + base + "elsewhere' -mindepth 1"), "");
	EXPECT_FALSE(dir_exists(out + "disk_1"));
	// prev lies outside the master and the output, so it keeps what the last setup wrote. Update
	// cases write it again.
	expect_stop("a copy file", "found a copy file!", [&] { previous(""); put(master + "All/Aircraft/p/my copy.txt", "x"); });
	expect_stop("a file directly in All", "I FOUND A FILE INSIDE THE 'ALL' FOLDER!", [&] {
		previous("");
		put(master + "All/stray.txt", "x");
	});
	expect_stop("the previous directory is missing", "I could not read the old directory!",
	            [&] { opts.old_dir_path = base + "none.txt"; });
	// All/Aircraft/a.txt appears in two separate DIR blocks of the previous release.
	expect_stop("one old path listed twice apart", "you appear to have a file TWICE", [&] {
		previous("\nDIR All/Aircraft/\nFILE 0 0 90000 1 1 11111111111111111111111111111111 a.txt\n"
		         "\nDIR All/Airfoils/\nFILE 0 0 90000 1 1 11111111111111111111111111111111 b.afl\n"
		         "\nDIR All/Aircraft/\nFILE 0 0 90000 1 1 11111111111111111111111111111111 a.txt\n");
	});
	// The previous release already holds version 92102, the number this build stamps.
	expect_stop("the release number was used already", "I already have a version", [&] {
		previous("\nDIR All/Aircraft/\nFILE 0 0 92102 1 1 11111111111111111111111111111111 a.txt\n");
	});
	expect_stop("a second update set into the same output root", "Could not make the dst_folder!", [&] {
		previous("");
		make_folder(out);
		// An update set's folder already in the output root makes the run stop.
		make_folder(out + sim_name + "/");
	});
	// That set folder, made before the run, is not removed by the stop.
	EXPECT_TRUE(dir_exists(out)) << "a set that was there before is left alone";
	// among files that would be archived before and after it: refused before any is
	expect_stop("a Windows program that is none", "Refused:\ta Windows program (.exe) that is no Windows program\t", [&] {
		previous("");
		// Forty documents around the bad program: it must be refused before any of them is
		// archived.
		for (int i = 0; i < 40; ++i) put(master + "Windows/doc" + std::to_string(i) + ".txt", "a document");
		put(master + "Windows/tool.exe", "not a program");
	});
	EXPECT_FALSE(dir_exists(out)) << "a refused program leaves no output that blocks the next run";
	// Previous release 92103 against this build's 92102.
	expect_stop("a release number below the previous release's", "is not above the previous release's 92103", [&] {
		previous("\nDIR All/Aircraft/\nFILE 0 0 92103 1 1 11111111111111111111111111111111 a.txt\n");
	});
	expect_stop("a disc set that needs a seventh disc", "The set needs more than 6 discs", [&] {
		opts.build_type = 1;
		// Each of the eight 2500-byte files needs a disc of its own, eight in all, past the six
		// allowed.
		opts.dvd_limit_kb = 1;	// every file of 2 kB (its archive too) fills a disc of its own
		for (int i = 0; i < 8; ++i) put(master + "All/Resources/noise" + std::to_string(i) + ".bin", random_bytes(2500, i));
		make_folder(master + "All/Global Scenery/");
		put(master + "All/Resources/default scenery/900 red terrain/r.txt", "red");
		put(master + "All/Resources/bitmaps/Earth Orbit Textures/o.txt", "orbit");
	});
	// The discs written before the stop are removed.
	EXPECT_FALSE(dir_exists(out)) << "the discs made so far are removed";
	small_disk disk(base);
	// The case runs only when small_disk could provide a folder; an empty path skips it.
	if (!disk.path.empty()) {
		expect_stop("a full disk", "I could not zip a file!", [&] {
			previous("");
			for (int i = 0; i < 8; ++i)
				put(master + "All/Resources/noise" + std::to_string(i) + ".bin", random_bytes(300000, i));
			opts.dst_fold_base = disk.path + "out/";
		});
		// The failed zip leaves no output folder on the small disk.
		EXPECT_FALSE(dir_exists(disk.path + "out/"));
	}
}

// The program's options: one it cannot use is refused before anything is
// read or written, with its reason on the terminal and status 2.
TEST_F(BuilderStops, TheCommandLineRefusesWhatTheBuilderCannotUse)
{
	previous("");
	// An empty file, for the cases that refuse empty files and files that are not folders.
	put(base + "empty.txt", "");
	// A directory file with a disc-set header. As a previous release it is refused for its kind.
	put(base + "marker.txt", "A\n900 version\nDVD\n\nVERSION Vantor 9\n");
	ASSERT_EQ(mkfifo((base + "pipe").c_str(), 0644), 0);
	ASSERT_EQ(symlink("pipe", (base + "to_pipe").c_str()), 0);
	// Quoted so paths with blanks, such as the "a copy.cpp of work.area" folder above base, reach
	// the program whole.
	const std::string m = " --master '" + master + "'", o = " --out '" + out + "'", p = " --previous '" + prev + "'";
	// Outputs of disc sets that were there, each with a link or a name in the
	// way of what the set writes; a set written through one would land in
	// `elsewhere` or the master.
	const std::string elsewhere = base + "elsewhere/", d2 = " --type 2";
	struct shape { std::string name, made; };
	// Each shape is made in its own folder under base, used as --out. Relative links are written
	// from where they stand.
	const std::vector<shape> shapes = {
		{"disk_link", "ln -s ../elsewhere disk_0"},
		{"set_link", "mkdir disk_0 && ln -s '" + elsewhere + "' disk_0/Mars"},
		{"disc_to_disc", "mkdir disk_0 && ln -s disk_0 disk_1"},
		{"deep_link", "mkdir -p disk_2/Mars/All && ln -s ../../../../elsewhere 'disk_2/Mars/All/Custom Scenery'"},
		{"file_link", "mkdir -p disk_0/Mars && ln -s '" + base + "mine.txt' disk_0/Mars/directory.txt"},
		{"dangling", "ln -s ../elsewhere/none disk_3"},
		{"disk_file", "echo x > disk_4"},
		{"marker_folder", "mkdir -p disk_0/dvd_version.txt"},
	};
	put(base + "mine.txt", "the maker's own\n");
	put(master + "All/Custom Scenery/DSF 900 Mars World-Wide/m.txt", "the Mars set's one file\n");
	ASSERT_EQ(sh("mkdir -p '" + elsewhere + "' && cd '" + base + "' && ln -s master to_master && ln -s nowhere to_nothing"), 0);
	for (auto& sh_ : shapes) ASSERT_EQ(sh("mkdir -p '" + base + sh_.name + "' && cd '" + base + sh_.name + "' && " + sh_.made), 0);
	const std::string master_before = sh_out("cd '" + master + "' && find . | sort");
	// The arguments, the exit status expected, a text the output must contain, and the folder to
	// run in (base when empty).
	struct row { std::string args; int status; std::string said; std::string in = ""; };
	// Options are refused with status 2. The two help rows exit 0, even when an invalid --type
	// comes before --help.
	const std::vector<row> rows = {
		{m + o + " --type 7", 2, "--type takes 0, 1, 2 or 3"},
		{m + o + " --type 1x", 2, "--type takes 0, 1, 2 or 3"},
		{m + o, 2, "an update set (--type 0, the default) needs --previous FILE"},
		{m + o + p + " --type 1", 2, "--previous is read by an update set (--type 0) alone"},
		{m + o + " --type 1 --disc-kb -5", 2, "--disc-kb takes a whole number of kilobytes from 1 up, not \"-5\""},
		{m + o + " --type 1 --disc-kb 0", 2, "--disc-kb takes a whole number"},
		{m + o + p + " --release 92x03", 2, "--release takes a whole number from 1 up"},
		{m + o + p + " --bogus 1", 2, "unknown option \"--bogus\""},
		{m + o + p + " stray", 2, "unknown option \"stray\""},
		{m + o + " --previous", 2, "--previous needs a value"},
		{" --master" + o + p, 2, "--master needs a value"},
		{o + p, 2, "--master DIR is needed"},
		{m + p, 2, "--out DIR is needed"},
		{" --master '" + base + "none/'" + o + p, 2, "the master tree " + base + "none/ cannot be read"},
		{m + " --out '" + base + "empty.txt'" + p, 2, "the output " + base + "empty.txt/ is not a folder"},
		{m + o + " --previous '" + base + "none.txt'", 2, "the previous directory file " + base + "none.txt does not exist"},
		{m + o + " --previous /dev/null", 2, "the previous directory file /dev/null is no regular file (a device)"},
		{m + o + " --previous '" + base + "pipe'", 2, "the previous directory file " + base + "pipe is no regular file (a named pipe)"},
		{m + o + " --previous '" + base + "to_pipe'", 2, "to_pipe is no regular file (a named pipe)"},
		{m + o + " --previous /etc/hostname", 2, "/etc/hostname cannot be used: The directory file /etc/hostname is no typed text file"},
		{m + o + " --previous '" + base + "empty.txt'", 2, "empty.txt cannot be used: I tried to read a directory file that does not exist or is empty"},
		{m + o + " --previous '" + base + "'", 2, "the previous directory file " + base + " is a folder"},
		{m + o + " --previous '" + base + "marker.txt'", 2, "marker.txt is no directory file of a version I read"},
		{m + " --out '" + base + "disk_link'" + d2, 2, "a link stands in the output at " + base + "disk_link/disk_0 (to ../elsewhere)"},
		{m + " --out '" + base + "set_link'" + d2, 2, "a link stands in the output at " + base + "set_link/disk_0/Mars (to " + elsewhere},
		{m + " --out '" + base + "disc_to_disc'" + d2, 2, "disc_to_disc/disk_1 (to disk_0): a set is written only into folders of its own"},
		{m + " --out '" + base + "deep_link'" + d2, 2, "deep_link/disk_2/Mars/All/Custom Scenery (to ../../../../elsewhere)"},
		{m + " --out '" + base + "file_link'" + d2, 2, "file_link/disk_0/Mars/directory.txt (to " + base + "mine.txt)"},
		{m + " --out '" + base + "dangling'" + d2, 2, "dangling/disk_3 (to ../elsewhere/none)"},
		{m + " --out '" + base + "disk_file'" + d2, 2, "disk_file/disk_4 in the output is no folder: the set makes a folder there"},
		{m + " --out '" + base + "marker_folder'" + d2, 2, "disk_0/dvd_version.txt in the output is a folder: the set writes a file there"},
		{m + " --out '" + base + "to_nothing'" + d2, 2, "the output " + base + "to_nothing/ is a link to nothing (to nowhere)"},
		{m + " --out master" + d2, 2, "the output master/ is the master tree " + master + " itself"},
		{m + " --out ./master/" + d2, 2, "the output ./master/ is the master tree"},
		{m + " --out to_master" + d2, 2, "the output to_master/ is the master tree"},
		{" --master to_master --out '" + master + "'" + d2, 2, "is the master tree to_master/ itself"},
		{m + " --out master/Linux" + d2, 2, "the output master/Linux/ lies in the master tree"},
		{m + " --out master/All/new" + p, 2, "the output master/All/new/ lies in the master tree"},
		{m + " --out ." + d2, 2, "the output ./ holds the master tree"},
		{" --master ../.. --out '" + base + "fresh/'" + d2, 2, "in the master tree ../../, and its log would land there", master + "All/Aircraft"},
		{m + o + p + " --type 7 --help", 0, "  --disc-kb N "},
		{" -h", 0, "     1  the product's disc set"},
	};
	// bounded: a run that waits on a pipe fails its row
	auto run = [&](const row& r) {
		// Relative names such as "master" or "to_master" resolve against base, the default folder
		// to run in.
		std::string said = base + "said.txt";
		// If timeout ends the program, the status does not match, so a run that hangs on a pipe
		// fails its row instead of hanging the test.
		int st = sh("cd '" + (r.in.empty() ? base : r.in) + "' && timeout -k 10 300 '" VANTOR_BINARY_DIR "/make_release'" + r.args + " >'" + said + "' 2>&1");
		std::string text = slurp(said);
		EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == r.status) << r.args << "\n" << text;
		EXPECT_NE(text.find(r.said), std::string::npos) << r.args << "\n" << text;
		return text;
	};
	for (const auto& r : rows) {
		// No refused row may report a written set, and none may make the output root.
		EXPECT_EQ(run(r).find("release set written"), std::string::npos) << r.args;
		EXPECT_FALSE(dir_exists(out)) << r.args;
	}
	EXPECT_EQ(sh_out("find '" + elsewhere + "' -mindepth 1"), "") << "nothing lands through a link";
	// The master's full listing must be the same before and after all rows.
	EXPECT_EQ(sh_out("cd '" + master + "' && find . | sort"), master_before) << "nothing lands in the master";
	EXPECT_EQ(slurp(base + "mine.txt"), "the maker's own\n");
	EXPECT_FALSE(dir_exists(base + "fresh/"));
	// a link named as the output is followed to the folder it names
	ASSERT_EQ(sh("mkdir '" + base + "linked' && ln -s linked '" + base + "to_linked'"), 0);
	// The link to_linked is followed, so the set lands in linked/. Only the Mars file is written,
	// hence 1 file.
	run({m + " --out to_linked" + d2, 0, "release set written to to_linked/ (1 files)"});
	EXPECT_TRUE(file_exists(base + "linked/disk_0/dvd_version.txt"));
	// A previous release of many files is read whole; pipes at the names of its logs are never waited on.
	std::string many = "\nDIR All/Aircraft/\n";
	// 120000 files in one folder of the previous release. None are in the master, so all 120000
	// count as gone.
	for (int i = 0; i < 120000; ++i) many += "FILE 0 0 90000 1 1 11111111111111111111111111111111 f" + std::to_string(i) + ".txt\n";
	previous(many);
	(void)unlink((base + "MemoryLog.txt").c_str());	// a run before may have left one
	// A pipe at the name of a log the builder might write in the folder it runs in; the run must
	// finish without waiting on it.
	ASSERT_EQ(mkfifo((base + "MemoryLog.txt").c_str(), 0644), 0);
	run({m + o + p, 0, "0 changed and 120000 gone against the previous release"});
	// The builder's own log in base, written by the run above, is replaced by a pipe. The next run
	// must refuse it with status 2.
	ASSERT_EQ(unlink((base + "Vantor Release Builder Log.txt").c_str()), 0);
	ASSERT_EQ(mkfifo((base + "Vantor Release Builder Log.txt").c_str(), 0644), 0);
	run({m + " --out '" + base + "out2/'" + p, 2, "cannot be written in the folder it runs in: something that is no regular file"});
}

}  // namespace
