#include "base/working_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/file_descriptor.h"

namespace {

// Changes into a fresh folder for its lifetime and goes back to the folder before.
class InFreshFolder {
  public:
    InFreshFolder() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        path_ = testing::TempDir() + "working-folder-XXXXXX";
        if (mkdtemp(path_.data()) == nullptr || chdir(path_.c_str()) != 0) path_.clear();
    }
    ~InFreshFolder() {
        if (previous_.IsOpen() && fchdir(previous_.Get()) != 0) ADD_FAILURE() << "fchdir back";
        if (!path_.empty()) rmdir(path_.c_str());
    }
    const std::string& Path() const { return path_; }

  private:
    FileDescriptor previous_;
    std::string path_;
};

TEST(WorkingFolder, IsTheAbsolutePathOfTheFolderWeAreIn) {
    InFreshFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    char* real = realpath(folder.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(WorkingFolder(), std::string(real));
    free(real);
}

TEST(WorkingFolder, IsDotWhenTheFolderWasRemoved) {
    InFreshFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(rmdir(folder.Path().c_str()), 0);
    EXPECT_EQ(WorkingFolder(), ".");
}

}  // namespace
