// The network, through Boost.Beast: the host's HTTP for the guest's page and
// WebSocket for the game on one port, and the desktop guest's WebSocket.
// Only this file sees Beast (it compiles slowly); everything it decides is in
// the plain code beside it.
#include <future>
#include <mutex>

#include "platform/net/guest_client.h"
#include "platform/net/host_server.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/net/guest_page.h"
#include "platform/net/guest_rules.h"
#include "platform/net/token.h"

namespace quorvalent::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// From the connection to a seated guest: the page's request, the upgrade
// and the hello, all within this.
constexpr auto kHandshakeLimit = std::chrono::seconds(5);
// A seated guest sends a ping every few seconds; silence this long ends it.
constexpr auto kIdleLimit = std::chrono::seconds(30);
// Connections not yet seated (the page's requests among them) at once.
constexpr int kMostWaiting = 8;
// A guest's messages of every kind: past this it is cut off.
constexpr int kMessagesPerSecond = 100;
// How many messages RateCap is given as its burst, beside the rate per second.
constexpr int kMessageBurst = 100;
// A request whose header is longer fails to parse, and onRequest() then ends the connection.
constexpr std::size_t kLargestRequestHeader = 4096;
// Pings that come while this many pongs wait get no answer, so a guest that sends but does not
// read cannot make the queue grow.
constexpr std::size_t kMostPongsWaiting = 4;
// Watchers seated at once; each costs the host a copy of what it sends.
constexpr int kMostWatchers = 8;
// At the end, what is left goes out within this, or not at all.
constexpr auto kLastWords = std::chrono::seconds(2);

class Server;

// One guest's line, from its first byte to its close. A direct connection goes from kRequest
// through the upgrade to kHello; a relay's line starts at kHello. A valid hello seats it, after
// which reading and writing run side by side until refuse(), finishUp() or abort() ends it. Its
// handlers run on the server's io_ thread, so the fields need no lock, and each pending operation
// holds a shared_ptr that keeps the object alive.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Server& server, tcp::socket socket);
  // A line to a relay, open and waiting for the guest the relay pairs it with.
  Connection(Server& server, websocket::stream<beast::tcp_stream> relayed);
  void start();
  void awaitGuest();
  // Sends what the guest has not had, if nothing is on its way.
  void pump();
  // The host is ending: what is left goes out, then the connection closes.
  void finishUp();
  // Ends at once, for a reason.
  void abort();
  // Ends the line with a close frame that carries the reason; a desktop guest gets that text from
  // ended().
  void refuse(std::string_view reason);

 private:
  // The stage only moves forward. kLeaving still finishes its writes, while kDone means the socket
  // is closed and late handlers must do nothing.
  enum class Stage { kRequest, kHello, kSeated, kLeaving, kDone };

  void onRequest(beast::error_code ec);
  void servePage(const http::request<http::empty_body>& request);
  void onAccepted(beast::error_code ec);
  void onHello(beast::error_code ec);
  void readNext();
  void onMessage(beast::error_code ec);
  void onWritten(beast::error_code ec);
  void armDeadline(Clock::duration limit);
  void done();
  int64_t nowMs() const;

  Server& server_;
  beast::tcp_stream stream_;
  // Empty until the upgrade, when stream_ is moved into it; from then on the socket must be
  // reached through ws_.
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  // A member because the asynchronous write reads from it until it completes.
  http::response<http::string_body> response_;
  asio::steady_timer deadline_;
  Stage stage_ = Stage::kRequest;
  // The stage abort() came from, which done() needs to tell a relay's line lost while waiting from
  // one that had its guest.
  Stage stage_before_done_ = Stage::kRequest;
  bool waiting_ = true;  // counted among the connections not yet seated
  bool slot_ = false;    // a line to a relay, ours
  Seats::Admitted seat_{};
  bool seated_ = false;
  // Starts at zero, so a newly seated guest is sent every tile and screen kind published so far.
  HostShare::Cursor cursor_;
  // While a data write is under way its front is the message being written: it must neither move
  // nor be removed until onWritten().
  std::deque<Bytes> outbox_;
  std::deque<Bytes> pongs_;
  // Also set when the close starts and never cleared after that, so pump() cannot write behind the
  // close frame.
  bool writing_ = false;
  bool quiet_ = false;  // refused: nothing more is sent before the close
  // Going away is the reason when the host ends; refuse() puts its own in place.
  websocket::close_reason closing_{websocket::close_code::going_away};
  GuestHands hands_;
  RateCap messages_{kMessagesPerSecond, kMessageBurst};
  std::vector<GuestPress> presses_;
};

