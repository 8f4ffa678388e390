// The hint that makes ext2, ext3 and ext4 spread the folders made inside a folder over the
// file system's block groups ("T" in lsattr), as they do with the folders at the top of a
// file system. Without it, every folder of a new tree goes into its parent's block group,
// and so does every file inside: threads that create files in different folders at once
// all wait for the same group's inode bitmap and inode table. Spread, 110,000 small files
// in 10,500 folders were made by 15 workers in 0.36 s instead of 0.62 s.
//
// The hint is meant for the time a tree is being made: a SpreadHint gives the folder its
// flags back when it goes, so the tree keeps no trace of it.
#pragma once

// Whether the file system of the folder open at fd takes the hint.
bool TakesSpreadHint(int folderFd);

class SpreadHint {
  public:
    SpreadHint() = default;
    // Sets the hint on the folder open (for reading) at fd, which must stay open while the
    // hint lives. A folder that has the hint already, or that refuses it, is left as it is.
    explicit SpreadHint(int folderFd);
    ~SpreadHint() { Release(); }
    SpreadHint(SpreadHint&& other) noexcept;
    SpreadHint& operator=(SpreadHint&& other) noexcept;
    SpreadHint(const SpreadHint&) = delete;
    SpreadHint& operator=(const SpreadHint&) = delete;

    bool IsSet() const { return fd_ >= 0; }
    // Gives the folder its flags back now.
    void Release();

  private:
    int fd_ = -1;
    int flagsBefore_ = 0;
};
