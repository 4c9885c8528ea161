#ifndef DVD_WINDOW_H
#define DVD_WINDOW_H
// The disc installer in a real window with a two-disc set made by the builder;
// the test changes discs by rewriting the mount table the program searches.
#include "../engine/engine_support.h"
#include "../support/window_program.h"
#include "dvd_support.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>

struct DiscInstallWindow : window_program {
	dialog_box whole{800, 600};
	std::string table, set, disc0, disc1, disc2, copy;

	// With real_drives (VANTOR_DISC_DRIVES=real, by hand as root) each drive is
	// a folder of its own where a disc's folder is mounted read-only, as a
	// loop-mounted image would be, in a mount namespace of the test's own, and
	// the program reads the system's mount table.
	bool real_drives = false;
	std::string drive(int k) { return root + "drive" + std::to_string(k) + "/"; }
	// Where the program sees disc k of `discs` when it is in the first drive.
	std::string seen(const std::string& disc) { return real_drives ? drive(0) : disc; }

	// The folders "in the drive" (the test's folders have no blanks to escape).
	void mount(const std::string& folder, const std::string& also = "", const std::string& third = "")
	{
		if (real_drives) {
			const std::string in[3] = {folder, also, third};
			for (int k = 0; k < 3; ++k) {
				umount2(drive(k).c_str(), MNT_DETACH);	// a drive already empty stays so
				if (in[k].empty()) continue;
				ASSERT_EQ(0, ::mount(in[k].c_str(), drive(k).c_str(), nullptr, MS_BIND, nullptr)) << strerror(errno);
				ASSERT_EQ(0, ::mount(nullptr, drive(k).c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr))
					<< strerror(errno);
			}
			return;
		}
		std::ofstream t(table, std::ios::trunc);
		t << "/dev/sr0 " << folder << " iso9660 ro 0 0\n";
		if (!also.empty()) t << "/dev/sr1 " << also << " iso9660 ro 0 0\n";
		if (!third.empty()) t << "/dev/sr2 " << third << " iso9660 ro 0 0\n";
	}
	// The first drive holds `disc`: where the program reads it stays, what is
	// there changes, as a drive's does when its disc is changed.
	void insert(const std::string& disc)
	{
		if (real_drives) return mount(disc);
		const std::string drive = root + "drive", next = root + "drive.new";
		unlink(next.c_str());
		ASSERT_EQ(0, symlink(disc.c_str(), next.c_str())) << strerror(errno);
		ASSERT_EQ(0, rename(next.c_str(), drive.c_str())) << strerror(errno);
		mount(drive + "/");
	}
	void next() { click(whole, 720, 23); }
	// Waits until Next is on, its label dark rather than greyed: a screen that
	// scans the copy first (the destination of an install to finish) keeps it
	// greyed until the scan is done, and a click before then is lost.
	bool wait_next_on()
	{
		auto dark = [](const pixels& p) {
			int n = 0;
			for (size_t k = 0; k + 2 < p.size(); k += 3) n += p[k] + p[k + 1] + p[k + 2] < 240;
			return n;
		};
		return dark(wait_grab(whole, 680, 13, 80, 20, [&](const pixels& p) { return dark(p) > 50; })) > 50;
	}
	void back_from_done() { click(whole, 640, 23); }	// Back beside the final screen's Quit

	// From the start screen of a new install through its destination and
	// licence (agreed) to the world map of Select Scenery.
	void to_select_scenery()
	{
		next();
		ASSERT_TRUE(wait_log("Wizard screen: Pick Install Destination for Vantor 9.", 10)) << log();
		next();
		ASSERT_TRUE(wait_log("Wizard screen: License", 10)) << log();
		EXPECT_TRUE(wait_log("License shown: Vantor 9 License\n", 5)) << "the product's licence, not the demo's";
		click(whole, 250, 303);	// I agree
		next();
		ASSERT_TRUE(wait_log("Wizard screen: Select Scenery", 10)) << log();
		ASSERT_TRUE(wait_map()) << log();
	}
	// Waits for the world map: the screen's scan of the copy is done and Next is on.
	// (The scan's progress bar, drawn in its stead, stays below this box.)
	bool wait_map() { return wait_drawn(whole, 248, 170, 504, 232, 5000); }
	// Waits for a frame drawn after now, so that a grab shows the screen the log
	// last named: Quit, at the bottom left of every screen, lights under the pointer.
	bool frame_after_now()
	{
		keys("");	// the pointer away from the buttons
		const pixels dark = grab(whole, 30, 13, 60, 20);
		system((x_timeout + "xdotool mousemove --window " + window + " 60 577").c_str());
		const bool lit = differing(dark, wait_unlike(whole, 30, 13, 60, 20, dark, 19)) >= 20;
		keys("");
		return lit;
	}

	// The centre of the world map's cell (col, row), in window units.
	static int cell_x(int col) { return 248 + 14 * col + 7; }
	static int cell_y(int row) { return 150 + 14 * row + 7; }
	void click_cell(int col, int row) { click(whole, cell_x(col), cell_y(row)); }
	// Presses on one cell, moves to another by way of the one between, releases.
	// The press has a frame of its own and the release waits for a frame that
	// shows the mouse held where it is let go: no pauses are wanted between.
	void drag_cells(int col0, int row0, int col1, int row1)
	{
		auto at = [&](int col, int row) {
			return " mousemove --window " + window + " " + std::to_string(cell_x(col)) + " " +
			       std::to_string(600 - cell_y(row));
		};
		system((x_timeout + "xdotool windowraise " + window + at(col0, row0) + " mousedown 1" +
		        at((col0 + col1) / 2, (row0 + row1) / 2) + at(col1, row1) + " mouseup 1")
		           .c_str());
	}
	// What the window shows of a cell, its border left out; the first that is
	// drawn unlike `from`.
	pixels cell_pixels(int col, int row) { return grab(whole, 248 + 14 * col + 2, 150 + 14 * row + 2, 10, 10); }
	pixels cell_unlike(int col, int row, const pixels& from)
	{
		return wait_unlike(whole, 248 + 14 * col + 2, 150 + 14 * row + 2, 10, 10, from, 50);
	}

