// The main of a program holding several test classes (see test_main.h).
#include "test_main.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nimbrel::test {

namespace {

// Built at the first call, because registerTest() runs while other source files set up their
// globals, in no fixed order between files.
std::map<std::string, TestRunner>& registry()
{
    static std::map<std::string, TestRunner> tests;
    return tests;
}

std::string testName(const char* file)
{
    std::string name(file);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    // The folders are gone by now, so a dot in a folder name cuts nothing: "app.d/tst_startup.cpp"
    // gives "tst_startup".
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool registerTest(const char* file, TestRunner run)
{
    // emplace() keeps the first entry when two files share a name.
    registry().emplace(testName(file), run);
    return true;
}

} // namespace nimbrel::test

int main(int argc, char* argv[])
{
    const auto& tests = nimbrel::test::registry();
    if (argc > 1) {
        if (const auto found = tests.find(argv[1]); found != tests.end()) {
            // The class's own arguments follow its name; QtTest sees the
            // program's name and those.
            std::vector<char*> rest {argv[0]};
            // For "prog tst_x -v2", argc is 3 and rest becomes prog, -v2 and a closing null; the
            // count passed on is 2.
            rest.insert(rest.end(), argv + 2, argv + argc);
            rest.push_back(nullptr);
            return found->second(argc - 1, rest.data());
        }
    }
    // Without a known name, a single class gets the arguments unchanged.
    if (tests.size() == 1)
        return tests.begin()->second(argc, argv);
    std::fprintf(stderr, "Usage: %s <test> [QtTest arguments]\nThe tests of this program:\n", argv[0]);
    for (const auto& [name, run] : tests)
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}
