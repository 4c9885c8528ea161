#include "files_support.h"
#include "io_utils.h"
#include "land_file.h"
#include "UTL_cmdline.h"
#include "../support/syscall_filter.h"
#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>

TEST(FileOps, ErrorTextsKeyedByNameReturnNativeValues)
{
	EXPECT_EQ(error_str(0), "");
	EXPECT_EQ(error_str(err_not_mz), "It is not a Windows program: it does not begin with a program header (\"MZ\")");
	EXPECT_EQ(error_str(-43), "File not found");
	EXPECT_EQ(error_str(ENOSPC), "No space left on device. Perhaps your hard drive is full");
	EXPECT_EQ(error_str(ENOTEMPTY), "Directory not empty");
	EXPECT_EQ(error_str(EAGAIN), "Resource temporarily unavailable");
	EXPECT_EQ(error_str(EDEADLK), "Resource deadlock avoided");
	EXPECT_EQ(error_str(20001), "We were unable to open a zip file. It may be missing or damaged");
	EXPECT_EQ(error_str(123456), "Error code 123456");
	// every code the unpackers and the download pump return has words (and so a
	// translation: the language files hold every sentence of the table)
	for (int code : {EACCES, EPERM, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG, ELOOP, EEXIST, ENOSPC, EDQUOT, EIO, EROFS,
	                 EMLINK, EXDEV, ENOTEMPTY, EBUSY, EFBIG, EINTR, EINVAL, ENOMEM, EMFILE, ENFILE, ETXTBSY, EOVERFLOW,
	                 EOPNOTSUPP, ESTALE, EAGAIN})
		EXPECT_NE(error_str(code).compare(0, 10, "Error code"), 0) << code;
	for (int code = err_zip_open; code <= err_archive_unsupported; ++code) {
		EXPECT_NE(error_str(code).compare(0, 10, "Error code"), 0) << code;
	}
}

// A file on a disc is read where it stands: a link on the disc is followed
// while it stays on the disc, one that leads off it is refused and said as
// such; a folder, a pipe or a device is no file to read. Where the kernel
// lacks openat2 each link is looked at first, to the same result.
TEST(FileOps, ADiscsLinksAreFollowedOnlyWhileTheyStayOnIt)
{
	scratch_dir d;
	const std::string disc = d.path + "disc/";
	ASSERT_EQ(sh("cd '" + d.path + "' && echo outside > outside.txt && mkdir -p disc/set/sub disc/other && cd disc && "
	             "echo real > real.txt && echo deep > other/deep.txt && ln -s ../real.txt set/up.txt && "
	             "ln -s ../other set/via && ln -s sub/../../real.txt set/dots.txt && ln -s ../../outside.txt set/off.txt && "
	             "ln -s \"$PWD/real.txt\" set/absolute.txt && ln -s ../other set/folder.txt && mkfifo set/pipe.txt && "
	             "ln -s loop.txt set/loop.txt"),
	          0);
	const struct {
		const char* rel;
		int         code;	// 0: read, with the bytes of `bytes`
		const char* bytes;
		int         walked = code;	// the code where each link is looked at first
	} cases[] = {
		{"real.txt", 0, "real\n"},
		{"set/up.txt", 0, "real\n"},
		{"set/via/deep.txt", 0, "deep\n"},
		{"set/dots.txt", 0, "real\n"},
		{"set/off.txt", err_link_off_disc, ""},
		{"set/absolute.txt", err_link_off_disc, ""},	// the disc cannot know where it is mounted
		{"set/folder.txt", EISDIR, ""},
		{"set/pipe.txt", EINVAL, ""},	// not waited on
		{"set/loop.txt", ELOOP, "", err_link_off_disc},
		{"set/missing.txt", ENOENT, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.rel);
		std::string bytes;
		EXPECT_EQ(c.code, disc_read_file(disc, c.rel, 100, bytes)) << error_str(c.code);
		EXPECT_EQ(c.bytes, bytes);
		EXPECT_EQ(c.code == 0, disc_file_exists(disc, c.rel) == 1);
	}
	std::string bytes;
	EXPECT_EQ(err_file_too_big, disc_read_file(disc, "real.txt", 4, bytes));
	EXPECT_EQ("", bytes);
	EXPECT_NE(error_str(err_link_off_disc).find("link"), std::string::npos);
#if defined(__x86_64__)
	std::string said;
	const int r = TS_in_child(
		[&](std::string& out) {
			if (!TS_fail_syscall(__NR_openat2, ENOSYS)) return 77;
			for (const auto& c : cases) {
				std::string b;
				const int code = disc_read_file(disc, c.rel, 100, b);
				out += std::to_string(code) + (b == c.bytes ? " same\n" : " other\n");
			}
			return 0;
		},
		said);
	if (r == 77) GTEST_SKIP() << TS_no_filter;
	ASSERT_EQ(0, r);
	std::istringstream told(said);
	for (const auto& c : cases) {
		int code = -1;
		std::string bytes;
		ASSERT_TRUE(told >> code >> bytes) << "the child ended early";
		EXPECT_EQ(c.walked, code) << c.rel << ", each link looked at first";
		EXPECT_EQ("same", bytes) << c.rel << ", each link looked at first";
	}
#endif
}

