/*
 * Checks path containment and normalisation with tables of paths. Containment is judged by whole
 * path components, with a variant that leaves out the folder itself, and normalisation yields the
 * single spelling that such comparisons need.
 */
#include <gtest/gtest.h>

#include "Platform/PathContainment.h"

using namespace tessal;

namespace {

struct ContainmentCase {
    const char* path;
    const char* folder;
    // True for the folder itself as well, whereas strictly needs at least one more name below it.
    bool within;
    bool strictly;
};

TEST(PathContainment, ComparesWholeNamesAndTheRootHoldsEveryPath) {
    // A shared beginning is not enough: "/home/ada/project2" starts with the folder's text, but a
    // slash would have to follow. The root already ends in one, so "/usr" counts as inside it,
    // while a relative path does not.
    const ContainmentCase cases[] = {
        {"/home/ada/project", "/home/ada/project", true, false},
        {"/home/ada/project/src/main.cpp", "/home/ada/project", true, true},
        {"/home/ada/project2", "/home/ada/project", false, false},
        {"/home/ada/projec", "/home/ada/project", false, false},
        {"/home/ada", "/home/ada/project", false, false},
        {"/home/ada/project-old/x", "/home/ada/project", false, false},
        {"/usr", "/", true, true},
        {"/", "/", true, false},
        {"/usr/bin/python3", "/usr", true, true},
        {"/usrlocal/bin", "/usr", false, false},
        {"src/a/b", "src/a", true, true},
        {"src/ab", "src/a", false, false},
        {"relative", "/", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.path) + " in " + row.folder);
        EXPECT_EQ(paths::isWithin(std::string_view(row.path), std::string_view(row.folder)), row.within);
        EXPECT_EQ(paths::isStrictlyWithin(std::filesystem::path(row.path), std::filesystem::path(row.folder)),
                  row.strictly);
    }
}

TEST(PathContainment, TheNormalFormDropsDotsAndTrailingSlashesButKeepsTheRoot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ada/project/", "/home/ada/project"},
        {"/home/ada/./project//", "/home/ada/project"},
        {"/home/ada/notes/../project", "/home/ada/project"},
        {"/", "/"},
        {"//", "/"},
        {"src/a/", "src/a"},
    };
    // Compares the native text, since comparing as paths would treat a doubled slash like a single
    // one.
    for (const auto& [written, normal] : cases) EXPECT_EQ(paths::normal(written).native(), normal) << written;
}

}  // namespace
