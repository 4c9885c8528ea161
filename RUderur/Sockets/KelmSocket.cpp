/*
 * Implements the TCP half of the socket interface on non-blocking POSIX sockets. A socket is bound
 * and optionally listening when it is made, and Connect only starts a connection. GetStatus then
 * polls to finish a connect or to spot a waiting connection, which Accept takes. ReadData and
 * http_WriteData pass each failed errno through io_failed: a would-block error gives 0, an
 * end-of-connection error sets end_error and socket_closed, and anything else sets socket_error
 * with last_os_error. Host-name lookups run on detached threads and are shared through a map under
 * a mutex, so callers asking for the same name get one KelmLookup.
 */
#include "KelmSocket.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// 0, or the errno that leaves the socket blocking: one that would stop the
// window at its first read is failed instead.
static int make_non_blocking(int fd)
{
	int fl = fcntl(fd, F_GETFL, 0);
	// F_GETFL first so that setting O_NONBLOCK keeps the descriptor's other status flags.
	if (fl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0) return errno;
	return 0;
}

// The errors that mean "the connection is gone" rather than "something is broken".
static bool is_connection_end(int err)
{
	switch (err) {
	case ECONNABORTED: case ECONNREFUSED: case ECONNRESET: case EHOSTUNREACH:
	case ENETDOWN: case ENETRESET: case ENETUNREACH: case ETIMEDOUT:
		return true;
	}
	return false;
}

