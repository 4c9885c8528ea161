// The disc install from two folders standing in for discs, with real zip and 7z archives.
#include "engine_support.h"
#include "utils.h"
#include "io_utils.h"
#include "zip_utils.h"
#include "UTL_globals.h"
#include "UTL_threads.h"
#include "UTL_worker_threads.h"
#include "../support/syscall_filter.h"
#include <chrono>
#include <sstream>
#include <unistd.h>

class DiscInstall : public EngineTest {
protected:
	std::string out;

	void make_set()
	{
		out = dir + "set";
		ASSERT_EQ(0, sh("python3 '" VANTOR_SOURCE_DIR "/tests/engine/make_release.py' dvd '" + out + "'"));
		dvd_path = out + "/disc1/";
		ASSERT_EQ(0, zip_to_file(dvd_path + install_name + "/directory.txt.zip", temp_path, nullptr, 0));
		ASSERT_EQ(3, read_directory(temp_path + "directory.txt", ""));
		delete_file(temp_path + "directory.txt");
		scenery_take_all();
		int cursor = 0;
		float progress;
		while (!checksum_directory(copy_dir, cursor, 0, progress)) usleep(500);
		ASSERT_EQ(1, choose_files(copy_dir));
		ASSERT_EQ(0, make_dirs(copy_dir));
		delete_files(copy_dir);
	}

	// Calls once per "frame" until the result is not busy, reading the record
	// between calls as the wizard's screens do while the sets work.
	int run(int& cursor, int disk)
	{
		auto t0 = std::chrono::steady_clock::now();
		while (true) {
			int r = install_files(copy_dir, cursor, disk);
			if (r != install_busy) return r;
			EXPECT_LE(read_record_as_screens_do(), sim_info.size() * 33);
			if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > 60) return -1;
			usleep(1000);
		}
	}

	std::vector<std::pair<std::string, std::string>> expected()
	{
		std::vector<std::pair<std::string, std::string>> e;
		std::istringstream in(read_file(out + "/expect.txt"));
		std::string what, md5, rel;
		while (in >> what >> md5 && std::getline(in, rel)) e.push_back({md5, rel.substr(1)});
		return e;
	}
};

TEST_F(DiscInstall, TwoDiscsWithAChangeBetween)
{
	make_set();
	int cursor = 0;
	// the second disc in the drive: no file fails, the run asks once for the first
	dvd_path = out + "/disc2/";
	ASSERT_EQ(install_need_disk, run(cursor, 1));
	EXPECT_EQ(1, install_files_disc_left());
	EXPECT_EQ(1, sim_info[cursor].versions.back().disk);
	EXPECT_TRUE(install_files_failures().empty());
	dvd_path = out + "/disc1/";
	ASSERT_EQ(install_need_disk, run(cursor, 1));
	EXPECT_EQ(2, sim_info[cursor].versions.back().disk);
	EXPECT_NE(nullptr, copy_pool);	// the run goes on
	for (auto& h : sim_info) {
		const file_version_struct& v = h.versions.back();
		EXPECT_EQ(v.disk == 1 ? 1 : 0, v.up_to_date) << v.path;
	}
	dvd_path = out + "/disc2/";
	ASSERT_EQ(install_done, run(cursor, 2));
	EXPECT_EQ(nullptr, copy_pool);
	EXPECT_EQ(nullptr, unzip_pool);
	auto e = expected();
	EXPECT_EQ(13u, e.size());
	for (auto& f : e) EXPECT_EQ(f.first, md5_file(copy_dir + f.second)) << f.second;
	for (auto& h : sim_info) EXPECT_EQ(1, h.versions.back().up_to_date);
	EXPECT_EQ("", sh_out("ls -A '" + UTIL_run_folder() + "'"));	// every copied archive was unpacked and deleted
}