// Owns the network thread and every connection. Either it listens on a port or it keeps lines open
// to a relay; both ways lead to the same Connection code. Once thread_ runs, its state is touched
// on that thread only, and other threads reach it by posting to io_. The share and the keys are
// held by reference and must outlive it.
class Server final : public GuestHost {
 public:
  Server(HostShare& share, GuestKeys& keys, const Token& seat, const Token& watch)
      : share_(share),
        keys_(keys),
        seats_(seat, watch, kMostWatchers),
        seatToken_(seat),
        watchToken_(watch) {}
  ~Server() override;

  bool listen(const HostSettings& settings, std::string& error);
  std::string joinLink() const override {
    return link_ + "/#" + room_ + "join=" + tokenText(seatToken_);
  }
  std::string watchLink() const override {
    return link_ + "/#" + room_ + "watch=" + tokenText(watchToken_);
  }
  // A relay's line took its guest, or was lost before one came.
  void slotTaken();
  void slotLost();
  bool loopbackOnly() const override { return loopbackOnly_; }
  uint16_t port() const override { return port_; }

  asio::io_context& io() { return io_; }
  HostShare& share() { return share_; }
  GuestKeys& keys() { return keys_; }
  Seats& seats() { return seats_; }
  Clock::time_point start() const { return start_; }
  bool ending() const { return ending_; }
  int& waiting() { return waiting_; }
  // A seated player's earlier connection, replaced by its reconnect.
  void endPlayer(uint64_t id);
  void remember(const std::shared_ptr<Connection>& connection, uint64_t id);
  void forget(Connection* connection);

 private:
  void accept();
  bool openRelay(const HostSettings& settings, std::string& error);
  // Opens a line to the relay for the next guest; retries after a while
  // when the relay cannot be reached.
  void openSlot();
  void pumpAll();
  std::string linkAddress(const tcp::endpoint& bound);

  HostShare& share_;
  GuestKeys& keys_;
  Seats seats_;
  Token seatToken_;
  Token watchToken_;
  // Declared before the acceptor, the timers and the connections, which are built on it and so
  // must be destroyed before it.
  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  asio::steady_timer lastWords_{io_};
  std::thread thread_;
  // True while a pumpAll() is posted and has not begun, so many publishes in a row cost one post.
  std::atomic<bool> pumpPosted_{false};
  std::vector<std::shared_ptr<Connection>> connections_;
  // The pointers are only compared, not followed; forget() removes them before the connection
  // goes.
  std::vector<std::pair<Connection*, uint64_t>> seated_;
  // Accepted connections that have no seat yet. Each gives its place back once, in onHello() or in
  // done(), and its own waiting_ flag says whether it still has to.
  int waiting_ = 0;
  // Set on the network thread, where the handlers check it before they start new work.
  bool ending_ = false;
  std::string link_;
  std::string room_;  // "room=TOKEN&" through a relay
  HostSettings relay_;
  Token roomToken_{};
  // Timers of relay lines waiting to be reopened, kept here so that the destructor can cancel
  // them; one left running would keep io_.run() from returning.
  std::vector<std::shared_ptr<asio::steady_timer>> retries_;
  bool loopbackOnly_ = false;
  uint16_t port_ = 0;
  Clock::time_point start_ = Clock::now();
};

// --- the connection ---

Connection::Connection(Server& server, tcp::socket socket)
    : server_(server), stream_(std::move(socket)), deadline_(server.io()) {}

// Already upgraded, so stream_ stays unused and the options onRequest() sets after an upgrade are
// set here. It does not count against kMostWaiting, since the host opened it itself.
Connection::Connection(Server& server, websocket::stream<beast::tcp_stream> relayed)
    : server_(server), stream_(server.io()), deadline_(server.io()), waiting_(false), slot_(true) {
  ws_.emplace(std::move(relayed));
  ws_->read_message_max(kLargestGuestMessage);
  ws_->binary(true);
  ws_->auto_fragment(false);
}

void Connection::awaitGuest() {
  // No time limit until a guest comes: then its hello has the usual one.
  stage_ = Stage::kHello;
  buffer_.clear();
  ws_->async_read(
      buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) { self->onHello(e); });
}

int64_t Connection::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - server_.start())
      .count();
}

