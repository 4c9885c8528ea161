// Sizes, durations, rates and the disk-space check.
#include "wizard_support.h"
#include "main_globals.h"
#include "main_status.h"
#include "utils.h"
#include "utils_internal.h"
#include <cmath>
#include "../support/own_namespaces.h"
#include <sys/mount.h>
#include <sys/statvfs.h>

TEST(StatusTexts, SizesTimesRates)
{
	EXPECT_EQ(size_string(2000000), "1.9 GB");
	EXPECT_EQ(size_string(1024000), "1000 MB");
	EXPECT_EQ(size_string(1024), "1024 KB");
	EXPECT_EQ(size_string(0), "less than 1 KB");	// never "0 KB" for what is there
	EXPECT_EQ(size_string(1), "1 KB");
	// room said to be needed: as much as it says is never too little
	EXPECT_EQ(size_string(22600, 1), "23 MB");
	EXPECT_EQ(size_string(1024.5f, 1), "2 MB");
	EXPECT_EQ(size_string(0.2f, 1), "1 KB");
	EXPECT_EQ(size_string(2000000, 1), "2.0 GB");
	EXPECT_EQ(time_str(119.9f), "119 seconds");
	EXPECT_EQ(time_str(120), "2 minutes");
	EXPECT_EQ(time_str(7199), "119 minutes");
	EXPECT_EQ(time_str(7200), "2 hours");
	EXPECT_EQ(time_str(1), "1 second");
	EXPECT_EQ(time_str(60), "60 seconds");
	EXPECT_EQ(time_str(3660), "61 minutes");
	EXPECT_EQ(time_str(1e30f), "0 hours");	// no overflow into a wild number
	EXPECT_EQ(time_str(NAN), "0 hours");
	EXPECT_EQ(rate_str(1.5f), "1 kilobyte/second");
	EXPECT_EQ(rate_str(250.9f), "250 kilobytes/second");
	EXPECT_EQ(int_str(-12), "-12");
	EXPECT_EQ(flt_str("%.2f", 1.5f), "1.50");
}

// The bar of a web install follows the work, never goes back, and the time
// left counts what is still to come.
TEST(StatusTexts, BarAndTimeLeftAgree)
{
	EXPECT_FLOAT_EQ(wizard_install_bar(0, 10, 0, 1), 0);	// nothing to install: no division
	EXPECT_FLOAT_EQ(wizard_install_bar(0, 50, 100, 1), 0.5f);	// a whole fifth of a second: the share itself
	EXPECT_FLOAT_EQ(wizard_install_bar(0, 150, 100, 1), 1);
	EXPECT_FLOAT_EQ(wizard_install_bar(0.2f, 60, 100, 0.1f), 0.4f);	// half way there in a tenth of a second
	EXPECT_FLOAT_EQ(wizard_install_bar(0.6f, 30, 100, 0.1f), 0.6f);	// bytes in flight lost: the bar waits
	EXPECT_FLOAT_EQ(wizard_install_bar(0.6f, -5, 100, 1), 0.6f);
	EXPECT_FLOAT_EQ(wizard_install_bar(0.5f, 80, 100, -1), 0.5f);	// a clock that went back moves nothing
	float bar = 0;
	for (int frame = 0; frame < 200; ++frame) {
		float before = bar;
		bar = wizard_install_bar(bar, frame % 7 == 0 ? 0 : frame * 0.7f, 100, 0.03f);
		ASSERT_GE(bar, before) << frame;
	}
	EXPECT_NEAR(bar, 1, 1e-3);

	// The time left counts every part of the work to its end, by the run's own
	// pace: the downloads with the last file's unpack after them, or the unpack
	// set's files, whichever ends later.
	auto left = [](float small, float large_kb, float largest_kb, float latency, float link, float stream, float tail_kb,
	               float files, float kb, float largest_unpack_kb, float file_cost, float kb_cost, float workers) {
		grab_work_left w;
		w.small_files = small, w.large_kb = large_kb, w.largest_kb = largest_kb, w.streams = 4, w.latency = latency;
		w.link_kbps = link, w.stream_kbps = stream, w.tail_kb = tail_kb, w.unpack_files = files, w.unpack_kb = kb;
		w.largest_unpack_kb = largest_unpack_kb, w.file_cost = file_cost, w.kb_cost = kb_cost, w.workers = workers;
		return grab_estimate_left(w);
	};
	// a 40 MB archive at 4 MB/s, then its unpack
	EXPECT_NEAR(left(0, 40000, 40000, 0.05f, 4000, 4000, 40000, 1, 40000, 40000, 0.002f, 1e-5f, 1), 10.402f, 1e-3);
	// every byte is in, but 1,870 small files and a 1 GB file are still to write: half a minute, not a second
	EXPECT_NEAR(left(0, 0, 0, 0.05f, 40000, 10000, 0, 1871, 1005610, 1000000, 0.01f, 3e-5f, 8), 30.01f, 0.01f);
	// one stream is slower than the link: the largest archive is one stream's to bring
	EXPECT_NEAR(left(0, 100000, 90000, 0.05f, 8000, 2000, 0, 0, 0, 0, 0, 0, 1), 45, 1e-3);
	// small archives take turns on the four streams
	EXPECT_NEAR(left(3000, 0, 0, 0.02f, NAN, NAN, 0, 0, 0, 0, 0, 0, 1), 15, 1e-3);
	EXPECT_FLOAT_EQ(left(0, 0, 0, NAN, NAN, NAN, 0, 0, 0, 0, 0.002f, 1e-5f, 1), 0);	// nothing left
	// two small archives under way at their own pace, 40 s and 20 s from their
	// ends, and one more of 60 s to come, on two streams: what is under way
	// counts by its own pace
	grab_work_left under_way;
	under_way.small_files = 1, under_way.small_running_left = 60, under_way.latency = 60, under_way.streams = 2;
	under_way.slowest_left = 40;
	EXPECT_NEAR(grab_estimate_left(under_way), 60, 1e-3);
	under_way.small_files = 0;	// nothing more to come: the slower one's end
	EXPECT_NEAR(grab_estimate_left(under_way), 40, 1e-3);
	// a pace not measured yet is not guessed
	EXPECT_TRUE(std::isnan(left(10, 0, 0, NAN, NAN, NAN, 0, 10, 10, 1, 0.002f, 1e-5f, 1)));
	EXPECT_TRUE(std::isnan(left(0, 5000, 5000, 0.05f, NAN, NAN, 5000, 1, 5000, 5000, 0.002f, 1e-5f, 1)));
}

