/*
 * Follows a proxy from begin through write to finish or discard, checking both the file in the
 * project's proxy folder and the row that media_proxies lists. Begin hands out an id, write places
 * bytes at an offset under that id, and finish moves the result to its final name and records it.
 * The file and the row have to agree at each end: a refused finish leaves neither behind and keeps
 * an earlier proxy of the same media file. A proxy also stays bound to the project that was open
 * at begin, so several tests switch or close projects in between.
 */
#include "core/media/proxy_writes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/media/tests/media_fixture.h"

namespace durira {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

class ProxyFiles : public testing::MediaProject {
 protected:
  // The imported files the proxies stand in for.
  void SetUp() override {
    // The base setup comes first because the source files are created under its root. They have to
    // exist on disk, since finish refuses a proxy whose source is gone.
    MediaProject::SetUp();
    for (const char* name : {"clip.mov", "new.mov", "other.mov"}) std::ofstream(root / "media" / name) << "source";
  }
  // Runs the whole sequence with a single write at offset 0 and returns the first error met, so a
  // test can see a refusal from any of the three steps.
  Result<ProxyRow> make(const std::string& path, const std::string& bytes, uint32_t width, uint32_t height) {
    auto id = proxies.begin(projects, path);
    if (!id.ok()) return fail(std::move(id).error());
    if (auto written = proxies.write(*id, 0, bytes); !written.ok()) return fail(std::move(written).error());
    return proxies.finish(projects, *id, width, height);
  }
  // Lists everything in the proxy folder, so a leftover of an unfinished proxy would show up as an
  // extra name. The iterator throws if the folder does not exist, so a proxy must have been begun
  // first. Its order is unspecified, which does not matter while tests expect at most one name.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / ".durira/proxies")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  ProxyWrites proxies;
};

TEST_F(ProxyFiles, AProxyIsStagedFinishedAndListed) {
  auto id = proxies.begin(projects, "media/clip.mov");
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(*id, 1u);
  // The second half is written first: "mp4!" at offset 4, then "data" at 0, giving the eight bytes
  // "datamp4!". Offsets decide the place, not the order of calls.
  ASSERT_TRUE(proxies.write(*id, 4, "mp4!").ok());
  ASSERT_TRUE(proxies.write(*id, 0, "data").ok());
  // The final name must not appear before finish, so nobody can find a half-written proxy there.
  EXPECT_FALSE(fs::exists(root / ".durira/proxies/clip.mov.mp4"));
  auto row = proxies.finish(projects, *id, 640, 360);
  ASSERT_TRUE(row.ok()) << row.error();
  EXPECT_EQ(row->path, "media/clip.mov");
  EXPECT_EQ(row->file, ".durira/proxies/clip.mov.mp4");
  EXPECT_EQ(row->width, 640u);
  EXPECT_EQ(row->height, 360u);
  EXPECT_EQ(read_file(root / ".durira/proxies/clip.mov.mp4"), "datamp4!");
  EXPECT_EQ(files(), std::vector<std::string>{"clip.mov.mp4"});

  auto listed = media_proxies(projects);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().path, row->path);
  EXPECT_EQ(listed->front().file, row->file);
  EXPECT_EQ(listed->front().width, row->width);
  EXPECT_EQ(listed->front().height, row->height);
  // Finish uses up the id, so later writes and a second finish fail. Discard still succeeds on it,
  // which lets a caller discard without first asking whether finish was reached.
  EXPECT_EQ(proxies.write(*id, 0, "x").error(), "there is no such proxy");
  EXPECT_EQ(proxies.finish(projects, *id, 1, 1).error(), "there is no such proxy");
  EXPECT_TRUE(proxies.discard(*id).ok());
}

TEST_F(ProxyFiles, OnlyMediaFilesHaveProxies) {
  EXPECT_EQ(proxies.begin(projects, "imports/clip.mov").error(),
            "only files in media/ have proxies, not imports/clip.mov");
  Projects none;
  EXPECT_EQ(proxies.begin(none, "media/clip.mov").error(), "no project is open");
  EXPECT_EQ(media_proxies(none).error(), "no project is open");
  // The refused calls above used up no id, so the first accepted proxy still gets 1.
  EXPECT_EQ(*proxies.begin(projects, "media/clip.mov"), 1u);
}

TEST_F(ProxyFiles, ARemadeProxyReplacesTheFileAndTheRow) {
  ASSERT_TRUE(make("media/clip.mov", "first", 640, 360).ok());
  ASSERT_TRUE(make("media/clip.mov", "second", 1280, 720).ok());
  EXPECT_EQ(read_file(root / ".durira/proxies/clip.mov.mp4"), "second");
  auto listed = media_proxies(projects);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().width, 1280u);
  EXPECT_EQ(files(), std::vector<std::string>{"clip.mov.mp4"});
}

