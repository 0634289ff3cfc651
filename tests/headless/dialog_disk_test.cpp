// OK on a disk that fills up while the settings are being stored: a small tmpfs of our own.
#if !defined(_WIN32)

#include "dialog_fixture.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using dialog_testing::Dialog;
using testing_program::ProgramOptions;

namespace {

// A tmpfs of two 4 KiB pages, mounted on a folder of its own for one case (root only).
class SmallDisk {
public:
    SmallDisk() {
        if (::geteuid() != 0) return;
        if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=8k,mode=0700") == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return folder_.path(); }

private:
    testing_program::TemporaryFolder folder_;
    bool mounted_ = false;
    std::string why_ = "mounting a tmpfs needs root";
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The file fills one page, and stays within it while amount and speed are rewritten in place;
// the three switches then take it into a second page, which the full disk no longer has room
// for beside the old page. Written key by key, the file would keep the new numbers with no
// switches; written as one, it keeps what it held.
TEST_F(Dialog, AFullDiskLeavesTheFileAsItWas) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    std::string before = "[data]\namount=35\nspeed=1\n;";
    before.append(4092 - before.size() - 1, '.').append("\n");
    const std::string path = disk.path() + "/velorin.ini";
    std::ofstream(path, std::ios::binary) << before;
    ASSERT_EQ(Contents(path).size(), 4092u);

    ProgramOptions options;
    options.windowsDirectory = disk.path();
    OpenWith(options);
    ASSERT_EQ(config->Edit1->Text(), "35");
    config->Edit1->SetText("36");
    config->Edit2->SetText("2");
    run().click(*config->CheckBox1);
    run().click(*config->Button1);

    EXPECT_EQ(run().messageTexts(), std::vector<std::string>{"Unable to write to velorin.ini."});
    EXPECT_FALSE(run().ended());
    EXPECT_TRUE(Contents(path) == before) << Contents(path).substr(0, 40);
}

} // namespace

#endif // !defined(_WIN32)