TEST(FileOps, FoldersFilesAndDeletion)
{
	scratch_dir d;
	EXPECT_EQ(make_folder(d.path + "f/"), 0);
	EXPECT_EQ(make_folder(d.path + "f/"), EEXIST);
	EXPECT_EQ(show_make_dir_err(EEXIST), 0);
	EXPECT_EQ(show_make_dir_err(-48), 0);
	EXPECT_EQ(show_make_dir_err(EACCES), 1);
	EXPECT_TRUE(dir_exists(d.path + "f/"));
	EXPECT_TRUE(dir_exists(d.path + "f"));
	EXPECT_FALSE(file_exists(d.path + "f"));
	write_file(d.path + "f/x", "1");
	EXPECT_EQ(delete_file(d.path + "f/"), ENOTEMPTY);
	EXPECT_EQ(delete_file(""), 2);
	EXPECT_EQ(rename_file(d.path + "f/", "x", "y"), 0);
	EXPECT_TRUE(file_exists(d.path + "f/y"));
	EXPECT_EQ(make_file_executable(d.path + "f/y"), 0);
	EXPECT_EQ(mode_of(d.path + "f/y"), 0755);
	EXPECT_EQ(delete_file(d.path + "f/y"), 0);
	EXPECT_EQ(delete_file(d.path + "f/"), 0);
	EXPECT_EQ(APL_file_size(d.path + "f"), -1);
	EXPECT_EQ(delete_file(d.path + "none"), ENOENT);

	// sizes are 64-bit: a sparse file of 3 GiB
	int fd = open((d.path + "sparse").c_str(), O_CREAT | O_WRONLY, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);
	close(fd);
	EXPECT_EQ(APL_file_size(d.path + "sparse"), 3LL << 30);

	uint64_t total = 0, avail = 0;
	EXPECT_EQ(get_free_space(d.path + "not_yet.txt", &total, &avail), 0);
	EXPECT_GT(total, 0u);
	EXPECT_LE(avail, total);
	EXPECT_NE(get_free_space(d.path + "no/such/file", &total, nullptr), 0);
}

TEST(FileOps, CopyKeepsBytesAndModeAndNeverLosesTheDestination)
{
	scratch_dir d;
	for (size_t n : {0ul, 65536ul, 200001ul}) {
		std::string src = d.path + "s" + std::to_string(n), dst = d.path + "d" + std::to_string(n);
		write_file(src, random_bytes(n, (unsigned)n));
		chmod(src.c_str(), 0640);
		EXPECT_EQ(copy_file(src, dst), 0);
		EXPECT_EQ(read_file(dst), read_file(src));
		EXPECT_EQ(mode_of(dst), 0640);
	}
	// a missing source must not truncate what is there
	write_file(d.path + "keep", "precious");
	EXPECT_EQ(copy_file(d.path + "missing", d.path + "keep"), 2);
	EXPECT_EQ(read_file(d.path + "keep"), "precious");
	// nor a copy onto itself
	EXPECT_EQ(copy_file(d.path + "keep", d.path + "keep"), 0);
	EXPECT_EQ(read_file(d.path + "keep"), "precious");
	EXPECT_EQ(copy_file(d.path + "keep", d.path + "nofolder/x"), 2);
}