TEST_F(DiscInstall, CorruptArchiveGivesTheErrorResultAndTheRunGoesOn)
{
	std::string bad_rel = "All/Resources/disc1/file_2.txt.zip";
	make_set();
	write_text(out + "/disc1/vantor_92102/" + bad_rel, "not a zip archive");
	// a worker's lines stay with its task until the main thread takes it back
	const std::string said = "could not open a zip file";
	{
		int bad = 0;
		while (sim_info[bad].versions.back().path != "All/Resources/disc1/file_2.txt") ++bad;
		dvd_unpack_task alone(copy_dir, bad, UTIL_run_folder());
		size_t before = log_text().size();
		alone.do_it();
		alone.do_it();
		EXPECT_EQ(before, log_text().size());
		EXPECT_NE(std::string::npos, alone.log.find(said)) << alone.log;
	}
	int cursor = 0;
	int r = run(cursor, 1);
	ASSERT_EQ(install_failed, r);
	EXPECT_NE(std::string::npos, log_text().find(said));
	install_failure failed;
	EXPECT_EQ(err_zip_open, install_files_get_error(failed));
	EXPECT_EQ(install_why_damaged, failed.why) << "the disc's archive, not the copy";
	EXPECT_EQ("Resources/disc1/file_2.txt", failed.file) << "by its place in the copy";
	EXPECT_EQ(1, failed.disc);
	EXPECT_NE(std::string::npos, failed.detail.find(dvd_path + "vantor_92102/" + bad_rel)) << failed.detail;
	EXPECT_EQ(0, install_files_get_error(failed));
	EXPECT_EQ("", failed.file);

	// the user continues: the rest installs, the bad file stays out
	r = run(cursor, 1);
	ASSERT_EQ(install_need_disk, r);
	dvd_path = out + "/disc2/";
	ASSERT_EQ(install_done, run(cursor, 2));
	for (auto& h : sim_info) {
		const file_version_struct& v = h.versions.back();
		EXPECT_EQ(v.path == "All/Resources/disc1/file_2.txt" ? 0 : 1, v.up_to_date) << v.path;
	}
	EXPECT_FALSE(exists(copy_dir + "Resources/disc1/file_2.txt"));
	ASSERT_EQ(1u, install_files_failures().size()) << "the run's end names it";
	EXPECT_EQ("Resources/disc1/file_2.txt", install_files_failures()[0].file);
}

// A disc's archive that is missing from its own disc, far larger than its
// listing, a link that leads off the disc (to a good archive), or one the
// drive cannot read, is a failure of the disc with its own code and cause;
// the larger one is not copied past its bound, and nothing of any is left in
// the run's folder.
TEST_F(DiscInstall, MissingArchiveIsACopyError)
{
	const std::string rel = "vantor_92102/All/Resources/disc1/file_0.txt.zip";
	const struct {
		int         code;
		int         why;
		const char* shape;	// what the disc holds at the archive's name
	} cases[] = {
		{ENOENT, install_why_not_on_disc, "rm ARCHIVE"},
		{err_file_too_big, install_why_damaged, "head -c 8000000 /dev/urandom > ARCHIVE"},
		{err_link_off_disc, install_why_link, "mv ARCHIVE OUT/off.zip && ln -s OUT/off.zip ARCHIVE"},
		{err_link_off_disc, install_why_link, "mv ARCHIVE OUT/off.zip && ln -s ../../../../../off.zip ARCHIVE"},
		{EIO, install_why_unread, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.shape);
		SCOPED_TRACE(c.code);
		sh("rm -rf '" + out + "'");
		make_set();
		std::string shape = c.shape;
		for (const auto& [name, value] : {std::pair<std::string, std::string>{"ARCHIVE", "'" + dvd_path + rel + "'"},
		                                  {"OUT", "'" + out + "'"}})
			for (size_t at; (at = shape.find(name)) != std::string::npos;) shape.replace(at, name.size(), value);
		ASSERT_EQ(0, sh(shape.empty() ? "true" : shape));
		int cursor = 0;
		install_failure failed;
		if (c.code == EIO) {
#if defined(__x86_64__)
			// in a process of its own, whose reads of the disc's archives (64 kB
			// at a time by the copy set) fail as a drive's that cannot read it
			std::string said;
			const int r = TS_in_child(
				[&](std::string& out) {
					if (!TS_fail_syscall(__NR_read, EIO, 2, 1 << 16)) return 77;
					const int ran = run(cursor, 1);
					install_failure f;
					const int code = install_files_get_error(f);
					out = std::to_string(ran) + " " + std::to_string(code) + " " + std::to_string(f.why) + " " + f.file;
					return 0;
				},
				said);
			if (r == 77) GTEST_SKIP() << TS_no_filter;
			ASSERT_EQ(0, r);
			EXPECT_EQ(std::to_string(install_failed) + " " + std::to_string(EIO) + " " + std::to_string(install_why_unread) +
			              " Resources/disc1/file_0.txt",
			          said);
#endif
			continue;
		}
		ASSERT_EQ(install_failed, run(cursor, 1));
		EXPECT_EQ(c.code, install_files_get_error(failed)) << error_str(failed.code);
		EXPECT_EQ(c.why, failed.why);
		EXPECT_EQ("Resources/disc1/file_0.txt", failed.file);
		install_files_kill();
		EXPECT_EQ(nullptr, copy_pool);
		EXPECT_EQ("", sh_out("ls -A '" + UTIL_run_folder() + "'"));
	}
}

