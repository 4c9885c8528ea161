// Asking a server whether it answers as it did (utils_transfer.h): after a
// web page came where a file should be, one request for what the server gave
// well in this run tells the network's page from the server's own.
#include "utils_transfer.h"
#include "utils.h"
#include "utils_site.h"
#include "http.h"
#include "io_utils.h"
#include "zip_utils.h"
#include "UTL_clock.h"
#include "UTL_log.h"
#include <cctype>

// What a probe asks: a mirror's directory file (its index), the site's
// server list, or a name the site has no file of.
enum { target_list = server_slots, target_absent, target_count };

// The body of an answer that is no file of the site's: a site says it lacks
// it, a network that answers every request with its page sends that page.
static const char* const absent_path = "/serverlist9.txt.none";

static struct {
	unsigned given = 0;		// mirrors that gave the directory file whole, a bit each
	bool     list_given = false;
	int      target = -1;	// the probe under way, -1 none
	int      slot = -1;
	float    at[target_count] = {};	// when each target's last probe ended
	int      says[target_count] = {};	// and what it came to (grab_probe_pending: never asked)
} probe;

bool grab_is_web_page(const std::string* body, const std::string& path)
{
	std::string head = body ? body->substr(0, 512) : std::string();
	if (!body) {
		char buf[512];
		archive_file f;
		const int64_t got = f.open(path) ? 0 : f.read_at(buf, sizeof(buf), 0);
		if (got > 0) head.assign(buf, (size_t)got);
	}
	if (zip_bytes_are_zip(head)) return false;
	size_t at = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;	// a byte-order mark
	while (at < head.size() && isspace((unsigned char)head[at])) ++at;
	return at < head.size() && head[at] == '<';
}

grab_attempt grab_probe_judged(grab_attempt a, int says)
{
	if (a.page)
		a.fault = says == grab_probe_answers ? grab_fault_server : grab_fault_page;
	else
		a.witnessed = says == grab_probe_answers;
	return a;
}

void grab_probe_given(int server)
{
	if (server == grab_probe_site)
		probe.list_given = true;
	else if (server >= 0 && server < server_slots)
		probe.given |= 1u << server;
}

// The probe under way is over: its slot is as it was.
static void probe_ended()
{
	if (probe.slot >= 0) http.set_told(probe.slot, true);
	probe.target = probe.slot = -1;
}

void grab_probe_cancel()
{
	if (probe.target >= 0) http.drop(probe.slot);
	probe_ended();
}

void grab_probe_forget()
{
	grab_probe_cancel();
	probe.given = 0;
	probe.list_given = false;
	for (int k = 0; k < target_count; ++k) probe.says[k] = grab_probe_pending;
}

static bool given(int server) { return server >= 0 && server < server_slots && (probe.given & (1u << server)); }

// What is asked of `server`, or of another (`other`).
static int target_of(int server, bool other)
{
	if (server == grab_probe_site) return probe.list_given ? target_list : target_absent;
	if (!other && given(server)) return server;
	// of a silence every mirror the transfer may ask was asked just now, and
	// none answered: the site, which stands apart from them, is the witness
	if (other && probe.list_given) return target_list;
	for (int k = 0; k < server_slots; ++k)
		if (k != server && given(k)) return k;
	if (probe.list_given) return target_list;
	// nothing is known given (no check of the servers came first): a mirror's directory file all the same
	for (int k = 0; other && k < stg.num_servers && k < server_slots; ++k)
		if (k != server) return k;
	return server >= 0 && server < server_slots ? server : target_absent;
}

// One step of the probe under way: pending while it runs, else what it came to.
static int probe_step()
{
	const int k = probe.target;
	const std::string host = k < server_slots ? server_name[k] : std::string(net_site_host);
	const std::string path = k < server_slots ? server_path[k] + "directory.txt.zip" : k == target_list ? "/serverlist9.txt" : absent_path;
	const std::string local = UTIL_run_folder() + "probe";
	const int r = http.net_check(probe.slot, host, path, local, k < server_slots ? http_directory_limit : http_list_limit,
	                             http_list_limit);
	if (r == http_running) return grab_probe_pending;
	int says;
	if (r == http_complete) {
		std::string body;
		const bool in_memory = http.take_body(probe.slot, body);
		says = grab_is_web_page(in_memory ? &body : nullptr, local) ? grab_probe_page : grab_probe_answers;
		if (!in_memory) (void)delete_file(local);	// one left goes with the run folder
	} else {
		// an error of its own, even a "no such file", is the server answering;
		// a failure here on this computer tells nothing of the network
		const grab_attempt a = grab_attempt_of(http.failure(probe.slot), -1);
		says = http.local_error(probe.slot) || a.fault == grab_fault_network ? grab_probe_no_answer : grab_probe_answers;
	}
	xer << "Asked " << UTL_log_safe(host + path) << " whether it answers as it did: "
	    << (says == grab_probe_answers ? "it does" : says == grab_probe_page ? "a web page again" : "no answer") << ".\n";
	probe.at[k] = xtim.elapsed;
	probe.says[k] = says;
	probe_ended();
	return says;
}

int grab_probe(int server, bool other, float since, int slot)
{
	const int k = target_of(server, other);
	if (probe.says[k] != grab_probe_pending && probe.at[k] >= since && probe.target != k) return probe.says[k];
	if (probe.target < 0) {
		probe.target = k;
		probe.slot = slot;
		http.set_told(slot, false);	// a server that lacks it says so: that is its answer, told below
	}
	const int running = probe.target;
	const int says = probe_step();
	return running == k ? says : grab_probe_pending;
}