TEST(FileOps, TreeCopyStopsAtLinkCyclesAndTreeDeleteKeepsLinkTargets)
{
	scratch_dir d;
	std::string a = d.path + "a";
	sh("mkdir -p '" + a + "/sub/deep' && echo one > '" + a + "/sub/deep/f' && echo two > '" + a + "/g'");
	symlink("..", (a + "/sub/loop").c_str());
	symlink("sub", (a + "/same").c_str());
	EXPECT_EQ(copy_file_recursive(a, d.path + "b"), 0);
	EXPECT_EQ(read_file(d.path + "b/sub/deep/f"), "one\n");
	EXPECT_EQ(read_file(d.path + "b/same/deep/f"), "one\n");
	std::string text;
	EXPECT_TRUE(is_sim_link(d.path + "b/sub/loop", &text));
	EXPECT_EQ(text, "..");
	// a tree made durable at once: links to folders are not followed, so the loop ends
	EXPECT_EQ(land_sync_tree(a), 0);
	EXPECT_EQ(land_sync_tree(d.path + "missing"), ENOENT);

	// a folder that cannot be listed fails the copy, rather than arrive empty
	const std::string u = d.path + "u", to = d.path + "to";
	sh("mkdir -p '" + u + "/shut' '" + to + "' && echo x > '" + u + "/shut/f' && echo y > '" + u + "/g' && chmod 000 '" +
	   u + "/shut' && chmod 777 '" + to + "'");
	pid_t child = fork();
	if (child == 0) {	// not root, whom no mode stops
		if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
		if (copy_file_recursive(a, to + "/a") != 0) _exit(4);
		_exit(copy_file_recursive(u, to + "/u") == EACCES ? 0 : 5);
	}
	int status = -1;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	sh("chmod 700 '" + u + "/shut'");

	// copying a folder into itself ends
	EXPECT_EQ(copy_file_recursive(a, a + "/inner"), 0);
	EXPECT_EQ(read_file(a + "/inner/g"), "two\n");
	EXPECT_FALSE(exists_l(a + "/inner/inner"));

	// deletion removes links to folders, not their contents
	std::string t = d.path + "t/";
	sh("mkdir -p '" + t + "x' && echo k > '" + d.path + "outside.txt'");
	symlink(d.path.c_str(), (t + "x/up").c_str());
	EXPECT_EQ(recursive_delete_folder(t), 0);
	EXPECT_FALSE(exists_l(t));
	EXPECT_EQ(read_file(d.path + "outside.txt"), "k\n");
	// every name goes, those beginning with "." too, in the folder and below
	sh("mkdir -p '" + t + "y/.hidden' '" + t + ".dotdir' && touch '" + t + ".DS_Store' '" + t + "y/z' '" + t +
	   "y/.hidden/.a' '" + t + ".dotdir/.b'");
	EXPECT_EQ(recursive_delete_folder(t), 0);
	EXPECT_FALSE(exists_l(t));
	// the folder's own name a link: nothing is deleted, neither the link nor what it leads to
	sh("mkdir -p '" + d.path + "target/inner' && echo keep > '" + d.path + "target/inner/f'");
	symlink((d.path + "target").c_str(), (d.path + "alias").c_str());
	EXPECT_EQ(recursive_delete_folder(d.path + "alias/"), ENOTDIR);
	EXPECT_EQ(read_file(d.path + "target/inner/f"), "keep\n");
	EXPECT_TRUE(exists_l(d.path + "alias"));
	// nor a spelling that climbs out
	EXPECT_EQ(recursive_delete_folder(d.path + "target/inner/../"), EINVAL);
	EXPECT_EQ(read_file(d.path + "target/inner/f"), "keep\n");
}