// Setting a new expiry cancels the wait before it, whose handler then gets an error and does
// nothing. Each call therefore replaces the earlier limit instead of adding a second.
void Connection::armDeadline(Clock::duration limit) {
  deadline_.expires_after(limit);
  deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->abort();
  });
}

void Connection::start() {
  // Not renewed by the steps between, so a guest that sends its bytes slowly gains no time;
  // onHello() replaces it with the idle limit.
  armDeadline(kHandshakeLimit);
  parser_.emplace();
  parser_->header_limit(kLargestRequestHeader);
  // The parser allows no body, as neither the page's request nor an upgrade needs one.
  parser_->body_limit(0);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRequest(ec); });
}

void Connection::onRequest(beast::error_code ec) {
  // The deadline may have ended the connection while this handler was already queued, so the stage
  // is checked along with the error.
  if (ec || stage_ == Stage::kDone) return abort();
  const http::request<http::empty_body>& request = parser_->get();
  if (!websocket::is_upgrade(request)) return servePage(request);
  // One port serves both: a request without an upgrade has gone to servePage() by now, and this
  // one becomes the game's line.
  ws_.emplace(std::move(stream_));
  ws_->read_message_max(kLargestGuestMessage);
  ws_->binary(true);
  ws_->auto_fragment(false);
  ws_->async_accept(request,
                    [self = shared_from_this()](beast::error_code e) { self->onAccepted(e); });
}

// Answers one request and closes. The connection counts as waiting until then, so page loads share
// the kMostWaiting places with guests about to join.
void Connection::servePage(const http::request<http::empty_body>& request) {
  const PageAnswer answer =
      answerPageRequest({request.method_string().data(), request.method_string().size()},
                        {request.target().data(), request.target().size()});
  response_.version(request.version());
  response_.keep_alive(false);
  response_.result(static_cast<http::status>(answer.status));
  if (answer.status == 405) response_.set(http::field::allow, "GET, HEAD");
  if (answer.status == 200) {
    response_.set(http::field::content_type, std::string(answer.type));
    // A HEAD request gets the status and headers without the body.
    if (request.method() != http::verb::head) response_.body() = std::string(answer.body);
  }
  for (const auto& [name, value] : kPageHeaders) {
    response_.set(std::string(name), std::string(value));
  }
  response_.prepare_payload();
  http::async_write(stream_, response_,
                    [self = shared_from_this()](beast::error_code, std::size_t) {
                      beast::error_code ignored;
                      // Ends the sending side first, so that the browser sees the end of the
                      // answer before abort() closes the socket.
                      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                      self->abort();
                    });
}

void Connection::onAccepted(beast::error_code ec) {
  if (ec || stage_ == Stage::kDone) return abort();
  stage_ = Stage::kHello;
  buffer_.clear();
  ws_->async_read(
      buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) { self->onHello(e); });
}

void Connection::refuse(std::string_view reason) {
  if (stage_ == Stage::kDone) return;
  // Before the WebSocket is up there is no close frame to carry a reason, so the socket is just
  // closed.
  if (!ws_ || stage_ == Stage::kRequest) return abort();
  closing_ = websocket::close_reason(websocket::close_code::policy_error);
  closing_.reason = std::string(reason);
  stage_ = Stage::kLeaving;
  // This is where refuse() differs from finishUp(): pump() collects nothing more, and the guest
  // gets only the close.
  quiet_ = true;
  // What is being written finishes; nothing else goes.
  outbox_.erase(outbox_.begin() + (writing_ && !outbox_.empty() ? 1 : 0), outbox_.end());
  pongs_.clear();
  pump();
}

