/*
 * Runs calls through a real dispatcher, with a main loop on its own thread and real thread pools,
 * and checks what comes back. The fixture's `call` sends one command and blocks until its
 * responder fires, so the tests read as plain sequences. They cover unknown names, missing
 * handlers, the thread each handler runs on, handlers that throw, and a loop that has ended. The
 * logging test builds a second dispatcher whose runners call the task at once.
 */
#include "desktop/ipc/dispatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "desktop/app/app.h"
#include "desktop/app/shell_commands.h"
#include "desktop/logging/log.h"

namespace durira::ipc {
namespace {

struct NoPage : MessageSink {
  bool send(std::string) override { return false; }
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Runs the main loop on a thread of its own, standing in for the main thread.
  DispatcherTest() : main_([this] { loop_.run(); }) {}
  // The loop must end and its thread be joined before the members go away: the thread uses loop_,
  // and destroying a std::thread that is still joinable terminates the program.
  ~DispatcherTest() override {
    loop_.request_exit(0);
    main_.join();
  }

  // The name must be in the command table. For any other, the dispatcher leaves the call here
  // unanswered and the wait on the future would never end. Waiting also keeps the promise alive
  // for the responder, which holds it by reference from another thread.
  Answer call(std::string name, nlohmann::json args) {
    std::promise<Answer> answered;
    Call call(std::move(name), BodyKind::Json, std::move(args), {}, {}, &page_,
              [&](Answer answer) { answered.set_value(std::move(answer)); });
    EXPECT_TRUE(dispatcher_.invoke_handler(std::move(call)));
    return answered.get_future().get();
  }

  app::MainLoop loop_;
  app::ThreadPool runtime_{2, 2};
  app::ThreadPool blocking_{0, 4};
  app::ThreadPool network_{0, 4};
  app::States states_;
  NoPage page_;
  app::App app_{loop_, runtime_, blocking_, network_, states_, page_};
  Dispatcher dispatcher_ = app::make_dispatcher(app_);
  // Declared last so that everything above exists before the thread starts running the loop.
  std::thread main_;
};

TEST_F(DispatcherTest, UnknownNamesAreNotHandled) {
  int answered = 0;
  Call call("app_log ", BodyKind::Json, {}, {}, {}, &page_, [&](Answer) { ++answered; });
  // A false return leaves the call with the test, so nothing has been answered at the check below.
  // Its destructor rejects it later, while `answered` still exists.
  EXPECT_FALSE(dispatcher_.invoke_handler(std::move(call)));
  EXPECT_EQ(answered, 0);
}

TEST_F(DispatcherTest, CommandsWithoutHandlerAreRejectedByName) {
  // Both Main and Task commands are listed, since a missing handler is rejected before a runner is
  // chosen. The sentence arrives as a JSON string, hence the quotes in the expected body.
  for (std::string name : {"media_read", "project_create", "vault_has", "app_close_guard", "update_install"}) {
    Answer answer = call(name, nlohmann::json::object());
    EXPECT_EQ(answer.kind, Answer::Kind::Rejection);
    EXPECT_EQ(answer.body, "\"" + name + " is not available in this version of Durira\"");
  }
}

TEST_F(DispatcherTest, HandlersRunOnTheThreadOfTheirCommand) {
  // Static because a Handler is a plain function pointer: the lambdas can't capture, but they can
  // use a static variable.
  static std::atomic<bool> on_main{false};
  dispatcher_.handle(Command::studio_stand_in, [](app::App& app, Call c) {
    on_main = app.main_loop.on_main_thread();
    c.resolve(nullptr);
  });
  EXPECT_EQ(call("studio_stand_in", {}).body, "null");
  EXPECT_TRUE(on_main);
  // media_size is a Task command. The flag is still true from the call before, so reading false
  // afterwards shows that this handler ran and was off the main thread.
  dispatcher_.handle(Command::media_size, [](app::App& app, Call c) {
    on_main = app.main_loop.on_main_thread();
    c.resolve(3);
  });
  EXPECT_EQ(call("media_size", {}).body, "3");
  EXPECT_FALSE(on_main);
}

TEST_F(DispatcherTest, AHandlerThatThrowsRejectsItsCall) {
  // Reading a key from a JSON number throws, so the resolve is not reached. Unwinding destroys the
  // handler's own Call, and that sends the rejection.
  dispatcher_.handle(Command::media_size, [](app::App&, Call c) {
    (void)nlohmann::json(1).at("missing");
    c.resolve(1);
  });
  Answer answer = call("media_size", {});
  EXPECT_EQ(answer.kind, Answer::Kind::Rejection);
  EXPECT_EQ(answer.body, R"("the command media_size ended without an answer")");
  // A second call shows that the pool goes on serving after a handler has thrown.
  EXPECT_EQ(call("media_size", {}).kind, Answer::Kind::Rejection);
}

TEST_F(DispatcherTest, AThrowingHandlersExceptionTextIsLoggedAtError) {
  // The process id keeps the folders of simultaneous test runs apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("durira-dispatcher-log-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same id may have left, so the log read below comes from
  // this test.
  std::filesystem::remove_all(folder);
  // Logging is process-wide, so the call runs in a child process, its handler inline.
  EXPECT_EXIT(
      {
        logging::start_logging(folder, "started");
        const auto now = [](Runners::Task task) { task(); };
        Dispatcher inline_dispatcher(app_, {.main = now, .task = now});
        inline_dispatcher.handle(Command::media_size,
                                 [](app::App&, Call) { throw std::runtime_error("the disk went away"); });
        std::string body;
        inline_dispatcher.invoke_handler(
            Call("media_size", BodyKind::Json, {}, {}, {}, &page_, [&](Answer answer) { body = answer.body; }));
        std::exit(body == R"("the command media_size ended without an answer")" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The child process has exited by now, so its log can be read here.
  std::ifstream in(folder / "durira.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  // The leading space and the final newline pin the level and the end of the line, so extra text
  // after the exception's message would fail.
  EXPECT_NE(log.find(" ERROR the command media_size threw: the disk went away\n"), std::string::npos) << log;
}

TEST_F(DispatcherTest, ShellCommands) {
  app::register_commands(dispatcher_);
  EXPECT_EQ(call("update_status", {}).body, R"({"enabled":false,"current":")" DURIRA_VERSION R"("})");
  EXPECT_EQ(call("studio_stand_in", {}).body, "null");
  // An unknown level is accepted, while a missing one is refused below.
  EXPECT_EQ(call("app_log", {{"level", "weird"}, {"message", "m"}}).body, "null");
  Answer missing = call("app_log", {{"message", "m"}});
  EXPECT_EQ(missing.kind, Answer::Kind::Rejection);
  EXPECT_EQ(missing.body, R"("invalid args `level` for command `app_log`: the key is missing")");
  Answer bad_message = call("app_log", {{"level", "info"}, {"message", 1}});
  EXPECT_EQ(bad_message.body, R"("invalid args `message` for command `app_log`: expected a string, found a number")");
}

// The command belongs to the main loop, which has already been told to exit. Its task is dropped
// without running, which releases the last hold on the Call, and the destructor rejects it.
// Without that, the wait inside `call` would never end.
TEST_F(DispatcherTest, ACallStillQueuedWhenTheLoopEndsIsRejected) {
  loop_.request_exit(0);
  app::register_commands(dispatcher_);
  Answer answer = call("studio_stand_in", {});
  EXPECT_EQ(answer.kind, Answer::Kind::Rejection);
  EXPECT_EQ(answer.body, R"("the command studio_stand_in ended without an answer")");
}

}  // namespace
}  // namespace durira::ipc
