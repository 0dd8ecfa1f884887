// Several test classes share one program (one per area of the tests: building
// fewer, larger programs is most of what keeps the cold build short). Each
// class registers itself under its file's name, and the program's main runs
// the class named by its first argument:
//
//     nimbrel-tests-screens tst_rooms_screen [QtTest options and functions]
//
// so ctest still runs and reports each class on its own. A program holding
// one class runs it without the name.
//
// NIMBREL_TEST_MAIN, NIMBREL_TEST_GUILESS_MAIN and NIMBREL_TEST_APPLESS_MAIN
// stand where QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN would, and
// set up the same application object.
#pragma once

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

namespace nimbrel::test {

using TestRunner = int (*)(int argc, char** argv);

// Adds a class to this program's list; `file` is its source file's path.
bool registerTest(const char* file, TestRunner run);

} // namespace nimbrel::test

#define NIMBREL_TEST_MAIN_WRAPPER(TestObject, ...)                                                                     \
    namespace {                                                                                                        \
    int nimbrelRun##TestObject(int argc, char** argv)                                                                  \
    {                                                                                                                  \
        QTest::Internal::callInitMain<TestObject>();                                                                   \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    [[maybe_unused]] const bool nimbrelRegistered##TestObject                                                          \
        = nimbrel::test::registerTest(__FILE__, &nimbrelRun##TestObject);                                              \
    }

#define NIMBREL_TEST_MAIN(TestObject) NIMBREL_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QGuiApplication))
#define NIMBREL_TEST_GUILESS_MAIN(TestObject) NIMBREL_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define NIMBREL_TEST_APPLESS_MAIN(TestObject) NIMBREL_TEST_MAIN_WRAPPER(TestObject)