// Seats the guest or refuses it. The order matters: a relay's line is replaced first, whatever the
// hello holds, then the token is checked, and only an admitted guest is entered in the server's
// lists and starts to read.
void Connection::onHello(beast::error_code ec) {
  if (ec || stage_ != Stage::kHello) return abort();
  if (slot_) {
    // This line has its guest: the relay gets another for the next.
    server_.slotTaken();
  }
  const auto data = buffer_.cdata();
  const auto message = decodeGuestMessage({static_cast<const uint8_t*>(data.data()), data.size()});
  const Hello* hello = message ? std::get_if<Hello>(&*message) : nullptr;
  if (!hello) return refuse("the first message must be a hello");
  // Drawn before the token is known to be good, because admit() takes both; the guest gets its
  // reconnect token in the Welcome.
  Token fresh;
  if (!randomToken(fresh)) return refuse("the host has no randomness for a reconnect token");
  const auto admitted = server_.seats().admit(hello->token, fresh);
  if (!admitted) return refuse("this link's token is wrong or has been used");
  seat_ = *admitted;
  seated_ = true;
  stage_ = Stage::kSeated;
  // The place is given back here, and clearing waiting_ keeps done() from giving it back again.
  if (waiting_) --server_.waiting();
  waiting_ = false;
  // The replaced connection is refused with a reason. Its own done() later leaves the seat under
  // its own id, not this one's.
  if (seat_.replaces != 0) server_.endPlayer(seat_.replaces);
  server_.remember(shared_from_this(), seat_.id);
  // pump() collects from the share only when the outbox is empty, so the Welcome goes out before
  // any picture.
  outbox_.push_back(encode(Welcome{seat_.role, seat_.reconnect}));
  // For a relay's line this is the first limit it gets, as awaitGuest() sets none.
  armDeadline(kIdleLimit);
  readNext();
  pump();
}

// Only one read is pending at a time: the next starts after onMessage() has finished with buffer_,
// which this clears.
void Connection::readNext() {
  buffer_.clear();
  ws_->async_read(buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) {
    self->onMessage(e);
  });
}

void Connection::onMessage(beast::error_code ec) {
  // An error ends the connection. A good message that comes while leaving is dropped, and no
  // further read is started.
  if (ec || stage_ != Stage::kSeated) {
    if (stage_ == Stage::kSeated || ec) abort();
    return;
  }
  // Counted before decoding and for every kind, pings included, so unreadable messages use up the
  // allowance too.
  if (!messages_.take(nowMs())) return refuse("too many messages");
  const auto data = buffer_.cdata();
  const auto message = decodeGuestMessage({static_cast<const uint8_t*>(data.data()), data.size()});
  if (!message) return refuse("a message the host cannot read");
  // Any readable message renews the limit, a watcher's key as much as a ping.
  armDeadline(kIdleLimit);
  presses_.clear();
  const bool player = seat_.role == Role::kPlayer;
  if (const auto* down = std::get_if<KeyDown>(&*message)) {
    // A watcher's keys are read and dropped without an answer; only the player's reach the game.
    if (player) hands_.down(*down, nowMs(), presses_);
  } else if (const auto* up = std::get_if<KeyUp>(&*message)) {
    if (player) hands_.up(*up, nowMs(), presses_);
  } else if (const auto* ping = std::get_if<Ping>(&*message)) {
    if (pongs_.size() < kMostPongsWaiting) pongs_.push_back(encode(Pong{ping->stamp}));
    pump();
  } else {
    return refuse("a second hello");
  }
  server_.keys().add(presses_);
  readNext();
}

// The one place that starts a write or the close. The callers need not know whether a write is
// under way: if one is, this returns, and onWritten() calls it again.
void Connection::pump() {
  if (writing_ || !ws_ || (stage_ != Stage::kSeated && stage_ != Stage::kLeaving)) return;
  // New state is collected only once the queue is empty. While a slow guest is still taking one
  // message, the share goes on changing, and the next collect() gives it the sum of those changes
  // instead of a growing queue.
  if (outbox_.empty() && seated_ && !quiet_) {
    // Pongs go ahead of the picture, so an answer does not wait behind a large tile message.
    while (!pongs_.empty()) {
      outbox_.push_back(std::move(pongs_.front()));
      pongs_.pop_front();
    }
    std::vector<Bytes> fresh;
    server_.share().collect(cursor_, fresh);
    for (Bytes& message : fresh) outbox_.push_back(std::move(message));
  }
  if (outbox_.empty()) {
    // The close comes only when nothing is left to send. After finishUp() that includes a last
    // collect(), so closing lines published just before the end still go out.
    if (stage_ == Stage::kLeaving) {
      writing_ = true;
      ws_->async_close(closing_, [self = shared_from_this()](beast::error_code) { self->abort(); });
    }
    return;
  }
  writing_ = true;
  // The buffer only points at the front message; onWritten() removes it once the write is
  // complete.
  ws_->async_write(
      asio::buffer(outbox_.front()),
      [self = shared_from_this()](beast::error_code e, std::size_t) { self->onWritten(e); });
}

void Connection::onWritten(beast::error_code ec) {
  writing_ = false;
  if (ec) return abort();
  outbox_.pop_front();
  pump();
}

