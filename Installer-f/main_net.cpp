// The directory download: the server list from the maker's site, then the
// release's zipped directory file from a mirror, then reading it; one step
// per frame so the wizard keeps drawing.
#include "main_net.h"
#include "main_globals.h"
#include "main_status.h"
#include "main_wizard.h"
#include "utils_site.h"
#include "utils.h"
#include "http.h"
#include "io_utils.h"
#include "zip_utils.h"
#include "utils_records.h"
#include "UTL_alert.h"
#include "UTL_clock.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include <cmath>
#include <cstdlib>

static int waiting_to_retry() { return xtim_class::microsecs() < g_flow.net.retry_after; }

// The record, server and count of servers of a request on `slot`: the server
// list's is the site's alone, the directory file's any mirror's.
static grab_tries& tries_of(int slot) { return slot == http_slot_list ? g_flow.net.list_tries : g_flow.net.dir_tries; }
static int         server_of(int slot) { return slot == http_slot_list ? 0 : stg.sel_server; }
static int         servers_of(int slot) { return slot == http_slot_list ? 1 : stg.num_servers; }

// A failed request of `slot`, `a` what it came to, by the one rule of every
// download (grab_try_failed): a request that grew what it holds goes on at
// once; else it is asked again after the rule's pause (the directory file of
// the mirror it draws), or, once every server answered and failed it a few
// times, the check gives up naming the cause. No answer at all is waited out
// for as long as it takes. `cause`: the user's words for an answer that was
// no transfer failure (a page, an archive that would not open).
static void give_up(const std::string& cause);

static void note_failed(int slot, const grab_attempt& a, const std::string& cause)
{
	net_check_record& net = g_flow.net;
	const grab_verdict v = grab_try_failed(tries_of(slot), a, http.held(slot), servers_of(slot), pick_evenly, xtim.elapsed);
	net.no_floor[slot] = v.no_floor;
	net.slow_note = v.next == grab_next_resume && v.no_floor ? net_cause_text(v.attempt.transfer) : std::string();
	if (v.next == grab_next_resume) {
		if (grab_try_told(tries_of(slot).resumes))
			xer << "Server check: cut short after " << a.transfer.brought << " more bytes; going on from where it stopped.\n";
		return;
	}
	++net.failures;
	net.failure_cause = cause.empty() ? net_cause_text(v.attempt.transfer) : cause;
	if (v.next == grab_next_give_up) {
		http.log_repeated_errors();
		xer << "Server check: given up after " << net.failures << " failed " << (net.failures == 1 ? "try" : "tries") << ".\n";
		give_up(net.failure_cause);
		return;
	}
	if (slot == http_slot_directory) UTIL_choose_server(v.server);
	const int pause = (int)ceilf(v.pause);
	net.retry_after = xtim_class::microsecs() + (unsigned long long)pause * 1000000ULL;
	// the cause once, and again only when it changes: the tries go on for as long as it takes
	if (net.failure_cause != net.cause_logged) {
		net.cause_logged = net.failure_cause;
		xer << "Server check: " << net.failure_cause << " (" << net.failures << " failed in a row; the next try in " << pause
		    << " s)\n";
		xer.flush();
	}
}

static void judge(int slot, const grab_attempt& a);

void net_note_failure(int slot)
{
	const grab_attempt a = grab_attempt_of(http.failure(slot), server_of(slot));
	// no server it may ask answered: whether the way to them works, asking tells
	if (grab_try_waits(tries_of(slot), a, servers_of(slot)))
		judge(slot, a);
	else
		note_failed(slot, a, "");
}

// A web page that came whole on `slot` where its file should be.
static grab_attempt page_attempt(int slot)
{
	grab_attempt a;
	a.fault = grab_fault_page;
	a.why = failed_transfer;
	a.page = 1;
	a.server = server_of(slot);
	return a;
}

void net_note_page(int slot, int says)
{
	const grab_attempt a = grab_probe_judged(page_attempt(slot), says);
	const bool list = slot == http_slot_list;
	const std::string server = list ? std::string(net_site_host) : server_name[a.server];
	// the server's own page is said as what it is; the network's says what to do
	std::string cause;
	if (a.fault == grab_fault_server)
		cause = UTL_string_sub(list ? T("%1:server% sent a web page in place of the server list.")
		                            : T("%1:server% sent a web page in place of the directory file."),
		                       server);
	else
		cause = UTL_string_sub(list ? T("%1:server% answered with something that is not the server list: perhaps this "
		                                "network asks you to sign in first (open any web page in your browser).")
		                            : T("%1:server% answered with something that is not the directory file: perhaps "
		                                "this network asks you to sign in first (open any web page in your browser)."),
		                       server);
	note_failed(slot, a, cause);
}