// A folder made and known by identity: deleted whole (dot-files, links as
// links) only while its name is still that folder, never its parent; another
// thing at its name, a link at its name, or a folder swapped in below are left
// as they are.
TEST(FileOps, AFolderKnownByIdentityIsDeletedOnlyWhileItIsThatFolder)
{
	scratch_dir d;
	const std::string parent = d.path + "Desktop/", copy = parent + "Vantor 9/";
	sh("mkdir -p '" + parent + "photos' && echo notes > '" + parent + "my_notes.txt' && echo p1 > '" + parent +
	   "photos/p1.jpg' && echo rc > '" + parent + ".bashrc'");
	file_identity made;
	EXPECT_EQ(make_folder_known(copy, made), 0);
	EXPECT_TRUE(made.known);
	EXPECT_TRUE(folder_is_known(copy, made));
	EXPECT_TRUE(folder_is_known(parent + "Vantor 9", made));
	file_identity again;
	EXPECT_EQ(make_folder_known(copy, again), EEXIST);	// there already: not this call's
	EXPECT_FALSE(again.known);
	EXPECT_EQ(make_folder_known(parent + "x/../", again), EINVAL);	// one name, never a way up
	EXPECT_FALSE(again.known);
	EXPECT_EQ(make_folder_known(parent + "no/such/", again), ENOENT);

	// what an install and the user put in it, and a link that leads out
	sh("mkdir -p '" + copy + "Resources/.cache' && touch '" + copy + ".vantor_install_unfinished' '" + copy +
	   "Resources/.cache/.x' '" + copy + "Resources/a.txt'");
	symlink(parent.c_str(), (copy + "Resources/to_desktop").c_str());
	symlink((parent + "photos").c_str(), (copy + "photos_link").c_str());

	// a folder swapped in at the name: left alone, nothing deleted
	EXPECT_EQ(rename(copy.substr(0, copy.size() - 1).c_str(), (parent + "moved").c_str()), 0);
	sh("mkdir -p '" + copy + "' && echo mine > '" + copy + "mine.txt'");
	EXPECT_FALSE(folder_is_known(copy, made));
	EXPECT_EQ(delete_known_folder(copy, made), ESTALE);
	EXPECT_EQ(read_file(copy + "mine.txt"), "mine\n");
	sh("rm -rf '" + copy + "'");
	// a link at the name to the folder made: not followed
	symlink((parent + "moved").c_str(), (parent + "Vantor 9").c_str());
	EXPECT_FALSE(folder_is_known(copy, made));
	EXPECT_EQ(delete_known_folder(copy, made), ESTALE);
	EXPECT_TRUE(exists_l(parent + "moved/Resources/a.txt"));
	unlink((parent + "Vantor 9").c_str());
	EXPECT_EQ(delete_known_folder(copy, made), ENOENT);
	EXPECT_EQ(rename((parent + "moved").c_str(), copy.substr(0, copy.size() - 1).c_str()), 0);
	// an unknown identity deletes nothing
	EXPECT_EQ(delete_known_folder(copy, file_identity()), ESTALE);
	EXPECT_TRUE(exists_l(copy + "Resources/a.txt"));

	EXPECT_EQ(delete_known_folder(copy, made, ".vantor_install_unfinished"), 0);
	EXPECT_FALSE(exists_l(copy));
	EXPECT_EQ(read_file(parent + "my_notes.txt"), "notes\n");
	EXPECT_EQ(read_file(parent + "photos/p1.jpg"), "p1\n");
	EXPECT_EQ(read_file(parent + ".bashrc"), "rc\n");
	EXPECT_EQ(sh_out("ls -A '" + parent + "'"), ".bashrc\nmy_notes.txt\nphotos");
}

