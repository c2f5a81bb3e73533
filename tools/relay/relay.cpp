// The relay's network, through Boost.Beast (its only file that sees it).
#include "tools/relay/relay.h"

#include <atomic>
#include <chrono>
#include <map>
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
#include "platform/net/protocol.h"
#include "platform/net/token.h"

namespace quorvalent::relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using net::Token;

// Answers each connection with a web page or a websocket, and copies messages between a host's
// waiting line and a guest of the same room. A connection passes through start, onRequest and
// onAccepted; a host's line then waits in slots_ until a guest takes it, and from there onRead of
// one end calls forward on the other. The handlers all run on RelayServer's one thread, so sides,
// slots_ and waiting_ need no lock. Pending operations keep a Side alive through a shared pointer,
// while slots_ and peers hold weak ones. When one end closes, its peer is ended too.
constexpr auto kHandshakeLimit = std::chrono::seconds(5);
// A line silent this long (a host's waiting line, a guest) is pinged, and
// ended if the ping goes unanswered as long.
constexpr auto kIdleLimit = std::chrono::seconds(60);
// Connections that have not yet finished their handshake or their page. With 16 of them open, the
// next is closed as soon as it is accepted.
constexpr int kMostWaiting = 16;
// Lines waiting at one time: a line that a guest has taken no longer counts, so its host can put
// another in its place.
constexpr std::size_t kMostSlotsPerRoom = 4;
constexpr std::size_t kLargestRequestHeader = 4096;

class RelayServer;

// One end: a host's line or a guest.
class Side : public std::enable_shared_from_this<Side> {
 public:
  Side(RelayServer& relay, tcp::socket socket)
      : relay_(relay), stream_(std::move(socket)), deadline_(stream_.get_executor()) {}
  void start();
  // Paired: from now on what either side says goes to the other.
  void pairWith(const std::shared_ptr<Side>& peer);
  void end(std::optional<websocket::close_reason> why);
  bool isHost() const { return host_; }
  const Token& room() const { return room_; }

 private:
  void onRequest(beast::error_code ec);
  void servePage(const http::request<http::empty_body>& request);
  void onAccepted(beast::error_code ec);
  void readNext();
  void onRead(beast::error_code ec);
  // Sends a message of the peer's; done() when it has gone.
  void forward(const beast::flat_buffer& message, std::function<void()> done);
  void closeWith(websocket::close_reason why);

  RelayServer& relay_;
  beast::tcp_stream stream_;
  // Empty until a websocket request comes. From then on it owns the connection and stream_ is
  // moved from, so the socket must be reached through whichever of the two is in use.
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  // Holds the request, then one message at a time. The peer writes straight from it, so it must
  // not change until that write is done.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  asio::steady_timer deadline_;
  // Weak, so that two paired sides do not keep each other alive.
  std::weak_ptr<Side> peer_;
  bool host_ = false;
  Token room_{};
  // Whether this side still counts in the relay's waiting(). It is cleared together with the
  // decrement, so the place is given back once.
  bool waiting_ = true;
  bool ended_ = false;
  bool writing_ = false;
  // A close asked for while a write is under way; the write's handler carries it out.
  std::optional<websocket::close_reason> closeAfterWrite_;
  net::RateCap messages_{100, 100};
};

class RelayServer final : public Relay {
 public:
  ~RelayServer() override;
  bool listen(const RelaySettings& settings, std::string& error);
  uint16_t port() const override { return port_; }
  uint64_t pairs() const override { return pairs_; }
  int rooms() const override { return roomCount_; }

  asio::io_context& io() { return io_; }
  int& waiting() { return waiting_; }
  int64_t nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
  }
  // A host's line waits in its room; false when the room or the relay is full.
  bool addSlot(const std::shared_ptr<Side>& side);
  // A waiting line of the room, taken; null for none.
  std::shared_ptr<Side> takeSlot(const Token& room);
  void removeSlot(Side* side);

 private:
  void accept();

  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  std::thread thread_;
  // The lines still waiting for a guest, by room. A room is erased with its last line, so the size
  // is the number of rooms that have a line free, and that is what mostRooms_ limits.
  std::map<Token, std::vector<std::weak_ptr<Side>>> slots_;
  int mostRooms_ = 0;
  int waiting_ = 0;
  uint16_t port_ = 0;
  // These two are atomic because pairs() and rooms() may be called from outside the relay's
  // thread.
  std::atomic<uint64_t> pairs_{0};
  std::atomic<int> roomCount_{0};
  Clock::time_point start_ = Clock::now();
};