// A seated guest gets its last messages and then the close. One already leaving goes on as it was,
// and one without a seat has nothing to wait for and is ended.
void Connection::finishUp() {
  if (stage_ == Stage::kSeated) {
    stage_ = Stage::kLeaving;
    pump();
  } else if (stage_ != Stage::kLeaving) {
    abort();
  }
}

// Every end comes through here, and only the first call acts. Closing the socket makes pending
// reads and writes complete with an error; their handlers call abort() again and return at once.
// The caller must hold a shared_ptr of its own, because done() drops the server's.
void Connection::abort() {
  if (stage_ == Stage::kDone) return;
  stage_before_done_ = stage_;
  stage_ = Stage::kDone;
  beast::error_code ignored;
  deadline_.cancel();
  if (ws_) {
    beast::get_lowest_layer(*ws_).socket().close(ignored);
  } else {
    stream_.socket().close(ignored);
  }
  done();
}

// Gives back what the connection held: its waiting place, its relay line, its seat, and whatever
// GuestHands still has to report for its keys. forget() comes last, as it may tell the server that
// nobody is left.
void Connection::done() {
  if (waiting_) {
    waiting_ = false;
    --server_.waiting();
  }
  // Only a line that never got its hello is reopened here; for one that did, onHello() has already
  // asked for another.
  if (slot_ && stage_before_done_ == Stage::kHello && !seated_) server_.slotLost();
  if (seated_) {
    server_.seats().leave(seat_.id);
    presses_.clear();
    hands_.leave(presses_);
    server_.keys().add(presses_);
  }
  server_.forget(this);
}

// --- the server ---

