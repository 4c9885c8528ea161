// The real program in a real window: start-up log, frames, and the close box.
#include <gtest/gtest.h>
#include "../support/program_env.h"
#include "../support/x_window.h"
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
// after the test framework: Xlib defines None, Bool and Status as macros
#include <X11/Xatom.h>
#include <X11/Xlib.h>

static const char* title = "Vantor Installer";

// Another test's window can vanish between listing and asking: Xlib's default
// handler would end this process and leave the program holding CTest's pipe.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct Program : ::testing::Test {
	pid_t pid = -1;
	Display* dpy = nullptr;
	std::string dir;	// a copy of the program runs here, and writes its log here
	void SetUp() override
	{
		const char* d = getenv("DISPLAY");
		if (!d || !*d) GTEST_SKIP() << "no display";
		dpy = XOpenDisplay(nullptr);
		ASSERT_NE(dpy, nullptr);
		XSetErrorHandler(ignore_x_error);
		dir = std::string(VANTOR_BINARY_DIR) + "/shell_test_tmp/program-" + std::to_string(getpid());
		const std::string bin = VANTOR_BINARY_DIR;
		ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/home' '" + dir + "/config' && cp '" + bin +
		                  "/vantor-installer' '" + dir + "/' && ln -s '" + bin + "/Resources' '" + dir + "/Resources'").c_str()),
		          0);
	}
	void TearDown() override
	{
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		if (dpy) XCloseDisplay(dpy);
		if (!dir.empty() && !HasFailure()) system(("rm -rf '" + dir + "'").c_str());
	}
	void start(std::vector<std::string> args)
	{
		std::string exe = dir + "/vantor-installer";
		pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);	// never outlive a test that died
			const int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (err >= 0) dup2(err, 2);
			// its desktop and preferences folders in the scratch folder, not in the home of whoever runs the tests
			setenv("HOME", (dir + "/home").c_str(), 1);
			setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
			std::vector<char*> argv{(char*)exe.c_str()};
			for (auto& a : args) argv.push_back((char*)a.c_str());
			argv.push_back(nullptr);
			TS_program_env();
			execv(exe.c_str(), argv.data());
			_exit(127);
		}
	}
	// The process that made a window, from the property the window library sets.
	long window_pid(Window w)
	{
		Atom type;
		int format;
		unsigned long n = 0, after = 0;
		unsigned char* data = nullptr;
		long pid_of = -1;
		if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
		                       &format, &n, &after, &data) == Success && data && n == 1)
			pid_of = *(long*)data;
		if (data) XFree(data);
		return pid_of;
	}
	// Our program's top-level window with the installer's title (other tests
	// may run copies of their own); 0 when it does not come.
	Window find_window(int seconds)
	{
		auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(x_bound(seconds));
		while (std::chrono::steady_clock::now() < until) {
			Window root_ret, parent, *kids = nullptr;
			unsigned n = 0;
			if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &kids, &n)) {
				for (unsigned i = 0; i < n; ++i) {
					char* name = nullptr;
					if (XFetchName(dpy, kids[i], &name) && name) {
						bool hit = std::string(name) == title && window_pid(kids[i]) == pid;
						XFree(name);
						if (hit) {
							Window w = kids[i];
							XFree(kids);
							return w;
						}
					}
				}
				if (kids) XFree(kids);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return 0;
	}
	void close_window(Window w)
	{
		XEvent ev = {};
		ev.xclient.type = ClientMessage;
		ev.xclient.window = w;
		ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
		ev.xclient.format = 32;
		ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
		ev.xclient.data.l[1] = CurrentTime;
		XSendEvent(dpy, w, False, NoEventMask, &ev);
		XFlush(dpy);
	}
	// Exit status, or -1 when the program is still running after the wait.
	int wait_exit(int seconds)
	{
		for (int i = 0; i < x_bound(seconds) * 10; ++i) {
			int st = 0;
			if (waitpid(pid, &st, WNOHANG) == pid) {
				pid = -1;
				return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return -1;
	}
	std::string read_log()
	{
		std::ifstream in(dir + "/Vantor Installer Log.txt");
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
};

TEST_F(Program, ClosingTheWindowOrSignallingEndsTheRunCleanly)
{
	start({"--fps_test", "--lang=en", "--no_vbos", "--no_glsl", "--no_fbos"});
	Window w = find_window(20);
	ASSERT_NE(w, 0u) << "no window titled " << title;
	XWindowAttributes a;
	ASSERT_TRUE(XGetWindowAttributes(dpy, w, &a));
	EXPECT_EQ(a.width, 800);
	EXPECT_EQ(a.height, 600);
	// its frames run: the first screen has come
	const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(x_window_wait);
	while (read_log().find("Wizard screen: Welcome\n") == std::string::npos && std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_NE(read_log().find("Wizard screen: Welcome\n"), std::string::npos) << read_log();
	EXPECT_EQ(wait_exit(0), -1) << "ended before it was closed";
	close_window(w);
	EXPECT_EQ(wait_exit(20), 0);

	const std::string log = read_log();
	EXPECT_EQ(log.rfind("Installer log.txt for Vantor Web Demo Installer 2.05r2 compiled on ", 0), 0u);
	for (const char* line : {"OpenGL Vendor    : ", "OpenGL Render    : ", "OpenGL Version   : ",
	                         "max tex units    : ", "max texture size : ", "threaded_avail   : 0\n",
	                         "vbo_avail        : 0\n", "pbo_avail        : 0\n", "glsl_avail       : 0",
	                         "framebuf_avail   : 0\n", "AGL_DEPTH_SIZE   : "})
		EXPECT_NE(log.find(line), std::string::npos) << line;

	EXPECT_NE(log.find("os_dir_this_app\t\t=" + dir + "/\n"), std::string::npos);
	EXPECT_NE(log.find("os_dir_desktop\t\t=" + dir + "/home/"), std::string::npos) << log;
	EXPECT_NE(log.find("os_dir_prefs\t\t\t=" + dir + "/config/"), std::string::npos) << log;
	EXPECT_EQ(log.find("WARNING: we are missing the texture"), std::string::npos);

	// A termination signal is the quit command too.
	start({"--fps_test", "--lang=en"});
	ASSERT_NE(find_window(20), 0u);
	kill(pid, SIGTERM);
	EXPECT_EQ(wait_exit(20), 0);
	EXPECT_NE(read_log().find("vbo_avail        : 1\n"), std::string::npos);
}

static std::string slurp(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// A pipe, a link or a folder where the log goes: the program comes up all the
// same, waits on nothing and writes nothing through it, and keeps its log
// beside its preferences, saying so there and on its error output.
TEST_F(Program, ALogNameHeldByAPipeALinkOrAFolderIsLeftAsItIs)
{
	const std::string log = dir + "/Vantor Installer Log.txt", prefs = dir + "/prefs/", outside = dir + "/outside.txt";
	const struct {
		const char* make;	// "@" the log's name, "$" a file of the user's
		const char* kind;	// test(1)'s flag for what stays there
		const char* why;
	} shapes[] = {{"mkfifo '@'", "-p", "A pipe or a device stands there; I left it as it is."},
	              {"ln -s '$' '@'", "-L", "A link stands there; I did not write through it."},
	              {"mkdir '@'", "-d", "A folder stands there; I left it as it is."}};
	setenv("VANTOR_PREFS_FOLDER", prefs.c_str(), 1);
	for (const auto& shape : shapes) {
		std::string make = shape.make;
		make.replace(make.find('@'), 1, log);
		if (make.find('$') != std::string::npos) make.replace(make.find('$'), 1, outside);
		ASSERT_EQ(system(("rm -rf '" + log + "' '" + prefs + "' && printf 'mine\\n' > '" + outside + "' && " + make).c_str()), 0);
		start({"--fps_test", "--lang=en"});
		Window w = find_window(20);
		ASSERT_NE(w, 0u) << shape.make << ": no window";
		const std::string moved = prefs + "Vantor Installer Log.txt";
		const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(x_window_wait);
		while (slurp(moved).find("Wizard screen: Welcome\n") == std::string::npos && std::chrono::steady_clock::now() < until)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		close_window(w);
		EXPECT_EQ(wait_exit(20), 0) << shape.make;
		const std::string text = slurp(moved);
		EXPECT_EQ(text.rfind("Installer log.txt for Vantor Web Demo Installer", 0), 0u) << shape.make << text;
		EXPECT_NE(text.find("Wizard screen: Welcome\n"), std::string::npos) << shape.make;
		const std::string said = "The log cannot be written at " + log + ": " + shape.why + " The log is at " + moved + " instead.";
		EXPECT_NE(text.find(said + "\n"), std::string::npos) << shape.make << text;
		EXPECT_NE(slurp(dir + "/stderr.txt").find("Vantor Installer: " + said + "\n"), std::string::npos) << shape.make;
		// the alert, as a test run logs it
		EXPECT_NE(text.find("I could not write my log at:\n" + log + "\n" + shape.why + "\nThe log is at " + moved + " instead.\n"),
		          std::string::npos) << shape.make;
		EXPECT_EQ(system(("test " + std::string(shape.kind) + " '" + log + "'").c_str()), 0) << shape.make << ": it stays";
		EXPECT_EQ(slurp(outside), "mine\n") << shape.make;
	}
	unsetenv("VANTOR_PREFS_FOLDER");
}
