#include "base/mount_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines as /proc/self/mountinfo writes them; only the fifth field counts.
const std::string Table =
    "22 1 252:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "30 22 0:25 / /srv rw shared:2 - tmpfs tmpfs rw\n"
    "31 30 0:26 / /srv/data rw shared:3 - tmpfs tmpfs rw\n"
    "32 22 0:27 / /mnt/with\\040blank rw shared:4 - tmpfs tmpfs rw\n"
    "33 30 252:1 /kept /srv/ro ro shared:5 - ext4 /dev/vda rw\n"
    "34 30 0:28 / /srv/ro ro shared:6 - tmpfs tmpfs ro\n";

TEST(MountPoint, TheLongestMountPointAtOrAboveThePathWins) {
    struct Case {
        const char* path;
        const char* mount;
    };
    const std::vector<Case> cases = {
        {"/", "/"},
        {"/usr/local/Orvantis", "/"},
        {"/srv", "/srv"},
        {"/srv/Orvantis", "/srv"},
        {"/srv/data/Orvantis", "/srv/data"},
        {"/srv/database", "/srv"},  // "/srv/data" is not above it
        {"/mnt/with blank/Orvantis", "/mnt/with blank"},
        {"/srv/ro/Orvantis", "/srv/ro"},  // the later of two mounts on one point
    };
    for (const Case& c : cases) EXPECT_EQ(MountPointFromTable(c.path, Table), c.mount) << c.path;
}

TEST(MountPoint, ATableWithoutUsableLinesNamesNone) {
    EXPECT_EQ(MountPointFromTable("/srv", ""), "");
    EXPECT_EQ(MountPointFromTable("/srv", "garbage\n"), "");
}

TEST(MountPoint, TheRootFolderLiesOnTheRootMount) { EXPECT_EQ(MountPointOf("/"), "/"); }

}  // namespace