bool Server::listen(const HostSettings& settings, std::string& error) {
  // With a relay no local port is opened: the host only connects outwards.
  if (!settings.relayAddress.empty()) return openRelay(settings, error);
  beast::error_code ec;
  // Without an address in the settings, every IPv4 address of the machine is listened on.
  asio::ip::address address = asio::ip::address_v4::any();
  if (!settings.address.empty()) {
    address = asio::ip::make_address(settings.address, ec);
    if (ec) {
      error = "'" + settings.address + "' is not an IP address of this machine";
      return false;
    }
  }
  const tcp::endpoint endpoint(address, settings.port);
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if those before it succeeded, so ec keeps the first failure for the
  // message below. Reusing the address lets the host start again on a port it has just left.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " +
            (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
            std::to_string(settings.port) + ": " + ec.message();
    return false;
  }
  const tcp::endpoint bound = acceptor_.local_endpoint(ec);
  // Read back from the socket, because port 0 in the settings lets the system choose one.
  port_ = bound.port();
  link_ = "http://" + linkAddress(bound) + ":" + std::to_string(port_);
  // Runs on the publishing thread, so it only posts; the connections are touched on the network
  // thread.
  share_.setNotifier([this] {
    if (!pumpPosted_.exchange(true)) asio::post(io_, [this] { pumpAll(); });
  });
  accept();
  // Started after accept() has given io_ something to wait for; with no work pending, run() would
  // return at once.
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

// Lines to the relay kept open for guests to come.
constexpr int kRelaySlots = 2;
// A pause before each new try, so that a relay that is down is not called in a tight loop.
constexpr auto kRelayRetry = std::chrono::seconds(2);

// Reaches the relay with blocking calls on the caller's thread, so that a failure comes back as
// the return value. Lines opened later are asynchronous and retry by themselves.
bool Server::openRelay(const HostSettings& settings, std::string& error) {
  relay_ = settings;
  if (!randomToken(roomToken_)) {
    error = "the system gave no randomness for the room's token";
    return false;
  }
  // Placed in the link's fragment before the seat's or watcher's token; parseJoinLink() turns it
  // into the "/room/" target, while the host's own lines use "/host/" with the same token.
  room_ = "room=" + tokenText(roomToken_) + "&";
  const std::string address = settings.relayAddress.find(':') != std::string::npos
                                  ? "[" + settings.relayAddress + "]"
                                  : settings.relayAddress;
  link_ = "http://" + address + ":" + std::to_string(settings.relayPort);
  // The first line at once, to say now if the relay cannot be reached.
  beast::error_code ec;
  tcp::resolver resolver(io_);
  const auto endpoints =
      resolver.resolve(settings.relayAddress, std::to_string(settings.relayPort), ec);
  websocket::stream<beast::tcp_stream> ws(io_);
  if (!ec) beast::get_lowest_layer(ws).connect(endpoints, ec);
  if (!ec) ws.handshake(settings.relayAddress, "/host/" + tokenText(roomToken_), ec);
  if (ec) {
    error = "cannot reach the relay at " + link_.substr(7) + ": " + ec.message();
    return false;
  }
  share_.setNotifier([this] {
    if (!pumpPosted_.exchange(true)) asio::post(io_, [this] { pumpAll(); });
  });
  auto first = std::make_shared<Connection>(*this, std::move(ws));
  connections_.push_back(first);
  first->awaitGuest();
  // Counts from 1 because the first line is already open: with two slots, one more is started.
  for (int i = 1; i < kRelaySlots; ++i) openSlot();
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

void Server::openSlot() {
  if (ending_) return;
  // Holds the resolver and the stream while the three steps run; each handler's copy of the
  // shared_ptr keeps them alive until the next one takes over.
  struct Opening {
    explicit Opening(asio::io_context& io) : resolver(io), ws(io) {}
    tcp::resolver resolver;
    websocket::stream<beast::tcp_stream> ws;
  };
  auto opening = std::make_shared<Opening>(io_);
  auto retry = [this] { slotLost(); };
  opening->resolver.async_resolve(
      relay_.relayAddress, std::to_string(relay_.relayPort),
      [this, opening, retry](beast::error_code ec, tcp::resolver::results_type endpoints) {
        // While the host is ending, a failure or a late success starts nothing new, so io_ can run
        // out of work.
        if (ec || ending_) return ending_ ? void() : retry();
        // Set once for both the connection and the handshake, which share the five seconds.
        beast::get_lowest_layer(opening->ws).expires_after(kHandshakeLimit);
        beast::get_lowest_layer(opening->ws)
            .async_connect(
                endpoints, [this, opening, retry](beast::error_code e, const tcp::endpoint&) {
                  if (e || ending_) return ending_ ? void() : retry();
                  opening->ws.async_handshake(
                      relay_.relayAddress, "/host/" + tokenText(roomToken_),
                      [this, opening, retry](beast::error_code h) {
                        if (h || ending_) return ending_ ? void() : retry();
                        // Without this the limit would stay in force and cut off a line that is
                        // rightly waiting for its guest.
                        beast::get_lowest_layer(opening->ws).expires_never();
                        auto slot = std::make_shared<Connection>(*this, std::move(opening->ws));
                        connections_.push_back(slot);
                        slot->awaitGuest();
                      });
                });
      });
}

void Server::slotTaken() {
  openSlot();
}

// Also the way back after a failed attempt in openSlot(), so a relay that stays away is tried
// again after each pause until the host ends.
void Server::slotLost() {
  if (ending_) return;
  auto timer = std::make_shared<asio::steady_timer>(io_, kRelayRetry);
  retries_.push_back(timer);
  timer->async_wait([this, timer](beast::error_code ec) {
    // The handler's own copy keeps the timer alive after it has left the list.
    std::erase(retries_, timer);
    if (!ec && !ending_) openSlot();
  });
}

// The address to put in the link, which may differ from the one bound. A definite address is used
// as it is. For "any address" it tries the one the system would send from, then an IPv4 address
// under the machine's own name, and at last loopback, when loopbackOnly_ makes the invitation say
// so.
std::string Server::linkAddress(const tcp::endpoint& bound) {
  const asio::ip::address address = bound.address();
  if (!address.is_unspecified()) {
    loopbackOnly_ = address.is_loopback();
    return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  }
  // The address this machine reaches others from; connecting a datagram
  // socket sends nothing.
  beast::error_code ec;
  asio::ip::udp::socket probe(io_);
  probe.connect({asio::ip::make_address("192.0.2.1"), 9}, ec);
  if (!ec) {
    const auto local = probe.local_endpoint(ec);
    if (!ec && !local.address().is_loopback() && !local.address().is_unspecified()) {
      return local.address().to_string();
    }
  }
  asio::ip::tcp::resolver resolver(io_);
  for (const auto& entry : resolver.resolve(asio::ip::host_name(), "", ec)) {
    const auto candidate = entry.endpoint().address();
    if (candidate.is_v4() && !candidate.is_loopback()) return candidate.to_string();
  }
  loopbackOnly_ = true;
  return "127.0.0.1";
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec || ending_) return;
    // With eight waiting, a ninth is closed before any of its bytes are read; seated guests do not
    // count here.
    if (waiting_ >= kMostWaiting) {
      // Too many not yet seated: this one goes at once.
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      ++waiting_;
      auto connection = std::make_shared<Connection>(*this, std::move(socket));
      connections_.push_back(connection);
      connection->start();
    }
    accept();
  });
}