// A disc read where it stands: archives whose names on the disc are links
// that stay on it (into another folder of the disc, through ".."), a link to
// the set's folder included, and the 7z archive of global scenery, all arrive.
TEST_F(DiscInstall, LinksThatStayOnTheDiscAreRead)
{
	make_set();
	const std::string set1 = out + "/disc1/vantor_92102/All/Resources/disc1/", set2 = out + "/disc2/vantor_92102/";
	const std::string tile = "All/Resources/default scenery/DSF 820/Global Scenery/+40-080/+40-080.dsf.7z";
	ASSERT_EQ(0, sh("cd '" + set1 + "' && mkdir -p ../../../../elsewhere/deeper && mv file_2.txt.zip file_4.txt.zip "
	                "../../../../elsewhere/deeper/ && ln -s ../../../../elsewhere/deeper/file_2.txt.zip file_2.txt.zip && "
	                "ln -s ../../../../elsewhere/deeper file_4 && ln -s file_4/file_4.txt.zip file_4.txt.zip"));
	ASSERT_EQ(0, sh("cd '" + out + "/disc2' && mv vantor_92102 real_set && ln -s real_set vantor_92102 && "
	                "mv 'real_set/" + tile + "' tile.7z && ln -s \"$(echo '" + tile + "' | sed 's#[^/]*/#../#g; s#[^/]*$##')"
	                "../tile.7z\" 'real_set/" + tile + "'"));
	ASSERT_EQ(0, sh("test -L '" + set2 + tile + "' && cmp -s '" + set2 + tile + "' '" + out + "/disc2/tile.7z'"));
	int cursor = 0;
	ASSERT_EQ(install_need_disk, run(cursor, 1));
	dvd_path = out + "/disc2/";
	ASSERT_EQ(install_done, run(cursor, 2));
	EXPECT_TRUE(install_files_failures().empty());
	for (auto& f : expected()) EXPECT_EQ(f.first, md5_file(copy_dir + f.second)) << f.second;
}

// A task that never comes back (here the test takes it off a retired queue)
// leaves the sets holding nothing while their counts say one is out: the run
// names the file and copies it again rather than wait for good.
TEST_F(DiscInstall, ATaskThatNeverComesBackIsCopiedAgain)
{
	make_set();
	int cursor = 0;
	ASSERT_EQ(install_busy, install_files(copy_dir, cursor, 1));
	UTL_work_task* lost = nullptr;
	for (int i = 0; i < ts_hang_seconds * 20 && !lost; ++i)
		if (!(lost = (UTL_work_task*)UTL_message_queue_read(copy_pool->retired_queue, 50)))
			lost = (UTL_work_task*)UTL_message_queue_read(unzip_pool->retired_queue, 0);
	ASSERT_NE(nullptr, lost);
	const std::string path = sim_info[static_cast<dvd_unpack_task*>(lost)->index].versions.back().path;
	delete lost;
	ASSERT_EQ(install_need_disk, run(cursor, 1));
	EXPECT_NE(std::string::npos, log_text().find("lost track of 1 files (the first " + path + ")")) << log_text();
	dvd_path = out + "/disc2/";
	ASSERT_EQ(install_done, run(cursor, 2));
	for (auto& f : expected()) EXPECT_EQ(f.first, md5_file(copy_dir + f.second)) << f.second;
}

TEST_F(DiscInstall, KillStillUnpacksWhatWasCopied)
{
	make_set();
	int cursor = 0;
	// a busy machine may let the workers copy and unpack the whole first disc
	// before the call looks: it then asks for the second
	const int first = install_files(copy_dir, cursor, 1);
	EXPECT_TRUE(first == install_busy || first == install_need_disk) << first;
	install_files_kill();
	EXPECT_EQ(nullptr, copy_pool);
	EXPECT_EQ(nullptr, unzip_pool);
	// whatever the copy set finished was unpacked: no archive waits in the run's folder
	EXPECT_EQ("", sh_out("ls -A '" + UTIL_run_folder() + "'"));
	install_files_kill();	// harmless when idle
}

// A disc archive unpacks its listed file alone; one without it is a failed unpack.
TEST_F(DiscInstall, ArchivesWriteOnlyTheirListedFile)
{
	make_set();
	std::string disc = dvd_path + "vantor_92102/All/Resources/disc1/";
	// the listed file keeps the release's bytes (its signature is checked), an extra entry rides along
	ASSERT_EQ(0, sh("cd '" + dir + "' && unzip -q -o '" + disc + "file_1.txt.zip' && printf extra > extra.txt && "
	                "printf other > other.txt && rm -f '" + disc + "file_1.txt.zip' '" + disc + "file_3.txt.zip' && zip -q '" +
	                disc + "file_1.txt.zip' file_1.txt extra.txt && zip -q '" + disc + "file_3.txt.zip' other.txt"));
	const std::string listed = read_file(dir + "file_1.txt");
	int cursor = 0;
	ASSERT_EQ(install_failed, run(cursor, 1));
	install_failure failed;
	EXPECT_EQ(err_archive_no_entry, install_files_get_error(failed));
	EXPECT_EQ("Resources/disc1/file_3.txt", failed.file);
	ASSERT_EQ(install_need_disk, run(cursor, 1));
	EXPECT_EQ(listed, read_file(copy_dir + "Resources/disc1/file_1.txt"));
	EXPECT_FALSE(exists(copy_dir + "Resources/disc1/extra.txt"));
	EXPECT_FALSE(exists(copy_dir + "Resources/disc1/other.txt"));
	EXPECT_FALSE(exists(copy_dir + "Resources/disc1/file_3.txt"));
}