// One deadline covers the request, the upgrade and the sending of a page; onAccepted or end
// cancels it. A cancelled timer calls its handler with an error, which is why only a clean expiry
// ends the side.
void Side::start() {
  deadline_.expires_after(kHandshakeLimit);
  deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->end(std::nullopt);
  });
  parser_.emplace();
  parser_->header_limit(kLargestRequestHeader);
  parser_->body_limit(0);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRequest(ec); });
}

void Side::onRequest(beast::error_code ec) {
  if (ec || ended_) return end(std::nullopt);
  const auto& request = parser_->get();
  if (!websocket::is_upgrade(request)) return servePage(request);
  const std::string_view target(request.target().data(), request.target().size());
  std::optional<Token> room;
  if (target.starts_with("/host/")) {
    host_ = true;
    // Both prefixes are six characters long: "/host/abc" leaves "abc" for the token.
    room = net::parseToken(target.substr(6));
  } else if (target.starts_with("/room/")) {
    room = net::parseToken(target.substr(6));
  }
  if (!room) return end(std::nullopt);
  room_ = *room;
  ws_.emplace(std::move(stream_));
  // The limit depends on the role, so host_ must be settled before this.
  ws_->read_message_max(host_ ? net::kLargestHostMessage : net::kLargestGuestMessage);
  ws_->binary(true);
  ws_->async_accept(request,
                    [self = shared_from_this()](beast::error_code e) { self->onAccepted(e); });
}

void Side::servePage(const http::request<http::empty_body>& request) {
  const net::PageAnswer answer =
      net::answerPageRequest({request.method_string().data(), request.method_string().size()},
                             {request.target().data(), request.target().size()});
  response_.version(request.version());
  response_.keep_alive(false);
  response_.result(static_cast<http::status>(answer.status));
  if (answer.status == 200) {
    response_.set(http::field::content_type, std::string(answer.type));
    if (request.method() != http::verb::head) response_.body() = std::string(answer.body);
  }
  for (const auto& [name, value] : net::kPageHeaders) {
    response_.set(std::string(name), std::string(value));
  }
  response_.prepare_payload();
  http::async_write(
      stream_, response_,
      [self = shared_from_this()](beast::error_code, std::size_t) { self->end(std::nullopt); });
}

void Side::onAccepted(beast::error_code ec) {
  if (ec || ended_) return end(std::nullopt);
  // The handshake is over: the place among the waiting is free, and the websocket's own idle
  // timeout takes over from deadline_.
  waiting_ = false;
  --relay_.waiting();
  deadline_.cancel();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = kHandshakeLimit;
  timeout.idle_timeout = kIdleLimit;
  timeout.keep_alive_pings = true;
  ws_->set_option(timeout);
  if (host_) {
    if (!relay_.addSlot(shared_from_this())) {
      return closeWith({websocket::close_code::try_again_later, "the relay is full"});
    }
    // Reading while it waits also lets the line answer pings and notice that the host has gone,
    // since a websocket handles control frames during a read.
    readNext();  // nothing may come before a guest does
    return;
  }
  const auto slot = relay_.takeSlot(room_);
  if (!slot) {
    return closeWith(
        {websocket::close_code::policy_error, "no such room, or its host has no line free"});
  }
  // Both directions are set before the guest's first read, because onRead ends a side that has no
  // peer. The host's line already has a read pending.
  pairWith(slot);
  slot->pairWith(shared_from_this());
  readNext();
}

void Side::pairWith(const std::shared_ptr<Side>& peer) {
  peer_ = peer;
}

void Side::readNext() {
  // A read appends to the buffer, so the last message must go first.
  buffer_.clear();
  ws_->async_read(
      buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) { self->onRead(e); });
}

void Side::onRead(beast::error_code ec) {
  if (ended_) return;
  if (ec) {
    // A close reason from this end is passed on to the peer; a connection that just broke has
    // none, and both sockets are closed without one.
    const auto& reason = ws_->reason();
    return end(reason.code != websocket::close_code::none
                   ? std::optional<websocket::close_reason>(reason)
                   : std::nullopt);
  }
  const auto peer = peer_.lock();
  if (!peer) return end(std::nullopt);  // a host's line said something before its guest came
  // Only guests are held to a rate; a host's messages are not counted.
  if (!host_ && !messages_.take(relay_.nowMs())) {
    return end(websocket::close_reason{websocket::close_code::policy_error, "too many messages"});
  }
  // The next is read only once this one has gone: a slow reader slows its
  // writer's line, and nothing piles up here.
  peer->forward(buffer_, [self = shared_from_this()] { self->readNext(); });
}

