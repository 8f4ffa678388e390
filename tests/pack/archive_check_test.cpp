// The packer's archive check against the installer's extraction, with one archive on each
// side of every rule: what the check refuses, the installer refuses too, or it would create
// something other than the archive says; what the check accepts, the installer extracts
// into exactly the tree that the check lists.
#include "archive_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_io.h"
#include "installer/package_fixtures.h"
#include "installer/run/package.h"
#include "pack/zip_fixtures.h"

namespace {

using packagetest::ReadFile;
using packagetest::RecordingUi;
using packagetest::ScopedWorkFolder;
using packagetest::Shell;
using packagetest::WriteFile;

// Bytes that stand in front of the archive in the test package. The archive then starts at offset
// 1000 of the file, while its own offsets still count from 0.
constexpr uint64_t IMAGE_SIZE = 1000;

// One archive and the verdict expected from each side. When both zip and python are set, the zip
// command runs first and the Python code then edits its result, as the ZIP64 locator cases do. The
// two refusals together choose what is checked: both empty means the trees are compared, and only
// the packer's set means packerOnly must give a reason. An archive that only the installer refuses
// fails the test.
struct Case {
    const char* name;
    // Run in a folder holding the five tools and data/x; writes ../archive.zip. Optional.
    const char* zip;
    // Python with the helpers of zip_fixtures.h; leaves the archive in `data`. Optional.
    const char* python;
    // Compared as a whole with the returned text, so rewording a message in the check means
    // changing it here.
    std::string packer;     // the check's refusal, empty when it packs the archive
    // Compared whole as well. It holds the installer's own wording, which often differs from the
    // packer's for the same fault in the archive.
    std::string installer;  // the installer's refusal, empty when it extracts the archive
    // Why the check refuses what the installer extracts: the rule only a package has.
    const char* packerOnly = "";
};

// In the Python cases an entry lists its name, content, Unix mode, host system (3 for Unix, 0 for
// MS-DOS), MS-DOS attributes and compression method, and the later ones may be left out. make adds
// the five tools to the given entries unless told otherwise; TOOLS[:4] leaves out OrvantisMan so
// that a case can supply its own or none. Backslashes pass through two languages: four in the C++
// literal are two in Python and one in the entry's name.
const std::vector<Case>& Cases() {
    // The put calls overwrite single fields of a well-formed archive. From the start of a central
    // record, 20 is the compressed size, 24 the uncompressed size, 34 the disk number and 42 the
    // local header's offset. From the end record, 4 is the disk number, 8 and 10 are the entry
    // counts and 16 is the directory's offset. From the ZIP64 locator, 8 is the offset of the
    // Zip64 end record and 16 the number of disks. The count cases follow from the tools: five
    // tools and "last" make six entries counted as 5, and five tools alone are counted as 6.
    static const std::vector<Case> cases = {
        // ---- What is a folder
        {"a folder by its trailing slash, a file inside", nullptr,
         "data = make([('d/', b'', 0o40755), ('d/f',)])", "", ""},
        {"a folder by its Unix mode, without a slash", nullptr,
         "data = make([('u', b'', 0o40755), ('u/f',)])", "", ""},
        {"a folder by its MS-DOS attribute, without a slash", nullptr,
         "data = make([('w', b'', 0, 0, 0x10)])", "", ""},
        {"a file made on MS-DOS", nullptr, "data = make([('notes.txt', b'x', 0, 0, 0x20)])", "",
         ""},
        {"a file inside a folder that has no entry", nullptr, "data = make([('p/q/r',)])", "", ""},
        // ---- Names
        {"parent element that stays inside", nullptr, "data = make([('a/../b',)])", "", ""},
        {"empty and dot elements", nullptr, "data = make([('a//b',), ('a/./c',)])", "", ""},
        {"backslash, a plain character", nullptr, "data = make([('a\\\\b',)])", "", ""},
        {"climbs out", nullptr, "data = make([('../evil',)])",
         "entry \"../evil\" escapes the extraction folder",
         "entry \"../evil\" points outside the extraction folder; refusing to extract it"},
        {"climbs out from inside", nullptr, "data = make([('a/../../evil',)])",
         "entry \"a/../../evil\" escapes the extraction folder",
         "entry \"a/../../evil\" points outside the extraction folder; refusing to extract it"},
        {"absolute", nullptr, "data = make([('/etc/cron.d/evil',)])",
         "entry \"/etc/cron.d/evil\" is an absolute path",
         "entry \"/etc/cron.d/evil\" has an absolute path; refusing to extract it"},
        {"empty name", nullptr, "data = make([('',)])", "entry \"\" has an empty name",
         "an entry has an empty name"},
        {"a file named as the folder itself", nullptr, "data = make([('a/..',)])",
         "entry \"a/..\" names the extraction folder itself",
         "OrvantisTemp is the extraction folder itself, not a file"},
        {"a folder named as the folder itself", nullptr, "data = make([('./', b'', 0o40755)])",
         "entry \"./\" names the extraction folder itself", "",
         "an entry that creates nothing is a mistake in the product"},
        {"a zero byte in a name", nullptr, "data = make([('x_y',)]).replace(b'x_y', b'x\\0y')",
         "entry \"x\" has a NUL byte in its name", "",
         "the installer creates the file under the name before the zero byte"},
        // ---- Each path once
        {"the same name twice", nullptr, "data = make([('d/x', b'1'), ('d/x', b'2')])",
         "entry \"d/x\" appears more than once; the installer would keep only the last one", "",
         "the installer extracts both and keeps the later"},
        {"two names for one path", nullptr, "data = make([('d/x', b'1'), ('d//x', b'2')])",
         "entry \"d//x\" lands where entry \"d/x\" does; the installer would keep only one of "
         "them",
         "", "the installer extracts both and keeps the later"},
        {"a file and a folder at one path", nullptr,
         "data = make([('p', b'1'), ('p/', b'', 0o40755)])",
         "entry \"p/\" lands where entry \"p\" does; the installer would keep only one of them", "",
         "the installer keeps the file and skips the folder"},
        {"an entry inside a file", nullptr, "data = make([('f', b'1'), ('f/g', b'2')])",
         "entry \"f/g\" lies inside entry \"f\", which is a file",
         "open OrvantisTemp/f: Not a directory"},
        // ---- Entry data
        {"stored and deflated entries", nullptr,
         "data = make([('s', b'abc', 0o100644, 3, 0, STORED), ('d', b'abc' * 100)])", "", ""},
        {"encrypted", "zip -q -X -r -P secret ../archive.zip .", nullptr,
         "entry \"OrvantisMan\" is encrypted",
         "entry \"OrvantisMan\": encrypted entries are not supported"},
        {"bzip2", nullptr, "data = make([('data/x', b'x', 0o100644, 3, 0, BZIP2)])",
         "entry \"data/x\" uses compression method 12; only stored (0) and deflate (8) can be "
         "unpacked",
         "entry \"data/x\": unsupported compression method 12"},
        {"lzma", nullptr, "data = make([('data/x', b'x', 0o100644, 3, 0, LZMA)])",
         "entry \"data/x\" uses compression method 14; only stored (0) and deflate (8) can be "
         "unpacked",
         "entry \"data/x\": unsupported compression method 14"},
        {"stored with differing sizes", nullptr,
         "data = make([('s', b'abc', 0o100644, 3, 0, STORED)])\n"
         "data = put(data, central(data, 's') + 24, '<I', 4)",
         "entry \"s\": stored entry with differing sizes, the archive is corrupt",
         "entry \"s\": stored entry with differing sizes, the archive is corrupt"},
        {"data that runs past the archive", nullptr,
         "data = make([('d', b'abc' * 100)])\n"
         "data = put(data, central(data, 'd') + 20, '<I', 0x7fffffff)",
         "entry \"d\" runs past its space",
         "entry \"d\": the archive ends inside its data (truncated archive)"},
        {"no local header where the directory says", nullptr,
         "data = make([('d', b'abc' * 100)])\n"
         "data = put(data, central(data, 'd') + 42, '<I', 1)",
         "entry \"d\" has no local header where the directory says",
         "entry \"d\": bad local header (not a valid ZIP archive)"},
        // ---- The archive as a whole
        {"zip's own archive", "zip -q -X -r ../archive.zip .", nullptr, "", ""},
        {"ZIP64", "zip -q -X -r -fz ../archive.zip .", nullptr, "", ""},
        {"a comment", nullptr, "data = make([], comment=b'release notes')",
         "the archive has a comment; a package needs an empty one", "",
         "the installer's file ends with the trailer right after the end record"},
        {"bytes after the end record", nullptr, "data = make([]) + b'junk'",
         "not a ZIP archive (no end of central directory record at its end)", "",
         "the installer's file ends with the trailer right after the end record"},
        {"bytes in front, offsets from the archive's start", nullptr,
         "data = b'I' * 100 + make([])",
         "the archive does not start at its first byte (data before it or inside it); offsets "
         "must count from the archive's own start",
         "", "the package's offsets count from the archive's first byte"},
        {"bytes in front, offsets from the file's start",
         "zip -q -X -r ../plain.zip . && (head -c 100 /dev/zero; cat ../plain.zip) > "
         "../archive.zip && zip -q -A ../archive.zip",
         nullptr, "", ""},
        {"not an archive", nullptr, "data = b'not an archive\\n' * 10",
         "not a ZIP archive (no end of central directory record at its end)",
         "OrvantisTemp.zip: not a valid ZIP archive"},
        {"too short", nullptr, "data = b'PK'", "not a ZIP archive (too short)",
         "OrvantisTemp.zip: not a valid ZIP archive"},
        {"a split archive's end record", nullptr,
         "data = make([])\ndata = put(data, end(data) + 4, '<H', 1)",
         "split (multi-volume) archives are not supported", "", "one archive file only"},
        {"an entry on another disk", nullptr,
         "data = make([('d',)])\ndata = put(data, central(data, 'd') + 34, '<H', 1)",
         "split (multi-volume) archives are not supported", "", "one archive file only"},
        {"a ZIP64 locator counting two disks", "zip -q -X -r -fz ../archive.zip .",
         "data = put(data, locator(data) + 16, '<I', 2)",
         "split (multi-volume) archives are not supported", "", "one archive file only"},
        {"a ZIP64 locator that points elsewhere", "zip -q -X -r -fz ../archive.zip .",
         "data = put(data, locator(data) + 8, '<Q', 1)",
         "the archive does not start at its first byte (no Zip64 end record where its locator "
         "says); offsets must count from the archive's own start",
         "", "the package's offsets count from the archive's first byte"},
        {"marked ZIP64 without a Zip64 end record", nullptr,
         "data = make([])\ndata = put(data, end(data) + 16, '<I', 0xffffffff)",
         "the end record is marked ZIP64 but has no Zip64 end record",
         "OrvantisTemp.zip: not a valid ZIP archive"},
        {"a size marked ZIP64 without a Zip64 extra field", nullptr,
         "data = make([('d',)])\ndata = put(data, central(data, 'd') + 24, '<I', 0xffffffff)",
         "entry \"d\" has a damaged Zip64 extra field",
         "OrvantisTemp.zip: reading the archive directory: the central directory is damaged"},
        {"fewer entries counted than recorded", nullptr,
         "data = make([('last',)])\ne = end(data)\n"
         "data = put(put(data, e + 8, '<H', 5), e + 10, '<H', 5)",
         "the central directory holds more than its entry count says", "",
         "the installer leaves out the entries beyond the count"},
        {"more entries counted than recorded", nullptr,
         "data = make([])\ne = end(data)\n"
         "data = put(put(data, e + 8, '<H', 6), e + 10, '<H', 6)",
         "the central directory is damaged",
         "OrvantisTemp.zip: reading the archive directory: the central directory is damaged"},
        {"a broken central record", nullptr,
         "data = make([('d',)])\ndata = put(data, central(data, 'd'), '<I', 0)",
         "the central directory is damaged",
         "OrvantisTemp.zip: reading the archive directory: the central directory is damaged"},
        // ---- Companion tools
        {"a tool missing", nullptr, "data = make([], tools=TOOLS[:4])",
         "companion tool OrvantisMan is missing at the archive root", "",
         "the installer runs each tool from the top of the installation"},
        {"a tool in a folder", nullptr,
         "data = make([('bin/OrvantisMan', b'x', 0o100755)], "
         "tools=TOOLS[:4])",
         "companion tool OrvantisMan is missing at the archive root", "",
         "the installer runs each tool from the top of the installation"},
        {"a tool named through a dot", nullptr,
         "data = make([('./OrvantisMan', b'x', 0o100755)], tools=TOOLS[:4])", "", ""},
        {"a tool that is a folder", nullptr,
         "data = make([('OrvantisMan', b'', 0o40755)], tools=TOOLS[:4])",
         "companion tool OrvantisMan is a folder in the archive, not a file", "",
         "the installer runs each tool from the top of the installation"},
        {"a tool not executable", nullptr,
         "data = make([('OrvantisMan', b'x', 0o100644)], tools=TOOLS[:4])",
         "companion tool OrvantisMan is not executable in the archive (no Unix execute "
         "permission)",
         "", "the installer could not start it"},
        {"a tool made on MS-DOS", nullptr,
         "data = make([('OrvantisMan', b'x', 0, 0, 0x20)], tools=TOOLS[:4])",
         "companion tool OrvantisMan is not executable in the archive (no Unix execute "
         "permission)",
         "", "the installer could not start it"},
    };
    return cases;
}

// What a tree holds: each path with "folder" or "file" and the file's permission bits.
using TreeView = std::map<std::string, std::string>;

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so
// 0100644 gives "file 0644". At most four octal digits remain, which fits the buffer with room to
// spare.
std::string FileView(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "file %04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The tree the check expects the installer to create, with the creation mask 022.
TreeView ListedTree(const ArchiveInfo& info) {
    TreeView view;
    for (const ArchiveEntry& entry : info.entries) {
        // Adds the folders above an entry, because the installer creates them even when the
        // archive has no entry for them: "p/q/r" gives "p" and "p/q" as folders before the file
        // itself. The keys must match relative paths on disk, so this relies on entry.path being
        // the cleaned path and not the raw name, as with "a//b" or "a/../b".
        for (size_t slash = entry.path.find('/'); slash != std::string::npos;
             slash = entry.path.find('/', slash + 1)) {
            view[entry.path.substr(0, slash)] = "folder";
        }
        // Clearing 022 takes write permission from group and others, so 0666 is expected as 0644
        // and 0755 stays as it is. The comparison therefore holds only if the extraction runs
        // under that mask. Folders are compared by kind alone, without their permissions.
        view[entry.path] = entry.zip.isFolder ? "folder" : FileView(entry.zip.mode & ~022);
    }
    return view;
}

// Lists what is really on disk under root, in the same form as ListedTree, so that the two maps
// can be compared directly and a missing, extra or different item shows up as a difference.
TreeView ExtractedTree(const std::string& root) {
    TreeView view;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat does not follow symbolic links, so a link appears as "other", a value ListedTree
        // never produces, and the comparison fails. If lstat itself fails, the zeroed mode also
        // ends up as "other".
        lstat(item.path().c_str(), &st);
        const std::string rel = std::filesystem::relative(item.path(), root).string();
        view[rel] = S_ISDIR(st.st_mode)   ? "folder"
                    : S_ISREG(st.st_mode) ? FileView(st.st_mode)
                                          : "other";
    }
    return view;
}

// Takes a case through both sides: Build makes the archive, Check gives the packer's verdict and
// Extract the installer's. Both report a refusal as text and success as an empty string, which is
// what lets the test compare them with the table.
class ArchiveCheckAgreement : public packagetest::PackageTest {
  protected:
    // The five tools (executable) and one data file, for zip to archive.
    void MakeToolFolder() {
        // These files feed only the zip commands; the Python cases get their tools from make. Mode
        // 755 matters because zip records it and the check demands execute permission for the
        // tools.
        Shell("cd '" + src +
              "' && mkdir -p data && echo x > data/x && for t in VersionProbe "
              "SchemaUpdater EventJournal WatchOrvantis OrvantisMan; do printf '#!/bin/sh\\n' "
              "> $t && chmod 755 $t; done");
    }