// A folder below swapped for a link while the delete runs cannot be staged
// here without a race; what is staged is the mark kept to the last and a
// folder that cannot be read: the rest goes, the mark and that folder stay,
// and the first failure is told.
TEST(FileOps, AKnownFolderDeleteCutShortKeepsItsMark)
{
	scratch_dir d;
	const std::string copy = d.path + "copy/";
	file_identity made;
	ASSERT_EQ(make_folder_known(copy, made), 0);
	sh("mkdir -p '" + copy + "a/shut' '" + copy + "b' && touch '" + copy + ".vantor_install_unfinished' '" + copy +
	   "a/shut/f' '" + copy + "b/g' && chmod -R a+rwX '" + d.path + "' && chmod 555 '" + copy + "a/shut'");
	pid_t child = fork();
	if (child == 0) {	// not root, whom no mode stops
		if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
		_exit(delete_known_folder(copy, made, ".vantor_install_unfinished") == EACCES ? 0 : 4);
	}
	int status = -1;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	sh("chmod 700 '" + copy + "a/shut'");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	EXPECT_TRUE(exists_l(copy + ".vantor_install_unfinished"));
	EXPECT_TRUE(exists_l(copy + "a/shut/f"));
	EXPECT_FALSE(exists_l(copy + "b"));
}

TEST(FileOps, LargeAddressAwarePatch)
{
	scratch_dir d;
	std::string pe(400, '\0');
	pe[0] = 'M';
	pe[1] = 'Z';
	pe[60] = (char)0x80;
	memcpy(&pe[0x80], "PE\0\0", 4);
	pe[0x80 + 22] = 0x02;
	write_file(d.path + "a.exe", pe);
	EXPECT_EQ(make_file_large_address_aware(d.path + "a.exe"), 0);
	std::string patched = read_file(d.path + "a.exe");
	EXPECT_EQ((unsigned char)patched[0x80 + 22], 0x22);
	patched[0x80 + 22] = 0x02;
	EXPECT_EQ(patched, pe);
	std::string before = read_file(d.path + "a.exe");
	EXPECT_EQ(make_file_large_address_aware(d.path + "a.exe"), 0);
	EXPECT_EQ(read_file(d.path + "a.exe"), before);
	write_file(d.path + "t.txt", std::string(100, 'x'));
	EXPECT_EQ(make_file_large_address_aware(d.path + "t.txt"), err_not_mz);
	pe[0x80] = 'X';
	write_file(d.path + "b.exe", pe);
	EXPECT_EQ(make_file_large_address_aware(d.path + "b.exe"), err_not_pe);
	write_file(d.path + "short.exe", "MZ");	// shorter than any program's header
	EXPECT_EQ(make_file_large_address_aware(d.path + "short.exe"), err_not_mz);
	EXPECT_EQ(make_file_large_address_aware(d.path + "none.exe"), ENOENT);
}

TEST(FileOps, LaunchReportsAFailedExec)
{
	scratch_dir d;
	EXPECT_EQ(launch_app(d.path + "no_such_program", "", 0), ENOENT);
	write_file(d.path + "not_exec", "#!/bin/sh\n");
	EXPECT_EQ(launch_app(d.path + "not_exec", "x", 0), EACCES);
}

TEST(FileOps, LaunchRunsTheProgramOrTheBundlesExecutableAndEnds)
{
	scratch_dir d;
	std::string log = d.path + "args";
	// the line is renamed into place whole, so that it is read once it is there
	std::string script = "#!/bin/sh\necho \"$0|$*\" > '" + log + ".part' && mv '" + log + ".part' '" + log + "'\n";
	auto written = [&] {
		const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!exists_l(log) && std::chrono::steady_clock::now() < until) usleep(20000);
		return read_file(log);
	};
	write_file(d.path + "plain", script);
	chmod((d.path + "plain").c_str(), 0755);
	EXPECT_EXIT(launch_app(d.path + "plain", "", 0), ::testing::ExitedWithCode(1), "");
	EXPECT_EQ(written(), d.path + "plain|\n");

	sh("mkdir -p '" + d.path + "Sim.app/Contents/MacOS'");
	write_file(d.path + "Sim.app/Contents/MacOS/Sim", script);
	chmod((d.path + "Sim.app/Contents/MacOS/Sim").c_str(), 0755);
	unlink(log.c_str());
	EXPECT_EXIT(launch_app(d.path + "Sim.app/", "/some copy", 0), ::testing::ExitedWithCode(1), "");
	EXPECT_EQ(written(), d.path + "Sim.app/Contents/MacOS/Sim|-path /some copy\n");
}