// Each side has one peer, which reads its next message only after done(), so no two message writes
// overlap on this stream. If this side has ended, done is dropped and the peer's reading stops.
void Side::forward(const beast::flat_buffer& message, std::function<void()> done) {
  if (ended_) return;
  writing_ = true;
  ws_->async_write(message.data(), [self = shared_from_this(), done = std::move(done)](
                                       beast::error_code ec, std::size_t) {
    self->writing_ = false;
    if (self->closeAfterWrite_) return self->closeWith(*self->closeAfterWrite_);
    if (ec) return self->end(std::nullopt);
    done();
  });
}

// Sends a close frame, then closes the socket. A close is a write too and may not overlap one in
// progress, so it waits in closeAfterWrite_ if need be. ended_ is set before the peer is told,
// because the peer calls back into end() and must find nothing left to do.
void Side::closeWith(websocket::close_reason why) {
  if (ended_ || !ws_) return end(std::nullopt);
  if (writing_) {
    closeAfterWrite_ = why;
    return;
  }
  ended_ = true;
  relay_.removeSlot(this);
  ws_->async_close(why, [self = shared_from_this()](beast::error_code) {
    beast::error_code ignored;
    beast::get_lowest_layer(*self->ws_).socket().close(ignored);
  });
  if (const auto peer = peer_.lock()) peer->end(why);
}

// With a reason and an open websocket the close is a polite one through closeWith; otherwise the
// socket is closed at once. Later calls do nothing, so handlers may call it without checking.
void Side::end(std::optional<websocket::close_reason> why) {
  if (ended_) return;
  if (why && ws_) return closeWith(*why);
  ended_ = true;
  if (waiting_) {
    waiting_ = false;
    --relay_.waiting();
  }
  relay_.removeSlot(this);
  deadline_.cancel();
  beast::error_code ignored;
  if (ws_) {
    beast::get_lowest_layer(*ws_).socket().close(ignored);
  } else {
    stream_.socket().close(ignored);
  }
  if (const auto peer = peer_.lock()) peer->end(std::nullopt);
}

bool RelayServer::addSlot(const std::shared_ptr<Side>& side) {
  auto found = slots_.find(side->room());
  if (found == slots_.end()) {
    // Only a new room is refused here; a room already in the map may still add lines up to its own
    // limit.
    if (static_cast<int>(slots_.size()) >= mostRooms_) return false;
    found = slots_.emplace(side->room(), std::vector<std::weak_ptr<Side>>{}).first;
  }
  if (found->second.size() >= kMostSlotsPerRoom) return false;
  found->second.push_back(side);
  roomCount_ = static_cast<int>(slots_.size());
  return true;
}

std::shared_ptr<Side> RelayServer::takeSlot(const Token& room) {
  const auto found = slots_.find(room);
  if (found == slots_.end()) return nullptr;
  std::shared_ptr<Side> slot;
  // The oldest line goes first, and lines whose Side is already gone are dropped on the way.
  while (!slot && !found->second.empty()) {
    slot = found->second.front().lock();
    found->second.erase(found->second.begin());
  }
  if (found->second.empty()) slots_.erase(found);
  roomCount_ = static_cast<int>(slots_.size());
  if (slot) ++pairs_;
  return slot;
}

void RelayServer::removeSlot(Side* side) {
  if (!side->isHost()) return;
  const auto found = slots_.find(side->room());
  if (found == slots_.end()) return;
  // Expired entries are cleared along with the side's own. A line that a guest has taken is no
  // longer here, so nothing of it is found.
  std::erase_if(found->second, [&](const std::weak_ptr<Side>& held) {
    const auto locked = held.lock();
    return !locked || locked.get() == side;
  });
  if (found->second.empty()) slots_.erase(found);
  roomCount_ = static_cast<int>(slots_.size());
}

bool RelayServer::listen(const RelaySettings& settings, std::string& error) {
  mostRooms_ = settings.mostRooms;
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.address, ec);
  if (ec) {
    error = "'" + settings.address + "' is not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, settings.port);
  // Each step runs only if the one before succeeded, so ec keeps the first failure for the
  // message.
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on port " + std::to_string(settings.port) + ": " + ec.message();
    return false;
  }
  port_ = acceptor_.local_endpoint(ec).port();
  // The first accept is queued before the thread starts: run() returns at once when it has no
  // work.
  accept();
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

void RelayServer::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    if (waiting_ >= kMostWaiting) {
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      // Counted before start(), as the Side gives the place back itself in onAccepted or end.
      ++waiting_;
      std::make_shared<Side>(*this, std::move(socket))->start();
    }
    accept();
  });
}

RelayServer::~RelayServer() {
  // The handlers use this object, so the thread must have finished before the members are
  // destroyed.
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace

std::unique_ptr<Relay> startRelay(const RelaySettings& settings, std::string& error) {
  auto relay = std::make_unique<RelayServer>();
  if (!relay->listen(settings, error)) return nullptr;
  return relay;
}

}  // namespace quorvalent::relay