// What came of a try on `slot` is counted once the probe's word on it came.
static void judge(int slot, const grab_attempt& a)
{
	g_flow.net.judging = slot;
	g_flow.net.judged_since = xtim.elapsed;
	g_flow.net.judged = a;
}

// A web page came whole on `slot` where its file should be: the server is
// asked whether it answers as it did before the page is counted.
static void judge_page(int slot) { judge(slot, page_attempt(slot)); }

// While a try is judged: true until the probe's word came and was counted.
static bool judging()
{
	net_check_record& net = g_flow.net;
	if (net.judging < 0) return false;
	const int slot = net.judging;
	const int server = slot == http_slot_list ? grab_probe_site : server_of(slot);
	// the other of the check's two slots: this one may hold a part of its file
	const int says = grab_probe(server, !net.judged.page, net.judged_since,
	                            slot == http_slot_list ? http_slot_directory : http_slot_list);
	if (says == grab_probe_pending) return true;
	net.judging = -1;
	if (net.judged.page)
		net_note_page(slot, says);	// said as what it is
	else
		note_failed(slot, grab_probe_judged(net.judged, says), "");
	return true;
}

// Asking again cannot mend it by itself: the screen says why, and Next asks afresh.
static void give_up(const std::string& cause)
{
	g_flow.net.gave_up_cause = cause;
	xer << "Server check: " << cause << "\n";
	xer.flush();
	UTIL_directory_give_up();
}

std::string net_release_note()
{
	if (!g_flow.net.no_beta) return "";
	return UTL_string_sub(T("No beta is offered now, so I am taking the current release, %1:release%."), install_name) + "\n\n";
}

// The next failure starts the pauses afresh.
static void forget_failures()
{
	net_check_record& net = g_flow.net;
	net.failures = 0;
	net.failure_cause.clear();
	net.retry_after = 0;
	net.cause_logged.clear();
	net.no_floor[0] = net.no_floor[1] = 0;
	net.slow_note.clear();
}

// A request was answered.
static void note_answer()
{
	net_check_record& net = g_flow.net;
	if (net.failures > 0) {
		xer << "Server check: answered after " << net.failures << " failed " << (net.failures == 1 ? "try" : "tries")
		    << ".\n";
		xer.flush();
	}
	forget_failures();
}

void net_directory_restart()
{
	net_check_record& net = g_flow.net;
	if (net.failures > 0) {
		http.log_repeated_errors();
		xer << "Server check: started again after " << net.failures << " failed " << (net.failures == 1 ? "try" : "tries")
		    << ".\n";
		xer.flush();
	}
	forget_failures();
	net.list_tries = grab_tries();
	net.dir_tries = grab_tries();
	net.gave_up_cause.clear();
	net.judging = -1;
	grab_probe_forget();	// what the site and the mirrors gave is asked again
	UTIL_directory_restart();
}

// Proxy settings changed (in Prefs) while a request ran or waited: it goes
// again at once, the new way.
static void follow_route()
{
	net_check_record& net = g_flow.net;
	std::string route = http.proxy_host + ":" + std::to_string(http.proxy_port);
	if (net.route_known && route == net.route_asked) return;
	if (net.route_known) {
		xer << "Server check: the proxy settings changed; asking again now.\n";
		for (int slot : {(int)http_slot_list, (int)http_slot_directory}) http.drop(slot);
		net.retry_after = 0;
		// what the tries came to was the old way's
		net.list_tries = grab_tries();
		net.dir_tries = grab_tries();
		net.judging = -1;
		grab_probe_forget();
	}
	net.route_known = true;
	net.route_asked = route;
}

int net_directory_percent(float* fraction)
{
	const http_progress p = http.progress(http_slot_directory);
	if (fraction) *fraction = 0;
	if (!p.running) return 0;
	if (p.length < 0) {
		if (fraction) *fraction = -0.01f;
		return -1;
	}
	int64_t got = p.received;
	int64_t len = p.length;
	if (len == 0 || got >= len) {
		if (fraction) *fraction = 1;
		return 100;
	}
	if (fraction) *fraction = (float)((double)got / (double)len);
	return (int)(got * 100 / len);
}

