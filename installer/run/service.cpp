#include "installer/run/service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "base/file_io.h"
#include "base/fs_error.h"
#include "base/path_clean.h"
#include "installer/host/folder_move.h"
#include "installer/host/process.h"
#include "installer/run/installer_ui.h"

namespace {

constexpr std::string_view DIR_PLACEHOLDER = "***DIR***";

constexpr std::array<std::string_view, 30> INIT_SCRIPT_TEMPLATE = {
    "#!/bin/bash",
    "# /etc/init.d/Orvantisd",
    "",
    "### BEGIN INIT INFO",
    "# Provides:          Halvenor",
    "# Default-Start:     2 3 4 5",
    "# Default-Stop:      0 1 6",
    "# Short-Description: Orvantis Daemon",
    "# Description:       This service is Halvenor Orvantis",
    "### END INIT INFO",
    "",
    "",
    "case \"$1\" in ",
    "    start)",
    "        echo \"Starting Orvantisd\"",
    "        cd ***DIR***",
    "        ./WatchOrvantis -start",
    "        ;;",
    "    stop)",
    "        echo \"Stopping Orvantisd\"",
    "        cd ***DIR***",
    "        ./WatchOrvantis -stop",
    "        ;;",
    "    *)",
    "        echo \"Usage: /etc/init.d/Orvantisd start|stop\"",
    "        exit 1",
    "        ;;",
    "esac",
    "",
    "exit 0",
};

constexpr const char* START_LINK_NAME = "S20Orvantisd";
constexpr const char* STOP_LINK_NAME = "K20Orvantisd";

struct RunlevelFolders {
    std::array<const char*, 4> sli_StartRc;
    std::array<const char*, 3> sli_StopRc;
};

constexpr RunlevelFolders INITD_RUNLEVELS = {
    {"/etc/init.d/rc2.d", "/etc/init.d/rc3.d", "/etc/init.d/rc4.d", "/etc/init.d/rc5.d"},
    {"/etc/init.d/rc0.d", "/etc/init.d/rc1.d", "/etc/init.d/rc6.d"}};
constexpr RunlevelFolders ETC_RUNLEVELS = {{"/etc/rc2.d", "/etc/rc3.d", "/etc/rc4.d", "/etc/rc5.d"},
                                           {"/etc/rc0.d", "/etc/rc1.d", "/etc/rc6.d"}};

// ASCII only, whatever the locale: other bytes are quoted.
bool NeedsNoQuoting(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
}

// The white space of the "cd" line pattern: blank, tab, line feed, form feed, carriage return.
bool IsPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string ReplaceAll(std::string_view text, std::string_view from, const std::string& to) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
         pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

// A single-quoted word ('...', with ' written as '\'') starting at pos and ending right
// before a line feed.
bool ParseQuotedWord(const std::string& script, size_t pos, std::string& word) {
    if (pos >= script.size() || script[pos] != '\'') return false;
    std::string out;
    for (size_t i = pos + 1; i < script.size(); ++i) {
        if (script[i] != '\'') {
            out += script[i];
        } else if (script.compare(i, 4, "'\\''") == 0) {
            out += '\'';
            i += 3;
        } else if (i + 1 < script.size() && script[i + 1] == '\n') {
            word = std::move(out);
            return true;
        } else {
            return false;
        }
    }
    return false;
}

// One or more characters other than white space, directly followed by a line feed.
bool ParseBareWord(const std::string& script, size_t pos, std::string& word) {
    size_t end = pos;
    while (end < script.size() && !IsPatternSpace(script[end])) ++end;
    if (end == pos || end >= script.size() || script[end] != '\n') return false;
    word = script.substr(pos, end - pos);
    return true;
}

// Creates one runlevel link; an entry already at the link path is left as it is.
std::string CreateRunlevelLink(InstallerUi& ui, const char* folder, const char* linkName) {
    const std::string str_Link = JoinPath(folder, linkName);
    ui.PutLog("Create link: " + str_Link);
    if (symlink(INIT_SCRIPT_PATH, str_Link.c_str()) != 0 && errno != EEXIST) {
        return FsError("symlink", INIT_SCRIPT_PATH, str_Link, errno);
    }
    return "";
}

}  // namespace

std::string ShellWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text) plain = plain && NeedsNoQuoting(c);
    if (plain) return text;
    return "'" + ReplaceAll(text, "'", "'\\''") + "'";
}

std::string InitScriptText(const std::string& str_InstallDir) {
    const std::string word = ShellWord(str_InstallDir);
    std::string script;
    for (std::string_view line : INIT_SCRIPT_TEMPLATE) {
        script += ReplaceAll(line, DIR_PLACEHOLDER, word);
        script += '\n';
    }
    return script;
}

std::string InstallPathFromScript(const std::string& script) {
    // The first "cd", one white-space character, then a quoted word or a bare word, then a
    // line feed: in the script we write, the start branch's "cd" line.
    for (size_t pos = script.find("cd"); pos != std::string::npos;
         pos = script.find("cd", pos + 1)) {
        if (pos + 2 >= script.size() || !IsPatternSpace(script[pos + 2])) continue;
        const size_t wordPos = pos + 3;
        std::string word;
        if (ParseQuotedWord(script, wordPos, word)) return word;
        if (ParseBareWord(script, wordPos, word)) return word;
    }
    return "";
}

std::string CreateOrvantisd(const std::string& str_InstallDir) {
    const int fd = open(INIT_SCRIPT_PATH, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return FsError("open", INIT_SCRIPT_PATH, errno);
    fchmod(fd, 0777);
    // A script cut short by a full disk would stop the service silently: report it.
    const std::string text = InitScriptText(str_InstallDir);
    std::string err = WriteAll(fd, text.data(), text.size(), INIT_SCRIPT_PATH);
    if (close(fd) != 0 && err.empty()) err = FsError("close", INIT_SCRIPT_PATH, errno);
    return err;
}

std::string SetupInitd(InstallerUi& ui, const std::string& str_DstPath) {
    ui.PutLog("Create file: Orvantis.d");
    if (std::string err = CreateOrvantisd(str_DstPath); !err.empty()) return err;

    const RunlevelFolders& folders =
        IsDirectoryExist("/etc/init.d/rc0.d") ? INITD_RUNLEVELS : ETC_RUNLEVELS;
    for (const char* folder : folders.sli_StartRc) {
        if (std::string err = CreateRunlevelLink(ui, folder, START_LINK_NAME); !err.empty()) {
            return err;
        }
    }
    for (const char* folder : folders.sli_StopRc) {
        if (std::string err = CreateRunlevelLink(ui, folder, STOP_LINK_NAME); !err.empty()) {
            return err;
        }
    }
    return "";
}

void StopOrvantis(const std::string& str_DstPath) {
    RunProgram(INIT_SCRIPT_PATH, {"stop"});
    RunProgram(JoinPath(str_DstPath, "WatchOrvantis"), {"-stop"});
}
