/*
 * Checks a Call without a dispatcher or a page: how its readers accept and refuse arguments, and
 * what reaches the responder. Each test builds a call over literal JSON, and an Answers object
 * collects what the call sends back. That collector is declared before the call, because the
 * responder points into it and the call's destructor may still use it. Channel tests add a
 * Recorder in place of the page's socket.
 */
#include "desktop/ipc/call.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace durira::ipc {
namespace {

using nlohmann::json;

// Stands in for the page's socket and keeps the texts it took. With `open` set to false it refuses
// like a closed socket and records nothing.
struct Recorder : MessageSink {
  std::vector<std::string> sent;
  bool open = true;
  bool send(std::string text) override {
    if (!open) return false;
    sent.push_back(std::move(text));
    return true;
  }
};

struct Answers {
  std::vector<Answer> got;
  Responder responder() {
    // Captures this object by address, so it must stay in place and outlive the calls given this
    // responder.
    return [this](Answer answer) { got.push_back(std::move(answer)); };
  }
};

// The command name set here appears in the expected sentences below. The sink may stay null for
// tests that send no channel messages.
Call json_call(const json& args, Answers& answers, MessageSink* sink = nullptr) {
  return Call("media_convert", BodyKind::Json, args, {}, {{"x-path", "a%20b.mp4"}}, sink, answers.responder());
}

TEST(Call, ArgumentErrorsNameTheKeyAndTheCommand) {
  Answers answers;
  Call call = json_call({{"path", 5}, {"paused", "yes"}, {"width", 1.5}, {"ok", true}}, answers);
  struct Case {
    std::optional<std::string> error;
    std::string expected;
  };
  // The readers run while this array is built. The first row asks whether the read succeeded
  // before taking its error, so a wrongly accepted key shows up as "(accepted)" in the comparison
  // below.
  const Case cases[] = {
      {call.text("missing").ok() ? std::nullopt : std::optional(call.text("missing").error()),
       "invalid args `missing` for command `media_convert`: the key is missing"},
      {call.text("path").error(), "invalid args `path` for command `media_convert`: expected a string, found a number"},
      {call.boolean("paused").error(),
       "invalid args `paused` for command `media_convert`: expected a boolean, found a string"},
      {call.whole("width").error(),
       "invalid args `width` for command `media_convert`: expected a whole number, found a number"},
      {call.number("ok").error(), "invalid args `ok` for command `media_convert`: expected a number, found a boolean"},
      {call.optional_text("path").error(),
       "invalid args `path` for command `media_convert`: expected a string or null, found a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.value_or("(accepted)"), c.expected);
  // Answers the call so that its destructor has no rejection to send.
  call.resolve(nullptr);
}

TEST(Call, ReadsValuesOfTheirType) {
  Answers answers;
  Call call = json_call({{"path", "media/a.mp4"}, {"paused", false}, {"width", 640}, {"height", nullptr}, {"at", 2.5}},
                        answers);
  EXPECT_EQ(*call.text("path"), "media/a.mp4");
  EXPECT_FALSE(*call.boolean("paused"));
  EXPECT_EQ(*call.whole("width"), 640);
  // The star unwraps the Result and leaves the optional inside it. A null value and an absent key
  // both read as nullopt, not as an error.
  EXPECT_EQ(*call.optional_whole("height"), std::nullopt);
  EXPECT_EQ(*call.optional_whole("absent"), std::nullopt);
  EXPECT_DOUBLE_EQ(*call.number("at"), 2.5);
  EXPECT_EQ(call.header("x-path").value_or(""), "a%20b.mp4");
  EXPECT_FALSE(call.header("x-missing"));
  call.resolve(nullptr);
}

// The inner scopes end both calls before the answers are counted, so anything their destructors
// send is included. The first call must add nothing after its resolve.
TEST(Call, AnsweredExactlyOnceAndRejectedWhenDroppedUnanswered) {
  Answers answers;
  {
    Call call = json_call({}, answers);
    call.resolve(json{{"a", 1}});
    call.reject("too late");
    EXPECT_TRUE(call.answered());
  }
  {
    // Only the new owner may reject when the two go out of scope; a rejection from the moved-from
    // call as well would make three answers in all.
    Call moved_from = json_call({}, answers);
    Call owner(std::move(moved_from));
  }
  ASSERT_EQ(answers.got.size(), 2u);
  EXPECT_EQ(answers.got[0].kind, Answer::Kind::Json);
  EXPECT_EQ(answers.got[0].body, R"({"a":1})");
  EXPECT_EQ(answers.got[1].kind, Answer::Kind::Rejection);
  EXPECT_EQ(answers.got[1].body, R"("the command media_convert ended without an answer")");
}

TEST(Call, CodedErrorIsCodeThenMessage) {
  Answers answers;
  // The call is a temporary destroyed at the end of this statement, so the count of one also shows
  // that its destructor stays silent after a reject.
  json_call({}, answers).reject(command_error("nothing_pending", "no update is waiting"));
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_EQ(answers.got[0].kind, Answer::Kind::Rejection);
  EXPECT_EQ(answers.got[0].body, R"({"code":"nothing_pending","message":"no update is waiting"})");
}

TEST(Call, ChannelMessagesAreCountedInTheAnswer) {
  Answers answers;
  Recorder page;
  Call call = json_call({{"onProgress", {{"__channel", 7}}}, {"progress", {{"__channel", "p-1"}}}}, answers, &page);
  auto progress = call.channel("onProgress");
  ASSERT_TRUE(progress);
  auto other = call.channel("progress");
  ASSERT_TRUE(other);
  EXPECT_TRUE(progress->send(0.5));
  EXPECT_TRUE(progress->send(1));
  page.open = false;
  EXPECT_FALSE(other->send("lost"));
  call.resolve(nullptr);
  // An id goes back in its own JSON type: 7 stays a number in the message, though the counts write
  // it as text.
  EXPECT_EQ(page.sent, (std::vector<std::string>{R"({"channel":7,"message":0.5})", R"({"channel":7,"message":1})"}));
  ASSERT_EQ(answers.got.size(), 1u);
  // Only messages the sink took are counted. The refused one leaves p-1 at 0, and the channel is
  // still listed.
  EXPECT_EQ(answers.got[0].channel_counts, "7=2,p-1=0");
}

TEST(Call, ChannelArgumentsMustBeChannels) {
  Answers answers;
  // Three ways to be refused: a value that is no object, an id with a space in it, and an id that
  // is a boolean.
  Call call = json_call({{"a", 3}, {"b", {{"__channel", "has space"}}}, {"c", {{"__channel", true}}}}, answers);
  EXPECT_EQ(call.channel("a").error(),
            "invalid args `a` for command `media_convert`: expected a channel, found a number");
  EXPECT_EQ(call.channel("b").error(),
            "invalid args `b` for command `media_convert`: a channel id is 1 to 64 letters, digits, \"-\" or \"_\"");
  EXPECT_FALSE(call.channel("c"));
  call.resolve(nullptr);
  // A refused argument registers no channel, so the answer carries no counts.
  EXPECT_EQ(answers.got[0].channel_counts, "");
}

}  // namespace
}  // namespace durira::ipc
