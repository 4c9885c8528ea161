// Every screen of every flow, the preferences window, the two prompts and the
// alerts, drawn in each of the six languages by the layout host with the layout
// record on: no caption leaves its button, no label is on or touches a box, no
// two controls or texts lie on each other, nothing leaves its window. The
// record's own rules and the prompt's button layout are tested here too.
#include <gtest/gtest.h>
#include "butn_layout.h"
#include "main_prompts.h"
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

static std::string read_all(const std::string& path)
{
	std::ifstream f(path);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

static const char* const kLanguages[6] = {"English", "French", "German", "Russian", "Italian", "Spanish"};

// Words a reader of the screens of language `l` once tripped over, in the records under `out`.
static void words_read_well(const std::string& out, const std::string& l)
{
	static const struct {
		const char* scene;
		const char* line;
		const char* lang = "English";
	} words[] = {{"demo-done", "Finished Web Demo Install"},
	             {"update-done", "Finished Web Update"},
	             {"disc-change", "and click Next."},
	             {"disc-change-other", "That was DVD number 1."},
	             // a damaged archive on the disc: the file by its place in the copy, the cause, whose fault
	             {"prompt-disc-damaged", "The archive of this file on DVD number 1 is damaged: We were unable to open a "
	                                     "zip file. It may be missing or damaged. Airfoils/foil_022.afl The fault is on the DVD"},
	             {"prompt-disc-damaged", "L'archive de ce fichier sur le DVD numéro 1 est endommagée", "French"},
	             {"prompt-disc-damaged", "Das Archiv dieser Datei auf der DVD Nummer 1 ist beschädigt", "German"},
	             {"prompt-disc-damaged", "Архив этого файла на DVD номер 1 повреждён", "Russian"},
	             {"prompt-disc-damaged", "L'archivio di questo file sul DVD numero 1 è danneggiato", "Italian"},
	             {"prompt-disc-damaged", "El paquete de este archivo en el DVD número 1 está dañado", "Spanish"},
	             {"prompt-install-error", "I could not read the archive of this file from DVD number 1: Input/output error. "
	                                      "Airfoils/foil_022.afl The fault is on the DVD"},
	             {"repair-done-damaged", "Airfoils/foil_022.afl The fault is on the DVD, not in your copy. The DVD does not hold a "
	                                     "usable archive of every file: a repair from it would meet the same fault, so ask "
	                                     "for a new DVD"},
	             {"repair-done-damaged", "Eine Reparatur von ihr stieße wieder auf denselben Fehler", "German"},
	             {"repair-done-disc-faults", "These faults are on the DVD, not in your copy. The drive could not read part of "
	                                         "the DVD: clean the DVD and try again"},
	             {"repair-done-disc-faults", "is a link that leads off the DVD, which I do not follow. Airfoils/foil_024.afl"},
	             {"repair-confirm", "there is nothing to repair."},
	             {"repair-confirm-files", "Click Next to begin repairing Vantor."},
	             {"demo-install-moving", "About 60 seconds left in the install"},
	             {"repair-done", "I did not check the global scenery. Click Back to return to the main menu."},
	             {"update-disk", "Disk space needed to install: less than 1 KB"},
	             {"update-disk-short", "Please free some space on your hard drive. About"},
	             {"update-disk-no-beta", "No beta is offered now, so I am taking the current release, Vantor 9.21rc2."},
	             {"demo-destination-no-beta", "No beta is offered now"},
	             {"update-servers-no-server", "The server list of"},
	             {"update-servers-no-server", "names no server. Click Next to try again."},
	             {"disc-done-errors", "You can click Back and use the repair"},
	             {"demo-servers-failed", "The proxy proxy.example.net:8080 refused the connection. Please check the proxy "
	                                     "settings under Prefs."},
	             {"demo-servers-failed", "seconds, or click Next to try again now."},
	             {"update-servers-failed", "could not get an answer from mirror-two.tarrowfield.example: 502 Bad Gateway."},
	             {"update-servers-portal", "perhaps this network asks you to sign in first"},
	             {"demo-install-error", "mirror-two.tarrowfield.example answered with an error: 503 Service Unavailable."},
	             {"update-done-undelivered", "this copy could not take it: A folder on the way is a link"},
	             // each file under its own cause, those that share one together, and only advice that fits
	             {"update-done-undelivered", "would not deliver these files: 127.0.0.132 did not send the file but pointed "
	                                         "elsewhere: 302 Found. Resources/objects/part 05.obj Resources/objects/part 06.obj "
	                                         "This file came"},
	             {"update-done-undelivered", "would not open: We were unable to open a zip file. It may be missing or damaged. "
	                                         "Resources/objects/part 09.obj"},
	             {"update-done-undelivered", "Once that is mended, try again"},
	             {"update-done-undelivered", "Please tell the site that publishes these updates"},
	             {"update-done-undelivered", "I could not delete this file: Operation not permitted. Perhaps you do not have "
	                                         "access to a directory or file system. Airfoils/foil_000.afl"},
	             {"update-done-undelivered", "Je n'ai pas pu supprimer ce fichier", "French"},
	             {"update-done-undelivered", "Ich konnte diese Datei nicht löschen", "German"},
	             {"update-done-undelivered", "Не удалось удалить этот файл", "Russian"},
	             {"update-done-undelivered", "Non sono riuscito a eliminare questo file", "Italian"},
	             {"update-done-undelivered", "No pude eliminar este archivo", "Spanish"},
	             {"update-done-undelivered", "n'ont pas livré ces fichiers", "French"},
	             {"update-done-undelivered", "nicht öffnen ließ", "German"},
	             {"update-done-undelivered", "не отдали эти файлы", "Russian"},
	             {"update-done-undelivered", "questo file che non si apre", "Italian"},
	             {"update-done-undelivered", "estos archivos", "Spanish"},
	             {"update-done-case", "Please tell the site that publishes these updates"},
	             {"update-install-unpacking", "Unpacking texture_0.png, currently 50% done with that file."},
	             {"update-install-unpacking", "left in the install."},
	             {"update-install-unpacking", "Распаковываю texture_0.png", "Russian"},
	             {"update-install-unpacking-at-once", "Unpacking texture_0.png, currently 50% done with that file."}};
	for (const auto& w : words) {
		if (l != w.lang) continue;
		const std::string rec = read_all(out + "/" + l + "-" + w.scene + ".txt");
		// where a sentence wraps depends on the copy's path, so read each call's lines as one text
		std::map<int, std::string> said;
		std::istringstream in(rec);
		std::string line;
		while (std::getline(in, line)) {
			const size_t at = line.find(" call ");
			if (line.compare(0, 5, "text ") != 0 || at == std::string::npos) continue;
			const size_t text_at = line.find(' ', at + 6);
			if (text_at == std::string::npos) continue;
			std::string& s = said[atoi(line.c_str() + at + 6)];
			s += (s.empty() ? "" : " ") + line.substr(text_at + 1);
		}
		bool found = false;
		for (const auto& c : said) found = found || c.second.find(w.line) != std::string::npos;
		EXPECT_TRUE(found) << l << " " << w.scene << ": " << w.line << "\n" << rec;
		EXPECT_EQ(rec.find("approximately 0 "), std::string::npos) << w.scene;
	}
	if (l != "English") return;
	// advice the user can follow: a case-differing entry is the site's to mend
	EXPECT_EQ(read_all(out + "/English-update-done-case.txt").find("mended"), std::string::npos);
	// while a file is unpacked and nothing flows, no download rate is told
	for (const char* scene : {"update-install-unpacking", "update-install-unpacking-at-once"})
		EXPECT_EQ(read_all(out + "/English-" + scene + ".txt").find("downloading at"), std::string::npos) << scene;
	// a fault on the disc is not sent back to a repair from the same disc
	EXPECT_EQ(read_all(out + "/English-repair-done-damaged.txt").find("use the repair"), std::string::npos);
}

// The layout host draws every scene in the language of index `lang` (as the
// host numbers them): one test per language, each in the time its language takes.
static void every_screen_fits(int lang)
{
	const char* d = getenv("DISPLAY");
	if (!d || !*d) GTEST_SKIP() << "needs a display (run under xvfb-run)";
	const std::string root = std::string(VANTOR_BINARY_DIR) + "/layout_test-" + std::to_string(getpid()) + "/";
	// a home folder deep enough that no path the screens show fits on a line:
	// each is cut or wrapped to its panel, wherever the build folder lies
	const std::string out = root + "out",
	                  home = root + "home/users of a shared machine/with home folders deep below the root of the disc/and one more";
	ASSERT_EQ(system(("rm -rf '" + root + "' && mkdir -p '" + out + "' '" + home + "' '" + root + "tmp' '" + root +
	                  "app' && cp '" VANTOR_BINARY_DIR "/layout_host' '" + root + "app/' && ln -s '" VANTOR_BINARY_DIR
	                  "/Resources' '" + root + "app/Resources'").c_str()),
	          0);
	ASSERT_EQ(system(("bash '" VANTOR_SOURCE_DIR "/tests/dvd/make_discs.sh' '" + root + "discs' '" VANTOR_BINARY_DIR
	                  "' >/dev/null 2>&1").c_str()),
	          0);
	const std::string run = "cd '" + root + "app' && HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" +
	                        root + "tmp' VANTOR_MOUNT_TABLE='" + root + "mounts' LAYOUT_DISC='" + root +
	                        "discs/out/disk_0' LANG=C timeout 280 ./layout_host '" + out + "' --only=" +
	                        std::to_string(lang) + " --lang=en --fps_test > '" + root + "stdout.txt' 2>&1";
	ASSERT_EQ(system(run.c_str()), 0) << read_all(root + "stdout.txt");

	const std::string faults = read_all(out + "/faults.txt");
	EXPECT_NE(faults.find("faults: 0\n"), std::string::npos) << faults;
	// every screen was drawn: a record with controls and text
	static const char* const scenes[] = {
		"demo-welcome", "demo-license", "demo-servers-downloading", "demo-servers-failed", "update-servers-failed", "update-servers-portal",
		"update-servers-no-server", "demo-destination", "demo-destination-no-beta", "update-disk-no-beta", "demo-install",
		"demo-install-error", "demo-install-moving", "demo-done", "update-welcome", "update-destination", "update-scan", "update-disk",
		"update-disk-short", "update-install", "update-install-waiting", "update-install-quiet", "update-install-unpacking", "update-install-unpacking-at-once", "update-install-long", "update-install-error-long", "update-done",
		"update-done-full", "update-done-full-names", "update-done-undelivered", "update-done-case", "disc-no-disc", "disc-welcome", "disc-menu",
		"disc-destination", "disc-scenery", "disc-install", "disc-change", "disc-change-other", "disc-done-errors", "disc-run-pick", "repair-pick", "repair-scan",
		"repair-confirm", "repair-confirm-files", "repair-install", "repair-done", "repair-done-damaged", "scenery-pick", "scenery-scan", "scenery-map", "scenery-install", "scenery-done-errors", "prefs",
		"prompt-overwrite", "prompt-delete", "prompt-cancel-demo", "prompt-stop-repair", "prompt-install-error", "prompt-disc-damaged",
		"alert", "alert-not-sent", "alert-wrong-copies", "alert-changed"};
	const char* const l = kLanguages[lang];
	for (const char* s : scenes) {
		const std::string rec = read_all(out + "/" + l + "-" + s + ".txt");
		EXPECT_NE(rec.find("control "), std::string::npos) << l << " " << s;
		EXPECT_NE(rec.find("text "), std::string::npos) << l << " " << s;
		// a long name or path is cut to one line, its end kept
		auto cut_to_its_end = [&](const std::string& end) {
			const size_t at = rec.find(end), start = rec.rfind('\n', at);
			ASSERT_NE(at, std::string::npos) << l << " " << s << ": " << end << "\n" << rec;
			EXPECT_NE(rec.substr(start, at - start).find(" ..."), std::string::npos) << l << " " << s << "\n" << rec;
		};
		const std::string scene = s;
		if (scene == "update-done-full-names") cut_to_its_end("_Director_2.obj\n");
		// a pick list of the copies: each by the end of its path
		if (scene == "update-destination" || scene.find("-pick") != std::string::npos)
			for (const char* copy : {"/Desktop/Vantor 9 Copy One/\n", "/Flight/Vantor 9 Copy Two/\n"}) cut_to_its_end(copy);
		// the step list: a name that wraps keeps a blank line to the next name
		std::istringstream in(rec);
		std::string line;
		float last_y = 1e9f;
		int last_call = -1;
		while (std::getline(in, line)) {
			std::istringstream f(line);
			std::string kind, word;
			float x0, y0, x1, y1;
			int owner, role, call;
			f >> kind >> x0 >> y0 >> x1 >> y1 >> word >> owner >> word >> role >> word >> call;
			if (kind != "text" || x0 < 28 || x0 > 34 || y0 < 250) continue;
			if (last_call >= 0 && call != last_call) {
				EXPECT_GE(last_y - y0, 15) << l << " " << s << ": " << line;
			}
			last_y = y0;
			last_call = call;
		}
	}
	words_read_well(out, l);
	if (!::testing::Test::HasFailure()) (void)system(("rm -rf '" + root + "'").c_str());	// a folder left is only litter
}

TEST(Layout, EveryScreenOfEveryFlowFitsInEnglish) { every_screen_fits(0); }
TEST(Layout, EveryScreenOfEveryFlowFitsInFrench) { every_screen_fits(1); }
TEST(Layout, EveryScreenOfEveryFlowFitsInGerman) { every_screen_fits(2); }
TEST(Layout, EveryScreenOfEveryFlowFitsInRussian) { every_screen_fits(3); }
TEST(Layout, EveryScreenOfEveryFlowFitsInItalian) { every_screen_fits(4); }
TEST(Layout, EveryScreenOfEveryFlowFitsInSpanish) { every_screen_fits(5); }

static BTN_layout_item control(float x0, float y0, float x1, float y1)
{
	return {1, "button", {x0, y0, x1, y1}, -1, layout_free, 0, {}};
}
static BTN_layout_item text(const char* s, float x0, float y0, float x1, float y1, int owner, int role, int call)
{
	return {0, s, {x0, y0, x1, y1}, owner, role, call, {}};
}

TEST(LayoutRecord, FaultsAReaderSees)
{
	// a clean frame: a caption inside its button, a label clear of its box, wrapped lines 10 apart
	std::vector<BTN_layout_item> ok = {control(100, 40, 200, 64), text("OK", 140, 46, 160, 56, 0, layout_inside, 1),
	                                   control(300, 40, 318, 58), text("Label", 240, 44, 295, 54, 2, layout_beside, 2),
	                                   text("line one", 20, 200, 300, 211, -1, layout_free, 3),
	                                   text("line two", 20, 190, 300, 202, -1, layout_free, 4)};
	EXPECT_TRUE(BTN_layout_faults(ok, 800, 600).empty());

	auto faults_of = [&](std::vector<BTN_layout_item> v) { return BTN_layout_faults(v, 800, 600); };
	auto has = [](const std::vector<std::string>& f, const char* what) {
		for (const std::string& s : f)
			if (s.find(what) != std::string::npos) return true;
		return false;
	};
	// a caption wider than its button
	EXPECT_TRUE(has(faults_of({control(100, 40, 200, 64), text("WIDE", 90, 46, 210, 56, 0, layout_inside, 1)}),
	                "leaves its button"));
	// a label one unit from its box
	EXPECT_TRUE(has(faults_of({control(300, 40, 318, 58), text("Label", 240, 44, 299, 54, 0, layout_beside, 1)}),
	                "touches its button"));
	// two controls on each other, a text on another control, texts on texts, a text off the window
	EXPECT_TRUE(has(faults_of({control(0, 0, 50, 20), control(40, 10, 90, 30)}), "overlaps"));
	EXPECT_TRUE(has(faults_of({control(0, 0, 50, 20), text("free", 10, 5, 30, 15, -1, layout_free, 1)}), "is on button"));
	EXPECT_TRUE(has(faults_of({text("a", 10, 10, 60, 20, -1, layout_free, 1), text("b", 50, 12, 90, 22, -1, layout_free, 2)}),
	                "is on text"));
	EXPECT_TRUE(has(faults_of({text("cut", -12, 10, 60, 20, -1, layout_free, 1)}), "leaves the window"));
	// a button across a panel's drawn edge; a button and text wholly inside it or below it are not
	const BTN_layout_item panel = {2, "panel", {1, 21, 419, 226}, -1, layout_free, 0, {}};
	EXPECT_TRUE(has(faults_of({panel, control(170, 6, 250, 30)}), "lies across the edge of panel"));
	EXPECT_TRUE(faults_of({panel, control(170, 40, 250, 64), text("in", 20, 100, 60, 110, -1, layout_free, 1),
	                       control(170, -20, 250, 4)})
	                .size() == 1);	// only the last leaves the window
	// wrapped lines of one block are a pitch apart, but their ink may not meet: a low line on the capital below
	BTN_layout_item up = text("part_18", 10, 10, 60, 21, -1, layout_free, 1), down = text("Next", 10, 0, 60, 11, -1, layout_free, 1);
	up.ink = {{20, 10, 20}, {21, 11, 20}};
	down.ink = {{19, 2, 10}, {20, 2, 10}};
	EXPECT_TRUE(has(faults_of({up, down}), "runs into"));
	down.ink[1].hi = 9;	// a row apart
	EXPECT_TRUE(faults_of({up, down}).empty());
	// text cut to its field by a scissor is not measured; lines of one call are laid out together
	EXPECT_TRUE(faults_of({control(0, 0, 50, 20), text("long field text", -5, 5, 400, 15, 0, layout_clipped, 1)}).empty());
	EXPECT_TRUE(faults_of({text("a", 10, 10, 60, 20, -1, layout_free, 1), text("b", 50, 12, 90, 22, -1, layout_free, 1)}).empty());
}

TEST(PromptLayout, ButtonsAreSizedToTheirCaptions)
{
	auto check = [](const float w[5], float left, float right, int rows) {
		select_alert_button b[5];
		select_alert_layout(w, left, right, b);
		const int answers[5] = {select_act, select_keep, select_act_dir, select_keep_dir, select_cancel};
		float low = 1e9f, high = -1e9f;
		for (int i = 0; i < 5; ++i) {
			EXPECT_EQ(b[i].answer, answers[i]);
			EXPECT_GE(b[i].width, w[i] + 21) << i;
			EXPECT_GE(b[i].x - b[i].width / 2, left) << i;
			EXPECT_LE(b[i].x + b[i].width / 2, right) << i;
			low = std::min(low, b[i].y);
			high = std::max(high, b[i].y);
			for (int j = 0; j < i; ++j) {
				bool apart = b[i].y != b[j].y || b[i].x - b[i].width / 2 >= b[j].x + b[j].width / 2 ||
				             b[j].x - b[j].width / 2 >= b[i].x + b[i].width / 2;
				EXPECT_TRUE(apart) << i << " on " << j;
			}
		}
		EXPECT_EQ((int)((high - low) / 25 + 1.5f), rows);
	};
	const float english[5] = {150, 120, 290, 260, 190};	// three columns fit: two rows
	check(english, 10, 740, 2);
	const float spanish[5] = {210, 190, 380, 360, 200};	// too wide: cancel gets a row of its own
	check(spanish, 10, 740, 3);
}
