/*
 * Follows a reply from the shell to a page: a small body is written straight into the evaluated
 * script, a large one is stored in a queue under an id and the script makes the page fetch it.
 * Entries and channels are bound to the document that was current when they were made, so the
 * tests commit new documents to see that later pages get nothing. The same path is tested at three
 * levels: the queue alone, the senders on top of it, and the module that answers the page's fetch.
 * Ids come from one counter shared by the whole process, so the tests compare against its latest
 * value and not against fixed numbers.
 */
#include <gtest/gtest.h>

#include "bridge/channel_module.hpp"
#include "shell/core/channel_queue.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/reply_scripts.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::RecordingView;
using json = nlohmann::json;

// The view's committed document, as a call from it would be bound.
PageDocument doc(const WebviewRef& view) { return PageDocument::current(view); }

// The two quotes count towards n, so 8191 gives 8189 letters. n must be at least 2, since the
// unsigned subtraction would wrap below that.
BridgeReply json_of_size(std::size_t n) {
  // A JSON string literal of exactly n bytes.
  return BridgeReply{BridgeReply::Kind::ok_json, "\"" + std::string(n - 2, 'a') + "\"", {}};
}

// Compares differences, since earlier tests in the same process may have moved the counter. With
// ids shared this way, an id from one queue does not name an entry in the other.
TEST(ChannelQueue, IdsComeFromOneCounterAcrossQueues) {
  ChannelQueue first, second;
  auto view = std::make_shared<RecordingView>("v", "w");
  std::uint32_t a = first.store(doc(view), BridgeReply::ok(1));
  std::uint32_t b = second.store(doc(view), BridgeReply::ok(2));
  std::uint32_t c = first.store(doc(view), BridgeReply::ok(3));
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
}

TEST(ChannelQueue, EntryIsTakenOnceAndOnlyByItsView) {
  ChannelQueue queue;
  auto owner = std::make_shared<RecordingView>("v", "w");
  auto other = std::make_shared<RecordingView>("v", "w");  // same label, another view
  std::uint32_t id = queue.store(doc(owner), BridgeReply::ok_raw({1, 2, 3}));
  // A refused take must leave the entry in place, or the owner's take that follows would come back
  // empty. The shared label shows that a matching name is not enough.
  EXPECT_FALSE(queue.take(id, doc(other)));
  auto body = queue.take(id, doc(owner));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->bytes, (Bytes{1, 2, 3}));
  EXPECT_FALSE(queue.take(id, doc(owner)));
}

// The entry belongs to the document, not the view: after the commit the view's new document is
// refused, while the value saved before it still matches and takes the body.
TEST(ChannelQueue, ALaterDocumentOfTheSameViewFindsNothing) {
  ChannelQueue queue;
  auto view = std::make_shared<RecordingView>("v", "w");
  PageDocument asked = doc(view);
  std::uint32_t id = queue.store(asked, BridgeReply::ok(1));
  view->commit_new_document();
  EXPECT_FALSE(queue.take(id, doc(view)));
  EXPECT_TRUE(queue.take(id, asked));
}

TEST(ChannelQueue, NewPageLoadDropsTheViewsEntries) {
  ChannelQueue queue;
  auto a = std::make_shared<RecordingView>("a", "w");
  auto b = std::make_shared<RecordingView>("b", "w");
  std::uint32_t ia = queue.store(doc(a), BridgeReply::ok(1));
  std::uint32_t ib = queue.store(doc(b), BridgeReply::ok(2));
  // Dropping goes by label, unlike take, which tells two views with one label apart.
  queue.drop_view("a");
  EXPECT_FALSE(queue.take(ia, doc(a)));
  EXPECT_TRUE(queue.take(ib, doc(b)));
}

// Without the sweep the queue would hold 65 entries here. Nobody is left to fetch the 64 of the
// destroyed view, so they would stay for good.
TEST(ChannelQueue, EntriesOfDestroyedViewsAreSwept) {
  ChannelQueue queue;
  auto gone = std::make_shared<RecordingView>("gone", "w");
  auto kept = std::make_shared<RecordingView>("kept", "w");
  for (int i = 0; i < 64; ++i) queue.store(doc(gone), BridgeReply::ok(i));
  gone->destroy();
  queue.store(doc(kept), BridgeReply::ok(0));
  EXPECT_EQ(queue.size(), 1u);
}