void Server::pumpAll() {
  // Cleared before the pumping, so that something published meanwhile posts another round and is
  // not missed.
  pumpPosted_ = false;
  // A copy: a pump that fails ends its connection.
  const auto connections = connections_;
  for (const auto& connection : connections) connection->pump();
}

void Server::remember(const std::shared_ptr<Connection>& connection, uint64_t id) {
  seated_.emplace_back(connection.get(), id);
}

// Finds the connection by its seat's id and refuses it. An id that is no longer seated is passed
// over without effect.
void Server::endPlayer(uint64_t id) {
  for (const auto& [connection, seated] : seated_) {
    if (seated == id) {
      // Kept alive by the copy while it ends.
      for (const auto& held : connections_) {
        if (held.get() == connection) {
          const auto keep = held;
          keep->refuse("the player joined again from elsewhere");
          // Must leave the loops here: refuse() can end in forget(), which erases from both lists
          // being walked.
          return;
        }
      }
    }
  }
}

void Server::forget(Connection* connection) {
  std::erase_if(seated_, [&](const auto& entry) { return entry.first == connection; });
  std::erase_if(connections_, [&](const auto& held) { return held.get() == connection; });
  // The last connection to go ends the wait for last words early, so a quick farewell does not
  // take the full two seconds.
  if (ending_ && connections_.empty()) lastWords_.cancel();
}

// Takes the notifier away first, so that later publishes post nothing here. The rest happens on
// the network thread: no new guests, no retries, and each connection finishes up. Joining waits
// until io_ has no work left.
Server::~Server() {
  share_.setNotifier(nullptr);
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    ending_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    for (const auto& timer : retries_) timer->cancel();
    lastWords_.expires_after(kLastWords);
    lastWords_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      // A copy, because each abort() removes its connection from connections_.
      const auto left = connections_;
      for (const auto& connection : left) connection->abort();
    });
    const auto connections = connections_;
    // finishUp() may end a connection at once and change connections_, so this walks a copy too.
    for (const auto& connection : connections) connection->finishUp();
    if (connections_.empty()) lastWords_.cancel();
  });
  // The thread ends once the last connection has.
  thread_.join();
}

// --- the desktop guest's line ---

// The host ends a silent guest; this says it is there.
constexpr auto kGuestPingEvery = std::chrono::seconds(5);
// Covers reaching the host and the WebSocket handshake together.
constexpr auto kJoinLimit = std::chrono::seconds(10);

// The desktop guest's end of the line. The network thread reads, writes and pings; the game's side
// meets it through inbox_, closed_ and reason_ under mutex_, and by posting key presses to io_.
// wake is called on the network thread after each message and at the end.
class Client final : public GuestClient {
 public:
  explicit Client(std::function<void()> wake) : wake_(std::move(wake)) {}
  ~Client() override;

  bool connect(const JoinLink& join, std::string& error);
  void take(std::vector<HostMessage>& messages) override {
    std::lock_guard lock(mutex_);
    for (HostMessage& message : inbox_) messages.push_back(std::move(message));
    inbox_.clear();
  }
  void press(PcKey key) override {
    // outbox_ and open_ belong to the network thread, so the press is posted there. One made after
    // the line has closed is dropped by send().
    asio::post(io_, [this, key] { send(encode(KeyDown{key, false, std::nullopt})); });
  }
  bool ended(std::string& reason) override {
    std::lock_guard lock(mutex_);
    reason = reason_;
    return closed_;
  }

 private:
  void send(Bytes message);
  void writeNext();
  void readNext();
  void ping();
  void close(std::string reason);

  std::function<void()> wake_;
  asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_{io_};
  beast::flat_buffer buffer_;
  asio::steady_timer pings_{io_};
  std::deque<Bytes> outbox_;
  bool writing_ = false;
  bool open_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<HostMessage> inbox_;
  bool closed_ = false;
  std::string reason_;
};