// A release of `n` files of `kb` listed kilobytes each in one folder, none of
// them in the copy, counted for the disk check.
static void list_files(int n, float kb)
{
	g_engine.sim_info.clear();
	for (int i = 0; i < n; ++i) {
		file_version_struct v;
		v.kb1 = v.kb2 = kb;
		v.sig_want = "0123456789abcdef0123456789abcdef";
		v.sig_have = "NONE";
		v.path = "All/Resources/f_" + std::to_string(10000 + i) + ".txt";
		g_engine.sim_info.push_back({{v}});
	}
	set_install_filter(1, 1);
	recalc_disk_sizes();
}

TEST(DiskSpace, DestinationNotCreatedYet)
{
	wz_scratch s;
	EXPECT_EQ(UTIL_existing_folder(s.path + "a/b/c/"), s.path);
	EXPECT_EQ(UTIL_existing_folder(s.path), s.path);
	EXPECT_EQ(UTIL_existing_folder("/"), "/");
	dest_dir_path = s.path + "Vantor 9 Demo/";
	list_files(0, 0);
	std::string text;
	EXPECT_EQ(wizard_disk_space_text("enough", "short", text), 1);
	EXPECT_NE(text.find("Disk space needed to install: less than 1 KB\n\nenough"), std::string::npos) << text;
	list_files(1, 1e12f);
	EXPECT_EQ(wizard_disk_space_text("enough", "short", text), 0);
	EXPECT_NE(text.find("\n\nshort"), std::string::npos);
	dest_dir_path = "";
	EXPECT_EQ(wizard_disk_space_text("enough", "short", text), -1);
	EXPECT_EQ(text, "");
	list_files(0, 0);
}

// Files of less than a kilobyte on a small memory volume of 4 kB blocks: the
// check counts each as the block it takes, and what it says fits is what the
// disk then takes, and what it says does not is what the disk refuses.
TEST(DiskSpace, ManySmallFilesOnASmallDisk)
{
	wz_scratch s;
	std::string mnt = s.path + "vol/";
	TS_ASSERT_NAMESPACES(TS_small_disk(mnt, "4m"));
	dest_dir_path = mnt + "Vantor 9/";
	for (const int n : {900, 1100}) {
		list_files(n, 0.5f);	// 500 bytes each: listed as 0 kB
		std::string text;
		float more_kb = -1;
		const int fits = wizard_disk_space_text("enough", "short", text, &more_kb);
		EXPECT_EQ(fits, n == 900) << n << "\n" << text;
		EXPECT_EQ(more_kb > 0, n == 1100) << more_kb;
		int written = 0;
		wz_sh("mkdir -p '" + dest_dir_path + "Resources'");
		for (const auto& h : sim_info) {
			FILE* f = fopen((dest_dir_path + h.versions[0].path.substr(4)).c_str(), "w");
			const std::string bytes(500, 'x');
			const bool whole = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
			written += f && fclose(f) == 0 && whole;
		}
		EXPECT_EQ(written == n, fits == 1) << n << " files, " << written << " written";
		wz_sh("rm -rf '" + dest_dir_path + "'");
	}
	umount2(mnt.c_str(), MNT_DETACH);
	list_files(0, 0);
}
