// Lexical path joining and cleaning, without touching the file system.
#pragma once

#include <string>

// Collapses repeated separators, drops "." elements and a trailing separator, and resolves
// ".." against the element before it ("/.." stays "/", a relative path keeps its leading
// ".."). An empty path cleans to ".". The extraction's checks of ZIP entry names rely on
// exactly these results.
std::string CleanPath(const std::string& path);

// Joins the non-empty elements with "/" and cleans the result. An absolute second element
// does not replace the first: JoinPath("a", "/b") is "a/b".
std::string JoinPath(const std::string& base, const std::string& elem);

// The path without its last element, cleaned: ParentPath("/a/b") is "/a", ParentPath("a")
// is ".", ParentPath("/") is "/". Only what follows the last "/" is dropped, so the parent
// of "/a/b/" is "/a/b".
std::string ParentPath(const std::string& path);