TEST_F(ProxyFiles, ARefusedProxyIsDeletedAndTheEarlierOneKept) {
  // 0 and 8193 lie just outside the accepted widths, and the message has to name the limit of
  // 8192.
  for (uint32_t width : {0u, 8193u}) {
    auto refused = make("media/new.mov", "bytes", width, 360);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("8192"), std::string::npos) << refused.error();
  }
  EXPECT_FALSE(fs::exists(root / ".durira/proxies/new.mov.mp4"));

  ASSERT_TRUE(make("media/clip.mov", "good", 640, 360).ok());
  // The refusal must come before the existing file is replaced, or "good" would be lost while its
  // row still said 640.
  ASSERT_FALSE(make("media/clip.mov", "bad", 0, 360).ok());
  EXPECT_EQ(read_file(root / ".durira/proxies/clip.mov.mp4"), "good");
  auto listed = media_proxies(projects);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().width, 640u);
  EXPECT_EQ(files(), std::vector<std::string>{"clip.mov.mp4"});
}

TEST_F(ProxyFiles, AProxyIsRecordedOnlyInTheProjectItWasMadeFor) {
  ASSERT_TRUE(make("media/clip.mov", "good", 640, 360).ok());
  // Both proxies are begun in the first project. One is finished while no project is open, the
  // other while a different one is, and both must give the same error.
  auto closed = proxies.begin(projects, "media/clip.mov");
  auto switched = proxies.begin(projects, "media/other.mov");
  ASSERT_TRUE(proxies.write(*closed, 0, "late").ok());
  ASSERT_TRUE(projects.close_open_project());
  EXPECT_EQ(proxies.finish(projects, *closed, 640, 360).error(), "the project this proxy was made for is closed");
  fs::path other = make_project("other");
  ASSERT_TRUE(projects.set_open_project(other).ok());
  EXPECT_EQ(proxies.finish(projects, *switched, 640, 360).error(), "the project this proxy was made for is closed");
  EXPECT_TRUE(media_proxies(projects)->empty());
  // Finish must not even create a proxy folder in the project that is open now.
  EXPECT_FALSE(fs::exists(other / ".durira/proxies"));
  EXPECT_EQ(files(), std::vector<std::string>{"clip.mov.mp4"});
  EXPECT_EQ(read_file(root / ".durira/proxies/clip.mov.mp4"), "good");
}

TEST_F(ProxyFiles, AProxyOfAFileRemovedMeanwhileIsRefusedAndNothingKept) {
  auto id = proxies.begin(projects, "media/clip.mov");
  ASSERT_TRUE(id.ok()) << id.error();
  ASSERT_TRUE(proxies.write(*id, 0, "data").ok());
  // The source disappears after the bytes are written, so a check at begin alone would miss it;
  // finish has to look again.
  fs::remove(root / "media/clip.mov");
  EXPECT_EQ(proxies.finish(projects, *id, 640, 360).error(), "the file was removed while its proxy was made");
  EXPECT_TRUE(media_proxies(projects)->empty());
  EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(ProxyFiles, RecordingChecksTheProjectIsStillTheOneOfBegin) {
  ASSERT_TRUE(make("media/clip.mov", "good", 640, 360).ok());
  auto id = proxies.begin(projects, "media/clip.mov");
  ASSERT_TRUE(proxies.write(*id, 0, "newer").ok());
  fs::path other = make_project("other");
  ASSERT_TRUE(projects.set_open_project(other).ok());
  // Calls the recording step directly with the first project's root while another project is open.
  // That mismatch is a successful result holding false, whereas having no open project at all is
  // an error.
  auto recorded = put_open_project_proxy(projects, root, "media/clip.mov", ".durira/proxies/clip.mov.mp4", 1, 1);
  EXPECT_FALSE(*recorded);
  ASSERT_TRUE(projects.close_open_project());
  EXPECT_EQ(put_open_project_proxy(projects, root, "media/clip.mov", "x", 1, 1).error(), "no project is open");
  // Discard takes no project, so it can clean up after the project is closed: the entry is dropped
  // and only the earlier finished proxy remains in the folder.
  EXPECT_TRUE(proxies.discard(*id).ok());
  EXPECT_EQ(proxies.size(), 0u);
  EXPECT_EQ(files(), std::vector<std::string>{"clip.mov.mp4"});
}

}  // namespace
}  // namespace durira