    // Writes the case's archive to the same path each time and returns that path, so an archive
    // lasts only until the next call.
    std::string Build(const Case& c) {
        const std::string archive = tree.Path("archive.zip");
        // zip adds to an archive that already exists, so one left by the previous case would carry
        // its entries into this one.
        std::remove(archive.c_str());
        if (c.zip != nullptr) Shell("cd '" + src + "' && " + c.zip);
        if (c.python != nullptr) {
            // The program is the shared helpers, then the case's own lines, then a line that
            // writes `data` to the archive's path. A case therefore only has to leave the finished
            // bytes in `data`.
            const std::string program = std::string(packtest::PYTHON_PRELUDE) + c.python +
                                        "\nopen(path, 'wb').write(data)\n";
            WriteFile(tree.Path("make_zip.py"), program);
            Shell("python3 '" + tree.Path("make_zip.py") + "' '" + archive + "'");
        }
        return archive;
    }

    // The packer's checks on the archive in [start, start + length) of the file at path.
    static std::string Check(const std::string& path, uint64_t start, uint64_t length,
                             ArchiveInfo& info, bool companionTools) {
        FileDescriptor fd;
        // The first failing step decides the text. A file that cannot be opened is reported the
        // same way as a refused archive, so it shows up as a mismatch with the table.
        if (std::string err = OpenForReading(path, fd); !err.empty()) return err;
        // InspectArchive fills info, which CheckCompanionTools reads afterwards, so the order is
        // fixed. The caller uses the entries only when the result is empty.
        if (std::string err = InspectArchive(fd.Get(), path, start, length, info); !err.empty()) {
            return err;
        }
        // Leaving out the tool rule lets a caller compare the archive's structure alone.
        return companionTools ? CheckCompanionTools(info) : "";
    }