static void fetch_server_list()
{
	std::string local = UTIL_run_folder() + "serverlist9.txt";
	if (waiting_to_retry()) return;
	if (!http.busy(http_slot_list)) {
		grab_try_begins(g_flow.net.list_tries, 0, xtim.elapsed);
		http.set_floor(http_slot_list, !g_flow.net.no_floor[http_slot_list]);
	}
	int got = http.net_check(http_slot_list, net_site_host, "/serverlist9.txt", local, http_list_limit);
	if (got == http_running) return;
	if (got == http_failed && http.local_error(http_slot_list)) {
		// asking again cannot help: the temporary folder takes nothing
		grab_local_failure_alert(http.local_error(http_slot_list));
		UTIL_servers_clear();
		UTIL_directory_give_up();
		return;
	}
	if (got != http_complete) {
		net_note_failure(http_slot_list);
		return;
	}
	std::string address;
	int r = net_read_server_list(local, &address);
	if (r == net_list_not_a_list) {
		// a network that asks to sign in first answers every address with its own page
		judge_page(http_slot_list);
		return;
	}
	note_answer();
	g_flow.net.list_tries = grab_tries();
	grab_probe_given(grab_probe_site);
	if (r == net_list_bad_header) {
		UTIL_servers_forget();
		new_format(local);
		return;
	}
	if (r == net_list_newer_installer) {
		new_installer(address);
		return;
	}
	g_flow.net.dir_tries = grab_tries();
	// a list without a release or without mirrors cannot be installed from;
	// it is asked for again with Next
	if (r == net_list_no_release) {
		UTIL_servers_clear();
		give_up(UTL_string_sub(T("The server list of %1:site% names no release."), net_site_host));
		return;
	}
	if (stg.num_servers <= 0) {
		give_up(UTL_string_sub(T("The server list of %1:site% names no server."), net_site_host));
		return;
	}
	g_flow.net.no_beta = r == net_list_no_beta;
	if (g_flow.net.no_beta) xer << "The server list offers no beta: taking the current release, " << UTL_log_safe(install_name) << ".\n";
	UTIL_choose_server(UTIL_pick_server(stg.num_servers, -1, pick_towards_top));
}

static void fetch_directory()
{
	if (stg.num_servers <= 0) {
		UTIL_directory_give_up();
		return;
	}
	UTIL_choose_server(stg.sel_server);
	std::string zip = UTIL_run_folder() + "directory.txt.zip";
	int sel = stg.sel_server;
	if (waiting_to_retry()) return;
	if (!http.busy(http_slot_directory)) {
		grab_try_begins(g_flow.net.dir_tries, sel, xtim.elapsed);
		http.set_floor(http_slot_directory, !g_flow.net.no_floor[http_slot_directory]);
	}
	int r = http.net_check(http_slot_directory, server_name[sel], server_path[sel] + "directory.txt.zip", zip, http_directory_limit);
	if (r == http_running) return;
	if (r == http_failed && http.local_error(http_slot_directory)) {
		grab_local_failure_alert(http.local_error(http_slot_directory));
		UTIL_directory_give_up();
		return;
	}
	if (r != http_complete) {
		net_note_failure(http_slot_directory);
		return;
	}
	if (!zip_file_is_zip(zip) && grab_is_web_page(nullptr, zip)) {
		// a web page: the network's sign-in page, or the mirror's own; asking tells
		(void)delete_file(zip);	// one left goes with the run folder, and the next fetch replaces it
		judge_page(http_slot_directory);
		return;
	}
	note_answer();
	int err = UTIL_unpack_directory(zip);
	(void)delete_file(zip);	// one left goes with the run folder
	if (err == 0) {
		g_flow.net.dir_tries = grab_tries();
		grab_probe_given(sel);
		UTIL_directory_fetched();
		return;
	}
	std::string l1 = UTL_translate_string("The installer cannot extract a file.", 0);
	std::string l2 = UTL_string_sub(UTL_translate_string("Error: %1:message%.", 0), error_str(err));
	std::string l3 = UTL_string_sub(UTL_translate_string("Compressed File  %1:file%.", 0), zip);
	std::string l4 = UTL_string_sub(UTL_translate_string("Destination Path: %1:file%.", 0), UTIL_run_folder());
	xer << l1 << "\n" << l2 << "\n" << l3 << "\n" << l4 << "\n";
	// A damaged archive on one mirror must not stop the install: another is
	// asked, and the check gives up, with the error, only once every one sent such.
	grab_attempt a;
	a.fault = grab_fault_server;
	a.why = failed_extract;
	a.code = err;
	a.server = sel;
	note_failed(http_slot_directory, a, l1 + " " + l2);
	if (stg.stage == stage_failed) __MACIBM_alert(0, l1, l2, l3, l4, t_alert, __FILE__, __LINE__);
}