// Blocks until the line is up or has failed. The handlers use this function's locals by reference,
// so it must not return before one of them has set joined, which is what result.get() waits for.
bool Client::connect(const JoinLink& join, std::string& error) {
  beast::error_code ec;
  tcp::resolver resolver(io_);
  const auto endpoints = resolver.resolve(join.address, std::to_string(join.port), ec);
  if (ec) {
    error = "cannot find " + join.address + ": " + ec.message();
    return false;
  }
  std::promise<std::string> joined;
  auto& stream = beast::get_lowest_layer(ws_);
  stream.expires_after(kJoinLimit);
  stream.async_connect(endpoints, [&](beast::error_code e, const tcp::endpoint&) {
    if (e) return joined.set_value("cannot reach the host: " + e.message());
    ws_.async_handshake(join.address, join.target, [&](beast::error_code h) {
      if (h) return joined.set_value("the host did not answer as a game: " + h.message());
      beast::get_lowest_layer(ws_).expires_never();
      ws_.binary(true);
      ws_.read_message_max(kLargestHostMessage);
      // Set before the hello, as send() drops messages while it is false.
      open_ = true;
      send(encode(Hello{join.token}));
      readNext();
      ping();
      joined.set_value("");
    });
  });
  auto result = joined.get_future();
  thread_ = std::thread([this] { io_.run(); });
  error = result.get();
  return error.empty();
}

// Called on the network thread only. The message is queued even while another is being written;
// writeNext() sends them in order, one at a time.
void Client::send(Bytes message) {
  if (!open_) return;
  outbox_.push_back(std::move(message));
  writeNext();
}

void Client::writeNext() {
  if (writing_ || outbox_.empty() || !open_) return;
  writing_ = true;
  ws_.async_write(asio::buffer(outbox_.front()), [this](beast::error_code ec, std::size_t) {
    writing_ = false;
    if (ec) return close(ec.message());
    // Removed only now, since the write was reading from it; the next one starts after that.
    outbox_.pop_front();
    writeNext();
  });
}

void Client::readNext() {
  buffer_.clear();
  ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
    if (ec) {
      // If the host closed with a reason, such as the text given to Connection::refuse(), the
      // player is shown that instead of the plain error.
      const auto& why = ws_.reason().reason;
      return close(why.empty() ? ec.message() : std::string(why.data(), why.size()));
    }
    const auto data = buffer_.cdata();
    auto message = decodeHostMessage({static_cast<const uint8_t*>(data.data()), data.size()});
    if (!message) return close("the host sent a message this game cannot read");
    {
      std::lock_guard lock(mutex_);
      inbox_.push_back(std::move(*message));
    }
    // Called with mutex_ released, so wake may call take() directly.
    wake_();
    readNext();
  });
}

void Client::ping() {
  pings_.expires_after(kGuestPingEvery);
  pings_.async_wait([this](beast::error_code ec) {
    if (ec || !open_) return;
    send(encode(Ping{0}));
    ping();
  });
}

// Only the first call counts, so the first reason is kept: closing the socket makes the pending
// read fail, and its own call to close() returns at once. With the timer cancelled too, io_ runs
// out of work and its thread ends.
void Client::close(std::string reason) {
  if (!open_) return;
  open_ = false;
  pings_.cancel();
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    reason_ = std::move(reason);
  }
  wake_();
}

// Closing is posted because the socket belongs to the network thread. If the line was open, wake_
// is called once more before the join returns, so what it uses must still exist.
Client::~Client() {
  asio::post(io_, [this] { close("left"); });
  if (thread_.joinable()) thread_.join();
}

}  // namespace

// On failure the client is destroyed here, which joins its thread if one was started, and error
// holds the reason.
std::unique_ptr<GuestClient> joinHost(const JoinLink& join, std::function<void()> wake,
                                      std::string& error) {
  auto client = std::make_unique<Client>(std::move(wake));
  if (!client->connect(join, error)) return nullptr;
  return client;
}

// Draws separate tokens for the seat and for watching, so that a watch link does not give away the
// player's. Both are new at each start, and links from an earlier run do not match.
std::unique_ptr<GuestHost> startHost(const HostSettings& settings, HostShare& share,
                                     GuestKeys& keys, std::string& error) {
  Token seat;
  Token watch;
  if (!randomToken(seat) || !randomToken(watch)) {
    error = "the system gave no randomness for the link's token";
    return nullptr;
  }
  auto server = std::make_unique<Server>(share, keys, seat, watch);
  if (!server->listen(settings, error)) return nullptr;
  return server;
}

}  // namespace quorvalent::net
