/*
 * Answers requests for the guest page from fixed contents: a method other than GET or HEAD gets
 * 405, a path it doesn't know 404.
 */
#include "platform/net/guest_page.h"

namespace quorvalent::net {

PageAnswer answerPageRequest(std::string_view method, std::string_view target) {
  if (method != "GET" && method != "HEAD") return {405, {}, {}};
  // Without a query, find gives npos and substr keeps the whole target.
  const std::string_view path = target.substr(0, target.find('?'));
  if (path == "/" || path == "/index.html") {
    return {200, "text/html; charset=utf-8", kGuestPageHtml};
  }
  if (path == "/guest.js") return {200, "text/javascript; charset=utf-8", kGuestPageScript};
  return {404, {}, {}};
}

}  // namespace quorvalent::net