// Each pair of rows sits on both sides of a limit: raw bodies are stored from 1024 bytes on and
// JSON from 8192 bytes of text on, the limit itself included.
TEST(CallbackChannel, SmallBodiesGoIntoTheScriptLargeOnesAreStored) {
  struct Row {
    const char* name;
    BridgeReply body;
    bool stored;
  };
  const std::vector<Row> rows{
      {"raw 1023", BridgeReply::ok_raw(Bytes(1023, 1)), false},
      {"raw 1024", BridgeReply::ok_raw(Bytes(1024, 1)), true},
      {"json 8191", json_of_size(8191), false},
      {"json 8192", json_of_size(8192), true},
  };
  for (const auto& row : rows) {
    // A new queue for each row, so that its size tells what this row alone stored.
    ChannelQueue queue;
    auto view = std::make_shared<RecordingView>("v", "w");
    send_through_callback_channel(queue, doc(view), 42, row.body);
    ASSERT_EQ(view->scripts().size(), 1u);
    const std::string script = view->scripts()[0];
    EXPECT_EQ(queue.size(), row.stored ? 1u : 0u) << row.name;
    if (!row.stored) {
      EXPECT_EQ(script, callback_channel_inline_script(42, row.body)) << row.name;
      continue;
    }
    // The one stored id is the counter's latest value.
    std::uint32_t id = next_channel_id() - 1;
    // Asking for the next id uses one up, so the value is read once, right after the send. The
    // script must name that id, as the header is how the page says which body it wants.
    EXPECT_EQ(script, "window.__ZARVO_INTERNALS__.invoke('plugin:__ZARVO_CHANNEL__|fetch', null, { headers: { "
                      "'Zarvo-Channel-Id': '" +
                          std::to_string(id) +
                          "' } }).then((response) => window.__ZARVO_INTERNALS__.runCallback(42, response))"
                          ".catch(console.error)")
        << row.name;
    // Shows that the body really waits under the id written in the script, for the same document.
    EXPECT_TRUE(queue.take(id, doc(view))) << row.name;
  }
}

// Raw bytes reach the callback as an ArrayBuffer, hence the trailing .buffer; JSON text is pasted
// in as a JavaScript literal.
TEST(CallbackChannel, InlineScripts) {
  EXPECT_EQ(callback_channel_inline_script(5, BridgeReply::ok_raw({0, 255})),
            "window.__ZARVO_INTERNALS__.runCallback(5, new Uint8Array([0,255]).buffer)");
  EXPECT_EQ(callback_channel_inline_script(5, BridgeReply::ok(json({{"a", true}}))),
            R"(window.__ZARVO_INTERNALS__.runCallback(5, {"a":true}))");
}

// The index counts messages whichever way they travel, so the stored third message still gets 2.
// The inner block matters: the channel's destructor sends the end, and the scripts are read after
// it.
TEST(PageChannel, MessagesAreIndexedAndTheEndCarriesTheCount) {
  auto queue = make_channel_queue();
  auto view = std::make_shared<RecordingView>("v", "w");
  {
    PageChannel channel(queue, doc(view), 9);
    EXPECT_TRUE(channel.send(BridgeReply::ok(json("x"))));
    EXPECT_TRUE(channel.send(BridgeReply::ok_raw({7})));
    EXPECT_TRUE(channel.send(json_of_size(8192)));
  }
  auto scripts = view->scripts();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[0], R"(window.__ZARVO_INTERNALS__.runCallback(9, { message: "x", index: 0 }))");
  EXPECT_EQ(scripts[1], "window.__ZARVO_INTERNALS__.runCallback(9, { message: new Uint8Array([7]).buffer, index: 1 })");
  // Of the three messages the last alone was stored, so the latest id is its own.
  std::uint32_t id = next_channel_id() - 1;
  EXPECT_EQ(scripts[2],
            "window.__ZARVO_INTERNALS__.invoke('plugin:__ZARVO_CHANNEL__|fetch', null, { headers: { "
            "'Zarvo-Channel-Id': '" +
                std::to_string(id) +
                "' } }).then((response) => window.__ZARVO_INTERNALS__.runCallback(9, { message: response, index: 2 }))"
                ".catch(console.error)");
  // Index 3 is the number of messages sent before the end. The stored message needs a further
  // round trip and can arrive after this script has run, so the page needs the count to know what
  // is still to come.
  EXPECT_EQ(scripts[3], "window.__ZARVO_INTERNALS__.runCallback(9, { end: true, index: 3 })");
}

