// The demo release, made by the builder's own script, installed by the engine
// from a loopback mirror: every file lands with its listed signature.
#include "builder_install.h"
#include "utils_internal.h"
#include "../support/test_servers.h"
#include "io_utils.h"
#include <sys/stat.h>

static const char* kMirror = "127.0.0.51";

class BuilderSetInstall : public EngineTest {};

TEST_F(BuilderSetInstall, DemoReleaseInstallsOnLinux)
{
	std::string out = dir + "demo";
	// The script's combined output goes to demo.log, which is printed only if the script exits
	// non-zero.
	ASSERT_EQ(0, sh("bash '" VANTOR_SOURCE_DIR "/scripts/make_demo_release.sh' '" + out + "' '" VANTOR_BINARY_DIR "' " + kMirror +
	                " >'" + dir + "demo.log' 2>&1"))
		<< read_file(dir + "demo.log");
	TS_nginx mirror;
	// The mirror serves the script's mirror folder at kMirror, so the install below downloads over
	// loopback.
	ASSERT_TRUE(mirror.start(kMirror, TS_port(), out + "/mirror", dir + "nginx")) << mirror.error;

	g_engine.install_name = "Vantor 9.21rc2";
	g_engine.server_name[0] = TS_at(kMirror);
	g_engine.server_path[0] = "/" + g_engine.install_name + "/";
	g_engine.stg.num_servers = 1;
	g_engine.stg.target_os = os_linux;

	builder_install_from_mirror();
	// An assertion that fails inside builder_install_from_mirror does not stop this test on its
	// own, so the test checks for it and returns.
	if (HasFatalFailure()) return;
	ASSERT_GT(sim_info.size(), 300u);

	int installed = 0, other_platform = 0;
	for (size_t i = 0; i < sim_info.size(); ++i) {
		// The last entry in versions is the one checked.
		const auto& cur = sim_info[i].versions.back();
		std::string local_path = cur.path;
		trim_dest_folder(local_path);
		// Entries that want_this_f rejects for the Linux target are only counted, and their files
		// are not compared.
		if (!want_this_f((int)i, (int)sim_info[i].versions.size() - 1)) {
			++other_platform;
			continue;
		}
		EXPECT_EQ(cur.sig_want, md5_file(copy_dir + local_path)) << cur.path;
		++installed;
	}
	EXPECT_GT(installed, 300);
	EXPECT_GE(other_platform, 3) << "the Mac and Windows files stay out of a Linux copy";
	struct stat st;
	// The Mac binary must be on disk with mode 0755.
	ASSERT_EQ(0, stat((copy_dir + "Vantor.app/Contents/MacOS/Vantor").c_str(), &st));
	EXPECT_EQ(0755u, st.st_mode & 0777);
}