    // The installer's Unzip on what GetSourceFile copies out of a package of the archive.
    // One worker extracts strictly in archive order: which of two entries that clash at a
    // path comes first, and so the error, then does not depend on which worker is faster.
    std::string Extract(const std::string& archive) {
        // Starts from an empty folder, since files left by the previous case would appear in
        // ExtractedTree as if this archive had created them. This must come before the archive is
        // placed, or it would be deleted too.
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        PlaceTempArchive(ReadFile(archive));
        // Unzip works with names relative to the current folder, which is why the expected
        // messages say "OrvantisTemp/f" without a folder in front. The object must stay alive
        // until Unzip returns.
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        ExtractOptions options = DefaultExtractOptions();
        options.workers = 1;
        return Unzip(ui, options);
    }
};

TEST_F(ArchiveCheckAgreement, EachRuleOnBothSides) {
    // Once is enough for the whole table: the zip commands read this folder and write their
    // results beside it, not into it.
    MakeToolFolder();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string archive = Build(c);
        // Throws if Build produced no file, so a broken build command ends the test instead of
        // being taken for a refusal. The size is also the archive's length inside the package.
        const uint64_t size = std::filesystem::file_size(archive);

        ArchiveInfo info;
        // This is the full check with the tool rule, and the info it fills is the one compared
        // with the extracted tree further down.
        const std::string packer = Check(archive, 0, size, info, true);
        EXPECT_EQ(packer, c.packer);
        // The same archive inside a package, as --list reads it.
        const std::string package = WritePackage(ReadFile(archive), IMAGE_SIZE);
        // Two fresh results, so that neither call sees entries from the check above or from the
        // other.
        ArchiveInfo inPackage;
        ArchiveInfo alone;
        // Only the position differs between the two calls: offset 1000 of the package against
        // offset 0 of the bare file. Equal texts show that the check keeps to the given range,
        // whatever lies before or after it, and that a refusal mentions neither the file's name
        // nor a position within it.
        EXPECT_EQ(Check(package, IMAGE_SIZE, size, inPackage, false),
                  Check(archive, 0, size, alone, false));

        // Runs even when the check has refused the archive, because the table also records what
        // the installer does with such archives.
        const std::string installer = Extract(archive);
        EXPECT_EQ(installer, c.installer);
        if (!installer.empty()) {
            // The outcome the check exists to prevent: a package that could be built but not
            // installed.
            EXPECT_NE(packer, "") << "the check accepts what the installer refuses";
        } else if (packer.empty()) {
            // Both sides accept, so the promise is tested in full: the paths, kinds and file
            // permissions on disk must equal the list from the check. For "./OrvantisMan" both
            // maps hold plain "OrvantisMan".
            EXPECT_EQ(ExtractedTree(Work("OrvantisTemp")), ListedTree(info));
        } else {
            // The check may be stricter than the installer, but only with a reason written in the
            // table, so a new case of this kind must fill in packerOnly.
            EXPECT_STRNE(c.packerOnly, "") << "the check refuses what the installer extracts";
        }
    }
}

}  // namespace