static bool is_would_block(int err)
{
	// EINTR is treated like EAGAIN: the call did nothing now, and the caller's next poll or read
	// tries again.
	return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

KelmSocket::KelmSocket(unsigned short port, bool listen_)
{
	status = socket_idle;
	last_os_error = end_error = 0;
	peer_released = local_released = listening = false;

	socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (socket_fd < 0) {
		set_error(errno);
		fprintf(stderr, "LINUX: NET: I could not even create the socket! Uh-oh!\n");
		return;
	}
	int one = 1;
	// A refused TCP_NODELAY is only printed; the socket is still bound and used.
	if (setsockopt(socket_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0)
		printf("-----------------------Could not set TCP_NODELAY on port %d-------------\n", port);

	sockaddr_in sa;
	memset(&sa, 0, sizeof(sa));
	sa.sin_family = AF_INET;
	sa.sin_port = htons(port);
	sa.sin_addr.s_addr = htonl(INADDR_ANY);
	if (bind(socket_fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
		set_error(errno);
		fprintf(stderr, "LINUX: NET: I could not even bind the socket! Uh-oh!\n");
		return;
	}
	if (int e = make_non_blocking(socket_fd)) {
		set_error(e);
		return;
	}

	if (listen_) {
		listening = true;
		// A backlog of 128 pending connections; a failure leaves the bound socket in socket_error.
		if (listen(socket_fd, 128) != 0) {
			set_error(errno);
			fprintf(stderr, "LINUX: NET: I could not start listening! Uh-oh!\n");
		}
	}
}

KelmSocket::KelmSocket(int fd)
{
	socket_fd = fd;
	status = socket_connected;
	last_os_error = end_error = 0;
	peer_released = local_released = listening = false;
	if (int e = make_non_blocking(fd)) set_error(e);
}

KelmSocket::~KelmSocket()
{
	if (socket_fd >= 0) {
		(void)shutdown(socket_fd, SHUT_RDWR);	// the socket goes: nothing left to send
		(void)close(socket_fd);	// as above
	}
}

int  KelmSocket::StartupNetworking(bool) { return 1; }
void KelmSocket::ShutdownNetworking(bool) {}

unsigned long KelmSocket::LookupAddress(const char* name)
{
	if (!name || !*name) return 0;
	in_addr a;
	// A dotted address needs no resolver; inet_pton already yields network byte order, as
	// LookupAddress promises.
	if (inet_pton(AF_INET, name, &a) == 1) return a.s_addr;

	addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* res = nullptr;
	if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 0;
	unsigned long out = 0;
	// Only the first IPv4 result is kept.
	for (addrinfo* r = res; r; r = r->ai_next)
		if (r->ai_family == AF_INET && r->ai_addr) {
			out = ((sockaddr_in*)r->ai_addr)->sin_addr.s_addr;
			break;
		}
	freeaddrinfo(res);
	return out;
}

// The names looked up in this run, and the lookups still running.
static std::mutex lookups_lock;
static std::map<std::string, std::shared_ptr<KelmLookup>> lookups;

std::shared_ptr<KelmLookup> KelmSocket::LookupStart(const char* name)
{
	// A null name is keyed as the empty string and fails at once below.
	std::string key = name ? name : "";
	std::lock_guard<std::mutex> hold(lookups_lock);
	std::shared_ptr<KelmLookup>& slot = lookups[key];
	// A pending or found slot is shared as it stands; a failed one is replaced by a new object, so
	// earlier holders keep seeing the old failure.
	if (slot && slot->state.load() != lookup_failed) return slot;
	slot = std::make_shared<KelmLookup>();
	in_addr a;
	if (key.empty()) {
		slot->state = lookup_failed;
		return slot;
	}
	if (inet_pton(AF_INET, key.c_str(), &a) == 1) {
		slot->address = a.s_addr;
		slot->state = lookup_found;
		return slot;
	}
	// The resolver may take seconds: never on the caller's thread. A thread
	// still waiting for it when the program ends is simply ended with it.
	try {
		// The thread holds its own shared_ptr, so the KelmLookup lives on even if the map slot is
		// replaced. It writes address before the state store, and readers load the state first.
		std::thread([key, l = slot] {
			l->address = LookupAddress(key.c_str());
			l->state.store(l->address ? lookup_found : lookup_failed);
		}).detach();
	} catch (const std::system_error&) {
		slot->state = lookup_failed;	// no thread to spare: this time the name is not found
	}
	return slot;
}

void KelmSocket::Connect(unsigned long address, unsigned short port)
{
	status = socket_connecting;
	sockaddr_in sa;
	memset(&sa, 0, sizeof(sa));
	sa.sin_family = AF_INET;
	sa.sin_port = htons(port);
	sa.sin_addr.s_addr = (in_addr_t)address;
	if (connect(socket_fd, (sockaddr*)&sa, sizeof(sa)) == 0) {
		status = socket_connected;
		return;
	}
	int err = errno;
	if (err == EINPROGRESS || err == EAGAIN || err == EINTR) return;	// finishes in the background
	fprintf(stderr, "LINUX: NET: Some sort of connect error! %d\n", err);
	set_error(err);
}

int KelmSocket::GetStatus()
{
	if (status == socket_idle && !listening) return status;
	// Polls an idle listener, or a non-listener that is connecting. A listener already at
	// socket_connecting is not polled again until Accept puts it back to idle.
	if (status == socket_idle || (status == socket_connecting && !listening)) {
		pollfd p;
		p.fd = socket_fd;
		p.events = listening ? POLLIN : (POLLOUT | POLLPRI);
		p.revents = 0;
		int r = poll(&p, 1, 0);
		// A zero result means nothing is ready yet, so the status stays as it was.
		if (r == 0 || (r < 0 && errno == EINTR)) return status;
		if (r < 0) {
			int err = errno;
			if (listening)
				fprintf(stderr, "LINUX: NET: Some sort of socket error! %d\n", err);
			else
				fprintf(stderr, "LINUX: NET: Some sort of socket error while connecting! %d (errno=%d sock=%d)\n", r, err, socket_fd);
			set_error(err);
			return status;
		}
		if (p.revents & POLLNVAL) {
			set_error(EBADF);
		} else if (listening) {
			if (p.revents & POLLIN) status = socket_connecting;
		} else if ((p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLPRI))) {
			status = socket_connected;
		} else {
			// the connect failed: keep why (refused, unreachable) for the caller's report
			int err = 0;
			socklen_t len = sizeof(err);
			// SO_ERROR holds the pending error, for example ECONNREFUSED; if getsockopt fails,
			// end_error keeps its old value.
			if (getsockopt(socket_fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0) end_error = err;
			status = socket_closed;
		}
	}
	return status;
}

long KelmSocket::io_failed(int err, const char* what)
{
	if (is_would_block(err)) return 0;
	if (is_connection_end(err)) {
		end_error = err;
		status = socket_closed;
		return -1;
	}
	fprintf(stderr, "LINUX: NET: Some sort of error while %s! %d\n", what, err);
	set_error(err);
	return -1;
}

long KelmSocket::ReadData(void* buffer, long size)
{
	if (status == socket_closed || status == socket_error) return -1;
	ssize_t n = recv(socket_fd, buffer, (size_t)size, 0);
	if (n > 0) return (long)n;
	// recv returns 0 for a zero-size buffer too, so only a positive size counts as the peer's end.
	// After the peer half-closes, reads give 0 until Release, then -1 with socket_closed.
	if (n == 0 && size > 0) {
		peer_released = true;
		if (!local_released) return 0;
		status = socket_closed;
		return -1;
	}
	if (n == 0) return 0;
	return io_failed(errno, "recving");
}

long KelmSocket::http_WriteData(const void* data, long length)
{
	if (status == socket_closed || status == socket_error) return -1;
	// MSG_NOSIGNAL makes a broken pipe an EPIPE errno instead of SIGPIPE. EPIPE is not in
	// is_connection_end, so io_failed turns it into socket_error.
	ssize_t n = send(socket_fd, data, (size_t)length, MSG_NOSIGNAL);
	if (n >= 0) return (long)n;
	return io_failed(errno, "sending");
}

int KelmSocket::Disconnect()
{
	int r = shutdown(socket_fd, SHUT_RDWR);
	// The socket is marked closed whatever shutdown returned.
	status = socket_closed;
	return r;
}

int KelmSocket::Release()
{
	// Marked released even when shutdown fails, so ReadData's end-of-stream handling still closes.
	local_released = true;
	if (shutdown(socket_fd, SHUT_WR) != 0) {
		int err = errno;
		set_error(err);
		return err;
	}
	return 1;
}

KelmSocket* KelmSocket::Accept()
{
	// Idle is set first, so an empty or failed accept also returns the listener to polling in
	// GetStatus.
	status = socket_idle;
	int fd = accept4(socket_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
	if (fd < 0) return nullptr;
	return new KelmSocket(fd);
}

int KelmSocket::GetAddresses(ConnectionData* out)
{
	*out = ConnectionData{};
	sockaddr_in peer, self;
	socklen_t peer_len = sizeof(peer), self_len = sizeof(self);
	memset(&peer, 0, sizeof(peer));
	memset(&self, 0, sizeof(self));
	// On failure the zeroed record from above is what the caller gets.
	if (getpeername(socket_fd, (sockaddr*)&peer, &peer_len) != 0) return errno;	// ENOTCONN: no peer (yet or any more)
	if (getsockname(socket_fd, (sockaddr*)&self, &self_len) != 0) return errno;
	out->remote_address = peer.sin_addr.s_addr;
	out->remote_port = ntohs(peer.sin_port);
	// Local address in host order and remote in network order, as ConnectionData's fields say.
	out->local_address = ntohl(self.sin_addr.s_addr);
	out->local_port = ntohs(self.sin_port);
	return 0;
}

int printf_null(char*, ...) { return 0; }