// Nothing was sent before close, so the end carries index 0. A send after close returns false, and
// the destructor does not add a second end.
TEST(PageChannel, EndIsSentOnceAndNothingAfterIt) {
  auto view = std::make_shared<RecordingView>("v", "w");
  {
    PageChannel channel(make_channel_queue(), doc(view), 1);
    channel.close();
    EXPECT_FALSE(channel.send(BridgeReply::ok(1)));
  }
  EXPECT_EQ(view->scripts(), (std::vector<std::string>{"window.__ZARVO_INTERNALS__.runCallback(1, { end: true, index: 0 })"}));
}

// After the view commits another page, neither an answer's channel nor a
// command's channel reaches it, inline, stored or as the end message.
TEST(CallbackChannel, NothingReachesALaterDocument) {
  for (BridgeReply body : {BridgeReply::ok(json("x")), json_of_size(8192), BridgeReply::ok_raw(Bytes(1024, 1))}) {
    ChannelQueue queue;
    auto view = std::make_shared<RecordingView>("v", "w");
    // Taken before the commit on purpose: a document read afterwards would be the new page, and
    // the script would rightly reach it.
    PageDocument asked = doc(view);
    view->commit_new_document();
    send_through_callback_channel(queue, asked, 42, body);
    EXPECT_TRUE(view->scripts().empty());
  }
}

TEST(PageChannel, MessagesStopAtTheNextCommit) {
  auto queue = make_channel_queue();
  auto view = std::make_shared<RecordingView>("v", "w");
  {
    PageChannel channel(queue, doc(view), 3);
    EXPECT_TRUE(channel.send(BridgeReply::ok(json("before"))));
    view->commit_new_document();
    // What these two sends return is left open; the test checks that no script of theirs, nor the
    // destructor's end message, reaches the new page.
    channel.send(BridgeReply::ok(json("after")));
    channel.send(json_of_size(8192));
  }
  EXPECT_EQ(view->scripts(),
            (std::vector<std::string>{R"(window.__ZARVO_INTERNALS__.runCallback(3, { message: "before", index: 0 }))"}));
}

// The prefix is matched with its case and a mismatch is an "invalid channel string"; whatever
// follows must be a u32, with an optional plus sign, or it is an "invalid channel ID". 4294967295
// is the largest accepted value.
TEST(PageChannel, ArgumentForm) {
  struct Row {
    std::string text;
    std::expected<std::uint32_t, std::string> expected;
  };
  const std::vector<Row> rows{
      {"__CHANNEL__:0", 0u},
      {"__CHANNEL__:4294967295", 4294967295u},
      {"__CHANNEL__:+12", 12u},
      {"__CHANNEL__:", std::unexpected(std::string("invalid channel ID"))},
      {"__CHANNEL__:+", std::unexpected(std::string("invalid channel ID"))},
      {"__CHANNEL__:x", std::unexpected(std::string("invalid channel ID"))},
      {"__CHANNEL__:4294967296", std::unexpected(std::string("invalid channel ID"))},
      {"12", std::unexpected(std::string("invalid channel string"))},
      {"__channel__:1", std::unexpected(std::string("invalid channel string"))},
  };
  for (const auto& row : rows) EXPECT_EQ(parse_channel_argument(row.text), row.expected) << row.text;
}

// The fetch command through the module, as the bridge hands it a call.
struct FetchResult {
  // False when the module does not know the command, which is different from a handled call that
  // answers with an error.
  bool handled;
  std::optional<BridgeReply> reply;
};

FetchResult fetch(Module& module, ShellHandle& app, const WebviewRef& view, HeaderList headers,
                  std::string command = "fetch") {
  std::optional<BridgeReply> got;
  ModuleCall call;
  call.view = view;
  // Binds the call to the document current at this moment; a stored entry is given out when this
  // matches the document it was stored for.
  call.document = view->document();
  call.command = std::move(command);
  call.body = json(nullptr);
  call.headers = std::move(headers);
  // The slot writes to a local by reference, so this helper suits commands that answer before
  // handle returns. A later answer would write to a variable that no longer exists.
  call.reply = std::make_shared<ReplySlot>([&](BridgeReply r) { got = std::move(r); });
  bool handled = module.handle(app, call);
  return {handled, got};
}

