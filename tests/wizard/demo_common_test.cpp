// What the web screens may delete: the streams' archives in the temporary
// folder, and a partial install only when this run made its folder.
#include "wizard_support.h"
#include "main_demo.h"
#include "main_globals.h"
#include "io_utils.h"
#include "path_utils.h"
#include "utils.h"
#include "utils_internal.h"
#include "main_registration.h"
#include "main_wizard.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"

TEST(DemoCleanup, PartialInstallIsDeletedOnlyWhenThisRunMadeIt)
{
	wz_scratch s;
	wz_env home("HOME", s.path + "home");
	std::string parent = s.path + "home/Desktop/", dest = parent + "Vantor 9 Demo/";
	wz_sh("mkdir -p '" + parent + "'");
	run_made_copy made;
	ASSERT_EQ(make_folder_known(dest, made.id), 0);
	made.path = dest;
	EXPECT_EQ(demo_may_delete(dest, made, parent), 1);
	EXPECT_EQ(demo_may_delete(dest, run_made_copy(), parent), 0);	// this run made no folder
	EXPECT_EQ(demo_may_delete(parent + "Other/", made, parent), 0);
	// the same folder spelled another way, or reached through its parent: never
	EXPECT_EQ(demo_may_delete(dest + "x/../", made, parent), 0);
	EXPECT_EQ(demo_may_delete(parent + "Vantor 9 Demo/x/../../", made, parent), 0);
	// the name no longer the folder made: a link to it, or another folder
	wz_sh("mv '" + dest + "' '" + parent + "moved' && ln -s moved '" + parent + "Vantor 9 Demo'");
	EXPECT_EQ(demo_may_delete(dest, made, parent), 0);
	wz_sh("rm '" + parent + "Vantor 9 Demo' && mkdir '" + dest + "'");
	EXPECT_EQ(demo_may_delete(dest, made, parent), 0);
	// never the parent, the Desktop, the home folder, the temporary folder or the root, by identity
	for (const std::string& f : {parent, s.path + "home/", std::string("/")}) {
		run_made_copy other;
		other.path = f;
		struct stat st;
		ASSERT_EQ(stat(f.c_str(), &st), 0);
		other.id = file_identity_from(st);
		EXPECT_EQ(demo_may_delete(f, other, "/elsewhere/"), 0) << f;
	}
	EXPECT_EQ(demo_may_delete("relative/", run_made_copy{"relative/", made.id}, ""), 0);
}

// `piece` n times over.
static std::string repeated(const std::string& piece, int n)
{
	std::string out;
	while (n-- > 0) out += piece;
	return out;
}

// The install name is one folder's name, in every flow: the rule's table.
TEST(DemoCleanup, AnInstallNameIsOneFolderName)
{
	const struct {
		std::string name;
		bool ok;
	} rows[] = {
		{"Vantor 9 Demo", true}, {"x", true}, {"...", true}, {".hidden", true}, {"a..b", true}, {"x ..", true},
		{"Ünïcödé ½", true}, {"a\\b", true},
		{"x/..", false}, {"..", false}, {".", false}, {"a/b", false}, {"../x", false}, {"/", false},
		{"x/", false}, {"/abs", false}, {"x/../../Documents", false},
		{"tab\there", false}, {"line\nbreak", false}, {std::string("nul\0x", 5), false}, {"esc\x1b", false},
		{"del\x7f", false}, {"c1\xc2\x85", false}, {"c1\xc2\x9f", false},
		// as long as one folder's name may be, in bytes: plain letters, and letters of two bytes each
		{std::string(255, 'a'), true}, {std::string(256, 'a'), false}, {std::string(300, 'a'), false},
		{repeated("\xc3\xa9", 127) + "a", true}, {repeated("\xc3\xa9", 128), false},
	};
	for (const auto& r : rows) {
		EXPECT_EQ(install_name_refusal(r.name).empty(), r.ok) << r.name;
	}
	EXPECT_EQ(install_name_refusal("x/.."),
	          "An install name is the name of one folder: it may not contain a slash or a control character, it may "
	          "not be a dot or two dots, and it may be at most 255 bytes long (a letter with an accent, or of another "
	          "script, takes two or three).\n\nPlease change the install name.");
}