// Other bytes under the listed name never take the file's place: what stood
// there (nothing, or an older file) stays as it was.
TEST_F(DiscInstall, ArchiveWithOtherContentIsAFailureNamingTheFile)
{
	std::string rel = "All/Resources/disc1/file_1.txt";
	const std::string local = copy_dir + "Resources/disc1/file_1.txt";
	for (const char* before : {"", "an older file\n"}) {
		SCOPED_TRACE(before);
		sh("rm -rf '" + copy_dir + "'");
		make_set();
		// a valid archive, its CRC right, holding something other than the release's file
		ASSERT_EQ(0, sh("cd '" + dir + "' && mkdir -p w && printf 'not the release' > w/file_1.txt && cd w && rm -f ../x.zip && "
		                "zip -q -X ../x.zip file_1.txt && cp ../x.zip '" + out + "/disc1/vantor_92102/" + rel + ".zip'"));
		if (*before) write_text(local, before);
		int cursor = 0;
		ASSERT_EQ(install_failed, run(cursor, 1));
		install_failure failed;
		EXPECT_EQ(err_archive_wrong_bytes, install_files_get_error(failed));
		EXPECT_EQ(install_why_damaged, failed.why);
		EXPECT_EQ("Resources/disc1/file_1.txt", failed.file);
		EXPECT_EQ(*before != 0, exists(local));
		if (*before) {
			EXPECT_EQ(before, read_file(local));
		}
		for (auto& h : sim_info) {
			const file_version_struct& v = h.versions.back();
			if (v.path == rel) {
				EXPECT_EQ(0, v.up_to_date);
				EXPECT_EQ("NONE", v.sig_have);	// as the scan found it: nothing was placed
			}
		}
		// the user goes on: everything else arrives as the release has it
		ASSERT_EQ(install_need_disk, run(cursor, 1));
		dvd_path = out + "/disc2/";
		ASSERT_EQ(install_done, run(cursor, 2));
		for (auto& h : sim_info) {
			const file_version_struct& v = h.versions.back();
			EXPECT_EQ(v.path == rel ? 0 : 1, v.up_to_date) << v.path;
			if (v.path != rel) {
				std::string local = v.path;
				trim_dest_folder(local);
				EXPECT_EQ(v.sig_want, md5_file(copy_dir + local)) << v.path;
			}
		}
		EXPECT_EQ("", sh_out("ls -A '" + UTIL_run_folder() + "'"));	// the refused archive went too
	}
}

TEST_F(DiscInstall, CraftedSignatureColumnNeverNamesAPathOutsideTheTemporaryFolder)
{
	out = dir + "set";
	ASSERT_EQ(0, sh("python3 '" VANTOR_SOURCE_DIR "/tests/engine/make_release.py' dvd '" + out + "'"));
	dvd_path = out + "/disc1/";
	// the signature column of a crafted disc's directory file climbs out of the temporary folder
	write_text(dir + "craft/directory.txt", dir_header() + "DISK 1\nDIR All/\n"
	                                                      "FILE 0 0 92102 1 1 ../../escaped Resources/disc1/file_0.txt\n"
	                                                      "FILE 0 0 92102 1 1 " + md5_text("x") + " Resources/disc1/file_1.txt\n");
	ASSERT_EQ(0, sh("cd '" + dir + "craft' && zip -q -X '" + dvd_path + "vantor_92102/directory.txt.zip' directory.txt"));
	ASSERT_EQ(0, zip_to_file(dvd_path + install_name + "/directory.txt.zip", temp_path, nullptr, 0));
	ASSERT_EQ(3, read_directory(temp_path + "directory.txt", ""));
	ASSERT_EQ(1u, sim_info.size());
	EXPECT_EQ("All/Resources/disc1/file_1.txt", sim_info[0].versions.back().path);
	EXPECT_EQ(1u, refused_listed.size());
	int cursor = 0;
	float progress;
	while (!checksum_directory(copy_dir, cursor, 0, progress)) usleep(500);
	ASSERT_EQ(1, choose_files(copy_dir));
	ASSERT_EQ(0, make_dirs(copy_dir));
	cursor = 0;
	run(cursor, 1);
	install_files_kill();
	EXPECT_EQ("", sh_out("find '" + dir + "..' -maxdepth 1 -name 'escaped*'"));
}
