// The project's tools remove only what they made.
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

static int sh(const std::string& cmd) { return system(cmd.c_str()); }

static std::string slurp(const std::string& path)
{
	std::ifstream f(path);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The demo release goes into a new or empty folder, or over one it made
// before (as the demo makes it at each start); a folder of the user's is
// refused whole.
TEST(DemoRelease, AFolderOfTheUsersIsRefusedAndItsOwnIsMadeAgain)
{
	const std::string dir = std::string(VANTOR_BINARY_DIR) + "/test_scratch/scripts.demo_release." +
	                        std::to_string(getpid()) + "/";
	ASSERT_EQ(0, sh("rm -rf '" + dir + "' && mkdir -p '" + dir + "mine'"));
	std::ofstream(dir + "mine/notes.txt") << "mine\n";
	const std::string make = "bash '" VANTOR_SOURCE_DIR "/scripts/make_demo_release.sh' ";
	EXPECT_NE(0, sh(make + "'" + dir + "mine' '" VANTOR_BINARY_DIR "' 2>/dev/null"));
	EXPECT_EQ(0, sh("test \"$(ls -A '" + dir + "mine')\" = notes.txt")) << "nothing added, nothing taken";
	for (int run = 0; run < 2; ++run) {
		ASSERT_EQ(0, sh(make + "'" + dir + "demo' '" VANTOR_BINARY_DIR "' 127.0.0.9 >/dev/null")) << run;
		EXPECT_EQ(0, sh("test -s '" + dir + "demo/mirror/dvd_version.txt' && grep -q '^SERVER 127.0.0.9$' '" + dir +
		                "demo/site/serverlist9.txt'"));
		std::ofstream(dir + "demo/notes.txt") << "added beside it\n";	// kept by the next run
	}
	EXPECT_EQ(0, sh("test -s '" + dir + "demo/notes.txt'"));
	// As many files as the README says, and a scenery package's folders only
	// of the kinds the simulator looks into.
	const std::string readme = slurp(VANTOR_SOURCE_DIR "/README.md"), said = "makes a release of ";
	const size_t at = readme.find(said);
	ASSERT_NE(at, std::string::npos);
	const std::string count = readme.substr(at + said.size(), readme.find_first_not_of("0123456789", at + said.size()) - at - said.size());
	EXPECT_EQ(0, sh("test \"$(find '" + dir + "demo/master' -type f | wc -l)\" = " + count)) << count;
	EXPECT_EQ(0, sh("cd '" + dir + "demo/master/All/Custom Scenery' && ! find . -mindepth 2 -type d | grep -v -E "
	                "'^\\./[^/]+/(custom objects|custom terrain textures|custom object textures)(/|$)'"));
	sh("rm -rf '" + dir + "'");
}

// A layer's internal header is for its own units and the targets let in: the
// layer check refuses every other file that includes it (a flow's source, a
// benchmark not let in), in the tree and build list it is given; and the
// header refuses to compile where the engine's mark is not defined.
TEST(LayerCheck, AnInternalHeaderIsIncludedOnlyWhereItIsLetIn)
{
	const std::string dir = std::string(VANTOR_BINARY_DIR) + "/test_scratch/scripts.layer_check." +
	                        std::to_string(getpid()) + "/";
	const std::string src = dir + "src/", build = dir + "build/";
	ASSERT_EQ(0, sh("rm -rf '" + dir + "' && mkdir -p '" + src + "Installer-f' '" + src + "tests/area' '" + src +
	                "bench' '" + build + "layer_grants' && ar rc '" + build + "libeng.a' && ar rc '" + build +
	                "libflow.a'"));
	const std::string inc = "#include \"eng_internal.h\"\n";
	struct { const char* path; bool refused; } files[] = {
		{"Installer-f/eng.cpp", false},	// the layer's own unit
		{"Installer-f/flow.cpp", true},	// a flow: the layer above
		{"tests/area/t.cpp", false},	// a test let in
		{"tests/area/t_util.h", false},	// a header beside it, in no layer
		{"bench/b.cpp", true},	// a benchmark not let in
	};
	for (const auto& f : files) std::ofstream(src + f.path) << inc;
	std::ofstream(src + "Installer-f/eng_internal.h") << "// internal\n";
	std::ofstream(build + "layers.txt")
		<< "layer eng " << build << "libeng.a\ndeps eng\nfiles eng " << src << "Installer-f/eng.cpp " << src
		<< "Installer-f/eng_internal.h\ninternal eng " << src << "Installer-f/eng_internal.h\n"
		<< "layer flow " << build << "libflow.a\ndeps flow eng\nfiles flow " << src << "Installer-f/flow.cpp\n";
	std::ofstream(build + "layer_grants/t.txt") << "grant eng t " << src << "tests area/t.cpp\n";
	const std::string check = "python3 '" VANTOR_SOURCE_DIR "/scripts/check_layers.py' '" + build + "' '" + src +
	                          "' > '" + dir + "out.txt' 2>&1";
	EXPECT_NE(0, sh(check));
	const std::string out = slurp(dir + "out.txt");
	for (const auto& f : files)
		EXPECT_EQ(f.refused, out.find(std::string(f.path) + ":1: includes eng_internal.h") != std::string::npos)
			<< f.path << "\n" << out;
	for (const auto& f : files)
		if (f.refused) std::ofstream(src + f.path) << "// the include taken out\n";
	EXPECT_EQ(0, sh(check)) << slurp(dir + "out.txt");

	// The real header, found beside a flow's source by a quoted include.
	std::ofstream(dir + "flow.cpp") << "#include \"utils_internal.h\"\n";
	EXPECT_NE(0, sh(VANTOR_CXX " -fsyntax-only -iquote '" VANTOR_SOURCE_DIR "/Installer-f' '" + dir + "flow.cpp' > '" +
	                dir + "out.txt' 2>&1"));
	EXPECT_NE(std::string::npos, slurp(dir + "out.txt").find("error: #error \"utils_internal.h is the engine's own"));
	if (!HasFailure()) sh("rm -rf '" + dir + "'");
}

// The demo's first start builds what it runs: the installers, the release
// builder and their art, and no test or benchmark.
TEST(DemoBuild, BuildsItsProgramsAndNoTest)
{
	const std::string dir = std::string(VANTOR_BINARY_DIR) + "/test_scratch/scripts.demo_build." +
	                        std::to_string(getpid()) + "/";
	// stand-ins: every package there, a display that answers, a cmake that notes
	// what it was asked and stops the demo at its build
	ASSERT_EQ(0, sh("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir + "' && "
	                "printf '#!/bin/sh\\necho \"install ok installed\"\\n' > dpkg-query && "
	                "printf '#!/bin/sh\\nexit 0\\n' > xdpyinfo && "
	                "printf '#!/bin/sh\\necho \"$*\" >> \"%s\"\\n[ \"$1\" != --build ]\\n' '" + dir + "asked.txt' > cmake && "
	                "chmod 755 dpkg-query xdpyinfo cmake"));
	EXPECT_NE(0, sh("DISPLAY=:0 PATH='" + dir + ":/usr/bin:/bin' bash '" VANTOR_SOURCE_DIR "/scripts/demo.sh' > '" + dir +
	                "out.txt' 2>&1"));
	const std::string asked = slurp(dir + "asked.txt");
	const size_t build = asked.find("--build ");
	ASSERT_NE(build, std::string::npos) << asked << slurp(dir + "out.txt");
	const std::string line = asked.substr(build, asked.find('\n', build) - build);
	EXPECT_NE(line.find(" --target programs"), std::string::npos) << line;

	// what that target builds, from nothing, as the demo's tree is made
	// (this test's own tree may be of any generator)
	ASSERT_EQ(0, sh("cmake -S '" VANTOR_SOURCE_DIR "' -B '" + dir + "tree' -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > '" + dir +
	                "cmake.txt' 2>&1 && ninja -C '" + dir + "tree' -t commands programs > '" + dir + "commands.txt'"))
		<< slurp(dir + "cmake.txt");
	const std::string commands = slurp(dir + "commands.txt");
	for (const char* program : {"vantor-installer", "vantor-web-updater", "vantor-dvd-installer", "make_release", "make_art"})
		EXPECT_NE(commands.find("-o " + std::string(program) + " "), std::string::npos) << program;
	// what the commands make, not the sources they read (the clone's own folder may be named "tests")
	for (size_t at = commands.find("-o "); at != std::string::npos; at = commands.find("-o ", at + 3)) {
		const std::string made = commands.substr(at + 3, commands.find_first_of(" \n", at + 3) - at - 3);
		for (const char* other : {"tests/", "bench/", "fuzz_"}) EXPECT_EQ(made.find(other), std::string::npos) << made;
	}
	if (!HasFailure()) sh("rm -rf '" + dir + "'");
}

// The test runner's displays go with it: each server's lock and socket are
// removed as it ends (a later run, or another user's, would otherwise meet a
// number held by nobody). Run in a network of its own, whose listeners the
// runner may stop.
TEST(TestTree, ItsDisplaysLeaveNoLockBehind)
{
	if (sh("command -v Xvfb xdpyinfo >/dev/null") != 0) GTEST_SKIP() << "needs Xvfb and xdpyinfo";
	// root makes the network alone; a user in a namespace where it is root
	const std::string apart = getuid() == 0 ? "unshare -n" : "unshare -rn";
	if (sh(apart + " true 2>/dev/null") != 0) GTEST_SKIP() << "needs a network namespace of its own (" << apart << ")";
	const std::string dir = std::string(VANTOR_BINARY_DIR) + "/test_scratch/scripts.test_tree." + std::to_string(getpid()) + "/";
	ASSERT_EQ(0, sh("rm -rf '" + dir + "' && mkdir -p '" + dir + "tree'"));
	std::ofstream(dir + "tree/CTestTestfile.cmake") << "add_test(displays sh -c \"echo $VANTOR_TEST_DISPLAYS > '" << dir
	                                                 << "displays.txt'\")\n";
	ASSERT_EQ(0, sh(apart + " sh -c 'ip link set lo up && exec bash \"$0\" \"$1\" 3' '" VANTOR_SOURCE_DIR
	                "/scripts/test_tree.sh' '" + dir + "tree' > '" + dir + "out.txt' 2>&1"))
		<< slurp(dir + "out.txt");
	std::string displays = slurp(dir + "displays.txt");
	ASSERT_EQ(std::count(displays.begin(), displays.end(), ':'), 3) << displays;
	for (size_t at = displays.find(':'); at != std::string::npos; at = displays.find(':', at + 1)) {
		const std::string n = std::to_string(atoi(displays.c_str() + at + 1));
		// gone, or already another server's that runs: a holder that is gone
		// (or a zombie) left it; one of ours that was killed is gone soon
		for (double waited = 0; waited < 60; waited += 0.05) {
			const std::string lock = slurp("/tmp/.X" + n + "-lock");
			if (lock.empty()) {
				EXPECT_NE(0, access(("/tmp/.X11-unix/X" + n).c_str(), F_OK)) << ":" << n << ": its socket";
				break;
			}
			const std::string stat = slurp("/proc/" + std::to_string(atoi(lock.c_str())) + "/stat");
			const size_t at = stat.rfind(") ");
			if (at == std::string::npos || stat[at + 2] == 'Z') {
				ADD_FAILURE() << ":" << n << ": its lock is left, naming a server that is gone: " << lock;
				break;
			}
			usleep(50000);
		}
	}
	if (!HasFailure()) sh("rm -rf '" + dir + "'");
}