TEST(ChannelFetch, AnswersTheStoredBodyOnce) {
  test_rig::ModuleRig rig;
  ShellHandle& app = rig.app;
  auto queue = make_channel_queue();
  // The module is made without a queue, so it has to use the one managed in the app's state; the
  // test keeps its own pointer to fill it.
  app.manager().state().manage(queue);
  auto module = make_channel_module();
  ASSERT_TRUE(module->setup(app, nullptr));
  EXPECT_EQ(module->name(), "__ZARVO_CHANNEL__");
  auto view = std::make_shared<RecordingView>("v", "w");
  std::uint32_t raw_id = queue->store(doc(view), BridgeReply::ok_raw({4, 5}));
  std::uint32_t json_id = queue->store(doc(view), BridgeReply::ok(json({1})));

  auto first = fetch(*module, app, view, {{"zarvo-channel-id", std::to_string(raw_id)}});
  ASSERT_TRUE(first.handled && first.reply);
  EXPECT_EQ(first.reply->kind, BridgeReply::Kind::ok_bytes);
  EXPECT_EQ(first.reply->bytes, (Bytes{4, 5}));
  // The first fetch used up the entry, so the same id now finds nothing. The two spellings of the
  // header name show that its case does not matter.
  auto second = fetch(*module, app, view, {{"Zarvo-Channel-Id", std::to_string(raw_id)}});
  ASSERT_TRUE(second.reply);
  EXPECT_EQ(second.reply->json, R"("data not found")");
  auto plus = fetch(*module, app, view, {{"Zarvo-Channel-Id", "+" + std::to_string(json_id)}});
  ASSERT_TRUE(plus.reply);
  EXPECT_EQ(plus.reply->kind, BridgeReply::Kind::ok_json);
  EXPECT_EQ(plus.reply->json, "[1]");
}

TEST(ChannelFetch, BadHeadersAndOtherCommands) {
  test_rig::ModuleRig rig;
  ShellHandle& app = rig.app;
  app.manager().state().manage(make_channel_queue());
  auto module = make_channel_module();
  auto view = std::make_shared<RecordingView>("v", "w");
  // An absent header, trailing text, a minus sign and a number past u32 all get the same answer.
  for (HeaderList headers : {HeaderList{}, HeaderList{{"Zarvo-Channel-Id", "7a"}},
                             HeaderList{{"Zarvo-Channel-Id", "-7"}}, HeaderList{{"Zarvo-Channel-Id", "4294967296"}}}) {
    auto result = fetch(*module, app, view, headers);
    ASSERT_TRUE(result.handled && result.reply);
    EXPECT_EQ(result.reply->json, R"("missing channel id header")");
  }
  EXPECT_FALSE(fetch(*module, app, view, {}, "store").handled);
}

TEST(ChannelFetch, ACommittedPageLoadDropsWhatTheOldPageLeft) {
  auto queue = make_channel_queue();
  auto module = make_channel_module(queue);
  auto view = std::make_shared<RecordingView>("v", "w");
  auto other = std::make_shared<RecordingView>("o", "w");
  std::uint32_t id = queue->store(doc(view), BridgeReply::ok(1));
  std::uint32_t kept = queue->store(doc(other), BridgeReply::ok(2));
  // Started and finished leave the entries: a load that starts may never commit.
  module->on_page_load(view, "https://app.example/next", PageLoadPhase::started);
  module->on_page_load(view, "https://app.example/next", PageLoadPhase::finished);
  EXPECT_EQ(queue->size(), 2u);
  module->on_page_load(view, "https://app.example/next", PageLoadPhase::committed);
  // The view's own document has not changed in this test, so take would still match it; the empty
  // result comes from the drop at the commit.
  EXPECT_FALSE(queue->take(id, doc(view)));
  EXPECT_TRUE(queue->take(kept, doc(other)));  // another view's entry stays
}

TEST(ChannelFetch, ALoadThatStartsButNeverCommitsKeepsTheOldPagesEntry) {
  auto queue = make_channel_queue();
  auto module = make_channel_module(queue);
  auto view = std::make_shared<RecordingView>("v", "w");
  std::uint32_t id = queue->store(doc(view), BridgeReply::ok(7));
  module->on_page_load(view, "https://app.example/failing", PageLoadPhase::started);
  // No commit came, so the old page is still the current document and can fetch its body.
  auto body = queue->take(id, doc(view));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->json, "7");
}

}  // namespace
}  // namespace zarvo