void UTL_download_directory()
{
	if (stg.stage == stage_failed) return;	// given up: the screen shows the error text
	follow_route();
	if (judging()) return;
	if (stg.num_servers == servers_unknown) {
		fetch_server_list();
		return;
	}
	if (stg.stage == stage_fetch) {
		fetch_directory();
		return;
	}
	if (stg.stage == stage_read) {
		// gone since it was fetched: fetch it again
		if (!directory_file_present(UTIL_run_directory_file())) {
			UTIL_directory_refetch();
			return;
		}
		std::string text = UTL_translate_string(
			"Scanning directory text file to see if you already have Vantor installed...", 0);
		UTIL_directory_read(UTIL_run_directory_file(), text);	// its result is stg.stage, which the screens read
	}
}

std::string net_cause_text(const http_failure& f)
{
	const bool proxy = !f.proxy.empty();
	// where the user can mend it: the proxy settings, or the connection itself
	const std::string set_proxy = " " + T("Please check the proxy settings under Prefs.");
	const std::string no_network =
		" " + T("This computer may not be connected to the internet, or it may need a proxy (Prefs).");
	switch (f.kind) {
	case http_failed_name:
		if (proxy) return UTL_string_sub(T("The name of the proxy %1:proxy% was not found."), f.proxy) + set_proxy;
		return UTL_string_sub(T("The name %1:server% was not found."), f.server) + no_network;
	case http_failed_refused:
		if (proxy) return UTL_string_sub(T("The proxy %1:proxy% refused the connection."), f.proxy) + set_proxy;
		return UTL_string_sub(T("%1:server% refused the connection."), f.server);
	case http_failed_no_route:
		if (proxy) return UTL_string_sub(T("I could not connect to the proxy %1:proxy%."), f.proxy) + set_proxy;
		return UTL_string_sub(T("I could not connect to %1:server%."), f.server) + no_network;
	case http_failed_status: {
		// the server's own words, only as far as they are plain and short
		std::string said = std::to_string(f.status);
		std::string reason;
		for (char c : f.reason)
			if (c >= ' ' && c < 127 && reason.size() < 40) reason += c;
		if (!reason.empty()) said += " " + reason;
		// a proxy that cannot reach the server says so with 500 ("Unable to
		// connect"), 502 or 504; any other answer it passed on is the server's
		if (proxy && (f.status == 500 || f.status == 502 || f.status == 504))
			return UTL_string_sub(T("The proxy %1:proxy% could not get an answer from %2:server%: %3:error%."), f.proxy,
			                      f.server, said);
		if (f.status >= 300 && f.status <= 399)
			return UTL_string_sub(T("%1:server% did not send the file but pointed elsewhere: %2:error%."), f.server, said);
		return UTL_string_sub(T("%1:server% answered with an error: %2:error%."), f.server, said);
	}
	case http_failed_cut:
		return UTL_string_sub(T("The connection to %1:server% was cut off before the answer was complete."), f.server);
	case http_failed_silent:
		return UTL_string_sub(f.answered ? T("%1:server% stopped sending.") : T("%1:server% stopped answering."), f.server);
	case http_failed_answer: return UTL_string_sub(T("%1:server% sent an answer I cannot read."), f.server);
	case http_failed_slow: return UTL_string_sub(T("%1:server% is sending very slowly."), f.server);
	default: return "";
	}
}

std::string net_slow_text() { return stg.stage == stage_fetch ? g_flow.net.slow_note : std::string(); }

int net_has_problem() { return stg.stage == stage_failed || (stg.stage == stage_fetch && g_flow.net.failures > 0); }

std::string net_problem_text()
{
	net_check_record& net = g_flow.net;
	if (!net_has_problem()) return "";
	std::string text = T("There was a problem reading information from the servers.");
	if (stg.stage == stage_failed)
		return text + "\n\n" + (net.gave_up_cause.empty() ? "" : net.gave_up_cause + "\n\n") + T("Click Next to try again.");
	if (!net.failure_cause.empty()) text += "\n\n" + net.failure_cause;
	unsigned long long now = xtim_class::microsecs();
	if (now < net.retry_after) {
		int seconds = (int)((net.retry_after - now + 999999) / 1000000);
		text += "\n\n" + UTL_string_sub(T("I will try again in %1:time%, or click Next to try again now."),
		                                time_str((float)seconds, UTL_case_accusative));
	} else {
		text += "\n\n" + T("I am trying again now.");
	}
	return text;
}