	// A file held by a lease of the test's: a program that opens it waits
	// until release() (or the kernel's lease-break time, 45 s by default).
	int held_fd = -1;
	sighandler_t held_sigio = SIG_DFL;
	// False when the file's volume takes no leases.
	bool hold(const std::string& path)
	{
		held_sigio = signal(SIGIO, SIG_IGN);	// the lease's break notice
		held_fd = open(path.c_str(), O_RDONLY);
		if (held_fd >= 0 && fcntl(held_fd, F_SETLEASE, F_WRLCK) == 0) return true;
		release();
		return false;
	}
	// Whether a program waits on the held file within `seconds` (the lease is
	// being broken, to a read lease).
	bool wait_held(double seconds)
	{
		for (int i = 0; i < x_bound(seconds) * 20; ++i) {
			if (fcntl(held_fd, F_GETLEASE) != F_WRLCK) return true;
			pause_ms(50);
		}
		return false;
	}
	void release()
	{
		if (held_fd >= 0) {
			fcntl(held_fd, F_SETLEASE, F_UNLCK);
			close(held_fd);
		}
		held_fd = -1;
		signal(SIGIO, held_sigio);
	}
	void TearDown() override
	{
		release();
		if (real_drives)
			for (int k = 0; k < 3; ++k) umount2(drive(k).c_str(), MNT_DETACH);	// so that the scratch folder goes
		window_program::TearDown();
	}

	// The run's last steps: the second disc asked for (at the flow's change
	// screen, the n-th time) and put in, the flow's done screen, Quit, and an
	// orderly end.
	void second_disc_to_quit(const std::string& change, int n, const std::string& done)
	{
		ASSERT_TRUE(wait_log_count("Wizard screen: " + change, n, 60)) << log();
		mount(disc1);
		next();
		ASSERT_TRUE(wait_log("Wizard screen: " + done, 60)) << log();
		click(whole, 742, 23);	// Quit
		ASSERT_TRUE(wait_exit(20)) << log();
		EXPECT_EQ(0, status);
	}

	// Waits until the log holds `text` at least n times.
	bool wait_log_count(const std::string& text, int n, double seconds)
	{
		for (int i = 0; i < x_bound(seconds) * 20; ++i) {
			if (count_of(log(), text) >= n) return true;
			pause_ms(50);
		}
		return false;
	}

	// The disc set (and with `with_copy` an installed, registered copy of it),
	// the first disc in the drive, and the installer started.
	void start_with_discs(bool with_copy, int disc_kb = 1500)
	{
		make_discs(with_copy, disc_kb);
		if (IsSkipped() || HasFatalFailure()) return;
		start("vantor-dvd-installer", {"--fps_test", "--lang=en"});
		if (HasFatalFailure()) return;
		ASSERT_TRUE(wait_log("Wizard screen: Vantor 9 Installer", 20)) << log();
		ASSERT_TRUE(wait_log("Read the disc " + disc0 + " (Vantor 9): ", 10)) << log();
	}
	// The disc set, the first disc in the drive and the program's environment.
	void make_discs(bool with_copy, int disc_kb = 1500)
	{
		set_up("dvd_window");
		if (IsSkipped() || HasFatalFailure()) return;
		if (with_copy) copy = root + "copy/";
		set = root + "set/", disc0 = set + "out/disk_0/", disc1 = set + "out/disk_1/", disc2 = set + "out/disk_2/";
		ASSERT_EQ(0, system(("DISC_KB=" + std::to_string(disc_kb) + " bash '" VANTOR_SOURCE_DIR "/tests/dvd/make_discs.sh' '" + set + "' '" VANTOR_BINARY_DIR
		                     "' '" + copy + "' >'" + root + "make.log' 2>&1 && mkdir -p '" + root + "home/Desktop' '" +
		                     root + "tmp'")
		                        .c_str()));
		table = root + "mounts";
		const char* drives = getenv("VANTOR_DISC_DRIVES");
		real_drives = drives && std::string(drives) == "real";
		if (real_drives) {
			TS_ASSERT_NAMESPACES(TS_own_namespaces(false));
			ASSERT_EQ(0, system(("mkdir -p '" + drive(0) + "' '" + drive(1) + "' '" + drive(2) + "'").c_str()));
			unsetenv("VANTOR_MOUNT_TABLE");
		}
		mount(disc0);
		if (!real_drives) setenv("VANTOR_MOUNT_TABLE", table.c_str(), 1);
		setenv("TMPDIR", (root + "tmp").c_str(), 1);
		if (with_copy) std::ofstream(root + "config/vantor_install.txt") << copy << "\n";
	}
	// Every file of the manifest in `folder` with its signature.
	void expect_whole(const std::string& folder)
	{
		int files = 0;
		for (const auto& [rel, md5] : disc_manifest(set + "manifest.txt")) {
			EXPECT_EQ(md5, md5_file(folder + rel)) << rel;
			++files;
		}
		EXPECT_GT(files, 300);
	}
};

#endif
