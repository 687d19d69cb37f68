// Screen images written into a folder other users can write to, as the temporary directory is:
// a link planted where an image was written through before, at an image's own name, or in place
// of the folder itself leads nowhere. The console's `screens FOLDER` line either writes the images
// or says which link it refused; the writer of `SLIVERINE_SCREEN_DIR` says so once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/Log.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
#include "support/ProgramRun.hpp"
#include "support/ScratchFolder.hpp"
#include "support/SimDesktop.hpp"

namespace {

namespace fs = std::filesystem;
using platform::sim::World;

/// A scratch folder with a file of the person's own beside a folder that everyone may write to.
class SharedFolder {
public:
    SharedFolder() {
        std::ofstream(victim()) << "the person's own file";
        fs::create_directory(shared());
        fs::permissions(shared(), fs::perms::all | fs::perms::sticky_bit);
        fs::create_directory(elsewhere());
    }
    fs::path victim() const { return scratch_ / "notes.txt"; }
    fs::path shared() const { return scratch_ / "shared"; }
    fs::path elsewhere() const { return scratch_ / "elsewhere"; }
    fs::path operator/(const fs::path& name) const { return scratch_ / name; }

private:
    testsupport::ScratchFolder scratch_{"sliverine-shared-screens"};
};

class ScreenImagesSharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::sim::DisplaySpec display;
        display.name = "Built-in";
        display.frame = {0, 0, 640, 400};
        display.spaces = {{1}};
        world.desktop().addDisplay(display);
        platform::sim::console::Console::Options options;
        options.print = [](std::string_view) {};
        console = platform::sim::console::Console::create(world, options);
    }

    World world;
    std::shared_ptr<platform::sim::console::Console> console;
};

struct Planted {
    std::string what;
    /// Plants the link; answers the folder the `screens` line names.
    std::function<fs::path(const SharedFolder&)> plant;
    /// What the refusal says; empty: the images are written.
    std::string refusal;
};

TEST_F(ScreenImagesSharedFolderTest, ScreensNeverWritesThroughAPlantedLink) {
    const std::string image = "display-1.png";
    const std::vector<Planted> cases{
        {"a link at the name the image was written through before, the image's name and the process id",
         [&](const SharedFolder& f) {
             fs::create_symlink(f.victim(), f.shared() / (image + ".tmp-" + std::to_string(::getpid())));
             return f.shared();
         },
         ""},
        {"a link at the image's own name",
         [&](const SharedFolder& f) {
             fs::create_symlink(f.victim(), f.shared() / image);
             return f.shared();
         },
         (fs::path("shared") / image).string() + " is a symbolic link; nothing is written through it"},
        {"a link in place of the folder",
         [](const SharedFolder& f) {
             fs::create_directory_symlink(f.elsewhere(), f.shared() / "screens");
             return f.shared() / "screens";
         },
         "screens is a symbolic link; nothing is written through it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SharedFolder folder;
        const fs::path named = c.plant(folder);
        std::vector<fs::path> before;
        for (const auto& entry : fs::directory_iterator(folder.shared())) before.push_back(entry.path());

        const auto outcome = console->run("screens " + named.string());
        EXPECT_TRUE(testsupport::fileText(folder.victim()) == "the person's own file") << "the person's file was overwritten";
        EXPECT_TRUE(fs::is_empty(folder.elsewhere())) << "an image was written through the folder's link";
        for (const auto& planted : before) EXPECT_TRUE(fs::is_symlink(planted)) << planted << " stays the link it was";
        if (c.refusal.empty()) {
            EXPECT_FALSE(outcome.error) << *outcome.error;
            const auto png = platform::summarizePng(named / image);
            ASSERT_TRUE(png);
            EXPECT_EQ(png->width, 640);
            EXPECT_FALSE(fs::is_symlink(named / image));
            // Nothing but the image and what was planted: no temporary file is left.
            EXPECT_EQ(std::distance(fs::directory_iterator(named), fs::directory_iterator()), static_cast<long>(before.size()) + 1);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_NE(outcome.error->find(c.refusal), std::string::npos) << *outcome.error;
        }
    }
}

TEST_F(ScreenImagesSharedFolderTest, TheSettleWriterSaysOnceThatItRefusedALink) {
    const SharedFolder folder;
    fs::create_symlink(folder.victim(), folder.shared() / "display-1.png");
    platform::LogCapture log;
    auto writer = platform::sim::ScreenImages::writeOnSettle(world, folder.shared(), 0.5);
    world.advance(1.0);
    testsupport::openWindow(world.desktop(), testsupport::launchApp(world.desktop(), "Notes"), {10, 40, 300, 200});
    world.advance(2.0);
    writer.reset();
    std::vector<std::string> reports;
    for (const auto& line : log.lines())
        if (line.find("could not write the screen images") != std::string::npos) reports.push_back(line);
    ASSERT_EQ(reports.size(), 1u) << "two settles, one report";
    EXPECT_NE(reports[0].find("display-1.png is a symbolic link"), std::string::npos) << reports[0];
    EXPECT_TRUE(testsupport::fileText(folder.victim()) == "the person's own file") << "the person's file was overwritten";
}

}  // namespace