// A new install makes its copy's folder: one that appeared after the user
// picked its name is not installed into, and the user is told; a copy an
// unfinished install of the same flow left, or the folder this run made, is
// the copy's own. The web demo's run goes back to the destination at once.
TEST(DemoCleanup, ANewCopysFolderThatAppearedAfterThePickIsNotInstalledInto)
{
	wz_scratch s;
	UTL_cmdline::add_one("--fps_test", "");	// alerts go to the log
	if (xer.is_open()) xer.close();
	xer.clear();
	xer.open(s.path + "log.txt", std::ios::out | std::ios::trunc);
	g_flow = wizard_flow_record();
	wz_sh("mkdir -p '" + s.path + "Race/Output' '" + s.path + "Demo' '" + s.path + "Disc' && "
	      "printf mine > '" + s.path + "Race/Output/mine.sit' && ln -s Race '" + s.path + "Link' && printf x > '" + s.path + "File'");
	registration_mark_unfinished(s.path + "Demo/", "demo");
	registration_mark_unfinished(s.path + "Disc/", "disc");
	ASSERT_EQ(0, make_folder_known(s.path + "Made", g_flow.made_copy.id));
	g_flow.made_copy.path = s.path + "Made/";
	const struct {
		const char* name;
		int         must_make, go_back;
	} rows[] = {{"New", 1, 0}, {"Race", 1, 1}, {"Link", 1, 1}, {"File", 1, 1}, {"Demo", 0, 0}, {"Disc", 1, 1}, {"Made", 0, 0}};
	for (const auto& r : rows) {
		int must_make = -1;
		EXPECT_EQ(run_new_copy_folder(s.path + r.name + "/", "demo", must_make), r.go_back) << r.name;
		EXPECT_EQ(must_make, r.must_make) << r.name;
	}
	xer.flush();
	EXPECT_EQ(wz_count(wz_read(s.path + "log.txt"), "The folder I was to create for the new copy is already there:"), 4);

	const std::string before = wz_read(s.path + "Race/Output/mine.sit");
	dest_dir_path = s.path + "Race/";
	wizard_screen screen;
	demo_install_is_running = 0;
	EXPECT_EQ(demo_run_patch(1, screen), 1);
	EXPECT_EQ(screen.next, (wizard_func)demo_pick_dest);
	EXPECT_EQ(demo_install_is_running, 0);
	EXPECT_EQ(wz_read(s.path + "Race/Output/mine.sit"), before);
	EXPECT_NE(wz_sh("test -e '" + s.path + "Race/.vantor_install_unfinished'"), 0) << "not marked as a copy";
	xer.close();
	EXPECT_EQ(wz_count(wz_read(s.path + "log.txt"), "Install stopped: " + s.path + "Race/ appeared after it was picked"), 2);
	g_flow = wizard_flow_record();
	dest_dir_path.clear();
}

TEST(DemoCleanup, DiscardTakesTheStreamsArchivesOnly)
{
	wz_scratch s;
	g_engine.temp_path = s.path + "tmp/";
	dest_dir_path = s.path + "copy/";
	wz_sh("mkdir -p '" + temp_path + "' '" + dest_dir_path + "Resources'");
	g_engine.sim_info.assign(3, file_history_struct());
	for (auto& h : g_engine.sim_info) {
		h.versions.emplace_back();
		h.versions.back().path = "All/Resources/a.txt";
	}
	wz_write(dest_dir_path + "Resources/a.txt.zip", "the user's own file");
	g_grab.streams[0].on = 1; g_grab.streams[0].file = 0;
	g_grab.streams[1].on = 1; g_grab.streams[1].file = 3;	// past the end of the list: left alone
	g_grab.streams[2].on = 0; g_grab.streams[2].file = 1;
	g_grab.streams[3].on = 1; g_grab.streams[3].file = 2;
	for (int i = 0; i < 4; ++i) wz_write(grab_stream_archive(i), "x");
	grab_discard_archives();
	EXPECT_EQ(access(grab_stream_archive(0).c_str(), F_OK), -1);
	EXPECT_EQ(access(grab_stream_archive(1).c_str(), F_OK), 0);
	EXPECT_EQ(access(grab_stream_archive(2).c_str(), F_OK), 0);
	EXPECT_EQ(access(grab_stream_archive(3).c_str(), F_OK), -1);
	EXPECT_EQ(wz_read(dest_dir_path + "Resources/a.txt.zip"), "the user's own file");
	g_engine.sim_info.clear();
	grab_files_start();
}
