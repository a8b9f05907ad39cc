#include "TempFolder.h"
#include "TestRun.h"
#include "engine/run/PageReader.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What a probe reader saw; written on its thread before it ends, read after.
struct TReaderRecord {
    std::string collector;
    int readTimeoutMs = -1;
    bool destroyed = false;
};

// A reader whose collectors only report which of them ran, and may fail like a list file
// that cannot be written.
class TProbeReader : public TPageReader {
public:
    TProbeReader(std::shared_ptr<TCollectionRun> run, TReaderRecord& record, bool fail)
        : TPageReader(std::move(run)), record_(record), fail_(fail)
    {
    }
    ~TProbeReader() override { record_.destroyed = true; }

protected:
    void ReadGenericPage() override { Collect("generic"); }
    void ReadItemPage() override { Collect("item"); }

private:
    void Collect(const std::string& name)
    {
        record_.collector = name;
        record_.readTimeoutMs = Http ? Http->ReadTimeoutMs() : -1;
        Log(name);
        if (fail_)
            throw EFileError("Cannot create file \"piclist.txt\"");
    }

    TReaderRecord& record_;
    bool fail_;
};

// A fresh folder that is also the working folder while the test runs.
class ReadItemThrTest : public ::testing::Test {
protected:
    // Starts a probe reader as the start button does and serves until it has ended.
    void RunReader(TTestEngine& test, TReaderRecord& record, const std::string& url, bool fail)
    {
        const auto run = test.NewRun();
        auto* reader = new TProbeReader(run, record, fail);
        reader->SetUrl(url);
        reader->SetSaveDir(folder_.Path());
        reader->SetOnTerminate([run] { run->ReaderEnded(); });
        reader->Start();
        ASSERT_TRUE(test.WaitForTasks(std::chrono::seconds(20)));
    }

    TWorkingTempFolder folder_;
};

}  // namespace

TEST_F(ReadItemThrTest, AddressPicksTheCollectorByACaseSensitiveHostSearch)
{
    TSettings settings = FastTestSettings();
    settings.Timings.ReaderReadTimeoutMs = 4321;
    settings.Timings.PictureReadTimeoutMs = 1234;
    const std::string item = settings.ItemHost;
    const std::string mall = settings.MallHost;
    const std::pair<std::string, std::string> cases[] = {
        {"http://" + item + "/item.htm?id=1", "item"},
        {"http://127.0.0.1:1/go.htm?to=http://" + item + "/x", "item"},
        {"http://shop.example/" + item, "item"},
        {"http://" + UpperAscii(item) + "/item.htm?id=1", "generic"},
        {"http://" + mall + "/item.htm?id=2", "item"},
        {"http://127.0.0.1:1/?m=" + mall, "item"},
        {"http://" + UpperAscii(mall) + "/item.htm?id=2", "generic"},
        {"http://shop.example/list.htm", "generic"},
        {"", "generic"},
    };
    for (const auto& [url, collector] : cases) {
        SCOPED_TRACE(url);
        TTestEngine test(settings);
        TReaderRecord record;
        RunReader(test, record, url, false);

        EXPECT_EQ(record.collector, collector);
        EXPECT_EQ(record.readTimeoutMs, 4321);
        EXPECT_EQ(test.Window().lines,
                  (std::vector<std::string>{collector, TRecordingWindow::kFinishedLine,
                                            "已保存 0 张图片，失败 0 张"}));
        EXPECT_TRUE(test.Counters().ReadFinished);
        EXPECT_TRUE(record.destroyed);
    }
}

TEST_F(ReadItemThrTest, FailureInACollectorStillEndsWithOneCompletionNotice)
{
    for (const bool item : {false, true}) {
        TTestEngine test;
        TReaderRecord record;
        const std::string url = item ? "http://" + test.Engine().Settings.ItemHost + "/i.htm"
                                     : "http://shop.example/list.htm";
        RunReader(test, record, url, true);

        EXPECT_EQ(test.Window().lines,
                  (std::vector<std::string>{record.collector, TRecordingWindow::kFinishedLine,
                                            "网页未能完整读取，已保存 0 张图片，失败 0 张"}));
        EXPECT_EQ(test.Window().finishedCount, 1);
        EXPECT_EQ(test.Window().readerEndedCount, 1);
        EXPECT_FALSE(test.Counters().ReadFinished);
        EXPECT_TRUE(record.destroyed);
        EXPECT_EQ(TThread::RunningCount(), 0);
    }
}

TEST_F(ReadItemThrTest, SetSaveDirEndsTheFolderWithASlashAndMakesIt)
{
    WriteBytes(folder_ / "file.txt", "x");
    struct TCase {
        std::string dir;
        std::string stored;
        bool made;
    };
    const TCase cases[] = {
        {folder_ / "pics", folder_ / "pics/", true},
        {folder_ / "kept/", folder_ / "kept/", true},
        {folder_ / "a/b/c", folder_ / "a/b/c/", true},
        {folder_.Path(), folder_.Path() + "/", true},
        {"./rel", "./rel/", true},
        {folder_ / "file.txt/sub", folder_ / "file.txt/sub/", false},
        {"bare", "bare/", false},  // a bare name cannot be made; nothing is reported
        {"", "./", true},
    };
    TTestEngine test;
    for (const TCase& c : cases) {
        SCOPED_TRACE("\"" + c.dir + "\"");
        TPageReader reader(test.NewRun());
        reader.SetSaveDir(c.dir);
        EXPECT_EQ(reader.GetSaveDir(), c.stored);
        EXPECT_EQ(std::filesystem::is_directory(c.stored), c.made);
    }
}
